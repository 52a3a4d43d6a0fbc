/*
 * Checks the dashboard figures at two levels. The compute tests pass hand-made lists and a fixed
 * time to the static function, under a set time zone, and compare the whole result. The service
 * tests store records in the fixture's database and call getStats through real ticket and activity
 * services, with the clock replaced by a constant. The last one calls a single service from two
 * threads.
 */
#include "features/crm/dashboard/services/dashboard_service.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "database_service_fixture.h"
#include "features/crm/services/activite_service.h"
#include "features/crm/services/crm_activity_service.h"
#include "features/crm/tickets/services/ticket_service.h"
#include "scoped_time_zone.h"

namespace tavrin::crm::dashboard_service_testing {
namespace {

using namespace std::chrono_literals;

// The counter gives each lead an id of its own across the whole run. It is a plain static, so call
// this from one thread only.
Lead crmDashLead(LeadStatus s, double montant) {
    static int n = 0;
    return Lead{.id = "l" + std::to_string(++n), .titre = "L", .montantEstime = montant, .status = s};
}
// The id is the same for each prospect. That is enough for compute, which does not look at it, but
// a test storing several must set its own.
Prospect crmDashProspect(const DateTime& creation) {
    return Prospect{.id = "p", .nom = "N", .dateCreation = creation, .derniereActivite = creation};
}
Activite crmDashActivite(StatutActivite s, const DateTime& debut, const DateTime& fin) {
    return Activite{.id = "a", .titre = "A", .statut = s, .dateDebut = debut, .dateFin = fin};
}
Ticket crmDashTicket(PrioriteTicket p, StatutTicket s) {
    return Ticket{.id = "t", .numero = "TICK-2025-0001", .sujet = "S", .priorite = p, .statut = s};
}

TEST(CrmDashboardCompute, EdgeCasesOnADrivenClock) {
    // Must come before the dates below: DateTime::local reads them in the zone in force at that
    // moment.
    tavrin::testing::ScopedTimeZone tz{"Europe/Paris"};
    // Wednesday 11 June 2025, 15:00; Monday 9 June; Sunday 15 June.
    const DateTime mercredi = DateTime::local(2025, 6, 11, 15, 0);
    // On a Monday the week starts the same day: weekday 1 takes off no days.
    const DateTime lundi = DateTime::local(2025, 6, 9, 10, 0);
    // On a Sunday, weekday 7 takes off six days, so the week starts on 9 June at 00:00.
    const DateTime dimanche = DateTime::local(2025, 6, 15, 10, 0);
    // One row of the table. The lists default to empty so that a case names only what it is about,
    // while each case has to give its own time.
    struct Cas {
        const char* name;
        std::vector<Lead> leads{};
        std::vector<Prospect> prospects{};
        std::vector<Ticket> tickets{};
        std::vector<Activite> activites{};
        DateTime now;
        // Figures a case does not name are expected to be zero, so a record counted in the wrong
        // place fails the case too.
        CrmDashboardStats expected;
    };
    // The date cases mostly use finished activities, which can never be overdue, so
    // activitesEnRetard stays at zero. The planned one on Sunday ends on Monday at 01:00, after
    // the 10:00 of the test, and is not late either. The conversion rate is written as 1.0 / 3.0 *
    // 100.0, in the order compute uses, so that both sides round alike; 100.0 / 3.0 might differ
    // in the last digit.
    const std::vector<Cas> cases{
        {.name = "no lead", .now = mercredi, .expected = {}},
        {.name = "reporte counts in the total only",
         .leads = {crmDashLead(LeadStatus::reporte, 700)},
         .now = mercredi,
         .expected = {.totalLeads = 1}},
        {.name = "1 000 won, 500 open, one lost",
         .leads = {crmDashLead(LeadStatus::gagne, 1000), crmDashLead(LeadStatus::negociation, 500),
                   crmDashLead(LeadStatus::perdu, 300)},
         .now = mercredi,
         .expected = {.totalLeads = 3, .leadsEnCours = 1, .leadsGagnes = 1, .leadsPerdus = 1, .caPrevu = 1500,
                      .caGagne = 1000, .tauxConversion = 1.0 / 3.0 * 100.0}},
        {.name = "00:00 on the 1st is not this month, a second later is",
         .prospects = {crmDashProspect(DateTime::local(2025, 6, 1)), crmDashProspect(DateTime::local(2025, 6, 1, 0, 0, 1)),
                       crmDashProspect(DateTime::local(2025, 5, 20))},
         .now = mercredi,
         .expected = {.totalProspects = 3, .nouveauxProspectsMois = 1}},
        {.name = "00:00 on a Monday: neither today nor this week",
         .activites = {crmDashActivite(StatutActivite::termine, DateTime::local(2025, 6, 9),
                                       DateTime::local(2025, 6, 9, 1)),
                       crmDashActivite(StatutActivite::termine, DateTime::local(2025, 6, 9, 9),
                                       DateTime::local(2025, 6, 9, 9, 30))},
         .now = lundi,
         .expected = {.activitesAujourdhui = 1, .activitesSemaine = 1}},
        {.name = "a Sunday: the week began six days before",
         .activites = {crmDashActivite(StatutActivite::planifie, DateTime::local(2025, 6, 15, 23, 59),
                                       DateTime::local(2025, 6, 16, 1)),
                       crmDashActivite(StatutActivite::termine, DateTime::local(2025, 6, 9, 8),
                                       DateTime::local(2025, 6, 9, 9)),
                       crmDashActivite(StatutActivite::termine, DateTime::local(2025, 6, 8, 23),
                                       DateTime::local(2025, 6, 8, 23, 30))},
         .now = dimanche,
         .expected = {.activitesAujourdhui = 1, .activitesSemaine = 2}},
        {.name = "an overdue annule counts, a termine never",
         .activites = {crmDashActivite(StatutActivite::annule, DateTime::local(2025, 5, 1), DateTime::local(2025, 5, 1, 1)),
                       crmDashActivite(StatutActivite::reporte, DateTime::local(2025, 5, 1), DateTime::local(2025, 5, 1, 1)),
                       crmDashActivite(StatutActivite::termine, DateTime::local(2025, 5, 1), DateTime::local(2025, 5, 1, 1))},
         .now = mercredi,
         .expected = {.activitesEnRetard = 2}},
        {.name = "urgent resolu, ferme, open ones",
         .tickets = {crmDashTicket(PrioriteTicket::urgent, StatutTicket::resolu),
                     crmDashTicket(PrioriteTicket::critique, StatutTicket::ferme),
                     crmDashTicket(PrioriteTicket::urgent, StatutTicket::enAttente),
                     crmDashTicket(PrioriteTicket::critique, StatutTicket::nouveau),
                     crmDashTicket(PrioriteTicket::faible, StatutTicket::annule)},
         .now = mercredi,
         .expected = {.ticketsOuverts = 2, .ticketsResolus = 1, .ticketsUrgents = 1, .ticketsCritiques = 1}},
    };
    for (const auto& c : cases) {
        const auto got = DashboardService::compute(c.leads, c.prospects, c.tickets, c.activites, c.now);
        // The name is the only thing that tells which case failed, since they share this one
        // assertion.
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// Across the spring change the day and the week end by fixed 24-hour steps:
// on the Sunday of the change both end at 01:00 on Monday.
TEST(CrmDashboardCompute, ADaylightSavingWeekIsOffByAnHour) {
    tavrin::testing::ScopedTimeZone tz{"Europe/Paris"};
    // Midnight that Sunday is still at UTC+1, so 24 hours later the clock shows 01:00 at UTC+2.
    // The week started on Monday 24 March at 00:00, and seven times 24 hours lead to the same
    // moment.
    const DateTime now = DateTime::local(2025, 3, 30, 12, 0);  // 02:00 became 03:00 that night
    // On either side of that limit: 00:30 on Monday still counts as Sunday and as the old week,
    // 01:30 does not.
    const std::vector<Activite> a{
        crmDashActivite(StatutActivite::termine, DateTime::local(2025, 3, 31, 0, 30), DateTime::local(2025, 3, 31, 1)),
        crmDashActivite(StatutActivite::termine, DateTime::local(2025, 3, 31, 1, 30), DateTime::local(2025, 3, 31, 2))};
    const auto s = DashboardService::compute({}, {}, {}, a, now);
    EXPECT_EQ(s.activitesSemaine, 1);
    EXPECT_EQ(s.activitesAujourdhui, 1);
}

// The four reads over a real file: the leads and prospects of its own
// services, the shared ticket list (reloaded) and the activities.
class CrmDashboardServices : public tavrin::testing::DatabaseServiceTest {};

// One record of each kind is stored, then all the figures are checked from a single getStats call.
TEST_F(CrmDashboardServices, ReadsTheFourCollectionsAndRefreshesTheSharedTickets) {
    tavrin::testing::ScopedTimeZone tz{"Africa/Douala"};
    const DateTime now = DateTime::local(2025, 6, 11, 15, 0);
    service->addLead(Lead{.id = "l1", .titre = "L", .montantEstime = 1000, .status = LeadStatus::gagne,
                          .dateCreation = now});
    // 3 June lies after 1 June at 00:00, so this prospect is new this month.
    service->addProspect(crmDashProspect(DateTime::local(2025, 6, 3)));
    service->addTicket(crmDashTicket(PrioriteTicket::critique, StatutTicket::nouveau));
    // Planned from 9:00 to 10:00 and still not finished at 15:00: this one activity counts for
    // today, for the week and as overdue.
    service->addActivite(crmDashActivite(StatutActivite::planifie, DateTime::local(2025, 6, 11, 9),
                                         DateTime::local(2025, 6, 11, 10)));
    TicketService tickets({.database = service.get(), .currentUser = [] { return std::nullopt; }});
    CrmActivityService storage({.database = service.get()});
    ActiviteService activites({.storage = &storage});
    // The clock lambda refers to now, and the dashboard points to the two services, so these must
    // all be declared before it.
    DashboardService dashboard({.database = service.get(), .tickets = &tickets, .activites = &activites,
                                .clock = [&] { return now; }});
    const auto s = dashboard.getStats();
    EXPECT_EQ(s, (CrmDashboardStats{.totalLeads = 1, .leadsGagnes = 1, .caPrevu = 1000, .caGagne = 1000,
                                    .tauxConversion = 100, .totalProspects = 1, .nouveauxProspectsMois = 1,
                                    .activitesAujourdhui = 1, .activitesSemaine = 1, .activitesEnRetard = 1,
                                    .ticketsOuverts = 1, .ticketsCritiques = 1}));
    // The test never loads the tickets itself: the one found here was put in the list by getStats.
    EXPECT_EQ(tickets.tickets().size(), 1u) << "the ticket screens see the fresh list too";
}

// Refresh ticks start a new call while the previous one still computes: two
// calls at once on one service each see whole lists (run under ThreadSanitizer
// by scripts/sanitize.sh tsan).
TEST_F(CrmDashboardServices, TwoCallsAtOnceEachSeeWholeLists) {
    const DateTime now = DateTime::local(2025, 6, 11, 15, 0);
    // Every third lead is won: i = 0, 3, ... 27 makes 10 out of 30. These counts do not depend on
    // the date, so no time zone is set.
    for (int i = 0; i < 30; ++i) {
        service->addLead(Lead{.id = "l" + std::to_string(i), .titre = "L", .montantEstime = 10,
                              .status = i % 3 == 0 ? LeadStatus::gagne : LeadStatus::nouveau, .dateCreation = now});
        auto p = crmDashProspect(DateTime::local(2025, 6, 3));
        // Replaces the helper's fixed id, so that the 30 prospects are distinct records.
        p.id = "p" + std::to_string(i);
        service->addProspect(p);
    }
    TicketService tickets({.database = service.get(), .currentUser = [] { return std::nullopt; }});
    CrmActivityService storage({.database = service.get()});
    ActiviteService activites({.storage = &storage});
    DashboardService dashboard({.database = service.get(), .tickets = &tickets, .activites = &activites,
                                .clock = [&] { return now; }});
    // Both threads add to it, hence the atomic; the verdict is given once, on the main thread.
    std::atomic<int> wrong{0};
    const auto calls = [&] {
        for (int k = 0; k < 15; ++k) {
            const auto st = dashboard.getStats();
            // A list seen half filled, or filled by both calls together, would give a total other
            // than 30.
            if (st.totalLeads != 30 || st.leadsGagnes != 10 || st.totalProspects != 30) ++wrong;
        }
    };
    std::thread a(calls), b(calls);
    // Both threads must be joined before the count is read and before the services they use go out
    // of scope.
    a.join();
    b.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
}  // namespace tavrin::crm::dashboard_service_testing
