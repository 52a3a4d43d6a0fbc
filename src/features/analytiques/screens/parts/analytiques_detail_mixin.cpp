/*
 * Builds the pages that open from the analytics tabs. A tile's label is turned into a rule number,
 * the rule picks a list of chart, table and ranking widgets, and that list is handed to a page
 * opened with the context's period. Everything a page shows comes through one DetailContext: a
 * copy of the screen's figures, the period, shared loaders and the callbacks that row taps use.
 * Charts and rankings are drawn at once from the copied figures, while the asynchronous tables
 * query through the loaders with the dates they are given. The context therefore has to be filled
 * before any of the show functions is called.
 */
#include "features/analytiques/screens/parts/analytiques_detail_mixin.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/theme/app_theme.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_charts.h"
#include "features/analytiques/screens/parts/analytiques_dialogs.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_tables.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/analytiques/services/analytics_formats.h"
#include "features/analytiques/services/analytics_kpi_service.h"
#include "platform/number_format.h"

namespace tavrin::analytiques {

namespace {

// Both pointers are plain, unowned globals. They take effect only when both are set;
// detailContextOf falls back to the process-wide services as soon as one of them is null.
AnalyticsKpiService* dtlKpiForTests = nullptr;
IsarDatabaseService* dtlDbForTests = nullptr;

// Sections form a flat list of widgets, so spacing between them is a widget too. It has no parent
// here and gets one when the list is laid out.
QWidget* dtlGap(int px) {
    auto* w = new QWidget;
    w->setFixedHeight(px);
    return w;
}

// Converts to local time before reading the day, so a moment stored in UTC shows the calendar day
// the user lived. 5 March 2026 gives 05/03/26: day and month are padded to two digits and the year
// is 2026 % 100 = 26.
QString dtlShortDay(const DateTime& d) {
    const DateTime l = d.toLocal();
    return QStringLiteral("%1/%2/%3")
        .arg(l.day(), 2, 10, QChar('0'))
        .arg(l.month(), 2, 10, QChar('0'))
        .arg(l.year() % 100, 2, 10, QChar('0'));
}

ValueFormatter dtlFmt() {
    return [](double v) { return fmtAmount(v); };
}

QWidget* dtlChart(QWidget* chart, int height = 260) { return new ChartCard(chart, height); }

// A heading, then its 8 px gap.
void dtlHeading(std::vector<QWidget*>& out, const QString& title, const QString& caption) {
    out.push_back(sectionTitle(title, caption));
    out.push_back(dtlGap(8));
}

// Shows the period the page was opened with. The text is fixed when the bar is built from ctx and
// holds the period's name followed by its first and last day.
QWidget* dtlPeriodBar(const DetailContext& ctx) {
    auto* bar = new QFrame;
    bar->setObjectName(QStringLiteral("detailPeriodBar"));
    // The selector names this one frame. QLabel derives from QFrame, so a bare QFrame rule would
    // draw the border around the labels inside the bar as well.
    bar->setStyleSheet(QStringLiteral("#detailPeriodBar { background: white; border: 1px solid %1; border-radius: 12px; }")
                           .arg(colors::css(colors::slate)));
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(14, 10, 14, 10);
    h->setSpacing(8);
    auto* icon = new QLabel(AppTheme::iconText("calendar_today"));
    icon->setFont(AppTheme::iconFont(16));
    icon->setStyleSheet(QStringLiteral("color: %1; border: none;").arg(colors::css(colors::greyText)));
    h->addWidget(icon);
    auto* text = styledLabel(QStringLiteral("Période : ") + ctx.periodLabel + QStringLiteral(" · ") +
                                 dtlShortDay(ctx.debut) + QString::fromUtf8(" → ") + dtlShortDay(ctx.fin),
                             TS::body());
    text->setObjectName(QStringLiteral("detailPeriodText"));
    h->addWidget(text, 1);
    return bar;
}

// Keeps the order of the clients as given and stops at max entries, so 25 clients with a max of 10
// give the first 10. Nothing is sorted here; the ranking relies on the list arriving in rank
// order. The last field stays empty, so the entries carry no id.
std::vector<RankItem> dtlClientItems(const std::vector<TopClient>& clients, std::size_t max) {
    std::vector<RankItem> out;
    for (const auto& c : clients) {
        if (out.size() >= max) break;
        out.push_back({QString::fromStdString(c.nom), fmtAmount(c.ca),
                       QStringLiteral("%1 achats").arg(c.nbVentes), std::nullopt});
    }
    return out;
}

// Wraps a query in a table that loads by itself. No dates are set on the table, which makes it
// follow the period of the page it sits on; a table given its own dates would keep them.
AsyncDetailTable* dtlAsync(const DetailContext& ctx, const QString& title, std::vector<TableCol> cols, QColor color,
                           std::function<AnalytiquesRows(const AnalytiquesLoaders&, const DateTime&, const DateTime&)> rows,
                           RowTap tap = {}) {
    // The shared pointer is copied into the loader closure. ctx is only a reference and may be
    // gone when the table reloads after a change of period, so capturing ctx itself would leave
    // the closure dangling.
    auto loaders = ctx.loaders;
    return new AsyncDetailTable({.loader = [loaders, rows](const DateTime& a, const DateTime& b) {
                                     return rows(*loaders, a, b);
                                 },
                                 .title = title,
                                 .columns = std::move(cols),
                                 .color = color,
                                 .onRowTap = std::move(tap)});
}

// Out-of-stock and low-stock rows carry the article id as fifth text.
RowTap dtlArticleTap(const DetailContext& ctx) {
    // The callback is copied for the same reason as the loaders: the tap comes long after ctx has
    // gone out of scope. An unset callback is tested at the tap and makes it do nothing.
    auto open = ctx.openArticleMouvements;
    return [open](const AnalytiquesRow& row) {
        // The tables using this tap declare four columns, so the id at index 4 is never displayed
        // but still reaches the tap. Rows that are too short or have a blank id are ignored. The
        // first text, the article's name, goes along with the id.
        if (row.size() >= 5 && !row[4].empty() && open) open(row[4], QString::fromStdString(row[0]));
    };
}

// Restocking and destocking rows carry the movement id as seventh text.
RowTap dtlMouvementTap(const DetailContext& ctx) {
    // The restocking and destocking tables both declare six columns, so the id at index 6 stays
    // out of sight. Adding a column to either table means moving the id in its rows and changing
    // this index together.
    auto open = ctx.openMouvement;
    return [open](const AnalytiquesRow& row) {
        if (row.size() >= 7 && !row[6].empty() && open) open(row[6]);
    };
}


// Creates the widgets below the period bar for one rule. The numbers must stay in step with
// kpiDetailRule, which hands them out. Only the chosen case builds anything, and the caller takes
// over the raw pointers that are returned. Figures that may be absent go through orEmpty, so a
// missing one leaves an empty chart or list and the page still opens.
std::vector<QWidget*> dtlRuleSections(const DetailContext& ctx, const KpiData& kpi, int rule) {
    const auto& d = ctx.data;
    std::vector<QWidget*> out;
    const auto L = Qt::AlignLeft, R = Qt::AlignRight;
    const QColor purple = colors::violet;
    // Shared by rules 3 and 4, whose rows have the same layout. The number in each column is its
    // relative width, followed by the alignment.
    const std::vector<TableCol> alertCols{{"Article", 4, L}, {"Min.", 1, R}, {"Dern. appro.", 3, L}, {QString::fromUtf8("Qté appro."), 2, R}};
    switch (rule) {
        case 1:
            dtlHeading(out, QString::fromUtf8("Évolution du CA"), QString::fromUtf8("Sur la période"));
            out.push_back(dtlChart(caLineChart(orEmpty(d.caEvolution), dtlFmt())));
            out.push_back(dtlGap(20));
            dtlHeading(out, QStringLiteral("CA par Vendeur"), QStringLiteral("Contribution"));
            out.push_back(dtlChart(personnelBarChart(orEmpty(d.caByPersonnel), colors::green, dtlFmt())));
            break;
        case 2:
            dtlHeading(out, QString::fromUtf8("Évolution de la valeur du stock"), QStringLiteral("Incl. approvisionnements"));
            out.push_back(dtlChart(stockValueChart(orEmpty(d.stockValueEvolution))));
            out.push_back(dtlGap(20));
            // The loader takes the dates because the table's signature demands them, but ignores
            // them: this list describes the stock and not a period, so picking another period does
            // not change what is queried.
            out.push_back(dtlAsync(ctx, QString::fromUtf8("Tous les articles — Stock & Approvisionnements"),
                                   {{"Article", 4, L}, {"P. Achat", 2, R}, {QString::fromUtf8("Qté"), 1, R}, {"Valeur", 3, R}},
                                   colors::indigo,
                                   [](const AnalytiquesLoaders& l, const DateTime&, const DateTime&) {
                                       return l.loadAllArticlesStockRows();
                                   }));
            break;
        case 3:
            out.push_back(dtlAsync(ctx, QStringLiteral("Articles en rupture de stock"), alertCols, colors::red,
                                   [](const AnalytiquesLoaders& l, const DateTime&, const DateTime&) {
                                       return l.loadRuptureArticlesRows();
                                   },
                                   dtlArticleTap(ctx)));
            break;
        case 4:
            out.push_back(dtlAsync(ctx, QStringLiteral("Articles en stock bas"), alertCols, colors::amber,
                                   [](const AnalytiquesLoaders& l, const DateTime&, const DateTime&) {
                                       return l.loadBasStockArticlesRows();
                                   },
                                   dtlArticleTap(ctx)));
            break;
        case 5: {
            // A vector of pairs that keeps insertion order, so the bars appear in the ranking
            // order of the articles.
            KpiMap<std::string, double> bars;
            const auto articles = orEmpty(d.topArticles);
            // The limit of 8 counts articles, not bars. Two articles with the same name share one
            // bar that keeps its first position and takes the later amount: Eau 500 followed by
            // Eau 300 draws a single bar of 300, and the chart then has at most seven bars.
            for (std::size_t i = 0; i < articles.size() && i < 8; ++i) {
                auto it = std::find_if(bars.begin(), bars.end(), [&](const auto& p) { return p.first == articles[i].nom; });
                if (it != bars.end()) it->second = articles[i].ca;
                else bars.emplace_back(articles[i].nom, articles[i].ca);
            }
            dtlHeading(out, QStringLiteral("Top Articles par CA"), QStringLiteral("Classement ventes"));
            out.push_back(dtlChart(personnelBarChart(bars, colors::indigo, dtlFmt())));
            out.push_back(dtlGap(20));
            dtlHeading(out, QStringLiteral("Tous les articles vendus"), QStringLiteral("Cliquez pour le détail"));
            std::vector<RankItem> items;
            // The list below the chart takes every article, including those past the eighth and
            // those sharing a name. A blank id becomes nullopt, so such an entry carries no
            // article to open.
            for (const auto& a : articles)
                items.push_back({QString::fromStdString(a.nom), fmtAmount(a.ca),
                                 QString::fromStdString(formatInput(a.quantite, 3)) + QString::fromUtf8(" unités"),
                                 a.id.empty() ? std::nullopt : std::optional(a.id)});
            // The sales dialog follows the page's period, read at the tap.
            out.push_back(new SearchableArticleList(
                {.items = std::move(items), .color = colors::green, .debut = ctx.debut, .fin = ctx.fin,
                 .openSales = ctx.openArticleSales}));
            break;
        }
        case 6: {
            const auto cats = orEmpty(d.caByCategory);
            // The total is summed here for the table's percentages, while categoryShares sums it
            // again for the donut. Both run over the same map, so the two displays agree.
            double total = 0;
            for (const auto& [_, v] : cats) total += v;
            const auto shares = categoryShares(cats);
            dtlHeading(out, QString::fromUtf8("Répartition par Catégorie"), QString::fromUtf8("Par CA généré"));
            out.push_back(dtlChart(donutChart(shares)));
            out.push_back(dtlGap(20));
            // Sorts a copy, largest turnover first; the donut keeps the original order. The stable
            // sort leaves categories with equal turnover in the order they came, so their rows do
            // not swap between two openings.
            auto sorted = cats;
            std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
            AnalytiquesRows rows;
            // The share is worked out from the unrounded amounts. Snacks 250 and Boissons 750 give
            // Boissons 750 / 1000 * 100, shown as 75,0 %, then Snacks with 25,0 %. A total that is
            // not above zero shows a dash and avoids dividing by zero.
            for (const auto& [k, v] : sorted)
                rows.push_back({k, fmt(v), total > 0 ? fmtPercent(v / total * 100).toStdString() : std::string("—")});
            out.push_back(new StaticDetailTable(QStringLiteral("CA & Articles par Catégorie"),
                                                {{QString::fromUtf8("Catégorie"), 4, L}, {"CA (FCFA)", 3, R}, {"Part %", 2, R}},
                                                std::move(rows), purple));
            out.push_back(dtlGap(12));
            // Unlike the fixed table above, which is built from the copied figures, this one
            // queries with the dates it receives and so changes when another period is picked on
            // the page.
            out.push_back(dtlAsync(ctx, QString::fromUtf8("Articles vendus par catégorie"),
                                   {{"Article", 5, L}, {QString::fromUtf8("Catégorie"), 3, L}, {QString::fromUtf8("Qté"), 1, R}, {"CA (FCFA)", 3, R}},
                                   purple, [](const AnalytiquesLoaders& l, const DateTime& a, const DateTime& b) {
                                       return l.loadArticlesByCategorieRows(a, b);
                                   }));
            break;
        }
        case 7:
            dtlHeading(out, QStringLiteral("Progression des approvisionnements"), QString::fromUtf8("Entrées de stock"));
            // Rules 7 and 8 feed the same movement series to the same chart. The last argument
            // selects which side of it is drawn, entries here and exits in rule 8.
            out.push_back(dtlChart(stockMovementChart(orEmpty(d.stockMovementEvolution), {}, QStringLiteral("entrees"))));
            out.push_back(dtlGap(20));
            out.push_back(dtlAsync(ctx, QStringLiteral("Détail des approvisionnements"),
                                   {{"Date", 2, L}, {QString::fromUtf8("Réf."), 3, L}, {"Fournisseur", 3, L}, {"Art.", 1, R},
                                    {QString::fromUtf8("Qté"), 1, R}, {"Montant", 2, R}},
                                   colors::teal, [](const AnalytiquesLoaders& l, const DateTime& a, const DateTime& b) {
                                       return l.loadApprovisRows(a, b);
                                   },
                                   dtlMouvementTap(ctx)));
            break;
        case 8:
            dtlHeading(out, QString::fromUtf8("Progression des déstockages"), QStringLiteral("Sorties de stock"));
            out.push_back(dtlChart(stockMovementChart(orEmpty(d.stockMovementEvolution), {}, QStringLiteral("sorties"))));
            out.push_back(dtlGap(20));
            out.push_back(dtlAsync(ctx, QString::fromUtf8("Détail des déstockages"),
                                   {{"Date", 2, L}, {QString::fromUtf8("Réf."), 3, L}, {"Par", 3, L}, {"Motif", 3, L},
                                    {"Art.", 1, R}, {QString::fromUtf8("Qté"), 1, R}},
                                   colors::red, [](const AnalytiquesLoaders& l, const DateTime& a, const DateTime& b) {
                                       return l.loadDestockRows(a, b);
                                   },
                                   dtlMouvementTap(ctx)));
            break;
        case 9: {
            // The sales counts are widened to double because the bar chart takes a map of doubles.
            KpiMap<std::string, double> counts;
            for (const auto& [k, v] : orEmpty(d.nbVentesByPersonnel)) counts.emplace_back(k, static_cast<double>(v));
            dtlHeading(out, QStringLiteral("Ventes par Agent"), QStringLiteral("Volume de transactions"));
            // Rounds back to a whole number, so 12 sales read 12. The amount formatter used by the
            // other bar charts would present the count as money.
            out.push_back(dtlChart(personnelBarChart(counts, colors::indigo,
                                                     [](double v) { return QString::number(std::llround(v)); })));
            out.push_back(dtlGap(20));
            dtlHeading(out, QStringLiteral("Top Clients"), QStringLiteral("Par achats"));
            // The limit is applied twice: dtlClientItems cuts the list to 10 and rankList gets the
            // same 10. Raising only one of them would not lengthen the ranking.
            out.push_back(rankList(dtlClientItems(orEmpty(d.topClients), 10), colors::indigo, std::nullopt, 10));
            break;
        }
        case 10:
            dtlHeading(out, QStringLiteral("Classement Clients"), QStringLiteral("Par CA"));
            out.push_back(rankList(dtlClientItems(orEmpty(d.topClients), 10), purple, std::nullopt, 10));
            break;
        case 11: {
            // The three figures share one card, so they are stacked in an inner widget first. Qt
            // gives layout children a parent when they are added, so the card ends up owning the
            // rows.
            auto* inner = new QWidget;
            auto* v = new QVBoxLayout(inner);
            v->setContentsMargins(0, 0, 0, 0);
            v->setSpacing(10);
            v->addWidget(alertRow("percent", QStringLiteral("Marge Brute"), fmtAmount(orEmpty(d.margeBrute)), colors::teal));
            v->addWidget(alertRow("trending_up", QStringLiteral("Taux de Marge"), fmtPercent(orEmpty(d.tauxMargeBrute)),
                                  colors::green));
            v->addWidget(alertRow("autorenew", QStringLiteral("Croissance CA"), fmtPercent(orEmpty(d.caCroissance)),
                                  colors::indigo));
            out.push_back(new CardContainer(inner));
            break;
        }
        // Shows the same curve as rule 1 without the sellers' chart. kpiDetailRule returns 12 only
        // when the curve has points, so this chart is not opened empty.
        case 12:
            dtlHeading(out, QString::fromUtf8("Évolution sur la période"), QString());
            out.push_back(dtlChart(caLineChart(orEmpty(d.caEvolution), dtlFmt())));
            break;
        // Rule 13, where neither the label nor a turnover curve gives anything to show. The page
        // then points to the specialised tabs, with the tile's own icon and a faded version of its
        // colour.
        default: {
            auto* inner = new QWidget;
            inner->setObjectName(QStringLiteral("detailPointer"));
            auto* v = new QVBoxLayout(inner);
            v->setContentsMargins(0, 16, 0, 16);
            v->setSpacing(12);
            auto* icon = new QLabel(AppTheme::iconText(kpi.icon));
            icon->setFont(AppTheme::iconFont(48));
            icon->setStyleSheet(QStringLiteral("color: %1;").arg(colors::css(colors::alpha(kpi.color, 0.3))));
            v->addWidget(icon, 0, Qt::AlignHCenter);
            auto* text = styledLabel(QString::fromUtf8("Consultez les onglets spécialisés\npour voir le détail de cette métrique."),
                                     TS::caption());
            text->setAlignment(Qt::AlignCenter);
            v->addWidget(text, 0, Qt::AlignHCenter);
            out.push_back(new CardContainer(inner));
            break;
        }
    }
    return out;
}

// The one place where pages are opened. It overwrites the subtitle and both dates, so values a
// caller puts in those three options are lost and the page always starts on the period of the
// context.
AnalyticsDetailPage* dtlOpen(const DetailContext& ctx, AnalyticsDetailPage::Options o) {
    o.subtitle = ctx.periodLabel;
    o.debut = ctx.debut;
    o.fin = ctx.fin;
    return AnalyticsDetailPage::open(ctx.from, std::move(o));
}

}  // namespace

// The pointers are kept, not owned. They must stay valid until every context made from them, with
// its pages and loaders, is done with; passing two nulls restores the process-wide services.
void setDetailServicesForTests(AnalyticsKpiService* kpi, IsarDatabaseService* db) {
    dtlKpiForTests = kpi;
    dtlDbForTests = db;
}

DetailContext detailContextOf(const AnalytiquesScreen& screen) {
    DetailContext ctx;
    // The screen is only read here, but the page needs a mutable widget from which to find its
    // stack, hence the cast.
    ctx.from = const_cast<AnalytiquesScreen*>(&screen);
    // The figures are stored in the context by value. A page opened from it keeps showing the
    // numbers of this moment even if the screen reloads behind it.
    ctx.data = screen.data();
    ctx.periodLabel = screen.periodLabel();
    ctx.debut = screen.debut();
    ctx.fin = screen.fin();
    if (dtlKpiForTests && dtlDbForTests) {
        ctx.kpi = dtlKpiForTests;
        ctx.loaders = std::make_shared<AnalytiquesLoaders>(*dtlKpiForTests, *dtlDbForTests);
    } else {
        ctx.kpi = &AnalyticsKpiService::instance();
        ctx.loaders = std::make_shared<AnalytiquesLoaders>();
    }
    // Runs last, when the period, the service and the loaders are already in place for the dialogs
    // to use.
    attachDetailDialogs(ctx);
    return ctx;
}

// Returns one entry for each input entry in the same order, so position i means the same category
// in both maps. With 750 and 250 the total is 1000 and the shares are 75 and 25. A negative total
// is treated like zero and gives 0 for each.
KpiMap<std::string, double> categoryShares(const KpiMap<std::string, double>& caByCategory) {
    double total = 0;
    for (const auto& [_, v] : caByCategory) total += v;
    KpiMap<std::string, double> shares;
    for (const auto& [k, v] : caByCategory) shares.emplace_back(k, total > 0 ? v / total * 100 : 0);
    return shares;
}

int kpiDetailRule(const QString& label, bool caEvolutionEmpty) {
    // QString lower-cases accented capitals too, so É becomes é and the accented patterns below
    // match labels in capitals.
    const QString l = label.toLower();
    auto has = [&](const char* s) { return l.contains(QString::fromUtf8(s)); };
    // The bare ca must be the whole label. Searching for it inside the label would also catch
    // Catégories and Sessions Caisse, and neither would reach its own rule. CA Moyen/Agent falls
    // through for the same reason.
    if (has("chiffre") || has("ca total") || l == QStringLiteral("ca")) return 1;
    // The three stock rules compare the whole label: Valeur stock totale and Ruptures Stock do not
    // match and end in the fallback.
    if (l == QStringLiteral("valeur stock")) return 2;
    if (l == QStringLiteral("en rupture")) return 3;
    if (l == QStringLiteral("stock bas")) return 4;
    // Has to come before the client test: Articles vendus par client contains both words and
    // belongs to the articles.
    if (has("articles vendus") || has("vendus")) return 5;
    if (has("catégorie") || has("categorie")) return 6;
    if (has("approvisionnement")) return 7;
    if (has("destockage") || has("déstockage")) return 8;
    // Only the plurals match, so Ventes/Jour gives 9 while Lignes/Vente and Ticket Moyen go on to
    // the fallback.
    if (has("ventes") || has("tickets")) return 9;
    if (has("client")) return 10;
    if (has("marge") || has("taux")) return 11;
    // No pattern matched. The turnover curve is shown if there is one, otherwise the pointer to
    // the tabs.
    return caEvolutionEmpty ? 13 : 12;
}

// Puts the tile's own card and the period bar on top, then the sections of its rule. The rule is
// settled before the page opens because the whole list of sections is handed over at once.
AnalyticsDetailPage* showKpiDetail(const DetailContext& ctx, const KpiData& kpi) {
    std::vector<QWidget*> sections;
    auto* card = new KpiCard(kpi, {});
    card->setObjectName(QStringLiteral("detailKpiCard"));
    sections.push_back(card);
    sections.push_back(dtlGap(12));
    sections.push_back(dtlPeriodBar(ctx));
    sections.push_back(dtlGap(20));
    const int rule = kpiDetailRule(kpi.label, orEmpty(ctx.data.caEvolution).empty());
    for (QWidget* w : dtlRuleSections(ctx, kpi, rule)) sections.push_back(w);
    AnalyticsDetailPage::Options o{.title = kpi.label, .color = kpi.color, .icon = kpi.icon, .valueText = kpi.value,
                                   .sections = std::move(sections)};
    auto* page = dtlOpen(ctx, std::move(o));
    // Leaves the chosen rule on the page as a dynamic property, so it can be read back without
    // inspecting the widgets.
    page->setProperty("kpiRule", rule);
    return page;
}

// The sections are used exactly as given, with no gap or period bar added; the caller puts in its
// own spacing.
AnalyticsDetailPage* showCardDetail(const DetailContext& ctx, QColor color, const std::string& icon,
                                    std::vector<QWidget*> sections, const QString& title) {
    return dtlOpen(ctx, {.title = title, .color = color, .icon = icon, .sections = std::move(sections)});
}

AnalyticsDetailPage* showChartDetail(const DetailContext& ctx, QColor color, QWidget* chart,
                                     std::vector<QWidget*> sections, const QString& title) {
    std::vector<QWidget*> all{chart};
    // The gap is added only when something follows the chart, so a chart on its own leaves no
    // blank strip below it.
    if (!sections.empty()) {
        all.push_back(dtlGap(20));
        for (QWidget* w : sections) all.push_back(w);
    }
    return dtlOpen(ctx, {.title = title, .color = color, .sections = std::move(all)});
}

AnalytiquesRows loadSessionsRows(const AnalyticsKpiService& kpi, const DateTime& debut, const DateTime& fin) {
    auto sessions = kpi.sessionsPeriod(debut, fin);
    // The comparison is turned round to put the latest opening first. Sessions opened at the same
    // moment keep the order in which the service returned them.
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const KpiSession& a, const KpiSession& b) { return b.dateOuverture < a.dateOuverture; });
    // Gives local time as HH:MM, for example 08:05. That takes five characters and the terminator,
    // which fits the buffer of eight.
    auto hhmm = [](const DateTime& t) {
        const DateTime l = t.toLocal();
        char buf[8];
        std::snprintf(buf, sizeof buf, "%02d:%02d", l.hour(), l.minute());
        return std::string(buf);
    };
    AnalytiquesRows rows;
    rows.reserve(sessions.size());
    // The order of the texts must match the columns of the sessions table. A session still open
    // has no closing time and one without a cash count has no difference; both cells show a dash,
    // which keeps them apart from a real zero.
    for (const auto& s : sessions)
        rows.push_back({fmtDate(s.dateOuverture), s.caissierNom, hhmm(s.dateOuverture),
                        s.dateFermeture ? hhmm(*s.dateFermeture) : std::string("—"), fmt(s.totalVentesTTC),
                        std::to_string(s.nombreVentes), s.ecartCaisse ? fmt(*s.ecartCaisse) : std::string("—")});
    return rows;
}

}  // namespace tavrin::analytiques
