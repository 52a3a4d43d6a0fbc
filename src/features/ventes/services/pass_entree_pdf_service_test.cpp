/*
 * Checks the passes by reading the produced PDF back as page sizes and text. One test fixes the
 * date line; the other prints the same three passes under several settings, then a long name
 * alone. The settings source is shared by the whole program, so each case sets or clears it before
 * printing and the test clears it at the end of the loop.
 */
#include "features/ventes/services/pass_entree_pdf_service.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/currency/app_constants.h"
#include "features/ventes/services/document_settings.h"
#include "pdf_read_back.h"
#include "scoped_time_zone.h"

namespace tavrin::ventes {
namespace {

// Line ends as spaces: the header and the amount cell wrap in their narrow boxes.
bool hasP(std::string t, const std::string& p) {
    std::replace(t.begin(), t.end(), '\n', ' ');
    return t.find(p) != std::string::npos;
}

TEST(PassEntreePdf, DateLineKeepsTheAbbreviationsFullStop) {
    // Paris is one hour ahead of UTC in early March, which turns 13:07:09 UTC into 14:07:09;
    // fixing the zone makes this hold on any machine.
    testing::ScopedTimeZone tz("Europe/Paris");
    EXPECT_EQ(PassEntreePdfService::dateLine(DateTime::local(2025, 3, 3, 14, 7, 9)), "LUN.. 03/03/2025 À 14:07:09");
    // A Sunday reaches the last entry of the weekday table, and midnight shows that zeros are
    // padded.
    EXPECT_EQ(PassEntreePdfService::dateLine(DateTime::local(2025, 3, 9, 0, 0, 0)), "DIM.. 09/03/2025 À 00:00:00");
    // A value held in UTC shows in local time.
    EXPECT_EQ(PassEntreePdfService::dateLine(DateTime::utc(2025, 3, 3, 13, 7, 9)), "LUN.. 03/03/2025 À 14:07:09");
}

TEST(PassEntreePdf, PassesAreNumberedWithTheirFootersAndSettings) {
    // The amount's format comes from shared constants, so they are reset before the text is
    // compared.
    AppConstants::resetToDefaults();
    Vente v;
    v.reference = "VT26000007-PC0";
    v.createdByName = "Awa";
    v.createdAt = DateTime::local(2026, 12, 14, 20, 0, 0);
    const std::vector<PassEntree> passes{
        {"Concert du samedi soir avec une très longue désignation qui continue encore et encore sur plusieurs lignes", 1,
         5000},
        {"Concert", 1, 5000},
        {"Concert", 2, 10000}};
    // The title has three states: none clears the settings, an empty one must fall back to the
    // built-in title, and a text must replace it.
    struct Case {
        const char* name;
        std::optional<std::string> titre;  // none: no settings loaded
        std::string nb;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    const std::vector<Case> cases{
        {"sans réglages", std::nullopt, "", {"TICKET D'ENTRÉE N°VT26000007-PC0-1/3", "CLIENT DE PASSAGE", "LUN.. 14/12/2026 À 20:00:00"}, {"N.B."}},
        {"titre vide", std::string(), "Non remboursable", {"TICKET D'ENTRÉE N°", "N.B. Non remboursable"}, {}},
        {"réglages neufs", std::string("PASS D'ENTREE"), "", {"PASS D'ENTREE N°VT26000007-PC0-3/3"}, {"N.B."}},
    };
    for (const Case& c : cases) {
        if (c.titre) {
            auto s = parametres::ParametresGeneraux::defaut();
            s.impression.titrePass = *c.titre;
            s.impression.nbPass = c.nb;
            // The lambda holds its own copy of the settings, because s ends with this block while
            // the source is called later, inside genererPass.
            setDocumentSettingsSource([s] { return std::optional(s); });
        } else {
            setDocumentSettingsSource({});
        }
        const std::string bytes = PassEntreePdfService::instance().genererPass(v, passes);
        // A wrong page count stops the test here, before the checks below read pages 1 to 3.
        ASSERT_EQ(testing::pdfPageSizes(bytes).size(), 3u);
        const std::string all = testing::pdfText(bytes);
        for (const auto& p : c.present) EXPECT_TRUE(hasP(all, p)) << c.name << ": " << p << "\n" << all;
        for (const auto& p : c.absent) EXPECT_FALSE(hasP(all, p)) << c.name << ": " << p;
        for (int i = 1; i <= 3; ++i) {
            const std::string page = testing::pdfPageText(bytes, i);
            EXPECT_TRUE(hasP(page, "-" + std::to_string(i) + "/3")) << i;
            EXPECT_TRUE(hasP(page, "(" + std::to_string(i) + ") Awa - Fact.: VT26000007-PC0 - Tavrin")) << i;
        }
        // The third pass has quantity 2 and amount 10000: both are printed as given.
        EXPECT_TRUE(hasP(testing::pdfPageText(bytes, 3), "2 × Concert"));
        EXPECT_TRUE(hasP(testing::pdfPageText(bytes, 3), "10 000"));
    }
    setDocumentSettingsSource({});
    // A long name keeps to four lines in its box.
    const std::string first = testing::pdfPageText(PassEntreePdfService::instance().genererPass(v, {passes[0]}), 1);
    // "lignes" is the last word of the long name, so its absence shows that the text was cut.
    EXPECT_FALSE(hasP(first, "lignes")) << first;
}

}  // namespace
}  // namespace tavrin::ventes
