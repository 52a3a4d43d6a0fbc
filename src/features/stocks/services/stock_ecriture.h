#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/stocks/models/mouvement_stock.h"
#include "features/stocks/models/stock_emplacement.h"

namespace tavrin {
class IsarDatabaseService;
namespace comptabilite {
class ComptabiliteService;
}
}  // namespace tavrin

namespace tavrin::stocks {

// One signed change of stock: the article's own row at the location, or the
// variant's row there; without a location, the owner's figure alone (goods
// held without any row).
struct ChangementStock {
    std::string articleId;
    std::optional<std::string> varianteId;
    std::optional<std::string> emplacementId;
    double quantite = 0;
};

// How a change of stock reaches the books.
enum class PosteStock {
    // The movement's entry: goods bought against their supplier (or paid at
    // once), goods leaving at their cost.
    mouvement,
    // Goods that come in paid to nobody: an opening stock against the
    // owner's account, a count above the stock as a change in stocks.
    entreeSansAchat,
    // A sale: its own entry, posted by the sale in the same transaction,
    // takes the goods out of the stock account at their cost.
    vente,
    // The opening stock of a variant whose article is not stored yet: no
    // goods of the shop until the article is, whose save posts its entry
    // (posterStockInitialDeLaVariante).
    sansArticle,
};

// The one road by which the quantity of stock changes. The changes are
// applied as deltas inside the caller's transaction, then the entry of the
// movement that records them is posted in a savepoint of its own: when it
// fails it is kept and the administrators told (posterOuGarder), and the
// stock stands. PosteStock::vente needs no movement. compta null: the books
// of db.
void changerStock(IsarDatabaseService& db, comptabilite::ComptabiliteService* compta,
                  const std::vector<ChangementStock>& changements, PosteStock poste,
                  const MouvementStock* mouvement = nullptr);

// Why goods may not enter the location: it is not stored, nor its
// warehouse, or that warehouse is inactive (the text changerStock refuses
// them with); nullopt when they may.
std::optional<std::string> lieuFermeAuxEntrees(IsarDatabaseService& db, const std::string& emplacementId);

// A row made empty (its threshold kept) or removed once empty: the stock
// moves only by changerStock, so a row holding goods is refused here.
void creerLigneVide(IsarDatabaseService& db, const StockEmplacement& ligne);
void supprimerLigneVide(IsarDatabaseService& db, const StockEmplacement& ligne);

// The movement of goods that come in paid to nobody or leave to nobody at
// one location, valued at the stored purchase price (the variant's own
// first): its reference is its id, its status delivered. avant: what the
// row held before it.
MouvementStock mouvementSansTiers(IsarDatabaseService& db, TypeMouvement type, const std::string& id,
                                  const std::string& motif, const StockEmplacement& ligne, double quantite,
                                  double avant, const std::optional<std::string>& emplacementNom,
                                  const std::optional<std::string>& userId);

// Whether an article never held stock: no row holds any, its figure is nil
// and no movement ever named it. Goods it then receives are its opening stock.
bool jamaisEnStock(IsarDatabaseService& db, const std::string& articleId);

// Whether goods are held under the article: its figure, any of its rows,
// any of its own-stock variants; with varianteId, under that variant alone.
// A record holding goods is never deleted: its goods would leave the stock
// screens while the stock account still holds them.
bool detientDuStock(IsarDatabaseService& db, const std::string& articleId,
                    const std::optional<std::string>& varianteId = std::nullopt);

// The worth of the goods an article holds at their stored cost, as the
// stock screens and the books' check value them (valeurStockee).
double valeurDesMarchandises(IsarDatabaseService& db, const std::string& articleId);

// Runs ecrire, a write that may change the stored cost of an article's
// goods (never their quantity), and posts, in the same write, what it
// changed in the worth of the goods held: the stock account against the
// change in stocks. The stock screens and the books move together; an entry
// that cannot post fails the write.
void ecrireAuCoutDuStock(IsarDatabaseService& db, const std::string& articleId, const std::string& libelle,
                         const std::function<void()>& ecrire);

// The same for a write that may change how the goods of several articles
// are valued (prices kept per warehouse switched on or off): what it changed
// in the worth of their goods, all together, as one entry.
void ecrireAuCoutDuStock(IsarDatabaseService& db, const std::vector<std::string>& articleIds, const std::string& cle,
                         const std::string& libelle, const std::function<void()>& ecrire);

// Runs ecrire, a save of the modules' settings, and posts what it changed in
// the worth of the goods held: while prices are kept per warehouse, an
// article without a price of its own is valued at its warehouse price.
void ecrireAuPrixParEntrepot(IsarDatabaseService& db, const std::function<void()>& ecrire);

// Whether a row of the warehouse's locations holds goods. A warehouse holding
// goods is neither switched off nor removed: its goods would leave the stock
// screens while the stock account still holds them.
bool entrepotDetientDuStock(IsarDatabaseService& db, const std::string& entrepotId);

// A row given to its article (a variant's row stored before its article
// was): its quantity stays, so no figure moves and no entry is owed.
void nommerArticleDeLaLigne(IsarDatabaseService& db, StockEmplacement ligne, const std::string& articleId);

}  // namespace tavrin::stocks
