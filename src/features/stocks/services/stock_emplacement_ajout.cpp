/*
 * Places an article or one of its variants in a location, with an optional first quantity. A
 * machine holding the database makes the row itself; another sends the request as JSON to the
 * server operation registered at the end. Both paths pass through fromJson, which bounds the
 * request, and finish in ajouterIci. There the row is made empty and the goods then come in
 * through a movement and changerStock, so the books follow the stock.
 */
#include "features/stocks/services/stock_emplacement_ajout.h"

#include <cmath>

#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "platform/timed_id.h"
#include "features/stocks/services/stock_ecriture.h"
#include "features/stocks/services/stock_lan_operations.h"
#include "features/stocks/services/stock_service.h"

namespace tavrin::stocks {

namespace {

// Beyond what any shelf holds: a figure this large is a typing accident or a forged request.
constexpr double kQuantiteAjoutMax = 1e9;
// Counted in bytes, as std::string::size does: an accented letter in UTF-8 takes two.
constexpr std::size_t kIdAjoutMax = 200;

// Refuses an empty or overlong id itself; what requireString throws is turned into a refusal by
// fromJson.
std::string idAjoutBorne(const Json& j, std::string_view cle) {
    std::string id = json::requireString(j, cle);
    if (id.empty() || id.size() > kIdAjoutMax) throw StockRefusee("Ajout à l'emplacement invalide");
    return id;
}

// Zero is accepted, since an article may be placed before it has goods. The finite test keeps out
// NaN and infinities.
bool quantiteAjoutValide(double q) { return std::isfinite(q) && q >= 0 && q <= kQuantiteAjoutMax; }

// Checks the location, article, variant and duplicate row against what is stored now, ahead of the
// first write, because the user's screen may be out of date. changerStock adds its own check of
// the warehouse when goods come in.
StockEmplacement ajouterIci(IsarDatabaseService& db, const AjoutArticleEmplacement& a) {
    std::optional<std::string> nom;
    for (const auto& e : db.getEmplacements())
        if (e.id == a.emplacementId) nom = e.nom;
    if (!nom) throw StockRefusee("Cet emplacement a été supprimé entre-temps");
    if (!db.getArticleById(a.articleId)) throw StockRefusee("Cet article a été supprimé entre-temps");
    if (a.varianteId) {
        const auto v = db.getArticleVarianteById(*a.varianteId);
        // A variant that belongs to another article is refused like one that is gone.
        if (!v || v->articleId != a.articleId) throw StockRefusee("Cette variante a été supprimée entre-temps");
    }
    // Uses the same pair of ids as ligneId, so the row looked for is the one about to be made.
    const auto deja = a.varianteId ? db.getStockEmplacementByVarianteAndEmplacement(*a.varianteId, a.emplacementId)
                                   : db.getStockEmplacementByArticleAndEmplacement(a.articleId, a.emplacementId);
    if (deja) throw StockRefusee(kArticleDejaDansEmplacement);
    const DateTime maintenant = MongoSyncService::now();
    StockEmplacement ligne{.id = a.ligneId(),
                           .articleId = a.articleId,
                           .varianteId = a.varianteId,
                           .emplacementId = a.emplacementId,
                           .quantite = 0,
                           .seuilAlerte = a.seuilAlerte,
                           .createdAt = maintenant,
                           .updatedAt = maintenant};
    // The goods placed come in by a movement that reaches the books: an
    // article's first goods are its opening stock (the owner's), others
    // goods found there (a change in stocks).
    const bool ouverture = a.quantite > 0 && jamaisEnStock(db, a.articleId);
    // ouverture is settled before this point because the movement stored below would make
    // jamaisEnStock answer false.
    creerLigneVide(db, ligne);
    if (a.quantite > 0) {
        const MouvementStock m = mouvementSansTiers(db, TypeMouvement::entree, timedId("AJE", maintenant, "_" + ligne.id),
                                                    ouverture ? kMotifStockInitial : "Ajout à l'emplacement", ligne,
                                                    a.quantite, 0, nom, std::nullopt);
        // changerStock posts from the movement but does not store it, so it is stored here.
        db.addMouvementStock(m);
        changerStock(db, nullptr,
                     {{.articleId = a.articleId, .varianteId = a.varianteId, .emplacementId = a.emplacementId,
                       .quantite = a.quantite}},
                     PosteStock::entreeSansAchat, &m);
        // Brings the local copy level with the change just applied. For a request of 5, the row is
        // made at 0, the movement goes from 0 to 5, and the row answered holds 5.
        ligne.quantite = a.quantite;
    }
    return ligne;
}

}  // namespace

std::string AjoutArticleEmplacement::ligneId() const {
    return varianteId ? StockEmplacement::buildVarianteId(*varianteId, emplacementId)
                      : StockEmplacement::buildId(articleId, emplacementId);
}

// The keys must stay those fromJson reads: the request goes through both, even on the machine that
// holds the database.
Json AjoutArticleEmplacement::toJson() const {
    return Json{{"articleId", articleId},
                {"varianteId", json::value(varianteId)},
                {"emplacementId", emplacementId},
                {"quantite", quantite},
                {"seuilAlerte", json::value(seuilAlerte)}};
}

AjoutArticleEmplacement AjoutArticleEmplacement::fromJson(const Json& j) {
    AjoutArticleEmplacement a;
    try {
        a.articleId = idAjoutBorne(j, "articleId");
        a.emplacementId = idAjoutBorne(j, "emplacementId");
        // The variant may be left out, but one that is given has the same bounds as the other ids.
        if (json::optString(j, "varianteId")) a.varianteId = idAjoutBorne(j, "varianteId");
        a.quantite = json::requireDouble(j, "quantite");
        a.seuilAlerte = json::optDouble(j, "seuilAlerte");
    } catch (const StockRefusee&) {
        // A refusal goes on unchanged, while other errors in reading the JSON become one below, so
        // callers meet a single type for a bad request.
        throw;
    } catch (const std::exception&) {
        throw StockRefusee("Ajout à l'emplacement invalide");
    }
    // The threshold has the same bounds as the quantity, but only when there is one.
    if (!quantiteAjoutValide(a.quantite) || (a.seuilAlerte && !quantiteAjoutValide(*a.seuilAlerte)))
        throw StockRefusee("Quantité invalide");
    return a;
}

StockEmplacement ajouterArticleEmplacement(IsarDatabaseService& db, const AjoutArticleEmplacement& ajout) {
    if (!db.hasDatabase())
        return StockEmplacement::fromJson(
            stockSurServeur(db, kOpAjouterArticleEmplacement, std::nullopt, ajout.toJson()).at("ligne"));
    // Bounded as the server bounds a client machine's request.
    const auto borne = AjoutArticleEmplacement::fromJson(ajout.toJson());
    return db.runBatchedSyncEvents([&] { return ajouterIci(db, borne); });
}

void registerAjoutArticleEmplacementLanOperation(LanOperationRegistry& registry) {
    // Refusals change type here, from StockRefusee to the one LAN operations use, and keep their
    // text for the client machine.
    registry.add(kOpAjouterArticleEmplacement, LanOperationRight::module("entrepot_emplacement"),
                 [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
                     try {
                         return Json{{"ligne", ajouterIci(db, AjoutArticleEmplacement::fromJson(args)).toJson()}};
                     } catch (const StockRefusee& e) {
                         throw LanOperationRefused(e.what());
                     }
                 });
    // Ties the operation to the location and the article its arguments name, with the same texts
    // ajouterIci uses when either is gone.
    registry.actsOn(kOpAjouterArticleEmplacement, {.collection = "emplacements", .idArgument = "emplacementId",
                                                   .missing = "Cet emplacement a été supprimé entre-temps"});
    registry.actsOn(kOpAjouterArticleEmplacement, {.collection = "articles", .idArgument = "articleId",
                                                   .missing = "Cet article a été supprimé entre-temps"});
}

}  // namespace tavrin::stocks
