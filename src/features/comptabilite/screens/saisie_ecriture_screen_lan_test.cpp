// The journal entry screen of a client machine against the site's LAN server
// on loopback, through a proxy that loses the answers it is told to: an entry
// pressed again after lost answers is posted once, and the user hears what
// the server kept.
#include "features/comptabilite/screens/saisie_ecriture_screen.h"

#include <QLineEdit>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>

#include "comptabilite_screens_test_fixture.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "features/comptabilite/services/comptabilite_lan_operations.h"
#include "features/users/services/user_service.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"

namespace tavrin::comptabilite::screens_testing {
namespace {

class SaisieLanTest : public ComptaScreenTest {
protected:
    void SetUp() override {
        ComptaScreenTest::SetUp();
        seed();
        registerComptabiliteLanOperations(LanOperationRegistry::instance());
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        proxy = std::make_unique<tavrin::testing::LanLossyProxy>(server->port());
        poste = std::make_unique<tavrin::testing::LanClientMachineInTempDir<>>(proxy->url(), server->localCredential());
        ASSERT_TRUE(poste->connected);
        posteCompta = std::make_unique<ComptabiliteService>(poste->db);
        posteUsers = std::make_unique<users::UserService>(users::UserService::Options{.database = &poste->db});
        posteUsers->setCurrentUser(users::User{.id = "u_awa", .firstName = "Awa", .lastName = "Diallo"});
    }
    void closeScreens() override {
        screen.reset();
        posteUsers.reset();
        posteCompta.reset();
        poste.reset();
        proxy.reset();
        server.reset();
    }
    // A fresh entry screen on the client machine, keyed as a rent of amount.
    void saisir(const QString& montant) {
        screen = std::make_unique<SaisieEcritureScreen>(SaisieEcritureServices{
            .compta = posteCompta.get(), .users = posteUsers.get(), .refreshCounter = &refresh});
        screen->resize(1280, 800);
        screen->show();
        settle();
        screen->findChild<QLineEdit*>("libelleInput")->setText("Loyer de mars");
        screen->setCompte(0, index("615000"));
        screen->setLibelle(0, "Loyer");
        screen->setCompte(1, index("512000"));
        screen->setLibelle(1, "Banque");
        montants(montant);
    }
    void montants(const QString& montant) {
        screen->setDebitText(0, montant);
        screen->setCreditText(1, montant);
    }
    int index(const std::string& numero) const {
        for (std::size_t k = 0; k < screen->comptes().size(); ++k)
            if (screen->comptes()[k].numero == numero) return static_cast<int>(k);
        return -1;
    }
    // The first press with every answer lost: the server posts it.
    void presserPerdu() {
        proxy->loseAnswers({1, 2, 3}, std::string("_operation/") + kOpEnregistrerEcriture);
        screen->save(true);
        settle();
        EXPECT_GE(proxy->lostSoFar(), 1);
        EXPECT_TRUE(barre().startsWith("Erreur")) << barre().toStdString();
        proxy->loseAnswers({});
        // The user presses again a while later.
        clock->advance(std::chrono::minutes(2));
    }
    std::vector<Ecriture> manuelles() {
        auto all = ecritures();
        std::erase_if(all, [](const Ecriture& e) { return e.createdBy != "u_awa"; });
        return all;
    }
    QString barre() const { return MessageBar::of(screen.get())->text(); }

    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<tavrin::testing::LanLossyProxy> proxy;
    std::unique_ptr<tavrin::testing::LanClientMachineInTempDir<>> poste;
    std::unique_ptr<ComptabiliteService> posteCompta;
    std::unique_ptr<users::UserService> posteUsers;
    std::unique_ptr<SaisieEcritureScreen> screen;
};

// Pressed again as it was: the same entry is sent, met as posted, and the
// user is told it is validated.
TEST_F(SaisieLanTest, AnEntryPressedAgainUnchangedAfterLostAnswersIsPostedOnceAndSaysSo) {
    saisir("500");
    presserPerdu();
    ASSERT_EQ(manuelles().size(), 1u) << "the server posted the first press";
    screen->save(true);
    settle();
    EXPECT_EQ(barre().toStdString(), "Écriture validée avec succès");
    ASSERT_EQ(manuelles().size(), 1u);
    EXPECT_EQ(lignes(manuelles()[0]), (std::vector<std::string>{"615000:500:0", "512000:0:500"}));
}

// Pressed again with corrected amounts: the entry stands as first posted, the
// user is told the correction was not applied, and a press after that is a
// new entry.
TEST_F(SaisieLanTest, AnEntryCorrectedAfterLostAnswersStandsAsFirstPostedAndSaysSo) {
    saisir("500");
    presserPerdu();
    montants("600");
    screen->save(true);
    settle();
    EXPECT_EQ(barre().toStdString(), LanOperationAppliedOtherwise::kReason);
    ASSERT_EQ(manuelles().size(), 1u);
    EXPECT_EQ(lignes(manuelles()[0]), (std::vector<std::string>{"615000:500:0", "512000:0:500"}));

    screen->save(true);
    settle();
    EXPECT_EQ(barre().toStdString(), "Écriture validée avec succès");
    EXPECT_EQ(manuelles().size(), 2u) << "the press after is an entry of its own";
}

}  // namespace
}  // namespace tavrin::comptabilite::screens_testing
