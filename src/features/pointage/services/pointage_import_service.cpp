/*
 * Turns a badge reader's file into import lines, and those lines into attendance records.
 * analyserFichier chooses a parser by extension, takes the first row as header and guesses each
 * column's role from its words; traiterDonnees then reads the other rows through that mapping,
 * either as one row per member and day or as single punches grouped by badge and day.
 * convertirEnPointages keeps the valid lines only. Nothing is shared between these steps but the
 * values passed on, and the header must stay at row 0 throughout. A file that cannot be read gives
 * a result with an error text rather than an exception.
 */
#include "features/pointage/services/pointage_import_service.h"

#include <algorithm>
#include <array>
#include <map>
#include <cstdint>
#include <stdexcept>

#include "core/services/mongo_sync_service.h"
#include "platform/csv.h"
#include "platform/spreadsheet.h"
#include "platform/text.h"

namespace tavrin::pointage {

namespace {

// Throws unless the bytes are well-formed UTF-8: a badge file in another
// encoding would otherwise give badge codes that match nobody.
void pointageImportRequireUtf8(std::string_view s) {
    // `i` stands on the first byte of a character at each turn. For "é", bytes C3 A9, the lead
    // gives n = 1 and cp = 0x03, and the next byte makes cp = 0x03 << 6 | 0x29 = 0xE9.
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        std::uint32_t cp = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            n = 1;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            n = 2;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            n = 3;
            cp = c & 0x07;
        } else {
            // Reached by a continuation byte (80 to BF) standing where a character should start,
            // and by F8 to FF, which begin nothing in UTF-8.
            throw std::runtime_error("octet UTF-8 invalide à la position " + std::to_string(i));
        }
        for (std::size_t k = 1; k <= n; ++k) {
            // The bound is tested before the byte is read, so a file cut in the middle of a
            // character throws instead of reading past its end.
            if (i + k >= s.size()) throw std::runtime_error("séquence UTF-8 tronquée à la position " + std::to_string(i));
            const auto b = static_cast<unsigned char>(s[i + k]);
            // This is where Latin-1 text usually fails: its "é" is the single byte E9, taken as
            // the lead of a three-byte character, and the plain letter after it is no continuation
            // byte.
            if ((b & 0xC0) != 0x80) throw std::runtime_error("octet UTF-8 invalide à la position " + std::to_string(i + k));
            cp = (cp << 6) | (b & 0x3F);
        }
        // Each length has a smallest value it may encode. C0 80 decodes to 0, below 0x80, and is
        // refused as overlong; surrogates and values above 0x10FFFF are refused as well.
        const std::uint32_t minimum = n == 1 ? 0x80 : n == 2 ? 0x800 : 0x10000;
        if (cp < minimum || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            throw std::runtime_error("séquence UTF-8 invalide à la position " + std::to_string(i));
        i += n + 1;
    }
}

std::string pointageImportTrimLine(std::string_view line) {
    // Trimming and mark removal alternate, because taking off a byte order mark can uncover
    // spaces, and spaces can hide another mark. A mark left on the first header cell would stay in
    // the text shown for that column.
    std::string t = text::trim(line);
    static constexpr std::string_view bom = "\xEF\xBB\xBF";
    while (t.starts_with(bom)) t = text::trim(std::string_view(t).substr(bom.size()));
    while (t.ends_with(bom)) t = text::trim(std::string_view(t).substr(0, t.size() - bom.size()));
    return t;
}

// The pointer to member lets detectColumns fill whichever field a list stands for with one loop,
// instead of a branch per column.
struct PointageImportAliases {
    std::optional<int> ColumnMapping::*field;
    std::vector<std::string> words;
};

// The order of the lists matters, since the first list with a matching word takes the column and
// words match inside longer text. "heure_sortie_pause" contains "sortie" and "heure" too, so the
// pause lists must come before heureDepart, and the general "heure" of horodatage after all the
// more precise times.
const std::array<PointageImportAliases, 8>& pointageImportAliases() {
    static const std::array<PointageImportAliases, 8> lists{{
        {&ColumnMapping::codeBarre, {"code", "badge", "codebarre", "code_barre", "id_badge", "idbadge", "matricule"}},
        {&ColumnMapping::date, {"date", "jour"}},
        {&ColumnMapping::heureArrivee,
         {"heurearrivee", "heure_arrivee", "arrivee", "entree", "heure_entree", "heureentree", "checkin", "check_in"}},
        {&ColumnMapping::sortiePause,
         {"sortiepause", "sortie_pause", "heure_sortie_pause", "heuresortiepause", "debutpause", "debut_pause"}},
        {&ColumnMapping::retourPause,
         {"retourpause", "retour_pause", "heure_retour_pause", "heureretourpause", "finpause", "fin_pause"}},
        {&ColumnMapping::heureDepart,
         {"heuredepart", "heure_depart", "depart", "sortie", "heure_sortie", "heuresortie", "checkout", "check_out"}},
        {&ColumnMapping::horodatage, {"heure", "time", "horodatage", "datetime", "timestamp"}},
        {&ColumnMapping::type, {"type", "direction", "sens", "evenement", "event"}},
    }};
    return lists;
}

ImportAnalyseResult pointageImportFailure(std::string fileName, std::string error) {
    ImportAnalyseResult r;
    r.fileName = std::move(fileName);
    r.error = std::move(error);
    return r;
}

}  // namespace

std::vector<std::string> PointageImportService::parseCsvLine(std::string_view line) {
    // Chosen for each line on its own: one ';' anywhere, even inside quotes, makes it the
    // separator, and commas are then plain text.
    const char delimiter = line.find(';') != std::string_view::npos ? ';' : ',';
    std::vector<std::string> fields;
    std::string field;
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '"') {
            // Within quotes, a doubled quote stands for one: "a""b" gives a"b. The extra ++i skips
            // the second of the pair, which would otherwise close the field.
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') {
                field += '"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == delimiter && !quoted) {
            fields.push_back(text::trim(field));
            field.clear();
        } else {
            field += c;
        }
    }
    // The last field has no delimiter after it, so it is added here. "101;" therefore gives two
    // fields, the second empty, and columns keep their positions.
    fields.push_back(text::trim(field));
    return fields;
}

std::vector<std::vector<std::string>> PointageImportService::parseCsvText(std::string_view bytes) {
    // The whole text is checked before any splitting, so a badly encoded file gives no rows at all
    // rather than some.
    pointageImportRequireUtf8(bytes);
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    // `<=` lets the loop run once more when the text ends in a line feed; substr at the very end
    // is then an empty line, dropped below. Since the split comes before quotes are looked at, a
    // quoted field cannot span two lines.
    while (start <= bytes.size()) {
        const std::size_t end = bytes.find('\n', start);
        const std::string line =
            pointageImportTrimLine(bytes.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (!line.empty()) rows.push_back(parseCsvLine(line));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return rows;
}

std::vector<std::vector<std::string>> PointageImportService::parseCsv(const std::string& path) {
    return parseCsvText(csv::readFileBytes(path));
}

std::vector<std::vector<std::string>> PointageImportService::parseXlsx(const std::string& path) {
    const auto sheets = xlsx::readBytesRepairingNumFmt(csv::readFileBytes(path));
    std::vector<std::vector<std::string>> rows;
    // Returning here also protects sheets.front() below, which needs at least one sheet. Only the
    // first sheet is read.
    if (sheets.empty()) return rows;
    for (const auto& row : sheets.front().rows) {
        // Blank rows are dropped so that the first row with content serves as the header. A cell
        // holding only spaces counts as content here; traiterDonnees trims before its own test.
        bool blank = true;
        for (const auto& cell : row)
            if (!cell.empty()) blank = false;
        if (!blank) rows.push_back(row);
    }
    return rows;
}

std::string PointageImportService::normalize(std::string_view header) {
    // Accents become plain letters before the filter below, which would otherwise drop their
    // bytes: "Entrée" must give "entree", while without the replacement it would end as "entre"
    // and miss the arrival words. Spaces and punctuation go, so "Code-barres" becomes "codebarres"
    // and matches "codebarre".
    std::string s = text::toLower(header);
    static const std::pair<std::string_view, char> accents[] = {
        {"é", 'e'}, {"è", 'e'}, {"ê", 'e'}, {"ë", 'e'}, {"à", 'a'}, {"â", 'a'}, {"ä", 'a'}, {"ù", 'u'},
        {"û", 'u'}, {"ü", 'u'}, {"î", 'i'}, {"ï", 'i'}, {"ô", 'o'}, {"ö", 'o'}};
    for (const auto& [from, to] : accents)
        for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1))
            s.replace(at, from.size(), 1, to);
    std::string out;
    for (const char c : s)
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_') out += c;
    return out;
}

// A word found anywhere in the text is a match, so short words catch a lot, and callers depend on
// testing their lists in a set order. An empty text matches none of the lists used here.
bool PointageImportService::matchesAny(std::string_view textValue, const std::vector<std::string>& words) {
    for (const auto& w : words)
        if (textValue == w || textValue.find(w) != std::string_view::npos) return true;
    return false;
}

// Every header is offered to the lists in turn and fills one field at most. "Badge", "Date",
// "Entrée", "Sortie" give codeBarre 0, date 1, heureArrivee 2 and heureDepart 3; a header no list
// knows is ignored.
ColumnMapping PointageImportService::detectColumns(const std::vector<std::string>& headers) {
    ColumnMapping m;
    for (std::size_t i = 0; i < headers.size(); ++i) {
        const std::string h = normalize(headers[i]);
        for (const auto& list : pointageImportAliases())
            if (matchesAny(h, list.words)) {
                m.*(list.field) = static_cast<int>(i);  // a later column of the same kind wins
                break;
            }
    }
    return m;
}

ImportAnalyseResult PointageImportService::analyserFichier(const std::string& path) const {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string fileName = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::size_t dot = fileName.rfind('.');
    // The text after the last dot, in lower case: "mars.2.CSV" gives "csv". A name without a dot
    // is taken whole, which then appears in the unsupported format message.
    const std::string extension = text::toLower(dot == std::string::npos ? fileName : fileName.substr(dot + 1));
    // Whatever the parsers throw, such as the UTF-8 errors with their byte position, ends up in
    // the result's error text.
    try {
        std::vector<std::vector<std::string>> rows;
        if (extension == "csv" || extension == "txt")
            rows = parseCsv(path);
        else if (extension == "xlsx" || extension == "xls")
            rows = parseXlsx(path);
        else
            return pointageImportFailure(fileName, "Format de fichier non supporté: ." + extension);
        // Must come before rows.front(), which has no meaning on an empty list.
        if (rows.empty()) return pointageImportFailure(fileName, "Le fichier est vide");
        ImportAnalyseResult r;
        r.fileName = fileName;
        r.headers = rows.front();
        r.mapping = detectColumns(r.headers);
        r.isValid = r.mapping.isValid();
        // Moved only after the headers were copied out and mapped. The header row stays in `rows`,
        // and when the columns are not recognised the rows and headers are returned all the same,
        // next to the error.
        r.rows = std::move(rows);
        if (!r.isValid) r.error = "Impossible de détecter les colonnes nécessaires";
        return r;
    } catch (const std::exception& e) {
        return pointageImportFailure(fileName, std::string("Erreur lors de la lecture du fichier: ") + e.what());
    }
}

}  // namespace tavrin::pointage

// --- record building -------------------------------------------------------------

namespace tavrin::pointage {

namespace {

// Guards pointageImportNumber: callers ask for at most four digits, so the conversion cannot
// overflow and never meets a sign or a space.
bool pointageImportDigits(std::string_view s, std::size_t min, std::size_t max) {
    if (s.size() < min || s.size() > max) return false;
    for (const char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Expects digits already checked by pointageImportDigits; "08" gives 0 * 10 + 0, then 0 * 10 + 8 =
// 8.
int pointageImportNumber(std::string_view s) {
    int n = 0;
    for (const char c : s) n = n * 10 + (c - '0');
    return n;
}

// Empty parts are kept, so "15//2024" has three parts and fails the digit check on the middle one.
// The parts are views into `s`, whose text must outlive them.
std::vector<std::string_view> pointageImportSplit(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) return parts;
        start = at + 1;
    }
}

struct PointageImportYmd {
    int year, month, day;
};

// The four day forms: d/m/yyyy, d-m-yyyy, yyyy-m-d, d.m.yyyy.
std::optional<PointageImportYmd> pointageImportDayForm(std::string_view t, bool slashOrYearFirstOnly = false) {
    // Day first, as written in French files: "03/04/2024" gives 3 April. The year needs exactly
    // four digits, which also keeps "2024-01-15" from being taken as a day-first date when the
    // separator is a dash.
    auto dmy = [&](char sep) -> std::optional<PointageImportYmd> {
        const auto p = pointageImportSplit(t, sep);
        if (p.size() == 3 && pointageImportDigits(p[0], 1, 2) && pointageImportDigits(p[1], 1, 2) &&
            pointageImportDigits(p[2], 4, 4))
            return PointageImportYmd{pointageImportNumber(p[2]), pointageImportNumber(p[1]), pointageImportNumber(p[0])};
        return std::nullopt;
    };
    auto ymd = [&]() -> std::optional<PointageImportYmd> {
        const auto p = pointageImportSplit(t, '-');
        if (p.size() == 3 && pointageImportDigits(p[0], 4, 4) && pointageImportDigits(p[1], 1, 2) &&
            pointageImportDigits(p[2], 1, 2))
            return PointageImportYmd{pointageImportNumber(p[0]), pointageImportNumber(p[1]), pointageImportNumber(p[2])};
        return std::nullopt;
    };
    // The narrow choice serves parseDatetime, which accepts only d/m/yyyy and yyyy-m-d before a
    // time.
    if (slashOrYearFirstOnly) {
        if (auto r = dmy('/')) return r;
        return ymd();
    }
    if (auto r = dmy('/')) return r;
    if (auto r = dmy('-')) return r;
    if (auto r = ymd()) return r;
    return dmy('.');
}

struct PointageImportHm {
    int hour, minute;
};

// Seconds must be well formed but are dropped: "08:30:45" gives 8:30. The hour may have one digit,
// the minutes need two, so "8:5" is no time.
std::optional<PointageImportHm> pointageImportColonTime(std::string_view t) {
    const auto p = pointageImportSplit(t, ':');
    if ((p.size() == 2 || p.size() == 3) && pointageImportDigits(p[0], 1, 2) && pointageImportDigits(p[1], 2, 2) &&
        (p.size() == 2 || pointageImportDigits(p[2], 2, 2)))
        return PointageImportHm{pointageImportNumber(p[0]), pointageImportNumber(p[1])};
    return std::nullopt;
}

bool pointageImportBlank(const std::vector<std::string>& row) {
    return std::all_of(row.begin(), row.end(), [](const std::string& c) { return text::trim(c).empty(); });
}

// A column that was not detected and a row too short to reach it both read as an empty cell, so
// callers need no bounds check of their own.
std::string pointageImportCell(const std::vector<std::string>& row, std::optional<int> column) {
    if (!column || *column < 0 || static_cast<std::size_t>(*column) >= row.size()) return "";
    return text::trim(row[static_cast<std::size_t>(*column)]);
}

std::string pointageImportUnknownBadge(const std::string& badge) {
    return "Aucun employé avec le code-barres \"" + badge + "\"";
}

// Brings a punch back to local midnight, as parseDate does for the day forms, so that punches at
// 08:02 and 17:05 fall under the same group key.
DateTime pointageImportDayOf(const DateTime& t) { return DateTime::local(t.year(), t.month(), t.day()); }

}  // namespace

std::optional<DateTime> PointageImportService::parseDate(std::string_view raw) {
    const std::string t = text::trim(raw);
    if (t.empty()) return std::nullopt;
    // The day forms are tried first so that the French order wins; the general parser only sees
    // what none of them recognised.
    if (const auto d = pointageImportDayForm(t)) return DateTime::local(d->year, d->month, d->day);
    return DateTime::tryParse(t);
}

std::optional<DateTime> PointageImportService::parseTime(std::string_view raw, const DateTime& day) {
    const std::string t = text::trim(raw);
    if (t.empty()) return std::nullopt;
    std::optional<PointageImportHm> hm = pointageImportColonTime(t);
    // Exactly four digits read as hours and minutes: "0830" gives 8:30, while "830" gives no time.
    // An unreadable time returns the same nothing as an empty cell, and the line keeps its other
    // values.
    if (!hm && pointageImportDigits(t, 4, 4))
        hm = PointageImportHm{pointageImportNumber(std::string_view(t).substr(0, 2)),
                              pointageImportNumber(std::string_view(t).substr(2, 2))};
    if (!hm) return std::nullopt;
    return DateTime::local(day.year(), day.month(), day.day(), hm->hour, hm->minute);
}

std::optional<DateTime> PointageImportService::parseDatetime(std::string_view raw) {
    const std::string t = text::trim(raw);
    if (t.empty()) return std::nullopt;
    const std::size_t space = t.find_first_of(" \t");
    if (space != std::string::npos) {
        const std::string datePart = t.substr(0, space);
        const std::string timePart = text::trim(std::string_view(t).substr(space));
        const auto d = pointageImportDayForm(datePart, true);
        const auto hm = pointageImportColonTime(timePart);
        // Both halves must be understood, otherwise the whole text goes to the general parser
        // below. "15/01/2024 08:30" is read here; "2024-01-15T08:30" has no space and goes there
        // directly.
        if (d && hm) return DateTime::local(d->year, d->month, d->day, hm->hour, hm->minute);
    }
    return DateTime::tryParse(t);
}

std::vector<PointageImportLine> PointageImportService::traiterDonnees(
    const ImportAnalyseResult& analyse, const std::vector<personnel::Personnel>& staff) const {
    std::vector<PointageImportLine> lines;
    if (analyse.rows.size() < 2) return lines;
    // Badges are compared as exact text. If two members share a code, the later one in `staff`
    // replaces the earlier; members without a code are left out.
    std::map<std::string, personnel::Personnel> badges;
    for (const auto& p : staff)
        if (p.codeBarre && !p.codeBarre->empty()) badges[*p.codeBarre] = p;
    auto member = [&](const std::string& badge) -> std::optional<personnel::Personnel> {
        const auto it = badges.find(badge);
        return it == badges.end() ? std::nullopt : std::optional(it->second);
    };
    const ColumnMapping& m = analyse.mapping;

    if (m.isSummaryFormat()) {
        for (std::size_t r = 1; r < analyse.rows.size(); ++r) {
            const auto& row = analyse.rows[r];
            if (pointageImportBlank(row)) continue;
            // The try surrounds a single row, so a failure costs that row only and the rest of the
            // file is still read.
            try {
                const std::string badge = pointageImportCell(row, m.codeBarre);
                if (badge.empty()) {
                    // The line needs a date even though none was read, so the current time fills
                    // it; the error marks the line as not importable.
                    lines.push_back({.codeBarre = "", .date = MongoSyncService::now(), .erreur = "Code-barres vide"});
                    continue;
                }
                const std::string dateText = pointageImportCell(row, m.date);
                const auto day = parseDate(dateText);
                if (!day) {
                    lines.push_back(
                        {.codeBarre = badge, .date = MongoSyncService::now(), .erreur = "Date invalide: " + dateText});
                    continue;
                }
                auto optionalTime = [&](std::optional<int> column) -> std::optional<DateTime> {
                    if (!column) return std::nullopt;
                    return parseTime(pointageImportCell(row, column), *day);
                };
                // The times are all placed on the row's own day. Lines are added in file order,
                // which matters when two rows share a member and a day: the later one merges into
                // the earlier.
                PointageImportLine line{.codeBarre = badge,
                                        .date = *day,
                                        .arrivee = parseTime(pointageImportCell(row, m.heureArrivee), *day),
                                        .depart = parseTime(pointageImportCell(row, m.heureDepart), *day),
                                        .sortiePause = optionalTime(m.sortiePause),
                                        .retourPause = optionalTime(m.retourPause),
                                        .personnel = member(badge)};
                // An unknown badge keeps its date and times in the line, unlike the errors above,
                // with the badge quoted in the message.
                if (!line.personnel) line.erreur = pointageImportUnknownBadge(badge);
                lines.push_back(std::move(line));
            } catch (const std::exception& e) {
                // r + 1 counts from one with the header as row 1, so the first data row is
                // reported as 2.
                lines.push_back({.codeBarre = "",
                                 .date = MongoSyncService::now(),
                                 .erreur = "Erreur de lecture ligne " + std::to_string(r + 1) + ": " + e.what()});
            }
        }
        return lines;
    }
    if (!m.isEventFormat()) return lines;

    struct Group {
        std::string badge;
        DateTime day;
        std::optional<DateTime> arrivee, depart;
    };
    std::vector<Group> groups;
    // Holds positions in `groups` rather than pointers, because push_back may move the elements.
    std::map<std::string, std::size_t> groupAt;
    static const std::vector<std::string> entryWords{"entree", "entre", "in", "arrivee", "arrive"};
    static const std::vector<std::string> exitWords{"sortie", "out", "depart"};
    for (std::size_t r = 1; r < analyse.rows.size(); ++r) {
        const auto& row = analyse.rows[r];
        if (pointageImportBlank(row)) continue;
        try {
            const std::string badge = pointageImportCell(row, m.codeBarre);
            if (badge.empty()) continue;
            std::optional<DateTime> punch, day;
            if (m.horodatage) {
                // A full timestamp such as "15/01/2024 08:02" gives both punch and day. If the
                // cell holds just "08:02", no day comes out of it, and the next step takes the day
                // from the date column and reads the same cell as a time.
                punch = parseDatetime(pointageImportCell(row, m.horodatage));
                if (punch) day = pointageImportDayOf(*punch);
            }
            if (!day && m.date) {
                day = parseDate(pointageImportCell(row, m.date));
                if (day && m.horodatage) punch = parseTime(pointageImportCell(row, m.horodatage), *day);
            }
            if (!day) continue;
            const std::string key = badge + "_" + day->toIso8601String();
            // groups.size() is the position the new group is about to take, so the push_back must
            // follow at once when the key is fresh, before anything else grows the vector.
            auto [it, fresh] = groupAt.try_emplace(key, groups.size());
            if (fresh) groups.push_back({.badge = badge, .day = *day, .arrivee = {}, .depart = {}});
            Group& g = groups[it->second];
            if (m.type) {
                const std::string direction = text::toLower(pointageImportCell(row, m.type));
                // Entry words are tested before exit words. With a direction column, a later row
                // of the same kind replaces the earlier one.
                if (matchesAny(direction, entryWords))
                    g.arrivee = punch;
                else if (matchesAny(direction, exitWords))
                    g.depart = punch;
            } else if (punch) {
                // Without directions, the first punch in file order is the arrival and each later
                // one overwrites the departure: 08:00, 12:00, 13:00, 17:00 end as 08:00 and 17:00.
                if (!g.arrivee)
                    g.arrivee = punch;
                else
                    g.depart = punch;
            }
        } catch (const std::exception&) {
            // A row that cannot be placed is left out.
        }
    }
    for (const auto& g : groups) {
        PointageImportLine line{
            .codeBarre = g.badge, .date = g.day, .arrivee = g.arrivee, .depart = g.depart, .personnel = member(g.badge)};
        if (!line.personnel) line.erreur = pointageImportUnknownBadge(g.badge);
        lines.push_back(std::move(line));
    }
    // Groups appear in the order their first punch was met, so they are put in order of day, then
    // badge. Badges compare as text, which places "1000" before "101".
    std::stable_sort(lines.begin(), lines.end(), [](const PointageImportLine& a, const PointageImportLine& b) {
        if (a.date.microsecondsSinceEpoch() != b.date.microsecondsSinceEpoch()) return a.date.isBefore(b.date);
        return a.codeBarre < b.codeBarre;
    });
    return lines;
}

std::vector<Pointage> PointageImportService::convertirEnPointages(const std::vector<PointageImportLine>& lines) {
    std::vector<Pointage> out;
    for (const auto& l : lines) {
        // This test also covers the dereference of l.personnel below: a valid line must have its
        // member.
        if (!l.isValid()) continue;
        Pointage p;
        // Zero stands for a record with no identifier yet; the import draws the real ones lot by
        // lot.
        p.id = 0;
        p.personnelId = l.personnel->id;
        p.date = l.date;
        p.heureArrivee = l.arrivee;
        p.heureDepart = l.depart;
        p.heureSortiePause = l.sortiePause;
        p.heureRetourPause = l.retourPause;
        // A fixed value, not worked out from the pause times set just above.
        p.pauseMinutes = 60;
        p.note = "Import badgeuse";
        p.estAbsent = false;
        // A record is new at this point; the modified mark comes when an imported line merges into
        // a stored day.
        p.estModifie = false;
        out.push_back(std::move(p));
    }
    return out;
}

}  // namespace tavrin::pointage
