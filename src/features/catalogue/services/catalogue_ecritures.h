#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "features/stocks/models/mouvement_stock.h"
#include "features/stocks/models/stock_emplacement.h"
#include "platform/json.h"
#include "features/users/models/user.h"

namespace tavrin {
class IsarDatabaseService;
class JournalOperationService;
class LanOperationRegistry;
struct LanOperationCaller;
}  // namespace tavrin

namespace tavrin::catalogue {

inline constexpr const char* kDroitGererFormules = "gerer_formules";
inline constexpr const char* kFormuleDroitRefuse = "Vous n'avez pas la permission d'effectuer cette action";

// Administrators, and users whose own rights hold "gerer_formules", manage set menus.
bool peutGererFormules(const std::optional<users::User>& user);

// The catalogue's single-record writes a screen asks for by intention: on
// the server machine one transaction, on a client machine one operation of
// the server applied once for this thread's action key (a retry after a lost
// answer meets the first result).
inline constexpr const char* kOpSupprimerFormule = "catalogue.supprimerFormule";
inline constexpr const char* kOpStocksInitiauxVariante = "catalogue.stocksInitiauxVariante";

// Removes the set menu; one already gone is no fault (removed by the same
// press whose answer was lost, or by another machine meanwhile).
void supprimerFormule(IsarDatabaseService& db, const std::string& formuleId);

// The opening stock of a new variant at each location, entered as
// entrerStockInitial enters it: a variant whose stock already stands is
// refused, so a second press never resets a stock that moved since.
struct StockInitialVariante {
    std::string emplacementId;
    double quantite = 0;
};
// What the variant form knows of a variant its article may not have stored
// yet: the names its movements carry and the purchase price they are valued
// at (a stored article's name and a stored variant's price go first).
struct VarianteNouvelle {
    std::string articleNom;
    std::string varianteNom;
    double prixAchat = 0;
};
void creerStocksInitiauxVariante(IsarDatabaseService& db, const std::string& articleId, const std::string& varianteId,
                                 const std::vector<StockInitialVariante>& lignes, const VarianteNouvelle& variante = {});

// The opening stock of an article or a variant just created, in the caller's
// transaction: each quantity enters by an entry movement of its own naming
// the article, the location and who entered it, and raises its row and its
// owner's figure. Refused (std::runtime_error) for a quantity that is not a
// finite number of zero or more, a location not stored, a row already
// stored, and a variant whose stock already stands.
struct StockInitial {
    std::string articleId;  // empty for a variant whose article is not stored yet
    std::string articleNom;
    std::string articleCode;
    std::optional<std::string> varianteId;
    std::vector<StockInitialVariante> lignes;
    std::optional<std::string> userId;
    // The unit value the books take it in at: the article's purchase price
    // (a stored variant's own, when it has one, goes first).
    double prixAchat = 0;
    // The variant's name, put after the article's on the movement.
    std::string varianteNom;
};
void entrerStockInitial(IsarDatabaseService& db, const StockInitial& s);
// The entry of the opening stock a variant's form entered before its article
// was stored, posted in the caller's transaction by the article's save that
// makes those goods the shop's.
void posterStockInitialDeLaVariante(IsarDatabaseService& db, const std::string& varianteId);

// A count of a stored article at a stored location, as a catalogue import
// gives it: the location's quantity becomes the count through one movement
// of the difference, in the caller's transaction (an entry when the count is
// above what the location holds, an exit when below, none when equal), its
// reason "Import catalogue", for the account counting; the row carries its
// article's figure with it. An exit needs the stock exit right, as any exit
// does, and posts its entry as an exit does (a savepoint that fails alone);
// an entry is the catalogue's, as an opening stock is, and goods given to an
// article that never held any are its opening stock (stocks::kMotifStockInitial,
// against the owner's account). Refused, before
// anything is written: std::runtime_error for a count that is not a finite
// number of zero or more, an article or a location not stored;
// StockCompteRefuse for an exit without its right.
inline constexpr const char* kMotifImportCatalogue = "Import catalogue";
inline constexpr const char* kSortieSansDroit =
    "Stock non modifié : baisser le stock demande le droit de sortie de stock";
class StockCompteRefuse : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
struct StockCompte {
    std::string articleId;
    std::string emplacementId;
    double quantite = 0;
    std::optional<users::User> acteur;
};
// The movement written, none when the location already held the count.
std::optional<stocks::MouvementStock> compterStock(IsarDatabaseService& db, const StockCompte& c);

// Who a deletion is journalled for. A client machine names its signed-in
// user in the operation's arguments (userId, userName); the server keeps
// that name for a machine's credential and writes in the account's own for
// any other caller.
struct JournalActeur {
    std::string id;
    std::string nom;
};
JournalActeur journalActeur(const std::optional<users::User>& user);
void nommerActeur(Json& args, const std::optional<users::User>& user);
JournalActeur acteurDeLaSuppression(const Json& args, const LanOperationCaller& caller,
                                    const std::optional<users::User>& acteur);

// A deletion a catalogue screen asks for, journalled where it is applied: on
// the server machine in the journal given, for the acting user; from a client
// machine by the server, in its own journal, for the account that asked,
// inside the operation it runs once for this thread's action key (a press
// again after a lost answer deletes and journals nothing more). A record
// already gone is no fault and journals nothing. A price grid leaves no
// entry; its clients go back to no grid and its article prices go with it.
enum class SuppressionCatalogue { categorie, famille, promotion, grillePrix };
inline constexpr const char* kOpSupprimerCategorie = "catalogue.supprimerCategorie";
inline constexpr const char* kOpSupprimerFamille = "catalogue.supprimerFamille";
inline constexpr const char* kOpSupprimerPromotion = "catalogue.supprimerPromotion";
inline constexpr const char* kOpSupprimerGrillePrix = "catalogue.supprimerGrillePrix";
void supprimerDuCatalogue(IsarDatabaseService& db, SuppressionCatalogue quoi, const std::string& id,
                          JournalOperationService& journal, const std::optional<users::User>& acteur);

void registerCatalogueEcrituresLanOperations(LanOperationRegistry& registry);

}  // namespace tavrin::catalogue
