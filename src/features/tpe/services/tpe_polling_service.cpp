/*
 * Timers on the main loop start each check, a worker blocks on the payment service, and the answer
 * is posted back to the main dispatcher, where it is judged. A second trip to the worker stores
 * the status before a final result reaches the presenter. enCours_ stays set from the request
 * until that store is done, so ticks in between are dropped. Work posted back tests vivant_ and
 * generation_ first, to find out whether its poller still exists and still runs the same poll.
 */
#include "features/tpe/services/tpe_polling_service.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/repository/data_repository.h"
#include "features/tpe/services/tpe_transactions_store.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"

namespace tavrin::tpe {

namespace {

// One presenter is shared by the whole process and built on first use, so it can be installed
// before any poller exists.
TpePollingService::Presenter& tpePollPresenter() {
    static TpePollingService::Presenter presenter;
    return presenter;
}

// Stores the new status (and the payment time the answer gives) on the
// stored request; nothing for a request not stored.
void tpePollStore(DataRepositoryVentes& repo, const std::string& id, const std::string& status, const Json& reponse) {
    // A missing or non-text paid_at leaves the time empty; the status is stored all the same.
    std::optional<DateTime> paidAt;
    if (const auto p = reponse.find("paid_at"); p != reponse.end() && p->is_string())
        paidAt = DateTime::tryParse(p->get<std::string>());
    enregistrerStatutTpe(repo, id, status, paidAt);
}

}  // namespace

TpePollingService& TpePollingService::instance() {
    static TpePollingService* service = new TpePollingService();  // kept until the process ends
    return *service;
}

void TpePollingService::setPresenter(Presenter presenter) { tpePollPresenter() = std::move(presenter); }

// Work still waiting for the main thread finds the flag false or gone and returns before it
// touches a member.
TpePollingService::~TpePollingService() { *vivant_ = false; }

// A detached thread is never joined, so the work can outlive the poller: it must run on its own
// copies and leave the members to what it posts to the main thread.
void TpePollingService::lancer(std::function<void()> work) {
    if (worker_) {
        worker_(std::move(work));
    } else {
        std::thread(std::move(work)).detach();
    }
}

// Leaves generation_ and enCours_ alone: the answer of a check in flight still arrives, and
// appliquer() drops it because suivie_ is empty, then clears enCours_.
void TpePollingService::arreter() {
    premier_.reset();
    periodique_.reset();
    suivie_.reset();
}

void TpePollingService::start(const std::string& transactionId, std::int64_t intervalSeconds,
                              const TpeService& service, std::optional<std::string> clientNom, std::string payeur,
                              std::function<void()> onComplete) {
    if (terminees_.contains(transactionId)) return;  // its end was already stored and shown
    arreter();
    // The new number makes answers of the previous poll stale, even for the same id, which is why
    // enCours_ can be cleared here while an old request is still out.
    ++generation_;
    enCours_ = false;
    suivie_ = transactionId;
    clientNom_ = clientNom.value_or("");
    payeur_ = std::move(payeur);
    onComplete_ = std::move(onComplete);
    service_ = service;
    // A shorter interval would hammer the service for nothing.
    const auto interval = std::chrono::seconds(std::max<std::int64_t>(intervalSeconds, 1));
    Clock& clock = Clock::instance();
    // Both timers count from now: with an interval of 15 the checks fall at 3, 15 and 30 s, with 2
    // the tick at 2 s comes first.
    premier_ = clock.startTimer(std::chrono::seconds(3), false, [this, transactionId] { _check(transactionId); });
    periodique_ = clock.startTimer(interval, true, [this, transactionId] { _check(transactionId); });
}

void TpePollingService::_check(const std::string& transactionId) {
    if (suivie_ != transactionId || enCours_ || !service_) return;
    std::optional<TpeService> snapshot;
    try {
        // Address and token are read here, on the main thread, so that the worker never has to ask
        // the key store.
        snapshot = service_->resolved();
    } catch (const std::exception&) {
        return;  // the next tick tries again
    }
    enCours_ = true;
    const std::uint64_t generation = generation_;
    std::weak_ptr<bool> vivant = vivant_;
    lancer([this, vivant, generation, transactionId, service = std::move(*snapshot)] {
        std::optional<Json> reponse;
        try {
            reponse = service.pollTransactionStatus(transactionId);
        } catch (const std::exception&) {
        }
        Dispatcher::main().post([this, vivant, generation, transactionId, reponse = std::move(reponse)] {
            const auto v = vivant.lock();
            if (!v || !*v) return;
            // enCours_ now belongs to the newer poll, so a stale answer must not clear it.
            if (generation != generation_) return;
            if (!reponse) {
                enCours_ = false;
                return;
            }
            appliquer(transactionId, *reponse);
        });
    });
}

void TpePollingService::appliquer(const std::string& transactionId, const Json& reponse) {
    // A late answer for a request no longer followed changes nothing.
    if (suivie_ != transactionId) {
        enCours_ = false;
        return;
    }
    // An answer without a status counts as pending and is stored as such; a status that is not
    // text, such as 42, is dropped without a store.
    std::string status = kStatutPending;
    if (const auto s = reponse.find("status"); s != reponse.end()) {
        if (!s->is_string()) {
            enCours_ = false;
            return;
        }
        status = s->get<std::string>();
    }
    const bool fin = status == kStatutSuccessful || status == kStatutFailed;
    std::optional<TpeResultat> resultat;
    std::function<void()> onComplete;
    if (fin) {
        // Stopping and marking the id come before the store, so neither a tick nor a new start can
        // ask again while it runs.
        arreter();
        terminees_.insert(transactionId);
        resultat = TpeResultat{.succes = status == kStatutSuccessful, .reponse = reponse, .clientNom = clientNom_,
                               .payeur = payeur_};
        onComplete = onComplete_;
    }
    // The worker gets this bare pointer, so the repository must outlive the job.
    DataRepositoryVentes* repo = repository_ ? repository_ : &DataRepository::instance();
    const std::uint64_t generation = generation_;
    std::weak_ptr<bool> vivant = vivant_;
    lancer([this, vivant, generation, repo, transactionId, status, reponse, resultat = std::move(resultat),
            onComplete = std::move(onComplete)]() mutable {
        try {
            tpePollStore(*repo, transactionId, status, reponse);
        } catch (const std::exception&) {
            // A failed store is retried by the next check while the poll runs;
            // a final status that could not be stored comes back with the next list sync.
        }
        Dispatcher::main().post([this, vivant, generation, resultat = std::move(resultat),
                                 onComplete = std::move(onComplete)] {
            const auto v = vivant.lock();
            if (!v || !*v) return;
            // Only the flag depends on the generation: a final result is still shown when another
            // request was started during the store.
            if (generation == generation_) enCours_ = false;
            if (!resultat) return;
            const Presenter& presenter = tpePollPresenter();
            // The presenter gets a callable function even when onComplete is empty. With no
            // presenter, onComplete is not called either.
            if (presenter) presenter(*resultat, onComplete ? onComplete : [] {});
        });
    });
}

}  // namespace tavrin::tpe
