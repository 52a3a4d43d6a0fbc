/*
 * Turns CSV text into rows and back, and moves whole files between disk and memory. Both read
 * overloads share one character-by-character parser, csvReadWith, and differ only in what counts
 * as a separator. The steps are separate and the caller chains them: reading takes readFileBytes,
 * perhaps decodeUtf8Lossy and separatorOf, then read. Likewise write does not call escapeFormula,
 * so an export that needs it must escape its fields first. writeFile joins write and
 * writeFileBytes.
 */
#include "platform/csv.h"

#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

namespace tavrin::csv {

namespace {

// Keeps one field, one row and the quoted flag while it walks the text. For example a;"b;""c"
// gives two fields, a and b;"c: the quoted separator is data and the doubled quote becomes one.
template <class IsSeparator>
Rows csvReadWith(std::string_view text, IsSeparator isSeparator, bool* quoteLeftOpen) {
    if (quoteLeftOpen) *quoteLeftOpen = false;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    Rows rows;
    // Also covers text that held only a byte-order mark; text.back() below needs at least one
    // character.
    if (text.empty()) return rows;
    Row row;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c != '"') {
                // Inside quotes, separators and line breaks are plain data, which is why this
                // state is tested first.
                field += c;
            } else if (i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = false;
            }
        } else if (c == '"' && field.empty()) {
            quoted = true;
        } else if (isSeparator(c)) {
            row.push_back(std::move(field));
            // A moved-from string has no guaranteed content, so it is cleared before it is used
            // again.
            field.clear();
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            // Steps over the "\n" of a "\r\n" pair. A "\r" on its own does not get here and stays
            // in the field.
            if (c == '\r') ++i;
            row.push_back(std::move(field));
            field.clear();
            rows.push_back(std::move(row));
            row.clear();
        } else {
            field += c;
        }
    }
    // The last record has no line break after it, unless the text ended with
    // one (then the loop has already closed it).
    if (quoteLeftOpen) *quoteLeftOpen = quoted;
    // An open quote counts even when the text ends in "\n", because that line break then belongs
    // to the field and the loop closed no record.
    if (quoted || text.back() != '\n') {
        row.push_back(std::move(field));
        rows.push_back(std::move(row));
    }
    return rows;
}

}  // namespace

Rows read(std::string_view text, char separator, bool* quoteLeftOpen) {
    return csvReadWith(text, [separator](char c) { return c == separator; }, quoteLeftOpen);
}

char separatorOf(std::string_view text) {
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        // Counts start again on each line, since only the first line that is not blank decides. A
        // line made up of separators alone is not blank.
        std::size_t semicolons = 0, commas = 0;
        bool quoted = false, blank = true;
        for (const char c : line) {
            // A doubled quote flips the flag twice and so leaves it unchanged. In "a,b,c";d the
            // commas are skipped, and the count is one semicolon to none.
            if (c == '"') quoted = !quoted;
            else if (!quoted && c == ';') ++semicolons;
            else if (!quoted && c == ',') ++commas;
            if (c != ' ' && c != '\t' && c != '\r') blank = false;
        }
        // The test for more than zero keeps a line with neither character from counting as a tie
        // won by ";".
        if (!blank) return semicolons >= commas && semicolons > 0 ? ';' : ',';
        start = end + 1;
    }
    return ',';
}

Rows read(std::string_view text, std::string_view separators, bool* quoteLeftOpen) {
    // With an empty separators string nothing matches, and each record is a single field.
    return csvReadWith(text, [separators](char c) { return separators.find(c) != std::string_view::npos; },
                       quoteLeftOpen);
}

std::string write(const Rows& rows, char separator, std::string_view recordEnd) {
    std::string out;
    for (const Row& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            if (i > 0) out += separator;
            const std::string& f = row[i];
            // A leading byte-order mark would be taken for the file's own
            // and dropped on reading, unless the field is quoted.
            if (f.find_first_of(std::string{separator, '"', '\r', '\n'}) == std::string::npos &&
                !f.starts_with("\xEF\xBB\xBF")) {
                out += f;
                continue;
            }
            out += '"';
            for (char c : f) {
                // Doubles the quote, so a"b is written as "a""b".
                if (c == '"') out += '"';
                out += c;
            }
            out += '"';
        }
        // A row without fields writes only the record end, which read gives back as a record of
        // one empty field.
        out += recordEnd;
    }
    return out;
}

namespace {
bool startsLikeFormula(std::string_view f) {
    return !f.empty() && (f[0] == '=' || f[0] == '+' || f[0] == '-' || f[0] == '@');
}
}  // namespace

std::string escapeFormula(std::string_view field) {
    if (startsLikeFormula(field)) return "'" + std::string(field);
    return std::string(field);
}

std::string unescapeFormula(std::string_view field) {
    // The apostrophe goes only when a formula character follows it: '-5 becomes -5, while 'abc
    // stays as it is.
    if (field.size() >= 2 && field[0] == '\'' && startsLikeFormula(field.substr(1))) return std::string(field.substr(1));
    return std::string(field);
}

// The first byte gives the length of the sequence and the range allowed for the second byte; later
// bytes must lie in 80 to BF. Valid sequences are copied unchanged.
std::string decodeUtf8Lossy(std::string_view b) {
    static const std::string replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(b.size());
    std::size_t i = 0;
    while (i < b.size()) {
        const auto c0 = static_cast<unsigned char>(b[i]);
        if (c0 < 0x80) {
            out += static_cast<char>(c0);
            ++i;
            continue;
        }
        std::size_t len = 0;
        unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
        if (c0 >= 0xC2 && c0 <= 0xDF) {
            len = 2;
        } else if (c0 >= 0xE0 && c0 <= 0xEF) {
            len = 3;
            if (c0 == 0xE0) lo = 0xA0;       // no overlong forms
            if (c0 == 0xED) hi = 0x9F;       // no surrogates
        } else if (c0 >= 0xF0 && c0 <= 0xF4) {
            len = 4;
            if (c0 == 0xF0) lo = 0x90;
            if (c0 == 0xF4) hi = 0x8F;       // nothing above U+10FFFF
        }
        // The byte cannot start a sequence: a stray continuation byte, C0, C1 or anything above
        // F4. Each such byte gets its own replacement.
        if (len == 0) {
            out += replacement;
            ++i;
            continue;
        }
        // A truncated or broken sequence is replaced once, and reading goes on
        // at the first byte that does not belong to it.
        std::size_t n = 1;
        // n counts the bytes that fit so far. For E2 82 41 it stops at 2, so E2 82 becomes one
        // replacement and 41 is then read as "A".
        while (n < len && i + n < b.size()) {
            const auto c = static_cast<unsigned char>(b[i + n]);
            const unsigned char l = n == 1 ? lo : 0x80, h = n == 1 ? hi : 0xBF;
            if (c < l || c > h) break;
            ++n;
        }
        if (n == len) {
            out.append(b.substr(i, len));
        } else {
            out += replacement;
        }
        // n is at least 1, so the loop always moves on.
        i += n;
    }
    return out;
}

std::string readFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("Impossible d'ouvrir le fichier " + path.string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw std::runtime_error("Impossible de lire le fichier " + path.string());
    return bytes;
}

void writeFileBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::random_device rd;
    auto tmp = path;
    // The random suffix makes it unlikely that two writers of the same path share a temporary
    // file.
    tmp += ".tmp-" + std::to_string(rd());
    std::error_code ec;
    {
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // Closed before the check, because buffered bytes may reach the file only now and a full
        // disk would show up here.
        out.close();
        if (!out) {
            std::filesystem::remove(tmp, ec);
            throw std::runtime_error("Impossible d'écrire le fichier " + path.string());
        }
    }
    // Both names are in one folder, so this stays within one file system; when it fails, the file
    // already at path is kept.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        std::filesystem::remove(tmp, ec);
        throw std::runtime_error("Impossible d'écrire le fichier " + path.string());
    }
}

void writeFile(const std::filesystem::path& path, const Rows& rows, char separator, bool byteOrderMark) {
    // The whole text is built in memory before anything is written. read drops the mark again, so
    // it never ends up in the first field.
    writeFileBytes(path, (byteOrderMark ? std::string("\xEF\xBB\xBF") : std::string()) + write(rows, separator));
}

}  // namespace tavrin::csv
