#include "core/repository/data_repository_feed.h"

#include "core/repository/data_repository.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <utility>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/stable_hash.h"
#include "platform/clock.h"
#include "platform/log.h"

namespace tavrin {

namespace {

const std::string kFeedDocPrefix = "/tavrin_erp/col:";
const std::string kFeedChangesPath = "/tavrin_erp/_changes?feed=longpoll&since=";
const std::string kProbePath = "/";

Duration feedDuration(std::chrono::milliseconds ms) { return std::chrono::duration_cast<Duration>(ms); }

// A feed answer that is not what the loop can follow.
class FeedAnswerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Keeps one record per id, the later one's value at the earlier one's
// place; records without an id are then left out. A list without repeated
// ids is kept as it came.
template <class T>
std::vector<T> feedWithoutDuplicates(std::vector<T> list) {
    std::unordered_map<std::string, std::size_t> place;  // id -> index in the kept list
    std::vector<std::size_t> kept;                        // for each kept place, the record that fills it
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (list[i].id.empty()) continue;
        const auto [it, inserted] = place.try_emplace(list[i].id, kept.size());
        if (inserted)
            kept.push_back(i);
        else
            kept[it->second] = i;
    }
    if (kept.size() == list.size()) return list;
    std::vector<T> unique;
    unique.reserve(kept.size());
    for (std::size_t i : kept) unique.push_back(std::move(list[i]));
    return unique;
}

}  // namespace

template <class T>
DataRepositoryFeed::CollectionCheck DataRepositoryFeed::withList(std::string file, std::string key,
                                                                 ListChannel<T>& channel) {
    CollectionCheck check;
    check.file = std::move(file);
    check.publish = [key = std::move(key), &channel](const Json& doc) {
        std::vector<T> list;
        const auto it = doc.find(key);
        if (it != doc.end() && !it->is_null()) {
            if (!it->is_array()) throw FeedAnswerError("liste attendue sous " + key);
            list.reserve(it->size());
            for (const Json& element : *it) {
                if (!element.is_object()) throw FeedAnswerError("élément non objet sous " + key);
                list.push_back(T::fromJson(element));
            }
        }
        if (!list.empty()) list = feedWithoutDuplicates(std::move(list));
        channel.publish(std::move(list));
    };
    return check;
}

DataRepositoryFeed& DataRepositoryFeed::instance() {
    // The clock and the repository are made first so that they outlive the feed's workers.
    Clock::instance();
    // One set of channels: the checks publish where the typed writes do.
    static DataRepositoryFeed feed{DataRepositoryCore::instance(), DataRepository::instance().channels()};
    static std::once_flag wired;
    std::call_once(wired, [] { feed.setOnServerAnswersAgain([] { DataRepository::instance().resendPendingAuditLogs(); }); });
    feed.start();
    return feed;
}

DataRepositoryFeed::DataRepositoryFeed(DataRepositoryCore& core, DataRepositoryChannels& channels)
    : DataRepositoryFeed(core, channels, Options{}) {}

DataRepositoryFeed::DataRepositoryFeed(DataRepositoryCore& core, DataRepositoryChannels& c, Options options)
    : core_(core), options_(options) {
    critical_ = {
        withList("familles.json", "familles", c.familles),
        withList("categories.json", "categories", c.categories),
        withList("articles.json", "articles", c.articles),
        withList("contacts.json", "contacts", c.contacts),
        withList("ventes.json", "ventes", c.ventes),
        withList("clients.json", "clients", c.clients),
        withList("fournisseurs.json", "fournisseurs", c.fournisseurs),
    };
    for (const char* file : {"entrepots.json", "emplacements.json", "stock_emplacements.json", "mouvements_stock.json",
                             "bons_stock.json", "expressions_besoin.json", "sessions_caisse.json", "commandes.json",
                             "factures.json", "reglements.json", "operations_tresorerie.json"})
        critical_.push_back(simple(file));

    secondary_ = {
        withList("groupes_clients.json", "groupes", c.groupes),
        withList("champs_personnalises.json", "champs", c.champsPersonnalises),
        withList("journaux.json", "journaux", c.journaux),
        withList("ecritures.json", "ecritures", c.ecritures),
    };
    for (const char* file :
         {"avoirs.json",        "echeances.json",        "devis.json",
          "devis_facturation.json", "leads.json",        "tickets.json",
          "activites.json",     "prospects.json",        "messages.json",
          "campagnes.json",     "personnels.json",       "postes.json",
          "departments.json",   "conges.json",           "fiches_paie.json",
          "competences.json",   "pointages.json",        "comptes_tresorerie.json",
          "variantes.json",     "article_variantes.json", "promotions.json",
          "article_groupes_prix.json", "groupes_prix.json", "article_entrepots.json",
          "comptes.json",       "exercices.json",        "users.json",
          "permission_groups.json", "notifications.json", "tiers_payants.json",
          "categories_fournisseur.json", "tables_salle.json", "conditions_paiement.json",
          "taxes.json",         "personnel_competences.json"})
        secondary_.push_back(simple(file));
}

DataRepositoryFeed::~DataRepositoryFeed() { stop(); }

void DataRepositoryFeed::start() {
    {
        std::lock_guard lock(sync_->mutex);
        if (started_ || sync_->stopping) return;
        started_ = true;
    }
    phase_ = Phase::waitingForConnection;
    // Joining a server, or another one, ends the wait or the long poll at
    // once: the loop then follows the connection it finds.
    serverUrlSubscription_ = core_.connection().serverUrlNotifier().listen([this](const std::string& url) {
        std::lock_guard lock(sync_->mutex);
        if (sync_->stopping || url == sync_->followedUrl) return;
        if (inFlight_) inFlight_->abort();
        ++sync_->ticks;
        sync_->wake.notify_all();
    });
    // Whatever the feed reads, publishes and starts is the machine's own
    // doing: none of it keeps the session of the user signed in here alive.
    loopThread_ = std::thread([this] {
        const LanBackgroundScope own;
        loop();
    });
    secondaryThread_ = std::thread([this] {
        const LanBackgroundScope own;
        secondaryWorker();
    });
    std::weak_ptr<Sync> weak = sync_;
    secondaryTimer_ = Clock::instance().startTimer(feedDuration(options_.secondaryPeriod), true, [weak] {
        auto sync = weak.lock();
        if (!sync) return;
        std::lock_guard lock(sync->mutex);
        sync->secondaryRequested = true;
        sync->wake.notify_all();
    });
}

void DataRepositoryFeed::setOnServerAnswersAgain(std::function<void()> fn) {
    std::lock_guard lock(answersAgainMutex_);
    onServerAnswersAgain_ = std::move(fn);
}

void DataRepositoryFeed::setOnline(bool online) {
    lanOnline_.set(online);
    if (!online) {
        answering_ = false;
        return;
    }
    if (answering_.exchange(true)) return;
    // The server answers after the loop started or after it was lost: what
    // waited for it goes now, on a thread of its own so that the feed keeps
    // following meanwhile.
    std::function<void()> fn;
    {
        std::lock_guard lock(answersAgainMutex_);
        fn = onServerAnswersAgain_;
    }
    if (fn)
        answersAgainThreads_.start([fn = std::move(fn)] {
            const LanBackgroundScope own;
            fn();
        });
}

void DataRepositoryFeed::stop() {
    {
        std::lock_guard lock(sync_->mutex);
        sync_->stopping = true;
        if (inFlight_) inFlight_->abort();
        sync_->wake.notify_all();
    }
    serverUrlSubscription_.reset();
    secondaryTimer_.reset();
    if (loopThread_.joinable()) loopThread_.join();
    if (secondaryThread_.joinable()) secondaryThread_.join();
    answersAgainThreads_.waitAll();
    {
        std::lock_guard lock(refreshMutex_);
        refreshTimer_.reset();
    }
    phase_ = Phase::stopped;
}

void DataRepositoryFeed::loop() {
    try {
        // The wait before the next poll after a failure; back to the first
        // retry once the server answers.
        std::chrono::milliseconds retry = options_.retryDelay;
        // Whether the last poll failed: the server is then probed before the next.
        bool lost = false;
        for (;;) {
            {
                std::lock_guard lock(sync_->mutex);
                if (sync_->stopping) return;
            }
            const auto endpoint = core_.connection().endpoint();
            {
                std::lock_guard lock(sync_->mutex);
                sync_->followedUrl = endpoint ? endpoint->baseUrl : std::string{};
            }
            if (!endpoint) {
                retry = options_.retryDelay;
                waitOnClock(options_.notConnectedDelay, Phase::waitingForConnection);
                continue;
            }
            followServer(*endpoint);
            if (lost) {
                // A short request tells whether the server answers again: the
                // long poll could wait for a change before it says so.
                if (!probe(*endpoint)) {
                    waitOnClock(retry, Phase::waitingToRetry);
                    retry = std::min(retry * 2, std::max(options_.retryDelay, options_.retryDelayMax));
                    continue;
                }
                lost = false;
                // What changed there meanwhile was announced to nobody: the
                // checks read the documents again (a copy stays until then),
                // then the screens that failed or were emptied reload.
                if (!watchesLocalDatabase()) {
                    phase_ = Phase::checking;
                    runChecks(critical_);
                    runChecks(secondary_);
                }
                notifyRefresh();
            }
            if (pass(*endpoint)) {
                retry = options_.retryDelay;
                continue;
            }
            lost = true;
            waitOnClock(retry, Phase::waitingToRetry);
            retry = std::min(retry * 2, std::max(options_.retryDelay, options_.retryDelayMax));
        }
    } catch (const std::exception& e) {
        // Only a clock that can no longer start timers gets here (the
        // application is ending): without it the loop cannot wait.
        log::warning(std::string("Flux de modifications arrêté: ") + e.what());
        phase_ = Phase::stopped;
    }
}

bool DataRepositoryFeed::probe(const LanEndpoint& endpoint) {
    phase_ = Phase::probing;
    try {
        // Any status below 500 is a server that answers (a 404 too).
        const LanResponse response = clockedGet(endpoint, kProbePath, options_.checkTimeout);
        return response.status > 0 && response.status < 500;
    } catch (const std::exception&) {
        setOnline(false);
        return false;
    }
}

bool DataRepositoryFeed::pass(const LanEndpoint& endpoint) {
    phase_ = Phase::polling;
    try {
        const LanResponse response =
            clockedGet(endpoint, kFeedChangesPath + std::to_string(lastSeq_.load()), options_.pollTimeout);
        // The machine joined another server meanwhile: this answer numbers
        // the changes of the one it left.
        const auto now = core_.connection().endpoint();
        if (!now || now->baseUrl != endpoint.baseUrl) return true;
        // The session ended: the connection signs its user out (the
        // answer told it); the server answers, and the next poll goes at
        // once without the session.
        if (lanSaysSessionEnded(response.status, response.body)) {
            setOnline(true);
            return true;
        }
        if (response.status != 200) {
            // Removed from the server: said at once, not at the next sale.
            if (DadudService::saysRemoved(response.status, response.body)) core_.connection().noteRemovedFromServer();
            setOnline(false);
            return false;
        }
        setOnline(true);
        handleAnswer(response.body);
        return true;
    } catch (const std::exception& e) {
        {
            std::lock_guard lock(sync_->mutex);
            if (sync_->stopping) return true;
        }
        if (const auto now = core_.connection().endpoint(); !now || now->baseUrl != endpoint.baseUrl) return true;
        log::warning(std::string("Flux de modifications du serveur LAN interrompu: ") + e.what());
        setOnline(false);
        return false;
    }
}

void DataRepositoryFeed::handleAnswer(const std::string& body) {
    const Json answer = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (answer.is_discarded() || !answer.is_object()) throw FeedAnswerError("réponse illisible");
    if (const auto seq = answer.find("last_seq"); seq != answer.end() && !seq->is_null()) {
        if (!seq->is_number_integer()) throw FeedAnswerError("\"last_seq\" non entier");
        lastSeq_ = seq->get<std::int64_t>();
    }
    const auto results = answer.find("results");
    if (results == answer.end() || results->is_null()) return;
    if (!results->is_array()) throw FeedAnswerError("\"results\" non liste");
    if (results->empty()) return;

    std::set<std::string> named;
    for (const Json& result : *results) {
        if (!result.is_object()) throw FeedAnswerError("résultat non objet");
        const auto id = result.find("id");
        if (id == result.end() || !id->is_string()) continue;
        const std::string& text = id->get_ref<const std::string&>();
        if (text.starts_with("col:")) named.insert(text.substr(4));
    }
    // On the server machine a write through its document API changed the
    // named documents there: they leave the cache, and the local watchers
    // refresh the screens.
    if (watchesLocalDatabase()) {
        for (const auto& file : named) core_.forget(file);
        return;
    }

    // A named document that a check reads keeps its copy until the check
    // brings the server's: after a restart of the server every document is
    // named, and a till that dropped them all would have nothing to show
    // if the server went away again before it read them. The secondary
    // documents named are checked now rather than at the next minute.
    phase_ = Phase::checking;
    std::vector<const CollectionCheck*> checks;
    for (const auto& c : critical_) checks.push_back(&c);
    for (const auto& c : secondary_)
        if (named.count(c.file)) checks.push_back(&c);
    const std::vector<bool> read = runChecks(checks);
    for (std::size_t i = 0; i < checks.size(); ++i)
        if (read[i]) named.erase(checks[i]->file);
    // What no check read again is read afresh when next asked for.
    for (const auto& file : named) core_.forget(file);
    notifyRefresh();
}

void DataRepositoryFeed::followServer(const LanEndpoint& endpoint) {
    if (endpoint.baseUrl == seqUrl_) return;
    seqUrl_ = endpoint.baseUrl;
    // Each server numbers its changes from its own start: the last number
    // read from another would hide this one's changes until it passed it.
    // Its documents are published afresh, even those equal to the last ones.
    lastSeq_ = 0;
    std::lock_guard lock(hashesMutex_);
    collectionHashes_.clear();
}

void DataRepositoryFeed::waitOnClock(std::chrono::milliseconds delay, Phase phase) {
    std::unique_lock lock(sync_->mutex);
    if (sync_->stopping) return;
    const std::uint64_t before = sync_->ticks;
    std::weak_ptr<Sync> weak = sync_;
    lock.unlock();
    Subscription timer = Clock::instance().startTimer(feedDuration(delay), false, [weak] {
        auto sync = weak.lock();
        if (!sync) return;
        std::lock_guard lock(sync->mutex);
        ++sync->ticks;
        sync->wake.notify_all();
    });
    // Told only once the timer runs, so that whoever moves the clock on seeing it moves this wait too.
    phase_ = phase;
    lock.lock();
    sync_->wake.wait(lock, [&] { return sync_->stopping || sync_->ticks != before; });
}

LanResponse DataRepositoryFeed::clockedGet(const LanEndpoint& endpoint, const std::string& path,
                                           std::chrono::milliseconds timeout) {
    auto abort = std::make_shared<LanRequestAbort>();
    {
        std::lock_guard lock(sync_->mutex);
        if (sync_->stopping) throw LanConnectionError("Arrêt en cours");
        // Only the loop's own requests are ended by stop; checks end by their time-out.
        if (path.starts_with(kFeedChangesPath) || path == kProbePath) inFlight_ = abort;
    }
    Subscription timer =
        Clock::instance().startTimer(feedDuration(timeout), false, [abort] { abort->abort(); });
    struct Release {
        DataRepositoryFeed* feed;
        const std::shared_ptr<LanRequestAbort>& abort;
        ~Release() {
            std::lock_guard lock(feed->sync_->mutex);
            if (feed->inFlight_ == abort) feed->inFlight_.reset();
        }
    } release{this, abort};
    // The feed reads of its own accord: none of it is a use of the session
    // of the user signed in here.
    LanEndpoint own = endpoint;
    own.background = true;
    // The socket's own time-out only backs up the clock's.
    return lanRequest(own, "GET", path, {}, timeout, abort.get());
}

void DataRepositoryFeed::checkCriticalCollections() { runChecks(critical_); }

void DataRepositoryFeed::checkSecondaryCollections() { runChecks(secondary_); }

void DataRepositoryFeed::runChecks(const std::vector<CollectionCheck>& checks) {
    std::vector<const CollectionCheck*> all;
    for (const auto& c : checks) all.push_back(&c);
    runChecks(all);
}

std::vector<bool> DataRepositoryFeed::runChecks(const std::vector<const CollectionCheck*>& checks) {
    // One flag per check, each written by the one thread that ran it.
    std::unique_ptr<bool[]> ok(new bool[checks.size()]());
    const auto endpoint = core_.connection().endpoint();
    if (!endpoint) return std::vector<bool>(checks.size(), false);
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        const LanBackgroundScope own;
        for (std::size_t i; (i = next++) < checks.size();) ok[i] = runCheck(*checks[i], *endpoint);
    };
    const std::size_t helpers =
        std::min<std::size_t>(checks.size(), static_cast<std::size_t>(std::max(1, options_.checkThreads))) - 1;
    std::vector<std::thread> pool;
    pool.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    return std::vector<bool>(ok.get(), ok.get() + checks.size());
}

bool DataRepositoryFeed::runCheck(const CollectionCheck& check, const LanEndpoint& endpoint) {
    try {
        const LanResponse response = clockedGet(endpoint, kFeedDocPrefix + check.file, options_.checkTimeout);
        if (response.status != 200) {
            if (DadudService::saysRemoved(response.status, response.body)) {
                core_.connection().noteRemovedFromServer();
                setOnline(false);
            }
            return false;
        }
        setOnline(true);
        const std::uint64_t hash = stableHash64(response.body);
        {
            std::lock_guard lock(hashesMutex_);
            const auto it = collectionHashes_.find(check.file);
            if (it != collectionHashes_.end() && it->second == hash) {
                // Unchanged: nothing to publish, but a copy dropped meanwhile
                // is held again, so that it is there when the server is not.
                core_.rememberIfMissing(check.file, response.body);
                return true;
            }
            collectionHashes_[check.file] = hash;
        }
        core_.remember(check.file, response.body);
        if (check.publish) {
            // The hash and body stay stored even when this fails, so the same
            // body is not decoded again at every check.
            const Json doc = Json::parse(response.body, nullptr, /*allow_exceptions=*/false);
            if (doc.is_discarded() || !doc.is_object()) throw FeedAnswerError("document illisible");
            check.publish(doc);
        }
        notifyRefresh();
        return true;
    } catch (const FeedAnswerError& e) {
        // The server answered: its body is held, only its records could not be read.
        log::warning("Vérification de " + check.file + " impossible: " + e.what());
        setOnline(false);
        return true;
    } catch (const std::exception& e) {
        log::warning("Vérification de " + check.file + " impossible: " + e.what());
        setOnline(false);
        return false;
    }
}

void DataRepositoryFeed::secondaryWorker() {
    for (;;) {
        {
            std::unique_lock lock(sync_->mutex);
            sync_->wake.wait(lock, [&] { return sync_->stopping || sync_->secondaryRequested; });
            if (sync_->stopping) return;
            sync_->secondaryRequested = false;
        }
        if (core_.isConnected() && !watchesLocalDatabase()) checkSecondaryCollections();
    }
}

void DataRepositoryFeed::notifyRefresh() {
    std::lock_guard lock(refreshMutex_);
    refreshTimer_ = Clock::instance().startTimer(feedDuration(options_.refreshDebounce), false, [this] {
        // The screens reload by themselves on it.
        const LanBackgroundScope own;
        refreshCounter_.set(refreshCounter_.value() + 1);
    });
}

bool DataRepositoryFeed::watchesLocalDatabase() {
    // One caller at a time changes the watchers; the watchers' own calls
    // take watchersMutex_ only, so that mutex is never held while they are
    // made or cancelled.
    std::lock_guard mode(modeMutex_);
    IsarDatabaseService* db = nullptr;
    std::shared_ptr<store::Store> open;
    std::shared_ptr<store::Store> watched;
    {
        std::lock_guard lock(watchersMutex_);
        if (!watchesWhenOpen_) return false;
        watched = watchedStore_.lock();
    }
    db = core_.openDatabase();
    if (db) open = db->database();
    if (open && open == watched) return true;

    // The machine's mode changed since the watchers were made: its database
    // closed (it joined a server) or another one opened (it serves again).
    // What the cache and the hashes hold came from the other mode.
    std::vector<Subscription> dropped;
    {
        std::lock_guard lock(watchersMutex_);
        dropped.swap(watcherSubscriptions_);
        watchedStore_.reset();
    }
    const bool switched = !dropped.empty();
    dropped.clear();
    if (switched) clearCaches();
    if (!open) return false;
    std::vector<Subscription> made = makeWatchers(*db);
    std::lock_guard lock(watchersMutex_);
    for (auto& s : made) watcherSubscriptions_.push_back(std::move(s));
    watchedStore_ = open;
    return true;
}

void DataRepositoryFeed::clearCaches() {
    {
        std::lock_guard lock(hashesMutex_);
        collectionHashes_.clear();
    }
    core_.clearCache();
}

void DataRepositoryFeed::watcherNotify() {
    {
        std::lock_guard lock(watchersMutex_);
        if (watcherNotificationsPaused_) {
            watcherChangePending_ = true;
            return;
        }
    }
    notifyRefresh();
}

void DataRepositoryFeed::setupIsarWatchers() {
    {
        std::lock_guard lock(watchersMutex_);
        watchesWhenOpen_ = true;
    }
    watchesLocalDatabase();
}

std::vector<Subscription> DataRepositoryFeed::makeWatchers(IsarDatabaseService& database) {
    IsarDatabaseService* db = &database;
    auto clearThenNotify = [this] {
        clearCaches();
        watcherNotify();
    };
    std::vector<Subscription> subscriptions;
    subscriptions.push_back(db->watchFamilles(clearThenNotify));
    subscriptions.push_back(db->watchCategories(clearThenNotify));
    subscriptions.push_back(db->watchArticles(clearThenNotify));
    subscriptions.push_back(db->watchContacts(clearThenNotify));
    subscriptions.push_back(db->watchClients(clearThenNotify));
    subscriptions.push_back(db->watchFournisseurs(clearThenNotify));
    subscriptions.push_back(db->watchJournaux(clearThenNotify));
    subscriptions.push_back(db->watchEcritures(clearThenNotify));
    subscriptions.push_back(db->watchComptes(clearThenNotify));
    subscriptions.push_back(db->watchExercices(clearThenNotify));
    subscriptions.push_back(db->watchGroupes(clearThenNotify));
    subscriptions.push_back(db->watchChampsPersonnalises(clearThenNotify));
    // Sales are read from the local database here, never from the cache.
    subscriptions.push_back(db->watchVentes([this] { watcherNotify(); }));
    // Payment transactions too: the payment page reloads on the poller's and the sync's writes.
    subscriptions.push_back(db->watchTpeTransactions([this] { watcherNotify(); }));
    // The server's own stock screens reload on a client's warehouse,
    // location or stock row change.
    subscriptions.push_back(db->watchEntrepots(clearThenNotify));
    subscriptions.push_back(db->watchEmplacements(clearThenNotify));
    subscriptions.push_back(db->watchStocksEmplacement(clearThenNotify));
    // Staff, leave and organisation screens follow a client's staff writes.
    subscriptions.push_back(db->watchPersonnels(clearThenNotify));
    subscriptions.push_back(db->watchConges(clearThenNotify));
    subscriptions.push_back(db->watchDepartments(clearThenNotify));
    subscriptions.push_back(db->watchPostes(clearThenNotify));
    subscriptions.push_back(db->watchCompetences(clearThenNotify));
    subscriptions.push_back(db->watchPersonnelCompetences(clearThenNotify));
    subscriptions.push_back(db->watchPointages(clearThenNotify));
    subscriptions.push_back(db->watchFichesPaie(clearThenNotify));
    // The server's treasury and invoice screens follow a client's payment.
    subscriptions.push_back(db->watchComptesTresorerie(clearThenNotify));
    subscriptions.push_back(db->watchOperationsTresorerie(clearThenNotify));
    subscriptions.push_back(db->watchFactures(clearThenNotify));
    subscriptions.push_back(db->watchReglements(clearThenNotify));
    return subscriptions;
}

void DataRepositoryFeed::pauseIsarWatcherNotifications() {
    std::lock_guard lock(watchersMutex_);
    watcherNotificationsPaused_ = true;
    watcherChangePending_ = false;
}

void DataRepositoryFeed::resumeIsarWatcherNotifications() {
    bool pending;
    {
        std::lock_guard lock(watchersMutex_);
        watcherNotificationsPaused_ = false;
        pending = std::exchange(watcherChangePending_, false);
    }
    if (pending) notifyRefresh();
}

}  // namespace tavrin
