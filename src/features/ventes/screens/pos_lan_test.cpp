// Two machines of a site on loopback, each with an open counter: the server
// machine over its real database file and LAN server, a client machine over
// the real data repository and its change feed. Reads run on real worker
// threads; their results come back through a dispatcher the test drains while
// it waits, with a bound, for what the cashier would see.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QApplication>
#include <QWidget>

#include <algorithm>
#include <deque>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "core/repository/data_repository_feed.h"
#include "core/services/lan_operations.h"
#include "features/comptabilite/services/comptabilite_lan_operations.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/facturation/services/facturation_lan_operations.h"
#include "features/tresorerie/services/tresorerie_lan_operations.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/ventes/services/commandes_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/fermeture_caisse_screen.h"
#include "features/ventes/screens/pos_panier_panel.h"
#include "features/ventes/screens/pos_screen.h"
#include "features/ventes/screens/pos_top_bar.h"
#include "features/ventes/services/document_settings.h"
#include "core/services/print_preferences_service.h"
#include "core/widgets/message_bar.h"
#include "core/currency/app_constants.h"
#include "platform/text.h"
#include "recording_printing.h"
#include "features/ventes/services/ticket_pdf_service.h"
#include "features/ventes/services/ventes_lan_operations.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"
#include "platform/password_hash.h"
#include "pos_lan_site.h"
#include "pos_test_fixture.h"
#include "when_modal.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;
using ventes::Paiement;
using ventes::TypePaiement;

// The cashier's choices: each payment dialog takes the next payments queued.
struct LanDialogues : PosDialogsStandIn {
    std::deque<std::vector<Paiement>> paiements;
    std::size_t typesDemandes = 0;
    // "Nouvelle commande" takes the first order type offered.
    std::optional<std::size_t> typeLivraison(std::size_t, const std::vector<parametres::TypeCommandeConfig>&) override {
        ++typesDemandes;
        return 0;
    }
    // The client picker records the entry it was asked to mark.
    std::vector<std::optional<clients::Client>> clientsMarques;
    std::optional<ventes::pos::ClientChoix> selectClient(bool requis, bool creer, bool modifier,
                                                        const std::optional<clients::Client>& courant) override {
        clientsMarques.push_back(courant);
        return PosDialogsStandIn::selectClient(requis, creer, modifier, courant);
    }
    std::optional<std::vector<Paiement>> encaisser(bool, const std::vector<parametres::ModePaiementConfig>&,
                                                   const std::vector<Paiement>&, const ventes::Vente&,
                                                   std::optional<double>) override {
        if (paiements.empty()) return std::nullopt;
        auto p = paiements.front();
        paiements.pop_front();
        return p;
    }
};

using LanComptoir = ventes::pos::lan_site::Comptoir<LanDialogues>;

// The server machine: warehouse w1 and its counter location E1, article a1
// at 4 000 with 10 in stock at E1, and the cashier's open session.
struct LanServeurComptoir : LanSiteServer {
    LanServeurComptoir() : LanSiteServer(StartLater{}) {
        start([&] {
            ventes::pos::lan_site::remplir(db);
            tresorerie::CompteTresorerie caisse{.id = "CA", .numero = "CA-001", .nom = "Caisse",
                                               .type = tresorerie::TypeCompte::caisse, .estParDefaut = true};
            db.addCompteTresorerie(caisse);
        });
    }
    ~LanServeurComptoir() { stop(); }
};

class PosLanTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ventes::registerVentesLanOperations(LanOperationRegistry::instance());
        ventes::registerCommandesLanOperations(LanOperationRegistry::instance());
        facturation::registerFacturationLanOperations(LanOperationRegistry::instance());
        tresorerie::registerTresorerieLanOperations(LanOperationRegistry::instance());
        comptabilite::registerComptabiliteLanOperations(LanOperationRegistry::instance());
    }
    void SetUp() override {
        main = std::make_shared<ManualDispatcher>();
        Dispatcher::setMain(main);
        serveur = std::make_unique<LanServeurComptoir>();
        poste = std::make_unique<LanClientMachineInTempDir<>>(serveur->url(), std::pair<std::string, std::string>{"caisse", "secret-1"});
        ASSERT_TRUE(poste->connected);
        // The shop's own settings: the recovery waited for below includes the feed's retry.
        fluxPoste = std::make_unique<DataRepositoryFeed>(poste->core, poste->channels);
        fluxPoste->start();
    }
    void TearDown() override {
        comptoirServeur.reset();
        comptoirPoste.reset();
        lointain.reset();
        proxy.reset();
        if (fluxPoste) fluxPoste->stop();
        if (fluxServeur) fluxServeur->stop();
        main->drain();
        fluxPoste.reset();
        fluxServeur.reset();
        poste.reset();
        serveur.reset();
        main->drain();
        Dispatcher::setMain(nullptr);
    }
    // The client's counter, open and loaded.
    ventes::pos::PosState& ouvrirComptoirPoste() {
        comptoirPoste = std::make_unique<LanComptoir>(poste->db, poste->connection, poste->prefs, *fluxPoste,
                                                      poste->channels, main);
        comptoirPoste->state->start();
        EXPECT_TRUE(attendre([&] { return comptoirPoste->state->loadsApplied() >= 1; }));
        return *comptoirPoste->state;
    }
    // The server machine's own counter, following its database's watchers.
    ventes::pos::PosState& ouvrirComptoirServeur() {
        coeurServeur = std::make_unique<DataRepositoryCore>(
            DataRepositoryCore::Options{.connection = &connexionServeur, .database = &serveur->db});
        fluxServeur = std::make_unique<DataRepositoryFeed>(*coeurServeur, canauxServeur);
        fluxServeur->setupIsarWatchers();
        comptoirServeur = std::make_unique<LanComptoir>(serveur->db, connexionServeur, serveur->prefs, *fluxServeur,
                                                        canauxServeur, main);
        comptoirServeur->state->start();
        EXPECT_TRUE(attendre([&] { return comptoirServeur->state->loadsApplied() >= 1; }));
        return *comptoirServeur->state;
    }
    // Turns the loop and drains the results of the workers and the feeds
    // until cond holds, at most 20 s: what is waited for must come by itself.
    // How fast it comes is a figure recorded by the test, not asserted.
    bool attendre(const std::function<bool()>& cond) {
        const auto fin = std::chrono::steady_clock::now() + 20s;
        for (;;) {
            // The application clock's timers (the feed's waits, the server's
            // announcements) run on the Qt loop.
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            main->drain();
            if (cond()) return true;
            if (std::chrono::steady_clock::now() >= fin) return false;
            std::this_thread::sleep_for(10ms);
        }
    }
    // A sale of what is in the counter's cart, paid in cash (the change given back).
    void encaisser(LanComptoir& c) {
        c.dialogues.paiements.push_back({Paiement{.type = TypePaiement::especes, .nomMode = "Espèces", .montant = 100000}});
        c.state->payer();
    }
    std::vector<ventes::Vente> ventesDuServeur() { return serveur->db.getVentes(); }
    static int msDepuis(std::chrono::steady_clock::time_point t) {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t).count());
    }

    std::shared_ptr<ManualDispatcher> main;
    std::unique_ptr<LanServeurComptoir> serveur;
    std::unique_ptr<LanClientMachineInTempDir<>> poste;
    std::unique_ptr<DataRepositoryFeed> fluxPoste;
    TempDir dossierServeur;
    Preferences prefsServeur{dossierServeur.file("preferences.json")};
    InMemorySecureKeyStore secretsServeur;
    // The server machine's repository talks to no server: its counter reads its database.
    DadudService connexionServeur{{.preferences = &prefsServeur, .secrets = &secretsServeur}};
    std::unique_ptr<DataRepositoryCore> coeurServeur;
    DataRepositoryChannels canauxServeur;
    std::unique_ptr<DataRepositoryFeed> fluxServeur;
    std::unique_ptr<LanComptoir> comptoirPoste;
    std::unique_ptr<LanComptoir> comptoirServeur;
    // A client machine behind the lossy proxy, for the answers lost on the way back.
    std::unique_ptr<LanLossyProxy> proxy;
    std::unique_ptr<LanClientMachineInTempDir<>> lointain;
    std::unique_ptr<DataRepositoryFeed> fluxLointain;
    // The client's counter behind the proxy, open and loaded.
    // The remote counter with one article in its cart, made into an order
    // whose every answer of the first press was lost: the server stored it.
    ventes::pos::PosState& commandeAuxReponsesPerdues() {
        auto& s = ouvrirComptoirLointain();
        s.ajouterArticle(*s.articleById("a1"));
        EXPECT_TRUE(attendre([&] { return s.venteEnCours() && s.venteEnCours()->lignes.size() == 1; }));
        proxy->loseAnswers({1, 2, 3}, "_operation");
        s.creerNouvelleCommande();
        EXPECT_TRUE(attendre([&] { return comptoirPoste->dialogues.typesDemandes == 1 && !s.busy(); }));
        EXPECT_EQ(serveur->db.getCommandes().size(), 1u) << "the server stored it";
        return s;
    }
    ventes::pos::PosState& ouvrirComptoirLointain() {
        proxy = std::make_unique<LanLossyProxy>(serveur->server->port());
        lointain = std::make_unique<LanClientMachineInTempDir<>>(
            proxy->url(), std::pair<std::string, std::string>{"caisse", "secret-1"}, lanClientShortTimeouts());
        EXPECT_TRUE(lointain->connected);
        fluxLointain = std::make_unique<DataRepositoryFeed>(lointain->core, lointain->channels);
        comptoirPoste = std::make_unique<LanComptoir>(lointain->db, lointain->connection, lointain->prefs,
                                                      *fluxLointain, lointain->channels, main);
        comptoirPoste->state->start();
        EXPECT_TRUE(attendre([&] { return comptoirPoste->state->loadsApplied() >= 1; }));
        return *comptoirPoste->state;
    }
};

// The server's application stops while the client's counter holds a cart,
// and starts again on its data folder: the counter keeps its articles, its
// session and its cart meanwhile, refuses only what needs the server, then
// recovers by itself; the sale then goes through once.
TEST_F(PosLanTest, AClientsCounterKeepsItsCartThroughAServerRestartAndSellsOnce) {
    auto& s = ouvrirComptoirPoste();
    ASSERT_NE(s.articleById("a1"), nullptr);
    ASSERT_TRUE(s.sessionCaisse());
    const std::string session = s.sessionCaisse()->id;
    EXPECT_EQ(session, "session-1");
    s.ajouterArticle(*s.articleById("a1"));
    ASSERT_TRUE(attendre([&] { return s.venteEnCours() && s.venteEnCours()->lignes.size() == 1; }));
    const std::string panier = s.venteEnCours()->id;

    serveur->stopMachine();
    // The cashier pays while the server is away: nothing is stored, the
    // session and the cart stay, the counter says it waits for the server.
    encaisser(*comptoirPoste);
    ASSERT_TRUE(attendre([&] { return !s.busy() && s.serveurAbsent().has_value(); }));
    EXPECT_TRUE(s.sessionCaisse() && s.sessionCaisse()->id == session) << "a failed read closed no session";
    EXPECT_NE(s.articleById("a1"), nullptr) << "the articles last read stay";
    EXPECT_EQ(s.venteEnCours()->lignes.size(), 1u);
    comptoirPoste->dialogues.messages.clear();
    // Pressed again: the attempt whose answer never came waits for the
    // server, and says so.
    s.payer();
    EXPECT_EQ(comptoirPoste->dialogues.dernierMessage(), ventes::pos::kVenteEnAttenteDeReponse);
    EXPECT_FALSE(s.busy());

    serveur->startMachineAgain();
    const auto revenu = std::chrono::steady_clock::now();
    EXPECT_TRUE(attendre([&] {
        return !s.serveurAbsent() && s.articleById("a1") && s.sessionCaisse() && s.sessionCaisse()->id == session;
    })) << "waiting: " << s.serveurAbsent().value_or("") << " | load error: " << s.errorMessage().value_or("")
        << " | feed phase " << static_cast<int>(fluxPoste->phase()) << ", online " << fluxPoste->isLanOnline();
    RecordProperty("recoveryMs", msDepuis(revenu));
    ASSERT_TRUE(s.venteEnCours());
    // The cart stays until the attempt, sent again by itself once the server
    // answers, comes back; a press meanwhile is that same attempt.
    if (!s.busy() && s.venteEnCours()->id == panier) EXPECT_EQ(s.venteEnCours()->lignes.size(), 1u);
    encaisser(*comptoirPoste);
    ASSERT_TRUE(attendre([&] { return !s.busy() && ventesDuServeur().size() == 1 && s.venteEnCours()->id != panier; }))
        << "last message: " << comptoirPoste->dialogues.dernierMessage();
    EXPECT_TRUE(s.venteEnCours()->lignes.empty()) << "the next cart is empty";
    const auto ventes = ventesDuServeur();
    ASSERT_EQ(ventes.size(), 1u) << "the sale stored once";
    EXPECT_EQ(ventes[0].id, panier);
    EXPECT_EQ(ventes[0].sessionCaisseId.value_or(""), session);
    EXPECT_EQ(serveur->db.getStockEmplacementByArticleAndEmplacement("a1", "E1")->quantite, 9) << "stock taken once";
    EXPECT_EQ(serveur->db.getSessionsCaisse().size(), 1u) << "no second session";
}

// Figures changed on one machine reach the other's open counter without
// leaving it: a price, a stock row and a new article on the server show on
// the client's counter, and a sale at the client moves the stock on the server
// machine's own counter.
TEST_F(PosLanTest, PricesAndStockChangedOnOneMachineReachTheOthersOpenCounter) {
    auto& client = ouvrirComptoirPoste();
    auto& surServeur = ouvrirComptoirServeur();
    ASSERT_NE(client.articleById("a1"), nullptr);
    ASSERT_NE(surServeur.articleById("a1"), nullptr);
    EXPECT_EQ(client.resoudrePrix(*client.articleById("a1")), 4000);

    auto a = *serveur->db.getArticleById("a1");
    a.prixVente = 4200;
    serveur->db.updateArticle(a);
    serveur->db.updateStockForEmplacement("a1", "E1", -3);  // taken at another till
    catalogue::Article nouveau;
    nouveau.id = "a2";
    nouveau.code = "Ca2";
    nouveau.nom = "Article a2";
    nouveau.prixVente = 1500;
    serveur->db.addArticle(nouveau);
    // Received into the counter's warehouse: the counter offers what it stocks.
    serveur->db.updateStockForEmplacement("a2", "E1", 5);
    const auto change = std::chrono::steady_clock::now();
    EXPECT_TRUE(attendre([&] {
        const auto* vu = client.articleById("a1");
        return vu && client.resoudrePrix(*vu) == 4200 && client.getStock("a1") == 7 && client.articleById("a2");
    })) << "price " << client.resoudrePrix(*client.articleById("a1")) << ", stock " << client.getStock("a1")
        << ", new article " << (client.articleById("a2") != nullptr) << " | feed phase "
        << static_cast<int>(fluxPoste->phase()) << ", refreshes " << client.refreshesApplied();
    RecordProperty("clientFollowMs", msDepuis(change));

    client.ajouterArticle(*client.articleById("a1"));
    ASSERT_TRUE(attendre([&] { return client.venteEnCours() && client.venteEnCours()->lignes.size() == 1; }));
    encaisser(*comptoirPoste);
    ASSERT_TRUE(attendre([&] { return !client.busy() && ventesDuServeur().size() == 1; }))
        << "last message: " << comptoirPoste->dialogues.dernierMessage();
    const auto vendu = std::chrono::steady_clock::now();
    EXPECT_TRUE(attendre([&] { return surServeur.getStock("a1") == 6; }))
        << "the server's own counter shows " << surServeur.getStock("a1");
    RecordProperty("serverFollowMs", msDepuis(vendu));
}

// An order made from a client's cart, every answer of the first press lost:
// the cart stays and says why; pressed again, the one order the server stored
// is answered, numbered there. Loaded back and saved, every answer of the
// first save lost: pressed again, the cart is applied once, and the step the
// server machine moved meanwhile stays.
TEST_F(PosLanTest, AnOrderMadeAndSavedFromAClientsCartAfterLostAnswersIsStoredOnce) {
    auto& s = commandeAuxReponsesPerdues();
    auto& caissier = comptoirPoste->dialogues;
    EXPECT_GE(proxy->lostSoFar(), 1);
    EXPECT_EQ(caissier.dernierMessage().rfind("Erreur: ", 0), 0u) << caissier.dernierMessage();
    EXPECT_EQ(s.venteEnCours()->lignes.size(), 1u) << "the cart stays";

    proxy->loseAnswers({});
    s.creerNouvelleCommande();
    ASSERT_TRUE(attendre([&] { return !s.busy() && s.venteEnCours()->lignes.empty(); })) << caissier.dernierMessage();
    const auto commandes = serveur->db.getCommandes();
    ASSERT_EQ(commandes.size(), 1u) << "one order";
    const ventes::Commande commande = commandes[0];
    EXPECT_TRUE(commande.reference.starts_with("CMD-")) << commande.reference;
    EXPECT_EQ(commande.createdBy, "u1");
    ASSERT_EQ(commande.lignes.size(), 1u);

    s.chargerCommandeDansPanier(commande);
    ASSERT_TRUE(s.commandeChargee());
    s.modifierQuantite(s.venteEnCours()->lignes[0].id, 3);
    ASSERT_TRUE(attendre([&] { return s.venteEnCours()->lignes[0].quantite == 3; }));
    auto ailleurs = *serveur->db.getCommandeById(commande.id);
    ailleurs.statut = ventes::StatutCommande::prete;
    ailleurs.stepId = "prete";
    serveur->db.updateCommande(ailleurs);

    proxy->loseAnswers({1, 2, 3}, "_operation");
    s.sauvegarderModificationsCommande();
    ASSERT_TRUE(attendre([&] { return !s.busy(); }));
    EXPECT_EQ(caissier.dernierMessage().rfind("Erreur: ", 0), 0u) << caissier.dernierMessage();
    EXPECT_TRUE(s.commandeChargee());

    proxy->loseAnswers({});
    s.sauvegarderModificationsCommande();
    ASSERT_TRUE(attendre([&] { return !s.busy() && !s.commandeChargee(); })) << caissier.dernierMessage();
    EXPECT_EQ(caissier.dernierMessage(), "Commande " + commande.reference + " mise à jour");
    const auto stockee = *serveur->db.getCommandeById(commande.id);
    EXPECT_EQ(stockee.lignes[0].quantite, 3);
    EXPECT_EQ(stockee.modifications.size(), 1u) << "applied once";
    EXPECT_EQ(stockee.stepId, "prete") << "the step moved meanwhile stays";
    EXPECT_EQ(stockee.statut, ventes::StatutCommande::prete);
}

// An order made from a cart, every answer of the first press lost, then the
// cart corrected and pressed again: the order stored is the first cart's, the
// counter says the correction was not applied and keeps the corrected cart;
// a press after that is a new order of that cart.
TEST_F(PosLanTest, AnOrderPressedAgainWithACorrectedCartSaysItKeptTheFirstAndThenMakesANewOne) {
    auto& s = commandeAuxReponsesPerdues();
    auto& caissier = comptoirPoste->dialogues;

    proxy->loseAnswers({});
    s.modifierQuantite(s.venteEnCours()->lignes[0].id, 3);
    ASSERT_TRUE(attendre([&] { return s.venteEnCours()->lignes[0].quantite == 3; }));
    s.creerNouvelleCommande();
    ASSERT_TRUE(attendre([&] { return !s.busy(); }));
    EXPECT_EQ(caissier.dernierMessage(), std::string("Erreur: ") + LanOperationAppliedOtherwise::kReason);
    ASSERT_EQ(s.venteEnCours()->lignes.size(), 1u) << "the corrected cart stays";
    EXPECT_EQ(s.venteEnCours()->lignes[0].quantite, 3);
    auto commandes = serveur->db.getCommandes();
    ASSERT_EQ(commandes.size(), 1u);
    EXPECT_EQ(commandes[0].lignes.at(0).quantite, 1) << "the first cart, stored once";

    s.creerNouvelleCommande();
    ASSERT_TRUE(attendre([&] { return !s.busy() && s.venteEnCours()->lignes.empty(); })) << caissier.dernierMessage();
    commandes = serveur->db.getCommandes();
    ASSERT_EQ(commandes.size(), 2u) << "a new order";
    EXPECT_TRUE(std::any_of(commandes.begin(), commandes.end(),
                            [](const ventes::Commande& c) { return c.lignes.at(0).quantite == 3; }));
}

// A sale whose every answer is lost: the counter says the server is away
// and refuses to sell meanwhile. Its feed is not running, so no event tells
// it the server is back: it finds out by itself, and pressed again, the one
// sale the server stored is answered.
TEST_F(PosLanTest, ACounterThatLostItsAnswersSellsAgainByItselfAndOnce) {
    auto& s = ouvrirComptoirLointain();
    auto& caissier = comptoirPoste->dialogues;
    s.ajouterArticle(*s.articleById("a1"));
    ASSERT_TRUE(attendre([&] { return s.venteEnCours() && s.venteEnCours()->lignes.size() == 1; }));

    proxy->loseAnswers({1, 2, 3, 4, 5, 6, 7, 8}, "_operation");
    encaisser(*comptoirPoste);
    ASSERT_TRUE(attendre([&] { return !s.busy(); }));
    ASSERT_GE(proxy->lostSoFar(), 1);
    ASSERT_TRUE(s.serveurAbsent()) << caissier.dernierMessage();
    EXPECT_EQ(ventesDuServeur().size(), 1u) << "the server stored it";

    proxy->loseAnswers({});
    EXPECT_TRUE(attendre([&] { return !s.serveurAbsent(); })) << "the server answers again";
    ASSERT_EQ(s.venteEnCours()->lignes.size(), 1u) << "the cart stays";
    encaisser(*comptoirPoste);
    ASSERT_TRUE(attendre([&] { return !s.busy() && s.venteEnCours() && s.venteEnCours()->lignes.empty(); }))
        << caissier.dernierMessage();
    EXPECT_EQ(ventesDuServeur().size(), 1u) << "one sale";
}

// A cash sale and a card sale whose answers are lost after the server stored
// them: the counter sends each again by itself under its key as soon as the
// server answers, and takes the stored sale as its result; a press meanwhile,
// whose dialog gives the card's reference empty again, is the same attempt.
// One stored sale each, the card's first reference, the session counted
// right, and the next sale sells without a restart.
TEST_F(PosLanTest, ASaleWhoseAnswerIsLostIsSentAgainByItselfAndStoredOnce) {
    auto& s = ouvrirComptoirLointain();
    auto& caissier = comptoirPoste->dialogues;
    struct Cas {
        const char* nom;
        Paiement premier, pressionSuivante;
    };
    const Cas cas[] = {
        {"espèces", Paiement{.type = TypePaiement::especes, .nomMode = "Espèces", .montant = 4000, .montantRemis = 5000},
         Paiement{.type = TypePaiement::especes, .nomMode = "Espèces", .montant = 4000}},
        {"carte", Paiement{.type = TypePaiement::cb, .nomMode = "Carte bancaire", .montant = 4000, .reference = "AUT-1"},
         Paiement{.type = TypePaiement::cb, .nomMode = "Carte bancaire", .montant = 4000}},
    };
    std::size_t stockees = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        s.ajouterArticle(*s.articleById("a1"));
        ASSERT_TRUE(attendre([&] { return s.venteEnCours() && s.venteEnCours()->lignes.size() == 1; }));
        const std::string id = s.venteEnCours()->id;
        proxy->loseAnswers({1, 2, 3, 4, 5, 6, 7, 8}, "_operation");
        caissier.paiements.push_back({c.premier});
        s.payer();
        ASSERT_TRUE(attendre([&] { return !s.busy(); }));
        ASSERT_GE(proxy->lostSoFar(), 1);
        ASSERT_EQ(ventesDuServeur().size(), stockees + 1) << "the server stored it";
        EXPECT_EQ(s.venteEnCours()->id, id) << "the cart waits for the answer";
        // Said as a wait, naming the sale, never as an error.
        const std::string reference = s.venteEnCours()->reference;
        EXPECT_EQ(s.venteEnAttente(), reference);
        for (const auto& [texte, genre] : caissier.messages) {
            EXPECT_EQ(texte.find("Erreur"), std::string::npos) << texte;
            EXPECT_NE(genre, ventes::pos::PosMessage::error) << texte;
        }
        EXPECT_NE(caissier.dernierMessage().find("Vente " + reference + " en attente"), std::string::npos)
            << caissier.dernierMessage();
        s.ajouterArticle(*s.articleById("a1"));
        EXPECT_EQ(caissier.dernierMessage(), ventes::pos::kVenteEnAttenteDeReponse);
        // "Vider" waits for the server too: the sale it may hold is named and the cart stays.
        s.viderPanier();
        EXPECT_EQ(s.venteEnCours()->id, id);
        EXPECT_EQ(s.venteEnCours()->lignes.size(), 1u);
        EXPECT_NE(caissier.dernierMessage().find("La vente " + reference + " attend la réponse du serveur"),
                  std::string::npos)
            << caissier.dernierMessage();

        proxy->loseAnswers({});
        caissier.paiements.push_back({c.pressionSuivante});
        s.payer();  // pressed again: the kept attempt, or told the server is away
        ASSERT_TRUE(attendre([&] { return !s.busy() && s.venteEnCours() && s.venteEnCours()->lignes.empty(); }))
            << caissier.dernierMessage();
        ++stockees;
        const auto stockeesServeur = ventesDuServeur();
        ASSERT_EQ(stockeesServeur.size(), stockees) << "one sale";
        EXPECT_NE(s.venteEnCours()->id, id) << "the next cart is a new sale";
        const auto vendue = std::find_if(stockeesServeur.begin(), stockeesServeur.end(),
                                         [&](const ventes::Vente& v) { return v.id == id; });
        ASSERT_NE(vendue, stockeesServeur.end());
        ASSERT_EQ(vendue->paiements.size(), 1u);
        EXPECT_EQ(vendue->paiements[0].reference, c.premier.reference);
        EXPECT_EQ(vendue->paiements[0].montant, 4000);
        ASSERT_TRUE(s.sessionCaisse());
        EXPECT_EQ(s.sessionCaisse()->nombreVentes, static_cast<std::int64_t>(stockees)) << "the chip counts it";
        caissier.paiements.clear();
    }

    // The next sale sells.
    s.ajouterArticle(*s.articleById("a1"));
    ASSERT_TRUE(attendre([&] { return s.venteEnCours() && s.venteEnCours()->lignes.size() == 1; }));
    encaisser(*comptoirPoste);
    ASSERT_TRUE(attendre([&] { return !s.busy() && s.venteEnCours()->lignes.empty(); })) << caissier.dernierMessage();
    EXPECT_EQ(ventesDuServeur().size(), 3u);
    EXPECT_EQ(s.sessionCaisse()->nombreVentes, 3);
}

// An answer the network holds: while the sale is on its way the counter
// says so, naming it, and a second press or "Vider" waits for the server
// rather than doing nothing; once the answer comes, the server's sales, the
// chip and the drawer agree, and the cart is the next client's.
TEST_F(PosLanTest, AHeldAnswerIsShownAsAWaitThatASecondPressAndViderWaitFor) {
    auto& s = ouvrirComptoirLointain();
    auto& caissier = comptoirPoste->dialogues;
    s.ajouterArticle(*s.articleById("a1"));
    ASSERT_TRUE(attendre([&] { return s.venteEnCours() && s.venteEnCours()->lignes.size() == 1; }));
    const std::string reference = s.venteEnCours()->reference;
    const std::string id = s.venteEnCours()->id;
    proxy->delayAnswers(1500ms);
    encaisser(*comptoirPoste);
    ASSERT_TRUE(s.busy());
    EXPECT_EQ(s.venteEnAttente(), reference);
    caissier.messages.clear();
    encaisser(*comptoirPoste);  // pressed again
    caissier.paiements.clear();
    EXPECT_NE(caissier.dernierMessage().find("La vente " + reference + " attend la réponse du serveur"),
              std::string::npos)
        << caissier.dernierMessage();
    s.viderPanier();
    EXPECT_NE(caissier.dernierMessage().find("vider le panier"), std::string::npos) << caissier.dernierMessage();
    s.ajouterArticle(*s.articleById("a1"));  // a tile pressed meanwhile
    EXPECT_NE(caissier.dernierMessage().find("ajouter un article"), std::string::npos) << caissier.dernierMessage();
    ASSERT_TRUE(attendre([&] { return !s.busy() && s.venteEnCours() && s.venteEnCours()->lignes.empty(); }))
        << caissier.dernierMessage();
    proxy->delayAnswers(0ms);
    EXPECT_FALSE(s.venteEnAttente());
    const auto stockees = ventesDuServeur();
    ASSERT_EQ(stockees.size(), 1u) << "one sale";
    EXPECT_EQ(stockees.front().id, id);
    const auto tiroir = serveur->db.getSessionCaisseOuverteParCaissier("u1");
    ASSERT_TRUE(tiroir);
    ASSERT_TRUE(s.sessionCaisse());
    EXPECT_EQ(tiroir->nombreVentes, 1);
    EXPECT_EQ(s.sessionCaisse()->nombreVentes, tiroir->nombreVentes) << "the chip";
    EXPECT_EQ(s.sessionCaisse()->totalVentesTTC, tiroir->totalVentesTTC) << "the chip";
}

// A day of prices with half francs, sold by every mode with change: each
// line, payment and change is a whole franc, each ticket adds up, and the
// drawer counted at its theoretical balance closes without a variance.
TEST_F(PosLanTest, HalfFrancPricesMakeWholeFrancSalesAndTheDrawerBalances) {
    {
        auto a = *serveur->db.getArticleById("a1");
        a.prixVente = 1250.5;
        serveur->db.updateArticle(a);
    }
    auto& s = ouvrirComptoirPoste();
    auto& caissier = comptoirPoste->dialogues;
    struct Cas {
        const char* nom;
        double quantite, remise;
        std::vector<Paiement> paiements;
        double total, especes, rendu;
    };
    const Cas cas[] = {
        {"espèces, 5 000 reçus", 1, 0, {Paiement{.type = TypePaiement::especes, .nomMode = "Espèces", .montant = 5000}},
         1251, 1251, 3749},
        {"carte, 1,5", 1.5, 0, {Paiement{.type = TypePaiement::cb, .nomMode = "Carte bancaire", .montant = 1877}},
         1877, 0, 0},
        {"chèque et espèces, remise 10 %", 2, 10,
         {Paiement{.type = TypePaiement::cheque, .nomMode = "Chèque", .montant = 1000},
          Paiement{.type = TypePaiement::especes, .nomMode = "Espèces", .montant = 2000}},
         2252, 1252, 748},
    };
    double especes = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        s.ajouterArticle(*s.articleById("a1"));
        ASSERT_TRUE(attendre([&] { return s.venteEnCours() && s.venteEnCours()->lignes.size() == 1; }));
        const std::string ligne = s.venteEnCours()->lignes[0].id;
        if (c.quantite != 1) s.modifierQuantite(ligne, c.quantite);
        if (c.remise > 0) s.modifierRemiseLigne(ligne, c.remise);
        EXPECT_EQ(s.venteEnCours()->montantHT(), c.total) << "the cart shows what is paid";
        const std::string id = s.venteEnCours()->id;
        caissier.paiements.push_back(c.paiements);
        s.payer();
        ASSERT_TRUE(attendre([&] { return !s.busy() && s.venteEnCours()->lignes.empty(); })) << caissier.dernierMessage();
        const auto v = serveur->db.getVenteById(id);
        ASSERT_TRUE(v);
        EXPECT_EQ(v->lignes[0].quantite, c.quantite) << "a quantity keeps its decimals";
        EXPECT_EQ(ventes::TicketPdfService::lineTotal(v->lignes[0]), c.total);
        EXPECT_EQ(ventes::TicketPdfService::saleTotal(*v), c.total);
        EXPECT_EQ(v->montantTVA() + (v->montantHT() - v->montantTVA()), c.total);
        double paye = 0, liquide = 0, recu = 0;
        for (const auto& p : v->paiements) {
            EXPECT_EQ(p.montant, std::round(p.montant));
            paye += p.montant;
            if (p.type == TypePaiement::especes) liquide += p.montant;
        }
        for (const auto& p : c.paiements)
            if (p.type == TypePaiement::especes) recu += p.montant;
        EXPECT_EQ(paye, c.total) << "the ticket adds up";
        EXPECT_EQ(liquide, c.especes);
        EXPECT_EQ(recu - liquide, c.rendu) << "the change handed back";
        especes += c.especes;
    }
    const auto session = serveur->db.getSessionCaisseOuverteParCaissier("u1");
    ASSERT_TRUE(session);
    EXPECT_EQ(session->totalEspeces, especes);
    EXPECT_EQ(session->totalVentesTTC, 1251 + 1877 + 2252);
    const auto fermee = comptoirPoste->services.caisse.fermerCaisse(
        "u1", std::nullopt, "u1", "Awa Diallo", std::nullopt, session->fondCaisseInitial + especes);
    EXPECT_EQ(fermee.ecartCaisse.value_or(-1), 0) << "the drawer holds the theoretical balance";
}

// The cashier tries to empty a cart whose sale the server stored without its
// answer reaching the till: the counter refuses, naming the sale, and keeps
// sending it; once the server answers, the sale is the stored one (once), the
// chip counts it, and the next cart is a new sale, which sells.
TEST_F(PosLanTest, EmptyingACartWhoseSaleWaitsForItsAnswerWaitsAndTheSaleIsStoredOnce) {
    auto& s = ouvrirComptoirLointain();
    auto& caissier = comptoirPoste->dialogues;
    s.ajouterArticle(*s.articleById("a1"));
    ASSERT_TRUE(attendre([&] { return s.venteEnCours() && s.venteEnCours()->lignes.size() == 1; }));
    const std::string id = s.venteEnCours()->id;
    proxy->loseAnswers({1, 2, 3, 4, 5, 6, 7, 8}, "_operation");
    encaisser(*comptoirPoste);
    ASSERT_TRUE(attendre([&] { return !s.busy(); }));
    ASSERT_EQ(ventesDuServeur().size(), 1u);

    const std::string reference = s.venteEnCours()->reference;
    caissier.confirmations.push_back(true);
    s.viderPanier();
    ASSERT_TRUE(s.venteEnCours());
    EXPECT_EQ(s.venteEnCours()->id, id) << "the cart waits for the server";
    EXPECT_EQ(caissier.confirmations.size(), 1u) << "nothing asked: refused";
    EXPECT_NE(caissier.dernierMessage().find("La vente " + reference), std::string::npos) << caissier.dernierMessage();
    caissier.confirmations.clear();
    proxy->loseAnswers({});
    ASSERT_TRUE(attendre([&] {
        return !s.serveurAbsent() && !s.venteEnAttente() && s.venteEnCours() && s.venteEnCours()->lignes.empty();
    })) << caissier.dernierMessage();
    EXPECT_EQ(ventesDuServeur().size(), 1u) << "stored once";
    ASSERT_TRUE(s.sessionCaisse());
    EXPECT_EQ(s.sessionCaisse()->nombreVentes, 1) << "the chip counts it at once";
    EXPECT_NE(s.venteEnCours()->id, id);
    s.ajouterArticle(*s.articleById("a1"));
    ASSERT_TRUE(attendre([&] { return s.venteEnCours()->lignes.size() == 1; }));
    encaisser(*comptoirPoste);
    ASSERT_TRUE(attendre([&] { return !s.busy() && s.venteEnCours()->lignes.empty(); })) << caissier.dernierMessage();
    EXPECT_EQ(ventesDuServeur().size(), 2u) << caissier.dernierMessage();
}

// The administrator removes a till from the server: its open counter hears
// it from the change feed, as it would hear of a price (the feed's held poll
// is answered at once), says so and sells no more.
TEST_F(PosLanTest, ARemovedTillHearsItFromTheFeedAtOnceAndStopsSelling) {
    auto& s = ouvrirComptoirPoste();
    ASSERT_TRUE(attendre([&] { return serveur->server->waitingPolls() >= 1; })) << "the till follows the feed";
    ASSERT_FALSE(s.serveurAbsent());
    const auto machines = serveur->server->credentials().machines();
    ASSERT_EQ(machines.size(), 1u);
    const auto debut = std::chrono::steady_clock::now();
    ASSERT_TRUE(serveur->server->credentials().removeMachine(machines[0].id));
    ASSERT_TRUE(attendre([&] { return s.serveurAbsent() == std::optional<std::string>(kLanPosteRetire); }))
        << s.serveurAbsent().value_or("");
    RecordProperty("retire_ms", msDepuis(debut));
    s.ajouterArticle(*s.articleById("a1"));
    attendre([] { return true; });
    encaisser(*comptoirPoste);
    EXPECT_FALSE(s.busy());
    EXPECT_EQ(comptoirPoste->dialogues.dernierMessage(), std::string("Erreur: ") + kLanPosteRetire);
    EXPECT_TRUE(ventesDuServeur().empty());
}

// The till's Favoris keep the order the cashier saw through a click, a sale,
// the feed's reloads and a return to the counter; the refresh button alone
// orders them again, and that order holds on the next return.
TEST_F(PosLanTest, TheTillsFavorisStayWhereTheCashierSawThemUntilTheRefreshButton) {
    const char* noms[] = {"Savon", "Sucre", "Riz", "Huile"};
    for (int i = 0; i < 4; ++i) {
        catalogue::Article a;
        a.id = std::string("f") + std::to_string(i);
        a.code = "C" + a.id;
        a.nom = noms[i];
        a.prixVente = 500;
        serveur->db.addArticle(a);
        serveur->db.updateStockForEmplacement(a.id, "E1", 50);
    }
    // Sold before: Riz 3, Savon and Sucre 2 each (a tie), Huile none.
    serveur->db.addVente(ventes::Vente{.id = "passee", .reference = "T-passee", .date = DateTime::now(),
                                       .lignes = {{.id = "l1", .articleId = "f2", .quantite = 3},
                                                  {.id = "l2", .articleId = "f0", .quantite = 2},
                                                  {.id = "l3", .articleId = "f1", .quantite = 2}},
                                       .statut = ventes::StatutVente::payee});
    auto* s = &ouvrirComptoirPoste();
    // As the tiles show them: the Favoris tab is the counter's first.
    const auto favoris = [&] {
        std::vector<std::string> ids;
        for (auto i : s->articlesFiltres()) ids.push_back(s->articles()[i].id);
        return ids;
    };
    const auto premier = favoris();
    ASSERT_EQ(premier.size(), 5u);
    const std::vector<std::string> attendu{"f2", "f0", "f1", "a1", "f3"};
    EXPECT_EQ(premier, attendu);
    const auto calme = [&] {
        const int vus = s->refreshesApplied();
        attendre([&] { return s->refreshesApplied() > vus; });
        attendre([] { return true; });
    };

    s->ajouterArticle(*s->articleById("f3"));
    s->ajouterArticle(*s->articleById("f3"));
    s->ajouterArticle(*s->articleById("f3"));
    calme();
    EXPECT_EQ(favoris(), premier) << "after clicks";
    encaisser(*comptoirPoste);
    ASSERT_TRUE(attendre([&] { return !s->busy() && s->venteEnCours()->lignes.empty(); }));
    calme();
    EXPECT_EQ(favoris(), premier) << "after a sale";
    s->loadData(true);
    calme();
    EXPECT_EQ(favoris(), premier) << "after a reload";
    comptoirPoste.reset();
    s = &ouvrirComptoirPoste();
    EXPECT_EQ(favoris(), premier) << "after coming back";

    s->actualiserFavoris();
    ASSERT_TRUE(attendre([&] { return favoris() != premier; }));
    const auto demande = favoris();
    EXPECT_EQ(demande.front(), "f3") << "the quantities sold up to now";
    comptoirPoste.reset();
    s = &ouvrirComptoirPoste();
    EXPECT_EQ(favoris(), demande) << "the order the button gave, after coming back";
}

// A client's closing whose every answer is lost: the server closed the
// session, and the page's reload finds it no longer open. The page keeps
// the session it closes; pressed again with a corrected count, the closing
// goes under the same key, and the server's first result is shown with the
// correction said not applied.
TEST_F(PosLanTest, AClosingWhoseAnswersWereLostShowsTheServersClosingWhenPressedAgain) {
    ouvrirComptoirLointain();
    users::UserService utilisateurs({.database = &lointain->db});
    utilisateurs.setCurrentUser(ventes::pos::lan_site::caissier());
    PostedValueNotifier<int> rafraichir{0};
    auto& services = comptoirPoste->services;
    ventes::FermetureCaisseScreen page({.database = &lointain->db, .caisse = &services.caisse,
                                        .ventes = &services.ventes, .commandes = &services.commandes,
                                        .users = &utilisateurs, .tresorerie = &services.treso,
                                        .refreshCounter = &rafraichir});
    page.resize(1280, 800);
    page.show();
    ASSERT_TRUE(attendre([&] { return !page.isLoading() && page.session(); }));
    EXPECT_EQ(page.session()->id, "session-1");
    auto* fond = page.findChild<QLineEdit*>("fondController");
    ASSERT_NE(fond, nullptr);
    fond->setText("25000");
    const auto confirmer = [] {
        quandDialogue("confirmDialog", [](QWidget* d) { d->findChild<QPushButton*>("confirmerButton")->click(); });
    };

    proxy->loseAnswers({1, 2, 3, 4, 5, 6, 7, 8}, "caisse.fermer");
    confirmer();
    page.cloturerCaisse();
    ASSERT_TRUE(attendre([&] { return !page.isClosing(); }));
    ASSERT_GE(proxy->lostSoFar(), 1);
    EXPECT_FALSE(page.result()) << "the page stays";
    const auto sessionServeur = [&] {
        for (const auto& s : serveur->db.getSessionsCaisse())
            if (s.id == "session-1") return s;
        return ventes::SessionCaisse{};
    };
    ASSERT_EQ(sessionServeur().statut, ventes::StatutCaisse::fermee) << "the server closed it";

    // The feed's refresh: the reload finds no open session for the cashier.
    rafraichir.set(1);
    attendre([] { return true; });
    ventes::LatestLoad::waitForTests();
    attendre([] { return true; });
    ASSERT_TRUE(page.session()) << "the session the press closes stays";
    EXPECT_EQ(page.session()->id, "session-1");

    proxy->loseAnswers({}, "caisse.fermer");
    fond->setText("26000");  // corrected meanwhile: the server keeps the first closing
    QString reference, ecart, correction;
    confirmer();
    quandDialogue("resumeDialog", [&](QWidget* r) {
        reference = r->findChild<QLabel*>("resumeReference")->text();
        ecart = r->findChild<QLabel*>("resumeEcart")->text();
        if (auto* c = r->findChild<QLabel*>("resumeCorrection")) correction = c->text();
        r->findChild<QPushButton*>("fermerButton")->click();
    });
    page.cloturerCaisse();
    ASSERT_TRUE(attendre([&] { return page.result().has_value(); })) << "the summary, then the page leaves";
    EXPECT_EQ(page.result(), std::optional(true));
    EXPECT_EQ(reference, "POS-1");
    EXPECT_EQ(proxy->counted(), 1) << "one request, refused by nothing before it left";
    EXPECT_EQ(sessionServeur().fondCaisseFinal, 25000) << "closed once, as first sent";
    // The summary shows the variance the server kept, and says the corrected count was not applied.
    const double garde = sessionServeur().ecartCaisse.value_or(0);
    EXPECT_EQ(ecart, ventes::signedMoney(garde)) << ecart.toStdString();
    EXPECT_EQ(correction.toStdString(), LanOperationAppliedOtherwise::kReason);
}

// The client choice opened after an order of another client was loaded: the
// sale's client is read from the server on a worker while the counter's
// window is shown, never on the window's thread (the guard fails the test).
TEST_F(PosLanTest, TheClientChoiceReadsTheLoadedOrdersClientOffTheWindowsThread) {
    clients::Client koffi;
    koffi.id = "cli-k";
    koffi.code = "CLI_K";
    koffi.nom = "Koffi";
    serveur->db.addClientModel(koffi);
    ventes::Commande c;
    c.id = "cmd-k";
    c.reference = "CMD-26000009";
    c.statut = ventes::StatutCommande::confirmee;
    c.stepId = "confirmee";
    c.clientId = koffi.id;
    c.clientNom = koffi.nom;
    c.createdBy = "u1";
    c.lignes = {ventes::LigneVente{.id = "l1", .articleId = "a1", .articleNom = "Article a1", .quantite = 1,
                                   .prixUnitaireHT = 4000, .emplacementId = "E1", .emplacementNom = "Rayon E1"}};
    serveur->db.addCommande(c);
    auto& s = ouvrirComptoirPoste();
    auto& caissier = comptoirPoste->dialogues;
    QWidget fenetre;
    fenetre.show();
    s.chargerCommandeDansPanier(c);
    ASSERT_TRUE(s.commandeChargee());
    ASSERT_EQ(s.venteEnCours()->reference, "CMD-26000009");
    s.selectClient();
    ASSERT_TRUE(attendre([&] { return caissier.clientsMarques.size() == 1; }));
    ASSERT_TRUE(caissier.clientsMarques[0]);
    EXPECT_EQ(caissier.clientsMarques[0]->nom, "Koffi");
    // Cancelled: the cart and its order stay, and the choice opens again.
    EXPECT_TRUE(s.commandeChargee());
    s.selectClient();
    ASSERT_TRUE(attendre([&] { return caissier.clientsMarques.size() == 2; }));
}


// The cashier at a client's counter, through its own widgets: the payment
// dialog filled in as she would (a card and its authorisation, then cash
// handed over with its thousands grouped), the Encaisser and Vider buttons
// pressed, every answer of the first press lost after the server stored the
// sale. Pressed again (a dialog that opened again would come back with its
// reference empty) and left to retry by itself, each sale is stored once
// with what was first entered, its ticket printed once under the stored
// reference, the session counted right; Vider after a stored sale starts a
// new sale, and the next one sells without a restart.
TEST_F(PosLanTest, ThroughTheCountersWidgetsALostAnswerSellsOnceAndTheTillSellsOn) {
    {
        auto p = *serveur->db.getParametres();
        p.impression.apercu = false;
        p.impression.imprimanteTicketParDefaut = "Ticket";
        p.impression.formatTicketActif = true;
        p.impression.formatA4Actif = false;
        serveur->db.saveParametres(p);
        ventes::setDocumentSettingsSource([p] { return std::optional(p); });
    }
    PrintPreferencesService::clearPrinterCache();
    ScopedRecordingPrinting imprimante;
    imprimante.printing->printers = {{.name = "Ticket"}};

    proxy = std::make_unique<LanLossyProxy>(serveur->server->port());
    lointain = std::make_unique<LanClientMachineInTempDir<>>(
        proxy->url(), std::pair<std::string, std::string>{"caisse", "secret-1"}, lanClientShortTimeouts());
    ASSERT_TRUE(lointain->connected);
    fluxLointain = std::make_unique<DataRepositoryFeed>(lointain->core, lointain->channels);
    ventes::pos::lan_site::Services services(lointain->db, lointain->connection);
    services.ventes.setServicesAval({.caisse = &services.caisse});
    services.ventes.setActingUser([] { return std::optional(ventes::pos::lan_site::caissier()); });
    services.session.setEmplacementActif(
        "u1", stocks::Emplacement{.id = "E1", .entrepotId = "w1", .code = "E1", .nom = "Rayon E1"});
    ventes::pos::lan_site::Travailleurs travailleurs;
    PrintPreferencesService impression;
    auto ecran = std::make_unique<ventes::pos::PosScreen>(ventes::pos::PosScreen::Services{
        .state = {.db = lointain->db, .ventes = services.ventes, .caisse = services.caisse,
                  .emplacementSession = services.session, .parametres = services.parametres,
                  .promotions = services.promotions, .articleEntrepot = services.prixEntrepot,
                  .entrepots = services.entrepots, .emplacements = services.emplacements,
                  .preferences = lointain->prefs,
                  .currentUser = [] { return std::optional(ventes::pos::lan_site::caissier()); },
                  .worker = [&travailleurs](std::function<void()> f) { travailleurs.lancer(std::move(f)); },
                  .main = main, .commandes = &services.commandes, .tickets = &ventes::TicketPdfService::instance(),
                  .impression = &impression, .refreshCounter = &fluxLointain->refreshCounter(),
                  .articleStream = &lointain->channels.articles, .lanOnline = &fluxLointain->lanOnline()},
        .clients = {.clients = [&] { return lointain->db.getClientsModel(); },
                    .tiersPayants = [&] { return lointain->db.getTiersPayants(); }}});
    // The counter goes before the services and the threads it runs on.
    struct Fin {
        std::unique_ptr<ventes::pos::PosScreen>& ecran;
        ventes::pos::lan_site::Travailleurs& travailleurs;
        ~Fin() {
            travailleurs.joindre();
            ecran.reset();
            ventes::setDocumentSettingsSource({});
            PrintPreferencesService::clearPrinterCache();
        }
    } fin{ecran, travailleurs};
    ecran->resize(1280, 800);
    ecran->show();
    auto& s = ecran->state();
    ASSERT_TRUE(attendre([&] { return s.loadsApplied() >= 1 && s.sessionCaisse(); }));
    auto* payer = ecran->panierPanel()->findChild<QPushButton*>("encaisser");
    ASSERT_NE(payer, nullptr);

    // Each payment dialog that opens takes the next filling queued; one that
    // opens with none queued is cancelled, and counted.
    std::deque<std::function<void(QDialog*)>> remplir;
    int dialoguesOuverts = 0, confirmations = 0;
    QTimer veille;
    veille.setInterval(10);
    QObject::connect(&veille, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || d->property("vuParLeTest").toBool()) return;
        d->setProperty("vuParLeTest", true);
        ++dialoguesOuverts;
        if (d->objectName() == "confirmDialog" && confirmations > 0) {
            --confirmations;
            d->findChild<QPushButton*>("confirmer")->click();
            return;
        }
        if (remplir.empty() || d->objectName() != "paiementDialog") {
            d->reject();
            return;
        }
        auto f = std::move(remplir.front());
        remplir.pop_front();
        f(d);
    });
    veille.start();
    const auto mode = [](QDialog* d, const QString& nom) {
        for (auto* b : d->findChildren<QPushButton*>())
            if (b->objectName().startsWith("mode_") && b->text() == nom) return b;
        return static_cast<QPushButton*>(nullptr);
    };
    const auto carte = [&](const QString& reference) {
        return [&, reference](QDialog* d) {
            auto* b = mode(d, "Carte bancaire");
            ASSERT_NE(b, nullptr);
            b->click();
            auto* ref = d->findChild<QLineEdit*>("refField");
            ASSERT_NE(ref, nullptr);
            ref->clear();
            QTest::keyClicks(ref, reference);
            d->findChild<QPushButton*>("validerButton")->click();
        };
    };
    const auto especes = [&](const QString& remis) {
        return [&, remis](QDialog* d) {
            auto* b = mode(d, "Espèces");
            ASSERT_NE(b, nullptr);
            b->click();
            auto* cash = d->findChild<QLineEdit*>("cashField");
            ASSERT_NE(cash, nullptr);
            cash->selectAll();
            QTest::keyClicks(cash, remis);
            if (!remis.isEmpty()) {
                const QString rendu = d->findChild<QLabel*>("rendu")->text();
                EXPECT_TRUE(rendu.startsWith("Monnaie à rendre") &&
                            rendu.endsWith(QString::fromStdString(AppConstants::formatCurrency(1000))))
                    << rendu.toStdString();
            }
            d->findChild<QPushButton*>("validerButton")->click();
        };
    };
    const auto tickets = [&](const std::string& reference) {
        return std::count_if(imprimante.printing->jobs.begin(), imprimante.printing->jobs.end(),
                             [&](const RecordingPrinting::Job& j) { return j.target.jobName == "Ticket_" + reference; });
    };
    const auto vendue = [&](const std::string& id) {
        for (const auto& v : ventesDuServeur())
            if (v.id == id) return std::optional(v);
        return std::optional<ventes::Vente>();
    };
    const auto ajouter = [&] {
        const std::size_t avant = s.venteEnCours() ? s.venteEnCours()->lignes.size() : 0;
        s.ajouterArticle(*s.articleById("a1"));
        return attendre([&] { return s.venteEnCours() && s.venteEnCours()->lignes.size() == avant + 1; });
    };

    struct Cas {
        const char* nom;
        std::function<void(QDialog*)> premier, suivant;
        TypePaiement type;
        std::optional<std::string> reference;
    };
    const Cas cas[] = {
        {"carte", carte("AUT-1"), carte(""), TypePaiement::cb, "AUT-1"},
        {"espèces", especes("5 000"), especes(""), TypePaiement::especes, std::nullopt},
    };
    std::int64_t stockees = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        ASSERT_TRUE(ajouter());
        const std::string id = s.venteEnCours()->id;
        proxy->loseAnswers({1, 2, 3, 4, 5, 6, 7, 8}, "_operation");
        remplir.push_back(c.premier);
        const int ouverts = dialoguesOuverts;
        payer->click();
        EXPECT_EQ(dialoguesOuverts, ouverts + 1);
        ASSERT_TRUE(attendre([&] { return !s.busy(); }));
        ASSERT_GE(proxy->lostSoFar(), 1);
        ASSERT_TRUE(vendue(id)) << "the server stored it";
        EXPECT_EQ(s.venteEnCours()->id, id) << "the cart waits for the answer";
        EXPECT_EQ(s.venteEnCours()->lignes.size(), 1u);

        // Pressed again at once: no second sale whatever the dialog would say.
        proxy->loseAnswers({});
        remplir.push_back(c.suivant);
        if (payer->isEnabled() && payer->isVisible()) payer->click();
        ASSERT_TRUE(attendre([&] { return !s.busy() && s.venteEnCours() && s.venteEnCours()->lignes.empty(); }))
            << MessageBar::of(ecran.get())->text().toStdString();
        remplir.clear();
        ++stockees;
        EXPECT_EQ(ventesDuServeur().size(), static_cast<std::size_t>(stockees)) << "one sale";
        EXPECT_NE(s.venteEnCours()->id, id) << "the next cart is a new sale";
        const auto v = vendue(id);
        ASSERT_TRUE(v);
        ASSERT_EQ(v->paiements.size(), 1u);
        EXPECT_EQ(v->paiements[0].type, c.type);
        EXPECT_EQ(v->paiements[0].reference, c.reference) << "as first entered";
        EXPECT_EQ(v->paiements[0].montant, 4000);
        EXPECT_EQ(tickets(v->reference), 1) << "the stored sale's ticket, once";
        EXPECT_FALSE(MessageBar::of(ecran.get())->text().startsWith("Erreur"))
            << MessageBar::of(ecran.get())->text().toStdString();
        ASSERT_TRUE(s.sessionCaisse());
        EXPECT_EQ(s.sessionCaisse()->nombreVentes, stockees) << "the session chip counts it";
        auto* chip = ecran->topBar()->findChild<QPushButton*>("sessionChip");
        ASSERT_NE(chip, nullptr);
        EXPECT_TRUE(chip->text().contains(QString::fromStdString(text::countNoun(stockees, "vente"))))
            << chip->text().toStdString();
    }

    // Vider after a sale the server stored without the till hearing it:
    // refused while the sale waits, which is then stored once; the next cart
    // is a new sale, which sells.
    ASSERT_TRUE(ajouter());
    const std::string perdue = s.venteEnCours()->id;
    proxy->loseAnswers({1, 2, 3, 4, 5, 6, 7, 8}, "_operation");
    remplir.push_back(especes("5 000"));
    payer->click();
    ASSERT_TRUE(attendre([&] { return !s.busy(); }));
    ASSERT_TRUE(vendue(perdue));
    auto* vider = ecran->panierPanel()->findChild<QPushButton*>("vider");
    ASSERT_NE(vider, nullptr);
    confirmations = 1;
    vider->click();
    EXPECT_EQ(confirmations, 1) << "nothing asked: the sale waits";
    confirmations = 0;
    ASSERT_TRUE(s.venteEnCours());
    EXPECT_EQ(s.venteEnCours()->id, perdue);
    proxy->loseAnswers({});
    ASSERT_TRUE(attendre([&] { return !s.serveurAbsent() && !s.venteEnAttente() && s.venteEnCours()->lignes.empty(); }))
        << MessageBar::of(ecran.get())->text().toStdString();
    ++stockees;
    EXPECT_EQ(ventesDuServeur().size(), static_cast<std::size_t>(stockees)) << "stored once";
    EXPECT_TRUE(ecran->topBar()->findChild<QPushButton*>("sessionChip")->text().contains(
        QString::fromStdString(text::countNoun(stockees, "vente"))))
        << "the chip follows at once";
    ASSERT_TRUE(ajouter());
    const std::string suivante = s.venteEnCours()->id;
    remplir.push_back(especes("5 000"));
    payer->click();
    ASSERT_TRUE(attendre([&] { return !s.busy() && s.venteEnCours()->lignes.empty(); }))
        << MessageBar::of(ecran.get())->text().toStdString();
    const auto v = vendue(suivante);
    ASSERT_TRUE(v) << MessageBar::of(ecran.get())->text().toStdString();
    EXPECT_EQ(tickets(v->reference), 1);
    EXPECT_EQ(ventesDuServeur().size(), 4u);
}


// A journal entry written at the till while its server is away is kept, and
// reaches the server's journal once, by itself, when the server answers again.
TEST_F(PosLanTest, ATillsJournalEntryTheServerMissedReachesItWhenItAnswersAgain) {
    fluxPoste->setOnServerAnswersAgain([this] { poste->repository.resendPendingAuditLogs(); });
    serveur->stopMachine();
    const AuditEntry entree{.id = "audit-poste-1", .module = "ventes", .actionKey = "vente_creee",
                            .collection = "ventes", .recordId = "v1", .userId = "u1", .userName = "Awa Diallo",
                            .timestamp = DateTime::now()};
    // Off the window's thread, as the till writes its journal.
    std::thread([&] { poste->db.addAuditLog(entree); }).join();
    const auto auServeur = [&] {
        std::size_t n = 0;
        for (const auto& e : serveur->db.getAuditLogs(-1))
            if (e.id == entree.id) ++n;
        return n;
    };
    serveur->startMachineAgain();
    const auto revenu = std::chrono::steady_clock::now();
    EXPECT_TRUE(attendre([&] { return auServeur() == 1; })) << "feed online " << fluxPoste->isLanOnline();
    RecordProperty("journalResentMs", msDepuis(revenu));
    // The next entry goes alone: the missed one is not sent twice.
    std::thread([&] { poste->db.addAuditLog(AuditEntry{.id = "audit-poste-2", .module = "ventes",
                                                       .actionKey = "vente_creee", .collection = "ventes",
                                                       .recordId = "v2", .userId = "u1", .userName = "Awa Diallo",
                                                       .timestamp = DateTime::now()}); })
        .join();
    EXPECT_EQ(auServeur(), 1u) << "stored once";
    EXPECT_EQ(serveur->db.getAuditLogs(-1).size(), 2u);
}

}  // namespace
}  // namespace tavrin::testing
