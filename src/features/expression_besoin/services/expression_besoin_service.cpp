#include "features/expression_besoin/services/expression_besoin_service.h"

#include <algorithm>
#include <cstdio>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "platform/timed_id.h"

namespace tavrin::expression_besoin {

ExpressionBesoinService& ExpressionBesoinService::instance() {
    static ExpressionBesoinService service(IsarDatabaseService::instance());
    return service;
}

ExpressionBesoin ExpressionBesoinService::create(const ExpressionBesoin& expression) {
    db_.addExpressionBesoin(expression);
    return expression;
}

std::optional<ExpressionBesoin> ExpressionBesoinService::getById(const std::string& id) {
    return db_.getExpressionBesoinById(id);
}

std::vector<ExpressionBesoin> ExpressionBesoinService::getEnAttenteLivraisonEtPartielles() {
    auto all = db_.getExpressionsBesoins();
    std::erase_if(all, [](const ExpressionBesoin& e) {
        return e.statut != StatutExpressionBesoin::enAttenteLivraison &&
               e.statut != StatutExpressionBesoin::partiellementLivree;
    });
    std::stable_sort(all.begin(), all.end(),
                     [](const ExpressionBesoin& a, const ExpressionBesoin& b) { return a.dateCreation > b.dateCreation; });
    return all;
}

std::string ExpressionBesoinService::generateNumeroBonReception() {
    const DateTime t = MongoSyncService::now().toUtc();
    const std::int64_t n = db_.nextSequenceFacturation("BR");
    char buf[48];
    std::snprintf(buf, sizeof buf, "BR-%04d%02d%02d-%04lld", t.year(), t.month(), t.day(), static_cast<long long>(n));
    return buf;
}

ExpressionBesoin ExpressionBesoinService::enregistrerReceptionTotale(const std::map<std::string, double>& articlesRecus,
                                                                     const std::string& expressionId,
                                                                     const std::string& mouvementStockId,
                                                                     const std::optional<std::string>& notes,
                                                                     const std::string& numeroBonReception) {
    return enregistrerReception(articlesRecus, expressionId, mouvementStockId, notes, numeroBonReception, std::nullopt);
}

ExpressionBesoin ExpressionBesoinService::enregistrerReceptionPartielle(
    const std::map<std::string, double>& articlesRecus, const std::string& expressionId,
    const std::string& mouvementStockId, const std::optional<std::string>& notes,
    const std::string& numeroBonReception, const DateTime& prochaineLivraison) {
    return enregistrerReception(articlesRecus, expressionId, mouvementStockId, notes, numeroBonReception,
                                prochaineLivraison);
}

ExpressionBesoin ExpressionBesoinService::enregistrerReception(const std::map<std::string, double>& articlesRecus,
                                                               const std::string& expressionId,
                                                               const std::string& mouvementStockId,
                                                               const std::optional<std::string>& notes,
                                                               const std::string& numeroBonReception,
                                                               const std::optional<DateTime>& prochaineLivraison) {
    auto ecrire = [&] {
        const auto stockee = db_.getExpressionBesoinById(expressionId);
        if (!stockee) throw ExpressionBesoinRefusee(kExpressionIntrouvable);
        if (stockee->statut != StatutExpressionBesoin::enAttenteLivraison &&
            stockee->statut != StatutExpressionBesoin::partiellementLivree)
            throw ExpressionBesoinRefusee(kExpressionNonReceptionnable);
        const DateTime now = MongoSyncService::now();
        auto receptions = stockee->receptions;
        receptions.push_back(ReceptionLivraison{
            .id = timedId("REC", now),
            .numeroBonReception = numeroBonReception,
            .dateReception = now,
            .articlesRecus = articlesRecus,
            .receptionnePar = "Utilisateur",
            .notes = notes,
            .mouvementStockId = mouvementStockId,
            .prochaineLivraisonPrevue = prochaineLivraison,
        });
        ExpressionBesoin::Changes c{
            .statut = prochaineLivraison ? StatutExpressionBesoin::partiellementLivree : StatutExpressionBesoin::livree,
            .receptions = std::move(receptions),
            .prochaineLivraisonPrevue = prochaineLivraison,
            .numeroBonReception = numeroBonReception,
        };
        const ExpressionBesoin maj = stockee->copyWith(now, c);
        db_.updateExpressionBesoin(maj);
        return maj;
    };
    // The read and the write share one transaction on the server machine.
    if (db_.hasDatabase()) return db_.runBatchedSyncEvents(ecrire);
    return ecrire();
}

}  // namespace tavrin::expression_besoin
