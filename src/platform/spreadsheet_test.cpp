/*
 * Exercises the workbook layer from both sides: what the writer produces is read back, and
 * archives assembled by hand feed the reader with cells, styles and damage of the test's choosing.
 * Two builders turn XML parts into a ZIP in memory, and the cases pass those bytes to the reader
 * or to the style repair, then compare whole rows of text. The remaining cases work on files on
 * disk, on forged or damaged archives, and on an injected decoder that fails on demand. Failures
 * are expected as std::runtime_error, and where the reason for the refusal matters the message is
 * checked as well.
 */
#include "platform/spreadsheet.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <limits>
#include <string>

#include "stored_zip.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

using xlsx::Cell;

// A workbook as a spreadsheet application saves it, with cell kinds our own
// writer never produces: built-in and custom date formats, formulas with
// cached results, rich strings. Packed as a stored ZIP by hand so
// that the parts stay readable here.
std::string spreadsheetTestZip(const std::vector<std::pair<std::string, std::string>>& files) {
    return testing::storedZip(files);
}

// A cell's `s` is an index into cellXfs, counted from 0, and the entry found there names the
// number format. D2 has s="2", the third entry, hence numFmtId 164, a custom date format.
// Inserting or moving an `xf` therefore changes the meaning of the cells in row 2. Cells with
// t="s" index the shared strings in the same way: B1 holds 1, the second string, whose two runs
// join into "Prix TTC".
std::string spreadsheetTestForeignWorkbook() {
    const std::string ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    // Serves twice: as the prefix of the relationship types and as the namespace bound to `r:` in
    // the workbook part, so that r:id="rId1" resolves to the worksheet.
    const std::string rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
    // The parts form a chain: the root relationships lead to the workbook, whose own relationships
    // lead to the sheet, the strings and the styles. An Id or a Target changed in one part has to
    // be changed where it is referred to.
    return spreadsheetTestZip({
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
         R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
         R"(<Override PartName="/xl/sharedStrings.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml"/>)"
         R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
         R"(</Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type=")" + rel + R"(/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><workbook )" + ns + R"( xmlns:r=")" + rel + R"(">)"
         R"(<sheets><sheet name="Données" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type=")" + rel + R"(/worksheet" Target="worksheets/sheet1.xml"/>)"
         R"(<Relationship Id="rId2" Type=")" + rel + R"(/sharedStrings" Target="sharedStrings.xml"/>)"
         R"(<Relationship Id="rId3" Type=")" + rel + R"(/styles" Target="styles.xml"/></Relationships>)"},
        {"xl/sharedStrings.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><sst )" + ns + R"( count="2" uniqueCount="2">)"
         R"(<si><t>Téléphone</t></si><si><r><t xml:space="preserve">Prix </t></r><r><rPr><b/></rPr><t>TTC</t></r></si></sst>)"},
        {"xl/styles.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet )" + ns + R"(>)"
         R"(<numFmts count="3"><numFmt numFmtId="164" formatCode="[$-40C]d\ mmmm\ yyyy"/>)"
         R"(<numFmt numFmtId="165" formatCode="0&quot; jours&quot;"/><numFmt numFmtId="166" formatCode="[Red]0.00"/></numFmts>)"
         R"(<fonts count="1"><font><sz val="11"/><name val="Calibri"/></font></fonts>)"
         R"(<fills count="1"><fill><patternFill patternType="none"/></fill></fills>)"
         R"(<borders count="1"><border/></borders>)"
         R"(<cellStyleXfs count="1"><xf numFmtId="0" fontId="0" fillId="0" borderId="0"/></cellStyleXfs>)"
         R"(<cellXfs count="7"><xf numFmtId="0" xfId="0"/><xf numFmtId="14" xfId="0" applyNumberFormat="1"/>)"
         R"(<xf numFmtId="164" xfId="0" applyNumberFormat="1"/><xf numFmtId="20" xfId="0" applyNumberFormat="1"/>)"
         R"(<xf numFmtId="165" xfId="0" applyNumberFormat="1"/><xf numFmtId="166" xfId="0" applyNumberFormat="1"/>)"
         R"(<xf numFmtId="22" xfId="0" applyNumberFormat="1"/></cellXfs></styleSheet>)"},
        {"xl/worksheets/sheet1.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><worksheet )" + ns + R"(><dimension ref="A1:K2"/><sheetData>)"
         R"(<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c>)"
         R"(<c r="C1" t="str"><f>"Né"&amp;" le"</f><v>Né le</v></c><c r="D1" t="b"><v>1</v></c></row>)"
         R"(<row r="2"><c r="A2"><v>690123456</v></c><c r="B2"><f>A2*2</f><v>1380246912</v></c>)"
         R"(<c r="C2" s="1"><v>45366</v></c><c r="D2" s="2"><v>45366.5</v></c><c r="E2" s="3"><v>0.5</v></c>)"
         R"(<c r="F2" s="4"><v>12</v></c><c r="G2" s="5"><v>3.25</v></c>)"
         R"(<c r="H2" t="str"><f>"a"&amp;"b"</f><v>ab</v></c><c r="I2" s="1"><v>1</v></c>)"
         R"(<c r="K2" s="6"><v>45366.75</v></c></row>)"
         R"(</sheetData></worksheet>)"},
    });
}

TEST(SpreadsheetTest, NumberText) {
    struct Case {
        double value;
        const char* text;
    };
    // The large and small powers of ten are values whose shortest form would normally carry an
    // exponent, and must come out in plain digits. Negative zero loses its sign.
    const Case cases[] = {
        {690123456, "690123456"}, {12.5, "12.5"},   {0.1, "0.1"},   {-3, "-3"},
        {-0.0, "0"},              {1e20, "100000000000000000000"},  {1e-7, "0.0000001"},
        {655.957, "655.957"},     {1234567.25, "1234567.25"},
    };
    // The streamed value identifies the failing case, since the loop goes on after a mismatch.
    for (const auto& c : cases) EXPECT_EQ(xlsx::numberText(c.value), c.text) << c.value;
}

TEST(SpreadsheetTest, WrittenCellsReadBackAsText) {
    // The empty row must keep its place, or the row of booleans would move up by one. The two
    // dates of 1900 lie on either side of 29 February 1900, a day that never existed but that the
    // spreadsheet date system counts: 1 January is serial 1 and 1 March is serial 61, so a single
    // fixed offset would put one of them a day off.
    const std::vector<xlsx::SheetToWrite> sheets = {
        {.name = "Clients",
         .rows = {{std::string("Nom"), std::string("Téléphone"), std::string("Solde"), std::string("Né le")},
                  {std::string("  Élodie Ngo "), 690123456.0, -1250.75, xlsx::DateTime{1990, 3, 15}},
                  {std::string("Kévin"), Cell{}, 0.5, xlsx::DateTime{2024, 2, 29, 8, 30, 5, true}},
                  {},
                  {true, false, xlsx::DateTime{1900, 1, 1}, xlsx::DateTime{1900, 3, 1}}},
         .boldFirstRow = true,
         .columnWidths = {20, 0, 12}},
        {.name = "Vide"},
        {.name = "Notes", .rows = {{Cell{}, Cell{}, std::string("C1")}}},
    };
    const auto read = xlsx::readBytes(xlsx::write(sheets));
    // Stops the test here when a sheet is missing, because the lines below index up to read[2].
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0].name, "Clients");
    const std::vector<std::vector<std::string>> rows = {
        {"Nom", "Téléphone", "Solde", "Né le"},
        {"  Élodie Ngo ", "690123456", "-1250.75", "1990-03-15"},
        {"Kévin", "", "0.5", "2024-02-29T08:30:05"},
        {},
        {"true", "false", "1900-01-01", "1900-03-01"},
    };
    // Compares lengths as well as texts: the empty cell beside "Kévin" reads as "", while the
    // empty row has no cells at all. The spaces around "Élodie Ngo" must survive the trip.
    EXPECT_EQ(read[0].rows, rows);
    EXPECT_EQ(read[1].name, "Vide");
    EXPECT_TRUE(read[1].rows.empty());
    // Empty cells before the last used one become "", which keeps "C1" in the third column.
    EXPECT_EQ(read[2].rows, (std::vector<std::vector<std::string>>{{"", "", "C1"}}));
}

TEST(SpreadsheetTest, ForeignCellKindsReadAsText) {
    const auto sheets = xlsx::readBytes(spreadsheetTestForeignWorkbook());
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].name, "Données");
    // Serial 45366 is 2024-03-15. D2 holds 45366.5, but its format shows no time, so the half day
    // is dropped; K2 holds 45366.75 under a format with a time and gives 18:00:00. E2 is 0.5 under
    // a time format, hence a time alone. The letters inside the quoted "jours" and the bracketed
    // [Red] must not turn F2 and G2 into dates. J2 is absent from the XML and fills its gap with
    // "", whereas the first row ends at D although the declared dimension runs to K.
    const std::vector<std::vector<std::string>> rows = {
        {"Téléphone", "Prix TTC", "Né le", "true"},
        {"690123456", "1380246912", "2024-03-15", "2024-03-15", "12:00:00", "12", "3.25", "ab", "1900-01-01", "",
         "2024-03-15T18:00:00"},
    };
    EXPECT_EQ(sheets[0].rows, rows);
}

TEST(SpreadsheetTest, WriteFileReplacesTheTargetAndLeavesNothingElse) {
    testing::TempDir dir;
    const auto path = dir.file("export.xlsx");
    { std::ofstream(path) << "ancien contenu"; }
    // The target already exists with other content, so this goes through replacement and not mere
    // creation.
    xlsx::writeFile(path, {{.name = "Feuille", .rows = {{std::string("ok")}}}});
    EXPECT_EQ(xlsx::read(path).at(0).rows.at(0).at(0), "ok");
    // Counts what is left in the folder: a working file forgotten beside the target would make it
    // 2.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.path())) ++entries;
    EXPECT_EQ(entries, 1u);

    // A refused workbook leaves the previous file as it was.
    EXPECT_THROW(xlsx::writeFile(path, {{.name = "a/b"}}), std::runtime_error);
    // Sheet names that differ only in case count as duplicates.
    EXPECT_THROW(xlsx::writeFile(path, {{.name = "Ventes"}, {.name = "ventes"}}), std::runtime_error);
    // 32 characters, one more than the 31 a sheet name may have.
    EXPECT_THROW(xlsx::writeFile(path, {{.name = std::string(32, 'x')}}), std::runtime_error);
    EXPECT_THROW(xlsx::writeFile(path, {{.name = "Nombres", .rows = {{std::numeric_limits<double>::quiet_NaN()}}}}), std::runtime_error);
    // Still the content of the first successful export, after all the refusals above.
    EXPECT_EQ(xlsx::read(path).at(0).rows.at(0).at(0), "ok");
}

TEST(SpreadsheetTest, ReadingRefusesWhatIsNotAWorkbook) {
    testing::TempDir dir;
    EXPECT_THROW(xlsx::read(dir.file("absent.xlsx")), std::runtime_error);
    { std::ofstream(dir.file("ancien.xls"), std::ios::binary) << "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 pas un zip"; }
    // The file exists and can be opened, so here the refusal comes from its content, unlike the
    // absent file above.
    EXPECT_THROW(xlsx::read(dir.file("ancien.xls")), std::runtime_error);
    EXPECT_THROW(xlsx::readBytes(""), std::runtime_error);
}

TEST(SpreadsheetTest, ADamagedWorkbookFailsThisCallAlone) {
    // Found by fuzzing: entries whose compressed data is damaged. In one long
    // run the workbook reader aborted its process on such input; the read now
    // runs in a child process, so whatever the reader does fails this call.
    const auto path = std::filesystem::path(__FILE__).parent_path() / "testdata" / "damaged_workbook.xlsx";
    // A missing file raises the same exception type, so the test data must be known to exist
    // before a failure can be put down to its damage.
    ASSERT_TRUE(std::filesystem::exists(path));
    try {
        xlsx::read(path);
        FAIL() << "read";
    } catch (const std::runtime_error& e) {
        // Checks just the prefix, which leaves the detail after it free to vary.
        EXPECT_TRUE(std::string_view(e.what()).starts_with("Classeur XLSX illisible : ")) << e.what();
    }
    // The next workbook reads as usual.
    const auto good = xlsx::write({{.name = "Feuille", .rows = {{std::string("ok")}}}});
    EXPECT_EQ(xlsx::readBytes(good).at(0).rows.at(0).at(0), "ok");
}

TEST(SpreadsheetTest, AnEntryClaimingGigabytesIsRefusedBeforeReading) {
    const std::string good = xlsx::write({{.name = "Feuille", .rows = {{std::string("ok")}}}});
    // Proves that the untouched archive reads, so the failures below come from the forged field.
    ASSERT_EQ(xlsx::readBytes(good).at(0).rows.at(0).at(0), "ok");
    // Start of the first central directory record; the offsets in the cases count from this
    // signature.
    const auto central = good.find("PK\x01\x02");
    ASSERT_NE(central, std::string::npos);
    struct Case {
        std::size_t offset;  // in the first central directory entry
        const char* message;
    };
    // The same forged value meets two different checks: a compressed size larger than the archive
    // can hold reads as truncation, an excessive uncompressed size as too much content.
    const Case cases[] = {
        {20, "Classeur XLSX illisible : entrée ZIP tronquée"},        // compressed size
        {24, "Classeur XLSX illisible : contenu trop volumineux"},    // uncompressed size
    };
    for (const auto& c : cases) {
        // A fresh copy for each case, so that one forged size at a time is in play.
        std::string bytes = good;
        // ZIP sizes are little-endian, so these bytes mean 0xE8000000, or 3,892,314,112. The
        // explicit length 4 is needed because the literal starts with a zero byte and would
        // otherwise give an empty string. Replacing four bytes by four leaves the rest of the
        // archive in place.
        bytes.replace(central + c.offset, 4, std::string("\x00\x00\x00\xE8", 4));  // 3.6 GiB
        try {
            xlsx::readBytes(bytes);
            // Records the failure without leaving the test, so the other case still runs.
            ADD_FAILURE() << "read with a forged size at " << c.offset;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

// A workbook of one sheet (7 above 12) with the given style part.
std::string spreadsheetTestWithStyles(const std::string& styles) {
    const std::string ns = R"(xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main")";
    // The cells are plain numbers without a style index, so no shared strings are needed and the
    // expected text does not depend on `styles`. Entries are stored uncompressed, which lets the
    // tests search the archive's bytes for XML directly.
    return testing::storedZip({
        {"[Content_Types].xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
         R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
         R"(<Default Extension="xml" ContentType="application/xml"/>)"
         R"(<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/>)"
         R"(<Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/>)"
         R"(<Override PartName="/xl/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml"/>)"
         R"(</Types>)"},
        {"_rels/.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/></Relationships>)"},
        {"xl/workbook.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><workbook )" + ns +
             R"( xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
             R"(<sheets><sheet name="S" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
        {"xl/_rels/workbook.xml.rels",
         R"(<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
         R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/sheet1.xml"/>)"
         R"(<Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>)"},
        {"xl/styles.xml", styles},
        {"xl/worksheets/sheet1.xml",
         R"(<?xml version="1.0" encoding="UTF-8"?><worksheet )" + ns +
             R"(><sheetData><row r="1"><c r="A1"><v>7</v></c></row>)"
             R"(<row r="2"><c r="A2"><v>12</v></c></row></sheetData></worksheet>)"},
    });
}

TEST(SpreadsheetTest, TheStyleRepairRemovesOnlyRedefinedBuiltInFormats) {
    // Covers the forms a definition can take: self-closing and followed by a line break (14),
    // above the reserved range (170), on its upper bound with a line break inside the tag and a
    // separate closing tag (163), and with an identifier that is not a number (x1), which must
    // stay.
    const std::string styles =
        "<?xml version=\"1.0\"?><styleSheet><numFmts count=\"3\">"
        "<numFmt numFmtId=\"14\" formatCode=\"dd/mm/yyyy\"/>\n"
        "<numFmt numFmtId=\"170\" formatCode=\"0.000\"/>"
        "<numFmt numFmtId=\"163\"\n formatCode=\"0\"></numFmt>"
        "<numFmt numFmtId=\"x1\" formatCode=\"@\"/></numFmts>"
        "<cellXfs count=\"2\"><xf numFmtId=\"0\"/><xf numFmtId=\"14\" applyNumberFormat=\"1\"/></cellXfs></styleSheet>";
    const std::string repaired = xlsx::patchNumFmt(spreadsheetTestWithStyles(styles));
    EXPECT_EQ(repaired.find("<numFmt numFmtId=\"14\""), std::string::npos);
    EXPECT_EQ(repaired.find("<numFmt numFmtId=\"163\""), std::string::npos);
    EXPECT_NE(repaired.find("<numFmt numFmtId=\"170\" formatCode=\"0.000\"/>"), std::string::npos);
    EXPECT_NE(repaired.find("<numFmt numFmtId=\"x1\""), std::string::npos);
    // The enclosing element, its count and the cell styles are left as they were.
    EXPECT_NE(repaired.find("<numFmts count=\"3\">"), std::string::npos);
    // The cell style still points at 14, which now means the built-in format, its redefinition
    // being gone.
    EXPECT_NE(repaired.find("<xf numFmtId=\"14\" applyNumberFormat=\"1\"/>"), std::string::npos);
    // The repaired bytes must also still be an archive the reader accepts, with the cell values
    // intact.
    const auto sheets = xlsx::readBytes(repaired);
    ASSERT_EQ(sheets.size(), 1u);
    EXPECT_EQ(sheets[0].rows, (std::vector<std::vector<std::string>>{{"7"}, {"12"}}));

    // Without a style part the bytes come back as they were; what is no ZIP is refused.
    const std::string sansStyles = testing::storedZip({{"a.txt", "x"}});
    EXPECT_EQ(xlsx::patchNumFmt(sansStyles), sansStyles);
    EXPECT_THROW(xlsx::patchNumFmt("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1 BIFF"), std::runtime_error);
}

TEST(SpreadsheetTest, AWorkbookIsRepairedOnlyAfterAFailureNamingNumFmt) {
    const std::string bytes = spreadsheetTestWithStyles(
        "<styleSheet><numFmts count=\"1\"><numFmt numFmtId=\"14\" formatCode=\"d\"/></numFmts></styleSheet>");
    // Keeps a copy of the bytes from each decoding attempt, so its size tells how many attempts
    // were made and its items what they received.
    std::vector<std::string> vus;
    // Builds a decoder that fails with `erreur` on its first call and reads normally afterwards;
    // with nullptr it never fails by itself. The inner lambda copies `erreur`, as the parameter is
    // gone once the outer one returns, but shares `vus` by reference.
    const auto decodeur = [&](const char* erreur) {
        return [&vus, erreur](std::string_view b) {
            // Recorded before the possible throw, so a failed attempt counts too.
            vus.emplace_back(b);
            if (erreur && vus.size() == 1) throw std::runtime_error(erreur);
            return xlsx::readBytes(b);
        };
    };
    // The reader accepts this workbook unrepaired, which is why the failures below have to be
    // injected. One attempt with the original bytes shows that no repair is made in advance.
    xlsx::readBytesRepairingNumFmt(bytes, decodeur(nullptr));
    ASSERT_EQ(vus.size(), 1u);
    EXPECT_EQ(vus[0], bytes);

    // Must precede each new scenario: the decoder recognises its first call by the size of `vus`,
    // and leftovers would keep it from failing.
    vus.clear();
    const auto sheets = xlsx::readBytesRepairingNumFmt(bytes, decodeur("invalid numFmt id"));
    ASSERT_EQ(vus.size(), 2u);
    EXPECT_EQ(vus[1].find("<numFmt numFmtId=\"14\""), std::string::npos);
    // These rows come from the second attempt, since the first one threw.
    EXPECT_EQ(sheets.at(0).rows.at(1), std::vector<std::string>{"12"});

    vus.clear();
    EXPECT_THROW(xlsx::readBytesRepairingNumFmt(bytes, decodeur("autre chose")), std::runtime_error);
    // A message that does not name numFmt ends after one attempt, with no retry.
    EXPECT_EQ(vus.size(), 1u);
}

}  // namespace
}  // namespace tavrin
