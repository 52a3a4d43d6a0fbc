#include "core/widgets/import_file_reader.h"

#include <algorithm>

#include "platform/csv.h"
#include "platform/spreadsheet.h"
#include "platform/text.h"

namespace tavrin {

namespace {

bool importReaderIsBlank(std::string_view line) { return text::trim(line).empty(); }

}  // namespace

ImportFilePreviewData ImportFileReader::readHeadersAndPreview(const std::filesystem::path& path) {
    const std::string lower = text::toLower(path.string());
    const auto endsWith = [&](std::string_view suffix) {
        return lower.size() >= suffix.size() && lower.compare(lower.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (endsWith(".csv") || endsWith(".txt")) return readCsvText(csv::readFileBytes(path));
    return readXlsx(path);
}

ImportFilePreviewData ImportFileReader::readCsvText(std::string_view bytes) {
    std::string content = csv::decodeUtf8Lossy(bytes);
    // Files that went through a Latin-1 editor carry the byte-order mark a
    // second time, as the three characters it looks like there.
    if (content.starts_with("\uFEFF")) content.erase(0, 3);
    if (content.starts_with("ï»¿")) content.erase(0, std::string_view("ï»¿").size());

    // One separator, the header's, for the whole file: a ";" file keeps its
    // decimal commas and its names with a comma in one cell.
    ImportFilePreviewData out;
    bool haveHeaders = false;
    for (csv::Row& row : csv::read(content, csv::separatorOf(content))) {
        if (out.sampleRows.size() >= maxSampleRows) break;
        if (std::all_of(row.begin(), row.end(), importReaderIsBlank)) continue;
        for (auto& cell : row) cell = text::trim(cell);
        if (!haveHeaders) {
            out.headers = std::move(row);
            haveHeaders = true;
        } else {
            out.sampleRows.push_back(std::move(row));
        }
    }
    return out;
}

ImportFilePreviewData ImportFileReader::readXlsx(const std::filesystem::path& path) {
    const auto sheets = xlsx::read(path);
    ImportFilePreviewData out;
    if (sheets.empty() || sheets.front().rows.empty()) return out;
    const auto& rows = sheets.front().rows;
    const auto trimmed = [](const std::vector<std::string>& row) {
        std::vector<std::string> cells;
        cells.reserve(row.size());
        for (const auto& c : row) cells.push_back(text::trim(c));
        return cells;
    };
    out.headers = trimmed(rows.front());
    for (std::size_t r = 1; r < rows.size() && out.sampleRows.size() < maxSampleRows; ++r)
        out.sampleRows.push_back(trimmed(rows[r]));
    return out;
}

}  // namespace tavrin
