// A client machine creating a warehouse through the site's real LAN server
// on loopback, whose database is a real file.
#include <gtest/gtest.h>

#include <memory>

#include "features/stocks/services/entrepot_service.h"
#include "features/stocks/services/lieux_ecritures.h"
#include "lan_served_database_fixture.h"
#include "lan_site_machines.h"

namespace tavrin::testing {
namespace {

// No database of its own: the real data repository over the LAN client.
using PosteEntrepotClient = tavrin::testing::LanClientMachineInTempDir<>;

class EntrepotServiceLanTest : public LanServedDatabaseTest {
protected:
    static void SetUpTestSuite() { stocks::registerLieuxEcrituresLanOperations(LanOperationRegistry::instance()); }
    void SetUp() override {
        LanServedDatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        poste = std::make_unique<PosteEntrepotClient>(serverUrl(), server->localCredential());
        ASSERT_TRUE(poste->connected);
    }
    void TearDown() override {
        poste.reset();
        LanServedDatabaseTest::TearDown();
    }
    std::unique_ptr<PosteEntrepotClient> poste;
};

TEST_F(EntrepotServiceLanTest, AWarehouseMadeOnAClientGetsOneDefaultLocationOnTheServer) {
    stocks::EntrepotService entrepots(poste->db);
    entrepots.initialize();
    const auto e = entrepots.creerEntrepot("Annexe", stocks::TypeEmplacement::pointVente, std::nullopt);
    EXPECT_EQ(e.code, "PDV-001");
    ASSERT_EQ(service->getEntrepots().size(), 1u);
    const auto lieux = service->getEmplacementsByEntrepot(e.id);
    ASSERT_EQ(lieux.size(), 1u);
    EXPECT_EQ(lieux[0].nom, "EMP 1");
    EXPECT_TRUE(lieux[0].isDefault);
    EXPECT_EQ(lieux[0].id, stocks::Emplacement::defaultIdFor(e.id));
    // The client reads the same location back from the server.
    stocks::EmplacementService emplacements(poste->db);
    emplacements.initialize();
    EXPECT_EQ(emplacements.getEmplacementsByEntrepot(e.id).size(), 1u);
    // Editing the warehouse from the client makes no second default.
    entrepots.definirActif(e.id, false);
    EXPECT_EQ(service->getEmplacementsByEntrepot(e.id).size(), 1u);
    EXPECT_FALSE(service->getEntrepots()[0].actif);
}

}  // namespace
}  // namespace tavrin::testing
