#include <gtest/gtest.h>

#include "core/services/print_preferences_service.h"
#include "features/facturation/services/facturation_service.h"
#include "features/users/services/user_service.h"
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
    std::deque<std::optional<std::vector<Paiement>>> paiements;
    std::vector<ventes::Vente> ventesMontrees;
    std::vector<std::vector<Paiement>> automatiquesMontres;
    std::vector<bool> acomptes;
    std::deque<std::optional<std::size_t>> types;
    std::vector<std::size_t> lignesAnnoncees;
    std::function<void()> pendantPaiement;

    std::optional<std::vector<Paiement>> encaisser(bool acompte, const std::vector<parametres::ModePaiementConfig>&,
                                                   const std::vector<Paiement>& automatiques,
                                                   const ventes::Vente& vente) override {
        acomptes.push_back(acompte);
        ventesMontrees.push_back(vente);
        automatiquesMontres.push_back(automatiques);
        if (pendantPaiement) std::exchange(pendantPaiement, nullptr)();
        if (paiements.empty()) return std::nullopt;
        auto p = paiements.front();
        paiements.pop_front();
        return p;
    }
    std::optional<std::size_t> typeLivraison(std::size_t lignes,
                                             const std::vector<parametres::TypeCommandeConfig>&) override {
        lignesAnnoncees.push_back(lignes);
        if (types.empty()) return std::nullopt;
        auto t = types.front();
        types.pop_front();
        return t;
    }
};

Paiement especes(double m) { return Paiement{.type = TypePaiement::especes, .nomMode = "Espèces", .montant = m}; }

// The counter with the whole checkout behind it: invoicing, orders, the ticket
// documents and a print service that records the jobs sent to "Ticket".
class PosCheckoutTest : public PosTest {
protected:
    void SetUp() override {
        PrintPreferencesService::clearPrinterCache();
        printing->printers = {{.name = "Ticket"}, {.name = "Caisse-A4"}};
        PosTest::SetUp();
        impressionDirecte();
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        users->setCurrentUser(*user);
        fs = std::make_unique<facturation::FacturationService>(
            facturation::FacturationService::Options{.database = service.get(), .compta = compta.get(), .users = users.get()});
        fs->initialize();
        ventesService->setServicesAval({fs.get(), compta.get(), caisse.get()});
        ventesService->setActingUser([this] { return user; });
        commandes = std::make_unique<ventes::CommandesService>(*service, *reservation, ventes::parametresStockes(*service),
                                                               [this] { return acteurCommandes; });
        acteurCommandes = user;
        pointDeVente({"E1"});
        article("a1", 1000, 0);
        stock("a1", "E1", 10);
    }
    void TearDown() override {
        state.reset();
        commandes.reset();
        fs.reset();
        users.reset();
        PosTest::TearDown();
        ventes::setDocumentSettingsSource({});
        PrintPreferencesService::clearPrinterCache();
    }
    void impressionDirecte(bool passes = false, bool parQuantite = false) {
        auto p = parametres::ParametresGeneraux::defaut();
        p.stocks.gestionStocks = true;
        p.stocks.gestionEntrepots = true;
        p.ventes.autoriserAcomptes = true;
        p.impression.apercu = false;
        p.impression.imprimanteTicketParDefaut = "Ticket";
        p.impression.imprimanteA4ParDefaut = "Caisse-A4";
        p.impression.impressionPass = passes;
        p.impression.passParQuantite = parQuantite;
        service->saveParametres(p);
        if (parametres) parametres->chargerParametres();
        ventes::setDocumentSettingsSource([p] { return std::optional(p); });
    }
    ventes::pos::PosState& comptoir() {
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
        s.start();
        main->drain();
        return s;
    }
    std::vector<ventes::Vente> payees() {
        std::vector<ventes::Vente> out;
        for (auto& v : service->getVentes())
            if (v.statut != StatutVente::brouillon) out.push_back(v);
        return out;
    }
    double stockE1() {
        auto r = service->getStockEmplacementByArticleAndEmplacement("a1", "E1");
        return r ? r->quantite : 0;
    }
    std::int64_t nombreVentesSession() {
        auto s = service->getSessionCaisseOuverteParCaissier("u1");
        return s ? s->nombreVentes : -1;
    }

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
    caissier.paiements.push_back(std::vector{especes(20000)});
    s.payer();
    main->drain();

    const auto ventes = payees();
    ASSERT_EQ(ventes.size(), 1u) << caissier.dernierMessage();
    const auto& v = ventes[0];
    EXPECT_EQ(v.statut, StatutVente::payee);
    EXPECT_TRUE(v.reference.starts_with("TKT")) << v.reference;
    EXPECT_TRUE(v.reference.ends_with("000001-PC0")) << v.reference;
    EXPECT_EQ(stockE1(), 9);
    EXPECT_EQ(nombreVentesSession(), 1);
    EXPECT_EQ(s.sessionCaisse()->nombreVentes, 1);

    const auto factures = service->getAllFactures();
    ASSERT_EQ(factures.size(), 1u);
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
    std::erase(texte, '\n');
    EXPECT_NE(texte.find("FACTURE N° " + v.reference), std::string::npos) << texte;
    const auto pages = pdfPageSizes(printing->jobs[0].pdfBytes);
    ASSERT_FALSE(pages.empty());
    EXPECT_NEAR(pages[0].width, 200, 0.5);
    EXPECT_NEAR(pages[0].height, 1400, 0.5);

    ASSERT_TRUE(s.venteEnCours());
    EXPECT_TRUE(s.venteEnCours()->lignes.empty());
    EXPECT_NE(s.venteEnCours()->id, v.id);
    EXPECT_FALSE(s.busy());
}

TEST_F(PosCheckoutTest, SessionClosedElsewhereValidatesNothing) {
    ouvrirCaisse();
    auto& s = comptoir();
    s.onBarcodeScanned("EANa1");
    // Another machine closes the session while the payment dialog is open.
    caissier.pendantPaiement = [this] {
        auto stored = *service->getSessionCaisseOuverteParCaissier("u1");
        stored.statut = ventes::StatutCaisse::fermee;
        service->updateSessionCaisse(stored);
    };
    caissier.paiements.push_back(std::vector{especes(1000)});
    s.payer();
    main->drain();
    EXPECT_TRUE(payees().empty());
    EXPECT_EQ(stockE1(), 10);
    EXPECT_TRUE(service->getAllFactures().empty());
    EXPECT_EQ(caissier.dernierMessage(), "Veuillez ouvrir la caisse");
    EXPECT_EQ(lignes(), std::vector<std::string>{"a1x1@1000/E1"});
    EXPECT_TRUE(printing->jobs.empty());
}

TEST_F(PosCheckoutTest, NoOpenSessionAsksToOpenTheCash) {
    auto& s = comptoir();
    s.onBarcodeScanned("EANa1");
    s.payer();
    EXPECT_TRUE(caissier.ventesMontrees.empty());
    EXPECT_EQ(caissier.dernierMessage(), "Veuillez ouvrir la caisse");
    EXPECT_TRUE(payees().empty());
}

TEST_F(PosCheckoutTest, FailureAfterValidationKeepsTheValidatedSaleAndARetryCountsOnce) {
    ouvrirCaisse();
    auto& s = comptoir();
    // An order never stored, saved by someone who may not create orders: the
    // save after validation is refused.
    ventes::Commande c;
    c.id = "cmd-x";
    c.reference = "CMD-0001";
    c.lignes = {};
    c.stepId = "confirmee";
    c.statut = ventes::StatutCommande::confirmee;
    s.onBarcodeScanned("EANa1");
    c.lignes = s.venteEnCours()->lignes;
    s.chargerCommandeDansPanier(c);  // the cart has lines: "Remplacer" is asked
    EXPECT_FALSE(s.commandeChargee());
    caissier.confirmations.push_back(true);
    s.chargerCommandeDansPanier(c);
    ASSERT_TRUE(s.commandeChargee());
    EXPECT_EQ(s.venteEnCours()->reference, "CMDCMD-0001");
    acteurCommandes = users::User{.id = "u2", .firstName = "Sans", .lastName = "Droit"};

    caissier.paiements.push_back(std::vector{especes(1000)});
    s.payer();
    main->drain();
    auto ventes = payees();
    ASSERT_EQ(ventes.size(), 1u);
    // A sale made from an order keeps its order reference.
    EXPECT_EQ(ventes[0].reference, "CMDCMD-0001");
    ASSERT_TRUE(s.venteEnCours());
    EXPECT_EQ(s.venteEnCours()->id, ventes[0].id);
    EXPECT_EQ(s.venteEnCours()->statut, StatutVente::payee);
    EXPECT_EQ(s.venteEnCours()->paiements.size(), 1u);
    bool averti = false;
    for (const auto& [t, k] : caissier.messages)
        if (k == PosMessage::warning && t.starts_with("Vente enregistrée, mais: ")) averti = true;
    EXPECT_TRUE(averti) << caissier.dernierMessage();

    // Paying again: the dialog is shown the recorded payment; nothing twice.
    acteurCommandes = user;
    caissier.paiements.push_back(std::vector<Paiement>{});
    s.payer();
    main->drain();
    ASSERT_EQ(caissier.ventesMontrees.size(), 2u);
    EXPECT_NEAR(caissier.ventesMontrees[1].resteAPayer(), 0, 0.001);
    ventes = payees();
    ASSERT_EQ(ventes.size(), 1u);
    EXPECT_EQ(stockE1(), 9);
    EXPECT_EQ(service->getAllReglements().size(), 1u);
    EXPECT_EQ(nombreVentesSession(), 1);
    EXPECT_EQ(service->getCommandeById("cmd-x")->statut, ventes::StatutCommande::facturee);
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
    ASSERT_EQ(caissier.acomptes, std::vector<bool>{true}) << caissier.dernierMessage() << lignes().size();
    EXPECT_EQ(caissier.dernierMessage(), "Acompte enregistré avec succès.");
    const auto factures = service->getAllFactures();
    ASSERT_EQ(factures.size(), 1u);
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
    s.modifierQuantite(s.venteEnCours()->lignes[0].id, 2);
    caissier.types.push_back(0);  // "Sur place"
    s.creerNouvelleCommande();
    EXPECT_EQ(caissier.lignesAnnoncees, std::vector<std::size_t>{3}) << caissier.dernierMessage() << lignes().size();
    const auto cmds = service->getCommandes();
    ASSERT_EQ(cmds.size(), 1u) << caissier.dernierMessage();
    EXPECT_EQ(cmds[0].statut, ventes::StatutCommande::brouillon);
    EXPECT_EQ(cmds[0].typeCommandeId, "surPlace");
    EXPECT_EQ(cmds[0].lignes.size(), 3u);
    EXPECT_TRUE(s.venteEnCours()->lignes.empty());
    EXPECT_FALSE(s.commandeChargee());

    // Cancelling the type dialog creates nothing.
    s.onBarcodeScanned("EANa1");
    s.creerNouvelleCommande();
    EXPECT_EQ(service->getCommandes().size(), 1u);
}

TEST(PosPasses, PassesPerLineCappedAtFifty) {
    catalogue::Article a;
    a.id = "p";
    a.generePass = true;
    catalogue::Article b;
    b.id = "n";
    ventes::Vente v;
    v.lignes = {ventes::LigneVente{.articleId = "p", .articleNom = "Concert", .quantite = 2.5, .prixUnitaireHT = 100,
                                   .remise = 10},
                ventes::LigneVente{.articleId = "n", .articleNom = "Boisson", .quantite = 3, .prixUnitaireHT = 50}};
    const auto parQ = ventes::pos::PosState::passesPour(v, {a, b}, true);
    ASSERT_EQ(parQ.size(), 2u);
    EXPECT_EQ(parQ[0].quantite, 1);
    EXPECT_DOUBLE_EQ(parQ[0].montant, 100);
    const auto parLigne = ventes::pos::PosState::passesPour(v, {a, b}, false);
    ASSERT_EQ(parLigne.size(), 1u);
    EXPECT_EQ(parLigne[0].quantite, 2);
    EXPECT_DOUBLE_EQ(parLigne[0].montant, 225);
    v.lignes[0].quantite = 51;
    EXPECT_EQ(ventes::pos::PosState::passesPour(v, {a}, true).size(), 50u);
}

}  // namespace
}  // namespace tavrin::testing
