// One article seen from the analytics screen: its sales lines of a period
// and its stock movements. The sales come from the period window, which
// reads only the columns the figures use.

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "features/analytiques/services/analytics_kpi_service.h"
#include "features/ventes/models/ligne_vente.h"

namespace tavrin::analytiques {

// Gives one row per matching line, so an article entered twice in the same sale yields two rows. A
// sale whose status is not payee is passed over whole; a period with no match gives an empty list.
std::vector<DetailVenteArticle> AnalyticsKpiService::getDetailArticleForPeriod(const std::string& articleId,
                                                                               const DateTime& debut,
                                                                               const DateTime& fin) const {
    std::vector<DetailVenteArticle> out;
    for (const auto& v : ventesPeriod(debut, fin)) {
        if (v.statut != ventes::StatutVente::payee) continue;
        for (const auto& l : v.lignes) {
            if (l.articleId != articleId) continue;
            const double montant = l.montantHT();
            // montantHT and montantTTC both carry the line's montantHT(). quantite goes through
            // nombreArticlesDe while quantiteExacte keeps the line's own figure, and a remise of
            // zero or less becomes nullopt, so a reader can tell "no discount" from a value.
            out.push_back({.articleNom = l.articleNom, .date = v.date, .montantHT = montant, .montantTTC = montant,
                           .motif = v.notes, .prixUnitaire = l.prixUnitaireHT,
                           .quantite = ventes::nombreArticlesDe(l.quantite), .quantiteExacte = l.quantite,
                           .remise = l.remise > 0 ? std::optional(l.remise) : std::nullopt,
                           .vendeur = v.createdByName});
        }
    }
    // Newest sale first. The sort is stable, so lines with equal dates, such as those of one sale,
    // stay in the order they were pushed.
    std::stable_sort(out.begin(), out.end(),
                     [](const DetailVenteArticle& a, const DetailVenteArticle& b) { return a.date > b.date; });
    return out;
}

std::optional<stocks::MouvementStock> AnalyticsKpiService::getMouvementStockById(const std::string& id) const {
    return db_.getMouvementStockById(id);
}

std::vector<stocks::MouvementStock> AnalyticsKpiService::getMouvementsForArticle(const std::string& articleId) const {
    return db_.getMouvementsStockForArticle(articleId);
}

}  // namespace tavrin::analytiques
