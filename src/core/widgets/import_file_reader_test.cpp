/*
 * Checks the import preview at two levels: the CSV cases hand bytes straight to readCsvText, while
 * the extension and workbook cases go through readHeadersAndPreview with files made in a temporary
 * directory. Most results are compared as whole previews, headers and sample rows together, and
 * PrintTo makes a mismatch readable.
 */
#include "core/widgets/import_file_reader.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/spreadsheet.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

using Cells = std::vector<std::string>;

}  // namespace

// GoogleTest finds this by argument-dependent lookup in the type's own namespace, which does not
// see into an unnamed one, so it has to stand between the two unnamed blocks.
void PrintTo(const ImportFilePreviewData& p, std::ostream* os) {
    *os << ::testing::PrintToString(p.headers) << " / " << ::testing::PrintToString(p.sampleRows);
}

namespace {

void importReaderWrite(const std::filesystem::path& path, const std::string& bytes) {
    // Binary mode keeps line endings and raw bytes as given. The stream is a temporary, closed at
    // the end of the statement, so the file is complete before it is read.
    std::ofstream(path, std::ios::binary) << bytes;
}

TEST(ImportFileReaderTest, ReadsTheOneSeparatorItsHeaderUses) {
    // A ";" file keeps its decimal commas and a name with a comma in one
    // cell; a "," file keeps a quoted ";" and a quoted comma.
    struct Case {
        const char* bytes;
        ImportFilePreviewData preview;
    };
    // The separator comes from the header line, and one inside quotes does not decide it:
    // "Nom;x",Prix makes a comma file. A doubled quote inside quotes stands for one quote, and a
    // trailing separator adds an empty last cell, so "a;" has two headers.
    const Case cases[] = {
        {"Nom;Remise;Ville\nDupont, Jean;2,5;Douala\n", {{"Nom", "Remise", "Ville"}, {{"Dupont, Jean", "2,5", "Douala"}}}},
        {"Nom,Remise\n\"Dupont, Jean\",\"12;5\"\n", {{"Nom", "Remise"}, {{"Dupont, Jean", "12;5"}}}},
        {"  a  ; b ;c \n1;2;3\n", {{"a", "b", "c"}, {{"1", "2", "3"}}}},
        {"\"Nom;x\",Prix\nA,1\n", {{"Nom;x", "Prix"}, {{"A", "1"}}}},
        {"\"dit \"\"oui\"\"\";x\n", {{"dit \"oui\"", "x"}, {}}},
        {"a;\n", {{"a", ""}, {}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ImportFileReader::readCsvText(c.bytes), c.preview) << c.bytes;
}

TEST(ImportFileReaderTest, CsvPreviewCases) {
    struct Case {
        const char* name;
        std::string bytes;
        ImportFilePreviewData preview;
    };
    // A hex escape runs on through any hex digit after it, so the character that follows must not
    // be 0-9 or A-F. The header does not count towards the limit: of five data lines, 1 to 3 are
    // kept. The real mark goes first, which brings its Latin-1 reading to the start to be removed
    // in turn.
    const Case cases[] = {
        {"blank lines before and between",
         "\n  \r\nNom;Prix\r\n\r\nA;1\n\t\nB;2\n",
         {{"Nom", "Prix"}, {{"A", "1"}, {"B", "2"}}}},
        {"at most three sample rows", "h\n1\n2\n3\n4\n5\n", {{"h"}, {{"1"}, {"2"}, {"3"}}}},
        {"byte-order mark", "\xEF\xBB\xBFRéférence;Désignation\n", {{"Référence", "Désignation"}, {}}},
        {"byte-order mark then its Latin-1 reading",
         "\xEF\xBB\xBF\xC3\xAF\xC2\xBB\xC2\xBFNom\n", {{"Nom"}, {}}},
        {"Latin-1 reading alone", "\xC3\xAF\xC2\xBB\xC2\xBFNom\n", {{"Nom"}, {}}},
        {"a quoted line break stays in its cell",
         "Nom;Adresse\nA;\"rue 1\nBP 12\";fin\n",
         {{"Nom", "Adresse"}, {{"A", "rue 1\nBP 12", "fin"}}}},
        {"lone CR stays inside the line", "a\rb;c\n", {{"a\rb", "c"}, {}}},
        {"rows shorter and longer than the headers", "a;b\n1\n1;2;3\n", {{"a", "b"}, {{"1"}, {"1", "2", "3"}}}},
        {"only blank lines", "\n \r\n\t\n", {}},
        {"empty file", "", {}},
        {"malformed byte", "Pr\xE9nom\n", {{"Pr\uFFFDnom"}, {}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImportFileReader::readCsvText(c.bytes), c.preview);
    }
}

TEST(ImportFileReaderTest, ChoosesTheReaderByExtension) {
    testing::TempDir dir;
    // The same CSV text under several names: only .csv and .txt read as CSV.
    const std::string csv = "\xEF\xBB\xBFNom;Prénom\nNgo;Élodie\n";
    for (const char* name : {"clients.csv", "CLIENTS.CSV", "liste.Txt"}) {
        importReaderWrite(dir.file(name), csv);
        EXPECT_EQ(ImportFileReader::readHeadersAndPreview(dir.file(name)),
                  (ImportFilePreviewData{{"Nom", "Prénom"}, {{"Ngo", "Élodie"}}}))
            << name;
    }
    importReaderWrite(dir.file("clients.xls"), csv);
    // Any other extension goes to the workbook reader, which throws on CSV text instead of falling
    // back.
    EXPECT_THROW(ImportFileReader::readHeadersAndPreview(dir.file("clients.xls")), std::runtime_error);
    EXPECT_THROW(ImportFileReader::readHeadersAndPreview(dir.file("absent.csv")), std::runtime_error);
    EXPECT_THROW(ImportFileReader::readHeadersAndPreview(dir.file("absent.xlsx")), std::runtime_error);
}

TEST(ImportFileReaderTest, ReadsTheFirstSheetOfAWorkbook) {
    testing::TempDir dir;
    using xlsx::Cell;
    const auto path = dir.file("catalogue.xlsx");
    std::vector<std::vector<Cell>> rows = {
        {std::string(" Désignation "), std::string("Téléphone"), std::string("Prix"), std::string("Créé le")},
    };
    // Five data rows against a limit of three. Numbers and dates are written as typed cells and
    // come back as text: 690123451.0 without a decimal part, the date as year-month-day.
    for (int i = 1; i <= 5; ++i)
        rows.push_back({std::string("Crème n°") + std::to_string(i), 690123450.0 + i, 1500.5,
                        xlsx::DateTime{2024, 1, i}});
    xlsx::writeFile(path, {{.name = "Articles", .rows = rows}, {.name = "Autre", .rows = {{std::string("x")}}}});
    const auto preview = ImportFileReader::readHeadersAndPreview(path);
    EXPECT_EQ(preview.headers, (Cells{"Désignation", "Téléphone", "Prix", "Créé le"}));
    ASSERT_EQ(preview.sampleRows.size(), 3u);
    EXPECT_EQ(preview.sampleRows[0], (Cells{"Crème n°1", "690123451", "1500.5", "2024-01-01"}));
    EXPECT_EQ(preview.sampleRows[2], (Cells{"Crème n°3", "690123453", "1500.5", "2024-01-03"}));

    // A first sheet without rows gives the empty preview, whatever the next sheets hold.
    const auto empty = dir.file("vide.xlsx");
    // readXlsx returns before it calls front() on the rows, which would be undefined on an empty
    // vector.
    xlsx::writeFile(empty, {{.name = "Vide"}, {.name = "Données", .rows = {{std::string("Nom")}}}});
    EXPECT_EQ(ImportFileReader::readHeadersAndPreview(empty), ImportFilePreviewData{});
}

}  // namespace
}  // namespace tavrin
