#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/widgets/import_column_mapping.h"
#include "features/clients/models/champ_personnalise.h"
#include "features/clients/models/client.h"
#include "features/clients/models/groupe.h"
#include "features/clients/models/tiers_payant.h"
#include "platform/date_time.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::clients {

// The client fields a file may fill, then one per custom field ("cp_<id>").
std::vector<ImportFieldDef> buildClientImportFields(const std::vector<ChampPersonnalise>& champs);

// "oui", "yes", "true", "1", "vrai" and "non", "no", "false", "0", "faux",
// in any case and with blanks around; anything else is the default.
bool importParseBool(std::string_view text, bool defaultValue = false);

// Field key to the position of its column in the file. The mapping dialog
// names columns as the preview listed them (trimmed, repeats renamed, blanks
// "(vide)"), which the file's own header texts need not equal: the name is
// looked up in that list and its position is what the readers use.
using ClientImportColumns = std::map<std::string, std::optional<std::size_t>>;
ClientImportColumns clientImportColumns(const ImportColumnMapping& mapping, const std::vector<std::string>& previewHeaders);

// One data row: every key of the columns with its cell text ("" without a
// column or a cell there).
using ClientImportRow = std::map<std::string, std::string>;

// The file's header and data rows, read as the preview reads them: CSV
// decoded as UTF-8 with "," and ";" both separating and quotes holding either
// and line breaks, cells trimmed, blank lines skipped; XLSX the first sheet.
// Rows without a name, or with no cell filled, are skipped.
std::vector<ClientImportRow> parseClientCsvFromPath(const ClientImportColumns& columns, const std::filesystem::path& path);
std::vector<ClientImportRow> parseClientExcelFromPath(const ClientImportColumns& columns,
                                                      const std::filesystem::path& path);

// What building clients from rows reads, taken on the main thread.
struct ClientImportContext {
    std::vector<Groupe> groupes;  // grows with the groups the import creates
    std::vector<ChampPersonnalise> champs;
    std::vector<TiersPayant> tiersPayants;
    std::vector<Client> existing;
    std::string userId = "system";
    std::string userName = "Import";
};

// The client of one row, without its code; groups it names that are not in
// the context are created there and added to `created`. Throws
// std::runtime_error with the row's error text.
Client buildClientFromImportRow(const ClientImportRow& row, ClientImportContext& ctx, std::vector<Groupe>& created,
                                DateTime now);

struct ClientImportResult {
    std::size_t imported = 0;
    std::vector<std::string> errors;  // "Ligne <n>: <text>"
    std::vector<Groupe> createdGroupes;
    std::vector<Client> clients;  // with their codes, as written
};

// An import sent and not heard back: the rows it was built from and what it
// sent (ids, codes and stamps, drawn once). Run again on the same rows, the
// import sends that again, which the server answers with its first run.
struct ClientImportEnAttente {
    std::string lignes;
    ClientImportResult result;
};

// Reads, builds, draws one block of codes from the counter "CLI" and writes
// the new groups and clients in one step. Runs on a worker; `progress` is
// called from it. A failure outside a row throws. enAttente, when given,
// holds the run not heard back: the same rows send it again; a run that went
// through (or through with its first values) clears it.
ClientImportResult runClientImport(IsarDatabaseService& db, ClientImportContext ctx, const ClientImportColumns& columns,
                                   const std::filesystem::path& path,
                                   const std::function<void(const std::string& label, double value)>& progress,
                                   std::optional<ClientImportEnAttente>* enAttente = nullptr);

// The file's columns the import reads but never stores: a client's loyalty
// points come from its sales only, so a "Points fidélité" column is said to
// be left out rather than taken in silently.
std::vector<std::string> clientImportColonnesNonStockees(const std::vector<std::string>& headers);
// The message-bar text of a run: "7 importé(s) · 3 erreur(s)", "Aucune ligne
// traitée", then a word for each column left out.
std::string clientImportSummary(std::size_t imported, std::size_t errors,
                                const std::vector<std::string>& nonStockees = {},
                                const std::vector<std::string>& ignorees = {});
// The file's columns no field was given (nor left out as above): named in
// the summary, never dropped without a word.
std::vector<std::string> clientImportColonnesIgnorees(const std::vector<std::string>& headers,
                                                      const ImportColumnMapping& mapping);

}  // namespace tavrin::clients
