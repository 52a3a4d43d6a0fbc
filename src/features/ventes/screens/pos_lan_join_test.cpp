// A till that starts as a fresh install does, in server mode, cannot open its
// port (the shop's server machine holds it) and joins the shop's server from
// its synchronisation settings without restarting: its open counter follows
// the server's changes as a till started as a client does.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/audit/audit_service.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/lan_auto_reconnect_service.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/mongo_sync_service.h"
#include "core/services/sync_change_log_service.h"
#include "core/startup/startup_sequence.h"
#include "features/parametres/widgets/couchdb_section.h"
#include "features/parametres/widgets/parametres_section.h"
#include "lan_site_machines.h"
#include "off_gui_thread.h"
#include "platform/dispatcher.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "pos_lan_site.h"
#include "pos_test_fixture.h"
#include "temp_dir.h"
#include "test_time.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

// The shop's server machine: article a1 at 4 000 with 10 at E1, the
// cashier's open session and the account the till joins with.
struct JoinSite : LanSiteServer {
    JoinSite() : LanSiteServer(StartLater{}) {
        start([&] { ventes::pos::lan_site::remplir(db); });
    }
    ~JoinSite() { stop(); }
};

// The till as the application builds it: its own database folder and LAN
// server on the port the shop's server holds, its connection, repository
// and change feed, started by the start-up sequence.
struct TillStartedAsServer {
    explicit TillStartedAsServer(int takenPort)
        : connection({.preferences = &prefs, .secrets = &secrets,
                      .localUrl = "http://127.0.0.1:" + std::to_string(takenPort)}),
          server(EmbeddedCouchServer::Options{
              .service = &db, .preferences = &prefs, .bindAddress = "127.0.0.1", .port = takenPort}) {
        feed.start();
    }
    ~TillStartedAsServer() {
        sync.stop(false).get();
        feed.stop();
        server.stop();
        if (db.isInitialized()) db.switchToClientMode();
    }
    StartupOutcome startUp() {
        StartupSequence sequence({.database = &db, .connection = &connection, .reconnect = &reconnect,
                                  .sync = &sync, .audit = &audit, .feed = &feed, .preferences = &prefs,
                                  .server = &server, .publish = [](const std::string&) {},
                                  .console = [](const std::string&) {}});
        const StartupHandle run = sequence.run();
        EXPECT_TRUE(run->waitFor(scaledBound(60s)));
        return run->outcome();
    }

    TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection;
    SyncChangeLogService changeLog;
    IsarDatabaseService db{{.directory = dir.path() / "data", .preferences = &prefs, .repository = &repository,
                            .changeLog = &changeLog, .relaxedDurabilityForTests = true}};
    DataRepositoryCore core{{.connection = &connection, .database = &db}};
    DataRepositoryChannels channels;
    DataRepository repository{core, channels};
    EmbeddedCouchServer server;
    LanAutoReconnectService reconnect{&connection};
    MongoSyncService sync{{.preferences = &prefs, .database = &db, .secureStore = &secrets}};
    AuditService audit{{.database = &db}};
    DataRepositoryFeed feed{core, channels};
};

using JoinComptoir = ventes::pos::lan_site::Comptoir<PosDialogsStandIn>;

class PosLanJoinTest : public ::testing::Test {
protected:
    void SetUp() override {
        main = std::make_shared<QtMainDispatcher>();
        Dispatcher::setMain(main);
        site = std::make_unique<JoinSite>();
        till = std::make_unique<TillStartedAsServer>(site->server->port());
        const StartupOutcome outcome = till->startUp();
        ASSERT_EQ(outcome.role, StartupOutcome::Role::server);
        ASSERT_TRUE(outcome.serverStartFailure) << "the port is the shop server's";
        ASSERT_TRUE(till->db.hasDatabase());
        ASSERT_TRUE(till->feed.watchesLocalDatabase());
        follows.push_back(till->channels.articles.listen([this](const std::vector<catalogue::Article>& list) {
            for (const auto& a : list) streamed.insert(a.id + "@" + std::to_string(a.prixVente));
        }));
        follows.push_back(till->feed.refreshCounter().listen([this](const int&) { ++refreshes; }));
    }
    void TearDown() override {
        comptoir.reset();
        section.reset();
        parametres::ParametresSection::waitForBackgroundForTests();
        follows.clear();
        till.reset();
        site.reset();
        QCoreApplication::processEvents();
        Dispatcher::setMain(nullptr);
    }
    // The settings' synchronisation section of the till, as its sign-in page opens it.
    parametres::CouchdbSection& openSection() {
        section = std::make_unique<parametres::CouchdbSection>(parametres::CouchdbSection::Services{
            .server = &till->server, .connection = &till->connection, .database = &till->db,
            .preferences = &till->prefs, .port = site->server->port(),
            .confirmClientMode = [] { return true; }, .confirmEndInstance = [](const QString&) { return false; }});
        section->show();
        parametres::ParametresSection::waitForBackgroundForTests();
        QCoreApplication::processEvents();
        return *section;
    }
    void press(const char* name) {
        auto* b = section->findChild<QPushButton*>(name);
        ASSERT_TRUE(b && b->isVisible() && b->isEnabled()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        parametres::ParametresSection::waitForBackgroundForTests();
        QCoreApplication::processEvents();
    }
    // The form filled with the address the server shows and the till's account, then "Se connecter".
    void join() {
        auto& s = openSection();
        s.urlEdit()->setText(QString::fromStdString(site->url()));
        s.userEdit()->setText("caisse");
        s.passwordEdit()->setText("secret-1");
        press("seConnecter");
        ASSERT_TRUE(s.connectedAsClient()) << s.status().toStdString();
        ASSERT_FALSE(till->db.hasDatabase());
        // Then its sign-in page signs the till's user in: the counter
        // reads what that user may.
        const auto endpoint = till->connection.endpoint();
        ASSERT_TRUE(endpoint);
        const LanResponse signedIn = offGuiThread([&] {
            return lanRequest(*endpoint, "POST", "/tavrin_erp/_session",
                              Json{{"username", "caisse"}, {"password", "secret-1"}}.dump(), 10s);
        });
        ASSERT_EQ(signedIn.status, 200) << signedIn.body;
        till->connection.setSession(Json::parse(signedIn.body).value("token", ""));
    }
    ventes::pos::PosState& openCounter() {
        comptoir = std::make_unique<JoinComptoir>(till->db, till->connection, till->prefs, till->feed,
                                                  till->channels, main);
        comptoir->state->start();
        EXPECT_TRUE(waitFor([&] { return comptoir->state->loadsApplied() >= 1; }));
        return *comptoir->state;
    }
    // Turns the loop until cond holds, at most 20 s: what is waited for must come by itself.
    static bool waitFor(const std::function<bool()>& cond) {
        const auto end = std::chrono::steady_clock::now() + scaledBound(20s);
        for (;;) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            if (cond()) return true;
            if (std::chrono::steady_clock::now() >= end) return false;
            std::this_thread::sleep_for(10ms);
        }
    }
    // A price changed, an article created and a stock figure moved on the
    // server reach the open counter, by the article stream and the refresh
    // counter; how fast is recorded under name.
    void serverChangesReachTheCounter(ventes::pos::PosState& s, double prix, const std::string& nouveau,
                                      const char* name) {
        ASSERT_NE(s.articleById("a1"), nullptr);
        const double stock = s.getStock("a1");
        const int refreshesBefore = refreshes;
        auto a = *site->db.getArticleById("a1");
        a.prixVente = prix;
        site->db.updateArticle(a);
        catalogue::Article n;
        n.id = nouveau;
        n.code = "C" + nouveau;
        n.nom = "Article " + nouveau;
        n.prixVente = 1500;
        site->db.addArticle(n);
        // Received into the counter's warehouse: the counter offers what it stocks.
        site->db.updateStockForEmplacement(nouveau, "E1", 5);
        site->db.updateStockForEmplacement("a1", "E1", -2);
        const auto changed = std::chrono::steady_clock::now();
        EXPECT_TRUE(waitFor([&] {
            const auto* vu = s.articleById("a1");
            return vu && s.resoudrePrix(*vu) == prix && s.articleById(nouveau) && s.getStock("a1") == stock - 2 &&
                   refreshes > refreshesBefore;
        })) << "refreshes " << refreshes - refreshesBefore << ", price " << s.resoudrePrix(*s.articleById("a1")) << ", new article " << (s.articleById(nouveau) != nullptr)
            << ", stock " << s.getStock("a1") << " | feed phase " << static_cast<int>(till->feed.phase())
            << ", watches its database " << till->feed.watchesLocalDatabase();
        RecordProperty(name, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                  std::chrono::steady_clock::now() - changed)
                                                  .count()));
        EXPECT_TRUE(streamed.count("a1@" + std::to_string(prix))) << "the article stream carried the new price";
        EXPECT_TRUE(streamed.count(nouveau + "@" + std::to_string(1500.0))) << "and the new article";
    }

    std::shared_ptr<QtMainDispatcher> main;
    std::unique_ptr<JoinSite> site;
    std::unique_ptr<TillStartedAsServer> till;
    std::unique_ptr<parametres::CouchdbSection> section;
    std::unique_ptr<JoinComptoir> comptoir;
    std::vector<Subscription> follows;
    std::set<std::string> streamed;
    int refreshes = 0;
};

TEST_F(PosLanJoinTest, ATillThatJoinedWithoutRestartingFollowsTheServerAndDoesSoAgainAfterLeavingAndJoining) {
    join();
    EXPECT_FALSE(till->feed.watchesLocalDatabase()) << "a client watches no database of its own";
    serverChangesReachTheCounter(openCounter(), 5000, "a2", "firstJoinFollowMs");
    comptoir.reset();

    // It leaves the server and turns server mode back on: its own database
    // opens again, its port still taken, and its watchers with it. Then it
    // joins again.
    press("deconnecter");
    ASSERT_FALSE(till->connection.isInitialized());
    section->toggleServerMode(true);
    parametres::ParametresSection::waitForBackgroundForTests();
    QCoreApplication::processEvents();
    ASSERT_TRUE(till->db.hasDatabase());
    EXPECT_FALSE(section->serverRunning());
    EXPECT_TRUE(till->feed.watchesLocalDatabase()) << "the server machine's watchers are back";
    join();
    EXPECT_FALSE(till->feed.watchesLocalDatabase());
    serverChangesReachTheCounter(openCounter(), 5200, "a3", "secondJoinFollowMs");
}

}  // namespace
}  // namespace tavrin::testing
