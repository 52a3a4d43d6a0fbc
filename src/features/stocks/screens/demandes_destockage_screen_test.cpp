/*
 * Checks the texts of a destocking request's card, then drives the page itself against a real
 * database. The page tests store requests with demande(), open the screen with page(), then act by
 * clicking the painted card or calling the screen directly. Decisions finish later, so attendre()
 * comes between an action and the reading of its message or stored status. The fixture's service,
 * users and refresh counter are handed to the page by pointer, which fixes the order of set-up and
 * tear-down.
 */
#include "features/stocks/screens/demandes_destockage_screen.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "core/repository/posted_value_notifier.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/stocks/services/stock_service_test_fixture.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "page_stack_fixture.h"

namespace tavrin::stocks::destockage_testing {
namespace {

TEST(CarteDestockageTexts, LinesQuantitiesAndChips) {
    MouvementStock m{.reference = "DEST-BR-1", .date = DateTime::local(2026, 3, 5, 14, 7)};
    // Quantities are 3, 1.5 and four zeros, 4.5 in all. A line keeps its fraction ("x1,50") while
    // the total is rounded to a whole number.
    for (int i = 0; i < 6; ++i)
        m.lignes.push_back({.articleId = "a" + std::to_string(i), .articleNom = "Art " + std::to_string(i),
                            .articleCode = "C" + std::to_string(i), .quantite = i == 1 ? 1.5 : (i == 0 ? 3 : 0)});
    auto c = CarteDestockage::de(m);
    EXPECT_EQ(c.date, "05/03/2026 14:07");
    EXPECT_EQ(c.chips, (QStringList{"Articles: 6", "Quantité totale: 5"})) << "4.5 rounds up; no sale, no source";
    ASSERT_EQ(c.lignes.size(), 4u);
    EXPECT_EQ(c.lignes[0], std::make_pair(QString("Art 0 (C0)"), QString("x3")));
    EXPECT_EQ(c.lignes[1].second, "x1,50");
    EXPECT_EQ(c.autres, "+2 autre(s) article(s)");
    EXPECT_TRUE(c.motif.isEmpty());
    // Exactly four lines is the limit at which the "autre(s)" text vanishes. The two lines dropped
    // had quantity 0, so the total stays 4.5, shown as 5.
    m.lignes.resize(4);
    m.venteId = "v9";
    m.emplacementSourceNom = "Dépôt";
    m.motif = "Demande de déstockage – vente POS BR-1";
    // A note that is set but blank must leave the text empty, not a bare "Note: " label.
    m.notes = "";
    c = CarteDestockage::de(m);
    EXPECT_EQ(c.chips, (QStringList{"Articles: 4", "Quantité totale: 5", "Vente: v9", "Source: Dépôt"}));
    EXPECT_TRUE(c.autres.isEmpty());
    EXPECT_EQ(c.motif, "Motif: Demande de déstockage – vente POS BR-1");
    EXPECT_TRUE(c.note.isEmpty());
}

// The page over a real database file, the stock service deciding as the
// keeper of the fixture, the page's user from a user service of its own.
class DestockagePage : public tavrin::testing::StockServiceTest, protected tavrin::testing::PageStackFixture {
protected:
    // The base goes first because it creates the database that the user service points to. Article
    // a1 must exist before demande() refers to it.
    void SetUp() override {
        StockServiceTest::SetUp();
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        users->setCurrentUser(magasinier);
        article("a1");
        tavrin::testing::stockerLieu(*service, "E1");  // where the sales' goods go back when refused
        ouvrirPile(dispatcher);
    }
    // Reverse order of SetUp(): the page stack goes before the user service its pages point to,
    // and that service before the database.
    void TearDown() override {
        fermerPile();
        users.reset();
        StockServiceTest::TearDown();
    }
    // Stores a sale and its pending request, linked both ways. For "d1" the sale is v_d1 with
    // reference BR-d1, and the movement is d1 with reference DEST-BR-d1; rejecting d1 can
    // therefore cancel v_d1.
    void demande(const std::string& id, const std::string& code = "RZ-01") {
        ventes::Vente v{.id = "v_" + id, .reference = "BR-" + id, .date = DateTime::now()};
        v.lignes.push_back(ligne("a1", 2, "E1"));
        v.statut = ventes::StatutVente::enAttenteDestockage;
        v.mouvementDestockageId = id;
        service->addVente(v);
        service->addMouvementStock({.id = id,
                                    .type = TypeMouvement::sortie,
                                    .reference = "DEST-BR-" + id,
                                    .date = DateTime::now(),
                                    .venteId = v.id,
                                    .lignes = {{.articleId = "a1", .articleNom = "Riz", .articleCode = code, .quantite = 2}},
                                    .statut = StatutDemande::demandeDestockageEnAttente,
                                    .soumissionDemandee = true});
    }
    // Waits for the first load, so a test can read demandes() as soon as it has the page.
    DemandesDestockageScreen* page() {
        auto* p = new DemandesDestockageScreen({.stock = stockService.get(), .users = users.get(), .refreshCounter = &refresh});
        pile->push(p);
        attendre();
        return p;
    }
    // Clicks a painted button of the first card: its left half rejects, its right half approves.
    void cliquerCarte(DemandesDestockageScreen* p, bool valider) {
        auto* vue = p->findChild<QListView*>("destockageList");
        // The buttons are painted, not widgets, so findChild() cannot reach them. The click is
        // aimed from the rectangle of row 0: 60 pixels in from a side and 41 (6 + 16 + 19) above
        // the bottom. A change to the card's layout must be followed here.
        const QRect r = vue->visualRect(vue->model()->index(0, 0));
        const QPoint pos(valider ? r.right() - 60 : r.left() + 60, r.bottom() - 6 - 16 - 19);
        QTest::mouseClick(vue->viewport(), Qt::LeftButton, {}, pos);
    }
    // Reads the stored request, not the page's copy; the id must exist, as the result is
    // dereferenced unchecked.
    StatutDemande statut(const std::string& id) { return service->getMouvementStockById(id)->statut; }

    std::unique_ptr<users::UserService> users;
    PostedValueNotifier<int> refresh{0};
};

TEST_F(DestockagePage, SearchFindsAnArticleCodeInAnotherCase) {
    demande("d1", "RZ-01");
    demande("d2", "HU-07");
    auto* p = page();
    ASSERT_EQ(p->demandes().size(), 2u);
    p->findChild<QLineEdit*>("destockageSearch")->setText("  hu-0 ");
    ASSERT_EQ(p->filteredDemandes().size(), 1u);
    EXPECT_EQ(p->filteredDemandes()[0].id, "d2");
    // Nothing matches, so the empty panel shows although both requests are still loaded.
    p->setRecherche("rien");
    EXPECT_TRUE(p->findChild<QWidget*>("destockageEmpty")->isVisible());
    EXPECT_EQ(p->findChild<QLabel*>("destockageEmptyTitle")->text(), "Aucune demande en attente");
}

TEST_F(DestockagePage, AQuickDoublePressApprovesOnceAndTheRequestLeaves) {
    demande("d1");
    auto* p = page();
    cliquerCarte(p, true);
    // The mark is set within the click itself, before any waiting; that is what stops the next two
    // attempts.
    EXPECT_TRUE(p->enCours("d1"));
    cliquerCarte(p, true);
    // Calls the screen directly, past the disabled buttons. A second decision would meet a request
    // no longer pending and leave a refusal as the last message.
    p->valider(p->demandes()[0]);
    attendre();
    EXPECT_EQ(message(), "Demande DEST-BR-d1 validée");
    EXPECT_EQ(statut("d1"), StatutDemande::demandeDestockageValidee);
    EXPECT_TRUE(p->demandes().empty()) << "a silent reload follows";
    EXPECT_FALSE(p->enCours("d1"));
}

TEST_F(DestockagePage, RefusalsShowTheServicesMessageAndChangeNothing) {
    demande("d1");
    demande("d2");
    auto* p = page();
    ASSERT_EQ(p->demandes().size(), 2u);
    // Copies, found by id: the load order is not assumed, and a reload replaces the vector behind
    // demandes().
    const MouvementStock d1 = p->demandes()[0].id == "d1" ? p->demandes()[0] : p->demandes()[1];
    const MouvementStock d2 = p->demandes()[0].id == "d2" ? p->demandes()[0] : p->demandes()[1];

    // Decided meanwhile on another machine: the service's test on the stored request stops it.
    StockService autre(*service, *expressions, *session, [this] { return magasinier; });
    autre.validerDemandeDestockage("d1", "mag", "Kofi");
    // The copy still says pending while the database already holds the approval.
    p->valider(d1);
    attendre();
    EXPECT_EQ(message(), "Validation impossible: La demande n'est pas en attente de validation");

    // d2 is still pending, so only the missing permission can refuse it.
    magasinier.isAdmin = false;
    p->valider(d2);
    attendre();
    EXPECT_EQ(message(), QString("Validation impossible: ") + kStockPermissionRefusee);
    EXPECT_EQ(statut("d2"), StatutDemande::demandeDestockageEnAttente);

    users->logout();
    p->valider(d2);
    // Read without attendre(): a missing user is reported within the call. No dialog handler is
    // set for rejeter() either, as none should open.
    EXPECT_EQ(message(), "Aucun utilisateur connecté");
    p->rejeter(d2);
    EXPECT_EQ(message(), "Aucun utilisateur connecté");
    // Gives any decision started by mistake time to land before the status is read.
    attendre();
    EXPECT_EQ(statut("d2"), StatutDemande::demandeDestockageEnAttente);
}

TEST_F(DestockagePage, RejectionAsksAReasonNoneWhenEmptyAndCancelsTheSale) {
    demande("d1");
    auto* p = page();
    // The handler must be in place before the click that opens the dialog.
    quandModal([](QWidget* d) { QTest::mouseClick(d->findChild<QPushButton*>("destockageRejectCancel"), Qt::LeftButton); });
    cliquerCarte(p, false);
    attendre();
    EXPECT_EQ(statut("d1"), StatutDemande::demandeDestockageEnAttente) << "Annuler rejects nothing";

    quandModal([](QWidget* d) {
        d->findChild<QPlainTextEdit*>("destockageRejectReason")->setPlainText("   ");
        QTest::mouseClick(d->findChild<QPushButton*>("destockageRejectOk"), Qt::LeftButton);
    });
    cliquerCarte(p, false);
    attendre();
    EXPECT_EQ(message(), "Demande DEST-BR-d1 rejetée");
    const auto m = *service->getMouvementStockById("d1");
    EXPECT_EQ(m.statut, StatutDemande::demandeDestockageRejetee);
    // Accepts an absent reason and an empty one alike.
    EXPECT_EQ(m.motifRefus.value_or(""), "") << "a blank reason is none";
    EXPECT_EQ(service->getVenteById("v_d1")->statut, ventes::StatutVente::annulee);
    EXPECT_TRUE(p->demandes().empty());
}

TEST_F(DestockagePage, Screenshot) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    demande("d1");
    demande("d2", "HU-07");
    page();
    pile->grab().save(dir + "/demandes_destockage.png");
}

}  // namespace
}  // namespace tavrin::stocks::destockage_testing
