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

// The catalogue as a ";" separated UTF-8 text of 15 columns, and the reading
// of such a file (or any file of articles the user maps) into the catalogue.
class CatalogueCsvService {
public:
    static constexpr const char* kEntete =
        "Code;Nom;Description;Categorie;Famille;Prix Achat;Prix Vente;TVA;Points Fidelite;Unite;Stock Min;"
        "Stock Actuel;Code Barre;Actif;A Variantes";

    explicit CatalogueCsvService(IsarDatabaseService& db) : db_(db) {}

    // Every line, the last included, ends with a line feed; no byte-order mark.
    std::string buildCsvContent();

    // {"success": true, "imported", "updated", "errors", "errorMessages"} or
    // {"success": false, "message"}. Runs on the caller's thread; the
    // context is read on the main thread beforehand.
    Json importCatalogueFromPath(const std::filesystem::path& path, const ImportColumnMapping& mapping,
                                 const CatalogueImportProgress& progress, const std::optional<std::string>& emplacementId,
                                 const CatalogueImportContexte& contexte);

private:
    IsarDatabaseService& db_;
};

}  // namespace tavrin::catalogue
