/*
 * Checks how csv turns rows into text and back, mostly against literal bytes. Some tests compare
 * the writer's exact output, others read text into rows, and the round trips feed written text
 * straight back to the reader with the same separator. The file test works in a temporary
 * directory, the rest on strings in memory.
 */
#include "platform/csv.h"

#include <gtest/gtest.h>

#include <string>

#include "temp_dir.h"

namespace tavrin {
namespace {

// A field is quoted when it holds the separator, a double quote or a line break, and an inner
// quote is doubled. The empty last field is written bare, so the first record ends in ";" before
// its CR LF.
TEST(CsvTest, WriterQuotesOnlyWhatNeedsIt) {
    const csv::Rows rows = {{"Nom", "Prix;TTC", "dit \"oui\"", "ligne 1\nligne 2", ""}, {"é"}};
    EXPECT_EQ(csv::write(rows, ';'),
              "Nom;\"Prix;TTC\";\"dit \"\"oui\"\"\";\"ligne 1\nligne 2\";\r\n"
              "é\r\n");
    // A comma needs no quotes when the separator is ";", and the other way round.
    EXPECT_EQ(csv::write({{"a,b", "c;d"}}, ';'), "a,b;\"c;d\"\r\n");
    EXPECT_EQ(csv::write({{"a,b", "c;d"}}, ','), "\"a,b\",c;d\r\n");
}

TEST(CsvTest, RoundTripKeepsEveryField) {
    const csv::Rows rows = {
        {"Référence", "Désignation", "Note"},
        {"A;1", "Crème \"brûlée\"", "première ligne\r\nseconde ligne"},
        {"", " espaces autour ", "\"\""},
        {"seul\nsaut", "", ""},
        {"fin;"},
    };
    // A first field that starts with a byte-order mark keeps it.
    const csv::Rows bom = {{"\xEF\xBB\xBFx", "y"}};
    // The reader drops a byte-order mark that opens the text, so the writer has to shield one that
    // belongs to the first field.
    EXPECT_EQ(csv::read(csv::write(bom, ';'), ';'), bom);
    for (char sep : {';', ',', '\t'}) {
        SCOPED_TRACE(std::string(1, sep));
        EXPECT_EQ(csv::read(csv::write(rows, sep), sep), rows);
    }
}

TEST(CsvTest, TheSeparatorIsTheHeadersOne) {
    // The header decides: separators inside quotes don't count, and a mark and blank lines before
    // it are skipped. One ";" against one "," gives ";", and a header with neither gives ",",
    // whatever the data lines hold.
    const std::pair<const char*, char> cases[] = {
        {"Nom;Remise\nDupont, Jean;2,5\n", ';'}, {"Nom,Remise\nA;B,1\n", ','},
        {"\"Nom;x\",Prix\n", ','},                  {"\xEF\xBB\xBF\n  \r\nNom;Prix,TTC\n", ';'},
        {"Nom\n1,5\n", ','},                        {"", ','},
    };
    for (const auto& [text, separator] : cases) EXPECT_EQ(csv::separatorOf(text), separator) << text;
    // Read with that one alone, a ";" file keeps its commas in their cells.
    const std::string file = "Nom;Remise\nDupont, Jean;2,5\n";
    EXPECT_EQ(csv::read(file, csv::separatorOf(file)), (csv::Rows{{"Nom", "Remise"}, {"Dupont, Jean", "2,5"}}));
}

TEST(CsvTest, ReaderCases) {
    struct Case {
        const char* name;
        std::string text;
        csv::Rows rows;
    };
    // An empty text has no rows, but an empty line between two records is a row with one empty
    // field. A final line break ends the last record without opening another.
    const Case cases[] = {
        {"empty text", "", {}},
        {"no final line break", "a;b\nc;d", {{"a", "b"}, {"c", "d"}}},
        {"final line break", "a;b\r\nc;d\r\n", {{"a", "b"}, {"c", "d"}}},
        {"empty line inside", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"trailing separator", "a;\n", {{"a", ""}}},
        {"byte-order mark", "\xEF\xBB\xBFNom;Prénom\n", {{"Nom", "Prénom"}}},
        {"quoted line breaks", "\"a\nb\";\"c\r\nd\"\n", {{"a\nb", "c\r\nd"}}},
        {"lone CR is data", "a\rb;c", {{"a\rb", "c"}}},
        {"quote inside unquoted field", "pouce 5\";x", {{"pouce 5\"", "x"}}},
        {"text after closing quote", "\"ab\"c;d", {{"abc", "d"}}},
        {"quote left open", "a;\"bc\nd", {{"a", "bc\nd"}}},
        {"quoted empty field", "\"\";x", {{"", "x"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(csv::read(c.text, ';'), c.rows);
    }
}

TEST(CsvTest, LossyDecodingReplacesEachBrokenSequenceOnce) {
    struct Case {
        std::string bytes;
        std::string text;
    };
    const std::string r = "\uFFFD";
    // A sequence cut short counts as one replacement, so E2 82 gives one; ED can't be followed by
    // A0, so ED A0 80 gives three. The literal before "A" is split because a hex escape would take
    // the A as a further digit.
    const Case cases[] = {
        {"Prénom € 😀", "Prénom € 😀"},
        {"caf\xE9", "caf" + r},                     // Latin-1 é
        {"caf\xE9 ok", "caf" + r + " ok"},
        {"\x80x", r + "x"},                          // lone continuation byte
        {"\xC0\x80", r + r},                         // overlong NUL
        {"\xED\xA0\x80", r + r + r},                 // UTF-16 surrogate
        {"\xE2\x82", r},                             // truncated at the end
        {"\xE2\x82" "A", r + "A"},                   // truncated before ASCII
        {"\xF4\x90\x80\x80", r + r + r + r},         // above U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(csv::decodeUtf8Lossy(c.bytes), c.text);
}

TEST(CsvTest, FilesRoundTripAndAFailedWriteLeavesNoFile) {
    testing::TempDir dir;
    EXPECT_THROW(csv::readFileBytes(dir.file("absent.csv")), std::runtime_error);

    const csv::Rows rows = {{"Nom", "Prénom"}, {"Ngo", "Élodie"}};
    const auto path = dir.file("export.csv");
    // The last argument asks for the byte-order mark that the raw bytes show below and read then
    // drops.
    csv::writeFile(path, rows, ';', true);
    const std::string bytes = csv::readFileBytes(path);
    EXPECT_TRUE(bytes.starts_with("\xEF\xBB\xBFNom;Prénom\r\n"));
    EXPECT_EQ(csv::read(bytes, ';'), rows);

    EXPECT_THROW(csv::writeFile(dir.file("absent") / "export.csv", rows, ';', false), std::runtime_error);
    std::size_t entries = 0;
    // The one entry is export.csv: the failed write left neither a partial file nor the missing
    // directory.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(CsvTest, RecordEndsFormulaCellsAndAnOpenQuote) {
    EXPECT_EQ(csv::write({{"a", "b\rc"}, {"d"}}, ';', "\n"), "a;\"b\rc\"\nd\n");
    EXPECT_EQ(csv::write({{"a"}}, ';'), "a\r\n");

    for (const char* f : {"=SOMME(A1)", "+33", "-5", "@x"}) {
        EXPECT_EQ(csv::escapeFormula(f), std::string("'") + f);
        EXPECT_EQ(csv::unescapeFormula(csv::escapeFormula(f)), f);
    }
    // Only the apostrophe the export adds is dropped.
    EXPECT_EQ(csv::escapeFormula("Café"), "Café");
    EXPECT_EQ(csv::unescapeFormula("'Café"), "'Café");
    EXPECT_EQ(csv::unescapeFormula("''=x"), "''=x");

    // Starts as true so that the false below must come from read itself.
    bool ouvert = true;
    EXPECT_EQ(csv::read("a;b\nc;d\n", ';', &ouvert).size(), 2u);
    EXPECT_FALSE(ouvert);
    // The quote opened in the second record swallows the separator and both line breaks, up to the
    // end of the text.
    const auto rows = csv::read("a;b\n\"c;d\ne\n", ';', &ouvert);
    EXPECT_TRUE(ouvert);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1], (csv::Row{"c;d\ne\n"}));
}

}  // namespace
}  // namespace tavrin
