#pragma once

#include <optional>
#include <string>

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::catalogue {

// The catalogue as a workbook: the 15 columns of the CSV export on the sheet
// "Sheet1", bold headers, numbers as number cells.
class CatalogueExportXlsxService {
public:
    explicit CatalogueExportXlsxService(IsarDatabaseService& db) : db_(db) {}

    // None when the writer produced no bytes; database and writer failures are thrown.
    std::optional<std::string> buildXlsxBytes();

private:
    IsarDatabaseService& db_;
};

}  // namespace tavrin::catalogue
