// The sales figures of a period read from the summaries kept as the sales are
// written: a few rows per day (hours and statuses) and per month (sellers,
// clients, articles), the partial days and months at the period's edges read
// from the documents and folded in by the same rules. Amounts are summed in
// the summaries' integer units, so the figures are the documents' own.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <unordered_map>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_database_summaries.h"
#include "features/analytiques/services/analytics_kpi_keyed.h"
#include "features/analytiques/services/analytics_kpi_rules.h"
#include "features/ventes/models/lignes_totaux.h"
#include "platform/number_format.h"
#include "platform/sqlite.h"

namespace tavrin::analytiques {

namespace {

// The three classes the figures tell apart. A sale in the third still counts among all sales, the
// divisor of the cancellation rate, but adds to no amount.
enum class KsumStatut { payee, annulee, autre };

// For the text stored in a summary row; the overload below does the same for a sale read from the
// documents. Both must class a status alike, or a sale taken out of a bucket would leave a
// different figure from the one it was added to.
KsumStatut ksumStatut(const std::string& text) {
    return text == "payee" ? KsumStatut::payee : text == "annulee" ? KsumStatut::annulee : KsumStatut::autre;
}

KsumStatut ksumStatut(ventes::StatutVente s) {
    return s == ventes::StatutVente::payee ? KsumStatut::payee
           : s == ventes::StatutVente::annulee ? KsumStatut::annulee
                                                : KsumStatut::autre;
}

// Turns summed integer units back into an amount, or a quantity for the articles. Units are added
// as integers and converted once at the end, so the order of the rows cannot change the result.
double ksumAmount(std::int64_t units) { return static_cast<double>(units) / summaries::kSummaryUnits; }

// What the day-level figures of one window hold.
struct KsumDays {
    // Signed, because a day's part outside the period is subtracted after its whole bucket has
    // been added.
    std::int64_t payees = 0, annulees = 0, toutes = 0, lignesPayees = 0;
    std::int64_t caUnits = 0, margeUnits = 0, htUnits = 0, annuleesUnits = 0;
    double ca = 0, marge = 0, ht = 0, annuleesMontant = 0;  // edge rows, read as doubles
    // Each day keeps the summary's units first and the edge rows' amount second; the two are
    // joined when the evolution is built.
    std::unordered_map<std::int64_t, std::pair<std::int64_t, double>> caParJour;  // civil day
    std::array<std::int64_t, 24> parHeure{};

    double totalCA() const { return ksumAmount(caUnits) + ca; }
};

// The sums in units come from the summaries, the doubles from sales read one by one. The number of
// lines tells whether the article was sold in the period at all.
struct KsumArticle {
    std::int64_t brutUnits = 0, netUnits = 0, quantiteUnits = 0, lignes = 0;
    double brut = 0, net = 0, quantite = 0;
    std::string nom;
};

struct KsumClient {
    std::int64_t caUnits = 0;
    double ca = 0;
    std::int64_t nbVentes = 0;
    std::string nom;
};

// What the month-level figures of the period hold, keys in the order met
// newest first.
struct KsumMonths {
    kpi::KpiKeyed<std::string, std::pair<std::int64_t, double>> caVendeur;
    // Every place that touches a seller's turnover touches the paid count with the same key, so
    // both lists hold the same sellers in the same order. The figures by seller are later paired
    // by index and depend on it.
    kpi::KpiKeyed<std::string, std::int64_t> nbVendeur, annulVendeur;
    kpi::KpiKeyed<std::string, KsumClient> clients;
    // Kept apart from the named clients, since a sale may carry an id without a name or a name
    // without an id. The number of unique clients and their mean amount come from here, the
    // ranking from the named ones.
    std::unordered_map<std::string, std::int64_t> clientIds;  // paid sales per client id
    std::int64_t caClientsIdUnits = 0;
    double caClientsId = 0;
    kpi::KpiKeyed<std::string, KsumArticle> articles;
};

// Splits the number into its date parts: 20250330 gives 2025, 3 and 30. The resulting civil day
// goes up by one per calendar day, which lets the evolution step through the days.
std::int64_t ksumCivilDay(std::int64_t yyyymmdd) {
    return kpi::kpiCivilDayOf(static_cast<int>(yyyymmdd / 10000), static_cast<int>(yyyymmdd / 100 % 100),
                              static_cast<int>(yyyymmdd % 100));
}

// Adds (sign 1) or takes out (sign -1, a day's part outside the period) one sale.
void ksumFoldDay(KsumDays& out, const VenteWindowRow& v, kpi::KpiLocalClock& clock, const KpiCatalogue& catalogue,
                 int sign = 1) {
    // Counted before the status is looked at, so drafts and other unpaid sales enter the
    // cancellation rate's divisor.
    out.toutes += sign;
    // The sign is already in this amount, so the sums below add it as it is; the counts and the
    // lines' amounts must apply the sign themselves.
    const double m = kpi::montant(v) * sign;
    switch (ksumStatut(v.statut)) {
        case KsumStatut::payee: {
            out.payees += sign;
            out.lignesPayees += static_cast<std::int64_t>(v.lignes.size()) * sign;
            out.ca += m;
            // One amount per line, in line order, so the same index serves the line and its amount
            // without tax.
            const auto hts = kpi::montantsHTLignes(v);
            for (std::size_t i = 0; i < v.lignes.size(); ++i) {
                out.ht += hts[i] * sign;
                out.marge += (hts[i] - kpi::coutLigne(v.lignes[i], catalogue)) * sign;
            }
            // The day and hour are local, as the summary's buckets must be for a subtraction to
            // land on the entry it was added to. The hour indexes the 24 slots directly and has to
            // lie between 0 and 23.
            const auto& parts = clock.of(v.date);
            out.caParJour[parts.civilDay].second += m;
            out.parHeure[static_cast<std::size_t>(parts.hour)] += sign;
            break;
        }
        case KsumStatut::annulee:
            out.annulees += sign;
            out.annuleesMontant += m;
            break;
        case KsumStatut::autre: break;
    }
}

// Adds (sign 1) or takes out (sign -1, a month's part outside the period) one sale.
void ksumFoldMonth(KsumMonths& out, const VenteWindowRow& v, int sign) {
    const double m = kpi::montant(v) * sign;
    const KsumStatut st = ksumStatut(v.statut);
    if (st == KsumStatut::payee) {
        out.caVendeur.at(v.createdByName).second += m;
        out.nbVendeur.at(v.createdByName) += sign;
        // The client is credited with its own share, the seller above with the whole sale. For a
        // sale of 10 000 of which a payer organisation covers 8 000, the seller gets 10 000 and
        // the client 2 000.
        const double partClient = v.partClient() * sign;
        if (v.clientNom) {
            // The id when there is one, else the name. The summary reader builds the same key; a
            // different choice here would subtract from another client's entry.
            auto& c = out.clients.at(v.clientId ? *v.clientId : *v.clientNom);
            c.ca += partClient;
            c.nbVentes += sign;
            // A sale being taken out lies outside the period and must not rename the client.
            if (sign > 0) c.nom = *v.clientNom;
        }
        if (v.clientId) {
            out.clientIds[*v.clientId] += sign;
            out.caClientsId += partClient;
        }
        for (const auto& l : v.lignes) {
            // The net in whole francs, as the sale counted its line; the gross
            // stays price times quantity, as the stored summaries keep it.
            auto& a = out.articles.at(l.articleId);
            a.brut += l.prixUnitaireHT * l.quantite * sign;
            a.net += l.montantHT() * sign;
            a.quantite += l.quantite * sign;
            // Counts lines, not sales: an article on two lines of one sale adds two. It must match
            // the count kept in the article summary, because a total of zero drops the article.
            a.lignes += sign;
            if (sign > 0) a.nom = l.articleNom;
        }
    } else if (st == KsumStatut::annulee) {
        out.annulVendeur.at(v.createdByName) += sign;
    }
}

// The day-level buckets of [firstDay, lastDay] (yyyymmdd).
void ksumReadDays(store::Store& db, std::int64_t firstDay, std::int64_t lastDay, KsumDays& out) {
    // Adds to what is already there, so the caller can read the whole days first and then single
    // edge days into the same figures. Both bounds are included.
    db.withReadConnection([&](SqliteConnection& c) {
        auto& st = c.prepare("SELECT \"day\", \"hour\", \"statut\", \"montant\", \"marge\", \"lignes\", \"n\", "
                             "\"montantHT\" FROM " +
                             quoteIdentifier(summaries::kSalesByHour) + " WHERE \"day\" BETWEEN ? AND ?");
        st.bind(1, firstDay);
        st.bind(2, lastDay);
        while (st.step()) {
            const std::int64_t n = st.columnInt(6), montant = st.columnInt(3);
            out.toutes += n;
            switch (ksumStatut(st.columnText(2))) {
                case KsumStatut::payee: {
                    out.payees += n;
                    out.caUnits += montant;
                    out.margeUnits += st.columnInt(4);
                    out.htUnits += st.columnInt(7);
                    out.lignesPayees += st.columnInt(5);
                    // A day has a row for each hour and status, hence the addition rather than an
                    // assignment.
                    out.caParJour[ksumCivilDay(st.columnInt(0))].first += montant;
                    const std::int64_t h = st.columnInt(1);
                    // A row whose hour is out of range still counts in the totals above, but has
                    // no slot in the hourly figures.
                    if (h >= 0 && h < 24) out.parHeure[static_cast<std::size_t>(h)] += n;
                    break;
                }
                case KsumStatut::annulee:
                    out.annulees += n;
                    out.annuleesUnits += montant;
                    break;
                case KsumStatut::autre: break;
            }
        }
        // Ends the read: a stepped SQLite statement left without a reset can hold its read
        // transaction open.
        st.reset();
    });
}

// The month-level buckets of [firstMonth, lastMonth] (yyyymm), newest first.
void ksumReadMonths(store::Store& db, std::int64_t firstMonth, std::int64_t lastMonth, KsumMonths& out) {
    db.withReadConnection([&](SqliteConnection& c) {
        // The newest month comes first because keys keep the order in which they are met, and the
        // stable sorts of the rankings keep that order between equal amounts.
        auto& sellers = c.prepare("SELECT \"statut\", \"vendeur\", \"montant\", \"n\" FROM " +
                                  quoteIdentifier(summaries::kSalesBySeller) +
                                  " WHERE \"month\" BETWEEN ? AND ? ORDER BY \"month\" DESC");
        sellers.bind(1, firstMonth);
        sellers.bind(2, lastMonth);
        while (sellers.step()) {
            const KsumStatut st = ksumStatut(sellers.columnText(0));
            const std::string vendeur = sellers.columnText(1);
            if (st == KsumStatut::payee) {
                out.caVendeur.at(vendeur).first += sellers.columnInt(2);
                out.nbVendeur.at(vendeur) += sellers.columnInt(3);
            } else if (st == KsumStatut::annulee) {
                out.annulVendeur.at(vendeur) += sellers.columnInt(3);
            }
        }
        sellers.reset();
        auto& clients = c.prepare("SELECT \"hasId\", \"clientId\", \"hasNom\", \"clientNom\", \"montant\", \"n\" FROM " +
                                  quoteIdentifier(summaries::kSalesByClient) +
                                  " WHERE \"month\" BETWEEN ? AND ? ORDER BY \"month\" DESC");
        clients.bind(1, firstMonth);
        clients.bind(2, lastMonth);
        while (clients.step()) {
            const bool hasId = clients.columnInt(0) != 0, hasNom = clients.columnInt(2) != 0;
            const std::string id = clients.columnText(1), nom = clients.columnText(3);
            const std::int64_t montant = clients.columnInt(4), n = clients.columnInt(5);
            if (hasNom) {
                // Same key as for a sale folded in from the documents: the id if present, else the
                // name.
                auto& cl = out.clients.at(hasId ? id : nom);
                cl.caUnits += montant;
                cl.nbVentes += n;
                cl.nom = nom;
            }
            if (hasId) {
                out.clientIds[id] += n;
                out.caClientsIdUnits += montant;
            }
        }
        clients.reset();
        // Paid rows are selected in the query itself, so no status is tested in the loop, unlike
        // for the sellers.
        auto& articles = c.prepare("SELECT \"articleId\", \"articleNom\", \"brut\", \"net\", \"quantite\", \"n\" FROM " +
                                   quoteIdentifier(summaries::kSalesByArticle) +
                                   " WHERE \"month\" BETWEEN ? AND ? AND \"statut\" = 'payee' ORDER BY \"month\" DESC");
        articles.bind(1, firstMonth);
        articles.bind(2, lastMonth);
        while (articles.step()) {
            auto& a = out.articles.at(articles.columnText(0));
            a.nom = articles.columnText(1);
            a.brutUnits += articles.columnInt(2);
            a.netUnits += articles.columnInt(3);
            a.quantiteUnits += articles.columnInt(4);
            a.lignes += articles.columnInt(5);
        }
        articles.reset();
    });
}

}  // namespace

// All four summaries must be ready, since the read below uses each of them without checking again.
// Without an open database the answer is no.
bool AnalyticsKpiService::salesSummariesReady() const {
    if (!db_.hasDatabase()) return false;
    auto& db = db_.isar();
    for (const char* s : {summaries::kSalesByHour, summaries::kSalesBySeller, summaries::kSalesByClient,
                          summaries::kSalesByArticle})
        if (!summaries::isReady(db, s)) return false;
    return true;
}

// Fills the sales figures of the indicators and returns the turnover of the preceding period. The
// summaries must be ready beforehand. Day-level buckets give totals, hours and evolution;
// month-level ones give sellers, clients and articles. Figures that need sessions, leads or quotes
// are left untouched.
double AnalyticsKpiService::salesFromSummaries(AnalyticsIndicateurs& r, const DateTime& debut, const DateTime& fin,
                                               const KpiCatalogue& catalogue) const {
    auto& db = db_.isar();
    // Day-level figures of a window: its whole days from the summary, its
    // partial edge days from the documents.
    // A day covered in part is its part inside read from the documents or,
    // when that part is the larger (a period ending at 23:59:59), the day's
    // buckets less the part outside.
    const auto shifted = [](const DateTime& t, std::int64_t us) {
        return DateTime::fromMicrosecondsSinceEpoch(t.microsecondsSinceEpoch() + us);
    };
    // Also used for the two comparison periods further down, so their turnover follows exactly the
    // same rules as the period's own.
    const auto days = [&](const DateTime& a, const DateTime& b) {
        KsumDays out;
        const auto split = summaries::splitPeriod(a, b);
        if (split.hasWholeDays) ksumReadDays(db, split.firstDay, split.lastDay, out);
        kpi::KpiLocalClock clock;
        // Edges include both ends. Each is cut at local midnights, in case it reaches over more
        // than one day.
        for (const auto& [ea, eb] : split.edges)
            for (DateTime from = ea; !(eb < from);) {
                const std::int64_t day = summaries::localDay(from);
                const DateTime ds = summaries::startOfLocalDay(day);
                // The next day is found on the calendar, not by adding 24 hours, so days of 23 or
                // 25 hours at the clock changes keep their true bounds.
                const DateTime next = summaries::startOfLocalDay(summaries::nextLocalDay(day));
                const DateTime de = shifted(next, -1);
                const DateTime to = eb < next ? eb : de;
                // Takes whichever side has less time to read. A period ending at 10:00 has 10
                // hours inside and nearly 14 outside, so the inside is read. One ending at
                // 23:59:59 has less than a second outside, so the bucket is used and that last
                // fraction is taken out. A tie reads the inside.
                if (to - from <= (from - ds) + (de - to)) {
                    for (const auto& v : readVentes(from, to)) ksumFoldDay(out, v, clock, catalogue);
                } else {
                    ksumReadDays(db, day, day, out);
                    // Skipped when the part starts at midnight: the range would otherwise end
                    // before it begins. The test on the day's end below does the same for the
                    // other side.
                    if (ds < from)
                        for (const auto& v : readVentes(ds, shifted(from, -1))) ksumFoldDay(out, v, clock, catalogue, -1);
                    if (to < de)
                        for (const auto& v : readVentes(shifted(to, 1), de)) ksumFoldDay(out, v, clock, catalogue, -1);
                }
                from = next;
            }
        return out;
    };
    const KsumDays period = days(debut, fin);

    // Month-level figures, the newest month first. A month the period covers
    // in part is its part inside read from the documents or, when that part
    // is the larger (a period ending at 23:59:59), the month's buckets less
    // the part outside.
    const auto monthOf = [](const DateTime& t) { return summaries::localDay(t) / 100; };
    const auto monthStart = [](std::int64_t month) {
        return DateTime::local(static_cast<int>(month / 100), static_cast<int>(month % 100), 1);
    };
    // 202509 gives 202510, and 202512 gives 202601.
    const auto monthAfter = [](std::int64_t month) { return month % 100 == 12 ? (month / 100 + 1) * 100 + 1 : month + 1; };
    const auto justBefore = [](const DateTime& t) { return DateTime::fromMicrosecondsSinceEpoch(t.microsecondsSinceEpoch() - 1); };
    const auto justAfter = [](const DateTime& t) { return DateTime::fromMicrosecondsSinceEpoch(t.microsecondsSinceEpoch() + 1); };
    // Here the split's first and last day hold months as yyyymm, which is why they are compared
    // with the keys of the partial months and passed on as months.
    const auto monthSplit = summaries::splitPeriodByMonth(debut, fin);
    // (month, inside part) of the partial months.
    std::map<std::int64_t, std::pair<DateTime, DateTime>, std::greater<>> partial;
    for (const auto& [ea, eb] : monthSplit.edges)
        for (DateTime a = ea; !(eb < a);) {
            const std::int64_t m = monthOf(a);
            const DateTime next = monthStart(monthAfter(m));
            const DateTime b = eb < next ? eb : justBefore(next);
            // One range per month: a second range for a month already present would be ignored, so
            // a month's inside part has to come as one piece.
            partial.emplace(m, std::pair(a, b));
            a = next;
        }
    KsumMonths months;
    const auto partialMonth = [&](std::int64_t m, const DateTime& a, const DateTime& b) {
        const DateTime ms = monthStart(m), me = justBefore(monthStart(monthAfter(m)));
        // The same choice as for days, on a larger scale. From 25 to 30 September, 6 days lie
        // inside and 24 outside, so the inside is read; from 1 to 25 September the bucket is used,
        // less the last 5 days.
        const auto inside = b - a;
        const auto outside = (a - ms) + (me - b);
        if (inside <= outside) {
            for (const auto& v : readVentes(a, b)) ksumFoldMonth(months, v, 1);
            return;
        }
        ksumReadMonths(db, m, m, months);
        if (ms < a)
            for (const auto& v : readVentes(ms, justBefore(a))) ksumFoldMonth(months, v, -1);
        if (b < me)
            for (const auto& v : readVentes(justAfter(b), me)) ksumFoldMonth(months, v, -1);
    };
    // The partial months run from newest to oldest. Those after the last whole month go first,
    // then the whole months, then the older ones. From mid-January to mid-April the order is
    // April, March, February, January. With no whole month, the first loop takes them all.
    auto p = partial.begin();
    for (; p != partial.end() && (!monthSplit.hasWholeDays || p->first > monthSplit.lastDay); ++p)
        partialMonth(p->first, p->second.first, p->second.second);
    if (monthSplit.hasWholeDays) ksumReadMonths(db, monthSplit.firstDay, monthSplit.lastDay, months);
    for (; p != partial.end(); ++p) partialMonth(p->first, p->second.first, p->second.second);

    const auto [dp, fp] = periodePrecedente(debut, fin);
    const auto [d7, f7] = semainePrecedente(debut, fin);
    const double caPrecedent = days(dp, fp).totalCA();
    const double caSemaine = days(d7, f7).totalCA();

    r.nombreVentes = period.payees;
    r.totalCA = period.totalCA();
    r.caComparaisonSemaines = kpi::caComparaisonSemaines(r.totalCA, caSemaine);
    r.caCroissance = kpi::caCroissance(r.totalCA, caPrecedent);
    r.mrr = kpi::mrr(r.totalCA, debut, fin);
    const std::int64_t jours = kpi::nombreJours(debut, fin);
    // A period whose end lies well before its start can give zero days or fewer, and the rate is
    // then zero.
    r.nombreVentesParJour = jours <= 0 ? 0.0 : static_cast<double>(r.nombreVentes) / static_cast<double>(jours);
    r.lignesMoyenParVente =
        r.nombreVentes == 0 ? 0.0 : static_cast<double>(period.lignesPayees) / static_cast<double>(r.nombreVentes);
    r.margeBrute = ksumAmount(period.margeUnits) + period.marge;
    r.tauxMargeBrute = kpi::tauxMargeBrute(ksumAmount(period.htUnits) + period.ht, r.margeBrute);
    r.nombreAnnulations = period.annulees;
    r.montantAnnulations = ksumAmount(period.annuleesUnits) + period.annuleesMontant;
    r.tauxAnnulation = period.toutes == 0 ? 0.0
                                          : static_cast<double>(period.annulees) / static_cast<double>(period.toutes) * 100;
    r.stats.ca = r.totalCA;
    r.stats.nbVentes = r.nombreVentes;
    r.stats.nbAnnulations = r.nombreAnnulations;
    r.stats.ticketMoyen = r.nombreVentes >= 1 ? r.totalCA / static_cast<double>(r.nombreVentes) : 0.0;

    r.ventesParHeure.clear();
    for (int h = 0; h < 24; ++h) r.ventesParHeure.emplace_back(h, period.parHeure[static_cast<std::size_t>(h)]);
    {
        // Every calendar day of the period, stepped on the calendar.
        std::map<std::int64_t, double> parJour;
        for (const auto& [d, ca] : period.caParJour) parJour[d] += ksumAmount(ca.first) + ca.second;
        const std::int64_t first = kpi::kpiCivilDay(debut.toLocal()), last = kpi::kpiCivilDay(fin.toLocal());
        // Gives a day without sales an entry of zero; a day already present keeps its amount. The
        // map's order makes the evolution chronological.
        for (std::int64_t d = first; d <= last; ++d) parJour.try_emplace(d, 0.0);
        r.caEvolution.clear();
        r.caEvolution.reserve(parJour.size());
        for (const auto& [d, ca] : parJour) r.caEvolution.push_back({.ca = ca, .date = kpi::kpiLocalMidnight(d)});
    }

    // Keys whose every sale lay outside the period go.
    r.caByPersonnel.clear();
    r.nbVentesByPersonnel.clear();
    {
        auto ca = months.caVendeur.take();
        auto nb = months.nbVendeur.take();  // the same keys in the same order
        for (std::size_t i = 0; i < ca.size() && i < nb.size(); ++i) {
            // The integer count decides, not the amount: adding and subtracting doubles may leave
            // a tiny residue, while a seller with sales that sum to zero must stay.
            if (nb[i].second == 0) continue;
            r.caByPersonnel.emplace_back(ca[i].first, ksumAmount(ca[i].second.first) + ca[i].second.second);
            r.nbVentesByPersonnel.push_back(nb[i]);
        }
    }
    // Computed after the empty sellers are dropped, so no mean is made from a count of zero.
    r.caMoyenByPersonnel = kpi::caMoyenByPersonnel(r.caByPersonnel, r.nbVentesByPersonnel);
    r.annulationsParAgent.clear();
    for (auto& e : months.annulVendeur.take())
        if (e.second != 0) r.annulationsParAgent.push_back(std::move(e));

    r.topClients.clear();
    for (auto& [key, c] : months.clients.take())
        if (c.nbVentes != 0)
            r.topClients.push_back({.ca = ksumAmount(c.caUnits) + c.ca, .nbVentes = c.nbVentes, .nom = std::move(c.nom)});
    std::stable_sort(r.topClients.begin(), r.topClients.end(),
                     [](const TopClient& a, const TopClient& b) { return a.ca > b.ca; });
    r.tauxFidelite = kpi::tauxFidelite(r.topClients);
    r.clientSegmentation = kpi::clientSegmentation(r.topClients);
    // An id whose sales were all taken out again remains in the map with a count of zero and is
    // not a client of the period.
    r.nombreClientsUniques = std::count_if(months.clientIds.begin(), months.clientIds.end(),
                                           [](const auto& e) { return e.second != 0; });
    r.montantMoyenParClient = r.nombreClientsUniques == 0 ? 0.0
                                                          : (ksumAmount(months.caClientsIdUnits) + months.caClientsId) /
                                                                static_cast<double>(r.nombreClientsUniques);

    // Articles: the ranking, and the gross amount by the category each
    // article has now.
    std::unordered_map<std::string, std::optional<std::string>> categorieOf;
    for (const auto& [id, categorieId] : catalogue.articleCategories) categorieOf.emplace(id, categorieId);
    std::unordered_map<std::string, std::string> nomOf;
    for (const auto& [id, nom] : catalogue.categoryNames) nomOf.emplace(id, nom);
    kpi::KpiKeyed<std::string, double> parCategorie;
    r.topArticles.clear();
    for (auto& [id, a] : months.articles.take()) {
        if (a.lignes == 0) continue;
        const auto article = categorieOf.find(id);
        // An article no longer in the catalogue falls under the id "autres", which is still looked
        // up among the category names. An article with no category, or with one whose name is not
        // found, ends under "Autres" as well.
        const std::optional<std::string> categorieId =
            article == categorieOf.end() ? std::optional<std::string>("autres") : article->second;
        const auto nom = categorieId ? nomOf.find(*categorieId) : nomOf.end();
        // Added by name, so categories sharing a name share one total. This is the gross amount,
        // while the ranking below uses the net after discounts.
        parCategorie.at(nom == nomOf.end() ? std::string("Autres") : nom->second) += ksumAmount(a.brutUnits) + a.brut;
        // Rounding the quantity to three decimals removes the residue that adding and subtracting
        // fractional quantities can leave.
        r.topArticles.push_back({.ca = ksumAmount(a.netUnits) + a.net, .id = id, .nom = std::move(a.nom),
                                 .quantite = roundDecimals(ksumAmount(a.quantiteUnits) + a.quantite, 3)});
    }
    r.caByCategory = parCategorie.take();
    std::stable_sort(r.topArticles.begin(), r.topArticles.end(),
                     [](const TopArticle& a, const TopArticle& b) { return a.ca > b.ca; });
    return caPrecedent;
}

}  // namespace tavrin::analytiques
