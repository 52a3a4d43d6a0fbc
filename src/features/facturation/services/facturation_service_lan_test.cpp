// Client machines drawing invoicing numbers through the site's real LAN
// server on loopback, whose database is a real file.
#include <memory>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "comptabilite_fixture.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "features/facturation/services/facturation_service.h"
#include "platform/plugins/secure_key_store.h"
#include "recording_data_repository.h"
#include "lan_site_machines.h"

namespace tavrin::facturation {
namespace {

// A client machine's repository whose counters come from the LAN server;
// every other call records.
class NumerotationLanRepositoryStandIn final : public DataRepositoryInterface,
                                               public tavrin::testing::RecordingRepositoryVentes,
                                               public tavrin::testing::RecordingRepositoryFacturation,
                                               public tavrin::testing::RecordingRepositoryCatalogue,
                                               public tavrin::testing::RecordingRepositoryStocks,
                                               public tavrin::testing::RecordingRepositoryClients,
                                               public tavrin::testing::RecordingRepositoryCrm,
                                               public tavrin::testing::RecordingRepositoryPersonnel,
                                               public tavrin::testing::RecordingRepositoryAdministration {
public:
    explicit NumerotationLanRepositoryStandIn(DataRepositoryCore& core) : core_(core) {}
    std::int64_t nextSequence(const std::string& counter, const std::string& key) override {
        // Numbers are drawn from the core handed in, and so from the counter the site shares. A
        // local counter would let two machines draw the same number.
        return core_.nextSequence(counter, key);
    }

private:
    // Held by reference: the core must outlive this object.
    DataRepositoryCore& core_;
};

struct PosteClient : tavrin::testing::LanClientMachine<NumerotationLanRepositoryStandIn> {
    using LanClientMachine::LanClientMachine;
    // Built on the machine's own database, which belongs to the base class and is therefore
    // constructed before this member and destroyed after it.
    FacturationService fs{FacturationService::Options{.database = &db}};
};

class FacturationLanTest : public tavrin::testing::ComptaTest {
protected:
    void SetUp() override {
        ComptaTest::SetUp();
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The clients
        // ask the server which one it got.
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
    }
    // Clients go first while their server still answers, then the server, and last the database it
    // serves, which the base class owns.
    void TearDown() override {
        clients.clear();
        server.reset();
        ComptaTest::TearDown();
    }
    // Gives each machine a folder of its own (client0, client1), hence a separate database file.
    // The machines are held by pointer, so a reference returned earlier stays valid when the
    // vector grows.
    PosteClient& client() {
        const auto folder = dir.path() / ("client" + std::to_string(clients.size()));
        std::filesystem::create_directories(folder);
        clients.push_back(std::make_unique<PosteClient>("http://127.0.0.1:" + std::to_string(server->port()),
                                                        server->localCredential(), folder));
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(clients.back()->connected);
        return *clients.back();
    }
    std::unique_ptr<EmbeddedCouchServer> server;
    std::vector<std::unique_ptr<PosteClient>> clients;
};

TEST_F(FacturationLanTest, TwoClientMachinesNeverShareANumber) {
    PosteClient& a = client();
    PosteClient& b = client();
    // One vector per thread, read after both joins, so the lists need no lock and the contention
    // falls on the counter alone.
    std::vector<std::string> na, nb;
    std::thread ta([&] {
        for (int i = 0; i < 15; ++i) na.push_back(a.fs.generateNumeroFacture());
    });
    std::thread tb([&] {
        for (int i = 0; i < 15; ++i) nb.push_back(b.fs.generateNumeroFacture());
    });
    ta.join();
    tb.join();
    std::set<std::string> all(na.begin(), na.end());
    all.insert(nb.begin(), nb.end());
    // Two times 15 draws: a number given twice would merge in the set and leave fewer than 30.
    EXPECT_EQ(all.size(), 30u);
    // The server's own counter moved with them: the next number there follows.
    EXPECT_EQ(service->getSequenceFacturation("FAC_2026"), 30);
}

}  // namespace
}  // namespace tavrin::facturation
