// Two client machines acting on one requisition at once through the LAN
// server on loopback: each change applies to the record as the server holds
// it, so neither erases the other and a guard never passes on a stale copy.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>

#include "core/services/lan_operations.h"
#include "features/achats/services/achat_actions_service.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/stocks/services/stock_lan_test_fixture.h"

namespace tavrin::testing {
namespace {

using expression_besoin::ExpressionBesoin;
using expression_besoin::ExpressionBesoinService;
using expression_besoin::LigneExpressionBesoin;
using expression_besoin::StatutExpressionBesoin;

// One server and two client machines, each client with its own database object and service, so the
// only state they share is what the server holds. Each test starts from the same stored
// requisition "ebl", with one line for article A and one for B.
class ExpressionBesoinLanTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The service on a client sends its status changes as named operations, so the names must
        // be registered before a test calls one.
        expression_besoin::registerExpressionBesoinLanOperations(LanOperationRegistry::instance());
        achats::registerAchatsLanOperations(LanOperationRegistry::instance());
        for (const char* f : {"S1", "S2"}) serveur.db.addFournisseur(fournisseurs::Fournisseur{.id = f, .nom = f});
        ExpressionBesoin e;
        e.id = "ebl";
        e.numero = "EB-20240101-001";
        e.dateCreation = e.createdAt = e.updatedAt = DateTime::now();
        // passerEnAttentePrix accepts no other status, and both status tests begin with that step.
        e.statut = StatutExpressionBesoin::valide;
        for (const char* a : {"A", "B"})
            e.lignes.push_back(LigneExpressionBesoin{.articleId = a, .articleCode = a, .articleNom = a, .quantite = 1});
        // Stored directly in the server's database, past the service, so the number ending in 001
        // is the one given here and not a drawn one.
        serveur.db.addExpressionBesoin(e);
        for (auto* p : {&p1, &p2}) {
            *p = std::make_unique<stock_lan::PosteClient>(serveur.proxy->url(), serveur.server->localCredential());
            // A fatal failure in SetUp keeps the test body from running, so no test goes on with
            // an unconnected client.
            ASSERT_TRUE((*p)->connected);
        }
        s1 = std::make_unique<ExpressionBesoinService>(p1->db, stock_lan::stockAdmin);
        s2 = std::make_unique<ExpressionBesoinService>(p2->db, stock_lan::stockAdmin);
    }

    // Runs both at once, each on its own machine; the refusals' texts.
    std::vector<std::string> ensemble(const std::function<void(ExpressionBesoinService&)>& a,
                                      const std::function<void(ExpressionBesoinService&)>& b) {
        std::vector<std::string> refus;
        std::mutex m;
        // A starting gate: each thread counts itself in and spins until both have arrived. Without
        // it the first call could end before the second thread starts, and nothing would overlap.
        std::atomic<int> prets{0};
        auto lancer = [&](ExpressionBesoinService& s, const std::function<void(ExpressionBesoinService&)>& f) {
            ++prets;
            while (prets < 2) std::this_thread::yield();
            try {
                f(s);
            } catch (const std::exception& e) {  // the desk's refusals too
                // Both threads may be refused, and push_back on a shared vector needs the lock.
                // The catch must sit inside the thread, since an exception leaving a thread
                // function ends the process.
                std::lock_guard l(m);
                refus.push_back(e.what());
            }
        };
        std::thread t1(lancer, std::ref(*s1), a), t2(lancer, std::ref(*s2), b);
        t1.join();
        t2.join();
        return refus;
    }

    // Members are destroyed in reverse order: the services go first, then the clients they work
    // on, then the server.
    stock_lan::DepotServeur serveur;
    std::unique_ptr<stock_lan::PosteClient> p1, p2;
    std::unique_ptr<ExpressionBesoinService> s1, s2;
};

TEST_F(ExpressionBesoinLanTest, TwoMachinesTakingOneRequisitionInHandOneIsRefused) {
    for (int i = 0; i < 5; ++i) {
        // Puts the status back on the server, so each of the five rounds is a new race from
        // valide.
        auto e = *serveur.db.getExpressionBesoinById("ebl");
        e.statut = StatutExpressionBesoin::valide;
        serveur.db.updateExpressionBesoin(e);
        auto prendre = [](ExpressionBesoinService& s) { s.passerEnAttentePrix("ebl"); };
        const auto refus = ensemble(prendre, prendre);
        // No refusal would mean that both passed the guard, two that neither took the requisition.
        ASSERT_EQ(refus.size(), 1u) << "round " << i;
        // The text shows that the loser was stopped by the status guard and not by a transport
        // error.
        EXPECT_EQ(refus[0], "L'expression doit être validee");
        EXPECT_EQ(serveur.db.getExpressionBesoinById("ebl")->statut, StatutExpressionBesoin::enAttentePrix);
    }
}

TEST_F(ExpressionBesoinLanTest, TwoMachinesOrderingOtherLinesKeepBothOrders) {
    s1->passerEnAttentePrix("ebl");
    // Each machine's purchasing desk, as its screen prices lines.
    using achats::AchatActionsService;
    AchatActionsService d1(AchatActionsService::Options{
        .db = &p1->db, .expressions = s1.get(), .utilisateur = stock_lan::stockAdmin});
    AchatActionsService d2(AchatActionsService::Options{
        .db = &p2->db, .expressions = s2.get(), .utilisateur = stock_lan::stockAdmin});
    auto commander = [](AchatActionsService& desk, const char* article, const char* frn) {
        // The service passed by ensemble is ignored, because each desk already holds its own
        // machine's service.
        return [&desk, article, frn](ExpressionBesoinService&) {
            desk.associerPrix("ebl", achats::AssociationPrix{.fournisseurId = frn, .prix = {{article, 5}}});
        };
    };
    EXPECT_TRUE(ensemble(commander(d1, "A", "S1"), commander(d2, "B", "S2")).empty());
    const auto e = *serveur.db.getExpressionBesoinById("ebl");
    ASSERT_EQ(e.bonCommandes.size(), 2u);
    EXPECT_NE(e.bonCommandes[0].numero, e.bonCommandes[1].numero);
    EXPECT_TRUE(e.lignes[0].bonCommandeNumero && e.lignes[1].bonCommandeNumero) << "both lines linked";
    EXPECT_EQ(e.statut, StatutExpressionBesoin::commandee);
}

TEST_F(ExpressionBesoinLanTest, TwoMachinesDrawDistinctNumbers) {
    std::set<std::string> numeros;
    std::mutex m;
    auto tirer = [&](ExpressionBesoinService& s) {
        for (int i = 0; i < 10; ++i) {
            const std::string n = s.generateNumero();
            // Locked only after the draw, so the two machines still draw at the same time and just
            // the insertion is serialised.
            std::lock_guard l(m);
            numeros.insert(n);
        }
    };
    ensemble(tirer, tirer);
    // A set drops duplicates: 2 machines times 10 draws leave 20 entries only if no number came
    // twice.
    EXPECT_EQ(numeros.size(), 20u);
    // The first 12 characters, "EB-" plus eight date digits plus "-", come from one more draw.
    // Adding "002" gives the number that must follow the stored 001.
    EXPECT_TRUE(numeros.count(s1->generateNumero().substr(0, 12) + "002")) << "past the stored EB-…-001";
}

}  // namespace
}  // namespace tavrin::testing
