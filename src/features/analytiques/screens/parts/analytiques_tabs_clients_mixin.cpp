/*
 * Turns the analytics data map into the Clients and Devis tab pages and the detail pages they
 * open. Pure functions first derive figures, tiles and text rows from the map; the tab builders
 * then hand these to charts, lists and tables. Tap callbacks copy the figures they need and keep a
 * plain pointer to the screen, so a page must not outlive its screen. Detail pages mix fixed
 * tables, filled from the copied figures, with sales tables whose loader reads a period. The tabs
 * appear once the install function at the end has put their builders in the screen's table.
 */
#include "features/analytiques/screens/parts/analytiques_tabs_clients_mixin.h"

#include "platform/text.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <memory>

#include "core/theme/app_theme.h"
#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_charts.h"
#include "features/analytiques/screens/parts/analytiques_detail_mixin.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_tables.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"

namespace tavrin::analytiques {

namespace {

std::string acmStd(const QString& s) { return s.toStdString(); }
QString acmAmount(double v) { return fmtAmount(v); }
QString acmNoDecimal(double v) { return QString::number(v, 'f', 0); }

// The label is a UTF-8 literal, hence fromUtf8 for its accents. Tiles without a threshold keep the
// default positive = true.
KpiData acmTile(const char* label, QString value, std::string icon, QColor color, QString trend = {},
                bool positive = true) {
    return {QString::fromUtf8(label), std::move(value), std::move(icon), color, std::move(trend), positive};
}

// The rows must have their cells in the order of the columns, since tables match cell to column by
// position.
DetailSection acmStaticTable(const QString& title, QColor color, std::vector<DetailColumn> columns,
                             AnalytiquesRows rows) {
    DetailSection s;
    s.kind = DetailSection::Kind::staticTable;
    s.title = title;
    s.color = color;
    s.columns = std::move(columns);
    s.rows = std::move(rows);
    return s;
}



// The hook is looked up at the tap, not when the grid is built, so it may be installed later;
// while it is empty a tap does nothing.
KpiGrid* acmGrid(const AnalytiquesScreen* screen, std::vector<KpiData> tiles) {
    return new KpiGrid(std::move(tiles), [screen](const KpiData& k) {
        if (const auto& open = analyticsTabHooks().showKpiDetail) open(*screen, k);
    });
}

// The description runs only when the chart is tapped and a hook is set. Sorting and formatting the
// detail rows therefore costs nothing while a tab is being built.
TapAction acmChartTap(const AnalytiquesScreen* screen, std::function<ChartDetail()> describe) {
    return [screen, describe = std::move(describe)] {
        if (const auto& open = analyticsTabHooks().showChartDetail) open(*screen, describe());
    };
}

// The sections of a page, 20 apart.
std::vector<QWidget*> acmSpaced(std::vector<QWidget*> sections) {
    // Gaps go between sections only, never before the first or after the last: three sections give
    // five widgets. An empty list stays empty.
    std::vector<QWidget*> out;
    for (QWidget* w : sections) {
        if (!out.empty()) {
            auto* gap = new QWidget;
            gap->setFixedHeight(20);
            out.push_back(gap);
        }
        out.push_back(w);
    }
    return out;
}

// The sales rows of a page's period, read on the table's worker, without
// the cell the page does not show.
RowsLoader acmSalesLoader(std::shared_ptr<const AnalytiquesLoaders> loaders, std::optional<std::string> agent,
                          std::optional<std::string> client, std::optional<std::size_t> hiddenCell) {
    // Everything is captured by value because the loader runs on a worker, possibly after the
    // caller has returned; the shared pointer keeps the loaders alive until then.
    return [loaders = std::move(loaders), agent = std::move(agent), client = std::move(client),
            hiddenCell](const DateTime& a, const DateTime& b) {
        // Without loaders the table gets no rows rather than a null dereference.
        if (!loaders) return AnalytiquesRows{};
        AnalytiquesRows rows = loaders->loadVentesRows(a, b, agent, false, client);
        // The index counts from 0 in the full row Date, Référence, Client, Vendeur, Montant,
        // Statut. Hiding cell 2 removes the client and moves the seller into its place, so the
        // caller must leave out the same column. The size test skips rows too short to have that
        // cell.
        if (hiddenCell)
            for (auto& r : rows)
                if (r.size() > *hiddenCell) r.erase(r.begin() + std::ptrdiff_t(*hiddenCell));
        return rows;
    };
}

// The order matches the cells of an unhidden sales row. Callers that hide a cell write their own
// five columns instead of using this list.
std::vector<DetailColumn> acmSalesColumns(int amountFlex) {
    return {{QStringLiteral("Date"), 2, false},    {QString::fromUtf8("Référence"), 3, false},
            {QStringLiteral("Client"), 3, false},  {QStringLiteral("Vendeur"), 2, false},
            {QStringLiteral("Montant"), amountFlex, true}, {QStringLiteral("Statut"), 2, false}};
}

}  // namespace

// --- Clients -------------------------------------------------------------------------

std::vector<TopClient> clientsRanking(const AnalyticsData& d, const FilterState& filters) {
    // Keeps the order of the map and does not sort. A client filter compares the whole name
    // exactly, so it keeps every entry of that name, and a name that is absent gives an empty
    // ranking.
    auto all = orEmpty(d.topClients);
    if (filters.client) std::erase_if(all, [&](const TopClient& c) { return c.nom != *filters.client; });
    return all;
}

// Mean number of purchases per client: clients with 4 and 1 purchases give 2.5. An empty list
// returns 0 instead of dividing 0 by 0.
double clientsFrequency(const std::vector<TopClient>& clients) {
    if (clients.empty()) return 0;
    double sales = 0;
    for (const auto& c : clients) sales += double(c.nbVentes);
    return sales / double(clients.size());
}

// A client without sales shows a dash, as the division would have no meaning; 300 000 over 4 sales
// gives 75 000.
QString clientBasket(const TopClient& c) {
    return c.nbVentes < 1 ? QString::fromUtf8("—") : acmAmount(c.ca / double(c.nbVentes));
}

std::vector<KpiData> clientsTiles(const AnalyticsData& d) {
    // Taken over the whole list of the map. The tiles receive no filter, so they do not change
    // when the ranking is narrowed to one client.
    const double f = clientsFrequency(orEmpty(d.topClients));
    const double panier = orEmpty(d.montantMoyenParClient);
    const double fidelite = orEmpty(d.tauxFidelite);
    const double conversion = orEmpty(d.tauxConversionProspect);
    // The last tile multiplies basket, frequency and 1.5: a basket of 10 000 with 4 purchases per
    // client gives 60 000. The thresholds are strict, so a loyalty of exactly 40 or a conversion
    // of exactly 30 does not count as positive.
    return {
        acmTile("Clients Actifs", QString::number(orEmpty(d.nombreClientsUniques)), "people_alt_rounded",
                colors::violet),
        acmTile("Panier Moyen", acmAmount(panier), "shopping_basket_rounded", colors::sky),
        acmTile("Fréquence Moy.", QString::fromStdString(fmtOneDecimal(f)), "repeat_rounded", colors::indigo,
                QStringLiteral("achats")),
        acmTile("Taux Fidélité", fmtPercent(fidelite), "favorite_rounded", colors::red, {}, fidelite > 40),
        acmTile("Taux Conversion", fmtPercent(conversion), "trending_up_rounded", colors::green, {}, conversion > 30),
        acmTile("CLV Estimé", acmAmount(panier * f * 1.5), "timeline_rounded", colors::amber,
                QString::fromUtf8("18 mois")),
    };
}

KpiMap<std::string, double> clientBars(const std::vector<TopClient>& ranking) {
    KpiMap<std::string, double> out;
    // The limit counts ranking entries, not bars, so a name repeated among the first 8 leaves
    // fewer than 8 bars.
    for (std::size_t i = 0; i < ranking.size() && i < 8; ++i) {
        // A repeated name keeps the place of its first entry and takes the amount of its last; the
        // amounts are not added. This keeps each key of the map unique.
        const auto it = std::find_if(out.begin(), out.end(), [&](const auto& e) { return e.first == ranking[i].nom; });
        if (it != out.end())
            it->second = ranking[i].ca;
        else
            out.emplace_back(ranking[i].nom, ranking[i].ca);
    }
    return out;
}

// Takes the ranking by value because it sorts its own copy by decreasing revenue.
AnalytiquesRows clientsTableRows(std::vector<TopClient> ranking) {
    // Stable, so clients with equal revenue keep their incoming order. They still get different
    // ranks, since the rank is the position after the sort.
    std::stable_sort(ranking.begin(), ranking.end(), [](const TopClient& a, const TopClient& b) { return a.ca > b.ca; });
    AnalytiquesRows rows;
    rows.reserve(ranking.size());
    for (std::size_t i = 0; i < ranking.size(); ++i) {
        const TopClient& c = ranking[i];
        rows.push_back({"#" + std::to_string(i + 1), c.nom, std::to_string(c.nbVentes), acmStd(acmAmount(c.ca)),
                        acmStd(clientBasket(c))});
    }
    return rows;
}

// A share is read as a percentage of the ranked clients for the count, then normalised by the sum
// of shares for the last column. With 40 clients, a share of 25 gives 10 clients; if the shares
// add up to 125, its part is 20 %.
AnalytiquesRows clientSegmentRows(const KpiMap<std::string, double>& segments, std::size_t rankedClients) {
    auto sorted = segments;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    // A sum of 0, as with no segments or only zero shares, shows a dash in place of the part and
    // avoids the division. Each count is rounded by itself, so the counts need not add up to the
    // number of clients.
    double sum = 0;
    for (const auto& [k, v] : sorted) sum += v;
    AnalytiquesRows rows;
    for (const auto& [segment, share] : sorted)
        rows.push_back({segment, std::to_string(std::llround(share * double(rankedClients) / 100.0)),
                        sum > 0 ? acmStd(fmtPercent(share / sum * 100.0)) : std::string("—")});
    return rows;
}

// The estimate is 1.5 times the revenue, so 200 000 gives 300 000. That is the formula of the
// Clients tile for one client, since basket times purchases is the revenue.
AnalytiquesRows clientIndicatorRows(const TopClient& c) {
    return {{"CA total", acmStd(acmAmount(c.ca))},
            {"Nombre d'achats", std::to_string(c.nbVentes)},
            {"Panier moyen", acmStd(clientBasket(c))},
            {"CLV estimé (18 mois)", acmStd(acmAmount(c.ca * 1.5))}};
}

// --- Devis ---------------------------------------------------------------------------

std::int64_t devisConverted(std::int64_t count, double rate) { return std::llround(double(count) * rate / 100.0); }
// A fixed 78 % of the quotes created, rounded: 50 gives 39 and 40 gives 31. The funnel rows repeat
// this ratio in their text and their amount, so the three must change together.
std::int64_t devisSent(std::int64_t count) { return std::llround(double(count) * 0.78); }

// The number created is the sum over the agents, while the rate and the amount come straight from
// the map.
DevisFigures devisFigures(const AnalyticsData& d) {
    DevisFigures f;
    for (const auto& [agent, n] : orEmpty(d.devisParAgent)) f.created += n;
    f.rate = orEmpty(d.tauxConversionDevis);
    f.amount = orEmpty(d.montantTotalDevis);
    // Needs the count and the rate filled in above: 40 quotes at 35 % give 14 converted.
    f.converted = devisConverted(f.created, f.rate);
    f.sent = devisSent(f.created);
    // Without quotes the average is 0, which keeps later products finite; the tile tests the count
    // itself and shows a dash.
    f.average = f.created < 1 ? 0.0 : f.amount / double(f.created);
    return f;
}

// Pending quotes are those created less the rounded converted count, so the two tiles add up to
// the first one: 40 created and 14 converted leave 26. A rate of exactly 50 does not count as
// positive.
std::vector<KpiData> devisTiles(const DevisFigures& f) {
    return {
        acmTile("Devis Émis", QString::number(f.created), "request_quote_rounded", colors::amber),
        acmTile("Montant Total", acmAmount(f.amount), "attach_money_rounded", colors::green),
        acmTile("Taux Conversion", fmtPercent(f.rate), "swap_horiz_rounded", colors::sky, {}, f.rate > 50),
        acmTile("Panier Moyen", f.created < 1 ? QString::fromUtf8("—") : acmAmount(f.average), "calculate_rounded",
                colors::violet),
        acmTile("Convertis", QString::number(f.converted), "check_circle_rounded", colors::green),
        acmTile("En Attente", QString::number(f.created - f.converted), "pending_rounded", colors::amber),
    };
}

// Sorts a copy by decreasing count, with ties in the order of the map. The table and the agents'
// list both go through it, so an agent has the same rank in each.
KpiMap<std::string, std::int64_t> devisAgentsSorted(const KpiMap<std::string, std::int64_t>& agents) {
    auto sorted = agents;
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    return sorted;
}

// The converted count of each agent is an estimate from the overall rate, and the average amount
// is the same in every row. Rounding is done per row: at 50 %, agents with 3 and 1 quotes show 2
// and 1, while the total of 4 gives 2.
AnalytiquesRows devisAgentRows(const KpiMap<std::string, std::int64_t>& agents, const DevisFigures& f) {
    const auto sorted = devisAgentsSorted(agents);
    AnalytiquesRows rows;
    for (std::size_t i = 0; i < sorted.size(); ++i)
        rows.push_back({"#" + std::to_string(i + 1), sorted[i].first, std::to_string(sorted[i].second),
                        std::to_string(devisConverted(sorted[i].second, f.rate)), acmStd(acmAmount(f.average))});
    return rows;
}

// Amounts are scaled by the same ratios as the counts, but not rounded to whole quotes first: 1
// 000 000 at 35 % gives 780 000 sent and 350 000 accepted.
AnalytiquesRows devisFunnelRows(std::int64_t created, double rate, double amount) {
    return {{"Devis créés", std::to_string(created), "100%", acmStd(acmAmount(amount))},
            {"Devis envoyés", std::to_string(devisSent(created)), "78,0 %", acmStd(acmAmount(amount * 0.78))},
            {"Devis acceptés", std::to_string(devisConverted(created, rate)), acmStd(fmtPercent(rate)),
             acmStd(acmAmount(amount * rate / 100.0))}};
}

// The total is the agent's count times the given average, so 4 quotes at 250 000 give 1 000 000.
// The page that calls this passes the average over all agents, which makes the total an estimate.
AnalytiquesRows devisAgentIndicatorRows(std::int64_t count, double rate, double average) {
    return {{"Devis créés", std::to_string(count)},
            {"Convertis (estimé)", std::to_string(devisConverted(count, rate))},
            {"Taux de conversion", acmStd(fmtPercent(rate))},
            {"Montant moyen / devis", acmStd(acmAmount(average))},
            {"Montant total estimé", acmStd(acmAmount(double(count) * average))}};
}

// --- the agents' list ---------------------------------------------------------------------

DevisAgentList::DevisAgentList(const KpiMap<std::string, std::int64_t>& agents, double rate,
                               std::function<void(const std::string&)> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("devisAgentList"));
    setCursor(Qt::PointingHandCursor);
    // Fixed vertically so that the height follows the size hint, one row height per agent, and a
    // layout does not stretch the rows.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    const auto sorted = devisAgentsSorted(agents);
    // Bars are relative to the largest count: 10 and 5 quotes give fractions 1.0 and 0.5. When no
    // agent has a quote, each fraction is 0 instead of 0 divided by 0.
    std::int64_t max = 0;
    for (const auto& [k, n] : sorted) max = std::max(max, n);
    // Rounded for display only; the converted counts use the exact rate. The captions are made
    // once here, so painting does not format them again.
    const QString taux = QString::number(rate, 'f', 0);
    for (const auto& [agent, n] : sorted)
        rows_.push_back({agent, n, max >= 1 ? double(n) / double(max) : 0.0,
                         QString::fromUtf8("%1 convertis · %2% taux").arg(devisConverted(n, rate)).arg(taux)});
}

// at() throws for a row out of range, a negative one included, since it becomes a huge index. The
// other accessors by row do the same.
QString DevisAgentList::name(int row) const { return QString::fromStdString(rows_.at(std::size_t(row)).agent); }
QString DevisAgentList::caption(int row) const { return rows_.at(std::size_t(row)).caption; }
QString DevisAgentList::countText(int row) const {
    return QString::number(rows_.at(std::size_t(row)).count) + " devis";
}
double DevisAgentList::fraction(int row) const { return rows_.at(std::size_t(row)).fraction; }
// Plain arithmetic without a range check. Painting and mouse handling both rely on rows of equal
// height stacked from y = 0.
QRect DevisAgentList::rowRect(int row) const { return {0, row * kRowHeight, width(), kRowHeight}; }
// The height grows with the number of agents, so the list shows all its rows and leaves scrolling
// to whatever holds it.
QSize DevisAgentList::sizeHint() const { return {400, rowCount() * kRowHeight}; }
QSize DevisAgentList::minimumSizeHint() const { return {200, rowCount() * kRowHeight}; }

// Each row sets pen, brush and font before it draws, because the previous row leaves them changed.
void DevisAgentList::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont rankFont = TS::label().font, nameFont = TS::body().font, captionFont = TS::caption().font,
                countFont = TS::value().font, iconFont = AppTheme::iconFont(18);
    const QString chevron = AppTheme::iconText("chevron_right_rounded");
    const int w = width();
    const int rightBlock = 90, chevronWidth = 24;
    for (int i = 0; i < rowCount(); ++i) {
        const QRect r = rowRect(i);
        // Rows outside the area to repaint are skipped, which keeps partial repaints of a long
        // list cheap.
        if (!r.intersects(e->rect())) continue;
        const Row& row = rows_[std::size_t(i)];
        const bool first = i == 0;
        // The half-pixel offset centres the 1 px outline on whole pixels, so antialiasing does not
        // blur its straight edges.
        const QRectF badge(0.5, r.top() + 12.5, 31, 31);
        p.setPen(QPen(colors::slate, 1));
        p.setBrush(first ? colors::alpha(colors::amber, 0.15) : QColor(Qt::white));
        p.drawRoundedRect(badge, 8, 8);
        p.setFont(rankFont);
        p.setPen(first ? colors::amber : colors::greyText);
        p.drawText(badge, Qt::AlignCenter, "#" + QString::number(i + 1));

        // The text column ends 12 px before the count block: at a width of 400 it runs from 44 to
        // 274, leaving 230 px for the name, the bar and the caption.
        const int x = 44, textRight = w - rightBlock - chevronWidth - 12;
        p.setFont(nameFont);
        p.setPen(TS::body().color);
        p.drawText(QRect(x, r.top() + 4, textRight - x, 20), Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(nameFont).elidedText(QString::fromStdString(row.agent), Qt::ElideRight, textRight - x));
        // The width is clamped at 0 because a very narrow widget would make it negative.
        const QRectF track(x, r.top() + 27, std::max(0, textRight - x), 3);
        p.setPen(Qt::NoPen);
        p.setBrush(colors::slate);
        p.drawRoundedRect(track, 1.5, 1.5);
        p.setBrush(colors::amber);
        // Drawn over the grey track from the same left edge: on a 230 px track a fraction of 0.5
        // fills 115 px. The outline was switched off above, and the caption sets a pen again
        // before its text.
        p.drawRoundedRect(QRectF(track.left(), track.top(), track.width() * row.fraction, track.height()), 1.5, 1.5);
        p.setFont(captionFont);
        p.setPen(TS::caption().color);
        p.drawText(QRect(x, r.top() + 32, textRight - x, 18), Qt::AlignLeft | Qt::AlignVCenter, row.caption);

        // The 44 px block is split without overlap: the count takes the upper 24 px and the word
        // below it the remaining 20.
        const QRect right(w - rightBlock - chevronWidth, r.top() + 6, rightBlock, 44);
        p.setFont(countFont);
        p.setPen(colors::amber);
        p.drawText(right.adjusted(0, 0, 0, -20), Qt::AlignRight | Qt::AlignVCenter, countText(i));
        p.setFont(captionFont);
        p.setPen(TS::caption().color);
        p.drawText(right.adjusted(0, 24, 0, 0), Qt::AlignRight | Qt::AlignVCenter, QString::fromUtf8("créés"));
        p.setFont(iconFont);
        p.setPen(colors::mutedSlate);
        p.drawText(QRect(w - chevronWidth, r.top(), chevronWidth, kRowHeight), Qt::AlignCenter, chevron);
    }
}

void DevisAgentList::mouseReleaseEvent(QMouseEvent* e) {
    QWidget::mouseReleaseEvent(e);
    const int i = int(e->position().y()) / kRowHeight;
    // The row is found from the height of the release alone. The bounds are tested before rows_ is
    // indexed, so a release below the last row does nothing, nor does one with another button or
    // without a callback.
    if (e->button() == Qt::LeftButton && i >= 0 && i < rowCount() && onTap_) onTap_(rows_[std::size_t(i)].agent);
}

// --- the pages of their own ------------------------------------------------------------

AnalyticsDetailPage* openClientDetail(const AnalytiquesScreen& screen, const std::vector<TopClient>& clients,
                                      const QString& name) {
    const std::string nom = name.toStdString();
    // Names are the only key, so the first entry wins when two clients share one.
    const auto it = std::find_if(clients.begin(), clients.end(), [&](const TopClient& c) { return c.nom == nom; });
    // An unknown name opens no page, and the caller gets null.
    if (it == clients.end()) return nullptr;
    // Copied because the sections builder below keeps the client after the caller's list may be
    // gone.
    const TopClient client = *it;
    const DetailContext ctx = detailContextOf(screen);
    AnalyticsDetailPage::Options o;
    o.title = QString::fromStdString(client.nom);
    o.subtitle = QString::fromStdString(text::countNoun(client.nbVentes, "achat")) + QString::fromUtf8(" · ") +
                 acmAmount(client.ca) + " CA";
    o.color = colors::violet;
    o.icon = "person_rounded";
    o.debut = ctx.debut;
    o.fin = ctx.fin;
    // The figures stay those of the tap; the purchases follow the page's period.
    o.sectionsBuilder = [client, loaders = ctx.loaders](const DateTime& debut, const DateTime& fin) {
        std::vector<QWidget*> out;
        out.push_back(new StaticDetailTable(
            QStringLiteral("Indicateurs client"),
            tableColumns({{QStringLiteral("Indicateur"), 4, false}, {QStringLiteral("Valeur"), 3, true}}),
            clientIndicatorRows(client), colors::violet));
        // Cell 2, the client, is dropped since the page is about one client, and the five columns
        // match what remains. The dates are given explicitly, so this table reads the period
        // passed to the builder and not the scope's.
        out.push_back(new AsyncDetailTable(
            {.loader = acmSalesLoader(loaders, std::nullopt, client.nom, 2),
             .title = QStringLiteral("Historique des achats"),
             .columns = tableColumns({{QStringLiteral("Date"), 2, false},
                                      {QString::fromUtf8("Référence"), 3, false},
                                      {QStringLiteral("Vendeur"), 3, false},
                                      {QStringLiteral("Montant"), 3, true},
                                      {QStringLiteral("Statut"), 2, false}}),
             .color = colors::violet,
             .debut = debut,
             .fin = fin}));
        return acmSpaced(std::move(out));
    };
    return AnalyticsDetailPage::open(ctx.from, std::move(o));
}

AnalyticsDetailPage* openDevisByAgent(const AnalytiquesScreen& screen,
                                      const KpiMap<std::string, std::int64_t>& agents, double rate, double average,
                                      const std::string& agent) {
    // An agent missing from the map keeps 0, and the page still opens with zero quotes;
    // openClientDetail returns null in the same case.
    std::int64_t n = 0;
    for (const auto& [k, v] : agents)
        if (k == agent) {
            n = v;
            break;
        }
    const DetailContext ctx = detailContextOf(screen);
    AnalyticsDetailPage::Options o;
    o.title = QString::fromStdString(agent);
    o.subtitle = QString::number(n) + QString::fromUtf8(" devis créés");
    o.color = colors::amber;
    o.icon = "request_quote_rounded";
    o.debut = ctx.debut;
    o.fin = ctx.fin;
    // The closure owns copies of the figures, so rebuilding the sections for another period leaves
    // the indicators as they were at the tap. Only the sales table follows the new dates.
    o.sectionsBuilder = [agent, n, rate, average, loaders = ctx.loaders](const DateTime& debut, const DateTime& fin) {
        std::vector<QWidget*> out;
        out.push_back(new StaticDetailTable(
            QString::fromUtf8("Indicateurs — ") + QString::fromStdString(agent),
            tableColumns({{QStringLiteral("Indicateur"), 4, false}, {QStringLiteral("Valeur"), 3, true}}),
            devisAgentIndicatorRows(n, rate, average), colors::amber));
        // The agent goes to the loader, and cell 3, the seller, is dropped because it would repeat
        // the page's title. The client stays, unlike on a client's page.
        out.push_back(new AsyncDetailTable({.loader = acmSalesLoader(loaders, agent, std::nullopt, 3),
                                            .title = QStringLiteral("Ventes converties par cet agent"),
                                            .columns = tableColumns({{QStringLiteral("Date"), 2, false},
                                                                     {QString::fromUtf8("Référence"), 3, false},
                                                                     {QStringLiteral("Client"), 3, false},
                                                                     {QStringLiteral("Montant"), 3, true},
                                                                     {QStringLiteral("Statut"), 2, false}}),
                                            .color = colors::amber,
                                            .debut = debut,
                                            .fin = fin}));
        return acmSpaced(std::move(out));
    };
    return AnalyticsDetailPage::open(ctx.from, std::move(o));
}

AnalyticsDetailPage* openDevisFunnelDetail(const AnalytiquesScreen& screen, std::int64_t created, double rate,
                                           double amount) {
    const DetailContext ctx = detailContextOf(screen);
    AnalyticsDetailPage::Options o;
    o.title = QStringLiteral("Funnel Conversion Devis");
    o.subtitle = QString::fromUtf8("Analyse complète Devis → Vente");
    o.color = colors::amber;
    o.icon = "filter_alt_rounded";
    o.debut = ctx.debut;
    o.fin = ctx.fin;
    // The sections are ready-made widgets rather than a builder, so the funnel and its steps keep
    // the figures passed in. With 40 quotes at 35 %, the steps are 40, 31 and 14.
    o.sections = acmSpaced({
        funnelWidget({{QString::fromUtf8("Devis créés"), created, colors::amber},
                      {QString::fromUtf8("Devis envoyés"), devisSent(created), colors::sky},
                      {QString::fromUtf8("Devis acceptés"), devisConverted(created, rate), colors::green}}),
        new StaticDetailTable(QString::fromUtf8("Étapes du funnel"),
                              tableColumns({{QString::fromUtf8("Étape"), 4, false},
                                            {QStringLiteral("Nombre"), 2, true},
                                            {QStringLiteral("Taux"), 2, true},
                                            {QStringLiteral("Montant"), 3, true}}),
                              devisFunnelRows(created, rate, amount), colors::amber),
        // No dates of its own: it follows the page's period.
        new AsyncDetailTable({.loader = acmSalesLoader(ctx.loaders, std::nullopt, std::nullopt, std::nullopt),
                              .title = QStringLiteral("Ventes issues des devis"),
                              .columns = tableColumns(acmSalesColumns(3)),
                              .color = colors::amber})});
    return AnalyticsDetailPage::open(ctx.from, std::move(o));
}

// --- tabs ----------------------------------------------------------------------------

TabScaffold* buildClientsTab(const AnalytiquesScreen& screen) {
    // The tap callbacks keep this pointer, while the figures they need are copied. A tap therefore
    // shows the numbers the page was built from.
    const AnalytiquesScreen* s = &screen;
    const AnalyticsData& d = screen.data();
    auto* page = new TabScaffold;
    page->add(acmGrid(s, clientsTiles(d)));

    // The full list stays beside the filtered ranking: the segment counts and the lookup of a
    // tapped client use the full one, the bars and the top 10 the filtered one.
    const auto all = orEmpty(d.topClients);
    const auto ranking = clientsRanking(d, screen.filters());
    const auto bars = clientBars(ranking);
    // Captures copies of the bars and the ranking; the full table is sorted and formatted only
    // when acmChartTap calls it.
    auto barsDetail = [bars, ranking] {
        return ChartDetail{QStringLiteral("Top Clients par CA"), {}, colors::violet,
                           [bars] { return personnelBarChart(bars, colors::violet, acmAmount); },
                           {},
                           {acmStaticTable(QStringLiteral("Classement Clients par CA"), colors::violet,
                                           {{QStringLiteral("Rang"), 1, false},
                                            {QStringLiteral("Client"), 4, false},
                                            {QStringLiteral("Achats"), 2, true},
                                            {QStringLiteral("CA (FCFA)"), 3, true},
                                            {QStringLiteral("Panier moy."), 3, true}},
                                           clientsTableRows(ranking)),
                            [] {
                                // This section carries columns but no rows, unlike the static
                                // table before it. The columns are those of a complete sales row,
                                // with no cell hidden.
                                DetailSection t;
                                t.kind = DetailSection::Kind::ventesTable;
                                t.title = QStringLiteral("Transactions");
                                t.color = colors::violet;
                                t.columns = acmSalesColumns(2);
                                return t;
                            }()}};
    };
    const auto segments = orEmpty(d.clientSegmentation);
    // Counted before the client filter, because the segment shares are not filtered either; the
    // filtered count would shrink every segment.
    const std::size_t rankedCount = all.size();
    auto segmentsDetail = [segments, rankedCount] {
        return ChartDetail{QStringLiteral("Segmentation Clients"), {}, colors::violet,
                           [segments] { return donutChart(segments); },
                           {},
                           {acmStaticTable(QStringLiteral("Répartition par segment"), colors::violet,
                                           {{QStringLiteral("Segment"), 4, false},
                                            {QStringLiteral("Clients"), 2, true},
                                            {QStringLiteral("Part %"), 2, true}},
                                           clientSegmentRows(segments, rankedCount))}};
    };
    page->add(sideBySide(
        titledSection(QStringLiteral("Top Clients par Valeur"), QString::fromUtf8("CA cumulé"),
                   personnelBarChart(bars, colors::violet, acmAmount, acmChartTap(s, barsDetail))),
        6,
        titledSection(QStringLiteral("Segmentation Clients"), QString::fromUtf8("Par valeur d'achat"),
                   donutChart(segments, acmChartTap(s, segmentsDetail))),
        4));

    // The ranking shows its first 10; the rest would be formatted for nothing.
    std::vector<RankItem> items;
    // Takes the ranking in its own order, without the sort of clientsTableRows, so the map has to
    // supply the clients best first for this to be a top 10.
    for (std::size_t i = 0; i < ranking.size() && i < 10; ++i) {
        const TopClient& c = ranking[i];
        items.push_back({QString::fromStdString(c.nom), acmAmount(c.ca),
                         QString::fromStdString(text::countNoun(c.nbVentes, "achat")) + QString::fromUtf8(" · Panier: ") +
                             clientBasket(c),
                         c.nom});
    }
    // The tap finds the client by its label and ignores the second argument, so the label must
    // stay the exact client name.
    page->add(titledSection(QStringLiteral("Classement Clients"), QStringLiteral("Top 10 par CA"),
                         rankList(items, colors::violet, QStringLiteral("Classement complet des clients"), 10,
                                  [s, all](const QString& label, const std::optional<std::string>&) {
                                      openClientDetail(*s, all, label);
                                  })));
    return page;
}

TabScaffold* buildDevisTab(const AnalytiquesScreen& screen) {
    const AnalytiquesScreen* s = &screen;
    const AnalyticsData& d = screen.data();
    // Computed once and shared by the tiles, the funnel, the table and the agents' list, so their
    // totals and rates agree.
    const DevisFigures f = devisFigures(d);
    auto* page = new TabScaffold;
    page->add(acmGrid(s, devisTiles(f)));

    const auto agents = orEmpty(d.devisParAgent);
    // The bar chart takes real values, hence the conversion; acmNoDecimal then prints them as
    // whole numbers again.
    const auto counts = asReals(agents);
    auto countsDetail = [counts, agents, f] {
        return ChartDetail{QStringLiteral("Devis par Agent"), {}, colors::amber,
                           [counts] { return personnelBarChart(counts, colors::amber, acmNoDecimal); },
                           {},
                           {acmStaticTable(QStringLiteral("Classement Devis par Agent"), colors::amber,
                                           {{QStringLiteral("Rang"), 1, false},
                                            {QStringLiteral("Agent"), 4, false},
                                            {QStringLiteral("Nb Devis"), 2, true},
                                            {QStringLiteral("Convertis"), 2, true},
                                            {QStringLiteral("Montant moy."), 3, true}},
                                           devisAgentRows(agents, f))}};
    };
    // The funnel here starts at the quotes sent. The number created is passed on at the tap, and
    // the detail page adds it as the first step.
    page->add(sideBySide(
        titledSection(QStringLiteral("Devis par Agent"), QString::fromUtf8("Nombre créés"),
                   personnelBarChart(counts, colors::amber, acmNoDecimal, acmChartTap(s, countsDetail))),
        1,
        titledSection(QStringLiteral("Funnel Conversion"), QString::fromUtf8("Devis → Vente"),
                   funnelWidget({{QString::fromUtf8("Devis envoyés"), f.sent, colors::sky},
                                 {QString::fromUtf8("Devis acceptés"), f.converted, colors::green}},
                                [s, f] { openDevisFunnelDetail(*s, f.created, f.rate, f.amount); })),
        1));

    // The callback receives only the agent's name, so it carries the map, the rate and the average
    // that the detail page needs. The original map does, as openDevisByAgent searches by name and
    // not by rank.
    auto* list = new DevisAgentList(agents, f.rate, [s, agents, f](const std::string& name) {
        openDevisByAgent(*s, agents, f.rate, f.average, name);
    });
    page->add(titledSection(QStringLiteral("Performance par Agent"), QStringLiteral("Tapez un agent pour voir le détail"),
                         new CardContainer(list)));
    return page;
}

// Must run before a screen looks up these two positions. Calling it again just stores the same
// builders.
void installAnalyticsClientsTabs() {
    auto& b = AnalytiquesScreen::tabBuilders();
    b[kAnalyticsClientsTab] = buildClientsTab;
    b[kAnalyticsDevisTab] = buildDevisTab;
}

}  // namespace tavrin::analytiques
