// The cash-in, cash-out and reconciliation pages driven offscreen over a
// real database file, the real invoicing service and the posting core.
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include "compte_tresorerie_ouvert.h"
#include "factures_par_leurs_routes.h"
#include "core/widgets/number_field.h"
#include "core/currency/app_constants.h"
#include "core/repository/posted_value_notifier.h"
#include "core/widgets/message_bar.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "features/facturation/services/facturation_service_fixture.h"
#include "features/tresorerie/screens/decaissement_screen.h"
#include "features/tresorerie/screens/encaissement_screen.h"
#include "features/tresorerie/screens/rapprochement_screen.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/ventes/screens/card_list.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::tresorerie {
namespace {

using facturation::CategorieFacture;
using facturation::Facture;
using facturation::Reglement;

// Adds the treasury service and two accounts to the invoicing fixture. The pages load and save in
// the background through ventes::LatestLoad, so a test waits for it before reading a result. After
// a successful save it waits twice: once for the save, once for the reload that brings the lists
// up to date.
class TresoScreensTest : public facturation::testing::FacturationServiceTest {
protected:
    // The base comes first because it supplies the services used here, and paie comes before
    // routes, which is built on it. The display constants are global, so they are reset in case an
    // earlier test changed them.
    void SetUp() override {
        FacturationServiceTest::SetUp();
        AppConstants::resetToDefaults();
        // The actor is a function, not a stored user: it reads the signed-in user when called, so
        // a change made by tsBecomeCashier is seen without rebuilding the service.
        paie = std::make_unique<TresorerieService>(
            *service, *compta,
            TresorerieDependances{.facturation = fs.get(), .acteur = [this] { return users->signedInUser(); }});
        // The bank opens with 1000, which the balance checks add to: a payment of 12 500,40
        // received there must leave 13 500,40.
        tavrin::testing::ouvrirCompteTresorerie(
            *service, *compta, CompteTresorerie{.id = "bq", .numero = "BQ-001", .nom = "Banque",
            .type = TypeCompte::banque, .soldeInitial = 1000, .soldeCourant = 1000});
        tavrin::testing::ouvrirCompteTresorerie(
            *service, *compta, CompteTresorerie{.id = "ca", .numero = "CA-001", .nom = "Caisse",
            .type = TypeCompte::caisse, .estParDefaut = true});
        // Amounts that tsFacture marks as paid go through the account ca in cash.
        routes.emplace(*service, *compta, *fs, *paie,
                       tavrin::testing::PaiementDeFacture{.compte = {.id = "ca"},
                                                          .mode = facturation::ModeReglement::especes},
                       tavrin::testing::AgentDesFactures{.id = "u_admin", .nom = "Admin"});
        window.resize(1280, 800);
    }
    // Loads still running may use the services, so they are waited for before anything is
    // released. Deferred deletions are then delivered by hand, as no event loop runs here to do
    // it. routes goes before paie, which it was built on, and the base last, as both use its
    // services.
    void TearDown() override {
        window.close();
        ventes::LatestLoad::waitForTests();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        routes.reset();
        paie.reset();
        AppConstants::resetToDefaults();
        FacturationServiceTest::TearDown();
    }
    TresoScreenServices screenServices() { return {.tresorerie = paie.get(), .users = users.get(), .refreshCounter = &refresh}; }
    // An invoice as the invoicing makes it: created, then validated with its
    // entry; regle of it paid in cash at the cash-in or the cash-out.
    Facture tsFacture(const std::string& id, double total, CategorieFacture cat = CategorieFacture::client,
                      const std::string& nom = "Awa", double regle = 0, int jour = 10) {
        // One line of quantity 1 without tax makes the invoice total equal to the amount given, so
        // the tests can compare remainders with it directly.
        fs->creerFacture(Facture{.id = id, .categorie = cat, .clientId = "c", .clientNom = nom,
                                 .dateFacture = DateTime::local(2026, 3, jour), .dateEcheance = DateTime::local(2026, 4, 1),
                                 .lignes = {facturation::LigneFacture{.id = "l", .description = "S", .quantite = 1,
                                                                      .prixUnitaireHT = total, .tauxTva = 0}},
                                 .createdAt = maintenant(), .updatedAt = maintenant()});
        // With regle at 0 the invoice stays wholly due; with regle equal to the total it is
        // settled from the start.
        return routes->validerEtPayer(id, regle);
    }
    // The window becomes the page's parent and would delete it with itself; a test that needs the
    // page gone earlier deletes it by hand. The window is shown too, because a child counts as
    // visible only when its ancestors are, and several tests check isVisible. Returns once the
    // first load has finished.
    template <class Screen>
    Screen* tsOpen(Screen* s) {
        s->setParent(&window);
        s->resize(window.size());
        window.show();
        s->show();
        ventes::LatestLoad::waitForTests();
        return s;
    }
    // A missing label gives a readable mismatch in the test's output instead of a null
    // dereference.
    static QString tsText(QWidget* w, const char* name) {
        auto* l = w->findChild<QLabel*>(name);
        return l ? l->text() : QString("(absent)");
    }
    // Replaces the signed-in user by one whose direct permissions name just these features of the
    // treasury module. The tests call it before opening a page, and open a new page after each
    // change.
    void tsBecomeCashier(std::vector<std::string> features) {
        users::User u{.id = "u_caissier", .username = "awa", .firstName = "Awa", .lastName = "Diallo"};
        u.directPermissions.set(kModuleTresorerie, std::move(features));
        users->setCurrentUser(u);
    }
    // A validated settlement no operation names, as a sale's settled at the
    // till stands until its money is reconciled: stored alone, without the
    // sale and the entries that hold its money, which the page never reads.
    void tsReglementARapprocher(double montant, const std::string& clientNom = {},
                                facturation::ModeReglement mode = facturation::ModeReglement::especes) {
        // Lives until the function returns, so it covers the addReglement call below.
        const comptabilite::SoldesDesTiersRompusAttendus sansSaVente;
        fs->addReglement(Reglement{.id = "reg_1", .numero = "REG-1", .clientNom = clientNom,
                                   .dateReglement = maintenant(), .montant = montant, .modeReglement = mode,
                                   .statut = facturation::StatutReglement::valide},
                         false);
    }
    // Counts allocations to the invoice, not settlements: one settlement with two allocations to
    // it would count as 2. A result of 1 after a double press shows that the second press paid
    // nothing.
    std::size_t tsReglementsDe(const std::string& factureId) {
        std::size_t n = 0;
        for (const auto& r : fs->getReglements())
            for (const auto& a : r.affectations)
                if (a.factureId == factureId) ++n;
        return n;
    }

    QWidget window;
    // Handed by address to each page, so all the pages of a test share one counter.
    PostedValueNotifier<int> refresh{0};
    std::unique_ptr<TresorerieService> paie;
    // Invoices validated and paid through the treasury the pages show.
    std::optional<tavrin::testing::FacturesParLeursRoutes> routes;
};

// The proposed text must pay the remainder to the hundredth even when decimals are hidden, and the
// sheet's own check must accept that text unchanged.
TEST_F(TresoScreensTest, AmountTextsAreTheExactRemainderAndTheSheetValidatesIt) {
    struct Case {
        double reste;
        bool decimales;
        const char* texte;
    };
    // With decimals hidden, 12500 loses its ",00" but 12500.40 keeps its hundredths: "12 500"
    // would leave 0,40 due, and rounding 12500.60 to "12 501" would ask for more than is owed. The
    // half hundredth 0.005 is proposed as "0,01", and validerMontant accepts that small excess.
    for (const Case& c : {Case{12500, false, "12 500"}, Case{12500, true, "12 500,00"}, Case{12500.40, false, "12 500,40"},
                          Case{12500.60, false, "12 500,60"}, Case{0.005, false, "0,01"},
                          Case{46999.97, false, "46 999,97"}}) {
        AppConstants::showDecimals = c.decimales;
        // The expected texts are typed with ordinary spaces for legibility; the real separator is
        // the narrow no-break space U+202F.
        EXPECT_EQ(tresoTexteSaisie(c.reste), QString::fromUtf8(c.texte).replace(' ', QChar(0x202F))) << c.reste;
        EXPECT_EQ(PayerSheet::validerMontant(tresoTexteSaisie(c.reste), c.reste), "") << "the proposed text reads back";
    }
    AppConstants::showDecimals = false;
    // A decimal comma is accepted even while decimals are hidden from display.
    EXPECT_EQ(PayerSheet::validerMontant("12,5", 100), "");
    EXPECT_EQ(PayerSheet::validerMontant("0", 100), "Montant invalide");
    EXPECT_EQ(PayerSheet::validerMontant("-3", 100), QString::fromUtf8("Le nombre ne peut pas être négatif"));
    EXPECT_EQ(PayerSheet::validerMontant("", 100), "Montant invalide");
    // A point followed by three digits could mark thousands or decimals, so it is refused. With
    // two digits, as in "100.02" below, it is read as a decimal point, and the text is refused
    // there for exceeding 100.
    EXPECT_TRUE(PayerSheet::validerMontant("100.005", 100).contains("ambigu")) << "never read as 100 or 100 005";
    EXPECT_EQ(PayerSheet::validerMontant("1 250 000", 2000000), "");
    EXPECT_EQ(PayerSheet::validerMontant("100.02", 100), QString::fromUtf8("Dépasse le reste à payer (") + tresoMontant(100, false) + ")");
}

TEST_F(TresoScreensTest, CashInListsUnpaidFirstAndCountsPendingWhateverTheSearch) {
    {
        // Checked before any invoice exists, for the texts and the empty state of a page without
        // data.
        auto* empty = tsOpen(new EncaissementScreen(screenServices()));
        EXPECT_EQ(tsText(empty, "headerSubtitle"), "0 facture(s) en attente");
        EXPECT_EQ(tsText(empty, "pendingStrip"), "0 facture(s) en attente de paiement");
        EXPECT_TRUE(empty->findChild<QWidget*>("facturesEmpty")->isVisible());
        delete empty;
    }
    // The dates are chosen to tell the two sort rules apart: b is the most recent, on the 20th,
    // but settled, so it must come after c of the 12th and a of the 5th. The supplier invoice f
    // must not appear at all, hence three invoices and not four.
    tsFacture("a", 1000, CategorieFacture::client, "Awa", 0, 5);
    tsFacture("b", 1000, CategorieFacture::client, "Moussa Traoré", 1000, 20);
    tsFacture("c", 1000, CategorieFacture::client, "Kofi", 0, 12);
    tsFacture("f", 1000, CategorieFacture::fournisseur);
    auto* s = tsOpen(new EncaissementScreen(screenServices()));
    ASSERT_EQ(s->factures().size(), 3u);
    EXPECT_EQ(s->factures()[0].id, "c");
    EXPECT_EQ(s->factures()[1].id, "a");
    EXPECT_EQ(s->factures()[2].id, "b");  // settled, last
    EXPECT_EQ(s->pendingCount(), 2);
    EXPECT_EQ(s->selectedCompteId(), std::optional<std::string>("ca"));  // the default account

    auto* search = s->findChild<QLineEdit*>("searchController");
    // The query is trimmed and ignores case. It leaves one invoice in the list, a settled one,
    // while the strip still counts the two unpaid ones: the count comes from all the invoices, not
    // from those shown.
    search->setText("  MOUSSA ");
    ASSERT_EQ(s->shownFactures().size(), 1u);
    EXPECT_EQ(s->shownFactures()[0].id, "b");
    EXPECT_EQ(tsText(s, "pendingStrip"), "2 facture(s) en attente de paiement");
    // A query of blanks alone filters nothing.
    search->setText("   ");
    EXPECT_EQ(s->shownFactures().size(), 3u);

    // A settled invoice shows as such, without the payment button.
    s->findChild<ventes::CardList*>("facturesList")->activate(2);
    // Row 2 of the full list is b, so the search has to be cleared before that row is activated.
    EXPECT_EQ(tsText(s, "detailTitle"), QString::fromUtf8("Facture réglée"));
    EXPECT_EQ(s->findChild<QPushButton*>("payButton"), nullptr);
    EXPECT_TRUE(s->findChild<QLabel*>("regleeBox"));
}

TEST_F(TresoScreensTest, APaymentOfTheExactRemainderSettlesTheInvoiceOnceAndKeepsItSelected) {
    // An invoice to the hundredth, on a file that shows them.
    AppConstants::showDecimals = true;
    tsFacture("x", 12500.40);
    // A second unpaid invoice, so that finding x selected shows that the id passed to the
    // constructor was followed.
    tsFacture("y", 500);
    auto* s = tsOpen(new EncaissementScreen(screenServices(), std::string("x")));
    ASSERT_TRUE(s->selectedFacture());  // the invoice asked for at creation
    EXPECT_EQ(s->selectedFacture()->id, "x");
    auto* pay = s->findChild<QPushButton*>("payButton");
    ASSERT_TRUE(pay);
    EXPECT_EQ(pay->text(), "Enregistrer un paiement");
    QTest::mouseClick(pay, Qt::LeftButton);
    PayerSheet* sheet = s->payerSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLineEdit*>("montantCtrl")->text(), QString::fromUtf8("12\u202F500,40"));
    EXPECT_EQ(sheet->findChild<QComboBox*>("compteCombo")->currentData().toString(), "ca");
    EXPECT_EQ(sheet->findChild<QComboBox*>("modeCombo")->count(), 6);  // every mode but "Avoir client"
    // The default account ca is not at index 0, so this is a real change of account. The money
    // must reach bq while the page behind the sheet keeps ca, which the last check confirms.
    sheet->findChild<QComboBox*>("compteCombo")->setCurrentIndex(0);    // the bank, in the sheet only
    // Read now because the sheet is gone after a successful payment. The stored settlement is
    // named from this id, as "reg_" followed by it, which ties the record to this sheet.
    const std::string id = sheet->idPaiement();
    // A double click sends one payment: the sheet is busy from the first.
    QTest::mouseClick(sheet->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    sheet->submit();
    EXPECT_TRUE(sheet->saving());
    sheet->reject();  // stays open while it saves
    EXPECT_TRUE(sheet->isVisible());
    // The first wait covers the save, the second the reload after which the page shows the invoice
    // as settled.
    ventes::LatestLoad::waitForTests();
    ventes::LatestLoad::waitForTests();

    EXPECT_EQ(tsReglementsDe("x"), 1u);
    EXPECT_NEAR(fs->getFactureById("x")->montantRestant(), 0, 1e-9);
    // Neither invoice was paid at creation, so the first settlement is the one the sheet made.
    EXPECT_EQ(fs->getReglements().front().id, "reg_" + id);
    EXPECT_NEAR(service->getCompteTresorerieById("bq")->soldeCourant, 1000 + 12500.40, 1e-6);
    EXPECT_FALSE(s->payerSheet());
    ASSERT_TRUE(s->selectedFacture());
    EXPECT_EQ(s->selectedFacture()->id, "x");
    EXPECT_EQ(tsText(s, "detailTitle"), QString::fromUtf8("Facture réglée"));
    EXPECT_EQ(s->selectedCompteId(), std::optional<std::string>("ca"));  // the screen's choice stays
}

TEST_F(TresoScreensTest, TheSheetRefusesWithoutAccountAndShowsTheServicesRefusal) {
    tsFacture("x", 1000);
    // One account may not receive money and the other is inactive, so none is left to offer and
    // the sheet has no account list at all.
    service->updateCompteTresorerie(service->getCompteTresorerieById("bq")->copyWith({.peutEncaisser = false}));
    service->updateCompteTresorerie(service->getCompteTresorerieById("ca")->copyWith({.estActif = false}));
    auto* s = tsOpen(new EncaissementScreen(screenServices()));
    s->selectionnerFacture(s->factures().front());
    PayerSheet* sheet = s->showPayerSheet();
    EXPECT_EQ(sheet->findChild<QComboBox*>("compteCombo"), nullptr);
    // The amount is already filled in with the remainder, so the account is the only thing
    // lacking. The refusal comes before anything is sent, which is why saving stays false.
    sheet->submit();
    EXPECT_EQ(MessageBar::of(sheet)->text(), QString::fromUtf8("Sélectionnez un compte de destination"));
    EXPECT_FALSE(sheet->saving());
    // The amount is checked as well, and its error is kept for the field rather than read from the
    // message bar.
    sheet->findChild<QLineEdit*>("montantCtrl")->setText("0");
    sheet->submit();
    EXPECT_EQ(sheet->montantError(), "Montant invalide");
    delete s;

    // The service refuses a payment above what remains (paid elsewhere meanwhile).
    service->updateCompteTresorerie(service->getCompteTresorerieById("ca")->copyWith({.estActif = true}));
    // A new page is opened so that it loads ca as active again.
    s = tsOpen(new EncaissementScreen(screenServices()));
    s->selectionnerFacture(s->factures().front());
    sheet = s->showPayerSheet();
    // The sheet was opened with 1000 due. Paying 600 directly through the service leaves 400, but
    // the sheet still proposes 1000, which agrees with the remainder it knows; it is the service
    // that finds the excess.
    paie->enregistrerEncaissement("ca", "u", "U", "x", facturation::ModeReglement::especes, 600, std::nullopt);
    sheet->submit();
    // One wait is enough, as a refused payment brings no reload that the test depends on.
    ventes::LatestLoad::waitForTests();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(MessageBar::of(sheet)->text(), QString::fromUtf8("Erreur: Le montant dépasse le reste à payer"));
    // The refused amount stays in the field for the user to correct. The single settlement counted
    // below is the direct one of 600.
    EXPECT_EQ(sheet->findChild<QLineEdit*>("montantCtrl")->text(), QString::fromUtf8("1\u202F000"));
    EXPECT_EQ(tsReglementsDe("x"), 1u);
}

TEST_F(TresoScreensTest, ButtonsFollowTheUsersRights) {
    tsFacture("x", 1000);
    tsBecomeCashier({"voir_operations"});
    auto* s = tsOpen(new EncaissementScreen(screenServices()));
    s->selectionnerFacture(s->factures().front());
    // Without the right to take payments the button is still there, but disabled; a settled
    // invoice, by contrast, has no button.
    EXPECT_FALSE(s->findChild<QPushButton*>("payButton")->isEnabled());
    delete s;
    tsBecomeCashier({"enregistrer_encaissement"});
    s = tsOpen(new EncaissementScreen(screenServices()));
    s->selectionnerFacture(s->factures().front());
    EXPECT_TRUE(s->findChild<QPushButton*>("payButton")->isEnabled());
    delete s;

    // The user still holds just the right to record cash-ins, which allows neither linking nor
    // dissociating.
    auto* r = tsOpen(new RapprochementScreen(screenServices()));
    EXPECT_FALSE(r->peutRapprocher());
    EXPECT_FALSE(r->peutDissocier());
}

TEST_F(TresoScreensTest, CashOutPaysTheExactRemainderOnceAndTheInvoiceLeavesTheList) {
    // An invoice to the hundredth, on a file that shows them.
    AppConstants::showDecimals = true;
    tsFacture("s1", 12500.40, CategorieFacture::fournisseur, "Sodeci");
    tsFacture("s2", 300, CategorieFacture::fournisseur, "Orange");
    // A client invoice, which must stay out of the supplier list: two are expected, not three.
    tsFacture("c1", 300);
    auto* s = tsOpen(new DecaissementScreen(screenServices()));
    ASSERT_EQ(s->shownFactures().size(), 2u);
    EXPECT_EQ(tsText(s, "headerSubtitle"), "2 facture(s) fournisseur en attente");
    // Unlike on the cash-in page, the strip follows the search here and falls from 2 to 1.
    s->findChild<QLineEdit*>("searchController")->setText("sodeci");
    EXPECT_EQ(tsText(s, "pendingStrip"), "1 facture(s) fournisseur en attente de paiement");
    s->findChild<QLineEdit*>("searchController")->setText(" sodeci");  // blanks are part of the query
    EXPECT_EQ(s->shownFactures().size(), 0u);
    s->findChild<QLineEdit*>("searchController")->setText("");

    // Both supplier invoices carry the same date, so the test finds s1 by its id instead of
    // relying on its position.
    s->selectionnerFacture(s->factures()[1].id == "s1" ? s->factures()[1] : s->factures()[0]);
    s->findChild<QLineEdit*>("referenceCtrl")->setText("VIR-9");
    // Selecting the same invoice again must not start a new payment: the id stays, and so does the
    // remainder proposed in the amount field.
    const std::string id = s->idPaiement();
    s->selectionnerFacture(*s->selectedFacture());  // the same invoice keeps its payment id
    EXPECT_EQ(s->idPaiement(), id);
    EXPECT_EQ(s->findChild<QLineEdit*>("montantCtrl")->text(), QString::fromUtf8("12\u202F500,40"));
    EXPECT_EQ(s->findChild<QComboBox*>("compteCombo")->currentData().toString(), "ca");
    s->findChild<QComboBox*>("compteCombo")->setCurrentIndex(0);
    QTest::mouseClick(s->findChild<QPushButton*>("enregistrerButton"), Qt::LeftButton);
    // Called directly while the click's save is still under way; the count of one settlement below
    // shows that it was ignored.
    s->enregistrerDecaissement();  // a second press while saving sends nothing
    EXPECT_TRUE(s->saving());
    ventes::LatestLoad::waitForTests();
    ventes::LatestLoad::waitForTests();

    EXPECT_EQ(tsReglementsDe("s1"), 1u);
    EXPECT_NEAR(fs->getFactureById("s1")->montantRestant(), 0, 1e-9);
    EXPECT_EQ(MessageBar::of(s)->text(), "Decaissement enregistre avec succes");
    // Once paid, s1 is no longer selected and leaves the list, unlike on the cash-in page, where a
    // settled invoice stays in view.
    EXPECT_FALSE(s->selectedFacture());
    ASSERT_EQ(s->shownFactures().size(), 1u);
    EXPECT_EQ(s->shownFactures()[0].id, "s2");
    EXPECT_TRUE(s->findChild<QWidget*>("panelEmpty")->isVisible());
}

// The amount starts at the remainder and pays what is typed: a part
// payment leaves the rest due, more than the rest is refused.
TEST_F(TresoScreensTest, CashOutPaysTheAmountTypedNotTheWholeRemainder) {
    tsFacture("s1", 160000, CategorieFacture::fournisseur, "Sodeci");
    auto* s = tsOpen(new DecaissementScreen(screenServices()));
    s->selectionnerFacture(s->factures().front());
    auto* montant = s->findChild<QLineEdit*>("montantCtrl");
    EXPECT_FALSE(montant->isReadOnly());
    // Types over the selected text key by key, so the field handles it as real input, which
    // setText would bypass. The invoice stays selected after a refusal, so the three calls act on
    // the same one.
    const auto payer = [&](const QString& texte) {
        montant->selectAll();
        QTest::keyClicks(montant, texte);
        s->enregistrerDecaissement();
        ventes::LatestLoad::waitForTests();
        ventes::LatestLoad::waitForTests();
    };
    // More than the 160 000 due: the service refuses and no settlement is stored.
    payer("200 000");
    EXPECT_EQ(MessageBar::of(s)->text(), QString::fromUtf8("Erreur: Le montant dépasse le reste à payer"));
    EXPECT_EQ(tsReglementsDe("s1"), 0u);
    // "132.000" is neither read as 132 nor as 132 000: the field says why and nothing is paid.
    payer("132.000");
    EXPECT_EQ(tsReglementsDe("s1"), 0u);
    // The field was looked up as a QLineEdit; the cast gives access to the message that
    // NumberField shows about its own text.
    EXPECT_TRUE(static_cast<NumberField*>(montant)->shownMessage().contains(QString::fromUtf8("ambigu")))
        << static_cast<NumberField*>(montant)->shownMessage().toStdString();
    // The same field accepts a valid amount after two refusals. 160 000 - 132 000,50 leaves 27
    // 999,50 due.
    payer("132 000,50");
    EXPECT_EQ(MessageBar::of(s)->text(), "Decaissement enregistre avec succes");
    EXPECT_EQ(tsReglementsDe("s1"), 1u);
    EXPECT_NEAR(fs->getFactureById("s1")->montantRestant(), 160000 - 132000.5, 1e-6);
}

TEST_F(TresoScreensTest, ReconciliationLinksShowsTheGapAndDissociates) {
    // The operation is for 10 000 and the settlement for 9 990, so that linking them shows a gap
    // of 10.
    paie->addOperation(OperationTresorerie{.id = "op1", .numero = "OPT-2026-00001", .type = TypeOperation::entree,
                                           .compteId = "bq", .compteNom = "Banque", .dateOperation = maintenant(),
                                           .montant = 10000, .libelle = "Virement client", .statut = StatutOperation::validee});
    tsReglementARapprocher(9990, "Awa", facturation::ModeReglement::virement);
    // Reconciled without its settlement: still listed, in the second tab.
    paie->addOperation(OperationTresorerie{.id = "op2", .numero = "OPT-2026-00002", .type = TypeOperation::sortie,
                                           .compteId = "ca", .compteNom = "Caisse", .dateOperation = maintenant(),
                                           .montant = 50, .libelle = "Frais", .statut = StatutOperation::validee,
                                           .estRapprochee = true});
    auto* s = tsOpen(new RapprochementScreen(screenServices()));
    ASSERT_EQ(s->operations().size(), 1u);
    ASSERT_EQ(s->reglements().size(), 1u);
    ASSERT_EQ(s->rapprochees().size(), 1u);
    EXPECT_EQ(tsText(s, "headerSubtitle"), "1 op. / 1 reg. en attente");
    auto* tabs = s->findChild<QTabWidget*>("tabs");
    EXPECT_EQ(tabs->tabText(0), "A rapprocher (1 / 1)");
    EXPECT_EQ(tabs->tabText(1), QString::fromUtf8("Rapprochés (1)"));
    // With no settlement to name, the card shows a dash in its place.
    EXPECT_TRUE(s->findChild<ventes::CardList*>("rapprocheesList")->cardText(0).contains(QString::fromUtf8("Reglement: —")));

    // A settlement alone is not enough: the button stays hidden until an operation is selected
    // too.
    s->toggleReglement(0);
    EXPECT_EQ(s->actionText(), "Selectionnez une operation et un reglement");
    EXPECT_FALSE(s->findChild<QPushButton*>("rapprocherButton")->isVisible());
    s->toggleOperation(0);
    EXPECT_EQ(s->actionText(), "Ecart de " + tresoMontant(10));
    ASSERT_TRUE(s->findChild<QPushButton*>("rapprocherButton")->isVisible());
    // A gap does not prevent the link; the dialog warns of it and leaves the decision to the user.
    QDialog* d = s->confirmerRapprochement();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->findChild<QLabel*>("warning"));
    // A reload while the dialog is open changes nothing of what it links.
    s->loadData();
    ventes::LatestLoad::waitForTests();
    QTest::mouseClick(d->findChild<QPushButton*>("confirmer"), Qt::LeftButton);
    ventes::LatestLoad::waitForTests();
    ventes::LatestLoad::waitForTests();
    EXPECT_EQ(MessageBar::of(s)->text(), "Rapprochement effectue avec succes");
    // The link is stored on the operation, which now names the settlement.
    EXPECT_EQ(paie->getOperationById("op1")->reglementId, std::optional<std::string>("reg_1"));
    EXPECT_TRUE(s->operations().empty());
    EXPECT_TRUE(s->reglements().empty());
    EXPECT_EQ(s->rapprochees().size(), 2u);

    // Both operations are dated at the moment they were created, so the row of op1 is looked up
    // instead of assumed.
    int row = s->rapprochees()[0].id == "op1" ? 0 : 1;
    QDialog* dis = s->confirmerDissociation(row);
    ASSERT_TRUE(dis);
    QTest::mouseClick(dis->findChild<QPushButton*>("confirmer"), Qt::LeftButton);
    ventes::LatestLoad::waitForTests();
    ventes::LatestLoad::waitForTests();
    EXPECT_EQ(MessageBar::of(s)->text(), "Rapprochement dissocie");
    // Dissociating puts both sides back among the pending ones, while op2 is left alone.
    EXPECT_EQ(s->operations().size(), 1u);
    EXPECT_EQ(s->reglements().size(), 1u);
}

TEST_F(TresoScreensTest, ASecondLinkOfOneSettlementIsRefusedOnScreen) {
    // Two operations of the same amount, either of which would match the one settlement exactly.
    for (const char* id : {"op1", "op2"})
        paie->addOperation(OperationTresorerie{.id = id, .numero = id, .compteId = "bq", .compteNom = "Banque",
                                               .dateOperation = maintenant(), .montant = 100, .libelle = id,
                                               .statut = StatutOperation::validee});
    tsReglementARapprocher(100);
    auto* s = tsOpen(new RapprochementScreen(screenServices()));
    s->toggleOperation(0);
    s->toggleReglement(0);
    EXPECT_EQ(s->actionText(), "Montants identiques");
    QDialog* d = s->confirmerRapprochement();
    // The dialog is already open for the selected operation. The other one takes the settlement
    // directly through the service, so the page's view is out of date when the user confirms, and
    // the service has the last word.
    const std::string other = s->selectedOperation()->id == "op1" ? "op2" : "op1";
    paie->rapprocher(other, "reg_1");  // another user was first
    QTest::mouseClick(d->findChild<QPushButton*>("confirmer"), Qt::LeftButton);
    ventes::LatestLoad::waitForTests();
    EXPECT_EQ(MessageBar::of(s)->text(), QString::fromUtf8("Erreur: Ce règlement est déjà rapproché"));
}

// Pictures to look at by eye; TAVRIN_SCREENSHOT_DIR names a folder.
TEST_F(TresoScreensTest, Screenshots) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    // The amounts vary the states shown: a has 7 500,40 left of 12 500,40, c is settled, and s2
    // has 100 000 left of 120 000. The payment of 1000 further down leaves 79 000 due on b.
    tsFacture("a", 12500.40, CategorieFacture::client, "Awa Koné", 5000, 5);
    tsFacture("b", 80000, CategorieFacture::client, "Société Ivoirienne de Négoce", 0, 12);
    tsFacture("c", 3000, CategorieFacture::client, "Kofi", 3000, 2);
    tsFacture("s1", 45000, CategorieFacture::fournisseur, "Sodeci", 0, 8);
    tsFacture("s2", 120000, CategorieFacture::fournisseur, "CIE", 20000, 3);
    paie->addOperation(OperationTresorerie{.id = "op1", .numero = paie->generateNumeroOperation(), .compteId = "bq",
                                           .compteNom = "Banque", .dateOperation = maintenant(), .montant = 10000,
                                           .libelle = "Virement reçu",
                                           .statut = StatutOperation::validee});
    tsReglementARapprocher(9990, "Awa Koné", facturation::ModeReglement::virement);
    paie->enregistrerEncaissement("ca", "u", "U", "b", facturation::ModeReglement::especes, 1000, std::nullopt);
    // Grabs the whole window and not the page passed in. The size checks fail if a page has made
    // the window grow beyond the 1280 by 800 given in SetUp.
    const auto photo = [&](QWidget* w, const QString& nom) {
        ventes::LatestLoad::waitForTests();
        QCoreApplication::processEvents();
        window.grab().save(dir + "/" + nom + ".png");
        EXPECT_LE(window.width(), 1280);
        EXPECT_LE(window.height(), 800);
        (void)w;
    };
    auto* e = tsOpen(new EncaissementScreen(screenServices(), std::string("a")));
    photo(e, "treso_encaissement");
    PayerSheet* sheet = e->showPayerSheet();
    ventes::LatestLoad::waitForTests();
    // A dialog is a window of its own and would be missing from a grab of the main one, so it is
    // pictured separately.
    sheet->grab().save(dir + "/treso_encaissement_sheet.png");
    sheet->done(0);
    // The pages share one window, so each is removed before the next is opened; otherwise it would
    // remain behind it.
    delete e;
    auto* d = tsOpen(new DecaissementScreen(screenServices()));
    d->selectionnerFacture(d->factures().front());
    photo(d, "treso_decaissement");
    delete d;
    auto* r = tsOpen(new RapprochementScreen(screenServices()));
    r->toggleOperation(0);
    r->toggleReglement(0);
    photo(r, "treso_rapprochement");
    // The second tab holds the operations already reconciled.
    r->findChild<QTabWidget*>("tabs")->setCurrentIndex(1);
    photo(r, "treso_rapprochement_faits");
}

}  // namespace
}  // namespace tavrin::tresorerie
