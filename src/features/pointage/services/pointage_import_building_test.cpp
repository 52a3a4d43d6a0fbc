// Turning badge rows into import lines and records, in Paris: the date and
// time readers, the summary and event formats, and the badge table.
#include <gtest/gtest.h>

#include "features/pointage/services/pointage_import_service.h"
#include "platform/spreadsheet.h"
#include "scoped_time_zone.h"
#include "temp_dir.h"

namespace tavrin::pointage {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// A member reduced to what the import looks at: the id that ends up on the record and the badge
// code that leads to it.
personnel::Personnel pibMembre(std::int64_t id, std::string code) {
    personnel::Personnel p;
    p.id = id;
    p.nom = "N" + std::to_string(id);
    p.codeBarre = std::move(code);
    return p;
}

// Builds by hand the analysis that traiterDonnees takes, without a file. The table needs at least
// its header row, since front() is read unchecked. That row also stays in the rows, as the first
// of them, and must not come out as a line.
ImportAnalyseResult pibAnalyse(Rows rows) {
    ImportAnalyseResult a;
    a.headers = rows.front();
    a.mapping = PointageImportService::detectColumns(a.headers);
    a.isValid = a.mapping.isValid();
    // Moved last: the headers and the mapping are taken from the rows before they are given away.
    a.rows = std::move(rows);
    return a;
}

class PointageImportBuildingTest : public ::testing::Test {
protected:
    // Declared before the other members so that the zone is set before they are built. The
    // expected values use DateTime::local, so they depend on it as well.
    tavrin::testing::ScopedTimeZone paris{"Europe/Paris"};
    PointageImportService import;
    // The codes are chosen to collide: "042" and "42" differ only by a leading zero, "9" belongs
    // to members 8 and 10, and "10" sorts before "9" as text but after it as a number.
    std::vector<personnel::Personnel> staff{pibMembre(3, "042"), pibMembre(7, "42"), pibMembre(8, "9"),
                                            pibMembre(9, "10"), pibMembre(10, "9")};
};

TEST_F(PointageImportBuildingTest, DatesAndTimesReadDayFirstInLocalTime) {
    using P = PointageImportService;
    struct DateCase {
        const char* text;
        std::optional<DateTime> expected;
    };
    // Three rules show here. The day comes first, so 03/04/2024 is 3 April. A day past the month's
    // end carries over: February 2024 has 29 days, so the 31st becomes 2 March. A year of two
    // digits gives no date at all rather than a guessed century.
    const DateCase dates[] = {
        {"15/01/2024", DateTime::local(2024, 1, 15)}, {"5/1/2024", DateTime::local(2024, 1, 5)},
        {"2024-1-5", DateTime::local(2024, 1, 5)},    {"2024-01-05", DateTime::local(2024, 1, 5)},
        {"05-01-2024", DateTime::local(2024, 1, 5)},  {"05.01.2024", DateTime::local(2024, 1, 5)},
        {"31/02/2024", DateTime::local(2024, 3, 2)},  {"03/04/2024", DateTime::local(2024, 4, 3)},
        {"15/01/24", std::nullopt},                   {"", std::nullopt},
        {"demain", std::nullopt},                     {"20240115", DateTime::local(2024, 1, 15)},
    };
    for (const auto& c : dates) EXPECT_EQ(P::parseDate(c.text), c.expected) << c.text;

    const DateTime day = DateTime::local(2024, 3, 15);
    struct TimeCase {
        const char* text;
        std::optional<DateTime> expected;
    };
    // The time is laid on the given day. Seconds are dropped, so 08:05:59 stays 8:05, and hours
    // past 23 carry over: 24:30 on 15 March is 0:30 on the 16th. A text with "h" or a decimal
    // number gives no time.
    const TimeCase times[] = {
        {"8:05", DateTime::local(2024, 3, 15, 8, 5)},   {"0805", DateTime::local(2024, 3, 15, 8, 5)},
        {"08:05:59", DateTime::local(2024, 3, 15, 8, 5)}, {"08:30:00", DateTime::local(2024, 3, 15, 8, 30)},
        {"24:30", DateTime::local(2024, 3, 16, 0, 30)}, {"8h05", std::nullopt},
        {"0.3368", std::nullopt},                        {"", std::nullopt},
    };
    for (const auto& c : times) EXPECT_EQ(P::parseTime(c.text, day), c.expected) << c.text;

    // A workbook's zoneless texts are local times: 08:30 stays 08:30 in Paris.
    EXPECT_EQ(P::parseDatetime("2024-03-15T08:30:00"), DateTime::local(2024, 3, 15, 8, 30));
    EXPECT_EQ(P::parseDatetime("15/03/2024 08:30"), DateTime::local(2024, 3, 15, 8, 30));
    // The seconds are dropped in combined texts too, and month and hour may have one digit.
    EXPECT_EQ(P::parseDatetime("2024-3-15 8:30:45"), DateTime::local(2024, 3, 15, 8, 30));
    EXPECT_EQ(P::parseDate("2024-03-15")->day(), 15);
    EXPECT_FALSE(P::parseDatetime("hier"));
}

// In the summary format a row gives a line even when its badge or date is bad, and the line then
// carries the reason. Only a row that is blank throughout disappears.
TEST_F(PointageImportBuildingTest, SummaryRowsGiveOneLineEachWithTheirErrors) {
    const auto lines = import.traiterDonnees(pibAnalyse({{"Badge", "Date", "Entrée", "Sortie"},
                                                         {"42", "15/01/2024", "8:05", "17:30"},
                                                         {"", "15/01/2024", "8:00", "17:00"},
                                                         {"42", "15/01/24", "8:00", "17:00"},
                                                         {"", "", "", ""},
                                                         {"0042", "16/01/2024", "8h05", ""},
                                                         {"42", "15/01/2024", "", "18:00"}}),
                                             staff);
    // Six data rows give five lines, as the blank fourth one is skipped. From there on the indexes
    // shift: lines[3] is the row of badge "0042" and lines[4] the last row. The check is an ASSERT
    // because the lines are indexed next.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(lines[0].isValid());
    EXPECT_EQ(lines[0].personnel->id, 7) << "the exact code, not 042";
    EXPECT_EQ(lines[0].arrivee, DateTime::local(2024, 1, 15, 8, 5));
    EXPECT_EQ(lines[0].depart, DateTime::local(2024, 1, 15, 17, 30));
    EXPECT_EQ(lines[1].erreur, "Code-barres vide");
    EXPECT_EQ(lines[2].erreur, "Date invalide: 15/01/24");
    // Codes are compared as text: "0042" is neither "042" nor "42", although all three are the
    // same number.
    EXPECT_EQ(lines[3].erreur, "Aucun employé avec le code-barres \"0042\"");
    EXPECT_FALSE(lines[3].arrivee) << "an unreadable time is no error";
    EXPECT_TRUE(lines[4].isValid()) << "a second row of one day is a line of its own";
    EXPECT_EQ(lines[4].personnel->id, 7);

    // Only the two valid lines, 0 and 4, become records. They share member and day and still stay
    // apart here; it is the import operation that merges them when it writes.
    const auto records = PointageImportService::convertirEnPointages(lines);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].personnelId, 7);
    // No identifier yet: the import operation gives one when it writes a new record, or keeps that
    // of the record it merges into.
    EXPECT_EQ(records[0].id, 0);
    EXPECT_EQ(records[0].pauseMinutes, 60);
    EXPECT_EQ(records[0].note, "Import badgeuse");
    // A converted record starts unmodified; the import operation sets the flag only when it merges
    // into an existing record.
    EXPECT_FALSE(records[0].estModifie);
    EXPECT_EQ(records[1].heureDepart, DateTime::local(2024, 1, 15, 18, 0));
}

// In the event format each row is one punch, and the punches of one badge on one day make one
// line. The lines are ordered by day, then by badge as text.
TEST_F(PointageImportBuildingTest, EventRowsAreGroupedByBadgeAndDay) {
    const auto sansSens = import.traiterDonnees(pibAnalyse({{"Matricule", "Date", "Heure"},
                                                            {"42", "15/01/2024", "08:02"},
                                                            {"42", "15/01/2024", "12:01"},
                                                            {"42", "15/01/2024", "13:05"},
                                                            {"42", "15/01/2024", "17:30"},
                                                            {"10", "16/01/2024", "09:00"},
                                                            {"9", "16/01/2024", "08:00"},
                                                            {"", "16/01/2024", "08:00"},
                                                            {"9", "bientôt", "08:00"},
                                                            {"10", "16/01/2024", "2024-01-17T10:00:00"}}),
                                                staff);
    // Nine punches make four groups: badge 42 on the 15th, 10 and 9 on the 16th, and 10 on the
    // 17th. The row without a badge and the one with an unreadable date vanish without an error
    // line, unlike in the summary format.
    ASSERT_EQ(sansSens.size(), 4u);
    // Without a direction column the first punch of the day is the arrival and the last one the
    // departure.
    EXPECT_EQ(sansSens[0].arrivee, DateTime::local(2024, 1, 15, 8, 2));
    EXPECT_EQ(sansSens[0].depart, DateTime::local(2024, 1, 15, 17, 30)) << "the break punches are lost";
    EXPECT_EQ(sansSens[1].codeBarre, "10") << "badge 10 before badge 9 on one day";
    EXPECT_EQ(sansSens[2].codeBarre, "9");
    EXPECT_EQ(sansSens[2].personnel->id, 10) << "a later member with the same code wins";
    EXPECT_EQ(sansSens[3].date, DateTime::local(2024, 1, 17)) << "the time stamp beats the date column";
    EXPECT_EQ(sansSens[3].arrivee, DateTime::local(2024, 1, 17, 10, 0));

    // With a direction column the direction decides, not the order. "IN", "Out" and the unaccented
    // "Entree" are understood; "?" and "Entrée" are not, and their times are dropped while the
    // group remains. Badge 42 therefore leaves at 17:00 although it has a punch at 18:00.
    const auto avecSens = import.traiterDonnees(pibAnalyse({{"Badge", "Horodatage", "Sens"},
                                                            {"42", "15/01/2024 08:00", "IN"},
                                                            {"42", "15/01/2024 17:00", "Out"},
                                                            {"42", "15/01/2024 18:00", "Entrée"},
                                                            {"9", "15/01/2024 08:10", "Entree"},
                                                            {"10", "15/01/2024 08:20", "?"},
                                                            {"77", "15/01/2024 08:20", "in"}}),
                                                staff);
    ASSERT_EQ(avecSens.size(), 4u);
    EXPECT_EQ(avecSens[0].codeBarre, "10");
    EXPECT_TRUE(avecSens[0].isValid()) << "a group without times";
    EXPECT_FALSE(avecSens[0].arrivee);
    EXPECT_EQ(avecSens[1].codeBarre, "42");
    EXPECT_EQ(avecSens[1].arrivee, DateTime::local(2024, 1, 15, 8, 0));
    EXPECT_EQ(avecSens[1].depart, DateTime::local(2024, 1, 15, 17, 0)) << "\"Entrée\" matches nothing";
    EXPECT_EQ(avecSens[2].erreur, "Aucun employé avec le code-barres \"77\"") << "badges in text order: 77 before 9";
    EXPECT_EQ(avecSens[3].arrivee, DateTime::local(2024, 1, 15, 8, 10));

    // A table with a header only gives no lines, and neither does one whose columns hold no date
    // or time, even if it has rows.
    EXPECT_TRUE(import.traiterDonnees(pibAnalyse({{"Badge", "Date", "Entrée", "Sortie"}}), staff).empty());
    EXPECT_TRUE(import.traiterDonnees(pibAnalyse({{"Badge", "Nom"}, {"42", "x"}}), staff).empty());
}

// A workbook's date and date-time cells come back as zoneless texts: they
// keep their day and time east and west of Greenwich.
TEST(PointageImportWorkbookTest, WorkbookTimesKeepTheirDayAndHourInEveryZone) {
    using xlsx::Cell;
    tavrin::testing::TempDir dir;
    const auto path = dir.file("badgeuse.xlsx");
    // The badge is stored as the number 42.0 and must come out as the text "42" to match the
    // member's code. The two rows also mix a real date-time cell with a time typed as text, which
    // must end up in the same day's group.
    xlsx::writeFile(path, {{.name = "Pointages",
                            .rows = {{Cell{std::string("Badge")}, Cell{std::string("Date")}, Cell{std::string("Heure")}},
                                     {Cell{42.0}, Cell{xlsx::DateTime{.year = 2024, .month = 3, .day = 15}},
                                      Cell{xlsx::DateTime{.year = 2024, .month = 3, .day = 15, .hour = 8, .minute = 30,
                                                          .hasTime = true}}},
                                     {Cell{42.0}, Cell{xlsx::DateTime{.year = 2024, .month = 3, .day = 15}},
                                      Cell{std::string("17:45")}}}}});
    // The file is written once and read under each zone. A reader that took the cells for UTC
    // would pass in the last zone but shift the hours in the other two.
    for (const char* zone : {"Pacific/Auckland", "America/Los_Angeles", "UTC"}) {
        tavrin::testing::ScopedTimeZone tz(zone);
        PointageImportService import;
        const auto lines = import.traiterDonnees(import.analyserFichier(path.string()), {pibMembre(7, "42")});
        // Both rows are punches of one badge on one day, so they form a single line with an
        // arrival and a departure.
        ASSERT_EQ(lines.size(), 1u) << zone;
        EXPECT_EQ(lines[0].date, DateTime::local(2024, 3, 15)) << zone;
        EXPECT_EQ(lines[0].arrivee, DateTime::local(2024, 3, 15, 8, 30)) << zone;
        EXPECT_EQ(lines[0].depart, DateTime::local(2024, 3, 15, 17, 45)) << zone;
    }
}

}  // namespace
}  // namespace tavrin::pointage
