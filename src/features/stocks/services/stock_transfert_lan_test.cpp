// Transfers asked by client machines: the server machine checks and moves
// the rows, records the movement and the voucher in one transaction, once
// for the transfer's movement id.
#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

#include "core/repository/lan_http.h"
#include "core/services/lan_operations.h"
#include "features/parametres/models/parametres_generaux.h"
#include "platform/password_hash.h"
#include "features/stocks/services/stock_lan_operations.h"
#include "features/stocks/services/stock_lan_test_fixture.h"

namespace tavrin::testing {
namespace {

// Runs real client services against a server depot through its proxy. Google Test builds a new
// fixture for each test, so every test starts from the same stored rows, with 500 of a1 at E1.
class StockTransfertLanTest : public ::testing::Test {
protected:
    // The server can only answer a transfer request once the stock operations are in the registry.
    // That registry is a process-wide instance, so one registration serves the whole suite.
    static void SetUpTestSuite() { stocks::registerStocksLanOperations(LanOperationRegistry::instance()); }
    void SetUp() override {
        // Warehouse management must be on at the server, or each transfer would be refused before
        // reaching the checks under test.
        gestion(true);
        serveur.stockerLieuxDeTransfert();
        serveur.db.addUser(magasinier());
        // A second keeper with the same right: one user works at one machine.
        users::User second = magasinier();
        second.id = "u-mag2";
        second.username = "magasinier2";
        second.email = "magasinier2@example.fr";
        serveur.db.addUser(second);
        serveur.db.addUser(users::User{.id = "u-gerant", .username = "gerant", .email = "gerant@example.fr",
                                       .passwordHash = hashPassword("mdp-gerant"), .isActive = true, .isAdmin = true});
    }
    // The account the client machines work as: the transfer right and no other.
    static users::User magasinier() {
        // The accounts made from this share one password, which Poste relies on when it signs in
        // under either name.
        return users::User{.id = "u-mag", .username = "magasinier", .email = "magasinier@example.fr",
                           .passwordHash = hashPassword("mdp-magasinier"),
                           .directPermissions = users::PermissionMap{{"stocks", {"transfert_stock"}}},
                           .isActive = true};
    }
    // Changes the server's stored settings only; the clients' services carry their own fixed
    // answer.
    void gestion(bool on) {
        auto p = parametres::ParametresGeneraux::defaut();
        p.stocks.gestionEntrepots = on;
        serveur.db.saveParametres(p);
    }
    // A client machine whose own settings have warehouse management on.
    struct Poste {
        // Joined by an administrator, then the stock keeper signs in at it.
        explicit Poste(stock_lan::DepotServeur& s, const std::string& compte = "magasinier")
            : machine(s.proxy->url(), {"gerant", "mdp-gerant"}) {
            // The administrator's session is cleared from a copy of the endpoint, so the sign-in
            // goes out without it and the keeper's token then replaces it on the connection.
            // Otherwise the requests would run with an administrator's rights and prove nothing
            // about the transfer right.
            LanEndpoint joint = machine.connection.endpoint().value_or(LanEndpoint{});
            joint.session.clear();
            const LanResponse r = lanRequest(joint, "POST", "/tavrin_erp/_session",
                                             Json{{"username", compte}, {"password", "mdp-magasinier"}}.dump(),
                                             std::chrono::milliseconds(5000));
            EXPECT_EQ(r.status, 200) << r.body;
            machine.connection.setSession(Json::parse(r.body, nullptr, false).value("token", ""));
        }
        // Must stay declared before stock: members are built in declaration order, and the service
        // is constructed from this machine's database, expressions and session.
        stock_lan::PosteClient machine;
        // The setting is always on at the client, so a refusal for disabled warehouse management
        // can only come from the server.
        stocks::StockService stock{machine.db, machine.expressions, machine.session,
                                   [] { return std::optional(magasinier()); },
                                   stocks::StockService::Aval{.gestionEntrepots = [] { return true; }}};
    };
    // Each call draws a new movement id, so two calls are two transfers. To test a retry, keep the
    // returned request and send it twice.
    static stocks::DemandeTransfert demande(double quantite) {
        return {.mouvementId = stocks::StockService::generateTransfertId(),
                .entrepotSourceId = "W1",
                .entrepotSourceNom = "Principal",
                .emplacementSourceId = "E1",
                .emplacementSourceChemin = "Rayon",
                .entrepotDestinationId = "W9",
                .entrepotDestinationNom = "Annexe",
                .emplacementDestinationId = "E9",
                .emplacementDestinationChemin = "Quai",
                .lignes = {{.articleId = "a1", .articleNom = "Article a1", .articleCode = "Ca1", .quantite = quantite}}};
    }
    // Both machines at once; the refusals' texts.
    std::vector<std::string> ensemble(Poste& p1, Poste& p2, double quantite) {
        // One slot per machine, so the threads never write to the same string. An empty slot means
        // the transfer went through.
        std::vector<std::string> refus(2);
        // Only StockRefusee is caught: another exception leaving the thread function would end the
        // test program. Each request is built inside its own thread and so has its own id.
        auto run = [quantite](Poste& p, std::string& out) {
            try {
                p.stock.effectuerTransfert(demande(quantite));
            } catch (const stocks::StockRefusee& e) {
                out = e.what();
            }
        };
        std::thread a(run, std::ref(p1), std::ref(refus[0])), b(run, std::ref(p2), std::ref(refus[1]));
        // Both threads must finish before refus and run go out of scope, since they hold
        // references to the slots.
        a.join();
        b.join();
        return refus;
    }

    stock_lan::DepotServeur serveur;
};

TEST_F(StockTransfertLanTest, TwoClientsTransferringFromOneRowAreBothCountedOrTheSecondRefused) {
    Poste p1(serveur), p2(serveur, "magasinier2");
    ASSERT_TRUE(p1.machine.connected && p2.machine.connected);
    // 500 at the source covers both requests of 200, so neither may be refused and neither may
    // overwrite the other: 500 - 400 leaves 100. A lost update would leave 300.
    EXPECT_EQ(ensemble(p1, p2, 200), (std::vector<std::string>{"", ""}));
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E1"), 100);
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E9"), 400);

    // Now 100 remain and 120 are asked for. Whichever request comes first takes 60, and the other
    // finds 40.
    const auto refus = ensemble(p1, p2, 60);
    // Which machine loses depends on timing, so the test counts the refusals and joins the two
    // texts instead of looking at a given slot.
    const int refusees = int(!refus[0].empty()) + int(!refus[1].empty());
    EXPECT_EQ(refusees, 1);
    EXPECT_EQ(refus[0] + refus[1], "Stock insuffisant pour Article a1 (disponible: 40,0, demandé: 60,0)");
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E1"), 40);
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E9"), 460);
    // Two transfers from the first round and one from the second; the refused one must leave
    // neither a movement nor a voucher.
    EXPECT_EQ(serveur.db.getMouvementsStockByType(stocks::TypeMouvement::transfert).size(), 3u);
    EXPECT_EQ(serveur.db.getBonsStock().size(), 3u);
    // 40 at E1 and 460 at E9 still add up to the 500 the article had.
    EXPECT_DOUBLE_EQ(serveur.db.getArticleById("a1")->stockActuel, 500) << "a transfer leaves the article's total";
}

TEST_F(StockTransfertLanTest, ATransferNamingAPlaceNotStoredOrOutsideItsWarehouseOrTwiceIsRefusedWithNothingMoved) {
    Poste p(serveur);
    struct Cas {
        const char* nom;
        std::function<void(stocks::DemandeTransfert&)> change;
        const char* raison;
    };
    // Each case spoils one otherwise valid request and gives the exact text the user should see,
    // which also shows that a server refusal reaches the client as a StockRefusee with its message
    // intact.
    const std::vector<Cas> cas = {
        {"destination", [](auto& d) { d.emplacementDestinationId = "E-x"; }, "Emplacement introuvable"},
        {"source", [](auto& d) { d.emplacementSourceId = "E-x"; }, "Emplacement introuvable"},
        {"entrepôt", [](auto& d) { d.entrepotDestinationId = "W-x"; }, "Entrepôt introuvable"},
        {"source hors de son entrepôt", [](auto& d) { d.entrepotSourceId = "W9"; },
         "L'emplacement source n'appartient pas à l'entrepôt source"},
        {"destination hors de son entrepôt", [](auto& d) { d.emplacementDestinationId = "E3"; },
         "L'emplacement destination n'appartient pas à l'entrepôt destination"},
        {"même emplacement",
         [](auto& d) {
             // The warehouse is changed along with the location, so the request is consistent
             // apart from its two ends being the same.
             d.entrepotDestinationId = "W1";
             d.emplacementDestinationId = "E1";
         },
         "La source et la destination doivent être différentes"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // A fresh request per case, so no change carries over and no case is taken for a retry of
        // the one before.
        auto d = demande(5);
        c.change(d);
        try {
            p.stock.effectuerTransfert(d);
            ADD_FAILURE() << "aucun refus";
        } catch (const stocks::StockRefusee& e) {
            EXPECT_STREQ(e.what(), c.raison);
        }
    }
    // Checked after all the cases: a single accepted transfer of 5 would leave 495 here.
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E1"), 500);
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E-x"), -999);
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E3"), -999);
    EXPECT_TRUE(serveur.db.getMouvementsStockByType(stocks::TypeMouvement::transfert).empty());
    EXPECT_TRUE(serveur.db.getBonsStock().empty());
}

// The places and articles are named as stored whatever the till wrote: a
// location's whole path, its warehouse's name, the article's name and code;
// no warehouse named is the location's own.
TEST_F(StockTransfertLanTest, ATransferWhoseAnswersAreLostMovesOnceNamesThePlacesAsStoredAndTheServersSettingRules) {
    // A location inside E9, so that the stored path has two levels and differs from the location's
    // bare name.
    serveur.db.addEmplacement(stocks::Emplacement{.id = "E9b", .entrepotId = "W9", .nom = "Bac 1",
                                                  .parentEmplacementId = std::string("E9")});
    Poste p(serveur);
    serveur.proxy->loseAnswers({1, 2, 3}, "_operation");
    auto d = demande(30);
    d.entrepotSourceNom = d.entrepotDestinationNom = "Entrepôt du poste";
    d.emplacementSourceChemin = d.emplacementDestinationChemin = "Ailleurs";
    // With no destination warehouse named, the server has to find W9 from the location itself.
    d.entrepotDestinationId.clear();
    d.emplacementDestinationId = "E9b";
    d.lignes[0].articleNom = "Autre chose";
    d.lignes[0].articleCode = "X-1";
    // The client gives up because no answer arrives, though the server may have done the work.
    // Which exception it throws is not what matters here.
    EXPECT_ANY_THROW(p.stock.effectuerTransfert(d));
    EXPECT_GE(serveur.proxy->lostSoFar(), 1);
    // The same request with the same id. The server must return the recorded transfer: 500 - 30
    // leaves 470, where a second move would leave 440.
    const auto fait = p.stock.effectuerTransfert(d);
    EXPECT_EQ(fait.mouvement.id, d.mouvementId);
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E1"), 470);
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E9b"), 30);
    ASSERT_EQ(serveur.db.getBonsStock().size(), 1u);
    const stocks::BonStock bon = serveur.db.getBonsStock()[0];
    // The voucher returned to the retry is the stored one, not a new one made for the second call.
    EXPECT_EQ(bon.id, fait.bon.id);
    EXPECT_EQ(bon.entrepotSourceId, std::optional<std::string>("W1"));
    EXPECT_EQ(bon.entrepotSourceNom, std::optional<std::string>("Principal / Rayon"));
    EXPECT_EQ(bon.entrepotDestinationId, std::optional<std::string>("W9"));
    EXPECT_EQ(bon.entrepotDestinationNom, std::optional<std::string>("Annexe / Quai \u2192 Bac 1"));
    const auto m = serveur.db.getMouvementStockById(d.mouvementId);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->emplacementSourceNom, std::optional<std::string>("Rayon"));
    EXPECT_EQ(m->emplacementDestinationNom, std::optional<std::string>("Quai \u2192 Bac 1"));
    ASSERT_EQ(m->lignes.size(), 1u);
    ASSERT_EQ(bon.lignes.size(), 1u);
    EXPECT_EQ(m->lignes[0].articleNom, "Article a1");
    EXPECT_EQ(m->lignes[0].articleCode, "Ca1");
    EXPECT_EQ(bon.lignes[0].articleNom, "Article a1");
    EXPECT_EQ(bon.lignes[0].articleCode, "Ca1");

    // The client's own setting still says yes, so this shows that the server's decides.
    gestion(false);
    try {
        // A new request with a new id; repeating d would not be a new transfer.
        p.stock.effectuerTransfert(demande(1));
        ADD_FAILURE() << "aucun refus";
    } catch (const stocks::StockRefusee& e) {
        EXPECT_STREQ(e.what(), stocks::kGestionEntrepotsDesactivee);
    }
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E1"), 470);
}

}  // namespace
}  // namespace tavrin::testing
