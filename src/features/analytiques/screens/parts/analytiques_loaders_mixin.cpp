#include "features/analytiques/screens/parts/analytiques_loaders_mixin.h"

#include "core/database/isar_database_service_native.h"
#include "features/analytiques/services/analytics_kpi_service.h"

namespace tavrin::analytiques {

AnalytiquesLoaders::AnalytiquesLoaders()
    : AnalytiquesLoaders(AnalyticsKpiService::instance(), IsarDatabaseService::instance()) {}

AnalytiquesLoaders::AnalytiquesLoaders(AnalyticsKpiService& kpi, IsarDatabaseService& db) : kpi_(kpi), db_(db) {}

AnalytiquesRows AnalytiquesLoaders::loadBasStockArticlesRows() const { return {}; }
AnalytiquesRows AnalytiquesLoaders::loadRuptureArticlesRows() const { return {}; }
AnalytiquesRows AnalytiquesLoaders::loadAllArticlesStockRows() const { return {}; }
AnalytiquesRows AnalytiquesLoaders::loadFournisseurApprovisRows(const std::string&, const DateTime&, const DateTime&) const { return {}; }
AnalytiquesRows AnalytiquesLoaders::loadArticlesApprovisParFournisseurRows(const std::string&, const DateTime&, const DateTime&) const { return {}; }
AnalytiquesRows AnalytiquesLoaders::loadArticlesVendusParFournisseurRows(const std::optional<std::string>&, const DateTime&, const DateTime&) const { return {}; }
AnalytiquesRows AnalytiquesLoaders::loadVentesRows(const DateTime&, const DateTime&, const std::optional<std::string>&, bool) const { return {}; }
AnalytiquesRows AnalytiquesLoaders::loadDestockRows(const DateTime&, const DateTime&) const { return {}; }
AnalytiquesRows AnalytiquesLoaders::loadApprovisRows(const DateTime&, const DateTime&) const { return {}; }
AnalytiquesRows AnalytiquesLoaders::loadArticlesByCategorieRows(const DateTime&, const DateTime&) const { return {}; }
AnalytiquesRows AnalytiquesLoaders::loadClassementPrixRows() const { return {}; }
AnalytiquesRows AnalytiquesLoaders::loadClassementMargeRows() const { return {}; }
AnalytiquesRows AnalytiquesLoaders::loadArticlesParFamilleRows() const { return {}; }
AnalytiquesRows AnalytiquesLoaders::loadArticlesParCategorieCountRows() const { return {}; }

}  // namespace tavrin::analytiques
