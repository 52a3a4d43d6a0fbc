/*
 * Generates real statements and reads text, page sizes and images back from the bytes, so the
 * checks hold for what a reader of the PDF would find. Company name and logo come from a
 * process-wide settings source that single tests replace and the fixture clears around each test.
 * Expected amounts are formatted by the same function as the document's and flattened like the
 * extracted text before the two are compared. The static text helpers are also checked directly,
 * without a PDF.
 */
#include "features/clients/services/tiers_payant_echeances_pdf_service.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <string>
#include <vector>

#include "core/currency/app_constants.h"
#include "features/ventes/services/document_settings.h"
#include "pdf_read_back.h"
#include "platform/pdf/pdf_share.h"
#include "scoped_time_zone.h"
#include "temp_dir.h"

namespace tavrin::clients {
namespace {

using testing::pdfImageSizes;
using testing::pdfPageSizes;
using testing::pdfPageText;
using testing::pdfText;

// One line, every kind of blank as a plain space (the thousands separator too).
std::string tepdFlat(std::string t) {
    // The loop ends because the plain space put in does not contain the blank searched for.
    // Turning line breaks into spaces afterwards lets a phrase that wrapped in its cell be found
    // in one piece.
    for (const char* blank : {"\u202f", "\u00a0"})
        for (auto at = t.find(blank); at != std::string::npos; at = t.find(blank)) t.replace(at, std::string(blank).size(), " ");
    std::replace(t.begin(), t.end(), '\n', ' ');
    return t;
}

// Counts matches that do not overlap. The needle must not be empty, as the search would then stay
// at the same place for ever.
int tepdCount(const std::string& hay, const std::string& needle) {
    int n = 0;
    for (auto at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + needle.size())) ++n;
    return n;
}

// Builds sale "v1" with reference "V-1" and articles "Art1", "Art2" and so on. The second line has
// a quantity of 0.5 and the others 3, which covers both ways of writing a quantity. Passing
// nullopt as client makes a sale without one.
ventes::Vente tepdVente(int i, int lignes, std::optional<std::string> client = std::string("Awa Diop")) {
    ventes::Vente v{.id = "v" + std::to_string(i),
                    .reference = "V-" + std::to_string(i),
                    .clientNom = std::move(client),
                    .tiersPayantId = std::string("tp1"),
                    .couvertureTiers = 0.8,
                    .date = DateTime::local(2026, 3, 2, 10)};
    for (int l = 0; l < lignes; ++l)
        v.lignes.push_back(ventes::LigneVente{.articleNom = "Art" + std::to_string(l + 1), .quantite = l == 1 ? 0.5 : 3, .prixUnitaireHT = 1000});
    return v;
}

class TiersPayantEcheancesPdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Currency and settings source are global state; a value left by another test would change
        // the amounts or the band.
        AppConstants::resetToDefaults();
        ventes::setDocumentSettingsSource({});
    }
    void TearDown() override { ventes::setDocumentSettingsSource({}); }
    TiersPayant tp{.id = "tp1", .nom = "Mutuelle Santé Plus", .couvertureDefaut = 1, .typeOrganisme = "Mutuelle"};
    TiersPayantEcheancesPdfService service;
    // The zone is fixed because the statement prints local dates, which would otherwise depend on
    // the machine. Being a member, it is in force before SetUp and for the whole test.
    testing::ScopedTimeZone tz{"Africa/Douala"};
};

// The empty maps and the empty list still have to give heading, totals row and footer. The payer's
// default rate of 1 is written as 100 %, and a count of 0 takes the singular "vente".
TEST_F(TiersPayantEcheancesPdfTest, WithoutSalesOnePageAndAZeroTotal) {
    const std::string pdf = service.generate({}, {}, tp, {});
    ASSERT_EQ(pdfPageSizes(pdf).size(), 1u);
    const std::string t = tepdFlat(pdfText(pdf));
    for (const char* s : {"ÉTAT DES ÉCHÉANCES TIERS PAYANT", "Mutuelle Santé Plus", "Couverture 100 %", "Généré le",
                          "Date", "Référence", "Articles / Services", "Reste dû", "TOTAL — 0 vente", "Page 1 / 1",
                          "État des échéances tiers payant"})
        EXPECT_NE(t.find(s), std::string::npos) << s;
    EXPECT_EQ(t.find("Conv."), std::string::npos) << "no convention number, no part";
}

TEST_F(TiersPayantEcheancesPdfTest, APayerCoveringByRulesStatesWhatItsRulesGive) {
    auto regle = [](std::string id, std::string tiers, double taux, bool actif = true) {
        return RegleCouverture{.id = std::move(id), .tiersPayantId = std::move(tiers), .tauxDefaut = taux, .actif = actif};
    };
    // With a default rate of 0 and cover by article, the band must take its text from the rules.
    // The last check of the loop makes sure that this 0 is not printed as the rate.
    tp.couvertureDefaut = 0;
    tp.niveauCouverture = NiveauCouverture::article;
    struct Cas {
        std::vector<RegleCouverture> regles;
        bool parClient;
        const char* texte;
    };
    // In the first case 0.7 and 70 are the same rate, while the inactive rule and the other
    // payer's rule do not count, so a single 70 % remains. In the second, two rates give a range,
    // and cover by client adds the closing words. In the third there is no rule at all, which is
    // said in words.
    const std::vector<Cas> cas{
        {{regle("r1", "tp1", 0.7), regle("r2", "tp1", 70), regle("r3", "tp1", 0.9, false), regle("r4", "autre", 0.5)},
         false, "Couverture par article, 70 %"},
        {{regle("r1", "tp1", 0.7), regle("r2", "tp1", 0.8)}, true, "Couverture par article, 70 à 80 %, selon le client"},
        {{}, false, "Couverture par article, aucune règle"},
    };
    for (const auto& c : cas) {
        tp.couvertureParClient = c.parClient;
        const std::string t = tepdFlat(pdfText(service.generate({}, {}, tp, {}, c.regles)));
        EXPECT_NE(t.find(c.texte), std::string::npos) << c.texte << "\n" << t;
        EXPECT_EQ(t.find("Couverture 0 %"), std::string::npos) << t;
    }
}

TEST_F(TiersPayantEcheancesPdfTest, RowsArticlesClientsAndTotals) {
    tp.numeroConvention = "CV-77";
    ventes::setDocumentSettingsSource([] {
        parametres::ParametresGeneraux g;
        g.identite.raisonSociale = "Optique Centrale";
        return std::optional(g);
    });
    // The first sale has six lines, two more than are listed, hence "(+2)". The second has neither
    // lines nor client, and both cells fall back to a dash.
    const std::vector<ventes::Vente> ventes{tepdVente(1, 6), tepdVente(2, 0, std::nullopt)};
    // The second sale's payment above its share lowers the total remainder.
    const std::string pdf = service.generate({{"v1", 1000}, {"v2", 3000}}, {{"v1", 5000}, {"v2", 2000}}, tp, ventes);
    const std::string t = tepdFlat(pdfText(pdf));
    for (const char* s : {"Optique Centrale", "Conv. CV-77", "(+2)", "TOTAL — 2 ventes",
                          "Optique Centrale — État des échéances tiers payant", "02/03/26"})
        EXPECT_NE(t.find(s), std::string::npos) << s << "\n" << t;
    // The hyphen between blanks is not the long dash of the totals row and the footer, so those
    // cannot satisfy this check.
    EXPECT_NE(t.find(" - "), std::string::npos) << "no client, no lines: dashes";
    // The first row is 5 000 - 1 000. The second row stays at 0, although its payment of 3 000 is
    // 1 000 above its share of 2 000.
    EXPECT_NE(t.find(tepdFlat(AppConstants::formatCurrency(4000))), std::string::npos) << "the first row's remainder\n" << t;
    EXPECT_NE(t.find(tepdFlat(AppConstants::formatCurrency(3000))), std::string::npos) << "total remainder 7 000 - 4 000";
    EXPECT_EQ(TiersPayantEcheancesPdfService::articlesText(tepdVente(1, 6)), "Art1 x3, Art2 x0.5, Art3 x3, Art4 x3 (+2)");
    EXPECT_EQ(TiersPayantEcheancesPdfService::articlesText(tepdVente(3, 1)), "Art1 x3");
}

// Checks page by page what must repeat, the band and the numbered footer, and over all pages what
// must not, the heading row and the sales. The number of pages is left open beyond two, as it
// depends on the row heights.
TEST_F(TiersPayantEcheancesPdfTest, EightySalesFlowOverPagesWithBandAndFooterOnEach) {
    std::vector<ventes::Vente> ventes;
    std::map<std::string, double> parts;
    for (int i = 0; i < 80; ++i) {
        ventes.push_back(tepdVente(i, 2));
        parts[ventes.back().id] = 100;
    }
    const std::string pdf = service.generate({}, parts, tp, ventes);
    const auto pages = pdfPageSizes(pdf);
    ASSERT_GE(pages.size(), 2u);
    const int n = static_cast<int>(pages.size());
    int entetes = 0;
    for (int p = 1; p <= n; ++p) {
        const std::string t = tepdFlat(pdfPageText(pdf, p));
        EXPECT_NE(t.find("ÉTAT DES ÉCHÉANCES TIERS PAYANT"), std::string::npos) << "band on page " << p;
        EXPECT_NE(t.find("Page " + std::to_string(p) + " / " + std::to_string(n)), std::string::npos);
        entetes += tepdCount(t, "Articles / Services");
        EXPECT_NEAR(pages[static_cast<std::size_t>(p - 1)].width, 595.28, 0.5);
    }
    EXPECT_EQ(entetes, 1) << "the heading row once, at the start";
    const std::string all = tepdFlat(pdfText(pdf));
    // "V-" stands only in the references, so 80 matches mean that no sale is lost or printed twice
    // at a page break.
    EXPECT_EQ(tepdCount(all, "V-"), 80) << "every row once, none split";
    EXPECT_NE(all.find("TOTAL — 80 ventes"), std::string::npos);
}

TEST_F(TiersPayantEcheancesPdfTest, TheLogoOfThePrintSettingsAndTheShareName) {
    testing::TempDir dir;
    const std::string logo = dir.file("logo.png").string();
    QImage img(64, 64, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(QString::fromStdString(logo)));
    ventes::setDocumentSettingsSource([logo] {
        parametres::ParametresGeneraux g;
        // Only the print settings carry a path here; the identity's is empty, which is what makes
        // generate turn to this one. The single image found in the document is the logo.
        g.impression.logoPath = logo;
        return std::optional(g);
    });
    EXPECT_EQ(pdfImageSizes(service.generate({}, {}, tp, {})).size(), 1u);
    ventes::setDocumentSettingsSource([dir = dir.path().string()] {
        parametres::ParametresGeneraux g;
        // This time the identity names a file that does not exist. The statement must still be
        // produced, without an image.
        g.identite.logoPath = dir + "/absent.png";
        return std::optional(g);
    });
    EXPECT_TRUE(pdfImageSizes(service.generate({}, {}, tp, {})).empty()) << "a logo that does not load leaves none";

    // The accent stays, the capitals go and the blanks become underscores. The next check does the
    // same for both kinds of path separator.
    EXPECT_EQ(TiersPayantEcheancesPdfService::shareFileName("Mutuelle Santé Plus", DateTime::local(2026, 3, 9, 12)),
              "echeances_mutuelle_santé_plus_20260309.pdf");
    EXPECT_EQ(TiersPayantEcheancesPdfService::shareFileName("A/B\\C", DateTime::local(2026, 3, 9, 12)), "echeances_a_b_c_20260309.pdf");
}

}  // namespace
}  // namespace tavrin::clients
