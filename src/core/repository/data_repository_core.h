#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/repository/dadud_service.h"

namespace tavrin {
class IsarDatabaseService;
}
#include "platform/json.h"
#include "platform/log.h"

namespace tavrin {

struct LanEndpoint;

// One call of the server's keyed operation route on the endpoint, under the
// key given, asked again with that key after a lost answer (at most three
// tries). Throws LanOperationRefused with the server's reason and detail for
// a refusal, LanWriteError for another failure. askedAgain, when given, is
// set when an earlier try went unanswered (the server may have applied it).
Json lanOperationPost(const LanEndpoint& endpoint, const std::string& name, const std::string& key, const Json& args,
                      std::chrono::milliseconds timeout, bool* askedAgain = nullptr);

// A LAN write that did not land; the message is shown to the user.
class LanWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A whole-record write a client machine no longer sends: its screens go
// through the server's operations and patches, so a road still reaching
// one fails loudly, before any request, naming what was asked.
[[noreturn]] void refuseLanWholeWrite(std::string_view what);

// A read that got no answer from the server (or an answer it cannot use),
// raised instead of an empty list while a StrictLanReads scope is open.
class LanReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// While one lives on this thread, the display reads of the repository raise
// LanReadError when the server does not answer instead of answering an empty
// list: the reads that decide what a till may do (its cash session, the
// articles, locations and stock rows it sells from) must not take a server
// that is away for "nothing there". Every other caller keeps the empty list.
class StrictLanReads {
public:
    StrictLanReads();
    ~StrictLanReads();
    StrictLanReads(const StrictLanReads&) = delete;
    StrictLanReads& operator=(const StrictLanReads&) = delete;
    static bool active();

private:
    bool previous_;
};

// The records of one collection document read for a write, with the
// revision they were read at.
template <class T>
struct LanListRead {
    std::vector<T> records;
    std::string rev;
};

// The one entry point of the LAN path: whole collection documents of the
// server machine's document API ("/tavrin_erp/col:" + file), a response
// cache per document, and revisions so that a write lands only on the copy
// it was built from. Blocking and safe from any thread.
class DataRepositoryCore {
public:
    static constexpr const char* kNotConnected = "Serveur LAN non connecté";
    static constexpr const char* kReadFailed = "Lecture du serveur LAN impossible, modification non enregistrée";
    static constexpr const char* kServerAway = "Serveur LAN injoignable, en attente du serveur";
    // Why a read got nothing: the server away, or this machine removed from it.
    std::string awayText() const;

    struct Options {
        // Null: the process-wide connection.
        DadudService* connection = nullptr;
        std::chrono::milliseconds readTimeout{5000};
        // Writes wait longer: the server rebuilds a whole collection.
        std::chrono::milliseconds writeTimeout{120000};
        // How long a write keeps re-applying itself to a newer copy.
        std::chrono::milliseconds conflictBudget{5000};
        // The local database service; null: the process-wide one.
        IsarDatabaseService* database = nullptr;
    };

    static DataRepositoryCore& instance();
    explicit DataRepositoryCore(Options options);
    DataRepositoryCore(const DataRepositoryCore&) = delete;
    DataRepositoryCore& operator=(const DataRepositoryCore&) = delete;

    static std::string generateId(std::string_view prefix);

    bool isConnected() const;
    // The local database service when it holds an open database (the server
    // machine): operations with a database branch take it. Null otherwise.
    IsarDatabaseService* openDatabase() const;
    DadudService& connection() const { return *connection_; }

    // --- display reads: never raise, but under StrictLanReads ------------
    // The records under key; empty when not connected or on any failure
    // (under StrictLanReads: LanReadError, but a document the server does not
    // have is still empty). A record the decoder refuses is skipped with a
    // diagnostic.
    template <class T>
    std::vector<T> getList(const std::string& file, const std::string& key,
                           const std::function<T(const Json&)>& fromJson) {
        bool absent = false;
        std::optional<Json> doc = readDocument(file, &absent);
        if (!doc) {
            if (!absent && StrictLanReads::active()) throw LanReadError(awayText());
            return {};
        }
        const Json* array = recordArray(*doc, key);
        if (!array) {
            forget(file);
            if (StrictLanReads::active()) throw LanReadError(kServerAway);
            return {};
        }
        std::vector<T> records;
        records.reserve(array->size());
        for (const Json& element : *array) {
            try {
                if (!element.is_object()) throw std::runtime_error("élément non objet");
                records.push_back(fromJson(element));
            } catch (const std::exception& e) {
                log::warning("Enregistrement illisible ignoré dans " + file + ": " + e.what());
            }
        }
        return records;
    }

    // The object under "parametres"; none when not connected or on any failure.
    template <class T>
    std::optional<T> getDoc(const std::string& file, const std::function<T(const Json&)>& fromJson) {
        try {
            std::optional<Json> doc = fetchDocument(file);
            if (!doc) return std::nullopt;
            const Json* value = json::find(*doc, "parametres");
            if (!value || value->is_null() || !value->is_object()) return std::nullopt;
            return fromJson(*value);
        } catch (const std::exception& e) {
            log::warning("Paramètres illisibles dans " + file + ": " + e.what());
            return std::nullopt;
        }
    }

    // --- writes: raise on anything but a landed write ----------------------
    // Reads the records and their revision for a write: the cached body, else
    // the server's. Raises kNotConnected, or kReadFailed when the document or
    // any of its records cannot be read, so that nothing is built on a partial list.
    template <class T>
    LanListRead<T> readListForWrite(const std::string& file, const std::string& key,
                                    const std::function<T(const Json&)>& fromJson) {
        const Json doc = readDocumentForWrite(file);
        const Json* array = recordArray(doc, key);
        if (!array) {
            forget(file);
            throw LanWriteError(kReadFailed);
        }
        LanListRead<T> read;
        read.rev = revisionOf(doc);
        read.records.reserve(array->size());
        for (const Json& element : *array) {
            try {
                if (!element.is_object()) throw std::runtime_error("élément non objet");
                read.records.push_back(fromJson(element));
            } catch (const std::exception& e) {
                log::warning("Enregistrement illisible dans " + file + ", modification refusée: " + e.what());
                forget(file);
                throw LanWriteError(kReadFailed);
            }
        }
        return read;
    }

    // Reads the list, lets change edit it, and writes it back at the revision
    // it was read at. When another writer got there first the change is
    // applied again to a fresh copy (after a short random pause) until the
    // conflict budget is spent, then "Erreur serveur: 409" is raised.
    // change returns false to write nothing.
    template <class T, class Change>
    void modifyList(const std::string& file, const std::string& key, const std::function<T(const Json&)>& fromJson,
                    const std::function<Json(const T&)>& toJson, Change&& change) {
        retryOnConflict(file, [&]() -> int {
            LanListRead<T> read = readListForWrite<T>(file, key, fromJson);
            if (!change(read.records)) return 200;
            return putDocument(file, listBody(key, read.records, toJson, read.rev));
        });
    }

    // Writes the list whole at the revision of the repository's copy (read
    // first when there is none): a copy that the server has moved past
    // raises "Erreur serveur: 409" instead of being overwritten.
    template <class T>
    void saveList(const std::string& file, const std::string& key, const std::vector<T>& records,
                  const std::function<Json(const T&)>& toJson) {
        const std::string rev = currentRevision(file);
        raiseForStatus(putDocument(file, listBody(key, records, toJson, rev)));
    }

    // Writes the list at rev; false, and nothing raised, when the server's
    // copy is newer (409). For background saves that must never overtake a
    // later write.
    template <class T>
    bool saveListIfUnchanged(const std::string& file, const std::string& key, const std::vector<T>& records,
                             const std::function<Json(const T&)>& toJson, const std::string& rev) {
        const int status = putDocument(file, listBody(key, records, toJson, rev));
        if (status == 409) {
            forget(file);
            return false;
        }
        raiseForStatus(status);
        return true;
    }

    // Writes the record as the object under "parametres", at the revision
    // read just before (settings documents are not cached).
    template <class T>
    void saveDoc(const std::string& file, const T& record, const std::function<Json(const T&)>& toJson) {
        if (!isConnected()) throw LanWriteError(kNotConnected);
        const std::optional<Json> current = fetchDocument(file);
        if (!current) throw LanWriteError(kReadFailed);
        Json body = Json::object();
        if (const std::string rev = revisionOf(*current); !rev.empty()) body["_rev"] = rev;
        body["parametres"] = toJson(record);
        raiseForStatus(putDocument(file, body, /*cache=*/false));
    }

    // --- documents whose writers send only what they touched ----------------
    // A fresh read (the cached copy forgotten first) that raises instead of
    // answering an empty list: none when the server has no such document
    // (404); kNotConnected, the connection's error, "Erreur serveur: " +
    // status for any other status, kReadFailed for a body that is not an
    // object. The copy read is kept, so that a write names its revision.
    std::optional<Json> readFresh(const std::string& file);
    // PUTs exactly the given records under key, at rev when it is not empty;
    // answers the status (409 included). Raises kNotConnected or the
    // connection's error.
    int putRecords(const std::string& file, const std::string& key, Json records, const std::string& rev);
    // Runs attempt (which answers a status) again on a fresh copy while the
    // server answers 409, as modifyList does; raises "Erreur serveur: " +
    // status for anything but 200 or 201.
    void retryWhileConflicting(const std::string& file, const std::function<int()>& attempt) {
        retryOnConflict(file, attempt);
    }
    static std::string revisionIn(const Json& doc) { return revisionOf(doc); }

    // --- families of typed operations ----------------------------------------
    // Each reads the list for a write and saves it whole at that revision
    // (re-applied on conflict, see modifyList); records match by "id".

    // Appends the record unless one with its id is there.
    template <class T>
    void guardedAdd(const std::string& file, const std::string& key, const T& record) {
        modifyList<T>(file, key, &T::fromJson, &DataRepositoryCore::encode<T>, [&](std::vector<T>& list) {
            for (const T& r : list)
                if (r.id == record.id) return true;
            list.push_back(record);
            return true;
        });
    }
    // Appends the record without any check.
    template <class T>
    void appendAdd(const std::string& file, const std::string& key, const T& record) {
        modifyList<T>(file, key, &T::fromJson, &DataRepositoryCore::encode<T>, [&](std::vector<T>& list) {
            list.push_back(record);
            return true;
        });
    }
    // Replaces the first record with its id, or appends it.
    template <class T>
    void upsert(const std::string& file, const std::string& key, const T& record) {
        upsertWhere(file, key, record, [&](const T& r) { return r.id == record.id; });
    }
    // Replaces the first record that matches, or appends it.
    template <class T, class Match>
    void upsertWhere(const std::string& file, const std::string& key, const T& record, Match matches) {
        modifyList<T>(file, key, &T::fromJson, &DataRepositoryCore::encode<T>, [&](std::vector<T>& list) {
            for (T& r : list) {
                if (matches(r)) {
                    r = record;
                    return true;
                }
            }
            list.push_back(record);
            return true;
        });
    }
    // Removes every record with this id (text or integer).
    template <class T, class Id>
    void deleteById(const std::string& file, const std::string& key, const Id& id) {
        deleteWhere<T>(file, key, [&](const T& r) { return r.id == id; });
    }
    template <class T, class Match>
    void deleteWhere(const std::string& file, const std::string& key, Match matches) {
        modifyList<T>(file, key, &T::fromJson, &DataRepositoryCore::encode<T>, [&](std::vector<T>& list) {
            std::erase_if(list, matches);
            return true;
        });
    }
    // The display read of a kind with static fromJson.
    template <class T>
    std::vector<T> readAll(const std::string& file, const std::string& key) {
        return getList<T>(file, key, &T::fromJson);
    }
    template <class T>
    std::optional<T> findById(const std::string& file, const std::string& key, const std::string& id) {
        for (T& r : readAll<T>(file, key))
            if (r.id == id) return std::move(r);
        return std::nullopt;
    }

    // The next number of a counter ("facturation" or "compta") drawn by the
    // server. Raises on any failure and never retries: a lost answer may skip
    // a number, never hand one out twice.
    // With a count above 1, the server draws that many numbers at once and
    // answers the last.
    std::int64_t nextSequence(const std::string& counter, const std::string& key, std::int64_t count = 1);

    // Asks the server to run a keyed multi-document operation and answers its
    // result. An answer lost on the way is asked again with the same key, a
    // few times, and the server gives back the first result; a refusal of
    // the operation's rules throws LanOperationRefused with its text; a key
    // reused with other arguments, or a server failure, LanWriteError; no
    // server at all, kNotConnected or the connection's error.
    Json runOperation(const std::string& name, const std::string& key, const Json& args);

    // --- cache ---------------------------------------------------------------
    void forget(const std::string& file);
    void clearCache();
    // Holds body as the document's copy unless a copy is held already.
    void rememberIfMissing(const std::string& file, const std::string& body);
    // Holds body as the document's copy (a collection check that found it changed).
    void remember(const std::string& file, std::string body);
    std::optional<std::string> cachedBody(const std::string& file) const;

    // "Erreur serveur: " + status unless it is 200 or 201.
    static void raiseForStatus(int status);

private:
    // The document for a display read: the cache, else a GET. None on
    // failure; absent, when given, tells a 404 from a failure.
    std::optional<Json> readDocument(const std::string& file, bool* absent = nullptr);
    // The same for a write: raises instead.
    Json readDocumentForWrite(const std::string& file);
    // A GET that bypasses the cache (settings documents).
    std::optional<Json> fetchDocument(const std::string& file, bool* absent = nullptr);
    // PUTs body; on 200 or 201 (and cache) the cache holds it with the answer's
    // revision. Returns the status; raises kNotConnected or a connection error.
    int putDocument(const std::string& file, Json body, bool cache = true);
    std::string currentRevision(const std::string& file);
    void retryOnConflict(const std::string& file, const std::function<int()>& attempt);
    LanEndpoint requireEndpoint() const;

    static const Json* recordArray(const Json& doc, const std::string& key);
    static std::string revisionOf(const Json& doc);

    template <class T>
    static Json encode(const T& record) {
        return record.toJson();
    }

    template <class T>
    static Json listBody(const std::string& key, const std::vector<T>& records,
                         const std::function<Json(const T&)>& toJson, const std::string& rev) {
        Json body = Json::object();
        if (!rev.empty()) body["_rev"] = rev;
        Json array = Json::array();
        for (const T& record : records) array.push_back(toJson(record));
        body[key] = std::move(array);
        return body;
    }

    Options options_;
    DadudService* connection_;
    mutable std::mutex cacheMutex_;
    std::map<std::string, std::string> responseCache_;
    // The sign-in session the cached copies were read under.
    std::string cacheSession_;
};

}  // namespace tavrin
