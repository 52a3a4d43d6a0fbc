#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/database/store/filter.h"
#include "core/database/store/schema.h"
#include "platform/dispatcher.h"
#include "platform/sqlite.h"
#include "platform/subscription.h"

namespace tavrin::store {

template <StoredCollection T>
class Collection;
template <StoredCollection T>
class Query;

// The embedded object database: one SQLite file in WAL mode, one table per
// collection class. Thread-safe: writes are serialised on one connection,
// reads use a small pool of connections and see committed data (inside a
// write transaction, the writing thread reads its own uncommitted changes).
class Store : public std::enable_shared_from_this<Store> {
public:
    // How commits reach the disk.
    enum class Durability {
        // Every commit is synced before it returns: a validated sale survives a
        // power cut or an OS crash. For all business data.
        full,
        // Synced at checkpoints only: survives the process crashing, not the
        // machine. For tests, whose files are thrown away.
        relaxedForTests,
    };
    struct Options {
        std::int64_t maxSizeMiB = 1024;
        int maxReadConnections = 8;
        Durability durability = Durability::full;
    };

    // Opens (or creates) the file and brings every table up to its schema:
    // missing tables and columns are added, nothing is dropped. Opening a path
    // that this process already has open returns the same store.
    static std::shared_ptr<Store> open(const std::filesystem::path& file, std::vector<const SchemaBase*> schemas,
                                       Options options);
    static std::shared_ptr<Store> open(const std::filesystem::path& file, std::vector<const SchemaBase*> schemas) {
        return open(file, std::move(schemas), Options{});
    }
    ~Store();
    Store(const Store&) = delete;
    Store& operator=(const Store&) = delete;

    const std::filesystem::path& path() const { return path_; }
    bool isOpen() const;
    // Closes the connections; later calls fail. Waits for running transactions.
    void close();

    template <StoredCollection T>
    Collection<T> collection() {
        requireSchema(T::schema());
        return Collection<T>(*this);
    }

    // Runs fn in one write transaction: everything it writes is stored
    // together or, when it throws, not at all (the exception goes on).
    // Nested calls on the same thread join the outer transaction. Watchers
    // hear of the changes after the commit, never after a rollback.
    template <class F>
    auto writeTxn(F&& fn) -> decltype(fn()) {
        return runWriteTxn(true, std::forward<F>(fn));
    }

    // Like writeTxn, but the commit does not wait for the disk: it survives
    // the process crashing, and a power cut may lose it, never a commit made
    // before it. The log only grows at its end, so what a power cut can lose
    // is a run of such commits after the last synced one: the next commit of
    // writeTxn (a till's sale) or syncCommitted() makes them durable with
    // itself. For writes that are done again when lost (the cloud pull, which
    // saves its resume point only after syncCommitted()), so that they do not
    // load the disk with syncs that the tills' commits wait behind. Nested
    // inside another transaction it joins it, synced or not as the outer one.
    template <class F>
    auto writeTxnUnsynced(F&& fn) -> decltype(fn()) {
        return runWriteTxn(false, std::forward<F>(fn));
    }

    // Makes every commit so far durable (those of writeTxnUnsynced): one sync
    // of the log. It does not hold the write lock while the disk works: a
    // till's sale goes on meanwhile (and its own commit's sync covers the
    // same log). Inside this thread's own write transaction it syncs what was
    // committed before it.
    void syncCommitted();

    // Names the write-lock holds this thread makes while it lives (the
    // innermost one counts), for the benchmarks that tell who held the lock
    // while a till's sale waited. The text must outlive the store.
    class HoldKind {
    public:
        explicit HoldKind(const char* kind);
        ~HoldKind();
        HoldKind(const HoldKind&) = delete;
        HoldKind& operator=(const HoldKind&) = delete;

    private:
        const char* previous_;
    };
    struct WriteLockHold {
        const char* kind;  // "other" when the thread named none
        std::chrono::steady_clock::time_point from, to;
    };
    // While on, every hold of the write lock is kept (by whom, from, to);
    // taking them gives those kept so far and empties the list.
    void recordWriteLockHolds(bool on);
    std::vector<WriteLockHold> takeWriteLockHolds();

    // Runs batch inside this thread's write transaction (starting one if
    // needed) as one savepoint, inside which nested transactions open no
    // savepoint of their own: many small writes then cost one savepoint, not
    // one each. If anything in the batch fails (a nested transaction that
    // throws, even one whose exception is caught inside the batch, or the
    // batch itself), the whole batch is undone and false is returned, for
    // the caller to redo it with a savepoint per write.
    bool tryAsOneSavepoint(const std::function<void()>& batch);

    // Runs fn with every read on this thread inside one snapshot.
    template <class F>
    auto readTxn(F&& fn) -> decltype(fn()) {
        ReadScope scope(*this);
        return fn();
    }

    // Told after each committed transaction that changed the collection (or
    // the object with that key), through the dispatcher (default: the main
    // thread's), once per transaction.
    Subscription watchCollection(const SchemaBase& schema, std::function<void()> fn,
                                 std::shared_ptr<Dispatcher> dispatcher = nullptr);
    Subscription watchObject(const SchemaBase& schema, std::int64_t key, std::function<void()> fn,
                             std::shared_ptr<Dispatcher> dispatcher = nullptr);

    // --- used by Collection and Query -------------------------------------
    void requireSchema(const SchemaBase& schema) const;
    // Runs fn with a connection fit for reading on this thread.
    void withReadConnection(const std::function<void(SqliteConnection&)>& fn);
    // Runs fn inside the thread's write transaction (starting one if needed).
    void withWriteConnection(const std::function<void(SqliteConnection&)>& fn);
    // Like withWriteConnection for fn whose writes are all-or-nothing by
    // themselves (one statement, or a savepoint of its own): inside a running
    // transaction it runs without a savepoint around it.
    void withWriteStatement(const std::function<void(SqliteConnection&)>& fn);
    void noteChange(const SchemaBase& schema, std::int64_t key);
    void noteCollectionChange(const SchemaBase& schema);

private:
    struct Watcher;
    // Changes of the running write transaction, in order. A savepoint keeps
    // only the length, so nesting costs nothing however large the transaction.
    struct PendingChanges {
        struct Change {
            const SchemaBase* schema;
            std::int64_t key;
            bool wholeTable;  // the key means nothing: the whole table changed
        };
        std::vector<Change> changes;
    };
    class WriteScope {
    public:
        explicit WriteScope(Store& s, bool synced = true);
        ~WriteScope();
        void commit();

    private:
        Store& store_;
        bool outer_;
        // Inside a one-savepoint batch: no savepoint of its own.
        bool flat_ = false;
        bool done_ = false;
        std::size_t savedLength_ = 0;
    };
    class ReadScope {
    public:
        explicit ReadScope(Store& s);
        ~ReadScope();

    private:
        Store& store_;
        bool outer_;
    };
    friend class WriteScope;
    friend class ReadScope;

    template <class F>
    auto runWriteTxn(bool synced, F&& fn) -> decltype(fn()) {
        WriteScope scope(*this, synced);
        if constexpr (std::is_void_v<decltype(fn())>) {
            fn();
            scope.commit();
        } else {
            auto r = fn();
            scope.commit();
            return r;
        }
    }

    Store(std::filesystem::path path, Options options);
    void migrate(const SchemaBase& schema);
    std::unique_ptr<SqliteConnection> openConnection(bool reader);
    std::unique_ptr<SqliteConnection> leaseReader();
    void returnReader(std::unique_ptr<SqliteConnection> c);
    void beginWrite(bool synced);
    void commitWrite();
    // Back to syncing every commit after a transaction of writeTxnUnsynced.
    void restoreSyncedCommits();
    void rollbackWrite();
    void notify(const PendingChanges& changes);
    Subscription addWatcher(std::shared_ptr<Watcher> w);

    std::filesystem::path path_;
    Options options_;
    std::map<std::string, const SchemaBase*> schemas_;
    mutable std::mutex schemaMutex_;

    // Taken in the order asked: a thread that writes in many short
    // transactions (the cloud pull, the push's bookkeeping) takes it again
    // only after every writer already waiting, so that a till's sale waits
    // for one of those transactions, not for a run of them.
    class FifoWriteLock {
    public:
        void lock();
        void unlock();
        void record(bool on);
        std::vector<WriteLockHold> takeHolds();

    private:
        std::mutex m_;
        std::condition_variable turn_;
        std::uint64_t nextTicket_ = 0;
        std::uint64_t serving_ = 0;
        // The running hold, when recorded (read and written by its holder).
        std::atomic<bool> recording_{false};
        WriteLockHold current_{};
        std::vector<WriteLockHold> holds_;  // under m_
    };
    // The log synced without the write lock (see syncCommitted).
    struct LogSync;
    std::unique_ptr<LogSync> logSync_;

    // Writing: one connection, owned by one thread at a time.
    FifoWriteLock writeMutex_;
    std::unique_ptr<SqliteConnection> writer_;
    std::atomic<std::thread::id> writerThread_{};
    // The running transaction commits without a sync.
    bool unsyncedTxn_ = false;
    int writeDepth_ = 0;
    PendingChanges pending_;
    // A one-savepoint batch is running (nested scopes open no savepoint),
    // and whether one of them failed inside it.
    bool flatBatch_ = false;
    bool flatFailed_ = false;

    // Reading: a pool of connections.
    std::mutex readMutex_;
    std::condition_variable readCv_;
    std::vector<std::unique_ptr<SqliteConnection>> idleReaders_;
    int readersOut_ = 0;
    int readersTotal_ = 0;
    bool closed_ = false;

    std::mutex watchMutex_;
    std::vector<std::shared_ptr<Watcher>> watchers_;
};

// ---------------------------------------------------------------------------

namespace detail {
template <class T>
T readRow(const CollectionSchema<T>& s, SqliteStatement& st) {
    T obj{};
    s.setKey(obj, st.columnInt(0));
    const auto& props = s.properties();
    for (std::size_t i = 0; i < props.size(); ++i) props[i]->set(obj, st.column(static_cast<int>(i + 1)));
    return obj;
}
std::string sortSql(const SchemaBase& schema, const std::vector<Sort>& sorts);
}  // namespace detail

template <StoredCollection T>
class Query {
public:
    explicit Query(Store& store) : store_(&store) {}

    // Conditions add up (all must hold).
    Query& where(Filter f) {
        filter_ = filter_ ? (*filter_ && std::move(f)) : std::move(f);
        return *this;
    }
    Query& sortBy(std::string property, bool descending = false, std::optional<bool> caseSensitive = std::nullopt) {
        sorts_.push_back({std::move(property), descending, caseSensitive});
        return *this;
    }
    Query& sortBy(Sort s) {
        sorts_.push_back(std::move(s));
        return *this;
    }
    Query& offset(std::int64_t n) {
        offset_ = n;
        return *this;
    }
    Query& limit(std::int64_t n) {
        limit_ = n;
        return *this;
    }

    std::vector<T> findAll() const {
        std::vector<T> out;
        const auto& s = T::schema();
        std::vector<SqlValue> params;
        // Built step by step: the parameters must follow the order of their marks.
        std::string sql = "SELECT " + s.sql().selectColumns + " FROM " + s.sql().table;
        sql += whereSql(params);
        sql += detail::sortSql(s, sorts_);
        sql += limitSql(params);
        store_->withReadConnection([&](SqliteConnection& c) {
            auto& st = c.prepare(sql);
            st.bindAllStatic(params);  // params outlive the steps
            while (st.step()) out.push_back(detail::readRow(s, st));
            st.reset();
        });
        return out;
    }
    std::optional<T> findFirst() const {
        Query q = *this;
        q.limit_ = 1;
        auto all = q.findAll();
        if (all.empty()) return std::nullopt;
        return std::move(all.front());
    }
    std::vector<std::int64_t> findKeys() const {
        std::vector<std::int64_t> out;
        const auto& s = T::schema();
        std::vector<SqlValue> params;
        std::string sql = "SELECT \"id\" FROM " + s.sql().table;
        sql += whereSql(params);
        sql += detail::sortSql(s, sorts_);
        sql += limitSql(params);
        store_->withReadConnection([&](SqliteConnection& c) {
            auto& st = c.prepare(sql);
            st.bindAllStatic(params);  // params outlive the steps
            while (st.step()) out.push_back(st.columnInt(0));
            st.reset();
        });
        return out;
    }
    std::int64_t count() const {
        if (offset_ || limit_) return static_cast<std::int64_t>(findKeys().size());
        const auto& s = T::schema();
        std::vector<SqlValue> params;
        std::string sql = "SELECT COUNT(*) FROM " + s.sql().table + whereSql(params);
        std::int64_t n = 0;
        store_->withReadConnection([&](SqliteConnection& c) {
            auto& st = c.prepare(sql);
            st.bindAllStatic(params);  // params outlive the steps
            if (st.step()) n = st.columnInt(0);
            st.reset();
        });
        return n;
    }
    bool isEmpty() const { return count() == 0; }
    // Deletes every match in one write; returns how many.
    std::int64_t deleteAll() const;

private:
    std::string whereSql(std::vector<SqlValue>& params) const {
        if (!filter_) return "";
        return " WHERE " + filter_->toSql(T::schema(), params);
    }
    std::string limitSql(std::vector<SqlValue>& params) const {
        if (!limit_ && !offset_) return "";
        params.push_back(limit_ ? *limit_ : std::int64_t(-1));
        params.push_back(offset_ ? *offset_ : std::int64_t(0));
        return " LIMIT ? OFFSET ?";
    }

    Store* store_;
    std::optional<Filter> filter_;
    std::vector<Sort> sorts_;
    std::optional<std::int64_t> offset_;
    std::optional<std::int64_t> limit_;
};

template <StoredCollection T>
class Collection {
public:
    explicit Collection(Store& store) : store_(&store) {}

    Query<T> query() const { return Query<T>(*store_); }

    std::optional<T> get(std::int64_t key) const { return query().where(Filter::keyEqualTo(key)).findFirst(); }
    // Every object, in storage-key order.
    std::vector<T> findAll() const { return query().findAll(); }
    std::int64_t count() const { return query().count(); }
    // The first object whose property equals the value exactly.
    std::optional<T> getBy(std::string property, FilterValue value) const {
        return query().where(Filter::equalTo(std::move(property), std::move(value))).findFirst();
    }

    // Stores the object and returns its key (also written into obj).
    // A new object (kAutoIncrement) whose replacing value (businessId) is
    // already stored replaces that object under its key; an object with a
    // key replaces what that key holds, and any other object holding its
    // replacing value is removed. A clash on another unique index refuses the
    // write and changes nothing.
    std::int64_t put(T& obj) const;
    std::int64_t put(const T& obj) const {
        T copy = obj;
        return put(copy);
    }
    void putAll(std::vector<T>& objs) const {
        store_->writeTxn([&] {
            for (auto& o : objs) put(o);
        });
    }
    bool deleteByKey(std::int64_t key) const;
    std::int64_t deleteAllByKey(const std::vector<std::int64_t>& keys) const {
        return store_->writeTxn([&] {
            std::int64_t n = 0;
            for (auto k : keys) n += deleteByKey(k) ? 1 : 0;
            return n;
        });
    }
    void clear() const;

    Subscription watch(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr) const {
        return store_->watchCollection(T::schema(), std::move(fn), std::move(d));
    }
    Subscription watchObject(std::int64_t key, std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr) const {
        return store_->watchObject(T::schema(), key, std::move(fn), std::move(d));
    }

private:
    Store* store_;
};

namespace detail {
// values: the properties in name order; the folded forms are appended.
void putRow(Store& store, SqliteConnection& c, const SchemaBase& schema, std::int64_t& key,
            std::vector<SqlValue>& values);
}

template <StoredCollection T>
std::int64_t Collection<T>::put(T& obj) const {
    const auto& s = T::schema();
    std::vector<SqlValue> values;
    values.reserve(s.properties().size() + s.foldedColumns().size());
    for (const auto& p : s.properties()) values.push_back(p->get(obj));
    std::int64_t key = s.key(obj);
    store_->withWriteStatement([&](SqliteConnection& c) { detail::putRow(*store_, c, s, key, values); });
    s.setKey(obj, key);
    return key;
}

template <StoredCollection T>
bool Collection<T>::deleteByKey(std::int64_t key) const {
    const auto& s = T::schema();
    bool removed = false;
    store_->withWriteStatement([&](SqliteConnection& c) {
        c.execute(s.sql().deleteByKey, {key});
        removed = c.changes() > 0;
        if (removed) store_->noteChange(s, key);
    });
    return removed;
}

template <StoredCollection T>
void Collection<T>::clear() const {
    const auto& s = T::schema();
    store_->withWriteStatement([&](SqliteConnection& c) {
        c.execute("DELETE FROM " + s.sql().table);
        if (c.changes() > 0) store_->noteCollectionChange(s);
    });
}

template <StoredCollection T>
std::int64_t Query<T>::deleteAll() const {
    return store_->writeTxn([&] {
        auto keys = findKeys();
        Collection<T> col(*store_);
        std::int64_t n = 0;
        for (auto k : keys) n += col.deleteByKey(k) ? 1 : 0;
        return n;
    });
}

}  // namespace tavrin::store
