// Pictures of the staff screens for a look by eye, written only when
// TAVRIN_SCREENSHOT_DIR names a folder.
#include <QApplication>
#include <QPixmap>
#include <QTabWidget>

#include "core/theme/app_theme.h"
#include "features/personnel/screens/personnel_detail_screen.h"
#include "features/personnel/screens/personnel_screens_test_fixture.h"
#include "features/personnel/services/department_service.h"
#include "features/personnel/widgets/add_edit_personnel_dialog.h"

namespace tavrin::personnel {
namespace {

class PersonnelScreenshots : public staff_screens_testing::PersonnelScreensTest {};

TEST_F(PersonnelScreenshots, Grab) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // Skips before the style sheet, the sign-in or any record is touched, so an ordinary run
    // leaves nothing behind.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    qApp->setStyleSheet(AppTheme::styleSheet());
    signInAs(admin());
    DepartmentService(*service).loadAll();
    const char* noms[][3] = {{"Awa", "Diallo", "Actif"},     {"Jean", "Dupont", "Actif"}, {"Léa", "Martin", "Inactif"},
                             {"Omar", "Sy", "Suspension"},    {"Inès", "Fall", "Actif"},   {"Paul", "Ndiaye", "Actif"},
                             {"Sara", "Ba", "Actif"}};
    const char* postes[] = {"Directrice", "Serveur", "Comptable", "Cuisinier", "Développeuse", "Commercial", "Serveur senior"};
    // The fourth member has no department, so the pictures also show that case.
    const std::optional<std::int64_t> depts[] = {1, 4, 5, std::nullopt, 3, 4, 9};
    for (int i = 0; i < 7; ++i) {
        Personnel p = addMember(i + 1, noms[i][0], noms[i][1], noms[i][2], postes[i], depts[i]);
        // Members at odd positions get a number ending in their index, so i = 1 gives "06 12 34 56
        // 71"; the others have an empty one.
        p.telephone = i % 2 ? "06 12 34 56 7" + std::to_string(i) : "";
        p.dateEmbauche = DateTime::local(2021, 3, 1);
        p.salaireBase = 2100 + 150 * i;
        p.primes = PrimeList{{.nom = "Transport", .montant = 50, .type = "mensuelle"}};
        p.joursTravailles = TexteList{"Lundi", "Mardi", "Mercredi", "Jeudi", "Vendredi"};
        // addMember() has already stored the short record under this id; this second write
        // completes it with phone, hiring date, pay and working days.
        service->updatePersonnel(p);
    }
    // Five days of clocking for member 2, each a different case where it matters: the 3rd starts
    // at 08:20 instead of 08:00, the 4th ends at 19:00 instead of 17:00, and the 5th has no
    // departure at all.
    for (int d = 2; d <= 6; ++d) {
        pointage::Pointage r;
        r.id = d;
        r.personnelId = 2;
        r.date = DateTime::local(2025, 6, d);
        r.heureArrivee = DateTime::local(2025, 6, d, 8, d == 3 ? 20 : 0);
        if (d != 5) r.heureDepart = DateTime::local(2025, 6, d, 17 + (d == 4 ? 2 : 0), 0);
        service->addPointage(r);
    }
    auto* s = directory();
    settle();
    stack->grab().save(dir + "/personnel_grille.png");
    s->setViewMode(PersonnelViewMode::list);
    // The new view has to be settled before the grab, or the picture could show it before its
    // pending events are handled.
    settle();
    stack->grab().save(dir + "/personnel_liste.png");
    s->setViewMode(PersonnelViewMode::kanban);
    settle();
    stack->grab().save(dir + "/personnel_kanban.png");

    auto* form = static_cast<AddEditPersonnelDialog*>(s->showAddDialog());
    settle();
    // Switched on before the tabs are walked, so every form picture is taken with the account part
    // enabled.
    form->setAccountSwitch(true);
    auto* tabs = form->findChild<QTabWidget*>("formTabs");
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        settle();
        form->grab().save(dir + QStringLiteral("/personnel_form_%1.png").arg(i));
    }
    // Closes the form without saving, so the seven stored members stay as they are for the file
    // page.
    form->reject();
    settle();

    auto* file = new PersonnelDetailScreen(service->getPersonnels()[1], services());
    stack->push(file);
    settle();
    stack->grab().save(dir + "/personnel_fiche_infos.png");
    file->tabs()->setCurrentIndex(4);
    settle();
    stack->grab().save(dir + "/personnel_fiche_pointages.png");
}

}  // namespace
}  // namespace tavrin::personnel
