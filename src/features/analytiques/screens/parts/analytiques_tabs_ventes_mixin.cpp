/*
 * Builds three dashboard pages (summary, sales, cash desk) from the figures the screen holds at
 * that moment, and describes the detail pages their taps open. A builder reads the data once, adds
 * a tile grid and then charts or cards to a new scaffold, and gives each tap its own copy of the
 * figures it needs. A tap turns that copy into a ChartDetail and passes it to a hook looked up at
 * that moment, so building pages and installing hooks can happen in either order. The row helpers
 * turn maps into sorted text tables, and the install function at the end puts the builders in the
 * screen's slots.
 */
#include "features/analytiques/screens/parts/analytiques_tabs_ventes_mixin.h"

#include "platform/text.h"
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "features/analytiques/screens/analytiques_screen.h"
#include "features/analytiques/screens/parts/analytiques_charts.h"
#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "features/analytiques/screens/parts/analytiques_tokens.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"

namespace tavrin::analytiques {

namespace {

QString avmCount(std::int64_t n) { return QString::number(n); }
QString avmOneDecimal(double v) { return QString::fromStdString(fmtOneDecimal(v)); }
// The one-argument shape lets this function be passed by name as the value formatter of charts,
// rankings and the cash card, so they all write amounts the same way.
QString avmAmount(double v) { return fmtAmount(v); }
// Prints counts that were turned into reals for the charts. The 'f' format matters:
// QString::number's default would write 1234567 as 1.23457e+06, while this gives 1234567.
QString avmNoDecimal(double v) { return QString::number(v, 'f', 0); }
// Table cells are std::string while the formatters return QString; the conversion gives UTF-8, so
// accents survive.
std::string avmStd(const QString& s) { return s.toStdString(); }

// Only the second and fourth headings vary between callers; the order of the six columns stays
// fixed. The flex values add up to 14, so a column of flex 3 asks for 3/14 of the width. Only the
// amount is aligned right.
std::vector<DetailColumn> avmSalesColumns(const QString& second = QString::fromUtf8("Référence"),
                                          const QString& fourth = QStringLiteral("Vendeur")) {
    return {{QStringLiteral("Date"), 2, false}, {second, 3, false}, {QStringLiteral("Client"), 3, false},
            {fourth, 2, false},                 {QStringLiteral("Montant"), 2, true},
            {QStringLiteral("Statut"), 2, false}};
}

// Sets no rows: this kind carries only its headings and its filter, because the rows depend on the
// detail page's period. The agent field stays unset, so the section asks for no particular seller.
DetailSection avmVentesTable(const QString& title, QColor color, bool annulationsOnly = false,
                             std::vector<DetailColumn> columns = avmSalesColumns()) {
    DetailSection s;
    s.kind = DetailSection::Kind::ventesTable;
    s.title = title;
    s.color = color;
    s.columns = std::move(columns);
    s.annulationsOnly = annulationsOnly;
    return s;
}

// The opposite of the sales table: the rows are complete here and the section takes ownership of
// them, so they must already be sorted and formatted.
DetailSection avmStaticTable(const QString& title, QColor color, std::vector<DetailColumn> columns,
                             AnalytiquesRows rows) {
    DetailSection s;
    s.kind = DetailSection::Kind::staticTable;
    s.title = title;
    s.color = color;
    s.columns = std::move(columns);
    s.rows = std::move(rows);
    return s;
}

// Like the sales table, it leaves the rows empty. The colour is the only thing a caller chooses,
// so the session table has the same columns wherever it appears.
DetailSection avmSessionsTable(QColor color) {
    DetailSection s;
    s.kind = DetailSection::Kind::sessionsTable;
    s.title = QString::fromUtf8("Détail des sessions");
    s.color = color;
    s.columns = {{QStringLiteral("Date"), 2, false},     {QStringLiteral("Caissier"), 3, false},
                 {QStringLiteral("Ouv."), 2, false},     {QStringLiteral("Ferm."), 2, false},
                 {QStringLiteral("CA (FCFA)"), 3, true}, {QStringLiteral("Ventes"), 1, true},
                 {QString::fromUtf8("Écart"), 2, true}};
    return s;
}

// Takes a factory and not a finished widget, since a QWidget can sit under only one parent at a
// time. What the factory captures must be held by value, because it runs after the function that
// made it has returned.
DetailSection avmWidget(std::function<QWidget*()> make) {
    DetailSection s;
    s.kind = DetailSection::Kind::widget;
    s.make = std::move(make);
    return s;
}

// The tap of a chart: the detail is described when tapped, from the values
// the closure took at build time.
TapAction avmChartTap(const AnalytiquesScreen* screen, std::function<ChartDetail()> describe) {
    // The closure keeps the bare screen pointer, so the screen must outlive the widget that holds
    // this action. The describe function is moved in, and it owns its copies of the figures.
    return [screen, describe = std::move(describe)] {
        // The hook is read at each tap, so one set after the page was built still takes effect.
        // With no hook, describe() is not run either, which spares the sorting and formatting of
        // the detail rows.
        if (const auto& open = analyticsTabHooks().showChartDetail) open(*screen, describe());
    };
}
// Same mechanism as the chart tap but with the card hook. Details sent here have no chart and give
// an icon instead, so the two taps are not interchangeable.
TapAction avmCardTap(const AnalytiquesScreen* screen, std::function<ChartDetail()> describe) {
    return [screen, describe = std::move(describe)] {
        if (const auto& open = analyticsTabHooks().showCardDetail) open(*screen, describe());
    };
}

// One callback serves the whole grid and receives the tapped tile, so adding a tile to a list
// needs no extra wiring. It captures the same bare screen pointer as the other taps.
KpiGrid* avmGrid(const AnalytiquesScreen* screen, std::vector<KpiData> tiles) {
    return new KpiGrid(std::move(tiles), [screen](const KpiData& k) {
        if (const auto& open = analyticsTabHooks().showKpiDetail) open(*screen, k);
    });
}

// A heading over a block.


std::vector<RankItem> avmClientItems(const std::vector<TopClient>& clients) {
    std::vector<RankItem> items;
    items.reserve(clients.size());
    // Keeps the order of the incoming list; nothing is sorted here, so the ranking by turnover
    // must already be done in the data.
    for (const auto& c : clients)
        items.push_back({QString::fromStdString(c.nom), avmAmount(c.ca), QString::fromStdString(text::countNoun(c.nbVentes, "achat")), {}});
    return items;
}

// The braces fill ChartDetail by position: title, subtitle, accent, chart, icon, sections.
// Reordering that struct's fields would break these initialisers. The chart is a factory with its
// own copy of the points, and it passes no tap, so the copy on the detail page does not open
// itself again.
ChartDetail avmTurnoverDetail(std::vector<CAJour> points) {
    return {QString::fromUtf8("Évolution du CA"), {}, colors::indigo,
            [points] { return caLineChart(points, avmAmount); },
            {},
            {avmVentesTable(QString::fromUtf8("Transactions de la période"), colors::indigo)}};
}

ChartDetail avmWeekDetail(KpiMap<std::string, double> weeks) {
    // Rows follow the order of the map and not the size of the amounts, so the table lists the
    // weeks in the order the chart receives them.
    AnalytiquesRows rows;
    for (const auto& [k, v] : weeks) rows.push_back({k, avmStd(avmAmount(v))});
    return {QStringLiteral("Comparaison Semaines"), {}, colors::violet,
            [weeks] { return weekComparisonChart(weeks, avmAmount); },
            {},
            {avmStaticTable(QStringLiteral("CA par semaine"), colors::violet,
                            {{QStringLiteral("Semaine"), 3, false}, {QStringLiteral("CA (FCFA)"), 2, true}},
                            std::move(rows))}};
}

// The chart gets the hours as the data holds them, while the table goes through hoursRows and
// starts with the busiest hour.
ChartDetail avmHoursDetail(KpiMap<int, std::int64_t> hours) {
    return {QStringLiteral("Heures de Pointe"), {}, colors::amber, [hours] { return heatmapHoursChart(hours); },
            {},
            {avmStaticTable(QStringLiteral("Ventes par heure"), colors::amber,
                            {{QStringLiteral("Heure"), 2, false}, {QStringLiteral("Nb ventes"), 2, true}},
                            hoursRows(hours))}};
}

// Labels arrive as UTF-8 bytes, hence fromUtf8 for accents such as "Marge Brute" next to "Taux
// Fidélité". An empty trend means the tile has no trend text; the positive flag is separate and
// can be false without one.
KpiData avmTile(const char* label, QString value, std::string icon, QColor color, QString trend = {},
                bool positive = true) {
    return {QString::fromUtf8(label), std::move(value), std::move(icon), color, std::move(trend), positive};
}

}  // namespace

AnalyticsTabHooks& analyticsTabHooks() {
    // Created on the first call and shared by the whole process. The reference is not const, so
    // callers set the hooks by assigning through it, and a later assignment replaces the earlier
    // one for pages already on display too.
    static AnalyticsTabHooks hooks;
    return hooks;
}

// Zero counts as growth and gets the plus sign. For negative values nothing is added, since the
// minus comes with the formatted number.
QString growthText(double v) { return (v >= 0 ? QStringLiteral("+") : QString()) + fmtPercent(v); }

AnalytiquesRows hoursRows(const KpiMap<int, std::int64_t>& salesByHour) {
    // Sorts a copy, because the caller's map is also given to the chart in its own order.
    auto sorted = salesByHour;
    // The tie is settled on the hour as a number. For 9→4, 14→7 and 11→4 the rows are 14h00 with
    // 7, then 09h00 with 4, then 11h00 with 4.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    AnalytiquesRows rows;
    // The hour is padded to two digits with a zero, so 9 becomes "09h00" and lines up with
    // "14h00".
    for (const auto& [h, n] : sorted)
        rows.push_back({avmStd(QStringLiteral("%1h00").arg(h, 2, 10, QLatin1Char('0'))), std::to_string(n)});
    return rows;
}

AnalytiquesRows rankingRows(const KpiMap<std::string, double>& values, bool hashed,
                            const std::function<QString(double)>& text) {
    auto sorted = values;
    // Compares the raw values, before formatting, so two values that round to the same text still
    // stand in their true order. The stable sort is what keeps equal values in map order; a plain
    // std::sort would not promise it.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    AnalytiquesRows rows;
    // The rank is the position after sorting, so equal values get different ranks: A 50, B 50 and
    // C 20 become 1, 2 and 3, not 1, 1 and 3.
    for (std::size_t i = 0; i < sorted.size(); ++i)
        rows.push_back({(hashed ? "#" : "") + std::to_string(i + 1), sorted[i].first, avmStd(text(sorted[i].second))});
    return rows;
}

// Lets counts use the same bar chart and ranking code as amounts. A double holds whole numbers
// exactly up to 2^53, so counts come back unchanged when printed without decimals.
KpiMap<std::string, double> asReals(const KpiMap<std::string, std::int64_t>& counts) {
    KpiMap<std::string, double> out;
    out.reserve(counts.size());
    for (const auto& [k, n] : counts) out.emplace_back(k, double(n));
    return out;
}

KpiMap<std::string, double> sellerTurnover(const AnalyticsData& d, const std::optional<std::string>& agent) {
    auto all = orEmpty(d.caByPersonnel);
    // Without a filter the map passes through whole and unsorted; rankingRows does the sorting
    // later, for the detail table.
    if (!agent) return all;
    // Starts at zero so that a seller without turnover still gives one entry and the chart has a
    // bar to name. With A 500 and B 300, filter B gives {B: 300} and filter C gives {C: 0}. The
    // match is exact, and the first one ends the search.
    double ca = 0;
    for (const auto& [k, v] : all)
        if (k == *agent) {
            ca = v;
            break;
        }
    return {{*agent, ca}};
}

AnalytiquesRows ecartDetailRows(const KpiMap<std::string, double>& variances) {
    auto sorted = variances;
    // Only the order uses the absolute value; the rows keep the sign. For A -3, B 0.5 and C 2 the
    // order is B, C, A, and A is marked "Déficit". A variance of exactly zero is marked
    // "Excédent".
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return std::abs(a.second) < std::abs(b.second); });
    AnalytiquesRows rows;
    for (const auto& [k, v] : sorted)
        rows.push_back({k, avmStd(fmtPercent(v)), v >= 0 ? "Excédent" : "Déficit"});
    return rows;
}

// --- tiles ---------------------------------------------------------------------------

std::vector<KpiData> resumeTiles(const AnalyticsData& d) {
    const auto stats = orEmpty(d.stats);
    const double croissance = orEmpty(d.caCroissance);
    const double marge = orEmpty(d.tauxMargeBrute);
    const double fidelite = orEmpty(d.tauxFidelite);
    const double conv = orEmpty(d.tauxConversionDevis);
    const std::int64_t rupture = orEmpty(d.articlesEnRupture);
    // The thresholds for a favourable tile are strict: a margin of exactly 20, loyalty of 40 or
    // conversion of 50 does not count, whereas growth of exactly 0 does. For stock, 0 gives a
    // green "OK" and a single article is enough for a red "Urgent".
    return {
        avmTile("Chiffre d'Affaires", avmAmount(stats.ca), "trending_up_rounded", colors::green, growthText(croissance),
                croissance >= 0),
        avmTile("Ventes", avmCount(stats.nbVentes), "receipt_long_rounded", colors::indigo),
        avmTile("Ticket Moyen", avmAmount(stats.ticketMoyen), "shopping_cart_rounded", colors::sky),
        avmTile("MRR Estimé", avmAmount(orEmpty(d.mrr)), "autorenew_rounded", colors::violet,
                QStringLiteral("30 jours"), true),
        avmTile("Marge Brute", avmAmount(orEmpty(d.margeBrute)), "percent_rounded", colors::teal, fmtPercent(marge),
                marge > 20),
        avmTile("Clients Actifs", avmCount(orEmpty(d.nombreClientsUniques)), "people_rounded", colors::amber),
        avmTile("Taux Fidélité", fmtPercent(fidelite), "favorite_rounded", colors::red, {}, fidelite > 40),
        avmTile("Ruptures Stock", avmCount(rupture), "warning_rounded", rupture == 0 ? colors::green : colors::red,
                rupture == 0 ? QStringLiteral("OK") : QStringLiteral("Urgent"), rupture == 0),
        avmTile("Taux Conv. Devis", fmtPercent(conv), "swap_horiz_rounded", colors::orange, {}, conv > 50),
    };
}

std::vector<KpiData> ventesTiles(const AnalyticsData& d) {
    const auto stats = orEmpty(d.stats);
    const double croissance = orEmpty(d.caCroissance);
    const double marge = orEmpty(d.tauxMargeBrute);
    // Growth and margin follow the same rules as on the summary page, so a change to one list
    // should be made in the other to keep both pages in agreement. The two cancellation tiles pass
    // false whatever their figure, even at zero.
    return {
        avmTile("CA Total", avmAmount(stats.ca), "trending_up_rounded", colors::green, growthText(croissance),
                croissance >= 0),
        avmTile("Nb Ventes", avmCount(stats.nbVentes), "receipt_long_rounded", colors::indigo),
        avmTile("Ticket Moyen", avmAmount(stats.ticketMoyen), "shopping_cart_rounded", colors::sky),
        avmTile("MRR Estimé", avmAmount(orEmpty(d.mrr)), "autorenew_rounded", colors::violet, QStringLiteral("30j"),
                true),
        avmTile("Marge Brute", avmAmount(orEmpty(d.margeBrute)), "percent_rounded", colors::teal, fmtPercent(marge),
                marge > 20),
        avmTile("Clients Uniques", avmCount(orEmpty(d.nombreClientsUniques)), "people_rounded", colors::amber),
        avmTile("Moy/Client", avmAmount(orEmpty(d.montantMoyenParClient)), "person_rounded", colors::sky),
        avmTile("Ventes/Jour", avmOneDecimal(orEmpty(d.nombreVentesParJour)), "calendar_today_rounded",
                colors::orange),
        avmTile("Lignes/Vente", avmOneDecimal(orEmpty(d.lignesMoyenParVente)), "list_rounded", colors::indigo),
        avmTile("Annulations", avmCount(orEmpty(d.annulations)), "cancel_rounded", colors::red,
                fmtPercent(orEmpty(d.tauxAnnulation)), false),
        avmTile("Montant Annulé", avmAmount(orEmpty(d.montantAnnulations)), "money_off_rounded", colors::red, {},
                false),
    };
}

namespace {
std::int64_t avmSessionCount(const AnalyticsData& d) {
    std::int64_t n = 0;
    // Sums the openings of all agents: 12 for one and 8 for another give 20 sessions, and an empty
    // map gives 0. The tile and the analysis card both use this total, so they show the same
    // number.
    for (const auto& [k, v] : orEmpty(d.ouverturesParAgent)) n += v;
    return n;
}
// Only an absent hour becomes dashes; a present string is shown exactly as stored, with no check
// of its format.
QString avmHour(const std::optional<std::string>& h) {
    return h ? QString::fromStdString(*h) : QStringLiteral("--:--");
}
}  // namespace

std::vector<KpiData> caisseTiles(const AnalyticsData& d) {
    const double ecart = orEmpty(d.ecartCaisseMoyen);
    const double usage = orEmpty(d.tauxUtilisationCaisse);
    // The tile shows the size of the variance without its sign, so colour, label and flag must
    // carry the direction. For -1500 the amount is that of 1500, in red with "Déficit"; a variance
    // of 0 counts as a surplus.
    const bool surplus = ecart >= 0;
    return {
        avmTile("Sessions Caisse", avmCount(avmSessionCount(d)), "open_in_browser_rounded", colors::sky),
        avmTile("Fonds Moyen", avmAmount(orEmpty(d.stats).fondsCaisseMoyen), "account_balance_wallet_rounded",
                colors::indigo),
        avmTile("Écart Moyen", avmAmount(std::abs(ecart)), "swap_vert_rounded", surplus ? colors::green : colors::red,
                QString::fromUtf8(surplus ? "Excédent" : "Déficit"), surplus),
        avmTile("Ouverture Moy.", avmHour(d.heureOuvertureMoyenne), "access_time_rounded", colors::amber),
        avmTile("Fermeture Moy.", avmHour(d.heureFermetureMoyenne), "access_time_filled_rounded", colors::violet),
        avmTile("Taux Utilisation", fmtPercent(usage), "speed_rounded", colors::teal, {}, usage > 60),
    };
}

// --- pages ---------------------------------------------------------------------------

TabScaffold* buildResumeTab(const AnalytiquesScreen& screen) {
    // The taps capture this pointer by value. Capturing the reference parameter itself would tie
    // them to a function that has already returned.
    const AnalytiquesScreen* s = &screen;
    // Used only while building. No closure may capture d; each takes a copy of its figures, so a
    // tap matches the chart on display even if the screen's data has changed since.
    const AnalyticsData& d = screen.data();
    auto* page = new TabScaffold;
    const std::int64_t rupture = orEmpty(d.articlesEnRupture);
    // Added before the grid so the warning comes first on the page; with no article out of stock
    // the page starts directly with the tiles.
    if (rupture > 0)
        page->add(alertBanner(QString::fromUtf8("⚠  %1 article(s) en rupture de stock — action requise").arg(rupture),
                              colors::red));
    page->add(avmGrid(s, resumeTiles(d)));

    // Two copies are at work: the chart is built from this one, and the tap holds another for as
    // long as the chart keeps it.
    const auto points = orEmpty(d.caEvolution);
    page->add(titledSection(QString::fromUtf8("Évolution du CA"), screen.periodLabel(),
                         caLineChart(points, avmAmount, avmChartTap(s, [points] { return avmTurnoverDetail(points); }))));

    const auto weeks = orEmpty(d.caComparaisonSemaines);
    const auto hours = orEmpty(d.ventesParHeure);
    page->add(sideBySide(
        titledSection(QStringLiteral("Comparaison Semaines"), QString::fromUtf8("Semaine actuelle vs précédente"),
                   weekComparisonChart(weeks, avmAmount, avmChartTap(s, [weeks] { return avmWeekDetail(weeks); }))),
        1,
        titledSection(QStringLiteral("Heures de Pointe"), QStringLiteral("Ventes par heure"),
                   heatmapHoursChart(hours, avmChartTap(s, [hours] { return avmHoursDetail(hours); }))),
        1));

    // Taken straight from the data, without the agent filter that the sales page applies to the
    // same map.
    const auto sellers = orEmpty(d.caByPersonnel);
    // The outer closure keeps the sellers between the build and the tap, and the inner one keeps
    // them in the detail for its chart factory. Both need their own copy, since each can outlive
    // the scope it was made in. Ranks are plain numbers here because the column heading is already
    // "#".
    auto sellersDetail = [sellers] {
        return ChartDetail{
            QString::fromUtf8("Top Vendeurs — CA"), {}, colors::green,
            [sellers] { return personnelBarChart(sellers, colors::green, avmAmount); },
            {},
            {avmStaticTable(QStringLiteral("Classement agents"), colors::green,
                            {{QStringLiteral("#"), 1, false}, {QStringLiteral("Agent"), 3, false},
                             {QStringLiteral("CA (FCFA)"), 2, true}},
                            rankingRows(sellers, false, avmAmount)),
             avmVentesTable(QStringLiteral("Transactions"), colors::green, false,
                            avmSalesColumns(QString::fromUtf8("Réf")))}};
    };
    page->add(sideBySide(
        titledSection(QStringLiteral("Top Vendeurs"), QStringLiteral("Par CA"),
                   personnelBarChartLater(sellers, colors::green, avmAmount, avmChartTap(s, sellersDetail))),
        6,
        titledSection(QStringLiteral("Top Clients"), QStringLiteral("Par CA"),
                   rankList(avmClientItems(orEmpty(d.topClients)), colors::indigo, QStringLiteral("Tous les clients"), 6)),
        4));
    return page;
}

TabScaffold* buildVentesTab(const AnalytiquesScreen& screen) {
    const AnalytiquesScreen* s = &screen;
    const AnalyticsData& d = screen.data();
    auto* page = new TabScaffold;
    page->add(avmGrid(s, ventesTiles(d)));

    // Same detail as the summary page through the shared function, though the heading here is
    // longer; changing that function changes what opens from both pages.
    const auto points = orEmpty(d.caEvolution);
    page->add(titledSection(QString::fromUtf8("Évolution du Chiffre d'Affaires"), screen.periodLabel(),
                         caLineChart(points, avmAmount, avmChartTap(s, [points] { return avmTurnoverDetail(points); }))));

    const auto weeks = orEmpty(d.caComparaisonSemaines);
    const auto hours = orEmpty(d.ventesParHeure);
    page->add(sideBySide(
        titledSection(QStringLiteral("Comparaison Semaines"), QStringLiteral("CA semaine N vs N-1"),
                   weekComparisonChart(weeks, avmAmount, avmChartTap(s, [weeks] { return avmWeekDetail(weeks); }))),
        1,
        titledSection(QStringLiteral("Heures de Pointe"), QString::fromUtf8("Densité des ventes"),
                   heatmapHoursChart(hours, avmChartTap(s, [hours] { return avmHoursDetail(hours); }))),
        1));

    const auto& agent = screen.filters().agent;
    // The filter is applied before the closures are made, so the chart and its detail ranking
    // agree: with an agent set, both show that agent alone, ranked "#1". The clients, sale counts
    // and cancellations further down do not go through this step.
    const auto sellers = sellerTurnover(d, agent);
    auto sellersDetail = [sellers] {
        return ChartDetail{
            QStringLiteral("CA par Vendeur"), {}, colors::green,
            [sellers] { return personnelBarChart(sellers, colors::green, avmAmount); },
            {},
            {avmStaticTable(QStringLiteral("Classement CA par Vendeur"), colors::green,
                            {{QStringLiteral("Rang"), 1, false}, {QStringLiteral("Vendeur"), 4, false},
                             {QStringLiteral("CA (FCFA)"), 3, true}},
                            rankingRows(sellers, true, avmAmount)),
             avmVentesTable(QStringLiteral("Transactions"), colors::green)}};
    };
    page->add(sideBySide(
        titledSection(QStringLiteral("CA par Vendeur"),
                   agent ? QStringLiteral("Filtré: ") + QString::fromStdString(*agent) : QStringLiteral("Classement"),
                   personnelBarChartLater(sellers, colors::green, avmAmount, avmChartTap(s, sellersDetail))),
        6,
        titledSection(QStringLiteral("Top Clients"), QStringLiteral("Par CA"),
                   rankList(avmClientItems(orEmpty(d.topClients)), colors::green,
                            QString::fromUtf8("Classement clients — Ventes"), 8)),
        4));

    // Turned into reals once, then used for both the bars and the ranking. They need avmNoDecimal
    // as formatter; avmAmount would present a number of sales as money.
    const auto counts = asReals(orEmpty(d.nbVentesByPersonnel));
    auto countsDetail = [counts] {
        return ChartDetail{
            QStringLiteral("Nb Ventes par Vendeur"), {}, colors::indigo,
            [counts] { return personnelBarChart(counts, colors::indigo, avmNoDecimal); },
            {},
            {avmStaticTable(QStringLiteral("Classement Nb Ventes par Vendeur"), colors::indigo,
                            {{QStringLiteral("Rang"), 1, false}, {QStringLiteral("Vendeur"), 4, false},
                             {QStringLiteral("Nb Ventes"), 2, true}},
                            rankingRows(counts, true, avmNoDecimal)),
             avmVentesTable(QStringLiteral("Transactions"), colors::indigo)}};
    };
    const auto cancels = asReals(orEmpty(d.annulationsParAgent));
    // The true flag limits the sales table to cancelled sales, which keeps the list in line with
    // the bars. Its fourth column is headed "Agent" to match this chart's wording.
    auto cancelsDetail = [cancels] {
        return ChartDetail{
            QStringLiteral("Annulations par Agent"), {}, colors::red,
            [cancels] { return personnelBarChart(cancels, colors::red, avmNoDecimal); },
            {},
            {avmStaticTable(QStringLiteral("Classement Annulations par Agent"), colors::red,
                            {{QStringLiteral("Rang"), 1, false}, {QStringLiteral("Agent"), 4, false},
                             {QStringLiteral("Annulations"), 2, true}},
                            rankingRows(cancels, true, avmNoDecimal)),
             avmVentesTable(QString::fromUtf8("Ventes annulées"), colors::red, true,
                            avmSalesColumns(QString::fromUtf8("Référence"), QStringLiteral("Agent")))}};
    };
    page->add(sideBySide(
        titledSection(QStringLiteral("Nb Ventes par Vendeur"), QStringLiteral("Volume transactions"),
                   personnelBarChartLater(counts, colors::indigo, avmNoDecimal, avmChartTap(s, countsDetail))),
        1,
        titledSection(QStringLiteral("Annulations par Agent"), QStringLiteral("Nombre"),
                   personnelBarChartLater(cancels, colors::red, avmNoDecimal, avmChartTap(s, cancelsDetail))),
        1));
    return page;
}

TabScaffold* buildCaisseTab(const AnalytiquesScreen& screen) {
    const AnalytiquesScreen* s = &screen;
    const AnalyticsData& d = screen.data();
    auto* page = new TabScaffold;
    page->add(avmGrid(s, caisseTiles(d)));

    // The same map that avmSessionCount adds up, so the bars together make the total shown in the
    // sessions tile.
    const auto openings = asReals(orEmpty(d.ouverturesParAgent));
    auto openingsDetail = [openings] {
        return ChartDetail{
            QStringLiteral("Ouvertures par Caissier"), {}, colors::sky,
            [openings] { return personnelBarChart(openings, colors::sky, avmNoDecimal); },
            {},
            {avmStaticTable(QStringLiteral("Sessions par Caissier"), colors::sky,
                            {{QStringLiteral("Rang"), 1, false}, {QStringLiteral("Caissier"), 4, false},
                             {QStringLiteral("Sessions"), 2, true}},
                            rankingRows(openings, true, avmNoDecimal)),
             avmSessionsTable(colors::sky)}};
    };
    const auto variances = orEmpty(d.ecartCaissePercentageByAgent);
    // A card and not a chart, so the chart slot is left null and the icon is given. The list
    // itself is shown again as the first section, made anew without a tap, followed by the same
    // figures as a table.
    auto varianceDetail = [variances] {
        return ChartDetail{
            QString::fromUtf8("Écart Caisse par Agent"), {}, colors::red, {}, "swap_vert_rounded",
            {avmWidget([variances] { return ecartCaisseList(variances); }),
             avmStaticTable(QString::fromUtf8("Écarts détaillés"), colors::red,
                            {{QStringLiteral("Caissier"), 4, false}, {QString::fromUtf8("Écart %"), 2, true},
                             {QString::fromUtf8("État"), 2, false}},
                            ecartDetailRows(variances))}};
    };
    page->add(sideBySide(
        titledSection(QStringLiteral("Ouvertures par Caissier"), QStringLiteral("Nombre de sessions"),
                   personnelBarChart(openings, colors::sky, avmNoDecimal, avmChartTap(s, openingsDetail))),
        1,
        titledSection(QString::fromUtf8("Écart Caisse par Agent"), QString::fromUtf8("% de l'attendu"),
                   ecartCaisseList(variances, avmCardTap(s, varianceDetail))),
        1));

    // Passed on with its sign, unlike in the tile, which shows the absolute value and tells the
    // direction by other means.
    const double ecart = orEmpty(d.ecartCaisseMoyen);
    const std::int64_t sessions = avmSessionCount(d);
    const QString ouverture = avmHour(d.heureOuvertureMoyenne);
    const QString fermeture = avmHour(d.heureFermetureMoyenne);
    // Captures four ready values and not the data, so the detail repeats exactly what the card
    // shows. The inner [=] copies them once more, because the widget factory outlives this
    // closure's call.
    auto analysisDetail = [ecart, sessions, ouverture, fermeture] {
        return ChartDetail{
            QString::fromUtf8("Analyse des Écarts de Caisse"), {}, colors::amber, {}, "account_balance_wallet_rounded",
            {avmWidget([=] { return caisseAnalysisCard(ecart, sessions, ouverture, fermeture, avmAmount); }),
             avmSessionsTable(colors::amber)}};
    };
    page->add(titledSection(QString::fromUtf8("Analyse des Écarts"), QStringLiteral("Synthèse caisse"),
                         caisseAnalysisCard(ecart, sessions, ouverture, fermeture, avmAmount,
                                            avmCardTap(s, analysisDetail))));
    return page;
}

// Fills only these three slots and leaves any others alone; calling it again stores the same
// builders. It sets no hooks: the pages display without them, but their taps do nothing until
// analyticsTabHooks() is filled.
void installAnalyticsVentesTabs() {
    auto& b = AnalytiquesScreen::tabBuilders();
    b[0] = buildResumeTab;
    b[1] = buildVentesTab;
    b[2] = buildCaisseTab;
}

}  // namespace tavrin::analytiques
