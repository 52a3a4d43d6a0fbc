/*
 * Keeps the payment page's data current: it reads stored transactions, merges in what the payment
 * API returns, filters the result and asks for a redraw. Opening the page reads the local rows
 * first, then syncs; refresh signals go straight to the sync. Waiting work runs on a worker pool,
 * and its outcome changes the page's state on the main thread. After a list is applied,
 * _resumePollingIfNeeded looks for a request still to follow, and the end of that poll triggers
 * another sync. Filter setters recompute _filtered before redrawing, since the display reads it as
 * it stands.
 */
#include "features/tpe/screens/tpe_screen.h"

#include <QCoreApplication>
#include <QPointer>

#include <iostream>
#include <memory>

#include "core/repository/data_repository.h"
#include "core/repository/data_repository_feed.h"
#include "core/screens/module_screen_registry.h"
#include "core/services/app_terminology_service.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/screen_load.h"
#include "core/widgets/screen_work.h"
#include "features/parametres/services/parametres_service.h"
#include "features/tpe/services/tpe_polling_service.h"
#include "features/tpe/services/tpe_transactions_store.h"
#include "features/tpe/widgets/tpe_no_internet_modal.h"
#include "features/users/services/user_service.h"

namespace tavrin::tpe {

namespace {

void tpeScreenConsole(const std::string& line) { std::cout << "[TPE] " << line << std::endl; }

// Runs `work` on the screens' worker pool and hands its outcome to `apply`
// on the main thread, unless `owner` is gone by then. Each call is a load of
// its own: none drops another's outcome.
template <class R>
void tpeScreenRun(QObject* owner, std::function<R()> work, std::function<void(std::optional<R>, QString)> apply) {
    ScreenLoad(owner).start(
        [work = std::move(work), apply]() -> std::function<void()> {
            // The result is shared by pointer so that the returned callback stays copyable, as
            // std::function requires, and copying it does not copy a whole list.
            auto result = std::make_shared<std::optional<R>>(work());
            return [apply, result] { apply(std::move(*result), QString()); };
        },
        [apply](const QString& error) { apply(std::nullopt, error); });
}

// `fetched` tells an empty merchant list from a sync that never asked. When it is false the page
// keeps the list it already shows.
struct TpeSyncOutcome {
    bool fetched = false;  // false: nothing asked (no connection)
    std::vector<TpeTransaction> liste;
};

// The sync's waiting part: the connectivity check, the service's list and
// the writes of what changed. Safe on any thread.
TpeSyncOutcome tpeScreenSyncWork(const TpeService& service, DataRepositoryVentes& repo, const std::string& marchand) {
    TpeSyncOutcome out;
    if (!tpeHasInternetNow(service.preferences())) return out;
    const auto recus = service.getTransactions(marchand);
    tpeScreenConsole(std::to_string(recus.size()) + " transaction(s) reçue(s) depuis API");
    // Merged against the rows as stored now, by the server on a client machine.
    out.liste = fusionnerTransactionsTpe(repo, recus);
    out.fetched = true;
    return out;
}

}  // namespace

// _tpeService is built from the member services_, not from the parameter, which has been moved
// from by then. This relies on services_ being declared before _tpeService in the class.
TpeScreen::TpeScreen(TpeScreenServices services, QWidget* parent)
    : QWidget(parent), services_(std::move(services)), _tpeService(services_.service) {
    setObjectName(QStringLiteral("TpeScreen"));
    buildUi();
    // initState: the subscriptions, then the first loads.
    PostedValueNotifier<int>& refresh =
        services_.refresh ? *services_.refresh : DataRepositoryFeed::instance().refreshCounter();
    refreshSub_ = refresh.listen([this](const int&) { _onDataRefresh(); });
    terminologySub_ = AppTerminologyService::instance().changeCounter().addListener([this](const int&) { redraw(); });
    _initLoad();
    _loadClients();
    redraw();
}

DataRepositoryVentes& TpeScreen::ventes() const {
    return services_.ventes ? *services_.ventes : static_cast<DataRepositoryVentes&>(DataRepository::instance());
}
TpePollingService& TpeScreen::poller() const {
    return services_.poller ? *services_.poller : TpePollingService::instance();
}
// Gives an empty name when there are no general settings; _syncFromApi then leaves without asking
// the API.
std::string TpeScreen::merchantName() const {
    if (services_.merchantName) return services_.merchantName();
    const auto p = parametres::ParametresService::instance().parametresGeneraux();
    return p ? p->identite.raisonSociale : std::string();
}
std::optional<users::User> TpeScreen::currentUser() const {
    if (services_.currentUser) return services_.currentUser();
    return users::UserService::instance().currentUser();
}

// The stored rows are shown first and the API is asked afterwards, so the page has content even
// when there is no connection.
void TpeScreen::_initLoad() {
    _loadLocalTransactions([this] { _syncFromApi(); });
}

// A silent load skips the local read, so the loading indicator does not replace the list while the
// sync runs.
void TpeScreen::_loadTransactions(bool silent) {
    if (silent) {
        _syncFromApi();
        return;
    }
    _loadLocalTransactions([this] { _syncFromApi(); });
}

// Each call takes a new generation number. If loads 1 and 2 overlap, load 1 ends with mine == 1
// against a current 2: it leaves the list and _loading alone, but still lowers localLoads_ and
// runs its `then`.
void TpeScreen::_loadLocalTransactions(std::function<void()> then) {
    _loading = true;
    ++localLoads_;
    const std::uint64_t mine = ++localGeneration_;
    redraw();
    DataRepositoryVentes* repo = &ventes();
    tpeScreenRun<std::vector<TpeTransaction>>(
        this, [repo] { return repo->getTpeTransactions(); },
        [this, mine, then = std::move(then)](std::optional<std::vector<TpeTransaction>> list, QString error) {
            --localLoads_;
            // Only the latest local load sets the list; each still syncs after.
            if (mine == localGeneration_) {
                _loading = false;
                if (list) {
                    tpeScreenConsole(std::to_string(list->size()) + " transaction(s) locale(s)");
                    // The list is filtered before the redraw because the transaction section draws
                    // _filtered, not _transactions.
                    _transactions = std::move(*list);
                    _applyFilter();
                    redraw();
                    _resumePollingIfNeeded();
                } else {
                    tpeScreenConsole("Erreur lecture locale : " + error.toStdString());
                    showMessage(this, QStringLiteral("Erreur: ") + error, MessageKind::failure);
                    redraw();
                }
            }
            if (then) then();
        });
}

void TpeScreen::_syncFromApi() {
    if (syncRunning_) {
        // One sync at a time; what changed meanwhile is fetched once after it.
        syncAgain_ = true;
        return;
    }
    const std::string marchand = merchantName();  // read at each sync
    if (marchand.empty()) return;
    TpeService service;
    try {
        // Resolving comes before syncRunning_ is set, so an exception here cannot leave the flag
        // raised and block later syncs.
        service = _tpeService.resolved();
    } catch (const std::exception& e) {
        tpeScreenConsole(std::string("Erreur sync API : ") + e.what());
        return;
    }
    syncRunning_ = true;
    ++syncCount_;
    DataRepositoryVentes* repo = &ventes();
    tpeScreenRun<TpeSyncOutcome>(
        this, [service, repo, marchand] { return tpeScreenSyncWork(service, *repo, marchand); },
        [this](std::optional<TpeSyncOutcome> outcome, QString error) {
            syncRunning_ = false;
            if (!outcome) {
                tpeScreenConsole("Erreur sync API : " + error.toStdString());
            } else if (outcome->fetched) {
                _transactions = std::move(outcome->liste);
                _applyFilter();
                redraw();
                _resumePollingIfNeeded();
            }
            // The flag is cleared before the new call, so a trigger that arrives during that
            // second sync can raise it again. Ten triggers during one sync still lead to a single
            // follow-up.
            if (syncAgain_) {
                syncAgain_ = false;
                _syncFromApi();
            }
        });
}

// Runs after each applied list. A request that the poller already follows, or counts as finished,
// is not started again; without the second test, the sync at the end of a poll could restart the
// same poll.
void TpeScreen::_resumePollingIfNeeded() {
    const auto chosen = tpeRepriseCandidate(_transactions, DateTime::nowUtc());
    if (!chosen) return;
    TpePollingService& p = poller();
    if (p.transactionSuivie() == chosen->id) return;
    if (p.estTerminee(chosen->id)) return;
    tpeScreenConsole("Reprise polling pour " + chosen->id + " (expire " + tpeDateLocale(*chosen->expiresAt) + ")");
    // Outlives the page: after it closed, the end of the poll still stores
    // the merchant's list, with no page to show it on.
    QPointer<TpeScreen> self(this);
    // Copies for the callback below, which cannot read the page's members once the page is gone.
    const TpeService service = _tpeService;
    DataRepositoryVentes* repo = &ventes();
    const std::function<std::string()> merchant = services_.merchantName;
    p.start(chosen->id, chosen->timerPolling, _tpeService, chosen->clientNom, chosen->phoneNumber,
            [self, service, repo, merchant] {
                if (self) {
                    self->_loadTransactions(true);
                    return;
                }
                std::string marchand;
                if (merchant) {
                    marchand = merchant();
                } else if (const auto p = parametres::ParametresService::instance().parametresGeneraux()) {
                    marchand = p->identite.raisonSociale;
                }
                if (marchand.empty()) return;
                TpeService resolved;
                try {
                    resolved = service.resolved();
                } catch (const std::exception&) {
                    return;
                }
                // No page is left to own this work, so it goes to the workers directly, and
                // exceptions are caught inside the task itself.
                runOnScreenWorkers(
                    [resolved, repo, marchand] {
                        try {
                            tpeScreenSyncWork(resolved, *repo, marchand);
                        } catch (const std::exception& e) {
                            tpeScreenConsole(std::string("Erreur sync API : ") + e.what());
                        }
                    },
                    [] {});
            });
}

std::vector<TpeTransaction> TpeScreen::_dateFiltered() const { return tpeDateFiltered(_transactions, periode_); }

// The period is applied first, then the search text and status. The display limit returns to its
// first 120 entries, so entries revealed for an earlier filter do not carry over. Callers redraw
// afterwards.
void TpeScreen::_applyFilter() {
    _filtered = tpeApplyFilter(_dateFiltered(), searchText_.toStdString(), _statusFilter);
    shownLimit_ = 120;
}

void TpeScreen::setSearchText(const QString& text) {
    searchText_ = text;
    _applyFilter();
    redraw();
}

void TpeScreen::setStatusFilter(const std::string& status) {
    _statusFilter = status;
    _applyFilter();
    redraw();
}

void TpeScreen::setGridView(bool grid) {
    _gridView = grid;
    redraw();
}

// For 7 days the start is exactly 168 hours before now, not a midnight; for 0 it is the start of
// the current day. The end is now in both cases.
void TpeScreen::_setQuickFilter(int days) {
    const DateTime now = DateTime::now();
    periode_.fin = now;
    periode_.debut = days != 0 ? now.subtract(std::chrono::hours(24 * days)) : tpeDebutDeJournee(now);
    _applyFilter();
    redraw();
}

void TpeScreen::setDateBound(bool isStart, std::optional<QDate> day) {
    if (!day) return;
    const DateTime d = DateTime::local(day->year(), day->month(), day->day());
    (isStart ? periode_.debut : periode_.fin) = d;
    _applyFilter();
    redraw();
}

void TpeScreen::_clearDateFilter() {
    periode_ = {};
    _applyFilter();
    redraw();
}

// No redraw follows the load, because the client list is not drawn on the page: it is handed to
// the dialog for a new request when that opens.
void TpeScreen::_loadClients() {
    clientsLoading_ = true;
    DataRepositoryClients* repo = services_.clients ? services_.clients : &DataRepository::instance();
    tpeScreenRun<std::vector<clients::Client>>(
        this, [repo] { return repo->getClients(); },
        [this](std::optional<std::vector<clients::Client>> list, QString) {
            clientsLoading_ = false;
            if (!list) return;  // a failed read keeps the list as it was
            tpeScreenConsole(std::to_string(list->size()) + " client(s) chargé(s)");
            _clientList = std::move(*list);
        });
}

void TpeScreen::_onDataRefresh() {
    // The payment service is asked only for a page someone looks at.
    if (!isVisible()) {
        refreshWhileHidden_ = true;
        return;
    }
    _loadTransactions(true);
}

void TpeScreen::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (!refreshWhileHidden_) return;
    refreshWhileHidden_ = false;
    _loadTransactions(true);
}

void TpeScreen::registerScreens(ModuleScreenRegistry& registry) { registerTpeScreens(registry); }

// The factory builds the page without a parent and with default services, so whoever calls it must
// take ownership of the widget.
void registerTpeScreens(ModuleScreenRegistry& registry) {
    registry.add({.screenId = "TpeScreen",
                  .factory = [](const OpenModuleAction&) -> QWidget* { return new TpeScreen; },
                  .settingsModuleCode = "tpe"});
}

}  // namespace tavrin::tpe
