/*
 * Moves stock quantities and has the accounting service post the matching entry inside the same
 * write transaction. changerStock is the centre: it checks the locations entered, then the
 * quantities left, applies the signed changes, and posts from the movement its caller hands it.
 * Around it stand a builder for that movement, questions a caller asks before deleting a record or
 * switching it off, and wrappers for writes that change cost but not quantity. Those wrappers
 * measure the worth of the goods before and after the write and post the difference.
 */
#include "features/stocks/services/stock_ecriture.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_variante.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/stocks/models/transfert_stock_emplacement.h"
#include "features/stocks/services/stock_service.h"
#include "features/stocks/services/stock_valeur.h"
#include "platform/timed_id.h"

namespace tavrin::stocks {

namespace {

// An optional holding an empty string counts as absent, so an empty variant or location id takes
// the same path as nullopt wherever this is asked.
bool renseigne(const std::optional<std::string>& s) { return s && !s->empty(); }

// A location no screen offers (named by another machine, an import, a stale
// till) would hold goods no stock screen nor the books' valuation counts; an
// inactive warehouse's goods are left out of both while their entry would put
// them in the stock account.
std::optional<std::string> lieuFermeParmi(const std::vector<Emplacement>& emplacements,
                                          const std::vector<Entrepot>& entrepots, const std::string& id) {
    // The location comes first, then its warehouse, then the active flag, and the first failure
    // gives the text. The lists are passed in so that a caller checking several ids reads them
    // once.
    const auto l = std::find_if(emplacements.begin(), emplacements.end(), [&](const auto& e) { return e.id == id; });
    if (l == emplacements.end()) return "L'emplacement " + id + " n'existe pas : choisissez un emplacement du stock";
    const auto w =
        std::find_if(entrepots.begin(), entrepots.end(), [&](const auto& e) { return e.id == l->entrepotId; });
    if (w == entrepots.end())
        return "L'emplacement " + l->nom + " n'appartient à aucun entrepôt : choisissez un emplacement du stock";
    if (!w->actif) return "L'entrepôt " + w->nom + " est inactif : activez-le avant d'y entrer des marchandises";
    return std::nullopt;
}

// One change reaches one of four figures: a variant or an article, at a location or without one. A
// variant id wins when present, so articleId then plays no part here: -2 with both ids set goes to
// the variant.
void appliquer(IsarDatabaseService& db, const ChangementStock& c) {
    // A zero at a location still makes its row: an article placed there.
    if (renseigne(c.emplacementId)) {
        if (renseigne(c.varianteId))
            db.updateStockForEmplacementVariante(*c.varianteId, *c.emplacementId, c.quantite);
        else
            db.updateStockForEmplacement(c.articleId, *c.emplacementId, c.quantite);
        return;
    }
    // Without a location there is no row to make, so a zero would have no effect.
    if (c.quantite == 0) return;
    if (renseigne(c.varianteId))
        db.updateArticleVarianteStock(*c.varianteId, c.quantite);
    else
        db.updateStock(c.articleId, c.quantite);
}

// A row the changes take from what it holds to below zero, while the shop
// does not allow negative stocks, is refused before anything moves: the
// goods are not there to leave. A sale keeps its own rule (the stock
// management setting decides whether it is bounded).
void refuserSousZero(IsarDatabaseService& db, const std::vector<ChangementStock>& changements) {
    // Running figures of one row. premier points into the caller's vector, which outlives this
    // map, and serves only to name the goods in a refusal.
    struct Ligne {
        const ChangementStock* premier = nullptr;
        double avant = 0;
        double apres = 0;
    };
    std::map<std::string, Ligne> lignes;
    bool baisse = false;
    // Only a decrease at a location can bring a row below zero, so a batch of pure entries returns
    // before the settings or any row are read.
    for (const auto& c : changements) baisse = baisse || (c.quantite < 0 && renseigne(c.emplacementId));
    if (!baisse) return;
    // When no settings are stored the check goes on: negative stocks have to be allowed
    // explicitly.
    if (const auto p = db.getParametres(); p && p->stocks.stocksNegatifs) return;
    for (const auto& c : changements) {
        if (!renseigne(c.emplacementId)) continue;
        const bool variante = renseigne(c.varianteId);
        const std::string id = variante ? StockEmplacement::buildVarianteId(*c.varianteId, *c.emplacementId)
                                        : StockEmplacement::buildId(c.articleId, *c.emplacementId);
        // Changes to the same row are summed before they are judged. A row holding 3 with -5 and
        // +4 in one batch ends at 2 and passes, though -5 alone would be refused. The stored row
        // is read only the first time its id turns up, and a row not stored yet starts at 0.
        auto [it, nouvelle] = lignes.try_emplace(id);
        if (nouvelle) {
            const auto row = variante ? db.getStockEmplacementByVarianteAndEmplacement(*c.varianteId, *c.emplacementId)
                                      : db.getStockEmplacementByArticleAndEmplacement(c.articleId, *c.emplacementId);
            it->second = {.premier = &c, .avant = row ? row->quantite : 0, .apres = row ? row->quantite : 0};
        }
        it->second.apres += c.quantite;
    }
    // Absorbs the rounding of doubles: 0.3 less 0.1 three times ends a hair below zero, not at it,
    // and must not be refused.
    constexpr double kTolerance = 1e-9;
    for (const auto& [id, l] : lignes) {
        // Only the crossing is refused. A row going from 1 to -1 stops here, while one already at
        // -2 may go on to -5.
        if (!(l.apres < -kTolerance) || l.avant < -kTolerance) continue;
        const ChangementStock& c = *l.premier;
        // The ids stand in for the names of an article or a location that is not stored, so the
        // refusal can still be written.
        std::string nom = c.articleId;
        if (const auto a = db.getArticleById(c.articleId)) nom = a->nom;
        if (renseigne(c.varianteId))
            if (const auto v = db.getArticleVarianteById(*c.varianteId); v && renseigne(v->varianteNom))
                nom += " — " + *v->varianteNom;
        std::string lieu = *c.emplacementId;
        for (const auto& e : db.getEmplacements())
            if (e.id == *c.emplacementId) lieu = e.nom;
        throw StockRefusee("Stock insuffisant pour « " + nom + " » à l'emplacement « " + lieu +
                           " » (disponible : " + quantiteFr(std::max(0.0, l.avant)) +
                           ") : les stocks négatifs ne sont pas autorisés");
    }
}

// Goods enter only a location the stock holds, of a stored warehouse that is
// active. Goods leaving a row wherever it lies are let go, and goods entered
// without a location stay on the article.
void refuserLieuHorsStock(IsarDatabaseService& db, const std::vector<ChangementStock>& changements) {
    // A set, so a location named by several changes is checked once. Only positive quantities
    // count: in a transfer of -4 here and +4 there, the destination alone is tested.
    std::set<std::string> lieux;
    for (const auto& c : changements)
        if (c.quantite > 0 && renseigne(c.emplacementId)) lieux.insert(*c.emplacementId);
    if (lieux.empty() || !db.hasDatabase()) return;
    const auto emplacements = db.getEmplacements();
    const auto entrepots = db.getEntrepots();
    for (const auto& id : lieux)
        if (auto refus = lieuFermeParmi(emplacements, entrepots, id)) throw StockRefusee(*refus);
}

}  // namespace

// The test changerStock applies to entries, offered for a single location so a caller can know the
// answer before writing.
std::optional<std::string> lieuFermeAuxEntrees(IsarDatabaseService& db, const std::string& emplacementId) {
    return lieuFermeParmi(db.getEmplacements(), db.getEntrepots(), emplacementId);
}

void changerStock(IsarDatabaseService& db, comptabilite::ComptabiliteService* compta,
                  const std::vector<ChangementStock>& changements, PosteStock poste,
                  const MouvementStock* mouvement) {
    // A change without the record the books post from would move the stock
    // alone: refused before anything is written.
    bool change = false;
    // A batch of zeros moves nothing and passes without a movement. The missing record is a
    // logic_error, a mistake of the calling code, where StockRefusee carries a text meant for the
    // user.
    for (const auto& c : changements) change = change || c.quantite != 0;
    if (change && poste != PosteStock::vente && !mouvement)
        throw std::logic_error("changement de stock sans mouvement");
    // The goods and their entry (or the posting kept for later) commit
    // together: a stop between the two would leave the stock moved unbooked.
    db.runInWriteTransaction([&] {
        // Both checks run inside the transaction and ahead of the first change, so they judge the
        // figures the changes are then added to, and a refusal comes before any row has moved.
        refuserLieuHorsStock(db, changements);
        if (poste != PosteStock::vente) refuserSousZero(db, changements);
        for (const auto& c : changements) appliquer(db, c);
        // The stock has moved by now. A sale, a variant whose article is not stored, and a batch
        // of zeros without a movement all end here with no entry posted.
        if (poste == PosteStock::vente || poste == PosteStock::sansArticle || !mouvement) return;
        // Declared outside the test below so that a service built here lives until the posting is
        // done; compta may point to it.
        std::optional<comptabilite::ComptabiliteService> propre;
        if (!compta) compta = &propre.emplace(db);
        const MouvementStock& m = *mouvement;
        // Chooses only the wording of the label further down. An entreeSansAchat change goes to
        // its own generator whatever the movement's type says.
        const bool entree = m.type == TypeMouvement::entree;
        if (poste == PosteStock::entreeSansAchat) {
            compta->posterOuGarder("entree", m.id, "l'entrée de stock " + m.reference,
                                   [&] { compta->genererEcritureEntreeSansAchat(m); });
            return;
        }
        compta->posterOuGarder("mouvement", m.id,
                               std::string(entree ? "l'entrée de stock " : "la sortie de stock ") + m.reference,
                               [&] { compta->genererEcritureMouvementStock(m); });
    });
}

// The row is made at zero and its goods are then added as a change, as ajouterIci does, so that no
// quantity appears without passing through changerStock.
void creerLigneVide(IsarDatabaseService& db, const StockEmplacement& ligne) {
    if (ligne.quantite != 0) throw std::logic_error("ligne de stock créée avec une quantité");
    db.addStockEmplacement(ligne);
}

void supprimerLigneVide(IsarDatabaseService& db, const StockEmplacement& ligne) {
    // The row as stored, not as given: its goods may have moved since.
    for (const auto& r : db.getStocksEmplacementByEmplacement(ligne.emplacementId))
        if (r.id == ligne.id && r.quantite != 0) throw std::logic_error("ligne de stock supprimée avec sa quantité");
    db.deleteStockEmplacementById(ligne.id);
}

// Only builds the record: the caller stores it and hands it to changerStock. quantite is given
// without a sign, the type decides the direction. With 5 in the row and a price of 3, an exit of 2
// gives stockApres 3 and both amounts at 6; an entry of 2 gives stockApres 7 and leaves montantTTC
// unset.
MouvementStock mouvementSansTiers(IsarDatabaseService& db, TypeMouvement type, const std::string& id,
                                  const std::string& motif, const StockEmplacement& ligne, double quantite,
                                  double avant, const std::optional<std::string>& emplacementNom,
                                  const std::optional<std::string>& userId) {
    double prix = 0;
    std::string nom, code;
    if (const auto a = db.getArticleById(ligne.articleId)) {
        prix = a->prixAchat;
        nom = a->nom;
        code = a->code;
    }
    std::optional<std::string> varianteNom;
    if (renseigne(ligne.varianteId))
        if (const auto v = db.getArticleVarianteById(*ligne.varianteId)) {
            // A variant price of zero means it has none of its own: with the article at 10 and the
            // variant at 0, the line is valued at 10.
            if (v->prixAchat > 0) prix = v->prixAchat;
            varianteNom = v->varianteNom;
        }
    // A price that is not a number, infinite or negative would spread into the amounts the books
    // post from, so it counts as zero.
    if (!std::isfinite(prix) || prix < 0) prix = 0;
    const bool entree = type == TypeMouvement::entree;
    const DateTime now = MongoSyncService::now();
    MouvementStock m;
    m.id = id;
    m.type = type;
    m.reference = id;
    m.date = now;
    m.createdAt = now;
    m.motif = motif;
    (entree ? m.emplacementDestinationId : m.emplacementSourceId) = ligne.emplacementId;
    (entree ? m.emplacementDestinationNom : m.emplacementSourceNom) = emplacementNom;
    m.userId = userId;
    m.statut = StatutDemande::livree;
    // An entry is recorded as received in full at once; an exit has no received quantity.
    m.lignes.push_back({.articleId = ligne.articleId, .articleNom = nom, .articleCode = code, .quantite = quantite,
                        .prixUnitaire = prix, .stockAvant = avant,
                        .stockApres = avant + (entree ? quantite : -quantite),
                        .quantiteRecue = entree ? std::optional(quantite) : std::nullopt,
                        .varianteId = renseigne(ligne.varianteId) ? ligne.varianteId : std::nullopt,
                        .varianteNom = varianteNom});
    // Paid to nobody: an entry has no amount due; an exit is valued as every exit is.
    m.montantTotal = prix * quantite;
    if (!entree) m.montantTTC = m.montantTotal;
    return m;
}

// The movements tell goods that came and went from goods that never came: with every figure back
// at zero, one past movement still answers false. Ask before storing the movement of the goods
// coming in, or that movement itself makes the answer false.
bool jamaisEnStock(IsarDatabaseService& db, const std::string& articleId) {
    const auto a = db.getArticleById(articleId);
    if (a && a->stockActuel != 0) return false;
    for (const auto& r : db.getStocksEmplacementByArticle(articleId))
        if (r.quantite != 0) return false;
    return db.getMouvementsStockForArticle(articleId).empty();
}

bool detientDuStock(IsarDatabaseService& db, const std::string& articleId,
                    const std::optional<std::string>& varianteId) {
    // Any figure other than zero counts as held, a negative one too.
    const auto tenue = [](const std::vector<StockEmplacement>& lignes) {
        return std::any_of(lignes.begin(), lignes.end(), [](const StockEmplacement& r) { return r.quantite != 0; });
    };
    if (renseigne(varianteId)) {
        const auto v = db.getArticleVarianteById(*varianteId);
        // The variant's own figure counts only when its stock is not tied to the product, but its
        // rows count in both cases.
        return (v && !v->stockLieAuProduit && v->stockActuel != 0) || tenue(db.getStocksEmplacementByVariante(*varianteId));
    }
    if (const auto a = db.getArticleById(articleId); a && a->stockActuel != 0) return true;
    if (tenue(db.getStocksEmplacementByArticle(articleId))) return true;
    // Each variant's id sends the call into the branch above, so this goes one level down.
    for (const auto& v : db.getArticleVariantesByArticle(articleId))
        if (detientDuStock(db, articleId, v.id)) return true;
    return false;
}

double valeurDesMarchandises(IsarDatabaseService& db, const std::string& articleId) {
    // The goods are stored on the server machine alone, which writes their cost.
    if (!db.hasDatabase()) return 0;
    const double valeur = valeurStockee(db.isar(), valorisationStockee(db.isar()), articleId).valeur;
    // A worth that is not finite counts as zero, as it does in the sums below.
    return std::isfinite(valeur) ? valeur : 0;
}

void ecrireAuCoutDuStock(IsarDatabaseService& db, const std::string& articleId, const std::string& libelle,
                         const std::function<void()>& ecrire) {
    // The article's id serves a second time as the key that ends the entry's id.
    ecrireAuCoutDuStock(db, {articleId}, articleId, libelle, ecrire);
}

// Measures, writes, then measures again: goods worth 100.00 before and 112.50 after post a
// difference of 12.50. ecrire must leave quantities alone, or their worth would be posted here on
// top of the entry changerStock makes.
void ecrireAuCoutDuStock(IsarDatabaseService& db, const std::vector<std::string>& articleIds, const std::string& cle,
                         const std::string& libelle, const std::function<void()>& ecrire) {
    // The goods are stored on the server machine alone, which writes their cost.
    const auto valeur = [&] {
        if (!db.hasDatabase()) return 0.0;
        // Read again at each measure, because ecrire may be the very write that changes how goods
        // are valued.
        const auto v = valorisationStockee(db.isar());
        double total = 0;
        for (const auto& id : articleIds) {
            const double x = valeurStockee(db.isar(), v, id).valeur;
            if (std::isfinite(x)) total += x;
        }
        return total;
    };
    db.runBatchedSyncEvents([&] {
        // With no article to value, ecrire still runs but nothing is measured or posted.
        const double avant = articleIds.empty() ? 0 : valeur();
        ecrire();
        const double ecart = articleIds.empty() ? 0 : valeur() - avant;
        // Less than half a hundredth is rounding, not a change of worth: 0.004 posts nothing, 0.01
        // does.
        if (std::abs(ecart) < 0.005) return;
        const DateTime now = MongoSyncService::now();
        comptabilite::ComptabiliteService(db).genererEcartDeValorisation(
            timedId("val", now, "_" + cle), now, "Écart de valorisation du stock - " + libelle, ecart);
    });
}

void ecrireAuPrixParEntrepot(IsarDatabaseService& db, const std::function<void()>& ecrire) {
    // Only an article with a positive warehouse price can change worth.
    std::set<std::string> articles;
    // The list is drawn up before ecrire runs and used for both measures. The set keeps an article
    // priced in several warehouses from being counted more than once in the total.
    if (db.hasDatabase())
        for (const auto& p : db.getArticleEntrepots())
            if (p.prixAchat > 0) articles.insert(p.articleId);
    ecrireAuCoutDuStock(db, {articles.begin(), articles.end()}, "prix_entrepot", "Prix par entrepôt", ecrire);
}

// A row below zero answers true as well, so positive and negative rows cannot cancel each other
// out.
bool entrepotDetientDuStock(IsarDatabaseService& db, const std::string& entrepotId) {
    const auto lignes = db.getStocksEmplacementByEntrepot(entrepotId);
    return std::any_of(lignes.begin(), lignes.end(), [](const StockEmplacement& r) { return r.quantite != 0; });
}

// ligne is a copy, so the caller's row keeps its old article id. The whole row is handed back to
// the database: pass it as just read. A row already under this article is not written again.
void nommerArticleDeLaLigne(IsarDatabaseService& db, StockEmplacement ligne, const std::string& articleId) {
    if (ligne.articleId == articleId) return;
    ligne.articleId = articleId;
    db.updateStockEmplacement(ligne);
}

}  // namespace tavrin::stocks
