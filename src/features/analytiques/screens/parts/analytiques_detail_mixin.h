#pragma once
// The detail pages the analytics tabs open: a KPI tile's page chosen by the
// tile's label, and the pages that wrap a card or a chart the tab built.
// They read the screen's figures and period when they open.

#include <QColor>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/analytiques/screens/parts/analytiques_loaders_mixin.h"
#include "features/analytiques/screens/parts/analytiques_models.h"

class QWidget;

namespace tavrin::analytiques {

class AnalytiquesScreen;
class AnalyticsDetailPage;
class AnalyticsKpiService;

// What a detail page reads of the screen, and where its taps lead.
struct DetailContext {
    QWidget* from = nullptr;  // a widget on the stack the page goes onto
    AnalyticsData data;
    QString periodLabel;
    DateTime debut;
    DateTime fin;
    std::shared_ptr<const AnalytiquesLoaders> loaders;
    const AnalyticsKpiService* kpi = nullptr;
    // The dialogs a row or an entry opens; unset: the tap does nothing.
    std::function<void(const std::string& articleId, const QString& articleNom)> openArticleMouvements{};
    std::function<void(const std::string& mouvementId)> openMouvement{};
    std::function<void(const std::string& articleId, const QString& articleNom, const DateTime& debut,
                       const DateTime& fin)>
        openArticleSales{};
};

// The context of the screen as it stands, over the process-wide services.
DetailContext detailContextOf(const AnalytiquesScreen& screen);
// The services the dialogs of the context read; tests set their own.
// Null: the process-wide ones.
void setDetailServicesForTests(AnalyticsKpiService* kpi, IsarDatabaseService* db);

// The rule (1..13) a tile label reaches: lower-cased, first match wins.
int kpiDetailRule(const QString& label, bool caEvolutionEmpty);

// Each category's share of the total in percent (0 each when the total is 0).
KpiMap<std::string, double> categoryShares(const KpiMap<std::string, double>& caByCategory);

AnalyticsDetailPage* showKpiDetail(const DetailContext& ctx, const KpiData& kpi);
AnalyticsDetailPage* showCardDetail(const DetailContext& ctx, QColor color, const std::string& icon,
                                    std::vector<QWidget*> sections, const QString& title);
AnalyticsDetailPage* showChartDetail(const DetailContext& ctx, QColor color, QWidget* chart,
                                     std::vector<QWidget*> sections, const QString& title);

// The cash tab's sessions: Date, Caissier, Ouv., Ferm., CA (FCFA), Ventes,
// Écart; newest opening first.
AnalytiquesRows loadSessionsRows(const AnalyticsKpiService& kpi, const DateTime& debut, const DateTime& fin);

}  // namespace tavrin::analytiques
