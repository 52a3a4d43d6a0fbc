// Client machines supplying through the site's real LAN server on loopback.
#include <gtest/gtest.h>

#include <memory>
#include <thread>

#include "approvisionnement_test_fixture.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "platform/plugins/secure_key_store.h"
#include "lan_site_machines.h"

namespace tavrin::catalogue::appro_testing {
namespace {

using S = SaveurApprovisionnement;

// One client machine over the real data repository, without a database of its own.
struct PosteClient : tavrin::testing::LanClientMachineInTempDir<> {
    // The short timeouts keep a call that gets no answer from holding up the tests for long.
    PosteClient(const std::string& url, const std::pair<std::string, std::string>& credential)
        : LanClientMachineInTempDir(url, credential, tavrin::testing::lanClientShortTimeouts()) {}
};

// The server runs on the fixture's own database, so ligne, stockActuel and mouvements show what
// the clients' supplies stored there.
class ApprovisionnementLanTest : public ApproTest {
protected:
    void SetUp() override {
        ApproTest::SetUp();
        registerApprovisionnementLanOperations(LanOperationRegistry::instance());
        // The base fixture only builds the supplier in memory. The server looks it up in its own
        // store and refuses a supply whose supplier is not there, so it has to be added before a
        // client supplies.
        db->addFournisseur(fournisseur);
        // Port 0 lets the system pick a free port, which client() then reads back from the server.
        // The server gets plain pointers to the database and the preferences, so both must outlive
        // it.
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = db.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
    }
    void TearDown() override {
        // Clients go first, then the server they talk to, and only then the database the server
        // works on.
        clients.clear();
        server.reset();
        ApproTest::TearDown();
    }
    PosteClient& client() {
        // The vector holds pointers, so a reference returned earlier stays valid when another
        // client is added and the vector grows.
        clients.push_back(std::make_unique<PosteClient>("http://127.0.0.1:" + std::to_string(server->port()),
                                                        server->localCredential()));
        // An ASSERT would not compile here, since it returns without a value and this method
        // returns a reference.
        EXPECT_TRUE(clients.back()->connected);
        return *clients.back();
    }

    std::unique_ptr<EmbeddedCouchServer> server;
    std::vector<std::unique_ptr<PosteClient>> clients;
};

// Each flavour pressed again after its answer was lost: the server stored its
// document once, the awaited ones as the server machine itself would.
TEST_F(ApprovisionnementLanTest, EveryClientsSupplyIsStoredOnTheServerOnceForItsKey) {
    using expression_besoin::StatutExpressionBesoin;
    auto& poste = client();
    struct Cas {
        S saveur;
        bool livre;
        bool requisition;
    };
    for (const Cas c : {Cas{S::formulaireVariante, true, false}, Cas{S::ficheVariante, false, false},
                        Cas{S::ficheArticle, false, true}}) {
        SCOPED_TRACE(int(c.saveur));
        // Prepared once, outside the retry loop, so both tries carry the same identifier,
        // reference and date.
        const auto a = appro(c.saveur, 5, c.livre);
        const auto avant = mouvements().size();
        const double rangee = ligne("se_v_AV1_E1");
        const std::string cle = newLanOperationKey();
        for (int essai = 0; essai < 2; ++essai) {
            // The scope ends with each turn and the next one opens under the same key, as when the
            // user presses again.
            const LanOperationKeyScope action(cle);
            const auto r = ApprovisionnementService(poste.db).enregistrer(a);
            ASSERT_EQ(bool(r.expression), c.requisition);
            ASSERT_EQ(bool(r.mouvement), !c.requisition);
            if (r.mouvement) EXPECT_EQ(r.mouvement->id, a.id);
            if (r.expression) EXPECT_EQ(r.expression->statut, StatutExpressionBesoin::enAttenteLivraison);
        }
        // One document for two tries: a retry applied a second time would add two movements.
        EXPECT_EQ(mouvements().size(), avant + (c.requisition ? 0 : 1));
        // For the requisition case no movement has this identifier, so the block is skipped.
        if (const auto m = db->getMouvementStockById(a.id)) {
            EXPECT_DOUBLE_EQ(m->lignes[0].stockAvant, rangee) << "the row as the server found it";
            EXPECT_EQ(m->statut, c.livre ? stocks::StatutDemande::livree : stocks::StatutDemande::enLivraison);
        }
    }
    // 12 at the start and 5 from the delivered form supply. Its retry, if applied again, would
    // have made 22.
    EXPECT_DOUBLE_EQ(ligne("se_v_AV1_E1"), 17) << "the awaited variant raised nothing";
    EXPECT_DOUBLE_EQ(db->getArticleVarianteById("AV1")->stockActuel, 17);
    const auto ebs = db->getExpressionsBesoins();
    ASSERT_EQ(ebs.size(), 1u);
    EXPECT_EQ(ebs[0].statut, StatutExpressionBesoin::enAttenteLivraison) << "awaiting delivery, not a draft";
    EXPECT_DOUBLE_EQ(ligne("se_A1_E1"), 12);
}

TEST_F(ApprovisionnementLanTest, TwoClientsSupplyingAtOnceBothCount) {
    // Both clients are made before the threads start, because client() changes a shared vector. An
    // exception leaving either thread would end the whole test program.
    auto& premier = client();
    auto& second = client();
    std::thread t1([&] { ApprovisionnementService(premier.db).enregistrer(appro(S::ficheArticle, 5, true)); });
    std::thread t2([&] { ApprovisionnementService(second.db).enregistrer(appro(S::ficheArticle, 7, true)); });
    t1.join();
    t2.join();
    EXPECT_EQ(mouvements().size(), 2u);
    // 12 + 5 + 7. A quantity read earlier and written back could lose one supply and leave 17 or
    // 19.
    EXPECT_DOUBLE_EQ(ligne("se_A1_E1"), 24);
    EXPECT_DOUBLE_EQ(stockActuel(), 24);
}

// The dialog's copy of the supplier is older than the server's: the supply
// names the supplier as stored, and one removed meanwhile refuses it.
TEST_F(ApprovisionnementLanTest, AClientsSupplyNamesItsSupplierAsTheServerHoldsIt) {
    auto& poste = client();
    // Only the copy is renamed: appro() still sends the fixture's supplier, with the old name and
    // code.
    auto renomme = fournisseur;
    renomme.nom = "Sodis Distribution";
    renomme.code = "FRN009";
    db->updateFournisseur(renomme);
    // Delivered for the article and awaited for the variant, two supplies that each give a
    // movement and so carry the supplier's name and code.
    for (const S saveur : {S::ficheArticle, S::ficheVariante}) {
        const auto r = ApprovisionnementService(poste.db).enregistrer(appro(saveur, 2, saveur == S::ficheArticle));
        ASSERT_TRUE(r.mouvement);
        EXPECT_EQ(r.mouvement->fournisseurNom, "Sodis Distribution");
        EXPECT_EQ(r.mouvement->fournisseurCode, "FRN009");
    }
    const auto eb = ApprovisionnementService(poste.db).enregistrer(appro(S::ficheArticle, 2, false)).expression;
    ASSERT_TRUE(eb);
    EXPECT_EQ(eb->fournisseurNom, "Sodis Distribution");

    db->deleteFournisseur("frn_1");
    try {
        ApprovisionnementService(poste.db).enregistrer(appro(S::ficheArticle, 2, true));
        ADD_FAILURE() << "supplied";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), kFournisseurSupprime);
    }
    // The two movements of the loop remain: neither the requisition nor the refused supply added
    // one. The row holds 12 + 2 from the single delivered supply.
    EXPECT_EQ(mouvements().size(), 2u);
    EXPECT_DOUBLE_EQ(ligne("se_A1_E1"), 14);
}

}  // namespace
}  // namespace tavrin::catalogue::appro_testing
