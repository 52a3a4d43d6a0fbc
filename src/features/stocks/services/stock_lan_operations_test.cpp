// Stock operations of client machines, run by the server machine once for
// their key, through a proxy on loopback that can throw the server's answer
// away after the server applied the request.
#include "features/stocks/services/stock_lan_operations.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/lan_http.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/services/sync_change_log_service.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/stock_service.h"
#include "features/ventes/services/ventes_lan_operations.h"
#include "features/ventes/services/ventes_service.h"
#include "lan_lossy_proxy.h"
#include "platform/password_hash.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "platform/sqlite.h"
#include "recording_data_repository.h"
#include "temp_dir.h"
#include "features/stocks/services/stock_ecriture.h"
#include "features/stocks/services/stock_lan_test_fixture.h"

namespace tavrin::testing {
namespace {

using expression_besoin::ExpressionBesoin;
using expression_besoin::StatutExpressionBesoin;

// Each test gets a new serveur, so stock starts at 500 of a1 at E1 and nothing carries over.
// Actions go through a PosteClient, whose address is the proxy's, and most checks then read
// serveur.db or serveur.rang directly. A check therefore sees what the server stored, not what the
// client was told.
class StockLanOperationsTest : public ::testing::Test {
protected:
    using DepotServeur = stock_lan::DepotServeur;
    using PosteClient = stock_lan::PosteClient;
    // LanOperationRegistry::instance() is one registry for the process, so it is filled once for
    // the suite rather than before each test. The sales operations are needed beside the stock
    // ones because some stock decisions carry a sale with them.
    static void SetUpTestSuite() {
        stocks::registerStocksLanOperations(LanOperationRegistry::instance());
        ventes::registerVentesLanOperations(LanOperationRegistry::instance());
    }
    // One unit of a1 with no price set. Tests that care about the price or the quantity change
    // their own copy.
    static stocks::ArticleSelectionne unite() {
        return stocks::ArticleSelectionne{.articleId = "a1", .nom = "Article a1", .code = "Ca1", .quantite = 1};
    }
    // E2, E3 and E9 have to be stored before a transfer can name them: a transfer to a place that
    // is not stored is refused, as the E-x case below shows.
    void SetUp() override { serveur.stockerLieuxDeTransfert(); }
    // The client is given the proxy's address, not the server's, or loseAnswers would have no
    // effect on it. It lives on the heap because its stock service keeps a pointer to the ventes
    // member beside it, so the object must not move.
    std::unique_ptr<PosteClient> poste() {
        return std::make_unique<PosteClient>(serveur.proxy->url(), serveur.server->localCredential());
    }
    DepotServeur serveur;
};

// Two machines lower the same row at once, 100 times each. If an exit computed its new stock from
// a figure read outside its write, two of them could start from the same value and one decrement
// would vanish.
TEST_F(StockLanOperationsTest, TwoClientsOfOneUnitExitsLoseNoDecrement) {
    auto p1 = poste(), p2 = poste();
    ASSERT_TRUE(p1->connected && p2->connected);
    auto sorties = [](PosteClient& p) {
        for (int i = 0; i < 100; ++i) p.stock.effectuerSortie({unite()}, std::nullopt, "M", "Vente", {});
    };
    // std::thread copies its arguments, so std::ref is what hands each thread its own machine by
    // reference. Both threads are joined before the server's file is read.
    std::thread a(sorties, std::ref(*p1)), b(sorties, std::ref(*p2));
    a.join();
    b.join();
    // 500 at the start less 2 x 100 gives 300. The article's figure and the E1 row are checked
    // separately because an exit has to lower both.
    EXPECT_DOUBLE_EQ(serveur.db.getArticleById("a1")->stockActuel, 300);
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E1"), 300);
    const auto sortiesStockees = serveur.db.getMouvementsStockByType(stocks::TypeMouvement::sortie);
    // ASSERT rather than EXPECT, since the next check indexes the first element.
    ASSERT_EQ(sortiesStockees.size(), 200u) << "the server stores the client's exits";
    EXPECT_EQ(sortiesStockees[0].emplacementSourceId, "E1") << "at the client's working location";
}

// A client machine's exit or supply request out of bounds (a negative exit
// would be an entry) is refused with nothing stored or moved.
TEST_F(StockLanOperationsTest, SelectionsOutOfBoundsAreRefusedWithNothingMoved) {
    auto p = poste();
    ASSERT_TRUE(p->connected);
    // Builds a selection of identical lines. The third case keeps a valid quantity of 1 and goes
    // out of bounds by its 1001 lines alone.
    const auto avec = [](double quantite, std::size_t lignes = 1) {
        auto l = unite();
        l.quantite = quantite;
        return std::vector<stocks::ArticleSelectionne>(lignes, l);
    };
    struct Cas {
        const char* nom;
        std::vector<stocks::ArticleSelectionne> articles;
    };
    const Cas cas[] = {{"a negative quantity", avec(-5)}, {"no quantity", avec(0)}, {"too many lines", avec(1, 1001)}};
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_THROW(p->stock.effectuerSortie(c.articles, std::nullopt, "M", "Vente", {}), std::exception);
        EXPECT_THROW(p->stock.creerDemandeApprovisionnement(c.articles, "M", std::nullopt, 0, std::nullopt),
                     std::exception);
    }
    EXPECT_DOUBLE_EQ(serveur.db.getArticleById("a1")->stockActuel, 500);
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E1"), 500);
    // The stock figures would not betray a supply request stored by mistake, since a draft moves
    // no stock. Only the empty list of movements shows that neither call left anything behind.
    EXPECT_TRUE(serveur.db.getMouvementsStock().empty());
}

TEST_F(StockLanOperationsTest, AReceptionWhoseAnswersAreLostIsAppliedOnce) {
    auto p = poste();
    // Every try of the first call loses its answer; the screen's retry with
    // its movement id then meets the first result.
    serveur.proxy->loseAnswers({1, 2, 3}, "_operation");
    // Both presses send the same movement id, which is what makes the second one a retry of the
    // first rather than a new delivery.
    auto recevoir = [&] {
        return p->stock.enregistrerReceptionEB({{"a1_", 10}}, "eb1", std::nullopt, false, {}, {}, std::nullopt,
                                               std::string("REB_poste_1"));
    };
    EXPECT_ANY_THROW(recevoir());
    // The exception alone could come from a request that never reached the server. The count
    // proves that at least one answer was thrown away on its way back.
    EXPECT_GE(serveur.proxy->lostSoFar(), 1);
    const auto m = recevoir();
    EXPECT_EQ(m.id, "REB_poste_1");
    EXPECT_EQ(m.reference.substr(m.reference.size() - 5), "-0001");
    // One reception of 10 on 500 gives 510; a second application would give 520. The requisition
    // asked for 10, so this single receipt also completes it, and the BR sequence has moved by one
    // only.
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E1"), 510);
    const auto eb = *serveur.db.getExpressionBesoinById("eb1");
    EXPECT_EQ(eb.receptions.size(), 1u);
    EXPECT_EQ(eb.statut, StatutExpressionBesoin::livree);
    EXPECT_EQ(serveur.db.getSequenceFacturation("BR"), 1);
    // A new action with the same movement id: still one receipt.
    {
        const LanOperationKeyScope autre(newLanOperationKey());
        EXPECT_EQ(recevoir().id, "REB_poste_1");
    }
    EXPECT_EQ(serveur.db.getExpressionBesoinById("eb1")->receptions.size(), 1u);
}

// A supply request drafted on a client machine, every answer of the first
// press lost: pressed again with the id the screen drew, one draft is stored,
// priced from the stored article rather than from the client's copy.
TEST_F(StockLanOperationsTest, ASupplyRequestPressedAgainAfterLostAnswersIsStoredOnceAtTheStoredPrice) {
    // The stored price becomes 250 while the client's line says 1, so the amount checked at the
    // end tells which of the two was used.
    auto article = *serveur.db.getArticleById("a1");
    article.prixAchat = 250;
    stocks::ecrireAuCoutDuStock(serveur.db, "a1", "Prix d'achat", [&] { serveur.db.updateArticle(article); });
    auto p = poste();
    auto ligne = unite();
    ligne.quantite = 4;
    ligne.prixAchat = 1;  // the client's stale copy
    serveur.proxy->loseAnswers({1, 2, 3}, "_operation");
    // The id is fixed here, outside the presses. With an id drawn at each press, the second would
    // store a second draft.
    const auto demander = [&] { return p->stock.creerDemandeApprovisionnement({ligne}, "Magasin", std::nullopt, 0, "DA_poste_1"); };
    EXPECT_ANY_THROW(demander());
    EXPECT_GE(serveur.proxy->lostSoFar(), 1);
    EXPECT_EQ(demander(), "DA_poste_1");
    const auto entrees = serveur.db.getMouvementsStockByType(stocks::TypeMouvement::entree);
    ASSERT_EQ(entrees.size(), 1u) << "stored once";
    EXPECT_EQ(entrees[0].statut, stocks::StatutDemande::brouillon);
    // 4 x 250 = 1000. The client's copy of the price would have given 4.
    EXPECT_DOUBLE_EQ(entrees[0].montantTotal, 1000);
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E1"), 500) << "a draft moves no stock";
}

// The failure is provoked inside the server's database, after the reception has begun, to check
// that the requisition, the movement, the number and the stock row are kept or dropped together.
TEST_F(StockLanOperationsTest, AReceptionWhoseRowWriteFailsOnceIsWholeAtTheRetry) {
    auto p = poste();
    // A second connection to the server's own file, so that the trigger can be put in place and
    // removed while the server keeps running.
    SqliteConnection brut((serveur.dir.path() / "tavrin_erp.sqlite").string(), SqliteConnection::Mode::readWrite);
    // The table is looked up in sqlite_master by a part of its name, so the test does not depend
    // on the exact name the storage layer gives it.
    auto& st = brut.prepare("SELECT name FROM sqlite_master WHERE type='table' AND name LIKE '%StockEmplacement%'");
    ASSERT_TRUE(st.step());
    const std::string table = st.columnText(0);
    // Ends the read that the SELECT holds open before the schema is changed. The name was copied
    // out first, as the column is no longer readable after the reset.
    st.reset();
    // E1 already has a row for a1, so the reception has to UPDATE it and meets the trigger.
    // RAISE(ABORT) makes that statement fail with an error.
    brut.exec("CREATE TRIGGER refus BEFORE UPDATE ON \"" + table + "\" BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    auto recevoir = [&] {
        return p->stock.enregistrerReceptionEB({{"a1_", 10}}, "eb1", std::nullopt, false, {}, {}, std::nullopt,
                                               std::string("REB_poste_2"));
    };
    EXPECT_ANY_THROW(recevoir());
    // Nothing of the failed try may remain: a receipt left on the requisition would count goods
    // that never reached the row.
    EXPECT_TRUE(serveur.db.getExpressionBesoinById("eb1")->receptions.empty());
    EXPECT_TRUE(serveur.db.getMouvementsStock().empty());
    brut.exec("DROP TRIGGER refus;");
    // The same movement id again. The failed try must not be remembered as this key's result, or
    // the retry would never apply the reception.
    const auto m = recevoir();
    EXPECT_TRUE(m.reference.ends_with("-0001")) << "the failed try gave its number back: " << m.reference;
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E1"), 510);
    EXPECT_EQ(serveur.db.getExpressionBesoinById("eb1")->receptions.size(), 1u);
    EXPECT_EQ(serveur.db.getMouvementsStock().size(), 1u);
}

// The same server rules reach the caller in two forms: the stock service turns a refusal into
// StockRefusee, while a call made straight on the client's data repository gets
// LanOperationRefused.
TEST_F(StockLanOperationsTest, RefusalsAndTransfersComeFromTheServersRules) {
    auto p = poste();
    try {
        p->stock.enregistrerReceptionEB({{"a1_", 0}}, "eb1", std::nullopt, false, {}, {}, std::nullopt);
        ADD_FAILURE() << "aucun refus";
    } catch (const stocks::StockRefusee& e) {
        EXPECT_STREQ(e.what(), "Aucun article reçu");
    }
    using T = stocks::TransfertStockEmplacement;
    // 120 of the 500 leave E1, so 380 stay there and E2 holds 120.
    p->db.transferStockEmplacements({T{.sourceId = "se_a1_E1", .emplacementDestinationId = "E2", .quantite = 120}});
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E1"), 380);
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E2"), 120);
    try {
        // One more than the 120 held at E2. The refusal must name the row at fault and leave it
        // unchanged.
        p->db.transferStockEmplacements({T{.sourceId = "se_a1_E2", .emplacementDestinationId = "E3", .quantite = 121}});
        ADD_FAILURE() << "aucun refus";
    } catch (const LanOperationRefused& e) {
        EXPECT_NE(std::string(e.what()).find("se_a1_E2"), std::string::npos) << e.what();
    }
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E2"), 120);
    // Goods never go to a place nobody stored.
    try {
        p->db.transferStockEmplacements({T{.sourceId = "se_a1_E2", .emplacementDestinationId = "E-x", .quantite = 1}});
        ADD_FAILURE() << "aucun refus";
    } catch (const LanOperationRefused& e) {
        EXPECT_STREQ(e.what(), "Emplacement introuvable");
    }
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E2"), 120);
    // -999 is what rang returns when there is no row, so this shows that the refused transfer did
    // not create one at E-x.
    EXPECT_DOUBLE_EQ(serveur.rang("a1", "E-x"), -999);
}

// Every operation checks its right on the account of the request, and one
// that is not a machine's is recorded as itself: it cannot name another user.
TEST_F(StockLanOperationsTest, EachOperationActsWithItsCallersRights) {
    // Stores an account whose password follows from its name by the same rule that ask uses to
    // sign its requests.
    const auto account = [&](const char* id, const char* name, bool admin, users::PermissionMap rights) {
        serveur.db.addUser(users::User{.id = id, .username = name, .email = std::string(name) + "@example.fr",
                                       .passwordHash = hashPassword("mdp-" + std::string(name)),
                                       .directPermissions = std::move(rights), .isActive = true, .isAdmin = admin});
    };
    account("u-caisse", "caissier", false, {});
    account("u-mag", "magasinier", false, users::PermissionMap{{"stocks", {"transfert_stock"}}});
    account("u-gerant", "gerant", true, {});
    // The server's own port, not the proxy's: these requests are written by hand to choose the
    // account, and no answer is to be lost.
    const std::string url = "http://127.0.0.1:" + std::to_string(serveur.server->port());
    int n = 0;
    // Each request gets a new key, k-1, k-2 and so on. With a shared key, a later request could be
    // answered with an earlier one's result instead of being judged on its own account.
    const auto ask = [&](const char* who, const char* operation, const Json& args) {
        const Json body{{"key", "k-" + std::to_string(++n)}, {"args", args}};
        return lanRequest(LanEndpoint{url, who, "mdp-" + std::string(who)}, "POST",
                          std::string("/tavrin_erp/_operation/") + operation, body.dump(),
                          std::chrono::milliseconds(5000));
    };
    const Json move{{"moves", Json::array({Json{{"sourceId", "se_a1_E1"}, {"emplacementDestinationId", "E2"},
                                                {"quantite", 10}}})}};
    struct Case {
        const char* who;
        const char* operation;
        Json args;
        int status;
        double leftAtE1;
    };
    // The cases run in order on one server, so leftAtE1 accumulates: 500 after the refusal, 490
    // and then 480 after the two accepted moves of 10, and still 480 after the last refusal.
    const std::vector<Case> cases = {
        {"caissier", stocks::kOpTransferStockEmplacements, move, 403, 500},
        {"magasinier", stocks::kOpTransferStockEmplacements, move, 200, 490},
        {"gerant", stocks::kOpTransferStockEmplacements, move, 200, 480},
        // Naming someone else as the one who decides.
        {"magasinier", stocks::kOpDeciderDemande, Json{{"demandeId", "d-x"}, {"valider", true}, {"userId", "u-gerant"}},
         403, 480},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.who) + " " + c.operation);
        const LanResponse r = ask(c.who, c.operation, c.args);
        EXPECT_EQ(r.status, c.status) << r.body;
        EXPECT_DOUBLE_EQ(serveur.rang("a1", "E1"), c.leftAtE1);
    }
}

// The request dd1 is tied to the sale by its venteId alone. Rejecting it must also cancel v1, and
// once decided it can no longer be approved.
TEST_F(StockLanOperationsTest, AClientsRejectionCancelsTheSaleOnTheServer) {
    ventes::Vente v{.id = "v1", .reference = "BR-v1", .date = DateTime::now()};
    v.statut = ventes::StatutVente::enAttenteDestockage;
    serveur.db.addVente(v);
    serveur.db.addMouvementStock({.id = "dd1",
                                  .type = stocks::TypeMouvement::sortie,
                                  .date = DateTime::now(),
                                  .venteId = std::string("v1"),
                                  .statut = stocks::StatutDemande::demandeDestockageEnAttente});
    auto p = poste();
    p->stock.rejeterDemandeDestockage("dd1", std::string("Rupture"), "admin", "Admin");
    EXPECT_EQ(serveur.db.getMouvementStockById("dd1")->statut, stocks::StatutDemande::demandeDestockageRejetee);
    EXPECT_EQ(serveur.db.getVenteById("v1")->statut, ventes::StatutVente::annulee);
    try {
        p->stock.validerDemandeDestockage("dd1", "admin", "Admin");
        ADD_FAILURE() << "aucun refus";
    } catch (const stocks::StockRefusee& e) {
        EXPECT_STREQ(e.what(), "La demande n'est pas en attente de validation");
    }
}

}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

// A destocking approval from a client machine is one operation: the
// decision and its sale's finalisation in one server write. Whatever answer
// is lost, the keeper's presses, under the key kept across them, end as one
// clean run.
TEST(StockLanDestockage, AnApprovalAndItsSaleStepAreOneOperationAppliedOnceWhateverAnswerIsLost) {
    // This test does not use the fixture, because each plan of lost answers needs its own new
    // server. It therefore registers the operations itself.
    stocks::registerStocksLanOperations(LanOperationRegistry::instance());
    ventes::registerVentesLanOperations(LanOperationRegistry::instance());
    const auto preparer = [](stock_lan::DepotServeur& s) {
        ventes::Vente v{.id = "v1", .reference = "BR-v1", .date = DateTime::now(), .emplacementId = "E1"};
        v.lignes.push_back({.id = "l1", .articleId = "a1", .articleNom = "Article a1", .quantite = 2,
                            .prixUnitaireHT = 1000, .emplacementId = "E1"});
        v.statut = ventes::StatutVente::brouillon;  // a cart whose destocking awaits the keeper
        v.createdBy = "caissier";                    // counted, once approved, in that cashier's open till
        s.db.addVente(v);
        s.db.addSessionCaisse({.id = "sc1", .reference = "CAISSE-1", .dateOuverture = DateTime::now(),
                               .caissierId = "caissier"});
        s.db.addMouvementStock({.id = "dd1",
                                .type = stocks::TypeMouvement::sortie,
                                .date = DateTime::now(),
                                .venteId = std::string("v1"),
                                .statut = stocks::StatutDemande::demandeDestockageEnAttente});
    };
    // Gathers what an approval may change into strings that can be compared as a whole: both
    // statuses, the row and the article's figure, and the number of movements. A second
    // application would show as a lower stock or an extra movement.
    const auto etat = [](stock_lan::DepotServeur& s) {
        return std::vector<std::string>{
            "demande " + std::to_string(static_cast<int>(s.db.getMouvementStockById("dd1")->statut)),
            "vente " + std::to_string(static_cast<int>(s.db.getVenteById("v1")->statut)),
            "stock " + std::to_string(s.rang("a1", "E1")) + " " + std::to_string(s.db.getArticleById("a1")->stockActuel),
            "mouvements " + std::to_string(s.db.getMouvementsStock().size())};
    };
    // The outcome of a run with no lost answer, taken as the reference for the runs below instead
    // of figures written by hand.
    std::vector<std::string> propre;
    {
        stock_lan::DepotServeur s;
        preparer(s);
        stock_lan::PosteClient p(s.proxy->url(), s.server->localCredential());
        s.proxy->loseAnswers({}, "_operation");
        p.stock.validerDemandeDestockage("dd1", "admin", "Admin");
        EXPECT_EQ(s.proxy->counted(), 1) << "one operation";
        propre = etat(s);
        EXPECT_EQ(propre[1], "vente " + std::to_string(static_cast<int>(ventes::StatutVente::payee)))
            << "finalised with the decision";
    }
    // With {1} only the first answer is lost, so a further try can already get through. With
    // {1..6} the tries of the first press all fail; the catch then clears the plan, and the next
    // press should meet the result the server already holds.
    for (const std::set<int>& plan : {std::set<int>{1}, std::set<int>{1, 2, 3, 4, 5, 6}}) {
        SCOPED_TRACE(plan.size());
        stock_lan::DepotServeur s;
        preparer(s);
        stock_lan::PosteClient p(s.proxy->url(), s.server->localCredential());
        s.proxy->loseAnswers(plan, "_operation");
        // Declared outside the loop because it keeps the key from one press to the next. Created
        // anew at each press, it would make every retry a new operation.
        LanActionEnAttente decision;
        for (int essai = 0; essai < 4; ++essai) {
            try {
                decision.executer({"dd1", "valider"}, [&] { p.stock.validerDemandeDestockage("dd1", "admin", "Admin"); });
                break;
            } catch (const std::exception&) {
                s.proxy->loseAnswers({}, "_operation");
            }
        }
        EXPECT_EQ(etat(s), propre);
    }
}

}  // namespace
}  // namespace tavrin::testing
