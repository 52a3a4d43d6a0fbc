#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

// The one CSV reader and writer that every import and export shares. It follows
// RFC 4180: a field in double quotes may hold the separator, line breaks and
// doubled quotes. The separator is a parameter because the files our users
// exchange with spreadsheets in French use ";" as often as ",".
namespace tavrin::csv {

using Row = std::vector<std::string>;
using Rows = std::vector<Row>;

// Records end at "\n" or "\r\n" outside quotes; a final line break does not
// start an empty record, while an empty line elsewhere is a record of one
// empty field. A leading byte-order mark is dropped. The reader is lenient
// with broken quoting so that no byte of the input is lost: a quote inside an
// unquoted field, or text after a closing quote, is kept as written, and a
// quote left open runs to the end of the text.
// When quoteLeftOpen is given, it tells whether the last record ended inside
// an open quote (its last field then holds the rest of the text).
Rows read(std::string_view text, char separator, bool* quoteLeftOpen = nullptr);
// The same, with every character of `separators` ending a field outside
// quotes: files typed by hand mix "," and ";" in one line.
Rows read(std::string_view text, std::string_view separators, bool* quoteLeftOpen = nullptr);

// The one separator a file uses, found once from its header (its first line
// that is not blank): ";" or ",", whichever it holds more of outside quotes,
// ";" on a tie, "," when it holds neither. A file is then read with that
// one alone, so that a decimal comma ("2,5") or a name with a comma stays in
// its cell of a ";" file.
char separatorOf(std::string_view text);

// A field is quoted when it holds the separator, a double quote, "\r" or "\n",
// or starts with a byte-order mark; quotes inside are doubled. Every record,
// the last included, ends with recordEnd.
std::string write(const Rows& rows, char separator, std::string_view recordEnd = "\r\n");

// A text field of an export that a spreadsheet would take for a formula
// (starting with "=", "+", "-" or "@") gets a leading apostrophe, so that
// opening the file runs nothing; unescapeFormula drops exactly that one
// apostrophe again, so an export reads back as it was.
std::string escapeFormula(std::string_view field);
std::string unescapeFormula(std::string_view field);

// Bytes taken as UTF-8 with every malformed sequence replaced by U+FFFD, so
// that a file saved in another encoding still reads as valid text.
std::string decodeUtf8Lossy(std::string_view bytes);

// `write` saved to `path`, with a UTF-8 byte-order mark first when asked
// (spreadsheet applications need it to read accents right).
void writeFile(const std::filesystem::path& path, const Rows& rows, char separator, bool byteOrderMark);

// Reads a whole file as bytes; throws std::runtime_error when it cannot.
std::string readFileBytes(const std::filesystem::path& path);
// Writes next to `path` and renames over it, so that a failed export never
// leaves a truncated file under the chosen name; throws std::runtime_error.
void writeFileBytes(const std::filesystem::path& path, std::string_view bytes);

}  // namespace tavrin::csv
