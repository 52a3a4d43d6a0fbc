#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "features/users/models/user.h"
#include "platform/json.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::users {

// Creates and updates accounts from a users file (CSV with ";" or XLSX,
// the export's eight columns by position), matched by e-mail address. The
// person running it must hold "creer" on "utilisateurs"; the "Admin" column
// is applied only when an effective administrator runs it.
class UsersImportService {
public:
    UsersImportService(IsarDatabaseService& database, std::optional<User> actingUser);

    // {"success": true, "imported", "updated", "errors", "errorMessages"}
    // or {"success": false, "message"}.
    Json importUsersFromFile(const std::filesystem::path& path);

    using Row = std::vector<std::string>;
    // The file's rows (the first is the header), as the file reading gives
    // them. On a client machine the server imports them, once for the
    // action's key, for the account signed in here.
    Json importRows(const std::vector<Row>& rows, bool trimmedCells);

private:
    void handleRow(const Row& cells, int lineNumber);

    IsarDatabaseService& database_;
    std::optional<User> actor_;
    std::vector<User> known_;
    int imported_ = 0;
    int updated_ = 0;
    std::vector<std::string> errors_;
};

}  // namespace tavrin::users
