#include "core/database/store/store.h"

#include "core/database/store/commit_check.h"

#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <system_error>
#include <utility>
#include <unordered_map>
#include <unordered_set>

#include "platform/phase_trace.h"
#include "platform/text.h"

namespace tavrin::store {

namespace {

// Reads inside a readTxn of this thread go to its leased connection.
thread_local std::map<const Store*, SqliteConnection*> tlsStoreReadConnection;

int storeFoldCollation(void*, int na, const void* a, int nb, const void* b) {
    return text::compareFolded(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(na)),
                               std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(nb)));
}

void storeFoldFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    auto p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    auto n = static_cast<std::size_t>(sqlite3_value_bytes(argv[0]));
    std::string folded = text::foldCase(std::string_view(p ? p : "", p ? n : 0));
    sqlite3_result_text(ctx, folded.data(), static_cast<int>(folded.size()), SQLITE_TRANSIENT);
}

std::string storeColumnTypeSql(ColumnType t) {
    switch (t) {
    case ColumnType::integer: return "INTEGER";
    case ColumnType::real: return "REAL";
    case ColumnType::text: return "TEXT";
    }
    return "BLOB";
}

// Copies the log back into the database file on a connection and a thread
// of its own, in PASSIVE mode (it never waits for a writer or a reader and
// never holds the write lock), so that no commit pays for it: left to
// SQLite, the commit that crosses the log's threshold runs the checkpoint
// itself, with the database's only write lock held, and a till's sale waits
// for the disk to take a thousand pages.
//
// The log is written again from its beginning only by a commit that finds
// it copied whole. While commits follow one another without a pause (a
// till's sales, a cloud pull's slices between them), one always lands while
// a copy runs: the log would then grow for as long as the writes go on (a
// hundred megabytes over a cloud round), each commit lengthening the file
// and each copy syncing the database file again for a few new pages, while
// the tills' commits sync beside it. So once the log is long, the pages
// written during the copy are copied with the write lock held: a short copy,
// the rest being in the database file already, after which the next commit
// restarts the log.
class StoreCheckpointer {
public:
    static constexpr int kLogPages = 1000;
    static constexpr int kLogPagesCopiedWithTheLock = 4000;
    // The lock is taken only for so few pages: its hold is a short copy and
    // the two syncs. Until then the copy is done again without it, each pass
    // shorter than the one before (it has only what came meanwhile to copy).
    static constexpr int kPagesLeftForTheLock = 256;
    static constexpr int kPassesWithoutTheLock = 6;
    // Runs its argument with the store's write lock held (not at all once the store is closed).
    using UnderWriteLock = std::function<void(const std::function<void()>&)>;

    StoreCheckpointer(std::unique_ptr<SqliteConnection> connection, UnderWriteLock underWriteLock)
        : connection_(std::move(connection)), underWriteLock_(std::move(underWriteLock)), thread_([this] { run(); }) {}
    ~StoreCheckpointer() {
        {
            std::lock_guard l(m_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    StoreCheckpointer(const StoreCheckpointer&) = delete;
    StoreCheckpointer& operator=(const StoreCheckpointer&) = delete;

    // Called by SQLite after each commit of the writing connection, with the
    // pages the log holds; replaces the automatic checkpoint.
    static int afterCommit(void* self, sqlite3*, const char*, int pages) {
        if (pages >= kLogPages) static_cast<StoreCheckpointer*>(self)->request();
        return SQLITE_OK;
    }

private:
    void request() {
        {
            std::lock_guard l(m_);
            wanted_ = true;
        }
        wake_.notify_one();
    }
    // Copies what it can without waiting for anyone; gives the pages left uncopied and the log's length.
    std::pair<int, int> copyPassive() {
        int logPages = 0;
        int copied = 0;
        sqlite3_wal_checkpoint_v2(connection_->handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied);
        return {std::max(0, logPages - copied), logPages};
    }
    void run() {
        std::unique_lock l(m_);
        for (;;) {
            wake_.wait(l, [&] { return stop_ || wanted_; });
            if (stop_) return;
            wanted_ = false;
            l.unlock();
            // A busy log is copied in part; the next commit asks again.
            auto [left, logPages] = copyPassive();
            if (logPages >= kLogPagesCopiedWithTheLock) {
                for (int pass = 0; left > kPagesLeftForTheLock && pass < kPassesWithoutTheLock; ++pass) {
                    const int before = left;
                    left = copyPassive().first;
                    if (left >= before) break;  // written as fast as copied: another time
                }
                if (left <= kPagesLeftForTheLock)
                    underWriteLock_([&] { copyPassive(); });
            }
            l.lock();
        }
    }

    std::unique_ptr<SqliteConnection> connection_;
    UnderWriteLock underWriteLock_;
    std::mutex m_;
    std::condition_variable wake_;
    bool wanted_ = false;
    bool stop_ = false;
    std::thread thread_;
};

// The nested write scopes of this thread's transaction on each store,
// innermost last. A nested scope's savepoint is opened only when something
// is about to be written in it: a scope that only reads has nothing to undo,
// and scopes opened one inside another with nothing written between them
// mark the same state, so that one savepoint serves them all (the outermost
// of them releases it; an inner one that fails rolls back to it and leaves
// it to its owner). A record's update nests four such scopes (the update,
// its change event, the put, the stamp) around a single row.
enum class NestedSavepoint : unsigned char { deferred, owned, shared };
thread_local std::map<const Store*, std::vector<NestedSavepoint>> tlsNestedSavepoints;

// Opens the one savepoint the deferred scopes of the thread's transaction
// share, before a write; the deferred scopes are always the innermost ones.
void openDeferredSavepoints(const Store* store, SqliteConnection& writer) {
    const auto it = tlsNestedSavepoints.find(store);
    if (it == tlsNestedSavepoints.end()) return;
    auto& scopes = it->second;
    const auto first = std::find(scopes.begin(), scopes.end(), NestedSavepoint::deferred);
    if (first == scopes.end()) return;
    writer.executeCached("SAVEPOINT tavrin_nested");
    *first = NestedSavepoint::owned;
    std::fill(first + 1, scopes.end(), NestedSavepoint::shared);
}

// Ends the thread's innermost nested scope on this store; gives how it held its savepoint.
NestedSavepoint closeNestedScope(const Store* store) {
    const auto it = tlsNestedSavepoints.find(store);
    if (it == tlsNestedSavepoints.end() || it->second.empty()) return NestedSavepoint::deferred;
    const NestedSavepoint held = it->second.back();
    it->second.pop_back();
    if (it->second.empty()) tlsNestedSavepoints.erase(it);
    return held;
}

// The check run at each commit, when one is set (tests and debug builds).
std::shared_ptr<const CommitCheck>& commitCheckSlot() {
    static auto* c = new std::shared_ptr<const CommitCheck>;
    return *c;
}

// The operations this thread has named, innermost last, and those named
// since its running write transaction began (the one open then first).
thread_local std::vector<std::string> tlsTransactionNames;
thread_local std::vector<std::string> tlsTransactionNamesHeard;

// Runs the check on the transaction about to commit.
void runCommitCheck(Store& store, const CommitCheck& check, const std::vector<TouchedRow>& touched) {
    std::string name;
    for (const auto& n : tlsTransactionNamesHeard) {
        if (n.empty() || name == n || name.ends_with(" > " + n)) continue;
        name += (name.empty() ? "" : " > ") + n;
    }
    const CommittingTransaction txn{
        .store = store,
        .touched = touched,
        .name = std::move(name),
        .readBefore =
            [&store](const std::function<void()>& fn) {
                // On another thread, whose reads see the last commit: this
                // thread holds the write lock, so none lands meanwhile.
                std::exception_ptr failure;
                std::thread reader([&] {
                    try {
                        store.readTxn(fn);
                    } catch (...) {
                        failure = std::current_exception();
                    }
                });
                reader.join();
                if (failure) std::rethrow_exception(failure);
            },
    };
    check(txn);
}

// What this thread's holds of a store's write lock are, for the benchmarks.
thread_local const char* tlsStoreHoldKind = nullptr;

// The checkpointer of each open store, by store. These tables are never
// destroyed: a store held by an object of static duration (the process-wide
// database service) is closed as the process ends, after this file's own
// statics would have gone.
std::mutex& storeCheckpointersMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::map<const Store*, std::unique_ptr<StoreCheckpointer>>& storeCheckpointers() {
    static auto* c = new std::map<const Store*, std::unique_ptr<StoreCheckpointer>>;
    return *c;
}

std::mutex& storeRegistryMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::map<std::string, std::weak_ptr<Store>>& storeRegistry() {
    static auto* r = new std::map<std::string, std::weak_ptr<Store>>;
    return *r;
}

}  // namespace

struct Store::Watcher {
    const SchemaBase* schema = nullptr;
    std::optional<std::int64_t> key;
    std::function<void()> fn;
    std::shared_ptr<Dispatcher> dispatcher;
    std::shared_ptr<std::atomic<bool>> alive = std::make_shared<std::atomic<bool>>(true);
};

// The log opened once more, through the writing connection's file layer,
// for the syncs made without the write lock: a sync of any handle makes
// every write to the file so far durable, and this one is used by no
// connection, so it never meets SQLite's own use of the log.
struct Store::LogSync {
    std::mutex m;
    std::unique_ptr<std::max_align_t[]> storage;
    sqlite3_file* file = nullptr;  // open when set

    ~LogSync() { closeFile(); }
    void closeFile() {
        if (file && file->pMethods) file->pMethods->xClose(file);
        file = nullptr;
    }
    // The log's name and layer are the writing connection's; false when it cannot be opened.
    bool open(sqlite3* writer) {
        sqlite3_vfs* vfs = nullptr;
        if (sqlite3_file_control(writer, "main", SQLITE_FCNTL_VFS_POINTER, &vfs) != SQLITE_OK || !vfs) return false;
        const char* dbName = sqlite3_db_filename(writer, "main");
        if (!dbName || !*dbName) return false;
        const auto words = (static_cast<std::size_t>(vfs->szOsFile) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t);
        storage = std::make_unique<std::max_align_t[]>(std::max<std::size_t>(words, 1));
        auto* f = reinterpret_cast<sqlite3_file*>(storage.get());
        f->pMethods = nullptr;
        int flags = 0;
        // The name stays the writing connection's until it closes, after this handle.
        const int rc = vfs->xOpen(vfs, sqlite3_filename_wal(dbName), f, SQLITE_OPEN_READWRITE | SQLITE_OPEN_WAL, &flags);
        file = f;
        if (rc != SQLITE_OK || !f->pMethods) {
            closeFile();
            return false;
        }
        return true;
    }
};

Store::Store(std::filesystem::path path, Options options)
    : path_(std::move(path)), options_(options), logSync_(std::make_unique<LogSync>()) {}

Store::~Store() {
    try {
        close();
    } catch (...) {
    }
}

namespace {

// Tests make thousands of files from scratch, each in a folder thrown away
// afterwards, and making the tables costs SQLite a tenth of a second (it
// parses its schema again after each of hundreds of statements): most of what
// a test's fresh database costs. Under the durability kept for tests, the
// tables of a set of schemas are made once per process in a file of their
// own, and each new file starts as a copy of it, the very file a migration
// from nothing makes.
struct StoreTemplates {
    std::mutex mutex;
    std::map<std::vector<const SchemaBase*>, std::filesystem::path> files;
    ~StoreTemplates() {
        std::error_code ignored;
        for (const auto& [schemas, path] : files) std::filesystem::remove(path, ignored);
    }
};

StoreTemplates& storeTemplates() {
    static StoreTemplates templates;
    return templates;
}

thread_local bool tlsMakingStoreTemplate = false;

// Starts file as a copy of the file these schemas make from nothing; false
// when the file was there already.
bool storeStartFromTemplate(const std::filesystem::path& file, const std::vector<const SchemaBase*>& schemas,
                            Store::Options options) {
    StoreTemplates& templates = storeTemplates();
    std::lock_guard lock(templates.mutex);
    if (std::filesystem::exists(file)) return false;
    std::filesystem::path& made = templates.files[schemas];
    if (made.empty()) {
        const std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("tavrin-store-template-" + std::to_string(::getpid()) + "-" +
                                                      std::to_string(templates.files.size()) + ".sqlite");
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path.string() + suffix, ignored);
        struct Making {
            Making() { tlsMakingStoreTemplate = true; }
            ~Making() { tlsMakingStoreTemplate = false; }
        };
        try {
            const Making making;
            Store::open(path, schemas, options)->close();
            // One file, its log folded in: the copy is whole on its own.
            SqliteConnection c(path.string(), SqliteConnection::Mode::readWrite);
            c.exec("PRAGMA wal_checkpoint(TRUNCATE)");
            c.exec("PRAGMA journal_mode=DELETE");
        } catch (...) {
            templates.files.erase(schemas);
            throw;
        }
        made = path;
    }
    std::filesystem::copy_file(made, file);
    return true;
}

}  // namespace

std::shared_ptr<Store> Store::open(const std::filesystem::path& file, std::vector<const SchemaBase*> schemas,
                                   Options options) {
    std::filesystem::path abs = std::filesystem::absolute(file);
    if (abs.has_parent_path()) std::filesystem::create_directories(abs.parent_path());
    const bool fromTemplate = options.durability == Durability::relaxedForTests && !tlsMakingStoreTemplate &&
                              !std::filesystem::exists(abs) && storeStartFromTemplate(abs, schemas, options);
    std::lock_guard lock(storeRegistryMutex());
    std::shared_ptr<Store> store;
    auto& reg = storeRegistry();
    if (auto it = reg.find(abs.string()); it != reg.end()) store = it->second.lock();
    // A store opened here over a fresh copy of its schemas' template holds
    // their tables as their migration made them: migrating again would only
    // read the file's schema back, table by table.
    bool migrated = false;
    if (!store || !store->isOpen()) {
        migrated = fromTemplate;
        store = std::shared_ptr<Store>(new Store(abs, options));
        store->writer_ = store->openConnection(false);
        auto checkpointer = std::make_unique<StoreCheckpointer>(
            store->openConnection(false), [raw = store.get()](const std::function<void()>& fn) {
                // The checkpointer ends in close(), after the lock is let go: it may be waiting here.
                HoldKind kind("checkpoint_last_pages");
                std::lock_guard wl(raw->writeMutex_);
                if (!raw->closed_ && raw->writer_) fn();
            });
        sqlite3_wal_hook(store->writer_->handle(), &StoreCheckpointer::afterCommit, checkpointer.get());
        {
            std::lock_guard cl(storeCheckpointersMutex());
            storeCheckpointers()[store.get()] = std::move(checkpointer);
        }
        reg[abs.string()] = store;
    }
    for (const SchemaBase* s : schemas) {
        {
            std::lock_guard sl(store->schemaMutex_);
            if (store->schemas_.count(s->name())) continue;
        }
        if (!migrated)
            store->writeTxn([&] { store->withWriteConnection([&](SqliteConnection&) { store->migrate(*s); }); });
        std::lock_guard sl(store->schemaMutex_);
        store->schemas_[s->name()] = s;
    }
    return store;
}

std::unique_ptr<SqliteConnection> Store::openConnection(bool reader) {
    auto c = std::make_unique<SqliteConnection>(path_.string(), SqliteConnection::Mode::readWrite);
    int rc = sqlite3_create_collation_v2(c->handle(), "TAVRIN_FOLD", SQLITE_UTF8, nullptr, storeFoldCollation, nullptr);
    if (rc != SQLITE_OK) c->fail(rc, "SQLite collation");
    rc = sqlite3_create_function_v2(c->handle(), "tavrin_fold", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                    storeFoldFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) c->fail(rc, "SQLite function");
    if (!reader) {
        c->exec("PRAGMA journal_mode=WAL");
        // FULL syncs the log at every commit, so that what a till acknowledged
        // survives a power cut; NORMAL would keep the file sound but lose the
        // commits since the last checkpoint.
        c->exec(options_.durability == Durability::full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL");
        c->exec("PRAGMA foreign_keys=OFF");
        // Statement journals and sorts stay off the disk.
        c->exec("PRAGMA temp_store=MEMORY");
        if (options_.maxSizeMiB > 0) {
            auto& st = c->prepare("PRAGMA page_size");
            std::int64_t pageSize = st.step() ? st.columnInt(0) : 4096;
            st.reset();
            c->exec("PRAGMA max_page_count=" + std::to_string(options_.maxSizeMiB * 1024 * 1024 / pageSize));
        }
    } else {
        c->exec("PRAGMA query_only=1");
    }
    return c;
}

bool Store::isOpen() const { return writer_ != nullptr && !closed_; }

void Store::close() {
    // Ends after the write lock is let go: it may be waiting for it.
    std::unique_ptr<StoreCheckpointer> checkpointer;
    std::lock_guard wl(writeMutex_);
    std::unique_lock rl(readMutex_);
    if (closed_) return;
    readCv_.wait(rl, [&] { return readersOut_ == 0; });
    closed_ = true;
    idleReaders_.clear();
    if (writer_) {
        try {
            writer_->exec("PRAGMA wal_checkpoint(PASSIVE)");
        } catch (...) {
        }
    }
    {
        // Before the writing connection: the handle uses the log's name it holds.
        std::lock_guard sl(logSync_->m);
        logSync_->closeFile();
    }
    writer_.reset();
    {
        std::lock_guard cl(storeCheckpointersMutex());
        if (auto it = storeCheckpointers().find(this); it != storeCheckpointers().end()) {
            checkpointer = std::move(it->second);
            storeCheckpointers().erase(it);
        }
    }
}

void Store::requireSchema(const SchemaBase& schema) const {
    std::lock_guard sl(schemaMutex_);
    auto it = schemas_.find(schema.name());
    if (it == schemas_.end() || it->second != &schema)
        throw StoreError("Collection non ouverte dans cette base : " + schema.name());
}

void Store::migrate(const SchemaBase& schema) {
    SqliteConnection& c = *writer_;
    const std::string table = quoteIdentifier(schema.name());
    std::string ddl = "CREATE TABLE IF NOT EXISTS " + table + " (\"id\" INTEGER PRIMARY KEY AUTOINCREMENT";
    for (const auto& col : schema.columns()) ddl += ", " + quoteIdentifier(col.name) + " " + storeColumnTypeSql(col.type);
    ddl += ")";
    c.exec(ddl);

    // An older file lacks the columns added since: add them, rows keep their data
    // and read the documented defaults for the new properties.
    std::set<std::string> existing;
    {
        auto& st = c.prepare("SELECT name FROM pragma_table_info(?)");
        st.bind(1, schema.name());
        while (st.step()) existing.insert(st.columnText(0));
        st.reset();
    }
    for (const auto& col : schema.columns())
        if (!existing.count(col.name))
            c.exec("ALTER TABLE " + table + " ADD COLUMN " + quoteIdentifier(col.name) + " " + storeColumnTypeSql(col.type));

    // The folded forms of case-insensitive indexed text: a file that lacks
    // them gets them from the rows it holds, folded as a put folds them.
    for (std::size_t i : schema.foldedColumns()) {
        const auto& col = schema.columns()[i];
        if (existing.count(col.folded)) continue;
        c.exec("ALTER TABLE " + table + " ADD COLUMN " + quoteIdentifier(col.folded) + " TEXT");
        c.exec("UPDATE " + table + " SET " + quoteIdentifier(col.folded) + " = tavrin_fold(" +
               quoteIdentifier(col.name) + ")");
    }

    // An index the schema no longer declares on a column goes: left in the
    // file, the planner would still pick it (a value index on a two-valued
    // mark like deletePending wins over the index a query meant to use).
    {
        std::set<std::string> indexes;
        auto& st = c.prepare("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?");
        st.bind(1, schema.name());
        while (st.step()) indexes.insert(st.columnText(0));
        st.reset();
        for (const auto& ci : schema.compositeIndexes()) indexes.erase(schema.name() + "_" + ci.name);
        for (const auto& col : schema.columns()) {
            if (col.index.exists()) continue;
            for (const char* suffix : {"", "_unique"}) {
                const std::string name = schema.name() + "_" + col.name + suffix;
                if (indexes.count(name)) c.exec("DROP INDEX " + quoteIdentifier(name));
            }
        }
    }
    for (const auto& col : schema.columns()) {
        if (!col.index.exists()) continue;
        const std::string unique = col.index.unique ? "_unique" : "";
        if (col.hasFolded()) {
            // The folded column replaces the index on the text under the folding
            // collation: same order, same equality, and plain comparisons.
            c.exec("DROP INDEX IF EXISTS " + quoteIdentifier(schema.name() + "_" + col.name + "_ci" + unique));
            c.exec(std::string("CREATE ") + (col.index.unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS " +
                   quoteIdentifier(schema.name() + "_" + col.name + "_folded" + unique) + " ON " + table + " (" +
                   quoteIdentifier(col.folded) + ")");
            continue;
        }
        c.exec(std::string("CREATE ") + (col.index.unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS " +
               quoteIdentifier(schema.name() + "_" + col.name + unique) + " ON " + table + " (" +
               quoteIdentifier(col.name) + ")");
    }
    for (const auto& ci : schema.compositeIndexes()) {
        std::string cols;
        for (const auto& p : ci.properties) {
            bool fold = schema.column(p).type == ColumnType::text && !ci.caseSensitive;
            cols += (cols.empty() ? "" : ", ") + quoteIdentifier(p) + (fold ? " COLLATE TAVRIN_FOLD" : "");
        }
        c.exec(std::string("CREATE ") + (ci.unique ? "UNIQUE " : "") + "INDEX IF NOT EXISTS " +
               quoteIdentifier(schema.name() + "_" + ci.name) + " ON " + table + " (" + cols + ")");
    }
}

// --- connections -------------------------------------------------------------

std::unique_ptr<SqliteConnection> Store::leaseReader() {
    std::unique_lock rl(readMutex_);
    for (;;) {
        if (closed_) throw StoreError("Base de données fermée : " + path_.string());
        if (!idleReaders_.empty()) {
            auto c = std::move(idleReaders_.back());
            idleReaders_.pop_back();
            ++readersOut_;
            return c;
        }
        if (readersTotal_ < options_.maxReadConnections) {
            ++readersTotal_;
            ++readersOut_;
            rl.unlock();
            try {
                return openConnection(true);
            } catch (...) {
                std::lock_guard again(readMutex_);
                --readersTotal_;
                --readersOut_;
                readCv_.notify_all();
                throw;
            }
        }
        readCv_.wait(rl);
    }
}

void Store::returnReader(std::unique_ptr<SqliteConnection> c) {
    // A read that left a statement stepping would keep its snapshot while
    // the connection waits in the pool.
    if (c) c->resetBusyStatements();
    std::lock_guard rl(readMutex_);
    --readersOut_;
    if (!closed_) idleReaders_.push_back(std::move(c));
    readCv_.notify_all();
}

void Store::withReadConnection(const std::function<void(SqliteConnection&)>& fn) {
    // The writing thread sees its own uncommitted changes.
    if (writerThread_.load() == std::this_thread::get_id()) {
        fn(*writer_);
        return;
    }
    if (auto it = tlsStoreReadConnection.find(this); it != tlsStoreReadConnection.end()) {
        fn(*it->second);
        return;
    }
    auto c = leaseReader();
    struct Return {
        Store* s;
        std::unique_ptr<SqliteConnection>& c;
        ~Return() { s->returnReader(std::move(c)); }
    } giveBack{this, c};
    fn(*c);
}

Store::ReadScope::ReadScope(Store& s) : store_(s) {
    outer_ = !tlsStoreReadConnection.count(&s) && !(s.writerThread_.load() == std::this_thread::get_id());
    if (!outer_) return;
    auto c = s.leaseReader();
    try {
        c->exec("BEGIN");
    } catch (...) {
        s.returnReader(std::move(c));
        throw;
    }
    tlsStoreReadConnection[&s] = c.release();
}

Store::ReadScope::~ReadScope() {
    if (!outer_) return;
    std::unique_ptr<SqliteConnection> c(tlsStoreReadConnection[&store_]);
    tlsStoreReadConnection.erase(&store_);
    try {
        c->exec("COMMIT");
    } catch (...) {
    }
    store_.returnReader(std::move(c));
}

// --- writing -----------------------------------------------------------------

Store::WriteScope::WriteScope(Store& s, bool synced) : store_(s) {
    outer_ = !(s.writerThread_.load() == std::this_thread::get_id());
    if (outer_) {
        s.beginWrite(synced);
    } else if (s.flatBatch_) {
        flat_ = true;
        ++s.writeDepth_;
    } else {
        // A nested transaction is a savepoint: its failure undoes only its own
        // writes, and the outer transaction may go on. It is opened with the
        // scope's first write (see openDeferredSavepoints).
        tlsNestedSavepoints[&s].push_back(NestedSavepoint::deferred);
        savedLength_ = s.pending_.changes.size();
        ++s.writeDepth_;
    }
}

void Store::WriteScope::commit() {
    done_ = true;
    if (outer_) {
        store_.commitWrite();
    } else if (flat_) {
        --store_.writeDepth_;
    } else {
        --store_.writeDepth_;
        if (closeNestedScope(&store_) == NestedSavepoint::owned) store_.writer_->executeCached("RELEASE tavrin_nested");
    }
}

Store::WriteScope::~WriteScope() {
    if (done_) return;
    if (outer_) {
        store_.rollbackWrite();
    } else if (flat_) {
        // Its writes cannot be undone alone: the batch is.
        --store_.writeDepth_;
        store_.flatFailed_ = true;
    } else {
        --store_.writeDepth_;
        // A scope that wrote nothing has nothing to undo; one that shares the
        // savepoint of a scope around it undoes all that came after it (only
        // its own writes) and leaves the savepoint to that scope.
        const NestedSavepoint held = closeNestedScope(&store_);
        try {
            if (held != NestedSavepoint::deferred) store_.writer_->exec("ROLLBACK TO tavrin_nested");
            if (held == NestedSavepoint::owned) store_.writer_->exec("RELEASE tavrin_nested");
        } catch (...) {
        }
        store_.pending_.changes.resize(savedLength_);
    }
}

bool Store::tryAsOneSavepoint(const std::function<void()>& batch) {
    if (writerThread_.load() != std::this_thread::get_id()) return writeTxn([&] { return tryAsOneSavepoint(batch); });
    if (flatBatch_) {
        // Inside another batch: a failure here undoes that one.
        try {
            batch();
        } catch (...) {
            flatFailed_ = true;
        }
        return !flatFailed_;
    }
    openDeferredSavepoints(this, *writer_);
    writer_->executeCached("SAVEPOINT tavrin_batch");
    const std::size_t savedLength = pending_.changes.size();
    const int depth = writeDepth_;
    flatBatch_ = true;
    flatFailed_ = false;
    bool ok = true;
    try {
        batch();
    } catch (...) {
        ok = false;
    }
    flatBatch_ = false;
    writeDepth_ = depth;
    ok = ok && !flatFailed_;
    flatFailed_ = false;
    if (ok) {
        writer_->executeCached("RELEASE tavrin_batch");
        return true;
    }
    try {
        writer_->exec("ROLLBACK TO tavrin_batch");
        writer_->exec("RELEASE tavrin_batch");
    } catch (...) {
    }
    pending_.changes.resize(savedLength);
    return false;
}

Store::HoldKind::HoldKind(const char* kind) : previous_(tlsStoreHoldKind) { tlsStoreHoldKind = kind; }

Store::HoldKind::~HoldKind() { tlsStoreHoldKind = previous_; }

void Store::recordWriteLockHolds(bool on) { writeMutex_.record(on); }

std::vector<Store::WriteLockHold> Store::takeWriteLockHolds() { return writeMutex_.takeHolds(); }

void Store::FifoWriteLock::lock() {
    std::unique_lock l(m_);
    const std::uint64_t ticket = nextTicket_++;
    turn_.wait(l, [&] { return serving_ == ticket; });
    current_.kind = nullptr;
    if (recording_.load(std::memory_order_relaxed))
        current_ = {tlsStoreHoldKind ? tlsStoreHoldKind : "other", std::chrono::steady_clock::now(), {}};
}

void Store::FifoWriteLock::unlock() {
    {
        std::lock_guard l(m_);
        if (current_.kind) {
            current_.to = std::chrono::steady_clock::now();
            holds_.push_back(current_);
        }
        ++serving_;
    }
    turn_.notify_all();
}

void Store::FifoWriteLock::record(bool on) { recording_.store(on, std::memory_order_relaxed); }

std::vector<Store::WriteLockHold> Store::FifoWriteLock::takeHolds() {
    std::lock_guard l(m_);
    return std::exchange(holds_, {});
}

void Store::beginWrite(bool synced) {
    writeMutex_.lock();
    if (closed_ || !writer_) {
        writeMutex_.unlock();
        throw StoreError("Base de données fermée : " + path_.string());
    }
    try {
        if (!synced && options_.durability == Durability::full) {
            writer_->executeCached("PRAGMA synchronous=NORMAL");
            unsyncedTxn_ = true;
        }
        writer_->executeCached("BEGIN IMMEDIATE");
    } catch (...) {
        restoreSyncedCommits();
        writeMutex_.unlock();
        throw;
    }
    writerThread_.store(std::this_thread::get_id());
    writeDepth_ = 1;
    pending_ = {};
    tlsNestedSavepoints.erase(this);
    tlsTransactionNamesHeard.clear();
    if (!tlsTransactionNames.empty()) tlsTransactionNamesHeard.push_back(tlsTransactionNames.back());
}

void Store::restoreSyncedCommits() {
    if (!unsyncedTxn_) return;
    // Should this fail, the connection is no longer fit to give durable
    // commits: it is closed rather than left syncing nothing.
    try {
        writer_->executeCached("PRAGMA synchronous=FULL");
        unsyncedTxn_ = false;
    } catch (...) {
        closed_ = true;
    }
}

void Store::syncCommitted() {
    // Through the writing connection's own handle of the log, with the write lock.
    auto syncWithTheWriter = [&] {
        if (closed_ || !writer_) throw StoreError("Base de données fermée : " + path_.string());
        sqlite3_file* log = nullptr;
        if (sqlite3_file_control(writer_->handle(), "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) != SQLITE_OK ||
            !log || !log->pMethods)
            return false;  // no log opened yet: nothing committed through it
        const int rc = log->pMethods->xSync(log, SQLITE_SYNC_NORMAL);
        if (rc != SQLITE_OK) writer_->fail(rc, "SQLite sync");
        return true;
    };
    if (writerThread_.load() == std::this_thread::get_id()) {
        syncWithTheWriter();
        return;
    }
    {
        // The disk's work without the write lock: the tills' sales go on.
        std::lock_guard sl(logSync_->m);
        if (sqlite3_file* f = logSync_->file) {
            const int rc = f->pMethods->xSync(f, SQLITE_SYNC_NORMAL);
            if (rc != SQLITE_OK) throw StoreError("Synchronisation du journal impossible (" + std::to_string(rc) + ")");
            return;
        }
    }
    // The first time, with the writing connection's handle, which also makes
    // the log's entry in its folder durable when this store created the log;
    // the handle of the syncs to come is opened then.
    HoldKind kind("log_sync");
    std::lock_guard wl(writeMutex_);
    if (!syncWithTheWriter()) return;
    std::lock_guard sl(logSync_->m);
    if (!logSync_->file) logSync_->open(writer_->handle());
}

void Store::commitWrite() {
    PendingChanges changes;
    try {
        // A statement left stepping would keep the writer's snapshot once committed.
        writer_->resetBusyStatements();
        if (const auto check = std::atomic_load(&commitCheckSlot()); check && !pending_.changes.empty()) {
            std::vector<TouchedRow> touched;
            touched.reserve(pending_.changes.size());
            for (const auto& c : pending_.changes) touched.push_back({c.schema, c.key, c.wholeTable});
            runCommitCheck(*this, *check, touched);
        }
        writer_->executeCached("COMMIT");
        restoreSyncedCommits();
        changes = std::move(pending_);
    } catch (...) {
        try {
            writer_->exec("ROLLBACK");
        } catch (...) {
        }
        restoreSyncedCommits();
        pending_ = {};
        writeDepth_ = 0;
        writerThread_.store(std::thread::id{});
        writeMutex_.unlock();
        throw;
    }
    pending_ = {};
    writeDepth_ = 0;
    writerThread_.store(std::thread::id{});
    writeMutex_.unlock();
    phase_trace::mark(phase_trace::Phase::commit);
    // Told outside the lock, so that a watcher may write again at once.
    notify(changes);
    phase_trace::mark(phase_trace::Phase::event);
}

void setCommitCheck(CommitCheck check) {
    std::atomic_store(&commitCheckSlot(), check ? std::make_shared<const CommitCheck>(std::move(check))
                                                : std::shared_ptr<const CommitCheck>());
}

bool hasCommitCheck() { return std::atomic_load(&commitCheckSlot()) != nullptr; }

TransactionName::TransactionName(std::string name) : depth_(tlsTransactionNames.size()) {
    tlsTransactionNamesHeard.push_back(name);
    tlsTransactionNames.push_back(std::move(name));
}

TransactionName::~TransactionName() { tlsTransactionNames.resize(depth_); }

void Store::rollbackWrite() {
    try {
        writer_->resetBusyStatements();
        writer_->exec("ROLLBACK");
    } catch (...) {
    }
    restoreSyncedCommits();
    pending_ = {};
    writeDepth_ = 0;
    writerThread_.store(std::thread::id{});
    writeMutex_.unlock();
}

// Every write on the writing connection is handed it through these two.
void Store::withWriteConnection(const std::function<void(SqliteConnection&)>& fn) {
    writeTxn([&] {
        openDeferredSavepoints(this, *writer_);
        fn(*writer_);
    });
}

void Store::withWriteStatement(const std::function<void(SqliteConnection&)>& fn) {
    if (writerThread_.load() == std::this_thread::get_id()) {
        openDeferredSavepoints(this, *writer_);
        fn(*writer_);
        return;
    }
    writeTxn([&] { fn(*writer_); });
}

void Store::noteChange(const SchemaBase& schema, std::int64_t key) {
    pending_.changes.push_back({&schema, key, false});
}

void Store::noteCollectionChange(const SchemaBase& schema) {
    pending_.changes.push_back({&schema, 0, true});
}

// --- watchers ----------------------------------------------------------------

Subscription Store::addWatcher(std::shared_ptr<Watcher> w) {
    {
        std::lock_guard lock(watchMutex_);
        watchers_.push_back(w);
    }
    std::weak_ptr<Store> weakSelf = weak_from_this();
    return Subscription([weakSelf, w] {
        w->alive->store(false);
        if (auto self = weakSelf.lock()) {
            std::lock_guard lock(self->watchMutex_);
            std::erase(self->watchers_, w);
        }
    });
}

Subscription Store::watchCollection(const SchemaBase& schema, std::function<void()> fn,
                                    std::shared_ptr<Dispatcher> dispatcher) {
    requireSchema(schema);
    auto w = std::make_shared<Watcher>();
    w->schema = &schema;
    w->fn = std::move(fn);
    w->dispatcher = std::move(dispatcher);
    return addWatcher(std::move(w));
}

Subscription Store::watchObject(const SchemaBase& schema, std::int64_t key, std::function<void()> fn,
                                std::shared_ptr<Dispatcher> dispatcher) {
    requireSchema(schema);
    auto w = std::make_shared<Watcher>();
    w->schema = &schema;
    w->key = key;
    w->fn = std::move(fn);
    w->dispatcher = std::move(dispatcher);
    return addWatcher(std::move(w));
}

void Store::notify(const PendingChanges& pending) {
    if (pending.changes.empty()) return;
    std::vector<std::shared_ptr<Watcher>> hit;
    {
        std::lock_guard lock(watchMutex_);
        if (watchers_.empty()) return;
        // Only what the watchers ask about is gathered: the tables they watch,
        // and object keys only for tables that have object watchers.
        std::unordered_map<const SchemaBase*, bool> watched;  // -> has object watchers
        for (const auto& w : watchers_) watched[w->schema] |= w->key.has_value();
        std::unordered_set<const SchemaBase*> tables, wholeTables;
        std::set<std::pair<const SchemaBase*, std::int64_t>> objects;
        for (const auto& c : pending.changes) {
            auto it = watched.find(c.schema);
            if (it == watched.end()) continue;
            tables.insert(c.schema);
            if (c.wholeTable) wholeTables.insert(c.schema);
            else if (it->second) objects.insert({c.schema, c.key});
        }
        if (tables.empty()) return;
        for (const auto& w : watchers_) {
            if (!tables.count(w->schema)) continue;
            if (w->key && !wholeTables.count(w->schema) && !objects.count({w->schema, *w->key})) continue;
            hit.push_back(w);
        }
    }
    for (const auto& w : hit) {
        auto alive = w->alive;
        auto fn = w->fn;
        Dispatcher& d = w->dispatcher ? *w->dispatcher : Dispatcher::main();
        d.post([alive, fn] {
            if (alive->load()) fn();
        });
    }
}

// --- rows --------------------------------------------------------------------

namespace detail {

std::string sortSql(const SchemaBase& schema, const std::vector<Sort>& sorts) {
    if (sorts.empty()) return " ORDER BY \"id\"";
    std::string out = " ORDER BY ";
    for (std::size_t i = 0; i < sorts.size(); ++i) {
        const auto& s = sorts[i];
        if (i) out += ", ";
        if (s.property == "id") {
            out += "\"id\"";
        } else {
            const auto& col = schema.column(s.property);
            bool cs = s.caseSensitive.value_or(!(col.index.type == Index::Type::value && !col.index.caseSensitive));
            if (col.type == ColumnType::text && !cs) {
                // The folded form's byte order is the collation's order.
                out += col.hasFolded() ? quoteIdentifier(col.folded) : quoteIdentifier(col.name) + " COLLATE TAVRIN_FOLD";
            } else {
                out += quoteIdentifier(col.name);
            }
        }
        out += s.descending ? " DESC" : " ASC";
    }
    // Equal sort keys come back in storage order, so results are repeatable.
    return out + ", \"id\" ASC";
}

namespace {

// An update that sets every column rewrites the entry of every index over
// the table, each a page written to the log and synced at the commit, even
// where the value stayed: a notice marked read rewrote its seven indexes.
// A stored object's put therefore sets only the columns whose values
// changed, by an UPDATE whose text is built once for each set of columns.
// A collection gets a bounded number of such texts; beyond them, and when
// nothing changed, the put sets every column as before.
constexpr std::size_t kPartialUpdatesPerSchema = 32;

const std::string* partialUpdateSql(const SchemaBase& schema, const std::vector<std::uint16_t>& changed) {
    static std::mutex m;
    // By the columns' own text, which names the table and every column.
    static auto* texts = new std::map<std::string, std::map<std::vector<std::uint16_t>, std::string>, std::less<>>;
    std::lock_guard lock(m);
    auto& ofSchema = (*texts)[schema.sql().writtenByKey];
    if (const auto it = ofSchema.find(changed); it != ofSchema.end()) return &it->second;
    if (ofSchema.size() >= kPartialUpdatesPerSchema) return nullptr;
    const auto& cols = schema.sql().writtenColumns;
    std::string text = "UPDATE " + schema.sql().table + " SET ";
    for (std::size_t k = 0; k < changed.size(); ++k)
        text += (k ? ", " : "") + cols[changed[k]] + " = ?" + std::to_string(k + 2);
    text += " WHERE \"id\" = ?1";
    return &ofSchema.emplace(changed, std::move(text)).first->second;
}

// Reads the stored values of the row st has stepped on (from column
// `first`) against values; sets the changed columns of that row (key) and
// tells whether it did. st is reset.
bool updateChangedColumns(SqliteConnection& c, const SchemaBase& schema, SqliteStatement& st, int first,
                          std::int64_t key, const std::vector<SqlValue>& values) {
    std::vector<std::uint16_t> changed;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (st.column(first + static_cast<int>(i)) != values[i]) changed.push_back(static_cast<std::uint16_t>(i));
    st.reset();
    if (changed.empty()) return false;
    const std::string* text = partialUpdateSql(schema, changed);
    if (!text) return false;
    auto& update = c.prepare(*text);
    update.bind(1, key);
    for (std::size_t k = 0; k < changed.size(); ++k) update.bindStatic(static_cast<int>(k + 2), values[changed[k]]);
    while (update.step()) {
    }
    update.reset();
    return true;
}

}  // namespace

void putRow(Store& store, SqliteConnection& c, const SchemaBase& schema, std::int64_t& key,
            std::vector<SqlValue>& values) {
    const SchemaSql& sql = schema.sql();
    for (std::size_t i : schema.foldedColumns()) {
        const auto* s = std::get_if<std::string>(&values[i]);
        values.push_back(s ? SqlValue{text::foldCase(*s)} : values[i]);
    }
    // One statement is all-or-nothing by itself: a put needs no savepoint
    // unless it also removes another object (a writer-given key).
    try {
        if (key == kAutoIncrement && schema.replaceColumn() >= 0 && !values.empty()) {
            // The object already holding the identity is updated in place.
            auto& st = c.prepare(sql.writtenByIdentity);
            st.bind(1, values[static_cast<std::size_t>(schema.replaceColumn())]);
            if (st.step()) {
                const std::int64_t holder = st.columnInt(0);
                if (updateChangedColumns(c, schema, st, 1, holder, values)) {
                    key = holder;
                    store.noteChange(schema, key);
                    return;
                }
            } else {
                st.reset();
            }
        }
        if (key == kAutoIncrement) {
            // The last inserted key is only set by an insert: a put that
            // updated the object holding its identity leaves the mark.
            sqlite3_set_last_insert_rowid(c.handle(), kAutoIncrement);
            auto& st = c.prepare(sql.insert);
            st.bindAllStatic(values);
            while (st.step()) {
            }
            st.reset();
            key = c.lastInsertRowId();
            if (key == kAutoIncrement && schema.replaceColumn() >= 0) {
                auto& q = c.prepare(sql.holderOfValue);
                q.bind(1, values[static_cast<std::size_t>(schema.replaceColumn())]);
                q.bind(2, kAutoIncrement);
                if (q.step()) key = q.columnInt(0);
                q.reset();
            }
            if (key == kAutoIncrement) throw StoreError("Écriture sans clé dans " + schema.name());
            store.noteChange(schema, key);
            return;
        }
        std::optional<std::int64_t> holder;
        if (int rc = schema.replaceColumn(); rc >= 0) {
            auto& st = c.prepare(sql.holderOfValue);
            st.bind(1, values[static_cast<std::size_t>(rc)]);
            st.bind(2, key);
            if (st.step()) holder = st.columnInt(0);
            st.reset();
        }
        auto upsert = [&] {
            if (!values.empty()) {
                auto& stored = c.prepare(sql.writtenByKey);
                stored.bind(1, key);
                if (!stored.step()) stored.reset();
                else if (updateChangedColumns(c, schema, stored, 0, key, values)) return;
            }
            auto& st = c.prepare(sql.upsertByKey);
            st.bind(1, key);
            for (std::size_t i = 0; i < values.size(); ++i) st.bindStatic(static_cast<int>(i + 2), values[i]);
            while (st.step()) {
            }
            st.reset();
        };
        if (!holder) {
            upsert();
            store.noteChange(schema, key);
            return;
        }
        // The writer chose another key: the object that held the identity goes.
        c.executeCached("SAVEPOINT tavrin_put");
        try {
            c.execute(sql.deleteByKey, {*holder});
            upsert();
        } catch (...) {
            try {
                c.executeCached("ROLLBACK TO tavrin_put");
                c.executeCached("RELEASE tavrin_put");
            } catch (...) {
            }
            throw;
        }
        c.executeCached("RELEASE tavrin_put");
        store.noteChange(schema, *holder);
        store.noteChange(schema, key);
    } catch (const SqliteError& e) {
        if (e.isUniqueViolation())
            throw UniqueViolationError("Écriture refusée dans " + schema.name() +
                                       " : une valeur d'index unique est déjà utilisée (" + e.what() + ")");
        throw;
    }
}

}  // namespace detail

}  // namespace tavrin::store
