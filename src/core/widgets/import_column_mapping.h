#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// One field of the application that an import can fill from a file column.
struct ImportFieldDef {
    std::string key;
    std::string label;
    bool required = false;
    // Other header names the field may appear under, best first; the key is
    // always tried before them.
    std::vector<std::string> aliases;
};

// Field key -> the chosen column's name, or none for a field left out.
using ImportColumnMapping = std::map<std::string, std::optional<std::string>>;

// What the mapping dialog shows and edits, apart from the widgets: the file's
// columns, the field-to-column choices, the counts and the import rule.
class ImportColumnMappingModel {
public:
    ImportColumnMappingModel(std::vector<ImportFieldDef> fields, const std::vector<std::string>& headers);

    const std::vector<ImportFieldDef>& fields() const { return fields_; }
    // The headers made unique, in file order.
    const std::vector<std::string>& columns() const { return columns_; }

    const std::optional<std::string>& choice(std::size_t field) const;
    // Any column may be chosen by hand, even one another field already has.
    void choose(std::size_t field, std::optional<std::string> column);

    std::size_t mappedCount() const;
    std::vector<std::string> missingRequiredLabels() const;
    bool canImport() const { return missingRequiredLabels().empty(); }
    const ImportColumnMapping& mapping() const { return mapping_; }

    // The value of `column` in a preview row; none when the row is too short
    // or the cell is empty.
    std::optional<std::string> previewCell(const std::vector<std::string>& row, const std::string& column) const;

    // Blank headers become "(vide)" and the n-th repeat of a name gets " (n)";
    // a name made that way is not checked again against the file's headers.
    static std::vector<std::string> deduplicateColumns(const std::vector<std::string>& headers);
    // Lower-case, trimmed, French accents dropped, every run of other than
    // a-z and 0-9 one "_", no "_" at either end.
    static std::string normalize(std::string_view name);
    // First, for each field in order, a free column whose normalised name
    // equals its label, key or one of its aliases takes it; then, for each
    // field still without one, its key then its aliases: the first free
    // column whose normalised name contains or is contained in the
    // candidate's. In each pass an earlier field, then an earlier candidate,
    // wins.
    static ImportColumnMapping autoDetect(const std::vector<ImportFieldDef>& fields,
                                          const std::vector<std::string>& columns);

private:
    std::vector<ImportFieldDef> fields_;
    std::vector<std::string> columns_;
    ImportColumnMapping mapping_;
};

}  // namespace tavrin
