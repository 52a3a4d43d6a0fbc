#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace tavrin {

// A value as SQLite holds it. Every value that reaches a statement is bound
// through one of these: no value is ever spliced into SQL text.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;

inline bool isNull(const SqlValue& v) { return std::holds_alternative<std::monostate>(v); }

class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, int extendedCode, const std::string& message)
        : std::runtime_error(message), code_(code), extendedCode_(extendedCode) {}
    int code() const { return code_; }
    int extendedCode() const { return extendedCode_; }
    bool isConstraint() const;
    bool isUniqueViolation() const;

private:
    int code_;
    int extendedCode_;
};

class SqliteStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;
    ~SqliteStatement();

    void reset();
    void bind(int index, const SqlValue& value);  // 1-based
    void bindAll(const std::vector<SqlValue>& values);
    // Binds text without copying it: the caller keeps the values alive and
    // unchanged until the statement is reset.
    void bindAllStatic(const std::vector<SqlValue>& values);
    void bindStatic(int index, const SqlValue& value) { bindValue(index, value, false); }
    // Steps once: true when a row is ready.
    bool step();
    int columnCount() const;
    SqlValue column(int index) const;  // 0-based
    bool columnIsNull(int index) const;
    std::int64_t columnInt(int index) const;
    double columnDouble(int index) const;
    std::string columnText(int index) const;
    std::string columnName(int index) const;

private:
    void bindValue(int index, const SqlValue& value, bool copyText);
    sqlite3* db_;
    sqlite3_stmt* stmt_;
};

// One SQLite connection with a cache of prepared statements. Not shared
// between threads at the same time: the store hands connections out.
class SqliteConnection {
public:
    enum class Mode { readWrite, readOnly };
    SqliteConnection(const std::string& path, Mode mode);
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    ~SqliteConnection();

    // Runs statements without parameters (DDL, PRAGMA, BEGIN...).
    void exec(std::string_view sql);
    // A cached statement, reset and with its bindings cleared.
    SqliteStatement& prepare(const std::string& sql);
    void execute(const std::string& sql, const std::vector<SqlValue>& params = {});
    // Runs a statement without parameters through the statement cache, for
    // those run again and again (BEGIN, COMMIT...).
    void executeCached(const std::string& sql);
    // Resets the statements of this connection left stepping (a row read
    // and the rest not): each keeps the connection's read snapshot, which
    // stops the log from being checkpointed past it, even after COMMIT.
    // Returns how many there were.
    int resetBusyStatements();
    std::int64_t lastInsertRowId() const;
    int changes() const;
    sqlite3* handle() const { return db_; }

    [[noreturn]] void fail(int rc, std::string_view context) const;

private:
    sqlite3* db_ = nullptr;
    std::unordered_map<std::string, std::unique_ptr<SqliteStatement>> cache_;
};

std::string sqliteVersion();
// "name" with inner quotes doubled; names come only from declared schemas.
std::string quoteIdentifier(std::string_view name);

}  // namespace tavrin
