#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "features/personnel/models/personnel.h"
#include "features/pointage/models/pointage.h"
#include "platform/date_time.h"

namespace tavrin::pointage {

// Which column (from 0, in the header row) holds each field; none when no
// header was recognised for it.
struct ColumnMapping {
    std::optional<int> codeBarre;
    std::optional<int> date;
    std::optional<int> heureArrivee;
    std::optional<int> heureDepart;
    std::optional<int> sortiePause;
    std::optional<int> retourPause;
    std::optional<int> horodatage;
    std::optional<int> type;

    bool operator==(const ColumnMapping&) const = default;

    // One row per member and day: badge, date, arrival and departure.
    bool isSummaryFormat() const { return codeBarre && date && heureArrivee && heureDepart; }
    // One row per punch: badge, a day (date or time stamp) and a time stamp or direction.
    bool isEventFormat() const { return codeBarre && (date || horodatage) && (horodatage || type); }
    bool isValid() const { return isSummaryFormat() || isEventFormat(); }
};

struct ImportAnalyseResult {
    // Every non-empty row, the header row first; rows may differ in length.
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> headers;
    ColumnMapping mapping;
    std::string fileName;
    bool isValid = false;
    std::optional<std::string> error;
};

// One member and day of a badge file, matched to a staff member by badge code.
struct PointageImportLine {
    std::string codeBarre;
    DateTime date;  // the day; the application clock for an unreadable summary row
    std::optional<DateTime> arrivee;
    std::optional<DateTime> depart;
    std::optional<DateTime> sortiePause;
    std::optional<DateTime> retourPause;
    std::optional<personnel::Personnel> personnel;
    std::optional<std::string> erreur;

    bool isValid() const { return personnel.has_value() && !erreur; }
};

// Reads badge-reader exports (CSV or text, XLSX) and recognises their
// columns by header name. Keeps no state.
class PointageImportService {
public:
    // Never throws: a file that cannot be used comes back with isValid false
    // and the reason in error.
    ImportAnalyseResult analyserFichier(const std::string& path) const;

    // The badge readers' own CSV rules: each line picks its delimiter (";"
    // when it holds one anywhere, else ","), quotes open and close anywhere,
    // two quotes inside quotes give one, fields are trimmed, no line goes on
    // to the next.
    static std::vector<std::string> parseCsvLine(std::string_view line);
    // Strict UTF-8 (an invalid byte is an error), split at line feeds, each
    // line trimmed (carriage return and byte-order mark included), blank ones skipped.
    static std::vector<std::vector<std::string>> parseCsvText(std::string_view bytes);
    // Lower case, accents dropped, only a-z, 0-9 and "_" kept.
    static std::string normalize(std::string_view header);
    static ColumnMapping detectColumns(const std::vector<std::string>& headers);
    // The text equals one of the words or contains it.
    static bool matchesAny(std::string_view text, const std::vector<std::string>& words);

    // One line per member and day, matched by badge code (exactly: case and
    // leading zeros count; a later member of the same code wins). Summary
    // files give a line per data row, error lines included; event files
    // group punches by badge and day and drop rows they cannot place.
    std::vector<PointageImportLine> traiterDonnees(const ImportAnalyseResult& analyse,
                                                   const std::vector<personnel::Personnel>& staff) const;
    // A new record (id 0) per valid line, in order.
    static std::vector<Pointage> convertirEnPointages(const std::vector<PointageImportLine>& lines);

    // Day first, four-digit years, in local time; calendar arithmetic rolls
    // impossible dates over. Other texts go to the tolerant ISO-8601 reader.
    static std::optional<DateTime> parseDate(std::string_view text);
    // "H:MM", "HH:MM[:SS]" or "HHMM" on that day (seconds dropped; 24:30 is
    // 00:30 of the next day); anything else is none.
    static std::optional<DateTime> parseTime(std::string_view text, const DateTime& day);
    static std::optional<DateTime> parseDatetime(std::string_view text);

private:
    static std::vector<std::vector<std::string>> parseCsv(const std::string& path);
    static std::vector<std::vector<std::string>> parseXlsx(const std::string& path);
};

}  // namespace tavrin::pointage
