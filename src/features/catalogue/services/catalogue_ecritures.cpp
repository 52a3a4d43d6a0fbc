#include "features/catalogue/services/catalogue_ecritures.h"

#include <cmath>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "features/catalogue/models/catalogue_rights.h"
#include "features/users/services/lan_operation_acteur.h"
#include "features/users/services/user_service.h"
#include "platform/date_time.h"

namespace tavrin::catalogue {

namespace {

constexpr const char* kEcrituresDroitArticles = "gerer_articles";
// More locations than any site holds: a larger list is not a user's press.
constexpr std::size_t kEcrituresLignesMax = 1000;
constexpr std::size_t kEcrituresIdMax = 200;

std::string ecrituresId(const Json& args, const char* cle) {
    const Json* v = args.is_object() ? json::find(args, cle) : nullptr;
    if (!v || !v->is_string()) throw LanOperationRefused(std::string("Argument manquant: ") + cle);
    auto id = v->get<std::string>();
    if (id.empty() || id.size() > kEcrituresIdMax) throw LanOperationRefused(std::string("Argument invalide: ") + cle);
    return id;
}

bool peutGererArticles(const std::optional<users::User>& user) {
    return user && (user->isAdmin || user->hasFeaturePermission(kModuleCatalogue, kEcrituresDroitArticles));
}

void appliquerStocksInitiaux(IsarDatabaseService& db, const std::string& articleId, const std::string& varianteId,
                             const std::vector<StockInitialVariante>& lignes) {
    const DateTime t = DateTime::now();
    for (const auto& l : lignes) {
        if (db.getStockEmplacementByVarianteAndEmplacement(varianteId, l.emplacementId)) continue;
        db.addStockEmplacement(stocks::StockEmplacement{.id = stocks::StockEmplacement::buildVarianteId(varianteId, l.emplacementId),
                                                        .articleId = articleId,
                                                        .varianteId = varianteId,
                                                        .emplacementId = l.emplacementId,
                                                        .quantite = l.quantite,
                                                        .createdAt = t,
                                                        .updatedAt = t});
    }
}

}  // namespace

bool peutGererFormules(const std::optional<users::User>& user) {
    return user && (users::UserService::isEffectiveAdmin(*user) || user->hasFeaturePermission(kModuleCatalogue, kDroitGererFormules));
}

void supprimerFormule(IsarDatabaseService& db, const std::string& formuleId) {
    if (db.hasDatabase()) {
        if (db.getFormuleById(formuleId)) db.deleteFormule(formuleId);
        return;
    }
    db.repository().runOperation(kOpSupprimerFormule, lanOperationKey(kOpSupprimerFormule),
                                 Json{{"formuleId", formuleId}});
}

void creerStocksInitiauxVariante(IsarDatabaseService& db, const std::string& articleId, const std::string& varianteId,
                                 const std::vector<StockInitialVariante>& lignes) {
    if (lignes.empty()) return;
    if (db.hasDatabase()) {
        db.runBatchedSyncEvents([&] { appliquerStocksInitiaux(db, articleId, varianteId, lignes); });
        return;
    }
    Json liste = Json::array();
    for (const auto& l : lignes) liste.push_back(Json{{"emplacementId", l.emplacementId}, {"quantite", l.quantite}});
    db.repository().runOperation(kOpStocksInitiauxVariante, lanOperationKey(kOpStocksInitiauxVariante),
                                 Json{{"articleId", articleId}, {"varianteId", varianteId}, {"lignes", std::move(liste)}});
}

void registerCatalogueEcrituresLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpSupprimerFormule, LanOperationRight::feature(kModuleCatalogue, kDroitGererFormules),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        if (!peutGererFormules(users::acteurDeLOperation(db, caller))) throw LanOperationRefused(kFormuleDroitRefuse);
        const std::string id = ecrituresId(args, "formuleId");
        if (db.getFormuleById(id)) db.deleteFormule(id);
        return Json::object();
    });
    registry.add(kOpStocksInitiauxVariante, LanOperationRight::feature(kModuleCatalogue, kEcrituresDroitArticles),
                 [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
        if (!peutGererArticles(users::acteurDeLOperation(db, caller)))
            throw LanOperationRefused("Vous n'avez pas le droit de modifier des produits");
        // A variant the article form holds before its article is stored names none.
        const Json* article = args.is_object() ? json::find(args, "articleId") : nullptr;
        if (article && (!article->is_string() || article->get<std::string>().size() > kEcrituresIdMax))
            throw LanOperationRefused("Argument invalide: articleId");
        const std::string articleId = article ? article->get<std::string>() : std::string();
        const std::string varianteId = ecrituresId(args, "varianteId");
        const Json* liste = json::find(args, "lignes");
        if (!liste || !liste->is_array() || liste->size() > kEcrituresLignesMax)
            throw LanOperationRefused("Argument invalide: lignes");
        std::vector<StockInitialVariante> lignes;
        for (const auto& l : *liste) {
            if (!l.is_object()) throw LanOperationRefused("Argument invalide: lignes");
            const Json* q = json::find(l, "quantite");
            if (!q || !q->is_number() || !std::isfinite(q->get<double>()))
                throw LanOperationRefused("Argument invalide: quantite");
            lignes.push_back({ecrituresId(l, "emplacementId"), q->get<double>()});
        }
        appliquerStocksInitiaux(db, articleId, varianteId, lignes);
        return Json::object();
    });
}

}  // namespace tavrin::catalogue
