// Pictures of the staff hub, its leave and organisation pages and the leave
// form, for a look by eye, written only when TAVRIN_SCREENSHOT_DIR names a folder.
#include <QApplication>
#include <QPixmap>
#include <QTabWidget>

#include "core/theme/app_theme.h"
#include "features/personnel/services/conge_service.h"
#include "features/personnel/screens/conges_screen.h"
#include "features/personnel/screens/departements_screen.h"
#include "features/personnel/screens/department_detail_screen.h"
#include "features/personnel/widgets/notification_dialog.h"
#include "features/messagerie/services/messaging_service.h"
#include "gateway_stand_in.h"
#include "features/personnel/screens/personnel_screen.h"
#include "features/personnel/screens/personnel_screens_test_fixture.h"

namespace tavrin::personnel {
namespace {

class StaffHubScreenshots : public staff_screens_testing::PersonnelScreensTest {};

TEST_F(StaffHubScreenshots, Grab) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    qApp->setStyleSheet(AppTheme::styleSheet());
    signInAs(admin());
    // Sets the clock to the first day of leave 1 and two weeks before leave 2 starts, so the pages
    // have one leave under way and one still to come.
    clock->set(DateTime::local(2025, 6, 2, 10, 0));
    addMember(1, "Awa", "Diallo", "Actif", "Directrice", 1);
    addMember(2, "Jean", "Dupont", "Actif", "Serveur", 2);
    addMember(3, "Léa", "Martin", "Actif", "Comptable", 2);
    // Department 1 is the root and the three others name it as parent, which gives the chart two
    // levels; the fourth is inactive. The members above already carry these department ids.
    service->addDepartment({.id = 1, .nom = "Direction", .description = "Pilotage de l'entreprise", .responsableId = 1});
    service->addDepartment({.id = 2, .nom = "Salle", .responsableId = 2, .departementParentId = 1, .couleur = 0xFF0F7B0F});
    service->addDepartment({.id = 3, .nom = "Cuisine", .departementParentId = 1, .couleur = 0xFFD83B01});
    service->addDepartment({.id = 4, .nom = "Finance", .departementParentId = 1, .couleur = 0xFF8764B8, .statut = "inactif"});
    // Leave 1 is stored as already notified by e-mail, while leave 2 has no notice yet and is the
    // one notified at the end of the test.
    service->addConge({.id = 1, .personnelId = 2, .type = TypeConge::congesPayes, .dateDebut = DateTime::local(2025, 6, 2),
                       .dateFin = DateTime::local(2025, 6, 6), .motif = "Vacances d'été", .notificationEnvoyee = true,
                       .notificationChannel = "email", .notificationDate = DateTime::local(2025, 5, 28, 9, 15)});
    service->addConge({.id = 2, .personnelId = 3, .type = TypeConge::formation, .dateDebut = DateTime::local(2025, 6, 16),
                       .dateFin = DateTime::local(2025, 6, 17)});
    auto* h = new PersonnelHubScreen(services());
    stack->push(h);
    settle();
    stack->grab().save(dir + "/hub_expanded.png");
    h->setExpanded(false);
    settle();
    stack->grab().save(dir + "/hub_collapsed.png");
    // Expanded again before moving on, so the following pictures are taken with the hub open.
    h->setExpanded(true);
    h->select(PersonnelHubScreen::kConges);
    settle();
    stack->grab().save(dir + "/conges_list.png");
    // The hub's current page has this type only after the leave entry has been selected, hence the
    // select and settle just before.
    auto* conges = qobject_cast<CongesScreen*>(h->page());
    auto* form = conges->showAddDialog();
    form->selectPersonnel(2);
    settle();
    form->grab().save(dir + "/conge_form.png");
    // Leaves the form without storing a leave, so the later pictures still hold only the two
    // above.
    form->reject();
    h->select(PersonnelHubScreen::kOrganisation);
    settle();
    stack->grab().save(dir + "/departements_list.png");
    qobject_cast<DepartementsScreen*>(h->page())->tabs()->setCurrentIndex(1);
    settle();
    stack->grab().save(dir + "/departements_chart.png");

    // The department page, opened from the organisation page, in both views.
    service->addPoste({.id = 1, .titre = "Chef de salle", .departementId = 2});
    // Reports to post 1, so the department has a small hierarchy, and the third post is inactive.
    service->addPoste({.id = 2, .titre = "Serveur", .departementId = 2, .superieurPosteId = 1});
    service->addPoste({.id = 3, .titre = "Sommelier", .departementId = 2, .statut = "inactif"});
    // A copy of the stored member is changed and written back whole; this happens before the
    // department page opens, so that page finds the post, phone and hiring date in the database.
    Personnel jean = service->getPersonnels()[1];
    jean.posteId = 1;
    jean.telephone = "06 12 34 56 78";
    jean.dateEmbauche = DateTime::local(2022, 3, 1);
    service->updatePersonnel(jean);
    addMember(4, "Noé", "Bernard", "Inactif", "Serveur", 2);
    Department salle;
    // The department is picked by its id, so the order in which the database returns them does not
    // matter.
    for (const auto& d : service->getDepartments())
        if (d.id == 2) salle = d;
    auto* detail = qobject_cast<DepartmentDetailScreen*>(qobject_cast<DepartementsScreen*>(h->page())->openDetail(salle));
    settle();
    stack->grab().save(dir + "/department_detail_list.png");
    detail->setCardsView(true);
    settle();
    stack->grab().save(dir + "/department_detail_cards.png");
    // Takes the department page off the stack, so that the hub is on top again for the leave
    // pictures.
    stack->pop();
    settle();

    // A notice over the gateway's stand-in, and its result.
    tavrin::testing::GatewayStandIn gateway;
    MessagingService gw({.baseUrl = gateway.url(), .entreprise = "Tavrin", .database = service.get()});
    h->select(PersonnelHubScreen::kConges);
    settle();
    // Fetched again after the select: the earlier pointer dates from before the hub moved to the
    // organisation page.
    conges = qobject_cast<CongesScreen*>(h->page());
    conges->setNoticeRunner(congeNoticeRunner(std::make_shared<NotificationService>(&gw)));
    // The leave is looked up in the page's own loaded list, and the result is dereferenced
    // directly, so the settle after the select has to have let that load finish.
    conges->notify(*conges->service().getCongeById(2));
    settle();
    auto* notice = conges->findChild<NotificationDialog*>();
    notice->setCustomMessage("Bonne formation !");
    settle();
    notice->grab().save(dir + "/notice_dialog.png");
    notice->send();
    settle();
    // The result dialog is found by its object name; if none has appeared, its picture is skipped
    // and the test goes on.
    if (auto* result = conges->findChild<QDialog*>("notificationResult")) {
        // Lets the dialog take the size its content asks for before it is drawn into the picture.
        result->adjustSize();
        result->grab().save(dir + "/notice_result.png");
        result->accept();
    }
    settle();
    stack->grab().save(dir + "/conges_notified.png");
}

}  // namespace
}  // namespace tavrin::personnel
