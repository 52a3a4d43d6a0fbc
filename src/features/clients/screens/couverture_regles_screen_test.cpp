/*
 * Drives the coverage rule list and the rule dialog against a test server, then checks both what
 * the widgets show and what the server's database holds. The fixture seeds one payer with two
 * linked clients and a third client linked elsewhere, and opens the dialog through ouvrirDialog.
 * After an action that reaches the server, the tests run clientScreensAttendre before they look at
 * the result. The dialog's stored signal fills stocke, so an empty stocke after a save means that
 * the save did not go through. Later tests add a second machine, some through a proxy that drops
 * chosen answers, to exercise retries and edits made from two places.
 */
#include "features/clients/screens/couverture_regles_screen.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "core/services/lan_operations.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/number_field.h"
#include "features/clients/screens/client_screens_test_fixture.h"
#include "features/clients/screens/couverture_regle_form_dialog.h"
#include "features/clients/services/client_directory_lan_operations.h"

namespace tavrin::clients {
namespace {

using testing::client_screens::clientScreensAttendre;
using testing::client_screens::ClientsPoste;
using testing::client_screens::ClientsServeur;

class CouvertureReglesTest : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so the tests may rely on a
    // connected machine with an administrator logged in.
    void SetUp() override {
        poste = std::make_unique<ClientsPoste>(serveur, true, serveur.url());
        ASSERT_TRUE(poste->connected);
        poste->loginAdmin();
        serveur.db.addTiersPayant(tp);
        // This id is longer than 8 characters so that the client chip has to cut it:
        // "cli-0123456789abc" must be shown as "cli-0123…".
        serveur.db.addClientModel(Client{.id = "cli-0123456789abc", .code = "CLI000001", .nom = "Zoe", .tiersPayantId = std::string("tp1")});
        serveur.db.addClientModel(Client{.id = "c2", .code = "CLI000002", .nom = "Awa", .tiersPayantId = std::string("tp1")});
        // Linked to another payer: a dialog opened for tp1 must leave this client out and list
        // two, not three.
        serveur.db.addClientModel(Client{.id = "c3", .code = "CLI000003", .nom = "Autre", .tiersPayantId = std::string("tp2")});
    }
    // The widgets use the machine's services, so they are destroyed first. The wait then runs
    // while the machine still exists, and the machine goes last.
    void TearDown() override {
        dialog.reset();
        screen.reset();
        clientScreensAttendre();
        poste.reset();
    }
    // Opens the dialog on rule r, or on a new rule when r is empty, using the services of sur or,
    // when it is null, of the fixture's machine. The new dialog replaces the previous one, so a
    // reference returned by an earlier call must not be used afterwards.
    CouvertureRegleFormDialog& ouvrirDialog(std::optional<RegleCouverture> r, ClientsPoste* sur = nullptr) {
        dialog = std::make_unique<CouvertureRegleFormDialog>(tp, std::move(r), familles, categories, std::vector<catalogue::Article>{},
                                                             (sur ? sur : poste.get())->services());
        // stocke keeps its value when another dialog is opened. A test that checks a second save
        // has to reset it first.
        QObject::connect(dialog.get(), &CouvertureRegleFormDialog::stored, [this](const RegleCouverture& r) { stocke = r; });
        dialog->show();
        clientScreensAttendre();
        return *dialog;
    }

    // Rates are held as fractions: 0.8 is what the list shows as "Repli: 80%" and what an
    // untouched client field is saved with.
    TiersPayant tp{.id = "tp1", .nom = "Mutuelle", .couvertureDefaut = 0.8, .niveauCouverture = NiveauCouverture::categorie,
                   .couvertureParClient = true};
    std::vector<catalogue::Famille> familles{catalogue::Famille{.id = "f1", .nom = "Optique"}};
    std::vector<catalogue::Categorie> categories{catalogue::Categorie{.id = "k1", .nom = "Verres"}};
    ClientsServeur serveur;
    std::unique_ptr<ClientsPoste> poste;
    std::unique_ptr<CouvertureReglesScreen> screen;
    std::unique_ptr<CouvertureRegleFormDialog> dialog;
    std::optional<RegleCouverture> stocke;
};

TEST_F(CouvertureReglesTest, TheListCountsNamesAndShowsClientRates) {
    // The rule below is stored with an empty name, so the category has to be in the database for
    // the list to find "Verres" through the id k1.
    serveur.db.addCategorie(categories[0]);
    screen = std::make_unique<CouvertureReglesScreen>(tp, poste->services());
    screen->show();
    clientScreensAttendre();
    EXPECT_EQ(screen->findChild<QLabel*>("counter")->text(), QString::fromUtf8("0 règle"));
    EXPECT_FALSE(screen->findChild<QWidget*>("emptyState")->isHidden());
    EXPECT_EQ(screen->findChild<QLabel*>("chipRepli")->text(), "Repli: 80%");

    // The default rate is given as 75 here and as 0.75 in other tests; the chip must read 75% all
    // the same.
    RegleCouverture r = RegleCouverture::nouvelle(
        {.tiersPayantId = "tp1", .niveau = NiveauCouverture::categorie, .refId = "k1", .refNom = "", .tauxDefaut = 75});
    // The false is what the "Inactif" chip reflects, and the override of 0.9 is what the client
    // chip shows as 90%.
    r = r.copyWith(false, {{"cli-0123456789abc", 0.9}});
    serveur.db.addRegleCouverture(r);
    screen->load();
    clientScreensAttendre();
    EXPECT_EQ(screen->findChild<QLabel*>("counter")->text(), QString::fromUtf8("1 règle"));
    EXPECT_EQ(screen->findChild<QLabel*>("ruleName")->text(), "Verres") << "named from the loaded category";
    QStringList chips;
    // findChildren matches the whole object name, so the client rate labels, named "clientChip",
    // are not collected here.
    for (auto* c : screen->findChildren<QLabel*>("chip")) chips << c->text();
    EXPECT_EQ(chips, (QStringList{"categorie", QString::fromUtf8("Défaut: 75%"), "Inactif"}));
    EXPECT_EQ(screen->findChild<QLabel*>("clientChip")->text(), QString::fromUtf8("cli-0123…: 90%"));

    // Deleting, once confirmed.
    screen->deleteRegle(r);
    QDialog* d = nullptr;
    // The confirmation is looked for among the visible top-level windows first, then as a child of
    // the screen, so the test does not depend on how it is parented.
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "confirmDeleteRegle" && top->isVisible()) d = qobject_cast<QDialog*>(top);
    if (!d) d = screen->findChild<QDialog*>("confirmDeleteRegle");
    ASSERT_TRUE(d);
    // The question uses the name found through the category, since the rule itself holds none.
    EXPECT_EQ(d->findChild<QLabel*>("confirmText")->text(), QString::fromUtf8("Supprimer la règle pour \"Verres\" ?"));
    d->findChild<QPushButton*>("confirmYes")->click();
    clientScreensAttendre();
    EXPECT_TRUE(serveur.db.getReglesCouverture("tp1").empty());
    EXPECT_EQ(screen->findChild<QLabel*>("counter")->text(), QString::fromUtf8("0 règle"));
}

TEST_F(CouvertureReglesTest, ANewRuleAtThePayersLevelWithItsClientRates) {
    auto& d = ouvrirDialog(std::nullopt);
    EXPECT_EQ(d.niveau(), "categorie");
    EXPECT_EQ(d.labelRef(), QString::fromUtf8("Catégorie d'articles"));
    ASSERT_EQ(d.clients().size(), 2u);
    EXPECT_EQ(d.clients()[0].nom, "Awa") << "linked clients only, by name";
    // No reference is chosen yet, so the save is refused at once and there is nothing to wait for
    // before checking the message.
    d.save();
    EXPECT_EQ(MessageBar::of(&d)->text(), QString::fromUtf8("Sélectionnez un élément à couvrir."));
    EXPECT_FALSE(stocke);

    d.chooseReference("k1");
    // The comma is read as a decimal separator: "12,5" is stored as 0.125, and the client's share
    // of 87.5 is shown rounded as 88 %.
    d.defaultRateInput()->setText("12,5");
    EXPECT_EQ(d.findChildren<QLabel*>("partClient").first()->text(), "88 %");
    // A rate the kit refuses stops the save, said at its field and on the
    // bar: "150" is no 100 %, "132.000" no 132 %, "abc" no 0 %.
    for (const char* refuse : {"150", "132.000", "1 250.000", "-3", "abc"}) {
        // The cast gives access to error() and shownMessage(), which the checks below compare with
        // the message bar.
        auto* champ = qobject_cast<NumberField*>(d.clientRateInput("c2"));
        ASSERT_TRUE(champ);
        champ->setText(refuse);
        d.save();
        clientScreensAttendre();
        EXPECT_FALSE(stocke) << refuse;
        EXPECT_FALSE(champ->error().isEmpty()) << refuse;
        EXPECT_EQ(champ->shownMessage(), champ->error()) << refuse;
        EXPECT_EQ(MessageBar::of(&d)->text(), champ->error()) << refuse;
    }
    // None of the five refused saves may have written a rule.
    EXPECT_TRUE(serveur.db.getReglesCouverture("tp1").empty());
    // The top of the range is accepted: "100" is stored as 1.0.
    d.clientRateInput("c2")->setText("100");
    d.save();
    clientScreensAttendre();
    ASSERT_TRUE(stocke) << MessageBar::of(&d)->text().toStdString();
    const auto regles = serveur.db.getReglesCouverture("tp1");
    ASSERT_EQ(regles.size(), 1u);
    EXPECT_DOUBLE_EQ(regles[0].tauxDefaut, 0.125);
    EXPECT_EQ(regles[0].refNom, "Verres");
    EXPECT_EQ(regles[0].niveau, "categorie");
    EXPECT_DOUBLE_EQ(regles[0].clientOverrides.at("c2"), 1.0);
    EXPECT_DOUBLE_EQ(regles[0].clientOverrides.at("cli-0123456789abc"), 0.8) << "an untouched client at the default it opened with";

    // Changing the level empties the reference.
    auto& again = ouvrirDialog(std::nullopt);
    // k1 identifies a category, so it would point at nothing sensible once the level is "famille";
    // the level change has to drop it.
    again.chooseReference("k1");
    again.setNiveau("famille");
    EXPECT_FALSE(again.refId());
}


// A client machine whose read of the clients is lost: the dialog lists none,
// and a save keeps the per-client rates the rule holds.
TEST_F(CouvertureReglesTest, AClientMachineWhoseClientsReadIsLostKeepsTheRulesClientRates) {
    serveur.db.addCategorie(categories[0]);
    RegleCouverture r = RegleCouverture::nouvelle(
        {.tiersPayantId = "tp1", .niveau = NiveauCouverture::categorie, .refId = "k1", .refNom = "Verres", .tauxDefaut = 0.75});
    // The stored rule holds a rate for c2, which the dialog will be unable to show because its
    // client list stays empty.
    r = r.copyWith(true, {{"c2", 0.5}});
    serveur.db.addRegleCouverture(r);
    // This machine talks to the server through the proxy, which is what makes losing answers
    // possible.
    ClientsPoste client(serveur, false, serveur.proxy->url());
    ASSERT_TRUE(client.connected);
    client.loginAdmin();
    // Set after the login and limited to the clients read, so that the rest of the opening works.
    // Ten losses leave room for the read to be repeated without success.
    serveur.proxy->loseAnswers({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, "clients.json");
    auto& d = ouvrirDialog(r, &client);
    // Answers pass again before the save, so the save itself is not what is being disturbed.
    serveur.proxy->loseAnswers({});
    d.defaultRateInput()->setText("70");
    d.save();
    clientScreensAttendre();
    const auto regles = serveur.db.getReglesCouverture("tp1");
    ASSERT_EQ(regles.size(), 1u);
    EXPECT_DOUBLE_EQ(regles[0].tauxDefaut, 0.7);
    ASSERT_TRUE(regles[0].clientOverrides.contains("c2"));
    // A save built from the empty client list alone would have erased this rate.
    EXPECT_DOUBLE_EQ(regles[0].clientOverrides.at("c2"), 0.5);
}

// The dialog on a client machine writes only the rates typed: a rate another
// machine set meanwhile for another client stays; the same client's rate set
// on both sides is refused with the stored rate, and the next press applies.
TEST_F(CouvertureReglesTest, AnEditKeepsARateSetElsewhereMeanwhileAndRefusesOneSetOnBothSides) {
    ClientsPoste client(serveur, false, serveur.url());
    ASSERT_TRUE(client.connected);
    client.loginAdmin();
    RegleCouverture r = RegleCouverture::nouvelle(
        {.tiersPayantId = "tp1", .niveau = NiveauCouverture::categorie, .refId = "k1", .refNom = "Verres", .tauxDefaut = 0.75});
    r = r.copyWith(true, {{"c2", 0.5}});
    serveur.db.addRegleCouverture(r);
    // Plays the other machine by writing to the server's database. It starts from the rule stored
    // at that moment, so it changes the one rate and keeps the others.
    auto ailleurs = [&](const std::string& clientId, double taux) {
        auto autre = serveur.db.getReglesCouverture("tp1").at(0);
        autre.clientOverrides[clientId] = taux;
        serveur.db.updateRegleCouverture(autre);
    };

    auto& d = ouvrirDialog(r, &client);
    // Written after the dialog opened, so the dialog's own copy of the rule does not hold this
    // rate.
    ailleurs("cli-0123456789abc", 0.3);
    ASSERT_TRUE(d.clientRateInput("c2"));
    d.clientRateInput("c2")->setText("90");
    d.save();
    clientScreensAttendre();
    ASSERT_TRUE(stocke) << MessageBar::of(&d)->text().toStdString();
    auto regle = serveur.db.getReglesCouverture("tp1").at(0);
    EXPECT_DOUBLE_EQ(regle.clientOverrides.at("c2"), 0.9);
    EXPECT_DOUBLE_EQ(regle.clientOverrides.at("cli-0123456789abc"), 0.3);

    stocke.reset();
    // Three values of the c2 rate meet here: 0.9 when the dialog opened, 0.2 stored meanwhile and
    // 0.6 typed.
    auto& d2 = ouvrirDialog(regle, &client);
    ailleurs("c2", 0.2);
    d2.clientRateInput("c2")->setText("60");
    d2.save();
    clientScreensAttendre();
    EXPECT_FALSE(stocke);
    EXPECT_NE(MessageBar::of(&d2)->text().toStdString().find(
                  "Ce champ a été modifié entre-temps (Taux du client c2 : 0.2)"),
              std::string::npos)
        << MessageBar::of(&d2)->text().toStdString();
    // The refused save must leave the other machine's rate in place.
    EXPECT_DOUBLE_EQ(serveur.db.getReglesCouverture("tp1").at(0).clientOverrides.at("c2"), 0.2);
    // Nothing is typed again: the 60 still in the field goes through now that the dialog has
    // reported the stored 0.2.
    d2.save();
    clientScreensAttendre();
    ASSERT_TRUE(stocke);
    regle = serveur.db.getReglesCouverture("tp1").at(0);
    EXPECT_DOUBLE_EQ(regle.clientOverrides.at("c2"), 0.6);
    EXPECT_DOUBLE_EQ(regle.clientOverrides.at("cli-0123456789abc"), 0.3);
}

// A rule made on a client machine, every answer of the first press lost:
// pressed again after a correction of the rate, the same rule, stored once
// with its first rate, which the dialog says.
TEST_F(CouvertureReglesTest, ANewRulePressedAgainAfterLostAnswersIsStoredOnce) {
    ClientsPoste client(serveur, false, serveur.proxy->url());
    ASSERT_TRUE(client.connected);
    client.loginAdmin();
    auto& d = ouvrirDialog(std::nullopt, &client);
    d.chooseReference("k1");
    d.defaultRateInput()->setText("40");
    // The answers to this one operation are lost, not the requests: the server runs the save while
    // the dialog sees a failure.
    serveur.proxy->loseAnswers({1, 2, 3}, kOpAppliquerModifications);
    d.save();
    clientScreensAttendre();
    EXPECT_FALSE(stocke);
    EXPECT_TRUE(MessageBar::of(&d)->text().startsWith("Erreur: ")) << MessageBar::of(&d)->text().toStdString();
    ASSERT_EQ(serveur.db.getReglesCouverture("tp1").size(), 1u) << "the server ran the first try";

    serveur.proxy->loseAnswers({});
    // The correction comes too late: the rule of the first press already exists with 0.4, so 0.45
    // must neither replace it nor create a second rule.
    d.defaultRateInput()->setText("45");
    d.save();
    clientScreensAttendre();
    ASSERT_TRUE(stocke) << MessageBar::of(&d)->text().toStdString();
    const auto regles = serveur.db.getReglesCouverture("tp1");
    ASSERT_EQ(regles.size(), 1u);
    EXPECT_EQ(regles[0].id, stocke->id);
    EXPECT_DOUBLE_EQ(regles[0].tauxDefaut, 0.4) << "the first press's rule answers";
    EXPECT_EQ(MessageBar::of(&d)->text(), QString("Erreur: ") + LanOperationAppliedOtherwise::kReason);

    // Deleted from the same machine: one operation the server runs.
    screen = std::make_unique<CouvertureReglesScreen>(tp, client.services());
    screen->show();
    clientScreensAttendre();
    // The empty list drops nothing; naming the operation makes counted() report how many deletions
    // passed through the proxy.
    serveur.proxy->loseAnswers({}, kOpSupprimerRegleCouverture);
    screen->deleteRegle(regles[0]);
    QDialog* confirmation = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->objectName() == "confirmDeleteRegle" && top->isVisible()) confirmation = qobject_cast<QDialog*>(top);
    ASSERT_TRUE(confirmation);
    confirmation->findChild<QPushButton*>("confirmYes")->click();
    clientScreensAttendre();
    EXPECT_EQ(serveur.proxy->counted(), 1);
    EXPECT_TRUE(serveur.db.getReglesCouverture("tp1").empty());
    // The screen uses the services of the local client machine, which is destroyed at the end of
    // this test, before TearDown runs.
    screen.reset();
}

}  // namespace
}  // namespace tavrin::clients
