/*
 * Generates invoice PDFs and reads them back: the text, page sizes and image sizes found in the
 * bytes are compared with what the invoice and the seller's identity call for. Most tests start
 * from the sample built by facture and ligne, change the fields under test, and search the
 * extracted text, flattened by aplati where a phrase may span several layout lines. The currency
 * state and the settings source outlive a single PDF, so the fixture puts them back around each
 * test; a test that needs a named seller calls identite first.
 */
#include "features/facturation/services/pdf_service.h"

#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>

#include "core/currency/app_constants.h"
#include "features/ventes/services/document_settings.h"
#include "pdf_read_back.h"
#include "temp_dir.h"

namespace tavrin::facturation {
namespace pdf_service_test {

using tavrin::testing::pdfPageSizes;
using tavrin::testing::pdfPageText;
using tavrin::testing::pdfText;

bool contient(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One space for every run of spaces and line ends: a text may wrap or sit
// across two lines of the layout.
std::string aplati(const std::string& t) {
    std::string out;
    for (const char c : t) {
        const bool blanc = c == ' ' || c == '\n';
        // Drops a blank at the very start or after one already kept: "  a \n b" becomes "a b". A
        // run at the end still leaves one space. Only spaces and line feeds count, so a tab passes
        // through, and the bytes of accented letters are never mistaken for blanks.
        if (blanc && (out.empty() || out.back() == ' ')) continue;
        out += blanc ? ' ' : c;
    }
    return out;
}

// A validated invoice with fixed dates, so the printed 05/03/2026 and 04/04/2026 do not depend on
// the day of the run. No payment, discount, type or origin is set: a test that relies on one sets
// it on the returned copy.
Facture facture(std::vector<LigneFacture> lignes) {
    return Facture{.id = "f1",
                   .numero = "FAC-2026-00042",
                   .clientId = "cli_1",
                   .clientNom = "Clinique du Littoral",
                   .clientAdresse = clients::Adresse{.adresse = "12 rue Joss, Douala"},
                   .clientEmail = "compta@littoral.cm",
                   .clientTelephone = "+237 677 00 11 22",
                   .dateFacture = DateTime::local(2026, 3, 5, 10, 0),
                   .dateEcheance = DateTime::local(2026, 4, 4, 10, 0),
                   .lignes = std::move(lignes),
                   .statut = StatutFacture::validee};
}

LigneFacture ligne(std::string description, double q, double prix, std::string code = {}) {
    // The order matters: description is read for the id before it is moved into its own field.
    // Values inside braces are evaluated from left to right, so the id never sees a moved-from
    // string.
    return LigneFacture{.id = "l-" + description, .code = std::move(code), .description = std::move(description),
                        .quantite = q, .prixUnitaireHT = prix, .tauxTva = 19.25};
}

// A sale invoice carrying the payer marker the invoicing service writes.
Facture factureTiersPayant(std::string nom) {
    // One line of 2 000 at 19.25 % makes 2 385 with tax, the figure expected as the client's net.
    // It deliberately differs from the marker's 8000 and 10000, so the test can tell which source
    // each printed amount comes from.
    Facture f = facture({ligne("Consultation", 1, 2000)});
    // Without this origin the marker is not read at all, and the notes print as ordinary text.
    f.origine = OrigineFacture::vente;
    f.notes = "TIERS_PAYANT|" + nom + "|80|8000|10000|TKT26000001-PC0-TP";
    return f;
}

class PdfServiceTest : public ::testing::Test {
protected:
    // Amounts are written from the process-wide currency state, so the expected "FCFA" texts hold
    // only from its defaults.
    void SetUp() override { AppConstants::resetToDefaults(); }
    void TearDown() override {
        AppConstants::resetToDefaults();
        // An empty source takes away the identity a test installed; otherwise the next test would
        // print that seller.
        ventes::setDocumentSettingsSource({});
    }
    static std::string texte(const Facture& f) { return pdfText(PdfService().generateInvoicePdf(f)); }
    static void identite(parametres::IdentiteEntreprise id) {
        parametres::ParametresGeneraux g;
        g.identite = std::move(id);
        // The lambda holds its own copy of the settings, because the source is called later, when
        // this function's local is gone.
        ventes::setDocumentSettingsSource([g] { return std::optional(g); });
    }
};

// The details of a sample seller no real company has.
const char* const kVendeurFictif[] = {"TAVRIN", "Tavrin", "BP 1234", "tavrin-erp.com", "+237 6 99 00 00 00",
                                      "XXXX", "Virement bancaire", "Solutions de gestion"};

TEST_F(PdfServiceTest, TheSellerIsTheCompanyIdentityWithOnlyTheFieldsItHolds) {
    // Each case lists what must and must not appear. The absent texts include separators: with
    // only a name, "Pharmacie du Port -" must not be found, which shows that the closing line
    // drops the dash along with the missing email and site.
    struct Cas {
        const char* nom;
        parametres::IdentiteEntreprise id;
        std::vector<std::string> presents;
        std::vector<std::string> absents;
    };
    const Cas cas[] = {
        {"complète",
         {.raisonSociale = "Pharmacie du Port", .adresse = "Rue 1.234, Bonanjo", .telephone = "+237 699 11 22 33",
          .email = "contact@pharmaport.cm", .siteWeb = "pharmaport.cm", .siretRccm = "RC/DLA/B/123",
          .numeroTVA = "M012345678"},
         {"Pharmacie du Port FACTURE", "Rue 1.234, Bonanjo", "Email: contact@pharmaport.cm", "Tél: +237 699 11 22 33",
          "SIRET / RCCM: RC/DLA/B/123", "N° TVA: M012345678",
          "• Payable à réception ou selon les conditions convenues • Mobile Money : +237 699 11 22 33",
          "Merci pour votre confiance ! - Pharmacie du Port - contact@pharmaport.cm - pharmaport.cm"},
         {}},
        {"le nom seul",
         {.raisonSociale = "Pharmacie du Port"},
         {"Pharmacie du Port FACTURE", "Merci pour votre confiance ! - Pharmacie du Port"},
         {"Email:", "Tél:", "SIRET", "N° TVA", "Mobile Money", "Pharmacie du Port -"}},
        {"vide", {}, {"Merci pour votre confiance !"}, {"Email:", "Tél:", "Mobile Money", "confiance ! -"}},
    };
    for (const Cas& c : cas) {
        identite(c.id);
        // Flattened because the expected texts join pieces the layout sets apart, such as the name
        // and the title, or the two payment lines.
        const std::string t = aplati(texte(facture({ligne("Conseil", 1, 1000)})));
        for (const std::string& part : c.presents) EXPECT_TRUE(contient(t, part)) << c.nom << ": " << part << "\n" << t;
        for (const std::string& part : c.absents) EXPECT_FALSE(contient(t, part)) << c.nom << ": " << part;
        for (const char* part : kVendeurFictif) EXPECT_FALSE(contient(t, part)) << c.nom << ": " << part;
    }
    // Without loaded settings the seller is as empty as an empty identity.
    ventes::setDocumentSettingsSource({});
    // Also shows that an invoice with no line at all still produces a document.
    const std::string t = texte(facture({}));
    for (const char* part : kVendeurFictif) EXPECT_FALSE(contient(t, part)) << part;
}

TEST_F(PdfServiceTest, OnePageInvoiceCarriesPanelsLinesTotalsAndFooterOnA4) {
    Facture f = facture({ligne("Conseil", 2, 1500, "SRV-01"), ligne("Déplacement", 2.5, 1000)});
    // The discount type is left at its default, under which 10 means 10 %; the next test sets
    // "montant" to have the figure read as an amount.
    f.remiseGlobale = 10;
    f.notes = "Livraison sous 48 h";
    const std::string pdf = PdfService().generateInvoicePdf(f);
    const auto pages = pdfPageSizes(pdf);
    // Asserted because pages[0] is read just after. A4 is 210 × 297 mm, or about 595.3 × 841.9
    // points at 72 to the inch, hence the tolerance of 1.
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].width, 595, 1);
    EXPECT_NEAR(pages[0].height, 842, 1);

    const std::string t = pdfText(pdf);
    for (const char* part :
         {"FACTURE", "FAC-2026-00042", "VENDEUR", "FACTURÉ À", "Clinique du Littoral", "12 rue Joss, Douala",
          "compta@littoral.cm", "+237 677 00 11 22", "05/03/2026", "04/04/2026", "VALIDEE", "DESCRIPTION", "QTÉ",
          "PRIX U. HT", "TOTAL HT", "Réf: SRV-01", "2,0 unité", "2,5 unité", "19,25 %", "Remise (10%)", "TOTAL TTC",
          "Reste à payer", "INFORMATIONS DE PAIEMENT", "• Payable à réception ou selon les conditions convenues",
          "NOTES", "Livraison sous 48 h", "Merci pour votre confiance !"})
        EXPECT_TRUE(contient(t, part)) << part << "\n" << t;
    // 2 × 1 500 + 2.5 × 1 000 = 5 500, less 10 %: 4 950 + 19.25 % = 5 902.875.
    EXPECT_TRUE(contient(t, "Sous-total HT 5 500 FCFA")) << t;
    EXPECT_TRUE(contient(t, "-550 FCFA")) << t;
    // The total of 5 902.875 is rounded to the franc only when it is written.
    EXPECT_TRUE(contient(t, "TOTAL TTC 5 903 FCFA")) << t;
    // Every text is in the bundled face: no glyph falls back to a box.
    EXPECT_FALSE(contient(t, "\xEF\xBF\xBD"));
}

TEST_F(PdfServiceTest, DiscountLabelAndRemainingBoxFollowTheAmounts) {
    Facture montant = facture({ligne("Conseil", 1, 10000)});
    montant.remiseGlobale = 1000;
    // As an amount, 1000 takes 1 000 off the 10 000 and the label carries no percentage in
    // brackets.
    montant.remiseGlobaleType = "montant";
    const std::string t = texte(montant);
    EXPECT_TRUE(contient(t, "Remise -1 000 FCFA")) << t;
    EXPECT_FALSE(contient(t, "Remise (")) << t;

    // Paid to the last franc, overpaid, a franc left, or a centime left (a
    // previous release's payment in hundredths: no franc anyone can pay).
    struct Cas {
        double regle;
        bool reste;
    };
    // For 999.99 the 0.01 left is far above the 1e-9 the PDF code compares with, so the box stays
    // away only because montantRestant() itself already counts such a remainder as nothing.
    // Changing that method's rounding shows up here.
    for (const Cas c : {Cas{1000, false}, Cas{1200, false}, Cas{999, true}, Cas{999.99, false}, Cas{400, true}}) {
        Facture f = facture({ligne("Conseil", 1, 1000)});
        // Without VAT the total is exactly 1 000, so what is left can be read straight from each
        // case: 999 paid leaves 1.
        f.lignes[0].tauxTva = 0;
        f.montantRegle = c.regle;
        EXPECT_EQ(contient(texte(f), "Reste à payer"), c.reste) << c.regle;
    }
}

TEST_F(PdfServiceTest, SaleInvoiceMarkerPrintsThePayerBlockInPlaceOfTheTotal) {
    const std::string t = aplati(texte(factureTiersPayant("CNPS")));
    for (const char* part : {"TOTAL BRUT 10 000 FCFA", "TIERS PAYANT — CNPS", "Prise en charge (80%)", "- 8 000 FCFA",
                             "NET CLIENT", "Votre part à régler", "2 385 FCFA", "TIERS_PAYANT|CNPS|80|8000|10000"})
        EXPECT_TRUE(contient(t, part)) << part << "\n" << t;
    EXPECT_FALSE(contient(t, "TOTAL TTC")) << t;
    // No payment was set on this invoice, so the box is missing because of the payer's form, not
    // because nothing is owed.
    EXPECT_FALSE(contient(t, "Reste à payer")) << t;

    // No name: the title stands alone; a field that is not a number counts as 0.
    Facture sansNom = factureTiersPayant("");
    sansNom.notes = "TIERS_PAYANT||quatre-vingts|8000|10000|TKT-TP";
    const std::string t2 = aplati(texte(sansNom));
    // In the flattened text the title is followed at once by the next row, which proves that no
    // name stands between them; the unreadable rate prints as 0%.
    EXPECT_TRUE(contient(t2, "TIERS PAYANT Prise en charge (0%)")) << t2;
    EXPECT_FALSE(contient(t2, "—")) << t2;

    // The same text typed into a manual invoice is only its notes.
    Facture manuelle = factureTiersPayant("CNPS");
    // Only the origin changes from the first invoice of this test, so the return to the ordinary
    // total comes from it alone.
    manuelle.origine = OrigineFacture::manuelle;
    const std::string t3 = aplati(texte(manuelle));
    EXPECT_TRUE(contient(t3, "TOTAL TTC 2 385 FCFA")) << t3;
    EXPECT_TRUE(contient(t3, "NOTES TIERS_PAYANT|CNPS|80|8000|10000")) << t3;
    EXPECT_FALSE(contient(t3, "TOTAL BRUT")) << t3;
    EXPECT_FALSE(contient(t3, "NET CLIENT")) << t3;
}

// A sale's invoice line keeps what the client paid for it, VAT within: its
// printed amount before tax is that figure less its VAT, as the screen and
// the totals read it, not the price times the quantity.
TEST_F(PdfServiceTest, ASaleInvoicesLinePrintsItsAmountBeforeTaxNotThePricePaid) {
    LigneFacture l = ligne("Lait", 1, 3975);
    // The price paid equals the unit price here, so a PDF printing price times quantity would show
    // 3 975 where 3 333 is expected.
    l.montantTTCVente = 3975;
    Facture f = facture({l});
    f.origine = OrigineFacture::vente;
    // 3 975 × 19,25 / 119,25 = 641,67: 642 of VAT, 3 333 before tax.
    ASSERT_DOUBLE_EQ(l.montantHT(), 3333);
    const std::string t = aplati(texte(f));
    // Searching for the rate and the amount together pins the invoice line: 3 333 alone could also
    // be matched in the totals.
    EXPECT_TRUE(contient(t, "19,25 % 3 333 FCFA")) << t;
}

TEST_F(PdfServiceTest, TitleAndStatusBadgeFollowTheInvoice) {
    struct Cas {
        TypeFacture type;
        StatutFacture statut;
        const char* titre;
        const char* badge;
    };
    // The accented cases check the capitals too: the é of "Payée" takes two bytes in UTF-8, and a
    // conversion limited to plain ASCII letters would leave it small and miss "PAYÉE".
    for (const Cas c : {Cas{TypeFacture::proforma, StatutFacture::brouillon, "PROFORMA", "BROUILLON"},
                        Cas{TypeFacture::acompte, StatutFacture::payee, "ACOMPTE", "PAYÉE"},
                        Cas{TypeFacture::facture, StatutFacture::partiellementRemboursee, "FACTURE",
                            "PARTIELLEMENT REMBOURSÉE"}}) {
        Facture f = facture({});
        f.type = c.type;
        f.statut = c.statut;
        const std::string t = aplati(texte(f));
        EXPECT_TRUE(contient(t, c.titre)) << c.titre;
        EXPECT_TRUE(contient(t, c.badge)) << c.badge << "\n" << t;
    }
}

TEST_F(PdfServiceTest, EightyLinesRunOverSeveralPagesWithNoneLost) {
    std::vector<LigneFacture> lignes;
    for (int i = 1; i <= 80; ++i) {
        // Padded to two digits so that no reference is the beginning of another: "REF-1" would
        // also be found inside "REF-10" and upset the search for duplicates below.
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        lignes.push_back(ligne("Article " + n, 1, 100 * i, "REF-" + n));
    }
    const std::string pdf = PdfService().generateInvoicePdf(facture(std::move(lignes)));
    const auto pages = pdfPageSizes(pdf);
    ASSERT_GE(pages.size(), 3u);
    for (const auto& p : pages) EXPECT_NEAR(p.height, 842, 1);

    const std::string t = pdfText(pdf);
    for (int i = 1; i <= 80; ++i) {
        const std::string n = (i < 10 ? "0" : "") + std::to_string(i);
        const std::string ref = "Réf: REF-" + n;
        const auto first = t.find(ref);
        ASSERT_NE(first, std::string::npos) << ref;
        // The search resumes one character past the first hit, so a line repeated at a page break
        // is caught as well as a lost one.
        EXPECT_EQ(t.find(ref, first + 1), std::string::npos) << ref << " printed twice";
    }
    const int n = static_cast<int>(pages.size());
    // Pages are counted from 1. The column headings come back on each page, the client panel stays
    // on the first, and the total and the thanks wait for the last. "TOTAL TTC" is the text looked
    // for because "TOTAL HT" is also a column heading.
    for (int p = 1; p <= n; ++p) {
        const std::string page = pdfPageText(pdf, p);
        EXPECT_TRUE(contient(page, "DESCRIPTION")) << "page " << p;
        EXPECT_EQ(contient(page, "TOTAL TTC"), p == n) << "page " << p;
        EXPECT_EQ(contient(page, "Merci pour votre confiance"), p == n) << "page " << p;
        EXPECT_EQ(contient(page, "FACTURÉ À"), p == 1) << "page " << p;
    }
    // 100 × (1 + … + 80) = 324 000 before VAT: the totals count every line.
    EXPECT_TRUE(contient(t, "Sous-total HT 324 000 FCFA")) << t;
}

TEST_F(PdfServiceTest, TheCompanysLogoHeadsTheBandWhenItsFileReads) {
    tavrin::testing::TempDir dir;
    // An uncommon, uneven size, so the image read back from the PDF can be recognised by its 48 ×
    // 24 pixels.
    QImage logo(48, 24, QImage::Format_RGB32);
    logo.fill(Qt::red);
    const std::string png = dir.file("logo.png").string();
    // If the file could not be written, the first case would fail for a reason that has nothing to
    // do with the PDF.
    ASSERT_TRUE(logo.save(QString::fromStdString(png)));
    struct Cas {
        std::string logoPath;
        std::vector<tavrin::testing::PdfImageSize> images;
    };
    // A path to a file that does not exist and an empty path both give a document without an
    // image, not a failure.
    const Cas cas[] = {{png, {{48, 24}}}, {dir.file("absent.png").string(), {}}, {"", {}}};
    for (const Cas& c : cas) {
        identite({.raisonSociale = "Pharmacie du Port", .logoPath = c.logoPath});
        EXPECT_EQ(tavrin::testing::pdfImageSizes(PdfService().generateInvoicePdf(facture({}))), c.images) << c.logoPath;
    }
}

// For looking at by eye: the first page of an invoice with the company filled in.
TEST_F(PdfServiceTest, Screenshot) {
    const QString dir = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // The skip leaves the test at once, so nothing is generated or written unless the variable
    // names a folder. No expectation follows: the picture is the only result.
    if (dir.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    identite({.raisonSociale = "Pharmacie du Port", .adresse = "Rue 1.234, Bonanjo, Douala",
              .telephone = "+237 699 11 22 33", .email = "contact@pharmaport.cm", .siteWeb = "pharmaport.cm",
              .siretRccm = "RC/DLA/B/123", .numeroTVA = "M012345678"});
    Facture f = facture({ligne("Conseil", 2, 1500, "SRV-01"), ligne("Déplacement", 2.5, 1000)});
    f.notes = "Livraison sous 48 h";
    tavrin::testing::pdfRenderPng(PdfService().generateInvoicePdf(f), (dir + "/facture.png").toStdString());
}

}  // namespace pdf_service_test
}  // namespace tavrin::facturation
