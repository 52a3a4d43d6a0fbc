/*
 * Reads the figures of the two home pages and turns them into labelled sections. loadFigures()
 * derives its periods from one instant, takes the months and rankings from the monthly summaries
 * when these are ready and from the sales otherwise, then fills the administrator's or the point
 * of sale's part and, for a user who is no administrator, the module blocks. The two roads share
 * their order, keys and limits, so a change to one has to be made in the other. A figure whose
 * source is not plugged in stays empty instead of zero, and the section builders leave it out.
 */
#include "features/home/screens/home_figures.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <unordered_map>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/isar_database_summaries.h"
#include "core/database/store/store.h"
#include "features/facturation/models/facture.h"
#include "platform/sqlite.h"
#include "platform/enum_table.h"

namespace tavrin::home {

using ventes::StatutVente;
using ventes::TypePaiement;
using ventes::Vente;

// One instance for the process, created at the first call. The reference can be written through,
// so a source plugged in here is seen by whoever reads the sources afterwards.
FigureSources& figureSources() {
    static FigureSources sources;
    return sources;
}

// ---- periods -----------------------------------------------------------------------

Period dayPeriod(const DateTime& now) {
    // Both ends of a period belong to it: the end is one tick before the next start. Building the
    // next midnight from the calendar, not by adding 24 hours, keeps a day whole when the clocks
    // change. On the last day of a month day + 1 relies on the roll-over into the next one.
    const DateTime start = DateTime::local(now.year(), now.month(), now.day());
    const DateTime next = DateTime::local(now.year(), now.month(), now.day() + 1);
    return {start, next.subtract(Duration(1))};
}

// For December the next month is 13, which DateTime::local turns into January of the following
// year.
Period monthPeriod(int year, int month) {
    const DateTime start = DateTime::local(year, month, 1);
    const DateTime next = DateTime::local(year, month + 1, 1);
    return {start, next.subtract(Duration(1))};
}

// The calendar year of the given instant, not the twelve months before it.
Period yearPeriod(const DateTime& now) {
    return {DateTime::local(now.year(), 1, 1), DateTime::local(now.year() + 1, 1, 1).subtract(Duration(1))};
}

// Oldest month first and the current one last; monthTrend() and the month's card read the last
// entry as the current month. For February 2025, k = 5 gives month -3, that is September 2024, and
// the list runs from there to February.
std::vector<Period> sixMonths(const DateTime& now) {
    std::vector<Period> out;
    for (int k = 5; k >= 0; --k) {
        // DateTime::local rolls month 0 and below back into earlier years.
        const DateTime first = DateTime::local(now.year(), now.month() - k, 1);
        // Year and month are read back from the date, where the roll-over has already been
        // applied.
        out.push_back(monthPeriod(first.year(), first.month()));
    }
    return out;
}

std::string shortMonthName(int month) {
    static const char* names[] = {"Jan", "Fév", "Mar", "Avr", "Mai", "Jun",
                                  "Jul", "Aoû", "Sep", "Oct", "Nov", "Déc"};
    // A month outside 1 to 12 gives an empty name instead of reading past the table.
    return month >= 1 && month <= 12 ? names[month - 1] : "";
}

// Same order as sixMonths(), so label i belongs to month i of the charts.
std::vector<std::string> sixMonthLabels(const DateTime& now) {
    std::vector<std::string> out;
    for (const Period& p : sixMonths(now)) out.push_back(shortMonthName(p.start.month()));
    return out;
}

// ---- rankings -----------------------------------------------------------------------

namespace {

// A template, because whole sales and the lighter window rows are ranked by the same code.
template <class Sale>
bool inPeriod(const Sale& v, const Period& p) {
    return !v.date.isBefore(p.start) && !v.date.isAfter(p.end);
}

// The rankings' order, the same whichever way the figures were summed: the
// larger figure first (compared to the ten-thousandth, as the summaries keep
// it), then the name, so that equal figures always rank alike.
std::int64_t rankUnits(double v) { return std::llround(v * 10000.0); }
// Comparing rounded integers keeps the order consistent for the sort: 10.00001 and 10.00002 both
// become 100000 units, count as equal, and the name decides.
bool clientBefore(const TopClient& a, const TopClient& b) {
    const auto ra = rankUnits(a.revenue), rb = rankUnits(b.revenue);
    return ra != rb ? ra > rb : a.name < b.name;
}
// Articles rank by the quantity sold; their revenue plays no part in the order.
bool articleBefore(const TopArticle& a, const TopArticle& b) {
    const auto qa = rankUnits(a.quantity), qb = rankUnits(b.quantity);
    return qa != qb ? qa > qb : a.name < b.name;
}

double clientShare(const VenteWindowRow& v) { return v.partClient(); }
double clientShare(const Vente& v) { return v.partClient(); }

// Adds up the paid sales of the year that carry a client's name and keeps the first five clients.
// A sale without a name is left out even if it has a client id.
template <class Sale>
std::vector<TopClient> rankClients(const std::vector<Sale>& sales, const Period& year) {
    // Groups in first-seen order, found by key in a hash map.
    std::vector<TopClient> groups;
    std::unordered_map<std::string, std::size_t> index;
    for (const Sale& v : sales) {
        if (v.statut != StatutVente::payee || !v.clientNom || !inPeriod(v, year)) continue;
        // The prefixes keep ids and names apart: an id "Awa" and a name "Awa" are two groups. A
        // client met both with and without an id therefore also makes two groups.
        const std::string key = v.clientId ? "id:" + *v.clientId : "nom:" + *v.clientNom;
        // The index offered is that of the group about to be appended, and it is stored only for a
        // new key. The push on the next line must follow, or the index would point past the end.
        auto [it, inserted] = index.try_emplace(key, groups.size());
        // The group keeps the name of the first sale met, even if later sales with the same id
        // spell it differently.
        if (inserted) groups.push_back(TopClient{.name = *v.clientNom});
        TopClient& c = groups[it->second];
        // Counts what partClient() returns for the sale, not the sale's whole amount.
        c.revenue += clientShare(v);
        c.sales += 1;
    }
    // Stable, so two groups equal in both amount and name, such as one with an id and one without,
    // stay in the order they were met.
    std::stable_sort(groups.begin(), groups.end(), clientBefore);
    if (groups.size() > 5) groups.resize(5);
    return groups;
}

// Groups the lines of the year's paid sales by article name, not by id, so two articles of the
// same name count as one. Sales without a client count here too.
template <class Sale>
std::vector<TopArticle> rankArticles(const std::vector<Sale>& sales, const Period& year) {
    std::vector<TopArticle> groups;
    std::unordered_map<std::string, std::size_t> index;
    for (const Sale& v : sales) {
        if (v.statut != StatutVente::payee || !inPeriod(v, year)) continue;
        for (const auto& l : v.lignes) {
            auto [it, inserted] = index.try_emplace(l.articleNom, groups.size());
            if (inserted) groups.push_back(TopArticle{.name = l.articleNom});
            TopArticle& g = groups[it->second];
            g.quantity += l.quantite;
            g.revenue += l.montantHT();
        }
    }
    // Sorted and cut only after the last sale, since any sale can still change the totals.
    std::stable_sort(groups.begin(), groups.end(), articleBefore);
    if (groups.size() > 5) groups.resize(5);
    return groups;
}

}  // namespace

std::vector<TopClient> topClients(const std::vector<Vente>& sales, const Period& year) { return rankClients(sales, year); }
std::vector<TopClient> topClients(const std::vector<VenteWindowRow>& sales, const Period& year) {
    return rankClients(sales, year);
}
std::vector<TopArticle> topArticles(const std::vector<Vente>& sales, const Period& year) {
    return rankArticles(sales, year);
}
std::vector<TopArticle> topArticles(const std::vector<VenteWindowRow>& sales, const Period& year) {
    return rankArticles(sales, year);
}

// ---- loading -----------------------------------------------------------------------

namespace {

// Gives 0 when the value is no object, the key is missing or its value is no number. A source that
// answers without the key thus shows as 0, while a source not plugged in shows no figure.
double num(const Json& j, const char* key) {
    if (!j.is_object()) return 0;
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return 0;
    return it->get<double>();
}

// Truncates towards zero, so 2.9 becomes 2.
std::int64_t integer(const Json& j, const char* key) { return static_cast<std::int64_t>(num(j, key)); }

bool within(const VenteWindowRow& v, const Period& p) { return inPeriod(v, p); }

// A sale's subtotal less its discount, which is what the months add up.
double net(const VenteWindowRow& v) { return v.sousTotal() - v.remiseMontant(); }

// Fills one block for each right held. The blocks go straight into the result, so if a later
// source throws, those already filled survive in what loadFigures() returns. Catalogue and clients
// come from the database and need only the right; the others also need their source.
void loadModules(IsarDatabaseService& db, const FigureSources& s, const FigureRequest& r, Figures& out) {
    const ModuleFlags& f = r.flags;
    if (f.catalogue) {
        ModuleFigures::Catalogue c;
        const auto articles = db.getArticles();
        c.articles = static_cast<std::int64_t>(articles.size());
        c.actifs = std::count_if(articles.begin(), articles.end(), [](const auto& a) { return a.actif; });
        // Without this source promos stays empty, and addIf() later drops its line.
        if (s.activePromotions) c.promos = s.activePromotions();
        out.modules.catalogue = c;
    }
    // With none of the three sources there is no block at all; with one or two, the other numbers
    // stay empty.
    if (f.stocks && (s.outOfStockArticles || s.lowStockArticles || s.stockMovementStats)) {
        ModuleFigures::Stocks st;
        if (s.outOfStockArticles) st.ruptures = static_cast<std::int64_t>(s.outOfStockArticles().size());
        if (s.lowStockArticles) st.stockBas = static_cast<std::int64_t>(s.lowStockArticles().size());
        // The movement statistics take the start of the day first.
        const Period day = dayPeriod(r.now);
        if (s.stockMovementStats) st.mouvements = integer(s.stockMovementStats(day.start, day.end), "totalMouvements");
        out.modules.stocks = st;
    }
    if (f.tresorerie && s.treasuryStats) {
        const Json t = s.treasuryStats();
        out.modules.tresorerie = ModuleFigures::Tresorerie{num(t, "soldeTotal"), num(t, "entreeMois"),
                                                           num(t, "sortieMois")};
    }
    if (f.fournisseurs && s.supplierStats) {
        const Json t = s.supplierStats();
        // The number of categories is the number of keys under parCategorie: an object with two
        // keys gives 2 whatever their values. A missing key or another type of value gives 0.
        const auto cat = t.is_object() ? t.find("parCategorie") : t.end();
        const std::int64_t categories =
            t.is_object() && cat != t.end() && cat->is_object() ? static_cast<std::int64_t>(cat->size()) : 0;
        out.modules.fournisseurs = ModuleFigures::Fournisseurs{integer(t, "actifs"), categories};
    }
    if (f.personnel && s.staff) {
        const auto [actifs, conges] = s.staff();
        out.modules.personnel = ModuleFigures::Personnel{actifs, conges};
    }
    if (f.pointage && s.timeClockDay) {
        // Takes the request's instant instead of reading the clock again, so it speaks of the same
        // day as the other figures.
        const Json t = s.timeClockDay(r.now);
        out.modules.pointage =
            ModuleFigures::Pointage{integer(t, "presents"), integer(t, "absents"), integer(t, "enRetard")};
    }
    if (f.clients) {
        const auto stats = db.getClientsStats();
        // A key missing from the statistics counts as 0.
        auto get = [&](const char* k) {
            auto it = stats.find(k);
            return it == stats.end() ? std::int64_t{0} : it->second;
        };
        out.modules.clients = ModuleFigures::Clients{get("total"), get("actifs")};
    }
}

}  // namespace

// Copies only the blocks the new load filled, so a load that broke off half-way does not wipe the
// earlier ones. A block is replaced as a whole: numbers left empty in the new one are not kept
// from the old.
void ModuleFigures::mergeFrom(const ModuleFigures& n) {
    if (n.catalogue) catalogue = n.catalogue;
    if (n.stocks) stocks = n.stocks;
    if (n.tresorerie) tresorerie = n.tresorerie;
    if (n.fournisseurs) fournisseurs = n.fournisseurs;
    if (n.personnel) personnel = n.personnel;
    if (n.pointage) pointage = n.pointage;
    if (n.clients) clients = n.clients;
}

namespace {

// What the home pages read of the sales beyond the day: the paid sales'
// turnover and count of each of the six months, and the year's rankings.
struct SalesMonths {
    // Entry i of this list and of the next belongs to period i of the months passed in.
    std::vector<double> caByMonth;
    std::vector<std::int64_t> ventesByMonth;
    // Both rankings stay empty unless they were asked for.
    std::vector<TopClient> topClients;
    std::vector<TopArticle> topArticles;
    // The documents' road reads the day with the rest: its sales, kept.
    std::optional<std::vector<VenteWindowRow>> sales;
};

// From the sales themselves: one window read of the months and (rankings) the year.
SalesMonths salesMonthsFromDocuments(IsarDatabaseService& db, const std::vector<Period>& months, const Period& year,
                                     bool rankings) {
    SalesMonths out;
    // Every month starts at 0, so a month without sales keeps its place in the chart.
    out.caByMonth.assign(months.size(), 0.0);
    out.ventesByMonth.assign(months.size(), 0);
    // The window covers the six months and, for the rankings, the whole year. In March 2025 it
    // starts in October 2024 with the months; in August it starts in January with the year. The
    // list of months must not be empty.
    const DateTime from = rankings && year.start.isBefore(months.front().start) ? year.start : months.front().start;
    const DateTime to = rankings && months.back().end.isBefore(year.end) ? year.end : months.back().end;
    std::vector<VenteWindowRow> sales = db.readVentesWindow(from, to);
    // A sale whose lines cannot be read is no sale of nothing: the months and
    // the rankings leave it out, as the summaries do.
    const auto illisible = [](const VenteWindowRow& v) { return v.lignesIllisibles; };
    for (const VenteWindowRow& v : sales) {
        // Only paid sales that could be read count towards the months.
        if (v.statut != StatutVente::payee || v.lignesIllisibles) continue;
        // The periods do not overlap, so a sale enters one month at most. A sale of the year from
        // before the six months enters none and counts in the rankings alone.
        for (std::size_t i = 0; i < months.size(); ++i)
            if (within(v, months[i])) {
                out.caByMonth[i] += net(v);
                out.ventesByMonth[i] += 1;
            }
    }
    if (rankings) {
        std::vector<VenteWindowRow> lisibles;
        // The list is copied without the unreadable sales only if there are some; otherwise the
        // rankings read it as it is.
        const bool tous = std::none_of(sales.begin(), sales.end(), illisible);
        if (!tous) std::remove_copy_if(sales.begin(), sales.end(), std::back_inserter(lisibles), illisible);
        out.topClients = topClients(tous ? sales : lisibles, year);
        out.topArticles = topArticles(tous ? sales : lisibles, year);
    }
    // Moved only after the rankings have read it. The unreadable sales are still in it, as the
    // day's figures apply their own conditions.
    out.sales = std::move(sales);
    return out;
}

// June 2025 gives 202506. The numeric order is the order in time, also across a change of year,
// which the BETWEEN conditions need.
std::int64_t monthKey(const DateTime& t) { return t.year() * 100LL + t.month(); }

// From the sales summaries: the periods are whole local months, so their
// month buckets hold them exactly. Amounts are summed in the summaries'
// integer units, as the documents' own sums.
SalesMonths salesMonthsFromSummaries(store::Store& store, const std::vector<Period>& months, const Period& year,
                                     bool rankings) {
    // Fills the same structure as the reading from documents, except for the sales themselves,
    // which stay empty and tell loadFigures() to read the day separately.
    SalesMonths out;
    out.caByMonth.assign(months.size(), 0.0);
    out.ventesByMonth.assign(months.size(), 0);
    // The conversion comes after the sums: adding integers has no rounding error to pile up, as
    // adding doubles would.
    const auto units = [](std::int64_t u) { return static_cast<double>(u) / summaries::kSummaryUnits; };
    store.withReadConnection([&](SqliteConnection& c) {
        // A month has several rows in this table, so they are added up per month.
        auto& st = c.prepare("SELECT \"month\", SUM(\"montant\"), SUM(\"n\") FROM " +
                             quoteIdentifier(summaries::kSalesBySeller) +
                             " WHERE \"statut\" = 'payee' AND \"month\" BETWEEN ? AND ? GROUP BY \"month\"");
        st.bind(1, monthKey(months.front().start));
        st.bind(2, monthKey(months.back().start));
        while (st.step()) {
            const std::int64_t m = st.columnInt(0);
            // The query returns no row for a month without sales and promises no order, so each
            // row finds its place by its key and the other months stay at 0.
            for (std::size_t i = 0; i < months.size(); ++i)
                if (monthKey(months[i].start) == m) {
                    out.caByMonth[i] = units(st.columnInt(1));
                    out.ventesByMonth[i] = st.columnInt(2);
                }
        }
        // Ends the read and leaves the statement ready to be bound again at the next load.
        st.reset();
        // Leaves only the lambda; the months already filled are still returned.
        if (!rankings) return;
        // The whole calendar year, January to December: 202501 to 202512 for 2025.
        const std::int64_t first = monthKey(year.start), last = monthKey(year.end);
        // Newest month first, as the sales are met newest first.
        {
            // The amount is summed as an integer beside the client and becomes its revenue only
            // once the last row is in.
            std::vector<std::pair<TopClient, std::int64_t>> groups;
            std::unordered_map<std::string, std::size_t> index;
            auto& q = c.prepare("SELECT \"hasId\", \"clientId\", \"clientNom\", \"montant\", \"n\" FROM " +
                                quoteIdentifier(summaries::kSalesByClient) +
                                " WHERE \"hasNom\" = 1 AND \"month\" BETWEEN ? AND ? ORDER BY \"month\" DESC");
            q.bind(1, first);
            q.bind(2, last);
            while (q.step()) {
                const std::string nom = q.columnText(2);
                // The same key as in rankClients(); the two must change together, or the roads
                // would group the clients differently.
                const std::string key = q.columnInt(0) != 0 ? "id:" + q.columnText(1) : "nom:" + nom;
                auto [it, inserted] = index.try_emplace(key, groups.size());
                // Rows come newest month first, so a client renamed during the year ranks under
                // the name of the latest month.
                if (inserted) groups.push_back({TopClient{.name = nom}, 0});
                groups[it->second].second += q.columnInt(3);
                groups[it->second].first.sales += q.columnInt(4);
            }
            q.reset();
            for (auto& [client, montant] : groups) {
                client.revenue = units(montant);
                out.topClients.push_back(std::move(client));
            }
            // The cut to five follows the sum over the months. A limit in the query would cut
            // single months and could lose a client who is small in each but large over the year.
            std::stable_sort(out.topClients.begin(), out.topClients.end(), clientBefore);
            if (out.topClients.size() > 5) out.topClients.resize(5);
        }
        {
            // The first sum is the net amount and the second the quantity, both in integer units.
            std::vector<std::pair<TopArticle, std::pair<std::int64_t, std::int64_t>>> groups;
            std::unordered_map<std::string, std::size_t> index;
            auto& q = c.prepare("SELECT \"articleNom\", \"net\", \"quantite\" FROM " +
                                quoteIdentifier(summaries::kSalesByArticle) +
                                " WHERE \"statut\" = 'payee' AND \"month\" BETWEEN ? AND ? ORDER BY \"month\" DESC");
            q.bind(1, first);
            q.bind(2, last);
            while (q.step()) {
                const std::string nom = q.columnText(0);
                // Grouped by name alone, as rankArticles() does.
                auto [it, inserted] = index.try_emplace(nom, groups.size());
                if (inserted) groups.push_back({TopArticle{.name = nom}, {0, 0}});
                groups[it->second].second.first += q.columnInt(1);
                groups[it->second].second.second += q.columnInt(2);
            }
            q.reset();
            for (auto& [article, sums] : groups) {
                article.revenue = units(sums.first);
                // Quantities are kept in the same units as amounts and need the same division.
                article.quantity = units(sums.second);
                out.topArticles.push_back(std::move(article));
            }
            // Same order and same cut as in rankArticles().
            std::stable_sort(out.topArticles.begin(), out.topArticles.end(), articleBefore);
            if (out.topArticles.size() > 5) out.topArticles.resize(5);
        }
    });
    return out;
}

// The turnover of each of the months: the paid sales' and what was
// invoiced without a sale (a quote's or a hand-made invoice), as the
// analytics and the invoicing count it. The month's card, its trend and the
// six-month chart all read it.
std::vector<double> chiffreAffairesParMois(IsarDatabaseService& db, const SalesMonths& sm, const std::vector<Period>& months) {
    // Starts from the sales and adds the invoices: a month with 1 120 of paid sales and an invoice
    // of 29 400 without a sale comes to 30 520.
    std::vector<double> out = sm.caByMonth;
    if (months.empty()) return out;
    for (const auto& f : db.getFacturesByDateRange(months.front().start, months.back().end)) {
        // What the invoice adds beyond the sales. 0 is skipped; a negative amount would be added
        // too and lower the month.
        const double ca = facturation::chiffreAffairesPropre(f);
        if (ca == 0) continue;
        // Both ends of the month count, as for the sales. The second bound keeps the index inside
        // the list if its length differs from the number of months.
        for (std::size_t i = 0; i < months.size() && i < out.size(); ++i)
            if (!f.dateFacture.isBefore(months[i].start) && !months[i].end.isBefore(f.dateFacture)) out[i] += ca;
    }
    return out;
}

// All three summaries must be ready. If one is not, months and rankings both come from the
// documents, so one page does not mix the two roads.
bool salesSummariesReady(IsarDatabaseService& db) {
    if (!db.hasDatabase()) return false;
    for (const char* name : {summaries::kSalesBySeller, summaries::kSalesByClient, summaries::kSalesByArticle})
        if (!summaries::isReady(db.isar(), name)) return false;
    return true;
}

}  // namespace

// Standard exceptions do not leave this function: the caller gets what was finished before the
// error, complete left false and the message in error. Sources and database are called on the
// calling thread, which for the dashboard is the worker's.
Figures loadFigures(IsarDatabaseService& db, const FigureSources& s, const FigureRequest& r) {
    Figures out;
    try {
        if (r.admin || r.pos) {
            const Period day = dayPeriod(r.now);
            const std::vector<Period> months = sixMonths(r.now);
            const Period year = yearPeriod(r.now);
            // The rankings need the sales of the whole year, so they are read only where they are
            // shown, on the administrator's dashboard.
            const bool rankings = r.dashboard && r.admin;
            // A busy shop has a hundred thousand sales a year: where the
            // machine keeps the sales summaries the months and the year are
            // read from them, and only the day's sales are read.
            SalesMonths sm = !r.fromDocuments && salesSummariesReady(db)
                                 ? salesMonthsFromSummaries(db.isar(), months, year, rankings)
                                 : salesMonthsFromDocuments(db, months, year, rankings);
            // The day lies in the current month, which the documents' road has read already.
            const std::vector<VenteWindowRow> sales =
                sm.sales ? std::move(*sm.sales) : db.readVentesWindow(day.start, day.end);
            const std::vector<std::string> labels = sixMonthLabels(r.now);

            // "Paiements du jour" shares out the day's turnover, the same on
            // every home page and machine: the amounts of the payments of the
            // day's paid sales, no cancelled sale's.
            std::map<PaymentMode, double> paymentTotals;
            // The list may hold the whole window read for the months, so the day is tested here
            // again. Payments add up per mode: two cash payments of 50 make one entry of 100.
            for (const VenteWindowRow& v : sales)
                if (v.statut == StatutVente::payee && within(v, day))
                    for (const auto& p : v.paiements) paymentTotals[PaymentMode{p.type, p.tiersPayant}] += p.montant;

            // ...and beside them the day's treasury ins and outs, which no sale made.
            std::optional<TresorerieDuJour> tresorerieJour;
            // Without the source this stays empty, which is not the same as a day with no
            // movements.
            if (s.treasuryPeriod) {
                const Json t = s.treasuryPeriod(day.start, day.end);
                tresorerieJour = TresorerieDuJour{.entrees = num(t, "entrees"), .sorties = num(t, "sorties"),
                                                  .operations = integer(t, "operations")};
            }

            if (r.admin) {
                // Filled apart and moved into the result at the end, so an exception half-way
                // leaves no administrator part at all instead of a half-filled one.
                AdminFigures a;
                a.monthLabels = labels;
                // The turnover with the invoices, not the sales alone, so the chart, the card and
                // the trend agree.
                a.caByMonth = chiffreAffairesParMois(db, sm, months);
                a.paymentTotals = paymentTotals;
                a.tresorerieJour = tresorerieJour;
                if (s.salesStats) {
                    const Json st = s.salesStats();
                    // Both home pages get the day's turnover; the month's figures below are for
                    // the dashboard only.
                    a.caToday = num(st, "caToday");
                    if (r.dashboard) {
                        // The current month of the chart: one figure for the card and its trend.
                        a.caMonth = a.caByMonth.empty() ? num(st, "caMonth") : a.caByMonth.back();
                        a.ventesMonth = integer(st, "nombreVentesMonth");
                    }
                }
                // The value of the stock goes to both pages, the number of low articles only to
                // the dashboard.
                if (s.stockStats) {
                    const Json st = s.stockStats();
                    a.stockValue = num(st, "valeurTotale");
                    if (r.dashboard) a.lowStockCount = integer(st, "articlesStockBas");
                }
                if (r.dashboard) {
                    if (s.treasuryStats) a.soldeTresorerie = num(s.treasuryStats(), "soldeTotal");
                    if (s.lowStockArticles) a.lowStock = s.lowStockArticles();
                    a.topClients = sm.topClients;
                    a.topArticles = sm.topArticles;
                }
                out.admin = std::move(a);
            } else {
                // Reached only with r.pos set and r.admin not, so a result never holds both parts.
                PosFigures p;
                p.monthLabels = labels;
                p.ventesByMonth = sm.ventesByMonth;
                // jour counts every sale of the day that is not cancelled, and payees the paid
                // ones among them. Two paid sales, one in another state and one cancelled give
                // jour 3, payees 2 and annulees 1.
                for (const VenteWindowRow& v : sales) {
                    if (!within(v, day)) continue;
                    if (v.statut == StatutVente::annulee) {
                        ++p.annulees;
                    } else {
                        ++p.jour;
                        if (v.statut == StatutVente::payee) ++p.payees;
                    }
                }
                p.paymentTotals = std::move(paymentTotals);
                p.tresorerieJour = tresorerieJour;
                out.pos = std::move(p);
            }
        }
        // A point-of-sale user who may open other modules gets their figures
        // too, on both home pages; an administrator gets no module block.
        if (!r.admin) loadModules(db, s, r, out);
        // Must stay the last step: it says that nothing above has thrown, and the dashboard shows
        // its cards only after such a load.
        out.complete = true;
    } catch (const std::exception& e) {
        out.error = e.what();
    }
    return out;
}

// The change from the last month but one to the last, in whole percent: 1 000 then 1 120 gives
// "+12%", 1 000 then 900 gives "-10%".
std::optional<std::string> monthTrend(const std::vector<double>& caByMonth) {
    if (caByMonth.size() < 2) return std::nullopt;
    const double prev = caByMonth[caByMonth.size() - 2];
    const double cur = caByMonth.back();
    // There is no percentage of nothing: after a month at 0 no trend is shown, and the division is
    // avoided.
    if (prev == 0) return std::nullopt;
    const long pct = std::lround((cur - prev) / prev * 100.0);
    // Only the plus sign is added, as to_string() writes the minus itself. No change gives "+0%".
    return (pct >= 0 ? "+" : "") + std::to_string(pct) + "%";
}

// ---- sections -----------------------------------------------------------------------

std::string formatAmount(double v) { return AppConstants::montantFormat().format(v) + " " + AppConstants::currencySymbol; }

// The French plural starts at two: 0 gives "0 vente", 1 "1 vente" and 2 "2 ventes".
std::string ventesCountLabel(double v) {
    const auto n = static_cast<std::int64_t>(v);
    return std::to_string(n) + (v >= 2 ? " ventes" : " vente");
}

// The third-party flag goes before the type, so such a payment has this label whatever its type.
std::string paymentLabel(PaymentMode m) {
    if (m.tiersPayant) return "Tiers payant";
    const std::string_view label = ventes::typePaiementLabel(m.type);
    // A type without a label shows its enum name instead of an empty text.
    return label.empty() ? std::string(enumName(m.type)) : std::string(label);
}

// As in paymentLabel(), the third-party flag comes first. Types without a case of their own,
// mobileMoney among them, share the grey of the default.
std::uint32_t homePaymentColor(PaymentMode m) {
    if (m.tiersPayant) return 0xFFDB2777;
    switch (m.type) {
        case TypePaiement::especes: return 0xFF059669;
        case TypePaiement::cb: return 0xFF2563EB;
        case TypePaiement::cheque: return 0xFF7C3AED;
        case TypePaiement::avoir: return 0xFFD97706;
        case TypePaiement::virement: return 0xFF0891B2;
        default: return 0xFF9CA3AF;
    }
}

// The same cases as homePaymentColor() in the dashboard's shades; a type that is to have its own
// colour on both pages needs a case in each.
std::uint32_t dashboardPaymentColor(PaymentMode m) {
    if (m.tiersPayant) return 0xFFEC4899;
    switch (m.type) {
        case TypePaiement::especes: return 0xFF10B981;
        case TypePaiement::cb: return 0xFF0EA5E9;
        case TypePaiement::cheque: return 0xFF8B5CF6;
        case TypePaiement::avoir: return 0xFFF59E0B;
        case TypePaiement::virement: return 0xFF06B6D4;
        default: return 0xFF94A3B8;
    }
}

namespace {

std::string count(std::int64_t v) { return std::to_string(v); }

// The item arrives with an empty value, filled in here. A missing number drops the line; a 0 is
// shown.
void addIf(std::vector<KpiItem>& items, const std::optional<std::int64_t>& v, KpiItem item) {
    if (!v) return;
    item.value = count(*v);
    items.push_back(std::move(item));
}

// Drops a section whose lines were all left out, so no title stands alone.
void push(std::vector<KpiSection>& out, KpiSection s) {
    if (!s.items.empty()) out.push_back(std::move(s));
}

}  // namespace

// Needs both the right and the figures for each section. Figures merged from earlier loads can
// outlast a right, and the flag then hides them. The sections appear in the order of the code.
std::vector<KpiSection> homeModuleSections(const ModuleFlags& fl, const ModuleFigures& f) {
    std::vector<KpiSection> out;
    if (fl.catalogue && f.catalogue) {
        KpiSection s{"Catalogue", "inventory_2_outlined", 0xFFD97706, {}};
        // These two lines come with every catalogue block; only the promotions depend on a source.
        s.items.push_back({"list_alt_rounded", 0xFFD97706, "Articles total", count(f.catalogue->articles)});
        s.items.push_back({"check_circle_outline", 0xFF059669, "Articles actifs", count(f.catalogue->actifs)});
        addIf(s.items, f.catalogue->promos, {"local_offer_rounded", 0xFFEA580C, "Promos actives", {}});
        push(out, std::move(s));
    }
    if (fl.stocks && f.stocks) {
        KpiSection s{"Stocks", "warehouse_outlined", 0xFF65A30D, {}};
        // Each of the three numbers has its own source, so the section may have one, two or three
        // lines.
        addIf(s.items, f.stocks->ruptures, {"warning_amber_rounded", 0xFFDC2626, "Ruptures de stock", {}});
        addIf(s.items, f.stocks->stockBas, {"trending_down_rounded", 0xFFEA580C, "Stock bas", {}});
        addIf(s.items, f.stocks->mouvements, {"swap_horiz_rounded", 0xFF65A30D, "Mouvements du jour", {}});
        push(out, std::move(s));
    }
    if (fl.tresorerie && f.tresorerie) {
        // These are amounts and carry the currency through formatAmount(); the other sections show
        // plain counts.
        push(out, {"Trésorerie", "account_balance_wallet", 0xFF0D9488,
                   {{"account_balance_wallet", 0xFF0D9488, "Solde total", formatAmount(f.tresorerie->solde)},
                    {"arrow_downward_rounded", 0xFF059669, "Entrées du mois", formatAmount(f.tresorerie->entrees)},
                    {"arrow_upward_rounded", 0xFFE11D48, "Sorties du mois", formatAmount(f.tresorerie->sorties)}}});
    }
    if (fl.fournisseurs && f.fournisseurs) {
        push(out, {"Fournisseurs", "local_shipping_outlined", 0xFFEA580C,
                   {{"check_circle_outline", 0xFF059669, "Fournisseurs actifs", count(f.fournisseurs->actifs)},
                    {"category_outlined", 0xFFEA580C, "Catégories", count(f.fournisseurs->categories)}}});
    }
    if (fl.personnel && f.personnel) {
        push(out, {"Personnel", "badge_outlined", 0xFFDB2777,
                   {{"groups_rounded", 0xFFDB2777, "Effectif actif", count(f.personnel->actifs)},
                    {"beach_access_rounded", 0xFFD97706, "Congés en cours", count(f.personnel->conges)}}});
    }
    if (fl.pointage && f.pointage) {
        push(out, {"Pointage du jour", "fingerprint_rounded", 0xFF059669,
                   {{"how_to_reg_rounded", 0xFF059669, "Présents", count(f.pointage->presents)},
                    {"person_off_rounded", 0xFFE11D48, "Absents", count(f.pointage->absents)},
                    {"schedule_rounded", 0xFFD97706, "En retard", count(f.pointage->retards)}}});
    }
    if (fl.clients && f.clients) {
        push(out, {"Clients", "contacts_outlined", 0xFF4F46E5,
                   {{"people_alt_rounded", 0xFF4F46E5, "Total clients", count(f.clients->total)},
                    {"person_rounded", 0xFF059669, "Clients actifs", count(f.clients->actifs)}}});
    }
    return out;
}

// The dashboard's counterpart of homeModuleSections(): same conditions and order, with its own
// colours, icons and mostly shorter labels. A new block in ModuleFigures has to be added to both
// to appear on both pages.
std::vector<KpiSection> dashboardModuleSections(const ModuleFlags& fl, const ModuleFigures& f) {
    std::vector<KpiSection> out;
    if (fl.catalogue && f.catalogue) {
        KpiSection s{"Catalogue", "inventory_2_outlined", 0xFFF59E0B, {}};
        s.items.push_back({"list", 0xFFF59E0B, "Articles", count(f.catalogue->articles)});
        s.items.push_back({"check_circle_outline", 0xFF10B981, "Actifs", count(f.catalogue->actifs)});
        addIf(s.items, f.catalogue->promos, {"local_offer", 0xFFF97316, "Promos actives", {}});
        push(out, std::move(s));
    }
    if (fl.stocks && f.stocks) {
        KpiSection s{"Stocks", "warehouse_outlined", 0xFF65A30D, {}};
        // The numbers are the same as on the other home page; only the wording and the look
        // differ.
        addIf(s.items, f.stocks->ruptures, {"warning", 0xFFDC2626, "Ruptures", {}});
        addIf(s.items, f.stocks->stockBas, {"trending_down", 0xFFF97316, "Stock bas", {}});
        addIf(s.items, f.stocks->mouvements, {"swap_horiz", 0xFF65A30D, "Mouvements/j", {}});
        push(out, std::move(s));
    }
    if (fl.tresorerie && f.tresorerie) {
        push(out, {"Trésorerie", "account_balance_wallet", 0xFF14B8A6,
                   {{"account_balance_wallet", 0xFF14B8A6, "Solde total", formatAmount(f.tresorerie->solde)},
                    {"arrow_downward", 0xFF10B981, "Entrées/mois", formatAmount(f.tresorerie->entrees)},
                    {"arrow_upward", 0xFFF43F5E, "Sorties/mois", formatAmount(f.tresorerie->sorties)}}});
    }
    if (fl.fournisseurs && f.fournisseurs) {
        push(out, {"Fournisseurs", "local_shipping_outlined", 0xFFF97316,
                   {{"check_circle_outline", 0xFF10B981, "Fournisseurs actifs", count(f.fournisseurs->actifs)},
                    {"category_outlined", 0xFFF97316, "Catégories", count(f.fournisseurs->categories)}}});
    }
    if (fl.personnel && f.personnel) {
        push(out, {"Personnel", "badge_outlined", 0xFFEC4899,
                   {{"groups", 0xFFEC4899, "Effectif actif", count(f.personnel->actifs)},
                    {"beach_access", 0xFFF59E0B, "Congés en cours", count(f.personnel->conges)}}});
    }
    if (fl.pointage && f.pointage) {
        push(out, {"Pointage", "fingerprint", 0xFF10B981,
                   {{"how_to_reg", 0xFF10B981, "Présents", count(f.pointage->presents)},
                    {"person_off", 0xFFF43F5E, "Absents", count(f.pointage->absents)},
                    {"schedule", 0xFFF59E0B, "En retard", count(f.pointage->retards)}}});
    }
    // The flag comes from the crm_clients right, so a point-of-sale user who holds it sees this
    // row below the sales cards.
    if (fl.clients && f.clients) {
        push(out, {"Clients", "contacts_outlined", 0xFF6366F1,
                   {{"people", 0xFF6366F1, "Total", count(f.clients->total)},
                    {"person", 0xFF10B981, "Actifs", count(f.clients->actifs)}}});
    }
    return out;
}

}  // namespace tavrin::home
