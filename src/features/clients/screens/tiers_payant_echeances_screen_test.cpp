/*
 * Drives the payer statement screen and its global invoice sheet against a test server, then
 * checks both the rows in the server's database and the texts the widgets show. The fixture seeds
 * one payer with four sales, and a test can add a second machine that reaches the server over the
 * LAN. An action on the screen finishes later than the call that starts it, so the tests wait with
 * clientScreensAttendre before they read a result. One rule is tried from several sides: a payer's
 * share is invoiced once, even when another machine goes first or an answer is lost.
 */
#include "off_gui_thread.h"
#include "features/clients/screens/tiers_payant_echeances_screen.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QToolButton>

#include "core/currency/app_constants.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "core/widgets/message_bar.h"
#include "features/clients/screens/client_screens_test_fixture.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_service.h"

namespace tavrin::clients {
namespace {

using testing::client_screens::clientScreensAttendre;
using testing::client_screens::ClientsPoste;
using testing::client_screens::ClientsServeur;

// A paid sale of March 2026 with one line of two items, priced so that the line adds up to total:
// 10000 gives 2 x 5000. The id is the reference with v_ in front, which is how the tests name
// sales to the invoicing. The rate may be a fraction or a percentage: 0.8 on 10000 is a share of
// 8000, and 90 on 5000 is a share of 4500.
ventes::Vente tpesVente(std::string ref, double total, double taux, int jour) {
    return ventes::Vente{.id = "v_" + ref,
                         .reference = ref,
                         .clientNom = std::string("Client ") + ref,
                         .tiersPayantId = std::string("tp1"),
                         .couvertureTiers = taux,
                         .date = DateTime::local(2026, 3, jour, 10),
                         .lignes = {ventes::LigneVente{.articleId = "a1", .articleCode = "ART", .articleNom = "Lunettes",
                                                       .quantite = 2, .prixUnitaireHT = total / 2}},
                         .statut = ventes::StatutVente::payee};
}

// Searches the application's top-level windows, since a dialog is a window of its own even when it
// has a parent. The visibility test leaves out a sheet that was closed but not yet destroyed, so
// null means that no sheet is open.
QDialog* tpesSheet() {
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(top); d && d->objectName() == "factureGlobaleSheet" && d->isVisible()) return d;
    return nullptr;
}

class TiersPayantEcheancesTest : public ::testing::Test {
protected:
    // The registry is one shared instance, so the operations are registered once for the suite,
    // before a test sends one over the LAN.
    static void SetUpTestSuite() { registerTiersPayantLanOperations(LanOperationRegistry::instance()); }
    void SetUp() override {
        // The tests compare formatted amounts, so currency settings must not carry over from an
        // earlier test.
        AppConstants::resetToDefaults();
        poste = std::make_unique<ClientsPoste>(serveur, true, serveur.url());
        ASSERT_TRUE(poste->connected);
        serveur.db.addTiersPayant(tp);
        // Shares 8 000, 4 500 and 2 000; the last sale has no rate and owes nothing.
        for (const auto& v : {tpesVente("V-1", 10000, 0.8, 1), tpesVente("V-2", 5000, 90, 2), tpesVente("V-3", 4000, 0.5, 3),
                              tpesVente("V-4", 3000, 0, 4)})
            serveur.db.addVente(v);
    }
    // The screen goes first because it was built on the services of poste. The wait in between
    // lets work that the screen had started finish while those services still exist.
    void TearDown() override {
        screen.reset();
        clientScreensAttendre();
        poste.reset();
    }
    // Called once a test has its data in place, as the statement is read on opening. The window
    // must really be shown: isVisible is false for a child of a hidden window, and the invoice
    // button is checked that way.
    TiersPayantEcheancesScreen& ouvrir() {
        screen = std::make_unique<TiersPayantEcheancesScreen>(tp, poste->services(), &facturation);
        screen->resize(1280, 800);
        screen->show();
        clientScreensAttendre();
        return *screen;
    }
    QString texte(const char* name) { return screen->findChild<QLabel*>(name)->text(); }

    TiersPayant tp{.id = "tp1", .nom = "Mutuelle Santé Plus", .email = std::string("contact@msp.cm"), .couvertureDefaut = 0.8,
                   .typeOrganisme = "Mutuelle"};
    // Declared before the services built on its database, so it is destroyed after them. The
    // screen is declared last because it uses the others.
    ClientsServeur serveur;
    std::unique_ptr<ClientsPoste> poste;
    comptabilite::ComptabiliteService compta{serveur.db};
    facturation::FacturationService facturation{{.database = &serveur.db, .compta = &compta}};
    std::unique_ptr<TiersPayantEcheancesScreen> screen;
};

// Follows one invoice from the sheet to the reread statement. Three shares are offered, 8000 +
// 4500 + 2000 = 14500, and that figure must come back as the selection's total, the invoice's
// total and the statement's invoiced amount.
TEST_F(TiersPayantEcheancesTest, TheGlobalInvoiceGoesThroughTheInvoicingAndMarksTheSales) {
    auto& s = ouvrir();
    EXPECT_EQ(texte("countText"), "4 ventes");
    EXPECT_EQ(texte("totalAFacturer"), QString::fromStdString(AppConstants::formatCurrency(14500)));
    EXPECT_TRUE(s.findChild<QPushButton*>("factureGlobaleBtn")->isVisible());

    s.showFactureGlobaleSheet();
    auto* sheet = qobject_cast<FactureGlobaleSheet*>(tpesSheet());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->selected().size(), 3u) << "the sale owing nothing is not offered";
    EXPECT_DOUBLE_EQ(sheet->totalSelectionne(), 14500);
    EXPECT_EQ(sheet->findChild<QLabel*>("totalLabel")->text(), "Total (3 lignes)");
    EXPECT_EQ(sheet->findChild<QPushButton*>("toggleAll")->text(), "Tout deselectionner");
    // One box off leaves two of three selected, so the button offers to select the rest. The three
    // toggleAll calls then go from two to three, from three to none, and from none back to three,
    // which is the selection the invoice is made from.
    sheet->findChildren<QCheckBox*>("offerCheck").first()->setChecked(false);
    EXPECT_EQ(sheet->findChild<QPushButton*>("toggleAll")->text(), "Tout selectionner");
    sheet->toggleAll();
    sheet->toggleAll();
    EXPECT_FALSE(sheet->findChild<QPushButton*>("createBtn")->isEnabled()) << "nothing selected";
    sheet->toggleAll();
    // The refused days lie just outside the range, yesterday and day 731.
    EXPECT_FALSE(sheet->pickDate(QDate::currentDate().addDays(-1)));
    EXPECT_FALSE(sheet->pickDate(QDate::currentDate().addDays(731)));
    EXPECT_TRUE(sheet->pickDate(QDate::currentDate().addDays(60)));

    poste->users->logout();  // nobody signed in: "Systeme"
    sheet->findChild<QPushButton*>("createBtn")->click();
    clientScreensAttendre();
    EXPECT_FALSE(tpesSheet()) << "confirming closed the sheet";

    const auto factures = serveur.db.getAllFactures();
    ASSERT_EQ(factures.size(), 1u);
    const auto& f = factures[0];
    EXPECT_TRUE(f.id.starts_with("fac_tp_"));
    EXPECT_EQ(f.numero, "FAC-" + std::to_string(MongoSyncService::now().toUtc().year()) + "-00001");
    EXPECT_EQ(f.statut, facturation::StatutFacture::envoyee);
    EXPECT_EQ(f.clientId, "tp1");
    EXPECT_EQ(f.clientEmail, "contact@msp.cm");
    // The payer has an e-mail but no telephone, and the missing one stays unset on the invoice.
    EXPECT_FALSE(f.clientTelephone);
    EXPECT_EQ(f.notes, "Facture globale tiers payant — 3 ventes");
    // The sales are dated 1, 2 and 3 March, and the note lists them from the latest to the
    // earliest.
    EXPECT_EQ(f.notesInternes, "Ventes couvertes : V-3, V-2, V-1");
    EXPECT_EQ(f.createdBy, "");
    EXPECT_EQ(f.createdByName, "Systeme");
    EXPECT_NEAR(f.totalTTC(), 14500, 1e-6);
    EXPECT_EQ(serveur.db.countEcritures(), 0) << "the sales already posted the payer's share";
    EXPECT_THROW(facturation.validerFacture(f.id, "u1", "Awa"), std::runtime_error) << "nothing to validate";

    // The statement read itself again.
    EXPECT_EQ(s.etat().facturesGlobales().size(), 1u);
    // Three shares are now invoiced and the fourth sale owes nothing, so no sale is left to offer.
    // That is also why the invoice button is gone below.
    EXPECT_TRUE(s.etat().ventesNonReglees().empty());
    EXPECT_EQ(texte("totalFacture"), QString::fromStdString(AppConstants::formatCurrency(14500)));
    EXPECT_EQ(texte("totalAFacturer"), QString::fromStdString(AppConstants::formatCurrency(0)));
    EXPECT_EQ(s.findChild<QLabel*>("factureBadge")->text(), "En attente");
    EXPECT_FALSE(s.findChild<QPushButton*>("factureGlobaleBtn")->isVisible());
    EXPECT_EQ(MessageBar::of(&s)->text(), QString::fromStdString("Facture " + f.numero + " creee dans Facturation"));
}

// The sheet is opened before the other machine acts, so it still holds three sales when it is
// confirmed. What is left has to be worked out again at that moment: V-1 and V-2 are taken, and
// the second invoice covers V-3 alone.
TEST_F(TiersPayantEcheancesTest, SalesAnotherMachineInvoicedMeanwhileAreNotInvoicedAgain) {
    auto& s = ouvrir();
    s.showFactureGlobaleSheet();
    auto* sheet = qobject_cast<FactureGlobaleSheet*>(tpesSheet());
    ASSERT_TRUE(sheet);

    // A client machine on the LAN invoices the same sales first.
    ClientsPoste caisse(serveur, false, serveur.url());
    ASSERT_TRUE(caisse.connected);
    comptabilite::ComptabiliteService comptaCaisse(caisse.db);
    facturation::FacturationService fsCaisse({.database = &caisse.db, .compta = &comptaCaisse});
    // The call runs on another thread but its result is awaited here, so the client machine's
    // invoice exists before the sheet is confirmed.
    const auto premiere = tavrin::testing::offGuiThread([&] {
        return creerFactureGlobaleTiersPayant(
            caisse.db, fsCaisse, {.tiersPayantId = "tp1", .venteIds = {"v_V-1", "v_V-2"}, .dateEcheance = DateTime::now()});
    });
    ASSERT_TRUE(premiere);
    EXPECT_TRUE(premiere->numero.ends_with("-00001")) << "numbered by the server's counter";
    EXPECT_EQ(premiere->createdByName.empty(), false);

    sheet->findChild<QPushButton*>("createBtn")->click();
    clientScreensAttendre();
    const auto factures = serveur.db.getAllFactures();
    ASSERT_EQ(factures.size(), 2u) << "only what was left";
    for (const auto& f : factures)
        if (f.id != premiere->id) {
            EXPECT_EQ(f.notesInternes, "Ventes couvertes : V-3");
            EXPECT_TRUE(f.numero.ends_with("-00002"));
        }
    // Nothing left: nothing is created, and the user is told.
    EXPECT_FALSE(creerFactureGlobaleTiersPayant(serveur.db, facturation,
                                                {.tiersPayantId = "tp1", .venteIds = {"v_V-1", "v_V-3"}, .dateEcheance = DateTime::now()}));
    // Goes to the screen directly, past the sheet, with a sale that is already invoiced.
    s.creerFactureGlobale({tpesVente("V-1", 10000, 0.8, 1)}, DateTime::now());
    clientScreensAttendre();
    EXPECT_EQ(MessageBar::of(&s)->text(), "Toutes les echeances sont deja reglees.");
    EXPECT_EQ(serveur.db.getAllFactures().size(), 2u);
}

// On a client machine, every answer of the first press lost: the server made
// the invoice, and the press again meets it and says so, with no second one.
TEST_F(TiersPayantEcheancesTest, AGlobalInvoicePressedAgainAfterItsAnswersWereLostIsMadeOnce) {
    // This machine reaches the server through the proxy, which can let a request through and drop
    // the answer on its way back.
    ClientsPoste caisse(serveur, false, serveur.proxy->url());
    ASSERT_TRUE(caisse.connected);
    comptabilite::ComptabiliteService comptaCaisse(caisse.db);
    facturation::FacturationService fsCaisse({.database = &caisse.db, .compta = &comptaCaisse});
    TiersPayantEcheancesScreen s(tp, caisse.services(), &fsCaisse);
    s.resize(1280, 800);
    s.show();
    clientScreensAttendre();
    const std::vector<ventes::Vente> choisies{tpesVente("V-1", 10000, 0.8, 1), tpesVente("V-2", 5000, 90, 2)};
    // The day the sheet proposes, the same at both presses.
    const DateTime echeance = DateTime::local(2026, 3, 31);

    serveur.proxy->loseAnswers({1, 2, 3}, "creerFactureGlobaleTiersPayant");
    s.creerFactureGlobale(choisies, echeance);
    clientScreensAttendre();
    // At least one, because the test does not fix how many attempts the client makes for one
    // press.
    EXPECT_GE(serveur.proxy->lostSoFar(), 1);
    EXPECT_TRUE(MessageBar::of(&s)->text().startsWith("Erreur : ")) << MessageBar::of(&s)->text().toStdString();
    ASSERT_EQ(serveur.db.getAllFactures().size(), 1u) << "the server made the invoice";
    const std::string numero = serveur.db.getAllFactures()[0].numero;

    serveur.proxy->loseAnswers({});
    // The same sales and the same day as the first press, which never reached a success on this
    // screen. The server's existing invoice answers, and its number appears in the message.
    s.creerFactureGlobale(choisies, echeance);
    clientScreensAttendre();
    EXPECT_EQ(serveur.db.getAllFactures().size(), 1u) << "the press again is the same action";
    EXPECT_EQ(MessageBar::of(&s)->text(), QString::fromStdString("Facture " + numero + " creee dans Facturation"));

    // Once it went through, the next invoice of the payer is a new action.
    s.creerFactureGlobale({tpesVente("V-3", 4000, 0.5, 3)}, DateTime::now());
    clientScreensAttendre();
    EXPECT_EQ(serveur.db.getAllFactures().size(), 2u);
}

// V-1 has a share of 8000 with 4000 settled, so its card shows 8000 for the payer, 10000 - 8000 =
// 2000 for the client, and 8000 - 4000 = 4000 still to pay.
TEST_F(TiersPayantEcheancesTest, CardsFiltersAndAPartlyPaidInvoice) {
    // V-1 invoiced and half paid.
    const auto f = creerFactureGlobaleTiersPayant(serveur.db, facturation,
                                                  {.tiersPayantId = "tp1", .venteIds = {"v_V-1"}, .dateEcheance = DateTime::now()});
    ASSERT_TRUE(f);
    // The payment is written straight into the invoice, and the amount and the status must be set
    // together to describe a half-paid one.
    facturation::Facture paid = *f;
    paid.montantRegle = 4000;
    paid.statut = facturation::StatutFacture::partiellementPayee;
    serveur.db.updateFacture(paid);
    auto& s = ouvrir();
    const ventes::Vente* v1 = nullptr;
    for (const auto& v : s.etat().ventes())
        if (v.reference == "V-1") v1 = &v;
    ASSERT_TRUE(v1);
    const CarteVente c = carteVente(s.etat(), *v1);
    EXPECT_EQ(c.statut, "Partielle");
    EXPECT_EQ(c.partTiers, QString::fromStdString(AppConstants::formatCurrency(8000)));
    EXPECT_EQ(c.partClient, QString::fromStdString(AppConstants::formatCurrency(2000)));
    EXPECT_EQ(c.dejaRegle, QString::fromStdString(AppConstants::formatCurrency(4000)));
    EXPECT_EQ(c.resteAPayer, QString::fromStdString(AppConstants::formatCurrency(4000)));
    EXPECT_EQ(c.articles, QStringList{"Lunettes x 2"});
    EXPECT_EQ(s.findChild<QLabel*>("factureReste")->text(), "Reste : " + QString::fromStdString(AppConstants::formatCurrency(4000)));

    // Only V-1 has an invoice. The filter works on the statement already loaded, so the list's row
    // count follows without a wait.
    s.setFiltre(FiltreStat::facturees);
    EXPECT_EQ(s.ventesFiltered().size(), 1u);
    EXPECT_EQ(s.venteList()->model()->rowCount(), 1);
    s.setFiltre(FiltreStat::reglees);
    EXPECT_EQ(s.ventesFiltered().size(), 1u) << "the sale owing nothing";
    // Removing V-4 empties the settled category. The filter survives the reload, so the text shown
    // is the one for an empty category, and the PDF stays available although the list has no row.
    serveur.db.deleteVente("v_V-4");
    s.loadData();
    clientScreensAttendre();
    EXPECT_EQ(texte("emptyText"), QString::fromUtf8("Aucune échéance dans cette catégorie"));
    EXPECT_TRUE(s.findChild<QToolButton*>("pdfBtn")->isEnabled());
}

}  // namespace
}  // namespace tavrin::clients
