#include "features/analytiques/services/analytics_kpi_service.h"

namespace tavrin::analytiques {

std::vector<KpiArticle> AnalyticsKpiService::articles() const { return {}; }
std::optional<StockParEmplacement> AnalyticsKpiService::buildStockParEmplacement() const { return {}; }
std::vector<StockEntry> AnalyticsKpiService::flattenStockEntries(const std::vector<KpiArticle>&, const std::optional<StockParEmplacement>&) { return {}; }
std::vector<StockEntry> AnalyticsKpiService::stockEntries() const { return {}; }
std::vector<KpiMouvement> AnalyticsKpiService::mouvementsPeriod(const DateTime&, const DateTime&) const { return {}; }
std::vector<KpiMouvement> AnalyticsKpiService::mouvementsEntree() const { return {}; }
std::vector<KpiCategorie> AnalyticsKpiService::categories() const { return {}; }
std::vector<KpiFamille> AnalyticsKpiService::familles() const { return {}; }
std::vector<fournisseurs::Fournisseur> AnalyticsKpiService::fournisseursListe() const { return {}; }
double AnalyticsKpiService::getValeurTotaleStockForPeriod() const { return {}; }
std::int64_t AnalyticsKpiService::getArticlesBasStockCount() const { return {}; }
std::int64_t AnalyticsKpiService::getArticlesEnRuptureCount() const { return {}; }
std::vector<StockValuePoint> AnalyticsKpiService::getStockValueEvolutionForPeriod(const DateTime&, const DateTime&) const { return {}; }
std::vector<StockMovementPoint> AnalyticsKpiService::getStockMovementEvolutionForPeriod(const DateTime&, const DateTime&) const { return {}; }
StockMovementStats AnalyticsKpiService::getStockMovementStatsForPeriod(const DateTime&, const DateTime&) const { return {}; }
std::int64_t AnalyticsKpiService::getNombreApprovisForPeriod(const DateTime&, const DateTime&) const { return {}; }
std::int64_t AnalyticsKpiService::getNombreDestockForPeriod(const DateTime&, const DateTime&) const { return {}; }
EntrepotStats AnalyticsKpiService::getEntrepotStats() const { return {}; }
std::int64_t AnalyticsKpiService::getNombreTotalArticles() const { return {}; }
std::int64_t AnalyticsKpiService::getNombreFamilles() const { return {}; }
std::int64_t AnalyticsKpiService::getNombreCategories() const { return {}; }
KpiMap<std::string, std::int64_t> AnalyticsKpiService::getArticlesCountParFamille() const { return {}; }
KpiMap<std::string, std::int64_t> AnalyticsKpiService::getArticlesCountParCategorie() const { return {}; }
KpiMap<std::string, std::string> AnalyticsKpiService::getCategoryMap() const { return {}; }
FournisseurStats AnalyticsKpiService::getFournisseurStats() const { return {}; }
std::vector<fournisseurs::Fournisseur> AnalyticsKpiService::getTopFournisseursByAchat() const { return {}; }
std::int64_t AnalyticsKpiService::getNombreCategoriesFournisseurs() const { return {}; }
KpiMap<std::string, std::int64_t> AnalyticsKpiService::getArticlesParFournisseur() const { return {}; }
std::vector<DistributionFournisseur> AnalyticsKpiService::getArticlesDistributionParFournisseur(const DateTime&, const DateTime&) const { return {}; }
std::vector<VolumeFournisseur> AnalyticsKpiService::getTopFournisseursByVolumeForPeriod(const DateTime&, const DateTime&) const { return {}; }
RepartitionAchats AnalyticsKpiService::getRepartitionAchatsFournisseurs(const DateTime&, const DateTime&) const { return {}; }
std::vector<FournisseurActivite> AnalyticsKpiService::getFournisseursAvecStats(const DateTime&, const DateTime&) const { return {}; }
std::vector<RevenuFournisseur> AnalyticsKpiService::getRevenusParFournisseurForPeriod(const DateTime&, const DateTime&) const { return {}; }
double AnalyticsKpiService::getRevenuFournisseursForPeriod(const DateTime&, const DateTime&) const { return {}; }
std::vector<ArticleApprovisionne> AnalyticsKpiService::getArticlesApprovisParFournisseur(const std::string&, const DateTime&, const DateTime&) const { return {}; }
std::vector<KpiMouvement> AnalyticsKpiService::getApprovisParFournisseur(const std::string&, const DateTime&, const DateTime&) const { return {}; }
std::vector<ArticleVenduFournisseur> AnalyticsKpiService::getArticlesVendusParFournisseurForPeriod(const std::optional<std::string>&, const DateTime&, const DateTime&) const { return {}; }
AnalyticsStockIndicateurs AnalyticsKpiService::getStockIndicateursForPeriod(const DateTime&, const DateTime&) const { return {}; }

}  // namespace tavrin::analytiques
