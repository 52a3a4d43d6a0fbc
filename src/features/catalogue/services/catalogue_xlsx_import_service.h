#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "core/widgets/import_column_mapping.h"
#include "features/catalogue/services/catalogue_import_rules.h"
#include "platform/json.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::catalogue {

// Reads the first sheet of a workbook into the catalogue with the rules of
// the CSV import. With a "code" column, rows match articles by code; without
// one, by name, and a new article gets a code made from its name.
class CatalogueXlsxImportService {
public:
    explicit CatalogueXlsxImportService(IsarDatabaseService& db) : db_(db) {}

    // The result map of the CSV import.
    Json importCatalogueFromXlsxPath(const std::filesystem::path& path, const ImportColumnMapping& mapping,
                                     const CatalogueImportProgress& progress,
                                     const std::optional<std::string>& emplacementId,
                                     const CatalogueImportContexte& contexte);

private:
    IsarDatabaseService& db_;
};

}  // namespace tavrin::catalogue
