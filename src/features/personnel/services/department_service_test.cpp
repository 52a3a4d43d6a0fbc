// The organisation service over a real database file: default seeding,
// the department tree, identifiers drawn by the database and the writes.
#include "features/personnel/services/department_service.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "core/database/isar_models/personnel/department_isar.h"
#include "core/database/record_patch.h"
#include "database_service_fixture.h"
#include "platform/sqlite.h"

namespace tavrin::personnel {
namespace {

// Named after its identifier, so dsDept(50) is "D50". Calling it again with the same arguments
// gives the same fields apart from the creation date.
Department dsDept(std::int64_t id, std::optional<std::int64_t> parent = std::nullopt, std::string statut = "actif") {
    return Department{.id = id,
                      .nom = "D" + std::to_string(id),
                      .departementParentId = parent,
                      .statut = std::move(statut),
                      .dateCreation = DateTime::now()};
}

// Reduces a list to its identifiers in order, so that comparisons check both membership and order
// without comparing whole records.
std::vector<std::int64_t> dsIds(const std::vector<Department>& list) {
    std::vector<std::int64_t> out;
    for (const auto& d : list) out.push_back(d.id);
    return out;
}

// The tree as text: "1(2(3),4)" for 1 holding 2 (holding 3) and 4.
std::string dsTree(const std::vector<DepartmentNode>& nodes) {
    std::string out;
    for (const auto& n : nodes) {
        // The comma depends on text already written at this level, so the first sibling gets none,
        // and each nested call starts again from an empty string.
        if (!out.empty()) out += ",";
        out += std::to_string(n.department.id);
        if (!n.children.empty()) out += "(" + dsTree(n.children) + ")";
    }
    return out;
}

class DepartmentServiceTest : public tavrin::testing::DatabaseServiceTest {
protected:
    // Makes later department reads fail while the other collections stay usable, which separates
    // an unreadable collection from an empty one.
    void dropDepartments() {
        db().withWriteConnection(
            [&](SqliteConnection& c) { c.exec("DROP TABLE " + quoteIdentifier(DepartmentIsar::schema().name())); });
    }
};

// Checks the seeded content through both the database and the service's own lists, then loads a
// second instance to show that seeding isn't repeated.
TEST_F(DepartmentServiceTest, AnEmptyDatabaseGetsTheDefaultsOnceAndNoPosition) {
    DepartmentService first(*service);
    first.loadAll();
    const auto depts = service->getDepartments();
    ASSERT_EQ(depts.size(), 5u);
    const std::pair<const char*, std::uint32_t> expected[] = {{"Direction", 0xFF006699},
                                                             {"Ressources Humaines", 0xFF0F7B0F},
                                                             {"Informatique", 0xFF0078D4},
                                                             {"Commercial", 0xFFD83B01},
                                                             {"Finance", 0xFF8764B8}};
    const auto loaded = first.departments();
    // Stops the test on a wrong size, since the loop below indexes five entries.
    ASSERT_EQ(loaded.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(loaded[i].id, static_cast<std::int64_t>(i + 1));
        EXPECT_EQ(loaded[i].nom, expected[i].first);
        EXPECT_EQ(loaded[i].couleur, expected[i].second);
        EXPECT_EQ(loaded[i].statut, "actif");
        EXPECT_FALSE(loaded[i].departementParentId);
        EXPECT_TRUE(loaded[i].dateCreation);
    }
    EXPECT_EQ(loaded[2].description, "Développement et support IT");
    const auto skills = service->getCompetences();
    ASSERT_EQ(skills.size(), 12u);
    // Skill identifiers follow the order of the defaults table, so 11 and 7 pin two positions in
    // it as well as the values.
    EXPECT_EQ(first.getCompetenceById(11)->nom, "Français");
    EXPECT_EQ(first.getCompetenceById(11)->categorie, "langue");
    EXPECT_EQ(first.getCompetenceById(7)->categorie, "soft-skill");
    EXPECT_TRUE(first.postes().empty());
    EXPECT_TRUE(service->getPostes().empty());

    // Counted after the first load, so only events caused by the second instance could change the
    // number.
    const auto eventsBefore = events().size();
    DepartmentService second(*service);
    second.loadAll();
    EXPECT_EQ(second.totalDepartments(), 5);
    EXPECT_EQ(second.competences().size(), 12u);
    EXPECT_EQ(events().size(), eventsBefore) << "the second load writes nothing";
}

// Each thread has its own service, so the database is all they share. Whichever seeds first, the
// others must read back its records rather than add a second set.
TEST_F(DepartmentServiceTest, ThreeServicesLoadingAtOnceLeaveOneSet) {
    std::vector<std::thread> threads;
    // Sized before the threads start, so each writes its own element without a lock; the values
    // are read only after every join.
    std::vector<std::int64_t> totals(3);
    for (int i = 0; i < 3; ++i)
        threads.emplace_back([&, i] {
            DepartmentService s(*service);
            s.loadAll();
            totals[i] = s.totalDepartments();
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(service->getDepartments().size(), 5u);
    EXPECT_EQ(service->getCompetences().size(), 12u);
    EXPECT_EQ(totals, (std::vector<std::int64_t>{5, 5, 5}));
}

// Covers both sides of a failed read: an instance that already has a list keeps it, and a new one
// stays empty without throwing.
TEST_F(DepartmentServiceTest, AFailedReadSeedsNothingAndKeepsTheList) {
    DepartmentService s(*service);
    s.loadDepartments();
    ASSERT_EQ(s.totalDepartments(), 5);
    dropDepartments();
    EXPECT_NO_THROW(s.loadDepartments());
    EXPECT_EQ(s.totalDepartments(), 5);
    DepartmentService fresh(*service);
    EXPECT_NO_THROW(fresh.loadAll());
    EXPECT_EQ(fresh.totalDepartments(), 0);
    // The skills still arrive although the departments couldn't be read, because loadAll goes on
    // to the remaining loads. They are seeded here, as the first instance loaded departments only.
    EXPECT_EQ(fresh.competences().size(), 12u);
}

TEST_F(DepartmentServiceTest, TheTreeLeavesOutOrphansSelfParentsAndCycles) {
    // Roots 1 and 20; a chain 1 > 2 > 3 > 4 > 5 > 6 (depth 6); 7 under 1 after 2;
    // 30's parent is missing, 31 is its own parent, 40 and 41 name each other.
    for (const auto& d : {dsDept(1), dsDept(2, 1), dsDept(3, 2), dsDept(4, 3), dsDept(5, 4), dsDept(6, 5),
                          dsDept(7, 1), dsDept(20, std::nullopt, "Actif"), dsDept(30, 99), dsDept(31, 31),
                          dsDept(40, 41), dsDept(41, 40, "inactif")})
        service->addDepartment(d);
    DepartmentService s(*service);
    s.loadDepartments();
    // The roots come in the loaded order.
    const auto loaded = s.departments();
    // The expected roots are taken from the loaded list because the test doesn't assume in which
    // order the database returns records. That is also why two tree texts are accepted below.
    std::vector<std::int64_t> roots;
    for (const auto& d : loaded)
        if (!d.departementParentId) roots.push_back(d.id);
    EXPECT_EQ(dsIds(s.getRootDepartments()), roots);
    EXPECT_EQ(dsIds(s.getChildDepartments(1)), (std::vector<std::int64_t>{2, 7}));
    const std::string tree = dsTree(s.buildDepartmentTree());
    const std::string one = "1(2(3(4(5(6)))),7)";
    EXPECT_TRUE(tree == one + ",20" || tree == "20," + one) << tree;
    // Twelve records less 20 ("Actif") and 41 ("inactif") leaves 10. Departments missing from the
    // tree, such as 30 and 31, are still counted.
    EXPECT_EQ(s.activeDepartments(), 10) << "\"Actif\" and \"inactif\" are not active";
    EXPECT_EQ(s.totalDepartments(), 12);
}

// Follows one department through adding, deletion and editing, then checks a conflicting edit and
// the effect of deleting a parent.
TEST_F(DepartmentServiceTest, WritesDrawIdentifiersAndStoreTheRecordAsBuilt) {
    // The gap between 2 and 7 matters: the next identifier must be 8, after the highest, and not
    // the free 3.
    for (std::int64_t id : {1, 2, 7}) service->addDepartment(dsDept(id));
    DepartmentService s(*service);
    s.loadDepartments();
    auto d = dsDept(0);
    d.description = "Nouveau";
    const auto added = s.addDepartment(d);
    EXPECT_EQ(added.id, 8);
    EXPECT_TRUE(added.dateCreation);
    s.deleteDepartment(8);
    EXPECT_EQ(s.totalDepartments(), 3);
    // Gives 9 although 8 has just been deleted, so an identifier isn't handed out again.
    EXPECT_EQ(s.addDepartment(dsDept(0)).id, 9) << "a marked department keeps its identifier";

    // The record as opened serves as the base and a modified copy as the edit; the difference
    // between them is what gets stored.
    const auto opened = *s.getDepartmentById(9);
    auto changed = opened;
    changed.description.reset();
    changed.departementParentId = 1;
    s.modifierDepartment(opened, changed);
    for (const auto& stored : service->getDepartments())
        if (stored.id == 9) {
            EXPECT_FALSE(stored.description);
            EXPECT_EQ(stored.departementParentId, 1);
        }
    // Another machine renamed it since the form opened: the same field
    // changed on both sides is refused, nothing stored moves.
    service->addDepartment(dsDept(50));
    auto renamedElsewhere = dsDept(50);
    renamedElsewhere.nom = "Ailleurs";
    service->updateDepartment(renamedElsewhere);
    auto outside = dsDept(50);
    outside.nom = "Jamais";
    // The base says "D50", the edit "Jamais" and the database already holds "Ailleurs", so the
    // name moved on both sides and the patch must throw.
    EXPECT_THROW(s.modifierDepartment(dsDept(50), outside), RecordPatchConflict);
    for (const auto& stored : service->getDepartments())
        if (stored.id == 50) {
            EXPECT_EQ(stored.nom, "Ailleurs");
        }

    // A department's deletion leaves its sub-departments out of the tree.
    s.loadDepartments();
    s.deleteDepartment(1);
    // Searching for the digit is enough, as none of the other identifiers left (2, 7 and 50)
    // contains a 9. Department 9 names 1 as its parent, so without 1 no root leads to it.
    EXPECT_EQ(dsTree(s.buildDepartmentTree()).find('9'), std::string::npos);
    // Still found by identifier: only the tree leaves it out, the list doesn't.
    EXPECT_TRUE(s.getDepartmentById(9));
}

TEST_F(DepartmentServiceTest, PositionsLookUpAndWrite) {
    DepartmentService s(*service);
    s.loadPostes();
    // The 77 is ignored and the first position in an empty collection gets 1.
    const auto p1 = s.addPoste(Poste{.id = 77, .titre = "Comptable", .departementId = 5});
    EXPECT_EQ(p1.id, 1);
    EXPECT_TRUE(p1.dateCreation);
    const auto p2 = s.addPoste(Poste{.id = 0, .titre = "Chef", .departementId = 5, .statut = "Actif"});
    const auto p3 = s.addPoste(Poste{.id = 0, .titre = "Dev", .departementId = 3});
    EXPECT_EQ(s.getPostesByDepartment(5).size(), 2u);
    // Both positions belong to department 5, but the capitalised "Actif" of p2 doesn't count as
    // active, which leaves p1.
    ASSERT_EQ(s.getPostesActifsByDepartment(5).size(), 1u);
    EXPECT_EQ(s.getPostesActifsByDepartment(5)[0].id, p1.id);
    EXPECT_EQ(s.getPosteById(p3.id)->departementId, 3);

    Personnel holder;
    holder.id = 1;
    holder.nom = "N";
    holder.prenom = "P";
    holder.email = "n@site.test";
    holder.statut = "Actif";
    holder.posteId = p2.id;
    service->addPersonnel(holder);
    // Deleting a position that someone holds succeeds, and the staff record must still carry its
    // identifier afterwards.
    s.deletePoste(p2.id);
    EXPECT_FALSE(s.getPosteById(p2.id));
    EXPECT_EQ(service->getPostes().size(), 2u);
    EXPECT_EQ(service->getPersonnels()[0].posteId, p2.id);

    auto renamed = p3;
    renamed.titre = "Développeur";
    renamed.description.reset();
    s.modifierPoste(p3, renamed);
    // No position 99 is stored, so the edit is refused; the check after the reload shows that it
    // didn't create one either.
    EXPECT_THROW(s.modifierPoste(Poste{.id = 99, .titre = "Absent", .departementId = 3},
                                 Poste{.id = 99, .titre = "Autre", .departementId = 3}),
                 RecordPatchRefused);
    // Reloaded so that the new title is read from the database and not from the entry
    // modifierPoste replaced in memory.
    s.loadPostes();
    EXPECT_EQ(s.getPosteById(p3.id)->titre, "Développeur");
    EXPECT_FALSE(s.getPosteById(99));
    EXPECT_EQ(s.addPoste(Poste{.id = 0, .titre = "X", .departementId = 3}).id, 4);
}

}  // namespace
}  // namespace tavrin::personnel
