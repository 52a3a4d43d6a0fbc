#include "features/tpe/services/tpe_polling_service.h"

#include <gtest/gtest.h>

#include <thread>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "recording_data_repository.h"
#include "temp_dir.h"
#include "tpe_api_stand_in.h"

namespace tavrin::testing {
namespace {

using tpe::TpePollingService;
using tpe::TpeResultat;
using tpe::TpeService;

// The presenter here only records: results go to shown and close callbacks to closers, so a test
// decides when the dialog counts as closed.
class TpePollingTest : public ::testing::Test {
protected:
    // The clock and the dispatcher are process-wide, so they must be in place before a test starts
    // the poller, which takes its timers from Clock::instance().
    void SetUp() override {
        Clock::setInstance(clock);
        Dispatcher::setMain(main);
        TpePollingService::setPresenter([this](const TpeResultat& r, std::function<void()> onClose) {
            shown.push_back(r);
            closers.push_back(std::move(onClose));
        });
        poller.setRepository(&repo);
    }
    // The order matters: the poll stops first, then the check in flight finishes while the manual
    // dispatcher and the presenter, which captures this fixture, are still installed.
    void TearDown() override {
        poller.arreter();
        settle();
        TpePollingService::setPresenter(nullptr);
        Dispatcher::setMain(nullptr);
        Clock::setInstance(nullptr);
    }
    // Waits for the check in flight, applying its results as the main loop would.
    void settle() {
        // Gives up after 2000 rounds of at least 2 ms, about 4 s or more. Each round drains before
        // it looks, because an applied answer starts a store that posts once more.
        for (int i = 0; i < 2000; ++i) {
            main->drain();
            if (!poller.checkEnCours() && main->pending() == 0) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ADD_FAILURE() << "check still in flight";
    }
    // Settles once after the whole jump. Ticks inside one jump meet the same check, since enCours_
    // is cleared only when the dispatcher is drained.
    void advance(int seconds) {
        clock->advance(std::chrono::seconds(seconds));
        settle();
    }
    void start(const std::string& id, int interval = 15, std::optional<std::string> client = std::nullopt,
               std::string payeur = "") {
        poller.start(id, interval, service, std::move(client), std::move(payeur), [this] { ++callbacks; });
    }
    // Ids in the order the service received them, so a test sees both how many checks were sent
    // and for which request.
    std::vector<std::string> checkedIds() {
        std::vector<std::string> ids;
        for (const auto& r : api.requests()) ids.push_back(Json::parse(r.body).at("transaction_id"));
        return ids;
    }
    // Rows passed to updateTpeTransaction, oldest first; an empty list means that no status was
    // written.
    std::vector<Json> written() {
        std::vector<Json> out;
        for (const auto& c : repo.calls)
            if (c.operation == "updateTpeTransaction") out.push_back(c.arguments.at(0));
        return out;
    }

    // Members are destroyed in reverse order, so what the service and the poller point to (keys,
    // prefs, repo) must be declared before them.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualDispatcher> main = std::make_shared<ManualDispatcher>();
    TpeApiStandIn api;
    InMemorySecureKeyStore keys;
    TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    TpeService service{{.baseUrl = api.url(), .timeout = std::chrono::seconds(5), .keys = &keys, .preferences = &prefs}};
    RecordingDataRepository repo;
    TpePollingService poller;
    std::vector<TpeResultat> shown;
    std::vector<std::function<void()>> closers;
    int callbacks = 0;
};

// B starts at 1 s with an interval of 10, so its checks fall at 4, 11 and 21 s. The jumps below
// stop at 3, 4, 10, 11 and 21 s.
TEST_F(TpePollingTest, ANewStartReplacesTheFollowedRequestAndKeepsItsOwnRhythm) {
    api.answerJson("/check_transac_tpe", R"({"status":"pending"})");
    start("A");
    advance(1);
    start("B", 10);
    advance(2);  // A's first check was due now
    EXPECT_TRUE(checkedIds().empty());
    advance(1);
    EXPECT_EQ(checkedIds(), (std::vector<std::string>{"B"}));
    advance(6);
    EXPECT_EQ(checkedIds().size(), 1u);
    advance(1);  // one interval after B's start
    EXPECT_EQ(checkedIds().size(), 2u);
    advance(10);
    EXPECT_EQ(checkedIds(), (std::vector<std::string>{"B", "B", "B"}));
    EXPECT_EQ(poller.transactionSuivie(), "B");
}

TEST_F(TpePollingTest, WaitingStatusesAreStoredWhenTheyDifferAndThePollGoesOn) {
    // The stored row is already pending, so the first answer, which counts as pending, has nothing
    // to write.
    repo.tpeTransactions = {{.id = "T", .status = "pending"}};
    api.answerJson("/check_transac_tpe", R"({"amount":5000})");  // no status: waiting
    start("T", 5);
    advance(3);
    EXPECT_EQ(api.requests().size(), 1u);
    EXPECT_TRUE(written().empty());
    // Statuses are compared with their case: "successful" is not the final "SUCCESSFUL", so it is
    // stored like any waiting status and the poll goes on.
    for (const char* status : {"EXPIRED", "successful"}) {
        api.answerJson("/check_transac_tpe", std::string(R"({"status":")") + status + "\"}");
        advance(5);
        ASSERT_FALSE(written().empty());
        EXPECT_EQ(written().back()["status"], status);
    }
    EXPECT_EQ(written().size(), 2u);
    EXPECT_EQ(poller.transactionSuivie(), "T");
    EXPECT_TRUE(shown.empty());
    // A check that fails changes nothing and the next tick tries again.
    api.answer("/check_transac_tpe", {.status = 502, .body = "Bad Gateway", .contentType = "text/plain"});
    advance(5);
    EXPECT_EQ(poller.transactionSuivie(), "T");
    api.answerJson("/check_transac_tpe", R"({"status":42})");
    advance(5);
    EXPECT_EQ(poller.transactionSuivie(), "T");
    // The 502 fails because its body is not a JSON object, the 42 because it is not text; neither
    // reaches the store.
    EXPECT_EQ(written().size(), 2u);
}

// The repository holds no row for X, so nothing is written, yet the end is still announced.
TEST_F(TpePollingTest, FailedForAnUnstoredRequestEndsThePollAndShowsTheResultOnce) {
    api.answerJson("/check_transac_tpe", R"({"status":"FAILED","resolved_at":"2026-02-10T09:15:00Z"})");
    start("X", 2, std::nullopt, "");
    // The 2 s tick comes before the 3 s first check and ends the poll; the next second finds
    // nothing left to run.
    advance(2);
    advance(1);
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(poller.transactionSuivie(), std::nullopt);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_FALSE(shown[0].succes);
    EXPECT_EQ(shown[0].clientNom, "");
    advance(30);
    EXPECT_EQ(api.requests().size(), 1u);
    // A later start for the ended request does nothing.
    start("X", 2);
    advance(10);
    EXPECT_EQ(api.requests().size(), 1u);
    EXPECT_EQ(shown.size(), 1u);
    // Plays the user closing the dialog; the callback of start() runs at this point and not when
    // the result is shown.
    closers[0]();
    EXPECT_EQ(callbacks, 1);
}

TEST_F(TpePollingTest, ASlowServiceHasOneCheckInFlightAndItsFinalAnswerCountsOnce) {
    repo.tpeTransactions = {{.id = "S", .status = "pending"}};
    api.answer("/check_transac_tpe", {.body = R"({"status":"SUCCESSFUL"})", .delay = std::chrono::milliseconds(300)});
    start("S", 1, "Awa", "066");
    // The clock moves without settling, so the check sent at 1 s keeps enCours_ set: the ticks at
    // 2, 3 and 4 s and the first check at 3 s are all dropped.
    clock->advance(std::chrono::seconds(1));
    clock->advance(std::chrono::seconds(1));
    clock->advance(std::chrono::seconds(1));  // the 3 s check and the 3rd tick while the first waits
    clock->advance(std::chrono::seconds(1));
    settle();
    clock->advance(std::chrono::seconds(5));
    settle();
    EXPECT_EQ(api.inFlightMax(), 1);
    EXPECT_EQ(api.requests().size(), 1u);
    EXPECT_EQ(written().size(), 1u);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].succes);
    EXPECT_EQ(shown[0].clientNom, "Awa");
    EXPECT_EQ(shown[0].payeur, "066");
}

// The poll ends as usual, but the callback travels through the presenter, so nobody calls it here.
TEST_F(TpePollingTest, WithoutAPresenterNothingShowsAndTheCallbackIsNotCalled) {
    TpePollingService::setPresenter(nullptr);
    api.answerJson("/check_transac_tpe", R"({"status":"SUCCESSFUL"})");
    start("N");
    advance(3);
    EXPECT_EQ(poller.transactionSuivie(), std::nullopt);
    EXPECT_EQ(callbacks, 0);
}

TEST_F(TpePollingTest, SuccessStoresTheStatusAndPaymentTimeInTheDatabaseFile) {
    RecordingDataRepository forwarded;
    IsarDatabaseService db{{.directory = dir.path(), .preferences = &prefs, .repository = &forwarded,
                            .relaxedDurabilityForTests = true}};
    db.initialize(true, false);
    DataRepositoryCore core{{.database = &db}};
    DataRepositoryChannels channels;
    DataRepository repository{core, channels};
    // The row exists before the poll, with an amount and a payment type that the status write must
    // leave as they are.
    db.updateTpeTransaction({.id = "P", .phoneNumber = "066", .amount = 15000, .typePayment = "MOMO"});
    // This repository is a local and is gone before TearDown; advance() below settles, so no store
    // is still using it by then.
    poller.setRepository(&repository);
    api.answerJson("/check_transac_tpe",
                   R"({"status":"SUCCESSFUL","paid_at":"2026-02-10T09:15:00Z","amount":15000})");
    start("P", 15, "Awa", "066");
    advance(3);
    const auto stored = db.getTpeTransactions();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].status, "SUCCESSFUL");
    ASSERT_TRUE(stored[0].paidAt);
    // Compared as instants, so it makes no difference whether the stored time is local or UTC.
    EXPECT_EQ(stored[0].paidAt->microsecondsSinceEpoch(), DateTime::utc(2026, 2, 10, 9, 15).microsecondsSinceEpoch());
    EXPECT_EQ(stored[0].typePayment, "MOMO");
    EXPECT_EQ(stored[0].amount, 15000);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].reponse["amount"], 15000);
    db.switchToClientMode();
}

}  // namespace
}  // namespace tavrin::testing
