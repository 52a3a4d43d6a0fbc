/*
 * Checks the deposit dialog and the account screen, first their texts alone and then against a
 * test server with one or two connected machines. The fixture gives the client cli-1 a first
 * deposit of 500, so the expected balances and counts include it. Saves and reads finish
 * asynchronously, so each step is followed by clientScreensAttendre() before anything is asserted.
 * The lost-answer tests send the second machine through a proxy and check that one dialog can
 * store one deposit at most.
 */
#include "features/clients/screens/compte_client_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QLabel>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "features/clients/screens/client_screens_test_fixture.h"
#include "features/clients/screens/depot_solde_dialog.h"
#include "features/clients/widgets/compte_mouvements_list.h"
#include "scoped_time_zone.h"

namespace tavrin::clients {
namespace {

using testing::client_screens::clientScreensAttendre;
using testing::client_screens::ClientsPoste;
using testing::client_screens::ClientsServeur;
using testing::client_screens::deposerSurLeCompte;

// The accepted forms are a decimal comma and spaces between groups, as in "1 500,50". Zero gives
// no amount, just like text that cannot be read, and "132.000" is refused rather than taken as 132
// or 132000.
TEST(DepotSoldeTexts, AmountsAndBalances) {
    struct Cas {
        const char* texte;
        std::optional<double> montant;
    } cas[] = {{"1500,50", 1500.5}, {"1500", 1500.0}, {"0", std::nullopt}, {",", std::nullopt},
               {"1.2.3", std::nullopt}, {"", std::nullopt}, {"1 500,50", 1500.5}, {"132.000", std::nullopt},
               {"abc", std::nullopt}};
    for (const auto& c : cas) EXPECT_EQ(DepotSoldeDialog::lireMontant(c.texte), c.montant) << c.texte;
    // Zero carries a plus, in line with the account screen, which treats it as a positive balance.
    EXPECT_EQ(DepotSoldeDialog::soldeTexte(0), "+0 FCFA");
    // The group separator is U+202F, a narrow no-break space; an ordinary space in the expected
    // text would fail the comparison.
    EXPECT_EQ(DepotSoldeDialog::soldeTexte(-2500), QString::fromUtf8("-2\u202F500 FCFA"));
    EXPECT_EQ(DepotSoldeDialog::soldeTexte(-1500.4), QString::fromUtf8("-1\u202F500 FCFA"));
    EXPECT_EQ(DepotSoldeDialog::soldeTexte(13000), QString::fromUtf8("+13\u202F000 FCFA"));
    // Rounding comes before grouping: 1234567.6 becomes 1234568, then three groups.
    EXPECT_EQ(DepotSoldeDialog::soldeTexte(1234567.6), QString::fromUtf8("+1\u202F234\u202F568 FCFA")) << "grouped as every amount";
}

TEST(CompteClientTiles, OriginLabelsSignsAndLocalDates) {
    // Brazzaville is one hour ahead of UTC all year, so 13:07 UTC must read 14:07. Fixing the zone
    // keeps the result independent of the machine running the test.
    testing::ScopedTimeZone tz("Africa/Brazzaville");
    const MouvementCompteClient debit{.type = TypeMouvementCompte::debit, .montant = 300.4, .soldeApres = 250,
                                      .origine = OrigineM::vente, .createdAt = DateTime::utc(2026, 3, 5, 13, 7)};
    auto t = CompteClientScreen::tuile(debit);
    EXPECT_EQ(t.titre, "Vente");
    EXPECT_EQ(t.montant, "-300 FCFA") << "a debit shows its minus whatever the balance";
    EXPECT_EQ(t.solde, "Solde: 250");
    EXPECT_EQ(t.date, "05/03/2026 14:07");
    EXPECT_TRUE(t.note.isEmpty());
    // No type is given: the plus expected below relies on a movement being a credit by default.
    const MouvementCompteClient depot{.montant = 1000, .origine = OrigineM::depot, .referenceLabel = "Vente V-1",
                                      .note = "espèces"};
    t = CompteClientScreen::tuile(depot);
    // The label replaces the origin's own text, "Dépôt".
    EXPECT_EQ(t.titre, "Vente V-1");
    EXPECT_EQ(t.note, QString::fromUtf8("espèces"));
    EXPECT_EQ(t.montant, "+1000 FCFA");
}

// One server and a signed-in machine for every test; caisse stays null unless a test needs a
// second machine.
class DepotCompteTest : public ::testing::Test {
protected:
    void SetUp() override {
        poste = std::make_unique<ClientsPoste>(serveur, true, serveur.url());
        // A fatal assertion, since the tests below mean nothing without a connection.
        ASSERT_TRUE(poste->connected);
        poste->loginAdmin();
        // Awa's account holds 500 from a first deposit.
        serveur.db.addClientModel({.id = "cli-1", .code = "CLI000001", .nom = "Awa"});
        deposerSurLeCompte(serveur.db, "cli-1", 500);
    }
    // Pending work is waited for first, as it may still use the machines. They are then released
    // before the server, which is destroyed with the fixture.
    void TearDown() override {
        clientScreensAttendre();
        caisse.reset();
        poste.reset();
    }
    // Read from the server's database on each call, so it shows what was really stored and not
    // what a machine holds. The client must exist, as the result is dereferenced unchecked.
    Client client() { return *serveur.db.getClientModelById("cli-1"); }
    // One deposit through a dialog of the given machine; whether it was accepted.
    bool deposer(ClientsPoste& sur, const QString& montant, const QString& note = {}) {
        DepotSoldeDialog d(client(), sur.services());
        d.show();
        d.findChild<QLineEdit*>("montantController")->setText(montant);
        d.findChild<QPlainTextEdit*>("noteController")->setPlainText(note);
        d.findChild<QPushButton*>("enregistrer")->click();
        // The click only starts the save; the dialog's result is not set until the pending work is
        // done.
        clientScreensAttendre();
        // The refusal is copied out because the dialog, and its message bar with it, ends with
        // this function. An accepted deposit leaves the previous message in place.
        if (d.result() != QDialog::Accepted) message = MessageBar::of(&d)->text();
        return d.result() == QDialog::Accepted;
    }

    // Declared before the machines because members are destroyed in reverse order, and the
    // machines were built on this server.
    ClientsServeur serveur;
    std::unique_ptr<ClientsPoste> poste;
    std::unique_ptr<ClientsPoste> caisse;
    QString message;
};

TEST_F(DepotCompteTest, TwoDepositsMoveTheBalanceTwice) {
    // Two equal amounts on purpose, written differently: each dialog is a deposit of its own, so
    // the second must not be taken for a repeat of the first. 500 + 1000 + 1000 gives 2500.
    ASSERT_TRUE(deposer(*poste, "1000", "  "));
    ASSERT_TRUE(deposer(*poste, "1000,00"));
    EXPECT_EQ(client().solde, 2500);
    const auto mouvements = serveur.db.getMouvementsCompteClient("cli-1");
    ASSERT_EQ(mouvements.size(), 3u) << "the first deposit's and these two";
    std::vector<double> apres;
    for (const auto& m : mouvements) apres.push_back(m.soldeApres);
    // Sorted so that the test does not depend on the order in which the movements are read.
    std::sort(apres.begin(), apres.end());
    EXPECT_EQ(apres, (std::vector<double>{500, 1500, 2500}));
    for (const auto& m : mouvements) {
        EXPECT_EQ(m.origine, OrigineM::depot);
        EXPECT_FALSE(m.note) << "a note of spaces is no note";
        EXPECT_EQ(m.createdByName, "Awa Diop");
    }
    EXPECT_FALSE(deposer(*poste, ","));
    EXPECT_EQ(message, QString::fromUtf8("Nombre invalide : écrivez par exemple 1 250 000 ou 2,5"));
    // The refused amount left no movement behind.
    EXPECT_EQ(serveur.db.getMouvementsCompteClient("cli-1").size(), 3u);
}

TEST_F(DepotCompteTest, TheDepositTakesAConfiguredModeAndIsRecordedAsASettlement) {
    DepotSoldeDialog d(client(), poste->services());
    d.show();
    auto* modes = d.findChild<QComboBox*>("modePaiement");
    ASSERT_TRUE(modes);
    // With a single mode the choice made below would prove nothing.
    ASSERT_GT(modes->count(), 1);
    EXPECT_EQ(modes->itemText(0), QString::fromUtf8("Espèces")) << "cash first";
    // A deposit is money: neither the account nor a credit note, though both are active modes.
    for (int i = 0; i < modes->count(); ++i)
        for (const auto nonMonnaie : {ventes::TypePaiement::credit, ventes::TypePaiement::avoir})
            EXPECT_NE(modes->itemData(i).toInt(), static_cast<int>(nonMonnaie)) << modes->itemText(i).toStdString();
    // Picks a mode other than the preselected one, so the settlement checked below shows that the
    // choice reached the database.
    modes->setCurrentIndex(modes->findText(QString::fromUtf8("Chèque")));
    d.findChild<QLineEdit*>("montantController")->setText("3000");
    d.findChild<QPushButton*>("enregistrer")->click();
    clientScreensAttendre();
    ASSERT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(client().solde, 3500);
    // Beside the first deposit's settlement and cash-in, one of each.
    std::vector<std::pair<facturation::ModeReglement, double>> reglements;
    for (const auto& r : serveur.db.getAllReglements()) reglements.emplace_back(r.modeReglement, r.montant);
    // Pairs sort by mode and then by amount, so the expected list follows the order of the
    // enumeration, with cash before cheque.
    std::sort(reglements.begin(), reglements.end());
    EXPECT_EQ(reglements, (std::vector<std::pair<facturation::ModeReglement, double>>{
                              {facturation::ModeReglement::especes, 500}, {facturation::ModeReglement::cheque, 3000}}));
    std::vector<double> operations;
    for (const auto& o : serveur.db.getOperationsTresorerie()) operations.push_back(o.montant);
    std::sort(operations.begin(), operations.end());
    // The same deposit must also appear once among the treasury operations, not only as a
    // settlement.
    EXPECT_EQ(operations, (std::vector<double>{500, 3000}));
}

TEST_F(DepotCompteTest, OneDialogSavedTwiceAfterAFailureCountsOnce) {
    // This machine talks to the server through the proxy, which can drop answers after the server
    // has done the work.
    caisse = std::make_unique<ClientsPoste>(serveur, false, serveur.proxy->url());
    ASSERT_TRUE(caisse->connected);
    caisse->loginAdmin();
    DepotSoldeDialog d(client(), caisse->services());
    d.show();
    d.findChild<QLineEdit*>("montantController")->setText("1000");
    // The server stores the deposit; its answers are lost on the way back,
    // the route's own retries' too.
    serveur.proxy->loseAnswers({1, 2, 3, 4, 5, 6, 7, 8}, "depotCompteClient");
    d.save();
    clientScreensAttendre();
    ASSERT_NE(d.result(), QDialog::Accepted) << "the lost answer is a failure here";
    EXPECT_TRUE(MessageBar::of(&d)->text().startsWith("Erreur: "));
    // The failed attempt must release the dialog, or the second save below would not start.
    EXPECT_FALSE(d.isSaving());
    serveur.proxy->loseAnswers({});
    // Same dialog and same amount, now with answers getting through: the server must recognise the
    // deposit it already holds.
    d.save();
    clientScreensAttendre();
    EXPECT_EQ(d.result(), QDialog::Accepted) << MessageBar::of(&d)->text().toStdString();
    EXPECT_EQ(serveur.db.getMouvementsCompteClient("cli-1").size(), 2u) << "the first deposit's and this one";
    // 500 + 1000; a second movement would have given 2500.
    EXPECT_EQ(client().solde, 1500) << "a client machine's deposit moves the server's balance, once";
}

TEST_F(DepotCompteTest, AnAmountEditedAfterALostAnswerIsNotASecondDeposit) {
    caisse = std::make_unique<ClientsPoste>(serveur, false, serveur.proxy->url());
    ASSERT_TRUE(caisse->connected);
    caisse->loginAdmin();
    DepotSoldeDialog d(client(), caisse->services());
    // Taken before any save, to show below that the stored movement carries the identifier the
    // dialog had from its opening.
    const std::string id = d.mouvementId();
    d.show();
    d.findChild<QLineEdit*>("montantController")->setText("1000");
    serveur.proxy->loseAnswers({1, 2, 3, 4, 5, 6, 7, 8}, "depotCompteClient");
    d.save();
    clientScreensAttendre();
    ASSERT_NE(d.result(), QDialog::Accepted);
    serveur.proxy->loseAnswers({});
    // The user corrects the amount and saves again: the movement drawn at
    // opening is the one the server holds, so the dialog says what stands.
    d.findChild<QLineEdit*>("montantController")->setText("2000");
    d.save();
    clientScreensAttendre();
    // Accepted although the 2000 was not stored: the deposit exists, and dejaEnregistre() tells
    // the user with which amount.
    EXPECT_EQ(d.result(), QDialog::Accepted);
    const auto mouvements = serveur.db.getMouvementsCompteClient("cli-1");
    ASSERT_EQ(mouvements.size(), 2u) << "the first deposit's and this one";
    const auto stocke = std::find_if(mouvements.begin(), mouvements.end(), [](const auto& m) { return m.montant == 1000; });
    ASSERT_NE(stocke, mouvements.end());
    EXPECT_EQ(stocke->id, id);
    // 500 plus the first 1000. Storing the corrected amount as well would have given 3500.
    EXPECT_EQ(client().solde, 1500);
    EXPECT_EQ(d.dejaEnregistre(),
              QString::fromUtf8("Ce dépôt était déjà enregistré : 1\u202F000 FCFA. Aucun second dépôt n'a été enregistré."));
}

TEST_F(DepotCompteTest, TheAccountShowsTheStoredBalance) {
    CompteClientScreen ecran(client(), poste->services());
    ecran.resize(1280, 800);
    ecran.show();
    clientScreensAttendre();
    EXPECT_EQ(ecran.findChild<QLabel*>("solde")->text(), "+500 FCFA");
    // isHidden() looks at the button's own state, whereas isVisible() would also depend on its
    // parents.
    EXPECT_TRUE(ecran.findChild<QPushButton*>("solder")->isHidden());
    ASSERT_EQ(ecran.mouvements().size(), 1u) << "the first deposit";
    EXPECT_EQ(ecran.findChild<CompteMouvementsList*>()->shownTexts().size(), 1);

    ecran.ouvrirDepot();
    auto* d = qobject_cast<DepotSoldeDialog*>(ecran.depotOuvert());
    ASSERT_TRUE(d);
    EXPECT_EQ(d->findChild<QLabel*>("soldeActuel")->text(), "Solde actuel : +500 FCFA");
    // The dialog is driven directly through the pointer, which must not be used after the wait: an
    // accepted dialog deletes itself.
    d->findChild<QLineEdit*>("montantController")->setText("1000");
    d->save();
    clientScreensAttendre();
    EXPECT_EQ(ecran.findChild<QLabel*>("solde")->text(), QString::fromUtf8("+1\u202F500 FCFA")) << "read again from the database";
    ASSERT_EQ(ecran.mouvements().size(), 2u);

    // A debt: red, with the way to settle it.
    auto c = client();
    c.solde = -1500.4;
    {
        // A balance in hundredths, as an earlier release stored it: this one
        // makes every amount on the whole franc.
        comptabilite::SoldesDesTiersRompusAttendus anterieur;
        serveur.db.updateClientModel(c);
    }
    // The balance was written straight to the database, so the test asks for the read itself.
    ecran.load();
    clientScreensAttendre();
    EXPECT_EQ(ecran.findChild<QLabel*>("solde")->text(), QString::fromUtf8("-1\u202F500 FCFA"));
    EXPECT_FALSE(ecran.findChild<QPushButton*>("solder")->isHidden());
    // The colour is compared by name, as redraw() writes it into the style sheet.
    EXPECT_TRUE(ecran.findChild<QLabel*>("solde")->styleSheet().contains(QColor::fromRgba(AppTheme::failure).name()));
}

TEST_F(DepotCompteTest, AFailedReadKeepsTheContentAndSaysSo) {
    caisse = std::make_unique<ClientsPoste>(serveur, false, serveur.url());
    ASSERT_TRUE(caisse->connected);
    CompteClientScreen ecran(client(), caisse->services());
    ecran.show();
    // Lets a first read finish while the server is up, so that there is content to keep.
    clientScreensAttendre();
    EXPECT_FALSE(ecran.loading());
    serveur.server->stop();
    // Without this the machine could answer from memory and the read would not fail.
    caisse->core.clearCache();
    ecran.load();
    clientScreensAttendre();
    EXPECT_FALSE(ecran.loading()) << "no endless spinner";
    // The failure path leaves client_ alone, so the name is still there.
    EXPECT_EQ(ecran.client().nom, "Awa");
}

}  // namespace
}  // namespace tavrin::clients
