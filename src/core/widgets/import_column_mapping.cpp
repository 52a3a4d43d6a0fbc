/*
 * Matches an import file's columns to the application's fields and keeps the choices. The
 * constructor makes the headers unique, then autoDetect() compares normalised names and fills the
 * mapping, which choose() can change afterwards. A choice is stored as a column name rather than a
 * position, so previewCell() looks the name up again to find the cell. Each field has an entry
 * from the start, possibly empty, and the lookups by key rely on that.
 */
#include "core/widgets/import_column_mapping.h"

#include <algorithm>
#include <unordered_map>

#include "platform/text.h"

namespace tavrin {

ImportColumnMappingModel::ImportColumnMappingModel(std::vector<ImportFieldDef> fields,
                                                   const std::vector<std::string>& headers)
    : fields_(std::move(fields)), columns_(deduplicateColumns(headers)), mapping_(autoDetect(fields_, columns_)) {}

// at() throws std::out_of_range for a field index past the end. The key itself is present because
// autoDetect() stores an entry even for an unmatched field.
const std::optional<std::string>& ImportColumnMappingModel::choice(std::size_t field) const {
    return mapping_.at(fields_.at(field).key);
}

void ImportColumnMappingModel::choose(std::size_t field, std::optional<std::string> column) {
    mapping_[fields_.at(field).key] = std::move(column);
}

std::size_t ImportColumnMappingModel::mappedCount() const {
    return static_cast<std::size_t>(std::count_if(fields_.begin(), fields_.end(), [&](const ImportFieldDef& f) {
        return mapping_.at(f.key).has_value();
    }));
}

std::vector<std::string> ImportColumnMappingModel::missingRequiredLabels() const {
    std::vector<std::string> labels;
    for (const auto& f : fields_)
        if (f.required && !mapping_.at(f.key)) labels.push_back(f.label);
    return labels;
}

std::optional<std::string> ImportColumnMappingModel::previewCell(const std::vector<std::string>& row,
                                                                 const std::string& column) const {
    // A column's place in columns_ is also its place in the row, since deduplicateColumns() keeps
    // the file order and drops nothing.
    const auto it = std::find(columns_.begin(), columns_.end(), column);
    if (it == columns_.end()) return std::nullopt;
    const auto index = static_cast<std::size_t>(it - columns_.begin());
    // A row can have fewer cells than the file has headers, so the index is checked before the
    // cell is read.
    if (index >= row.size() || row[index].empty()) return std::nullopt;
    return row[index];
}

std::vector<std::string> ImportColumnMappingModel::deduplicateColumns(const std::vector<std::string>& headers) {
    std::vector<std::string> out;
    out.reserve(headers.size());
    std::unordered_map<std::string, int> seen;
    for (const auto& h : headers) {
        // Trimming serves only to detect a blank header; other names keep their spaces. "Nom",
        // "Nom", " " gives "Nom", "Nom (2)", "(vide)".
        std::string name = text::trim(h).empty() ? std::string("(vide)") : h;
        const int n = ++seen[name];
        out.push_back(n == 1 ? name : name + " (" + std::to_string(n) + ")");
    }
    return out;
}

std::string ImportColumnMappingModel::normalize(std::string_view name) {
    // Only these accents: a header with other letters keeps them as separators,
    // which the "contains" matching tolerates.
    static const std::pair<std::string_view, char> accents[] = {
        {"à", 'a'}, {"á", 'a'}, {"â", 'a'}, {"ä", 'a'}, {"ç", 'c'}, {"è", 'e'}, {"é", 'e'},
        {"ê", 'e'}, {"ë", 'e'}, {"î", 'i'}, {"ï", 'i'}, {"ô", 'o'}, {"ù", 'u'}, {"û", 'u'}, {"ü", 'u'},
    };
    // Lower-casing comes first because the table holds lower-case accents alone.
    const std::string lowered = text::trim(text::toLower(name));
    std::string plain;
    for (std::size_t i = 0; i < lowered.size();) {
        bool replaced = false;
        for (const auto& [from, to] : accents) {
            // An accented letter takes more than one byte in UTF-8, so the whole sequence is
            // compared and skipped. Advancing by a single byte would leave the rest of the letter
            // to become a separator.
            if (std::string_view(lowered).substr(i, from.size()) == from) {
                plain += to;
                i += from.size();
                replaced = true;
                break;
            }
        }
        if (!replaced) plain += lowered[i++];
    }
    std::string out;
    bool inRun = false;
    for (char c : plain) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
            out += c;
            inRun = false;
        } else if (!inRun) {
            // Bytes outside a-z and 0-9 share one "_" per run: "Prix (€) HT" gives "prix_ht", the
            // three bytes of the euro sign included.
            out += '_';
            inRun = true;
        }
    }
    // Runs are already single, so removing one character at each end is enough. A name made only
    // of symbols is "_" here and ends up empty.
    if (!out.empty() && out.front() == '_') out.erase(0, 1);
    if (!out.empty() && out.back() == '_') out.pop_back();
    return out;
}

ImportColumnMapping ImportColumnMappingModel::autoDetect(const std::vector<ImportFieldDef>& fields,
                                                         const std::vector<std::string>& columns) {
    ImportColumnMapping mapping;
    std::vector<std::string> normalized;
    normalized.reserve(columns.size());
    for (const auto& c : columns) normalized.push_back(normalize(c));
    // Marks the columns already given away, so detection never gives one column to two fields.
    std::vector<bool> taken(columns.size(), false);
    const auto take = [&](const ImportFieldDef& field, std::size_t i) {
        taken[i] = true;
        mapping[field.key] = columns[i];
    };
    // First a column named as a field (its label, key or an alias) goes to
    // that field: "Stock" is the current stock, not the "Stock minimum" an
    // earlier field would have taken by containment.
    for (const auto& field : fields) {
        std::vector<std::string> candidates{field.label, field.key};
        candidates.insert(candidates.end(), field.aliases.begin(), field.aliases.end());
        for (const auto& candidate : candidates) {
            const std::string want = normalize(candidate);
            // A candidate that normalises to nothing would equal a header made only of symbols, so
            // it is skipped.
            if (want.empty()) continue;
            std::optional<std::size_t> found;
            for (std::size_t i = 0; i < columns.size() && !found; ++i)
                if (!taken[i] && normalized[i] == want) found = i;
            if (found) {
                take(field, *found);
                break;
            }
        }
    }
    // Then the fields still without a column, by a name that contains or is
    // contained in one of theirs.
    for (const auto& field : fields) {
        // The first pass stores only successes, so a key present here means the field already has
        // its column.
        if (mapping.count(field.key)) continue;
        std::vector<std::string> candidates{field.key};
        candidates.insert(candidates.end(), field.aliases.begin(), field.aliases.end());
        std::optional<std::size_t> found;
        for (const auto& candidate : candidates) {
            const std::string want = normalize(candidate);
            for (std::size_t i = 0; i < columns.size() && !found; ++i) {
                if (taken[i]) continue;
                const std::string& have = normalized[i];
                // Containment works both ways: the candidate "prix" finds "prix_unitaire", and
                // "code_article" finds "code".
                if (have.find(want) != std::string::npos || want.find(have) != std::string::npos) found = i;
            }
            if (found) break;
        }
        // The empty entry for an unmatched field is what lets choice() and mappedCount() use at().
        if (found) take(field, *found);
        else mapping[field.key] = std::nullopt;
    }
    return mapping;
}

}  // namespace tavrin
