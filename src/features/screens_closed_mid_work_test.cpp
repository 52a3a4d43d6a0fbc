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

#include "features/crm/dashboard/screens/dashboard_screen.h"
#include "features/crm/dashboard/services/dashboard_service.h"
#include "features/crm/screens/prospect_screen.h"
#include "features/crm/services/activite_service.h"
#include "features/crm/services/crm_activity_service.h"
#include "features/crm/services/prospect_service.h"
#include "features/crm/tickets/services/ticket_service.h"
#include "features/personnel/screens/paie_screen.h"
#include "features/personnel/screens/personnel_screen.h"
#include "features/personnel/screens/personnel_screens_test_fixture.h"
#include "features/personnel/services/paie_service.h"
#include "features/personnel/widgets/add_edit_personnel_dialog.h"

namespace tavrin::closed_mid_work_testing {
namespace {

using personnel::staff_screens_testing::PersonnelScreensTest;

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
    // Pushes the page, lets `start` begin its work, then closes it at once.
    void openStartAndClose(QWidget* page, const std::function<void(QWidget*)>& start, bool loadFirst) {
        QPointer<QWidget> guard(page);
        stack->push(page);
        if (loadFirst) settle();
        ASSERT_TRUE(guard);
        if (start) start(page);
        stack->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(guard) << "the page is gone while its work runs";
        settle();
    }
};

TEST_F(ScreensClosedMidWork, EveryPageClosedAsItsWorkStarts) {
    using personnel::PaieScreen;
    struct Cas {
        const char* what;
        std::function<QWidget*()> make;
        std::function<void(QWidget*)> start;  // none: the load the page starts by itself
        bool loadFirst = false;
    };
    const auto paie = [this] { return static_cast<QWidget*>(new PaieScreen(services())); };
    const auto asPaie = [](QWidget* w) { return static_cast<PaieScreen*>(w); };
    crm::TicketService tickets({.database = service.get(), .currentUser = [] { return std::nullopt; }});
    crm::CrmActivityService activityStorage({.database = service.get()});
    crm::ActiviteService activites({.storage = &activityStorage});
    crm::DashboardService dashboard({.database = service.get(), .tickets = &tickets, .activites = &activites});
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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        openStartAndClose(c.make(), c.start, c.loadFirst);
    }

    // The staff form loads the departments on a worker as it opens.
    for (int i = 0; i < 3; ++i) {
        auto* form = new personnel::AddEditPersonnelDialog(
            std::nullopt, [](const personnel::Personnel& p, const personnel::PersonnelPrepare&) { return std::optional(p); },
            {.database = service.get(), .users = users.get()}, stack.get());
        delete form;
        settle();
    }
}

}  // namespace
}  // namespace tavrin::closed_mid_work_testing
