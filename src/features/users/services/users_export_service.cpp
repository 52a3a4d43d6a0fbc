/*
 * Flattens the accounts into rows of text and writes them as a semicolon CSV or an XLSX sheet.
 * Each export builds its whole content first and then passes run a writer; run asks the dialog for
 * a path and calls that writer. The accounts are therefore read even if the user then cancels, and
 * a failed read is reported before any dialog opens.
 */
#include "features/users/services/users_export_service.h"

#include "core/database/isar_database_service_native.h"
#include "platform/csv.h"
#include "platform/spreadsheet.h"

namespace tavrin::users {

UsersExportService::UsersExportService(IsarDatabaseService& database, SaveFileDialog saveDialog)
    : database_(&database), saveDialog_(std::move(saveDialog)) {}

UsersExportService::UsersExportService(std::vector<User> users, SaveFileDialog saveDialog)
    : users_(std::move(users)), saveDialog_(std::move(saveDialog)) {}

// A list given at construction wins, even an empty one. database_ is null in that case, so users_
// has to be tested first.
std::vector<User> UsersExportService::accounts() const { return users_ ? *users_ : database_->getUsers(); }

std::vector<std::vector<std::string>> UsersExportService::rows(const std::vector<User>& users) {
    std::vector<std::vector<std::string>> out;
    out.emplace_back(std::begin(kHeader), std::end(kHeader));
    for (const auto& u : users) {
        // The order must match kHeader, since the import finds its columns by position. An absent
        // phone or group becomes an empty cell.
        out.push_back({u.email, u.firstName, u.lastName, u.phone.value_or(""), u.isActive ? "1" : "0",
                       u.isAdmin ? "1" : "0", u.groupName.value_or(""), u.createdAt.toIso8601String()});
    }
    return out;
}

std::string UsersExportService::csvText(const std::vector<User>& users) {
    std::string text;
    // Rows are written one at a time so that just the closing CRLF is cut. A line break inside a
    // quoted field stays as it was.
    for (const auto& row : rows(users)) {
        // The shared writer quotes as the file wants; only the line end differs.
        std::string line = csv::write(csv::Rows{row}, ';');
        if (line.ends_with("\r\n")) line.resize(line.size() - 2);
        text += line;
        text += '\n';
    }
    return text;
}

std::optional<std::filesystem::path> UsersExportService::run(
    const char* form, const SaveFileRequest& request, const std::function<void(const std::filesystem::path&)>& write) {
    const std::string prefix = std::string("Erreur lors de l'export ") + form + ": ";
    std::optional<std::filesystem::path> path;
    try {
        // With no dialog set, this counts as a cancel; calling an empty std::function would throw
        // instead.
        path = saveDialog_ ? saveDialog_(request) : std::nullopt;
        if (!path || path->empty()) return std::nullopt;
        write(*path);
    } catch (const std::exception& e) {
        throw UsersExportError(prefix + e.what());
    }
    return path;
}

namespace {
std::string proposedName(const char* extension) {
    return "utilisateurs_" + std::to_string(DateTime::now().millisecondsSinceEpoch()) + "." + extension;
}
}  // namespace

std::optional<std::filesystem::path> UsersExportService::exportUsersCSV() {
    std::string text;
    try {
        // This needs its own try because run starts after the text is built and its catch cannot
        // cover the read.
        text = csvText(accounts());
    } catch (const std::exception& e) {
        throw UsersExportError(std::string("Erreur lors de l'export CSV: ") + e.what());
    }
    return run("CSV", {"Exporter les utilisateurs", proposedName("csv"), "csv"},
               [&](const std::filesystem::path& p) { csv::writeFileBytes(p, text); });
}

std::optional<std::filesystem::path> UsersExportService::exportUsersXlsx() {
    xlsx::SheetToWrite sheet{.name = "Sheet1", .boldFirstRow = true};
    try {
        for (const auto& row : rows(accounts())) {
            std::vector<xlsx::Cell> cells;
            // Flags and dates go in as strings too, so the import can compare a flag cell with
            // "1".
            for (const auto& text : row) cells.emplace_back(text);
            sheet.rows.push_back(std::move(cells));
        }
    } catch (const std::exception& e) {
        throw UsersExportError(std::string("Erreur lors de l'export XLSX: ") + e.what());
    }
    return run("XLSX", {"Exporter les utilisateurs en XLSX", proposedName("xlsx"), "xlsx"},
               [&](const std::filesystem::path& p) { xlsx::writeFile(p, {sheet}); });
}

}  // namespace tavrin::users
