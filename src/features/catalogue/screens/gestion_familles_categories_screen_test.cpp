/*
 * Drives the families and categories page through its widgets and checks what it shows and what it
 * stores: row texts and order, the family filter, deletions with their journal entries, rights,
 * layouts and reloads. The usual path is to fill the store with famille(), categorie() and
 * article(), open the page with screen(), act through mouse events or the page's own methods, and
 * call settle() before checking. Data added after the page has opened shows up after a reload. A
 * whenDialog() handler has to be registered before the action that opens its dialog, so that it is
 * ready to answer.
 */
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "features/catalogue/screens/familles_categories_test_fixture.h"
#include "features/catalogue/widgets/categorie_form_dialog.h"

namespace tavrin::catalogue {
namespace {

using famcat_testing::FamillesCategoriesTest;

// Turns widget names and row numbers into lookups and mouse events. Positions come from the list
// view itself, in the viewport coordinates that visualRect() and actionRect() share, so the tests
// hold no pixel positions of rows.
class FamillesCategoriesScreenTest : public FamillesCategoriesTest {
protected:
    static QString label(QWidget* root, const char* name) {
        auto* l = root->findChild<QLabel*>(name);
        // A missing label gives a text such as "<absent statFamilles>", so the comparison fails
        // with the name in its message instead of dereferencing null.
        return l ? l->text() : QString("<absent %1>").arg(name);
    }
    static FamCatListView* view(QWidget* root, const char* name) { return root->findChild<FamCatListView*>(name); }
    static void clickRow(FamCatListView* v, int row) {
        // The click lands 60 px left of the row's centre, on the row itself; clickAction() is the
        // helper that aims at a button.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->visualRect(v->model()->index(row, 0)).center() - QPoint(60, 0));
    }
    static void hover(FamCatListView* v, int row) {
        // A move with no button held, carrying the row's centre in viewport and in global
        // coordinates. sendEvent() delivers it before returning, so visibleActions() can be read
        // on the next line without settle(). The real cursor does not move.
        QMouseEvent move(QEvent::MouseMove, QPointF(v->visualRect(v->model()->index(row, 0)).center()),
                         QPointF(v->viewport()->mapToGlobal(v->visualRect(v->model()->index(row, 0)).center())),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(v->viewport(), &move);
    }
    static void clickAction(FamCatListView* v, int row, const char* action) {
        // On the desktop a row has its buttons while it is hovered or selected, so callers do one
        // of the two first.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, v->actionRect(row, action).center());
    }
    static std::vector<QString> titles(const GestionFamillesCategoriesScreen* s) {
        std::vector<QString> t;
        // Entry 0 is the "Toutes les familles" row, so the first real family is at index 1, here
        // as in the list view's rows.
        for (const auto& r : s->familleRows()) t.push_back(r.title);
        return t;
    }
    static std::vector<std::string> categorieNames(const GestionFamillesCategoriesScreen* s) {
        std::vector<std::string> t;
        for (const auto& r : s->categorieRows()) t.push_back(r.categorie.nom);
        return t;
    }
};

TEST_F(FamillesCategoriesScreenTest, ListsInNaturalOrderWithCountsPluralsAndFamilyLabels) {
    // A10 goes in before A2. Insertion order and plain text order would both put A10 first, so A2
    // before A10 in the result proves that the digits are compared as numbers.
    famille("f10", "A10");
    famille("f2", "A2");
    famille("fb", "B");
    categorie("c1", "Table 10", "f2");
    categorie("c2", "Table 9", "f2");
    categorie("c3", "table 1", "f10");
    // Neither name nor family: the row still has to appear, sorted first and labelled "Sans
    // famille".
    categorie("c4", "", "");
    // The family id matches no stored family, and both flags are off, which yields the two badges
    // checked below.
    categorie("c5", "Orpheline", "fam-partie", false, false);
    article("a1", "c1");
    article("a2", "c1");
    article("a3", "c2");
    // An article of an unknown category counts in the total of 4 but in no row: the rows with
    // articles show 2 and 1.
    article("a4", "c-inconnue");

    auto* s = screen();
    EXPECT_FALSE(s->isLoading());
    EXPECT_EQ(titles(s), (std::vector<QString>{"Toutes les familles", "A2", "A10", "B"}));
    // Numbers compare by value, so 9 comes before 10, but upper case sorts before lower case:
    // "table 1" ends up after "Table 10" despite its smaller number.
    EXPECT_EQ(categorieNames(s), (std::vector<std::string>{"", "Orpheline", "Table 9", "Table 10", "table 1"}));
    const auto& f = s->familleRows();
    // The first row counts every category, including the two that belong to no known family: 2 + 1
    // + 0 in the families, plus "" and "Orpheline", makes 5.
    EXPECT_EQ(f[0].subtitle, QString::fromUtf8("5 catégories"));
    EXPECT_EQ(f[1].subtitle, QString::fromUtf8("2 catégories"));
    EXPECT_EQ(f[2].subtitle, QString::fromUtf8("1 catégorie"));
    // French keeps the singular for zero, so the plural starts at 2.
    EXPECT_EQ(f[3].subtitle, QString::fromUtf8("0 catégorie"));
    EXPECT_TRUE(f[0].selected);

    const auto& c = s->categorieRows();
    EXPECT_EQ(c[0].familleLabel, "Sans famille");
    EXPECT_EQ(c[1].familleLabel, "Famille introuvable");
    EXPECT_EQ(c[1].badges, (QStringList{"Inactive", QString::fromUtf8("POS masqué")}));
    EXPECT_TRUE(c[0].badges.isEmpty());
    EXPECT_EQ(c[2].familleLabel, "A2");
    EXPECT_EQ(c[3].countText, "2 articles");
    EXPECT_EQ(c[2].countText, "1 article");
    EXPECT_EQ(c[1].countText, "0 article");

    EXPECT_EQ(label(s, "statFamilles"), "3");
    EXPECT_EQ(label(s, "statCategories"), "5");
    // An empty family id and an id that matches nothing both count as having no family.
    EXPECT_EQ(label(s, "statSansFamille"), "2");
    EXPECT_EQ(label(s, "statArticles"), "4");
    EXPECT_EQ(label(s, "famillesPanelSubtitle"), QString::fromUtf8("3 enregistrées"));
    EXPECT_EQ(label(s, "categoriesPanelSubtitle"), "Toutes les familles");
}

TEST_F(FamillesCategoriesScreenTest, TheSingularHoldsForNoneAndOneFamily) {
    auto* s = screen();
    // Same rule as for the categories: 0 and 1 take the singular, also in the agreement of
    // "enregistrée".
    EXPECT_EQ(label(s, "famillesPanelSubtitle"), QString::fromUtf8("0 enregistrée"));
    EXPECT_EQ(s->findChild<QLabel*>("famillesEmptyTitle")->text(), "Aucune famille");
    EXPECT_EQ(label(s, "categoriesEmptyMessage"), QString::fromUtf8("Créez votre première catégorie."));
    famille("f1", "Boissons");
    // The page is already open and holds its data, so the family just stored needs a refresh to be
    // seen.
    bumpRefresh();
    EXPECT_EQ(label(s, "famillesPanelSubtitle"), QString::fromUtf8("1 enregistrée"));
}

TEST_F(FamillesCategoriesScreenTest, CategoryColoursReadHashesBareDigitsAndLowerCaseHexPrefix) {
    // Six digits get full opacity, while eight carry their own alpha first: "800F7B0F" stays half
    // transparent as 0x800F7B0F. Surrounding blanks are ignored. An upper case "0X", a colour
    // name, a blank text and no text at all fall back to 0xFF006699.
    const struct {
        std::optional<std::string> text;
        QRgb rgba;
    } cases[] = {
        {"#0F7B0F", 0xFF0F7B0F},    {"0F7B0F", 0xFF0F7B0F},   {"0xFF0F7B0F", 0xFF0F7B0F}, {" 0xFF0F7B0F ", 0xFF0F7B0F},
        {"0X0F7B0F", 0xFF006699},   {"red", 0xFF006699},      {"  ", 0xFF006699},         {std::nullopt, 0xFF006699},
        {"800F7B0F", 0x800F7B0F},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GestionFamillesCategoriesScreen::hexToColor(c.text).rgba(), c.rgba) << c.text.value_or("<none>");
}

TEST_F(FamillesCategoriesScreenTest, AFamilyRowFiltersAndAllFamiliesClears) {
    famille("f1", "Boissons");
    famille("f2", "Desserts");
    categorie("c1", "Jus", "f1");
    // A category without family, which the filter must hide and which must come back once the
    // filter is cleared.
    categorie("c2", "Sans", "");
    auto* s = screen();
    auto* list = view(s, "famillesList");
    clickRow(list, 1);
    EXPECT_EQ(s->familleFilter(), std::optional<std::string>("f1"));
    EXPECT_EQ(categorieNames(s), std::vector<std::string>{"Jus"});
    EXPECT_EQ(label(s, "categoriesPanelSubtitle"), "Boissons");
    EXPECT_TRUE(s->familleRows()[1].selected);
    EXPECT_EQ(s->currentTab(), 0) << "the desktop has no tabs to switch";

    // "Desserts" has no category. The store does hold some, so the message speaks of this family
    // and not of creating a first category.
    clickRow(list, 2);
    EXPECT_TRUE(s->categorieRows().empty());
    EXPECT_EQ(label(s, "categoriesEmptyMessage"), QString::fromUtf8("Cette famille ne contient aucune catégorie."));

    // The filter survives a reload.
    bumpRefresh();
    EXPECT_EQ(s->familleFilter(), std::optional<std::string>("f2"));

    // Row 0 clears the filter, which is an empty optional and not an id, and both categories are
    // listed again.
    clickRow(list, 0);
    EXPECT_FALSE(s->familleFilter());
    EXPECT_EQ(s->categorieRows().size(), 2u);
}

TEST_F(FamillesCategoriesScreenTest, DeletingTheFilteredFamilyWithCategoriesClearsTheFilterAndJournals) {
    famille("f1", "Boissons");
    categorie("c1", "Jus", "f1");
    categorie("c2", "Sodas", "f1");
    auto* s = screen();
    // Selecting sets the filter and also makes the row show its buttons without a hover, which the
    // click on "delete" below relies on.
    s->selectFamille(std::string("f1"));
    settle();
    auto* list = view(s, "famillesList");
    EXPECT_EQ(list->visibleActions(1), (QStringList{"edit", "delete"})) << "the selected row shows its buttons";
    // The handler checks the texts and confirms. It is registered before the click, and its click
    // on "confirmDelete" is what lets the deletion go on.
    whenDialog("confirmDeleteDialog", [](QDialog* d) {
        EXPECT_EQ(d->findChild<QLabel*>("confirmTitle")->text(), "Supprimer la famille ?");
        EXPECT_EQ(d->findChild<QLabel*>("confirmText")->text(), QString::fromUtf8("La famille \"Boissons\" sera supprimée."));
        click(d, "confirmDelete");
    });
    clickAction(list, 1, "delete");
    settle();

    EXPECT_TRUE(service->getFamilles().empty());
    EXPECT_EQ(service->getCategories().size(), 2u) << "its categories stay";
    EXPECT_FALSE(s->familleFilter());
    EXPECT_EQ(label(s, "categoriesPanelSubtitle"), "Toutes les familles");
    for (const auto& r : s->categorieRows()) EXPECT_EQ(r.familleLabel, "Famille introuvable");
    // Both categories keep the id "f1", which now matches no family, so they move into the count
    // of those without one: 0 before, 2 after.
    EXPECT_EQ(s->categoriesSansFamille(), 2);
    EXPECT_EQ(bar(s), QString::fromUtf8("Famille supprimée"));
    const Json entries = journalEntries();
    // One entry for the family and none for its two categories, which were not touched. The
    // assertion stops the test here because the checks below read entries[0].
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["collection"], "familles");
    EXPECT_EQ(entries[0]["recordId"], "f1");
    EXPECT_EQ(entries[0]["recordNom"], "Boissons");
    EXPECT_EQ(entries[0]["userId"], "u-admin");
}

TEST_F(FamillesCategoriesScreenTest, ACategoryWithArticlesIsDeletedFromItsHoveredRow) {
    categorie("c1", "Jus");
    article("a1", "c1");
    auto* s = screen();
    auto* list = view(s, "categoriesList");
    EXPECT_TRUE(list->visibleActions(0).isEmpty()) << "hidden until hovered on a desktop";
    hover(list, 0);
    EXPECT_EQ(list->visibleActions(0), (QStringList{"edit", "delete"}));

    // "Annuler" deletes nothing.
    whenDialog("confirmDeleteDialog", [](QDialog* d) { click(d, "confirmCancel"); });
    clickAction(list, 0, "delete");
    settle();
    EXPECT_EQ(service->getCategories().size(), 1u);

    whenDialog("confirmDeleteDialog", [](QDialog* d) {
        EXPECT_EQ(d->findChild<QLabel*>("confirmText")->text(), QString::fromUtf8("La catégorie \"Jus\" sera supprimée."));
        click(d, "confirmDelete");
    });
    // The row is hovered again before the second attempt, because its buttons show while the mouse
    // is over it.
    hover(list, 0);
    clickAction(list, 0, "delete");
    settle();
    EXPECT_TRUE(service->getCategories().empty());
    // Deleting a category does not cascade: the article stays in the store, still pointing at the
    // removed id.
    EXPECT_EQ(service->getArticles().at(0).categorieId, "c1") << "articles keep their category id";
    EXPECT_EQ(bar(s), QString::fromUtf8("Catégorie supprimée"));
    EXPECT_EQ(label(s, "statCategories"), "0");
    const Json entries = journalEntries();
    // A single entry also proves that the cancelled attempt left nothing in the journal.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["collection"], "categories");
    EXPECT_EQ(entries[0]["recordNom"], "Jus");
}

TEST_F(FamillesCategoriesScreenTest, AJournalRefusingTheIdStopsTheDeletion) {
    categorie("c1", "Jus");
    auto* s = screen();
    whenDialog("confirmDeleteDialog", [](QDialog* d) { click(d, "confirmDelete"); });
    // This category is not in the store and has an empty id. It is handed straight to
    // deleteCategorie(), since the row on screen carries the valid id "c1".
    s->deleteCategorie(Categorie{.id = "", .nom = "Sans id"});
    settle();
    // Only the start of the message is compared, because the rest is the text of the error. The
    // empty journal and the surviving category show that nothing was half done.
    EXPECT_TRUE(bar(s).startsWith("Erreur lors de la suppression: ")) << bar(s).toStdString();
    EXPECT_EQ(journalEntries().size(), 0u);
    EXPECT_EQ(service->getCategories().size(), 1u);
}

TEST_F(FamillesCategoriesScreenTest, OnlyTheCategoriesRightShowsNoFamilyActionsAndTheButtonFollowsTheTab) {
    famille("f1", "Boissons");
    categorie("c1", "Jus", "f1");
    // The first flag is the right on families, the second the right on categories. Without a right
    // the desktop button is not created at all, hence the null check instead of a visibility
    // check.
    auto* s = screen(false, true);
    EXPECT_EQ(s->findChild<QPushButton*>("addFamilleButton"), nullptr);
    EXPECT_NE(s->findChild<QPushButton*>("addCategorieButton"), nullptr);
    auto* familles = view(s, "famillesList");
    // Selection and hover are the two ways a desktop row gets its buttons; with both applied, the
    // row must still show none.
    s->selectFamille(std::string("f1"));
    settle();
    hover(familles, 1);
    EXPECT_TRUE(familles->visibleActions(1).isEmpty());
    // Calling the method directly checks that it tests the right itself and does not rely on
    // hidden buttons.
    s->deleteFamille(s->familles().front());  // refused without a dialog
    settle();
    EXPECT_EQ(service->getFamilles().size(), 1u);

    // Tablet: the floating button per tab; always-visible category actions.
    s->resize(800, 900);
    settle();
    ASSERT_TRUE(s->isMobileLayout());
    auto* fab = s->findChild<QPushButton*>("fab");
    EXPECT_FALSE(fab->isVisible()) << "no family right: no button on \"Familles\"";
    s->setCurrentTab(1);
    EXPECT_TRUE(fab->isVisible());
    EXPECT_EQ(fab->text(), QString::fromUtf8("Nouvelle catégorie"));
    EXPECT_EQ(view(s, "categoriesListMobile")->visibleActions(0), (QStringList{"edit", "delete"}));
    EXPECT_TRUE(view(s, "famillesListMobile")->visibleActions(1).isEmpty());

    // With neither right the floating button still exists as a widget but stays hidden on both
    // tabs.
    auto* none = screen(false, false, 800, 900);
    auto* noFab = none->findChild<QPushButton*>("fab");
    EXPECT_FALSE(noFab->isVisible());
    none->setCurrentTab(1);
    EXPECT_FALSE(noFab->isVisible());
}

TEST_F(FamillesCategoriesScreenTest, TabletRowsSwitchToCategoriesAndChipsFilter) {
    // Opened while the store is still empty; the families added next are for the second page.
    auto* empty = screen(true, true, 800, 900);
    EXPECT_FALSE(empty->findChild<QScrollArea*>("familleChips")->isVisible()) << "no family: no chip row";
    EXPECT_TRUE(empty->findChild<QWidget*>("famillesEmptyMobile")->isVisible());

    famille("f1", "Boissons");
    famille("f2", "Desserts");
    categorie("c1", "Jus", "f1");
    auto* s = screen(true, true, 800, 900);
    EXPECT_EQ(view(s, "famillesListMobile")->visibleActions(1), (QStringList{"edit", "delete"}));
    // In this layout a click on a family does two things, filtering and moving to tab 1. On the
    // desktop the same click leaves the tab at 0.
    clickRow(view(s, "famillesListMobile"), 2);
    EXPECT_EQ(s->currentTab(), 1);
    EXPECT_EQ(s->familleFilter(), std::optional<std::string>("f2"));
    auto* chips = s->findChild<QScrollArea*>("familleChips");
    EXPECT_TRUE(chips->isVisible());
    click(s, "chip_f1");
    settle();
    EXPECT_EQ(s->familleFilter(), std::optional<std::string>("f1"));
    click(s, "chip_f1");  // the selected chip stays selected
    settle();
    EXPECT_EQ(s->familleFilter(), std::optional<std::string>("f1"));
    click(s, "chip_all");
    settle();
    EXPECT_FALSE(s->familleFilter());
    // The tab survives a reload.
    s->loadData();
    settle();
    EXPECT_EQ(s->currentTab(), 1);
}

TEST_F(FamillesCategoriesScreenTest, PanelsStandSideBySideFrom1100AndStatsTakeTwoRowsOnAPhone) {
    // The limit of 1100 applies to the width left after 48 px: a page 1148 wide puts the panels
    // side by side, one of 1147 stacks them.
    auto* s = screen(true, true, 1100 + 48, 800);
    EXPECT_FALSE(s->isMobileLayout());
    EXPECT_TRUE(s->panelsSideBySide());
    s->resize(1099 + 48, 800);
    settle();
    EXPECT_FALSE(s->panelsSideBySide());
    // Once stacked, the families panel takes a fixed height of 320.
    EXPECT_EQ(s->findChild<QWidget*>("famillesPanel")->height(), 320);

    // Heights are compared in page coordinates, so the result does not depend on which layout or
    // parent holds each tile.
    const auto row = [&](const char* tile) { return s->findChild<QWidget*>(tile)->mapTo(s, QPoint()).y(); };
    EXPECT_EQ(row("statFamillesTile"), row("statArticlesTile")) << "one row of four";
    s->resize(390, 800);
    settle();
    EXPECT_TRUE(s->isMobileLayout());
    EXPECT_EQ(row("statFamillesTile"), row("statCategoriesTile"));
    // On the phone the four tiles form two rows of two: families and categories above, those
    // without family and articles below.
    EXPECT_LT(row("statFamillesTile"), row("statSansFamilleTile"));
    EXPECT_EQ(row("statSansFamilleTile"), row("statArticlesTile"));
}

TEST_F(FamillesCategoriesScreenTest, ALaterLoadIsNeverReplacedByAnOlderOneFinishingLast) {
    famille("f1", "Boissons");
    // The hook below captures these by reference, so they have to outlive the loads that call it;
    // the last settle() lets the slow load finish before they go.
    std::mutex m;
    std::condition_variable cv;
    bool release = false;
    std::atomic<int> reads{0};
    FamillesCategoriesServices s = screenServices();
    s.afterReadsForTests = [&] {
        // The second load (the first refresh) waits until the third is applied.
        if (++reads != 2) return;
        std::unique_lock lock(m);
        // The predicate covers a release that comes before the wait starts. The 10 second limit
        // ends the wait if the test never gets as far as releasing it.
        cv.wait_for(lock, std::chrono::seconds(10), [&] { return release; });
    };
    auto* page = screen(true, true, 1280, 800, s);
    famille("f2", "Desserts");
    refresh.set(1);  // slow: reads two families, then waits
    // Waits until the slow load has done its reads. Adding the third family any sooner could let
    // that load see it too, and the two results would no longer differ.
    for (int i = 0; i < 500 && reads < 2; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    famille("f3", "Entrées");
    page->loadData(true);  // later and quick: three families
    // Polls for the three families, with a bound on the tries, because the slow load is still
    // blocked at this point.
    for (int i = 0; i < 1000 && page->familles().size() != 3; ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(page->familles().size(), 3u);
    {
        // The flag changes under the mutex, so the waiting thread cannot test it and then miss the
        // notification before it sleeps.
        std::lock_guard lock(m);
        release = true;
    }
    cv.notify_all();
    settle();
    // Had the older result been applied, the page would have dropped back to its two families.
    EXPECT_EQ(page->familles().size(), 3u) << "the older load finishing last is dropped";
}

TEST_F(FamillesCategoriesScreenTest, ARefreshWhileHiddenWaitsUntilThePageShows) {
    famille("f1", "Boissons");
    auto* s = screen();
    s->hide();
    famille("f2", "Desserts");
    bumpRefresh();
    // The second family is stored and the refresh signalled, but a hidden page keeps its old data
    // until show().
    EXPECT_EQ(s->familles().size(), 1u);
    s->show();
    settle();
    EXPECT_EQ(s->familles().size(), 2u);
    EXPECT_FALSE(s->isLoading()) << "a silent reload";
}

TEST_F(FamillesCategoriesScreenTest, ANewCategoryStartsInTheFilteredFamilyAndEditsReportModified) {
    famille("f1", "Boissons");
    auto* s = screen();
    s->selectFamille(std::string("f1"));
    settle();
    // Checks the preselected family from inside the open dialog, then types a name and saves, so
    // the row checked below goes through the real form.
    whenDialog("categorieFormDialog", [](QDialog* d) {
        settle();
        auto* dialog = static_cast<CategorieFormDialog*>(d);
        EXPECT_EQ(dialog->selectedFamilleId(), std::optional<std::string>("f1"));
        dialog->findChild<QLineEdit*>("nomField")->setText("JUS");
        click(d, "saveButton");
    });
    click(s, "addCategorieButton");
    settle();
    ASSERT_EQ(service->getCategories().size(), 1u);
    // A copy, because the category is deleted further down while its value is still needed to open
    // the dialog.
    const Categorie stored = service->getCategories().front();
    EXPECT_EQ(stored.familleId, "f1");
    EXPECT_EQ(bar(s), QString::fromUtf8("Catégorie créée"));
    EXPECT_EQ(s->categorieRows().size(), 1u);

    // A deletion inside the dialog ends it with true: the page says "modifiée".
    whenDialog("categorieFormDialog", [](QDialog* d) {
        // The confirmation opens from within the form, so its handler is registered inside the
        // form's handler, before the click that triggers it.
        whenDialog("confirmDeleteDialog", [](QDialog* c) { click(c, "confirmDelete"); });
        click(d, "deleteButton");
    });
    s->openCategorieDialog(stored);
    settle();
    EXPECT_TRUE(service->getCategories().empty());
    EXPECT_EQ(bar(s), QString::fromUtf8("Catégorie modifiée"));
    // This differs from a deletion started on the page itself, which writes one entry.
    EXPECT_TRUE(journalEntries().empty()) << "the dialog journals nothing";
}

TEST_F(FamillesCategoriesScreenTest, ScreenshotsAtDesktopAndPhoneSizes) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // Skipped in ordinary runs: the test checks nothing and only writes pictures into the
    // directory the variable names.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    famille("f1", "Boissons");
    famille("f2", "Desserts");
    famille("f3", "Plats chauds");
    categorie("c1", "JUS DE FRUITS", "f1");
    categorie("c2", "SODAS", "f1", true, false);
    categorie("c3", "GLACES", "f2");
    // No family "f9" is stored, so the picture includes an orphan category, here with both flags
    // off as well.
    categorie("c4", "ANCIENNE CARTE", "f9", false, false);
    categorie("c5", "DIVERS", "");
    // Built by hand and given straight to the service, with the code, colour and icon that the
    // other categories here go without.
    Categorie vin{.id = "c6", .familleId = "f1", .code = "VIN", .nom = "VINS", .couleur = "0xFFC42B1C",
                  .icone = "favorite", .createdAt = DateTime::now(), .updatedAt = DateTime::now()};
    service->addCategorie(vin);
    // i % 3 is zero for 0, 3, 6 and 9, so "c6" gets 4 articles and "c1" the other 8.
    for (int i = 0; i < 12; ++i) article("a" + std::to_string(i), i % 3 ? "c1" : "c6");
    const auto afterFade = [] {
        QTest::qWait(500);  // the data area fades in over 400 ms
        settle();
    };
    auto* s = screen();
    s->selectFamille(std::string("f1"));
    afterFade();
    s->grab().save(dir + "/familles_categories_desktop.png");
    auto* phone = screen(true, true, 390, 800);
    phone->setCurrentTab(1);
    afterFade();
    phone->grab().save(dir + "/familles_categories_phone.png");
    CategorieFormDialog d(nullptr, vin, std::nullopt, dialogServices());
    d.resize(900, 720);
    d.show();
    settle();
    d.grab().save(dir + "/categorie_form_dialog.png");
}

}  // namespace
}  // namespace tavrin::catalogue
