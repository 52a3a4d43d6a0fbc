#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace tavrin {

class SqliteConnection;

// The storage engine under the local database: which engine and version,
// where the database file lives and how to open it.
class DatabaseCore {
public:
    virtual ~DatabaseCore() = default;
    virtual std::string engineName() const = 0;
    virtual std::string engineVersion() const = 0;
    // The file of the named database in the documents folder.
    virtual std::filesystem::path databasePath(const std::string& name = "tavrin_erp") const = 0;
    virtual std::unique_ptr<SqliteConnection> open(const std::filesystem::path& file) const = 0;
};

class SqliteDatabaseCore : public DatabaseCore {
public:
    std::string engineName() const override { return "SQLite"; }
    std::string engineVersion() const override;
    std::filesystem::path databasePath(const std::string& name = "tavrin_erp") const override;
    std::unique_ptr<SqliteConnection> open(const std::filesystem::path& file) const override;
};

}  // namespace tavrin
