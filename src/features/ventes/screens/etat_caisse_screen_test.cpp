/*
 * Exercises the cash-state page and the sale detail dialog against real services: sales go through
 * the sale and till services, the page is opened on a session, and the checks read both its named
 * widgets and the stored records. The fixture opens one session with a float of 25 000 and ten
 * units of one article, and the figures expected below follow from those two amounts. The clock is
 * moved by hand, so a sale falls before or after an opening or a closing by design. Page loads
 * finish in the background, which is why settle() stands between an action and the checks on what
 * was reloaded. Several tests also count session writes, to prove that opening or refreshing the
 * page stores nothing.
 */
#include "features/ventes/screens/etat_caisse_screen.h"
#include "stock_entered.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTest>

#include "cash_screens_test_fixture.h"
#include "core/currency/app_constants.h"
#include "features/catalogue/models/article.h"
#include "features/clients/models/client.h"
#include "features/clients/models/tiers_payant.h"
#include "core/widgets/message_bar.h"
#include "pdf_read_back.h"
#include "recording_printing.h"

namespace tavrin::testing {
namespace {

using ventes::EtatCaisseScreen;
using ventes::SessionCaisse;
using ventes::StatutVente;
using ventes::TypePaiement;
using ventes::Vente;

// The thousands separator expected inside amounts. It is a narrow no-break space, so an expected
// text typed with an ordinary space would not compare equal.
const std::string kNbsp202F = "\u202F";
// Takes digits already grouped and adds the currency; it does no grouping itself, so "15", the
// separator and "000" must be joined by the caller.
QString money(const std::string& digits) { return QString::fromStdString(digits + " FCFA"); }

// Holds the session under test and the helpers that make sales in it, on top of the services and
// the clock inherited from CashScreensTest.
class EtatCaisseScreenTest : public CashScreensTest {
protected:
    void SetUp() override {
        // The base part runs before the lines that use service, treso, caisse and clock, all of
        // which this class inherits.
        CashScreensTest::SetUp();
        treso->creerCompteDefaut();
        service->addArticle(catalogue::Article{.id = "art-Riz", .code = "RIZ", .nom = "Riz", .tva = 0, .stockActuel = 100});
        tavrin::testing::stockerLieu(*service, "E1");
        // Ten units at E1 are the start of the stock checks: sales of 2 and 1 leave 7, and
        // cancelling the sale of 2 brings back 9.
        service->updateStockForEmplacement("art-Riz", "E1", 10);
        session = caisse->ouvrirCaisse(caissier.id, caissier.fullName(), 25000);
        // Moves past the opening, so that the first sale is dated after the session began.
        clock->advance(std::chrono::minutes(1));
    }
    // A sale through the counter's own path: validated, stored, added to the session.
    Vente valider(std::vector<ventes::Paiement> paiements, double q = 2, double pu = 5000,
                  std::optional<std::string> clientId = std::nullopt) {
        // Starts from the service's own draft for the cashier and adds one line. With the defaults
        // the line is worth 2 x 5 000 = 10 000, and the payments passed in are expected to add up
        // to that amount.
        Vente v = ventesService->creerNouvelleVente(caissier.id, caissier.fullName());
        ventes::LigneVente l;
        l.id = VentesServiceIds::ligne();
        l.articleId = "art-Riz";
        l.articleNom = "Riz";
        l.quantite = q;
        l.prixUnitaireHT = pu;
        l.emplacementId = "E1";
        v.lignes = {l};
        v.paiements = std::move(paiements);
        v.clientId = std::move(clientId);
        const Vente stored = ventesService->validerVente(v, std::nullopt, caissier.id, caissier.fullName());
        // The validation has already counted the sale in the session, as the covered sale further
        // down shows, which is counted without this call. The expected counts of one per sale
        // therefore also check that this second step does not count it twice.
        caisse->enregistrerVente(stored, caissier.id);
        // A minute between sales gives them distinct dates, hence a definite order.
        clock->advance(std::chrono::minutes(1));
        return stored;
    }
    // Gives a sale line an id from the service's own generator instead of a fixed one, so the
    // sales of one test do not share a line id.
    struct VentesServiceIds {
        static std::string ligne() { return ventes::VentesService::generateLigneId(); }
    };
    // Opens the page on the fixture's copy of the session and waits for its first load. The page
    // has no parent, so the returned pointer owns it; a test that wants another session state
    // assigns the session field first.
    std::unique_ptr<EtatCaisseScreen> open() {
        auto s = std::make_unique<EtatCaisseScreen>(session, services());
        s->resize(1280, 800);
        s->show();
        settle();
        return s;
    }
    // Dereferences the result at once, so the cashier must still have an open session. After a
    // closing, the session has to be looked up by its id instead.
    SessionCaisse stored() { return *service->getSessionCaisseOuverteParCaissier(caissier.id); }
    // A client the payer "tp-1" covers whole: its sales may carry the payer's share.
    void clientCouvert() {
        // The payer is stored before the client that names it by id.
        service->addTiersPayant(clients::TiersPayant{.id = "tp-1", .code = "TP1", .nom = "Mutuelle"});
        clients::Client c;
        c.id = "cli-tp";
        c.code = "CLI_0002";
        c.nom = "Binta";
        c.tiersPayantId = "tp-1";
        // The cover is a fraction: 1 is the whole price, while the covered sale in a later test
        // carries 0.8, that is 8 000 out of 10 000.
        c.couvertureTiers = 1;
        service->addClientModel(c);
    }
    // What open() hands to the page. It is a copy taken at the opening and does not follow the
    // stored session, whose current totals come from stored().
    SessionCaisse session;
};

// Follows one cancellation from the button to its effects on the page, the session, the stock, the
// invoices, the payments and the ledger.
TEST_F(EtatCaisseScreenTest, CancelsAPaidCashSaleWithReasonAndRefund) {
    clients::Client c;
    c.id = "cli-1";
    c.code = "CLI_0001";
    c.nom = "Awa";
    service->addClientModel(c);
    // This sale has a client and the next one has none; cancelling the first must leave the second
    // untouched in every figure checked afterwards.
    const Vente a = valider({paiement(TypePaiement::especes, 10000)}, 2, 5000, "cli-1");
    valider({paiement(TypePaiement::cb, 5000)}, 1, 5000);
    auto screen = open();
    // 10 000 in cash and 5 000 by card make 15 000; the float is shown apart and is not part of
    // the sales total.
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statTotal"), money("15" + kNbsp202F + "000"));
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statPayees"), "2");
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statAnnulees"), "0");
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statFond"), money("25" + kNbsp202F + "000"));
    EXPECT_DOUBLE_EQ(service->getStockEmplacementByArticleAndEmplacement("art-Riz", "E1")->quantite, 7);

    // Set up before the click, because the dialog has to be answered while the click is still
    // being handled.
    whenDialog("annulerDialog", [](QDialog* d) {
        // The spaces around the reason are deliberate: the stored note is expected without them.
        d->findChild<QPlainTextEdit*>("motifController")->setPlainText("  Erreur de saisie ");
        d->findChild<QCheckBox*>("rembourseCheck")->setChecked(true);
        clickIn(d, "confirmerAnnulation");
    });
    // The button's name carries the sale id, which lets the test pick one row's button whatever
    // the order of the table.
    auto* cancel = screen->findChild<QPushButton*>(QString::fromStdString("annuler_" + a.id));
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    settle();
    EXPECT_EQ(MessageBar::of(screen.get())->text().toStdString(), "Vente " + a.reference + " annulée");
    const Vente after = *service->getVenteById(a.id);
    EXPECT_EQ(after.statut, StatutVente::annulee);
    // The sale had no notes, so the text begins with the line break that separates a cancellation
    // from earlier notes.
    EXPECT_EQ(after.notes, "\nAnnulation: Erreur de saisie");
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statAnnulees"), "1");
    // 15 000 less the cancelled 10 000.
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statTotal"), money("5" + kNbsp202F + "000"));
    auto* table = screen->findChild<QTableWidget*>("ventesTable");
    // Counts struck rows over the whole table, so that a strike left on the card sale would fail
    // the test as well.
    int struck = 0;
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->font().strikeOut()) {
            ++struck;
            EXPECT_EQ(table->item(r, 0)->text().toStdString(), a.reference);
            EXPECT_EQ(table->cellWidget(r, 6), nullptr) << "no cancel button on a cancelled sale";
        }
    EXPECT_EQ(struck, 1);
    // The card sale of 5 000 is what remains; the cash total returns to 0 because the client was
    // paid back.
    EXPECT_DOUBLE_EQ(stored().totalVentesTTC, 5000);
    EXPECT_DOUBLE_EQ(stored().totalEspeces, 0);
    EXPECT_EQ(stored().nombreVentes, 1);
    EXPECT_DOUBLE_EQ(service->getStockEmplacementByArticleAndEmplacement("art-Riz", "E1")->quantite, 9);
    EXPECT_GE(fs->getFacturesByOrigineId(a.id).size(), 2u) << "the invoice and its cancellation";
    int refunds = 0;
    // The comparison yields 0 or 1 and is added as such; the test on r.notes comes first because a
    // payment may have no notes.
    for (const auto& r : fs->getReglements()) refunds += r.notes && r.notes->starts_with("Remboursement");
    EXPECT_EQ(refunds, 1);
    int mirrors = 0;
    // Counts the ledger entries that belong to this sale and whose id marks them as the reversal
    // of another entry.
    for (const auto& e : service->getEcritures()) mirrors += e.venteId == a.id && e.id.ends_with("_annulation");
    EXPECT_GE(mirrors, 1);

    // The table is rebuilt within setFiltre, so the row count is read without settle(). One sale
    // is cancelled and one is paid, hence one row under either chip.
    screen->setFiltre("annulee");
    EXPECT_EQ(table->rowCount(), 1);
    screen->setFiltre("payee");
    EXPECT_EQ(table->rowCount(), 1);

    // Cancelled with a reason: the detail shows it and no notes block.
    auto detail = std::make_unique<ventes::VenteDetailDialog>(after);
    // The stored note holds nothing but the cancellation line, so the dialog shows the reason
    // without its prefix and has nothing left for a notes block.
    EXPECT_EQ(textOf<QLabel>(detail.get(), "detailMotif"), "Erreur de saisie");
    EXPECT_EQ(detail->findChild<QLabel*>("detailNotes"), nullptr);
    EXPECT_EQ(textOf<QLabel>(detail.get(), "detailStatut"), QString::fromUtf8("Annulée"));
}

TEST_F(EtatCaisseScreenTest, ABlankReasonPassesNoneAndAnnulerCancelsNothing) {
    const Vente a = valider({paiement(TypePaiement::especes, 10000)});
    auto screen = open();
    // The first dialog is dismissed with its own "annulerButton", which gives up the cancellation;
    // the sale must still be paid afterwards.
    whenDialog("annulerDialog", [](QDialog* d) { clickIn(d, "annulerButton"); });
    screen->annulerVente(a);
    EXPECT_EQ(service->getVenteById(a.id)->statut, StatutVente::payee);
    whenDialog("annulerDialog", [](QDialog* d) {
        // Blanks alone count as no reason: the sale is cancelled but no "Annulation" text is added
        // to its notes.
        d->findChild<QPlainTextEdit*>("motifController")->setPlainText("   ");
        clickIn(d, "confirmerAnnulation");
    });
    screen->annulerVente(a);
    settle();
    const Vente after = *service->getVenteById(a.id);
    EXPECT_EQ(after.statut, StatutVente::annulee);
    EXPECT_EQ(after.notes.value_or("").find("Annulation"), std::string::npos);
}

// Builds the dialog from a sale filled in by hand, without storing it: the split shown is worked
// out from the sale's own lines and payments.
TEST_F(EtatCaisseScreenTest, DetailSplitsThePayerShareCashAndCredit) {
    Vente v;
    v.reference = "TKT-9";
    // 2.5 x 4 000 = 10 000, and the free second line adds nothing. The two quantities also check
    // the format: 2,5 keeps its decimal and 3.0 is shown as 3.
    v.lignes = {ventes::LigneVente{.articleNom = "Sirop", .quantite = 2.5, .prixUnitaireHT = 4000},
                ventes::LigneVente{.articleNom = "Sel", .quantite = 3.0, .prixUnitaireHT = 0}};
    // The three payments add up to the 10 000 of the lines. The payer's 8 000 is neither money
    // paid by the client nor money owed by him, which leaves 1 500 as net paid and 500 of credit
    // as the rest.
    v.paiements = {paiement(TypePaiement::avoir, 8000, "Tiers payant", "tp-1"), paiement(TypePaiement::especes, 1500),
                   paiement(TypePaiement::credit, 500)};
    v.statut = StatutVente::payee;
    v.notes = "Livrer demain";
    ventes::VenteDetailDialog d(v);
    EXPECT_EQ(textOf<QLabel>(&d, "detailClient"), "Client de passage");
    EXPECT_EQ(textOf<QLabel>(&d, "detailQte_0"), "2,5");
    EXPECT_EQ(textOf<QLabel>(&d, "detailQte_1"), "3");
    EXPECT_EQ(textOf<QLabel>(&d, "detailTotal"), money("10" + kNbsp202F + "000"));
    EXPECT_EQ(textOf<QLabel>(&d, "detailNetPaye"), money("1" + kNbsp202F + "500"));
    EXPECT_EQ(textOf<QLabel>(&d, "detailReste"), money("500"));
    EXPECT_EQ(textOf<QLabel>(&d, "detailNotes"), "Livrer demain");
    EXPECT_EQ(d.findChild<QLabel*>("detailMotif"), nullptr);
}

TEST_F(EtatCaisseScreenTest, AnEmptySessionWritesNothingAndAClosedOneListsUpToItsClosing) {
    int writes = 0;
    // Counts the notifications of session changes; opening the page on an empty session must cause
    // none.
    auto watch = service->watchSessionsCaisse([&] { ++writes; }, Dispatcher::immediate());
    auto empty = open();
    EXPECT_TRUE(empty->findChild<QLabel*>("emptyVentes")->isVisibleTo(empty.get()));
    EXPECT_EQ(textOf<QLabel>(empty.get(), "statTotal"), money("0"));
    EXPECT_EQ(textOf<QLabel>(empty.get(), "statPayees"), "0");
    EXPECT_EQ(writes, 0);
    EXPECT_EQ(textOf<QLabel>(empty.get(), "sessionStatus"), "En cours");

    const Vente before = valider({paiement(TypePaiement::especes, 10000)});
    // Closed at the till, the drawer counted as it holds: the float and the sale.
    const SessionCaisse closed =
        caisse->fermerCaisse(caissier.id, std::nullopt, caissier.id, caissier.fullName(), std::nullopt, 35000);
    ASSERT_EQ(closed.statut, ventes::StatutCaisse::fermee);
    // Puts the next sale clearly after the closing, so its absence from the list comes from its
    // date.
    clock->advance(std::chrono::minutes(5));
    Vente later = vente("later", {{"Riz", 1, 1000}}, {paiement(TypePaiement::especes, 1000)}, DateTime::now());
    service->addVente(later);
    // open() passes this field to the page, which therefore starts from the closed session and not
    // from the open one saved in SetUp.
    session = closed;
    auto screen = open();
    ASSERT_EQ(screen->ventes().size(), 1u);
    EXPECT_EQ(screen->ventes()[0].id, before.id);
    EXPECT_EQ(textOf<QLabel>(screen.get(), "sessionStatus"), QString::fromUtf8("Clôturée"));
}

// The page only reads: sales validated, a cancellation and a closing made
// elsewhere while it is open leave the session exactly as they stored it,
// and its figures come from the stored sales.
TEST_F(EtatCaisseScreenTest, OpenedAndRefreshedWhileSalesAndAClosingHappenItLeavesTheSessionAsStored) {
    // This sale exists before the page opens; the others, the cancellation and the closing come
    // while it is open.
    valider({paiement(TypePaiement::especes, 10000)});
    int writes = 0;
    auto watch = service->watchSessionsCaisse([&] { ++writes; }, Dispatcher::immediate());
    auto screen = open();
    EXPECT_EQ(writes, 0);
    // A covered sale: the validation counts it, the payer's share in no total.
    Vente tp = ventesService->creerNouvelleVente(caissier.id, caissier.fullName());
    // One unit at 10 000 with a cover of 0.8: the payer owes 8 000 and the client pays 2 000 by
    // mobile money.
    tp.lignes = {ventes::LigneVente{.id = "l-tp", .articleId = "art-Riz", .articleNom = "Riz", .quantite = 1,
                                    .prixUnitaireHT = 10000, .emplacementId = "E1"}};
    clientCouvert();
    tp.clientId = "cli-tp";
    tp.tiersPayantId = "tp-1";
    tp.couvertureTiers = 0.8;
    tp.paiements = {paiement(TypePaiement::avoir, 8000, "Tiers payant", "tp-1"), paiement(TypePaiement::mobileMoney, 2000)};
    // Validated without the separate till step used by valider(), and still expected among the two
    // sales counted below.
    ventesService->validerVente(tp, std::nullopt, caissier.id, caissier.fullName());
    const Vente annulee = valider({paiement(TypePaiement::especes, 5000)}, 1, 5000);
    ventesService->annulerVente(annulee, std::nullopt, caissier.id, caissier.fullName(), true);
    // Taken once the cancellation is done: 10 000 in cash and the covered 10 000 make 20 000 over
    // two sales. The 5 000 sale was added and then withdrawn, so cash stands at 10 000.
    const SessionCaisse avantFermeture = stored();
    EXPECT_EQ(avantFermeture.nombreVentes, 2);
    EXPECT_DOUBLE_EQ(avantFermeture.totalVentesTTC, 20000);
    EXPECT_DOUBLE_EQ(avantFermeture.totalEspeces, 10000);
    EXPECT_DOUBLE_EQ(avantFermeture.totalCB, 2000) << "mobile money counts with cards";
    EXPECT_DOUBLE_EQ(avantFermeture.totalAvoirs, 0) << "the payer's share is no takings";
    bumpRefresh();
    settle();
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statTotal"), money("20" + kNbsp202F + "000"));
    EXPECT_EQ(textOf<QLabel>(screen.get(), "statAnnulees"), "1");

    const SessionCaisse fermee = caisse->fermerCaisse(caissier.id, std::nullopt, caissier.id, caissier.fullName(),
                                                      std::nullopt, 35000);
    // Read after the closing, which writes the session itself; from here on the count may not
    // move.
    const int writesAvant = writes;
    bumpRefresh();
    settle();
    // A plain load as well as the refresh before it, so both ways of reloading are shown to write
    // nothing.
    screen->loadVentes();
    settle();
    EXPECT_EQ(writes, writesAvant) << "the page writes nothing";
    // Found by id among all sessions, since the cashier no longer has an open one for stored() to
    // return.
    SessionCaisse lu;
    for (const auto& s : service->getSessionsCaisse())
        if (s.id == session.id) lu = s;
    EXPECT_EQ(lu.statut, ventes::StatutCaisse::fermee) << "a closing made meanwhile stays closed";
    EXPECT_TRUE(lu.dateFermeture.has_value());
    EXPECT_EQ(lu.fondCaisseFinal, fermee.fondCaisseFinal);
    EXPECT_EQ(lu.nombreVentes, avantFermeture.nombreVentes);
    EXPECT_DOUBLE_EQ(lu.totalVentesTTC, avantFermeture.totalVentesTTC);
    EXPECT_DOUBLE_EQ(lu.totalEspeces, avantFermeture.totalEspeces);
    EXPECT_EQ(textOf<QLabel>(screen.get(), "sessionStatus"), QString::fromUtf8("Clôturée"));
}

// Printed after a cancellation made while the page was open, the ticket
// shows the totals stored at printing.
TEST_F(EtatCaisseScreenTest, ThePdfPrintedAfterACancellationShowsTheNewTotals) {
    valider({paiement(TypePaiement::especes, 10000)});
    const Vente b = valider({paiement(TypePaiement::especes, 10000)});
    // Collects the print jobs in place of a real printer, and gives the page one default printer
    // to send to.
    ScopedRecordingPrinting printing;
    printing->printers = {PrinterDescription{.name = "Ticket", .isDefault = true}};
    auto screen = open();
    // Cancelled behind the page's back and with no refresh signal: the page has loaded two sales,
    // so a ticket made from that load would say "2 Tickets".
    ventesService->annulerVente(b, std::nullopt, caissier.id, caissier.fullName(), true);
    screen->findChild<QPushButton*>("printEtatCaisse")->click();
    settle();
    ASSERT_EQ(printing->jobs.size(), 1u);
    const std::string text = pdfText(printing->jobs[0].pdfBytes);
    EXPECT_NE(text.find("1 Ticket "), std::string::npos) << text;
    EXPECT_EQ(text.find("2 Tickets"), std::string::npos) << text;
}

// The session's counters as the cancellations left them, then recounted from
// the stored sales: both give the takings still in the drawer. A client not
// paid back leaves his money there; the payer organisation's share was never
// drawer money, so a sale it paid alone leaves nothing whichever way it is cancelled.
TEST_F(EtatCaisseScreenTest, TheRecountKeepsWhatTheDrawerStillHolds) {
    clients::Client c;
    c.id = "cli-1";
    c.code = "CLI_0001";
    c.nom = "Awa";
    service->addClientModel(c);
    clientCouvert();
    // The payer's share is recorded as a payment of type avoir; its mode name and the payer id set
    // it apart from a client's own credit note.
    const auto tiers = [&](double part) { return paiement(TypePaiement::avoir, part, "Tiers payant", "tp-1"); };
    // One sale and what becomes of it. annuleeRendue has three states: none keeps the sale paid,
    // false cancels it without paying back, true cancels it and pays back.
    struct Cas {
        const char* nom;
        std::vector<ventes::Paiement> paiements;
        bool client;
        std::optional<bool> annuleeRendue;  // none: kept paid
    };
    const std::vector<Cas> cas = {
        {"comptant payé", {paiement(TypePaiement::especes, 10000)}, false, std::nullopt},
        {"client non remboursé", {paiement(TypePaiement::especes, 10000)}, true, false},
        {"client remboursé", {paiement(TypePaiement::cb, 10000)}, true, true},
        {"couvert à 80 % remboursé", {tiers(8000), paiement(TypePaiement::especes, 2000)}, true, true},
        {"couvert à 100 % remboursé", {tiers(10000)}, true, true},
        {"couvert à 100 % non remboursé", {tiers(10000)}, true, false},
        {"comptant annulé", {paiement(TypePaiement::cheque, 10000)}, false, false},
    };
    // Keeps pointers into cas, which is const and outlives this list, so they stay valid through
    // the last loop.
    std::vector<std::pair<const Cas*, Vente>> ventes;
    for (const Cas& k : cas) {
        // A sale the payer covers is a covered client's.
        const bool couverte = std::any_of(k.paiements.begin(), k.paiements.end(),
                                          [](const ventes::Paiement& p) { return p.nomMode == "Tiers payant"; });
        // Covered sales go to the covered client, other client sales to "cli-1", and the rest have
        // no client at all.
        Vente v = valider(k.paiements, 1, 10000,
                          k.client ? std::optional<std::string>(couverte ? "cli-tp" : "cli-1") : std::nullopt);
        if (k.annuleeRendue)
            ventesService->annulerVente(v, std::string("Erreur"), caissier.id, caissier.fullName(), *k.annuleeRendue);
        ventes.emplace_back(&k, v);
    }
    // Read before the page opens and compared below with a second reading made after it, so both
    // must meet the same expectations.
    const SessionCaisse vive = stored();
    int writes = 0;
    auto watch = service->watchSessionsCaisse([&] { ++writes; }, Dispatcher::immediate());
    auto screen = open();
    const SessionCaisse recomptee = stored();
    for (const SessionCaisse* s : {&vive, &recomptee}) {
        const char* quand = s == &vive ? "live" : "recounted";
        EXPECT_EQ(s->nombreVentes, 1) << quand;
        // One sale stays paid, for 10 000. Cash holds 20 000: that sale plus the client who was
        // not paid back. The 2 000 of the 80 % case is gone, and so is the cheque of the sale
        // without a client, although its flag says not paid back.
        EXPECT_DOUBLE_EQ(s->totalVentesTTC, 10000) << quand;
        EXPECT_DOUBLE_EQ(s->totalEspeces, 20000) << quand << ": the paid sale and the client not paid back";
        EXPECT_DOUBLE_EQ(s->totalCB, 0) << quand;
        EXPECT_DOUBLE_EQ(s->totalCheques, 0) << quand;
        EXPECT_DOUBLE_EQ(s->totalAvoirs, 0) << quand << ": the payer's share is no takings";
    }
    EXPECT_EQ(writes, 0) << "the recount agrees with the counters the cancellations kept";
    // What the recount reads: the refund movement naming each client sale paid back with
    // what the client paid in person, none for one the payer covered alone (nothing to give
    // back) and none for a client not paid back.
    auto mouvements = service->getMouvementsCompteClient("cli-1");
    // The cases are spread over two client accounts, so both lists are joined before refunds are
    // matched to sales.
    for (auto& m : service->getMouvementsCompteClient("cli-tp")) mouvements.push_back(std::move(m));
    for (const auto& [k, v] : ventes) {
        if (!k->client || !k->annuleeRendue) continue;
        // What the client handed over himself: 2 000 for the sale covered at 80 %, and 0 for one
        // covered at 100 %, which must then have no refund.
        double payeEnPersonne = 0;
        for (const auto& p : k->paiements)
            if (p.nomMode.value_or("") != "Tiers payant") payeEnPersonne += p.montant;
        double rendu = 0;
        for (const auto& m : mouvements)
            if (m.referenceId == v.id && m.origine == clients::OrigineM::remboursement &&
                m.type == clients::TypeMouvementCompte::debit)
                rendu += m.montant;
        EXPECT_DOUBLE_EQ(rendu, *k->annuleeRendue ? payeEnPersonne : 0) << k->nom;
    }
}

TEST_F(EtatCaisseScreenTest, PrintsTheLoadedSalesWhateverTheChipAndFollowsTheRights) {
    const Vente a = valider({paiement(TypePaiement::especes, 10000)});
    const Vente b = valider({paiement(TypePaiement::especes, 10000)});
    // Leaves one paid and one cancelled sale, so a chip can hide the paid one.
    ventesService->annulerVente(b, std::nullopt, caissier.id, caissier.fullName());
    ScopedRecordingPrinting printing;
    printing->printers = {PrinterDescription{.name = "Ticket", .isDefault = true}};
    auto screen = open();
    // Only the cancelled sale is shown; the ticket still gets every loaded sale.
    screen->setFiltre("annulee");
    ASSERT_EQ(screen->ventesFiltrees().size(), 1u);
    auto* print = screen->findChild<QPushButton*>("printEtatCaisse");
    ASSERT_TRUE(print->isVisibleTo(screen.get()));
    print->click();
    settle();
    ASSERT_EQ(printing->jobs.size(), 1u);
    const std::string text = pdfText(printing->jobs[0].pdfBytes);
    EXPECT_NE(text.find(a.reference), std::string::npos) << "a sale hidden by the chip is printed";

    // A user with neither right. A second page is opened for him, and the paid sale then has no
    // cancel button and the print button stays hidden.
    users->setCurrentUser(users::User{.id = "vendeur", .username = "vendeur"});
    auto plain = open();
    EXPECT_FALSE(plain->canAnnuler());
    EXPECT_FALSE(plain->findChild<QPushButton*>("printEtatCaisse")->isVisibleTo(plain.get()));
    EXPECT_EQ(plain->findChild<QPushButton*>(QString::fromStdString("annuler_" + a.id)), nullptr);
}

}  // namespace
}  // namespace tavrin::testing
