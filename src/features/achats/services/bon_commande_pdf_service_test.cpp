// The purchase order read back as a supplier's viewer would.
#include <gtest/gtest.h>

#include <filesystem>

#include "core/currency/app_constants.h"
#include "features/achats/services/bon_commande_pdf_service.h"
#include "features/ventes/services/document_settings.h"
#include "pdf_read_back.h"
#include "platform/csv.h"

namespace tavrin::achats {
namespace {

using expression_besoin::BonCommandeInfo;
using expression_besoin::ExpressionBesoin;
using expression_besoin::LigneExpressionBesoin;
using testing::pdfPageSizes;
using testing::pdfPageText;
using testing::pdfText;

bool bcpContient(const std::string& t, const std::string& m) { return t.find(m) != std::string::npos; }

// One page's text with its layout runs of blanks as one.
std::string bcpPage(const std::string& pdf, int page) {
    // Drops a blank that follows another, so "a   b" becomes "a b" while line breaks stay. Row
    // texts can then be searched for without knowing how the columns were padded.
    std::string out;
    for (const char c : pdfPageText(pdf, page))
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    return out;
}

class BonCommandePdfTest : public ::testing::Test {
protected:
    // The currency format and the settings source are shared by the whole process, so both are set
    // before each test. The callback reads settings when a document is built, which lets a test
    // fill them in after this point.
    void SetUp() override {
        AppConstants::resetToDefaults();
        ventes::setDocumentSettingsSource([this] { return settings; });
    }
    void TearDown() override {
        AppConstants::resetToDefaults();
        // The callback holds a pointer to this fixture, so it must be removed before the fixture
        // is destroyed.
        ventes::setDocumentSettingsSource({});
    }
    // The amounts are 3 × 15 000 = 45 000 and 2.5 × 1 000 = 2 500. "Sel" has no price, so the
    // total is 47 500. No supplier is set.
    static ExpressionBesoin expression() {
        ExpressionBesoin e;
        e.numero = "EB-20260105-001";
        e.lignes = {LigneExpressionBesoin{.articleNom = "Riz parfumé", .unite = "sac", .quantite = 3, .prixUnitaire = 15000},
                    LigneExpressionBesoin{.articleNom = "Farine", .unite = "kg", .quantite = 2.5, .prixUnitaire = 1000},
                    LigneExpressionBesoin{.articleNom = "Sel", .unite = "paquet", .quantite = 4}};
        return e;
    }
    // Empty unless a test fills it, which makes the letterhead use its default name.
    std::optional<parametres::ParametresGeneraux> settings;
    BonCommandePdfService service;
};

TEST_F(BonCommandePdfTest, FromARequisitionWithoutSupplierOrDeliveryDate) {
    const std::string pdf =
        service.genererBonCommandePdf(DateTime::local(2026, 1, 5, 10), std::nullopt, expression(), "BC-20260105-0001");
    const std::string t = pdfText(pdf);
    for (const char* attendu :
         {"TAVRIN ERP", "BON DE COMMANDE", "N° BC-20260105-0001", "Date: 05/01/2026", "FOURNISSEUR", "Non spécifié",
          "N° Désignation Qté Prix Unit. Montant", "1 Riz parfumé 3 sac 15 000 FCFA 45 000 FCFA",
          // The quantity printed is the one the amount is for.
          "2 Farine 2,5 kg 1 000 FCFA 2 500 FCFA",
          // Unpriced: "-" and 0, adding nothing.
          "3 Sel 4 paquet - 0 FCFA", "Total 47 500 FCFA", "INFORMATIONS DE LIVRAISON", "À convenir avec le fournisseur",
          "Le Demandeur", "Le Responsable Achats", "Date et Signature",
          "Document généré automatiquement par TAVRIN ERP Page 1/1"})
        EXPECT_TRUE(bcpContient(t, attendu)) << attendu << "\n" << t;
    // No company e-mail set, and the supplier has none.
    EXPECT_FALSE(bcpContient(t, "Email:")) << t;
    const auto pages = pdfPageSizes(pdf);
    // Stops the test here if the count is wrong, since the checks below read pages[0].
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].width, 595.28, 0.5);
    EXPECT_NEAR(pages[0].height, 841.89, 0.5);
}

TEST_F(BonCommandePdfTest, FromOneOrderWithTheCompanyIdentity) {
    settings = parametres::ParametresGeneraux{};
    settings->identite.raisonSociale = "Société Awa";
    settings->identite.email = "achats@awa.example";
    // A single line of 3 × 15 000 gives the total of 45 000. The delivery time of 14:30 is there
    // to show that only the day is printed.
    BonCommandeInfo bc{.numero = "BC-20260105-0002",
                       .fournisseurNom = "Dupont & Fils",
                       .fournisseurEmail = "dupont@example.com",
                       .dateCommande = DateTime::local(2026, 1, 5, 11),
                       .dateReceptionPrevue = DateTime::local(2026, 1, 12, 14, 30),
                       .lignes = {expression().lignes[0]}};
    const std::string t = pdfText(service.genererBonCommandePdfFromInfo(bc));
    for (const char* attendu : {"Société Awa", "Email: achats@awa.example", "Dupont & Fils", "Email: dupont@example.com",
                                "Date de livraison souhaitée: 12/01/2026", "Total 45 000 FCFA"})
        EXPECT_TRUE(bcpContient(t, attendu)) << attendu << "\n" << t;
    // The footer prints the product name whatever the company is called, but page numbering
    // follows it there. The line break in the search text limits the check to the name standing at
    // the end of a line, as in the letterhead.
    EXPECT_FALSE(bcpContient(t, "TAVRIN ERP\n")) << t;

    // An order without lines still gives a complete document, with the table heading and a zero
    // total.
    bc.lignes.clear();
    const std::string vide = pdfText(service.genererBonCommandePdfFromInfo(bc));
    EXPECT_TRUE(bcpContient(vide, "N° Désignation Qté Prix Unit. Montant")) << vide;
    EXPECT_TRUE(bcpContient(vide, "Total 0 FCFA")) << vide;
}

TEST_F(BonCommandePdfTest, ALongOrderRunsOnWithHeaderAndFooterOnEveryPage) {
    BonCommandeInfo bc{.numero = "BC-20260105-0003", .fournisseurNom = "Grossiste"};
    for (int i = 1; i <= 20; ++i)
        bc.lignes.push_back({.articleNom = "Article " + std::to_string(i), .unite = "u", .quantite = 1, .prixUnitaire = 10});
    const std::string pdf = service.genererBonCommandePdfFromInfo(bc);
    // Twenty rows are enough to spill on to a second page, and the page-by-page checks below count
    // on exactly two.
    ASSERT_EQ(pdfPageSizes(pdf).size(), 2u);
    for (int page : {1, 2}) {
        const std::string t = bcpPage(pdf, page);
        EXPECT_TRUE(bcpContient(t, "BON DE COMMANDE")) << page;
        EXPECT_TRUE(bcpContient(t, "Page " + std::to_string(page) + "/2")) << t;
    }
    // A row is never cut: each article is whole on one page or the other.
    const std::string un = bcpPage(pdf, 1), deux = bcpPage(pdf, 2);
    for (int i = 1; i <= 20; ++i) {
        // The closing " 1" is the quantity. Without it "1 Article 1" would also be found inside
        // "11 Article 11", and the first row could seem to be on both pages.
        const std::string ligne = std::to_string(i) + " Article " + std::to_string(i) + " 1";
        // The two results differ only when exactly one page holds the row, so a lost row fails
        // here just as a repeated one does.
        EXPECT_NE(bcpContient(un, ligne), bcpContient(deux, ligne)) << ligne;
    }
}

TEST_F(BonCommandePdfTest, SavedUnderAPrivateFolderAndGoneWithIt) {
    EXPECT_EQ(BonCommandePdfService::nomFichier("BC-20260105-0001/7"), "BC_BC-20260105-0001-7.pdf");
    // The dots are kept, "/" gives one dash, "é" two for its two bytes and the space one: four
    // dashes before the "x".
    EXPECT_EQ(BonCommandePdfService::nomFichier("../é x"), "BC_..----x.pdf");
    // Declared outside the block so the path can still be checked once the file object is gone.
    std::filesystem::path chemin;
    {
        const auto f = service.genererEtSauvegarderBonCommande(DateTime::local(2026, 1, 5), std::nullopt, expression(),
                                                               "BC/1");
        chemin = f.chemin();
        EXPECT_EQ(chemin.filename(), "BC_BC-1.pdf");
        const auto droits = std::filesystem::status(chemin.parent_path()).permissions();
        // Masking with perms::all leaves the read, write and execute bits and the special bits;
        // only the owner's three may be set, so group and others have no access.
        EXPECT_EQ(droits & std::filesystem::perms::all, std::filesystem::perms::owner_all);
        // The document keeps the number as given, with its "/"; only the file name is altered.
        EXPECT_TRUE(bcpContient(pdfText(csv::readFileBytes(chemin)), "N° BC/1"));
    }
    // Checks the folder and not just the file, so an empty folder left behind would fail too.
    EXPECT_FALSE(std::filesystem::exists(chemin.parent_path()));
}

}  // namespace
}  // namespace tavrin::achats
