/*
 * Drives the discovery over real UDP sockets on loopback while a manual clock decides when
 * beacons, sweeps and search deadlines fall due. Tests send datagrams, wait until the listener has
 * counted them, then look at the list; without that wait they would race the receiving thread.
 * Network waits use real time, with generous limits, and expiry uses the manual clock. The cases
 * go from the beacon's text through filtering, order and expiry to searches and concurrent starts.
 */
#include "core/services/lan_discovery_service.h"


#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "loopback_udp.h"
#include "platform/json.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;

std::string beacon(const std::string& machineId, const std::string& name = "caisse-centrale",
                   const std::string& ip = "192.168.1.20") {
    return LanDiscoveryService::encodeBeacon(ip, 8080, name, machineId);
}

// A listener and a beacon on loopback at a free port, on a clock the test moves.
class LanDiscoveryServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before a service exists, because the service asks Clock::instance() for its
        // timers when it starts.
        clock = std::make_shared<ManualClock>();
        Clock::setInstance(clock);
        // A free port keeps the test apart from a real server on the machine and from other tests.
        port = tavrin::testing::freeUdpPort();
        discovery = std::make_unique<LanDiscoveryService>(LanDiscoveryService::Options{
            .broadcastAddress = "127.0.0.1", .port = port, .listenAddress = "127.0.0.1"});
    }
    void TearDown() override {
        // The service goes first, so its timers and its receiver end while the manual clock is
        // still installed.
        discovery.reset();
        Clock::setInstance(nullptr);
    }
    // Sends the datagrams and waits until the listener has taken them all.
    void hear(const std::vector<std::string>& datagrams) {
        for (const auto& d : datagrams) tavrin::testing::sendUdpDatagram(port, d);
        // The listener's count runs from its start, so the target is the running total and not the
        // size of this batch.
        sent += datagrams.size();
        ASSERT_TRUE(discovery->waitForDatagrams(sent, 5s)) << "datagrams lost on loopback";
    }
    // Identifiers in list order, which lets a test check content and order in one comparison.
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& s : discovery->servers()) out.push_back(s.machineId);
        return out;
    }

    std::shared_ptr<ManualClock> clock;
    int port = 0;
    std::unique_ptr<LanDiscoveryService> discovery;
    // Datagrams sent since the listener last started. A test that restarts it must set this back
    // to 0, or hear() waits for a count that can't be reached.
    std::size_t sent = 0;
};

TEST_F(LanDiscoveryServiceTest, EncodesTheBeaconWithItsMembersInOrder) {
    // Compared as text, since a comparison of parsed JSON would not notice members in another
    // order.
    EXPECT_EQ(LanDiscoveryService::encodeBeacon("10.0.0.7", 8080, "poste-1", "m-1"),
              R"({"type":"tavrin_erp_server","ip":"10.0.0.7","port":8080,"name":"poste-1","machineId":"m-1"})");
    const LanServerInfo s{.ip = "10.0.0.7", .port = 8080, .name = "poste-1", .machineId = "m-1"};
    EXPECT_EQ(s.url(), "http://10.0.0.7:8080");
    EXPECT_EQ(s.displayUrl(), "poste-1:8080");
    // Address, port and name play no part in equality, and the hash has to agree with that.
    EXPECT_EQ(s, (LanServerInfo{.ip = "10.0.0.9", .name = "autre", .machineId = "m-1"}));
    EXPECT_EQ(std::hash<LanServerInfo>{}(s), std::hash<std::string>{}("m-1"));
}

TEST_F(LanDiscoveryServiceTest, DropsForeignMalformedAndMistypedDatagrams) {
    discovery->startListening();
    ASSERT_TRUE(discovery->isListening());
    // The datagrams fail at different checks: the type, the parse, the object test, then the kind
    // of value in port, ip, name and machineId. A null name counts as mistyped, not as absent.
    hear({
        R"({"type":"autre_serveur","ip":"10.0.0.1","machineId":"x"})",
        "pas du JSON",
        R"(["tavrin_erp_server"])",
        R"({"ip":"10.0.0.1","machineId":"x"})",
        R"({"type":"tavrin_erp_server","port":"8080","machineId":"x"})",
        R"({"type":"tavrin_erp_server","port":80.5,"machineId":"x"})",
        R"({"type":"tavrin_erp_server","ip":5,"machineId":"x"})",
        R"({"type":"tavrin_erp_server","name":null,"machineId":"x"})",
        R"({"type":"tavrin_erp_server","machineId":12})",
        std::string("\xff\xfe{", 3),
    });
    // Means something only because hear() has waited: the list is empty after the datagrams were
    // handled, not before.
    EXPECT_TRUE(discovery->servers().empty());

    // Absent members take their defaults, the address that of the sender.
    hear({R"({"type":"tavrin_erp_server","machineId":"m-1"})"});
    const auto servers = discovery->servers();
    ASSERT_EQ(servers.size(), 1u);
    EXPECT_EQ(servers[0].ip, "127.0.0.1");
    EXPECT_EQ(servers[0].port, 8080);
    EXPECT_EQ(servers[0].name, "Serveur TavrinERP");
    // Exact equality holds because the manual clock has not moved since the datagram arrived.
    EXPECT_EQ(servers[0].lastSeen, DateTime::now());
}

TEST_F(LanDiscoveryServiceTest, KeepsServersInTheOrderFirstHeard) {
    discovery->startListening();
    // The third beacon repeats m-1 with another name and address: it must change the first entry,
    // not add one or move it behind m-2.
    hear({beacon("m-1", "premier"), beacon("m-2", "second"), beacon("m-1", "premier-renomme", "10.0.0.3")});
    ASSERT_EQ(ids(), (std::vector<std::string>{"m-1", "m-2"}));
    EXPECT_EQ(discovery->servers()[0].name, "premier-renomme");
    EXPECT_EQ(discovery->servers()[0].ip, "10.0.0.3");

    // Servers without an identifier are all one entry, the latest heard.
    hear({R"({"type":"tavrin_erp_server","name":"a"})", R"({"type":"tavrin_erp_server","name":"b"})"});
    ASSERT_EQ(ids(), (std::vector<std::string>{"m-1", "m-2", ""}));
    EXPECT_EQ(discovery->servers()[2].name, "b");

    // A restart starts from an empty list; a stop publishes one.
    discovery->startListening();
    // The restart put the listener's count back to zero as well.
    sent = 0;
    EXPECT_TRUE(discovery->servers().empty());
    hear({beacon("m-3")});
    EXPECT_EQ(ids(), std::vector<std::string>{"m-3"});
    discovery->stopListening();
    EXPECT_FALSE(discovery->isListening());
    EXPECT_TRUE(discovery->serversNotifier().value().servers.empty());
}

TEST_F(LanDiscoveryServiceTest, ForgetsAServerEightSecondsAfterItsLastBeacon) {
    // The sweep runs 3, 6 and 9 s after the start.
    discovery->startListening();
    clock->advance(1s);
    hear({beacon("tot")});
    // Puts the two servers 0.1 s apart, so that one sweep can fall between their expiries.
    clock->advance(100ms);
    hear({beacon("tard")});
    clock->advance(7800ms);  // 8.9 s: tot heard 7.9 s ago, at the 6 s sweep 4.9 s ago
    EXPECT_EQ(ids(), (std::vector<std::string>{"tot", "tard"}));
    clock->advance(100ms);  // the 9 s sweep: tot 8.0 s ago goes, tard 7.9 s ago stays
    EXPECT_EQ(ids(), std::vector<std::string>{"tard"});
    EXPECT_EQ(discovery->serversNotifier().value().servers.size(), 1u);
    // The sweep at 12 s finds tard 10.9 s old and removes it.
    clock->advance(3s);
    EXPECT_TRUE(discovery->servers().empty());
}

TEST_F(LanDiscoveryServiceTest, BeaconsAtOnceThenEveryTwoSecondsUntilStopped) {
    // A second service on the same port does the listening, so the beacon crosses a real socket.
    LanDiscoveryService listener(LanDiscoveryService::Options{.port = port, .listenAddress = "127.0.0.1"});
    listener.startListening();
    discovery->startBroadcast("192.168.1.20", "m-serveur", "caisse-centrale");
    EXPECT_TRUE(discovery->isBroadcasting());
    ASSERT_TRUE(listener.waitForDatagrams(1, 5s));
    ASSERT_EQ(listener.servers().size(), 1u);
    // The announced address is kept, although the datagram came from 127.0.0.1.
    EXPECT_EQ(listener.servers()[0].url(), "http://192.168.1.20:8080");
    EXPECT_EQ(listener.servers()[0].name, "caisse-centrale");

    // The two steps add up to the 2 s period, when the second beacon is due.
    clock->advance(1900ms);
    clock->advance(100ms);
    ASSERT_TRUE(listener.waitForDatagrams(2, 5s));
    clock->advance(2s);
    ASSERT_TRUE(listener.waitForDatagrams(3, 5s));

    discovery->stopBroadcast();
    EXPECT_FALSE(discovery->isBroadcasting());
    // The last beacon was heard at 4 s, so the sweep at 12 s finds it exactly 8 s old and drops
    // it.
    clock->advance(10s);
    // Waits 50 ms of real time for a fourth datagram; false is the expected answer.
    EXPECT_FALSE(listener.waitForDatagrams(4, 50ms)) << "no beacon after the stop";
    EXPECT_TRUE(listener.servers().empty()) << "expired meanwhile";
}

TEST_F(LanDiscoveryServiceTest, FindsAServerByItsMachineIdOrGivesUpAfterTwelveSeconds) {
    LanDiscoveryService server(LanDiscoveryService::Options{.broadcastAddress = "127.0.0.1", .port = port});
    // Through the lookup the start-up reconnection uses.
    auto found = std::async(std::launch::async, [&] { return discovery->finder()("m-serveur", 12000ms); });
    while (!discovery->isListening()) std::this_thread::sleep_for(1ms);
    // Another server's beacon is heard first and must not end the search.
    hear({beacon("m-autre")});
    server.startBroadcast("10.0.0.8", "m-serveur", "poste");
    // The manual clock stands still here, so the search can end only by finding the server, not by
    // its deadline.
    ASSERT_EQ(found.wait_for(5s), std::future_status::ready);
    const auto result = found.get();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->ip, "10.0.0.8");
    EXPECT_EQ(result->port, 8080);
    EXPECT_EQ(result->machineId, "m-serveur");
    // The search stops the listener it started before it returns.
    EXPECT_FALSE(discovery->isListening());
    server.stopBroadcast();

    auto missing = std::async(std::launch::async, [&] { return discovery->findServerByMachineId("m-absent"); });
    while (!discovery->isListening()) std::this_thread::sleep_for(1ms);
    // Moving the clock is sound at this point: the search read its deadline before it began to
    // listen, so the 12 s count from the old time.
    clock->advance(11900ms);
    // The search looks again about every 20 ms of real time, so 100 ms gives it several chances to
    // end too early.
    EXPECT_EQ(missing.wait_for(100ms), std::future_status::timeout) << "still searching at 11.9 s";
    clock->advance(100ms);
    ASSERT_EQ(missing.wait_for(5s), std::future_status::ready);
    EXPECT_FALSE(missing.get().has_value());
    EXPECT_FALSE(discovery->isListening());
}

// The radar dialog and a search share one listener and may start and stop
// it from different threads at once.
TEST_F(LanDiscoveryServiceTest, StartsAndStopsTheListenerFromSeveralThreadsAtOnce) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                discovery->startListening();
                // Stops on 9 of the 25 rounds; the other rounds start again over a listener that
                // may still be running, from this thread or another.
                if (i % 3 == 0) discovery->stopListening();
            }
        });
    // A deadlock between a stop and a receiver would show as a join that does not return.
    for (auto& t : threads) t.join();
    discovery->startListening();
    // The port is shared between sockets, so one left open by an earlier start could take this
    // datagram and make the wait fail.
    hear({beacon("m-1")});
    EXPECT_EQ(ids(), std::vector<std::string>{"m-1"});
    discovery->stopListening();
    EXPECT_FALSE(discovery->isListening());
}

}  // namespace
}  // namespace tavrin
