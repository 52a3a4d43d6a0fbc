/*
 * Keeps two settings documents, general and modules, in memory and moves them between the screens,
 * this machine's database and the server machine. A load fills the records, writes defaults for a
 * document the local database does not hold yet, or falls back to defaults in memory when reading
 * fails. A save first makes the edited record current, then sends a patch against the last stored
 * copy and takes back the document as written. mutex_ guards the records, loadMutex_ lets one load
 * run at a time, and each document has a queue with its own write lock and two counters, made and
 * stored. Listeners are called once the records have changed, on the application's main thread
 * when there is one.
 */
#include "features/parametres/services/parametres_service.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <vector>

#include "core/audit/audit_entry.h"
#include "core/audit/audit_service.h"
#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/lan_http.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "features/parametres/services/parametres_lan_operation.h"
#include "platform/dispatcher.h"
#include "platform/log.h"

namespace tavrin::parametres {

namespace {

// The document name is appended as is, so one prefix serves both documents.
constexpr const char* kParametresDocPath = "/tavrin_erp/col:";

// Copies onto `out` every nested record that the user changed relative to
// `base`: a section edits one part of a record built on the fallback
// defaults, and only that part may reach the stored document.
template <class R, class... M>
void parametresMergeChanged(R& out, const R& edited, const R& base, M R::*... members) {
    ((edited.*members != base.*members ? void(out.*members = edited.*members) : void()), ...);
}

// Works section by section. With defaults D, a user who changed ventes to X and a loaded record
// holding ventes T and identite S, the result has ventes X and identite S.
ParametresGeneraux parametresMergeGeneraux(ParametresGeneraux out, const ParametresGeneraux& edited,
                                           const ParametresGeneraux& base) {
    using G = ParametresGeneraux;
    // A section left out of this list would keep the value of `out`, and an edit to it made on the
    // fallback defaults would be dropped without an error.
    parametresMergeChanged(out, edited, base, &G::identite, &G::interfaceUI, &G::ventes, &G::stocks, &G::clients,
                           &G::commandesRdv, &G::restaurant, &G::impression, &G::materiel, &G::securite,
                           &G::numerotation, &G::donneesExport, &G::tauxChange, &G::comptabilite, &G::pointage);
    return out;
}

// Matches modules by id, not by position. A module that `out` holds and `edited` lacks stays,
// since the loop walks `edited` and removes nothing.
ParametresModules parametresMergeModules(ParametresModules out, const ParametresModules& edited,
                                         const ParametresModules& base) {
    for (const ParametreModule& m : edited.modules) {
        const auto inBase =
            std::find_if(base.modules.begin(), base.modules.end(), [&](const auto& b) { return b.id == m.id; });
        // Same as the default it was shown with, so the user did not touch it and the loaded
        // version stands.
        if (inBase != base.modules.end() && *inBase == m) continue;
        const auto inOut =
            std::find_if(out.modules.begin(), out.modules.end(), [&](const auto& o) { return o.id == m.id; });
        if (inOut != out.modules.end())
            *inOut = m;
        else
            out.modules.push_back(m);
    }
    // The hidden lists go over as a whole, not entry by entry: base [], edited [A] and loaded [B]
    // give [A].
    if (edited.hiddenCategories != base.hiddenCategories) out.hiddenCategories = edited.hiddenCategories;
    if (edited.hiddenModuleCodes != base.hiddenModuleCodes) out.hiddenModuleCodes = edited.hiddenModuleCodes;
    return out;
}

// Returns a reference into `doc`, or to a shared empty object when the key is missing or null. The
// caller must keep `doc` alive while it uses the result.
const Json& parametresValueOrEmpty(const Json& doc) {
    static const Json empty = Json::object();
    const Json* value = json::find(doc, "parametres");
    return value && !value->is_null() ? *value : empty;
}

}  // namespace

// Held by shared_ptr so that subscriptions and queued calls can keep weak pointers to it and do
// nothing once the service is gone. Ids only grow, so the map's order is the order of
// subscription.
struct ParametresService::Listeners {
    std::mutex mutex;
    std::uint64_t nextId = 0;
    std::map<std::uint64_t, std::function<void()>> byId;
};

ParametresService& ParametresService::instance() {
    static ParametresService service{Options{}};
    return service;
}

ParametresService::ParametresService(Options options)
    : options_(std::move(options)), listeners_(std::make_shared<Listeners>()) {}

// Options may name a database or a connection of their own; without one the process-wide instance
// is used, looked up at each call.
IsarDatabaseService& ParametresService::database() const {
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}

DadudService& ParametresService::connection() const {
    return options_.connection ? *options_.connection : DadudService::instance();
}

Subscription ParametresService::addListener(std::function<void()> listener) {
    std::lock_guard lock(listeners_->mutex);
    const std::uint64_t id = listeners_->nextId++;
    listeners_->byId.emplace(id, std::move(listener));
    std::weak_ptr<Listeners> weak = listeners_;
    // Captures the id and a weak pointer, not the service, so a subscription may outlive it.
    // Erasing an id that is already gone does nothing.
    return Subscription([weak, id] {
        if (auto l = weak.lock()) {
            std::lock_guard inner(l->mutex);
            l->byId.erase(id);
        }
    });
}

void ParametresService::notifyListeners() {
    // Listeners are screens: a load on a worker (the point of sale, the
    // article sheet) tells them on the main thread, later, and only those
    // still subscribed then.
    const auto call = [](Listeners& listeners) {
        // Copied under the lock and called outside it, so a listener may subscribe or unsubscribe
        // from within its own call without blocking on this mutex. One removed during the pass is
        // still called if it was in the copy.
        std::vector<std::function<void()>> current;
        {
            std::lock_guard lock(listeners.mutex);
            for (const auto& [id, fn] : listeners.byId) current.push_back(fn);
        }
        for (const auto& fn : current) fn();
    };
    auto* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread()) {
        // The list is read when the queued call runs, not now. Without an application object, the
        // listeners run at once on the calling thread.
        std::weak_ptr<Listeners> weak = listeners_;
        QMetaObject::invokeMethod(
            app,
            [weak, call] {
                if (auto l = weak.lock()) call(*l);
            },
            Qt::QueuedConnection);
        return;
    }
    call(*listeners_);
}

// --- roads ---------------------------------------------------------------------

bool ParametresService::useRemote() const {
    // With no open local database the remote road is taken even if nothing is connected: a missing
    // endpoint then throws, and a load ends in the fallback defaults instead of touching a closed
    // database.
    return connection().isInitialized() || !database().isInitialized();
}

std::map<std::string, std::string> ParametresService::buildAuthHeaders() const {
    std::map<std::string, std::string> headers{{"Content-Type", "application/json"}};
    if (const auto endpoint = connection().endpoint()) {
        // An empty header value means no Authorization entry at all.
        const std::string auth = lanAuthorizationHeader(endpoint->userName, endpoint->password);
        if (!auth.empty()) headers.emplace("Authorization", auth);
    }
    return headers;
}

// Returns the stored envelope, with the settings still under "parametres"; callers unwrap it with
// parametresValueOrEmpty. Any status but 200 throws, a missing document included, so it is not
// mistaken for empty settings.
Json ParametresService::fetchRemoteDoc(const std::string& name) {
    const auto endpoint = connection().endpoint();
    if (!endpoint) throw std::runtime_error(DataRepositoryCore::kNotConnected);
    if (endpoint->baseUrl.empty()) throw std::runtime_error(kUrlIntrouvable);
    const LanResponse response = lanRequest(*endpoint, "GET", kParametresDocPath + name, {}, options_.timeout);
    if (response.status != 200)
        throw std::runtime_error("HTTP " + std::to_string(response.status) + " sur " + name);
    Json doc;
    try {
        doc = json::parseText(response.body);
    } catch (const std::exception&) {
        throw std::runtime_error("Reponse invalide pour " + name);
    }
    // Valid JSON can still be a list or a plain value, on which the key lookups that follow make
    // no sense.
    if (!doc.is_object()) throw std::runtime_error("Reponse invalide pour " + name);
    return doc;
}

// `base` is the copy the edit started from. If base has A=1, B=1 and edited has A=2, B=1, the
// patch carries A alone, and a B=3 saved meanwhile by another machine survives. Both sides are
// normalised first, so a key that one of them merely lacks does not count as a change.
Json ParametresService::storeDocument(const std::string& name, const std::optional<Json>& base, const Json& edited) {
    // Not stored yet: the whole record is the first write (kept as stored
    // when another machine wrote first).
    // The print zones' counts are left out: only their operation moves them.
    const RecordPatch patch =
        base ? RecordPatch::entre(name, name, parametresPourPatch(name, parametresNormaliser(name, *base)),
                                  parametresPourPatch(name, parametresNormaliser(name, edited)),
                                  parametresPatchSpec(name))
             : RecordPatch::creation(name, name, edited);
    // Even a save that changes nothing answers the document as stored now:
    // the saving machine then shows what another machine saved meanwhile.
    if (!useRemote()) {
        // The patch is applied inside the batch, to the document as it stands at that moment, not
        // to `base`.
        const Json ecrit =
            database().runBatchedSyncEvents([&] {
                return appliquerParametresIci(database(), name, patch,
                                              {.id = AuditService::currentUserId(), .nom = AuditService::currentUserName()});
            });
        // What the database holds once the write is through, as another machine will read it.
        if (name == kGenerauxDocument) {
            if (const auto g = database().getParametres()) return g->toJson();
        } else if (const auto m = database().getParametresModules()) {
            return m->toJson();
        }
        // Reached when the database gives no record back after the write; the document the patch
        // produced is the next best answer.
        return ecrit;
    }
    const auto endpoint = connection().endpoint();
    if (!endpoint) throw std::runtime_error(DataRepositoryCore::kNotConnected);
    if (endpoint->baseUrl.empty()) throw std::runtime_error(kUrlIntrouvable);
    Json args{{"document", name}, {"patch", patch.toJson()}};
    // The server checks the right of the one signed in here, not the machine's.
    if (const std::string user = AuditService::currentUserId(); !user.empty() && user != AuditEntry::kAnonymousUserId)
        args["userId"] = user;
    Json answer;
    try {
        answer = lanOperationPost(*endpoint, kOpEnregistrerParametres, lanOperationKey(kOpEnregistrerParametres),
                                  args, options_.timeout);
    } catch (const LanOperationRefused& e) {
        // Turns a refusal that carries a conflict back into the exception the local road throws,
        // so the store methods handle both roads with one catch. Other refusals go on unchanged.
        if (auto conflit = RecordPatchConflict::fromJson(e.detail())) throw *conflit;
        throw;
    }
    // The route's answer whole: the operation's result beside the documents it changed.
    const Json* result = answer.is_object() ? json::find(answer, "result") : nullptr;
    const Json* written = result && result->is_object() ? json::find(*result, "parametres") : nullptr;
    if (!written || !written->is_object()) throw std::runtime_error("Reponse invalide pour " + name);
    return *written;
}

// Ends by throwing on every path, and the store methods count on that: they would otherwise go on
// with an empty `written`. It runs while the caller holds the document's write lock, which
// protects the `stored` counter changed below.
void ParametresService::reloadAfterConflict(const std::string& name, const std::exception_ptr& conflict) {
    std::string message;
    try {
        // Rethrown to get the typed conflict back from the pointer; an exception of another type
        // would leave the method here.
        std::rethrow_exception(conflict);
    } catch (const RecordPatchConflict& e) {
        message = parametresConflitMessage(e);
    }
    try {
        const bool generaux = name == kGenerauxDocument;
        std::optional<Json> stored;
        if (useRemote()) {
            // The unwrapped value points into a temporary document, and is copied into `stored`
            // before that temporary dies at the end of the statement.
            stored = parametresValueOrEmpty(fetchRemoteDoc(name));
        } else if (generaux) {
            if (const auto g = database().getParametres()) stored = g->toJson();
        } else if (const auto m = database().getParametresModules()) {
            stored = m->toJson();
        }
        if (stored) {
            std::lock_guard lock(mutex_);
            if (generaux) {
                storedGeneraux_ = ParametresGeneraux::fromJson(*stored);
                generaux_ = storedGeneraux_;
                // Both counters take the same new number, which marks the reread record as already
                // stored. With made at 7 both become 8; a save waiting for the write lock then
                // reads 8, finds it not above stored, and writes nothing.
                generauxQueue_.stored = ++generauxQueue_.made;
            } else {
                storedModules_ = ParametresModules::fromJson(*stored);
                modules_ = storedModules_;
                modulesQueue_.stored = ++modulesQueue_.made;
            }
        }
    } catch (const std::exception& e) {
        // A failed reread is only logged: the records stay as they were and the caller still gets
        // the conflict message.
        log::warning(std::string("Paramètres non relus après un conflit: ") + e.what());
    }
    notifyListeners();
    throw std::runtime_error(message);
}

// --- load ------------------------------------------------------------------------

ParametresService::Loaded ParametresService::readDocuments() {
    Loaded loaded;
    if (useRemote()) {
        // Both documents are fetched before either is converted, so a failure on the second leaves
        // no half-filled result. On this road both records end up set, even from an empty
        // envelope, so loadOrThrow creates defaults on the local road only.
        const Json generaux = fetchRemoteDoc(kGenerauxDocument);
        const Json modules = fetchRemoteDoc(kModulesDocument);
        loaded.generaux = ParametresGeneraux::fromJson(parametresValueOrEmpty(generaux));
        loaded.modules = ParametresModules::fromJson(parametresValueOrEmpty(modules));
    } else {
        // An empty optional here means not stored yet, and loadOrThrow answers it by writing the
        // defaults.
        loaded.generaux = database().getParametres();
        loaded.modules = database().getParametresModules();
    }
    return loaded;
}

// The values are captured by copy because the task may run after `g` is gone. loadOrThrow calls
// this as its last step, so a failed load leaves the currency in use as it was.
void ParametresService::publishCurrency(const ParametresGeneraux& g) {
    // AppConstants belongs to the main thread; a load on a worker hands it over.
    Dispatcher::main().post([devise = g.identite.devisePrincipale, taux = g.tauxChange] {
        AppConstants::setCurrency(devise.empty() ? std::string("XAF") : devise);
        AppConstants::setShowDecimals(taux.afficherDecimales);
        AppConstants::devise2 = taux.devise2;
        AppConstants::tauxDevise2 = taux.tauxDevise2;
        AppConstants::devise3 = taux.devise3;
        AppConstants::tauxDevise3 = taux.tauxDevise3;
    });
}

// Adds modules that the defaults know and the loaded list lacks, at the end, leaving the existing
// ones and their state alone. Loaded a, c with defaults a, b, c gives a, c, b.
void ParametresService::ajouterModulesManquants() {
    bool appended = false;
    {
        std::lock_guard lock(mutex_);
        if (!modules_) return;
        std::set<std::string> ids;
        for (const auto& m : modules_->modules) ids.insert(m.id);
        for (const ParametreModule& m : ParametresModules::defaut().modules) {
            if (ids.count(m.id)) continue;
            modules_->modules.push_back(m);
            appended = true;
        }
        if (appended) ++modulesQueue_.made;
    }
    // Called after the lock is released, because storeModules takes mutex_ itself. Nothing is
    // written when no module was missing.
    if (appended) storeModules();
}

// The caller holds loadMutex_. The locks are taken in the order loadMutex_, a queue's write lock,
// mutex_; taking them the other way round could deadlock.
void ParametresService::loadOrThrow() {
    Loaded loaded = readDocuments();
    const bool createGeneraux = !loaded.generaux;
    const bool createModules = !loaded.modules;
    {
        std::lock_guard lock(mutex_);
        // Copied before the moves below empty `loaded`. A stored copy left empty tells
        // storeDocument to send a creation instead of a patch.
        storedGeneraux_ = loaded.generaux;
        storedModules_ = loaded.modules;
        generaux_ = createGeneraux ? ParametresGeneraux::defaut() : std::move(*loaded.generaux);
        modules_ = createModules ? ParametresModules::defaut() : std::move(*loaded.modules);
        // Raises the number so that a store just after this is not taken for one already written.
        ++generauxQueue_.made;
        ++modulesQueue_.made;
    }
    if (createGeneraux) storeGeneraux();
    if (createModules)
        storeModules();
    else
        ajouterModulesManquants();
    ParametresGeneraux current;
    {
        std::lock_guard lock(mutex_);
        current = *generaux_;
        // Cleared only after the first writes went through. If one throws, chargerParametres sets
        // the fallback, and reloadIfFallback leaves it set.
        fallback_ = false;
    }
    publishCurrency(current);
}

void ParametresService::chargerParametres() {
    {
        // This scope ends before the listeners are told, since one that saves may need loadMutex_
        // in reloadIfFallback.
        std::lock_guard load(loadMutex_);
        try {
            loadOrThrow();
        } catch (const std::exception& e) {
            log::warning(std::string("Paramètres non chargés, valeurs par défaut en mémoire: ") + e.what());
            std::lock_guard lock(mutex_);
            // Kept apart from the current records: a later save compares with these copies to tell
            // what the user changed from what was only a default.
            fallbackGeneraux_ = ParametresGeneraux::defaut();
            fallbackModules_ = ParametresModules::defaut();
            generaux_ = fallbackGeneraux_;
            modules_ = fallbackModules_;
            storedGeneraux_.reset();
            storedModules_.reset();
            ++generauxQueue_.made;
            ++modulesQueue_.made;
            fallback_ = true;
        }
    }
    notifyListeners();
}

void ParametresService::initialize() {
    // A first call before the load, with the records as they are then; chargerParametres makes the
    // second one.
    notifyListeners();
    try {
        chargerParametres();
    } catch (const std::exception& e) {
        log::warning(std::string("Chargement des paramètres: ") + e.what());
        notifyListeners();
    }
}

// --- saves -------------------------------------------------------------------------

void ParametresService::reloadIfFallback(bool& reloaded) {
    reloaded = false;
    {
        std::lock_guard lock(mutex_);
        if (!fallback_) return;
    }
    // Taken only after mutex_ was released, to keep the lock order. A save that waited here checks
    // the flag again, so two saves started on the fallback cause one reload.
    std::lock_guard load(loadMutex_);
    {
        std::lock_guard lock(mutex_);
        if (!fallback_) return;  // another save reloaded meanwhile
    }
    try {
        loadOrThrow();
    } catch (const std::exception& e) {
        log::warning(std::string("Enregistrement refusé, paramètres non chargés: ") + e.what());
        // The save stops here, so defaults held in memory do not overwrite settings that could not
        // be read.
        throw std::runtime_error(kNotLoaded);
    }
    reloaded = true;
}

void ParametresService::sauvegarderParametresGeneraux(const ParametresGeneraux& g) {
    // Current before it is written: readers see the edit at once, and the raised number tells a
    // write in progress that it is no longer the latest.
    makeCurrent(g);
    storeCurrentGeneraux(g);
}

// Expects the edit to be current already. In the normal case it goes straight to the store; on the
// fallback the real document is loaded first, which replaces the current record, and the edit is
// merged over it.
void ParametresService::storeCurrentGeneraux(const ParametresGeneraux& edited) {
    bool wasFallback = false;
    ParametresGeneraux base;
    {
        std::lock_guard lock(mutex_);
        wasFallback = fallback_;
        base = fallbackGeneraux_;
    }
    // Tests the flag as read before the reload, not after. When another save has done the reload
    // meanwhile, this one still merges its edit over the loaded record.
    if (wasFallback) {
        bool reloaded = false;
        reloadIfFallback(reloaded);
        std::lock_guard lock(mutex_);
        generaux_ = parametresMergeGeneraux(*generaux_, edited, base);
        ++generauxQueue_.made;
    }
    storeGeneraux();
    notifyListeners();
}

void ParametresService::sauvegarderParametresModules(const ParametresModules& m) {
    makeCurrent(m);
    storeCurrentModules(m);
}

// The same path as for the general settings, except that the merge goes module by module.
void ParametresService::storeCurrentModules(const ParametresModules& edited) {
    bool wasFallback = false;
    ParametresModules base;
    {
        std::lock_guard lock(mutex_);
        wasFallback = fallback_;
        base = fallbackModules_;
    }
    if (wasFallback) {
        bool reloaded = false;
        reloadIfFallback(reloaded);
        std::lock_guard lock(mutex_);
        modules_ = parametresMergeModules(*modules_, edited, base);
        ++modulesQueue_.made;
    }
    storeModules();
    notifyListeners();
}

namespace {
// The record after a save that wrote `written` from `record` while `current`
// was made current meanwhile: the later edits go over what was written.
template <class R>
R parametresApresEcriture(const std::string& document, const Json& written, const R& record, const R& current) {
    // A three-way merge with `record` as the common start. If record has A=1, B=1, written has
    // A=1, B=5 and current has A=2, B=1, the patch holds A alone and the result is A=2, B=5.
    const RecordPatchSpec& spec = parametresPatchSpec(document);
    const RecordPatch depuis = RecordPatch::entre(document, document, parametresPourPatch(document, record.toJson()),
                                                  parametresPourPatch(document, current.toJson()), spec);
    // Conflicts are collected here instead of thrown: the save itself has succeeded, and the loop
    // below settles them.
    std::vector<RecordPatchConflit> ignores;
    Json fusion = fusionnerRecordPatch(parametresPourPatch(document, written), depuis, spec, ignores);
    // A key another machine changed and this machine edited again since: this machine's edit goes next.
    const Json local = parametresPourPatch(document, current.toJson());
    // A path with a bracket is left as the merge made it; for the others the local value replaces
    // the merged one, when the local record has the field.
    for (const auto& c : ignores)
        if (c.chemin.find('[') == std::string::npos)
            if (const Json* v = parametresChamp(local, c.chemin)) parametresPoserChamp(fusion, c.chemin, *v);
    // The print zones' counts were zeroed for the comparison and come back from what was written.
    return R::fromJson(parametresDepuisPatch(document, std::move(fusion), written));
}
}  // namespace

// The write lock is held for the whole exchange, so writes of this document go one by one. mutex_
// is held only to copy and to publish, so readers do not wait for the network. generaux_ must be
// set on entry.
void ParametresService::storeGeneraux() {
    std::lock_guard write(generauxQueue_.write);
    ParametresGeneraux record;
    std::optional<Json> base;
    std::uint64_t seq = 0;
    {
        std::lock_guard lock(mutex_);
        record = *generaux_;
        if (storedGeneraux_) base = storedGeneraux_->toJson();
        // Read under the same lock as the record, so the number names exactly this content. If
        // edits 6 and 7 both wait behind write 5, the first to enter writes 7 with both edits, and
        // the other finds 7 already stored and returns.
        seq = generauxQueue_.made;
    }
    // A save that queued behind another finds its record already stored.
    if (seq <= generauxQueue_.stored) return;
    // Called without mutex_, so the hook can make another edit between the copy and the write.
    if (options_.beforeWriteForTests) options_.beforeWriteForTests(kGenerauxDocument);
    Json written;
    try {
        written = storeDocument(kGenerauxDocument, base, record.toJson());
    } catch (const RecordPatchConflict&) {
        reloadAfterConflict(kGenerauxDocument, std::current_exception());
    }
    {
        std::lock_guard lock(mutex_);
        storedGeneraux_ = ParametresGeneraux::fromJson(written);
        // An unchanged number means nobody edited during the write, and the answer is taken whole,
        // other machines' changes included. Otherwise the later edits are laid over it, and their
        // own save writes them next.
        generaux_ = generauxQueue_.made == seq
                        ? *storedGeneraux_
                        : parametresApresEcriture(kGenerauxDocument, written, record, *generaux_);
    }
    // Not reached when the write throws: the number stays behind, so the next save sends the edit
    // again.
    generauxQueue_.stored = seq;
}

// Follows the steps of storeGeneraux on a queue of its own, so a slow write of one document does
// not hold up the other. modules_ must be set on entry.
void ParametresService::storeModules() {
    std::lock_guard write(modulesQueue_.write);
    ParametresModules record;
    std::optional<Json> base;
    std::uint64_t seq = 0;
    {
        std::lock_guard lock(mutex_);
        record = *modules_;
        if (storedModules_) base = storedModules_->toJson();
        seq = modulesQueue_.made;
    }
    if (seq <= modulesQueue_.stored) return;
    if (options_.beforeWriteForTests) options_.beforeWriteForTests(kModulesDocument);
    Json written;
    try {
        written = storeDocument(kModulesDocument, base, record.toJson());
    } catch (const RecordPatchConflict&) {
        reloadAfterConflict(kModulesDocument, std::current_exception());
    }
    {
        std::lock_guard lock(mutex_);
        storedModules_ = ParametresModules::fromJson(written);
        // The number is compared and the record replaced under one lock, so an edit cannot slip in
        // between and be lost.
        modules_ = modulesQueue_.made == seq
                       ? *storedModules_
                       : parametresApresEcriture(kModulesDocument, written, record, *modules_);
    }
    modulesQueue_.stored = seq;
}

// Record and number must change under the same lock: the store methods rely on the number to tell
// whether the record moved during a write.
void ParametresService::makeCurrent(const ParametresGeneraux& g) {
    std::lock_guard lock(mutex_);
    generaux_ = g;
    ++generauxQueue_.made;
}

void ParametresService::makeCurrent(const ParametresModules& m) {
    std::lock_guard lock(mutex_);
    modules_ = m;
    ++modulesQueue_.made;
}

void ParametresService::compterZones(const std::map<std::string, int>& ecarts) {
    // Also true for an empty map, so no transaction or request is made when nothing moves. A map
    // such as {z1: 2, z2: 0} goes through whole.
    if (std::all_of(ecarts.begin(), ecarts.end(), [](const auto& e) { return e.second == 0; })) return;
    Json written;
    if (!useRemote()) {
        // Sends differences, not totals, so counts from several machines add up: with 10 stored,
        // +2 here and +3 elsewhere give 15.
        written = database().runBatchedSyncEvents([&] { return appliquerComptageZonesIci(database(), ecarts); });
    } else {
        const auto endpoint = connection().endpoint();
        if (!endpoint) throw std::runtime_error(DataRepositoryCore::kNotConnected);
        if (endpoint->baseUrl.empty()) throw std::runtime_error(kUrlIntrouvable);
        Json e = Json::object();
        for (const auto& [zone, n] : ecarts) e[zone] = n;
        Json args{{"ecarts", e}};
        if (const std::string user = AuditService::currentUserId(); !user.empty() && user != AuditEntry::kAnonymousUserId)
            args["userId"] = user;
        const Json answer =
            lanOperationPost(*endpoint, kOpCompterZones, lanOperationKey(kOpCompterZones), args, options_.timeout);
        const Json* result = json::find(answer, "result");
        const Json* doc = result && result->is_object() ? json::find(*result, "parametres") : nullptr;
        if (!doc || !doc->is_object()) throw std::runtime_error(std::string("Reponse invalide pour ") + kOpCompterZones);
        written = *doc;
    }
    // Only the counts move in the records held here: the rest is as read or edited.
    const ParametresGeneraux stored = ParametresGeneraux::fromJson(written);
    // Matches zones by id; a zone the answer does not know, such as one added here and not saved
    // yet, keeps its count.
    const auto poser = [&](ParametresGeneraux& g) {
        for (auto& z : g.ventes.zonesImpression)
            for (const auto& s : stored.ventes.zonesImpression)
                if (s.id == z.id) z.nombreArticles = s.nombreArticles;
    };
    {
        std::lock_guard lock(mutex_);
        // The made number is not raised: patches leave the counts out, so there is nothing here
        // for a save to write.
        if (generaux_) poser(*generaux_);
        if (storedGeneraux_) poser(*storedGeneraux_);
    }
    notifyListeners();
}

// --- module operations ------------------------------------------------------------------

bool ParametresService::editModules(const std::function<bool(ParametresModules&)>& edit) {
    // `edit` works on a copy and runs with mutex_ held. It must not call methods of this service
    // that take that lock; when it returns false the copy is dropped and nothing is saved.
    ParametresModules next;
    {
        // Read, change and make current in one step: two operations started
        // together each build on the other's change.
        std::lock_guard lock(mutex_);
        if (!modules_) return false;
        next = *modules_;
        if (!edit(next)) return false;
        modules_ = next;
        ++modulesQueue_.made;
    }
    // Outside the lock, because the save takes mutex_ again. If it throws, the change is already
    // current in memory.
    storeCurrentModules(next);
    return true;
}

// Replaces the whole entry, specific settings included. An unknown id changes nothing and raises
// no error.
void ParametresService::mettreAJourModule(const std::string& moduleId, const ParametreModule& module) {
    editModules([&](ParametresModules& m) {
        auto it = std::find_if(m.modules.begin(), m.modules.end(), [&](const auto& x) { return x.id == moduleId; });
        if (it == m.modules.end()) return false;
        *it = module;
        return true;
    });
}

namespace {
// Repeating a call has no further effect: hiding a value twice leaves one entry, and showing one
// that is not listed does nothing.
void parametresToggleIn(std::vector<std::string>& list, const std::string& value, bool hidden) {
    const auto it = std::find(list.begin(), list.end(), value);
    if (hidden) {
        if (it == list.end()) list.push_back(value);
    } else if (it != list.end()) {
        list.erase(it);
    }
}
}  // namespace

void ParametresService::toggleModuleCodeVisibility(const std::string& code, bool hidden) {
    editModules([&](ParametresModules& m) {
        parametresToggleIn(m.hiddenModuleCodes, code, hidden);
        // True even when the list did not change; the save then still brings back the document as
        // stored now.
        return true;
    });
}

void ParametresService::toggleCategoryVisibility(const std::string& category, bool hidden) {
    editModules([&](ParametresModules& m) {
        parametresToggleIn(m.hiddenCategories, category, hidden);
        return true;
    });
}

void ParametresService::syncComptabiliteModuleStatus() {
    // Read before editModules, since isComptabiliteActive takes the mutex that the edit runs
    // under.
    const bool flag = isComptabiliteActive();
    editModules([&](ParametresModules& m) {
        auto it = std::find_if(m.modules.begin(), m.modules.end(), [](const auto& x) { return x.id == "comptabilite"; });
        if (it == m.modules.end()) return false;
        it->active = flag;
        return true;
    });
}

// --- queries ---------------------------------------------------------------------------

std::optional<ParametresGeneraux> ParametresService::parametresGeneraux() const {
    // Hands out a copy taken under the lock, so the caller's record does not change under it and
    // editing it has no effect until it is saved.
    std::lock_guard lock(mutex_);
    return generaux_;
}

std::optional<ParametresModules> ParametresService::parametresModules() const {
    std::lock_guard lock(mutex_);
    return modules_;
}

bool ParametresService::isFallback() const {
    std::lock_guard lock(mutex_);
    return fallback_;
}

// An unknown module and settings not loaded yet both answer false.
bool ParametresService::isModuleActive(std::string_view moduleId) const {
    std::lock_guard lock(mutex_);
    if (!modules_) return false;
    for (const auto& m : modules_->modules)
        if (m.id == moduleId) return m.active;
    return false;
}

std::optional<ParametreModule> ParametresService::getModule() const {
    std::lock_guard lock(mutex_);
    if (!modules_) return std::nullopt;
    // The id is fixed: this returns a copy of the "pos" entry, or nothing if the list lacks it.
    for (const auto& m : modules_->modules)
        if (m.id == "pos") return m;
    return std::nullopt;
}

bool ParametresService::isPrixParEntrepotActive() const {
    const auto pos = getModule();
    if (!pos) return false;
    const Json* value = json::find(pos->parametresSpecifiques, "gestionPrixEntrepot");
    // Only a JSON true counts; a missing key, the number 1 or the text "true" gives false.
    return value && value->is_boolean() && value->get<bool>();
}

bool ParametresService::isComptabiliteActive() const {
    std::lock_guard lock(mutex_);
    // Answers true while no general settings are loaded, unlike isModuleActive, which answers
    // false in that state.
    return generaux_ ? generaux_->comptabilite.comptabiliteActive : true;
}

// Clears the records and the fallback flag; listeners and queue numbers stay, so numbering goes on
// from where it was.
void ParametresService::resetForTests() {
    std::lock_guard lock(mutex_);
    generaux_.reset();
    modules_.reset();
    storedGeneraux_.reset();
    storedModules_.reset();
    fallback_ = false;
}

}  // namespace tavrin::parametres
