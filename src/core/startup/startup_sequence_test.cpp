/*
 * Runs the start-up sequence against a real database folder, LAN server and loopback connection,
 * then checks the outcome, the published step texts, the console lines and the state left in each
 * service. The fixture wires every service to one preferences object, so a test sets the machine's
 * role or cloud settings there and then calls runOnce. The recording hooks run on the worker
 * thread and share a mutex with the helpers that read them. The last test needs no fixture and
 * feeds stored clock offsets straight to the static check.
 */
#include "core/startup/startup_sequence.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>

#include "core/audit/audit_service.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository_channels.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/lan_auto_reconnect_service.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/mongo_sync_service.h"
#include "core/services/sync_change_log_service.h"
#include "core/sync/cloud_store.h"
#include "core/startup/root_application.h"
#include "mongo_test_server.h"
#include "features/users/models/user.h"
#include "platform/clock.h"
#include "platform/password_hash.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "recording_data_repository.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;
using Role = StartupOutcome::Role;

// A TCP socket on 127.0.0.1; listening, it holds its port.
class LoopbackSocket {
public:
    // Port 0 lets the system choose. If the bind fails the constructor stops and port() stays 0,
    // which a test can compare with the port it asked for.
    explicit LoopbackSocket(int port = 0, bool listening = false) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return;
        if (listening) ::listen(fd_, 4);
        // Reads the address back, since with port 0 the number is known only after the bind.
        socklen_t len = sizeof a;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackSocket() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

// The temporary closes its socket at the end of the statement, which releases the number for the
// LAN server to bind.
int freePort() { return LoopbackSocket().port(); }

// The start-up sequence over real parts: a database file in a fresh folder,
// the real LAN server on 127.0.0.1, the machine's connection to it, the
// repository's feed and the cloud sync (MongoDB-wire test server or a closed
// port), on a driven clock. Step texts and console lines are recorded.
class StartupSequenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the services are built, so they find the driven clock from their first
        // use.
        Clock::setInstance(clock);
        // A new port for each set-up; the server binds it and the connection's local URL names it,
        // so the two must come from the same value.
        port = freePort();
        service = std::make_unique<IsarDatabaseService>(IsarDatabaseService::Options{
            .directory = dir.path() / "data",
            .preferences = &prefs,
            .repository = &repo,
            .changeLog = &changeLog,
            .relaxedDurabilityForTests = true});
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = port});
        connection = std::make_unique<DadudService>(DadudService::Options{
            .preferences = &prefs, .secrets = &secrets, .localUrl = "http://127.0.0.1:" + std::to_string(port)});
        reconnect = std::make_unique<LanAutoReconnectService>(connection.get());
        sync = std::make_unique<MongoSyncService>(
            MongoSyncService::Dependencies{.preferences = &prefs, .database = service.get(), .secureStore = &secrets});
        audit = std::make_unique<AuditService>(AuditService::Options{.database = service.get()});
        core = std::make_unique<DataRepositoryCore>(
            DataRepositoryCore::Options{.connection = connection.get(), .database = service.get()});
        // Keeps using the core and the channels, which is why both are declared before it and the
        // feed is destroyed first.
        feed = std::make_unique<DataRepositoryFeed>(*core, channels);
        sequence = std::make_unique<StartupSequence>(StartupSequence::Options{
            .database = service.get(),
            .connection = connection.get(),
            .reconnect = reconnect.get(),
            .sync = sync.get(),
            .audit = audit.get(),
            .feed = feed.get(),
            .preferences = &prefs,
            .server = server.get(),
            .publish =
                [this](const std::string& text) {
                    // Called on the worker thread while the test thread may be reading.
                    std::lock_guard lock(mutex);
                    steps.push_back(text);
                },
            .console =
                [this](const std::string& line) {
                    std::lock_guard lock(mutex);
                    console.push_back(line);
                }});
    }
    void TearDown() override {
        // Goes first because its destructor waits for a pending run, and that run uses every
        // service below. Left to the fixture's own destruction, the mutex and the recorded lists,
        // declared after it, would be gone before the wait.
        sequence.reset();
        // The get() waits until the sync has stopped, before the feed, the server and the database
        // it works with are taken away.
        sync->stop(false).get();
        feed.reset();
        server.reset();
        sync.reset();
        // A run that failed early leaves the service uninitialised, and then there is nothing to
        // switch.
        if (service->isInitialized()) service->switchToClientMode();
        Clock::setInstance(nullptr);
    }

    // Waits with EXPECT, as ASSERT cannot be used in a function that returns a value. After a
    // timeout the outcome is the default one, so the checks on ran or role fail too.
    StartupOutcome runOnce() {
        const StartupHandle run = sequence->run();
        EXPECT_TRUE(run->waitFor(60s)) << "the sequence ends";
        return run->outcome();
    }
    // Empties the list, so the next run's steps are compared on their own.
    std::vector<std::string> takeSteps() {
        std::lock_guard lock(mutex);
        return std::exchange(steps, {});
    }
    // Looks for a part of a line among all lines since the fixture was created; unlike takeSteps
    // it removes nothing.
    bool printed(const std::string& part) {
        std::lock_guard lock(mutex);
        return std::any_of(console.begin(), console.end(),
                           [&](const std::string& l) { return l.find(part) != std::string::npos; });
    }
    // Written to the same preferences and key store the sync service holds; call it before the
    // run, as the sequence reads the switch at its start.
    void enableCloud(int mongoPort, const std::string& database) {
        MongoSyncConfig config{.host = "127.0.0.1", .port = mongoPort, .database = database, .enabled = true};
        config.save(&prefs, &secrets);
    }
    // Checks both the flag given at opening and the stored result, so a database opened for
    // seeding but left empty does not count.
    bool seeded() { return service->openedWithSeedDefaults() && !service->getEntrepots().empty(); }
    bool connectedToOwnServer() {
        return connection->isInitialized() && connection->baseUrl() == "http://127.0.0.1:" + std::to_string(port);
    }

    // The full server path in order. The database text is published even when no connection is
    // made, so a server whose port is taken yields the same list.
    static inline const std::vector<std::string> kServerSteps{
        StartupSequence::kStarting, StartupSequence::kCheckingRemote, StartupSequence::kConnectingDatabase,
        StartupSequence::kConfiguring, StartupSequence::kSyncing};

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2025, 6, 2, 9, 0));
    // Declared before the services, so the folder is deleted only after they are destroyed.
    testing::TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    testing::RecordingDataRepository repo;
    SyncChangeLogService changeLog;
    int port = 0;
    std::unique_ptr<IsarDatabaseService> service;
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<DadudService> connection;
    std::unique_ptr<LanAutoReconnectService> reconnect;
    std::unique_ptr<MongoSyncService> sync;
    std::unique_ptr<AuditService> audit;
    std::unique_ptr<DataRepositoryCore> core;
    DataRepositoryChannels channels;
    std::unique_ptr<DataRepositoryFeed> feed;
    std::unique_ptr<StartupSequence> sequence;
    std::mutex mutex;
    std::vector<std::string> steps;
    std::vector<std::string> console;
};

TEST_F(StartupSequenceTest, FirstStartWithSyncOffSeedsAndRunsTheServerStepsInOrder) {
    const StartupOutcome outcome = runOnce();
    EXPECT_EQ(outcome.role, Role::server);
    // The streamed part is evaluated only when the check fails, that is when error holds a value,
    // so the dereference is valid.
    EXPECT_FALSE(outcome.error) << *outcome.error;
    EXPECT_EQ(takeSteps(), kServerSteps);
    EXPECT_TRUE(server->isRunning());
    EXPECT_TRUE(seeded()) << "no cloud: the default administrator and point of sale are made";
    EXPECT_TRUE(connectedToOwnServer()) << "with the server's loopback credential";
    EXPECT_TRUE(feed->watchesLocalDatabase());
    EXPECT_TRUE(printed("📊 _verifyAndFixClockOffset():"));
    EXPECT_TRUE(printed("Pas d'offset sauvegardé"));
    EXPECT_FALSE(sync->isConnected());

    // A restart after a complete run does nothing and publishes nothing.
    const StartupOutcome again = runOnce();
    // The first run initialised the database, so perform returns before it publishes its first
    // text.
    EXPECT_FALSE(again.ran);
    EXPECT_TRUE(takeSteps().empty());
}

// Walks the three answers of the remote check with the cloud switched on: data present, remote
// empty, no answer. Only the empty remote may be seeded.
TEST_F(StartupSequenceTest, CloudDataOrAnUnreachableCloudMeansNoSeeding) {
    testing::MongoTestServer mongo;
    if (!mongo.running()) GTEST_SKIP() << mongo.failure();
    struct Case {
        const char* name;
        bool reachable;
        bool remoteArticle;
        bool seeds;
    };
    // The unreachable case must stay last: the console list is not cleared between cases, so its
    // message would still be found by a case after it that expects none.
    for (const Case c : {Case{"articles dans le cloud", true, true, false},
                         Case{"cloud vide", true, false, true},
                         Case{"MongoDB injoignable", false, false, false}}) {
        SCOPED_TRACE(c.name);
        // The fixture has already set up once. Each case tears that down, deletes the data folder
        // and builds again, because a database left from the previous case would make its seeding
        // result meaningless. The preferences object, the key store and the recorded lines carry
        // over.
        TearDown();
        std::filesystem::remove_all(dir.path() / "data");
        SetUp();
        // Separate names keep the article written by the first case out of the database that the
        // second expects to be empty.
        const std::string database = std::string("startup_") + (c.remoteArticle ? "full" : "empty");
        // Written before the run, since the remote check happens ahead of the server start.
        if (c.remoteArticle) {
            auto store = openMongocCloudStore(mongo.uri(database), database, 5s);
            store->bulkUpdate("articles", {CloudUpdateOne{.filter = Json{{"id", "a1"}},
                                                          .update = Json{{"$set", {{"id", "a1"}, {"nom", "Savon"}}}}}});
        }
        // Stays in scope until the run is over, so the port remains reserved and no other program
        // can start answering on it.
        const LoopbackSocket closed;  // bound, never listening: refused at once
        enableCloud(c.reachable ? mongo.port() : closed.port(), database);
        const StartupOutcome outcome = runOnce();
        EXPECT_EQ(outcome.role, Role::server);
        EXPECT_TRUE(server->isRunning());
        EXPECT_EQ(seeded(), c.seeds);
        EXPECT_EQ(printed("Base distante injoignable"), !c.reachable) << "the reason is printed";
        // Seeding and connecting are separate matters: the empty remote is both seeded and
        // connected, while the one holding data is connected without seeding.
        EXPECT_EQ(sync->isConnected(), c.reachable);
    }
}

TEST_F(StartupSequenceTest, AMachineLockedAsClientPublishesItsThreeTextsAndEndsInClientMode) {
    // The lock alone decides the role here: the fixture still hands the sequence a server, and no
    // server switch is stored.
    EmbeddedCouchServer::lockAsClient(prefs);
    const StartupOutcome outcome = runOnce();
    EXPECT_EQ(outcome.role, Role::client);
    // The client path adds a single text of its own to the two common ones.
    EXPECT_EQ(takeSteps(), (std::vector<std::string>{StartupSequence::kStarting, StartupSequence::kCheckingRemote,
                                                     StartupSequence::kConnectingRemote}));
    EXPECT_FALSE(server->isRunning());
    EXPECT_TRUE(service->isInitialized());
    EXPECT_FALSE(service->hasDatabase()) << "client mode even though no server was found";
    EXPECT_FALSE(connection->isInitialized());
    // The lock is tested before the failure is recorded, so a server that was not meant to run is
    // not reported as one that failed.
    EXPECT_FALSE(outcome.serverStartFailure);
}

// A till that the previous version joined with an administrator's
// credential, started beside an upgraded server: it connects, and its sign-in
// page says from the start that it must be joined again.
TEST_F(StartupSequenceTest, ATillJoinedTheEarlierWayHearsAtStartThatItMustJoinAgain) {
    testing::TempDir siteDir;
    // The site has its own folder and preferences because both machines live in one process; with
    // shared preferences the client lock below would apply to the site's server as well.
    Preferences sitePrefs{siteDir.file("preferences.json")};
    IsarDatabaseService site{{.directory = siteDir.path(), .preferences = &sitePrefs,
                              .relaxedDurabilityForTests = true}};
    site.initialize(true, true);
    site.addUser(users::User{.id = "u-gerant", .username = "gerant", .email = "g@example.fr",
                             .passwordHash = hashPassword("mdp-gerant"), .isActive = true, .isAdmin = true});
    EmbeddedCouchServer siteServer{{.service = &site, .preferences = &sitePrefs, .bindAddress = "127.0.0.1",
                                    .port = 0}};
    // Started on port 0, so the address saved for the till has to be read back from the server
    // afterwards.
    ASSERT_TRUE(siteServer.start(false));
    EmbeddedCouchServer::lockAsClient(prefs);
    // The pairing is written by hand as address, user and password, which reproduces a till that
    // holds an administrator's own login.
    prefs.setString(DadudService::kUrlPreference, "http://127.0.0.1:" + std::to_string(siteServer.port()));
    prefs.setString(DadudService::kUserPreference, "gerant");
    secrets.write(DadudService::kPasswordSecret, "mdp-gerant");

    const StartupOutcome outcome = runOnce();
    EXPECT_EQ(outcome.role, Role::client);
    EXPECT_TRUE(connection->isInitialized()) << "it still reads";
    // The connection itself succeeds, so the text comes from the standing check that follows it
    // and not from the refusal branch.
    EXPECT_EQ(outcome.clientMustJoin, std::optional<std::string>(DadudService::kRejoinRequired));
    EXPECT_EQ(TavrinErpApp::serverStartErrorText(outcome, false, port, true).toStdString(),
              DadudService::kRejoinRequired);
    // Taken down from the outside in: the till lets go first, then the server stops, then its
    // database is switched over.
    connection->disconnect();
    siteServer.stop();
    site.switchToClientMode();
}

TEST_F(StartupSequenceTest, ATakenPortLeavesTheMachineTheServerOverItsOwnDatabase) {
    // Takes the very port the fixture gave the server, and listens on it until the test ends.
    const LoopbackSocket holder(port, true);
    // Proves that the bind worked; after a failed bind port() would be 0 and the rest would test
    // an ordinary start.
    ASSERT_EQ(holder.port(), port);
    const StartupOutcome outcome = runOnce();
    EXPECT_EQ(outcome.role, Role::server);
    // A server that cannot start is not an error of the run as long as the local database is open;
    // it is reported in serverStartFailure alone.
    EXPECT_FALSE(outcome.error);
    // Must be an ASSERT, because the next lines dereference the value.
    ASSERT_TRUE(outcome.serverStartFailure);
    EXPECT_NE(outcome.serverStartFailure->find("indisponible"), std::string::npos) << *outcome.serverStartFailure;
    EXPECT_TRUE(printed(*outcome.serverStartFailure)) << "lastError is printed";
    // The sign-in screen says why, in the LAN section's words, while the server is down.
    const QString text = TavrinErpApp::serverStartErrorText(outcome, server->isRunning(), port);
    // The screen uses its own wording with the port number, not the server's text, which was
    // matched above on another word.
    EXPECT_EQ(text, QString("Impossible de démarrer le serveur : le port %1 est déjà utilisé").arg(port));
    InMemorySecureKeyStore keys;
    LoginScreen login({.preferences = &prefs, .secrets = &keys, .startError = text});
    EXPECT_EQ(login.errorMessage(), text);
    // The same outcome gives no message once the server runs or the machine has joined another
    // server, so the text depends on the present state and not only on what happened at start.
    EXPECT_EQ(TavrinErpApp::serverStartErrorText(outcome, true, port), "") << "restarted from the LAN section";
    EXPECT_EQ(TavrinErpApp::serverStartErrorText(outcome, false, port, true), "") << "joined another server";
    {
        // The page shown again once the machine joined a server drops the message.
        bool tient = true;
        // The callback captures tient by reference, so changing the variable between two shows
        // changes the answer the page gets.
        LoginScreen page({.preferences = &prefs, .secrets = &keys, .startError = text,
                          .startErrorStands = [&] { return tient; }});
        page.show();
        EXPECT_EQ(page.errorMessage(), text) << "the machine still serves nothing";
        // Hidden and shown again because the message is dropped at the next show, not at the
        // moment the condition changes.
        page.hide();
        tient = false;
        page.show();
        EXPECT_EQ(page.errorMessage(), "");
    }
    EXPECT_EQ(TavrinErpApp::serverStartErrorText(StartupOutcome{}, false, port), "");
    EXPECT_FALSE(server->isRunning());
    EXPECT_TRUE(service->hasDatabase()) << "the local database stays open";
    // Port trouble has no effect on seeding: the cloud is off, so the defaults are created as on a
    // normal first start.
    EXPECT_TRUE(seeded());
    EXPECT_FALSE(connection->isInitialized()) << "no connection to a server that does not run";
    EXPECT_TRUE(feed->watchesLocalDatabase());
    EXPECT_EQ(takeSteps(), kServerSteps);
}

TEST_F(StartupSequenceTest, AnEarlyFailureLeavesTheDatabaseClosedAndARestartRunsEverything) {
    // A file where the database folder goes: the database cannot open.
    std::ofstream(dir.path() / "data") << "occupé";
    const StartupOutcome failed = runOnce();
    // Only a failed run makes the second half meaningful, so the test stops here if the database
    // opened after all.
    ASSERT_TRUE(failed.error);
    EXPECT_TRUE(printed(StartupSequence::kFailurePrefix));
    EXPECT_FALSE(service->isInitialized());
    EXPECT_EQ(takeSteps(), (std::vector<std::string>{StartupSequence::kStarting, StartupSequence::kCheckingRemote}))
        << "the steps after the failure are skipped";

    // With the obstacle gone the same sequence object is used again; the service was never
    // initialised, so the restart is not skipped.
    std::filesystem::remove(dir.path() / "data");
    // If the wait times out, an empty outcome is used and the check on ran fails. No other run has
    // started, so pending() is the run just waited for.
    const StartupOutcome restarted = sequence->restartInitialization()->waitFor(60s)
                                         ? sequence->pending()->outcome()
                                         : StartupOutcome{};
    EXPECT_TRUE(restarted.ran);
    EXPECT_EQ(restarted.role, Role::server);
    EXPECT_TRUE(server->isRunning());
    // The list was emptied after the failed run, so this proves that the restart went through each
    // step from the first.
    EXPECT_EQ(takeSteps(), kServerSteps);
}

TEST(StartupClockOffset, KeptWithinADayRemovedBeyondAndReportedInWholeUnits) {
    struct Case {
        std::int64_t offset;
        bool kept;
        const char* report;
    };
    // Covers both sides of the limit, both signs and the extreme value. -3 days - 5 ms has
    // magnitude 259200005, which gives 3 whole days. INT64_MIN has magnitude 9223372036854775808,
    // which gives 106751991167 days and has no positive signed counterpart.
    for (const Case c : {Case{86400000, true, "  ✅ Offset valide: ±1440 minutes"},
                         Case{86400001, false, "  ⚠️ OFFSET CORROMPU: 1 jours!"},
                         Case{-90000, true, "  ✅ Offset valide: ±1 minutes"},
                         Case{-3 * 86400000LL - 5, false, "  ⚠️ OFFSET CORROMPU: 3 jours!"},
                         Case{INT64_MIN, false, "  ⚠️ OFFSET CORROMPU: 106751991167 jours!"}}) {
        SCOPED_TRACE(c.offset);
        // A new preferences file for each case, so an offset kept by one cannot be read by the
        // next.
        testing::TempDir dir;
        Preferences prefs{dir.file("p.json")};
        prefs.setInt(MongoSyncService::kClockOffsetPreference, c.offset);
        std::vector<std::string> lines;
        StartupSequence::verifyAndFixClockOffset(prefs, [&](const std::string& l) { lines.push_back(l); });
        EXPECT_EQ(prefs.getInt(MongoSyncService::kClockOffsetPreference).has_value(), c.kept);
        // Both verdicts print at least three lines, the title, the current value and the finding;
        // the check guards the indexing below.
        ASSERT_GE(lines.size(), 3u);
        EXPECT_EQ(lines[0], "📊 _verifyAndFixClockOffset():");
        EXPECT_EQ(lines[1], "  Offset actuel: " + std::to_string(c.offset) + " ms");
        EXPECT_EQ(lines[2], c.report);
        // A removal prints two more lines after the finding, so the reset message is looked for at
        // the end.
        if (!c.kept) {
            EXPECT_EQ(lines.back(), "  ✅ Offset réinitialisé à 0 (heure locale utilisée à la place)");
        }
    }
}

}  // namespace
}  // namespace tavrin
