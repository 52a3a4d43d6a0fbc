/*
 * Checks the section builder of the client file and its account tab as real widgets, the tab with
 * a test server and a logged-in workstation behind it. The tab is fed through setData and read
 * back through the object names of its labels and the texts of its tiles. A deposit goes the whole
 * way: dialog, typed amount, save, stored movement, reload callback. The tests call
 * clientScreensAttendre before they read what a save or a layout leaves, and the fixture calls it
 * again before it drops the workstation.
 */
#include "features/clients/screens/client_detail_compte_tab.h"

#include <gtest/gtest.h>

#include "core/widgets/number_field.h"
#include <QScrollBar>
#include <QListView>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "features/clients/screens/client_detail_facturation_tab.h"
#include "features/clients/screens/client_detail_sections.h"
#include "features/clients/screens/client_screens_test_fixture.h"
#include "features/clients/screens/depot_solde_dialog.h"
#include "features/clients/services/solde_client.h"
#include "features/clients/widgets/compte_mouvements_list.h"

namespace tavrin::clients {
namespace {

using testing::client_screens::clientScreensAttendre;
using testing::client_screens::ClientsPoste;
using testing::client_screens::ClientsServeur;

TEST(ClientDetailSections, ActionsBesideTheTitleOrUnderItOnAPhone) {
    for (const auto device : {DeviceType::desktop, DeviceType::mobile}) {
        auto* bouton = new QPushButton("Modifier");
        std::unique_ptr<QWidget> s(
            clientDetailBuildSection({clientDetailBuildStatRow("Code", "CLI000001")}, "person", "Contact", {bouton}, device));
        EXPECT_EQ(s->findChild<QLabel*>("sectionTitre")->text(), "Contact");
        EXPECT_EQ(s->findChild<QLabel*>("statValeur")->text(), "CLI000001");
        // On a desktop the button is a direct child of the section; on a phone it sits in a
        // "sectionActions" widget of its own. Either way it belongs to the section's widget tree
        // and goes with it at the end of the turn.
        EXPECT_EQ(bouton->parentWidget() == s.get(), device != DeviceType::mobile);
        EXPECT_EQ(s->findChild<QWidget*>("sectionActions") != nullptr, device == DeviceType::mobile);
    }
    // With no actions given, the section makes no "sectionActions" holder at all, so no empty row
    // is left under the title.
    std::unique_ptr<QWidget> sans(clientDetailBuildSection({}, "person", "Vide"));
    EXPECT_FALSE(sans->findChild<QWidget*>("sectionActions"));
}

class ClientDetailCompteTest : public ::testing::Test {
protected:
    void SetUp() override {
        poste = std::make_unique<ClientsPoste>(serveur, true, serveur.url());
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with a
        // workstation that failed to connect. TearDown still runs.
        ASSERT_TRUE(poste->connected);
        poste->loginAdmin();
        serveur.db.addClientModel({.id = "cli-1", .code = "CLI000001", .nom = "Awa"});
    }
    void TearDown() override {
        // Pending work is waited for while the workstation still exists; the server, a member of
        // the fixture, outlives both steps.
        clientScreensAttendre();
        poste.reset();
    }
    ClientsServeur serveur;
    std::unique_ptr<ClientsPoste> poste;
};

TEST_F(ClientDetailCompteTest, TheBalanceComesFromTheMovementsAndADepositReloads) {
    ClientDetailCompteTab tab(poste->services());
    tab.resize(900, 700);
    tab.show();
    // The file is handed a record that says 500, and no movement.
    Client awa = *serveur.db.getClientModelById("cli-1");
    awa.solde = 500;
    tab.setData(awa, {});
    EXPECT_EQ(tab.findChild<QLabel*>("solde")->text(), "+0 FCFA") << "not the record's 500";
    EXPECT_EQ(tab.findChild<QLabel*>("soldeIcone")->property("iconName").toString(), "account_balance_wallet");
    EXPECT_TRUE(tab.findChild<QLabel*>("aucunMouvement")->isVisible());

    // Newest first, as the tab expects: the deposit of 5000 leaves 5000, then the sale of 7000
    // leaves 5000 - 7000 = -2000. The balance of the first element is therefore the one the band
    // must show.
    const std::vector<MouvementCompteClient> mouvements{
        {.type = TypeMouvementCompte::debit, .montant = 7000, .soldeApres = -2000, .origine = OrigineM::vente},
        {.type = TypeMouvementCompte::credit, .montant = 5000, .soldeApres = 5000, .origine = OrigineM::depot}};
    tab.setData(awa, mouvements);
    // The band groups thousands with a narrow no-break space (U+202F), while the tile texts
    // checked below hold plain digits. A comparison with an ordinary space would fail.
    EXPECT_EQ(tab.findChild<QLabel*>("solde")->text(), QString::fromUtf8("-2\u202F000 FCFA"));
    EXPECT_EQ(tab.findChild<QLabel*>("soldeIcone")->property("iconName").toString(), "warning");
    const auto tuiles = tab.findChild<CompteMouvementsList*>()->shownTexts();
    ASSERT_EQ(tuiles.size(), 2);
    EXPECT_TRUE(tuiles[0].contains("| -7000 FCFA | Solde: -2000")) << tuiles[0].toStdString();
    EXPECT_TRUE(tuiles[1].startsWith(QString::fromUtf8("Dépôt |"))) << "titled by its origin";
    EXPECT_FALSE(tab.findChild<QLabel*>("aucunMouvement")->isVisible());

    int reloads = 0;
    tab.setOnDeposited([&] { ++reloads; });
    tab.ouvrirDepot();
    // ouvrirDepot returns while the dialog is still open, which is what lets the test fetch it
    // here and drive it by hand.
    auto* d = qobject_cast<DepotSoldeDialog*>(tab.depotOuvert());
    ASSERT_TRUE(d);
    // The dialog says the balance the tab shows, to the franc.
    EXPECT_EQ(d->findChild<QLabel*>("soldeActuel")->text(), QString::fromUtf8("Solde actuel : -2\u202F000 FCFA"));
    EXPECT_EQ(soldeCompteClient(mouvements, 0), -2000);
    d->reject();
    clientScreensAttendre();
    EXPECT_EQ(reloads, 0) << "closed without a deposit: nothing to reload";

    tab.ouvrirDepot();
    // The dialog is looked up again, since the pointer from the first opening belongs to a dialog
    // already closed.
    d = qobject_cast<DepotSoldeDialog*>(tab.depotOuvert());
    ASSERT_TRUE(d);
    // Texts pasted or typed into the amount, as the field reads them; no
    // validator cuts a pasted "1 250 000" short.
    auto* montant = qobject_cast<NumberField*>(d->findChild<QLineEdit*>("montantController"));
    ASSERT_TRUE(montant);
    struct Saisie {
        const char* texte;
        std::optional<double> lu;
    };
    // Spaces group digits and the comma marks decimals, so "1 250,50" reads as 1250.5. A dot is
    // refused rather than guessed at: "132.000" could mean 132 or 132 000. Negative amounts and
    // words give no value either.
    for (const Saisie& c : {Saisie{"1 250 000", 1250000.0}, Saisie{"1 250,50", 1250.5}, Saisie{"2,5", 2.5},
                            Saisie{"1 250.000", std::nullopt}, Saisie{"132.000", std::nullopt}, Saisie{"-3", std::nullopt},
                            Saisie{"", std::nullopt}, Saisie{"abc", std::nullopt}}) {
        // insert adds at the cursor as a paste does, so the previous case has to be cleared first
        // or the texts would run together.
        montant->clear();
        montant->insert(QString::fromUtf8(c.texte));
        EXPECT_EQ(montant->text(), QString::fromUtf8(c.texte)) << "kept as pasted";
        EXPECT_EQ(montant->value(), c.lu) << c.texte;
        // An empty field has no value but is not required to show an error, so it is left out of
        // this check.
        if (!c.lu && *c.texte) EXPECT_FALSE(montant->error().isEmpty()) << c.texte;
    }
    montant->setText("1000");
    d->save();
    clientScreensAttendre();
    // The count was still 0 after the cancelled dialog, so 1 means this single save ran the
    // callback exactly once.
    EXPECT_EQ(reloads, 1);
    EXPECT_EQ(serveur.db.getMouvementsCompteClient("cli-1").size(), 1u);
}

// Enough movements for the list to scroll: the rows keep to the width the
// scroll bar leaves, with no sideways scroll bar.
TEST_F(ClientDetailCompteTest, ALongListScrollsDownOnly) {
    ClientDetailCompteTab tab(poste->services());
    tab.resize(1280, 800);
    tab.show();
    std::vector<MouvementCompteClient> mouvements;
    for (int i = 0; i < 30; ++i)
        mouvements.push_back({.type = TypeMouvementCompte::credit, .montant = 1000.0 * (i + 1), .soldeApres = 1000.0 * (i + 1),
                              .origine = OrigineM::depot});
    tab.setData(*serveur.db.getClientModelById("cli-1"), mouvements);
    clientScreensAttendre();
    auto* vue = tab.findChild<QListView*>("mouvements");
    ASSERT_TRUE(vue);
    EXPECT_TRUE(vue->verticalScrollBar()->isVisible());
    EXPECT_FALSE(vue->horizontalScrollBar()->isVisible());
    // Measured against the viewport, which is what remains once the vertical scroll bar has taken
    // its width; a row laid out on the full width of the list would reach under the bar.
    EXPECT_LE(vue->visualRect(vue->model()->index(0, 0)).right(), vue->viewport()->width());
}

// The hardware shop's client: an invoice of 29 400 billed on its own, 12 500
// paid on it, no account movement. The tab lists the invoice and its payment
// as the books do, and its last balance is the band's: -16 900.
TEST_F(ClientDetailCompteTest, AnInvoiceBilledOnItsOwnAndItsPaymentAreLinesOfTheAccount) {
    ClientDetailCompteTab tab(poste->services());
    tab.resize(1280, 800);
    tab.show();
    facturation::Facture f;
    f.id = "fac_1";
    f.numero = "FAC-2026-00001";
    f.clientId = "cli-1";
    f.statut = facturation::StatutFacture::partiellementPayee;
    f.dateFacture = DateTime::local(2026, 3, 2, 9);
    f.updatedAt = DateTime::local(2026, 3, 4, 9);
    // 3 x 9800 with no tax makes 29 400; the 12 500 paid below leaves 16 900 owed.
    f.lignes = {facturation::LigneFacture{.id = "l", .quantite = 3, .prixUnitaireHT = 9800, .tauxTva = 0}};
    f.montantRegle = 12500;
    const std::vector<facturation::Facture> factures{f};
    const auto lignes = clientDetailLignesFactures({}, factures);
    // The remainder and the lines come from the same invoices, and must: the band uses the first
    // and the list the second. Here the debit leaves -29 400, then the payment leaves -29 400 + 12
    // 500 = -16 900, equal to the band.
    tab.setData(*serveur.db.getClientModelById("cli-1"), {}, clientDetailResteFactures({}, factures), lignes);
    EXPECT_EQ(tab.findChild<QLabel*>("solde")->text(), QString::fromUtf8("-16\u202F900 FCFA"));
    const auto tuiles = tab.findChild<CompteMouvementsList*>()->shownTexts();
    ASSERT_EQ(tuiles.size(), 2) << "no longer an empty account";
    EXPECT_TRUE(tuiles[0].startsWith(QString::fromUtf8("Règlement facture FAC-2026-00001 |"))) << tuiles[0].toStdString();
    EXPECT_TRUE(tuiles[0].contains("| +12500 FCFA | Solde: -16900")) << tuiles[0].toStdString();
    EXPECT_TRUE(tuiles[1].startsWith("Facture FAC-2026-00001 |")) << tuiles[1].toStdString();
    EXPECT_TRUE(tuiles[1].contains("| -29400 FCFA | Solde: -29400")) << tuiles[1].toStdString();
    // A sale's own invoice, a draft or a proforma is no line of its own.
    auto brouillon = f;
    // Only the status differs from the invoice that gave two lines above, so the empty result is
    // due to the status alone.
    brouillon.statut = facturation::StatutFacture::brouillon;
    EXPECT_TRUE(clientDetailLignesFactures({}, {brouillon}).empty());
}

}  // namespace
}  // namespace tavrin::clients
