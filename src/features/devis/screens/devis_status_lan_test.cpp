// A quote's status changes pressed on the sheets of two client machines,
// driven offscreen over the real data repository and the site's real LAN
// server on loopback (through a proxy that loses the answers it is told to):
// the server machine's stored quote decides, whatever a sheet still shows.
#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/services/embedded_couch_server_native.h"
#include "core/services/journal_operation_service.h"
#include "core/services/lan_operations.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_load.h"
#include "features/devis/screens/devis_detail_screen.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/services/facturation_lan_operations.h"
#include "features/facturation/services/facturation_service_fixture.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"

namespace tavrin::devis {
namespace {

struct DslPoste : tavrin::testing::LanClientMachineInTempDir<> {
    DslPoste(const std::string& url, const std::pair<std::string, std::string>& credential, const std::string& qui)
        : LanClientMachineInTempDir(url, credential) {
        users.setCurrentUser(users::User{.id = "u_" + qui, .username = qui, .firstName = qui, .lastName = "Poste",
                                         .isAdmin = true});
    }
    comptabilite::ComptabiliteService compta{db};
    users::UserService users{users::UserService::Options{.database = &db}};
    facturation::FacturationService fs{
        facturation::FacturationService::Options{.database = &db, .compta = &compta, .users = &users}};
    DevisService devis{DevisService::Options{.database = &db, .facturation = &fs}};
    JournalOperationService journal{dir.file("journal_operations.json")};
    PostedValueNotifier<int> refresh{0};
    DevisScreenServices ecrans() {
        return {.database = &db, .devis = &devis, .facturation = &fs, .users = &users, .journal = &journal,
                .refreshCounter = &refresh};
    }
};

class DevisStatusLanTest : public facturation::testing::FacturationServiceTest {
protected:
    static void SetUpTestSuite() {
        facturation::registerFacturationLanOperations(LanOperationRegistry::instance());
        registerDevisLanOperations(LanOperationRegistry::instance());
    }
    void SetUp() override {
        FacturationServiceTest::SetUp();
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        proxy = std::make_unique<tavrin::testing::LanLossyProxy>(server->port());
        posteA = std::make_unique<DslPoste>(proxy->url(), server->localCredential(), "awa");
        posteB = std::make_unique<DslPoste>(proxy->url(), server->localCredential(), "binta");
        ASSERT_TRUE(posteA->connected && posteB->connected);
        window.resize(1280, 800);
    }
    void TearDown() override {
        window.close();
        dslSettle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        posteA.reset();
        posteB.reset();
        proxy.reset();
        server.reset();
        FacturationServiceTest::TearDown();
    }
    void dslDevis(const std::string& id, StatutDevis statut) {
        service->addDevis(Devis{.id = id, .numero = "DEV-" + id, .clientId = "cli_awa", .clientNom = "Awa Traoré",
                                .dateDevis = maintenant(), .dateValidite = maintenant() + std::chrono::hours(24 * 30),
                                .dureeValidite = 30,
                                .lignes = {LigneDevis{.id = "l", .description = "Pose", .quantite = 1,
                                                      .prixUnitaireHT = 500}},
                                .statut = statut, .createdAt = maintenant(), .updatedAt = maintenant()});
    }
    DevisDetailScreen* dslOuvrir(DslPoste& poste, const std::string& id) {
        auto* s = new DevisDetailScreen(id, poste.ecrans(), &window);
        s->resize(window.size());
        window.show();
        s->show();
        dslSettle();
        return s;
    }
    static void dslSettle() {
        for (int i = 0; i < 3; ++i) {
            ScreenLoad::waitForTests();
            QCoreApplication::processEvents();
        }
    }
    static void dslPresser(DevisDetailScreen* s, const char* bouton) {
        auto* b = s->findChild<QPushButton*>(bouton);
        ASSERT_NE(b, nullptr) << bouton;
        b->click();
        dslSettle();
    }
    // Types the reason in the refusal dialog once it shows, and confirms it.
    static void dslRefusQuandOuvert(const QString& raison) {
        auto* timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, raison] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w);
                    d && d->isVisible() && d->objectName() == "refuserDevisDialog") {
                    timer->stop();
                    timer->deleteLater();
                    d->findChild<QPlainTextEdit*>("raisonField")->setPlainText(raison);
                    d->findChild<QPushButton*>("ouiButton")->click();
                    return;
                }
        });
        timer->start();
    }
    Devis stocke(const std::string& id) { return *service->getDevisById(id); }
    static QString dslMessage(QWidget* w) { return MessageBar::of(w)->text(); }

    QWidget window;
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<tavrin::testing::LanLossyProxy> proxy;
    std::unique_ptr<DslPoste> posteA;
    std::unique_ptr<DslPoste> posteB;
};

TEST_F(DevisStatusLanTest, AQuoteRefusedOnOneMachineIsNotAcceptedFromTheOthersStaleSheet) {
    dslDevis("dev_r", StatutDevis::envoye);
    auto* perime = dslOuvrir(*posteB, "dev_r");
    ASSERT_EQ(perime->devis()->statut, StatutDevis::envoye);

    auto* feuille = dslOuvrir(*posteA, "dev_r");
    dslRefusQuandOuvert("Trop cher");
    dslPresser(feuille, "refuserButton");
    EXPECT_EQ(dslMessage(feuille), QString::fromUtf8("Devis marqué comme refusé"));
    ASSERT_EQ(stocke("dev_r").statut, StatutDevis::refuse);

    // The other sheet still offers "Marquer comme accepté" on its copy.
    ASSERT_EQ(perime->devis()->statut, StatutDevis::envoye);
    dslPresser(perime, "accepterButton");
    EXPECT_EQ(dslMessage(perime), QString::fromUtf8("Erreur: Ce devis a été refusé entre-temps : seul un devis "
                                                    "envoyé peut être accepté"));
    EXPECT_EQ(stocke("dev_r").statut, StatutDevis::refuse);
    EXPECT_EQ(stocke("dev_r").raisonRefus, std::optional<std::string>("Trop cher"));

    // Nor sent again, nor refused a second time with another reason.
    dslDevis("dev_b", StatutDevis::brouillon);
    auto* brouillon = dslOuvrir(*posteB, "dev_b");
    tavrin::testing::offGuiThread([&] { return posteA->devis.envoyerDevis("dev_b"); });
    dslPresser(brouillon, "envoyerButton");
    EXPECT_EQ(dslMessage(brouillon),
              QString::fromUtf8("Erreur: Ce devis a été envoyé entre-temps : il ne peut plus être envoyé"));
    dslRefusQuandOuvert("Autre raison");
    dslPresser(perime, "refuserButton");
    EXPECT_EQ(dslMessage(perime), QString::fromUtf8("Erreur: Ce devis a été refusé entre-temps : seul un devis "
                                                    "envoyé peut être refusé"));
    EXPECT_EQ(stocke("dev_r").raisonRefus, std::optional<std::string>("Trop cher"));
}

TEST_F(DevisStatusLanTest, AStatusChangeWhoseAnswersWereLostSaysItWorkedWhenPressedAgain) {
    dslDevis("dev_a", StatutDevis::envoye);
    dslDevis("dev_r", StatutDevis::envoye);
    auto* acceptation = dslOuvrir(*posteB, "dev_a");
    proxy->loseAnswers({1, 2, 3}, "_operation");
    dslPresser(acceptation, "accepterButton");
    EXPECT_GE(proxy->lostSoFar(), 1);
    EXPECT_TRUE(dslMessage(acceptation).startsWith("Erreur: ")) << dslMessage(acceptation).toStdString();
    EXPECT_EQ(stocke("dev_a").statut, StatutDevis::accepte);
    proxy->loseAnswers({});
    // The sheet still shows the quote as sent: the press is the same action.
    dslPresser(acceptation, "accepterButton");
    EXPECT_EQ(dslMessage(acceptation), QString::fromUtf8("Devis marqué comme accepté"));
    EXPECT_EQ(stocke("dev_a").statut, StatutDevis::accepte);

    // A refusal whose reason was corrected before pressing again is the same refusal.
    auto* refus = dslOuvrir(*posteB, "dev_r");
    proxy->loseAnswers({1, 2, 3}, "_operation");
    dslRefusQuandOuvert("Trop chre");
    dslPresser(refus, "refuserButton");
    EXPECT_EQ(stocke("dev_r").statut, StatutDevis::refuse);
    proxy->loseAnswers({});
    dslRefusQuandOuvert("Trop cher");
    dslPresser(refus, "refuserButton");
    EXPECT_EQ(dslMessage(refus), QString::fromUtf8("Devis marqué comme refusé"));
    EXPECT_EQ(stocke("dev_r").raisonRefus, std::optional<std::string>("Trop chre")) << "applied once, as first sent";
}

}  // namespace
}  // namespace tavrin::devis
