// The keyed operation route of the LAN server, with an operation of the
// test's own: each key applied once, its result kept; the route's refusals.
#include "core/services/lan_operations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "core/repository/dadud_service.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/lan_http.h"
#include "core/services/embedded_couch_server_native.h"
#include "database_service_fixture.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin::testing {
namespace {

class LanOperationRouteTest : public DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        // Counts its runs, writes a value in the operation's transaction, and
        // refuses or fails on demand after its write.
        LanOperationRegistry::instance().add(
            "test.compter", LanOperationRight::anySignedInAccount(), [this](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
                const int n = ++runs;
                db.setSystemValue("test_compteur", std::to_string(n));
                if (args.value("refuser", false)) throw LanOperationRefused("Refusé par la règle");
                if (args.value("echouer", false)) throw std::runtime_error("disque plein");
                return Json{{"n", n}, {"compte", caller.account}, {"machine", caller.machine}};
            });
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        const auto [user, password] = server->localCredential();
        local = lanAuthorizationHeader(user, password);
    }
    void TearDown() override {
        server.reset();
        DatabaseServiceTest::TearDown();
    }
    LanAnswer post(const std::string& name, const std::string& body, std::optional<std::string> auth = {}) {
        return server->handle(LanRequest{.method = "POST",
                                         .target = "/tavrin_erp/_operation/" + name,
                                         .authorization = auth ? auth : std::optional(local),
                                         .peerAddress = "127.0.0.1",
                                         .contentType = "application/json",
                                         .body = body});
    }
    static Json corps(const LanAnswer& a) { return Json::parse(a.body); }

    std::atomic<int> runs{0};
    std::unique_ptr<EmbeddedCouchServer> server;
    std::string local;
};

TEST_F(LanOperationRouteTest, AKeyRunsOnceAndGivesItsFirstResultAgain) {
    const auto premier = post("test.compter", R"({"key":"k1","args":{"x":1}})");
    ASSERT_EQ(premier.status, 200) << premier.body;
    EXPECT_EQ(corps(premier)["result"]["n"], 1);
    EXPECT_EQ(corps(premier)["result"]["machine"], true);
    EXPECT_EQ(corps(premier)["replayed"], false);

    const auto encore = post("test.compter", R"({"key":"k1","args":{"x":1}})");
    ASSERT_EQ(encore.status, 200);
    EXPECT_EQ(corps(encore)["result"], corps(premier)["result"]);
    EXPECT_EQ(corps(encore)["replayed"], true);
    EXPECT_EQ(runs.load(), 1);

    // Other arguments under that key (a field corrected before the retry):
    // the action was applied, so its first result, nothing run.
    const auto corrige = post("test.compter", R"({"key":"k1","args":{"x":2}})");
    ASSERT_EQ(corrige.status, 200) << corrige.body;
    EXPECT_EQ(corps(corrige)["result"], corps(premier)["result"]);
    EXPECT_EQ(corps(corrige)["replayed"], true);
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(post("test.compter", R"({"key":"k2","args":{"x":2}})").status, 200);
    EXPECT_EQ(runs.load(), 2);
}

TEST_F(LanOperationRouteTest, ARefusalOrAFailureStoresNeitherItsWritesNorItsKey) {
    const auto refus = post("test.compter", R"({"key":"k1","args":{"refuser":true}})");
    EXPECT_EQ(refus.status, 422);
    EXPECT_EQ(corps(refus)["reason"], "Refusé par la règle");
    const auto echec = post("test.compter", R"({"key":"k2","args":{"echouer":true}})");
    EXPECT_EQ(echec.status, 500);
    EXPECT_EQ(AppliedOperations::count(*service), 0);
    // Its key was not kept: the same key runs again.
    const auto encore = post("test.compter", R"({"key":"k1","args":{"refuser":true}})");
    EXPECT_EQ(encore.status, 422);
    EXPECT_EQ(runs.load(), 3);
}

TEST_F(LanOperationRouteTest, AClientsKeyedWriteForgetsOnlyTheDocumentsItChanged) {
    LanOperationRegistry::instance().add("test.famille", LanOperationRight::anySignedInAccount(), [](IsarDatabaseService& db, const LanOperationCaller&,
                                                            const Json& args) {
        db.addFamille(catalogue::Famille{.id = args.at("id").get<std::string>(), .code = "F", .nom = "Boissons"});
        return Json{{"ok", true}};
    });
    TempDir dossier;
    Preferences preferences{dossier.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &preferences, .secrets = &secrets}};
    const auto [user, password] = server->localCredential();
    ASSERT_TRUE(connection.connect("http://127.0.0.1:" + std::to_string(server->port()), user, password));
    DataRepositoryCore core{{.connection = &connection}};
    const auto tenir = [&] {
        core.remember("familles.json", R"({"familles":[]})");
        core.remember("clients.json", R"({"clients":[]})");
        core.remember("sessions_caisse.json", R"({"sessions_caisse":[]})");
    };
    tenir();
    core.runOperation("test.famille", "k-famille", Json{{"id", "f1"}});
    EXPECT_FALSE(core.cachedBody("familles.json")) << "the changed document is read again";
    EXPECT_TRUE(core.cachedBody("clients.json"));
    EXPECT_TRUE(core.cachedBody("sessions_caisse.json"));

    // A replay changed nothing more; a refusal is not known to have changed nothing.
    tenir();
    core.runOperation("test.famille", "k-famille", Json{{"id", "f1"}});
    EXPECT_TRUE(core.cachedBody("familles.json"));
    EXPECT_THROW(core.runOperation("test.compter", "k-refus", Json{{"refuser", true}}), LanOperationRefused);
    EXPECT_FALSE(core.cachedBody("clients.json"));
}

TEST_F(LanOperationRouteTest, TheRouteRefusesWhatIsNotAKeyedOperationOfAnAccount) {
    struct Cas {
        std::string nom, corps;
        std::optional<std::string> auth;
        int status;
    };
    const std::vector<Cas> cas{
        {"test.compter", R"({"key":"k","args":{}})", std::string("Basic bm9ib2R5OnBhc3M="), 401},
        {"inconnue", R"({"key":"k","args":{}})", std::nullopt, 404},
        {"test.compter", R"({"args":{}})", std::nullopt, 400},
        {"test.compter", R"({"key":"","args":{}})", std::nullopt, 400},
        {"test.compter", R"({"key":"k","args":[]})", std::nullopt, 400},
        {"test.compter", "pas du JSON", std::nullopt, 400},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom + " " + c.corps);
        EXPECT_EQ(post(c.nom, c.corps, c.auth).status, c.status);
    }
    EXPECT_EQ(runs.load(), 0);
}

}  // namespace
}  // namespace tavrin::testing
