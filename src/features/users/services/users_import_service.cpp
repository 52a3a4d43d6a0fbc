/*
 * Reads a users file into rows, then creates or updates one account per row, matched by e-mail
 * address. importUsersFromFile checks the extension and the right to create, parses the file and
 * hands the rows to importRows, which either sends them to the server, when there is no local
 * database, or passes them one by one to handleRow. known_, the counters and errors_ belong to the
 * run in progress and are reset by importRows. A row that fails becomes a message, and the rows
 * before it stay imported.
 */
#include "features/users/services/users_import_service.h"

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "features/users/services/user_account_operations.h"
#include "features/users/services/user_service.h"
#include "platform/csv.h"
#include "platform/ids.h"
#include "platform/log.h"
#include "platform/spreadsheet.h"
#include "platform/text.h"

namespace tavrin::users {

using text::toLower;
using text::trim;

namespace {

// Thrown by handleRow to refuse one row. importRows catches it and puts "Ligne N: " before its
// text, so the message itself carries no line number.
class RowError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Rows may be shorter than the header; a missing cell reads as empty text instead of going out of
// range.
std::string cell(const std::vector<std::string>& row, std::size_t i) { return i < row.size() ? row[i] : std::string(); }

}  // namespace

UsersImportService::UsersImportService(IsarDatabaseService& database, std::optional<User> actingUser)
    : database_(database), actor_(std::move(actingUser)) {}

Json UsersImportService::importUsersFromFile(const std::filesystem::path& path) {
    // Lower-cased for the extension test alone, so "USERS.CSV" is accepted; the file is opened
    // under the path as given.
    const std::string lower = toLower(path.string());
    const bool isCsv = lower.ends_with(".csv");
    if (!isCsv && !lower.ends_with(".xlsx") && !lower.ends_with(".xls"))
        return Json{{"success", false}, {"message", "Format de fichier non supporté. Utilisez CSV ou XLSX."}};
    if (!actor_ || !actor_->hasFeaturePermission(UserService::kModuleCode, "creer"))
        return Json{{"success", false}, {"message", "Vous n'avez pas le droit de créer des utilisateurs ou des groupes"}};
    std::vector<Row> rows;
    try {
        if (isCsv) {
            const std::string bytes = csv::readFileBytes(path);
            // If the lossy decode changes anything, the bytes were not valid UTF-8. Stopping here
            // keeps damaged names out of the accounts.
            if (csv::decodeUtf8Lossy(bytes) != bytes) throw std::runtime_error("le fichier n'est pas un texte UTF-8 valide");
            // Quotes first, then lines: a quoted name may hold a line break.
            rows = csv::read(bytes, ';');
            log::info("📄 Import CSV: " + std::to_string(rows.size()) + " lignes trouvées (y compris en-tête)");
        } else {
            // The first sheet is the one imported; any others are ignored.
            const auto sheets = xlsx::read(path);
            if (sheets.empty() || sheets.front().rows.empty())
                return Json{{"success", false}, {"message", "Feuille vide"}};
            log::info("📊 Import XLSX: " + std::to_string(sheets.front().rows.size()) + " lignes trouvées");
            rows = sheets.front().rows;
        }
    } catch (const std::exception& e) {
        return Json{{"success", false}, {"message", std::string("Erreur lors de l'import: ") + e.what()}};
    }
    // On a client machine a failure to reach the server is the press's: it
    // keeps its key for the press again.
    if (!database_.hasDatabase()) return importRows(rows, !isCsv);
    // Row errors are already caught inside importRows. What arrives here is a failure around them,
    // such as the account list not being readable.
    try {
        Json result = importRows(rows, !isCsv);
        if (!isCsv)
            log::info("✅ Résultat import XLSX: " + std::to_string(imported_) + " créés, " + std::to_string(updated_) +
                      " modifiés, " + std::to_string(errors_.size()) + " erreurs");
        return result;
    } catch (const std::exception& e) {
        return Json{{"success", false}, {"message", std::string("Erreur lors de l'import: ") + e.what()}};
    }
}

Json UsersImportService::importRows(const std::vector<Row>& rows, bool trimmedCells) {
    if (!database_.hasDatabase()) {
        Json lignes = Json::array();
        for (const auto& r : rows) lignes.push_back(r);
        // The rows travel as read, header included and untrimmed; the "trimmed" flag goes with
        // them.
        Json args{{"rows", std::move(lignes)}, {"trimmed", trimmedCells}};
        if (actor_) args["userId"] = actor_->id;
        // These two exceptions are turned into an ordinary failed result. Any other one passes
        // through to the caller.
        try {
            return database_.repository().runOperation(kOpImporterComptes, lanOperationKey(kOpImporterComptes), args);
        } catch (const LanOperationRefused& e) {
            return Json{{"success", false}, {"message", e.what()}};
        } catch (const LanOperationForbidden& e) {
            return Json{{"success", false}, {"message", e.what()}};
        }
    }
    // The accounts are read once per run; handleRow then keeps this list in step with its own
    // writes instead of reading again for each row.
    known_ = database_.getUsers();
    imported_ = updated_ = 0;
    errors_.clear();
    // Starting at 1 skips the header and also covers an empty file, where the loop never runs.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        Row cells = rows[i];
        // XLSX cells are all trimmed here. For CSV, handleRow trims the text columns but not the
        // two flags, so " 1" in a CSV flag column does not count as "1".
        if (trimmedCells)
            for (auto& c : cells) c = trim(c);
        if (trim(cell(cells, 0)).empty()) continue;
        const int lineNumber = static_cast<int>(i) + 1;
        try {
            handleRow(cells, lineNumber);
        } catch (const std::exception& e) {
            errors_.push_back("Ligne " + std::to_string(lineNumber) + ": " + e.what());
        }
    }
    Json messages = Json::array();
    for (const auto& m : errors_) messages.push_back(m);
    return Json{{"success", true},
                {"imported", imported_},
                {"updated", updated_},
                {"errors", static_cast<int>(errors_.size())},
                {"errorMessages", messages}};
}

void UsersImportService::handleRow(const Row& cells, int lineNumber) {
    const std::string email = trim(cell(cells, 0));
    const std::string firstName = trim(cell(cells, 1));
    const std::string lastName = trim(cell(cells, 2));
    const std::string phone = trim(cell(cells, 3));
    // A missing fifth column means active, but a cell that is present must be exactly "1": an
    // empty one makes the account inactive.
    const bool isActive = cells.size() < 5 || cells[4] == "1";
    const bool adminColumn = cells.size() >= 6 && cells[5] == "1";
    // A missing column gives no group, while an empty cell gives an empty group name.
    const std::optional<std::string> groupName =
        cells.size() < 7 ? std::nullopt : std::optional<std::string>(trim(cells[6]));
    if (email.empty() || firstName.empty() || lastName.empty()) {
        errors_.push_back("Ligne " + std::to_string(lineNumber) + ": Email, Nom ou Prenom manquant (email=" + email +
                          ", firstName=" + firstName + ", lastName=" + lastName + ")");
        return;
    }
    const bool byAdmin = UserService::isEffectiveAdmin(actor_);
    const DateTime now = DateTime::now();
    const auto found = std::find_if(known_.begin(), known_.end(), [&](const User& u) { return u.email == email; });
    if (found != known_.end()) {
        if (!actor_->hasFeaturePermission(UserService::kModuleCode, "modifier"))
            throw RowError("Vous n'avez pas le droit de modifier les utilisateurs ou les groupes");
        // Either sign marks an administrator account, the flag or membership of the
        // administrators' group, so both are tested.
        if (!byAdmin && (found->isAdmin || found->groupId == UserService::kAdminGroupId))
            throw RowError("Seul un administrateur peut modifier un compte administrateur");
        // The change is made on a copy and put into known_ after the database has taken it. If
        // updateUser throws, the list still shows the stored account and updated_ is not raised.
        // The group column is not applied to an existing account.
        User changed = *found;
        changed.firstName = firstName;
        changed.lastName = lastName;
        // An empty cell leaves the stored number alone, so a file cannot erase a phone.
        if (!phone.empty()) changed.phone = phone;
        changed.isActive = isActive;
        // For anyone else the flag keeps its stored value, whatever the column says.
        if (byAdmin) changed.isAdmin = adminColumn;
        changed.updatedAt = now;
        database_.updateUser(changed);
        *found = changed;
        ++updated_;
        return;
    }
    const std::string username = email.substr(0, email.find('@'));
    if (std::any_of(known_.begin(), known_.end(), [&](const User& u) { return u.username == username; }))
        throw RowError("Un utilisateur avec ce nom existe deja");
    // The creation date is the time of the import; the file's eighth column is not read. The
    // administrator flag needs both the column and an administrator running the import.
    User created{.id = "usr-" + uuidV4(),
                 .username = username,
                 .email = email,
                 .passwordHash = "",  // cannot sign in until an administrator gives a password
                 .firstName = firstName,
                 .lastName = lastName,
                 .phone = phone.empty() ? std::nullopt : std::optional<std::string>(phone),
                 .groupName = groupName,
                 .isActive = isActive,
                 .isAdmin = byAdmin && adminColumn,
                 .createdAt = now,
                 .updatedAt = now,
                 .mustChangePassword = false};
    // The database comes first: if addUser throws, the account is neither listed in known_ nor
    // counted.
    database_.addUser(created);
    // Later rows of the same file see it: one address twice is one account.
    known_.push_back(created);
    ++imported_;
}

}  // namespace tavrin::users
