/*
 * Tests the catalogue screen through its widgets and public calls, mostly with rows written
 * straight to the database beforehand. A typical test stores its data, sets the module settings,
 * then calls open(), which shows the screen in a PageStack and settles before handing it back.
 * Later changes reach the open screen through the streams, the refresh counter, a settings notice
 * or a new load. Loads run on workers and are applied on the main thread, so results are read
 * after settle() or a polling wait. Where two loads must race, a repository whose article reads
 * block until released fixes the order in which they end.
 */
#include "features/catalogue/screens/catalogue_screen.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>

#include <condition_variable>
#include <mutex>
#include <set>

#include <map>
#include <QPainter>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "core/screens/module_screen_registry.h"
#include "core/widgets/progress_ring.h"
#include "closed_mid_work_table.h"
#include "core/widgets/page_stack.h"
#include "features/home/screens/home_registry.h"
#include "features/catalogue/screens/catalogue_screens_registration.h"
#include "features/catalogue/screens/familles_categories_test_fixture.h"
#include "core/services/app_terminology_service.h"
#include "recording_repository_catalogue.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/models/entrepot.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "platform/preferences.h"
#include "stock_entered.h"

namespace tavrin::catalogue::catscreen_testing {

using famcat_testing::FamillesCategoriesTest;

// The catalogue screen over a real database file, the test's repository,
// streams, journal, refresh counter, settings, working location and preferences.
class CatalogueScreenTest : public FamillesCategoriesTest {
protected:
    // The base comes first because the settings and the session are built over its service, and
    // setModule last because it needs the settings object.
    void SetUp() override {
        FamillesCategoriesTest::SetUp();
        settings = std::make_unique<parametres::ParametresService>(parametres::ParametresService::Options{.database = service.get()});
        session = std::make_unique<EmplacementSessionService>(*service);
        prefs = std::make_unique<Preferences>(dir.file("prefs.json"));
        setModule({{"disposition", "grille"}});
    }
    // The windows go first: their screens hold raw pointers to the session and the settings.
    // Settling then lets work still under way end, and both objects are dropped before the base
    // tears down the service they were built on.
    void TearDown() override {
        windows.clear();
        settle();
        session.reset();
        settings.reset();
        FamillesCategoriesTest::TearDown();
    }
    // Starts again from the defaults at each call, so nothing set by an earlier call carries over.
    // In particular, leaving out the second argument turns warehouse prices back off. That switch
    // sits in the "pos" module, not in "catalogue".
    void setModule(const Json& specifiques, bool prixParEntrepot = false) {
        parametres::ParametresModules m = parametres::ParametresModules::defaut();
        bool found = false;
        for (auto& mod : m.modules) {
            if (mod.id == "pos") mod.parametresSpecifiques["gestionPrixEntrepot"] = prixParEntrepot;
            if (mod.id == "catalogue") {
                mod.parametresSpecifiques = specifiques;
                found = true;
            }
        }
        // The test's values reach the screen even when the defaults list no "catalogue" module.
        if (!found) m.modules.push_back({.id = "catalogue", .parametresSpecifiques = specifiques});
        // The new values are in place before the listeners are told, so a screen reacting to the
        // notice reads them and not the old ones.
        settings->makeCurrent(m);
        settings->notifyListeners();
    }
    // Hands out raw pointers to objects the fixture owns, so a screen built from it must be gone
    // before TearDown resets them.
    CatalogueScreenServices services() {
        return {.database = service.get(), .repository = repository.get(), .channels = &channels, .users = users.get(),
                .journal = &journal, .session = session.get(), .parametres = settings.get(), .preferences = prefs.get(),
                .refreshCounter = &refresh,
                .articleForm = [this](const std::optional<Article>& a) {
                    // Noting the id, or "new" when there is no article, lets a test tell which
                    // form was asked for, or that none was. The plain widget returned spares these
                    // tests the real form.
                    formsOpened.push_back(a ? a->id : "new");
                    auto* w = new QWidget;
                    w->setObjectName("articleFormStandIn");
                    return w;
                }};
    }
    // The screen is the bottom page of its own PageStack, which is the top-level window; tests
    // that cast s->window() to PageStack rely on this. The stack is kept in windows, so the
    // returned pointer holds until TearDown, and screens opened earlier in a test stay open beside
    // the new one.
    CatalogueScreen* open(int width = 1280, int height = 800) {
        auto* s = new CatalogueScreen(services());
        auto* stack = new PageStack(s);
        stack->resize(width, height);
        stack->show();
        windows.emplace_back(stack);
        // The first load is applied before the screen is returned, so a count of loads read by the
        // caller already includes it.
        settle();
        return s;
    }
    // Writes through the service and publishes nothing on the channels itself, so a test with a
    // screen already open announces the change. The default price of 120 over a cost of 100 makes
    // a margin of 20 %.
    Article art(const std::string& id, const std::string& nom, const std::string& cat = "c1", double prix = 120,
                double achat = 100) {
        Article a{.id = id, .categorieId = cat, .code = "A" + id, .nom = nom, .prixAchat = achat, .prixVente = prix};
        service->addArticle(a);
        return a;
    }
    // Keeps the order of the ids, so a comparison with a literal list checks the sort as well as
    // the content.
    static QStringList names(const std::vector<std::string>& ids) {
        QStringList l;
        for (const auto& i : ids) l << QString::fromStdString(i);
        return l;
    }

    std::unique_ptr<parametres::ParametresService> settings;
    std::unique_ptr<EmplacementSessionService> session;
    std::unique_ptr<Preferences> prefs;
    std::vector<std::string> formsOpened;
};

// The browser deleted as it loads and as refresh ticks reload it: the
// workers end on what they own and nothing reaches the freed page.
TEST_F(CatalogueScreenTest, ThePageClosedAsItsWorkStarts) {
    famille("f1", "Épicerie");
    categorie("c1", "Riz", "f1");
    art("a1", "Riz parfumé");
    // The pile starts on a plain widget, so the catalogue screens under test are not its bottom
    // page.
    PageStack pile(new QWidget);
    pile.resize(1280, 800);
    pile.show();
    // Builds a fresh screen at each call, since the one before it has been deleted mid-work.
    const auto make = [this] { return static_cast<QWidget*>(new CatalogueScreen(services())); };
    tavrin::testing::closedMidWorkRunTable(pile,
                                           {{"catalogue load", make},
                                            {"catalogue with refresh ticks", make,
                                             [this](QWidget*) {
                                                 for (int i = 1; i <= 3; ++i) refresh.set(refresh.value() + 1);
                                             },
                                             true},
                                            {"catalogue with the settings changed", make,
                                             [this](QWidget*) { setModule({{"disposition", "liste"}}); }, true}},
                                           [] { settle(); });
}

TEST_F(CatalogueScreenTest, RegistryEntryOpensTheScreenUnderTheCatalogueSettings) {
    ModuleScreenRegistry registry;
    registerCatalogueScreens(registry);
    EXPECT_EQ(registry.settingsModuleCode("CatalogueScreen"), std::optional<std::string>("catalogue"));
    // A second registration under the same id must throw and not silently replace the first.
    EXPECT_THROW(registerCatalogueScreens(registry), std::logic_error);
    const std::vector<ModuleItem> items = {ModuleItem{.screenId = "CatalogueScreen"}, ModuleItem{.screenId = "Nothing"}};
    EXPECT_EQ(registry.registeredOnly(items).size(), 1u);
    // The home's and the dashboard's existing items now show.
    for (const auto* list : {&home::homeRegistry(), &home::dashboardRegistry()}) {
        const auto shown = registry.registeredOnly(*list);
        // Both home lists name several modules, but this registry knows the catalogue alone, so
        // one item is left in each.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].title, "Catalogue");
    }
}

TEST_F(CatalogueScreenTest, RightsDecideTheEntriesAndTheCreateButtons) {
    // A user with no admin flag and no rights given. The user is set before the screen opens, and
    // the admin case below opens a second screen after the change.
    users->setCurrentUser(users::User{.id = "u2", .username = "bob"});
    famille("f1", "Boissons");
    auto* s = open();
    EXPECT_EQ(s->entryLabels(), (QStringList{"Formules", "Actualiser"}));
    EXPECT_FALSE(s->findChild<QPushButton*>("nouveauButton")->isVisible());
    EXPECT_TRUE(s->findChild<QWidget*>("emptyState")->isVisible());
    EXPECT_FALSE(s->findChild<QPushButton*>("emptyCreateButton")->isVisible());
    // Calls the navigation directly, past the hidden button: the right is checked there too, and
    // the empty formsOpened shows that the form was not even built.
    s->navigateToArticleForm();
    EXPECT_EQ(bar(s), QString::fromUtf8("Vous n'avez pas le droit de créer des produits"));
    EXPECT_TRUE(formsOpened.empty());
    EXPECT_EQ(s->cardMenuValues(), QStringList{"view"});

    users->setCurrentUser(admin);
    auto* a = open();
    EXPECT_EQ(a->entryLabels(), (QStringList{"Importer", "Exporter", QString::fromUtf8("Familles & Catégories"), "Formules",
                                             "Tarifs", "Promos", "Actualiser"}));
    EXPECT_TRUE(a->findChild<QPushButton*>("nouveauButton")->isVisible());
    EXPECT_TRUE(a->findChild<QPushButton*>("emptyCreateButton")->isVisible());
    a->findChild<QPushButton*>("nouveauButton")->click();
    EXPECT_EQ(formsOpened, std::vector<std::string>{"new"});
}

TEST_F(CatalogueScreenTest, PhoneHasTheFloatingButtonTabletTheAppBarButton) {
    // The two widths fall on either side of the phone layout's limit; the height is the same, so
    // the width alone makes the difference.
    auto* phone = open(400, 800);
    EXPECT_TRUE(phone->findChild<QPushButton*>("fab")->isVisible());
    EXPECT_FALSE(phone->findChild<QPushButton*>("nouveauButton")->isVisible());
    EXPECT_TRUE(phone->findChild<QToolButton*>("overflowMenu")->isVisible());
    auto* tablet = open(800, 800);
    EXPECT_FALSE(tablet->findChild<QPushButton*>("fab")->isVisible());
    EXPECT_TRUE(tablet->findChild<QPushButton*>("nouveauButton")->isVisible());
}

TEST_F(CatalogueScreenTest, LoadsStockOfTheWholeWorkingWarehouseAndColoursCategories) {
    categorie("c1", "Chaudes");
    categorie("c2", "Froides");
    art("a1", "Café");
    art("a2", "Thé");
    stocks::Emplacement bar{.id = "e1", .entrepotId = "w1", .code = "BAR", .nom = "Bar", .createdAt = DateTime::now()};
    stocks::Emplacement cave{.id = "e2", .entrepotId = "w1", .code = "CAV", .nom = "Cave", .createdAt = DateTime::now()};
    stocks::Emplacement autre{.id = "e3", .entrepotId = "w2", .code = "OUT", .nom = "Ailleurs", .createdAt = DateTime::now()};
    for (const char* w : {"w1", "w2"}) service->addEntrepot(stocks::Entrepot{.id = w, .nom = w, .code = w});
    for (const auto& e : {bar, cave, autre}) service->addEmplacement(e);
    // Without a variant the row is for the article itself; with one, it must still count towards
    // the article's total.
    const auto row = [&](const std::string& emp, double q, std::optional<std::string> var = {}) {
        tavrin::testing::entrerAuStock(*service, "a1", emp, q, var);
    };
    row("e1", 2);
    row("e2", 0.5, "v1");  // a variant row in another location of the warehouse
    row("e3", 100);        // another warehouse
    // Location e1 belongs to w1, so the stock of a1 is 2 + 0.5 = 2.5: the other location of w1
    // counts and the 100 held in w2 does not. The label names the location even though the sum
    // covers its whole warehouse.
    session->setEmplacementActif("u-admin", bar);
    auto* s = open();
    EXPECT_DOUBLE_EQ(s->lists().stockOf("a1"), 2.5);
    EXPECT_DOUBLE_EQ(s->lists().stockOf("a2"), 0.0);
    EXPECT_EQ(s->viewContext().stockLabel, "Stock (Bar)");
    settle();
    // Colours are given to what is shown, by place in the list; the stored
    // categories are not written by a screen that only reads.
    std::vector<std::string> colours;
    for (const Categorie& c : s->lists().categories) colours.push_back(c.couleur.value_or(""));
    EXPECT_EQ(colours, (std::vector<std::string>{"0xFF006699", "0xFF0F7B0F"}));
    // Read back from the database, not from the screen's lists, to show that the colours exist in
    // the screen's copy alone.
    for (const Categorie& c : service->getCategories()) EXPECT_FALSE(c.couleur.has_value()) << c.id;

    // With no working location there is no warehouse to sum over, so the same rows now give 0
    // after a load.
    session->clear();
    s->loadData(true);
    settle();
    EXPECT_DOUBLE_EQ(s->lists().stockOf("a1"), 0.0);
    EXPECT_TRUE(s->lists().isStockBas(s->lists().articles[0]));  // 0 at a minimum of 0 is low
}

TEST_F(CatalogueScreenTest, VisibleAndSilentLoadsBurstsAndHiddenScreen) {
    auto* s = open();
    const int before = s->loadsStarted();
    s->findChild<QToolButton*>("entryActualiser")->click();
    // Checked before any settle: the loading state must be set by the click itself, while the load
    // is still running.
    EXPECT_TRUE(s->isLoading());
    EXPECT_TRUE(s->findChild<QWidget*>("loadingState")->isVisible());
    // The loading page turns a ring above "Chargement…".
    auto* spinner = s->findChild<ProgressRing*>("loadingIndicator");
    ASSERT_TRUE(spinner);
    EXPECT_TRUE(spinner->isVisible());
    EXPECT_TRUE(spinner->turning());
    EXPECT_TRUE(s->findChild<QLabel*>("loadingText")->isVisible());
    settle();
    EXPECT_FALSE(s->isLoading());
    // A burst of stream events and refreshes gives one silent load.
    art("a1", "Café");
    channels.articles.publish({});
    channels.categories.publish({});
    refresh.set(refresh.value() + 1);
    // Settled twice, so that a load begun during the first pass is over too before the count is
    // read.
    settle();
    settle();
    // One load for the click and one for the three notices together; a load per notice would give
    // before + 4.
    EXPECT_EQ(s->loadsStarted(), before + 2);
    EXPECT_FALSE(s->isLoading());
    EXPECT_EQ(names(s->filteredIds()), QStringList{"a1"});
}

TEST_F(CatalogueScreenTest, FiltersSearchSortAndCountBadge) {
    famille("f1", "Boissons");
    categorie("c1", "Chaudes", "f1");
    categorie("c2", "Plats");
    art("a1", "CAFE noir", "c1", 300);
    art("a2", "Café crème", "c1", 100);
    art("a3", "Tieb", "c2", 200);
    auto* s = open();
    auto* count = s->findChild<QLabel*>("countBadge");
    EXPECT_EQ(count->text(), "3");
    auto* field = s->findChild<QLineEdit*>("searchField");
    // Typed in the field as a user would. The search ignores case but not accents: "cafe" finds
    // "CAFE noir" and leaves out "Café crème".
    QTest::keyClicks(field, "cafe");
    EXPECT_EQ(names(s->filteredIds()), QStringList{"a1"});
    EXPECT_EQ(count->text(), "1");
    s->setSearchText("");
    // The first choice of a sort is ascending (100, 200, 300) and choosing the same one again
    // reverses it.
    s->chooseSort(CatalogueSort::prix);
    EXPECT_EQ(names(s->filteredIds()), (QStringList{"a2", "a3", "a1"}));
    s->chooseSort(CatalogueSort::prix);
    EXPECT_EQ(names(s->filteredIds()), (QStringList{"a1", "a3", "a2"}));
    // Category c1 belongs to f1 and holds a1 and a2; a3 is in c2, which has no family, so the
    // count is 2.
    s->setFilterState([](CatalogueFilterState& f) { f.selectedFamilleIds = {"f1"}; });
    EXPECT_EQ(count->text(), "2");
    const auto tags = s->findChildren<QPushButton*>("filterTag");
    ASSERT_EQ(tags.size(), 1);
    // A click on the tag takes its filter away, which brings a3 back into the count.
    tags[0]->click();
    EXPECT_EQ(count->text(), "3");
    // Erasing the text keeps the filters; the clear button drops them with it.
    s->setFilterState([](CatalogueFilterState& f) { f.filterStockBas = true; });
    // Typing one letter and erasing it passes through an empty text by the keyboard, the case to
    // be told apart from the clear button below.
    QTest::keyClicks(field, "t");
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_TRUE(s->filterState().filterStockBas);
    QTest::keyClicks(field, "t");
    // This is the object name Qt gives the action behind the built-in clear button of QLineEdit.
    // It is internal to Qt, hence the assertion before it is triggered.
    auto* clear = field->findChild<QAction*>("_q_qlineeditclearaction");
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    EXPECT_FALSE(s->filterState().hasFilters());
    EXPECT_EQ(s->filterState().searchQuery, "");
    EXPECT_EQ(field->text(), "");
}

TEST_F(CatalogueScreenTest, FilterDropDownFollowsTheStateAndSavedSearchesPersist) {
    famille("f1", "Boissons");
    categorie("c1", "Chaudes", "f1");
    art("a1", "Café");
    // One entry that is not JSON and one that lacks a name: both are skipped and the screen opens
    // with an empty list.
    prefs->setStringList(kSavedSearchesKey, {"not json", R"({"id":"9"})"});
    auto* s = open();
    EXPECT_TRUE(s->savedSearches().empty());
    s->toggleFilterMenu();
    ASSERT_TRUE(s->isFilterMenuOpen());
    EXPECT_GE(s->filterMenu()->width(), s->findChild<QLineEdit*>("searchField")->width());
    // Changed while the drop-down is open: its lines must be brought up to date without closing
    // it. The tick in front of the label marks a filter that is on.
    s->setFilterState([](CatalogueFilterState& f) { f.filterStockBas = true; });
    bool shown = false;
    for (auto* b : s->filterMenu()->findChildren<QPushButton*>("filterItem"))
        if (b->text() == QString::fromUtf8("✓ Stock faible")) shown = true;
    EXPECT_TRUE(shown) << "the open drop-down shows the new state";
    s->setSearchText("caf");
    // The name is trimmed before it is kept, and a name of blanks saves nothing, so the two calls
    // leave one entry.
    s->saveCurrentSearch("  Cafés  ");
    s->saveCurrentSearch("   ");
    ASSERT_EQ(s->savedSearches().size(), 1u);
    EXPECT_EQ(s->savedSearches()[0].name, "Cafés");
    const auto stored = prefs->getStringList(kSavedSearchesKey);
    // The write replaces the whole list, so the two unreadable entries from the start are gone and
    // one is left.
    ASSERT_TRUE(stored && stored->size() == 1);

    // A second screen over the same preferences, to show that the search is read back from storage
    // and not from the first screen.
    auto* again = open();
    ASSERT_EQ(again->savedSearches().size(), 1u);
    // Set before the saved search is applied: the text and the low stock filter come back from the
    // search, while the activity period keeps what the user had chosen.
    again->setFilterState([](CatalogueFilterState& f) { f.filterPeriodeActivite = FilterPeriodeActivite::passee; });
    again->applySavedSearch(again->savedSearches()[0]);
    EXPECT_EQ(again->findChild<QLineEdit*>("searchField")->text(), "caf");
    EXPECT_TRUE(again->filterState().filterStockBas);
    EXPECT_EQ(again->filterState().filterPeriodeActivite, FilterPeriodeActivite::passee);
    again->deleteSavedSearch(again->savedSearches()[0].id);
    // Deletion is written at once, and the key then holds an empty list.
    EXPECT_TRUE(prefs->getStringList(kSavedSearchesKey)->empty());
}

TEST_F(CatalogueScreenTest, SettingsChooseTheViewAndOnlyTheMarginFollowsWhileOpen) {
    for (const auto& [disposition, mode] : std::vector<std::pair<std::string, CatalogueViewMode>>{
             {"chart", CatalogueViewMode::kanban}, {"liste", CatalogueViewMode::list}, {"", CatalogueViewMode::grid}}) {
        setModule({{"disposition", disposition}});
        // No view is picked between these openings. Opening must therefore not store one itself,
        // or the "liste" case would come up as the kanban left by the case before it.
        EXPECT_EQ(open()->viewMode(), mode) << disposition;
    }
    // Opened under the last settings of the loop, whose empty layout gives the grid and which say
    // nothing about families, so these are on.
    auto* s = open();
    // Three settings change together under the open screen: the margin is taken up, while the
    // layout and the families stay as they were at opening.
    setModule({{"disposition", "chart"}, {"afficherMarge", true}, {"gestionFamillesActive", false}});
    EXPECT_TRUE(s->afficherMarge());
    EXPECT_EQ(s->viewMode(), CatalogueViewMode::grid);
    EXPECT_TRUE(s->gestionFamillesActive());
}

// The view the user picks is the one the next visit opens on, over the
// module's default layout.
TEST_F(CatalogueScreenTest, TheChosenViewIsKeptForTheNextVisit) {
    auto* s = open();
    ASSERT_EQ(s->viewMode(), CatalogueViewMode::grid);
    // Goes through the button, as it is the user's choice that is remembered; the settings still
    // ask for the grid.
    QTest::mouseClick(s->findChild<QToolButton*>("modeListe"), Qt::LeftButton);
    EXPECT_EQ(s->viewMode(), CatalogueViewMode::list);
    EXPECT_EQ(open()->viewMode(), CatalogueViewMode::list);
    // This screen opens on the list kept above, and the new choice must replace that one for the
    // opening after it.
    QTest::mouseClick(open()->findChild<QToolButton*>("modeKanban"), Qt::LeftButton);
    EXPECT_EQ(open()->viewMode(), CatalogueViewMode::kanban);
}

TEST_F(CatalogueScreenTest, PricesMarginsAndKanbanColumns) {
    categorie("c1", "Chaudes");
    art("a1", "Café", "c1", 120, 100);
    art("a2", "Thé", "c1", 90, 100);
    art("a3", "Eau", "c1", 50, 0);
    // Two articles whose categories do not exist, each with a different missing id, to show that
    // they share one column.
    art("g1", "Perdu", "gone");
    art("g2", "Perdu 2", "gone2");
    setModule({{"afficherMarge", true}});
    auto* s = open();
    const CatalogueViewContext& c = s->viewContext();
    // Returns a reference into the screen's lists, good until a load replaces them. An absent id
    // throws, which ends the test with that id as the message.
    const auto byId = [&](const std::string& id) -> const Article& {
        for (const Article& a : s->lists().articles)
            if (a.id == id) return a;
        throw std::runtime_error(id);
    };
    const auto m = catalogueMarge(c, byId("a1"));
    ASSERT_TRUE(m);
    EXPECT_TRUE(m->positive);
    // The margin is taken over the cost: (120 - 100) / 100 = 20 %. Over the sale price it would be
    // 16.7 %.
    EXPECT_TRUE(m->text.endsWith("(20,0%)")) << m->text.toStdString();
    // Sold at 90 for a cost of 100, the margin is still given, marked as a loss.
    EXPECT_FALSE(catalogueMarge(c, byId("a2"))->positive);
    // With a cost of 0 there is nothing to divide by, so no margin is given at all.
    EXPECT_FALSE(catalogueMarge(c, byId("a3")));
    // A stock in kilograms or litres shows its decimals on the tiles and in the list.
    EXPECT_EQ(catalogueGridStock(5.5), "5,5");
    EXPECT_EQ(catalogueGridStock(2.5), "2,5");
    EXPECT_EQ(catalogueRoundedStock(2.5), "2,5");
    EXPECT_EQ(catalogueGridStock(12), "12");
    s->setViewMode(CatalogueViewMode::kanban);
    const auto cols = kanbanColumns(c);
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[0].titre, "Chaudes");  // met first in name order
    EXPECT_EQ(cols[1].titre, "Inconnu");
    EXPECT_EQ(cols[1].indices.size(), 2u);
    const auto headers = s->findChildren<QLabel*>("kanbanHeader");
    ASSERT_EQ(headers.size(), 2);
    // A header is the title, two spaces and the number of articles in the column.
    EXPECT_EQ(headers[1]->text(), "Inconnu  2");
}

TEST_F(CatalogueScreenTest, WarehousePriceReplacesTheSalePriceOnlyAboveZero) {
    categorie("c1", "Chaudes");
    art("zero", "Zéro", "c1", 120, 100);
    art("w", "Entrepôt", "c1", 120, 100);
    art("other", "Autre", "c1", 120, 100);
    // One row per article and warehouse, the id being made of both so that rows do not overwrite
    // one another.
    const auto price = [&](const std::string& article, const std::string& entrepot, double prix) {
        service->saveArticleEntrepot({.id = article + "_" + entrepot, .articleId = article, .entrepotId = entrepot,
                                      .prixVente = prix, .createdAt = DateTime::now()});
    };
    price("zero", "w1", 0);
    price("w", "w1", 250);
    price("other", "w2", 900);
    const stocks::Emplacement bar{.id = "e1", .entrepotId = "w1", .code = "BAR", .nom = "Bar", .createdAt = DateTime::now()};
    service->addEmplacement(bar);
    // Makes w1 the working warehouse, so of the three rows those of "zero" and "w" are the ones
    // looked at.
    session->setEmplacementActif("u-admin", bar);
    setModule({{"afficherMarge", true}}, true);
    auto* s = open();
    std::map<std::string, double> shown;
    for (const Article& a : s->lists().articles) shown[a.id] = s->viewContext().prixOf(a);
    // The row at 0 counts as no price, so "zero" keeps 120; "w" takes 250; "other" has its 900 in
    // w2 and keeps 120.
    EXPECT_EQ(shown, (std::map<std::string, double>{{"zero", 120}, {"w", 250}, {"other", 120}}));
    for (const Article& a : s->lists().articles) {
        if (a.id != "w") continue;
        // The margin follows the price shown: (250 - 100) / 100 = 150 %, not the 20 % of the
        // article's own price.
        EXPECT_TRUE(catalogueMarge(s->viewContext(), a)->text.endsWith("(150,0%)"));
    }
    // The setting off: the article's own price whatever the rows.
    setModule(Json::object(), false);
    // The price rows are still in the database; loading again makes the screen drop those it had
    // taken in under the old setting.
    s->loadData(true);
    settle();
    for (const Article& a : s->lists().articles) {
        EXPECT_EQ(s->viewContext().prixOf(a), 120) << a.id;
    }
}

TEST_F(CatalogueScreenTest, ClosingTheFormReloadsSilentlyAndTheHintFollowsTheFocus) {
    auto* s = open();
    auto* stack = static_cast<PageStack*>(s->window());
    const int before = s->loadsStarted();
    s->navigateToArticleForm();
    ASSERT_EQ(stack->depth(), 2);
    EXPECT_EQ(stack->top()->objectName(), "articleFormStandIn");
    stack->pop();
    // Delivers the pending deferred deletions at once, so the form is really gone before the loads
    // are counted; an ordinary turn of the loop may leave them waiting.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    settle();
    EXPECT_EQ(s->loadsStarted(), before + 1);
    EXPECT_FALSE(s->isLoading());
    auto* field = s->findChild<QLineEdit*>("searchField");
    stack->activateWindow();
    field->setFocus();
    QCoreApplication::processEvents();
    // Some platforms refuse to activate a window during a test. The hint is then not checked,
    // since without the focus it would be a different text.
    if (field->hasFocus()) {
        EXPECT_EQ(field->placeholderText(), "Nom, code, code-barres...");
    }
}

TEST_F(CatalogueScreenTest, DeletionCancelledConfirmedAndRefusedByTheJournal) {
    categorie("c1", "Chaudes");
    const Article a = art("a1", "Café");
    auto* s = open();
    // The answer has to be prepared before deleteArticle is called, since the dialog comes up
    // during that call.
    whenDialog("confirmDeleteDialog", [](QDialog* d) { d->findChild<QPushButton*>("confirmCancel")->click(); });
    s->deleteArticle(a);
    settle();
    EXPECT_EQ(service->getArticles().size(), 1u);
    EXPECT_EQ(journalEntries().size(), 0u);

    whenDialog("confirmDeleteDialog", [](QDialog* d) { d->findChild<QPushButton*>("confirmDelete")->click(); });
    s->deleteArticle(a);
    settle();
    // The second pass covers the reload that follows the deletion, needed for the emptied list
    // checked below.
    settle();
    EXPECT_TRUE(service->getArticles().empty());
    const Json entries = journalEntries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0]["action"], "delete");
    EXPECT_EQ(entries[0]["collection"], "articles");
    EXPECT_EQ(bar(s), QString::fromUtf8("Article supprimé"));
    EXPECT_TRUE(s->filteredIds().empty());

    // An id the journal refuses: nothing deleted, and the user is told.
    const Article bad{.id = "", .categorieId = "c1", .code = "X", .nom = "Sans id"};
    whenDialog("confirmDeleteDialog", [](QDialog* d) { d->findChild<QPushButton*>("confirmDelete")->click(); });
    // This article was never stored; it is handed straight to deleteArticle so that the journal
    // gets its empty id.
    s->deleteArticle(bad);
    settle();
    EXPECT_TRUE(bar(s).startsWith("Erreur lors de la suppression: ")) << bar(s).toStdString();
}

TEST_F(CatalogueScreenTest, ScreenshotsOfTheThreeViews) {
    famille("f1", "Boissons");
    famille("f2", "Plats");
    categorie("c1", "Chaudes", "f1");
    categorie("c2", "Froides", "f1");
    categorie("c3", "Grillades", "f2");
    for (int i = 0; i < 300; ++i)
        art("a" + std::to_string(i), "Article " + std::to_string(i), i % 3 == 0 ? "c1" : i % 3 == 1 ? "c2" : "c3", 500 + i, 400);
    // A few pictures among them, and one whose file is gone.
    for (int i : {0, 10, 101, 104}) {
        QImage img(120, 90, QImage::Format_RGB32);
        QPainter paint(&img);
        QLinearGradient g(0, 0, 120, 90);
        // The hue depends on the index, so the four pictures differ: 0 starts at hue 0, 10 at 370
        // % 360 = 10, 101 at 137 and 104 at 248, and each ends 60 further on.
        g.setColorAt(0, QColor::fromHsv(i * 37 % 360, 160, 230));
        g.setColorAt(1, QColor::fromHsv((i * 37 + 60) % 360, 200, 150));
        paint.fillRect(img.rect(), g);
        // The painter lets go of the image before it is written to the file.
        paint.end();
        const std::string file = dir.file("photo" + std::to_string(i) + ".png").string();
        img.save(QString::fromStdString(file));
        Article a = *service->getArticleById("a" + std::to_string(i));
        a.image = file;
        service->updateArticle(a);
    }
    Article gone = *service->getArticleById("a1");
    gone.image = dir.file("absente.png").string();
    service->updateArticle(gone);
    setModule({{"afficherMarge", true}});
    auto* s = open();
    const QString out = qEnvironmentVariable("TAVRIN_SCREENSHOTS");
    // Skipped only here, after the screen has opened, so a run without the variable still loads
    // the 300 articles with their pictures, the missing one included.
    if (out.isEmpty()) GTEST_SKIP() << "set TAVRIN_SCREENSHOTS to a folder to keep the pictures";
    QWidget* window = s->window();
    const auto grab = [&](const QString& name) {
        settle();
        // Settling waits for work, not for the clock; the entrance animations need real time to
        // finish before the picture is taken.
        QTest::qWait(1400);
        window->grab().save(QDir(out).filePath(name));
    };
    grab("catalogue_grid.png");
    s->setViewMode(CatalogueViewMode::list);
    grab("catalogue_list.png");
    s->setViewMode(CatalogueViewMode::kanban);
    grab("catalogue_kanban.png");
    s->setViewMode(CatalogueViewMode::grid);
    s->toggleFilterMenu();
    settle();
    QTest::qWait(200);
    QPixmap pic = window->grab();
    QPainter p(&pic);
    // The drop-down is a window of its own with a position in screen coordinates, so the grab of
    // the main window lacks it. It is grabbed apart and drawn where it stood.
    p.drawPixmap(window->mapFromGlobal(s->filterMenu()->pos()), s->filterMenu()->grab());
    pic.save(QDir(out).filePath("catalogue_dropdown.png"));
}

// The catalogue reads of a test: the lists it was given, each article read
// held on the worker until the test lets that very read go.
class CatScreenHeldReads : public testing::RecordingRepositoryCatalogue {
public:
    std::vector<Famille> getFamilles() override { return {}; }
    std::vector<Categorie> getCategories() override {
        std::lock_guard l(m_);
        return categoriesGiven_;
    }
    std::vector<Article> getArticles() override {
        // Runs on a worker. The wait gives the mutex up while it blocks, so the test can still
        // call started() and release().
        std::unique_lock l(m_);
        // Reads are numbered from 0 in the order they arrive, and counted before they block, so
        // started() includes those still held.
        const std::size_t mine = started_++;
        // The condition is tested before waiting and after each wake, so a release given before
        // its read arrives is not lost and a wake meant for another read changes nothing.
        cv_.wait(l, [&] { return all_ || released_.count(mine); });
        // A read beyond the answers given returns an empty list.
        return mine < answers_.size() ? answers_[mine] : std::vector<Article>{};
    }
    // To be called before the screen is built, since its first load may read at once.
    void give(std::vector<Categorie> categories, std::vector<std::vector<Article>> answers) {
        std::lock_guard l(m_);
        categoriesGiven_ = std::move(categories);
        answers_ = std::move(answers);
    }
    std::size_t started() {
        std::lock_guard l(m_);
        return started_;
    }
    void release(std::size_t read) {
        std::lock_guard l(m_);
        released_.insert(read);
        // Several reads may be waiting, each for its own number, so all are woken and the one
        // released goes on.
        cv_.notify_all();
    }
    // Unlike release(), this also lets through reads that have not started yet.
    void releaseAll() {
        std::lock_guard l(m_);
        all_ = true;
        cv_.notify_all();
    }

private:
    // Guards the fields below, which the test sets on the main thread and the workers read.
    std::mutex m_;
    std::condition_variable cv_;
    std::vector<Categorie> categoriesGiven_;
    std::vector<std::vector<Article>> answers_;
    std::set<std::size_t> released_;
    std::size_t started_ = 0;
    bool all_ = false;
};

// Turns the event loop until the condition holds or 10 seconds have passed, since a worker's
// result is applied on the main thread and would not arrive if this slept.
template <class Done>
bool catScreenWaitFor(Done done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met in the very last turn still counts as met.
    return done();
}

TEST_F(CatalogueScreenTest, FirstPageByNameWhileTheListLoadsAndAnOvertakenLoadIsDropped) {
    // Stored in reverse, plus one deleted whose name would come first.
    for (int i = 69; i >= 0; --i) art("a" + QString::number(i).rightJustified(2, '0').toStdString(),
                                      "Article " + QString::number(i).rightJustified(2, '0').toStdString());
    // Were the deleted article still in the name index, "Aaa" would head the first page and the
    // badge would say 71.
    art("gone", "Aaa");
    service->deleteArticle("gone");
    CatScreenHeldReads held;
    // Answer 0 goes to the first load and answer 1 to the second. The second is given out of name
    // order, B before A, so that the result also shows the sort.
    held.give({Categorie{.id = "c1", .nom = "Chaudes", .couleur = "0xFF0F7B0F"}},
              {{Article{.id = "old", .categorieId = "c1", .nom = "Ancien"}},
               {Article{.id = "new1", .categorieId = "c1", .nom = "B"}, Article{.id = "new2", .categorieId = "c1", .nom = "A"}}});
    // Frees the blocked reads however the test ends, a failed ASSERT included, and waits for the
    // workers. It is declared after held, so it runs while held still exists; otherwise a worker
    // would stay blocked on an object already gone.
    struct Release {
        CatScreenHeldReads& h;
        ~Release() {
            h.releaseAll();
            ventes::LatestLoad::waitForTests();
        }
    } release{held};
    CatalogueScreenServices svc = services();
    svc.repository = &held;
    // Built by hand and not with open(), which settles before it returns, while here the article
    // read has to stay held.
    auto* s = new CatalogueScreen(svc);
    auto* stack = new PageStack(s);
    stack->resize(1280, 800);
    stack->show();
    windows.emplace_back(stack);

    // The whole list is held; the name index gives the first page meanwhile.
    ASSERT_TRUE(catScreenWaitFor([&] { return !s->filteredRows().empty(); }));
    EXPECT_TRUE(s->lists().partial);
    // The first page already counts as loaded for the user, although the whole list is still being
    // read.
    EXPECT_FALSE(s->isLoading());
    const auto firstPage = s->filteredIds();
    // The page holds 60 of the 70 names, a00 to a59, even though the rows were stored in reverse.
    ASSERT_EQ(firstPage.size(), 60u);
    EXPECT_EQ(firstPage.front(), "a00");
    EXPECT_EQ(firstPage.back(), "a59");
    EXPECT_EQ(s->findChild<QLabel*>("countBadge")->text(), "70") << "the badge counts the whole catalogue";

    // A second load overtakes the first: the later started is applied, and
    // the first, ending last, is dropped.
    s->loadData();
    // Both reads have to be blocked before one is let go, so that the second load is sure to end
    // first.
    ASSERT_TRUE(catScreenWaitFor([&] { return held.started() == 2; }));
    held.release(1);
    // The whole list replacing the first page is what clears partial, so this waits for the second
    // load to be applied.
    ASSERT_TRUE(catScreenWaitFor([&] { return !s->lists().partial; }));
    EXPECT_EQ(names(s->filteredIds()), (QStringList{"new2", "new1"}));
    held.release(0);
    // Gives the late result of the first load time to reach the main thread; without it, the check
    // below could pass before "Ancien" had a chance to show.
    settle();
    settle();
    EXPECT_EQ(names(s->filteredIds()), (QStringList{"new2", "new1"}));
    EXPECT_EQ(s->findChild<QLabel*>("countBadge")->text(), "2");
}

TEST_F(CatalogueScreenTest, NewTermsRetitleTheScreenAtOnce) {
    auto* s = open();
    EXPECT_EQ(s->findChild<QLabel*>("title")->text(), "Catalogue");
    service->saveModuleLabels({{"catalogue", {{"title", "Produits"}, {"singular", "Produit"}}}});
    // Reading the labels again notifies the open screen. No settle follows, so the title has to
    // change within this call.
    AppTerminologyService::instance().initialize(*service);
    EXPECT_EQ(s->findChild<QLabel*>("title")->text(), "Produits");
    // The empty state is worded from the singular, put in lower case inside the sentence.
    EXPECT_EQ(s->findChild<QLabel*>("emptyTitle")->text(), "Aucun produit");
    // The terminology service is a single instance that outlives the test, so the default words
    // are put back for the tests that follow.
    service->saveModuleLabels({});
    AppTerminologyService::instance().initialize(*service);
    EXPECT_EQ(s->findChild<QLabel*>("title")->text(), "Catalogue");
}

TEST_F(CatalogueScreenTest, FamiliesInTheDropDownFollowTheSettingAtTheNextOpening) {
    famille("f1", "Boissons");
    categorie("c1", "Chaudes", "f1");
    // Opens the drop-down if it is closed, reads its lines and closes it again, so each call looks
    // at a menu opened anew.
    const auto lines = [](CatalogueScreen* s) {
        if (!s->isFilterMenuOpen()) s->toggleFilterMenu();
        QStringList l;
        for (auto* b : s->filterMenu()->findChildren<QPushButton*>("filterItem")) l << b->text();
        s->toggleFilterMenu();
        return l;
    };
    auto* s = open();
    EXPECT_TRUE(lines(s).contains("Boissons"));
    setModule({{"gestionFamillesActive", false}});
    EXPECT_TRUE(s->gestionFamillesActive());
    EXPECT_TRUE(lines(s).contains("Boissons")) << "the open screen keeps the setting it opened with";
    auto* next = open();
    EXPECT_FALSE(next->gestionFamillesActive());
    const QStringList l = lines(next);
    EXPECT_FALSE(l.contains("Boissons"));
    EXPECT_TRUE(l.contains("Chaudes")) << "categories are listed whatever the setting";
}

TEST_F(CatalogueScreenTest, ClosingThePromotionsReloadsNothingClosingTheFamiliesPageReloads) {
    auto* s = open();
    auto* stack = static_cast<PageStack*>(s->window());
    // Pops the page, has its deferred deletion carried out at once, then lets any load this starts
    // come to its end, so the counts below are final.
    const auto closeTop = [&] {
        stack->pop();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        settle();
    };
    const int before = s->loadsStarted();
    s->runEntry("Promos");
    ASSERT_EQ(stack->depth(), 2);
    // The page's own loading is over before it is closed, so nothing of it is mistaken for a
    // reload of the catalogue.
    settle();
    closeTop();
    // The promotions page leaves the catalogue's lists as they were, so no load is spent on coming
    // back from it.
    EXPECT_EQ(s->loadsStarted(), before);
    s->runEntry(QString::fromUtf8("Familles & Catégories"));
    ASSERT_EQ(stack->depth(), 2);
    settle();
    closeTop();
    EXPECT_EQ(s->loadsStarted(), before + 1);
    EXPECT_FALSE(s->isLoading());
}

TEST_F(CatalogueScreenTest, PicturesArePaintedInTheCardsAndRowsOnceResolved) {
    const std::string file = dir.file("red.png").string();
    QImage red(40, 30, QImage::Format_RGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(QString::fromStdString(file)));
    Article a = art("a1", "Avec photo");
    a.image = file;
    service->updateArticle(a);
    // The article without a picture serves as the control. In name order "Avec photo" is card 0
    // and "Sans photo" card 1.
    art("a2", "Sans photo");
    auto* s = open();
    auto* grid = s->findChild<CatalogueGridView*>("gridView");
    // Leaves some room around pure red, since scaling and blending may shift the colour a little.
    const auto isRed = [](const QColor& c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; };
    const QRect card = grid->cardRect(0);
    // A quarter of the way down the card and centred, which lies in its picture and above its
    // text.
    const QPoint inPicture(card.center().x(), card.top() + card.height() / 4);
    // The picture is not there at the first paint, so the view is grabbed again at each turn until
    // it shows.
    EXPECT_TRUE(catScreenWaitFor([&] { return isRed(grid->viewport()->grab().toImage().pixelColor(inPicture)); }));
    const QRect other = grid->cardRect(1);
    // The same spot on the other card: red there would mean the picture was painted for the wrong
    // article.
    EXPECT_FALSE(isRed(grid->viewport()->grab().toImage().pixelColor(other.center().x(), other.top() + other.height() / 4)));

    s->setViewMode(CatalogueViewMode::list);
    auto* list = s->findChild<QListView*>("listView");
    const QRect row = list->visualRect(list->model()->index(0, 0));
    // 32 pixels from the left edge at mid-height falls within the row's thumbnail.
    EXPECT_TRUE(catScreenWaitFor([&] { return isRed(list->viewport()->grab().toImage().pixelColor(row.left() + 32, row.center().y())); }));
}

}  // namespace tavrin::catalogue::catscreen_testing
