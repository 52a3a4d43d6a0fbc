// The organisation page on a real database: the defaults of a fresh
// database, the counts and labels of list and chart, the dialogs' records,
// the deletion journal and a refused write.
#include "features/personnel/screens/departements_screen.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>

#include <fstream>

#include "core/database/isar_models/personnel/department_isar.h"
#include "core/theme/lumo_badge.h"
#include "features/personnel/screens/personnel_screens_test_fixture.h"
#include "features/personnel/services/department_service.h"
#include "features/personnel/widgets/department_dialog.h"
#include "platform/json.h"
#include "platform/sqlite.h"

namespace tavrin::personnel {
namespace {

using staff_screens_testing::PersonnelScreensTest;

// Each test starts signed in as an administrator. Records are prepared through the fixture's own
// service, while the screen under test has a service of its own that reads the same database.
class DepartementsScreenTest : public PersonnelScreensTest {
protected:
    void SetUp() override {
        PersonnelScreensTest::SetUp();
        signInAs(admin());
    }
    // Returns only after settle, so the first load is done and the labels can be checked at once.
    DepartementsScreen* screen() {
        auto* s = new DepartementsScreen(services());
        stack->push(s);
        settle();
        return s;
    }
    // Asks for the content widget on each call, because every redraw replaces it; a stored pointer
    // would dangle after the next settle.
    QWidget* chart(DepartementsScreen* s) { return s->findChild<QScrollArea*>("deptsChart")->widget(); }
    QWidget* row(DepartementsScreen* s, std::int64_t id) { return s->findChild<QWidget*>(QStringLiteral("deptRow_%1").arg(id)); }
    // Null when the department is not part of the tree, which the tests use to prove its absence.
    QWidget* chartCard(DepartementsScreen* s, std::int64_t id) {
        return chart(s)->findChild<QWidget*>(QStringLiteral("chartCard_%1").arg(id));
    }
    void dept(std::int64_t id, const std::string& nom, std::optional<std::int64_t> parent = std::nullopt,
              std::optional<std::int64_t> chef = std::nullopt, const std::string& statut = "actif") {
        service->addDepartment({.id = id, .nom = nom, .responsableId = chef, .departementParentId = parent, .statut = statut});
    }
};

TEST_F(DepartementsScreenTest, AFreshDatabaseShowsTheFiveDefaultRoots) {
    // Ana is inactive and has no department: she counts in the total, while each department still
    // shows zero employees.
    addMember(1, "Ana", "Durand", "Inactif");
    auto* s = screen();
    EXPECT_EQ(label(s, "statDepartements"), "5");
    EXPECT_EQ(label(s, "statActifs"), "5");
    EXPECT_EQ(label(s, "statEmployes"), "1") << "inactive staff count";
    EXPECT_EQ(chart(s)->findChildren<QWidget*>("chartNode").size(), 5);
    for (const auto& d : s->service().departments()) {
        EXPECT_EQ(label(row(s, d.id), "deptResponsable").endsWith("Pas de responsable"), true) << d.nom;
        EXPECT_EQ(label(row(s, d.id), "deptEmployes"), "0 employé(s)") << d.nom;
        EXPECT_TRUE(label(chartCard(s, d.id), "chartMembres").endsWith("0 Membre")) << d.nom;
    }
}

TEST_F(DepartementsScreenTest, CountsLabelsAndTheTreeFollowTheRecords) {
    addMember(1, "Ana", "Durand", "Actif", "Serveur", 1);
    addMember(2, "Ben", "Martin", "Inactif", "Chef", 2);
    addMember(3, "Cal", "Roux", "Actif", "Chef", 2);
    // Direction is a root led by member 2. Cuisine lies under it with a manager id, 99, that no
    // member has. Orphelin names a parent, 42, that does not exist, and is inactive, which leaves
    // two active departments out of three.
    dept(1, "Direction", std::nullopt, 2);
    dept(2, "Cuisine", 1, 99);
    dept(3, "Orphelin", 42, std::nullopt, "inactif");
    auto* s = screen();
    EXPECT_EQ(label(s, "statActifs"), "2");
    EXPECT_EQ(label(row(s, 1), "deptEmployes"), "1 employé(s)");
    EXPECT_TRUE(label(chartCard(s, 1), "chartMembres").endsWith("1 Membre"));
    // Ben is inactive and Cal active, and both count for Cuisine.
    EXPECT_TRUE(label(chartCard(s, 2), "chartMembres").endsWith("2 Membres"));
    EXPECT_EQ(label(chartCard(s, 1), "chartResponsable"), "Ben Martin") << "an inactive member may lead";
    EXPECT_TRUE(label(row(s, 2), "deptResponsable").endsWith("Pas de responsable")) << "unknown manager";
    EXPECT_EQ(label(chartCard(s, 2), "chartResponsable"), "Non assigné");
    EXPECT_TRUE(row(s, 3)) << "a department whose parent is gone is listed";
    EXPECT_FALSE(chartCard(s, 3)) << "and is in no chart";
    EXPECT_TRUE(row(s, 3)->findChild<LumoBadge*>());

    // "Aucun (racine)" makes a root; the rest of the record stays.
    auto* edit = s->showEditDialog(*s->service().getDepartmentById(2));
    EXPECT_EQ(edit->findChild<QComboBox*>("departmentParent")->findText("Cuisine"), -1) << "not its own parent";
    edit->setParent(std::nullopt);
    // A changed record with an emptied description is stored without one, while a new record keeps
    // the empty text, as the creation test shows.
    edit->setDescription("");
    edit->save();
    settle();
    const Department cuisine = *s->service().getDepartmentById(2);
    EXPECT_FALSE(cuisine.departementParentId);
    EXPECT_EQ(cuisine.responsableId, 99) << "a manager no longer offered stays until another is picked";
    EXPECT_FALSE(cuisine.description);
    // Direction and Cuisine are now two separate roots; Orphelin is still left out.
    EXPECT_EQ(chart(s)->findChildren<QWidget*>("chartNode").size(), 2);

    // Its own sub-department as parent: both leave the chart, both stay listed.
    auto* loop = s->showEditDialog(*s->service().getDepartmentById(1));
    EXPECT_NE(loop->findChild<QComboBox*>("departmentParent")->findText("Cuisine"), -1) << "sub-departments are offered";
    // Puts Cuisine back under Direction while the dialog for Direction is already open. Saving
    // Cuisine as the parent of Direction then closes the circle, 1 under 2 and 2 under 1.
    service->updateDepartment(s->service().getDepartmentById(2)->copyWith({.departementParentId = 1}));
    loop->setParent(2);
    loop->save();
    settle();
    EXPECT_EQ(label(chart(s), "chartNoRoot"), "Aucun département racine");
    EXPECT_TRUE(row(s, 1) && row(s, 2));
}

TEST_F(DepartementsScreenTest, CreationDeletionAndRefusals) {
    dept(1, "Direction");
    auto* s = screen();
    auto* create = s->showCreateDialog();
    // The name is still empty here, so the dialog has to stay open and write nothing.
    create->save();
    settle();
    EXPECT_TRUE(create->isVisible()) << "an empty name does nothing";
    EXPECT_EQ(s->service().totalDepartments(), 1);
    // A single space passes as a name and is stored untrimmed, unlike the empty text above.
    create->setNom(" ");
    create->setParent(1);
    create->setCouleur(0xFF8764B8);
    create->save();
    settle();
    ASSERT_EQ(s->service().totalDepartments(), 2);
    // The new department is expected last in the list, with the id after the existing 1.
    const Department added = s->service().departments().back();
    EXPECT_EQ(added.id, 2);
    EXPECT_EQ(added.nom, " ");
    EXPECT_EQ(added.description, "") << "a blank description is the empty text";
    EXPECT_EQ(added.departementParentId, 1);
    EXPECT_EQ(added.couleur, 0xFF8764B8u);
    EXPECT_TRUE(added.dateCreation);

    // The call only opens the question; the click on yes starts the deletion, and settle lets the
    // write and the reload finish.
    auto* confirm = s->deleteDepartment(*s->service().getDepartmentById(1));
    confirm->findChild<QPushButton*>("confirmYes")->click();
    settle();
    EXPECT_FALSE(s->service().getDepartmentById(1));
    std::ifstream in(journal.file());
    const Json entries = Json::parse(in);
    // Exactly one entry: creating the two departments left nothing in this journal file, and the
    // id is written as text.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["collection"], "departments");
    EXPECT_EQ(entries[0]["recordId"], "1");
    EXPECT_EQ(entries[0]["recordNom"], "Direction");

    const std::string table = quoteIdentifier(DepartmentIsar::schema().name());
    // The trigger aborts every insert into the department table, so the next creation fails in the
    // database itself and not in the dialog's own checks.
    db().withWriteConnection([&](SqliteConnection& c) {
        c.exec("CREATE TRIGGER refus_dept_ecran BEFORE INSERT ON " + table + " BEGIN SELECT RAISE(ABORT, 'refus'); END;");
    });
    // The dialog deletes itself when it closes. The guarded pointer lets the assertion below show
    // that the refusal left it alive, instead of reading a deleted object.
    QPointer<DepartmentDialog> refused(s->showCreateDialog());
    refused->setNom("Achats");
    refused->save();
    settle();
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->isVisible());
    EXPECT_TRUE(label(refused, "departmentError").startsWith("Erreur: "));
    // Only department 2 is left after the deletion, and the refused "Achats" must not appear in
    // the service's list.
    EXPECT_EQ(s->service().totalDepartments(), 1);
}

}  // namespace
}  // namespace tavrin::personnel
