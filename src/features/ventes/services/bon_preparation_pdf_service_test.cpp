/*
 * Renders preparation slips through the shared service and reads the PDF bytes back as text,
 * decoded codes and page sizes, so the checks bear on what a reader of the slip would find. A base
 * order with three lines feeds the tests, which then vary the zone, the notes, the contact or the
 * number of lines.
 */
#include "features/ventes/services/bon_preparation_pdf_service.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "pdf_read_back.h"

namespace tavrin::ventes {
namespace {

// Line breaks become spaces so that a phrase wrapped or split over two lines of the slip still
// matches as one string.
std::string flatSlip(std::string t) {
    std::replace(t.begin(), t.end(), '\n', ' ');
    return t;
}
bool hasS(const std::string& t, const std::string& p) { return t.find(p) != std::string::npos; }

LigneVente ligneSlip(std::string nom, double q) {
    LigneVente l;
    l.articleNom = std::move(nom);
    l.articleCode = "ART1";
    l.quantite = q;
    return l;
}

Commande commande() {
    Commande c;
    c.reference = "CMD-2026-0042";
    c.dateCreation = DateTime::local(2026, 12, 14, 12, 0);
    // The quantities cover a fraction above one, a fraction below one and a whole number; the
    // first name is long enough to be cut, its last word giving way to dots.
    c.lignes = {ligneSlip("Thiéboudienne au poisson frais", 7.5), ligneSlip("Jus de bissap maison 1 L", 0.5),
                ligneSlip("Pain", 2)};
    return c;
}

TEST(BonPreparationPdf, TitlesLinesAndCounts) {
    auto& service = BonPreparationPdfService::instance();
    struct Case {
        const char* name;
        std::optional<std::vector<LigneVente>> lignes;
        std::optional<std::string> zone;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // No list means the whole order, while an empty list is kept as a list of zero articles: the
    // last case expects a total of 0, not the order's 3. A zone name, even an empty one, replaces
    // the general title.
    const std::vector<Case> cases{
        {"commande entière", std::nullopt, std::nullopt,
         {"BON DE PREPARATION", "Thiéboudienne", "au poisson...", "Jus de bissap maison 1 L", "Code: ART1 - Qte: 7,5",
          "Code: ART1 - Qte: 0,5", "Code: ART1 - Qte: 2 ", "TOTAL ARTICLES: 3 article(s)", "Contact: Non renseigne", "Type: surPlace",
          "Commande: CMD-2026-0042", "Prepare par:", "Date: ___/___/______"},
         {"Notes generales", "Tel:", "Livraison:"}},
        {"zone", std::vector<LigneVente>{ligneSlip("Pain", 2)}, std::string("Cuisine chaude"),
         {"CUISINE CHAUDE", "TOTAL ARTICLES: 1 article(s)"}, {"BON DE PREPARATION", "bissap"}},
        {"zone vide", std::vector<LigneVente>{}, std::string(), {"TOTAL ARTICLES: 0 article(s)"}, {"BON DE PREPARATION"}},
    };
    for (const Case& c : cases) {
        const std::string t = flatSlip(testing::pdfText(service.genererBonPreparation(commande(), c.lignes, c.zone)));
        for (const auto& p : c.present) EXPECT_TRUE(hasS(t, p)) << c.name << ": " << p << "\n" << t;
        for (const auto& p : c.absent) EXPECT_FALSE(hasS(t, p)) << c.name << ": " << p;
    }
}

TEST(BonPreparationPdf, NotesContactAndBothCodes) {
    Commande c = commande();
    c.notes = "Sans piment";
    // Empty rather than absent: the heading for delivery notes must not appear, yet the empty
    // phone below still prints its "Tel:" label.
    c.notesLivraison = "";
    c.clientNom = "Moussa";
    c.clientTelephone = "";
    c.clientAdresse = "Rue 10";
    c.dateLivraisonPrevue = DateTime::local(2026, 12, 14, 13, 30);
    const std::string bytes = BonPreparationPdfService::instance().genererBonPreparation(c);
    const std::string t = flatSlip(testing::pdfText(bytes));
    for (const char* p : {"Notes generales Sans piment", "Contact: Moussa", "Tel:", "Livraison: 14/12/2026 13:30",
                          "Adresse: Rue 10"})
        EXPECT_TRUE(hasS(t, p)) << p << "\n" << t;
    EXPECT_FALSE(hasS(t, "Notes livraison"));
    // The codes are decoded from the PDF itself, so a code that is drawn but holds another
    // reference fails here.
    const auto codes = testing::pdfDecodedCodes(bytes);
    EXPECT_NE(std::find(codes.begin(), codes.end(), "QR-Code:CMD-2026-0042"), codes.end());
    EXPECT_NE(std::find(codes.begin(), codes.end(), "CODE-128:CMD-2026-0042"), codes.end());
}

TEST(BonPreparationPdf, ManyLinesMakeALongerSlip) {
    Commande c = commande();
    c.lignes.clear();
    for (int i = 1; i <= 80; ++i) c.lignes.push_back(ligneSlip("Plat " + std::to_string(i), 1));
    const std::string bytes = BonPreparationPdfService::instance().genererBonPreparation(c);
    const auto sizes = testing::pdfPageSizes(bytes);
    // Eighty lines stay on one page that grows in height; a second page would fail the test.
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_GT(sizes[0].height, 1200);
    EXPECT_TRUE(hasS(testing::pdfText(bytes), "Plat 80"));
}

}  // namespace
}  // namespace tavrin::ventes
