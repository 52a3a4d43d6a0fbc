// The treasury dashboard: its figures, accounts, payment modes, charts and
// latest operations; the seven calendar days across a clock change; what
// each right shows; reloads after its pages and dialogs, and none after
// closing; and the shells' entry.
#include "features/tresorerie/screens/tresorerie_screen.h"

#include <QBarCategoryAxis>
#include <QLabel>
#include <QLineEdit>
#include <QPieSeries>
#include <QPieSlice>
#include <QPushButton>
#include <QScatterSeries>
#include <QStackedWidget>
#include <QTest>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include "core/currency/app_constants.h"
#include "core/repository/dadud_service.h"
#include "core/screens/module_screen_registry.h"
#include "features/parametres/services/parametres_service.h"
#include "core/widgets/page_stack.h"
#include "features/tresorerie/screens/compte_form_dialog.h"
#include "features/tresorerie/screens/decaissement_screen.h"
#include "features/tresorerie/screens/encaissement_screen.h"
#include "features/tresorerie/screens/operations_list_screen.h"
#include "features/tresorerie/screens/tresorerie_charts.h"
#include "features/tresorerie/screens/tresorerie_screens_registration.h"
#include "features/tresorerie/widgets/compte_card.h"
#include "platform/plugins/secure_key_store.h"
#include "tresorerie_screens_test_fixture.h"

namespace tavrin::tresorerie::screens_testing {
namespace {

using parametres::ModePaiementConfig;

// Runs the dashboard on the shared treasury fixture and adds a settings service for the payment
// modes. A test stores its data, calls open() and reads the widgets by object name; after a later
// change it triggers a load and calls settle() before looking again. Members are destroyed in
// reverse order of declaration, so the screen goes before the settings it points to, and those
// before connection and secrets.
class TresorerieDashboardTest : public TresoScreenTest {
protected:
    void SetUp() override {
        // The base setup comes first because the settings service below takes service.get(), so
        // that object has to exist by then.
        TresoScreenTest::SetUp();
        settings = std::make_unique<parametres::ParametresService>(
            parametres::ParametresService::Options{.database = service.get(), .connection = &connection});
    }
    void closeScreens() override {
        // An operations page opened outside a page stack is a window of its own and would outlive
        // the dashboard, so it is deleted here. topLevelWidgets() returns its own list, which
        // makes deleting inside the loop possible.
        for (auto* w : QApplication::topLevelWidgets())
            if (qobject_cast<OperationsListScreen*>(w)) delete w;
        screen.reset();
    }
    void TearDown() override {
        TresoScreenTest::TearDown();
        // Released after the base teardown, because a dashboard that is still open holds a raw
        // pointer to it.
        settings.reset();
    }
    void open() {
        // On a second call the new dashboard is built before the assignment destroys the previous
        // one. The invoice and terminology services stay null, so the tests run without them.
        screen = std::make_unique<TresorerieScreen>(TresorerieDashboardServices{
            .screens = screens(), .parametres = settings.get(), .refreshCounter = &refresh});
        // A fixed size keeps the layout the same from run to run, since the grid's columns and the
        // charts' row depend on the width.
        screen->resize(1280, 800);
        screen->show();
        settle();
    }
    void modes(std::vector<ModePaiementConfig> m) {
        // Starts from the defaults so that only the payment modes differ. With a dashboard already
        // open, the tests call loadData() afterwards to show the change.
        auto g = parametres::ParametresGeneraux::defaut();
        g.ventes.modesPaiement = std::move(m);
        settings->makeCurrent(g);
    }
    bool visible(const char* name) {
        // isVisibleTo tells whether the widget would show along with the screen, whatever the
        // state of the screen itself. A name that finds nothing counts as not visible, the same as
        // a hidden control.
        auto* w = screen->findChild<QWidget*>(name);
        return w && w->isVisibleTo(screen.get());
    }

    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    std::unique_ptr<parametres::ParametresService> settings;
    std::unique_ptr<TresorerieScreen> screen;
};

TEST_F(TresorerieDashboardTest, InactiveAccountsLeaveTheEmptyCardAndNoTotal) {
    // The account holds 5000, so a total of 0 shows that an inactive account is left out of the
    // sum as well as out of the list.
    auto c = compte("c1", "Caisse", TypeCompte::caisse, 5000);
    c.estActif = false;
    service->updateCompteTresorerie(c);
    open();
    EXPECT_TRUE(screen->comptesActifs().empty());
    EXPECT_EQ(texte(screen.get(), "comptesVidesText"), "Aucun compte crée");
    EXPECT_TRUE(visible("creerCompteButton"));
    EXPECT_EQ(texte(screen.get(), "statSoldeTotal"), "0 FCFA");
    EXPECT_EQ(texte(screen.get(), "titleLabel"), "Trésorerie");
}

TEST_F(TresorerieDashboardTest, FiguresChartsAndTheFiveLatestOperations) {
    compte("c1", "Caisse", TypeCompte::caisse, 0);
    compte("b1", "Banque", TypeCompte::banque, 0);
    // Opened while the accounts have no operation yet, to check the empty texts first; the figures
    // are checked after the reload further down.
    open();
    EXPECT_EQ(texte(screen.get(), "statNet"), "+0 FCFA") << "a net of 0 carries the plus";
    EXPECT_TRUE(screen->findChild<QLabel*>("statNet")->styleSheet().contains("#81c784"));
    EXPECT_EQ(texte(screen.get(), "moisVideText"), "Aucune donnee");
    EXPECT_TRUE(visible("moisVideText"));
    EXPECT_EQ(texte(screen.get(), "legendeEntrees"), "0 FCFA");
    EXPECT_EQ(texte(screen.get(), "aucuneOperationText"), "Aucune operation");
    EXPECT_EQ(screen->findChildren<CompteCard*>().size(), 2);

    const DateTime aujourdhui = DateTime::local(2026, 3, 15, 9, 0);
    const CategorieOperation cats[] = {CategorieOperation::reglementClient, CategorieOperation::paiementFournisseur,
                                       CategorieOperation::fraisGeneraux, CategorieOperation::salaires,
                                       CategorieOperation::autreEntree, CategorieOperation::autreSortie};
    // Amounts rise by 100 in the order of cats: 100 and 500 come in, while 200, 300, 400 and 600
    // go out. No two categories tie, which fixes the ranking checked below.
    double montant = 100;
    for (auto cat : cats) {
        const auto type = cat == CategorieOperation::reglementClient || cat == CategorieOperation::autreEntree
                              ? TypeOperation::entree
                              : TypeOperation::sortie;
        operation("c1", type, montant, DateTime::local(2026, 3, 2, 10, 0), StatutOperation::validee, cat);
        montant += 100;
    }
    // A transfer out and back in: its category nets to 0 and may still be kept.
    operation("c1", TypeOperation::sortie, 50, DateTime::local(2026, 3, 3), StatutOperation::validee, CategorieOperation::virement);
    operation("b1", TypeOperation::entree, 50, DateTime::local(2026, 3, 3), StatutOperation::validee, CategorieOperation::virement);
    // Today's draft is left out of the category shares and the seven days, yet it heads the latest
    // operations, which are not limited to validated ones.
    operation("c1", TypeOperation::entree, 999, aujourdhui, StatutOperation::brouillon);
    // 192 hours before 15 March 09:00 is 7 March: still in the month, but before the seven days,
    // which start on 9 March.
    operation("c1", TypeOperation::entree, 777, aujourdhui - std::chrono::hours(24 * 8));
    // The change of the counter is what makes the open dashboard load again; the test does not
    // call loadData().
    refresh.set(1);
    settle();
    // Ten operations are stored by now, and the list keeps five.
    ASSERT_EQ(screen->dernieres().size(), 5u);
    EXPECT_EQ(texte(screen.get(), "dernieresBadge"), "5");
    EXPECT_EQ(screen->findChildren<QWidget*>("operationTile").size(), 5);
    EXPECT_EQ(screen->dernieres()[0].montant, 999) << "latest date first";

    auto* donut = screen->findChild<DonutChart*>("donutCategories");
    const auto slices = donut->series()->slices();
    ASSERT_EQ(slices.size(), 5) << "seven categories, five kept";
    EXPECT_EQ(donut->centre(), "5");
    EXPECT_EQ(donut->sousCentre(), "categories");
    // Shares of all seven: 1277 (with the validated entry of eight days ago),
    // 600, 400, 300 and 200 of 2877; 100 and the transfer's 0 are not kept.
    EXPECT_EQ(slices[0]->label(), "44%");
    EXPECT_EQ(slices[0]->value(), 1277);
    int somme = 0;
    const QColor rangs[] = {QColor(0x006699), QColor(0x4CAF50), QColor(0xF44336), QColor(0xFF9800), QColor(0x9C27B0)};
    for (int i = 0; i < slices.size(); ++i) {
        // chopped(1) drops the percent sign. The five kept categories add up to 2777 of 2877,
        // about 96.5%, so the labels stay below 100; shares taken of the five alone would come to
        // about 100.
        somme += slices[i]->label().chopped(1).toInt();
        EXPECT_EQ(slices[i]->color(), rangs[i]) << "colours by rank";
    }
    EXPECT_LT(somme, 100);

    // The seven days: today's draft and the one of eight days ago count nowhere.
    double total7 = 0;
    for (double v : screen->entreesJours()) total7 += v;
    EXPECT_EQ(total7, 0);
    auto* mois = screen->findChild<DonutChart*>("donutMois");
    ASSERT_EQ(mois->series()->count(), 2);
    EXPECT_EQ(mois->series()->slices()[0]->color(), QColor(0x4CAF50)) << "entries first, in green";
    EXPECT_EQ(mois->series()->slices()[1]->color(), QColor(0xF44336));
    EXPECT_EQ(mois->sousCentre(), QString::fromStdString(AppConstants::currencySymbol));
    EXPECT_FALSE(visible("moisVideText"));
    EXPECT_TRUE(visible("evolutionVideText")) << "nothing validated in the seven days";
}

// Scrolled to its end, the page leaves its latest operations (their amounts
// at the right edge) and the link under them clear of the floating button,
// at 1280x800 and on a shorter window.
TEST_F(TresorerieDashboardTest, TheFloatingButtonLeavesTheLastOperationsClearAtTheEnd) {
    compte("c1", "Caisse", TypeCompte::caisse, 0);
    compte("b1", "Banque", TypeCompte::banque, 0);
    // Six operations, one more than the list shows, with amounts from 1500 to 1505 and an hour
    // between them.
    for (int i = 0; i < 6; ++i) operation("c1", TypeOperation::entree, 1500 + i, DateTime::now() - std::chrono::hours(i));
    open();
    for (const int hauteur : {800, 600}) {
        SCOPED_TRACE(hauteur);
        screen->resize(1280, hauteur);
        // The layout has to settle before the scroll bar's maximum is read, since that depends on
        // the new height.
        settle();
        auto* defile = screen->findChild<QScrollArea*>("dashboardScroll");
        ASSERT_TRUE(defile);
        defile->verticalScrollBar()->setValue(defile->verticalScrollBar()->maximum());
        settle();
        // geometry() is in the coordinates of the dial's parent, while the tiles are mapped into
        // the screen's. The comparison holds as long as the dial is a direct child of the screen.
        const QRect bouton = screen->findChild<QWidget*>("speedDial")->geometry();
        const auto aLEcran = [this](QWidget* w) { return QRect(w->mapTo(screen.get(), QPoint(0, 0)), w->size()); };
        const auto tuiles = screen->findChildren<QWidget*>("operationTile");
        ASSERT_EQ(tuiles.size(), 5);
        for (auto* t : tuiles) EXPECT_FALSE(aLEcran(t).intersects(bouton)) << aLEcran(t).bottom() << " / " << bouton.top();
        EXPECT_FALSE(aLEcran(screen->findChild<QWidget*>("voirToutesButton")).intersects(bouton));
    }
}

// Days have to be counted on the calendar, not in blocks of 24 hours. From 31 March 00:30, one
// block back is 30 March 00:30, but two blocks back is 28 March 23:30, which would skip the 29th.
TEST_F(TresorerieDashboardTest, SevenCalendarDaysAcrossTheClockChange) {
    // Summer time starts on 29 March 2026 at 02:00 in Paris: that day has 23 hours.
    clock->set(DateTime::local(2026, 3, 31, 0, 30));
    compte("c1", "Caisse");
    operation("c1", TypeOperation::entree, 40, DateTime::local(2026, 3, 29, 23, 30));
    // Ten minutes into 25 March, the oldest of the seven days, so it falls in the first slot.
    operation("c1", TypeOperation::sortie, 15, DateTime::local(2026, 3, 25, 0, 10));
    // Ten minutes before the oldest day, so it must not count. A window of six times 24 hours
    // would begin on 24 March at 23:30 and let it in.
    operation("c1", TypeOperation::entree, 5, DateTime::local(2026, 3, 24, 23, 50));
    open();
    ASSERT_EQ(screen->jours().size(), 7u);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(screen->jours()[static_cast<std::size_t>(k)], QDate(2026, 3, 25 + k));
    EXPECT_EQ(screen->entreesJours(), (std::vector<double>{0, 0, 0, 0, 40, 0, 0}));
    EXPECT_EQ(screen->sortiesJours(), (std::vector<double>{15, 0, 0, 0, 0, 0, 0}));
    auto* evolution = screen->findChild<EvolutionChart*>("evolutionChart");
    EXPECT_EQ(evolution->axeJours()->categories(),
              (QStringList{"25/03", "26/03", "27/03", "28/03", "29/03", "30/03", "31/03"}));
    const auto points = evolution->pointsEntrees()->points();
    ASSERT_EQ(points.size(), 7);
    // A point's x is its index in jours(): 29 March comes four days after 25 March.
    EXPECT_EQ(points[4], QPointF(4, 40));
    EXPECT_EQ(evolution->pointsSorties()->points()[0], QPointF(0, 15));
    EXPECT_TRUE(visible("evolutionChart"));
}

TEST_F(TresorerieDashboardTest, PaymentModesAsChips) {
    open();
    EXPECT_EQ(screen->modes().size(), 5u) << "settings not loaded: the built-in modes";
    // With no active mode the empty text shows although two modes exist. Once one of them is
    // active, further down, both get a chip and the inactive one is labelled.
    modes({{.id = "a", .nom = "A", .actif = false}, {.id = "b", .nom = "B", .actif = false}});
    screen->loadData();
    settle();
    EXPECT_TRUE(visible("aucunModeText"));
    modes({{.id = "a", .nom = "A", .actif = true}, {.id = "b", .nom = "B", .actif = false}});
    screen->loadData();
    settle();
    const auto chips = screen->findChildren<QWidget*>("modeChip");
    // A count of exactly two also shows that the chips of the first load are gone, since
    // findChildren would still find them.
    ASSERT_EQ(chips.size(), 2);
    EXPECT_EQ(chips[1]->findChild<QLabel*>("modeChipEtat")->text(), "Inactif");
}

TEST_F(TresorerieDashboardTest, GridAndChartBreakpoints) {
    struct Cas {
        int largeur, colonnes;
    };
    // Both sides of each limit are tested: 1200, 800 and 500 already belong to the wider layout,
    // and one pixel less to the narrower one. The card ratios below change in the same way at 280.
    for (const Cas& c : {Cas{1200, 4}, Cas{1199, 3}, Cas{800, 3}, Cas{799, 2}, Cas{500, 2}, Cas{499, 1}})
        EXPECT_EQ(TresorerieScreen::colonnesGrille(c.largeur), c.colonnes) << c.largeur;
    EXPECT_EQ(TresorerieScreen::ratioCarte(279), 1.6);
    EXPECT_EQ(TresorerieScreen::ratioCarte(280), 1.85);
    EXPECT_EQ(TresorerieScreen::ratioCarte(420), 2.4);
    EXPECT_TRUE(TresorerieScreen::chartsEnLigne(800));
    EXPECT_FALSE(TresorerieScreen::chartsEnLigne(799));
}

TEST_F(TresorerieDashboardTest, EachRightShowsItsControls) {
    // An unset opener hides its action whatever the rights, so all three are filled to leave the
    // rights as the only difference. They are static and would carry over to the next test, hence
    // the reset at the end.
    TresorerieScreen::openers() = {.encaissement = [] { return new QWidget; },
                                   .decaissement = [] { return new QWidget; },
                                   .rapprochement = [] { return new QWidget; }};
    compte("c1", "Caisse");
    open();
    screen->setSpeedDialOpen(true);
    for (const char* n : {"dialRapprochement", "dialDecaissement", "dialEncaissement", "dialNouvelleOperation",
                          "gererComptesButton"})
        EXPECT_TRUE(visible(n)) << "an administrator: " << n;
    EXPECT_TRUE(screen->findChild<CompteCard*>()->aBoutonModifier());

    // These are the dashboard's rights except voir_operations. The dashboard is opened again after
    // signing in, and loadsStarted() counts per dashboard, so it is back to 1.
    signIn({"creer_compte", "modifier_compte", "gerer_comptes", "creer_operation", "enregistrer_encaissement",
            "enregistrer_decaissement", "rapprocher"});
    open();
    cliquer(screen.get(), "voirToutesButton");
    settle();
    EXPECT_EQ(screen->loadsStarted(), 1) << "without voir_operations the link does nothing";
    signOut();
    open();
    // With nobody signed in the dial itself still opens and its button reads Fermer, but the
    // actions checked below stay hidden.
    cliquer(screen.get(), "speedDialButton");
    EXPECT_TRUE(screen->speedDialOpen());
    EXPECT_EQ(screen->findChild<QPushButton*>("speedDialButton")->text(), "Fermer");
    for (const char* n : {"dialNouvelleOperation", "dialEncaissement", "gererComptesButton", "creerCompteButton"})
        EXPECT_FALSE(visible(n)) << "nobody: " << n;
    // The account card is still listed without a signed-in user; only its edit button is missing.
    EXPECT_FALSE(screen->findChild<CompteCard*>()->aBoutonModifier());
    TresorerieScreen::openers() = {};
}

TEST_F(TresorerieDashboardTest, ASpeedDialLabelOpensItsPageLikeItsButton) {
    int ouvertes = 0;
    // The opener captures ouvertes by reference, so it must be cleared before the test returns;
    // the static openers would otherwise keep a reference to a dead variable.
    TresorerieScreen::openers() = {.encaissement = [&ouvertes] {
        ++ouvertes;
        return new QWidget;
    }};
    open();
    screen->setSpeedDialOpen(true);
    cliquer(screen.get(), "dialEncaissementLabel");
    settle();
    EXPECT_EQ(ouvertes, 1);
    TresorerieScreen::openers() = {};
}

// The load count goes 1, 1, 2, 3: after opening, a cancelled dialog, a saved dialog and a closed
// page. The page reloads the dashboard on closing even though nothing was changed in it.
TEST_F(TresorerieDashboardTest, ReloadsAfterPagesAndAcceptedDialogsOnly) {
    compte("c1", "Caisse");
    open();
    ASSERT_EQ(screen->loadsStarted(), 1);
    screen->showCompteForm(std::nullopt);
    auto* d = dialogue("compteFormDialog");
    ASSERT_TRUE(d);
    d->reject();
    settle();
    EXPECT_EQ(screen->loadsStarted(), 1) << "a cancelled dialog reloads nothing";
    screen->showCompteForm(std::nullopt);
    d = dialogue("compteFormDialog");
    d->findChild<QLineEdit*>("nomEdit")->setText(QStringLiteral("Banque"));
    cliquer(d, "saveButton");
    settle();
    EXPECT_EQ(screen->loadsStarted(), 2);
    EXPECT_EQ(screen->comptesActifs().size(), 2u);
    screen->openOperations("c1");
    settle();
    OperationsListScreen* page = nullptr;
    // No page stack hosts this dashboard, so the operations page is looked for among the top-level
    // windows.
    for (auto* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<OperationsListScreen*>(w)) page = p;
    ASSERT_TRUE(page);
    EXPECT_EQ(page->filtres().compte, "c1");
    page->close();
    settle();
    EXPECT_EQ(screen->loadsStarted(), 3) << "the closed page reloads";
}

TEST_F(TresorerieDashboardTest, ARefreshAfterClosingRunsNothing) {
    open();
    const int avant = screen->loadsStarted();
    refresh.set(5);
    settle();
    EXPECT_EQ(screen->loadsStarted(), avant + 1);
    // A hidden dashboard ignores the counter, so the next tick must leave the count at avant + 1.
    screen->hide();
    refresh.set(6);
    settle();
    EXPECT_EQ(screen->loadsStarted(), avant + 1);
    screen.reset();
    // No screen is left to ask, so this step has no expectation of its own: it passes when the
    // notification reaches nothing that was freed.
    refresh.set(7);
    settle();
}

// Trésorerie -> Actions -> "Encaissement", "Décaissement" or the operations
// list -> the back arrow, with operations and an invoice stored, the pages in
// the shell's page stack: each page closes, the dashboard shows again with
// its figures, and nothing runs on what was freed.
TEST_F(TresorerieDashboardTest, EachActionPageClosesByItsBackArrow) {
    compte("c1", "Caisse", TypeCompte::caisse, 1000);
    operation("c1", TypeOperation::entree, 250, DateTime::local(2026, 3, 14, 9));
    operation("c1", TypeOperation::sortie, 40, DateTime::local(2026, 3, 15, 8));
    // The openers capture this by value, but it only holds raw pointers to the fixture's objects,
    // which must outlive the pages.
    const TresoScreenServices pages{.tresorerie = treso.get(), .users = users.get(), .refreshCounter = &refresh};
    TresorerieScreen::openers() = {.encaissement = [pages] { return static_cast<QWidget*>(new EncaissementScreen(pages)); },
                                   .decaissement = [pages] { return static_cast<QWidget*>(new DecaissementScreen(pages)); }};
    // Kept in a plain pointer and not in the fixture's screen member, because the stack hosts it
    // as its root page, at depth 1.
    auto* dashboard = new TresorerieScreen(TresorerieDashboardServices{
        .screens = screens(), .parametres = settings.get(), .refreshCounter = &refresh});
    PageStack stack(dashboard);
    stack.resize(1280, 800);
    stack.show();
    settle();
    for (const char* action : {"dialEncaissementLabel", "dialDecaissementLabel", "voirToutesButton"}) {
        for (int fois = 0; fois < 2; ++fois) {
            // The two labels belong to the speed dial and need it open to be clicked;
            // voirToutesButton stands on the page itself.
            if (QString(action).startsWith("dial")) dashboard->setSpeedDialOpen(true);
            cliquer(dashboard, action);
            ASSERT_EQ(stack.depth(), 2) << action;
            // The back arrow at once, then again once the page has loaded.
            if (fois == 1) settle();
            QWidget* page = stack.top();
            auto* retour = page->findChild<QAbstractButton*>("backButton");
            ASSERT_TRUE(retour) << action;
            QTest::mouseClick(retour, Qt::LeftButton);
            settle();
            // An object released with deleteLater is destroyed only when its DeferredDelete event
            // is delivered, so those events are sent here explicitly. The settle() that follows
            // lets a late result arrive once such a page is really gone.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            settle();
            EXPECT_EQ(stack.depth(), 1) << action;
            EXPECT_EQ(stack.top(), dashboard);
            EXPECT_EQ(dashboard->comptesActifs().size(), 1u) << action;
        }
    }
    TresorerieScreen::openers() = {};
}

// A refresh tick during the first full load: its silent load supersedes the
// full one, and the figures show (no spinner left for good).
TEST_F(TresorerieDashboardTest, ARefreshTickDuringTheFullLoadStillShowsTheFigures) {
    compte("c1", "Caisse", TypeCompte::caisse, 1000);
    // open() is not used here, because its settle() would let the first load finish before the
    // tick could come in.
    screen = std::make_unique<TresorerieScreen>(TresorerieDashboardServices{
        .screens = screens(), .parametres = settings.get(), .refreshCounter = &refresh});
    screen->resize(1280, 800);
    screen->show();
    refresh.set(1);
    dispatcher->drain();  // the tick's silent load starts while the full load is out
    settle();
    EXPECT_FALSE(screen->loading()) << "the figures, not the spinner";
    EXPECT_TRUE(screen->findChild<QWidget*>("dashboardScroll")->isVisible());
    EXPECT_EQ(screen->comptesActifs().size(), 1u);
    // At least two loads have started: the full one and the tick's silent one.
    EXPECT_GE(screen->loadsStarted(), 2);
}

TEST_F(TresorerieDashboardTest, TheShellsOpenItAsTheModulesPage) {
    ModuleScreenRegistry registry;
    // Registration does two things: it adds the page to this local registry and fills the static
    // openers, which outlive the test and are therefore cleared at its end.
    registerTresorerieScreens(registry);
    ASSERT_TRUE(registry.contains("TresorerieScreen"));
    EXPECT_EQ(registry.settingsModuleCode("TresorerieScreen"), "tresorerie");
    // The speed dial's three payment pages come with the registration.
    const auto& openers = TresorerieScreen::openers();
    EXPECT_TRUE(openers.encaissement && openers.decaissement && openers.rapprochement);
    TresorerieScreen::openers() = {};
}

}  // namespace
}  // namespace tavrin::tresorerie::screens_testing

