// The change feed: every change of a served collection becomes an event
// with a strictly increasing seq; long-poll requests wait for the next one,
// and a client that comes back late gets what it missed, or, when the kept
// events no longer cover its gap, one event per document so that it drops
// its whole cache.

#include <algorithm>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <functional>

#include "core/database/isar_database_service_native.h"
#include "core/repository/lan_http.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/embedded_couch_server_native_transport.h"
#include "core/services/lan_operations.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/json.h"

namespace tavrin {

namespace {

constexpr auto kCouchFeedWait = std::chrono::seconds(30);
constexpr auto kCouchAnnounceQuiet = std::chrono::milliseconds(500);

std::int64_t couchFeedNowMs() { return Clock::instance().nowMicrosecondsUtc() / 1000; }

// The value of one query parameter of a raw target, none when absent.
std::optional<std::string> couchFeedQueryValue(std::string_view target, std::string_view name) {
    const auto q = target.find('?');
    if (q == std::string_view::npos) return std::nullopt;
    std::string_view query = target.substr(q + 1);
    while (!query.empty()) {
        const auto amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        const auto eq = pair.find('=');
        if (pair.substr(0, eq) == name)
            return std::string(eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1));
        if (amp == std::string_view::npos) break;
        query.remove_prefix(amp + 1);
    }
    return std::nullopt;
}

std::int64_t couchFeedSince(std::string_view target) {
    const auto text = couchFeedQueryValue(target, "since");
    if (!text || text->empty()) return 0;
    std::int64_t value = 0;
    // not typed: a sequence number of the sync protocol
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size()) return 0;
    return value;
}

// Every document a client may hold in its cache, each announced by a full
// answer (a conversation's messages are read fresh and never cached whole).
const std::vector<std::string>& couchFeedAllDocuments() {
    static const std::vector<std::string> documents = {
        "familles.json", "categories.json", "articles.json", "ventes.json", "contacts.json", "clients.json",
        "fournisseurs.json", "journaux.json", "ecritures.json", "entrepots.json", "emplacements.json",
        "users.json", "variantes.json", "commandes.json", "sessions_caisse.json", "groupes_clients.json",
        "champs_personnalises.json", "parametres_generaux.json", "comptes.json", "factures.json", "devis.json",
        "mouvements_stock.json", "stock_emplacements.json", "bons_stock.json", "expressions_besoin.json",
        "messages.json", "chat_conversations.json", "campagnes.json", "tickets.json", "leads.json",
        "activites.json", "prospects.json", "operations_tresorerie.json", "comptes_tresorerie.json",
        "pointages.json", "personnels.json", "postes.json", "departments.json", "conges.json",
        "fiches_paie.json", "competences.json", "personnel_competences.json", "categories_fournisseur.json",
        "article_variantes.json", "article_entrepots.json", "groupes_prix.json", "article_groupes_prix.json",
        "promotions.json", "parametres_modules.json", "notifications.json", "exercices.json", "avoirs.json",
        "reglements.json", "echeances.json", "conditions_paiement.json", "taxes.json",
        "devis_facturation.json", "tiers_payants.json", "permission_groups.json", "tables_salle.json",
        "formules.json", "formule_familles.json", "formule_categories.json", "regles_couverture.json",
        "tpe_transactions.json", "mouvements_compte_client.json",
    };
    return documents;
}

}  // namespace

struct EmbeddedCouchServer::FeedWaiter {
    std::mutex mutex;
    std::condition_variable wake;
    // Under mutex for a waiting thread, under feedMutex_ for a parked poll.
    bool timedOut = false;
    // A parked poll: no thread waits, done takes the answer. Set before the
    // poll is held and taken by whoever removes it from the waiters.
    std::function<void(const LanAnswer&)> done;
    std::int64_t base = 0;
    std::string peer;
    // The machine whose credential asked; kicked: answered early, its
    // session having ended (under mutex for a waiting thread).
    std::string machine;
    bool kicked = false;
    Subscription timer;
};

void EmbeddedCouchServer::releaseHeldLocked(const std::string& peer) {
    if (const auto mine = heldPerPeer_.find(peer); mine != heldPerPeer_.end() && --mine->second == 0)
        heldPerPeer_.erase(mine);
}

std::int64_t EmbeddedCouchServer::takeSeqLocked() {
    lastSeq_ = std::max(couchFeedNowMs(), lastSeq_ + 1);
    return lastSeq_;
}

std::int64_t EmbeddedCouchServer::lastSeq() const {
    std::lock_guard lock(feedMutex_);
    return lastSeq_;
}

void EmbeddedCouchServer::noteFeedReader(const LanRequest& request) {
    if (!request.authorization) return;
    if (*request.authorization == lanAuthorizationHeader(LanCredentialCheck::kLocalUser, credentials_.localPassword()))
        return;
    std::lock_guard lock(readersMutex_);
    feedReaders_[request.peerAddress + "|" + *request.authorization] = std::chrono::steady_clock::now();
}

std::size_t EmbeddedCouchServer::connectedClients() const {
    const auto since = std::chrono::steady_clock::now() - kCouchFeedWait - std::chrono::seconds(10);
    std::lock_guard lock(readersMutex_);
    return static_cast<std::size_t>(std::count_if(feedReaders_.begin(), feedReaders_.end(),
                                                  [&](const auto& r) { return r.second >= since; }));
}

std::size_t EmbeddedCouchServer::waitingPolls() const {
    std::lock_guard lock(feedMutex_);
    return waiters_.size();
}

void EmbeddedCouchServer::resetFeed() {
    std::lock_guard lock(feedMutex_);
    // The watchers were off while stopped: events from before tell nothing
    // of what changed since, so a start opens a new span.
    events_.clear();
    floorSeq_ = takeSeqLocked();
    publishedSeq_ = lastSeq_;
    shuttingDown_ = false;
}

void EmbeddedCouchServer::wakeWaiters() {
    std::vector<std::shared_ptr<FeedWaiter>> waiters;
    std::vector<std::pair<std::shared_ptr<FeedWaiter>, std::size_t>> parked;
    // Held polls nearly always share their base: one answer per base.
    std::vector<std::pair<std::int64_t, LanAnswer>> answers;
    {
        std::lock_guard lock(feedMutex_);
        const std::int64_t published = publishedSeq_;
        for (auto it = waiters_.begin(); it != waiters_.end();) {
            const std::shared_ptr<FeedWaiter> w = *it;
            if (!w->done) {
                waiters.push_back(w);
                ++it;
                continue;
            }
            if (!shuttingDown_ && published <= w->base) {
                ++it;
                continue;
            }
            it = waiters_.erase(it);
            releaseHeldLocked(w->peer);
            auto known = std::find_if(answers.begin(), answers.end(), [&](const auto& x) { return x.first == w->base; });
            if (known == answers.end()) known = answers.emplace(answers.end(), w->base, heldAnswerLocked(w->base));
            parked.emplace_back(w, static_cast<std::size_t>(known - answers.begin()));
        }
    }
    for (const auto& w : waiters) {
        // Taking the waiter's lock orders this wake after its predicate check.
        std::lock_guard lock(w->mutex);
        w->wake.notify_all();
    }
    // Outside the feed's lock: a timer's cancel may wait for the clock, whose
    // callbacks take that lock.
    // Each answer first, its time-out's cancel after: the time-out, firing
    // meanwhile, finds its poll no longer held.
    {
        LanParkedAnswers batch;
        for (auto& [w, answer] : parked) std::exchange(w->done, nullptr)(answers[answer].second);
    }
    for (auto& [w, answer] : parked) w->timer.reset();
}

void EmbeddedCouchServer::wakePollsOf(const std::vector<std::string>& machines) {
    if (machines.empty()) return;
    std::vector<std::shared_ptr<FeedWaiter>> waiting;
    std::vector<std::pair<std::shared_ptr<FeedWaiter>, LanAnswer>> parked;
    {
        std::lock_guard lock(feedMutex_);
        for (auto it = waiters_.begin(); it != waiters_.end();) {
            const std::shared_ptr<FeedWaiter> w = *it;
            if (std::find(machines.begin(), machines.end(), w->machine) == machines.end()) {
                ++it;
                continue;
            }
            if (!w->done) {
                waiting.push_back(w);
                ++it;
                continue;
            }
            it = waiters_.erase(it);
            releaseHeldLocked(w->peer);
            parked.emplace_back(w, heldAnswerLocked(w->base));
        }
    }
    for (const auto& w : waiting) {
        std::lock_guard lock(w->mutex);
        w->kicked = true;
        w->wake.notify_all();
    }
    // As in wakeWaiters: each answer first, its time-out's cancel after.
    for (auto& [w, answer] : parked) std::exchange(w->done, nullptr)(answer);
    for (auto& [w, answer] : parked) w->timer.reset();
}

LanAnswer EmbeddedCouchServer::heldAnswerLocked(std::int64_t base) const {
    LanAnswer a = lanJsonAnswer(200, lastSeq_ == base ? Json{{"results", Json::array()}, {"last_seq", lastSeq_}}
                                                      : feedAnswerLocked(base));
    addCorsHeaders(a);
    return a;
}

bool EmbeddedCouchServer::parkPoll(const LanRequest& request, std::function<void(const LanAnswer&)> done) {
    if (couchFeedQueryValue(request.target, "feed").value_or("normal") != "longpoll") return false;
    // What the account check refuses, the routes answer.
    try {
        // Checked ahead by the transport: known, or left to the routes.
        const auto known =
            request.authorization ? credentials_.known(*request.authorization, request.peerAddress) : std::nullopt;
        if (!known || *known == LanAccess::refused || *known == LanAccess::slowed) return false;
        // A session that ended is refused by the routes, saying why.
        if (request.session && !request.session->empty() && !credentials_.isLiveSession(*request.session))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    noteFeedReader(request);
    const std::int64_t since = couchFeedSince(request.target);
    auto waiter = std::make_shared<FeedWaiter>();
    waiter->peer = request.peerAddress;
    waiter->machine = lanAuthorizationUser(request.authorization);
    {
        std::lock_guard lock(feedMutex_);
        if (shuttingDown_ || (since != 0 && since != lastSeq_)) return false;
        const auto mine = heldPerPeer_.find(request.peerAddress);
        if (waiters_.size() >= options_.limits.heldPolls ||
            (mine != heldPerPeer_.end() && mine->second >= options_.limits.heldPollsPerPeer))
            return false;
        waiter->base = lastSeq_;
        ++heldPerPeer_[request.peerAddress];
    }
    waiter->done = std::move(done);
    // As for a waiting thread, the time-out runs before the poll counts as
    // held; one that fires first is seen below.
    const std::weak_ptr<FeedWaiter> weak = waiter;
    waiter->timer = Clock::instance().startTimer(
        std::chrono::duration_cast<Duration>(kCouchFeedWait), false, [this, weak] {
            const auto w = weak.lock();
            if (!w) return;
            LanAnswer answer;
            {
                std::lock_guard lock(feedMutex_);
                if (waiters_.erase(w) == 0) {
                    w->timedOut = true;
                    return;
                }
                releaseHeldLocked(w->peer);
                answer = heldAnswerLocked(w->base);
            }
            std::exchange(w->done, nullptr)(answer);
        });
    LanAnswer now;
    {
        std::lock_guard lock(feedMutex_);
        if (!waiter->timedOut && !shuttingDown_ && publishedSeq_.load() <= waiter->base) {
            waiters_.insert(waiter);
            return true;
        }
        releaseHeldLocked(waiter->peer);
        now = heldAnswerLocked(waiter->base);
    }
    waiter->timer.reset();
    std::exchange(waiter->done, nullptr)(now);
    return true;
}

namespace couch_detail {
// The documents announced by this thread while a keyed operation runs on it
// (its writes' watchers run here, after its commit); null otherwise.
thread_local std::vector<std::string>* tlsAnnouncedDocuments = nullptr;
}  // namespace couch_detail

void EmbeddedCouchServer::notifyChange(const std::string& id, bool immediate) {
    if (couch_detail::tlsAnnouncedDocuments && id.starts_with("col:"))
        couch_detail::tlsAnnouncedDocuments->push_back(id.substr(4));
    if (immediate) {
        {
            std::lock_guard lock(pendingMutex_);
            pending_.erase(id);
        }
        doNotify(id);
        return;
    }
    std::lock_guard lock(pendingMutex_);
    PendingAnnouncement& entry = pending_[id];
    const std::uint64_t token = nextToken_++;
    entry.token = token;
    entry.timer = Clock::instance().startTimer(
        std::chrono::duration_cast<Duration>(kCouchAnnounceQuiet), false, [this, id, token] {
            {
                std::lock_guard lock(pendingMutex_);
                const auto it = pending_.find(id);
                // A later announcement or a stop replaced this one.
                if (it == pending_.end() || it->second.token != token) return;
                Subscription done = std::move(it->second.timer);
                pending_.erase(it);
            }
            doNotify(id);
        });
}

void EmbeddedCouchServer::doNotify(const std::string& id) {
    const std::string key = id.starts_with("col:") ? id.substr(4) : id;
    {
        std::lock_guard lock(documentsMutex_);
        auto it = std::find_if(changeCounters_.begin(), changeCounters_.end(),
                               [&](const auto& c) { return c.first == key; });
        if (it == changeCounters_.end())
            changeCounters_.emplace_back(key, 1);
        else
            ++it->second;
    }
    {
        std::lock_guard lock(feedMutex_);
        const std::int64_t seq = takeSeqLocked();
        events_.push_back(FeedEvent{seq, id, couchFeedNowMs()});
        while (events_.size() > kKeptEvents) {
            floorSeq_ = events_.front().seq;
            events_.pop_front();
        }
        publishedSeq_ = seq;
    }
    // The event is in: a request from now on sees it. The polls held hear
    // of it once the request that made it has its answer, never before.
    lanAfterAnswer([this] { wakeWaiters(); });
}

Json EmbeddedCouchServer::feedAnswerLocked(std::int64_t since) const {
    Json results = Json::array();
    const auto event = [](std::int64_t seq, const std::string& id, std::int64_t rev) {
        return Json{{"seq", seq}, {"id", id}, {"changes", Json::array({Json{{"rev", "1-" + std::to_string(rev)}}})}};
    };
    if (since == lastSeq_ || since == 0) {
        // nothing missed
    } else if (since >= floorSeq_ && since < lastSeq_) {
        for (const auto& e : events_)
            if (e.seq > since) results.push_back(event(e.seq, e.id, e.revMs));
    } else {
        const std::int64_t now = couchFeedNowMs();
        for (const auto& name : couchFeedAllDocuments()) results.push_back(event(lastSeq_, "col:" + name, now));
    }
    return Json{{"results", std::move(results)}, {"last_seq", lastSeq_}};
}

LanAnswer EmbeddedCouchServer::changes(const LanRequest& request) {
    noteFeedReader(request);
    const bool longpoll = couchFeedQueryValue(request.target, "feed").value_or("normal") == "longpoll";
    const std::int64_t since = couchFeedSince(request.target);
    std::int64_t base = 0;
    auto waiter = std::make_shared<FeedWaiter>();
    waiter->machine = lanAuthorizationUser(request.authorization);
    {
        std::lock_guard lock(feedMutex_);
        if (!longpoll || (since != 0 && since != lastSeq_)) return lanJsonAnswer(200, feedAnswerLocked(since));
        base = lastSeq_;
        // Each held poll keeps a thread: a peer, or all of them, beyond
        // their bound are told to come back rather than held.
        const auto mine = heldPerPeer_.find(request.peerAddress);
        if (waiters_.size() >= options_.limits.heldPolls ||
            (mine != heldPerPeer_.end() && mine->second >= options_.limits.heldPollsPerPeer)) {
            LanAnswer busy = lanJsonAnswer(
                503, Json{{"error", "too_many_polls"}, {"reason", "Trop d'attentes du flux ouvertes"}});
            busy.headers.emplace_back("Retry-After", "5");
            return busy;
        }
        ++heldPerPeer_[request.peerAddress];
    }
    // The time-out runs before the poll counts as waiting: whoever sees it
    // waiting (a test driving the clock) finds its timer already set. A
    // change published in between is caught by the wait's condition.
    Subscription timer = Clock::instance().startTimer(
        std::chrono::duration_cast<Duration>(kCouchFeedWait), false, [waiter] {
            std::lock_guard lock(waiter->mutex);
            waiter->timedOut = true;
            waiter->wake.notify_all();
        });
    {
        std::lock_guard lock(feedMutex_);
        waiters_.insert(waiter);
    }
    {
        std::unique_lock lock(waiter->mutex);
        waiter->wake.wait(lock, [&] {
            return waiter->timedOut || waiter->kicked || shuttingDown_.load() || publishedSeq_.load() > base;
        });
    }
    timer.reset();
    std::lock_guard lock(feedMutex_);
    waiters_.erase(waiter);
    releaseHeldLocked(request.peerAddress);
    if (lastSeq_ == base) return lanJsonAnswer(200, Json{{"results", Json::array()}, {"last_seq", lastSeq_}});
    return lanJsonAnswer(200, feedAnswerLocked(base));
}

void EmbeddedCouchServer::setupWatchers() {
    auto& s = service_;
    const auto now = Dispatcher::immediate();
    const auto announce = [this](std::vector<std::string> names) {
        return [this, names = std::move(names)] {
            for (const auto& n : names) notifyChange("col:" + n);
        };
    };
    const auto one = [&](const char* name) { return announce({name}); };
    std::vector<Subscription>& w = watches_;
    w.push_back(s.watchFamilles(one("familles.json"), now));
    w.push_back(s.watchCategories(one("categories.json"), now));
    w.push_back(s.watchArticles(one("articles.json"), now));
    w.push_back(s.watchVentes(one("ventes.json"), now));
    w.push_back(s.watchContacts(one("contacts.json"), now));
    w.push_back(s.watchClients(one("clients.json"), now));
    w.push_back(s.watchFournisseurs(one("fournisseurs.json"), now));
    w.push_back(s.watchJournaux(one("journaux.json"), now));
    w.push_back(s.watchEcritures(one("ecritures.json"), now));
    w.push_back(s.watchEntrepots(one("entrepots.json"), now));
    w.push_back(s.watchEmplacements(one("emplacements.json"), now));
    w.push_back(s.watchUsers(one("users.json"), now));
    w.push_back(s.watchVariantes(one("variantes.json"), now));
    w.push_back(s.watchCommandes(one("commandes.json"), now));
    w.push_back(s.watchSessionsCaisse(one("sessions_caisse.json"), now));
    w.push_back(s.watchGroupes(one("groupes_clients.json"), now));
    w.push_back(s.watchChampsPersonnalises(one("champs_personnalises.json"), now));
    // The settings collection also holds the restaurant tables.
    w.push_back(s.watchParametres(announce({"parametres_generaux.json", "parametres_modules.json", "tables_salle.json"}), now));
    w.push_back(s.watchComptes(one("comptes.json"), now));
    w.push_back(s.watchFactures(one("factures.json"), now));
    w.push_back(s.watchDevis(one("devis.json"), now));
    w.push_back(s.watchMouvementsStock(one("mouvements_stock.json"), now));
    w.push_back(s.watchStocksEmplacement(one("stock_emplacements.json"), now));
    w.push_back(s.watchBonsStock(one("bons_stock.json"), now));
    w.push_back(s.watchExpressionsBesoins(one("expressions_besoin.json"), now));
    w.push_back(s.watchMessages(one("messages.json"), now));
    w.push_back(s.watchConversations(one("chat_conversations.json"), now));
    w.push_back(s.watchCampagnes(one("campagnes.json"), now));
    w.push_back(s.watchTickets(one("tickets.json"), now));
    w.push_back(s.watchLeads(one("leads.json"), now));
    w.push_back(s.watchActivites(one("activites.json"), now));
    w.push_back(s.watchProspects(one("prospects.json"), now));
    w.push_back(s.watchOperationsTresorerie(one("operations_tresorerie.json"), now));
    w.push_back(s.watchComptesTresorerie(one("comptes_tresorerie.json"), now));
    w.push_back(s.watchPointages(one("pointages.json"), now));
    w.push_back(s.watchPersonnels(one("personnels.json"), now));
    w.push_back(s.watchPostes(one("postes.json"), now));
    w.push_back(s.watchDepartments(one("departments.json"), now));
    w.push_back(s.watchConges(one("conges.json"), now));
    w.push_back(s.watchFichesPaie(one("fiches_paie.json"), now));
    w.push_back(s.watchCompetences(one("competences.json"), now));
    w.push_back(s.watchPersonnelCompetences(one("personnel_competences.json"), now));
    w.push_back(s.watchCategoriesFournisseurs(one("categories_fournisseur.json"), now));
    w.push_back(s.watchArticleVariantes(one("article_variantes.json"), now));
    w.push_back(s.watchArticleEntrepots(one("article_entrepots.json"), now));
    w.push_back(s.watchGroupesPrix(one("groupes_prix.json"), now));
    w.push_back(s.watchArticleGroupesPrix(one("article_groupes_prix.json"), now));
    w.push_back(s.watchPromotions(one("promotions.json"), now));
    w.push_back(s.watchNotifications(one("notifications.json"), now));
    w.push_back(s.watchExercices(one("exercices.json"), now));
    w.push_back(s.watchAvoirs(one("avoirs.json"), now));
    w.push_back(s.watchReglements(one("reglements.json"), now));
    w.push_back(s.watchEcheances(one("echeances.json"), now));
    w.push_back(s.watchConditionsPaiement(one("conditions_paiement.json"), now));
    w.push_back(s.watchTaxes(one("taxes.json"), now));
    w.push_back(s.watchDevisFacturation(one("devis_facturation.json"), now));
    w.push_back(s.watchTiersPayants(one("tiers_payants.json"), now));
    w.push_back(s.watchPermissionGroups(one("permission_groups.json"), now));
    w.push_back(s.watchFormules(one("formules.json"), now));
    w.push_back(s.watchFormuleFamilles(one("formule_familles.json"), now));
    w.push_back(s.watchFormuleCategories(one("formule_categories.json"), now));
    w.push_back(s.watchReglesCouverture(one("regles_couverture.json"), now));
    w.push_back(s.watchTpeTransactions(one("tpe_transactions.json"), now));
    w.push_back(s.watchMouvementsCompteClient(one("mouvements_compte_client.json"), now));
}

}  // namespace tavrin
