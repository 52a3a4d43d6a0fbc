/*
 * Checks printed documents from the outside: the layout tests build blocks, save them to PDF bytes
 * in memory, and judge those bytes through read-back helpers that give page sizes, extracted text
 * and decoded codes. The first test looks at Code 128 symbol values directly, and the last two
 * cover font loading under different rules and logo lookup. The layout tests share one set of
 * bundled faces, while the font test builds its own providers around sources that lack some faces.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "pdf_read_back.h"
#include "platform/pdf/pdf_codes.h"
#include "platform/pdf/pdf_document.h"
#include "platform/pdf/pdf_resources.h"
#include "temp_dir.h"

#include <QImage>
#include <fstream>

namespace tavrin::pdf {
namespace {

using testing::pdfDecodedCodes;
using testing::pdfPageSizes;
using testing::pdfPageText;
using testing::pdfText;
using testing::TempDir;

// The provider is static, so once a load has succeeded every later call gets the cached families
// instead of registering the fonts again.
FontFaces bundledFaces() {
    static FontProvider provider(FontRules{});
    return provider.faces();
}

bool contains(const std::vector<std::string>& v, const std::string& s) {
    return std::find(v.begin(), v.end(), s) != v.end();
}

// The checksum adds the start value and each symbol times its position, modulo 103: for "1234"
// that is (105 + 12 + 2 × 34) % 103 = 185 % 103 = 82.
TEST(PdfCodes, Code128PicksCodeSetsAndItsChecksum) {
    // Start B, "A" = 33, check (104 + 33) % 103 = 34.
    EXPECT_EQ(code128Values("A"), (std::vector<int>{104, 33, 34}));
    // An even run of digits from the start: set C, two digits a symbol.
    EXPECT_EQ(code128Values("1234"), (std::vector<int>{105, 12, 34, (105 + 12 + 2 * 34) % 103}));
    // Letters, then six digits packed in C.
    const auto v = code128Values("VT260001");
    EXPECT_EQ(v[0], 104);
    EXPECT_EQ(v[3], 99);  // switch to C before "260001"
    // Start, two letters, the switch, the pairs 26, 00 and 01, then the checksum: 8 values.
    EXPECT_EQ(v.size(), 1u + 2 + 1 + 3 + 1);
}

TEST(PdfCodes, PrintedCodesDecodeToTheirText) {
    Document doc(bundledFaces());
    const std::vector<std::string> refs{"VT26000001-PC0", "BR-1734567890123", "FAC 2026/7 é"};
    // (zbar guesses a charset for bytes outside ASCII, so only the barcode's
    // replacement is checked for the accented reference.)
    std::vector<BlockPtr> blocks;
    // Each reference takes 55 + 20 + 40 + 20 = 135 points, so the three need 405 of the 560 points
    // between the margins.
    for (const auto& r : refs) {
        blocks.push_back(qrCode(r, 55));
        blocks.push_back(gap(20));
        blocks.push_back(barcode128(r, 170, 40, style(7)));
        blocks.push_back(gap(20));
    }
    doc.addPage(PdfPageFormat{300, 600, 20, 20, 20, 20}, column(std::move(blocks), Align::center, false), true);
    const auto codes = pdfDecodedCodes(doc.save());
    for (const auto& r : {std::string("VT26000001-PC0"), std::string("BR-1734567890123")}) {
        // The prefix names the kind of code, so the QR code and the barcode of one text are told
        // apart.
        EXPECT_TRUE(contains(codes, "QR-Code:" + r)) << r;
        EXPECT_TRUE(contains(codes, "CODE-128:" + r)) << r;
    }
    // The barcode writes '?' for each byte outside ASCII.
    EXPECT_TRUE(contains(codes, "CODE-128:FAC 2026/7 ??")) << ::testing::PrintToString(codes);
}

TEST(PdfDocument, RollPageGrowsToItsContentAndKeepsItsSizeOtherwise) {
    std::vector<BlockPtr> lines;
    // 200 lines of 8-point text need about 1600 points, more than the 1390 between the margins of
    // a 1400-point roll, so the page has to grow.
    for (int i = 1; i <= 200; ++i) lines.push_back(para("Ligne " + std::to_string(i), style(8)));
    Document tall(bundledFaces());
    tall.addPage(PdfPageFormat::ticket(1400), column(lines), true);
    const std::string bytes = tall.save();
    const auto sizes = pdfPageSizes(bytes);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_DOUBLE_EQ(sizes[0].width, 200);
    EXPECT_GT(sizes[0].height, 1400);
    const std::string t = pdfText(bytes);
    // The line break after the 1 keeps "Ligne 10" or "Ligne 100" from passing for the first line.
    EXPECT_NE(t.find("Ligne 1\n"), std::string::npos);
    EXPECT_NE(t.find("Ligne 200"), std::string::npos);

    // The same format with one short line: the format's height is a minimum, so the roll is not
    // shortened to its content.
    Document shortDoc(bundledFaces());
    shortDoc.addPage(PdfPageFormat::ticket(1400), para("Court"), true);
    EXPECT_DOUBLE_EQ(pdfPageSizes(shortDoc.save())[0].height, 1400);
}

TEST(PdfDocument, TextWrapsWithinItsLineLimitAndKeepsNarrowSpaces) {
    Document doc(bundledFaces());
    // The escape takes exactly four hex digits, so the 500 after it stays plain text. U+202F is
    // the narrow no-break space.
    const std::string amount = "12\u202F500 FCFA";
    // Only 200 - 5 - 5 = 190 points are left for text, so at 7 points the long paragraph cannot
    // fit in its three lines and must lose its end.
    doc.addPage(PdfPageFormat{200, 400, 5, 5, 5, 5},
                column({para("un deux trois quatre cinq six sept huit neuf dix onze douze treize quatorze quinze seize "
                             "dix-sept dix-huit dix-neuf vingt vingt-et-un vingt-deux vingt-trois vingt-quatre "
                             "vingt-cinq vingt-six vingt-sept vingt-huit vingt-neuf trente fin",
                             style(7), Align::left, 3),
                        para(amount, style(7))}),
                false);
    const std::string bytes = doc.save();
    const std::string t = pdfText(bytes);
    EXPECT_NE(t.find("12 500 FCFA"), std::string::npos) << t;
    // Looks for U+202F itself, which an ordinary space would not satisfy.
    EXPECT_NE(testing::pdfMappedCharacters(bytes).find("\u202F"), std::string::npos);
    EXPECT_NE(t.find("un deux"), std::string::npos);
    EXPECT_EQ(t.find("trente fin"), std::string::npos) << t;
}

TEST(PdfDocument, TablesFlowOverPagesWithOrWithoutTheirHeadingAndCountPages) {
    // The same table is laid out twice, so the heading on continued pages is checked both for
    // being there and for being absent.
    for (const bool repeat : {false, true}) {
        Table t;
        t.columns = {TableColumn{true, 40}, TableColumn{false, 1}};
        t.headingRows = 1;
        t.repeatHeading = repeat;
        t.headingRule = 0.5;
        t.rows.push_back({para("N°", style(9, true)), para("Désignation", style(9, true))});
        // 120 rows of 10-point text need some 1200 points against about 728 between the A4
        // margins, so the table has to be cut.
        for (int i = 1; i <= 120; ++i) t.rows.push_back({para(std::to_string(i)), para("Article " + std::to_string(i))});
        Document doc(bundledFaces());
        doc.addFlow(PdfPageFormat::a4(), {para("TITRE", style(14, true)), table(t)}, {},
                    [](int page, int count) {
                        return para(std::to_string(page) + "/" + std::to_string(count), style(8), Align::right);
                    });
        const std::string bytes = doc.save();
        const auto sizes = pdfPageSizes(bytes);
        ASSERT_GE(sizes.size(), 2u);
        // The total comes from the saved file rather than a fixed number, so the test still holds
        // when font metrics move the page breaks.
        const std::string count = std::to_string(sizes.size());
        for (std::size_t p = 1; p <= sizes.size(); ++p) {
            const std::string page = pdfPageText(bytes, static_cast<int>(p));
            EXPECT_NE(page.find(std::to_string(p) + "/" + count), std::string::npos) << page;
            // Page 1 carries the heading in both runs; only the pages after it tell the two
            // settings apart.
            if (p > 1) {
                EXPECT_EQ(page.find("Désignation") != std::string::npos, repeat) << p;
            }
        }
        const std::string all = pdfText(bytes);
        EXPECT_NE(all.find("Article 120"), std::string::npos);
        EXPECT_EQ(all.find("Article 121"), std::string::npos);
    }
}

TEST(PdfResources, FontRulesDecideWhatAFailedLoadKeeps) {
    // A source that has only some faces.
    class Partial final : public FontSource {
    public:
        explicit Partial(std::vector<Face> have) : have_(std::move(have)) {}
        std::optional<QByteArray> load(Face f) override {
            // Counted before the lookup, so refused faces count too.
            ++calls;
            if (std::find(have_.begin(), have_.end(), f) == have_.end()) return std::nullopt;
            return BundledFontSource().load(f);
        }
        int calls = 0;

    private:
        std::vector<Face> have_;
    };
    {
        auto src = std::make_shared<Partial>(std::vector<Face>{Face::regular, Face::bold});
        FontProvider allOrNone(FontRules{}, src);
        // Regular and bold load, then italic fails and both are dropped. With regular missing and
        // retry on, the result is not final, so the next call loads afresh.
        EXPECT_TRUE(allOrNone.faces().empty());
        EXPECT_TRUE(allOrNone.faces().empty());
        EXPECT_EQ(allOrNone.loadAttempts(), 2);  // tried again
    }
    {
        auto src = std::make_shared<Partial>(std::vector<Face>{Face::regular, Face::italic});
        // The three flags are, in order, allOrNone, retryAfterFailure and stopAtFirstFailure. With
        // all of them off, the missing bold is skipped, italic still loads, and the incomplete
        // result is kept.
        FontProvider partial(FontRules{{Face::regular, Face::bold, Face::italic}, false, false, false}, src);
        const FontFaces f = partial.faces();
        EXPECT_TRUE(f.regular && !f.bold && f.italic);
        partial.faces();
        EXPECT_EQ(partial.loadAttempts(), 1);  // one attempt only
    }
    {
        auto src = std::make_shared<Partial>(std::vector<Face>{Face::bold});
        // The source does have bold, so an empty result shows that the failure of regular ended
        // the loop.
        FontProvider ordered(FontRules{{Face::regular, Face::bold}, false, true, true}, src);
        EXPECT_TRUE(ordered.faces().empty());
        EXPECT_EQ(src->calls, 1);  // bold not tried after regular failed
    }
    // Without any face a document is still made, in the default font.
    FontProvider none(FontRules{}, std::make_shared<NoFontSource>());
    Document doc(none.faces());
    doc.addPage(PdfPageFormat::ticket(300), para("Sans police"), true);
    EXPECT_NE(pdfText(doc.save()).find("Sans police"), std::string::npos);
}

TEST(PdfResources, LogosAreOnlyRegularImageFilesUnderTheLimit) {
    testing::TempDir dir;
    const auto png = dir.file("logo.png");
    QImage img(10, 6, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(QString::fromStdString(png.string())));
    const auto txt = dir.file("logo.txt");
    { std::ofstream(txt) << "pas une image"; }
    // Its functions are all empty, so loadLogo skips the managed and web lookups and takes each
    // path as a local file, then as a built-in resource.
    const ManagedImages none;
    EXPECT_TRUE(loadLogo(png.string(), LogoRules{}, none));
    EXPECT_FALSE(loadLogo(txt.string(), LogoRules{}, none));
    // This device never reaches an end, so it must be refused by its file type before any read.
    EXPECT_FALSE(loadLogo("/dev/zero", LogoRules{}, none));
    EXPECT_FALSE(loadLogo(dir.path().string(), LogoRules{}, none));
    EXPECT_FALSE(loadLogo((dir.path() / "absent.png").string(), LogoRules{}, none));
    // A web address goes through the image cache only, never to the file system.
    ManagedImages web;
    web.isWebUrl = [](const std::string& s) { return s.rfind("http", 0) == 0; };
    web.resolveUrl = [&](const std::string&, const std::string& category) {
        EXPECT_EQ(category, "logos");
        return std::optional<std::string>(png.string());
    };
    EXPECT_TRUE(loadLogo("https://exemple.test/logo.png", LogoRules{}, web));
    // With no cached file the search ends there: the address is not tried as a local path or a
    // resource.
    web.resolveUrl = [](const std::string&, const std::string&) { return std::optional<std::string>(); };
    EXPECT_FALSE(loadLogo("https://exemple.test/logo.png", LogoRules{}, web));
}

}  // namespace
}  // namespace tavrin::pdf
