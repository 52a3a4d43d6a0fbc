// Every screen that starts work on a worker, closed (or switched away from)
// the moment that work starts: the workers end on what they own, their
// results are dropped on the main thread, and nothing runs on a freed page
// (the sanitizer build reports any use after free here).
#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/widgets/page_stack.h"
#include "features/comptabilite/screens/balance_screen.h"
#include "features/comptabilite/screens/bilan_screen.h"
#include "features/comptabilite/screens/comptabilite_home_screen.h"
#include "features/comptabilite/screens/comptabilite_screens_test_fixture.h"
#include "features/comptabilite/screens/grand_livre_screen.h"
#include "features/comptabilite/screens/plan_comptable_screen.h"
#include "features/crm/dashboard/screens/dashboard_screen.h"
#include "features/crm/dashboard/services/dashboard_service.h"
#include "features/crm/leads/screens/lead_screen.h"
#include "features/crm/leads/screens/lead_screens_test_support.h"
#include "features/crm/screens/calendrier_screen.h"
#include "features/crm/screens/prospect_screen.h"
#include "features/crm/services/activite_service.h"
#include "features/crm/services/crm_activity_service.h"
#include "features/crm/services/prospect_service.h"
#include "features/crm/tickets/screens/tickets_screen.h"
#include "features/crm/tickets/services/ticket_service.h"
#include "features/personnel/screens/conges_screen.h"
#include "features/personnel/screens/departements_screen.h"
#include "features/personnel/screens/paie_screen.h"
#include "features/personnel/screens/personnel_screen.h"
#include "features/personnel/screens/personnel_screens_test_fixture.h"
#include "features/personnel/services/paie_service.h"
#include "features/personnel/widgets/add_edit_personnel_dialog.h"
#include "features/projets/screens/projet_detail_screen.h"
#include "features/projets/screens/projets_screen.h"
#include "features/projets/services/projets_service.h"
#include "features/stocks/screens/demandes_destockage_screen.h"
#include "features/stocks/screens/stock_screen.h"
#include "features/stocks/screens/stock_screen_test_fixture.h"
#include "temp_dir.h"

namespace tavrin::closed_mid_work_testing {
namespace {

using personnel::staff_screens_testing::PersonnelScreensTest;

// One row of a table: the page to open and what starts its work (none: the
// load the page starts by itself), after its first load when `loadFirst`.
struct ClosedMidWorkCase {
    const char* what;
    std::function<QWidget*()> make;
    std::function<void(QWidget*)> start{};
    bool loadFirst = false;
};

// Pushes the page, lets `start` begin its work, then closes it at once and
// lets the workers end.
void closedMidWorkOpenStartAndClose(PageStack& stack, QWidget* page, const std::function<void(QWidget*)>& start,
                                    bool loadFirst, const std::function<void()>& settle) {
    QPointer<QWidget> guard(page);
    stack.push(page);
    if (loadFirst) settle();
    ASSERT_TRUE(guard);
    if (start) start(page);
    stack.pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard) << "the page is gone while its work runs";
    settle();
}

void closedMidWorkRunTable(PageStack& stack, const std::vector<ClosedMidWorkCase>& cases,
                           const std::function<void()>& settle) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        closedMidWorkOpenStartAndClose(stack, c.make(), c.start, c.loadFirst, settle);
    }
}

class ScreensClosedMidWork : public PersonnelScreensTest {
protected:
    void SetUp() override {
        PersonnelScreensTest::SetUp();
        signInAs(admin());
        for (std::int64_t i = 1; i <= 3; ++i) {
            auto p = addMember(i, "Prenom" + std::to_string(i), "Nom");
            p.salaireBase = 200000;
            service->updatePersonnel(p);
        }
        for (int i = 0; i < 5; ++i)
            service->addProspect(crm::Prospect{.id = "p" + std::to_string(i), .nom = "Prospect",
                                               .dateCreation = DateTime::now(), .derniereActivite = DateTime::now()});
    }
};

TEST_F(ScreensClosedMidWork, EveryPageClosedAsItsWorkStarts) {
    using personnel::PaieScreen;
    using Cas = ClosedMidWorkCase;
    const auto paie = [this] { return static_cast<QWidget*>(new PaieScreen(services())); };
    const auto asPaie = [](QWidget* w) { return static_cast<PaieScreen*>(w); };
    crm::TicketService tickets({.database = service.get(), .currentUser = [] { return std::nullopt; }});
    crm::CrmActivityService activityStorage({.database = service.get()});
    crm::ActiviteService activites({.storage = &activityStorage});
    crm::DashboardService dashboard({.database = service.get(), .tickets = &tickets, .activites = &activites});
    testing::TempDir projetsDir;
    projets::ProjetsService projetsStore(projetsDir.file("projets.json"));
    const projets::Projet projet = projetsStore.createProjet({.nom = "Chantier", .statutId = "statut_todo"});
    const std::vector<Cas> cases{
        {"payroll load", paie, {}},
        {"payroll reload", paie, [&](QWidget* w) { asPaie(w)->loadData(); }, true},
        {"payroll generation", paie,
         [&](QWidget* w) {
             QDialog* d = asPaie(w)->genererFiches();
             ASSERT_TRUE(d);
             d->accept();
             EXPECT_TRUE(asPaie(w)->busy());
         },
         true},
        {"payroll validate-all", paie, [&](QWidget* w) { asPaie(w)->validerToutesFiches(); }, true},
        {"payroll card button", paie, [&](QWidget* w) { asPaie(w)->validerFiche(1); }, true},
        {"staff hub switching pages", [this] { return static_cast<QWidget*>(new personnel::PersonnelHubScreen(services())); },
         [](QWidget* w) {
             auto* hub = static_cast<personnel::PersonnelHubScreen*>(w);
             for (int i : {personnel::PersonnelHubScreen::kPaie, personnel::PersonnelHubScreen::kConges,
                           personnel::PersonnelHubScreen::kPaie, personnel::PersonnelHubScreen::kRepertoire})
                 hub->select(i);
         },
         true},
        {"staff directory load", [this] { return static_cast<QWidget*>(new personnel::PersonnelScreen(services())); }},
        {"leave requests load", [this] { return static_cast<QWidget*>(new personnel::CongesScreen(services())); }},
        {"departments load", [this] { return static_cast<QWidget*>(new personnel::DepartementsScreen(services())); }},
        {"projects list load", [&] { return static_cast<QWidget*>(new projets::ProjetsScreen(&projetsStore)); }},
        {"project outline load",
         [&] {
             return static_cast<QWidget*>(
                 new projets::ProjetDetailScreen(projet.id, {.store = &projetsStore, .database = service.get()}));
         }},
        {"prospect directory load",
         [this] { return static_cast<QWidget*>(new crm::ProspectScreen({.users = users.get(), .refreshCounter = &refresh})); },
         {}},
        {"CRM dashboard with refresh ticks",
         [&] {
             return static_cast<QWidget*>(
                 new crm::DashboardScreen([&dashboard] { return dashboard.getStats(); }, &refresh));
         },
         [this](QWidget*) {
             for (int i = 1; i <= 3; ++i) refresh.set(refresh.value() + 1);
         }},
    };
    closedMidWorkRunTable(*stack, cases, [this] { settle(); });

    // The staff form loads the departments on a worker as it opens.
    for (int i = 0; i < 3; ++i) {
        auto* form = new personnel::AddEditPersonnelDialog(
            std::nullopt, [](const personnel::Personnel& p, const personnel::PersonnelPrepare&) { return std::optional(p); },
            {.database = service.get(), .users = users.get()}, stack.get());
        delete form;
        settle();
    }
}

// The CRM's lists, the pipeline and the calendar with their first loads.
class CrmScreensClosedMidWork : public testing::lead_screens::LeadScreensTest {};

TEST_F(CrmScreensClosedMidWork, EveryPageClosedAsItsWorkStarts) {
    crm::TicketService tickets({.database = service.get(), .users = users.get(), .currentUser = currentUser()});
    const std::vector<ClosedMidWorkCase> cases{
        {"sales pipeline load", [this] { return static_cast<QWidget*>(new crm::LeadScreen(screenServices())); }},
        {"calendar load",
         [this] {
             return static_cast<QWidget*>(new crm::CalendrierScreen(
                 {.activites = activites.get(), .users = users.get(), .refreshCounter = &refresh}));
         }},
        {"tickets load",
         [&] {
             return static_cast<QWidget*>(new crm::TicketsScreen({.tickets = &tickets, .users = users.get()}, &refresh));
         }},
        {"tickets with refresh ticks",
         [&] {
             return static_cast<QWidget*>(new crm::TicketsScreen({.tickets = &tickets, .users = users.get()}, &refresh));
         },
         [this](QWidget*) {
             for (int i = 1; i <= 3; ++i) refresh.set(refresh.value() + 1);
         },
         true},
    };
    closedMidWorkRunTable(*pile, cases, [] { testing::crm_screens::crmWait(); });
}

// The accounting home and its reports, each computed on a worker.
class ComptaScreensClosedMidWork : public comptabilite::screens_testing::ComptaScreenTest {};

TEST_F(ComptaScreensClosedMidWork, EveryPageClosedAsItsWorkStarts) {
    using namespace comptabilite;
    PageStack stack(new QWidget);
    stack.resize(1280, 800);
    stack.show();
    const std::vector<ClosedMidWorkCase> cases{
        {"accounting home load",
         [this] {
             return static_cast<QWidget*>(new ComptabiliteHomeScreen(
                 {.compta = compta.get(), .rapports = rapports.get(), .refreshCounter = &refresh}));
         }},
        {"trial balance load",
         [this] {
             return static_cast<QWidget*>(new BalanceScreen({.rapports = rapports.get(), .refreshCounter = &refresh}));
         }},
        {"balance sheet load",
         [this] {
             return static_cast<QWidget*>(new BilanScreen({.rapports = rapports.get(), .refreshCounter = &refresh}));
         }},
        {"general ledger load",
         [this] {
             return static_cast<QWidget*>(new GrandLivreScreen(
                 GrandLivreScreen::Services{.rapports = rapports.get(), .compta = compta.get(), .refreshCounter = &refresh}));
         }},
        {"chart of accounts load",
         [this] {
             return static_cast<QWidget*>(new PlanComptableScreen(
                 {.compta = compta.get(), .database = service.get(), .refreshCounter = &refresh}));
         }},
    };
    closedMidWorkRunTable(stack, cases, [this] { settle(); });
}

// The stock screen and the destocking requests.
class StockScreensClosedMidWork : public stocks::stockscreen_testing::StockScreensTest {};

TEST_F(StockScreensClosedMidWork, EveryPageClosedAsItsWorkStarts) {
    using namespace stocks;
    good("a1", "Riz");
    row("a1", "E1", 5);
    PageStack stack(new QWidget);
    stack.resize(1280, 800);
    stack.show();
    const std::vector<ClosedMidWorkCase> cases{
        {"stock load", [this] { return static_cast<QWidget*>(new StockScreen(screenServices())); }},
        {"stock with refresh ticks", [this] { return static_cast<QWidget*>(new StockScreen(screenServices())); },
         [this](QWidget*) {
             for (int i = 1; i <= 3; ++i) refresh.set(refresh.value() + 1);
         },
         true},
        {"destocking requests load",
         [this] {
             return static_cast<QWidget*>(
                 new DemandesDestockageScreen({.stock = stockService.get(), .refreshCounter = &refresh}));
         }},
    };
    closedMidWorkRunTable(stack, cases, [this] { settle(); });
}

}  // namespace
}  // namespace tavrin::closed_mid_work_testing
