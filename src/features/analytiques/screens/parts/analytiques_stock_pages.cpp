/*
 * Builds the detail pages and tables that open from the Stock and Articles tabs of the analytics
 * screen. Taps arrive as named routes, are turned into pages by one dispatcher, and get their data
 * from a DetailContext made for that tap. Page sections are either fixed, drawn from figures the
 * context already holds, or loading tables that call a loader with the period they are given. The
 * installer must run before the tabs can reach any of this, because it is what connects their
 * hooks to the dispatcher and to the table factory.
 */
#include "features/analytiques/screens/parts/analytiques_stock_pages.h"

#include <QVBoxLayout>

#include <utility>

#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_charts.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_tabs_stock_mixin.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"

namespace tavrin::analytiques {
namespace {

constexpr Qt::Alignment kStpLeft = Qt::AlignLeft;
constexpr Qt::Alignment kStpRight = Qt::AlignRight;

// Accented literals go through UTF-8 decoding explicitly: "é" is two bytes in the source text and
// must come out as one character in the header or title.
QString stpU(const char* text) { return QString::fromUtf8(text); }

QWidget* stpGap(int px) {
    // Created without a parent, like the other sections here; it gets its place in the page along
    // with the widgets around it.
    auto* w = new QWidget;
    w->setFixedHeight(px);
    return w;
}

// Sections one under the other, 20 px apart.
std::vector<QWidget*> stpSpaced(std::vector<QWidget*> sections) {
    std::vector<QWidget*> out;
    for (QWidget* w : sections) {
        // Testing the output rather than an index puts gaps between sections only, with none
        // before the first or after the last. Three sections A, B, C give five widgets: A, gap, B,
        // gap, C. A single section comes back alone, and an empty list stays empty.
        if (!out.empty()) out.push_back(stpGap(20));
        out.push_back(w);
    }
    return out;
}

using StpRows = std::function<AnalytiquesRows(const AnalytiquesLoaders&, const DateTime&, const DateTime&)>;

// A table whose rows load on a worker for the period of the page it sits on.
AsyncDetailTable* stpAsync(const DetailContext& ctx, const QString& title, std::vector<TableCol> columns, QColor color,
                           StpRows rows, RowTap tap = {}) {
    // A context without loaders gets a default-built set, so the callback below can dereference
    // the pointer without a check. The callback holds its own shared pointer, which keeps the
    // loaders alive for as long as the table may ask for rows, even after the context is gone.
    auto loaders = ctx.loaders ? ctx.loaders : std::make_shared<const AnalytiquesLoaders>();
    // The table supplies the two dates on each load; nothing of the context's own period is stored
    // here. The fields are designated initializers, so they have to stay in the order in which the
    // options struct declares them.
    return new AsyncDetailTable({.loader = [loaders, rows = std::move(rows)](const DateTime& a, const DateTime& b) {
                                     return rows(*loaders, a, b);
                                 },
                                 .title = title,
                                 .columns = std::move(columns),
                                 .color = color,
                                 .onRowTap = std::move(tap)});
}

// Turns the screen's text cells into the row type the tables take, as UTF-8 strings. Row and cell
// order is kept, since cells are matched to columns by position: the first text of a row lands
// under the first header.
AnalytiquesRows stpRows(const std::vector<std::vector<QString>>& texts) {
    AnalytiquesRows rows;
    rows.reserve(texts.size());
    for (const auto& t : texts) {
        AnalytiquesRow row;
        row.reserve(t.size());
        for (const auto& cell : t) row.push_back(cell.toStdString());
        rows.push_back(std::move(row));
    }
    return rows;
}

// The period is accepted only to fit the StpRows signature and is then dropped: shortages are
// asked for without dates, so a change of period on the page does not change what is requested.
// The low-stock function below works the same way.
AnalytiquesRows stpRuptures(const AnalytiquesLoaders& l, const DateTime&, const DateTime&) {
    return l.loadRuptureArticlesRows();
}
AnalytiquesRows stpBasStock(const AnalytiquesLoaders& l, const DateTime&, const DateTime&) {
    return l.loadBasStockArticlesRows();
}
// Unlike the two stock-level functions above, this one and the next two hand the period on, so
// their rows follow the dates chosen on the page.
AnalytiquesRows stpApprovis(const AnalytiquesLoaders& l, const DateTime& a, const DateTime& b) {
    return l.loadApprovisRows(a, b);
}
AnalytiquesRows stpDestock(const AnalytiquesLoaders& l, const DateTime& a, const DateTime& b) {
    return l.loadDestockRows(a, b);
}
AnalytiquesRows stpByCategorie(const AnalytiquesLoaders& l, const DateTime& a, const DateTime& b) {
    return l.loadArticlesByCategorieRows(a, b);
}

// A page of its own: the screen's period to start with, fixed sections
// whose loading tables follow the page's period through its scope.
AnalyticsDetailPage* stpPage(const DetailContext& ctx, QString title, QString subtitle, QColor color, std::string icon,
                             std::vector<QWidget*> sections) {
    // Spacing is added here, so callers pass their bare sections; wrapping them in stpSpaced
    // beforehand would double the gaps. Pages that go through showChartDetail or showCardDetail do
    // not pass here and space their own sections.
    return AnalyticsDetailPage::open(ctx.from, {.title = std::move(title),
                                                .subtitle = std::move(subtitle),
                                                .color = color,
                                                .icon = std::move(icon),
                                                .sections = stpSpaced(std::move(sections)),
                                                .debut = ctx.debut,
                                                .fin = ctx.fin});
}

}  // namespace

// Shared by the shortage and low-stock tables. Four columns are shown, but the row tap reads a
// fifth cell, at index 4, as the article id. Adding a column here means moving that index in
// stockArticleMouvementsTap as well as changing the rows.
std::vector<TableCol> stockAlertColumns() {
    return {{"Article", 4, kStpLeft}, {"Min.", 1, kStpRight}, {"Dern. appro.", 3, kStpLeft},
            {stpU("Qté appro."), 2, kStpRight}};
}

// Six columns are shown, and stockMouvementTap reads a seventh cell, at index 6, as the movement
// id. The destocking columns below also number six, which is what lets both tables share that one
// tap.
std::vector<TableCol> restockingColumns() {
    return {{"Date", 2, kStpLeft},  {stpU("Réf."), 3, kStpLeft}, {"Fournisseur", 3, kStpLeft},
            {"Art.", 1, kStpRight}, {stpU("Qté"), 1, kStpRight}, {"Montant", 2, kStpRight}};
}

std::vector<TableCol> destockingColumns() {
    return {{"Date", 2, kStpLeft},  {stpU("Réf."), 3, kStpLeft}, {"Par", 3, kStpLeft},
            {"Motif", 3, kStpLeft}, {"Art.", 1, kStpRight},     {stpU("Qté"), 1, kStpRight}};
}

std::vector<TableCol> dayByDayColumns() {
    return {{"Date", 3, kStpLeft}, {stpU("Entrées"), 2, kStpRight}, {"Sorties", 2, kStpRight},
            {"Balance", 2, kStpRight}};
}

std::vector<TableCol> stockValueColumns() {
    return {{"Article", 4, kStpLeft},          {"P. Achat", 2, kStpRight},   {stpU("Qté"), 1, kStpRight},
            {"Valeur", 3, kStpRight},          {"Date appro.", 3, kStpLeft}, {stpU("Qté appro."), 2, kStpRight},
            {"Fournisseur", 3, kStpLeft}};
}

std::vector<TableCol> synthesisColumns() { return {{"Indicateur", 4, kStpLeft}, {"Valeur", 3, kStpRight}}; }

std::vector<TableCol> margeRankingColumns() {
    return {{"Article", 4, kStpLeft},   {stpU("Catégorie"), 3, kStpLeft}, {"P. Achat", 2, kStpRight},
            {"P. Vente", 2, kStpRight}, {"Marge", 2, kStpRight}};
}

// Same headers as the margin ranking, but with the sale price ahead of the purchase price. The two
// lists are therefore not interchangeable: rows laid out for one would show their prices under the
// wrong headers in the other.
std::vector<TableCol> prixRankingColumns() {
    return {{"Article", 4, kStpLeft},   {stpU("Catégorie"), 3, kStpLeft}, {"P. Vente", 2, kStpRight},
            {"P. Achat", 2, kStpRight}, {"Marge", 2, kStpRight}};
}

std::vector<TableCol> turnoverRankingColumns() {
    return {{"Rang", 1, kStpLeft}, {"Article", 5, kStpLeft}, {stpU("Qté"), 2, kStpRight}, {"CA (FCFA)", 3, kStpRight}};
}

std::vector<TableCol> articlesByCategorieColumns() {
    return {{"Article", 4, kStpLeft}, {stpU("Catégorie"), 3, kStpLeft}, {stpU("Qté"), 2, kStpRight},
            {"CA (FCFA)", 3, kStpRight}};
}

std::vector<TableCol> caByCategorieColumns() {
    return {{"Rang", 1, kStpLeft}, {stpU("Catégorie"), 4, kStpLeft}, {"CA (FCFA)", 3, kStpRight},
            {"Part %", 2, kStpRight}};
}

std::vector<TableCol> countByCategorieColumns() {
    return {{stpU("Catégorie"), 4, kStpLeft}, {"Famille", 3, kStpLeft}, {"Nb articles", 2, kStpRight},
            {"Part %", 2, kStpRight}};
}

std::vector<TableCol> countByFamilleColumns() {
    return {{"Famille", 4, kStpLeft}, {stpU("Nb catégories"), 2, kStpRight}, {"Nb articles", 2, kStpRight},
            {"Part %", 2, kStpRight}};
}

RowTap stockArticleMouvementsTap(const DetailContext& ctx) {
    // Copies the callback alone instead of capturing the context. The context is often a temporary
    // made for a single request, while the tap runs later, when a row is clicked; a captured
    // reference would be dangling by then.
    auto open = ctx.openArticleMouvements;
    return [open](const AnalytiquesRow& row) {
        // The id sits just past the four visible cells, and the first cell is the article's name.
        // A row of four cells, or one with an empty id, makes the tap do nothing. The size test
        // has to come before the index, as operator[] does not check bounds.
        if (open && row.size() >= 5 && !row[4].empty()) open(row[4], QString::fromStdString(row[0]));
    };
}

RowTap stockMouvementTap(const DetailContext& ctx) {
    // Copied for the same reason as in the article tap: the context may not outlive the call that
    // builds the table.
    auto open = ctx.openMouvement;
    return [open](const AnalytiquesRow& row) {
        // With six visible cells the id is the seventh, so a row needs at least seven cells to
        // open anything. Shorter rows, an empty id or an unset callback leave the click without
        // effect.
        if (open && row.size() >= 7 && !row[6].empty()) open(row[6]);
    };
}

// --- the four stock pages ---------------------------------------------------------------

AnalyticsDetailPage* openRupturesDetail(const DetailContext& ctx) {
    return stpPage(ctx, "Articles en Rupture", stpU("Stock actuel ≤ 0"), colors::red, "warning_amber_rounded",
                   {stpAsync(ctx, "Articles en rupture de stock", stockAlertColumns(), colors::red, &stpRuptures,
                             stockArticleMouvementsTap(ctx))});
}

AnalyticsDetailPage* openBasStockDetail(const DetailContext& ctx) {
    return stpPage(ctx, "Articles en Stock Bas", "Stock entre 0 et seuil minimum", colors::amber,
                   "trending_down_rounded",
                   {stpAsync(ctx, "Articles en stock bas", stockAlertColumns(), colors::amber, &stpBasStock,
                             stockArticleMouvementsTap(ctx))});
}

// The chart reads the screen's movements once, here: it stays on the
// screen's period while the table below follows the page's.
AnalyticsDetailPage* openApprovisDetail(const DetailContext& ctx) {
    return stpPage(ctx, "Approvisionnements", stpU("Entrées de stock sur la période"), colors::teal, "add_box_rounded",
                   {stockMovementChart(orEmpty(ctx.data.stockMovementEvolution), {}, QStringLiteral("entrees")),
                    stpAsync(ctx, "Détail des approvisionnements", restockingColumns(), colors::teal, &stpApprovis,
                             stockMouvementTap(ctx))});
}

AnalyticsDetailPage* openDestockDetail(const DetailContext& ctx) {
    // Draws on the same movement series as the restocking page, with "sorties" in place of
    // "entrees" as the chart's last argument. The chart again keeps the screen's period while the
    // table follows the page's.
    return stpPage(ctx, stpU("Déstockages"), "Sorties de stock sur la période", colors::red, "remove_circle_rounded",
                   {stockMovementChart(orEmpty(ctx.data.stockMovementEvolution), {}, QStringLiteral("sorties")),
                    stpAsync(ctx, stpU("Détail des déstockages"), destockingColumns(), colors::red, &stpDestock,
                             stockMouvementTap(ctx))});
}

// --- chart and card details of the Stock tab --------------------------------------------

AnalyticsDetailPage* showMovementChartDetail(const DetailContext& ctx) {
    // Read once and used for both the chart and the day-by-day table, so the two agree. Both are
    // fixed at opening; the two loading tables after them take the period they are given.
    const auto points = orEmpty(ctx.data.stockMovementEvolution);
    return showChartDetail(
        ctx, colors::teal, stockMovementChart(points),
        stpSpaced({new StaticDetailTable("Entrées / Sorties par jour", dayByDayColumns(),
                                         stpRows(stockDayByDayRows(points)), colors::teal),
                   stpAsync(ctx, "Approvisionnements", restockingColumns(), colors::teal, &stpApprovis,
                            stockMouvementTap(ctx)),
                   // The destockings here are for reading only.
                   stpAsync(ctx, stpU("Déstockages"), destockingColumns(), colors::red, &stpDestock)}),
        "Mouvements de Stock");
}

AnalyticsDetailPage* showStockValueDetail(const DetailContext& ctx) {
    // A lone section needs no gap, so the list is passed without stpSpaced.
    return showChartDetail(ctx, colors::green, stockValueChart(orEmpty(ctx.data.stockValueEvolution)),
                           {stpAsync(ctx, stpU("Tous les articles — Stock & Approvisionnements"), stockValueColumns(),
                                     colors::green,
                                     [](const AnalytiquesLoaders& l, const DateTime&, const DateTime&) {
                                         // Asks for all articles without dates, so the period has
                                         // no bearing on the request.
                                         return l.loadAllArticlesStockRows();
                                     })},
                           stpU("Évolution de la Valeur du Stock"));
}

AnalyticsDetailPage* showSynthesisDetail(const DetailContext& ctx) {
    AnalytiquesRows rows;
    // Each label and value pair becomes a two-cell row, matching the two synthesis columns. The
    // figures come from the data the screen has already loaded, so this table needs no loader.
    for (const auto& [label, value] : stockSynthesisRows(ctx.data))
        rows.push_back({label.toStdString(), value.toStdString()});
    return showCardDetail(ctx, colors::teal, "inventory_2_rounded",
                          stpSpaced({new StaticDetailTable(stpU("Synthèse de la période"), synthesisColumns(),
                                                           std::move(rows), colors::teal),
                                     stpAsync(ctx, "Tous les approvisionnements", restockingColumns(), colors::teal,
                                              &stpApprovis, stockMouvementTap(ctx))}),
                          stpU("Synthèse Mouvements de Stock"));
}

// --- the Articles tab's pages -------------------------------------------------------------

AnalyticsDetailPage* openArticlesParFamille(const DetailContext& ctx) {
    // The count in the subtitle comes from the screen's data, while the table loads its own rows.
    // A count that is not available reads as "0 familles actives".
    return stpPage(ctx, "Articles par Famille",
                   QString::number(ctx.data.nombreFamilles.value_or(0)) + stpU(" familles actives"), colors::violet,
                   "folder_rounded",
                   {stpAsync(ctx, stpU("Répartition par famille"), countByFamilleColumns(), colors::violet,
                             [](const AnalytiquesLoaders& l, const DateTime&, const DateTime&) {
                                 return l.loadArticlesParFamilleRows();
                             })});
}

AnalyticsDetailPage* openArticlesParCategorieCount(const DetailContext& ctx) {
    // A missing category count is shown as 0 here too; the breakdown below is loaded separately
    // and without dates.
    return stpPage(ctx, stpU("Articles par Catégorie"),
                   QString::number(ctx.data.nombreCategories.value_or(0)) + stpU(" catégories actives"), colors::sky,
                   "category_rounded",
                   {stpAsync(ctx, stpU("Répartition par catégorie"), countByCategorieColumns(), colors::sky,
                             [](const AnalytiquesLoaders& l, const DateTime&, const DateTime&) {
                                 return l.loadArticlesParCategorieCountRows();
                             })});
}

// The donut and the turnover table keep the screen's period; the articles
// below follow the page's.
AnalyticsDetailPage* openArticlesByCategorie(const DetailContext& ctx) {
    // One list feeds the subtitle, the donut and the turnover table, so the number announced
    // matches what is drawn: six entries give "6 catégories".
    const auto ca = orEmpty(ctx.data.caByCategory);
    return stpPage(ctx, stpU("Répartition par Catégorie"),
                   QString::number(qsizetype(ca.size())) + stpU(" catégories"), colors::violet, "category_rounded",
                   {donutChart(categoryShares(ca)),
                    new StaticDetailTable(stpU("CA par catégorie"), caByCategorieColumns(),
                                          stpRows(caByCategoryRows(ca)), colors::violet),
                    stpAsync(ctx, stpU("Détail articles par catégorie"), articlesByCategorieColumns(), colors::violet,
                             &stpByCategorie)});
}

AnalyticsDetailPage* openAllArticlesVendus(const DetailContext& ctx, const std::vector<TopArticle>& articles) {
    // The articles passed in serve only for the count in the subtitle. The table loads its own
    // rows for the page's period, so the count stays as it was at opening when that period
    // changes.
    return stpPage(ctx, "Articles Vendus",
                   stpU("Classement par CA — ") + QString::number(qsizetype(articles.size())) + stpU(" articles"),
                   colors::green, "sell_rounded",
                   {stpAsync(ctx, stpU("Articles vendus par catégorie"), articlesByCategorieColumns(), colors::green,
                             &stpByCategorie)});
}

AnalyticsDetailPage* showTurnoverDetail(const DetailContext& ctx, const std::vector<TopArticle>& sold) {
    // The bars and the ranking are both built from the same sold list and stay fixed; only the
    // last table loads its rows, by category.
    return showChartDetail(ctx, colors::indigo, personnelBarChart(articlesTopBars(sold), colors::indigo, fmtAmount),
                           stpSpaced({new StaticDetailTable("Classement par CA", turnoverRankingColumns(),
                                                            stpRows(articlesTurnoverRows(sold)), colors::indigo),
                                      stpAsync(ctx, stpU("Articles par catégorie"), articlesByCategorieColumns(),
                                               colors::indigo, &stpByCategorie)}),
                           "Top Articles par CA");
}

AnalyticsDetailPage* showStockAlertsDetail(const DetailContext& ctx) {
    // A reference is enough, since the card's figures are read before this function returns.
    // Figures that are absent are passed to the card as 0.
    const auto& d = ctx.data;
    return showCardDetail(
        ctx, colors::red, "warning_amber_rounded",
        stpSpaced({stockAlertCard(d.articlesEnRupture.value_or(0), d.articlesBasStock.value_or(0),
                                  d.valeurTotalStock.value_or(0), fmtAmount),
                   stpAsync(ctx, "Articles en rupture", stockAlertColumns(), colors::red, &stpRuptures,
                            stockArticleMouvementsTap(ctx)),
                   stpAsync(ctx, "Articles en stock bas", stockAlertColumns(), colors::amber, &stpBasStock,
                            stockArticleMouvementsTap(ctx))}),
        "Alertes de Stock");
}

// --- the tabs' own tables and taps --------------------------------------------------------

QWidget* stockTabTable(const DetailContext& ctx, const QString& name, RowTap rowTap) {
    // These tables sit in a tab rather than on a page, so they get an empty title. The row tap is
    // supplied by the caller instead of being derived from the context, and it goes to the two
    // alert tables. Moving it in both branches is fine because each one returns at once.
    if (name == QStringLiteral("ruptures"))
        return stpAsync(ctx, {}, stockAlertColumns(), colors::red, &stpRuptures, std::move(rowTap));
    if (name == QStringLiteral("basStock"))
        return stpAsync(ctx, {}, stockAlertColumns(), colors::amber, &stpBasStock, std::move(rowTap));
    if (name == QStringLiteral("classementMarge"))
        return stpAsync(ctx, {}, margeRankingColumns(), colors::green,
                        [](const AnalytiquesLoaders& l, const DateTime&, const DateTime&) {
                            return l.loadClassementMargeRows();
                        });
    if (name == QStringLiteral("classementPrix"))
        return stpAsync(ctx, {}, prixRankingColumns(), colors::indigo,
                        [](const AnalytiquesLoaders& l, const DateTime&, const DateTime&) {
                            return l.loadClassementPrixRows();
                        });
    // An unknown name gives a null pointer, which the caller has to be ready for.
    return nullptr;
}

bool openStockTabRequest(const DetailContext& ctx, const AnalyticsTapRequest& r) {
    using Opener = AnalyticsDetailPage* (*)(const DetailContext&);
    // Routes whose page needs nothing but the context. They share one function signature, so a new
    // page of that kind takes one more line here; those that also need a tile, a list of articles
    // or an id are handled one by one further down.
    static const std::pair<const char*, Opener> pages[] = {
        {"openRupturesDetail", &openRupturesDetail},
        {"openBasStockDetail", &openBasStockDetail},
        {"openApprovisDetail", &openApprovisDetail},
        {"openDestockDetail", &openDestockDetail},
        {"showMovementChartDetail", &showMovementChartDetail},
        {"showStockValueDetail", &showStockValueDetail},
        {"showSynthesisDetail", &showSynthesisDetail},
        {"openArticlesParFamille", &openArticlesParFamille},
        {"openArticlesParCategorieCount", &openArticlesParCategorieCount},
        {"openArticlesByCategorie", &openArticlesByCategorie},
        {"showStockAlertsDetail", &showStockAlertsDetail},
    };
    // Compares the names exactly, case included, and stops at the first match. The names are plain
    // ASCII, which is what makes the Latin-1 comparison correct.
    for (const auto& [route, open] : pages)
        if (r.route == QLatin1String(route)) {
            open(ctx);
            return true;
        }
    if (r.route == QStringLiteral("showKpiDetail")) {
        showKpiDetail(ctx, r.tile);
    } else if (r.route == QStringLiteral("openAllArticlesVendus")) {
        openAllArticlesVendus(ctx, r.articles);
    } else if (r.route == QStringLiteral("showTurnoverDetail")) {
        showTurnoverDetail(ctx, r.articles);
    } else if (r.route == QStringLiteral("openAllArticles")) {
        // Opening the full article list is left to a hook that other code fills in. While it is
        // unset the route still counts as handled, but nothing opens.
        if (const auto& open = analyticsStockPagesHooks().openAllArticles) open(ctx);
    } else if (r.route == QStringLiteral("articleMouvementsDialog")) {
        // An empty id or an unset callback means no dialog, yet the function still returns true:
        // the result tells whether the route is known, not whether something was opened.
        if (ctx.openArticleMouvements && !r.id.empty()) ctx.openArticleMouvements(r.id, r.name);
    } else if (r.route == QStringLiteral("mouvementDetailDialog")) {
        if (ctx.openMouvement && !r.id.empty()) ctx.openMouvement(r.id);
    } else if (r.route == QStringLiteral("articleDetailDialog")) {
        // The sales dialog reads the period the tab was built on.
        if (ctx.openArticleSales && !r.id.empty()) ctx.openArticleSales(r.id, r.name, r.debut, r.fin);
    } else {
        // Reached only when neither the page table nor any of the named routes above matches.
        return false;
    }
    return true;
}

AnalyticsStockPagesHooks& analyticsStockPagesHooks() {
    // Built on the first call and shared by all later ones. It is returned by mutable reference,
    // so assigning to a field here is how a hook gets installed, and the dispatcher reads the
    // current value at the moment of the tap.
    static AnalyticsStockPagesHooks hooks;
    return hooks;
}

void installAnalyticsStockPages(std::function<DetailContext(const AnalytiquesScreen&)> contextOf) {
    // An empty function falls back to the standard way of deriving a context from the screen. It
    // must be settled before the lambdas below copy it, since they call it without checking.
    if (!contextOf) contextOf = &detailContextOf;
    installAnalyticsStockTabs();
    auto& hooks = analyticsStockTabHooks();
    // The context is rebuilt from the screen on each tap, so a page opens on the screen's state at
    // that moment and not on the state at installation. It lasts only for this call, which is why
    // the row taps copy what they need. The returned flag is dropped, so an unknown route simply
    // has no effect.
    hooks.open = [contextOf](const AnalytiquesScreen& screen, const AnalyticsTapRequest& request) {
        openStockTabRequest(contextOf(screen), request);
    };
    // Follows the same pattern for the tabs' tables, with its own copy of contextOf. The explicit
    // return type makes the table convert to a plain QWidget pointer. Installing again replaces
    // both hooks.
    hooks.table = [contextOf](const AnalytiquesScreen& screen, const QString& name,
                              RowTap rowTap) -> QWidget* {
        return stockTabTable(contextOf(screen), name, std::move(rowTap));
    };
}

}  // namespace tavrin::analytiques
