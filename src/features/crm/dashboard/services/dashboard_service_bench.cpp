// The CRM dashboard's figures on the server machine with 10 000 leads,
// 10 000 prospects, 20 000 tickets and 20 000 activities (the screen calls
// getStats on a worker). The baseline reads the same four collections
// without computing anything, so the figures' own share shows beside it.
// The ticket list's filter and sort over 20 000 tickets is one keystroke of
// the list screen; its baseline only walks the rows.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <filesystem>

#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/crm/dashboard/services/dashboard_service.h"
#include "features/crm/leads/services/lead_service.h"
#include "features/crm/services/activite_service.h"
#include "features/crm/services/crm_activity_service.h"
#include "features/crm/services/prospect_service.h"
#include "features/crm/tickets/screens/ticket_presentation.h"
#include "features/crm/tickets/services/ticket_service.h"
#include "platform/preferences.h"

namespace tavrin {
namespace {

// Owns a scratch folder for one benchmark. It is emptied before use as well as removed at the end,
// so files left by an interrupted run cannot add to the measured collections.
struct CrmDashBenchFolder {
    std::filesystem::path dir;
    explicit CrmDashBenchFolder(const char* name) : dir(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~CrmDashBenchFolder() { std::filesystem::remove_all(dir); }
};

// Builds the same n tickets on each call, so runs can be compared. The remainders spread the
// values: priorities repeat every 5 tickets, statuses every 6, and one ticket in three has no
// client name. Each is created a minute after the previous one, so no two share a date; 20 000 of
// them cover just under 14 days.
std::vector<crm::Ticket> crmDashBenchTickets(int n) {
    std::vector<crm::Ticket> out;
    const DateTime base = DateTime::local(2025, 1, 1, 8);
    for (int i = 0; i < n; ++i)
        out.push_back(crm::Ticket{.id = "t" + std::to_string(i),
                                  .numero = crm::TicketService::numeroTicket(2025, i + 1),
                                  .sujet = "Problème de connexion " + std::to_string(i % 997),
                                  .description = "Le client ne peut plus se connecter depuis la mise à jour " +
                                                 std::to_string(i),
                                  .typeId = "incident",
                                  .priorite = static_cast<crm::PrioriteTicket>(i % 5),
                                  .statut = static_cast<crm::StatutTicket>(i % 6),
                                  .clientNom = i % 3 ? std::optional<std::string>("Client " + std::to_string(i % 311))
                                                     : std::nullopt,
                                  .dateCreation = base + std::chrono::minutes(i),
                                  .dateModification = base + std::chrono::minutes(i)});
    return out;
}

// Argument 1 times getStats, argument 0 only the reads. The database is filled before the timed
// loop, so the insertions are not measured.
void BM_CrmDashboardGetStats(benchmark::State& state) {
    const bool compute = state.range(0) != 0;
    // Declared first so that it is destroyed last: the folder goes only after the database and the
    // services using it are gone.
    CrmDashBenchFolder folder("tavrin-bench-crm-dashboard");
    Preferences prefs(folder.dir / "preferences.json");
    SyncChangeLogService changeLog;
    IsarDatabaseService db({.directory = folder.dir, .preferences = &prefs, .changeLog = &changeLog});
    db.initialize(true, false);
    const DateTime base = DateTime::local(2025, 1, 1, 8);
    // The status cycles through eight values, so each branch of the lead count gets work: 10 000
    // leads make 1 250 of each.
    for (int i = 0; i < ::tavrin::banc::echelle(10000); ++i)
        db.addLead(crm::Lead{.id = "l" + std::to_string(i), .titre = "Lead", .montantEstime = 100.0 + i,
                             .status = static_cast<crm::LeadStatus>(i % 8), .dateCreation = base});
    std::vector<crm::Prospect> prospects;
    // Creation dates advance by an hour, so 10 000 prospects span about 416 days and both sides of
    // the start-of-month test are likely to occur.
    for (int i = 0; i < ::tavrin::banc::echelle(10000); ++i)
        prospects.push_back(crm::Prospect{.id = "p" + std::to_string(i), .nom = "Nom", .prenom = "Prénom",
                                          .dateCreation = base + std::chrono::hours(i), .derniereActivite = base});
    db.addProspects(prospects);
    for (const auto& t : crmDashBenchTickets(::tavrin::banc::echelle(20000))) db.addTicket(t);
    // Activities of one hour follow each other without a gap; 20 000 of them span about 833 days.
    for (int i = 0; i < ::tavrin::banc::echelle(20000); ++i)
        db.addActivite(crm::Activite{.id = "a" + std::to_string(i), .titre = "RDV",
                                     .statut = static_cast<crm::StatutActivite>(i % 5),
                                     .dateDebut = base + std::chrono::hours(i), .dateFin = base + std::chrono::hours(i + 1)});
    // The services below hold plain pointers to one another and to db, so each must be declared
    // after what it points to.
    crm::TicketService tickets({.database = &db, .currentUser = [] { return std::nullopt; }});
    crm::CrmActivityService storage({.database = &db});
    crm::ActiviteService activites({.storage = &storage});
    // No clock is given, so getStats uses the present time. The counts therefore depend on the day
    // of the run, and only the duration is of interest.
    crm::DashboardService dashboard({.database = &db, .tickets = &tickets, .activites = &activites});
    // The baseline needs lead and prospect services of its own, because the dashboard keeps its
    // pair private.
    crm::LeadService leads({.database = &db});
    crm::ProspectService pros({.database = &db});
    for (auto _ : state) {
        if (compute) {
            // Keeps the compiler from dropping a result that nobody reads.
            benchmark::DoNotOptimize(dashboard.getStats());
        } else {
            // The baseline loads leads and prospects into the services' lists, where getStats uses
            // the fetch calls; tickets and activities go through the same calls in both.
            leads.loadLeads();
            pros.loadProspects();
            tickets.loadTickets();
            benchmark::DoNotOptimize(activites.getActivites());
        }
    }
    db.switchToClientMode();
}
// The whole call, and the four reads alone.
BENCHMARK(BM_CrmDashboardGetStats)->Arg(1)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

void BM_CrmTicketListKeystroke(benchmark::State& state) {
    const bool filter = state.range(0) != 0;
    // The search rows are prepared once, outside the loop: a keystroke is charged for filtering
    // and sorting, not for building them.
    const auto rows = crm::buildTicketSearchRows(crmDashBenchTickets(::tavrin::banc::echelle(20000)));
    int k = 0;
    // Searches of growing length and two of another kind are taken in turn, so the reported time
    // is an average over them. The 6 in the loop must match the length of this array.
    const QString searches[] = {"c", "co", "con", "conn", "client 3", "tick-2025-01"};
    for (auto _ : state) {
        if (filter) {
            benchmark::DoNotOptimize(crm::filterAndSortTicketRows(rows, searches[k++ % 6], std::nullopt));
        } else {
            // Summing the subject lengths makes the walk touch each row and gives a result that
            // can be kept.
            std::size_t n = 0;
            for (const auto& t : rows.tickets) n += t.sujet.size();
            benchmark::DoNotOptimize(n);
        }
    }
}
// A keystroke's filter and sort, and a bare walk over the same rows.
BENCHMARK(BM_CrmTicketListKeystroke)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrin
