/*
 * Ties the database interface to SQLite: a name becomes a file path, and that path becomes a
 * read-write connection the caller owns.
 */
#include "platform/plugins/database_core.h"

#include <sqlite3.h>

#include "platform/app_folders.h"
#include "platform/sqlite.h"

namespace tavrin {

std::string SqliteDatabaseCore::engineVersion() const { return sqlite3_libversion(); }

std::filesystem::path SqliteDatabaseCore::databasePath(const std::string& name) const {
    // The suffix is added as text, so "a.b" gives "a.b.sqlite".
    return documentsDirectory() / (name + ".sqlite");
}

std::unique_ptr<SqliteConnection> SqliteDatabaseCore::open(const std::filesystem::path& file) const {
    return std::make_unique<SqliteConnection>(file.string(), SqliteConnection::Mode::readWrite);
}

}  // namespace tavrin
