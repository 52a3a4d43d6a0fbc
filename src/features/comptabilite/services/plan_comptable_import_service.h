#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/comptabilite/models/compte.h"
#include "platform/csv.h"
#include "platform/json.h"

namespace tavrin {
class FileSelector;
class IsarDatabaseService;
}  // namespace tavrin

namespace tavrin::comptabilite {

class ComptabiliteService;

// The chart of accounts in and out: a ";" CSV export, CSV and spreadsheet
// imports (upsert by number) and the two built-in chart models.
//
// Results are maps: "success", then "imported", "updated", "errors" and
// "errorMessages" for an import, "imported", "skipped" and "total" for a
// model, or "message" on failure. An import refuses a line and goes on;
// a file that cannot be read stores nothing.
class PlanComptableImportService {
public:
    PlanComptableImportService(ComptabiliteService& compta, IsarDatabaseService& db, FileSelector& files);

    // The written path, or none when the user cancelled. Raises
    // "Erreur lors de l'export: " and the cause.
    std::optional<std::filesystem::path> exportToCsv();
    // Its two halves, for a screen that asks on the main thread and writes on
    // a worker: the path picked (none: cancelled), then the chart read and
    // written there (raising as above).
    std::optional<std::filesystem::path> choisirCheminExport();
    void exporterVers(const std::filesystem::path& path);
    Json importFromCsv();
    Json importFromExcel();
    // The two halves of an import, for a screen that asks on the main thread
    // and imports on a worker: the file picked (none: cancelled), then its
    // import with the results above.
    std::optional<std::filesystem::path> choisirFichier(bool excel);
    Json importerFichier(const std::filesystem::path& path, bool excel);

    static std::vector<Compte> chargerModelePCG();
    static std::vector<Compte> chargerModeleOHADA();
    // Replacing swaps the whole chart in one transaction on the server
    // machine (each removed account leaves its change event) and is refused
    // on a client machine before anything is written.
    Json appliquerModele(const std::vector<Compte>& comptes, bool remplacer);

    // The export's bytes: header "numero;libelle;type;lettrable", one account
    // per record by numero, records ending "\n", UTF-8 without BOM. A label
    // a spreadsheet would run as a formula is written behind an apostrophe.
    static std::string exportCsvText(std::vector<Compte> comptes);
    // The CSV import of the file's bytes (the failure map when they are not UTF-8).
    Json importCsvBytes(std::string_view bytes);
    // The spreadsheet import of a workbook file.
    Json importWorkbook(const std::filesystem::path& path);
    // Records after the first, numbered "Ligne i" from 1 (blank ones counted).
    Json _parseAndImportLines(const csv::Rows& records);
    static std::vector<std::string> _parseCsvLine(std::string_view line);
    static std::optional<ClasseCompte> _classeFromNumero(const std::string& numero);

private:
    ComptabiliteService& compta_;
    IsarDatabaseService& db_;
    FileSelector& files_;
};

}  // namespace tavrin::comptabilite
