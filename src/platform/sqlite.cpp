/*
 * Opens an SQLite database, runs SQL on it and turns failed open, prepare, bind, step and exec
 * calls into SqliteError. prepare() compiles a text on first use and caches the statement; the
 * caller then binds values, steps through the rows, reads columns and resets. The connection owns
 * the cached statements, so a reference to one must not outlive it, and preparing the same text
 * again restarts that same statement.
 */
#include "platform/sqlite.h"

#include <sqlite3.h>

namespace tavrin {

bool SqliteError::isConstraint() const { return code_ == SQLITE_CONSTRAINT; }
bool SqliteError::isUniqueViolation() const {
    return extendedCode_ == SQLITE_CONSTRAINT_UNIQUE || extendedCode_ == SQLITE_CONSTRAINT_PRIMARYKEY;
}

SqliteStatement::~SqliteStatement() { sqlite3_finalize(stmt_); }

// sqlite3_reset keeps the bound values, so they are cleared separately: a parameter left unbound
// in the next run is then NULL, not a leftover.
void SqliteStatement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

void SqliteStatement::bind(int index, const SqlValue& value) { bindValue(index, value, true); }

void SqliteStatement::bindValue(int index, const SqlValue& value, bool copyText) {
    int rc = SQLITE_OK;
    if (std::holds_alternative<std::monostate>(value)) {
        rc = sqlite3_bind_null(stmt_, index);
    } else if (auto i = std::get_if<std::int64_t>(&value)) {
        rc = sqlite3_bind_int64(stmt_, index, *i);
    } else if (auto d = std::get_if<double>(&value)) {
        rc = sqlite3_bind_double(stmt_, index, *d);
    } else {
        const auto& s = std::get<std::string>(value);
        // The byte length is passed, so text with embedded NULs is bound whole. SQLITE_TRANSIENT
        // makes SQLite copy the text at once; SQLITE_STATIC keeps just the pointer.
        rc = sqlite3_bind_text(stmt_, index, s.data(), static_cast<int>(s.size()),
                               copyText ? SQLITE_TRANSIENT : SQLITE_STATIC);
    }
    if (rc != SQLITE_OK)
        throw SqliteError(rc, sqlite3_extended_errcode(db_), std::string("SQLite bind: ") + sqlite3_errmsg(db_));
}

void SqliteStatement::bindAll(const std::vector<SqlValue>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) bindValue(static_cast<int>(i + 1), values[i], true);
}

void SqliteStatement::bindAllStatic(const std::vector<SqlValue>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) bindValue(static_cast<int>(i + 1), values[i], false);
}

bool SqliteStatement::step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // Code and message are read before the reset, since later calls on the connection may replace
    // them. The reset leaves the cached statement ready to run again.
    int ext = sqlite3_extended_errcode(db_);
    std::string msg = std::string("SQLite: ") + sqlite3_errmsg(db_);
    sqlite3_reset(stmt_);
    // With extended codes on, rc can be 2067 (SQLITE_CONSTRAINT_UNIQUE); 2067 & 0xff gives 19, the
    // SQLITE_CONSTRAINT that isConstraint() looks for.
    throw SqliteError(rc & 0xff, ext, msg);
}

int SqliteStatement::columnCount() const { return sqlite3_column_count(stmt_); }

bool SqliteStatement::columnIsNull(int index) const { return sqlite3_column_type(stmt_, index) == SQLITE_NULL; }

// Chooses by the type of the value in this row, not by the column's declaration. A blob takes the
// default branch and comes back as a string.
SqlValue SqliteStatement::column(int index) const {
    switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_NULL: return std::monostate{};
    case SQLITE_INTEGER: return static_cast<std::int64_t>(sqlite3_column_int64(stmt_, index));
    case SQLITE_FLOAT: return sqlite3_column_double(stmt_, index);
    default: return columnText(index);
    }
}

std::int64_t SqliteStatement::columnInt(int index) const { return sqlite3_column_int64(stmt_, index); }
double SqliteStatement::columnDouble(int index) const { return sqlite3_column_double(stmt_, index); }

std::string SqliteStatement::columnText(int index) const {
    // The text call comes first because it may convert the value; sqlite3_column_bytes then gives
    // the converted length. NULL yields an empty string, so use columnIsNull() to tell the two
    // apart.
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, index));
    if (!p) return {};
    return std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt_, index)));
}

std::string SqliteStatement::columnName(int index) const {
    const char* n = sqlite3_column_name(stmt_, index);
    return n ? n : "";
}

SqliteConnection::SqliteConnection(const std::string& path, Mode mode) {
    int flags = SQLITE_OPEN_NOMUTEX | (mode == Mode::readOnly ? SQLITE_OPEN_READONLY
                                                                : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    int rc = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still leave a handle. It holds the message, so that is copied first,
        // and it must be closed here because the destructor does not run when the constructor
        // throws.
        std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw SqliteError(rc, rc, "SQLite: impossible d'ouvrir " + path + " : " + msg);
    }
    sqlite3_extended_result_codes(db_, 1);
    // A writer holding the lock makes readers and other writers wait rather than fail.
    sqlite3_busy_timeout(db_, 30000);
}

SqliteConnection::~SqliteConnection() {
    // Finalizes the statements before the close; sqlite3_close_v2 would otherwise keep the
    // connection alive until the last of them is gone.
    cache_.clear();
    if (db_) sqlite3_close_v2(db_);
}

void SqliteConnection::fail(int rc, std::string_view context) const {
    throw SqliteError(rc & 0xff, sqlite3_extended_errcode(db_),
                      std::string(context) + ": " + sqlite3_errmsg(db_));
}

void SqliteConnection::exec(std::string_view sql) {
    std::string s(sql);
    char* err = nullptr;
    int rc = sqlite3_exec(db_, s.c_str(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string msg = err ? err : sqlite3_errmsg(db_);
        sqlite3_free(err);
        throw SqliteError(rc & 0xff, sqlite3_extended_errcode(db_), "SQLite: " + msg);
    }
}

// The map stores pointers, so references handed out earlier survive a rehash. Two overlapping uses
// of one SQL text share one statement, and the second call ends the first one's iteration.
SqliteStatement& SqliteConnection::prepare(const std::string& sql) {
    auto it = cache_.find(sql);
    if (it != cache_.end()) {
        it->second->reset();
        return *it->second;
    }
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v3(db_, sql.c_str(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT, &stmt,
                                nullptr);
    if (rc != SQLITE_OK) fail(rc, "SQLite prepare");
    auto owned = std::make_unique<SqliteStatement>(db_, stmt);
    auto& ref = *owned;
    cache_.emplace(sql, std::move(owned));
    return ref;
}

void SqliteConnection::execute(const std::string& sql, const std::vector<SqlValue>& params) {
    auto& st = prepare(sql);
    st.bindAll(params);
    while (st.step()) {
    }
    st.reset();
}

void SqliteConnection::executeCached(const std::string& sql) {
    auto& st = prepare(sql);
    while (st.step()) {
    }
    st.reset();
}

int SqliteConnection::resetBusyStatements() {
    int reset = 0;
    // Walks every statement open on the connection. The raw reset keeps bindings, but a caller
    // still reading rows loses its place and starts over at the next step.
    for (sqlite3_stmt* st = sqlite3_next_stmt(db_, nullptr); st; st = sqlite3_next_stmt(db_, st))
        if (sqlite3_stmt_busy(st)) {
            sqlite3_reset(st);
            ++reset;
        }
    return reset;
}

std::int64_t SqliteConnection::lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }
int SqliteConnection::changes() const { return sqlite3_changes(db_); }

std::string sqliteVersion() { return sqlite3_libversion(); }

std::string quoteIdentifier(std::string_view name) {
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
    return out;
}

}  // namespace tavrin
