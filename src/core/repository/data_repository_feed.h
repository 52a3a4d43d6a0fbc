#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/repository/data_repository_channels.h"
#include "core/repository/lan_http.h"
#include "core/repository/posted_value_notifier.h"
#include "platform/background_threads.h"
#include "platform/json.h"
#include "platform/subscription.h"

namespace tavrin {

class DataRepositoryCore;
class IsarDatabaseService;
namespace store {
class Store;
}

// Keeps the repository's data current and tells the screens when to reload.
//
// A client machine follows the server's change feed with an endless
// long-poll loop on a worker thread. After a failed poll it probes the server
// with a short request until it answers, then checks every collection again
// and bumps the refresh counter so that what failed meanwhile loads again. Each answer drops the cache entries of
// the documents it names, re-checks the most used collections and, after a
// short debounce, increments the refresh counter. Every 60 s the less used
// collections are checked too. The server machine watches its own local
// database instead (setupIsarWatchers); its loop still follows its own feed,
// so that documents changed through the document API leave the cache, but
// runs no checks. The watchers follow the machine's mode: once its database
// closes (it joined a server) they go and the feed follows the server as a
// client does; once a database opens again they come back on it. A change of
// server starts its sequence again.
//
// Every period (poll time-out, retry and its back-off, check time-out, debounce, the 60 s
// timer) runs on the application clock, so tests drive them. The counter,
// the online flag and the channels notify on the main thread.
class DataRepositoryFeed {
public:
    struct Options {
        std::chrono::milliseconds pollTimeout{35000};
        // While no connection exists the loop only looks again this often.
        std::chrono::milliseconds notConnectedDelay{5000};
        // After a failed poll the next one comes after retryDelay, and each
        // further failure doubles the wait up to retryDelayMax: a till sees
        // its server again within a few seconds of it answering, and a server
        // that stays down gets one attempt per retryDelayMax from each till.
        std::chrono::milliseconds retryDelay{1000};
        std::chrono::milliseconds retryDelayMax{2000};
        std::chrono::milliseconds checkTimeout{2000};
        std::chrono::milliseconds secondaryPeriod{60000};
        std::chrono::milliseconds refreshDebounce{800};
        // Checks of one group run at the same time, this many at once.
        int checkThreads = 6;
    };

    // What the loop is doing, for the status display and for tests that
    // move the clock only once the loop waits on it.
    enum class Phase { stopped, waitingForConnection, probing, polling, checking, waitingToRetry };

    // The process-wide feed of DataRepositoryCore::instance(), started; its
    // timers need the running application (first use after QApplication).
    static DataRepositoryFeed& instance();

    DataRepositoryFeed(DataRepositoryCore& core, DataRepositoryChannels& channels);
    DataRepositoryFeed(DataRepositoryCore& core, DataRepositoryChannels& channels, Options options);
    ~DataRepositoryFeed();
    DataRepositoryFeed(const DataRepositoryFeed&) = delete;
    DataRepositoryFeed& operator=(const DataRepositoryFeed&) = delete;

    // Starts the loop and the 60 s check timer, once.
    void start();
    // Ends the loop and the timer and waits for the workers (window close, tests).
    void stop();

    // Debounced increment of the refresh counter: calls less than the
    // debounce apart give one increment, after the last of them.
    void notifyRefresh();

    // On the server machine, once its database is open: watches the local
    // collections behind the most used documents, now and whenever the
    // machine holds an open database again. Nothing is watched meanwhile.
    void setupIsarWatchers();
    // The cloud pull holds the watchers' notifications while it applies
    // remote records, so that one pull gives at most one refresh.
    void pauseIsarWatcherNotifications();
    void resumeIsarWatcherNotifications();

    // One round of checks, blocking; never raise.
    void checkCriticalCollections();
    void checkSecondaryCollections();

    PostedValueNotifier<int>& refreshCounter() { return refreshCounter_; }
    // True after a feed answer or a check that got status 200, false after one that failed.
    // Runs, on a thread of its own, each time the server answers after the
    // feed started or after it failed to answer (what waited for it, such as
    // journal entries not sent). Waited for by stop.
    void setOnServerAnswersAgain(std::function<void()> fn);
    PostedValueNotifier<bool>& lanOnline() { return lanOnline_; }
    bool isLanOnline() const { return lanOnline_.value(); }
    std::int64_t lastSeq() const { return lastSeq_.load(); }
    // Whether the local watchers refresh the screens: the machine asked for
    // them and its database is open. Follows the machine's mode first.
    bool watchesLocalDatabase();
    Phase phase() const { return phase_.load(); }

private:
    struct CollectionCheck {
        std::string file;
        // Decodes the document and publishes its records; null for a simple check.
        std::function<void(const Json& doc)> publish;
    };
    template <class T>
    static CollectionCheck withList(std::string file, std::string key, ListChannel<T>& channel);
    static CollectionCheck simple(std::string file) { return {std::move(file), nullptr}; }

    void loop();
    // One long-poll request and what follows its answer; false when the loop must wait before the next.
    bool pass(const LanEndpoint& endpoint);
    // After a failed poll: whether the server answers a short request.
    bool probe(const LanEndpoint& endpoint);
    void handleAnswer(const std::string& body);
    // Waits delay on the application clock, or until stop.
    void waitOnClock(std::chrono::milliseconds delay, Phase phase);
    // A GET whose time-out runs on the application clock.
    LanResponse clockedGet(const LanEndpoint& endpoint, const std::string& path, std::chrono::milliseconds timeout);
    void runChecks(const std::vector<CollectionCheck>& checks);
    // For each check, whether the server's body is now held.
    std::vector<bool> runChecks(const std::vector<const CollectionCheck*>& checks);
    bool runCheck(const CollectionCheck& check, const LanEndpoint& endpoint);
    void secondaryWorker();
    void clearCaches();
    void watcherNotify();
    // The watchers over the database open now, made on the first call after
    // it opened; none while it is closed.
    std::vector<Subscription> makeWatchers(IsarDatabaseService& db);
    // Before each poll: a new server's sequence starts at 0.
    void followServer(const LanEndpoint& endpoint);

    DataRepositoryCore& core_;
    Options options_;
    std::vector<CollectionCheck> critical_;
    std::vector<CollectionCheck> secondary_;

    PostedValueNotifier<int> refreshCounter_{0};
    PostedValueNotifier<bool> lanOnline_{false};
    // Sets lanOnline_ and runs onServerAnswersAgain_ when the server answers again.
    void setOnline(bool online);
    std::atomic<bool> answering_{false};
    std::mutex answersAgainMutex_;
    std::function<void()> onServerAnswersAgain_;
    BackgroundThreads answersAgainThreads_;
    std::atomic<std::int64_t> lastSeq_{0};
    std::atomic<Phase> phase_{Phase::stopped};

    // Shared with the clock's callbacks, which may outlive a wait.
    struct Sync {
        std::mutex mutex;
        std::condition_variable wake;
        bool stopping = false;
        bool secondaryRequested = false;
        std::uint64_t ticks = 0;  // bumped by each clock wait that ends
        // The server the loop found at its last turn (empty: none), so that
        // only a join of another one ends its wait or its request.
        std::string followedUrl;
    };
    std::shared_ptr<Sync> sync_ = std::make_shared<Sync>();
    bool started_ = false;
    std::shared_ptr<LanRequestAbort> inFlight_;  // guarded by sync_->mutex
    std::thread loopThread_;
    std::thread secondaryThread_;
    Subscription secondaryTimer_;
    Subscription serverUrlSubscription_;

    std::mutex refreshMutex_;
    Subscription refreshTimer_;

    std::mutex hashesMutex_;
    std::map<std::string, std::uint64_t> collectionHashes_;

    std::mutex modeMutex_;
    mutable std::mutex watchersMutex_;
    std::vector<Subscription> watcherSubscriptions_;
    // Whether this machine watches its database when it holds one, and the
    // database the watchers above were made on.
    bool watchesWhenOpen_ = false;
    std::weak_ptr<store::Store> watchedStore_;
    // The server the sequence number was read from (the loop's own).
    std::string seqUrl_;
    bool watcherNotificationsPaused_ = false;
    bool watcherChangePending_ = false;
};

}  // namespace tavrin
