#pragma once
// The "Fournisseurs" page of the analytics screen: restockings and purchase
// volumes by supplier, supplier categories, the spread of the received
// articles and the purchase value of what was sold, with the nine pages its
// tiles, cards and rows open. A supplier is known by the name written on its
// stock entries; the directory identifier only leads to the sold articles.
// The page and its fixed pages read the data map as it stood when they were
// built; the tables and the revenue list load for their page's period.

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "features/analytiques/screens/parts/analytiques_loaders_mixin.h"
#include "features/analytiques/screens/parts/analytiques_models.h"

class QVBoxLayout;

namespace tavrin::ventes {
class LatestLoad;
}

namespace tavrin::analytiques {

class AnalytiquesScreen;
class AnalyticsDetailPage;
class TabScaffold;
struct DetailContext;

inline constexpr int kAnalyticsFournisseursTab = 10;

TabScaffold* buildFournisseursTab(const AnalytiquesScreen& screen);
// Puts the page at its tab position.
void installAnalyticsFournisseursTabs();

// The six tiles, every one with a green chip.
std::vector<KpiData> fournisseursTiles(const AnalyticsData& d);
// The first volume record's share of the total volume, 0 when the total is not above 0.
double topVolumeShare(const AnalyticsData& d);
// Most stock entries first; equal counts keep their order.
std::vector<FournisseurActivite> fournisseursByAppros(std::vector<FournisseurActivite> list);
// "0 fournisseur", "1 fournisseur", "2 fournisseurs".
QString fournisseursCountText(std::size_t n);
// "1 article vendus", "2 articles vendus".
QString articlesVendusText(std::int64_t n);

// The fixed tables of the pages, row by row.
// Rang, Fournisseur, Articles, Volume (FCFA)
AnalytiquesRows volumeRankRows(const std::vector<VolumeFournisseur>& volumes);
// Rang, Fournisseur, Volume (FCFA), Part %
AnalytiquesRows repartitionRows(const RepartitionAchats& repartition);
// Fournisseur, Nombre Articles, Part % (the first 10)
AnalytiquesRows distributionRows(const std::vector<DistributionFournisseur>& distribution);

// The pages. Each opens over the screen with the screen's period and
// returns the page it pushed.
AnalyticsDetailPage* openFournisseursList(const DetailContext& ctx, bool activeOnly);
AnalyticsDetailPage* openTopFournisseursAppros(const DetailContext& ctx);
AnalyticsDetailPage* openTopFournisseursVolume(const DetailContext& ctx);
AnalyticsDetailPage* openFournisseurApprovisDetail(const DetailContext& ctx, const std::string& nom);
AnalyticsDetailPage* openFournisseurArticlesApprovisionnes(const DetailContext& ctx, const std::string& nom);
AnalyticsDetailPage* openCategoriesRepartition(const DetailContext& ctx);
AnalyticsDetailPage* openArticlesDistribution(const DetailContext& ctx, std::vector<DistributionFournisseur> list);
// `only`: the supplier filter; set, the list keeps that supplier's row alone.
AnalyticsDetailPage* openRevenuFournisseurs(const DetailContext& ctx, std::optional<std::string> only = std::nullopt);
AnalyticsDetailPage* openArticlesVendusParFournisseur(const DetailContext& ctx, const std::string& nom,
                                                      const std::optional<std::string>& fournisseurId);

// The revenue page's list for one period: its query runs on a worker as
// soon as it is made; a progress circle until the list arrives, then one
// row per supplier in the query's order, or "Erreur: " and the failure.
// Only a row with a directory identifier reacts to a tap.
class RevenuFournisseursList : public QWidget {
public:
    using Query = std::function<std::vector<RevenuFournisseur>(const DateTime& debut, const DateTime& fin)>;
    using Tap = std::function<void(const std::string& nom, const std::string& fournisseurId)>;
    RevenuFournisseursList(Query query, DateTime debut, DateTime fin, std::optional<std::string> only, Tap onTap,
                           QWidget* parent = nullptr);
    ~RevenuFournisseursList() override;
    bool isLoading() const { return loading_; }

private:
    void showList(const std::vector<RevenuFournisseur>& list);
    void showError(const QString& error);
    void setBody(QWidget* body);

    std::optional<std::string> only_;
    Tap onTap_;
    std::unique_ptr<ventes::LatestLoad> load_;
    QVBoxLayout* layout_ = nullptr;
    QWidget* body_ = nullptr;
    bool loading_ = true;
};

}  // namespace tavrin::analytiques
