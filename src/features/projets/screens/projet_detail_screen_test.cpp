// The project detail over a real store file: the outline's operations as the
// toolbar runs them (add, sub-task, indent, outdent, link, complete, fold),
// a missing project, a refused write leaving the outline, and the two views
// with their shared vertical position.
#include "features/projets/screens/projet_detail_screen.h"

#include <QApplication>
#include <QLabel>
#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "database_service_fixture.h"
#include "features/projets/screens/tache_form_screen.h"
#include "features/projets/services/projets_service.h"
#include "features/projets/services/projets_test_edits.h"
#include "features/projets/widgets/gantt_widget.h"
#include "features/projets/widgets/project_task_sheet.h"
#include "features/projets/widgets/tache_list_todoist.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::projets {
namespace {

// Drives the screen through its public operations against a store on a real JSON file, then checks
// both the visible rows and what the store reads back. Tasks are seeded before open builds the
// screen, because its rows come from what its load read. After an operation that writes, settle
// must run so the write and the reload after it are done; folding and view changes take effect at
// once and need no wait. The fixture's store and project id are shared by the helpers, and rows
// turns the outline into short strings that one assertion can compare.
class ProjetDetailScreenTest : public tavrin::testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        // The project starts without tasks; its id is the one that add, stored and an open without
        // argument work on.
        projet = store.createProjet({.nom = "Boutique", .statutId = "statut_todo"}).id;
    }
    // Goes straight to the store, not through the screen. The row expectations rely on siblings
    // coming back in the order they were added.
    Tache add(const std::string& nom, std::optional<std::string> parent = std::nullopt) {
        return store.createTache({.projetId = projet, .parentId = std::move(parent), .nom = nom, .statutId = "statut_todo"});
    }
    // An empty id means the fixture's project. The screen comes back with its first load finished
    // but not shown, so a test that needs real layout has to call show itself.
    std::unique_ptr<ProjetDetailScreen> open(std::string id = {}) {
        auto s = std::make_unique<ProjetDetailScreen>(id.empty() ? projet : id,
                                                      ProjetDetailServices{.store = &store, .database = service.get()});
        s->resize(1280, 760);
        settle();
        return s;
    }
    // The second wait covers work started as the first one completes, such as the reload that
    // follows a write.
    static void settle() {
        ventes::LatestLoad::waitForTests();
        ventes::LatestLoad::waitForTests();
    }
    // "nom@depth" of the visible rows.
    static std::vector<std::string> rows(const ProjetDetailScreen& s) {
        std::vector<std::string> out;
        // The outline is that of the current view, so the same tasks can give fewer rows in
        // planning, where folded children are left out.
        const auto o = s.flatOutline();
        for (const auto& t : o.tasks) out.push_back(t.nom + "@" + std::to_string(o.depthOf(t.id)));
        return out;
    }
    // Reads the store, not the screen, so it proves what was written. The first match wins, so
    // names must be unique within a test. An unknown name records a failure and returns a blank
    // task, letting the test run on.
    Tache stored(const std::string& nom) {
        for (const auto& t : store.getTaches(projet))
            if (t.nom == nom) return t;
        ADD_FAILURE() << nom;
        return {};
    }
    using Rows = std::vector<std::string>;

    // Screens hold a plain pointer to this store; those made in a test body are gone before the
    // fixture is. The refused write test measures and edits the same file by name, so the two
    // names must agree.
    ProjetsService store{dir.file("projets.json")};
    std::string projet;
};

TEST_F(ProjetDetailScreenTest, IndentOutdentAndLinkWorkOnTheVisibleRows) {
    const Tache a = add("A");
    const Tache a1 = add("A1", a.id);
    add("B");
    auto s = open();
    EXPECT_EQ(rows(*s), (Rows{"A@0", "A1@1", "B@0"}));

    // Nothing selected: the three do nothing.
    s->indenter();
    s->outdenter();
    s->lier();
    settle();
    EXPECT_EQ(rows(*s), (Rows{"A@0", "A1@1", "B@0"}));

    // The first row cannot go in; B goes under the deeper row above it.
    s->select(a.id);
    s->indenter();
    settle();
    EXPECT_FALSE(stored("A").parentId);
    const std::int64_t ordreB = stored("B").ordre;
    s->select(stored("B").id);
    s->indenter();
    settle();
    // B's new parent is A1, the row just above it, and not A, the sibling before it: A1 is at
    // depth 1, so B lands at 2.
    EXPECT_EQ(rows(*s), (Rows{"A@0", "A1@1", "B@2"}));
    EXPECT_EQ(stored("B").ordre, ordreB) << "its place is unchanged";

    // Depth 2 comes out under its grandparent, depth 1 to the top, the top stays.
    s->outdenter();
    settle();
    // Over the three calls B's parent goes from A1 to A, then to none, and stays none. B is
    // selected once only, since the selection is kept through each reload.
    EXPECT_EQ(stored("B").parentId, std::optional<std::string>(a.id));
    s->outdenter();
    settle();
    EXPECT_FALSE(stored("B").parentId);
    s->outdenter();
    settle();
    EXPECT_FALSE(stored("B").parentId);

    // Linking twice adds the row above once.
    s->select(a1.id);
    s->lier();
    settle();
    s->lier();
    settle();
    // The row above A1 is its own parent A, so a link may point at a parent.
    EXPECT_EQ(stored("A1").predecesseurIds, (std::vector<std::string>{a.id}));
}

TEST_F(ProjetDetailScreenTest, PlanningShowsExpandedChildrenOnlyAndIndentingUnderACollapsedTaskOpensIt) {
    const Tache a = add("A");
    add("A1", a.id);
    const Tache b = add("B");
    auto s = open();
    s->setVue(ProjetDetailScreen::Vue::planning);
    // Nothing is expanded at first, so planning hides A1 although the list view showed it.
    EXPECT_EQ(rows(*s), (Rows{"A@0", "B@0"}));
    s->toutDeplier();
    EXPECT_EQ(rows(*s), (Rows{"A@0", "A1@1", "B@0"}));
    s->toutReplier();
    EXPECT_EQ(rows(*s), (Rows{"A@0", "B@0"}));
    s->setVue(ProjetDetailScreen::Vue::liste);
    EXPECT_EQ(rows(*s), (Rows{"A@0", "A1@1", "B@0"})) << "the list shows every task after folding";

    s->setVue(ProjetDetailScreen::Vue::planning);
    s->select(b.id);
    s->indenter();
    settle();
    // With A folded, the visible row above B is A and not the hidden A1, so B goes to depth 1
    // here. A has to open, or the task just indented would vanish from the rows.
    EXPECT_TRUE(s->expanded().count(a.id));
    EXPECT_EQ(rows(*s), (Rows{"A@0", "A1@1", "B@1"}));
    EXPECT_EQ(s->selected(), b.id) << "the selection survives the reload";

    s->toggleExpand(a.id);
    // B is now a child of A, so folding A hides it along with A1.
    EXPECT_EQ(rows(*s), (Rows{"A@0"}));
}

TEST_F(ProjetDetailScreenTest, CompletingTogglesTheProgressAndSubTaskPicksItsParent) {
    const Tache a = add("A");
    Tache t = a;
    t.pourcentageAcheve = 0.4;
    // Starts from partial progress, so the first toggle is seen to go from 0.4 to 1.0 while the
    // status stays as it was.
    projets::testing::ecrireTache(store, t);
    auto s = open();
    s->toggleComplete(stored("A"));
    settle();
    EXPECT_DOUBLE_EQ(stored("A").pourcentageAcheve, 1.0);
    EXPECT_EQ(stored("A").statutId, "statut_todo");
    // Takes a fresh copy holding 1.0. The toggle goes to 0.0 and does not bring back the earlier
    // 0.4.
    s->toggleComplete(stored("A"));
    settle();
    EXPECT_DOUBLE_EQ(stored("A").pourcentageAcheve, 0.0);

    // Nothing has been selected, yet a form opens: an existing task is enough to offer a parent.
    s->ajouterSousTache();
    ASSERT_NE(s->lastForm(), nullptr);
    EXPECT_EQ(s->lastForm()->findChild<QLabel*>("title")->text(), "Nouvelle sous-tâche");
    s->lastForm()->close();

    const std::string vide = store.createProjet({.nom = "Vide", .statutId = "statut_todo"}).id;
    auto e = open(vide);
    e->ajouterSousTache();
    EXPECT_EQ(e->lastForm(), nullptr) << "no task, no sub-task";
    EXPECT_EQ(e->todo()->findChild<QLabel*>("emptyLine1")->text(), "Aucune tâche dans ce projet.");
}

TEST_F(ProjetDetailScreenTest, AMissingProjectAndARefusedWrite) {
    auto missing = open("proj_absent");
    // The screen itself is never shown, so isVisible would be false whatever the label's state;
    // isVisibleTo asks whether it would appear with its parent.
    EXPECT_TRUE(missing->findChild<QLabel*>("projetIntrouvable")->isVisibleTo(missing.get()));

    add("A");
    const Tache b = add("B");
    auto s = open();
    s->select(b.id);
    // The file may not grow: the indent's write is refused.
    std::signal(SIGXFSZ, SIG_IGN);
    // Writing past the size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored, the write fails with an error that the store can report.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    rlimit tight = old;
    // Only the soft limit is lowered, to the file's present size; the hard limit stays, so the old
    // value can be put back.
    tight.rlim_cur = std::filesystem::file_size(dir.file("projets.json"));
    setrlimit(RLIMIT_FSIZE, &tight);
    s->indenter();
    // The write has to be over before the limit is lifted, or it could succeed.
    settle();
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(rows(*s), (Rows{"A@0", "B@0"}));
    EXPECT_FALSE(stored("B").parentId);
    EXPECT_TRUE(MessageBar::of(s.get())->text().startsWith("Erreur: "));
    // The task list turns unreadable behind the screen: the indent is refused,
    // the outline stays as it was and says why.
    { Preferences(dir.file("projets.json")).setString("projets_taches", "{}"); }
    ProjetsService reread(dir.file("projets.json"));
    // Built by hand because open always passes the fixture's store, while this screen must read
    // through the one made after the file was changed.
    auto r = std::make_unique<ProjetDetailScreen>(projet, ProjetDetailServices{.store = &reread, .database = service.get()});
    settle();
    EXPECT_FALSE(r->loading()) << "a failed load clears its indicator";
    EXPECT_TRUE(MessageBar::of(r.get())->text().startsWith("Erreur: "));
}

TEST_F(ProjetDetailScreenTest, TheSheetAndTheChartKeepOneVerticalPosition) {
    // The content must be tall enough to scroll 40 rows down, as a scroll bar clamps a value
    // beyond its range.
    for (int i = 0; i < 60; ++i) add("T" + std::to_string(i));
    auto s = open();
    s->setVue(ProjetDetailScreen::Vue::planning);
    s->show();
    QApplication::processEvents();
    s->sheet()->verticalScrollBar()->setValue(40 * ProjectTaskSheet::kRow);
    EXPECT_EQ(s->gantt()->verticalScrollBar()->value(), 40 * GanttWidget::kRow);
    // One pixel below the header is the topmost visible row. With 40 row heights scrolled away,
    // rows 0 to 39 are gone and index 40 is there.
    EXPECT_EQ(s->sheet()->rowAt(ProjectTaskSheet::kHeader + 1), 40);
    EXPECT_EQ(s->gantt()->rowAt(GanttWidget::kHeader + 1), 40);
    // The other direction: moving the chart has to carry the sheet along.
    s->gantt()->verticalScrollBar()->setValue(5 * GanttWidget::kRow);
    EXPECT_EQ(s->sheet()->verticalScrollBar()->value(), 5 * ProjectTaskSheet::kRow);
}

}  // namespace
}  // namespace tavrin::projets

namespace tavrin::projets {
namespace {

// Pictures of the two views and the task form for a look by eye, written
// only when TAVRIN_SCREENSHOT_DIR names a folder.
TEST_F(ProjetDetailScreenTest, Screenshots) {
    const QString out = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (out.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    qApp->setStyleSheet(AppTheme::styleSheet());
    personnel::Personnel p;
    p.id = 1;
    p.prenom = "Awa";
    p.nom = "Ndiaye";
    p.email = "awa@site.test";
    p.statut = "Actif";
    service->addPersonnel(p);
    const DateTime today = DateTime::now();
    // The day number may leave the month: on the 5th, an offset of -10 gives -5. This relies on
    // DateTime::local carrying it into the neighbouring month.
    auto day = [&](int offset) { return DateTime::local(today.year(), today.month(), today.day() + offset); };
    Projet pr = *store.getProjet(projet);
    pr.dateDebut = day(-10);
    pr.dateFin = day(40);
    projets::testing::ecrireProjet(store, pr);
    auto task = [&](const std::string& nom, std::optional<std::string> parent, int from, int to, double done,
                    PrioriteTache prio = PrioriteTache::normale, const std::string& statut = "statut_inprogress") {
        return store.createTache({.projetId = projet, .parentId = std::move(parent), .nom = nom, .statutId = statut,
                                  .priorite = prio, .dateDebut = day(from), .dateFin = day(to), .assigneIds = {1},
                                  .pourcentageAcheve = done});
    };
    const Tache a = task("Études et devis", std::nullopt, -8, 2, 0.8);
    task("Relevé des surfaces", a.id, -8, -5, 1.0, PrioriteTache::faible, "statut_done");
    task("Devis fournisseurs", a.id, -4, 2, 0.5, PrioriteTache::haute);
    const Tache b = task("Aménagement", std::nullopt, 3, 25, 0.1, PrioriteTache::critique, "statut_todo");
    task("Électricité", b.id, 3, 12, 0.0);
    task("Mobilier", b.id, 10, 25, 0.0);
    store.createTache({.projetId = projet, .nom = "Ouverture", .statutId = "statut_todo", .dateDebut = day(30), .estJalon = true});
    auto s = open();
    s->resize(1280, 800);
    s->show();
    QApplication::processEvents();
    s->grab().save(out + "/projet_detail_liste.png");
    s->setVue(ProjetDetailScreen::Vue::planning);
    // Planning starts folded, so without this the picture would show the top-level tasks alone.
    s->toutDeplier();
    s->select(b.id);
    QApplication::processEvents();
    s->grab().save(out + "/projet_detail_planning.png");
    s->editer(b);
    settle();
    s->lastForm()->resize(1280, 800);
    s->lastForm()->show();
    QApplication::processEvents();
    s->lastForm()->grab().save(out + "/tache_form.png");
    s->lastForm()->close();
}

}  // namespace
}  // namespace tavrin::projets
