#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "core/repository/dadud_service.h"
#include "lan_stand_in_server.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

class DadudServiceTest : public ::testing::Test {
protected:
    std::string preferencesText() {
        std::ifstream in(dir.file("preferences.json"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    testing::LanStandInServer server;
    testing::TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    DadudService service{{.preferences = &prefs, .secrets = &secrets}};
};

TEST_F(DadudServiceTest, ConnectKeepsTheUrlAsTypedAndSendsCredentialsOnlyInTheHeader) {
    ASSERT_TRUE(service.connect(server.url() + "/", "caisse@1", "p:ss"));
    EXPECT_TRUE(service.isInitialized());
    EXPECT_EQ(service.baseUrl(), server.url() + "/");
    EXPECT_FALSE(service.lastError());
    EXPECT_EQ(service.userName(), "caisse@1");
    const auto requests = server.requests("GET");
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].path, "/");
    EXPECT_EQ(requests[0].authorization, "Basic Y2Fpc3NlQDE6cDpzcw==");  // "caisse@1:p:ss"
    EXPECT_EQ(DadudService::buildInfoUrl("http://h:8080"), "http://h:8080/");
    EXPECT_EQ(DadudService::buildInfoUrl("http://h:8080/"), "http://h:8080/");
}

TEST_F(DadudServiceTest, ServersThatDoNotAnswerAsTheDocumentServerAreRefused) {
    struct Case {
        const char* name;
        std::string root;
        int status;
    };
    const std::vector<Case> cases = {
        {"no uuid", R"({"couchdb":"Welcome","version":"2.0.0"})", 200},
        {"uuid not a text", R"({"uuid":12,"version":"2.0.0"})", 200},
        {"version missing", R"({"uuid":"x"})", 200},
        {"not JSON", "<html></html>", 200},
        {"array", "[]", 200},
        {"refused credentials", R"({"error":"unauthorized"})", 401},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(service.connect(server.url(), "poste", ""));
        server.setRoot(c.root, c.status);
        EXPECT_FALSE(service.connect(server.url(), "caisse", "x"));
        EXPECT_FALSE(service.isInitialized());
        EXPECT_FALSE(service.baseUrl());
        EXPECT_EQ(service.lastError(), DadudService::kConnectFailed);
        server.setRoot(R"({"couchdb":"Welcome","version":"2.0.0","uuid":"tavrin-erp-embedded"})");
    }
    for (const std::string url : {"ftp://127.0.0.1:1", "pas une url", "http://user:pw@127.0.0.1:1"}) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(service.connect(url, "poste", ""));
        EXPECT_EQ(service.lastError(), DadudService::kConnectFailed);
    }
}

// The server information answers anyone; the meta information only the
// accounts a machine connects with, and connect asks it before it holds the
// connection as made.
TEST_F(DadudServiceTest, ConnectNeedsAUserNameAndAnAccountTheDocumentApiServes) {
    server.clearRequests();
    EXPECT_FALSE(service.connect(server.url(), "", "secret"));
    EXPECT_EQ(service.lastError(), DadudService::kUserNameRequired);
    EXPECT_TRUE(server.requests().empty());  // nothing asked of the server

    server.setMeta(R"({"error":"forbidden","reason":"Compte de poste requis"})", 403);
    EXPECT_FALSE(service.connect(server.url(), "caisse", "x"));
    EXPECT_FALSE(service.isInitialized());
    EXPECT_EQ(service.lastError(), std::string(DadudService::kConnectFailed) + " : Compte de poste requis");

    server.setMeta(R"({"error":"unauthorized"})", 401);
    EXPECT_FALSE(service.connect(server.url(), "caisse", "x"));
    EXPECT_EQ(service.lastError(), DadudService::kConnectFailed);

    server.setMeta(R"({"_bootId":"b"})");
    EXPECT_TRUE(service.connect(server.url(), "admin", "x"));
    EXPECT_FALSE(service.lastError());
}

// A refused connection's warning says what its own checks met (a status, or
// the transport's failure), also while another connection of the same
// service fails on another thread at the same time.
TEST_F(DadudServiceTest, ARefusedConnectionsWarningNamesWhatItsOwnChecksMet) {
    server.setMeta(R"({"error":"forbidden"})", 403);
    const std::string absent = "http://127.0.0.1:1";
    ::testing::internal::CaptureStderr();
    for (int i = 0; i < 4; ++i) {
        std::thread autre([&] { EXPECT_FALSE(service.connect(absent, "caisse", "x")); });
        EXPECT_FALSE(service.connect(server.url(), "caisse", "x"));
        autre.join();
    }
    std::istringstream lignes(::testing::internal::GetCapturedStderr());
    const std::string debut = "Connexion au serveur LAN impossible: ";
    int refusees = 0, injoignables = 0;
    for (std::string l; std::getline(lignes, l);) {
        if (l.find(debut + server.url() + " (") != std::string::npos) {
            ++refusees;
            EXPECT_NE(l.find("(GET /tavrin_erp/_meta : réponse inattendue (statut 403))"), std::string::npos) << l;
        } else if (l.find(debut + absent + " (") != std::string::npos) {
            ++injoignables;
            EXPECT_NE(l.find("(GET / : "), std::string::npos) << l;
            EXPECT_NE(l.find(" ms)"), std::string::npos) << l;
        }
    }
    EXPECT_EQ(refusees, 4);
    EXPECT_EQ(injoignables, 4);
}

TEST_F(DadudServiceTest, InitializeUsesTheSavedSettingsAndThePasswordFromTheKeyStore) {
    EXPECT_FALSE(service.initialize());
    EXPECT_TRUE(server.requests().empty());

    prefs.setString(DadudService::kUrlPreference, server.url());
    prefs.setString(DadudService::kUserPreference, "caisse");
    secrets.write(DadudService::kPasswordSecret, "s3cret");
    server.requireCredentials("caisse", "s3cret");
    EXPECT_TRUE(service.initialize());
    server.clearRequests();
    EXPECT_TRUE(service.initialize());  // already connected: no request
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(DadudServiceTest, APasswordLeftInThePreferencesMovesToTheKeyStore) {
    prefs.setString(DadudService::kUrlPreference, server.url());
    prefs.setString(DadudService::kUserPreference, "caisse");
    prefs.setString(DadudService::kPasswordSecret, "ancien");
    server.requireCredentials("caisse", "ancien");
    EXPECT_TRUE(service.initialize());
    EXPECT_EQ(secrets.read(DadudService::kPasswordSecret), "ancien");
    EXPECT_FALSE(prefs.containsKey(DadudService::kPasswordSecret));
}

TEST_F(DadudServiceTest, SaveAndConnectKeepsTheMachinesOwnCredentialInTheKeyStoreOnlyAndLocksClientMode) {
    ASSERT_TRUE(service.saveAndConnect(server.url(), "caisse", "tres-secret", std::string("machine-42")));
    // The administrator's password went once, to join; the machine's own credential is what stays.
    const auto joins = server.requests("POST");
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0].path, "/tavrin_erp/_machines");
    EXPECT_EQ(joins[0].authorization, lanAuthorizationHeader("caisse", "tres-secret"));
    EXPECT_EQ(prefs.getString(DadudService::kUrlPreference), server.url());
    EXPECT_EQ(prefs.getString(DadudService::kUserPreference), "poste-stand-in");
    EXPECT_EQ(prefs.getString(DadudService::kJoinedByPreference), "caisse");
    EXPECT_EQ(secrets.read(DadudService::kPasswordSecret), "secret-du-poste");
    EXPECT_EQ(service.endpoint()->password, "secret-du-poste");
    EXPECT_EQ(service.getLastServerMachineId(), "machine-42");
    EXPECT_EQ(prefs.getBool(DadudService::kClientModeLockedPreference), true);
    EXPECT_EQ(prefs.getBool(DadudService::kServerEnabledPreference), false);
    EXPECT_EQ(preferencesText().find("tres-secret"), std::string::npos);
    EXPECT_EQ(preferencesText().find("secret-du-poste"), std::string::npos);

    service.disconnect();
    EXPECT_FALSE(service.isInitialized());
    for (const char* key : {DadudService::kUrlPreference, DadudService::kUserPreference,
                            DadudService::kLastServerPreference, DadudService::kJoinedByPreference})
        EXPECT_FALSE(prefs.containsKey(key)) << key;
    EXPECT_FALSE(secrets.read(DadudService::kPasswordSecret));
    EXPECT_EQ(prefs.getBool(DadudService::kClientModeLockedPreference), true);  // the lock stays

    testing::TempDir otherDir;
    Preferences otherPrefs{otherDir.file("preferences.json")};
    DadudService other{{.preferences = &otherPrefs, .secrets = &secrets}};
    server.setRoot("{}");
    EXPECT_FALSE(other.saveAndConnect(server.url(), "caisse", "x", std::string("m")));
    EXPECT_TRUE(otherPrefs.keys().empty());
    EXPECT_FALSE(secrets.read(DadudService::kPasswordSecret));
}

// A till of this version beside a server of the previous one (which joins
// no machine) keeps the road that server understands: the administrator's
// credential, as before, so that finding the server again reconnects.
TEST_F(DadudServiceTest, AServerOfAnEarlierVersionKeepsTheAdministratorsCredentialRoad) {
    server.withoutJoining();
    ASSERT_TRUE(service.saveAndConnect(server.url(), "caisse", "tres-secret", std::string("machine-42")))
        << service.lastError().value_or("");
    EXPECT_EQ(service.userName(), "caisse");
    EXPECT_EQ(prefs.getString(DadudService::kUserPreference), "caisse");
    EXPECT_EQ(secrets.read(DadudService::kPasswordSecret), "tres-secret");
    EXPECT_FALSE(prefs.containsKey(DadudService::kJoinedByPreference));
    EXPECT_EQ(service.standing(), DadudService::Standing::ok) << "nothing to join while the server is older";
    // The server found again at a new address: the same road reconnects.
    EXPECT_TRUE(service.saveAndConnect(server.url(), service.savedUserName(), service.savedPasswordForReconnect(),
                                       std::string("machine-42")));
    EXPECT_EQ(service.userName(), "caisse");
}

TEST_F(DadudServiceTest, PingCountsAnyStatusBelow500AsAnswering) {
    EXPECT_FALSE(service.ping());  // not connected
    ASSERT_TRUE(service.connect(server.url(), "poste", ""));
    for (const auto& [status, answering] : std::vector<std::pair<int, bool>>{{200, true}, {404, true}, {503, false}}) {
        server.setRoot("{}", status);
        EXPECT_EQ(service.ping(), answering) << status;
        EXPECT_EQ(service.connectedNotifier().value(), answering) << status;
    }
}

TEST_F(DadudServiceTest, ConnectLocalUsesTheMachinesOwnServerAndLeavesLastErrorClear) {
    DadudService local{{.preferences = &prefs, .secrets = &secrets, .localUrl = server.url()}};
    ASSERT_TRUE(local.connectLocal("boucle", "jeton"));
    EXPECT_EQ(local.baseUrl(), server.url());
    EXPECT_EQ(server.requests("GET").at(0).authorization, "Basic Ym91Y2xlOmpldG9u");
    server.setRoot("{}");
    EXPECT_FALSE(local.connectLocal());
    EXPECT_FALSE(local.isInitialized());
    EXPECT_FALSE(local.lastError());
    EXPECT_TRUE(prefs.keys().empty());
}

}  // namespace
}  // namespace tavrin
