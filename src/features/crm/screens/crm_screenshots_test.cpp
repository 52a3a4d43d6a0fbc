/*
 * Fills the test database with sample activities and prospects, opens the calendar, the activity
 * form, the prospect directory, its details sheet and the Excel import in turn, and saves a
 * picture of each. The run is one long test because the later steps build on the earlier ones: the
 * screens share the page stack, and the sheet and the import share one prospect service. It
 * asserts nothing about the pictures. Event processing stands between each change and its grab,
 * since loads finish and layouts settle only when events run.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QPixmap>
#include <QTabWidget>

#include "core/theme/app_theme.h"
#include "features/crm/screens/calendrier_screen.h"
#include "features/crm/screens/crm_screens_test_support.h"
#include "features/crm/screens/prospect_screen.h"
#include "features/crm/services/prospect_service.h"
#include "features/crm/widgets/activite_form_dialog.h"
#include "features/crm/widgets/import_prospects_excel.h"
#include "platform/spreadsheet.h"

namespace tavrin::crm::crm_screenshots_testing {
namespace {

using namespace tavrin::testing::crm_screens;

// Pictures of the CRM screens for a look by eye, written only when
// TAVRIN_SCREENSHOT_DIR names a folder.
class CrmScreenshots : public CrmScreenTest {};

// Without the folder the test reports itself as skipped, so an ordinary run writes no files and
// seeds no rows.
TEST_F(CrmScreenshots, Grab) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    qApp->setStyleSheet(AppTheme::styleSheet());
    users->setCurrentUser(users::User{.id = "a", .firstName = "Awa", .isAdmin = true});
    const QDate today = QDate::currentDate();
    auto at = [](const QDate& d, int h, int m) { return DateTime::local(d.year(), d.month(), d.day(), h, m); };
    // Numbers the activities a0 to a4 and gives the odd ones the high priority, so a1 and a3 are
    // "haute".
    int n = 0;
    for (auto [day, h, t, s] : std::vector<std::tuple<QDate, int, TypeActivite, StatutActivite>>{
             {today, 9, TypeActivite::rendezvous, StatutActivite::planifie},
             {today, 11, TypeActivite::appel, StatutActivite::termine},
             {today, 15, TypeActivite::visite, StatutActivite::enCours},
             {today.addDays(2), 10, TypeActivite::reunion, StatutActivite::planifie},
             {today.addDays(5), 14, TypeActivite::tache, StatutActivite::planifie}}) {
        // Each activity lasts an hour and a half: the one at 9 runs from 9:00 to 10:30. Three fall
        // today, the others two and five days ahead.
        service->addActivite(Activite{.id = "a" + std::to_string(n),
                                      .titre = "Rendez-vous Sahel SARL " + std::to_string(n),
                                      .type = t,
                                      .statut = s,
                                      .priorite = n % 2 ? PrioriteActivite::haute : PrioriteActivite::normale,
                                      .dateDebut = at(day, h, 0),
                                      .dateFin = at(day, h + 1, 30),
                                      .clientNom = "Sahel SARL",
                                      .lieu = "Bureaux Sahel, Dakar",
                                      .dateCreation = DateTime::now(),
                                      .creePar = "Awa"});
        ++n;
    }
    auto* cal = new CalendrierScreen({.activites = activites.get(), .users = users.get(), .refreshCounter = &refresh});
    pile->push(cal);
    crmWait();
    pile->grab().save(dir + "/calendrier.png");

    ActiviteFormDialog form({.dateInitiale = at(today.addDays(1), 0, 0)}, activites.get(), pile.get());
    form.show();
    QApplication::processEvents();
    auto* tabs = form.findChild<QTabWidget*>("activiteTabs");
    // The events are processed after each tab change so that the new page is laid out before it is
    // grabbed. The files are numbered 0 to 2 after the tab index.
    for (int i = 0; i < 3; ++i) {
        tabs->setCurrentIndex(i);
        QApplication::processEvents();
        form.grab().save(dir + QString("/activite_form_%1.png").arg(i));
    }
    form.close();

    const char* noms[][3] = {{"Awa", "Diallo", "Chaud"},     {"Moussa", "Ba", "Qualifié"}, {"Fatou", "Sow", "Froid"},
                             {"Ibrahima", "Ndiaye", "Tiède"}, {"Aminata", "Fall", "Chaud"}};
    // The values are spread to show different looks. The scores come out as 25, 42, 59, 76 and 93,
    // which touch all four bands of prospectScoreColor, and the last activities lie 0, 20, 40, 60
    // and 80 hours back, so minutes, hours and days all appear. Prospects 0 and 4 are hot, 1 is
    // qualified, 2 and 3 are cold.
    for (int i = 0; i < 5; ++i)
        service->addProspect(Prospect{.id = "p" + std::to_string(i),
                                      .nom = noms[i][1],
                                      .prenom = noms[i][0],
                                      .entreprise = "Entreprise " + std::string(noms[i][1]),
                                      .email = std::string(noms[i][0]) + "@exemple.sn",
                                      .telephone = "69012345" + std::to_string(i),
                                      .statut = i % 4 == 0 ? ProspectStatut::chaud
                                                           : (i == 1 ? ProspectStatut::qualifie : ProspectStatut::froid),
                                      .source = i % 2 ? "Salon" : "Web",
                                      .dateCreation = DateTime::now() - std::chrono::hours(200),
                                      .derniereActivite = DateTime::now() - std::chrono::hours(i * 20),
                                      .valeurEstimee = 150000.0 * (i + 1),
                                      .noteQualification = 25 + i * 17});
    ProspectService prospects({.database = service.get(), .currentUser = [this] { return users->signedInUser(); }});
    auto* ps = new ProspectScreen({.prospects = &prospects, .users = users.get(), .refreshCounter = &refresh});
    pile->push(ps);
    // The screen fills the service's list when its load ends, so this wait must come before at(0)
    // below, which needs a first prospect.
    crmWait();
    pile->grab().save(dir + "/prospects.png");
    // The sheet opens without blocking, so the test can go on to grab it. It deletes itself on
    // close and must not be touched after that.
    QWidget* sheet = ps->showProspectDetails(prospects.prospects().at(0));
    QApplication::processEvents();
    sheet->grab().save(dir + "/prospect_sheet.png");
    sheet->close();

    xlsx::SheetToWrite feuille{.name = "F"};
    feuille.rows.push_back({std::string("Prénom*"), std::string("Nom*")});
    for (int i = 0; i < 8; ++i)
        feuille.rows.push_back({std::string("Prénom") + std::to_string(i), std::string("Nom") + std::to_string(i),
                                std::string("Société ") + std::to_string(i)});
    // The workbook is written next to the pictures and stays there after the run.
    const auto path = dir.toStdString() + "/prospects_import.xlsx";
    xlsx::writeFile(path, {feuille});
    ImportProspectsExcel import(prospects, pile.get());
    import.show();
    import.parseFile(QString::fromStdString(path));
    crmWait();
    import.grab().save(dir + "/import_preview.png");
    import.close();
}

}  // namespace
}  // namespace tavrin::crm::crm_screenshots_testing
