#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "features/users/models/user.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::users {

// What the save dialog is asked: its title, the proposed file name and the
// one extension allowed. The screen answers with the chosen path, or none.
struct SaveFileRequest {
    std::string title;
    std::string proposedName;
    std::string extension;
};
using SaveFileDialog = std::function<std::optional<std::filesystem::path>(const SaveFileRequest&)>;

class UsersExportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Every account as the eight-column users file, CSV (";") or XLSX. Column 2
// ("Nom") holds the first name and column 3 ("Prenom") the last name, the
// same way the import reads them back. No secret, no user name, no rights.
class UsersExportService {
public:
    static constexpr const char* kHeader[8] = {"Email", "Nom", "Prenom", "Telephone", "Actif", "Admin", "Groupe", "Created"};

    UsersExportService(IsarDatabaseService& database, SaveFileDialog saveDialog);
    // The accounts already read (by a screen's worker: on a client machine
    // the read crosses the LAN), written as they are.
    UsersExportService(std::vector<User> users, SaveFileDialog saveDialog);

    // The written file, or none when the dialog was cancelled. Throws
    // UsersExportError ("Erreur lors de l'export CSV: " + cause), a failed
    // write included.
    std::optional<std::filesystem::path> exportUsersCSV();
    std::optional<std::filesystem::path> exportUsersXlsx();

    static std::vector<std::vector<std::string>> rows(const std::vector<User>& users);
    // Lines end with a line feed; a field holding ";", a quote or a line
    // break is quoted, its quotes doubled.
    static std::string csvText(const std::vector<User>& users);

private:
    std::optional<std::filesystem::path> run(const char* form, const SaveFileRequest& request,
                                             const std::function<void(const std::filesystem::path&)>& write);
    std::vector<User> accounts() const;
    IsarDatabaseService* database_ = nullptr;
    std::optional<std::vector<User>> users_;
    SaveFileDialog saveDialog_;
};

}  // namespace tavrin::users
