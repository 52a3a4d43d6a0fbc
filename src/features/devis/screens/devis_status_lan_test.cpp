// A quote's status changes and deletion pressed on two client machines,
// driven offscreen over the real data repository and the site's real LAN
// server on loopback (through a proxy that loses the answers it is told to):
// the server machine's stored quote decides, whatever a sheet still shows.
#include <QDialog>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/services/lan_operations.h"
#include "features/devis/screens/devis_detail_screen.h"
#include "features/devis/screens/devis_list_screen.h"
#include "features/devis/screens/facturation_lan_screens_fixture.h"
#include "features/devis/services/devis_service.h"
#include "features/facturation/services/facturation_lan_operations.h"
#include "server_journal_since.h"

namespace tavrin::devis {
namespace {

users::User dslSigne(const std::string& qui) {
    return users::User{.id = "u_" + qui, .username = qui, .firstName = qui, .lastName = "Poste", .isAdmin = true};
}

class DevisStatusLanTest : public facturation::testing::FacturationLanScreensTest {
protected:
    static void SetUpTestSuite() {
        facturation::registerFacturationLanOperations(LanOperationRegistry::instance());
        registerDevisLanOperations(LanOperationRegistry::instance());
    }
    void SetUp() override {
        FacturationLanScreensTest::SetUp();
        posteA = &rejoindre(dslSigne("awa"));
        posteB = &rejoindre(dslSigne("binta"));
    }
    void dslDevis(const std::string& id, StatutDevis statut) {
        service->addDevis(Devis{.id = id, .numero = "DEV-" + id, .clientId = "cli_awa", .clientNom = "Awa Traoré",
                                .dateDevis = maintenant(), .dateValidite = maintenant() + std::chrono::hours(24 * 30),
                                .dureeValidite = 30,
                                .lignes = {LigneDevis{.id = "l", .description = "Pose", .quantite = 1,
                                                      .prixUnitaireHT = 500}},
                                .statut = statut, .createdAt = maintenant(), .updatedAt = maintenant()});
    }
    DevisDetailScreen* dslOuvrir(facturation::testing::FacturationPosteLan& poste, const std::string& id) {
        return montrer(new DevisDetailScreen(id, poste.ecransDevis()));
    }
    static void dslPresser(DevisDetailScreen* s, const char* bouton) {
        auto* b = s->findChild<QPushButton*>(bouton);
        ASSERT_NE(b, nullptr) << bouton;
        b->click();
        settleLan();
    }
    // Types the reason in the refusal dialog once it shows, and confirms it.
    static void dslRefusQuandOuvert(const QString& raison) {
        quandDialogue("refuserDevisDialog", [raison](QDialog* d) {
            d->findChild<QPlainTextEdit*>("raisonField")->setPlainText(raison);
            d->findChild<QPushButton*>("ouiButton")->click();
        });
    }
    Devis stocke(const std::string& id) { return *service->getDevisById(id); }
    // Confirms the deletion of the card d from the list.
    static void dslSupprimer(DevisListScreen* liste, const Devis& d) {
        quandDialogue("supprimerDialog", [](QDialog* dlg) { dlg->findChild<QPushButton*>("ouiButton")->click(); });
        liste->confirmDelete(d);
        settleLan();
    }
    static int dslLignesJournal(facturation::testing::FacturationPosteLan& poste) {
        QFile f(QString::fromStdString(poste.journal.file().string()));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        return static_cast<int>(QString::fromUtf8(f.readAll()).count("\"collection\""));
    }

    facturation::testing::FacturationPosteLan* posteA = nullptr;
    facturation::testing::FacturationPosteLan* posteB = nullptr;
};

TEST_F(DevisStatusLanTest, AQuoteRefusedOnOneMachineIsNotAcceptedFromTheOthersStaleSheet) {
    dslDevis("dev_r", StatutDevis::envoye);
    auto* perime = dslOuvrir(*posteB, "dev_r");
    ASSERT_EQ(perime->devis()->statut, StatutDevis::envoye);

    auto* feuille = dslOuvrir(*posteA, "dev_r");
    dslRefusQuandOuvert("Trop cher");
    dslPresser(feuille, "refuserButton");
    EXPECT_EQ(messageLan(feuille), QString::fromUtf8("Devis marqué comme refusé"));
    ASSERT_EQ(stocke("dev_r").statut, StatutDevis::refuse);

    // The other sheet still offers "Marquer comme accepté" on its copy.
    ASSERT_EQ(perime->devis()->statut, StatutDevis::envoye);
    dslPresser(perime, "accepterButton");
    EXPECT_EQ(messageLan(perime), QString::fromUtf8("Erreur: Ce devis a été refusé entre-temps : seul un devis "
                                                    "envoyé peut être accepté"));
    EXPECT_EQ(stocke("dev_r").statut, StatutDevis::refuse);
    EXPECT_EQ(stocke("dev_r").raisonRefus, std::optional<std::string>("Trop cher"));

    // Nor sent again, nor refused a second time with another reason.
    dslDevis("dev_b", StatutDevis::brouillon);
    auto* brouillon = dslOuvrir(*posteB, "dev_b");
    tavrin::testing::offGuiThread([&] { return posteA->devis.envoyerDevis("dev_b"); });
    dslPresser(brouillon, "envoyerButton");
    EXPECT_EQ(messageLan(brouillon),
              QString::fromUtf8("Erreur: Ce devis a été envoyé entre-temps : il ne peut plus être envoyé"));
    dslRefusQuandOuvert("Autre raison");
    dslPresser(perime, "refuserButton");
    EXPECT_EQ(messageLan(perime), QString::fromUtf8("Erreur: Ce devis a été refusé entre-temps : seul un devis "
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
    EXPECT_TRUE(messageLan(acceptation).startsWith("Erreur: ")) << messageLan(acceptation).toStdString();
    EXPECT_EQ(stocke("dev_a").statut, StatutDevis::accepte);
    proxy->loseAnswers({});
    // The sheet still shows the quote as sent: the press is the same action.
    dslPresser(acceptation, "accepterButton");
    EXPECT_EQ(messageLan(acceptation), QString::fromUtf8("Devis marqué comme accepté"));
    EXPECT_EQ(stocke("dev_a").statut, StatutDevis::accepte);

    // A refusal whose reason was corrected before pressing again: the first
    // reason is the one stored, the user is told so, and the sheet reloads
    // the quote as refused.
    auto* refus = dslOuvrir(*posteB, "dev_r");
    proxy->loseAnswers({1, 2, 3}, "_operation");
    dslRefusQuandOuvert("Trop chre");
    dslPresser(refus, "refuserButton");
    EXPECT_EQ(stocke("dev_r").statut, StatutDevis::refuse);
    proxy->loseAnswers({});
    dslRefusQuandOuvert("Trop cher");
    dslPresser(refus, "refuserButton");
    EXPECT_EQ(messageLan(refus), QString("Erreur: ") + QString::fromUtf8(LanOperationAppliedOtherwise::kReason));
    EXPECT_EQ(stocke("dev_r").raisonRefus, std::optional<std::string>("Trop chre")) << "applied once, as first sent";
    settleLan();
    const auto* bouton = refus->findChild<QPushButton*>("refuserButton");
    EXPECT_TRUE(!bouton || !bouton->isVisibleTo(refus)) << "the sheet shows the stored refusal";
}

TEST_F(DevisStatusLanTest, AQuoteDeletionAppliesOnceAfterLostAnswersAndOneDeletedMeanwhileIsRefused) {
    dslDevis("dev_p", StatutDevis::brouillon);
    dslDevis("dev_q", StatutDevis::envoye);
    auto* liste = montrer(new DevisListScreen(posteB->ecransDevis()));
    const Devis p = stocke("dev_p"), q = stocke("dev_q");
    const tavrin::testing::ServerJournalSince journalServeur;

    proxy->loseAnswers({1, 2, 3}, "_operation");
    dslSupprimer(liste, p);
    EXPECT_GE(proxy->lostSoFar(), 1);
    EXPECT_TRUE(messageLan(liste).startsWith("Erreur: ")) << messageLan(liste).toStdString();
    EXPECT_FALSE(service->getDevisById("dev_p"));
    // The server journalled the deletion it made, even though its answer
    // never came back.
    EXPECT_EQ(journalServeur.count("dev_p"), 1u);
    proxy->loseAnswers({});
    // The card the user still sees: the same deletion, answered as it went.
    dslSupprimer(liste, p);
    EXPECT_EQ(messageLan(liste), QString::fromUtf8("Devis supprimé"));
    EXPECT_EQ(journalServeur.count("dev_p"), 1u) << "journalled once";
    EXPECT_EQ(dslLignesJournal(*posteB), 0) << "nothing in the client machine's own journal";

    // Deleted on the other machine since the list was read: no second deletion told.
    tavrin::testing::offGuiThread([&] { posteA->devis.deleteDevis("dev_q"); });
    const std::size_t journalQ = journalServeur.count("dev_q");
    dslSupprimer(liste, q);
    EXPECT_EQ(messageLan(liste), QString::fromUtf8("Erreur: Ce devis a été supprimé entre-temps"));
    EXPECT_EQ(journalServeur.count("dev_q"), journalQ);
}

}  // namespace
}  // namespace tavrin::devis
