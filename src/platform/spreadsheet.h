#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// The workbook layer shared by every import and export: XLSX files are read
// into sheets of text cells and written from typed cells.
namespace tavrin::xlsx {

// A calendar date with an optional time of day, written as a real date cell.
struct DateTime {
    int year = 1970;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    bool hasTime = false;
};

using Cell = std::variant<std::monostate, std::string, double, bool, DateTime>;

struct SheetToWrite {
    std::string name;
    std::vector<std::vector<Cell>> rows;
    bool boldFirstRow = false;
    // With boldFirstRow: the header's text colour and solid fill, 0xRRGGBB.
    std::optional<std::uint32_t> headerFontColor{};
    std::optional<std::uint32_t> headerFill{};
    // Column widths in characters, from the first column; 0 keeps the default.
    std::vector<double> columnWidths;
    // Number formats of single number cells, by (row, column) from 0: the
    // value stays a number a spreadsheet sums, its unit shown beside it
    // (0.0" %", 0" u.", 0.0" h").
    std::map<std::pair<std::size_t, std::size_t>, std::string> numberFormats;
};

// The workbook's bytes. The writer library only writes files, so the work is
// done in a temporary folder that only this user can enter, then removed.
// Throws std::runtime_error on an invalid sheet name, a number that is not
// finite, or any writer error.
std::string write(const std::vector<SheetToWrite>& sheets);
// Writes the workbook next to `path` and renames it over, so that a failed
// export never leaves a truncated file under the chosen name.
void writeFile(const std::filesystem::path& path, const std::vector<SheetToWrite>& sheets);

// One sheet as text: rows from the first row of the sheet to its last used
// row, each from the first column to its own last used cell ("" in the gaps),
// so rows may differ in length.
struct Sheet {
    std::string name;
    std::vector<std::vector<std::string>> rows;
};

// Reads every sheet in workbook order. Text cells keep their text as stored;
// every other cell reads as `numberText`, `dateText`, "true"/"false" or, for
// a formula, the text of its cached result. Throws std::runtime_error for a
// missing file or one that is not an XLSX workbook.
std::vector<Sheet> read(const std::filesystem::path& path);
std::vector<Sheet> readBytes(std::string_view bytes);

// Some writers define their own formats under the identifiers 0 to 163 that
// the format reserves for built-in ones, and readers refuse such a style
// part. patchNumFmt removes those definitions from "xl/styles.xml" (the
// workbook's own formats, above 163, stay) and rebuilds the archive with
// every entry in its order; bytes without that entry come back unchanged.
// Throws std::runtime_error for bytes that are not a ZIP archive.
std::string patchNumFmt(std::string_view bytes);
// decode(bytes), and when it fails naming "numFmt", decode once more after
// patchNumFmt; any other failure, or a second one, reaches the caller.
std::vector<Sheet> readBytesRepairingNumFmt(
    std::string_view bytes,
    const std::function<std::vector<Sheet>(std::string_view)>& decode = [](std::string_view b) { return readBytes(b); });

// A number as text: integers without exponent nor ".0" (a phone number stored
// as a number reads "690123456"), others in the shortest decimal form with a
// "." that reads back to the same value.
std::string numberText(double value);
// A date as ISO-8601: "2024-03-15", "2024-03-15T08:30:00" with a time, or
// "08:30:00" for a time alone.
std::string dateText(const DateTime& value, bool withDate = true);

}  // namespace tavrin::xlsx
