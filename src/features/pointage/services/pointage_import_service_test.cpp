// Reading badge-reader files from a temporary folder and recognising their
// columns: the readers' own CSV rules, strict UTF-8, the first sheet of a
// workbook, and the header aliases in their order.
#include "features/pointage/services/pointage_import_service.h"

#include <gtest/gtest.h>

#include "platform/csv.h"
#include "platform/spreadsheet.h"
#include "temp_dir.h"

namespace tavrin::pointage {
namespace {

using Rows = std::vector<std::vector<std::string>>;

// GoogleTest builds a new fixture for each test, so files written in one test's folder and its
// import service are not shared with another test.
class PointageImportReadingTest : public ::testing::Test {
protected:
    // Returns the path as text because analyserFichier takes a string; the name matters, since its
    // extension decides how the file is read.
    std::string file(const std::string& name, std::string_view bytes) {
        const auto path = dir.file(name);
        csv::writeFileBytes(path, bytes);
        return path.string();
    }
    tavrin::testing::TempDir dir;
    PointageImportService import;
};

TEST_F(PointageImportReadingTest, EachLinePicksItsDelimiterAndQuotesOpenAnywhere) {
    struct Case {
        const char* line;
        std::vector<std::string> fields;
    };
    // A semicolon anywhere picks the delimiter, even inside quotes: in "x;y",z the quoted one
    // selects ";" for the line, so the comma is plain text and the whole line is the single field
    // x;y,z. A trailing delimiter yields a last empty field, and quotes in the middle of a field
    // vanish without splitting it, so ab"c"d gives abcd.
    const Case cases[] = {
        {"a;b,c", {"a", "b,c"}},
        {"a,b", {"a", "b"}},
        {"a;b;", {"a", "b", ""}},
        {"\"x;y\",z", {"x;y,z"}},
        {"\"dit \"\"oui\"\"\";b", {"dit \"oui\"", "b"}},
        {"ab\"c\"d; e ", {"abcd", "e"}},
    };
    for (const auto& c : cases) EXPECT_EQ(PointageImportService::parseCsvLine(c.line), c.fields) << c.line;
}

TEST_F(PointageImportReadingTest, TextFilesReadTheSameWhateverTheirLineEnds) {
    const Rows expected{{"Badge", "Date", "Entrée", "Sortie"}, {"42", "15/01/2024", "08:05", "17:00"}};
    const auto lf = import.analyserFichier(file("a.csv", "Badge;Date;Entrée;Sortie\n42;15/01/2024;08:05;17:00\n"));
    // The byte-order mark is a literal of its own because a hex escape takes in every hex digit
    // that follows: joined to "Badge", the last escape would swallow the B and the a.
    const auto crlf = import.analyserFichier(
        file("pointages.CSV", "\xEF\xBB\xBF" "Badge;Date;Entrée;Sortie\r\n\r\n  \r\n42;15/01/2024;08:05;17:00\r\n"));
    EXPECT_EQ(lf.rows, expected);
    EXPECT_EQ(crlf.rows, expected) << "byte-order mark, blank lines and carriage returns dropped";
    EXPECT_TRUE(crlf.isValid);
    EXPECT_FALSE(crlf.error);
    // The name comes back without its folder and with its case kept, while the upper-case
    // extension is still accepted as CSV.
    EXPECT_EQ(crlf.fileName, "pointages.CSV");
    // Equality compares all eight columns, so a pause, time stamp or type column recognised by
    // mistake fails here too.
    EXPECT_EQ(crlf.mapping, (ColumnMapping{.codeBarre = 0, .date = 1, .heureArrivee = 2, .heureDepart = 3}));
}

TEST_F(PointageImportReadingTest, UnusableFilesSayWhy) {
    struct Case {
        std::string name;
        std::string bytes;
        std::string error;
    };
    // A name without a dot is reported as if it were all extension, hence ".pointages". In
    // latin1.csv the byte E9 is followed by a plain "e", which is not valid UTF-8. The .xls file
    // gets past the extension check and fails on its content, so it ends in a read error, not in
    // the unsupported-format one.
    const Case cases[] = {
        {"blanc.txt", "\n  \r\n\n", "Le fichier est vide"},
        {"pointages.ods", "x", "Format de fichier non supporté: .ods"},
        {"pointages", "x", "Format de fichier non supporté: .pointages"},
        {"nom.csv", "Badge;Nom\n1;A\n", "Impossible de détecter les colonnes nécessaires"},
        {"latin1.csv", "Badge;Date;Entr\xE9" "e;Sortie\n", "Erreur lors de la lecture du fichier: "},
        {"ancien.xls", "\xD0\xCF\x11\xE0 pas un classeur", "Erreur lors de la lecture du fichier: "},
    };
    for (const auto& c : cases) {
        const auto r = import.analyserFichier(file(c.name, c.bytes));
        EXPECT_FALSE(r.isValid) << c.name;
        // Stops the test here when there is no error, because the next line dereferences the
        // optional.
        ASSERT_TRUE(r.error) << c.name;
        // Only the start is compared, since read errors carry a further detail after the colon.
        EXPECT_TRUE(r.error->starts_with(c.error)) << c.name << ": " << *r.error;
        EXPECT_EQ(r.fileName, c.name);
    }
    // Failing on the columns does not discard the work done: the header and data row stay, with
    // the badge column already found.
    const auto partial = import.analyserFichier(file("nom2.csv", "Badge;Nom\n1;A\n"));
    EXPECT_EQ(partial.rows.size(), 2u) << "rows and partial mapping kept";
    EXPECT_EQ(partial.mapping.codeBarre, 0);
    // The path is built but the file never written, so a missing file must come back as a result
    // with an error and not as an exception.
    EXPECT_EQ(import.analyserFichier(dir.file("absent.csv").string()).error->rfind("Erreur lors de la lecture", 0),
              0u);
}

TEST_F(PointageImportReadingTest, HeadersAreRecognisedByAliasesInTheirOrder) {
    struct Case {
        std::vector<std::string> headers;
        ColumnMapping mapping;
        bool summary, valid;
    };
    // The order of the aliases shows in the overlaps: "Date arrivée" goes to the date and leaves
    // no arrival, "Sortie pause" is not taken for the departure, and "DateTime" counts as a date,
    // which with a badge alone satisfies neither format. When two headers fit the same field, the
    // later column wins, so "Badge bis" moves the badge from 0 to 2.
    const Case cases[] = {
        {{"Badge", "Date", "Entrée", "Sortie"}, {.codeBarre = 0, .date = 1, .heureArrivee = 2, .heureDepart = 3}, true, true},
        {{"Matricule", "Horodatage", "Sens"}, {.codeBarre = 0, .horodatage = 1, .type = 2}, false, true},
        {{"Badge", "Date", "Type"}, {.codeBarre = 0, .date = 1, .type = 2}, false, true},
        {{"Badge", "Heure"}, {.codeBarre = 0, .horodatage = 1}, false, true},
        {{"Badge", "Nom"}, {.codeBarre = 0}, false, false},
        {{"Code-barres", "DateTime"}, {.codeBarre = 0, .date = 1}, false, false},
        {{"Badge", "Date arrivée", "Sortie pause", "Retour pause", "Sortie"},
         {.codeBarre = 0, .date = 1, .heureDepart = 4, .sortiePause = 2, .retourPause = 3}, false, false},
        {{"Badge", "Jour", "Badge bis"}, {.codeBarre = 2, .date = 1}, false, false},
        {{"Inconnu"}, {.type = std::nullopt}, false, false},
    };
    for (const auto& c : cases) {
        const auto m = PointageImportService::detectColumns(c.headers);
        EXPECT_EQ(m, c.mapping) << c.headers.front() << "/" << c.headers.back();
        // A mapping that is valid without being a summary is an event file, so the two flags
        // together tell the formats apart.
        EXPECT_EQ(m.isSummaryFormat(), c.summary) << c.headers.back();
        EXPECT_EQ(m.isValid(), c.valid) << c.headers.back();
    }
    // Spaces, hyphens and signs such as "°" are removed, not replaced, so "Code-barres" and "Code
    // barres" end up as the same word.
    EXPECT_EQ(PointageImportService::normalize("Heure arrivée"), "heurearrivee");
    EXPECT_EQ(PointageImportService::normalize(" Code-barres "), "codebarres");
    EXPECT_EQ(PointageImportService::normalize("Reçu n°"), "reun");
}

TEST_F(PointageImportReadingTest, AWorkbookGivesItsFirstSheetAsTextWithoutBlankRows) {
    using xlsx::Cell;
    // Covers each kind of cell: the number 42.0 must read "42" with no decimals to match a badge
    // code, a date becomes ISO text, a fraction stays a decimal number and a boolean becomes
    // "true". The empty row and the second sheet must leave no trace.
    const auto path = dir.file("badgeuse.xlsx");
    xlsx::writeFile(path, {{.name = "Pointages",
                            .rows = {{Cell{std::string("Badge")}, Cell{std::string("Date")}, Cell{std::string("Arrivée")},
                                      Cell{std::string("Départ")}},
                                     {Cell{42.0}, Cell{xlsx::DateTime{.year = 2024, .month = 3, .day = 15}},
                                      Cell{0.3368}, Cell{std::string("17:00")}},
                                     {},
                                     {Cell{std::string("007")}, Cell{std::string("15/03/2024")}, Cell{true},
                                      Cell{}}}},
                           {.name = "Autre", .rows = {{Cell{std::string("jamais")}}}}});
    const auto r = import.analyserFichier(path.string());
    ASSERT_TRUE(r.isValid) << r.error.value_or("");
    // The text cell "007" keeps its zeros, which count when badges are matched. The last row has
    // three fields, not four, because its trailing empty cell is dropped.
    EXPECT_EQ(r.rows, (Rows{{"Badge", "Date", "Arrivée", "Départ"},
                            {"42", "2024-03-15", "0.3368", "17:00"},
                            {"007", "15/03/2024", "true"}}));
}

}  // namespace
}  // namespace tavrin::pointage
