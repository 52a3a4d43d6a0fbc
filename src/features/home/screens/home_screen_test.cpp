/*
 * Runs a real HomeScreen on the fixture's service, settings and preferences, and checks both what
 * appears on the page and what gets stored. A test signs a user in and prepares settings,
 * preferences or figure sources before the screen is built, because the first load reads them.
 * Later changes go through the kept inputs and setInputs(), through the screen's own handlers, or
 * through the refresh counter. settle() then lets queued work and rebuilds finish, after which
 * widgets have to be looked up again rather than reused from before.
 */
#include "features/home/screens/home_screen.h"

#include <QGraphicsOpacityEffect>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVariantAnimation>

#include <cmath>

#include <gtest/gtest.h>

#include "core/widgets/message_bar.h"
#include "features/home/screens/home_test_fixture.h"
#include "features/home/widgets/home_cards.h"
#include "features/home/widgets/home_charts.h"
#include "platform/json.h"

namespace tavrin::home {
namespace {

using ventes::StatutVente;
using ventes::TypePaiement;

// The callbacks given to the screen capture this fixture and write into its vectors, so the screen
// must not outlive them. Widget pointers returned by the helpers belong to the screen and may go
// stale once it rebuilds.
class HomeScreenTest : public testing::HomePagesTest {
protected:
    // The screen goes first, while the base fixture it was built on still stands. The rename hook
    // is static: left set, it would drive the dialogs of whichever test runs next.
    void TearDown() override {
        screen.reset();
        ModuleCard::renameDialogHookForTests = nullptr;
        HomePagesTest::TearDown();
    }
    // Builds and shows the screen, then waits until it has loaded, so tests can read isReady() and
    // the figures straight away. Sign-in and sources must be in place before the call. The inputs
    // stay in the fixture, which lets a test change one field and pass the whole set back through
    // setInputs().
    HomeScreen& open(const QString& layout = "classique", std::vector<std::string> qa = {}) {
        inputs.layout = layout;
        inputs.quickAccessCodes = std::move(qa);
        // The callback receives ownership of the opened module's widget. Only the title is of
        // interest here, so the widget is deleted at once instead of leaking.
        inputs.navigate = [this](QWidget* s, const QString& title) {
            opened.push_back(title);
            delete s;
        };
        inputs.toggleQuickAccess = [this](const std::string& c) { toggled.push_back(c); };
        screen = std::make_unique<HomeScreen>(inputs, context());
        screen->resize(1280, 800);
        screen->show();
        settle();
        return *screen;
    }
    template <class T>
    QList<T*> all() {
        return screen->findChildren<T*>();
    }
    // Matches the exact title and returns null when the category is not shown. Tests that
    // dereference the result directly rely on the section being there.
    CatSection* section(const std::string& title) {
        for (auto* s : all<CatSection>())
            if (s->title() == title) return s;
        return nullptr;
    }
    // Cards are found by object name, the prefix followed by the module code, so "pos" gives
    // "moduleCard_pos". The result is null if the user's rights or the search leave the card out.
    ModuleCard* card(const std::string& code) {
        return screen->findChild<ModuleCard*>(QString::fromStdString("moduleCard_" + code));
    }
    // Stores a sale with a single line of quantity 1, so its amount before tax is simply prix. The
    // id also serves as reference and as the stem of the line id ("v1" gives "v1l"); reusing one
    // would make two sales collide.
    void addSale(const std::string& id, DateTime date, StatutVente statut, double prix,
                 std::vector<ventes::Paiement> paiements = {}) {
        ventes::Vente v;
        v.id = id;
        v.reference = id;
        v.date = date;
        v.createdAt = date;
        v.statut = statut;
        v.lignes.push_back({.id = id + "l", .articleId = "a", .articleNom = "Riz", .quantite = 1, .prixUnitaireHT = prix});
        v.paiements = std::move(paiements);
        service->addVente(v);
    }
    // buildMenu() hands over a menu the caller must delete; the texts are copied out first.
    // Separators are skipped, so an exact comparison covers the entries and their order but not
    // the grouping.
    static QStringList menuEntries(ModuleCard* c) {
        QMenu* menu = c->buildMenu();
        QStringList out;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) out << a->text();
        delete menu;
        return out;
    }
    // Several labels share one object name, one per figure, hence a list. Tests ask whether it
    // contains a text, not where.
    QStringList texts(const char* objectName) {
        QStringList out;
        for (auto* l : screen->findChildren<QLabel*>(objectName)) out << l->text();
        return out;
    }

    HomeScreenInputs inputs;
    // Members are destroyed in reverse order, which would release the vectors below before the
    // screen; the reset in TearDown() avoids that.
    std::unique_ptr<HomeScreen> screen;
    std::vector<QString> opened;
    std::vector<std::string> toggled;
};

TEST_F(HomeScreenTest, AdministratorClassiqueLayoutShowsFiguresChartsAndTheSections) {
    signInAdmin();
    addSale("v1", DateTime::local(2025, 6, 2, 8), StatutVente::payee, 1500, {{.id = "p", .type = TypePaiement::especes, .montant = 1500}});
    addSale("v2", DateTime::local(2025, 4, 9, 8), StatutVente::payee, 700);
    // Has to be set before open(), since the figures are fetched during the load.
    sources.salesStats = [this] { return service->getVentesStats(); };
    auto& s = open();
    ASSERT_TRUE(s.isReady());
    ASSERT_TRUE(s.kpisLoaded());
    EXPECT_TRUE(s.isAdmin());
    EXPECT_EQ(s.visibleCategories(), (std::vector<std::string>{"CRM", "Ventes", "Comptabilité & Finance", "Inventaire",
                                                               "Productivité", "Ressources Humaines", "Paiements"}));
    ASSERT_TRUE(s.findChild<QWidget*>("chartsRow"));
    auto* chart = s.findChild<LineChart*>("lineChart");
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->labels(), (std::vector<QString>{"Jan", "Fév", "Mar", "Avr", "Mai", "Jun"}));
    // The axis ends a quarter above the best month: June's 1500 gives 1875. Index 3 below is
    // "Avr", the month of the 700 sale.
    EXPECT_DOUBLE_EQ(chart->axisMax(), 1500 * 1.25);
    EXPECT_EQ(chart->tooltipText(3), QString::fromStdString(AppConstants::montantFormat().format(700)));
    EXPECT_TRUE(texts("kpiLabel").contains("CA aujourd'hui"));
    EXPECT_FALSE(texts("kpiLabel").contains("Valeur en stock")) << "no stock statistics yet";
    EXPECT_FALSE(s.findChild<QPushButton*>("moduleKpiToggle"));
    shot(s, "home_classique_admin");

    // Opening a card hands its screen to the shell under its title.
    card("pos")->go();
    EXPECT_EQ(opened, (std::vector<QString>{"Point de Vente"}));
}

TEST_F(HomeScreenTest, SearchFiltersSectionsAndScrollsBackToTheTop) {
    signInAdmin();
    auto& s = open();
    // A low window makes the page taller than its view. Without a scroll range the bar would clamp
    // 200 to 0, and the final check would pass without proving anything.
    s.resize(1280, 400);
    settle();
    s.scrollArea()->verticalScrollBar()->setValue(200);
    inputs.searchQuery = "Cli";
    s.setInputs(inputs);
    EXPECT_EQ(s.visibleCategories(), (std::vector<std::string>{"CRM"}));
    std::vector<std::string> codes;
    for (const auto& m : section("CRM")->items()) codes.push_back(m.moduleCode);
    EXPECT_EQ(codes, (std::vector<std::string>{"crm_clients", "crm_tickets"}));
    EXPECT_EQ(section("CRM")->dragHandle(), nullptr) << "no dragging while searching";
    EXPECT_EQ(s.scrollArea()->verticalScrollBar()->value(), 0);

    // A swap during a search reports the shown modules only.
    section("CRM")->onDrop(0, 1);
    settle();
    EXPECT_EQ(Json::parse(*prefs.getString("home_module_orders"))["CRM"],
              Json::parse(R"(["crm_tickets","crm_clients"])"));
}

TEST_F(HomeScreenTest, OrdersAreStoredAndReadBack) {
    signInAdmin();
    // The stored order names two of the three modules. plan_salle, which it does not mention, must
    // still appear, after the listed ones.
    prefs.setString("home_module_orders", R"({"Ventes":["facturation_devis","pos"]})");
    auto& s = open();
    std::vector<std::string> codes;
    for (const auto& m : section("Ventes")->items()) codes.push_back(m.moduleCode);
    EXPECT_EQ(codes, (std::vector<std::string>{"facturation_devis", "pos", "plan_salle"}));

    // Drop the first card on the third: the two exchange places.
    section("Ventes")->onDrop(0, 2);
    settle();
    // An exchange, not an insertion: moving the first card to the end would have given pos,
    // plan_salle, facturation_devis.
    EXPECT_EQ(Json::parse(*prefs.getString("home_module_orders"))["Ventes"],
              Json::parse(R"(["plan_salle","pos","facturation_devis"])"));
    codes.clear();
    for (const auto& m : section("Ventes")->items()) codes.push_back(m.moduleCode);
    EXPECT_EQ(codes, (std::vector<std::string>{"plan_salle", "pos", "facturation_devis"}));
    section("Ventes")->onDrop(1, 1);

    // A category dropped at its own place keeps the stored order's content.
    s.onCatReorder(s.visibleCategories(), 1, 2);
    EXPECT_EQ(Json::parse(*prefs.getString("home_cat_order")), Json(defaultCategoryOrder()));
    // For categories the target is a gap counted before the dragged one is taken out. That is why
    // 1 to 2 above changed nothing, while 0 to 2 puts CRM just after Ventes and leaves Ventes in
    // front.
    s.onCatReorder(s.visibleCategories(), 0, 2);
    EXPECT_EQ(Json::parse(*prefs.getString("home_cat_order"))[0], "Ventes");
    EXPECT_EQ(s.visibleCategories().front(), "Ventes");
}

TEST_F(HomeScreenTest, RenamingStoresTheLabelsAndReloadsTheTerminology) {
    signInAdmin();
    auto& s = open();
    // The hook plays the user's part in the dialog. The padded plural must be stored trimmed, and
    // the blank description must produce no entry at all, so the card keeps its built-in text.
    ModuleCard::renameDialogHookForTests = [](RenameModuleDialog& d) {
        d.pluralField()->setText("  Comptoirs ");
        d.singularField()->setText("Comptoir");
        d.descriptionField()->setText("   ");
        d.findChild<QPushButton*>("saveButton")->click();
    };
    card("pos")->showRenameDialog();
    settle();
    const auto stored = service->getModuleLabels();
    // Comparing the whole map also proves that no empty "desc" key was written.
    EXPECT_EQ(stored.at("pos"), (std::map<std::string, std::string>{{"title", "Comptoirs"}, {"singular", "Comptoir"}}));
    // "Vente" is the fallback word; getting "Comptoir" shows that the shared terminology was
    // reloaded, not just the card.
    EXPECT_EQ(AppTerminologyService::instance().singular("pos", "Vente"), "Comptoir");
    ASSERT_TRUE(card("pos"));
    EXPECT_EQ(card("pos")->displayTitle(), "Comptoirs");
    EXPECT_EQ(card("pos")->displayDescription(), "Caisse et encaissement");
    EXPECT_TRUE(menuEntries(card("pos")).contains(QString::fromUtf8("Renommer  · Personnalisé")));

    // Cancelling stores nothing; the reset link removes every label.
    ModuleCard::renameDialogHookForTests = [](RenameModuleDialog& d) {
        d.pluralField()->setText("Autre");
        d.findChild<QPushButton*>("cancelButton")->click();
    };
    card("pos")->showRenameDialog();
    settle();
    EXPECT_EQ(service->getModuleLabels().at("pos").at("title"), "Comptoirs");
    ModuleCard::renameDialogHookForTests = [](RenameModuleDialog& d) {
        d.findChild<QPushButton*>("resetLink")->click();
    };
    card("pos")->showRenameDialog();
    settle();
    // The module's entry itself must disappear, not merely its title; an entry left with no labels
    // would fail here.
    EXPECT_TRUE(service->getModuleLabels().empty());
    EXPECT_EQ(card("pos")->displayTitle(), "Point de Vente");

    // The sections search custom titles.
    s.onRenameModule("stocks", "Magasin", "", "");
    settle();
    inputs.searchQuery = "magas";
    s.setInputs(inputs);
    EXPECT_EQ(s.visibleCategories(), (std::vector<std::string>{"Inventaire"}));
}

TEST_F(HomeScreenTest, ARenameThatCannotBeStoredSaysSo) {
    signInAdmin();
    auto& s = open();
    // A name longer than a line is someone else's data: refused, nothing stored.
    s.onRenameModule("stocks", QString(300, 'x'), "", "");
    settle();
    ASSERT_TRUE(MessageBar::of(&s));
    EXPECT_EQ(MessageBar::of(&s)->text(), QString::fromUtf8("Nom du module non enregistré : Nom du module trop long"));
    EXPECT_TRUE(service->getModuleLabels().empty());
}

TEST_F(HomeScreenTest, EarlierLabelPreferencesAreTakenOverOnce) {
    signInAdmin();
    // These are the older per-device keys, one map for titles and one for descriptions. The load
    // merges them into the service's labels under "title" and "desc", then removes them, leaving
    // nothing for a later load to take over again.
    prefs.setString("home_module_titles", R"({"catalogue":"Produits"})");
    prefs.setString("home_module_descriptions", R"({"stocks":"Magasins"})");
    open();
    const auto stored = service->getModuleLabels();
    EXPECT_EQ(stored.at("catalogue").at("title"), "Produits");
    EXPECT_EQ(stored.at("stocks").at("desc"), "Magasins");
    EXPECT_FALSE(prefs.containsKey("home_module_titles"));
    EXPECT_FALSE(prefs.containsKey("home_module_descriptions"));
    EXPECT_EQ(card("catalogue")->displayTitle(), "Produits");
}

TEST_F(HomeScreenTest, NonAdministratorMenusAndDisabledCards) {
    signInWith({"pos", "crm_clients", "crm_leads"});
    settings->initialize();
    auto params = *settings->parametresModules();
    // The switch belongs to the module "crm", yet it disables the card "crm_leads": one setting
    // covers the codes beneath it. The card stays visible but no longer opens.
    for (auto& m : params.modules)
        if (m.id == "crm") m.active = false;
    settings->sauvegarderParametresModules(params);
    open();
    ASSERT_TRUE(card("pos"));
    // The exact list also shows that a user who is not an administrator gets no rename entry.
    EXPECT_EQ(menuEntries(card("pos")), (QStringList{"Ouvrir", QString::fromUtf8("Placer à l'accès rapide"),
                                    QString::fromUtf8("Déplacer  · Maintien clic")}));
    ASSERT_TRUE(card("crm_leads"));
    EXPECT_TRUE(card("crm_leads")->params().disabled);
    EXPECT_EQ(card("crm_leads")->displayDescription(), QString::fromUtf8("⚠ Désactivé"));
    QTest::mouseClick(card("crm_leads"), Qt::LeftButton);
    EXPECT_TRUE(opened.empty());
    EXPECT_FALSE(menuEntries(card("crm_leads")).contains("Ouvrir"));
}

// Once loaded, the page comes in fading and rising from 2 % of its height below.
TEST_F(HomeScreenTest, ThePageRisesIntoPlaceAsItFadesIn) {
    signInWith({"pos"});
    inputs.navigate = [](QWidget* w, const QString&) { delete w; };
    screen = std::make_unique<HomeScreen>(inputs, context());
    screen->resize(1280, 800);
    screen->show();
    // Looked at as soon as the page is built, before its entry has run.
    QWidget* body = nullptr;
    // settle() is not used here, as the entry must be caught before it has run. Each turn finishes
    // background work and delivers its events, stopping as soon as the body exists; the limit of
    // 200 turns makes a failed load fail the test instead of hanging it.
    for (int i = 0; i < 200 && !body; ++i) {
        ScreenLoad::waitForTests();
        QCoreApplication::processEvents();
        body = screen->findChild<QWidget*>("homeBody");
    }
    ASSERT_NE(body, nullptr);
    // A page a rebuild replaced waits for its deletion: the one shown is read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    body = screen->findChild<QWidget*>("homeBody");
    ASSERT_NE(body, nullptr);
    // A scroll area's content sits in its viewport, so the area is two parents up.
    auto* area = qobject_cast<QScrollArea*>(body->parentWidget()->parentWidget());
    ASSERT_NE(area, nullptr);
    auto* fade = qobject_cast<QGraphicsOpacityEffect*>(area->graphicsEffect());
    ASSERT_NE(fade, nullptr) << "still coming in";
    auto* entry = fade->findChild<QVariantAnimation*>();
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->duration(), 600);
    // Going to 300 first makes the return to 0 a real change of value, so the start position and
    // opacity are applied whatever state the animation was in.
    entry->setCurrentTime(300);
    entry->setCurrentTime(0);
    // The offset is rounded to whole pixels: an area 700 high starts 14 below its place.
    EXPECT_EQ(body->y(), static_cast<int>(std::lround(0.02 * area->height()))) << "starts below its place";
    EXPECT_DOUBLE_EQ(fade->opacity(), 0);
    // 600 is the full duration, so the end handling runs. Qt deletes an effect taken off its
    // widget, so fade and the animation it owns must not be touched after this.
    entry->setCurrentTime(600);
    QCoreApplication::processEvents();
    EXPECT_EQ(body->y(), 0);
    EXPECT_EQ(area->graphicsEffect(), nullptr) << "the fade is removed once done";
}

// The floor plan's card follows the table management switch, at the next
// refresh of the open home.
TEST_F(HomeScreenTest, TheFloorPlanCardFollowsTableManagement) {
    signInWith({"pos"});
    settings->initialize();
    open();
    ASSERT_TRUE(card("plan_salle"));
    EXPECT_TRUE(card("plan_salle")->params().disabled);
    // Switched off, a click says where its switch is and opens nothing.
    QTest::mouseClick(card("plan_salle"), Qt::LeftButton);
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(MessageBar::of(card("plan_salle"))->text(),
              QString::fromUtf8("Le plan de salle est désactivé : activez « Gestion des tables » dans Paramètres › Clients."));
    auto g = *settings->parametresGeneraux();
    g.clients.gestionTables = true;
    settings->sauvegarderParametresGeneraux(g);
    // The refresh tick makes the open screen read the settings again. The card is then looked up
    // anew, since the rebuild replaces it.
    refresh.set(7);
    settle();
    ASSERT_TRUE(card("plan_salle"));
    EXPECT_FALSE(card("plan_salle")->params().disabled);
    EXPECT_EQ(card("plan_salle")->displayDescription(), "Gestion des tables");
}

TEST_F(HomeScreenTest, CompactQuickAccessShowsOnlyWhatTheUserMayOpen) {
    signInWith({"pos", "clients"});
    auto& s = open("compact", {"utilisateurs", "pos", "comptabilite", "parametres", "tiers_payants", "clients"});
    std::vector<std::string> chips;
    for (auto* c : s.findChildren<ModuleChip*>()) chips.push_back(c->item().moduleCode);
    // Chips keep the order of the requested codes. parametres and tiers_payants appear without
    // being among the granted rights, while "clients" yields no chip even though it is granted.
    EXPECT_EQ(chips, (std::vector<std::string>{"pos", "parametres", "tiers_payants"}));
    EXPECT_TRUE(s.findChild<QWidget*>("compactRow_Ventes"));
    EXPECT_TRUE(s.findChild<QWidget*>("kpiStrip")) << "the point-of-sale strip";
    shot(s, "home_compact_pos");

    // "Ouvrir" of a compact tile's menu opens even a disabled tile.
    auto* tile = s.findChild<CompactModuleTile*>("compactTile_pos");
    ASSERT_TRUE(tile);
    tile->go();
    EXPECT_EQ(opened, (std::vector<QString>{"Point de Vente"}));
}

TEST_F(HomeScreenTest, DashboardLayoutAndTheCapitalisedNameFallsBackToClassique) {
    signInAdmin();
    sources.salesStats = [] { return Json{{"caToday", 0}}; };
    auto& s = open("dashboard", {"parametres", "utilisateurs", "clients"});
    EXPECT_TRUE(texts("kpiLabel").contains("Transactions / jour"));
    // A day's turnover of zero is shown as a word, not as an amount.
    EXPECT_TRUE(texts("kpiValue").contains("Aucune"));
    EXPECT_TRUE(s.findChild<QWidget*>("chartSection"));
    std::vector<std::string> featured;
    for (auto* c : s.findChildren<ModuleChip*>()) featured.push_back(c->item().moduleCode);
    EXPECT_EQ(featured, (std::vector<std::string>{"parametres", "utilisateurs"}));
    shot(s, "home_dashboard_admin");

    // Layout names are compared with their case, so "Dashboard" is an unknown name and gets the
    // classique page. settle() also lets the old page's widgets go before they are searched for.
    inputs.layout = "Dashboard";
    s.setInputs(inputs);
    settle();
    EXPECT_FALSE(s.findChild<QWidget*>("chartSection"));
    EXPECT_TRUE(s.findChild<QWidget*>("chartsRow"));
    EXPECT_TRUE(s.findChildren<ModuleChip*>().empty());
}

TEST_F(HomeScreenTest, ShowMoreRevealsTheOtherModuleSections) {
    signInWith({"catalogue", "crm_clients", "stocks"});
    auto& s = open();
    ASSERT_TRUE(s.kpisLoaded());
    EXPECT_TRUE(s.findChild<QWidget*>("moduleKpi_Catalogue"));
    EXPECT_FALSE(s.findChild<QWidget*>("moduleKpi_Stocks")) << "no stock figures source";
    EXPECT_FALSE(s.findChild<QWidget*>("moduleKpi_Clients"));
    auto* toggle = s.findChild<QPushButton*>("moduleKpiToggle");
    ASSERT_TRUE(toggle);
    // The number counts the sections that the button would reveal. Here that is Clients alone,
    // because Stocks has no figures to show.
    EXPECT_EQ(toggle->text(), "Afficher plus (1)");
    toggle->click();
    settle();
    EXPECT_TRUE(s.findChild<QWidget*>("moduleKpi_Clients"));
    EXPECT_EQ(s.findChild<QPushButton*>("moduleKpiToggle")->text(), "Afficher moins");
    EXPECT_FALSE(s.findChild<QWidget*>("chartsRow")) << "neither administrator nor point of sale";
}

TEST_F(HomeScreenTest, OverlappingLoadsKeepTheNewerResult) {
    signInAdmin();
    int calls = 0;
    // The counter advances when a figures job runs, not when it is queued. The first load gets
    // 100, and whichever held job runs later gets the larger number, so a stale result cannot pass
    // for the newer one.
    sources.salesStats = [&calls] { return Json{{"caToday", ++calls * 100}}; };
    auto& s = open();
    ASSERT_EQ(s.figures().admin->caToday, 100);

    // Set after open(), so the first load completes normally. From here jobs pile up in held and
    // keep their index after running: 0 and 1 are the first reload's settings and figures, 2 and 3
    // the second's.
    holdWork = true;
    // A real write, then the refresh counter's tick: a first reload...
    addSale("r1", DateTime::local(2025, 6, 2, 8), StatutVente::payee, 10);
    refresh.set(1);
    settle();
    ASSERT_EQ(held.size(), 1u);
    runHeld(0);  // its settings step: its figures job is queued
    ASSERT_EQ(held.size(), 2u);
    // ... overtaken by a second one.
    refresh.set(2);
    settle();
    runHeld(2);
    ASSERT_EQ(held.size(), 4u);
    runHeld(3);  // the newer figures (caToday 200)
    EXPECT_EQ(s.figures().admin->caToday, 200);
    // The older reload carries an outdated generation by now. Were its result applied, the page
    // would show 300.
    runHeld(1);  // the older load ends last (caToday 300) and is dropped
    EXPECT_EQ(s.figures().admin->caToday, 200);
}

}  // namespace
}  // namespace tavrin::home
