/*
 * Moves whole collection documents between this machine and the LAN server as JSON text and keeps
 * one body per file in a cache. Display reads look in the cache, then send a GET, and turn a
 * failure into nullopt, while the write methods throw LanWriteError. A list write sends back, as
 * "_rev", the revision found in the copy it was built from; a 409 drops that copy so that the next
 * attempt reads the server again. One mutex guards the cache and the session it belongs to, and it
 * is never held while a request is under way.
 */
#include "core/repository/data_repository_core.h"

#include <random>
#include <thread>
#include <utility>

#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operations.h"
#include "platform/ids.h"

namespace tavrin {

void refuseLanWholeWrite(std::string_view what) {
    throw LanWriteError("Cette modification passe par le serveur : " + std::string(what));
}

namespace {

const std::string kDataRepositoryDocPrefix = "/tavrin_erp/col:";

// With exceptions off, broken text parses to a discarded value. An HTML error page and a valid
// array such as [1] therefore both give nullopt, and callers can look up keys without testing the
// type again.
std::optional<Json> dataRepositoryParseObject(const std::string& text) {
    Json doc = Json::parse(text, nullptr, /*allow_exceptions=*/false);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    return doc;
}

// One flag per thread: a strict scope opened on one thread leaves the display reads of the others
// lenient.
thread_local bool tlsStrictLanReads = false;

}  // namespace

// Keeps the flag it replaces, so scopes nest: an inner scope stores true and puts true back, and
// only the outermost one restores false.
StrictLanReads::StrictLanReads() : previous_(std::exchange(tlsStrictLanReads, true)) {}
StrictLanReads::~StrictLanReads() { tlsStrictLanReads = previous_; }
bool StrictLanReads::active() { return tlsStrictLanReads; }

DataRepositoryCore& DataRepositoryCore::instance() {
    static DataRepositoryCore repository{Options{}};
    return repository;
}

// The fallback is resolved once here, so connection_ is non-null in every other method. It is a
// borrowed pointer: a connection passed in has to outlive the repository.
DataRepositoryCore::DataRepositoryCore(Options options)
    : options_(options), connection_(options.connection ? options.connection : &DadudService::instance()) {}

std::string DataRepositoryCore::generateId(std::string_view prefix) { return tavrin::generateId(prefix); }

bool DataRepositoryCore::isConnected() const { return connection_->isInitialized(); }

// Checked again at each call, so a database opened or closed later is noticed.
IsarDatabaseService* DataRepositoryCore::openDatabase() const {
    IsarDatabaseService& service = options_.database ? *options_.database : IsarDatabaseService::instance();
    return service.isInitialized() && service.hasDatabase() ? &service : nullptr;
}

LanEndpoint DataRepositoryCore::requireEndpoint() const {
    auto endpoint = connection_->endpoint();
    if (!endpoint) throw LanWriteError(kNotConnected);
    return *endpoint;
}

void DataRepositoryCore::raiseForStatus(int status) {
    if (status == 200 || status == 201) return;
    throw LanWriteError("Erreur serveur: " + std::to_string(status));
}

// A missing or null key gives a shared empty array, an array gives a pointer into doc, and any
// other value gives nullptr, which callers treat as an unreadable document. doc has to stay alive
// as long as the pointer is used.
const Json* DataRepositoryCore::recordArray(const Json& doc, const std::string& key) {
    static const Json empty = Json::array();
    const auto it = doc.find(key);
    if (it == doc.end() || it->is_null()) return &empty;
    return it->is_array() ? &*it : nullptr;
}

// An empty string means no usable revision; the methods that build a body then leave "_rev" out.
std::string DataRepositoryCore::revisionOf(const Json& doc) {
    const auto it = doc.find("_rev");
    return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string{};
}

void DataRepositoryCore::forget(const std::string& file) {
    std::lock_guard lock(cacheMutex_);
    responseCache_.erase(file);
}

void DataRepositoryCore::remember(const std::string& file, std::string body) {
    std::lock_guard lock(cacheMutex_);
    responseCache_[file] = std::move(body);
}

void DataRepositoryCore::rememberIfMissing(const std::string& file, const std::string& body) {
    std::lock_guard lock(cacheMutex_);
    // try_emplace leaves an existing entry alone, so a body obtained earlier cannot replace the
    // copy a landed write has stored since.
    responseCache_.try_emplace(file, body);
}

void DataRepositoryCore::clearCache() {
    std::lock_guard lock(cacheMutex_);
    responseCache_.clear();
}

std::optional<std::string> DataRepositoryCore::cachedBody(const std::string& file) const {
    std::lock_guard lock(cacheMutex_);
    const auto it = responseCache_.find(file);
    if (it == responseCache_.end()) return std::nullopt;
    // Hands out a copy of the text, because another thread may erase or replace the entry as soon
    // as the lock is released.
    return it->second;
}

std::string DataRepositoryCore::awayText() const {
    return connection_->removedFromServer() ? std::string(kLanPosteRetire) : std::string(kServerAway);
}

// absent is written only when an answer other than 200 arrives. Without an endpoint, after a
// time-out or with an unreadable body it keeps the caller's value, so callers start it at false.
std::optional<Json> DataRepositoryCore::fetchDocument(const std::string& file, bool* absent) {
    const auto endpoint = connection_->endpoint();
    if (!endpoint) return std::nullopt;
    try {
        const LanResponse response =
            lanRequest(*endpoint, "GET", kDataRepositoryDocPrefix + file, {}, options_.readTimeout);
        if (response.status != 200) {
            if (absent) *absent = response.status == 404;
            if (DadudService::saysRemoved(response.status, response.body)) connection_->noteRemovedFromServer();
            log::warning("Lecture de " + file + " refusée par le serveur LAN: " + std::to_string(response.status));
            return std::nullopt;
        }
        auto doc = dataRepositoryParseObject(response.body);
        if (!doc) log::warning("Réponse illisible du serveur LAN pour " + file);
        return doc;
    } catch (const std::exception& e) {
        log::warning("Lecture de " + file + " impossible: " + e.what());
        return std::nullopt;
    }
}

std::optional<Json> DataRepositoryCore::readDocument(const std::string& file, bool* absent) {
    if (!isConnected()) return std::nullopt;
    // The server answers a till what its signed-in user may read (their own
    // notices, no payroll without the staff module): copies read for
    // another user, or before anyone signed in, are not this user's.
    {
        // The connection is asked before cacheMutex_ is taken, so its code does not run under the
        // cache lock. No endpoint counts as the empty session, and moving to or from it also drops
        // the copies.
        const auto endpoint = connection_->endpoint();
        const std::string session = endpoint ? endpoint->session : std::string();
        std::lock_guard lock(cacheMutex_);
        if (session != cacheSession_) {
            responseCache_.clear();
            cacheSession_ = session;
        }
    }
    if (auto cached = cachedBody(file)) {
        if (auto doc = dataRepositoryParseObject(*cached)) return doc;
        // remember() stores text without checking it; a body that is not an object is dropped here
        // and the GET below replaces it.
        forget(file);
    }
    auto doc = fetchDocument(file, absent);
    // Failures are not cached, so the next read asks the server again.
    if (doc) {
        std::lock_guard lock(cacheMutex_);
        responseCache_[file] = doc->dump();
    }
    return doc;
}

// The copy may come from the cache and be out of date: the revision sent with the PUT is what
// reveals that, not this read. A 404 raises kReadFailed like any other failure, so a write that
// starts here cannot create a document the server lacks.
Json DataRepositoryCore::readDocumentForWrite(const std::string& file) {
    if (!isConnected()) throw LanWriteError(kNotConnected);
    auto doc = readDocument(file);
    if (!doc) throw LanWriteError(kReadFailed);
    return std::move(*doc);
}

std::optional<Json> DataRepositoryCore::readFresh(const std::string& file) {
    const LanEndpoint endpoint = requireEndpoint();
    // Dropped before the request, so that a 404 or a failure leaves no older copy to be served
    // later.
    forget(file);
    const LanResponse response = lanRequest(endpoint, "GET", kDataRepositoryDocPrefix + file, {}, options_.readTimeout);
    if (response.status == 404) return std::nullopt;
    if (response.status != 200) throw LanWriteError("Erreur serveur: " + std::to_string(response.status));
    auto doc = dataRepositoryParseObject(response.body);
    if (!doc) throw LanWriteError(kReadFailed);
    remember(file, response.body);
    return doc;
}

int DataRepositoryCore::putRecords(const std::string& file, const std::string& key, Json records,
                                   const std::string& rev) {
    Json body = Json::object();
    if (!rev.empty()) body["_rev"] = rev;
    body[key] = std::move(records);
    // The body is not the whole document: never cache it as the server's copy.
    const int status = putDocument(file, std::move(body), /*cache=*/false);
    // Done for every status returned: after a landed write the held copy lacks the new records,
    // and after a 409 it is already out of date.
    forget(file);
    return status;
}

std::string DataRepositoryCore::currentRevision(const std::string& file) {
    return revisionOf(readDocumentForWrite(file));
}

int DataRepositoryCore::putDocument(const std::string& file, Json body, bool cache) {
    const LanEndpoint endpoint = requireEndpoint();
    const LanResponse response =
        lanRequest(endpoint, "PUT", kDataRepositoryDocPrefix + file, body.dump(), options_.writeTimeout);
    // A document the server takes from no machine: its own words say which
    // road the change takes, and no retry would change its mind.
    if (response.status == 403) {
        // Throwing here also leaves retryOnConflict at once, since that loop only looks at
        // returned statuses.
        forget(file);
        const std::string reason = lanAnswerReason(response.body);
        throw LanWriteError(reason.empty() ? "Erreur serveur: 403" : reason);
    }
    if (!cache) return response.status;
    if (response.status == 200 || response.status == 201) {
        // The copy the server now holds is the one sent, at the revision it answered.
        const auto answer = dataRepositoryParseObject(response.body);
        // The stored body takes the revision of the answer: sent at "1-a" and answered "2-b", it
        // is kept at "2-b", so the next write can start from the cache without a GET. If the
        // answer has no text "rev", the copy is dropped, as a write built on it would name an old
        // revision.
        const Json* rev = answer ? json::find(*answer, "rev") : nullptr;
        std::lock_guard lock(cacheMutex_);
        if (rev && rev->is_string()) {
            body["_rev"] = *rev;
            responseCache_[file] = body.dump();
        } else {
            responseCache_.erase(file);
        }
    } else {
        std::lock_guard lock(cacheMutex_);
        responseCache_.erase(file);
    }
    return response.status;
}

// attempt has to read the document itself: this loop only drops the cached copy between two tries,
// and running a body built beforehand again would meet the same 409.
void DataRepositoryCore::retryOnConflict(const std::string& file, const std::function<int()>& attempt) {
    thread_local std::mt19937 random{std::random_device{}()};
    const auto deadline = std::chrono::steady_clock::now() + options_.conflictBudget;
    for (;;) {
        const int status = attempt();
        if (status != 409) {
            raiseForStatus(status);
            return;
        }
        forget(file);
        const auto pause = std::chrono::milliseconds(std::uniform_int_distribution<int>(10, 120)(random));
        // Gives up before a pause that would reach the deadline: with a budget of 5000 ms, a
        // conflict at 4950 ms that draws a pause of 80 ms raises at once. The budget is tested
        // only after a conflict, so the first attempt always runs and a slow one is not cut short.
        if (std::chrono::steady_clock::now() + pause >= deadline) raiseForStatus(409);
        std::this_thread::sleep_for(pause);
    }
}

std::int64_t DataRepositoryCore::nextSequence(const std::string& counter, const std::string& key, std::int64_t count) {
    const LanEndpoint endpoint = requireEndpoint();
    Json request = Json::object();
    request["counter"] = counter;
    request["key"] = key;
    if (count != 1) request["count"] = count;
    const LanResponse response =
        lanRequest(endpoint, "POST", "/tavrin_erp/_sequence", request.dump(), options_.writeTimeout);
    if (response.status != 200) throw LanWriteError("Erreur serveur: " + std::to_string(response.status));
    const auto answer = dataRepositoryParseObject(response.body);
    const Json* value = answer ? json::find(*answer, "value") : nullptr;
    // Only a JSON integer is accepted; the text "12" or the number 12.0 raises instead of being
    // converted.
    if (!value || !value->is_number_integer())
        throw LanWriteError("Numéro non attribué par le serveur LAN");
    return value->get<std::int64_t>();
}

}  // namespace tavrin
