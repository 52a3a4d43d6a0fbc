/*
 * Drives the set-menu list screen through a real widget and checks what it shows and which pages
 * it opens. Each screen test seeds the service first, builds the screen with list(), acts on it,
 * then calls settle() wherever a load or deletion must end before its result is read. Pages the
 * screen opens are caught through its signals and kept in a shared vector, so a test can end them
 * by emitting their closing signal. Grouping and column counts are also checked directly, as plain
 * functions without a screen.
 */
#include "features/catalogue/screens/formules_screen.h"

#include "core/database/isar_models/catalogue/formule_isar.h"
#include "features/catalogue/screens/formule_screens_test_fixture.h"
#include "platform/sqlite.h"

namespace tavrin::formules_testing {

namespace {

class FormulesScreenTest : public FormuleScreensTest {
protected:
    // Returns a screen whose first load has ended, so tests may read formules() at once. Set menus
    // added to the service later stay unseen until the screen loads again.
    std::unique_ptr<FormulesScreen> list(bool arbo = false) {
        auto s = std::make_unique<FormulesScreen>(arbo, fservices());
        s->resize(1280, 800);
        s->show();
        settle();
        // The lambdas write into the fixture's vector, so the screen must go before the fixture
        // does; each test keeps it in a local unique_ptr.
        QObject::connect(s.get(), &FormulesScreen::formOpened, [this](QWidget* w) { opened.push_back(w); });
        QObject::connect(s.get(), &FormulesScreen::arborescenceOpened, [this](QWidget* w) { opened.push_back(w); });
        return s;
    }
    static std::vector<std::string> ids(const std::vector<Formule>& l) {
        std::vector<std::string> out;
        for (const auto& f : l) out.push_back(f.id);
        return out;
    }
    // An absent family or category is nullopt. The ids are not checked against anything, which
    // lets a test link to an unknown one such as "Fx".
    Formule classee(const std::string& id, std::optional<std::string> fam, std::optional<std::string> cat) {
        Formule f = formule(id, "M" + id);
        f.formuleFamilleId = std::move(fam);
        f.formuleCategorieId = std::move(cat);
        return f;
    }
    // Pages in the order they were opened, as plain pointers that this vector doesn't own.
    std::vector<QWidget*> opened;
};

TEST_F(FormulesScreenTest, SearchKeepsNameCodeOrDescriptionInPlainOrder) {
    Formule a = formule("1", "MENU ENFANT");
    Formule b = formule("2", "PLAT");
    b.code = "FORMEN";
    Formule c = formule("3", "SOIR");
    c.description = q("Le spécimen du soir").toStdString();
    Formule d = formule("4", "zeta");
    // Added in reverse, so the expected 1, 2, 3, 4 can't come from insertion order.
    service->addFormule(d);
    service->addFormule(c);
    service->addFormule(b);
    service->addFormule(a);
    auto s = list();
    EXPECT_EQ(ids(s->formules()), (std::vector<std::string>{"1", "2", "3", "4"})) << "capitals before small letters";
    // One match per searched field, whatever the case: the name "MENU ENFANT", the code "FORMEN"
    // and the description's "spécimen". "zeta" has none.
    s->setSearchText("men");
    EXPECT_EQ(ids(s->filtered()), (std::vector<std::string>{"1", "2", "3"}));
    // Only "spécimen du" has a space after "men": "MENU" goes on with a U, and "FORMEN" ends
    // there.
    s->setSearchText("men ");
    EXPECT_EQ(ids(s->filtered()), (std::vector<std::string>{"3"})) << "the trailing space is kept";
    s->setSearchText("rien");
    EXPECT_EQ(child<QLabel>(s.get(), "emptyTitle")->text(), q("Aucun résultat"));
    s->setSearchText("");
    EXPECT_EQ(s->filtered().size(), 4u);
}

TEST_F(FormulesScreenTest, TreeSectionsFileSetMenusByFamilyAndCategory) {
    const std::vector<FormuleFamille> fam{{.id = "F1", .nom = "Midi"}, {.id = "F2", .nom = "Soir"}, {.id = "F3", .nom = "Vide"}};
    const std::vector<FormuleCategorie> cat{{.id = "C1", .formuleFamilleId = "F1", .nom = "Plats"},
                                            {.id = "C2", .formuleFamilleId = "F2", .nom = "Desserts"},
                                            {.id = "C3", .formuleFamilleId = "F3", .nom = "Rien"}};
    const std::vector<Formule> all{classee("a", "F1", std::nullopt),  // family only
                                   classee("b", std::nullopt, "C1"),  // no family, a category: both places
                                   classee("c", "F1", "C2"),          // a category of another family
                                   classee("d", "Fx", std::nullopt),  // unknown family, no category: nowhere
                                   classee("e", "F1", "Cx"),          // unknown category with a family: nowhere
                                   classee("f", std::nullopt, std::nullopt)};
    // Each section becomes one "title:ids" string, so a single comparison covers the order, the
    // titles and the contents.
    QStringList got;
    for (const auto& s : formuleTreeSections(all, fam, cat)) {
        QString ids;
        for (const auto& f : s.formules) ids += QString::fromStdString(f.id);
        got << s.titre + ":" + ids;
    }
    // A family keeps its header even when empty ("Soir:", "Vide:"), while an empty category such
    // as "Rien" gets none. The category wins over the family: "c" names F1 but is listed only
    // under Desserts, in F2's part of the tree. As "b" is listed twice and "d" and "e" not at all,
    // the sections' total needn't equal the number of set menus.
    EXPECT_EQ(got, (QStringList{"Midi:a", "Plats:b", "Soir:", "Desserts:c", "Vide:", q("Non classées:bf")}));

    service->addFormuleFamille(FormuleFamille{.id = "F1", .code = "M", .nom = "Midi", .createdAt = DateTime::local(2026, 1, 1),
                                              .updatedAt = DateTime::local(2026, 1, 1)});
    service->addFormule(classee("a", "F1", std::nullopt));
    service->addFormule(classee("f", std::nullopt, std::nullopt));
    auto s = list(true);
    EXPECT_EQ(visibleTexts(s.get(), "familleHeader").size(), 1);
    EXPECT_EQ(visibleTexts(s.get(), "nonClasseesHeader").size(), 1);
    // One card under Midi for "a", one under the unclassified header for "f".
    EXPECT_EQ(s->findChildren<QWidget*>("compactCard").size(), 2);
    snap(s.get(), "formules_tree");
}

TEST_F(FormulesScreenTest, WithoutTheRightNothingOpensAndNoDeleteShows) {
    service->addFormule(formule("1", "MENU"));
    users->setCurrentUser(sansDroit());
    for (bool arbo : {false, true}) {
        auto s = list(arbo);
        EXPECT_FALSE(s->mayManage());
        for (const char* b : {"addButton", "arborescenceButton", "nouvelleFab"})
            EXPECT_FALSE(child<QWidget>(s.get(), b)->isVisibleTo(s.get())) << b;
        EXPECT_TRUE(s->findChildren<QToolButton*>("deleteButton").isEmpty());
        auto* card = s->findChild<FormuleCardFrame*>(arbo ? "compactCard" : "gridCard");
        ASSERT_TRUE(card);
        // Emitted directly, so the refusal is tested in the screen's reaction and not in the mouse
        // handling.
        emit card->clicked();
        EXPECT_TRUE(opened.empty());
        // Called without a button, since none is shown: deleteFormule has to check the right
        // itself and answer with the refusal message.
        s->deleteFormule(s->formules().front());
        EXPECT_EQ(bar(s.get()), q(kFormuleDroitRefuse));
    }
    EXPECT_EQ(service->getFormules().size(), 1u);

    // The right is back, so new screens are built to read it. The tree editor's button needs both
    // the right and tree mode; the add button shows with the right alone.
    users->setCurrentUser(admin);
    auto plain = list(false);
    EXPECT_FALSE(child<QWidget>(plain.get(), "arborescenceButton")->isVisibleTo(plain.get())) << "outside tree mode";
    EXPECT_TRUE(child<QWidget>(plain.get(), "addButton")->isVisibleTo(plain.get()));
    auto tree = list(true);
    EXPECT_TRUE(child<QWidget>(tree.get(), "arborescenceButton")->isVisibleTo(tree.get()));
}

TEST_F(FormulesScreenTest, KanbanBadgesAndGridColumns) {
    service->addFormule(formule("1", "MENU", {ligne("a1"), ligne("a2"), ligne("a3", TypeArticle::service)}));
    auto s = list();
    // Both sides of each threshold: 500, 800 and 1100 already belong to the wider layout, so 799
    // gives 3 columns and 800 gives 4.
    for (auto [w, cols] : std::vector<std::pair<int, int>>{{499, 2}, {500, 3}, {799, 3}, {800, 4}, {1099, 4}, {1100, 5}})
        EXPECT_EQ(FormulesGrid::columnsFor(w), cols) << w;
    ASSERT_TRUE(s->grid());
    snap(s.get(), "formules_grid");
    s->setViewMode(FormulesScreen::ViewMode::kanban);
    auto* actives = child<QWidget>(s.get(), "kanbanActives");
    // value(0) yields an empty string when no badge is found, so the check fails without an
    // out-of-range access. The two default lines count as articles, the third as a service.
    EXPECT_EQ(visibleTexts(actives, "articlesBadge").value(0).endsWith("2 art."), true);
    EXPECT_EQ(visibleTexts(actives, "servicesBadge").value(0).endsWith("1 svc"), true);
    auto* inactives = child<QWidget>(s.get(), "kanbanInactives");
    EXPECT_EQ(visibleTexts(inactives, "kanbanEmpty"), QStringList{"Aucune formule"});
    EXPECT_EQ(visibleTexts(inactives, "kanbanCount"), QStringList{"0"});
    s->setViewMode(FormulesScreen::ViewMode::liste);
    EXPECT_EQ(s->findChildren<QWidget*>("listRow").size(), 1);
    snap(s.get(), "formules_list");
}

TEST_F(FormulesScreenTest, FailuresShowTheEmptyStateOrTheDeletionMessage) {
    service->addFormule(formule("1", "MENU"));
    auto s = list();
    // The file has lost its table: the deletion fails, and so does the next read.
    db().writeTxn([&] {
        db().withWriteConnection([&](SqliteConnection& c) {
            c.exec("DROP TABLE " + quoteIdentifier(FormuleIsar::schema().name()));
        });
    });
    // Set before deleteFormule, which asks for confirmation before it deletes.
    whenDialog("confirmDeleteDialog", [](QDialog* d) { clickIn(d, "confirmButton"); });
    s->deleteFormule(s->formules().front());
    settle();
    EXPECT_TRUE(bar(s.get()).startsWith("Erreur lors de la suppression : ")) << bar(s.get()).toStdString();
    EXPECT_EQ(s->formules().size(), 1u) << "no reload after a failed deletion";

    // A failed read empties the list kept until now and shows the title of an empty catalogue, not
    // the "Aucun résultat" of a fruitless search.
    s->loadData();
    settle();
    EXPECT_TRUE(s->formules().empty());
    EXPECT_EQ(child<QLabel>(s.get(), "emptyTitle")->text(), "Aucune formule");
}

TEST_F(FormulesScreenTest, TheTreeEditorsClosingReloadsAndTheFormsCancelDoesNot) {
    service->addFormule(formule("1", "MENU"));
    auto s = list(true);
    s->openFormuleForm(&s->formules().front());
    ASSERT_EQ(opened.size(), 1u);
    // Added behind the screen's back: a size of 1 or 2 then tells whether the screen has reloaded.
    service->addFormule(formule("2", "AUTRE"));
    emit static_cast<FormuleFormScreen*>(opened.back())->finished(false);
    settle();
    EXPECT_EQ(s->formules().size(), 1u) << "leaving the form reloads nothing";

    s->openArborescence();
    ASSERT_EQ(opened.size(), 2u);
    emit static_cast<FormuleArborescenceScreen*>(opened.back())->closed();
    settle();
    EXPECT_EQ(s->formules().size(), 2u);

    // A delete confirmed from the list: the message, then the reload.
    whenDialog("confirmDeleteDialog", [](QDialog* d) { clickIn(d, "confirmButton"); });
    // Name order puts "AUTRE" before "MENU", so the front is the set menu added second, and the
    // message must name it.
    s->deleteFormule(s->formules().front());
    settle();
    EXPECT_EQ(bar(s.get()), q("Formule \"AUTRE\" supprimée"));
    EXPECT_EQ(s->formules().size(), 1u);
}

TEST_F(FormulesScreenTest, EveryPageFitsA1280By800Window) {
    Formule f = formule("1", "MENU", {ligne("a1"), ligne("a2", TypeArticle::service)});
    f.useStockVirtuel = true;
    service->addFormule(f);
    auto s = list(true);
    s->openFormuleForm(&s->formules().front());
    s->openArborescence();
    ASSERT_EQ(opened.size(), 2u);
    std::vector<QWidget*> pages{s.get(), opened[0], opened[1]};
    for (QWidget* w : pages) {
        QCoreApplication::processEvents();
        // Takes the larger value per dimension: a hint of 900x700 with a set minimum of 1000x600
        // gives 1000x700.
        const QSize min = w->minimumSizeHint().expandedTo(w->minimumSize());
        EXPECT_LE(min.width(), 1280) << w->objectName().toStdString();
        EXPECT_LE(min.height(), 800) << w->objectName().toStdString();
    }
    // List and kanban are views of the plain list, so they need a screen outside tree mode.
    for (auto mode : {FormulesScreen::ViewMode::liste, FormulesScreen::ViewMode::kanban}) {
        auto plain = list(false);
        plain->setViewMode(mode);
        EXPECT_LE(plain->minimumSizeHint().width(), 1280);
        EXPECT_LE(plain->minimumSizeHint().height(), 800);
    }
}

TEST_F(FormulesScreenTest, ALoadEndingWhileCoveredIsReadAgainWhenShown) {
    service->addFormule(formule("1", "MENU"));
    auto s = list();
    s->hide();
    service->addFormule(formule("2", "AUTRE"));
    s->loadData();
    settle();
    // The load has ended, but its result isn't applied while the screen is hidden; showing it
    // triggers a fresh read that finds both.
    EXPECT_EQ(s->formules().size(), 1u);
    s->show();
    settle();
    EXPECT_EQ(s->formules().size(), 2u);
}

}  // namespace

}  // namespace tavrin::formules_testing
