#include <gtest/gtest.h>

#include "core/repository/dadud_service.h"
#include "core/repository/lan_auto_reconnect_service.h"
#include "lan_stand_in_server.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

using State = AutoReconnectState;

class LanAutoReconnectTest : public ::testing::Test {
protected:
    void SetUp() override {
        watch = reconnect.stateNotifier().listen([this](const State& s) { states.push_back(s); });
    }

    // A URL where nothing listens any more.
    static std::string deadUrl() {
        testing::LanStandInServer gone;
        return gone.url();
    }

    // The order of the members matters: prefs needs dir, lan takes pointers to prefs and secrets,
    // and reconnect takes one to lan. watch comes last, so it is destroyed first, while states and
    // reconnect still exist.
    testing::LanStandInServer server;
    testing::TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    DadudService lan{{.preferences = &prefs, .secrets = &secrets, .connectTimeout = std::chrono::milliseconds(500)}};
    int finderCalls = 0;
    std::string askedFor;
    std::optional<LanFoundServer> answer;
    // answer is read when the finder is called, not when the service is built, so a test can set
    // it in its body. Left empty, it stands for a machine nobody heard.
    LanAutoReconnectService reconnect{&lan, [this](const std::string& id, std::chrono::milliseconds timeout) {
                                          ++finderCalls;
                                          askedFor = id;
                                          EXPECT_EQ(timeout, std::chrono::milliseconds(12000));
                                          return answer;
                                      }};
    std::vector<State> states;
    Subscription watch;
};

TEST_F(LanAutoReconnectTest, AReachableSavedUrlConnectsWithoutListeningOnTheLan) {
    prefs.setString(DadudService::kUrlPreference, server.url());
    prefs.setString(DadudService::kUserPreference, "caisse");
    prefs.setString(DadudService::kLastServerPreference, "machine-1");
    EXPECT_TRUE(reconnect.connectOnStartup());
    EXPECT_EQ(finderCalls, 0);
    EXPECT_EQ(states, (std::vector<State>{State::connectingKnownUrl, State::connected}));
}

TEST_F(LanAutoReconnectTest, WithoutAKnownServerOrWhenItIsNotHeardTheStartFails) {
    EXPECT_FALSE(reconnect.connectOnStartup());
    EXPECT_EQ(finderCalls, 0);
    EXPECT_EQ(states, (std::vector<State>{State::connectingKnownUrl, State::failed}));

    // The listener only appends, so the states of the first start must go before the second is
    // compared.
    states.clear();
    prefs.setString(DadudService::kUrlPreference, deadUrl());
    prefs.setString(DadudService::kLastServerPreference, "machine-1");
    EXPECT_FALSE(reconnect.connectOnStartup());
    EXPECT_EQ(askedFor, "machine-1");
    EXPECT_EQ(states, (std::vector<State>{State::connectingKnownUrl, State::scanningLan, State::failed}));
}

TEST_F(LanAutoReconnectTest, AServerThatMovedIsFoundByItsMachineIdAndItsNewUrlSaved) {
    prefs.setString(DadudService::kUrlPreference, deadUrl());
    prefs.setString(DadudService::kUserPreference, "caisse");
    secrets.write(DadudService::kPasswordSecret, "s3cret");
    prefs.setString(DadudService::kLastServerPreference, "machine-1");
    server.requireCredentials("caisse", "s3cret");
    answer = LanFoundServer{"127.0.0.1", server.port(), "machine-1"};
    // Any device may announce the machine id: nothing goes to the new
    // address before someone agrees.
    const std::string paired = *prefs.getString(DadudService::kUrlPreference);
    // Drops whatever was recorded so far, so that the empty list checked below speaks for
    // connectOnStartup alone.
    server.clearRequests();
    EXPECT_FALSE(reconnect.connectOnStartup());
    EXPECT_EQ(states, (std::vector<State>{State::connectingKnownUrl, State::scanningLan, State::awaitingConfirmation}));
    EXPECT_TRUE(server.requests().empty()) << "no credential sent";
    // Stops the test here when no move is pending, as the next lines dereference it.
    ASSERT_TRUE(reconnect.pendingMove());
    EXPECT_EQ(reconnect.pendingMove()->machineId, "machine-1");
    EXPECT_EQ(reconnect.pendingMove()->pairedUrl, paired);
    EXPECT_EQ(reconnect.pendingMove()->newUrl, server.url());
    EXPECT_EQ(prefs.getString(DadudService::kUrlPreference), paired);
    EXPECT_FALSE(lan.isInitialized());

    states.clear();
    EXPECT_TRUE(reconnect.confirmMove());
    EXPECT_FALSE(reconnect.pendingMove());
    EXPECT_FALSE(reconnect.confirmMove()) << "answered once";
    // Compared after the second confirmMove, so this also shows that the refused call announced no
    // state.
    EXPECT_EQ(states, (std::vector<State>{State::reconnecting, State::connected}));
    EXPECT_EQ(prefs.getString(DadudService::kUrlPreference), server.url());
    EXPECT_EQ(lan.baseUrl(), server.url());
    EXPECT_EQ(prefs.getBool(DadudService::kClientModeLockedPreference), true);
}

}  // namespace
}  // namespace tavrin
