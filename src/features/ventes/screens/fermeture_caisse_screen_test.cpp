/*
 * Drives the cash closing page end to end against the services of the shared fixture, then checks
 * the journal rows alone from hand-filled inputs. A page test opens a session, records sales and
 * deposits through the fixture's helpers, opens the page, types a count and reads back widgets,
 * stored sessions, treasury operations, entries, print jobs or messages. The order matters: the
 * session and its sales come before the page, and the answers to the dialogs are set up before the
 * closing that opens them. The sums are chosen so that a takings line counted twice or left out
 * changes a checked total.
 */
#include "features/ventes/screens/fermeture_caisse_screen.h"
#include "compte_tresorerie_ouvert.h"
#include "features/ventes/screens/etat_caisse_screen.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QWheelEvent>

#include <array>
#include <set>
#include <string>
#include <vector>

#include "cash_screens_test_fixture.h"
#include "core/widgets/message_bar.h"
#include "features/clients/models/client.h"
#include "features/tresorerie/services/depot_compte_client.h"
#include "features/ventes/services/journal_caisse_pdf_service.h"
#include "pdf_read_back.h"
#include "platform/pdf/pdf_share.h"
#include "recording_printing.h"

namespace tavrin::testing {
namespace {

using ventes::FermetureCaisseScreen;
using ventes::JournalRow;
using ventes::StatutCaisse;
using ventes::StatutVente;
using ventes::TypePaiement;
using ventes::Vente;

// The narrow no-break space between the thousands of a formatted amount: "-5" + kNnbsp + "000
// FCFA" is the text for minus five thousand. Comparisons are exact, so an ordinary space in its
// place would make them fail.
const std::string kNnbsp = "\u202F";

// The share sheet's stand-in: keeps what would have been saved.
class RecordingShareSink : public pdf::ShareSink {
public:
    // Returns true so that the page takes the document as saved. The parameter bytes hides the
    // member of the same name, hence the this-> on the assignment.
    bool share(QWidget*, const std::string& bytes, const std::string& fileName) override {
        this->bytes = bytes;
        names.push_back(fileName);
        return true;
    }
    // Holds the last document shared, while names grows by one at each call; the size of names
    // therefore tells how many times something was saved.
    std::string bytes;
    std::vector<std::string> names;
};

// A printer that refuses every job.
class RefusingPrinting : public RecordingPrinting {
public:
    // Throws instead of recording a job. The text of the exception matters: the page is expected
    // to show it after "Impression impossible : ".
    void printPdf(const std::string&, const PrintTarget&) override { throw PrintingError("imprimante hors ligne"); }
};

// Adds two treasury accounts to the shared till fixture, the default cash account and a bank, with
// helpers that record sales and deposits as the counter does. Going through them keeps the
// session's totals, the entries and the accounts in step, which the closing figures depend on.
class FermetureCaisseScreenTest : public CashScreensTest {
protected:
    // The base fixture comes first, because the lines after it already use treso, service and
    // compta. Both accounts exist before a test body starts, so a test about a shop without
    // accounts has to delete them itself.
    void SetUp() override {
        CashScreensTest::SetUp();
        caisseCompte = treso->creerCompteDefaut();
        banque = tresorerie::CompteTresorerie{.id = "bq-1", .numero = "BQ-001", .nom = "Banque Atlantique",
                                              .type = tresorerie::TypeCompte::banque};
        tavrin::testing::ouvrirCompteTresorerie(*service, *compta, banque);
    }
    // Stores a sale, its entry and its takings in the open session in one
    // transaction, as payment at the counter does.
    Vente vendre(Vente v) {
        // The three writes go together so that a sale cannot be stored without its entry or its
        // takings in the session. The takings go to the open session of caissier, whoever the sale
        // names as its validator.
        service->runInWriteTransaction([&] {
            service->addVente(v);
            compta->genererEcritureVente(v);
            caisse->enregistrerVente(v, caissier.id);
        });
        return v;
    }
    // A registered client's sale, validated at the counter: its account's
    // movements, its entry and its takings in one transaction. Its articles
    // are services sold at the line's price, so no stock is involved.
    Vente vendreAuClient(Vente v, const std::string& clientId) {
        for (const auto& l : v.lignes) {
            // An article that already exists is left as it is, so two lines or two sales may share
            // an article id without adding it twice.
            if (service->getArticleById(l.articleId)) continue;
            catalogue::Article a;
            a.id = l.articleId;
            a.code = l.articleId;
            a.nom = l.articleNom;
            a.prixVente = l.prixUnitaireHT;
            // With no tax, the line's price is also the amount due: a line at 7 000 is settled
            // exactly by a payment of 7 000.
            a.tva = 0;
            a.typeArticle = catalogue::TypeArticle::service;
            service->addArticle(a);
        }
        v.clientId = clientId;
        return ventesService->validerVente(v, std::nullopt, caissier.id, caissier.fullName());
    }
    // Money a client hands in on the account, by that mode.
    void depot(const std::string& clientId, double montant, TypePaiement mode) {
        // Goes through the treasury service instead of raising a balance directly, so that the
        // mode decides where the money counts. In cash it enters the cashier's drawer, by card it
        // does not; the test of the payment modes relies on both.
        tresorerie::enregistrerDepotCompteClient(
            *service, {.mouvement = clients::MouvementCompteClient::nouveau({.clientId = clientId,
                                                                             .type = clients::TypeMouvementCompte::credit,
                                                                             .montant = montant,
                                                                             .origine = clients::OrigineM::depot,
                                                                             .createdBy = caissier.id}),
                       .mode = mode,
                       .caissierId = caissier.id});
    }
    // Sends real key presses, so the field reacts as it does under a cashier's hands. The keys add
    // to the text already there: a field that holds something must be cleared first, or "149000"
    // would be typed after the former count.
    void type(QLineEdit* edit, const QString& text) {
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    // The page must be shown and settled before anything is read, since its session, sales and
    // accounts are loaded and not passed in. The caller owns the page, and the pointers taken from
    // it with findChild live no longer than it does.
    std::unique_ptr<FermetureCaisseScreen> open() {
        auto s = std::make_unique<FermetureCaisseScreen>(services());
        s->resize(1280, 800);
        s->show();
        settle();
        return s;
    }
    // Decodes the bytes as UTF-8, so that the grouping space becomes one character, as in the
    // page's own texts.
    static QString amount(const std::string& formatted) { return QString::fromStdString(formatted); }
    tresorerie::CompteTresorerie caisseCompte;
    tresorerie::CompteTresorerie banque;
};

// Follows one session from opening to closing. The drawer starts at 50 000 and takes 104 000 in
// cash, 149 000 is counted, 100 000 goes to the bank and 49 000 is carried over. The same 5 000
// shortage is then looked for in the band, the journal, both dialogs, the stored session and the
// entries.
TEST_F(FermetureCaisseScreenTest, ClosesTheSessionWithVarianceDepositAndSummary) {
    service->addUser(users::User{.id = "admin-2", .username = "chef", .phone = "061234567", .isAdmin = true});
    caisse->ouvrirCaisse(caissier.id, caissier.fullName(), 50000);
    // The sales are dated by the test clock, so advancing it gives each its own time. The steps
    // also make up the length of the session shown at the end: 5 + 5 + 5 + 40 minutes give "0h
    // 55min".
    clock->advance(std::chrono::minutes(5));
    vendre(vente("v1", {{"Riz", 2, 50000}}, {paiement(TypePaiement::especes, 100000)}, DateTime::now()));
    clock->advance(std::chrono::minutes(5));
    vendre(vente("v2", {{"Huile", 1, 30000}}, {paiement(TypePaiement::cb, 30000)}, DateTime::now()));
    clock->advance(std::chrono::minutes(5));
    // A sale of 20 000 covered at 80 %: the payer owes 16 000 and the client pays 4 000. Only the
    // 4 000 reaches the drawer, which brings the cash taken to 100 000 + 4 000 = 104 000, while
    // the whole 20 000 counts in the turnover.
    Vente couverte = vente("v3", {{"Sirop", 1, 20000}},
                           {paiement(TypePaiement::avoir, 16000, "Tiers payant", "tp-1"),
                            paiement(TypePaiement::especes, 4000)},
                           DateTime::now());
    couverte.tiersPayantId = "tp-1";
    couverte.couvertureTiers = 80;
    vendre(couverte);
    clock->advance(std::chrono::minutes(40));

    auto screen = open();
    ASSERT_TRUE(screen->session());
    EXPECT_EQ(screen->ventes().size(), 3u);
    EXPECT_EQ(screen->compteVersementId(), banque.id) << "the bank deposit is proposed to the bank";
    auto* fond = screen->findChild<QLineEdit*>("fondController");
    auto* verse = screen->findChild<QLineEdit*>("montantVerseController");
    EXPECT_FALSE(screen->findChild<QWidget*>("ecartBand")->isVisibleTo(screen.get())) << "nothing counted yet";

    // The count as typed the French way; a text that does not read counts
    // nothing and is said at the field, never read as a shorter number.
    type(fond, "100,5");
    EXPECT_DOUBLE_EQ(screen->fondSaisi(), 100.5);
    for (const char* refuse : {"100,555", "132.000", "abc"}) {
        fond->clear();
        type(fond, refuse);
        EXPECT_DOUBLE_EQ(screen->fondSaisi(), 0) << refuse;
        screen->findChild<QPushButton*>("cloturerButton")->click();  // stops at the field, no confirmation
        EXPECT_FALSE(screen->findChild<QLabel*>("fondError")->isHidden()) << refuse;
        EXPECT_FALSE(screen->findChild<QLabel*>("fondError")->text().isEmpty()) << refuse;
    }
    fond->clear();
    type(fond, "14 400");
    EXPECT_DOUBLE_EQ(screen->fondSaisi(), 14400) << "grouped thousands read";
    fond->clear();
    type(fond, "149000");
    // Expected cash: 50 000 + 104 000; counted 149 000 is 5 000 short.
    EXPECT_DOUBLE_EQ(screen->ecart(), -5000);
    auto* band = screen->findChild<QLabel*>("ecartBand");
    EXPECT_TRUE(band->isVisibleTo(screen.get()));
    // Only the end of the text is compared, because the band puts its wording before the amount.
    EXPECT_TRUE(band->text().endsWith(amount("-5" + kNnbsp + "000 FCFA"))) << band->text().toStdString();
    EXPECT_EQ(band->property("ecartColor").toString(), "#c42b1c");
    bool varianceRow = false;
    for (const auto& r : screen->journalRows())
        if (r.label == QString::fromUtf8("ÉCART NÉGATIF CONSTATÉ")) {
            varianceRow = true;
            // In the journal a shortage stands between brackets, unlike in the band, which shows
            // the bare signed amount.
            EXPECT_EQ(r.amount, amount("(-5" + kNnbsp + "000 FCFA)"));
            EXPECT_EQ(r.kind, JournalRow::Kind::variance);
        }
    EXPECT_TRUE(varianceRow);

    // The wheel over the account never changes it, whichever way it turns.
    auto* comptes = screen->findChild<QComboBox*>("compteVersement");
    comptes->setCurrentIndex(comptes->findData(QString::fromStdString(caisseCompte.id)));
    // Qt emits activated for a choice made by the user and not for setCurrentIndex, so the test
    // emits it by hand to pass for the cashier's pick. Without it the list would show the account
    // while the page might not have taken it.
    emit comptes->activated(comptes->currentIndex());
    // Both directions are tried because a list standing at its first or last item cannot move
    // further one way, and a single direction could then pass without proving anything. Each turn
    // is 120 units, one notch of an ordinary wheel.
    for (const int sens : {-120, 120, -120}) {
        QWheelEvent roue(QPointF(5, 5), comptes->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, sens), Qt::NoButton,
                         Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(comptes, &roue);
    }
    // The page's own choice and the item shown are checked separately, since one could move
    // without the other.
    EXPECT_EQ(screen->compteVersementId(), caisseCompte.id);
    EXPECT_EQ(comptes->currentData().toString().toStdString(), caisseCompte.id);

    // The cashier picks the bank again; a sale recorded elsewhere reloads the page and keeps that choice.
    const int bankIndex = comptes->findData(QString::fromStdString(banque.id));
    ASSERT_GE(bankIndex, 0);
    comptes->setCurrentIndex(bankIndex);
    emit comptes->activated(bankIndex);
    // Paid by card on purpose: the sale changes the number of sales and the turnover but not the
    // expected cash, so the variance stays at -5 000 for the checks that follow.
    vendre(vente("v4", {{"Savon", 1, 10000}}, {paiement(TypePaiement::cb, 10000)}, DateTime::now()));
    bumpRefresh();
    EXPECT_EQ(screen->ventes().size(), 4u) << "the silent reload follows the new sale";
    EXPECT_EQ(screen->compteVersementId(), banque.id);
    EXPECT_EQ(comptes->currentText(), "Banque Atlantique");
    EXPECT_EQ(fond->text(), "149000") << "the typed count survives the reload";

    // 200 000 is more than the 149 000 counted, so the closing must stop at the deposit field. No
    // dialog answer is set up here, and the session must still be open afterwards.
    type(verse, "200000");
    screen->cloturerCaisse();
    EXPECT_EQ(textOf<QLabel>(screen.get(), "montantVerseError"), QString::fromUtf8("Ne peut pas dépasser le montant compté"));
    EXPECT_EQ(service->getSessionCaisseOuverteParCaissier(caissier.id)->statut, StatutCaisse::ouverte);

    verse->clear();
    type(verse, "100000");
    QString warning, resumeEcart, resumeRef, resumeCount, resumeTotal, resumeDuree;
    // The answers are set up before cloturerCaisse, because the confirmation is asked and answered
    // inside that call. The answer to the summary is set up from within the first one, as the
    // summary follows the confirmation. The texts are copied into local strings to be checked once
    // the dialogs are gone.
    whenDialog("confirmDialog", [&](QDialog* d) {
        warning = textOf<QLabel>(d, "confirmEcart");
        whenDialog("resumeDialog", [&](QDialog* r) {
            resumeRef = textOf<QLabel>(r, "resumeReference");
            resumeDuree = textOf<QLabel>(r, "resumeDuree");
            resumeCount = textOf<QLabel>(r, "resumeNombre");
            resumeTotal = textOf<QLabel>(r, "resumeTotal");
            resumeEcart = textOf<QLabel>(r, "resumeEcart");
            clickIn(r, "fermerButton");
        });
        clickIn(d, "confirmerButton");
    });
    // Copied before the closing, so that the comparison does not depend on what the page holds
    // afterwards.
    const std::string reference = screen->session()->reference;
    screen->cloturerCaisse();
    settle();
    EXPECT_TRUE(warning.endsWith(amount("-5" + kNnbsp + "000 FCFA"))) << warning.toStdString();
    EXPECT_EQ(resumeRef.toStdString(), reference);
    EXPECT_EQ(resumeDuree, "0h 55min");
    EXPECT_EQ(resumeCount, "4");
    // The turnover of the four sales in every mode: 100 000 + 30 000 + 20 000 + 10 000. The
    // payer's 16 000 is part of it although nobody handed it over at the till.
    EXPECT_EQ(resumeTotal, amount("160" + kNnbsp + "000 FCFA"));
    EXPECT_EQ(resumeEcart, amount("-5" + kNnbsp + "000 FCFA"));
    EXPECT_EQ(screen->result(), std::optional(true));

    const auto closed = service->getSessionsCaisse().front();
    EXPECT_EQ(closed.statut, StatutCaisse::fermee);
    EXPECT_EQ(closed.ecartCaisse, -5000);
    EXPECT_EQ(closed.montantVerse, 100000);
    EXPECT_EQ(closed.compteVersementId, banque.id);
    // What stays in the drawer is worked out from the count and not from the expected cash: 149
    // 000 - 100 000 = 49 000.
    EXPECT_EQ(closed.montantReportANouveau, 49000);
    EXPECT_EQ(closed.fermeParId, caissier.id);
    // The bank receives the deposit and the card takings (30 000 and 10 000).
    const auto bankOps = treso->getOperationsByCompte(banque.id);
    // A multiset leaves the order of the operations free, yet still fails if one is missing or
    // recorded twice. The two card sales arrive as a single operation of 40 000.
    std::multiset<double> montants;
    for (const auto& op : bankOps) montants.insert(op.montant);
    EXPECT_EQ(montants, (std::multiset<double>{40000, 100000}));
    EXPECT_FALSE(treso->getOperationsByCompte(caisseCompte.id).empty());
    int closingEntries = 0;
    for (const auto& e : service->getEcritures()) {
        bool shortage = false;
        // An entry is counted once however many of its lines match, so the total of 1 below means
        // that a single entry carries the 5 000 shortage.
        for (const auto& l : e.lignes) shortage |= l.compteNumero == "658000" && l.debit == 5000;
        closingEntries += shortage;
        for (const auto& op : bankOps) EXPECT_NE(e.libelle, op.libelle) << "treasury moves post no entry of their own";
    }
    EXPECT_EQ(closingEntries, 1);
    // Comes before the gateway's requests are read, so that the search covers the notices of the
    // closing.
    notices->attendre();
    bool notice = false;
    // The path is tested first, so the "sms" field is read only from requests that send a message.
    for (const auto& r : gateway.requests())
        notice |= r.path == "/send_sms" && r.body["sms"].get<std::string>().find("CAISSE - FERMETURE") != std::string::npos;
    EXPECT_TRUE(notice);
}

TEST_F(FermetureCaisseScreenTest, PrintsTheJournalAndSavesItWhenPrintingFails) {
    caisse->ouvrirCaisse(caissier.id, caissier.fullName(), 10000);
    vendre(vente("v1", {{"Riz", 1, 5000}}, {paiement(TypePaiement::especes, 5000)}, DateTime::now()));
    auto sink = std::make_shared<RecordingShareSink>();
    pdf::setShareSink(sink);
    {
        ScopedRecordingPrinting printing;
        printing->printers = {PrinterDescription{.name = "Caisse-A4", .isDefault = true}};
        auto screen = open();
        type(screen->findChild<QLineEdit*>("fondController"), "15000");
        screen->findChild<QPushButton*>("printJournal")->click();
        ASSERT_EQ(printing->jobs.size(), 1u);
        EXPECT_NE(pdfText(printing->jobs[0].pdfBytes).find("TKT-v1"), std::string::npos);
        // A successful print must not also save a file; this also leaves the list empty for the
        // count of 1 in the second round.
        EXPECT_TRUE(sink->names.empty());
    }
    {
        auto refusing = std::make_shared<RefusingPrinting>();
        refusing->printers = {PrinterDescription{.name = "Caisse-A4", .isDefault = true}};
        // Published in the registry the page looks printing up in, and before the page is opened,
        // so that the print button meets the refusal.
        PluginRegistry::global().registrarForPlugin("RefusingPrinting").publish<Printing>(refusing);
        auto screen = open();
        // Nothing is typed in the count this time: the journal can be printed, and then saved,
        // before the cash is counted.
        screen->findChild<QPushButton*>("printJournal")->click();
        EXPECT_TRUE(screen->findChild<QWidget*>("printErrorBar")->isVisibleTo(screen.get()));
        EXPECT_EQ(textOf<QLabel>(screen.get(), "printErrorText"), "Impression impossible : imprimante hors ligne");
        auto* save = screen->findChild<QPushButton*>("savePdfAction");
        EXPECT_EQ(save->text(), "Enregistrer PDF");
        save->click();
        // Once the document is saved the error no longer applies, so its bar must go.
        EXPECT_FALSE(screen->findChild<QWidget*>("printErrorBar")->isVisibleTo(screen.get()));
        ASSERT_EQ(sink->names.size(), 1u);
        EXPECT_TRUE(sink->names[0].starts_with("Journal_"));
        EXPECT_NE(pdfText(sink->bytes).find("TKT-v1"), std::string::npos);
        // The registry is shared by the whole process; emptying it keeps the refusing printer out
        // of the tests that follow. The share sink is put back below for the same reason.
        PluginRegistry::global().clear();
    }
    pdf::setShareSink({});
}

// The whole amount of a money text, whatever its grouping spaces.
double fermetureAmountOf(const QString& text) {
    // Keeps the digits and the minus sign and drops the rest, so "23 000 FCFA" gives 23000 with
    // either kind of space. A decimal comma would be dropped too, so it suits whole amounts only.
    // A text without digits gives 0.
    QString digits;
    for (QChar c : text)
        if (c.isDigit() || c == '-') digits += c;
    return digits.toDouble();
}

// Every mode the session counts has its line on the screen, the printed
// journal and the closing ticket, and the lines add up to the turnover: a
// client's credit spent at the till, a sale on account and a payer's share
// included.
TEST_F(FermetureCaisseScreenTest, EveryPaymentModeHasItsLineOnTheScreenTheJournalAndTheTicket) {
    caisse->ouvrirCaisse(caissier.id, caissier.fullName(), 5000);
    // An "Avoir" and a sale on account are a registered client's (a
    // validation refuses them at a walk-in sale): their entry books them on
    // the client's account, none of it in the drawer.
    clients::Client habitue;
    habitue.id = "cli-compte";
    habitue.code = "CLI-C";
    habitue.nom = "Client en compte";
    service->addClientModel(habitue);
    // The "Avoir" draws on what the client handed in on the account by card
    // beforehand, none of it in the drawer.
    depot(habitue.id, 7000, TypePaiement::cb);
    const auto sell = [&](const char* id, double montant, TypePaiement type) {
        clock->advance(std::chrono::minutes(3));
        Vente v = vente(id, {{std::string("Article ") + id, 1, montant}}, {paiement(type, montant)}, DateTime::now());
        // These two modes need a registered client and the full validation, which moves the
        // client's account; the others go through the plain counter sale.
        if (type == TypePaiement::avoir || type == TypePaiement::credit)
            vendreAuClient(v, habitue.id);
        else
            vendre(v);
    };
    sell("v1", 20000, TypePaiement::especes);
    sell("v2", 12000, TypePaiement::cb);
    sell("v3", 10000, TypePaiement::mobileMoney);
    sell("v4", 7000, TypePaiement::avoir);
    // Sold on the client's account, and half covered by a payer organisation:
    // no money taken, yet part of the turnover.
    sell("v5", 4000, TypePaiement::credit);
    clock->advance(std::chrono::minutes(3));
    // The payer's share is stored with the same type as a client's credit, avoir, and differs by
    // its mode name and payer. It must therefore join the "Crédit / Tiers payant" line, which
    // counts 2 with v5, and leave "Avoirs" at 1.
    vendre(vente("v6", {{"Article v6", 1, 6000}},
                 {paiement(TypePaiement::avoir, 3000, "Tiers payant", "tp-1"), paiement(TypePaiement::especes, 3000)},
                 DateTime::now()));
    // A client's 3 000 cash deposit taken into the drawer: in its expected
    // cash, yet no sale's takings.
    clients::Client client;
    client.id = "cli-depot";
    client.code = "CLI-D";
    client.nom = "Client dépôt";
    service->addClientModel(client);
    depot(client.id, 3000, TypePaiement::especes);
    const auto fcfa = [](const char* thousands) { return amount(std::string(thousands) + kNnbsp + "000 FCFA"); };

    ScopedRecordingPrinting printing;
    printing->printers = {PrinterDescription{.name = "Caisse-A4", .isDefault = true},
                          PrinterDescription{.name = "Ticket"}};
    auto screen = open();
    // 20 000 + 3 000 from sales and 3 000 from the deposit. The stored cash total thus exceeds the
    // 23 000 of the cash sales line, and the difference is the row "Espèces hors ventes".
    ASSERT_DOUBLE_EQ(screen->session()->totalEspeces, 26000);
    std::vector<std::array<QString, 3>> modes;
    double sum = 0;
    for (const auto& r : screen->journalRows())
        if (r.label.startsWith("Encaissement")) {
            modes.push_back({r.label, r.middle, r.amount});
            sum += fermetureAmountOf(r.amount);
        }
    EXPECT_EQ(modes, (std::vector<std::array<QString, 3>>{{QString::fromUtf8("Encaissement Espèces"), "x 2", fcfa("23")},
                                                           {"Encaissement Carte bancaire", "x 1", fcfa("12")},
                                                           {"Encaissement Mobile Money", "x 1", fcfa("10")},
                                                           {"Encaissement Avoirs", "x 1", fcfa("7")},
                                                           {QString::fromUtf8("Encaissement Crédit / Tiers payant"), "x 2",
                                                            fcfa("7")}}));
    EXPECT_EQ(sum, 59000);
    const auto lignes = screen->journalRows();
    const auto hors = std::find_if(lignes.begin(), lignes.end(),
                                   [](const auto& r) { return r.label == QString::fromUtf8("Espèces hors ventes"); });
    ASSERT_NE(hors, lignes.end());
    EXPECT_EQ(hors->amount, fcfa("3"));
    const QString summary = textOf<QLabel>(screen.get(), "entrySummary");
    EXPECT_TRUE(summary.contains(QString::fromUtf8("Espèces encaissées</td><td align='right'>") + fcfa("23")))
        << summary.toStdString();
    EXPECT_TRUE(summary.contains(QString::fromUtf8("Espèces hors ventes</td><td align='right'>") + fcfa("3")))
        << summary.toStdString();
    // The opening 5 000 and the 26 000 of cash received; leaving the deposit out would give 28 000
    // and a false excess at the count.
    EXPECT_TRUE(summary.contains(fcfa("31"))) << "the expected cash keeps the deposit\n" << summary.toStdString();
    EXPECT_TRUE(summary.contains("Total ventes (tous modes)") && summary.contains(fcfa("59"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains("Avoirs</td><td align='right'>" + fcfa("7"))) << summary.toStdString();
    EXPECT_TRUE(summary.contains(QString::fromUtf8("Crédit / Tiers payant</td><td align='right'>") + fcfa("7")))
        << summary.toStdString();

    // Compared without spaces: the read-back centres "x 1" in its cell as "x1".
    const auto compact = [](std::string t) {
        // Applied to the expected line as well as to the text read back: "Espèces x 2 23 000 FCFA"
        // becomes "Espècesx223000FCFA" on both sides.
        std::erase(t, ' ');
        return t;
    };
    screen->findChild<QPushButton*>("printJournal")->click();
    ASSERT_EQ(printing->jobs.size(), 1u);
    const std::string journal = compact(pdfText(printing->jobs[0].pdfBytes));
    for (const char* line : {"Encaissement Espèces x 2 23 000 FCFA", "Encaissement Carte bancaire x 1 12 000 FCFA",
                             "Encaissement Mobile Money x 1 10 000 FCFA", "Encaissement Avoirs x 1 7 000 FCFA",
                             "Encaissement Crédit / Tiers payant x 2 7 000 FCFA",
                             "Chiffre d'affaires TTC (x 6) 59 000 FCFA", "Espèces hors ventes - 3 000 FCFA"})
        EXPECT_NE(journal.find(compact(line)), std::string::npos) << line << "\n" << journal;

    // Built from the session the closing page holds, so the ticket and the journal are compared on
    // the same figures. Its job is the second one in the same list, hence jobs[1].
    ventes::EtatCaisseScreen etat(*screen->session(), services());
    etat.resize(1280, 800);
    etat.show();
    settle();
    etat.findChild<QPushButton*>("printEtatCaisse")->click();
    settle();
    ASSERT_EQ(printing->jobs.size(), 2u);
    const std::string ticket = compact(pdfText(printing->jobs[1].pdfBytes));
    for (const char* line : {"Encaiss. Espèces x 2 23 000 FCFA", "Encaiss. Carte bancaire x 1 12 000 FCFA",
                             "Encaiss. Mobile Money x 1 10 000 FCFA", "Encaiss. Avoirs x 1 7 000 FCFA",
                             "Encaiss. Crédit / Tiers payant x 2 7 000 FCFA", "CHIFFRE D'AFFAIRES TTC (x 6) 59 000 FCFA",
                             "Espèces hors ventes - 3 000 FCFA"})
        EXPECT_NE(ticket.find(compact(line)), std::string::npos) << line << "\n" << ticket;
}

// Seven sales surround the session and two belong to it. A draft, a parked sale, a cancelled one,
// another cashier's and one made before the opening must each stay out of the list, the tickets
// and the quantities.
TEST_F(FermetureCaisseScreenTest, CountsOnlyListedSalesAndClosesAPreviousDaySession) {
    caisse->ouvrirCaisse(caissier.id, caissier.fullName(), 0);
    const DateTime opened = DateTime::now();
    // The half unit makes the quantity a fraction: 2,5 here and 3 in "helped" give the "5,5
    // articles vendus" checked below.
    vendre(vente("v1", {{"Riz", 2.5, 1000}}, {paiement(TypePaiement::especes, 2500)}, opened.add(std::chrono::minutes(1))));
    service->addVente(vente("draft", {{"Riz", 1, 1000}}, {}, opened.add(std::chrono::minutes(2)), StatutVente::brouillon));
    Vente parked = vente("parked", {{"Riz", 1, 1000}}, {}, opened.add(std::chrono::minutes(3)), StatutVente::validee);
    parked.enParking = true;
    service->addVente(parked);
    service->addVente(vente("cancelled", {{"Riz", 1, 1000}}, {}, opened.add(std::chrono::minutes(4)), StatutVente::annulee));
    Vente other = vente("other", {{"Riz", 1, 1000}}, {}, opened.add(std::chrono::minutes(5)));
    other.createdBy = "someone";
    other.validatedBy = "someone";
    service->addVente(other);
    // One second before the opening, to hold the lower limit of the session's period closely.
    Vente before = vente("before", {{"Riz", 1, 1000}}, {}, opened.subtract(std::chrono::seconds(1)));
    service->addVente(before);
    Vente helped = vente("helped", {{"Riz", 3, 1000}}, {paiement(TypePaiement::especes, 3000)},
                         opened.add(std::chrono::minutes(6)));
    // Only the validator changes here, while "other" above changes both the creator and the
    // validator. A sale validated by somebody else therefore still counts for the cashier who
    // created it.
    helped.validatedBy = "chef";
    vendre(helped);

    clock->advance(std::chrono::hours(20));  // the next morning
    auto screen = open();
    ASSERT_TRUE(screen->session());
    std::vector<std::string> ids;
    for (const auto& v : screen->ventes()) ids.push_back(v.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"v1", "helped"}));
    const auto rows = screen->journalRows();
    // Rows 2 and 3 have fixed places in the journal: the tickets, from the first reference to the
    // last, then the quantity sold.
    EXPECT_EQ(rows[2].label, "2 Tickets (TKT-v1 - TKT-helped)");
    EXPECT_EQ(rows[3].label, QString::fromUtf8("5,5 articles vendus"));

    // Exactly the expected cash, 0 + 2 500 + 3 000, so the variance is zero and the confirmation
    // has no warning to show.
    type(screen->findChild<QLineEdit*>("fondController"), "5500");
    whenDialog("confirmDialog", [](QDialog* d) {
        EXPECT_EQ(d->findChild<QLabel*>("confirmEcart"), nullptr) << "no variance, no warning";
        whenDialog("resumeDialog", [](QDialog* r) { clickIn(r, "fermerButton"); });
        clickIn(d, "confirmerButton");
    });
    screen->cloturerCaisse();
    settle();
    EXPECT_EQ(screen->result(), std::optional(true));
    EXPECT_FALSE(service->getSessionCaisseOuverteParCaissier(caissier.id));
}

TEST_F(FermetureCaisseScreenTest, WithoutTheClosingRightNothingIsClosed) {
    caisse->ouvrirCaisse(caissier.id, caissier.fullName(), 0);
    // A copy of the same user without the admin right: the id is unchanged, so the page still
    // finds the session, and the missing right is what stops the closing. The session is opened
    // beforehand.
    users::User vendeur = caissier;
    vendeur.isAdmin = false;
    users->setCurrentUser(vendeur);
    auto screen = open();
    ASSERT_TRUE(screen->session());
    // Fills in the count, so that an empty field cannot be what stops the closing.
    type(screen->findChild<QLineEdit*>("fondController"), "0");
    screen->cloturerCaisse();  // no dialog: refused before any question
    EXPECT_EQ(MessageBar::of(screen.get())->text(), "Vous n'avez pas la permission d'effectuer cette action");
    EXPECT_EQ(MessageBar::of(screen.get())->kind(), MessageKind::warning);
    EXPECT_TRUE(service->getSessionCaisseOuverteParCaissier(caissier.id));
}

TEST_F(FermetureCaisseScreenTest, NobodyLoggedInClosesNothing) {
    caisse->ouvrirCaisse(caissier.id, caissier.fullName(), 0);
    // The session stays open in the store, so the empty page comes from the lack of a user and not
    // from the lack of a session.
    users->logout();
    auto screen = open();
    EXPECT_FALSE(screen->session());
    EXPECT_TRUE(screen->findChild<QLabel*>("noSession")->isVisibleTo(screen.get()));
    EXPECT_EQ(textOf<QLabel>(screen.get(), "noSession"), "Aucune caisse ouverte");
}

TEST_F(FermetureCaisseScreenTest, WithoutAnyAccountTheDefaultCashAccountIsCreatedAndPreselected) {
    // Removes the two accounts made by SetUp before the page loads, which leaves it nothing to
    // propose. With no bank in the list, the choice must fall on the cash account just created.
    service->deleteCompteTresorerie(caisseCompte.id);
    service->deleteCompteTresorerie(banque.id);
    caisse->ouvrirCaisse(caissier.id, caissier.fullName(), 0);
    auto screen = open();
    ASSERT_EQ(screen->comptes().size(), 1u);
    EXPECT_EQ(screen->comptes()[0].nom, "Caisse");
    EXPECT_EQ(screen->compteVersementId(), screen->comptes()[0].id);
}

// The journal table: counts, plural forms, quantities and the payer split.
TEST(FermetureJournalRows, TicketsQuantitiesAndPayerSplit) {
    AppConstants::resetToDefaults();
    ventes::JournalInputs in;
    in.session.reference = "POS-1";
    in.session.caissierNom = "Awa";
    // Captures the inputs by reference, so each call sees the changes made since the last one.
    const auto rowsOf = [&] { return ventes::buildJournalRows(in); };
    // Gives the first row with that exact label, or null. The pointer leads into the vector passed
    // in, so it must be looked up again each time rows is assigned.
    const auto find = [](const std::vector<JournalRow>& rows, const QString& label) -> const JournalRow* {
        for (const auto& r : rows)
            if (r.label == label) return &r;
        return nullptr;
    };
    auto rows = rowsOf();
    // Zero takes the singular, as in French, and a dash stands for the missing references and
    // amounts.
    EXPECT_EQ(rows[2].label, "0 Ticket -");
    EXPECT_EQ(rows[2].amount, "-");
    EXPECT_EQ(rows[3].label, "0 article vendu");
    EXPECT_EQ(rows[3].amount, "-");
    EXPECT_EQ(find(rows, "CLIENTS"), nullptr);
    EXPECT_EQ(find(rows, "TIERS PAYANTS"), nullptr);
    EXPECT_EQ(find(rows, QString::fromUtf8("AUCUN ÉCART")), nullptr) << "nothing counted: no variance row";

    Vente a;
    a.reference = "T1";
    a.lignes = {ventes::LigneVente{.articleNom = "Riz", .quantite = 2.5, .prixUnitaireHT = 1000},
                ventes::LigneVente{.articleNom = "Sel", .quantite = 3.0, .prixUnitaireHT = 500}};
    in.ventes = {a};
    rows = rowsOf();
    EXPECT_EQ(rows[2].label, "1 Ticket T1");
    EXPECT_EQ(rows[3].label, "5,5 articles vendus");
    EXPECT_EQ(find(rows, "Riz")->middle, "x 2,5 art.");
    EXPECT_EQ(find(rows, "Sel")->middle, "x 3 art.");

    // A typed zero is a count, unlike an empty field: the row about the variance now appears.
    // Nothing was expected in the drawer, so the variance is 0, shown as a plain row without the
    // sign that signedMoney puts before a zero.
    in.fondText = "0";
    rows = rowsOf();
    const JournalRow* none = find(rows, QString::fromUtf8("AUCUN ÉCART"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->amount, "0 FCFA");
    EXPECT_EQ(none->kind, JournalRow::Kind::row);
    EXPECT_EQ(ventes::signedMoney(0), "+0 FCFA");
    EXPECT_EQ(ventes::ecartColor(0.005).name(), "#0f7b0f");
    EXPECT_EQ(ventes::ecartColor(10).name(), "#d83b01");

    // The split follows the payer's payment, whatever the rate stored beside it.
    for (std::optional<double> stored : {std::optional<double>(0.8), std::optional<double>(50.0),
                                         std::optional<double>()}) {
        // Names the rate in a failure message; -1 stands for the case without one.
        SCOPED_TRACE(stored.value_or(-1));
        Vente b;
        b.reference = "T2";
        b.clientNom = "Mme Ba";
        b.tiersPayantId = "tp-1";
        b.couvertureTiers = stored;
        b.lignes = {ventes::LigneVente{.articleNom = "Sirop", .quantite = 1, .prixUnitaireHT = 10000}};
        // The mode name is in lower case here and capitalised in the page tests; both must be
        // taken as the payer's share.
        b.paiements = {ventes::Paiement{.type = TypePaiement::avoir, .nomMode = "tiers payant", .montant = 8000},
                       ventes::Paiement{.type = TypePaiement::especes, .montant = 2000}};
        in.ventes = {a, b};
        in.tiersNoms = {{"tp-1", "Mutuelle Santé"}};
        rows = rowsOf();
        EXPECT_EQ(rows[2].label, "2 Tickets (T1 - T2)");
        EXPECT_EQ(find(rows, "Mme Ba")->amount, QString::fromStdString("2" + kNnbsp + "000 FCFA"));
        EXPECT_EQ(find(rows, QString::fromUtf8("Mutuelle Santé"))->amount, QString::fromStdString("8" + kNnbsp + "000 FCFA"));
        EXPECT_EQ(find(rows, "TIERS PAYANTS")->middle, "x 1 ");
    }
    // Covered by rate, the payer's payment taken off: the client paid it all.
    Vente b = in.ventes[1];
    // The sale keeps its payer id and the name is still in tiersNoms, but no payment comes from
    // the payer. The client's row must then show the whole 10 000, and the payer must have no row.
    b.paiements = {ventes::Paiement{.type = TypePaiement::especes, .montant = 10000}};
    in.ventes = {a, b};
    rows = rowsOf();
    EXPECT_EQ(find(rows, "Mme Ba")->amount, QString::fromStdString("10" + kNnbsp + "000 FCFA"));
    EXPECT_EQ(find(rows, QString::fromUtf8("Mutuelle Santé")), nullptr);
}

// Card and mobile money share the stored totalCB: the journal shows each
// mode on its own row, named as the payment dialog names it.
TEST(FermetureJournalRows, EachPaymentModeOnItsOwnRow) {
    AppConstants::resetToDefaults();
    ventes::JournalInputs in;
    in.session.totalEspeces = 2000;
    in.session.totalCB = 15000;
    in.session.totalMobileMoney = 5000;
    Vente carte, mobile;
    // One sale paid in two modes counts once in each of their rows, so the counts of the rows may
    // add up to more than the number of tickets: three here for two sales.
    carte.paiements = {ventes::Paiement{.type = TypePaiement::cb, .montant = 10000},
                       ventes::Paiement{.type = TypePaiement::especes, .montant = 2000}};
    mobile.paiements = {ventes::Paiement{.type = TypePaiement::mobileMoney, .montant = 5000}};
    in.ventes = {carte, mobile};
    std::vector<std::array<QString, 3>> modes;
    for (const auto& r : ventes::buildJournalRows(in))
        if (r.label.startsWith("Encaissement")) modes.push_back({r.label, r.middle, r.amount});
    const auto fcfa = [](const char* n) { return QString::fromStdString(std::string(n) + kNnbsp + "000 FCFA"); };
    EXPECT_EQ(modes, (std::vector<std::array<QString, 3>>{
                         {QString::fromUtf8("Encaissement Espèces"), "x 1", fcfa("2")},
                         {"Encaissement Carte bancaire", "x 1", fcfa("10")},
                         {"Encaissement Mobile Money", "x 1", fcfa("5")}}));
}

}  // namespace
}  // namespace tavrin::testing
