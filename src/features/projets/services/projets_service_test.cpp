// The projects store over its own preferences file in a fresh folder:
// seeding of the status columns, task order and deletion, in-place updates,
// a corrupt text, a refused write, and writes from two threads at once.
#include "features/projets/services/projets_service.h"
#include "features/projets/services/projets_test_edits.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/resource.h>
#include <set>
#include <thread>

#include "platform/json.h"
#include "platform/plugins/plugins.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin::projets {
namespace {

// GoogleTest builds a new fixture for each test, so every test starts with its own folder and a
// store that has written nothing.
class ProjetsServiceTest : public ::testing::Test {
protected:
    std::filesystem::path file() const { return dir.file("projets.json"); }
    // Opens a second Preferences over the file, so the text comes from disk and not from what the
    // store under test holds in memory.
    std::string stored(std::string_view key) const { return Preferences(file()).getString(std::string(key)).value_or(""); }
    Tache tache(const std::string& projet, std::optional<std::string> parent, const std::string& nom) {
        return store.createTache({.projetId = projet, .parentId = std::move(parent), .nom = nom, .statutId = "statut_todo"});
    }
    static std::vector<std::string> noms(const std::vector<Tache>& ts) {
        std::vector<std::string> out;
        for (const auto& t : ts) out.push_back(t.nom);
        return out;
    }

    // Must stay declared before store: members are built in this order and destroyed in reverse,
    // so the folder exists before the store opens its file and outlives it.
    tavrin::testing::TempDir dir;
    ProjetsService store{dir.file("projets.json")};
};

TEST_F(ProjetsServiceTest, StatusColumnsAreSeededOnceAndNeverAgainAfterAnEmptyList) {
    const auto first = store.getStatuts();
    ASSERT_EQ(first.size(), 6u);
    for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(first[i].ordre, std::int64_t(i));
    EXPECT_EQ(first.front().id, "statut_backlog");
    EXPECT_TRUE(first[4].estFinal);
    // Stored as a compact array the record reader reads back.
    const std::string text = stored(kPreferenceStatuts);
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(ProjetStatut::fromJson(Json::parse(text).at(0)), first.front());

    // An ordre of -1 sorts before the first column's 0, so the last column must come out in front
    // without the others being renumbered.
    auto moved = first[5].copyWith({.ordre = -1});
    projets::testing::ecrireStatut(store, moved);
    EXPECT_EQ(store.getStatuts().front().id, "statut_cancelled");

    // The loop walks a copy returned by getStatuts, so deleting from the store does not disturb
    // it.
    for (const auto& s : store.getStatuts()) store.deleteStatut(s.id);
    EXPECT_TRUE(store.getStatuts().empty());
    // A new store over the same file finds the key present with an empty array, which must not
    // count as a first start.
    EXPECT_TRUE(ProjetsService(file()).getStatuts().empty()) << "the defaults do not come back";
}

TEST_F(ProjetsServiceTest, RenumberedColumnsAreStoredInOneWriteOverTheColumnsAsStored) {
    auto cols = store.getStatuts();
    // Through reverse iterators the rotation moves the last element to the front: 0 1 2 3 4 5
    // becomes 5 0 1 2 3 4. From here cols[1] is the former first column and cols[2] the former
    // second.
    std::rotate(cols.rbegin(), cols.rbegin() + 1, cols.rend());  // the last column dragged to the top
    // Since the screen read them: one renamed, one removed, one added.
    projets::testing::ecrireStatut(store, cols[1].copyWith({.nom = "À faire vite"}));
    store.deleteStatut(cols[2].id);
    const std::string nouvelle = store.creerStatut("Nouveau", 0xFF336699u, false).id;
    std::vector<std::string> ids;
    for (const auto& c : cols) ids.push_back(c.id);
    // ids still names the removed column and lacks the added one. Expected by original position:
    // 5, 0, 2, 3, 4, then the new column, hence "statut_done" at index 4 and six columns in all.
    store.reordonnerStatuts(ids);
    const auto read = store.getStatuts();
    ASSERT_EQ(read.size(), 6u);
    EXPECT_EQ(read.front().id, "statut_cancelled");
    EXPECT_EQ(read.front().ordre, 0);
    EXPECT_EQ(read[1].nom, "À faire vite");
    for (const auto& c : read) EXPECT_NE(c.id, cols[2].id) << "a removed column stays removed";
    EXPECT_EQ(read[4].id, "statut_done");
    EXPECT_EQ(read.back().id, nouvelle);
    EXPECT_EQ(read.back().ordre, 5);
}

TEST_F(ProjetsServiceTest, TasksAreListedByOrderAndNumberedByTheirSiblings) {
    const Projet p = store.createProjet({.nom = "Boutique", .statutId = "statut_todo"});
    const Projet autre = store.createProjet({.nom = "Autre", .statutId = "statut_todo"});
    EXPECT_TRUE(p.id.starts_with("proj_"));
    EXPECT_EQ(p.id.size(), 5u + 12u);
    const Tache a = tache(p.id, {}, "A");
    const Tache b = tache(p.id, {}, "B");
    tache(p.id, {}, "C");
    tache(p.id, a.id, "A1");
    const Tache a2 = tache(p.id, a.id, "A2");
    tache(p.id, b.id, "B1");
    tache(p.id, a2.id, "A2x");
    tache(autre.id, {}, "ailleurs");
    // Created without a parent, D counts the project's tasks at every depth: A, B, C, A1, A2, B1
    // and A2x make 7. The task of the other project does not count.
    EXPECT_EQ(tache(p.id, {}, "D").ordre, 7);
    // With a parent only the direct children count, here A1 and A2; A2x lies one level deeper.
    EXPECT_EQ(tache(p.id, a.id, "A3").ordre, 2);
    EXPECT_EQ(noms(store.getTaches(p.id, a.id)), (std::vector<std::string>{"A1", "A2", "A3"}));
    EXPECT_EQ(store.getTaches(p.id).size(), 9u) << "every depth without a parent";

    // An update keeps the task's place in the stored array.
    projets::testing::ecrireTache(store, a.copyWith({.nom = "A bis"}));
    const Json arr = Json::parse(stored(kPreferenceTaches));
    EXPECT_EQ(arr.at(0).at("nom"), "A bis");
}

TEST_F(ProjetsServiceTest, DeletingATaskTakesEveryDescendantAndAProjectTakesAllItsTasks) {
    const Projet p = store.createProjet({.nom = "P", .statutId = "statut_todo"});
    const Projet q = store.createProjet({.nom = "Q", .statutId = "statut_todo"});
    const Tache a = tache(p.id, {}, "A");
    const Tache a1 = tache(p.id, a.id, "A1");
    tache(p.id, a1.id, "A1a");
    tache(p.id, {}, "B");
    tache(q.id, {}, "Q1");
    // A1a hangs from A1 and not from A, so removing direct children alone would leave it behind.
    store.deleteTache(a.id);
    EXPECT_EQ(noms(store.getTaches(p.id)), (std::vector<std::string>{"B"})) << "no grandchild left under a gone parent";

    projets::testing::ecrireProjet(store, p.copyWith({.nom = "P bis"}));
    EXPECT_EQ(store.getProjets().front().nom, "P bis");
    store.deleteProjet(p.id);
    EXPECT_TRUE(store.getTaches(p.id).empty());
    // The other project's task shows that the deletion filters by project and does not clear the
    // list.
    EXPECT_EQ(noms(store.getTaches(q.id)), (std::vector<std::string>{"Q1"}));
    EXPECT_FALSE(store.getProjet(p.id));
    ASSERT_EQ(store.getProjets().size(), 1u);
}

TEST_F(ProjetsServiceTest, ACorruptListFailsItsReadWithTheDecodersError) {
    {
        // Three kinds of damage: valid JSON that is not an array, an array whose elements are not
        // objects, and text cut off in the middle. The first two reach readList's own checks, the
        // third fails in the parser.
        Preferences prefs(file());
        prefs.setString(std::string(kPreferenceProjets), "{\"pas\": \"un tableau\"}");
        prefs.setString(std::string(kPreferenceEquipes), "[1, 2]");
        prefs.setString(std::string(kPreferenceTaches), "[{\"id\": ");
    }
    // A store opened after the damage was written; the fixture's store opened the file before it.
    ProjetsService reread(file());
    EXPECT_THROW(reread.getProjets(), std::exception);
    EXPECT_THROW(reread.getEquipes(), std::exception);
    EXPECT_THROW(reread.getTaches("x"), std::exception);
    EXPECT_FALSE(reread.getProjet("x")) << "the one read that answers none";
}

TEST_F(ProjetsServiceTest, ARefusedWriteLeavesTheStoredListForTheNextRead) {
    // This first write also creates the file, whose size is needed for the limit below.
    const EquipeProjet e = store.createEquipe("Caisse", {1, 2});
    // Files may not grow past their present size: the next write fails.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
    // again afterwards.
    tight.rlim_cur = std::filesystem::file_size(file());
    setrlimit(RLIMIT_FSIZE, &tight);
    // The 4000-character name makes the new text certain to outgrow the present file size.
    EXPECT_THROW(store.createEquipe(std::string(4000, 'x'), {3}), std::exception);
    // Restored before the ASSERT below, which could leave the test early and keep the limit for
    // the tests that follow.
    setrlimit(RLIMIT_FSIZE, &old);
    const auto teams = store.getEquipes();
    ASSERT_EQ(teams.size(), 1u);
    EXPECT_EQ(teams.front(), e);
}

TEST_F(ProjetsServiceTest, TwoThreadsCreatingTasksAtOnceKeepEveryTask) {
    const Projet p = store.createProjet({.nom = "P", .statutId = "statut_todo"});
    // Both threads read, append and rewrite the same array. If the lock did not span the whole
    // sequence, one thread would write back a list lacking the other's task, and fewer than 2 × 15
    // = 30 would remain.
    auto run = [&](const std::string& prefix) {
        for (int i = 0; i < 15; ++i) tache(p.id, {}, prefix + std::to_string(i));
    };
    std::thread t1(run, "a"), t2(run, "b");
    t1.join();
    t2.join();
    EXPECT_EQ(store.getTaches(p.id).size(), 30u);
}

TEST_F(ProjetsServiceTest, ColumnsAddedAtOnceFromTwoThreadsEachTakeAPlaceOfTheirOwn) {
    // Seeds the defaults before the threads start, so the count they build on is known.
    const std::size_t seeded = store.getStatuts().size();
    auto run = [&](const std::string& prefix) {
        for (int i = 0; i < 10; ++i) store.creerStatut(prefix + std::to_string(i), 0xFF2196F3u, false);
    };
    std::thread t1(run, "a"), t2(run, "b");
    t1.join();
    t2.join();
    const auto cols = store.getStatuts();
    ASSERT_EQ(cols.size(), seeded + 20);
    std::set<std::string> ids;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        // Places must run 0, 1, 2 and so on without gap or repeat. Two threads counting the same
        // number of columns would give two of them one ordre, and this comparison would fail from
        // there on.
        EXPECT_EQ(cols[i].ordre, static_cast<std::int64_t>(i));
        ids.insert(cols[i].id);
    }
    EXPECT_EQ(ids.size(), cols.size());
}

TEST(ProjetsServiceInstance, LivesInAFileOfItsOwnBesideTheMachinePreferences) {
    const auto& machine = plugins::preferences().path();
    const auto& own = ProjetsService::instance().file();
    EXPECT_EQ(own.parent_path(), machine.parent_path());
    EXPECT_EQ(own.filename(), "projets.json");
    // The module's lists must not end up among the machine's own preferences, so no key there may
    // carry the "projets_" prefix.
    for (const auto& k : plugins::preferences().keys()) EXPECT_FALSE(k.starts_with("projets_")) << k;
}

}  // namespace
}  // namespace tavrin::projets
