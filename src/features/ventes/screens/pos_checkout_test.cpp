/*
 * Runs the point-of-sale counter from scan to payment on a test database and checks what each path
 * leaves behind: sales, stock, invoices, settlements, accounting entries, session totals, order
 * status and print jobs. Dialog answers are queued before the action that asks for them, and
 * posted results arrive when main->drain() runs, so a test acts, drains, then reads the store. The
 * first tests drive PosState through scripted dialogs, a table of roads repeats that with common
 * closing checks, and later fixtures drive the real widgets, alone and inside the desktop shell.
 * The fixtures build on one another, so a change to the base setup moves the numbers expected
 * further down.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QMainWindow>

#include "core/currency/app_constants.h"
#include "core/services/print_preferences_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/services/user_service.h"
#include "core/repository/posted_value_notifier.h"
#include "core/theme/app_theme.h"
#include "core/screens/module_screen_registry.h"
#include "core/services/mongo_sync_service.h"
#include "features/home/widgets/erp_layout.h"
#include "core/widgets/page_stack.h"
#include "features/ventes/widgets/commande_details_modal.h"
#include "features/ventes/widgets/commandes_side_panel.h"
#include "features/ventes/widgets/type_livraison_dialog.h"
#include "features/clients/models/table_salle.h"
#include "features/clients/models/tiers_payant.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "features/ventes/screens/pos_article_zone.h"
#include "features/ventes/screens/pos_dialogs.h"
#include "features/ventes/screens/pos_panier_panel.h"
#include "features/ventes/screens/pos_screen.h"
#include "features/ventes/screens/pos_screen_registration.h"
#include "features/ventes/screens/pos_top_bar.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/ventes/screens/pos_test_fixture.h"
#include "features/ventes/services/commandes_service.h"
#include "features/ventes/services/document_settings.h"
#include "features/ventes/services/pass_entree_pdf_service.h"
#include "features/ventes/services/ticket_pdf_service.h"
#include "pdf_read_back.h"
#include "recording_printing.h"

namespace tavrin::testing {
namespace {

using ventes::Paiement;
using ventes::StatutVente;
using ventes::TypePaiement;
using ventes::pos::PosMessage;

// The cashier's answers to the payment dialog, scripted; each call records
// the sale the dialog was shown.
class CheckoutDialogsStandIn : public PosDialogsStandIn {
public:
    // Answers are taken from the front, one for each dialog shown. An entry holding nullopt stands
    // for a cashier who cancels, and an empty queue gives the same answer, so a test that forgets
    // to queue a payment sees no sale rather than a crash.
    std::deque<std::optional<std::vector<Paiement>>> paiements;
    // Holds copies taken when the dialog opened. Later changes to the cart don't reach them, so a
    // test can compare what was asked with what was finally stored.
    std::vector<ventes::Vente> ventesMontrees;
    std::vector<std::vector<Paiement>> automatiquesMontres;
    // One entry for each payment dialog, true when it was opened for a deposit. Its size therefore
    // also tells how many payment dialogs appeared.
    std::vector<bool> acomptes;
    // Positions in the list of order types offered to the cashier, not ids. An empty queue cancels
    // the type dialog.
    std::deque<std::optional<std::size_t>> types;
    std::vector<std::size_t> lignesAnnoncees;
    // Runs while the payment dialog is notionally open, after the sale to pay has been recorded
    // and before the answer is returned. Tests use it to change the store or the cart in that
    // window.
    std::function<void()> pendantPaiement;
    std::vector<std::string> textesConfirmation;

    bool confirmer(const std::string& titre, const std::string& texte, const std::string& bouton) override {
        textesConfirmation.push_back(texte);
        return PosDialogsStandIn::confirmer(titre, texte, bouton);
    }

    std::optional<std::vector<Paiement>> encaisser(bool acompte, const std::vector<parametres::ModePaiementConfig>&,
                                                   const std::vector<Paiement>& automatiques,
                                                   const ventes::Vente& vente, std::optional<double>) override {
        // The arguments are recorded before the hook and the answer, so a cancelled dialog still
        // leaves its trace. Tests that expect no dialog at all can rely on ventesMontrees staying
        // empty.
        acomptes.push_back(acompte);
        ventesMontrees.push_back(vente);
        automatiquesMontres.push_back(automatiques);
        // The hook is taken out of the member before it is called, so it fires for one dialog
        // only. A checkout that opens a second dialog, as after a price change, would otherwise
        // raise the price by 200 again and never match the queued payment.
        if (pendantPaiement) std::exchange(pendantPaiement, nullptr)();
        if (paiements.empty()) return std::nullopt;
        auto p = paiements.front();
        paiements.pop_front();
        return p;
    }
    std::optional<std::size_t> typeLivraison(std::size_t lignes,
                                             const std::vector<parametres::TypeCommandeConfig>&) override {
        // The line count is noted before the answer is looked up, so the count announced can be
        // checked even when the cashier cancels.
        lignesAnnoncees.push_back(lignes);
        if (types.empty()) return std::nullopt;
        auto t = types.front();
        types.pop_front();
        return t;
    }
};

// Builds a cash payment of m. The fields left out of the initializer keep their defaults, so a
// test that needs another mode, such as the card payment of 6000 further down, builds its Paiement
// itself.
Paiement especes(double m) { return Paiement{.type = TypePaiement::especes, .nomMode = "Espèces", .montant = m}; }

// The counter with the whole checkout behind it: invoicing, orders, the ticket
// documents and a print service that records the jobs sent to "Ticket".
class PosCheckoutTest : public PosTest {
protected:
    void SetUp() override {
        // The printer cache is static and outlives a test. It is emptied before the fake printers
        // are listed, and again in TearDown, so that one test's printers are not seen by the next.
        PrintPreferencesService::clearPrinterCache();
        printing->printers = {{.name = "Ticket"}, {.name = "Caisse-A4"}};
        PosTest::SetUp();
        // Has to follow the base SetUp, because the settings are saved through service. It uses
        // the default arguments here; a test that wants other print settings calls it again before
        // building its counter.
        impressionDirecte();
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        users->setCurrentUser(*user);
        fs = std::make_unique<facturation::FacturationService>(
            facturation::FacturationService::Options{.database = service.get(), .compta = compta.get(), .users = users.get()});
        fs->initialize();
        // Connects the sale to its consequences: invoicing, accounting and the cash session. The
        // invoice, entry and session figures checked by the tests depend on this link, and fs has
        // to be built and initialized before it is handed over.
        ventesService->setServicesAval({fs.get(), compta.get(), caisse.get()});
        ventesService->setActingUser([this] { return user; });
        // The acting user is read from acteurCommandes at the time of the call, so filling the
        // member after construction is enough. It is kept apart from user, which lets a test give
        // orders another actor than the counter's.
        commandes = std::make_unique<ventes::CommandesService>(*service, *reservation, ventes::parametresStockes(*service),
                                                               [this] { return acteurCommandes; });
        acteurCommandes = user;
        pointDeVente({"E1"});
        // The baseline behind the later figures: a1 costs 1000 and has 10 units at E1. Selling one
        // unit leaves 9, and the order of two units used by the money roads leaves 8.
        article("a1", 1000, 0);
        stock("a1", "E1", 10);
    }
    void TearDown() override {
        // The counter goes first because it holds references and raw pointers to the services
        // released after it. The base TearDown comes last among the objects, since the services
        // above were built on its database.
        state.reset();
        commandes.reset();
        fs.reset();
        users.reset();
        PosTest::TearDown();
        // The document settings source is global state too. Left in place, it would go on
        // answering with this test's settings in later tests of the same process.
        ventes::setDocumentSettingsSource({});
        PrintPreferencesService::clearPrinterCache();
    }
    // Puts the same settings in three places: the stored record, the settings object the counter
    // reads if it exists already, and the source used by the printed documents. Leaving one out
    // would let the counter and its documents disagree on formats. Preview is turned off so that a
    // ticket goes straight to the recorded jobs.
    void impressionDirecte(bool passes = false, bool parQuantite = false, bool deuxFormats = false) {
        auto p = parametres::ParametresGeneraux::defaut();
        p.stocks.gestionStocks = true;
        p.stocks.gestionEntrepots = true;
        p.ventes.autoriserAcomptes = true;
        p.impression.apercu = false;
        p.impression.imprimanteTicketParDefaut = "Ticket";
        p.impression.imprimanteA4ParDefaut = "Caisse-A4";
        p.impression.impressionPass = passes;
        p.impression.passParQuantite = parQuantite;
        p.impression.formatTicketActif = true;
        p.impression.formatA4Actif = deuxFormats;
        service->saveParametres(p);
        if (parametres) parametres->chargerParametres();
        // The lambda owns a copy of p, so the documents keep reading these settings even if a test
        // later saves others in the store. Calling impressionDirecte again is what replaces them.
        ventes::setDocumentSettingsSource([p] { return std::optional(p); });
    }
    ventes::pos::PosState& comptoir() {
        // Builds a counter on the fixture's services and replaces the previous one, which is
        // destroyed by the assignment. A reference returned by an earlier call is dead from then
        // on, which is why tests that reopen the counter go through courant.
        auto& s = *(state = std::make_unique<ventes::pos::PosState>(
                        ventes::pos::PosState::Services{
                            .db = *service, .ventes = *ventesService, .caisse = *caisse, .emplacementSession = *session,
                            .parametres = *parametres, .promotions = *promotions, .articleEntrepot = *prixEntrepot,
                            .entrepots = *entrepots, .emplacements = *emplacements, .preferences = prefs,
                            .currentUser = [this] { return user; }, .worker = nullptr, .main = main,
                            .commandes = commandes.get(), .tickets = &ventes::TicketPdfService::instance(),
                            .passes = &ventes::PassEntreePdfService::instance(), .impression = &impression},
                        caissier));
        courant = state.get();
        // Starting posts work that finishes on the main dispatcher. The drain lets it complete, so
        // callers receive a counter that is ready for a scan.
        s.start();
        main->drain();
        return s;
    }
    // Returns the sales that are no longer drafts, whatever came after. A cancelled sale is
    // included, so a size of 1 does not by itself prove that a sale still stands.
    std::vector<ventes::Vente> payees() {
        std::vector<ventes::Vente> out;
        for (auto& v : service->getVentes())
            if (v.statut != StatutVente::brouillon) out.push_back(v);
        return out;
    }
    double stockE1() {
        auto r = service->getStockEmplacementByArticleAndEmplacement("a1", "E1");
        // No stock record counts as zero, so a missing record fails a comparison with 9 or 10
        // instead of dereferencing nothing.
        return r ? r->quantite : 0;
    }
    std::int64_t nombreVentesSession() {
        auto s = service->getSessionCaisseOuverteParCaissier("u1");
        // Gives -1 when no session is open for u1, so that a closed session cannot be mistaken for
        // an open one with no sales.
        return s ? s->nombreVentes : -1;
    }

    // A member, so it exists before SetUp runs and can receive the list of printers there. Jobs
    // gather in it for the whole test, in the order they were sent.
    ScopedRecordingPrinting printing;
    PrintPreferencesService impression;
    CheckoutDialogsStandIn caissier;
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<facturation::FacturationService> fs;
    std::unique_ptr<ventes::CommandesService> commandes;
    std::optional<users::User> acteurCommandes;
};

TEST_F(PosCheckoutTest, CashPaymentRecordsTheSaleEverywhereAndPrintsTheTicket) {
    ouvrirCaisse();
    auto& s = comptoir();
    s.onBarcodeScanned("EANa1");
    ASSERT_EQ(lignes(), std::vector<std::string>{"a1x1@1000/E1"});
    // The client hands over 20000 for a cart of 1000. The sale must still go through once and be
    // recorded as paid, not refused for the difference.
    caissier.paiements.push_back(std::vector{especes(20000)});
    s.payer();
    main->drain();

    const auto ventes = payees();
    // An ASSERT rather than an EXPECT, because the next line reads the first element. The
    // counter's last message is printed on failure, since a refused sale normally explains itself
    // there.
    ASSERT_EQ(ventes.size(), 1u) << caissier.dernierMessage();
    const auto& v = ventes[0];
    EXPECT_EQ(v.statut, StatutVente::payee);
    EXPECT_TRUE(v.reference.starts_with("TKT")) << v.reference;
    // Only the two ends of the number are compared. The middle depends on the current year, so a
    // full literal here would stop matching when the year changes.
    EXPECT_TRUE(v.reference.ends_with("000001-PC0")) << v.reference;
    EXPECT_EQ(stockE1(), 9);
    EXPECT_EQ(nombreVentesSession(), 1);
    // The stored session and the counter's own copy are checked separately. A copy left behind
    // would show the cashier a wrong count although the database is right.
    EXPECT_EQ(s.sessionCaisse()->nombreVentes, 1);

    const auto factures = service->getAllFactures();
    ASSERT_EQ(factures.size(), 1u);
    // The invoice takes the sale's reference as its number, so the ticket, the sale and the
    // invoice can be matched by one text.
    EXPECT_EQ(factures[0].numero, v.reference);
    EXPECT_EQ(factures[0].statut, facturation::StatutFacture::payee);
    const auto reglements = service->getAllReglements();
    ASSERT_EQ(reglements.size(), 1u);
    EXPECT_TRUE(reglements[0].numero.starts_with("REG-")) << reglements[0].numero;
    EXPECT_TRUE(reglements[0].numero.ends_with("-00001")) << reglements[0].numero;

    ASSERT_EQ(printing->jobs.size(), 1u);
    EXPECT_EQ(printing->jobs[0].target.printerName, "Ticket");
    // The roll wraps the number at its hyphen.
    std::string texte = pdfText(printing->jobs[0].pdfBytes);
    // The extracted text contains a line break wherever the paper's width cuts the line. Removing
    // the breaks rejoins the number; a search in the raw text would miss it.
    std::erase(texte, '\n');
    EXPECT_NE(texte.find("FACTURE N° " + v.reference), std::string::npos) << texte;
    const auto pages = pdfPageSizes(printing->jobs[0].pdfBytes);
    ASSERT_FALSE(pages.empty());
    EXPECT_NEAR(pages[0].width, 200, 0.5);
    EXPECT_NEAR(pages[0].height, 1400, 0.5);

    ASSERT_TRUE(s.venteEnCours());
    EXPECT_TRUE(s.venteEnCours()->lignes.empty());
    // A different id proves that a new sale was started. Empty lines alone could also come from
    // the paid sale having been emptied, which would put the next scan into a sale already
    // validated.
    EXPECT_NE(s.venteEnCours()->id, v.id);
    EXPECT_FALSE(s.busy());
}

// The Favoris tiles stay where the cashier found them: a sale, a reload, a
// price changed by the server, the automatic refresh, the counter closed and
// opened again (back from "État de caisse"), the session closed and reopened
// leave them; the cashier's request and the day's first opening reorder them.
TEST_F(PosCheckoutTest, TheFavorisOrderChangesOnlyWhenAskedOrOnANewDay) {
    article("a2", 500, 0);
    article("a3", 700, 0);
    stock("a2", "E1", 10);
    stock("a3", "E1", 10);
    // The test sells 24 units of a1 and 40 of a2, far beyond the 10 units put in stock before.
    // Without this extra stock, a later sale could fail for a reason unrelated to the order of the
    // tiles.
    stock("a1", "E1", 100);
    stock("a2", "E1", 100);
    // A past sale written straight to the store, before the counter opens: 5 of a3 and 3 of a2,
    // none of a1. That gives the opening order a3, a2, a1.
    service->addVente(ventes::Vente{.id = "passee", .reference = "T-passee", .date = DateTime::now(),
                                    .lignes = {{.id = "l1", .articleId = "a3", .quantite = 5},
                                               {.id = "l2", .articleId = "a2", .quantite = 3}},
                                    .statut = StatutVente::payee});
    ouvrirCaisse();
    comptoir();
    const auto favoris = [this] {
        // Reads the tab as the cashier sees it. articlesFiltres gives positions in articles(), so
        // each one is turned into an id before comparing. Going through courant keeps the lambda
        // usable after the counter has been rebuilt.
        courant->selectTab("populaires");
        std::vector<std::string> ids;
        for (auto i : courant->articlesFiltres()) ids.push_back(courant->articles()[i].id);
        return ids;
    };
    const auto vendre = [this](const std::string& id, int n) {
        // Adds the article one unit at a time, as repeated taps would, then pays. The 50000 covers
        // the largest sale here, 40 units of a2 at the raised price of 650, which is 26000.
        for (int q = 0; q < n; ++q) courant->ajouterArticle(art(id));
        caissier.paiements.push_back(std::vector{especes(50000)});
        courant->payer();
        main->drain();
    };
    const std::vector<std::string> ouverture{"a3", "a2", "a1"};
    EXPECT_EQ(favoris(), ouverture) << "ordered by what sold before the counter opened";

    struct Declencheur {
        const char* nom;
        std::function<void()> faire;
    };
    const Declencheur declencheurs[] = {
        {"une vente", [&] { vendre("a1", 3); }},
        {"un rechargement", [&] { courant->loadData(false); main->drain(); }},
        {"un rechargement silencieux", [&] { courant->loadData(true); main->drain(); }},
        {"le rafraîchissement automatique", [&] { courant->refreshArticles(); main->drain(); }},
        {"un prix changé par le serveur",
         [&] {
             auto a = *service->getArticleById("a2");
             // The new price is written to the store behind the counter's back and only then
             // refreshed, as when another machine changes it. The article is replaced in the
             // counter's list, and its tile must keep its place.
             a.prixVente = 650;
             service->updateArticle(a);
             courant->refreshArticles();
             main->drain();
         }},
        {"retour d'État de caisse", [&] { comptoir(); }},
        {"la session fermée puis rouverte",
         [&] {
             // The session is closed through the cash service and a new one opened before the
             // counter is rebuilt. The same day continues, so a new session alone must not reorder
             // the tiles.
             caisse->fermerCaisse("u1", std::nullopt, "u1", "Awa Diallo", std::nullopt, 0);
             ouvrirCaisse();
             comptoir();
         }},
    };
    for (const auto& d : declencheurs) {
        const auto avant = payees().size();
        // Three more units of a1 are sold before each trigger. With the first trigger selling
        // three as well, a1 already stands at 6 against 5 for a3, so a tab that reordered itself
        // would show it from the first check on.
        vendre("a1", 3);
        // Makes sure the sale really happened. If it had been refused, the quantities would not
        // move and an unchanged order would prove nothing.
        ASSERT_EQ(payees().size(), avant + 1) << caissier.dernierMessage();
        d.faire();
        EXPECT_EQ(favoris(), ouverture) << d.nom;
    }
    // The quantities are kept up to date while the displayed order stays frozen, so these are two
    // separate things. A reorder on request can then use the current figures at once.
    EXPECT_GE(courant->quantitesVendues().at("a1"), 9) << "the counts follow the sales";

    courant->actualiserFavoris();
    main->drain();
    // By now a1 has sold 24 units, a3 has 5 and a2 has 3, so the request puts a1 first and a2
    // last.
    const std::vector<std::string> demande{"a1", "a3", "a2"};
    EXPECT_EQ(favoris(), demande);
    comptoir();
    EXPECT_EQ(favoris(), demande) << "the order asked for holds when the counter opens again that day";

    // The next day's first opening takes what sold up to then.
    vendre("a2", 40);
    // Moves the fixture's clock to a later morning. The counter compares days when it opens, so
    // the same call to comptoir() that kept the order above now recomputes it.
    clock->set(DateTime::local(2026, 3, 16, 8, 0));
    comptoir();
    EXPECT_EQ(favoris(), (std::vector<std::string>{"a2", "a1", "a3"}));
}

TEST_F(PosCheckoutTest, SessionClosedElsewhereValidatesNothing) {
    ouvrirCaisse();
    auto& s = comptoir();
    s.onBarcodeScanned("EANa1");
    // Another machine closes the session while the payment dialog is open.
    caissier.pendantPaiement = [this] {
        // Changes the stored record directly instead of closing through this counter, so nothing
        // tells the counter beforehand. The payment has already been entered when validation finds
        // the session closed.
        auto stored = *service->getSessionCaisseOuverteParCaissier("u1");
        stored.statut = ventes::StatutCaisse::fermee;
        service->updateSessionCaisse(stored);
    };
    caissier.paiements.push_back(std::vector{especes(1000)});
    s.payer();
    main->drain();
    // The refusal must be complete: no sale, stock still at 10, no invoice and no ticket. The cart
    // keeps its line, so the cashier can open the cash and pay again without rescanning.
    EXPECT_TRUE(payees().empty());
    EXPECT_EQ(stockE1(), 10);
    EXPECT_TRUE(service->getAllFactures().empty());
    EXPECT_EQ(caissier.dernierMessage(), "Veuillez ouvrir la caisse");
    EXPECT_EQ(lignes(), std::vector<std::string>{"a1x1@1000/E1"});
    EXPECT_TRUE(printing->jobs.empty());
}

// The article's price changed on the server while the counter showed the old
// one: nothing is sold at the old price; the cashier sees the new one and,
// agreeing, is asked to pay the cart at it.
TEST_F(PosCheckoutTest, APriceChangedMeanwhileIsShownAndSoldAtTheCurrentPriceOnceTheCashierAgrees) {
    ouvrirCaisse();
    auto& s = comptoir();
    const auto changerPrix = [this] {
        auto a = *service->getArticleById("a1");
        // Adds 200 to whatever is stored, so the price goes from 1000 to 1200 at the first use and
        // from 1200 to 1400 at the second.
        a.prixVente += 200;
        service->updateArticle(a);
    };
    s.onBarcodeScanned("EANa1");
    caissier.pendantPaiement = changerPrix;
    caissier.paiements.push_back(std::vector{especes(1000)});
    // The cashier declines the new price. The payment of 1000 just entered is dropped and the cart
    // still shows 1000, so the next attempt starts from an outdated price again.
    caissier.confirmations.push_back(false);
    s.payer();
    main->drain();
    const std::string attendu = "Le prix de Article a1 a changé : " + AppConstants::formatCurrency(1200);
    // One question exactly. The same sentence then comes back as the counter's message, which
    // tells the cashier why nothing was sold.
    ASSERT_EQ(caissier.textesConfirmation.size(), 1u);
    EXPECT_TRUE(caissier.textesConfirmation[0].starts_with(attendu)) << caissier.textesConfirmation[0];
    EXPECT_EQ(caissier.dernierMessage(), attendu);
    EXPECT_TRUE(payees().empty());
    EXPECT_EQ(stockE1(), 10);
    EXPECT_EQ(lignes(), std::vector<std::string>{"a1x1@1000/E1"}) << "declined: the cart stays as shown";

    caissier.pendantPaiement = changerPrix;
    caissier.paiements.push_back(std::vector{especes(1000)});
    // Two payments are queued because this checkout opens two dialogs. The first is shown the cart
    // at 1000 while the price moves to 1400; after the cashier agrees, the second asks 1400. With
    // one answer only, the second dialog would count as cancelled.
    caissier.paiements.push_back(std::vector{especes(1400)});
    caissier.confirmations.push_back(true);
    s.payer();
    main->drain();
    const auto ventes = payees();
    ASSERT_EQ(ventes.size(), 1u) << caissier.dernierMessage();
    EXPECT_DOUBLE_EQ(ventes[0].lignes.at(0).prixUnitaireHT, 1400);
    // The last sale shown is the one to look at, since earlier entries still carry 1000 by design.
    EXPECT_DOUBLE_EQ(caissier.ventesMontrees.back().lignes.at(0).prixUnitaireHT, 1400)
        << "the dialog asked the new total";
    EXPECT_EQ(nombreVentesSession(), 1);
    EXPECT_EQ(stockE1(), 9);
}

TEST_F(PosCheckoutTest, NoOpenSessionAsksToOpenTheCash) {
    auto& s = comptoir();
    s.onBarcodeScanned("EANa1");
    // No drain is needed: the refusal comes at once, before any dialog or posted work.
    s.payer();
    EXPECT_TRUE(caissier.ventesMontrees.empty());
    EXPECT_EQ(caissier.dernierMessage(), "Veuillez ouvrir la caisse");
    EXPECT_TRUE(payees().empty());
}

// An order paid in full at a step before its last: the sale is done, so the
// cart and the table clear for the next client, and the sale's number names
// the order once, on the ticket as in the records.
TEST_F(PosCheckoutTest, AnOrderPaidInFullClearsTheCartAndTheTableAndPrintsItsNumberOnce) {
    ouvrirCaisse();
    service->addTableSalle(clients::TableSalle{.id = "t3", .nom = "Table 3", .salleNom = "Salle"});
    auto& s = comptoir();
    ventes::Commande c;
    c.id = "cmd-x";
    c.reference = "CMD-26000001";
    c.stepId = "confirmee";
    c.statut = ventes::StatutCommande::confirmee;
    c.tableId = "t3";
    c.tableNom = "Table 3";
    c.salleNom = "Salle";
    s.onBarcodeScanned("EANa1");
    // The order takes the cart's own line, so it holds one a1 at 1000 at E1. The same line stays
    // in the cart, which is what makes loading the order a replacement.
    c.lignes = s.venteEnCours()->lignes;
    service->addCommande(c);
    s.chargerCommandeDansPanier(c);  // the cart has lines: "Remplacer" is asked
    // No confirmation is queued yet, so the replacement is not accepted and the cart stays without
    // an order. The second call, with a yes queued, is the one that loads it.
    EXPECT_FALSE(s.commandeChargee());
    caissier.confirmations.push_back(true);
    s.chargerCommandeDansPanier(c);
    ASSERT_TRUE(s.commandeChargee());
    EXPECT_EQ(s.venteEnCours()->reference, "CMD-26000001");
    EXPECT_EQ(s.tableId(), std::optional<std::string>("t3"));

    // The payment equals the order's full amount of 1000. Nothing is left to pay, so the counter
    // can let go of the order although its step is not the last one.
    caissier.paiements.push_back(std::vector{especes(1000)});
    s.payer();
    main->drain();
    auto ventes = payees();
    ASSERT_EQ(ventes.size(), 1u) << caissier.dernierMessage();
    // A sale made from an order keeps its order reference, its prefix once.
    EXPECT_EQ(ventes[0].reference, "CMD-26000001");
    EXPECT_EQ(service->getAllFactures().at(0).numero, "CMD-26000001");
    ASSERT_FALSE(printing->jobs.empty());
    std::string ticket = pdfText(printing->jobs.back().pdfBytes);
    std::erase(ticket, '\n');
    EXPECT_NE(ticket.find("FACTURE N° CMD-26000001"), std::string::npos) << ticket;
    // Guards against a prefix being put in front of a reference that already carries it.
    EXPECT_EQ(ticket.find("CMDCMD"), std::string::npos) << ticket;
    // The order is done and leaves with its sale: no success message over the
    // next client's cart.
    for (const auto& m : caissier.messages) EXPECT_EQ(m.first.find("encaissée"), std::string::npos) << m.first;
    // The order is closed by the sale itself. No separate step by the cashier moves it to this
    // status.
    EXPECT_EQ(service->getCommandeById("cmd-x")->statut, ventes::StatutCommande::facturee);

    // The cart is the next client's: empty, no order, no table.
    ASSERT_TRUE(s.venteEnCours());
    // The cleared cart is a new sale. Keeping the paid sale's id would attach the next client's
    // goods to it.
    EXPECT_NE(s.venteEnCours()->id, ventes[0].id);
    EXPECT_TRUE(s.venteEnCours()->lignes.empty());
    EXPECT_FALSE(s.commandeChargee());
    EXPECT_FALSE(s.tableId());
    EXPECT_FALSE(s.tableNom());

    // Paying again pays nothing twice: the cart holds nothing to pay.
    s.payer();
    main->drain();
    // An empty cart must not even reach the payment dialog, so the count of dialogs stays at 1.
    // The checks after it confirm that stock, settlements and the session did not move a second
    // time.
    EXPECT_EQ(caissier.ventesMontrees.size(), 1u);
    ventes = payees();
    ASSERT_EQ(ventes.size(), 1u);
    EXPECT_EQ(stockE1(), 9);
    EXPECT_EQ(service->getAllReglements().size(), 1u);
    EXPECT_EQ(nombreVentesSession(), 1);
    EXPECT_FALSE(s.busy());
}

TEST_F(PosCheckoutTest, DepositOnAClientAccount) {
    ouvrirCaisse();
    clients::Client cl;
    cl.id = "cli-1";
    cl.code = "CLI_0001";
    cl.nom = "Awa";
    service->addClientModel(cl);
    article("a2", 10000, 0);
    stock("a2", "E1", 5);
    auto& s = comptoir();
    s.onBarcodeScanned("EANa2");
    // Without a client the deposit asks for one first, then goes on.
    caissier.clients.push_back(ventes::pos::ClientChoix{.client = cl});
    caissier.paiements.push_back(std::vector{especes(4000)});
    s.enregistrerAcompte();
    main->drain();
    // Exactly one dialog, opened in deposit mode. A full payment dialog here would record false
    // and ask for 10000.
    ASSERT_EQ(caissier.acomptes, std::vector<bool>{true}) << caissier.dernierMessage() << lignes().size();
    EXPECT_EQ(caissier.dernierMessage(), "Acompte enregistré avec succès.");
    const auto factures = service->getAllFactures();
    ASSERT_EQ(factures.size(), 1u);
    // 4000 paid out of 10000 leaves the invoice partly paid, and one settlement carries the amount
    // really received, not the sale's total.
    EXPECT_EQ(factures[0].statut, facturation::StatutFacture::partiellementPayee);
    ASSERT_EQ(service->getAllReglements().size(), 1u);
    EXPECT_DOUBLE_EQ(service->getAllReglements()[0].montant, 4000);
}

TEST_F(PosCheckoutTest, NewOrderFromTheCartTakesItsLines) {
    ouvrirCaisse();
    article("a2", 500, 0);
    article("a3", 700, 0);
    stock("a2", "E1", 5);
    stock("a3", "E1", 5);
    auto& s = comptoir();
    for (const char* code : {"EANa1", "EANa2", "EANa3"}) s.onBarcodeScanned(code);
    // The first line goes to two units, so the cart holds four units in three lines. The type
    // dialog must announce 3: it counts lines, not units.
    s.modifierQuantite(s.venteEnCours()->lignes[0].id, 2);
    caissier.types.push_back(0);  // "Sur place"
    s.creerNouvelleCommande();
    main->drain();
    EXPECT_EQ(caissier.lignesAnnoncees, std::vector<std::size_t>{3}) << caissier.dernierMessage() << lignes().size();
    const auto cmds = service->getCommandes();
    ASSERT_EQ(cmds.size(), 1u) << caissier.dernierMessage();
    EXPECT_EQ(cmds[0].statut, ventes::StatutCommande::brouillon);
    EXPECT_EQ(cmds[0].typeCommandeId, "surPlace");
    EXPECT_EQ(cmds[0].lignes.size(), 3u);
    // The lines move to the order rather than being copied. Had they stayed in the cart too, the
    // same goods could be both ordered and sold.
    EXPECT_TRUE(s.venteEnCours()->lignes.empty());
    EXPECT_FALSE(s.commandeChargee());

    // Cancelling the type dialog creates nothing.
    s.onBarcodeScanned("EANa1");
    // The type queue is empty now, so the dialog answers as cancelled and the number of orders
    // stays at 1.
    s.creerNouvelleCommande();
    EXPECT_EQ(service->getCommandes().size(), 1u);
}

TEST_F(PosCheckoutTest, TheRestOfAnOrderPaidAtALaterStepCountsEachPaymentOnce) {
    ouvrirCaisse();
    clients::Client cl;
    cl.id = "cli-1";
    cl.code = "CLI_0001";
    cl.nom = "Awa";
    service->addClientModel(cl);
    article("a2", 10000, 0);
    stock("a2", "E1", 5);
    auto& s = comptoir();
    ventes::Commande c;
    c.id = "cmd-r";
    c.reference = "CMD-0002";
    c.statut = ventes::StatutCommande::confirmee;
    c.stepId = "confirmee";  // not the last step: the order stays loaded once cashed
    c.clientId = cl.id;
    c.clientNom = cl.nom;
    c.createdBy = "u1";
    c.lignes = {ventes::LigneVente{.id = "l1", .articleId = "a2", .articleNom = "Article a2", .quantite = 1,
                                   .prixUnitaireHT = 10000, .emplacementId = "E1", .emplacementNom = "Rayon E1"}};
    service->addCommande(c);
    s.chargerCommandeDansPanier(c);
    caissier.clients.push_back(ventes::pos::ClientChoix{.client = cl});
    // A deposit of 4000 on an order of 10000. It validates the sale at once, so the payment made
    // later must complete this sale and not create another.
    caissier.paiements.push_back(std::vector{especes(4000)});
    s.enregistrerAcompte();
    main->drain();
    ASSERT_TRUE(s.commandeChargee()) << caissier.dernierMessage();
    EXPECT_EQ(caissier.dernierMessage(), "Commande CMD-0002 enregistrée avec acompte.");

    // The dialog is shown the sale with its deposit: only the rest is asked.
    caissier.paiements.push_back(std::vector{Paiement{.type = TypePaiement::cb, .nomMode = "Carte", .montant = 6000}});
    s.payer();
    main->drain();
    // The second sale shown already carries the deposit, so the amount left is 10000 - 4000 =
    // 6000. Asking 10000 again would charge the client twice for the deposit.
    ASSERT_EQ(caissier.ventesMontrees.size(), 2u);
    EXPECT_NEAR(caissier.ventesMontrees[1].resteAPayer(), 6000, 0.001);
    for (const auto& m : caissier.messages) EXPECT_EQ(m.first.find("encaissée"), std::string::npos) << m.first;

    const auto ventes = payees();
    ASSERT_EQ(ventes.size(), 1u);
    // One sale holding two payments. The session counts it once and books the total of 10000 once,
    // then splits the money into 4000 in cash and 6000 by card.
    EXPECT_EQ(ventes[0].paiements.size(), 2u);
    const auto session = *service->getSessionCaisseOuverteParCaissier("u1");
    EXPECT_EQ(session.nombreVentes, 1);
    EXPECT_DOUBLE_EQ(session.totalVentesTTC, 10000);
    EXPECT_DOUBLE_EQ(session.totalEspeces, 4000);
    EXPECT_DOUBLE_EQ(session.totalCB, 6000);
    EXPECT_EQ(s.sessionCaisse()->nombreVentes, 1);

    // The client's account must balance: one debit for the sale and credits for what was paid. A
    // deposit counted again with the rest would bring the credits to 14000.
    double credits = 0, debits = 0;
    for (const auto& m : service->getMouvementsCompteClient(cl.id))
        (m.type == clients::TypeMouvementCompte::debit ? debits : credits) += m.montant;
    EXPECT_DOUBLE_EQ(debits, 10000);
    EXPECT_DOUBLE_EQ(credits, 10000);
    const auto factures = service->getAllFactures();
    ASSERT_EQ(factures.size(), 1u);
    EXPECT_EQ(factures[0].statut, facturation::StatutFacture::payee);
    double regle = 0;
    // The settlements are added up as well as counted, so that two records with wrong amounts
    // cannot pass. They come to 4000 + 6000, the total of the invoice.
    for (const auto& r : service->getAllReglements()) regle += r.montant;
    EXPECT_EQ(service->getAllReglements().size(), 2u);
    EXPECT_DOUBLE_EQ(regle, 10000);
}

TEST_F(PosCheckoutTest, TheFormatChoiceCancelledPrintsNothingAndKeepsTheSale) {
    impressionDirecte(false, false, true);  // both formats on: the cashier is asked first
    ouvrirCaisse();
    auto& s = comptoir();
    s.onBarcodeScanned("EANa1");
    caissier.paiements.push_back(std::vector{especes(1000)});
    s.payer();
    bool demande = false;
    // Scheduled before the drain, because the format dialog opens during it and holds the call
    // until it closes. The timer fires inside the dialog's own event loop and rejects it. If no
    // dialog came up, demande would stay false and the test would fail.
    QTimer::singleShot(0, [&demande] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            demande = true;
            d->reject();
        }
    });
    main->drain();
    EXPECT_TRUE(demande);
    // Printing comes after validation, so giving up on the format cancels the paper and not the
    // sale. The cart is cleared as after any completed payment.
    EXPECT_EQ(payees().size(), 1u);
    EXPECT_TRUE(printing->jobs.empty());
    EXPECT_TRUE(s.venteEnCours()->lignes.empty());
    // A cancelled choice is not a failure to print, so no such message may appear.
    for (const auto& [t, k] : caissier.messages) EXPECT_FALSE(t.starts_with("Impossible d'imprimer")) << t;
}

TEST_F(PosCheckoutTest, ASecondPressWhileTheCheckoutRunsValidatesOnce) {
    ouvrirCaisse();
    auto& s = comptoir();
    s.onBarcodeScanned("EANa1");
    caissier.paiements.push_back(std::vector{especes(1000)});
    // A second answer is ready on purpose. If the next presses opened another dialog, it would be
    // paid, and the counts below would show it.
    caissier.paiements.push_back(std::vector{especes(1000)});
    // No drain follows, which keeps the checkout half done: the payment is entered but its result
    // still waits on the dispatcher.
    s.payer();
    // The validation's result is not back yet: the counter is busy.
    EXPECT_TRUE(s.busy());
    s.payer();
    s.enregistrerAcompte();
    // The cart waits too: a scan meanwhile is not lost in the validated sale.
    s.onBarcodeScanned("EANa1");
    // A change of quantity is ignored too while the counter is busy. The cart must stay equal to
    // the sale being validated, or the screen and the record would differ.
    s.modifierQuantite(s.venteEnCours()->lignes[0].id, 5);
    EXPECT_EQ(lignes(), std::vector<std::string>{"a1x1@1000/E1"});
    main->drain();
    EXPECT_EQ(caissier.ventesMontrees.size(), 1u);
    EXPECT_EQ(payees().size(), 1u);
    EXPECT_EQ(stockE1(), 9);
    EXPECT_EQ(nombreVentesSession(), 1);
    EXPECT_FALSE(s.busy());
}

// --- the money roads: what is paid is the cart on the screen, validated once ------

// One road of the counter and what the store holds after it: the sales, the
// stock of a1 and a2 at E1, the order's status, the session's figures and the
// last message. Every road also checks that each validated sale's invoice,
// entry and the session agree with its lines and payments.
struct RouteCaisse {
    const char* nom;
    // Receives the fixture and the first counter, already started. Naming the class inside the
    // type also declares it, which lets this struct stand before the fixture that uses it as a
    // parameter.
    std::function<void(class PosMoneyRoadsTest&, ventes::pos::PosState&)> parcours;
    // Number of sales that are no longer drafts, as returned by payees(), so a cancelled one
    // counts.
    std::size_t ventes;
    // Units left at E1 from a start of 10 each. One order of two a1 gives 8, and one a2 sold gives
    // 9.
    double a1, a2;
    ventes::StatutCommande commande;
    std::int64_t ventesSession;
    double ttcSession, especesSession;
    // Leave empty to skip the check of the last message. When the first till said nothing, the
    // second till's last message is compared instead.
    std::string message;
};

class PosMoneyRoadsTest : public PosCheckoutTest, public ::testing::WithParamInterface<RouteCaisse> {
public:
    // The roads drive the counter through the fixture.
    using PosCheckoutTest::caissier;
    using PosCheckoutTest::fs;
    using PosTest::lignes;
    using PosTest::main;
    using PosTest::ventesService;
    using ComptaTest::compta;
    using PosTest::user;
    using DatabaseServiceTest::service;

protected:
    void SetUp() override {
        PosCheckoutTest::SetUp();
        // The cash is open before a road starts, so none of them has to deal with a missing
        // session.
        ouvrirCaisse();
        article("a2", 500, 0);
        stock("a2", "E1", 10);
        client.id = "cli-1";
        client.code = "CLI_0001";
        client.nom = "Awa";
        service->addClientModel(client);
        commande.id = "cmd-1";
        commande.reference = "CMD-0001";
        commande.statut = ventes::StatutCommande::confirmee;
        commande.stepId = "confirmee";  // not the last step: an order partly paid stays loaded
        commande.createdBy = "u1";
        commande.clientId = client.id;
        commande.clientNom = client.nom;
        // The order common to the roads: two a1 at 1000, 2000 in total, for the client cli-1. The
        // expected figures in the table below come from this amount and from a2 at 500.
        commande.lignes = {ventes::LigneVente{.id = "l1", .articleId = "a1", .articleNom = "Article a1",
                                              .quantite = 2, .prixUnitaireHT = 1000, .emplacementId = "E1",
                                              .emplacementNom = "Rayon E1"}};
        service->addCommande(commande);
    }
    void TearDown() override {
        // The second till refers to the same services as the first, so it has to go before the
        // base TearDown releases them.
        second.reset();
        PosCheckoutTest::TearDown();
    }

public:
    double stockDe(const std::string& a) {
        auto r = service->getStockEmplacementByArticleAndEmplacement(a, "E1");
        return r ? r->quantite : 0;
    }
    void payer(ventes::pos::PosState& s, double montant) {
        // The answer is queued for the first cashier only. Paying with the second till therefore
        // means queuing on caissier2 and calling payer() on that till directly.
        caissier.paiements.push_back(std::vector{especes(montant)});
        s.payer();
        main->drain();
    }
    // A second till on the same database, with its own dialogs.
    ventes::pos::PosState& deuxiemeComptoir() {
        // Same services, other dialogs: the two tills share the database and the cash session but
        // not their carts. courant is left on the first till, so checks made through it still
        // concern that one.
        second = std::make_unique<ventes::pos::PosState>(
            ventes::pos::PosState::Services{
                .db = *service, .ventes = *ventesService, .caisse = *caisse, .emplacementSession = *session,
                .parametres = *parametres, .promotions = *promotions, .articleEntrepot = *prixEntrepot,
                .entrepots = *entrepots, .emplacements = *emplacements, .preferences = prefs,
                .currentUser = [this] { return user; }, .worker = nullptr, .main = main,
                .commandes = commandes.get(), .tickets = &ventes::TicketPdfService::instance(),
                .passes = &ventes::PassEntreePdfService::instance(), .impression = &impression},
            caissier2);
        second->start();
        main->drain();
        return *second;
    }

    clients::Client client;
    ventes::Commande commande;
    CheckoutDialogsStandIn caissier2;
    std::unique_ptr<ventes::pos::PosState> second;
};

TEST_P(PosMoneyRoadsTest, EndsExact) {
    const RouteCaisse& r = GetParam();
    auto& s = comptoir();
    // A failed ASSERT inside a road leaves the road and not this test, so the checks below still
    // run and may report further failures that follow from the first.
    r.parcours(*this, s);
    main->drain();

    const auto ventes = payees();
    EXPECT_EQ(ventes.size(), r.ventes) << caissier.dernierMessage();
    EXPECT_EQ(stockDe("a1"), r.a1);
    EXPECT_EQ(stockDe("a2"), r.a2);
    EXPECT_EQ(service->getCommandeById("cmd-1")->statut, r.commande);
    const auto sess = *service->getSessionCaisseOuverteParCaissier("u1");
    EXPECT_EQ(sess.nombreVentes, r.ventesSession);
    EXPECT_NEAR(sess.totalVentesTTC, r.ttcSession, 0.001);
    EXPECT_NEAR(sess.totalEspeces, r.especesSession, 0.001);
    // The first till's message has priority. A road that wants the second till's message compared
    // clears the first till's messages before it ends.
    const std::string dernier = caissier.dernierMessage().empty() ? caissier2.dernierMessage() : caissier.dernierMessage();
    if (!r.message.empty()) {
        EXPECT_EQ(dernier, r.message);
    }

    // Each validated sale: one invoice of its number and total, one sales entry.
    const auto factures = service->getAllFactures();
    const auto ecritures = service->getEcritures();
    for (const auto& v : ventes) {
        // A cancelled sale is left out here: the invoice check looks for an invoice that is not
        // cancelled, which such a sale is not expected to have.
        if (v.statut != StatutVente::payee) continue;
        // Number, state and total must match together, and exactly one invoice may qualify. Zero
        // means that the invoice is missing or wrong; two mean that the sale was invoiced twice.
        const auto f = std::count_if(factures.begin(), factures.end(), [&](const facturation::Facture& x) {
            return x.numero == v.reference && x.statut != facturation::StatutFacture::annulee &&
                   std::abs(x.totalTTC() - v.montantHT()) < 0.01;
        });
        EXPECT_EQ(f, 1) << v.reference;
        // Entries made by a cancellation share the sale and the journal but carry the suffix in
        // their id. Leaving them out makes the count speak of the sale's own entry.
        const auto e = std::count_if(ecritures.begin(), ecritures.end(), [&](const auto& x) {
            return x.venteId == v.id && x.journalCode == "VT" && !x.id.ends_with("_annulation");
        });
        EXPECT_EQ(e, 1) << v.reference;
    }
}

// Used as the test's suffix, so each nom must be unique and made of letters, digits or
// underscores, as GoogleTest requires for parameter names.
std::string nomRoute(const ::testing::TestParamInfo<RouteCaisse>& i) { return i.param.nom; }

INSTANTIATE_TEST_SUITE_P(
    Routes, PosMoneyRoadsTest,
    ::testing::Values(
        // The loaded order is unloaded by "Vider": the next customer's goods are a new sale, charged in full.
        RouteCaisse{"OrderLoadedEmptiedThenNextCartPaid",
                    [](PosMoneyRoadsTest& t, ventes::pos::PosState& s) {
                        t.caissier.clients.push_back(ventes::pos::ClientChoix{.client = t.client});
                        s.selectClient();
                        t.main->drain();
                        s.chargerCommandeDansPanier(t.commande);
                        // Emptying the cart while an order is loaded asks first, and the yes has
                        // to be queued before the call.
                        t.caissier.confirmations.push_back(true);
                        s.viderPanier();
                        EXPECT_EQ(t.caissier.textesConfirmation.back(),
                                  "Cela annulera la modification de la commande CMD-0001.");
                        EXPECT_FALSE(s.commandeChargee());
                        // The emptied cart is a fresh draft with its own reference and no tie to
                        // the order, while the client chosen earlier stays on it.
                        EXPECT_TRUE(s.venteEnCours()->reference.starts_with("BR-"));
                        EXPECT_EQ(s.venteEnCours()->clientId, std::optional<std::string>("cli-1"));
                        s.onBarcodeScanned("EANa2");
                        t.payer(s, 500);
                        // Emptying concerned the cart alone: the stored order still has its line
                        // of two units. The sale of 500 takes one a2, so a1 stays at 10 and the
                        // order is still waiting to be paid.
                        EXPECT_EQ(t.service->getCommandeById("cmd-1")->lignes.size(), 1u);
                        EXPECT_EQ(t.service->getCommandeById("cmd-1")->lignes[0].quantite, 2);
                    },
                    1, 10, 9, ventes::StatutCommande::confirmee, 1, 500, 500, ""},
        // An order paid in full leaves an empty cart: the new goods are a new sale.
        RouteCaisse{"OrderPaidInFullThenNewGoodsPaid",
                    [](PosMoneyRoadsTest& t, ventes::pos::PosState& s) {
                        s.chargerCommandeDansPanier(t.commande);
                        t.payer(s, 2000);
                        EXPECT_FALSE(s.commandeChargee());
                        EXPECT_TRUE(s.venteEnCours()->lignes.empty());
                        EXPECT_TRUE(s.venteEnCours()->paiements.empty());
                        s.onBarcodeScanned("EANa2");
                        ASSERT_EQ(s.venteEnCours()->lignes.size(), 1u);
                        t.payer(s, 500);
                        // The second dialog asks 500. The 2000 already received belong to the
                        // first sale, and the session ends with two sales and 2500.
                        EXPECT_NEAR(t.caissier.ventesMontrees.back().resteAPayer(), 500, 0.001);
                    },
                    2, 8, 9, ventes::StatutCommande::facturee, 2, 2500, 2500, ""},
        // Lines added to a validated sale kept in the cart (a deposit paid) are
        // refused; paying it asks only the rest, then the cart clears.
        RouteCaisse{"LinesAddedToAValidatedSaleRefused",
                    [](PosMoneyRoadsTest& t, ventes::pos::PosState& s) {
                        s.chargerCommandeDansPanier(t.commande);
                        t.caissier.clients.push_back(ventes::pos::ClientChoix{.client = t.client});
                        // 500 out of 2000 validates the sale but leaves 1500 to pay, so the order
                        // stays loaded with a sale whose lines may no longer change.
                        t.caissier.paiements.push_back(std::vector{especes(500)});
                        s.enregistrerAcompte();
                        t.main->drain();
                        ASSERT_TRUE(s.commandeChargee()) << t.caissier.dernierMessage();
                        s.onBarcodeScanned("EANa2");
                        EXPECT_EQ(t.caissier.dernierMessage(), ventes::kVenteDejaValidee);
                        // Three ways of altering the cart are tried: a scan, a quantity and a
                        // discount. The line must remain two a1 at 1000, since the stock has
                        // already moved and the invoice exists for those goods.
                        s.modifierQuantite(s.venteEnCours()->lignes[0].id, 5);
                        s.appliquerRemiseGlobale(10);
                        EXPECT_EQ(t.lignes(), std::vector<std::string>{"a1x2@1000/E1"});
                        EXPECT_EQ(s.venteEnCours()->remiseGlobale, 0);
                        t.payer(s, 1500);
                        // The sale keeps its total of 2000, so 1500 is asked after the deposit of
                        // 500. Stock goes down once, at the deposit, and ends at 8.
                        EXPECT_NEAR(t.caissier.ventesMontrees.back().resteAPayer(), 1500, 0.001);
                        EXPECT_TRUE(s.venteEnCours()->lignes.empty());
                    },
                    // The order done leaves with its sale: no success message after it.
                    1, 8, 10, ventes::StatutCommande::facturee, 1, 2000, 2000, ventes::kVenteDejaValidee},
        // A sale cancelled from the cash state while still in the cart stays cancelled.
        RouteCaisse{"CancelledElsewhereThenPaidAgain",
                    [](PosMoneyRoadsTest& t, ventes::pos::PosState& s) {
                        s.chargerCommandeDansPanier(t.commande);
                        t.caissier.clients.push_back(ventes::pos::ClientChoix{.client = t.client});
                        t.caissier.paiements.push_back(std::vector{especes(500)});
                        s.enregistrerAcompte();
                        t.main->drain();
                        ASSERT_EQ(s.venteEnCours()->statut, StatutVente::payee) << t.caissier.dernierMessage();
                        // Cancels the stored sale while the counter's cart still believes it is
                        // paid. The stock goes back to 10 and the session figures to zero.
                        t.ventesService->annulerVente(*t.service->getVenteById(s.venteEnCours()->id), "erreur", "u1",
                                                      "Awa Diallo", true);
                        t.payer(s, 1500);
                        // The payment queued by payer() is still there, which proves that the
                        // refusal came before any dialog. It is then removed so that nothing else
                        // in the road can consume it.
                        EXPECT_TRUE(t.caissier.paiements.size() == 1u) << "no payment dialog";
                        t.caissier.paiements.clear();
                        // The validation itself refuses it too, whoever sends it.
                        ventes::Vente copie = *s.venteEnCours();
                        copie.paiements.push_back(especes(1500));
                        try {
                            t.ventesService->validerVente(copie, std::string("cmd-1"), "u1", "Awa Diallo");
                            // Reached only if validation returns normally. The failure is noted
                            // without leaving the road, so the stored status is still checked
                            // afterwards.
                            ADD_FAILURE() << "validated again";
                        } catch (const ventes::VenteRefusee& e) {
                            EXPECT_STREQ(e.what(), ventes::kVenteAnnulee);
                        }
                        EXPECT_EQ(t.service->getVenteById(s.venteEnCours()->id)->statut, StatutVente::annulee);
                    },
                    1, 10, 10, ventes::StatutCommande::facturee, 0, 0, 0, "Erreur: Cette vente a été annulée."},
        // One order on two tills: one sale, one invoice, one stock decrement.
        RouteCaisse{"OneOrderCashedOnTwoTills",
                    [](PosMoneyRoadsTest& t, ventes::pos::PosState& s) {
                        auto& s2 = t.deuxiemeComptoir();
                        s.chargerCommandeDansPanier(t.commande);
                        // Both tills load the order before either of them pays, so the second one
                        // works on a state that the first is about to make outdated.
                        s2.chargerCommandeDansPanier(t.commande);
                        t.payer(s, 2000);
                        // The second cashier does get a payment dialog, because his till still
                        // shows the order as open. The refusal comes at validation, which is where
                        // the order's current state is known.
                        t.caissier2.paiements.push_back(std::vector{especes(2000)});
                        s2.payer();
                        t.main->drain();
                        EXPECT_EQ(t.caissier2.dernierMessage(), "Erreur: Cette commande a déjà été encaissée.");
                        // From a detail dialog opened before the cashing: the same refusal.
                        t.caissier2.confirmations.push_back(true);
                        t.caissier2.paiements.push_back(std::vector{especes(2000)});
                        // Passes the order as it was at the start, as a dialog opened earlier
                        // would. The second till's cart still has lines, so a confirmation is
                        // queued for replacing them.
                        s2.encaisserCommandeDepuisDetails(t.commande);
                        t.main->drain();
                        EXPECT_EQ(t.caissier2.ventesMontrees.size(), 2u);
                        // Clears the first till's messages, so that the closing check compares the
                        // second till's refusal.
                        t.caissier.messages.clear();
                    },
                    1, 8, 10, ventes::StatutCommande::facturee, 1, 2000, 2000,
                    "Erreur: Cette commande a déjà été encaissée."},
        // Saving an order cashed at another till meanwhile is refused; the order stays cashed.
        RouteCaisse{"OrderSavedAfterItWasCashedElsewhere",
                    [](PosMoneyRoadsTest& t, ventes::pos::PosState& s) {
                        auto& s2 = t.deuxiemeComptoir();
                        s.chargerCommandeDansPanier(t.commande);
                        s2.chargerCommandeDansPanier(t.commande);
                        t.caissier2.paiements.push_back(std::vector{especes(2000)});
                        s2.payer();
                        t.main->drain();
                        // The quantity can still be changed in this cart, since it is only a
                        // loaded order here. The stop comes at the save, when the stored order
                        // turns out to be cashed.
                        s.modifierQuantite(s.venteEnCours()->lignes[0].id, 1);
                        s.sauvegarderModificationsCommande();
                        t.main->drain();
                        // The order stays in the cart after the refusal and the stored line keeps
                        // its 2 units, so neither side is changed by the failed save.
                        EXPECT_TRUE(s.commandeChargee());
                        EXPECT_EQ(t.service->getCommandeById("cmd-1")->lignes[0].quantite, 2);
                    },
                    1, 8, 10, ventes::StatutCommande::facturee, 1, 2000, 2000,
                    "Erreur: Cette commande a déjà été encaissée."},
        // A save applies the cart to the order as stored: a step moved meanwhile stays.
        RouteCaisse{"OrderSaveKeepsAStepMovedMeanwhile",
                    [](PosMoneyRoadsTest& t, ventes::pos::PosState& s) {
                        s.chargerCommandeDansPanier(t.commande);
                        auto c = *t.service->getCommandeById("cmd-1");
                        c.statut = ventes::StatutCommande::prete;
                        c.stepId = "prete";
                        // Moves the order forward in the store while the cart still holds it at
                        // its earlier step. Saving the cart's own copy whole would bring that
                        // earlier step back.
                        t.service->updateCommande(c);
                        s.modifierQuantite(s.venteEnCours()->lignes[0].id, 3);
                        s.sauvegarderModificationsCommande();
                        t.main->drain();
                        const auto stored = *t.service->getCommandeById("cmd-1");
                        EXPECT_EQ(stored.stepId, "prete");
                        EXPECT_EQ(stored.lignes[0].quantite, 3);
                        // The save leaves one trace of the change on the order and then frees the
                        // counter. No sale is made, so stock and session stay as they were.
                        EXPECT_EQ(stored.modifications.size(), 1u);
                        EXPECT_FALSE(s.commandeChargee());
                    },
                    0, 10, 10, ventes::StatutCommande::prete, 0, 0, 0, "Commande CMD-0001 mise à jour"},
        // A deposit whose balance was cashed in the treasury: only the rest is asked, once.
        RouteCaisse{"RestPaidAfterATreasuryCashIn",
                    [](PosMoneyRoadsTest& t, ventes::pos::PosState& s) {
                        s.chargerCommandeDansPanier(t.commande);
                        t.caissier.clients.push_back(ventes::pos::ClientChoix{.client = t.client});
                        t.caissier.paiements.push_back(std::vector{especes(500)});
                        s.enregistrerAcompte();
                        t.main->drain();
                        const auto vente = *s.venteEnCours();
                        auto f = t.fs->getFacturesByOrigineId(vente.id).front();
                        // The invoice's balance is opened to the treasury before the cash-in is
                        // recorded, and f takes the returned invoice so that the next calls work
                        // on its current state.
                        f = t.fs->autoriserSoldeFacture(f.id, "Awa Diallo");
                        const auto compte = t.service->getComptesTresorerie().front();
                        tresorerie::TresorerieService tresorerie(
                            *t.service, *t.compta,
                            tresorerie::TresorerieDependances{.facturation = t.fs.get(), .acteur = [&t] { return t.user; }});
                        // 1000 arrives by transfer outside the counter. With the deposit of 500,
                        // that leaves 2000 - 1500 = 500 for the till to ask.
                        tresorerie.enregistrerEncaissement(compte.id, "u1", "Awa Diallo", f.id,
                                                           facturation::ModeReglement::virement, 1000, std::nullopt);
                        t.payer(s, 500);
                        EXPECT_NEAR(t.caissier.ventesMontrees.back().resteAPayer(), 500, 0.001);
                        const auto apres = *t.fs->getFactureById(f.id);
                        // 500 + 1000 + 500 makes the 2000 of the invoice. The session's cash is
                        // expected at 1000 only, because the transfer did not go through the
                        // drawer, while its sales total is the full 2000.
                        EXPECT_NEAR(apres.montantRegle, 2000, 0.001);
                        EXPECT_EQ(apres.statut, facturation::StatutFacture::payee);
                        EXPECT_TRUE(apres.soldeAutoriseEnTresorerie);
                        // Paid in full: the cart is the next client's, nothing to pay again.
                        EXPECT_TRUE(s.venteEnCours()->lignes.empty());
                        // Pressed once more on an empty cart with no answer queued. The last
                        // message stays the one from the deposit, which is what the road expects
                        // at the end.
                        s.payer();
                        t.main->drain();
                    },
                    1, 8, 10, ventes::StatutCommande::facturee, 1, 2000, 1000,
                    "Commande CMD-0001 enregistrée avec acompte."},
        // "Nouvelle commande" on a validated sale's cart copies none of its sold lines.
        RouteCaisse{"NewOrderFromAValidatedSaleCopiesNothing",
                    [](PosMoneyRoadsTest& t, ventes::pos::PosState& s) {
                        s.chargerCommandeDansPanier(t.commande);
                        t.payer(s, 2000);
                        t.caissier.types.push_back(0);
                        // The paid cart has been cleared, so the new order starts with no lines.
                        // The two a1 already sold must not come back as goods to be sold again.
                        s.creerNouvelleCommande();
                        t.main->drain();
                        const auto cmds = t.service->getCommandes();
                        ASSERT_EQ(cmds.size(), 2u);
                        for (const auto& c : cmds)
                            if (c.id != "cmd-1") {
                                EXPECT_TRUE(c.lignes.empty());
                            }
                        EXPECT_FALSE(s.commandeChargee());
                        EXPECT_TRUE(s.venteEnCours()->lignes.empty());
                        EXPECT_EQ(s.venteEnCours()->statut, StatutVente::brouillon);
                    },
                    1, 8, 10, ventes::StatutCommande::facturee, 1, 2000, 2000, ""},
        // A client applied while the payment dialog is open is refused: the sale is the cart paid for.
        RouteCaisse{"ClientAppliedDuringThePaymentRefused",
                    [](PosMoneyRoadsTest& t, ventes::pos::PosState& s) {
                        s.onBarcodeScanned("EANa2");
                        // The hook tries both a client and another scan during the payment. The
                        // result must be one a2 sold for 500 with no client, which is the cart
                        // that the dialog showed.
                        t.caissier.pendantPaiement = [&t, &s] {
                            EXPECT_TRUE(s.busy());
                            s.appliquerClientSelection(t.client);
                            t.main->drain();
                            s.onBarcodeScanned("EANa2");
                        };
                        t.payer(s, 500);
                        const auto v = t.service->getVentes();
                        for (const auto& x : v)
                            if (x.statut == StatutVente::payee) {
                                EXPECT_FALSE(x.clientId) << x.reference;
                            }
                        bool refuse = false;
                        // Looks through the messages rather than at the last one, since the scan
                        // and the end of the payment come after the refusal and could leave one of
                        // their own.
                        for (const auto& [m, k] : t.caissier.messages) refuse |= m == "Un encaissement est en cours.";
                        EXPECT_TRUE(refuse);
                    },
                    1, 10, 9, ventes::StatutCommande::confirmee, 1, 500, 500, ""}),
    nomRoute);

// --- through the real widgets ----------------------------------------------------

void presser(QWidget* w, int key, const QString& text = {}) {
    // Events go straight to the widget and are handled before the call returns, without an event
    // loop of the test's own. A key that opens a modal dialog therefore holds this call until the
    // dialog closes.
    QKeyEvent p(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &p);
    QKeyEvent r(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(w, &r);
}
QWidget* focusOu(QWidget* w) {
    QWidget* f = QApplication::focusWidget();
    // Falls back to the given window when nothing has the focus, so keys are never sent to a null
    // widget.
    return f ? f : w;
}
void taper(QWidget* fenetre, const QString& t) {
    // The focus is looked up again for each character, because the first one may move it, for
    // instance from the article list to a search field. Key code 0 with a text is enough for an
    // input that reads the text of the event.
    for (QChar c : t) presser(focusOu(fenetre), 0, QString(c));
}
// Tab until the focus is on w (at most n presses); true when reached.
bool tabJusqua(QWidget* fenetre, QWidget* w, int n = 60) {
    // The limit on presses keeps a widget that cannot be reached by Tab from blocking the test;
    // the function then returns false and the caller's ASSERT reports it.
    for (int i = 0; i < n && QApplication::focusWidget() != w; ++i) presser(focusOu(fenetre), Qt::Key_Tab, "\t");
    return QApplication::focusWidget() == w;
}
// Runs f inside the next modal dialog's loop.
void dansLeDialogue(std::function<void(QDialog*)> f) {
    // Call this before the action that opens the dialog, since opening it blocks the caller. The
    // timer fires in the dialog's own loop. Locals captured by reference stay valid because the
    // opening call has not returned yet.
    QTimer::singleShot(0, [f] {
        auto* d = ventes::pos::PosDialogsQt::dialogueOuvert();
        // Leaves the callback without running f. Callers that must know whether f ran set a flag
        // at its end and check it after the dialog has closed.
        ASSERT_NE(d, nullptr);
        f(d);
    });
}

// Puts the real screen and its dialogs in place of the scripted ones for the scan, the cart and
// the payment. Options such as avecCommandes, ouverture and gardeEcran are read when the screen is
// built, so a test has to set them first.
class PosCheckoutScreenTest : public PosCheckoutTest {
protected:
    std::unique_ptr<ventes::pos::PosScreen> ecran(std::function<void()> fermerCaisse = nullptr,
                                                  std::function<void()> quitter = nullptr) {
        auto e = nouvelEcran(std::move(fermerCaisse), std::move(quitter));
        e->resize(1280, 800);
        e->show();
        // Without an active window Qt gives no widget the focus, and the tests that type or press
        // Tab would have nowhere to send their keys.
        QApplication::setActiveWindow(e.get());
        main->drain();
        return e;
    }
    std::unique_ptr<ventes::pos::PosScreen> nouvelEcran(std::function<void()> fermerCaisse = nullptr,
                                                        std::function<void()> quitter = nullptr) {
        // Builds the screen without showing it, which is what the shell needs, since it places the
        // widget itself. The worker runs its task on the spot, so loads finish in a fixed order
        // and no thread is involved.
        auto e = std::make_unique<ventes::pos::PosScreen>(ventes::pos::PosScreen::Services{
            .state = {.db = *service, .ventes = *ventesService, .caisse = *caisse, .emplacementSession = *session,
                      .parametres = *parametres, .promotions = *promotions, .articleEntrepot = *prixEntrepot,
                      .entrepots = *entrepots, .emplacements = *emplacements, .preferences = prefs,
                      .currentUser = [this] { return user; }, .worker = [](std::function<void()> f) { f(); },
                      .main = main, .commandes = commandes.get(), .tickets = &ventes::TicketPdfService::instance(),
                      .passes = &ventes::PassEntreePdfService::instance(), .impression = &impression,
                      .garde = gardeEcran},
            .clients = {.clients = [this] { return service->getClientsModel(); },
                        .tiersPayants = [this] { return service->getTiersPayants(); }},
            .fermerCaisse = std::move(fermerCaisse),
            .ouvertureCaisse = ouverture,
            .quitter = std::move(quitter),
            .commandes = avecCommandes ? std::optional(ventes::CashScreenServices{
                                             .database = service.get(), .caisse = caisse.get(),
                                             .ventes = ventesService.get(), .commandes = commandes.get(),
                                             .users = users.get(), .tresorerie = treso.get(),
                                             .refreshCounter = &refresh})
                                       : std::nullopt});
        // courant points into the screen. It is valid as long as the screen lives, and the next
        // screen built takes it over.
        courant = &e->state();
        return e;
    }
    // When false, the screen gets no order services at all. Tests of the orders panel, the order
    // dialog or the cash state set it before building the screen.
    bool avecCommandes = false;
    std::function<bool(QWidget*)> ouverture;
    PostedValueNotifier<int> refresh{0};
    QPushButton* encaisser(ventes::pos::PosScreen& e) { return e.panierPanel()->findChild<QPushButton*>("encaisser"); }
    // Finds a job by its name and returns nullptr when there is none. The pointer looks into the
    // recorded jobs, so use it before they change.
    const RecordingPrinting::Job* job(const std::string& nom) {
        for (const auto& j : printing->jobs)
            if (j.target.jobName == nom) return &j;
        return nullptr;
    }
    // Where the counter's cart waits between two counters; none: dropped.
    ventes::pos::PosPanierGarde* gardeEcran = nullptr;
    void articleCodeBarre() {
        // An article with a code made of digits, so that it can be typed key by key as a scanner
        // would send it. It costs 12500 and has 5 units, so one sale leaves 4.
        catalogue::Article a;
        a.id = "scan";
        a.code = "SCAN";
        a.codeBarre = "1234567890123";
        a.nom = "Savon";
        a.prixVente = 12500;
        a.typeArticle = catalogue::TypeArticle::bien;
        service->addArticle(a);
        stock("scan", "E1", 5);
    }
};

TEST_F(PosCheckoutScreenTest, ScanAndPayCashByKeyboardAlone) {
    articleCodeBarre();
    ouvrirCaisse();
    auto e = ecran();
    auto& s = e->state();
    // The typing starts from the article list and not from an input field, so the scan has to find
    // its way without a click.
    e->articleZone()->articleView()->setFocus();
    taper(e.get(), "1234567890123");
    presser(focusOu(e.get()), Qt::Key_Return, "\r");
    main->drain();
    ASSERT_EQ(lignes(), std::vector<std::string>{"scanx1@12500/E1"});
    auto* payer = encaisser(*e);
    // The button carries the amount to pay, formatted like the other amounts of the application,
    // so the expected text is built with the same function.
    EXPECT_EQ(payer->text().toStdString(), "Encaisser · " + AppConstants::formatCurrency(12500));
    ASSERT_TRUE(tabJusqua(e.get(), payer));

    bool vu = false;
    dansLeDialogue([&vu](QDialog* d) {
        QApplication::setActiveWindow(d);
        auto* especes = d->findChild<QPushButton*>("mode_especes");
        ASSERT_NE(especes, nullptr);
        ASSERT_TRUE(tabJusqua(d, especes)) << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "-");
        EXPECT_TRUE(especes->text().contains("Espèces"));
        presser(especes, Qt::Key_Space, " ");
        auto* cash = d->findChild<QLineEdit*>("cashField");
        ASSERT_TRUE(cash->hasFocus());
        // Selecting the content first makes the typed amount replace what the field already holds
        // instead of being added to it.
        cash->selectAll();
        taper(d, "20000");
        auto* rendu = d->findChild<QLabel*>("rendu");
        EXPECT_TRUE(rendu->isVisible());
        EXPECT_TRUE(rendu->text().startsWith("Monnaie à rendre")) << rendu->text().toStdString();
        // Set just before the key that closes the dialog. If an ASSERT above leaves the callback
        // early, vu stays false and the test stops after the dialog.
        vu = true;
        presser(cash, Qt::Key_Return, "\r");
    });
    // Returns once the dialog has closed, so the callback has run by the next line.
    presser(payer, Qt::Key_Return, "\r");
    ASSERT_TRUE(vu);
    main->drain();

    const auto ventes = payees();
    ASSERT_EQ(ventes.size(), 1u) << caissier.dernierMessage();
    const auto& v = ventes[0];
    EXPECT_EQ(v.statut, StatutVente::payee);
    // The reference and the settlement number contain the current year, so the expected texts are
    // built from the clock instead of being written out.
    const std::string yy = std::to_string(DateTime::now().year() % 100);
    EXPECT_EQ(v.reference, "TKT" + yy + "000001-PC0");
    ASSERT_EQ(v.paiements.size(), 1u);
    // The payment is recorded as 12500 although 20000 was typed. The difference of 7500 is change
    // given back and must not inflate the sale or the session.
    EXPECT_DOUBLE_EQ(v.paiements[0].montant, 12500);
    auto st = service->getStockEmplacementByArticleAndEmplacement("scan", "E1");
    EXPECT_EQ(st ? st->quantite : -1, 4);
    EXPECT_EQ(nombreVentesSession(), 1);
    const auto factures = service->getAllFactures();
    ASSERT_EQ(factures.size(), 1u);
    EXPECT_EQ(factures[0].numero, v.reference);
    EXPECT_EQ(factures[0].statut, facturation::StatutFacture::payee);
    ASSERT_EQ(service->getAllReglements().size(), 1u);
    EXPECT_EQ(service->getAllReglements()[0].numero, "REG-" + std::to_string(DateTime::now().year()) + "-00001");

    const auto* ticket = job("Ticket_" + v.reference);
    ASSERT_NE(ticket, nullptr);
    std::string texte = pdfText(ticket->pdfBytes);
    std::erase(texte, '\n');
    EXPECT_NE(texte.find("FACTURE N° " + v.reference), std::string::npos) << texte;
    const auto pages = pdfPageSizes(ticket->pdfBytes);
    ASSERT_FALSE(pages.empty());
    EXPECT_NEAR(pages[0].width, 200, 0.5);
    EXPECT_NEAR(pages[0].height, 1400, 0.5);
    EXPECT_TRUE(s.venteEnCours()->lignes.empty());
    EXPECT_NE(s.venteEnCours()->id, v.id);
    // Several looks are accepted for a cart with nothing to pay: hidden, disabled, or a label
    // without an amount. What may not remain is an active button showing the old total.
    EXPECT_TRUE(payer->isHidden() || !payer->isEnabled() || payer->text() == "Encaisser");
}

TEST_F(PosCheckoutScreenTest, ACheckoutCoveredAtEightyPercent) {
    ouvrirCaisse();
    clients::TiersPayant tp;
    tp.id = "tp-1";
    tp.code = "TP1";
    tp.nom = "Mutuelle Santé";
    tp.couvertureDefaut = 80;
    service->addTiersPayant(tp);
    clients::Client cl;
    cl.id = "cli-1";
    cl.code = "CLI_0001";
    cl.nom = "Koffi";
    cl.tiersPayantId = tp.id;
    cl.couvertureTiers = 80;
    service->addClientModel(cl);
    article("a2", 10000, 0);
    stock("a2", "E1", 5);
    auto e = ecran();
    auto& s = e->state();
    s.onBarcodeScanned("EANa2");
    s.appliquerClientSelection(cl);
    main->drain();
    // 80% of 10000 is 8000 for the payer, which leaves 2000 for the client. The rest of the test
    // follows these two amounts through the dialog, the payments and the printed documents.
    ASSERT_NEAR(s.montantTiersCalcule(), 8000, 0.01);
    auto* payer = encaisser(*e);
    EXPECT_EQ(payer->text().toStdString(), "Encaisser · " + AppConstants::formatCurrency(2000) + " (client)");

    dansLeDialogue([](QDialog* d) {
        EXPECT_EQ(d->findChild<QLabel*>("caption")->text(), "PART CLIENT À RÉGLER");
        auto* tiers = d->findChild<QWidget*>("tiersRow");
        ASSERT_NE(tiers, nullptr);
        // The payer's row is locked: nothing deletes it.
        for (auto* b : tiers->findChildren<QPushButton*>()) EXPECT_FALSE(b->objectName().startsWith("supprimer_"));
        d->findChild<QPushButton*>("mode_especes")->click();
        // Validates with the amount proposed for cash, without typing one, so the proposal itself
        // must be the client's 2000.
        d->findChild<QPushButton*>("validerButton")->click();
    });
    payer->click();
    main->drain();

    const auto ventes = payees();
    ASSERT_EQ(ventes.size(), 1u) << caissier.dernierMessage();
    const auto& v = ventes[0];
    double client = 0, organisme = 0;
    // The payer's share is stored among the payments and recognized by its mode name. Splitting
    // them shows that the two shares add up to the sale without being merged.
    for (const auto& p : v.paiements) (p.nomMode == std::optional<std::string>("Tiers payant") ? organisme : client) += p.montant;
    EXPECT_DOUBLE_EQ(client, 2000);
    EXPECT_DOUBLE_EQ(organisme, 8000);
    // Both printed documents name the payer of the cart just paid, though the cart has been reset.
    const auto* ticket = job("Ticket_" + v.reference);
    ASSERT_NE(ticket, nullptr);
    const auto* bon = job("Tiers_" + v.reference);
    ASSERT_NE(bon, nullptr);
    auto lire = [](const std::string& pdf) {
        std::string t = pdfText(pdf);
        // Line breaks become spaces here, because these sentences are cut between words. Erasing
        // the breaks, as done for a number cut at its hyphen, would glue two words together.
        std::replace(t.begin(), t.end(), '\n', ' ');
        return t;
    };
    const std::string texteTicket = lire(ticket->pdfBytes), texteBon = lire(bon->pdfBytes);
    for (const char* part : {"TIERS PAYANT — Mutuelle Santé (80%)", "Prise en charge tiers : - 8 000 FCFA",
                             "NET CLIENT : 2 000 FCFA", "Net payé client : 2 000 FCFA", "Reste à payer : 0 FCFA"})
        EXPECT_NE(texteTicket.find(part), std::string::npos) << part << "\n" << texteTicket;
    for (const char* part : {"Bénéficiaire: Koffi", "Organisme: Mutuelle Santé", "Part client (20%) : 2 000 FCFA",
                             "NET À PAYER TIERS (80%) : 8 000 FCFA"})
        EXPECT_NE(texteBon.find(part), std::string::npos) << part << "\n" << texteBon;
    // The payer belongs to the sale just paid. Left on the counter, it would apply its 80% to the
    // next client.
    EXPECT_FALSE(s.tiersPayantNom().has_value());
    bool marque = false;
    for (const auto& f : service->getAllFactures())
        if (f.notes && f.notes->starts_with("TIERS_PAYANT|Mutuelle Santé|80|")) marque = true;
    EXPECT_TRUE(marque);
}

TEST_F(PosCheckoutScreenTest, ClosingTheCashLeavesTheCounterOnlyWhenClosed) {
    ouvrirCaisse();
    auto* accueil = new QWidget;  // the stack owns its pages
    PageStack pile(accueil);
    pile.resize(1280, 800);
    ventes::pos::PosScreen* ouvert = nullptr;
    bool fermer = false;
    // The callbacks refer to ouvert and fermer by reference, because the screen does not exist yet
    // when they are written. ouvert must be filled before the screen can ask to leave.
    auto e = ecran(
        [&] {
            if (!fermer) return;  // the closing page left without closing
            caisse->fermerCaisse("u1", std::nullopt, "u1", "Awa Diallo", std::nullopt, 0);
        },
        [&] { ventes::pos::quitterComptoir(ouvert); });
    ouvert = e.get();
    // Ownership passes from the unique_ptr to the stack here; afterwards the test only keeps the
    // plain pointer.
    pile.push(e.release());
    pile.show();
    QApplication::processEvents();
    ASSERT_EQ(pile.depth(), 2);

    // Lines in the cart: only the "Vente en cours" notice.
    ouvert->state().onBarcodeScanned("EANa1");
    // The notice is modal, so the timer that accepts it has to be set before fermerCaisse() is
    // called.
    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), "Vente en cours");
        box->accept();
    });
    ouvert->fermerCaisse();
    // With the line removed, the next call gets past the notice and reaches the closing callback,
    // which returns without closing while fermer is false. The counter has to stay.
    ouvert->state().supprimerLigne(ouvert->state().venteEnCours()->lignes[0].id);
    ouvert->fermerCaisse();  // left without closing
    main->drain();
    QApplication::processEvents();
    EXPECT_EQ(pile.depth(), 2);

    fermer = true;
    ouvert->fermerCaisse();
    QApplication::processEvents();
    EXPECT_EQ(pile.depth(), 2) << "the counter leaves once the session is read again";
    main->drain();
    QApplication::processEvents();
    // The order matters: first the closing, then the session read again during the drain, then the
    // departure. Leaving earlier would rely on the callback alone, which also returns when the
    // cashier has changed his mind.
    EXPECT_EQ(pile.depth(), 1);
    EXPECT_EQ(pile.top(), accueil);
}

// The cash state opened from the top bar goes over the counter: its back
// arrow comes back to the counter and its cart, not to the home page.
TEST_F(PosCheckoutScreenTest, TheCashStateBackArrowReturnsToTheCounter) {
    avecCommandes = true;
    ouvrirCaisse();
    auto* accueil = new QWidget;
    PageStack pile(accueil);
    pile.resize(1280, 800);
    auto e = ecran();
    ventes::pos::PosScreen* comptoir = e.get();
    pile.push(e.release());
    pile.show();
    QApplication::processEvents();
    comptoir->state().onBarcodeScanned("EANa1");
    auto* chip = comptoir->topBar()->findChild<QPushButton*>("sessionChip");
    ASSERT_NE(chip, nullptr);
    chip->click();
    // Home page, counter and cash state. Had the cash state replaced the counter, the depth would
    // be 2 and the cart would be gone.
    ASSERT_EQ(pile.depth(), 3);
    auto* etat = pile.top();
    EXPECT_EQ(etat->objectName(), "EtatCaisseScreen");
    ventes::LatestLoad::waitForTests();
    auto* retour = etat->findChild<QPushButton*>("backButton");
    ASSERT_NE(retour, nullptr);
    retour->click();
    QApplication::processEvents();
    main->drain();
    EXPECT_EQ(pile.depth(), 2);
    EXPECT_EQ(pile.top(), comptoir);
    EXPECT_EQ(lignes(), std::vector<std::string>{"a1x1@1000/E1"}) << "the cart is still there";
}

TEST_F(PosCheckoutScreenTest, TheOrderTagAndTheOrderRequiredPayArea) {
    auto p = *service->getParametres();
    p.commandesRdv.commandeObligatoireAvantFacture = true;
    service->saveParametres(p);
    // Saving changes the stored settings only; this call makes the settings object read them
    // again, before the screen is built from it.
    parametres->chargerParametres();
    ouvrirCaisse();
    avecCommandes = true;
    auto e = ecran();
    auto& s = e->state();
    auto* panneau = e->panierPanel();
    auto* creer = panneau->findChild<QPushButton*>("creerCommande");
    auto* payer = panneau->findChild<QPushButton*>("encaisser");
    auto* tag = panneau->findChild<QLabel*>("tagCommande");
    ASSERT_TRUE(creer && payer && tag);
    auto* commande = panneau->findChild<QPushButton*>("nouvelleCommande");
    ASSERT_NE(commande, nullptr);
    // Empty cart: only the order's creation is offered, disabled, by one button.
    EXPECT_TRUE(creer->isVisible());
    EXPECT_FALSE(creer->isEnabled());
    EXPECT_FALSE(commande->isVisible()) << "two buttons for one action";
    EXPECT_FALSE(payer->isVisible());
    EXPECT_FALSE(panneau->findChild<QPushButton*>("acompte")->isVisible());
    EXPECT_FALSE(tag->isVisible());

    // An order loaded: its tag, and the payment is offered again.
    ventes::Commande c;
    c.id = "cmd-t";
    c.reference = "CMD-0007";
    c.statut = ventes::StatutCommande::confirmee;
    c.createdBy = "u1";
    c.createdByName = "Awa Diallo";
    c.lignes = {ventes::LigneVente{.id = "l1", .articleId = "a1", .articleNom = "Article a1", .quantite = 1,
                                   .prixUnitaireHT = 1000, .emplacementId = "E1", .emplacementNom = "Rayon E1"}};
    service->addCommande(c);
    // Loading the order satisfies the rule that an order must come before the payment, so the pay
    // button returns while the large creation button gives way to the small one.
    s.chargerCommandeDansPanier(c);
    QApplication::processEvents();
    EXPECT_TRUE(tag->isVisible());
    EXPECT_EQ(tag->text(), "Commande CMD-0007\npar Awa Diallo");
    EXPECT_FALSE(creer->isVisible());
    EXPECT_TRUE(payer->isVisible());
    EXPECT_TRUE(commande->isVisible());
}

TEST_F(PosCheckoutScreenTest, AnOrderFromTheCartThroughTheTypeDialogThePanelAndTheOrderDialog) {
    ouvrirCaisse();
    article("a2", 500, 0);
    article("a3", 700, 0);
    stock("a2", "E1", 5);
    stock("a3", "E1", 5);
    avecCommandes = true;
    auto e = ecran();
    auto& s = e->state();
    for (const char* code : {"EANa1", "EANa2", "EANa3"}) s.onBarcodeScanned(code);
    ASSERT_EQ(lignes().size(), 3u);
    bool vu = false;
    // This dialog is a popup, so it is looked up with activePopupWidget() and not through
    // dansLeDialogue, which finds the counter's own dialogs.
    QTimer::singleShot(0, [&vu] {
        auto* d = qobject_cast<ventes::TypeLivraisonDialog*>(QApplication::activePopupWidget());
        ASSERT_NE(d, nullptr);
        auto* note = d->findChild<QLabel*>("notePanier");
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().contains("3 article(s) du panier seront ajoutés"));
        vu = true;
        d->findChild<QPushButton*>("type_surPlace")->click();
    });
    e->panierPanel()->findChild<QPushButton*>("nouvelleCommande")->click();
    ASSERT_TRUE(vu);
    main->drain();
    EXPECT_TRUE(s.venteEnCours()->lignes.empty());
    ventes::LatestLoad::waitForTests();
    QApplication::processEvents();
    auto* panneau = e->commandesPanel();
    ASSERT_TRUE(panneau && panneau->isVisible());
    const auto brouillons = panneau->commandesOnglet();  // the first tab: "Brouillon"
    ASSERT_EQ(brouillons.size(), 1u);
    EXPECT_EQ(brouillons[0].lignes.size(), 3u);
    EXPECT_EQ(brouillons[0].typeCommandeId, "surPlace");

    // The tapped order's dialog hands the order over to the cart.
    e->ouvrirCommande(brouillons[0]);
    // The order dialog does not block its caller, so it is searched for among the top-level
    // windows after the call. The visibility test passes over windows that are closed but not yet
    // deleted.
    ventes::CommandeDetailsModal* modal = nullptr;
    for (auto* w : QApplication::topLevelWidgets())
        if (auto* m = qobject_cast<ventes::CommandeDetailsModal*>(w); m && m->isVisible()) modal = m;
    ASSERT_NE(modal, nullptr);
    modal->findChild<QPushButton*>("chargerButton")->click();
    ASSERT_TRUE(s.commandeChargee());
    EXPECT_EQ(s.commandeChargee()->id, brouillons[0].id);
    EXPECT_EQ(lignes().size(), 3u);
}

// Pictures of the counter for a look by eye, written only when
// TAVRIN_SCREENSHOT_DIR names a folder.
TEST_F(PosCheckoutScreenTest, Screenshots) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    qApp->setStyleSheet(AppTheme::styleSheet());
    // Restores the application's style when the test ends, including when an ASSERT leaves early.
    // The style belongs to the whole process and would change the measurements of later tests.
    struct StyleRemis {
        ~StyleRemis() { qApp->setStyleSheet({}); }
    } remis;
    ouvrirCaisse();
    for (const auto& [id, prix] : std::vector<std::pair<std::string, double>>{
             {"b1", 1500}, {"b2", 4500}, {"b3", 1000}, {"b4", 2500}, {"b5", 3000}, {"b6", 800}}) {
        article(id, prix, 0);
        stock(id, "E1", 12);
    }
    ventes::Commande c;
    c.id = "cmd-1";
    c.reference = "CMD-2612-0007";
    c.statut = ventes::StatutCommande::brouillon;
    c.stepId = "brouillon";
    c.dateCreation = DateTime::now();
    c.createdAt = c.dateCreation;
    c.clientNom = "Koffi Mensah";
    c.tableNom = "T4";
    c.salleNom = "Terrasse";
    c.entrepotId = "w1";
    c.createdBy = "u1";
    c.createdByName = "Awa Diallo";
    c.lignes = {ventes::LigneVente{.id = "l1", .articleId = "b1", .articleNom = "Article b1", .quantite = 2,
                                   .prixUnitaireHT = 1500}};
    service->addCommande(c);
    avecCommandes = true;
    auto e = ecran();
    auto& s = e->state();
    for (const char* code : {"EANb1", "EANb2", "EANb3"}) s.onBarcodeScanned(code);
    main->drain();
    ventes::LatestLoad::waitForTests();
    QApplication::processEvents();
    main->drain();
    ASSERT_NE(e->commandesPanel(), nullptr);
    EXPECT_TRUE(e->commandesPanel()->isVisible());  // shown at start while orders are managed
    e->grab().save(dir + "/pos_comptoir_commandes.png");

    QWidget fenetre;
    fenetre.resize(1024, 700);
    ventes::TypeLivraisonDialog d(3, {parametres::TypeCommandeConfig::builtins()[0],
                                      parametres::TypeCommandeConfig::builtins()[1]});
    d.show();
    d.adjustSize();
    QApplication::processEvents();
    d.grab().save(dir + "/pos_type_livraison.png");
}

TEST(PosPasses, PassesPerLineCappedAtFifty) {
    catalogue::Article a;
    a.id = "p";
    a.generePass = true;
    catalogue::Article b;
    b.id = "n";
    ventes::Vente v;
    // 2.5 units at 100 with a discount of 10 make 225. The article n does not generate passes, so
    // its three units must not appear in either result.
    v.lignes = {ventes::LigneVente{.articleId = "p", .articleNom = "Concert", .quantite = 2.5, .prixUnitaireHT = 100,
                                   .remise = 10},
                ventes::LigneVente{.articleId = "n", .articleNom = "Boisson", .quantite = 3, .prixUnitaireHT = 50}};
    // One pass for each whole unit: 2.5 gives two passes of quantity 1, each showing the unit
    // price of 100, and the half unit gives none.
    const auto parQ = ventes::pos::PosState::passesPour(v, {a, b}, true);
    ASSERT_EQ(parQ.size(), 2u);
    EXPECT_EQ(parQ[0].quantite, 1);
    EXPECT_DOUBLE_EQ(parQ[0].montant, 100);
    // One pass for the line: its quantity is the whole part, 2, while its amount is that of the
    // full line, 2.5 x 100 less 10%, which is 225.
    const auto parLigne = ventes::pos::PosState::passesPour(v, {a, b}, false);
    ASSERT_EQ(parLigne.size(), 1u);
    EXPECT_EQ(parLigne[0].quantite, 2);
    EXPECT_DOUBLE_EQ(parLigne[0].montant, 225);
    // 51 units ask for one pass more than the limit, so 50 come out. The limit protects against a
    // quantity typed by mistake printing a long run of passes.
    v.lignes[0].quantite = 51;
    EXPECT_EQ(ventes::pos::PosState::passesPour(v, {a}, true).size(), 50u);
}

}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

// The counter inside the real desktop shell, in a top-level window of a
// laptop's size and of the narrowest desktop size: opening the counter,
// opening the cash session and a validated sale keep the window's size, and
// the pay button stays inside it.
class PosWindowWidthTest : public PosCheckoutScreenTest {
protected:
    void SetUp() override {
        PosCheckoutScreenTest::SetUp();
        registry.add({.screenId = "PosScreen",
                      .factory = [this](const OpenModuleAction&) -> QWidget* {
                          // Uses nouvelEcran and not ecran, so the counter does not first appear
                          // as a window of its own. The raw pointer is given up to the shell,
                          // which places it among its pages.
                          return nouvelEcran().release();
                      },
                      .handlesEscape = true});
    }
    home::ShellOptions options() {
        // The pointers lead to members of the fixture, so the shell has to be destroyed before the
        // test ends. The tests keep it inside a local window for that reason.
        return {.users = users.get(),
                .parametres = parametres.get(),
                .database = service.get(),
                .connection = &connection,
                .preferences = &prefs,
                .registry = &registry,
                .status = {.connection = &connection, .status = &syncStatus},
                .worker =
                    [](std::function<void()> work, std::function<void()> done) {
                        // The work runs at once, but its completion is posted, so it still arrives
                        // later on the main dispatcher. Callers need settle() before looking at
                        // the result.
                        work();
                        Dispatcher::main().post(std::move(done));
                    }};
    }
    void settle() {
        // Several rounds, because a drained task can create window events and these can post
        // further tasks. A single pass could stop halfway through a layout.
        for (int i = 0; i < 5; ++i) {
            main->drain();
            QApplication::processEvents();
        }
    }
    void parcours(QSize taille);
    ModuleScreenRegistry registry;
    ValueNotifier<MongoSyncStatus> syncStatus{MongoSyncStatus::disconnected};
};


// The counter inside the desktop shell of a window of the given size: at each
// step the window keeps its size and the pay button lies inside it.
void PosWindowWidthTest::parcours(QSize taille) {
    // The application's style sheet, for this test only: left set, it
    // restyled the labels of every test run after it in the same process.
    struct StyleDuTest {
        // Declared before the window, so the style is removed after the window has been destroyed,
        // whichever way the function ends.
        StyleDuTest() { qApp->setStyleSheet(AppTheme::styleSheet()); }
        ~StyleDuTest() { qApp->setStyleSheet({}); }
    } style;
    const QString dossier = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    avecCommandes = true;
    articleCodeBarre();
    // Long names and many categories: rows that used to widen the counter.
    service->addFamille(catalogue::Famille{.id = "f1", .code = "F1", .nom = "Boissons fraîches et jus"});
    for (int i = 0; i < 12; ++i)
        service->addCategorie(catalogue::Categorie{.id = "k" + std::to_string(i), .code = "K" + std::to_string(i),
                                                   .nom = "Catégorie numéro " + std::to_string(i)});
    // Stands for the page that opens the cash: it opens the session and answers true. It must be
    // in place before the shell builds the counter, since the screen takes it at construction.
    ouverture = [this](QWidget*) {
        ouvrirCaisse();
        return true;
    };
    QMainWindow fenetre;
    auto* shell = new home::ErpShell(options());
    fenetre.setCentralWidget(shell);
    fenetre.resize(taille);
    fenetre.show();
    settle();
    ASSERT_EQ(fenetre.size(), taille) << "home";
    auto tenir = [&](const char* etape) {
        settle();
        EXPECT_EQ(fenetre.size(), taille) << etape;
        // The size alone could hold for now while the content asks for more room. The minimum
        // width shows whether the layout would push the window wider, as a long name or a new
        // panel can do.
        EXPECT_LE(fenetre.centralWidget()->minimumSizeHint().width(), taille.width()) << etape;
        auto* payer = fenetre.findChild<QPushButton*>("encaisser");
        ASSERT_NE(payer, nullptr) << etape;
        EXPECT_TRUE(payer->isVisible()) << etape;
        // The button's position is converted to the window's coordinates, then the whole rectangle
        // is tested. A button cut by the right edge is still visible to Qt, so isVisible() alone
        // would not notice it.
        const QRect bouton(payer->mapTo(&fenetre, QPoint(0, 0)), payer->size());
        EXPECT_TRUE(fenetre.rect().contains(bouton)) << etape << ": " << bouton.left() << "+" << bouton.width();
        if (!dossier.isEmpty())
            fenetre.grab().save(QString("%1/pos_fenetre_%2_%3.png").arg(dossier).arg(taille.width()).arg(etape));
    };
    shell->switchToScreen("PosScreen", "Point de vente");
    tenir("comptoir");
    auto* e = fenetre.findChild<ventes::pos::PosScreen*>();
    ASSERT_NE(e, nullptr);
    EXPECT_TRUE(e->commandesPanel()->isVisible());
    auto* ouvrir = e->topBar()->findChild<QPushButton*>("caisseFermee");
    ASSERT_NE(ouvrir, nullptr);
    ouvrir->click();
    tenir("session");
    ASSERT_NE(e->topBar()->findChild<QPushButton*>("sessionChip"), nullptr);
    e->articleZone()->articleView()->setFocus();
    taper(e, "1234567890123");
    presser(focusOu(e), Qt::Key_Return, "\r");
    settle();
    // Prepared before the click on the pay button, which does not return until this dialog has
    // been validated. 20000 covers the article at 12500.
    dansLeDialogue([](QDialog* d) {
        d->findChild<QPushButton*>("mode_especes")->click();
        auto* cash = d->findChild<QLineEdit*>("cashField");
        cash->selectAll();
        taper(d, "20000");
        presser(cash, Qt::Key_Return, "\r");
    });
    encaisser(*e)->click();
    settle();
    ASSERT_EQ(payees().size(), 1u) << caissier.dernierMessage();
    tenir("vente");
    // Both panels dragged to their widest: the article zone keeps its room.
    e->glisserPoigneeCommandes(1000);
    e->glisserPoignee(-1000);
    // The drags of 1000 go far beyond the limits, so the widths stop at 400 for the orders and 600
    // for the cart. The same values are expected in both window sizes.
    EXPECT_EQ(e->commandesWidth(), 400);
    EXPECT_EQ(e->panierWidth(), 600);
    tenir("panneaux_larges");
    EXPECT_GE(e->articleZone()->width(), e->articleZone()->minimumSizeHint().width());
    e->glisserPoigneeCommandes(-1000);
    // The opposite drag stops at 150, so the panel cannot be shrunk to nothing. It stays at this
    // smallest width for the menu test that follows.
    EXPECT_EQ(e->commandesWidth(), 150);
    // The shell's menu unfolded over the counter: the orders panel steps
    // aside when even its smallest width leaves no room, and comes back.
    // The shell rebuilds its menu on each change: the button is looked up each time.
    auto menu = [&] { return fenetre.findChild<QPushButton*>("toggleBtn"); };
    ASSERT_NE(menu(), nullptr);
    menu()->click();
    QTest::qWait(400);  // the menu's animation
    tenir("menu_deplie");
    // The counter's own width decides, measured once the menu has taken its share of the window.
    // From 1000 up the orders panel must remain, below that it must be hidden.
    const bool place = e->width() >= 1000;
    EXPECT_EQ(e->commandesPanel()->isVisible(), place);
    menu()->click();
    QTest::qWait(400);
    tenir("menu_replie");
    EXPECT_TRUE(e->commandesPanel()->isVisible());
}

TEST_F(PosWindowWidthTest, ALaptopScreen) { parcours(QSize(1280, 800)); }

// Each page of the counter's top bar comes back to the counter and its cart,
// by its back arrow and by Escape, whether the counter was opened from a home
// tile or from the side rail; opening the counter again from the rail keeps
// the cart.
TEST_F(PosWindowWidthTest, EveryTopBarPageComesBackToTheCounterWithItsCart) {
    avecCommandes = true;
    ventes::pos::PosPanierGarde garde;
    // The garde is declared before the window, so it outlives the counters that use it. Set before
    // the first counter is built, it lets a cart pass from one counter to the next.
    gardeEcran = &garde;
    articleCodeBarre();
    ouvrirCaisse();
    QMainWindow fenetre;
    auto* shell = new home::ErpShell(options());
    fenetre.setCentralWidget(shell);
    fenetre.resize(1280, 800);
    fenetre.show();
    QApplication::setActiveWindow(&fenetre);
    settle();
    const std::vector<std::string> panier{"scanx2@12500/E1"};
    // The counter on display (a counter left stays until its deferred deletion).
    auto comptoirVisible = [&]() -> ventes::pos::PosScreen* {
        // Looks for the visible counter among those still in the window and returns nullptr when
        // another page covers it. Both answers are used below.
        for (auto* e : fenetre.findChildren<ventes::pos::PosScreen*>())
            if (e->isVisible()) return e;
        return nullptr;
    };

    struct Route {
        const char* nom;
        std::function<void()> ouvrir;
    };
    const Route routes[] = {
        {"tuile de l'accueil",
         [&] {
             shell->goHome();
             settle();
             // What a home tile does: the screen made by the registry, handed to the shell.
             QWidget* ecran = registry.create("PosScreen", [shell](QWidget* w, const QString& t) { shell->switchTo(w, t); });
             shell->switchTo(ecran, "Point de Vente");
         }},
        {"barre latérale", [&] { shell->switchToScreen("PosScreen", "Point de vente"); }},
    };
    bool premier = true;
    for (const auto& route : routes) {
        SCOPED_TRACE(route.nom);
        route.ouvrir();
        settle();
        ASSERT_NE(comptoirVisible(), nullptr);
        // The cart is filled once, on the first route. On the second route the same two units must
        // already be there, which shows that they waited while the counter was closed.
        if (premier) {
            courant->ajouterArticle(art("scan"));
            courant->ajouterArticle(art("scan"));
            premier = false;
        }
        ASSERT_EQ(lignes(), panier) << "the cart waited while the counter was closed";
        for (const char* page : {"historique", "toutesCommandes", "sessionChip"}) {
            // Three pages, two ways back and two routes make twelve round trips with the same
            // cart.
            for (const bool parEchap : {false, true}) {
                SCOPED_TRACE(std::string(page) + (parEchap ? " / Échap" : " / flèche"));
                auto* e = comptoirVisible();
                ASSERT_NE(e, nullptr);
                // Looked up by the common base class, so the search does not depend on which kind
                // of button the top bar uses for a page.
                auto* bouton = e->topBar()->findChild<QAbstractButton*>(page);
                ASSERT_NE(bouton, nullptr);
                bouton->click();
                settle();
                ASSERT_EQ(comptoirVisible(), nullptr) << "the page covers the counter";
                auto* pile = shell->moduleNavigator();
                ASSERT_NE(pile, nullptr);
                // The page lies on top of the counter instead of replacing it, so closing it
                // uncovers the same counter. The pointer comparison after the return relies on
                // this.
                ASSERT_EQ(pile->depth(), 2);
                QWidget* dessus = pile->top();
                if (parEchap) {
                    // Whatever has the focus: the search field that takes it at the opening, typed in.
                    if (auto* recherche = dessus->findChild<QLineEdit*>("searchController")) {
                        recherche->setFocus();
                        // Some text is typed before Escape on purpose: a field with content must
                        // not keep the key for itself and leave the cashier on the page.
                        QTest::keyClicks(recherche, "TK");
                        QTest::keyClick(recherche, Qt::Key_Escape);
                    } else {
                        dessus->setFocus();
                        // Without a search field, Escape goes to whatever took the focus, or to
                        // the page itself when nothing did.
                        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : dessus,
                                        Qt::Key_Escape);
                    }
                } else {
                    auto* retour = dessus->findChild<QPushButton*>("backButton");
                    ASSERT_NE(retour, nullptr) << dessus->objectName().toStdString();
                    EXPECT_TRUE(retour->isVisible());
                    retour->click();
                }
                settle();
                EXPECT_EQ(comptoirVisible(), e) << "back on the same counter";
                EXPECT_EQ(pile->depth(), 1);
                EXPECT_EQ(lignes(), panier);
                EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no question asked on the way back";
            }
        }
    }
    // The rail pressed again while the cart is in progress: a new counter, the same cart.
    shell->switchToScreen("PosScreen", "Point de vente");
    settle();
    ASSERT_NE(comptoirVisible(), nullptr);
    // Here the counter is opened anew rather than uncovered, so the cart can only have come
    // through the garde.
    EXPECT_EQ(lignes(), panier);
}
// The narrower size is where the limits meet: the panels at their widest and the unfolded menu
// compete for 1024 pixels, and the pay button must still lie inside the window.
TEST_F(PosWindowWidthTest, TheNarrowestDesktop) { parcours(QSize(1024, 700)); }

}  // namespace
}  // namespace tavrin::testing
