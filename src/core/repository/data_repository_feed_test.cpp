#include "core/repository/data_repository_feed.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/repository/dadud_service.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "database_service_fixture.h"
#include "lan_stand_in_server.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

using namespace std::chrono_literals;
using testing::LanStandInServer;

// Waits (bounded, in real time) for what the feed's workers do on their own.
bool feedEventually(const std::function<bool()>& condition) {
    // Sleeps in real time on purpose: the manual clock must not move while a worker catches up.
    // 5000 tries of at least 1 ms give a worker five seconds or more before the wait gives up.
    for (int i = 0; i < 5000; ++i) {
        if (condition()) return true;
        std::this_thread::sleep_for(1ms);
    }
    // One last look after the final sleep, so a condition that came true during it still counts.
    return condition();
}

// The drivable clock and a main loop the test drains, so that periods move
// only when the test moves them and notifications are seen on "the main thread".
class FeedClockTest {
protected:
    // Used as a base class, so the manual clock and dispatcher are in place before the derived
    // fixture's members, among them the feed, are constructed. In the same way those members are
    // destroyed before the destructor below puts the defaults back.
    FeedClockTest() {
        Clock::setInstance(clock);
        Dispatcher::setMain(mainLoop);
    }
    ~FeedClockTest() {
        Dispatcher::setMain(nullptr);
        Clock::setInstance(nullptr);
    }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2025, 3, 4, 8, 30));
    std::shared_ptr<ManualDispatcher> mainLoop = std::make_shared<ManualDispatcher>();
};

// A client machine following the stand-in server's feed, which answers
// exactly what each test queues.
class FeedStandInTest : public ::testing::Test, protected FeedClockTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(connection.connect(server.url(), "caisse", "secret"));
        // Connecting may have sent requests of its own; dropping them lets the tests count only
        // what the feed sends.
        server.clearRequests();
        counterWatch = feed.refreshCounter().listen([this](const int& v) { seenCounter.push_back(v); });
    }
    // Stops the workers while the server, the core and the channels they use still exist.
    void TearDown() override { feed.stop(); }

    std::vector<std::string> polls() const {
        std::vector<std::string> out;
        for (const auto& r : server.requests("GET"))
            if (r.path.starts_with("/tavrin_erp/_changes")) out.push_back(r.path);
        return out;
    }
    std::vector<std::string> documentGets() const {
        std::vector<std::string> out;
        // The prefix "/tavrin_erp/col:" is 16 characters long, so "/tavrin_erp/col:taxes.json"
        // gives "taxes.json". The order of the requests is kept, which lets a test tell one round
        // of checks from the next.
        for (const auto& r : server.requests("GET"))
            if (r.path.starts_with("/tavrin_erp/col:")) out.push_back(r.path.substr(16));
        return out;
    }
    // Counts all polls since the requests were last cleared, not new ones, so callers pass a
    // running total. A failed ASSERT here ends only this helper; the test itself goes on.
    void awaitPolls(std::size_t n) { ASSERT_TRUE(feedEventually([&] { return polls().size() >= n; })) << polls().size(); }
    void awaitPhase(DataRepositoryFeed::Phase p) { ASSERT_TRUE(feedEventually([&] { return feed.phase() == p; })); }
    // The polls are compared as whole strings, so a change to the feed's query, even in the order
    // of its parameters, must be made here too.
    static std::string since(std::int64_t seq) { return "/tavrin_erp/_changes?feed=longpoll&since=" + std::to_string(seq); }

    // The order of these members matters: the feed keeps references to the core and the channels,
    // so it is declared after them and destroyed before them, and the server outlives them all.
    LanStandInServer server;
    testing::TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    DataRepositoryCore core{{.connection = &connection}};
    DataRepositoryChannels channels;
    DataRepositoryFeed feed{core, channels};
    Subscription counterWatch;
    std::vector<int> seenCounter;
};

TEST_F(FeedStandInTest, AnAnswerWithoutResultsOnlyMovesTheSequence) {
    server.queueChanges(200, R"({"last_seq":42})");
    server.queueChanges(200, R"({"results":[]})");  // no last_seq: the same since again
    // A status of 0 leaves the poll unanswered, which parks the loop in it and keeps further polls
    // from adding to the counts.
    server.queueChanges(0);
    feed.start();
    awaitPolls(3);
    EXPECT_EQ(polls(), (std::vector<std::string>{since(0), since(42), since(42)}));
    EXPECT_EQ(feed.lastSeq(), 42);
    EXPECT_TRUE(feed.isLanOnline());
    EXPECT_TRUE(documentGets().empty()) << "no check runs";
    for (const auto& r : server.requests()) EXPECT_EQ(r.authorization, lanAuthorizationHeader("caisse", "secret"));
    // Longer than the 800 ms debounce, so a refresh wrongly asked for would show, yet far below
    // the 35 s poll time-out, so the open poll does not fail meanwhile.
    clock->advance(2s);
    mainLoop->drain();
    EXPECT_EQ(feed.refreshCounter().value(), 0);
    EXPECT_TRUE(seenCounter.empty());
}

TEST_F(FeedStandInTest, NamedDocumentsLeaveTheCacheThenOneRoundOfChecksAndOneRefresh) {
    // factures.json cannot be re-read, so only the feed decides whether its stale copy stays.
    server.failGet("factures.json", 500);
    // One entry for each case: factures.json is a critical document, audit_logs.json is named
    // below without its prefix, and the other three belong to the secondary group, which an answer
    // checks only when it names them.
    core.remember("factures.json", R"({"factures":[]})");
    core.remember("audit_logs.json", R"({"audit_logs":[]})");
    core.remember("taxes.json", R"({"taxes":[]})");
    core.remember("devis.json", R"({"devis":[]})");
    core.remember("users.json", R"({"users":[]})");
    server.queueChanges(200, R"({"last_seq":7,"results":[{"seq":6,"id":"col:factures.json"},{"seq":7,"id":"audit_logs.json"}]})");
    server.queueChanges(200, R"({"last_seq":9,"results":[{"id":"col:taxes.json"},{"id":"col:devis.json"},{"id":"col:users.json"}]})");
    server.queueChanges(0);
    feed.start();
    // The third poll goes out only once the second answer's checks are done, so from here on the
    // list of document requests is complete.
    awaitPolls(3);

    EXPECT_EQ(polls(), (std::vector<std::string>{since(0), since(7), since(9)}));
    EXPECT_FALSE(core.cachedBody("factures.json"));
    EXPECT_TRUE(core.cachedBody("audit_logs.json")) << "an id without \"col:\" names no document";

    // One round of the 18 critical checks per answer, each document once,
    // and the named secondary documents with them.
    std::vector<std::string> gets = documentGets();
    // 18 critical documents for the first answer, then the same 18 and the 3 named secondary ones
    // for the second: 18 + 18 + 3 = 39. factures.json is critical already, so naming it adds no
    // request.
    ASSERT_EQ(gets.size(), 39u);
    std::vector<std::string> first(gets.begin(), gets.begin() + 18);
    // The checks of a round run in parallel and arrive in no fixed order. Sorting puts duplicates
    // side by side for std::unique and is what the binary searches below rely on.
    std::sort(first.begin(), first.end());
    EXPECT_EQ(std::unique(first.begin(), first.end()), first.end());
    EXPECT_TRUE(std::binary_search(first.begin(), first.end(), "factures.json"));
    EXPECT_FALSE(std::binary_search(first.begin(), first.end(), "taxes.json"));
    // The named secondary documents are read again with the second answer's checks.
    for (const char* file : {"taxes.json", "devis.json", "users.json"})
        EXPECT_NE(std::find(gets.begin() + 18, gets.end(), file), gets.end()) << file;
    EXPECT_TRUE(core.cachedBody("clients.json")) << "a changed document is cached by its check";
    for (const auto& r : server.requests()) {
        EXPECT_EQ(r.authorization, lanAuthorizationHeader("caisse", "secret")) << r.path;
        EXPECT_TRUE(r.background) << r.path << ": the feed's reads are no use of the signed-in user's session";
    }

    // Both answers and all their checks: one increment, 800 ms after the last.
    clock->advance(799ms);
    mainLoop->drain();
    EXPECT_EQ(feed.refreshCounter().value(), 0);
    clock->advance(1ms);
    mainLoop->drain();
    EXPECT_EQ(seenCounter, std::vector<int>{1});
}

TEST_F(FeedStandInTest, AnAnswerNamingEveryDocumentKeepsTheCopiesUntilTheChecksReplaceThem) {
    // The till has read the session and the articles; a keyed write dropped the session's copy since.
    server.setDocument("sessions_caisse.json", Json{{"sessions_caisse", Json::array({Json{{"id", "s1"}}})}});
    server.setDocument("emplacements.json", Json{{"emplacements", Json::array()}});
    server.setDocument("promotions.json", Json{{"promotions", Json::array()}});
    server.queueChanges(200, R"({"last_seq":5,"results":[{"seq":5,"id":"col:sessions_caisse.json"}]})");
    feed.start();
    // Read by the first answer's checks, and the loop polling again.
    ASSERT_TRUE(feedEventually([&] {
        // Both conditions are needed: the cached body shows that the check has read the document,
        // and the polling phase that the loop has finished with that answer, so the cache can be
        // altered without the round still writing to it.
        return core.cachedBody("sessions_caisse.json").has_value() && feed.phase() == DataRepositoryFeed::Phase::polling;
    }));
    const std::string session = *core.cachedBody("sessions_caisse.json");
    // From here the cache is empty for a document whose content the feed has already seen. This is
    // the state in which comparing contents alone would find nothing new and leave the copy
    // missing.
    core.forget("sessions_caisse.json");
    core.remember("emplacements.json", R"({"emplacements":[{"id":"ancien"}]})");
    core.remember("promotions.json", R"({"promotions":[{"id":"ancienne"}]})");
    core.remember("chat_conversations.json", R"({"conversations":[]})");
    server.setDocument("emplacements.json", Json{{"emplacements", Json::array({Json{{"id", "e1"}, {"nom", "Rayon"}}})}});
    // Leaves only the requests of the second answer for the search through the document reads
    // below.
    server.clearRequests();

    // The server restarted: a "since" of its previous run gets every document.
    server.queueChanges(200, R"({"last_seq":900,"results":[{"seq":900,"id":"col:sessions_caisse.json"},)"
                             R"({"seq":900,"id":"col:emplacements.json"},{"seq":900,"id":"col:promotions.json"},)"
                             R"({"seq":900,"id":"col:chat_conversations.json"}]})");
    server.queueChanges(0);
    // The checks of that answer done, and the loop polling again.
    ASSERT_TRUE(feedEventually([&] {
        const auto copie = core.cachedBody("emplacements.json");
        // The phase alone would not do, since the loop is already polling before the second answer
        // arrives. The word searched for occurs only in the server's new document, so finding it
        // proves that the check ran.
        return copie && copie->find("Rayon") != std::string::npos && feed.phase() == DataRepositoryFeed::Phase::polling;
    }));

    EXPECT_EQ(core.cachedBody("sessions_caisse.json"), session) << "an unchanged document is held again";
    ASSERT_TRUE(core.cachedBody("emplacements.json"));
    EXPECT_NE(core.cachedBody("emplacements.json")->find("Rayon"), std::string::npos) << "the fresh copy replaced the old";
    const auto gets = documentGets();
    EXPECT_NE(std::find(gets.begin(), gets.end(), "promotions.json"), gets.end()) << "a named secondary document is checked";
    // The server's list is empty, so the old record's id could come only from the stale copy put
    // in the cache above.
    EXPECT_EQ(core.cachedBody("promotions.json")->find("ancienne"), std::string::npos);
    EXPECT_FALSE(core.cachedBody("chat_conversations.json")) << "what no check reads is read afresh when asked";
}

TEST_F(FeedStandInTest, NoAnswerWithin35SecondsGoesOfflineAndPollsAgainASecondLater) {
    server.queueChanges(200, R"({"last_seq":3})");
    server.queueChanges(0);
    server.queueChanges(0);
    feed.start();
    awaitPolls(2);
    EXPECT_TRUE(feed.isLanOnline());
    // 34999 ms and then 1 ms make exactly the 35 s time-out, which pins the limit from both sides.
    // The retry below is pinned likewise, with 999 ms and 1 ms for its 1 s delay.
    clock->advance(34999ms);
    EXPECT_EQ(feed.phase(), DataRepositoryFeed::Phase::polling);
    EXPECT_TRUE(feed.isLanOnline());
    clock->advance(1ms);
    awaitPhase(DataRepositoryFeed::Phase::waitingToRetry);
    EXPECT_FALSE(feed.isLanOnline());
    clock->advance(999ms);
    EXPECT_EQ(feed.phase(), DataRepositoryFeed::Phase::waitingToRetry);
    EXPECT_EQ(polls().size(), 2u);
    clock->advance(1ms);
    awaitPolls(3);
    // A failed poll leaves the sequence alone, so the feed resumes after the last change it was
    // told of instead of starting again at 0.
    EXPECT_EQ(polls().back(), since(3));
    mainLoop->drain();
    // The clock has not moved since the retry, so a refresh debounced by the server's return
    // cannot be due yet.
    EXPECT_TRUE(seenCounter.empty());
}

// Failures in a row wait 1 s, then 2 s each; one answer brings the wait back to 1 s.
TEST_F(FeedStandInTest, FailedAnswersBackOffAndKeepWhatTheyRead) {
    struct Case {
        int status;
        const char* body;
        std::int64_t seqAfter;
        std::chrono::milliseconds waitAfter;  // 0: the next poll comes at once
    };
    // The waits follow the run of failures: 1 s for the first, 2 s for the second, and still 2 s
    // afterwards because the doubling is capped. The valid answer with 15 resets this, so the 503
    // waits 1 s again. The sequence is taken before the results are read: 12 and 14 are kept
    // although their results are malformed, while the quoted "12" is no number and leaves it at 0.
    const std::vector<Case> cases = {
        {500, R"({"error":"x"})", 0, 1s},
        {200, "pas du JSON", 0, 2s},
        {200, R"([1,2])", 0, 2s},
        {200, R"({"last_seq":"12"})", 0, 2s},
        {200, R"({"last_seq":12,"results":{"id":"col:ventes.json"}})", 12, 2s},
        {200, R"({"last_seq":14,"results":[5]})", 14, 2s},
        {200, R"({"last_seq":15})", 15, 0ms},
        {503, "", 15, 1s},
    };
    for (const Case& c : cases) server.queueChanges(c.status, c.body);
    server.queueChanges(0);
    feed.start();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].body);
        awaitPolls(i + 1);
        // A good answer has no wait to measure; the next turn simply waits for the poll that
        // follows it at once.
        if (cases[i].waitAfter == 0ms) continue;
        // The poll being recorded does not mean that its answer has been handled. Only in this
        // phase is the back-off running, so only now can the clock step measure it.
        awaitPhase(DataRepositoryFeed::Phase::waitingToRetry);
        EXPECT_FALSE(feed.isLanOnline());
        EXPECT_EQ(feed.lastSeq(), cases[i].seqAfter);
        clock->advance(cases[i].waitAfter - 1ms);
        EXPECT_EQ(polls().size(), i + 1) << "polled before the wait ended";
        clock->advance(1ms);
    }
    awaitPolls(cases.size() + 1);
    EXPECT_EQ(polls().back(), since(15));
}

// After a failed poll a short request asks whether the server answers: while
// it is refused no long poll goes out; once it is answered the documents are
// checked again, the screens told to reload, and the feed followed again.
TEST_F(FeedStandInTest, AfterAFailedPollTheServerIsProbedAndItsAnswerRefreshesTheScreens) {
    const auto probes = [&] {
        std::size_t n = 0;
        // The comparison adds 1 for each request to the root path, which is the short request the
        // feed sends as its probe.
        for (const auto& r : server.requests("GET")) n += r.path == "/";
        return n;
    };
    server.queueChanges(500);
    server.queueChanges(0);
    server.setRoot("{}", 503);
    feed.start();
    awaitPolls(1);
    for (std::size_t refused = 1; refused <= 2; ++refused) {
        awaitPhase(DataRepositoryFeed::Phase::waitingToRetry);
        clock->advance(refused == 1 ? 1s : 2s);
        // The probe has to be seen before the phase is awaited again, otherwise the wait could
        // match the phase left over from the back-off that has just ended.
        ASSERT_TRUE(feedEventually([&] { return probes() == refused; }));
        awaitPhase(DataRepositoryFeed::Phase::waitingToRetry);
    }
    EXPECT_EQ(polls().size(), 1u) << "no long poll while the server does not answer";
    mainLoop->drain();
    EXPECT_TRUE(seenCounter.empty());

    server.setRoot("{}", 200);
    // The probes fall at 1 s, 3 s and 5 s. This third one is answered, so the second long poll
    // follows without another wait.
    clock->advance(2s);
    awaitPolls(2);
    EXPECT_EQ(probes(), 3u);
    EXPECT_EQ(polls().back(), since(0));
    clock->advance(800ms);
    mainLoop->drain();
    EXPECT_EQ(seenCounter, std::vector<int>{1});
    // Nothing told it what changed meanwhile: every checked document is read again.
    const auto gets = documentGets();
    // Critical and secondary documents alike, once each: the reconnection reads both groups,
    // unlike an ordinary answer.
    for (const char* file : {"articles.json", "sessions_caisse.json", "promotions.json"})
        EXPECT_EQ(std::count(gets.begin(), gets.end(), file), 1) << file;
}

TEST_F(FeedStandInTest, ChecksPublishChangedListsOnceWithoutDuplicates) {
    const auto client = [](const char* id, const char* nom) {
        clients::Client c;
        c.id = id;
        c.code = "C";
        c.nom = nom;
        return c.toJson();
    };
    // Two records share an id and one has none. The later duplicate replaces the earlier one in
    // place and the record without an id is dropped, so four records give a list of two.
    server.setDocument("clients.json", {{"clients", {client("a", "Awa"), client("b", "Binta"), client("a", "Awa 2"),
                                                     client("", "Sans id")}}});
    server.setDocument("familles.json", {{"familles", nullptr}});
    server.failGet("articles.json", 200, "pas du JSON");
    std::vector<std::vector<clients::Client>> published;
    std::vector<std::size_t> familles;
    auto s1 = channels.clients.listen([&](const auto& list) { published.push_back(list); });
    auto s2 = channels.familles.listen([&](const auto& list) { familles.push_back(list.size()); });

    // Called directly, without starting the feed: the round blocks until its checks are done, so
    // only the posted notifications remain to be drained.
    feed.checkCriticalCollections();
    mainLoop->drain();
    ASSERT_EQ(published.size(), 1u);
    ASSERT_EQ(published[0].size(), 2u);
    EXPECT_EQ(published[0][0].id, "a");
    EXPECT_EQ(published[0][0].nom, "Awa 2") << "the later record, at the first one's place";
    EXPECT_EQ(published[0][1].id, "b");
    EXPECT_EQ(familles, std::vector<std::size_t>{0}) << "a null list is published empty";
    EXPECT_EQ(core.cachedBody("articles.json"), "pas du JSON") << "kept, so the same body is not decoded again";

    // The same bodies again: nothing published, nothing to refresh.
    clock->advance(1s);
    mainLoop->drain();
    // Several documents changed in this round, yet they share one debounced refresh.
    EXPECT_EQ(seenCounter, std::vector<int>{1});
    feed.checkCriticalCollections();
    clock->advance(1s);
    mainLoop->drain();
    EXPECT_EQ(published.size(), 1u);
    EXPECT_EQ(seenCounter, std::vector<int>{1});

    // A changed document is published and refreshes; a 404 changes nothing.
    server.setDocument("clients.json", {{"clients", {client("c", "Codou")}}});
    // The 404 comes in the same round as a real change, so the counter must rise by one, and the
    // one publication must be that of the clients.
    server.failGet("fournisseurs.json", 404);
    feed.checkCriticalCollections();
    clock->advance(1s);
    mainLoop->drain();
    ASSERT_EQ(published.size(), 2u);
    EXPECT_EQ(published[1].size(), 1u);
    EXPECT_EQ(seenCounter, (std::vector<int>{1, 2}));
}

TEST_F(FeedStandInTest, TheSecondaryChecksRunEverySixtySecondsWhileConnected) {
    // The long poll stays open across the minute. Timing out within it, its
    // retry would probe the server and read every document again on its own,
    // as soon as the loop armed its wait: before or after the minute.
    DataRepositoryFeed patient{core, channels, {.pollTimeout = 120s}};
    server.queueChanges(0);
    patient.start();
    awaitPolls(1);
    clock->advance(59s);
    EXPECT_TRUE(documentGets().empty());
    clock->advance(1s);
    // 39 is the size of the secondary group, and matches the total of the cache test above only by
    // chance. The search for ventes.json below confirms that the group is read without the
    // critical one.
    ASSERT_TRUE(feedEventually([&] { return documentGets().size() == 39; })) << documentGets().size();
    std::vector<std::string> gets = documentGets();
    EXPECT_NE(std::find(gets.begin(), gets.end(), "groupes_clients.json"), gets.end());
    EXPECT_NE(std::find(gets.begin(), gets.end(), "personnel_competences.json"), gets.end());
    EXPECT_EQ(std::find(gets.begin(), gets.end(), "ventes.json"), gets.end());
}

TEST(DataRepositoryFeedDebounce, CallsCloserThanTheDebounceGiveOneIncrementAfterTheLast) {
    auto clock = std::make_shared<ManualClock>();
    Clock::setInstance(clock);
    {
        // The inner block destroys the feed and its timers before the manual clock is taken away
        // below.
        testing::TempDir dir;
        Preferences prefs{dir.file("preferences.json")};
        InMemorySecureKeyStore secrets;
        DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
        DataRepositoryCore core{{.connection = &connection}};
        DataRepositoryChannels channels;
        DataRepositoryFeed feed{core, channels};
        for (int i = 0; i < 20; ++i) {
            feed.notifyRefresh();
            clock->advance(25ms);
        }
        // The last of the 20 calls falls at 475 ms and the loop leaves the clock at 500 ms. Adding
        // 774 gives 1274, one short of 475 + 800 = 1275. Had the calls not restarted the wait, the
        // first one's would have ended at 800 ms and the counter would already be 1.
        clock->advance(774ms);
        EXPECT_EQ(feed.refreshCounter().value(), 0);
        clock->advance(1ms);
        EXPECT_EQ(feed.refreshCounter().value(), 1);
        clock->advance(10s);
        EXPECT_EQ(feed.refreshCounter().value(), 1);
    }
    Clock::setInstance(nullptr);
}

// The real LAN server on 127.0.0.1 at a free port, over a database of its own.
class FeedCouchTest : public testing::DatabaseServiceTest, protected FeedClockTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the server below is built on its database service.
        DatabaseServiceTest::SetUp();
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        // Port 0 lets the system choose a free port. The real number is known only after the
        // start, so the connection, whose URL contains it, is built afterwards.
        ASSERT_TRUE(server->start(false));
        connection = std::make_unique<DadudService>(DadudService::Options{
            .preferences = &prefs, .secrets = &secrets, .localUrl = "http://127.0.0.1:" + std::to_string(server->port())});
        const auto [user, password] = server->localCredential();
        ASSERT_TRUE(connection->connectLocal(user, password));
        core = std::make_unique<DataRepositoryCore>(
            DataRepositoryCore::Options{.connection = connection.get(), .database = service.get()});
        feed = std::make_unique<DataRepositoryFeed>(*core, channels);
        counterWatch = feed->refreshCounter().listen([this](const int& v) { seenCounter.push_back(v); });
    }
    void TearDown() override {
        // The feed goes first, while the server and the core it talks to still exist. The drain
        // then runs what was posted meanwhile, before the database fixture is torn down.
        feed.reset();
        server.reset();
        mainLoop->drain();
        DatabaseServiceTest::TearDown();
    }
    // A poll waiting at the server means that the loop has finished with the previous answer and
    // its checks, so the tests use it as their point of rest.
    void awaitPoll() { ASSERT_TRUE(feedEventually([&] { return server->waitingPolls() == 1; })); }
    static clients::Client client(const std::string& id, const std::string& nom) {
        clients::Client c;
        c.id = id;
        c.code = "CLI000001";
        c.nom = nom;
        return c;
    }

    InMemorySecureKeyStore secrets;
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<DadudService> connection;
    std::unique_ptr<DataRepositoryCore> core;
    DataRepositoryChannels channels;
    std::unique_ptr<DataRepositoryFeed> feed;
    Subscription counterWatch;
    std::vector<int> seenCounter;
};

TEST_F(FeedCouchTest, AClientFollowsAChangeFromTheServersDatabase) {
    core->remember("clients.json", R"({"clients":[]})");
    std::vector<std::vector<clients::Client>> published;
    auto s = channels.clients.listen([&](const auto& list) { published.push_back(list); });
    feed->start();
    // The write must find the poll already waiting, so that the change reaches the feed as the
    // answer to it.
    awaitPoll();

    service->addClientModel(client("cli-1", "Awa Diop"));
    mainLoop->drain();
    clock->advance(500ms);  // the server announces after its quiet period
    ASSERT_TRUE(feedEventually([&] { return feed->lastSeq() == server->lastSeq(); }));
    // The sequence moves before the checks have run, so equal numbers are not enough. The next
    // waiting poll shows that the checks are over and the list has been posted.
    awaitPoll();
    mainLoop->drain();
    ASSERT_FALSE(published.empty());
    ASSERT_EQ(published.back().size(), 1u);
    EXPECT_EQ(published.back()[0].nom, "Awa Diop");
    ASSERT_TRUE(core->cachedBody("clients.json"));
    EXPECT_NE(core->cachedBody("clients.json")->find("Awa Diop"), std::string::npos);
    EXPECT_TRUE(feed->isLanOnline());
    clock->advance(800ms);
    mainLoop->drain();
    EXPECT_EQ(seenCounter, std::vector<int>{1});
}

TEST_F(FeedCouchTest, OnTheServerMachineANamedDocumentLeavesTheCacheWithoutChecks) {
    feed->setupIsarWatchers();
    ASSERT_TRUE(feed->watchesLocalDatabase());
    core->remember("factures.json", R"({"factures":[]})");
    core->remember("clients.json", R"({"clients":"stale"})");
    feed->start();
    awaitPoll();
    server->notifyChange("col:factures.json", true);
    ASSERT_TRUE(feedEventually([&] { return !core->cachedBody("factures.json"); }));
    awaitPoll();
    EXPECT_EQ(feed->lastSeq(), server->lastSeq());
    // An ordinary client would have read this critical document again after the answer and
    // replaced the stale body.
    EXPECT_EQ(core->cachedBody("clients.json"), R"({"clients":"stale"})") << "no check ran";
    clock->advance(1s);
    mainLoop->drain();
    EXPECT_TRUE(seenCounter.empty());

    // Its local watchers refresh instead: a burst of writes gives one increment.
    for (int i = 0; i < 20; ++i) service->addClientModel(client("cli-" + std::to_string(i), "Client"));
    mainLoop->drain();
    EXPECT_FALSE(core->cachedBody("clients.json")) << "a local change clears the cache";
    clock->advance(800ms);
    mainLoop->drain();
    EXPECT_EQ(seenCounter, std::vector<int>{1});
    awaitPoll();
}

// The watchers follow the machine's mode: its database closed (it joined a
// server), the feed is a client's; opened again, the watchers are back on it.
TEST_F(FeedCouchTest, TheLocalWatchersGoWithTheDatabaseAndComeBackWithIt) {
    feed->setupIsarWatchers();
    ASSERT_TRUE(feed->watchesLocalDatabase());
    core->remember("clients.json", R"({"clients":[]})");
    service->switchToClientMode();
    // The call itself brings the watchers in line with the machine's mode before it answers. The
    // feed's loop is not running in this test, so the cache is looked at only after this call.
    EXPECT_FALSE(feed->watchesLocalDatabase()) << "a client watches no database of its own";
    EXPECT_FALSE(core->cachedBody("clients.json")) << "what the server machine held goes";

    service->initialize(true, false);
    // Asking before the write matters: this call puts the watchers on the newly opened database,
    // and they report only what changes after that.
    EXPECT_TRUE(feed->watchesLocalDatabase());
    service->addClientModel(client("cli-1", "Awa Diop"));
    mainLoop->drain();
    clock->advance(800ms);
    mainLoop->drain();
    EXPECT_EQ(seenCounter, std::vector<int>{1}) << "the watchers of the database opened again refresh";
}

TEST_F(FeedCouchTest, OnTheServerMachineStockRowsWarehousesAndLocationsRefreshTheScreens) {
    feed->setupIsarWatchers();
    // What a client's delivery or transfer leaves in the server's file.
    service->updateStockForEmplacement("a1", "E1", 3);
    // Draining first delivers the change to the watchers, so that the debounce is running before
    // the clock moves through its 800 ms.
    mainLoop->drain();
    clock->advance(800ms);
    mainLoop->drain();
    EXPECT_EQ(seenCounter, std::vector<int>{1});
    stocks::Entrepot e;
    e.id = "W9";
    e.nom = "Dépôt";
    e.code = "W9";
    // The warehouse and its default location are two records written together. Both fall within
    // one debounce, so the counter goes from 1 to 2 and not to 3.
    service->addEntrepot(e);  // with its default location
    mainLoop->drain();
    clock->advance(800ms);
    mainLoop->drain();
    EXPECT_EQ(seenCounter, (std::vector<int>{1, 2}));
}

TEST_F(FeedCouchTest, OnTheServerMachineAccountsAndFiscalYearsRefreshTheScreens) {
    // The feed is not started, so the increments below can come only from the local watchers.
    feed->setupIsarWatchers();
    service->addCompte({.id = "compte_467000", .numero = "467000", .libelle = "Débiteurs divers"});
    mainLoop->drain();
    clock->advance(800ms);
    mainLoop->drain();
    EXPECT_EQ(seenCounter, std::vector<int>{1});
    service->addExercice({.id = "exerc_2027", .libelle = "Exercice 2027"});
    mainLoop->drain();
    clock->advance(800ms);
    mainLoop->drain();
    EXPECT_EQ(seenCounter, (std::vector<int>{1, 2}));
}

TEST_F(FeedCouchTest, PausedWatchersGiveOneRefreshOnResumeAndNoneWithoutEvents) {
    feed->setupIsarWatchers();
    feed->pauseIsarWatcherNotifications();
    feed->resumeIsarWatcherNotifications();
    // Longer than the debounce, so a resume that refreshed without a held change would be seen
    // here.
    clock->advance(1s);
    mainLoop->drain();
    EXPECT_TRUE(seenCounter.empty());

    feed->pauseIsarWatcherNotifications();
    for (int i = 0; i < 3; ++i) service->addClientModel(client("cli-" + std::to_string(i), "Client"));
    // Delivers the three changes while the watchers are still paused; left in the queue, they
    // would arrive after the resume and the test would prove nothing about holding them.
    mainLoop->drain();
    clock->advance(1s);
    mainLoop->drain();
    EXPECT_TRUE(seenCounter.empty()) << "held while paused";
    feed->resumeIsarWatcherNotifications();
    // The debounce counts from the resume and not from the writes, which are already 1 s old. The
    // three held changes are remembered as one pending refresh.
    clock->advance(800ms);
    mainLoop->drain();
    EXPECT_EQ(seenCounter, std::vector<int>{1});
}

}  // namespace
}  // namespace tavrin
