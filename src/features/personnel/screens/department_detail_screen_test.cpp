// The department page on a real database: member counts by position, the
// filter labels, the position dialogs' records and refusals, the deletion of
// the filtered position, the record the add-member flow prepares, seniority
// on the compact cards, the add right, and the opening from the
// organisation page.
#include "features/personnel/screens/department_detail_screen.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/database/isar_models/personnel/poste_isar.h"
#include "features/personnel/screens/personnel_screens_test_fixture.h"
#include "features/personnel/services/department_service.h"
#include "features/personnel/widgets/add_edit_personnel_dialog.h"
#include "features/personnel/widgets/poste_dialog.h"
#include "platform/sqlite.h"

namespace tavrin::personnel {
namespace {

using staff_screens_testing::PersonnelScreensTest;

// Fixture with two departments: atelier, id 10, is the one whose page is opened, and Bureau, id
// 11, supplies positions and members that must stay out of its counts. Records are written through
// the fixture's service, then page() opens the screen over services() to read them back.
class DepartmentDetailScreenTest : public PersonnelScreensTest {
protected:
    void SetUp() override {
        PersonnelScreensTest::SetUp();
        // The date is pinned because the seniority texts depend on today; with 2 June 2025 a
        // hiring on 1 June 2024 is 366 days old and reads "1 an".
        clock->set(DateTime::local(2025, 6, 2, 10, 0));
        signInAs(admin());
        service->addDepartment(atelier);
        service->addDepartment({.id = 11, .nom = "Bureau"});
    }
    // Stores a position with a chosen id, by default an active one of atelier without a superior,
    // so a test spells out just what differs.
    void poste(std::int64_t id, const std::string& titre, std::int64_t dept = 10, std::optional<std::int64_t> sup = std::nullopt,
               const std::string& statut = "actif") {
        service->addPoste({.id = id, .titre = titre, .departementId = dept, .superieurPosteId = sup, .statut = statut});
    }
    // The member is created without a position and updated when one is given. The record returned
    // carries the position too, so a test can change it and store it again without losing what was
    // set.
    Personnel member(std::int64_t id, const std::string& prenom, std::optional<std::int64_t> posteId, std::int64_t dept = 10,
                     const std::string& statut = "Actif") {
        Personnel p = addMember(id, prenom, "Test", statut, "", dept);
        if (posteId) {
            p.posteId = posteId;
            service->updatePersonnel(p);
        }
        return p;
    }
    // Pushes a new page and waits for its load to finish. A test that wants to see the loading
    // state has to open the page another way, as the organisation test does.
    DepartmentDetailScreen* page() {
        auto* s = new DepartmentDetailScreen(atelier, services());
        stack->push(s);
        settle();
        return s;
    }
    QWidget* item(QWidget* s, const QString& name) { return s->findChild<QWidget*>(name); }
    // Each position item holds a label named posteCount, so the search starts from the item of
    // that id and not from the page.
    QString posteCount(QWidget* s, std::int64_t id) { return label(item(s, QStringLiteral("filterPoste_%1").arg(id)), "posteCount"); }

    // responsableId is 1, so whichever test stores a member with id 1 gives the department its
    // manager.
    Department atelier{.id = 10, .nom = "Atelier", .description = "Production", .responsableId = 1};
};

// Ana, Ben and Cleo belong to department 10; Dan belongs to 11 though he holds position 1. So
// position 1 counts one holder, and the members without a position of the department are two:
// Cleo, who has none, and Ben, whose position 3 belongs to department 11.
TEST_F(DepartmentDetailScreenTest, MembersAreCountedByPositionAndTheFilterNamesWhatItShows) {
    poste(1, "Chef");
    poste(2, "Aide", 10, 1, "inactif");
    poste(3, "Comptable", 11);
    std::vector<Personnel> ours{member(1, "Ana", 1), member(2, "Ben", 3),  // a position of another department
                                member(3, "Cleo", std::nullopt, 10, "Inactif")};
    member(4, "Dan", 1, 11);
    auto* s = page();
    EXPECT_EQ(label(s, "deptDetailTitle"), "Atelier");
    EXPECT_EQ(label(s, "deptDetailDescription"), "Production");
    EXPECT_EQ(label(s, "deptDetailManager"), "Ana Test");
    EXPECT_EQ(label(s, "deptDetailMembres"), "3") << "inactive members count";
    EXPECT_EQ(label(s, "deptDetailPostes"), "2");
    EXPECT_EQ(label(s, "filterAllCount"), "3");
    EXPECT_EQ(posteCount(s, 1), "1");
    EXPECT_EQ(posteCount(s, 2), "0");
    EXPECT_EQ(label(item(s, "filterPoste_2"), "posteInactif"), "Inactif");
    EXPECT_EQ(label(item(s, "filterPoste_2"), "posteSuperieur"), "> Chef");
    EXPECT_EQ(label(s, "filterSansPosteCount"), "2");
    EXPECT_EQ(label(s, "filterLabel"), "Tous les membres");
    EXPECT_EQ(label(item(s, "memberCard_2"), "memberPoste"), "Comptable") << "its card still shows the other department's title";

    s->setFilter(DepartmentDetailScreen::kSansPoste);
    EXPECT_EQ(label(s, "filterLabel"), "Sans poste assigné");
    EXPECT_EQ(label(s, "filteredCount"), "2");
    // With the kSansPoste filter the prepared record names no position. Its id is 0 because
    // nothing is stored yet, and the department is filled in from the page.
    Personnel prepared = s->preparedMember();
    EXPECT_EQ(prepared.id, 0);
    EXPECT_FALSE(prepared.posteId);
    EXPECT_EQ(prepared.poste, "");
    EXPECT_EQ(prepared.departementId, 10);
    EXPECT_EQ(prepared.statut, "Actif");
    EXPECT_EQ(prepared.typeContrat, "CDI");
    EXPECT_EQ(prepared.soldeConges, 25);
    EXPECT_EQ(prepared.salaireBase, 0.0);
    s->setFilter(1);
    prepared = s->preparedMember();
    EXPECT_EQ(prepared.posteId, 1);
    EXPECT_EQ(prepared.poste, "Chef");
    // The form opens on the filtered position, which shows that preparedMember() reaches it. It is
    // rejected, so no member is added and the counts below still hold.
    auto* form = qobject_cast<AddEditPersonnelDialog*>(s->showAddPersonnelDialog());
    ASSERT_TRUE(form);
    EXPECT_TRUE(form->creating());
    EXPECT_EQ(form->posteId(), 1);
    form->reject();
    settle();

    // A filtered position gone after a reload: "Poste inconnu", its holders still listed.
    s->setFilter(2);
    // The position is deleted behind the page's back through the fixture's service; changing the
    // refresh counter is what makes the page load again. Nobody held position 2, hence the count
    // of 0.
    service->deletePoste(2);
    refresh.set(1);
    settle();
    EXPECT_EQ(label(s, "filterLabel"), "Poste inconnu");
    EXPECT_EQ(label(s, "filteredCount"), "0");
    s->setFilter(1);
    EXPECT_EQ(label(s, "filterLabel"), "Chef");
    // Deleting the filtered position: back to every member, its holder now without one.
    QPointer<QWidget> confirm(s->deletePoste(*s->service().getPosteById(1)));
    EXPECT_EQ(label(confirm, "confirmText"), "Voulez-vous supprimer le poste \"Chef\" ?");
    confirm->findChild<QPushButton*>("confirmYes")->click();
    settle();
    // The filter falls back to none because its position no longer exists. Ana loses her position
    // and joins Ben and Cleo, so the count goes from 2 to 3, and position 3 of the other
    // department is the one left in the store.
    EXPECT_FALSE(s->filter());
    EXPECT_EQ(label(s, "filterLabel"), "Tous les membres");
    EXPECT_EQ(label(s, "filterSansPosteCount"), "3");
    EXPECT_EQ(service->getPostes().size(), 1u);
    // The last one without a position gets one: the item goes, the filter stays.
    s->setFilter(DepartmentDetailScreen::kSansPoste);
    poste(5, "Opérateur");
    // These copies still carry the old values, so each gets position 5 before being written. With
    // all three placed, nobody is left for the kSansPoste filter, which stays selected over an
    // empty list.
    for (Personnel p : ours) {
        p.posteId = 5;
        service->updatePersonnel(p);
    }
    s->loadData();
    settle();
    EXPECT_FALSE(item(s, "filterSansPoste"));
    EXPECT_EQ(label(s, "filterLabel"), "Sans poste assigné");
    EXPECT_EQ(label(s, "membersEmpty"), "Aucun membre");
}

// Positions 1 and 2 exist from the start, 2 under 1. The test adds a third, edits the second, then
// makes the database refuse a further edit.
TEST_F(DepartmentDetailScreenTest, PositionDialogsBuildTheRecordTheyStoreAndShowARefusal) {
    poste(1, "Chef");
    service->addPoste({.id = 2, .titre = "Aide", .description = "Renfort", .departementId = 10, .superieurPosteId = 1});
    auto* s = page();
    EXPECT_EQ(label(s, "membersEmpty"), "Aucun membre");

    // QPointer turns null when the dialog is destroyed, which lets the test tell a dialog that
    // stayed open from one that closed after storing.
    QPointer<PosteDialog> add(s->showAddPosteDialog());
    EXPECT_EQ(add->findChild<QComboBox*>("posteSuperieur")->count(), 3) << "\"Aucun (racine)\" then both positions";
    add->save();
    ASSERT_TRUE(add) << "an empty title does nothing";
    EXPECT_TRUE(add->isVisible());
    // Three spaces are not an empty title: the dialog accepts them and stores them untrimmed, as
    // the stored title shows.
    add->setTitre("   ");
    add->setSuperieur(2);
    add->save();
    settle();
    EXPECT_FALSE(add);
    const auto stored = s->service().getPostesByDepartment(10);
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[2].titre, "   ");
    EXPECT_EQ(stored[2].id, 3);
    EXPECT_EQ(stored[2].superieurPosteId, 2);
    EXPECT_FALSE(stored[2].description);
    EXPECT_EQ(stored[2].statut, "actif");

    QPointer<PosteDialog> edit(s->showEditPosteDialog(*s->service().getPosteById(2)));
    // Three positions exist by now, so leaving out the edited one gives "Aucun (racine)" plus
    // positions 1 and 3.
    EXPECT_EQ(edit->findChild<QComboBox*>("posteSuperieur")->count(), 3) << "every position but the edited one";
    EXPECT_EQ(edit->findChild<QComboBox*>("posteSuperieur")->currentText(), "Chef");
    EXPECT_EQ(edit->findChild<QPlainTextEdit*>("posteDescription")->toPlainText(), "Renfort");
    edit->setSuperieur(std::nullopt);
    // An emptied description is stored as absent, not as an empty string, which the check on the
    // stored record relies on.
    edit->setDescription("");
    edit->setStatut("inactif");
    edit->save();
    settle();
    const Poste aide = *s->service().getPosteById(2);
    EXPECT_FALSE(aide.superieurPosteId);
    EXPECT_FALSE(aide.description);
    EXPECT_EQ(aide.statut, "inactif");
    EXPECT_EQ(aide.titre, "Aide");
    EXPECT_EQ(aide.departementId, 10);

    // A refused write: the dialog stays with the reason, the page keeps its positions.
    const std::string table = quoteIdentifier(PosteIsar::schema().name());
    // The trigger aborts each update of the positions table, so the next save fails inside SQLite
    // and takes the same path as a real write error.
    db().withWriteConnection([&](SqliteConnection& c) {
        c.exec("CREATE TRIGGER refus_postes BEFORE UPDATE ON " + table + " BEGIN SELECT RAISE(ABORT, 'refus'); END;");
    });
    QPointer<PosteDialog> refused(s->showEditPosteDialog(aide));
    refused->setTitre("Aide senior");
    refused->save();
    settle();
    ASSERT_TRUE(refused);
    EXPECT_TRUE(label(refused, "posteError").startsWith("Erreur: "));
    // Both the stored title and the page's list are checked: the refused edit changed neither.
    EXPECT_EQ(s->service().getPosteById(2)->titre, "Aide");
    EXPECT_EQ(s->postes().size(), 3u);
}

TEST_F(DepartmentDetailScreenTest, CompactCardsShowSeniorityAndTheAddRightHidesTheButton) {
    struct Case {
        std::int64_t id;
        DateTime embauche;
        const char* texte;
    };
    // Measured against 2 June 2025: five months give "Nouveau", a year and a day gives "1 an", two
    // years and a month give "2 ans".
    const std::vector<Case> cases{{1, DateTime::local(2025, 1, 2), "Nouveau"},
                                  {2, DateTime::local(2024, 6, 1), "1 an"},
                                  {3, DateTime::local(2023, 5, 1), "2 ans"}};
    for (const auto& c : cases) {
        Personnel p = member(c.id, "M" + std::to_string(c.id), std::nullopt);
        p.dateEmbauche = c.embauche;
        service->updatePersonnel(p);
    }
    Personnel bare = member(4, "Zoe", std::nullopt);
    // The fixture gives members an address, as the check on member 1 shows, so it has to be
    // cleared to see the card leave the line out.
    bare.email.clear();
    service->updatePersonnel(bare);
    auto* s = page();
    EXPECT_TRUE(s->mayCreate());
    EXPECT_TRUE(find(s, "addMemberFab"));
    EXPECT_FALSE(find(item(s, "memberCard_4"), "memberEmail"));
    EXPECT_FALSE(find(item(s, "memberCard_4"), "memberPhone"));
    EXPECT_EQ(label(item(s, "memberCard_1"), "memberEmail"), "M1@site.test");
    s->setCardsView(true);
    for (const auto& c : cases)
        EXPECT_EQ(label(item(s, QStringLiteral("compactCard_%1").arg(c.id)), "memberAnciennete"), c.texte) << c.texte;
    EXPECT_FALSE(find(item(s, "compactCard_4"), "memberAnciennete")) << "no hiring date";

    // Editing staff does not grant adding them: the button is missing with modifier_personnel and
    // present with creer_personnel. A new page is opened for each account.
    signInAs(holder({"modifier_personnel"}));
    auto* sans = page();
    EXPECT_FALSE(sans->mayCreate());
    EXPECT_FALSE(find(sans, "addMemberFab"));
    signInAs(holder({"creer_personnel"}));
    EXPECT_TRUE(find(page(), "addMemberFab"));
}

// Covers two levels of the same rule: a page reloads when the page pushed over it is destroyed,
// first the department page under a member's file, then the organisation page under the department
// page.
TEST_F(DepartmentDetailScreenTest, TheOrganisationPageOpensItAndReloadsOnceItIsGone) {
    member(1, "Ana", std::nullopt);
    auto* org = new DepartementsScreen(services());
    org->setDetailOpener(departmentDetailOpener(services()));
    stack->push(org);
    settle();
    // Taken with the organisation page already on the stack, so the same depth at the end proves
    // that both pages pushed above it are gone.
    const int depth = stack->depth();
    auto* opened = qobject_cast<DepartmentDetailScreen*>(org->openDetail(atelier));
    ASSERT_TRUE(opened);
    EXPECT_EQ(stack->top(), opened);
    EXPECT_TRUE(opened->loading()) << "every load shows the indicator";
    settle();
    EXPECT_EQ(label(opened, "filterAllCount"), "1");
    // The member's file is pushed over the page; the page reloads when it goes.
    QWidget* file = opened->viewPersonnel(opened->members()[0]);
    EXPECT_EQ(stack->top(), file);
    stack->pop();
    // The reload hangs on the destruction of the popped page, so pending deletions are run by
    // hand. Doing it before settle() leaves a moment where loading() is still true and can be
    // checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(opened->loading());
    settle();
    EXPECT_FALSE(opened->loading());
    stack->pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(stack->depth(), depth);
    EXPECT_TRUE(org->loading());
    settle();
    EXPECT_FALSE(org->loading());
}

}  // namespace
}  // namespace tavrin::personnel
