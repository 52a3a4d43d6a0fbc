/*
 * Computes the analytics figures of a period and carries them between machines. The single-figure
 * getters read their rows through db_ and hand them to a rule in kpi::, while indicateurs() fills
 * the whole set at once: it starts the reads together, cuts the sale rows into three windows, runs
 * the rules in four groups and adds the invoiced turnover last. A machine without a database sends
 * the period as an operation instead; the handlers registered at the end check the right, run the
 * same service on the database they are given and answer in JSON. Cutting windows relies on sale
 * rows being newest first, so the reads and the merges have to keep that order.
 */
#include "features/analytiques/services/analytics_kpi_service.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <span>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "features/analytiques/services/analytics_kpi_keyed.h"
#include "features/analytiques/services/analytics_kpi_lan.h"
#include "features/analytiques/services/analytics_kpi_rules.h"
#include "features/crm/leads/models/lead.h"
#include "features/facturation/models/facture.h"
#include "features/users/services/lan_operation_acteur.h"
#include "platform/log.h"

namespace tavrin::analytiques {

namespace {

using std::chrono::hours;
using std::chrono::seconds;

// Below this span a window is read in one go: splitting costs more than it gives.
constexpr auto kKpiSplitSpan = hours(24 * 14);
// The number of date ranges a long read is cut into, and so the number of threads one readVentes()
// call starts. indicateurs() can have two such reads running at once, next to its six other reads.
constexpr int kKpiReadParts = 8;

// The sales of [a, b] inside rows read newest first over a wider range: a
// contiguous run, in the same order as a read of [a, b] alone.
std::span<const VenteWindowRow> kpiSlice(const std::vector<VenteWindowRow>& rows, const DateTime& a,
                                         const DateTime& b) {
    // Both bounds are included. With dates 9, 7, 5, 3 and the window [4, 7], the first search
    // stops at 7 and the second at 3, which gives 7 and 5. Both are binary searches, so rows in
    // any other order would give a wrong run without an error. The result is a view: the vector
    // must outlive it and must not grow meanwhile. A window without sales gives an empty span.
    const auto first = std::partition_point(rows.begin(), rows.end(), [&](const VenteWindowRow& r) { return r.date > b; });
    const auto last = std::partition_point(first, rows.end(), [&](const VenteWindowRow& r) { return r.date >= a; });
    return {first, last};
}

// T is named at each call because it cannot be deduced from a lambda passed as a std::function.
// The work usually captures locals by reference, so those locals have to be declared before the
// future that uses them.
template <class T>
std::future<T> kpiStart(bool parallel, std::function<T()> fn) {
    // A deferred task runs on the calling thread, at the first wait() or get(), and does not run
    // at all if neither is called. An async one starts at once, and its future's destructor blocks
    // until it ends, so a caller leaving by an exception does not destroy locals the task still
    // uses.
    return std::async(parallel ? std::launch::async : std::launch::deferred, std::move(fn));
}

}  // namespace

// Built on first use and bound to the shared database service. The LAN handlers do not go through
// it: they build a service of their own on the database handed to them.
AnalyticsKpiService& AnalyticsKpiService::instance() {
    static AnalyticsKpiService service(IsarDatabaseService::instance());
    return service;
}

// Keeps a reference only, so the database service must outlive this object and any read it has
// started.
AnalyticsKpiService::AnalyticsKpiService(IsarDatabaseService& db) : db_(db) {}

// Also picks the launch mode of the grouped reads and rules: when false they are deferred and run
// one after the other on the calling thread, with the same results.
bool AnalyticsKpiService::parallel() const {
    // The local file takes readers on several threads; a client machine's
    // lists are already in memory and gain nothing from it.
    return db_.hasDatabase();
}

// For 10 March 00:00:00 to 23:59:59 the length is 23:59:59, so the result is 9 March 00:00:00 to
// 23:59:59. The second taken from both ends keeps the two windows from sharing an instant.
std::pair<DateTime, DateTime> AnalyticsKpiService::periodePrecedente(const DateTime& debut, const DateTime& fin) {
    // The window of equal length that ends just before debut, so that a
    // one-day period compares with the day before.
    return {debut - (fin - debut) - seconds(1), debut - seconds(1)};
}

// Moves both ends by 168 hours and keeps the length. For a period longer than a week the result
// overlaps the period itself: 1 to 30 April is compared with 25 March to 23 April, and sales in
// the shared days count on both sides.
std::pair<DateTime, DateTime> AnalyticsKpiService::semainePrecedente(const DateTime& debut, const DateTime& fin) {
    return {debut - hours(24 * 7), fin - hours(24 * 7)};
}

// --- windows ------------------------------------------------------------------------------

namespace {

// A sale whose stored lines cannot be read is left out of every figure,
// rather than counted as a sale of nothing.
std::vector<VenteWindowRow> kpiReadable(std::vector<VenteWindowRow> rows) {
    // The warning is written from inside the predicate, which is applied once to each row, so each
    // sale left out gives one line in the log. In a split read this runs on the reader threads, so
    // log::warning is called from several threads at once.
    std::erase_if(rows, [](const VenteWindowRow& r) {
        if (r.lignesIllisibles) log::warning("Indicateurs : vente " + r.id + " ignorée, lignes illisibles");
        return r.lignesIllisibles;
    });
    return rows;
}

}  // namespace

// Gives the readable sales of [start, end], both ends included, newest first. A reversed range has
// a negative length, falls under the split span and goes through the single read.
std::vector<VenteWindowRow> AnalyticsKpiService::readVentes(const DateTime& start, const DateTime& end) const {
    if (!parallel() || end - start < kKpiSplitSpan) return kpiReadable(db_.readVentesWindow(start, end));
    // Consecutive date ranges, each on a reader of its own; the newest range
    // comes first, so the whole keeps the one read's order (equal dates stay
    // within one range).
    const std::int64_t a = start.microsecondsSinceEpoch(), b = end.microsecondsSinceEpoch();
    // The + 1 makes the parts reach end in spite of the integer division. Over exactly 14 days the
    // division gives 42 hours, so step is 42 hours and 1 µs: the first range is start to start +
    // 42 h, the next begins 1 µs later, and the last is cut off at end. Without it, a remainder of
    // the division would leave the newest instants unread.
    const std::int64_t step = (b - a) / kKpiReadParts + 1;
    std::vector<std::future<std::vector<VenteWindowRow>>> parts;
    // Counts down so that the newest range is pushed first. The results are gathered in push
    // order, whichever reader ends first, and this is what makes the joined rows descend by date.
    for (int i = kKpiReadParts - 1; i >= 0; --i) {
        const std::int64_t lo = a + step * i;
        // Stops 1 µs before the next range begins. As both bounds of a read are included, ending
        // on the next lo would return a sale at that instant twice.
        const std::int64_t hi = std::min(b, lo + step - 1);
        if (lo > b) continue;
        // lo and hi are copied because they belong to one turn of the loop, while the reader may
        // still be running in a later one. Both bounds get the zone flag of start.
        parts.push_back(std::async(std::launch::async, [this, lo, hi, utc = start.isUtc()] {
            return kpiReadable(db_.readVentesWindow(DateTime::fromMicrosecondsSinceEpoch(lo, utc),
                                                    DateTime::fromMicrosecondsSinceEpoch(hi, utc)));
        }));
    }
    // get() passes on a reader's exception. Waiting for all of them first means that no reader is
    // still at work on the database when that happens.
    for (auto& p : parts) p.wait();
    std::vector<std::vector<VenteWindowRow>> read;
    for (auto& p : parts) read.push_back(p.get());
    std::size_t total = 0;
    for (const auto& r : read) total += r.size();
    std::vector<VenteWindowRow> out;
    out.reserve(total);
    // Moves the rows, with their strings and lines, instead of copying them. The reserve above
    // holds the total, so the vector is not reallocated on the way.
    for (auto& r : read) std::move(r.begin(), r.end(), std::back_inserter(out));
    return out;
}

std::vector<VenteWindowRow> AnalyticsKpiService::ventesPeriod(const DateTime& debut, const DateTime& fin) const {
    return readVentes(debut, fin);
}

// Passes the client's name to the database read, so only that client's sales are loaded. This read
// is not split, however long the period, but unreadable sales are dropped here too.
std::vector<VenteWindowRow> AnalyticsKpiService::ventesPeriodDuClient(const DateTime& debut, const DateTime& fin,
                                                                      const std::string& clientNom) const {
    return kpiReadable(db_.readVentesWindow(debut, fin, clientNom));
}

// Copies only the fields the cash desk rules use. A failed read goes up to the caller, unlike the
// lead, prospect and ticket reads below, which turn it into an empty list.
std::vector<KpiSession> AnalyticsKpiService::sessionsPeriod(const DateTime& debut, const DateTime& fin) const {
    std::vector<KpiSession> out;
    for (const auto& s : db_.getSessionsCaisseByDateRange(debut, fin))
        out.push_back({.dateOuverture = s.dateOuverture, .dateFermeture = s.dateFermeture,
                       .caissierNom = s.caissierNom, .fondCaisseInitial = s.fondCaisseInitial,
                       .ecartCaisse = s.ecartCaisse,
                       .totalVentesTTC = s.totalVentesTTC, .nombreVentes = s.nombreVentes,
                       .totalEspeces = s.totalEspeces});
    return out;
}

std::vector<KpiDevis> AnalyticsKpiService::devisPeriod(const DateTime& debut, const DateTime& fin) const {
    std::vector<KpiDevis> out;
    // The quotes module's records: a shop keeps far fewer quotes than sales,
    // so they are read whole and the period's kept, newest first.
    for (const auto& d : db_.getDevis())
        if (!(d.dateDevis < debut) && !(fin < d.dateDevis))
            out.push_back({.dateDevis = d.dateDevis, .statut = d.statut, .createdByName = d.createdByName,
                           .totalTTC = d.totalTTC()});
    // Stable, so quotes of the same date keep the order in which the database gave them and
    // repeated calls list them alike.
    std::stable_sort(out.begin(), out.end(), [](const KpiDevis& a, const KpiDevis& b) { return a.dateDevis > b.dateDevis; });
    return out;
}

// A failed read is logged and gives no leads, so the lead figures are computed on an empty list
// and the rest of the indicators still come out. The caller cannot tell this from a period without
// leads; only the log shows the difference.
std::vector<KpiLead> AnalyticsKpiService::leadsPeriod(const DateTime& debut, const DateTime& fin) const {
    std::vector<KpiLead> out;
    try {
        for (const auto& l : db_.getLeadsByDateRange(debut, fin))
            out.push_back({.dateCreation = l.dateCreation, .statusLabel = std::string(crm::leadStatusLabel(l.status)),
                           .montantEstime = l.montantEstime, .agentNom = l.agentNom});
    } catch (const std::exception& e) {
        log::warning(std::string("Indicateurs : lecture des leads impossible : ") + e.what());
        // Drops what was converted before the failure: a partial list would give figures that look
        // complete.
        out.clear();
    }
    return out;
}

// Same handling of failures as leadsPeriod(). These records feed only the prospect conversion
// rate; the estimated amount and the count by agent are computed from the leads, despite the word
// prospects in their names.
std::vector<KpiProspect> AnalyticsKpiService::prospectsPeriod(const DateTime& debut, const DateTime& fin) const {
    std::vector<KpiProspect> out;
    try {
        for (const auto& p : db_.getProspectsByDateRange(debut, fin))
            out.push_back({.dateCreation = p.dateCreation, .statut = p.statut});
    } catch (const std::exception& e) {
        log::warning(std::string("Indicateurs : lecture des prospects impossible : ") + e.what());
        out.clear();
    }
    return out;
}

// Same handling of failures as leadsPeriod(): a log line and an empty list, never part of the
// tickets.
std::vector<KpiTicket> AnalyticsKpiService::ticketsPeriod(const DateTime& debut, const DateTime& fin) const {
    std::vector<KpiTicket> out;
    try {
        for (const auto& t : db_.getTicketsByDateRange(debut, fin))
            out.push_back({.dateCreation = t.dateCreation, .dateResolution = t.dateResolution, .statut = t.statut,
                           .priorite = t.priorite, .agentNom = t.agentNom});
    } catch (const std::exception& e) {
        log::warning(std::string("Indicateurs : lecture des tickets impossible : ") + e.what());
        out.clear();
    }
    return out;
}

// Gathers what the margin and category rules need beside the sales. It describes the catalogue as
// it stands at the time of the call, whatever the period, so a changed purchase price also changes
// the formula costs used for past periods.
KpiCatalogue AnalyticsKpiService::catalogue() const {
    KpiCatalogue out;
    const auto articles = db_.getArticles();
    for (const auto& a : articles) out.articleCategories.emplace_back(a.id, a.categorieId);
    for (const auto& c : db_.getCategories()) out.categoryNames.emplace_back(c.id, c.nom);
    std::unordered_map<std::string, double> prixAchat;
    // Filled before the formulas are read, since their costs are looked up here. emplace keeps the
    // first price if an id comes twice.
    for (const auto& a : articles) prixAchat.emplace(a.id, a.prixAchat);
    for (const auto& f : db_.getFormules()) {
        // The cost of a formula is the sum of purchase price times quantity over its lines: 2
        // articles at 3.00 and 1 at 1.50 give 7.50. A line whose article is not in the catalogue
        // adds nothing, and a formula without lines costs 0.
        double cout = 0;
        for (const auto& l : f.lignes)
            if (const auto it = prixAchat.find(l.articleId); it != prixAchat.end()) cout += it->second * l.quantite;
        out.coutsFormules.emplace(f.id, cout);
    }
    return out;
}

// --- sales --------------------------------------------------------------------------------

std::int64_t AnalyticsKpiService::getNombreVentesForPeriod(const DateTime& debut, const DateTime& fin) const {
    return kpi::nombreVentes(ventesPeriod(debut, fin));
}

// Reads the sales and the invoices one after the other. Callers that compare two periods run two
// of these calls side by side when the database allows it.
double AnalyticsKpiService::getTotalCAForPeriod(const DateTime& debut, const DateTime& fin) const {
    // The turnover: the paid sales and what was invoiced without a sale, so
    // that its trend, the weekly comparison and the estimated monthly
    // revenue count what the tile and the home count.
    return kpi::totalCA(ventesPeriod(debut, fin)) + caFacturesPropres(debut, fin);
}

KpiMap<std::string, double> AnalyticsKpiService::getCAComparaisonSemainesForPeriod(const DateTime& debut,
                                                                                   const DateTime& fin) const {
    const auto [d7, f7] = semainePrecedente(debut, fin);
    // The bindings are copied into the second lambda by name. Both calls include the invoices, so
    // the two sides of the comparison are measured the same way.
    const auto [actuelle, precedente] = kpiWaitBoth<double, double>(
        [&] { return getTotalCAForPeriod(debut, fin); }, [&, d7 = d7, f7 = f7] { return getTotalCAForPeriod(d7, f7); }, parallel());
    return kpi::caComparaisonSemaines(actuelle, precedente);
}

// Compares with the window of equal length just before the period, whereas
// getCAComparaisonSemainesForPeriod() goes back seven days whatever the length.
double AnalyticsKpiService::getCACroissanceForPeriod(const DateTime& debut, const DateTime& fin) const {
    const auto [dp, fp] = periodePrecedente(debut, fin);
    const auto [actuel, precedent] = kpiWaitBoth<double, double>(
        [&] { return getTotalCAForPeriod(debut, fin); }, [&, dp = dp, fp = fp] { return getTotalCAForPeriod(dp, fp); }, parallel());
    return kpi::caCroissance(actuel, precedent);
}

double AnalyticsKpiService::getMRREstime(const DateTime& debut, const DateTime& fin) const {
    return kpi::mrr(getTotalCAForPeriod(debut, fin), debut, fin);
}

double AnalyticsKpiService::getNombreVentesByDayForPeriod(const DateTime& debut, const DateTime& fin) const {
    return kpi::nombreVentesParJour(ventesPeriod(debut, fin), debut, fin);
}

KpiMap<int, std::int64_t> AnalyticsKpiService::getVentesParHeureForPeriod(const DateTime& debut,
                                                                          const DateTime& fin) const {
    return kpi::ventesParHeure(ventesPeriod(debut, fin));
}

double AnalyticsKpiService::getNombreLignesMoyenParVenteForPeriod(const DateTime& debut, const DateTime& fin) const {
    return kpi::lignesMoyenParVente(ventesPeriod(debut, fin));
}

double AnalyticsKpiService::getMargeBruteForPeriod(const DateTime& debut, const DateTime& fin) const {
    return kpi::margeBrute(ventesPeriod(debut, fin), catalogue());
}

double AnalyticsKpiService::getTauxMargeBruteForPeriod(const DateTime& debut, const DateTime& fin) const {
    // One read serves both the turnover before tax and the margin, so the rate is taken over the
    // same sales even if one is recorded meanwhile.
    const auto ventes = ventesPeriod(debut, fin);
    return kpi::tauxMargeBrute(kpi::totalHT(ventes), kpi::margeBrute(ventes, catalogue()));
}

KpiMap<std::string, double> AnalyticsKpiService::getCAByCategoryForPeriod(const DateTime& debut,
                                                                          const DateTime& fin) const {
    const auto ventes = ventesPeriod(debut, fin);
    return kpi::caByCategory(ventes, catalogue());
}

std::vector<TopArticle> AnalyticsKpiService::getTopArticlesForPeriod(const DateTime& debut, const DateTime& fin) const {
    return kpi::topArticles(ventesPeriod(debut, fin));
}

std::vector<CAJour> AnalyticsKpiService::getCAEvolutionForPeriod(const DateTime& debut, const DateTime& fin) const {
    auto out = kpi::caEvolution(ventesPeriod(debut, fin), debut, fin);
    // Comes after the curve is built, because the invoices are added to the days already in it and
    // create none.
    ajouterFacturesPropresParJour(out, debut, fin);
    return out;
}

std::int64_t AnalyticsKpiService::getNombreAnnulationsForPeriod(const DateTime& debut, const DateTime& fin) const {
    return kpi::nombreAnnulations(ventesPeriod(debut, fin));
}

double AnalyticsKpiService::getMontantAnnulationsForPeriod(const DateTime& debut, const DateTime& fin) const {
    return kpi::montantAnnulations(ventesPeriod(debut, fin));
}

double AnalyticsKpiService::getTauxAnnulationForPeriod(const DateTime& debut, const DateTime& fin) const {
    return kpi::tauxAnnulation(ventesPeriod(debut, fin));
}

StatsGlobal AnalyticsKpiService::getStatsGlobalForPeriod(const DateTime& debut, const DateTime& fin) const {
    const auto [ventes, sessions] = kpiWaitBoth<std::vector<VenteWindowRow>, std::vector<KpiSession>>(
        [&] { return ventesPeriod(debut, fin); }, [&] { return sessionsPeriod(debut, fin); }, parallel());
    StatsGlobal out = kpi::statsGlobal(ventes, sessions);
    // Only the turnover takes the invoices. The average ticket and the number of sales in the same
    // struct stay those of the sales, so ca divided by nbVentes need not give ticketMoyen.
    out.ca += caFacturesPropres(debut, fin);
    return out;
}

// --- cash desk and staff ----------------------------------------------------------------------

double AnalyticsKpiService::getTauxUtilisationCaisseForPeriod(const DateTime& debut, const DateTime& fin) const {
    // The sessions come first in the pair, the number of sales second, while the rule below takes
    // them the other way round.
    const auto [sessions, ventes] = kpiWaitBoth<std::vector<KpiSession>, std::int64_t>(
        [&] { return sessionsPeriod(debut, fin); }, [&] { return getNombreVentesForPeriod(debut, fin); }, parallel());
    return kpi::tauxUtilisationCaisse(ventes, sessions.size());
}

double AnalyticsKpiService::getEcartCaisseMoyenForPeriod(const DateTime& debut, const DateTime& fin) const {
    return kpi::ecartCaisseMoyen(sessionsPeriod(debut, fin));
}

KpiMap<std::string, double> AnalyticsKpiService::getEcartCaissePercentageByAgentForPeriod(const DateTime& debut,
                                                                                          const DateTime& fin) const {
    return kpi::ecartCaissePercentageByAgent(sessionsPeriod(debut, fin));
}

KpiMap<std::string, std::int64_t> AnalyticsKpiService::getOuverturesCaisseByAgentForPeriod(const DateTime& debut,
                                                                                           const DateTime& fin) const {
    return kpi::ouverturesParAgent(sessionsPeriod(debut, fin));
}

std::string AnalyticsKpiService::getHeureOuvertureMoyenneForPeriod(const DateTime& debut, const DateTime& fin) const {
    return kpi::heureOuvertureMoyenne(sessionsPeriod(debut, fin));
}

std::string AnalyticsKpiService::getHeureFermetureMoyenneForPeriod(const DateTime& debut, const DateTime& fin) const {
    return kpi::heureFermetureMoyenne(sessionsPeriod(debut, fin));
}

KpiMap<std::string, double> AnalyticsKpiService::getCAByPersonnelForPeriod(const DateTime& debut,
                                                                           const DateTime& fin) const {
    return kpi::caByPersonnel(ventesPeriod(debut, fin));
}

KpiMap<std::string, std::int64_t> AnalyticsKpiService::getNombreVentesByPersonnelForPeriod(const DateTime& debut,
                                                                                           const DateTime& fin) const {
    return kpi::nombreVentesByPersonnel(ventesPeriod(debut, fin));
}

KpiMap<std::string, double> AnalyticsKpiService::getCAMoyenByPersonnelForPeriod(const DateTime& debut,
                                                                                const DateTime& fin) const {
    // Both maps are built from the same rows, so the agents in the turnover map and in the count
    // map come from one state of the data.
    const auto ventes = ventesPeriod(debut, fin);
    return kpi::caMoyenByPersonnel(kpi::caByPersonnel(ventes), kpi::nombreVentesByPersonnel(ventes));
}

KpiMap<std::string, std::int64_t> AnalyticsKpiService::getNombreAnnulationsParAgentForPeriod(
    const DateTime& debut, const DateTime& fin) const {
    return kpi::annulationsParAgent(ventesPeriod(debut, fin));
}

// --- clients, CRM, support, quotes ----------------------------------------------------------------

std::vector<TopClient> AnalyticsKpiService::getTopClientsForPeriod(const DateTime& debut, const DateTime& fin) const {
    return kpi::topClients(ventesPeriod(debut, fin));
}

double AnalyticsKpiService::getTauxFideliteClientForPeriod(const DateTime& debut, const DateTime& fin) const {
    // Works on the ranking given by kpi::topClients and not on the sales themselves, so a change
    // to that ranking also changes this rate and the segmentation below.
    return kpi::tauxFidelite(getTopClientsForPeriod(debut, fin));
}

KpiMap<std::string, double> AnalyticsKpiService::getClientSegmentationForPeriod(const DateTime& debut,
                                                                                const DateTime& fin) const {
    return kpi::clientSegmentation(getTopClientsForPeriod(debut, fin));
}

double AnalyticsKpiService::getMontantMoyenParClientForPeriod(const DateTime& debut, const DateTime& fin) const {
    return kpi::montantMoyenParClient(ventesPeriod(debut, fin));
}

std::int64_t AnalyticsKpiService::getNombreClientsUniquesForPeriod(const DateTime& debut, const DateTime& fin) const {
    return kpi::nombreClientsUniques(ventesPeriod(debut, fin));
}

KpiMap<std::string, double> AnalyticsKpiService::getLeadStatusDistributionForPeriod(const DateTime& debut,
                                                                                    const DateTime& fin) const {
    return kpi::leadStatusDistribution(leadsPeriod(debut, fin));
}

// Computed from the leads, not from prospectsPeriod(); getNombreProspectsByAgentForPeriod() does
// the same.
double AnalyticsKpiService::getMontantEstimeProspectsForPeriod(const DateTime& debut, const DateTime& fin) const {
    return kpi::montantEstimeProspects(leadsPeriod(debut, fin));
}

KpiMap<std::string, std::int64_t> AnalyticsKpiService::getNombreProspectsByAgentForPeriod(const DateTime& debut,
                                                                                          const DateTime& fin) const {
    return kpi::prospectsParAgent(leadsPeriod(debut, fin));
}

double AnalyticsKpiService::getTauxConversionProspectForPeriod(const DateTime& debut, const DateTime& fin) const {
    return kpi::tauxConversionProspect(prospectsPeriod(debut, fin));
}

KpiMap<std::string, std::int64_t> AnalyticsKpiService::getNombreTicketsByAgentForPeriod(const DateTime& debut,
                                                                                        const DateTime& fin) const {
    return kpi::ticketsParAgent(ticketsPeriod(debut, fin));
}

std::int64_t AnalyticsKpiService::getNombreTicketsResolvedForPeriod(const DateTime& debut, const DateTime& fin) const {
    return kpi::ticketsResolved(ticketsPeriod(debut, fin));
}

KpiMap<std::string, double> AnalyticsKpiService::getTempsResolutionParPrioriteForPeriod(const DateTime& debut,
                                                                                        const DateTime& fin) const {
    return kpi::tempsResolutionParPriorite(ticketsPeriod(debut, fin));
}

double AnalyticsKpiService::getMontantTotalDevisForPeriod(const DateTime& debut, const DateTime& fin) const {
    return kpi::montantTotalDevis(devisPeriod(debut, fin));
}

double AnalyticsKpiService::getTauxConversionDevisForPeriod(const DateTime& debut, const DateTime& fin) const {
    return kpi::tauxConversionDevis(devisPeriod(debut, fin));
}

KpiMap<std::string, std::int64_t> AnalyticsKpiService::getNombreDevisByAgentForPeriod(const DateTime& debut,
                                                                                      const DateTime& fin) const {
    return kpi::devisParAgent(devisPeriod(debut, fin));
}

// --- the one-read load ------------------------------------------------------------------------------

AnalyticsIndicateurs AnalyticsKpiService::getIndicateursForPeriod(const DateTime& debut, const DateTime& fin) const {
    // A client machine shows the server machine's figures, computed there
    // from its summaries: one request, never a year of documents.
    if (!db_.hasDatabase())
        return indicateursFromJson(
            db_.repository().runOperation(kReadIndicateurs, newLanOperationKey(), kpiPeriodeToJson(debut, fin)));
    // The answering machine runs this same method, so with a database of its own it takes this
    // path and the request goes no further. Whether the sales come from summaries or from rows is
    // decided at each call.
    return indicateurs(debut, fin, salesSummariesReady());
}

// Reads the sale rows even when the summaries are ready. It also skips the request to the server
// machine: without a database the figures are computed here, from what db_ returns.
AnalyticsIndicateurs AnalyticsKpiService::getIndicateursFromDocuments(const DateTime& debut,
                                                                      const DateTime& fin) const {
    return indicateurs(debut, fin, false);
}

// Order matters here: reads, then rules, then summaries if asked for, then invoices. The invoices
// add to figures the earlier steps assign, so moving them up would lose them. With fromSummaries
// no sale row is read at all, while sessions, quotes, leads, prospects, tickets and catalogue
// still are.
AnalyticsIndicateurs AnalyticsKpiService::indicateurs(const DateTime& debut, const DateTime& fin,
                                                      bool fromSummaries) const {
    const bool par = parallel();
    const auto [dp, fp] = periodePrecedente(debut, fin);
    const auto [d7, f7] = semainePrecedente(debut, fin);
    // The period, the window just before it and the week before are one
    // run of dates when the period is not reversed: read it once and slice.
    const bool joined = !(fin < debut);
    // Either window may reach further back. For the single day 10 March the week before starts on
    // 3 March and the previous window on 9 March, so 3 March wins; for 1 to 30 April the previous
    // window starts on 2 March and the week on 25 March, so 2 March wins.
    const DateTime from = joined ? std::min(dp, d7) : debut;

    // The period on its own set of readers, the earlier dates beside it, so
    // that an empty year before does not idle half the readers.
    auto ventesF = kpiStart<std::vector<VenteWindowRow>>(par, [&] {
        return fromSummaries ? std::vector<VenteWindowRow>{} : readVentes(joined ? debut : from, fin);
    });
    // Ends 1 µs before debut, the smallest step between two instants here, so a sale is neither
    // missed nor read twice where the two reads meet.
    auto avantF = kpiStart<std::vector<VenteWindowRow>>(par, [&] {
        return joined && !fromSummaries ? readVentes(from, debut - std::chrono::microseconds(1))
                                        : std::vector<VenteWindowRow>{};
    });
    auto sessionsF = kpiStart<std::vector<KpiSession>>(par, [&] { return sessionsPeriod(debut, fin); });
    auto devisF = kpiStart<std::vector<KpiDevis>>(par, [&] { return devisPeriod(debut, fin); });
    auto leadsF = kpiStart<std::vector<KpiLead>>(par, [&] { return leadsPeriod(debut, fin); });
    auto prospectsF = kpiStart<std::vector<KpiProspect>>(par, [&] { return prospectsPeriod(debut, fin); });
    auto ticketsF = kpiStart<std::vector<KpiTicket>>(par, [&] { return ticketsPeriod(debut, fin); });
    auto catalogueF = kpiStart<KpiCatalogue>(par, [&] { return catalogue(); });
    std::vector<VenteWindowRow> previousRows, weekRows;
    // A reversed period has no single run of dates to slice, so its two comparison windows are
    // read separately, on this thread.
    if (!joined && !fromSummaries) {
        previousRows = readVentes(dp, fp);
        weekRows = readVentes(d7, f7);
    }
    // Every part finishes before the first failure is passed on.
    ventesF.wait();
    avantF.wait();
    sessionsF.wait();
    devisF.wait();
    leadsF.wait();
    prospectsF.wait();
    ticketsF.wait();
    catalogueF.wait();
    auto allRows = ventesF.get();
    {
        auto avant = avantF.get();
        // The earlier sales go behind the period's own, which keeps the whole newest first as
        // kpiSlice() needs. The spans below point into this vector, so nothing may be added to it
        // after them.
        std::move(avant.begin(), avant.end(), std::back_inserter(allRows));
    }
    const auto sessions = sessionsF.get();
    const auto devis = devisF.get();
    const auto leads = leadsF.get();
    const auto prospects = prospectsF.get();
    const auto tickets = ticketsF.get();
    const auto cat = catalogueF.get();

    // The three windows are views on the same rows and may overlap, so a sale can be in both the
    // period and the week before. With summaries all three are empty.
    const std::span<const VenteWindowRow> ventes = joined ? kpiSlice(allRows, debut, fin) : std::span(allRows);
    const std::span<const VenteWindowRow> previous = joined ? kpiSlice(allRows, dp, fp) : std::span(previousRows);
    const std::span<const VenteWindowRow> week = joined ? kpiSlice(allRows, d7, f7) : std::span(weekRows);

    // Four independent groups of rules, each filling its own members.
    AnalyticsIndicateurs r;
    // Kept outside r because the growth is worked out again once the invoices are known, and that
    // needs the previous window's sales alone.
    double caVentesPrecedent = 0;
    auto ventesRules = [&] {
        r.nombreVentes = kpi::nombreVentes(ventes);
        r.totalCA = kpi::totalCA(ventes);
        caVentesPrecedent = kpi::totalCA(previous);
        // Provisional, like the growth and the monthly revenue below: these three are assigned
        // again at the end with the invoices included.
        r.caComparaisonSemaines = kpi::caComparaisonSemaines(r.totalCA, kpi::totalCA(week));
        r.caCroissance = kpi::caCroissance(r.totalCA, kpi::totalCA(previous));
        r.mrr = kpi::mrr(r.totalCA, debut, fin);
        r.nombreVentesParJour = kpi::nombreVentesParJour(ventes, debut, fin);
        r.lignesMoyenParVente = kpi::lignesMoyenParVente(ventes);
        r.margeBrute = kpi::margeBrute(ventes, cat);
        // Uses the margin set just above, so the two lines cannot be swapped.
        r.tauxMargeBrute = kpi::tauxMargeBrute(kpi::totalHT(ventes), r.margeBrute);
        r.nombreAnnulations = kpi::nombreAnnulations(ventes);
        r.montantAnnulations = kpi::montantAnnulations(ventes);
        r.tauxAnnulation = kpi::tauxAnnulation(ventes);
        r.stats = kpi::statsGlobal(ventes, sessions);
        r.tauxUtilisationCaisse = kpi::tauxUtilisationCaisse(r.nombreVentes, sessions.size());
        r.ecartCaisseMoyen = kpi::ecartCaisseMoyen(sessions);
        r.ecartCaissePercentageByAgent = kpi::ecartCaissePercentageByAgent(sessions);
        r.ouverturesParAgent = kpi::ouverturesParAgent(sessions);
        r.heureOuvertureMoyenne = kpi::heureOuvertureMoyenne(sessions);
        r.heureFermetureMoyenne = kpi::heureFermetureMoyenne(sessions);
    };
    auto articlesRules = [&] {
        r.caByCategory = kpi::caByCategory(ventes, cat);
        r.topArticles = kpi::topArticles(ventes);
    };
    auto joursRules = [&] {
        r.ventesParHeure = kpi::ventesParHeure(ventes);
        r.caEvolution = kpi::caEvolution(ventes, debut, fin);
        r.caByPersonnel = kpi::caByPersonnel(ventes);
        r.nbVentesByPersonnel = kpi::nombreVentesByPersonnel(ventes);
        // Needs the two maps set just before it, which is why the three stay in one group.
        r.caMoyenByPersonnel = kpi::caMoyenByPersonnel(r.caByPersonnel, r.nbVentesByPersonnel);
        r.annulationsParAgent = kpi::annulationsParAgent(ventes);
    };
    auto clientsRules = [&] {
        r.topClients = kpi::topClients(ventes);
        r.tauxFidelite = kpi::tauxFidelite(r.topClients);
        r.clientSegmentation = kpi::clientSegmentation(r.topClients);
        r.montantMoyenParClient = kpi::montantMoyenParClient(ventes);
        r.nombreClientsUniques = kpi::nombreClientsUniques(ventes);
        r.leadStatusDistribution = kpi::leadStatusDistribution(leads);
        r.montantEstimeProspects = kpi::montantEstimeProspects(leads);
        r.prospectsParAgent = kpi::prospectsParAgent(leads);
        r.tauxConversionProspect = kpi::tauxConversionProspect(prospects);
        r.ticketsParAgent = kpi::ticketsParAgent(tickets);
        r.nombreTicketsResolved = kpi::ticketsResolved(tickets);
        r.tempsResolutionParPriorite = kpi::tempsResolutionParPriorite(tickets);
        r.montantTotalDevis = kpi::montantTotalDevis(devis);
        r.tauxConversionDevis = kpi::tauxConversionDevis(devis);
        r.devisParAgent = kpi::devisParAgent(devis);
    };
    // The groups write to r at the same time without a lock. This holds because each member is
    // written by one group and read by that group alone; a rule that needs another group's result
    // has to move into that group or wait until the get() calls below.
    auto g1 = kpiStart<void>(par, articlesRules);
    auto g2 = kpiStart<void>(par, joursRules);
    auto g3 = kpiStart<void>(par, clientsRules);
    // Runs on this thread while the others work. When they are deferred, they run in turn at the
    // get() calls instead.
    ventesRules();
    g1.get();
    g2.get();
    g3.get();
    // The rules above met no sale: the sales figures come from the summaries.
    if (fromSummaries) {
        // Fills the sales members of r and returns the previous window's sales turnover, which the
        // rules could only set to that of an empty list.
        caVentesPrecedent = salesFromSummaries(r, debut, fin, cat);
        // Worked out again because the first time nombreVentes was still that of an empty list.
        // The sessions are the same as before.
        r.tauxUtilisationCaisse = kpi::tauxUtilisationCaisse(r.nombreVentes, sessions.size());
    }
    // What was invoiced without a sale is turnover too, as the home and the
    // invoicing count it: the period's figure, its trend against the window
    // and the week before, the estimated monthly revenue and the daily curve
    // all take it. The per-sale figures (ticket, margin, rankings) stay the
    // counter's.
    const double factures = caFacturesPropres(debut, fin);
    // The week before is taken back from the comparison already in r, so the same lines serve rows
    // and summaries. Without a "precedente" entry it stays 0.
    double caVentesSemaine = 0;
    for (const auto& [cle, ca] : r.caComparaisonSemaines)
        if (cle == "precedente") caVentesSemaine = ca;
    // From here on totalCA includes the invoices. With 1000 of sales and 200 invoiced, against 800
    // and 100 in the previous window, the growth compares 1200 with 900. Adding them to one side
    // only would show a rise that did not happen.
    r.totalCA += factures;
    r.stats.ca += factures;
    r.caComparaisonSemaines = kpi::caComparaisonSemaines(r.totalCA, caVentesSemaine + caFacturesPropres(d7, f7));
    r.caCroissance = kpi::caCroissance(r.totalCA, caVentesPrecedent + caFacturesPropres(dp, fp));
    r.mrr = kpi::mrr(r.totalCA, debut, fin);
    // Has to follow the summaries step, since it adds to the curve in place.
    ajouterFacturesPropresParJour(r.caEvolution, debut, fin);
    return r;
}

double AnalyticsKpiService::caFacturesPropres(const DateTime& debut, const DateTime& fin) const {
    // The turnover the home and the invoicing show: the paid sales and what
    // was invoiced without a sale. The per-sale figures (ticket, margins,
    // rankings) stay the counter's.
    double ca = 0;
    // Which part of an invoice counts is decided by chiffreAffairesPropre(), also used for the
    // daily curve, so the total and the curve follow one rule. A period without invoices gives 0.
    for (const auto& f : db_.getFacturesByDateRange(debut, fin)) ca += facturation::chiffreAffairesPropre(f);
    return ca;
}

void AnalyticsKpiService::ajouterFacturesPropresParJour(std::vector<CAJour>& parJour, const DateTime& debut,
                                                        const DateTime& fin) const {
    // Without a curve there is no day to add to, and the invoices need not be read.
    if (parJour.empty()) return;
    for (const auto& f : db_.getFacturesByDateRange(debut, fin)) {
        const double ca = facturation::chiffreAffairesPropre(f);
        if (ca == 0) continue;
        // An invoice of 14 March at 16:30 local time becomes 14 March 00:00 and is added to the
        // point of that date. The local conversion comes first: an instant kept in UTC could
        // otherwise fall on the neighbouring day.
        const DateTime jour = kpi::kpiLocalMidnight(kpi::kpiCivilDay(f.dateFacture.toLocal()));
        // Matches on strict equality, so the points of the curve must be local midnights as well.
        // An amount whose day has no point is not added to the curve.
        for (auto& j : parJour)
            if (j.date == jour) {
                j.ca += ca;
                break;
            }
    }
}

}  // namespace tavrin::analytiques

// --- the client machine's reads (analytics_kpi_lan.h) ------------------------------------

namespace tavrin {

// An instant with its zone flag: the figures' days are local midnights, and
// a client machine must compare them equal to the server machine's.
inline void to_json(Json& j, const DateTime& d) { j = Json{{"us", d.microsecondsSinceEpoch()}, {"utc", d.isUtc()}}; }
// Both fields are required. Microseconds are kept whole, so a period sent to another machine has
// exactly the bounds that were asked for.
inline void from_json(const Json& j, DateTime& d) {
    d = DateTime::fromMicrosecondsSinceEpoch(json::requireInt(j, "us"), json::requireBool(j, "utc"));
}

namespace fournisseurs {
// The JSON library finds these functions through the namespace of the type, so they have to sit in
// fournisseurs and not beside the other converters.
inline void to_json(Json& j, const Fournisseur& f) { j = f.toJson(); }
inline void from_json(const Json& j, Fournisseur& f) { f = Fournisseur::fromJson(j); }
}  // namespace fournisseurs

namespace analytiques {

// Every member under its own name, for the ordered JSON this system writes.
#define KPI_JSON(Type, ...)                                                                          \
    inline void to_json(Json& nlohmann_json_j, const Type& nlohmann_json_t) {                        \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_TO, __VA_ARGS__))                     \
    }                                                                                                \
    inline void from_json(const Json& nlohmann_json_j, Type& nlohmann_json_t) {                      \
        NLOHMANN_JSON_EXPAND(NLOHMANN_JSON_PASTE(NLOHMANN_JSON_FROM, __VA_ARGS__))                   \
    }

// Each name listed is both the member and its key in the JSON, so renaming a member changes what
// the two machines exchange. Reading uses at(): a missing key throws, and an extra one is ignored.
// A new member that is not listed here stays at its default on the client machine, with no error.
// Types nested in another are listed before it.
KPI_JSON(StatsGlobal, ca, fondsCaisseMoyen, nbAnnulations, nbVentes, ticketMoyen)
KPI_JSON(TopArticle, ca, id, nom, quantite)
KPI_JSON(CAJour, ca, date)
KPI_JSON(TopClient, ca, nbVentes, nom)
KPI_JSON(AnalyticsIndicateurs, nombreVentes, totalCA, caComparaisonSemaines, caCroissance, mrr, nombreVentesParJour, ventesParHeure, lignesMoyenParVente, margeBrute, tauxMargeBrute, caByCategory, topArticles, caEvolution, nombreAnnulations, montantAnnulations, tauxAnnulation, stats, tauxUtilisationCaisse, ecartCaisseMoyen, ecartCaissePercentageByAgent, ouverturesParAgent, heureOuvertureMoyenne, heureFermetureMoyenne, caByPersonnel, nbVentesByPersonnel, caMoyenByPersonnel, annulationsParAgent, topClients, tauxFidelite, clientSegmentation, montantMoyenParClient, nombreClientsUniques, leadStatusDistribution, montantEstimeProspects, prospectsParAgent, tauxConversionProspect, ticketsParAgent, nombreTicketsResolved, tempsResolutionParPriorite, montantTotalDevis, tauxConversionDevis, devisParAgent)
KPI_JSON(StockValuePoint, date, valeur)
KPI_JSON(StockMovementPoint, date, entrees, sorties)
KPI_JSON(StockMovementStats, totalEntrees, totalSorties, balance)
KPI_JSON(EntrepotStats, total, actifs, capacite)
KPI_JSON(FournisseurStats, total, actifs)
KPI_JSON(DistributionFournisseur, nom, nombreArticles, pourcentage)
KPI_JSON(VolumeFournisseur, nbAppros, nbArticles, nom, volumeAchat)
KPI_JSON(PartAchatFournisseur, nom, pourcentage, volume)
KPI_JSON(RepartitionAchats, top5, totalVolume)

// An absent value travels as null.
template <class T>
Json kpiOptionnel(const std::optional<T>& v) {
    return v ? Json(*v) : Json(nullptr);
}
// The key itself must be present, as the callers fetch it with at(): null means no value, while a
// missing key is an error.
template <class T>
std::optional<T> kpiOptionnelDe(const Json& j) {
    if (j.is_null()) return std::nullopt;
    return j.get<T>();
}

// Written by hand because id and lastAppro are optional and go through kpiOptionnel().
inline void to_json(Json& j, const FournisseurActivite& f) {
    j = Json{{"actifSurPeriode", f.actifSurPeriode}, {"id", kpiOptionnel(f.id)},
             {"lastAppro", kpiOptionnel(f.lastAppro)}, {"nbAppros", f.nbAppros},
             {"nbArticlesUniques", f.nbArticlesUniques}, {"nom", f.nom}, {"totalAchats", f.totalAchats}};
}
inline void from_json(const Json& j, FournisseurActivite& f) {
    // Designated initialisers have to follow the order in which the struct declares its members,
    // so reordering the struct means reordering this list.
    f = {.actifSurPeriode = j.at("actifSurPeriode").get<bool>(),
         .id = kpiOptionnelDe<std::string>(j.at("id")),
         .lastAppro = kpiOptionnelDe<DateTime>(j.at("lastAppro")),
         .nbAppros = j.at("nbAppros").get<std::int64_t>(),
         .nbArticlesUniques = j.at("nbArticlesUniques").get<std::int64_t>(),
         .nom = j.at("nom").get<std::string>(),
         .totalAchats = j.at("totalAchats").get<double>()};
}
// By hand for the same reason: fournisseurId may be absent.
inline void to_json(Json& j, const RevenuFournisseur& r) {
    j = Json{{"fournisseurId", kpiOptionnel(r.fournisseurId)}, {"nbArticlesVendus", r.nbArticlesVendus},
             {"nom", r.nom}, {"revenu", r.revenu}};
}
inline void from_json(const Json& j, RevenuFournisseur& r) {
    r = {.fournisseurId = kpiOptionnelDe<std::string>(j.at("fournisseurId")),
         .nbArticlesVendus = j.at("nbArticlesVendus").get<std::int64_t>(),
         .nom = j.at("nom").get<std::string>(),
         .revenu = j.at("revenu").get<double>()};
}

// Stands after the converters of the types it contains, FournisseurActivite and RevenuFournisseur
// among them, because the library looks for them where they are first used.
KPI_JSON(AnalyticsStockIndicateurs, valeurTotalStock, articlesBasStock, articlesEnRupture, stockValueEvolution, stockMovementEvolution, stockMovementStats, nbApprovisionnements, nbDestockages, entrepotStats, nombreTotalArticles, nombreFamilles, nombreCategories, articlesCountParFamille, articlesCountParCategorie, fournisseurStats, topFournisseurs, nombreCategoriesFournisseurs, articlesParFournisseur, articlesDistributionFournisseurs, topFournisseursVolume, repartitionAchatsFournisseurs, fournisseursAvecStats, revenusParFournisseur, revenuFournisseurs)

#undef KPI_JSON

Json indicateursToJson(const AnalyticsIndicateurs& r) { return Json{{"indicateurs", r}}; }

// A JSON error, such as a missing key or a wrong type, becomes one message fit to show to the
// user. Exceptions of another kind pass through unchanged.
AnalyticsIndicateurs indicateursFromJson(const Json& j) {
    try {
        return j.at("indicateurs").get<AnalyticsIndicateurs>();
    } catch (const Json::exception&) {
        throw std::runtime_error("Réponse du serveur illisible");
    }
}

Json indicateursStockToJson(const AnalyticsStockIndicateurs& r) { return Json{{"indicateurs", r}}; }

AnalyticsStockIndicateurs indicateursStockFromJson(const Json& j) {
    try {
        return j.at("indicateurs").get<AnalyticsStockIndicateurs>();
    } catch (const Json::exception&) {
        throw std::runtime_error("Réponse du serveur illisible");
    }
}

// The counterpart of kpiArgPeriode(): the two keys written here are the ones it reads.
Json kpiPeriodeToJson(const DateTime& debut, const DateTime& fin) { return Json{{"debut", debut}, {"fin", fin}}; }

namespace {

// The right is the asking account's own, read by the server.
void kpiExigerLeDroit(IsarDatabaseService& db, const LanOperationCaller& caller) {
    // A call made by a machine carries no user account to look up, so it passes here. For the
    // others the account is looked up in the database, and one that is not found is refused like
    // one without the module.
    if (caller.machine) return;
    const auto acteur = users::acteurDeLOperation(db, caller);
    if (!acteur || !acteur->hasAccessToModule("analytiques"))
        throw LanOperationRefused("Vous n'avez pas la permission d'effectuer cette action");
}

// Catches std::exception and not only the JSON errors, since reading an instant goes through the
// require helpers too. Whatever is wrong with the arguments, the caller gets a refusal rather than
// an internal error. The order of the two dates is not checked: a reversed period is accepted and
// handled in indicateurs().
std::pair<DateTime, DateTime> kpiArgPeriode(const Json& a) {
    try {
        return {a.at("debut").get<DateTime>(), a.at("fin").get<DateTime>()};
    } catch (const std::exception&) {
        throw LanOperationRefused("Période invalide");
    }
}

}  // namespace

// Adds the two reads a client machine asks for, the period's indicators and the stock ones. Both
// handlers follow the same steps and keep no state between calls.
void registerAnalytiquesLanReads(LanOperationRegistry& registry) {
    registry.addRead(kReadIndicateurs, LanOperationRight::module("analytiques"), [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& a) {
        // The right comes before the arguments, so an account without the module gets that refusal
        // even when its period is malformed.
        kpiExigerLeDroit(db, caller);
        const auto periode = kpiArgPeriode(a);
        // Uses the database given to the handler, not instance(), so the figures come from the
        // same database the right was just checked in. The service holds only a reference and is
        // cheap to build for each call.
        return indicateursToJson(AnalyticsKpiService(db).getIndicateursForPeriod(periode.first, periode.second));
    });
    registry.addRead(kReadIndicateursStock, LanOperationRight::module("analytiques"),
                     [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& a) {
                         kpiExigerLeDroit(db, caller);
                         const auto periode = kpiArgPeriode(a);
                         return indicateursStockToJson(
                             AnalyticsKpiService(db).getStockIndicateursForPeriod(periode.first, periode.second));
                     });
    lanOperationActsOnNoRecord(registry, kReadIndicateurs, "lecture d'indicateurs calculés sur une période");
    lanOperationActsOnNoRecord(registry, kReadIndicateursStock, "lecture d'indicateurs calculés sur une période");
}

}  // namespace analytiques
}  // namespace tavrin
