#pragma once
// The detail pages of the Stock and Articles tabs and the tables those tabs
// place: the four stock pages (out of stock, low stock, restockings,
// destockings), the catalogue pages, and the chart and card details. Each
// page reads the context's figures when it opens and keeps them; only its
// loading tables follow the page's period. Row taps reach the context's
// dialogs, never with an empty identifier.

#include <QString>

#include <functional>
#include <vector>

#include "features/analytiques/screens/parts/analytiques_detail_mixin.h"
#include "features/analytiques/screens/parts/analytiques_models.h"
#include "features/analytiques/screens/parts/analytiques_tables.h"

class QWidget;

namespace tavrin::analytiques {

class AnalytiquesScreen;
struct AnalyticsTapRequest;

// --- the column sets ------------------------------------------------------------------
std::vector<TableCol> stockAlertColumns();     // Article, Min., Dern. appro., Qté appro.
std::vector<TableCol> restockingColumns();     // Date, Réf., Fournisseur, Art., Qté, Montant
std::vector<TableCol> destockingColumns();     // Date, Réf., Par, Motif, Art., Qté
std::vector<TableCol> dayByDayColumns();       // Date, Entrées, Sorties, Balance
std::vector<TableCol> stockValueColumns();     // Article, P. Achat, Qté, Valeur, Date appro., Qté appro., Fournisseur
std::vector<TableCol> synthesisColumns();      // Indicateur, Valeur
std::vector<TableCol> margeRankingColumns();   // Article, Catégorie, P. Achat, P. Vente, Marge
std::vector<TableCol> prixRankingColumns();    // Article, Catégorie, P. Vente, P. Achat, Marge
std::vector<TableCol> turnoverRankingColumns();    // Rang, Article, Qté, CA (FCFA)
std::vector<TableCol> articlesByCategorieColumns();  // Article, Catégorie, Qté, CA (FCFA)
std::vector<TableCol> caByCategorieColumns();      // Rang, Catégorie, CA (FCFA), Part %
std::vector<TableCol> countByCategorieColumns();   // Catégorie, Famille, Nb articles, Part %
std::vector<TableCol> countByFamilleColumns();     // Famille, Nb catégories, Nb articles, Part %

// --- row taps -------------------------------------------------------------------------
// An alert row opens the article's movements when its fifth text holds an id.
RowTap stockArticleMouvementsTap(const DetailContext& ctx);
// A restocking or destocking row opens the movement when its seventh text holds an id.
RowTap stockMouvementTap(const DetailContext& ctx);

// --- the four stock pages -------------------------------------------------------------
AnalyticsDetailPage* openRupturesDetail(const DetailContext& ctx);
AnalyticsDetailPage* openBasStockDetail(const DetailContext& ctx);
AnalyticsDetailPage* openApprovisDetail(const DetailContext& ctx);
AnalyticsDetailPage* openDestockDetail(const DetailContext& ctx);

// --- the Stock tab's chart and card details ---------------------------------------------
AnalyticsDetailPage* showMovementChartDetail(const DetailContext& ctx);
AnalyticsDetailPage* showStockValueDetail(const DetailContext& ctx);
AnalyticsDetailPage* showSynthesisDetail(const DetailContext& ctx);

// --- the Articles tab's pages -----------------------------------------------------------
AnalyticsDetailPage* openArticlesParFamille(const DetailContext& ctx);
AnalyticsDetailPage* openArticlesParCategorieCount(const DetailContext& ctx);
AnalyticsDetailPage* openArticlesByCategorie(const DetailContext& ctx);
// `articles`: the unfiltered sold list the tile read.
AnalyticsDetailPage* openAllArticlesVendus(const DetailContext& ctx, const std::vector<TopArticle>& articles);
// `sold`: the sold list as the article filter narrowed it.
AnalyticsDetailPage* showTurnoverDetail(const DetailContext& ctx, const std::vector<TopArticle>& sold);
AnalyticsDetailPage* showStockAlertsDetail(const DetailContext& ctx);

// A table the two tabs place in their page, by name ("ruptures", "basStock",
// "classementMarge", "classementPrix"); null for another name.
QWidget* stockTabTable(const DetailContext& ctx, const QString& name, RowTap rowTap);

// Opens what a tap of the two tabs asks for. Returns whether the route is
// one of these pages' or dialogs' (a dialog whose hook is unset, or a tap
// without id, opens nothing but is still handled).
bool openStockTabRequest(const DetailContext& ctx, const AnalyticsTapRequest& request);

struct AnalyticsStockPagesHooks {
    // The all-articles list page ("Total Articles"); unset: the tile opens nothing.
    std::function<void(const DetailContext&)> openAllArticles;
};
AnalyticsStockPagesHooks& analyticsStockPagesHooks();

// Routes the two tabs' taps and tables to these pages over the context the
// function gives for the screen (the screen's own by default).
void installAnalyticsStockPages(std::function<DetailContext(const AnalytiquesScreen&)> contextOf = {});

}  // namespace tavrin::analytiques
