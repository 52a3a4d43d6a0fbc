#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tavrin {

// The header row of an import file and a few rows after it, enough for the
// user to tie the application's fields to the file's columns.
struct ImportFilePreviewData {
    std::vector<std::string> headers;
    // Up to three rows after the headers; a row may be shorter or longer than
    // the header row.
    std::vector<std::vector<std::string>> sampleRows;

    bool operator==(const ImportFilePreviewData&) const = default;
};

class ImportFileReader {
public:
    static constexpr std::size_t maxSampleRows = 3;

    // ".csv" and ".txt" (in any letter case) read as CSV, anything else as an
    // XLSX workbook. A missing or unreadable file, or one that is not a
    // workbook, throws std::runtime_error; a file with nothing in it gives the
    // empty preview.
    static ImportFilePreviewData readHeadersAndPreview(const std::filesystem::path& path);

    // The preview's CSV reading, as the import reads the file: with the one
    // separator its header uses (csv::separatorOf), blank records skipped and
    // cells trimmed.
    static ImportFilePreviewData readCsvText(std::string_view bytes);

private:
    static ImportFilePreviewData readXlsx(const std::filesystem::path& path);
};

}  // namespace tavrin
