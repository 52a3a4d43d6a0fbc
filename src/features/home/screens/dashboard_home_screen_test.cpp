/*
 * Opens the real dashboard over the fixture's services and checks what reaches the screen, mostly
 * by reading labels found by object name. Each test signs a user in, adds sales and plugs in its
 * sources before open(), because the page starts loading in its constructor. open() then settles,
 * so that the queued steps of the load have arrived before the first check. Expected dates and
 * sums rest on the fixture's day being 2 June 2025.
 */
#include "features/home/screens/dashboard_home_screen.h"

#include <QFrame>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <tuple>

#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/models/facture.h"
#include "features/facturation/services/facturation_service.h"

#include "core/theme/app_theme.h"
#include "features/home/screens/home_test_fixture.h"
#include "features/home/widgets/dashboard_cards.h"
#include "features/home/widgets/home_charts.h"

namespace tavrin::home {
namespace {

using ventes::StatutVente;
using ventes::TypePaiement;

// Adds to the shared home fixture the page under test, the inputs it is built from and the titles
// of the modules it opened.
class DashboardHomeScreenTest : public testing::HomePagesTest {
protected:
    void TearDown() override {
        // The page holds raw pointers to the services of the context, so it is destroyed before
        // the base class tears down.
        screen.reset();
        HomePagesTest::TearDown();
    }
    // Builds, shows and settles the page. Without the users action openUtilisateurs stays unset,
    // which leaves a single entry in the settings menu.
    DashboardHomeScreen& open(bool withUsersAction = true) {
        inputs.firstName = "Awa";
        inputs.companyName = "Boutique Plateau";
        inputs.initials = "AK";
        inputs.groupName = "Administrateur";
        inputs.navigate = [this](QWidget* s, const QString& title) {
            // Stands in for the shell: notes the title and deletes the screen it was given, which
            // nothing else would take.
            opened.push_back(title);
            delete s;
        };
        inputs.openParametres = [] {};
        if (withUsersAction) inputs.openUtilisateurs = [] {};
        screen = std::make_unique<DashboardHomeScreen>(inputs, context());
        screen->resize(1280, 800);
        screen->show();
        settle();
        return *screen;
    }
    // Adds a sale of one line. The article's name comes from the first letter of the id, so "a1"
    // and "a2" both sell "Article a" and "b1" sells "Article b"; the article id is the same
    // throughout.
    void addSale(const std::string& id, DateTime date, StatutVente statut, double prix, double quantite = 1,
                 std::optional<std::string> client = std::nullopt,
                 std::vector<ventes::Paiement> paiements = {}) {
        ventes::Vente v;
        v.id = id;
        v.reference = id;
        v.date = date;
        v.createdAt = date;
        v.statut = statut;
        v.clientNom = client;
        v.lignes.push_back(
            {.id = id + "l", .articleId = "a", .articleNom = "Article " + id.substr(0, 1), .quantite = quantite, .prixUnitaireHT = prix});
        v.paiements = std::move(paiements);
        service->addVente(v);
    }
    // The order is the one in which findChildren() walks the widget tree, and the list comparisons
    // below depend on it. A body that was replaced is not found, as takeWidget() has detached it
    // from the page.
    QStringList texts(const char* objectName) {
        QStringList out;
        for (auto* l : screen->findChildren<QLabel*>(objectName)) out << l->text();
        return out;
    }
    // Jumps to the last moment of the animation, which ends it and removes the opacity effect.
    // Without a running fade it only settles.
    void finishFade() {
        if (auto* f = screen->fade()) f->setCurrentTime(f->duration());
        settle();
    }

    DashboardHomeInputs inputs;
    std::unique_ptr<DashboardHomeScreen> screen;
    std::vector<QString> opened;
};

// June has one paid sale of 1 120 and May one of 1 000, so the trend is 120 / 1 000 = +12%. The
// cancelled sale of 400 must show up in none of the figures.
TEST_F(DashboardHomeScreenTest, AdministratorSeesFiguresChartsRankingsAndTheTrend) {
    signInAdmin();
    addSale("a1", DateTime::local(2025, 6, 2, 8), StatutVente::payee, 1120, 1, "Awa",
            {{.id = "p1", .type = TypePaiement::especes, .montant = 1120}});
    addSale("b1", DateTime::local(2025, 5, 20, 8), StatutVente::payee, 1000, 1, "Binta",
            {{.id = "p2", .type = TypePaiement::cb, .montant = 1000}});
    addSale("c1", DateTime::local(2025, 6, 2, 7), StatutVente::annulee, 400, 1, "Coumba",
            {{.id = "p3", .type = TypePaiement::mobileMoney, .montant = 400}});
    // Without this source the turnover and sales cards would be missing, as the treasury and stock
    // cards are below.
    sources.salesStats = [this] { return service->getVentesStats(); };
    auto& s = open();
    ASSERT_TRUE(s.isLoaded());
    finishFade();
    EXPECT_EQ(s.selectedTab(), "CRM");
    EXPECT_EQ(s.tabs().size(), 6u);
    const QStringList labels = texts("kpiLabel");
    EXPECT_TRUE(labels.contains("CA du mois"));
    EXPECT_TRUE(labels.contains("Ventes ce mois"));
    EXPECT_FALSE(labels.contains(QString::fromUtf8("Solde trésorerie"))) << "no treasury statistics yet";
    EXPECT_FALSE(labels.contains("Stock bas")) << "no stock statistics yet";
    EXPECT_EQ(texts("trendBadge"), (QStringList{"+12%"}));
    EXPECT_EQ(texts("greeting"), (QStringList{QString::fromUtf8("Bonjour, Awa")}));
    EXPECT_EQ(texts("greetingWave"), (QStringList{AppTheme::iconText("waving_hand")}));
    EXPECT_EQ(texts("heroDate"), (QStringList{QString::fromUtf8("Lundi 2 juin 2025")}));
    auto* chart = s.findChild<LineChart*>("lineChart");
    ASSERT_TRUE(chart);
    // The axis leaves 30% above the highest month: 1 120 gives 1 456.
    EXPECT_DOUBLE_EQ(chart->axisMax(), 1120 * 1.3);
    EXPECT_TRUE(texts("legendChip").front().endsWith("CA TTC"));
    // Articles come before clients. Both articles sold 1 piece, so their names decide; the clients
    // rank by amount, 1 120 before 1 000.
    EXPECT_EQ(texts("rankName"), (QStringList{"Article a", "Article b", "Awa", "Binta"}));
    QStringList legend = texts("legendName");
    // The card payment belongs to a sale of May and the mobile payment to the cancelled one, so
    // the day's split is left with cash alone.
    EXPECT_EQ(legend, (QStringList{QString::fromUtf8("Espèces")}))
        << "a cancelled sale's payments stay out of the split, as out of the turnover";
    shot(s, "dashboard_admin");

    // Plugged in, the treasury balance gets its card.
    sources.treasuryStats = [] { return Json{{"soldeTotal", 250000}}; };
    // One tick runs the whole load again, silently, and that load finds the source plugged in
    // after the page was opened.
    refresh.set(1);
    settle();
    EXPECT_TRUE(texts("kpiLabel").contains(QString::fromUtf8("Solde trésorerie")));
}

// The home's "CA du mois" is the invoicing's: the month's paid sale (1 120)
// and the invoice billed without a sale (29 400); a supplier's invoice is
// no turnover.
TEST_F(DashboardHomeScreenTest, TheMonthsTurnoverCountsTheInvoicesBilledWithoutASale) {
    signInAdmin();
    addSale("a1", DateTime::local(2025, 6, 2, 8), StatutVente::payee, 1120, 1, "Awa",
            {{.id = "p1", .type = TypePaiement::especes, .montant = 1120}});
    // Billed through the invoicing: created, then validated with its entry.
    comptabilite::ComptabiliteService compta(*service);
    compta.initialize();
    // The invoicing writes to the same database the page reads, so its invoices reach the month's
    // turnover without any source being plugged in.
    facturation::FacturationService fs(
        facturation::FacturationService::Options{.database = service.get(), .compta = &compta, .users = users.get()});
    fs.initialize();
    for (const auto& [id, categorie, montant] :
         {std::tuple{"fac_1", facturation::CategorieFacture::client, 29400.0},
          std::tuple{"faf_1", facturation::CategorieFacture::fournisseur, 26934.0}}) {
        facturation::Facture f{.id = id, .numero = id, .categorie = categorie,
                               .dateFacture = DateTime::local(2025, 6, 2, 9), .statut = facturation::StatutFacture::brouillon};
        // With a tax rate of 0 the invoice's total equals its price before tax, which keeps the
        // expected sum simple.
        f.lignes = {facturation::LigneFacture{.id = "l", .quantite = 1, .prixUnitaireHT = montant, .tauxTva = 0}};
        fs.creerFacture(f);
        fs.validerFacture(id, "user_boss", "Awa");
    }
    sources.salesStats = [this] { return service->getVentesStats(); };
    auto& s = open();
    ASSERT_TRUE(s.isLoaded());
    finishFade();
    const QStringList labels = texts("kpiLabel");
    const QStringList values = texts("kpiValue");
    // Labels and values are two lists in the same card order, so the label's position also finds
    // its value.
    const auto at = labels.indexOf("CA du mois");
    ASSERT_GE(at, 0);
    ASSERT_LT(at, values.size());
    // 1 120 + 29 400 = 30 520; the supplier's 26 934 would have made it 57 454. The escape takes
    // exactly four hex digits, so 520 after it is plain text.
    EXPECT_EQ(values[at], QString::fromUtf8("30\u202F520 FCFA"));
}

TEST_F(DashboardHomeScreenTest, AFailingFirstLoadStillShowsThePage) {
    signInAdmin();
    // Throws inside the first step of the load, so afterInit() fades the page in and never asks
    // for figures.
    sources.dashboardInitializers.push_back([] { throw std::runtime_error("facturation indisponible"); });
    auto& s = open();
    EXPECT_FALSE(s.isLoaded());
    EXPECT_TRUE(s.fadeStarted());
    finishFade();
    EXPECT_EQ(s.body()->graphicsEffect(), nullptr) << "the body ends fully opaque";
    // The banner is drawn without a load, but its statistics and the cards wait for a complete
    // one.
    EXPECT_EQ(texts("greeting").size(), 1);
    EXPECT_TRUE(s.findChildren<QWidget*>("kpiCard").empty());
    EXPECT_TRUE(s.findChildren<QWidget*>("heroStat").empty());
}

// The day holds one paid sale, settled by two cash payments, and one cancelled sale. The module
// rights bring the clients row beside the point of sale's own cards.
TEST_F(DashboardHomeScreenTest, PointOfSaleUserGetsTheModuleFiguresToo) {
    signInWith({"pos", "crm_clients", "clients"});
    addSale("a1", DateTime::local(2025, 6, 2, 8), StatutVente::payee, 100, 1, std::nullopt,
            {{.id = "p1", .type = TypePaiement::especes, .montant = 50}, {.id = "p2", .type = TypePaiement::especes, .montant = 50}});
    addSale("a2", DateTime::local(2025, 6, 2, 9), StatutVente::annulee, 100);
    auto& s = open(false);
    ASSERT_TRUE(s.isLoaded());
    EXPECT_FALSE(s.isAdmin());
    EXPECT_TRUE(s.findChild<QWidget*>("dashModuleKpi_Clients"));
    const QStringList labels = texts("kpiLabel");
    EXPECT_TRUE(labels.contains("Ventes du jour"));
    EXPECT_TRUE(labels.contains("Meilleur mois"));
    EXPECT_EQ(s.selectedTab(), "CRM");
    EXPECT_EQ(s.topbar()->settingsEntries(), (QStringList{QString::fromUtf8("Paramètres")}));
    std::vector<std::string> crm;
    for (const auto& m : *findGroup(s.grouped(), "CRM")) crm.push_back(m.title);
    // Tiers payants comes through the client right, in the dashboard's order.
    EXPECT_EQ(crm, (std::vector<std::string>{"Clients", "Tiers payants", "Clients CRM"}));
    auto* chart = s.findChild<LineChart*>("lineChart");
    ASSERT_TRUE(chart);
    // Index 5 is the current month, the last of the six. The cancelled sale is not counted, which
    // leaves 1 and the singular.
    EXPECT_EQ(chart->tooltipText(5), "1 vente");
}

// Enter and leave events are sent by hand and time moves only through the fixture's clock, so the
// delay is tested without waiting.
TEST_F(DashboardHomeScreenTest, TabDropDownsHideAfter150MsOnTheClock) {
    signInAdmin();
    auto& s = open();
    finishFade();
    const auto& items = s.topbar()->tabItems();
    ASSERT_GE(items.size(), 2u);
    DashTabItem* crm = items[0];
    DashTabItem* ventesTab = items[1];
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(crm, &enter);
    ASSERT_TRUE(crm->dropdownShown());
    EXPECT_EQ(crm->dropdown()->findChildren<QWidget*>(QRegularExpression("^dropdownEntry_")).size(), 9);
    // Into the drop-down and back: one drop-down, still shown.
    QCoreApplication::sendEvent(crm, &leave);
    QCoreApplication::sendEvent(crm->dropdown(), &enter);
    // 200 ms is past the delay, so a drop-down still shown proves that entering it called off the
    // pending hide.
    clock->advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(crm->dropdownShown());
    QCoreApplication::sendEvent(crm->dropdown(), &leave);
    QCoreApplication::sendEvent(crm, &enter);
    clock->advance(std::chrono::milliseconds(200));
    EXPECT_TRUE(crm->dropdownShown());
    // On to the next tab: its drop-down at once, the first one 150 ms later.
    QCoreApplication::sendEvent(crm, &leave);
    QCoreApplication::sendEvent(ventesTab, &enter);
    EXPECT_TRUE(ventesTab->dropdownShown());
    EXPECT_TRUE(crm->dropdownShown());
    // 149 ms and then 2 more make 151: the two checks enclose the limit of 150 from both sides.
    clock->advance(std::chrono::milliseconds(149));
    EXPECT_TRUE(crm->dropdownShown());
    clock->advance(std::chrono::milliseconds(2));
    EXPECT_FALSE(crm->dropdownShown());

    // Choosing a module opens it under its title.
    ventesTab->choose(*homeRegistryItem("pos"));
    EXPECT_FALSE(ventesTab->dropdownShown());
    // The title arrives only if the registry made a screen, so this covers openModule() from the
    // tab through to navigate.
    EXPECT_EQ(opened, (std::vector<QString>{"Point de Vente"}));
}

}  // namespace
}  // namespace tavrin::home
