// The stock and reception vouchers read back as a user's viewer would.
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include <filesystem>
#include <regex>

#include "core/currency/app_constants.h"
#include "features/stocks/services/bon_reception_pdf_service.h"
#include "features/stocks/services/bon_stock_pdf_service.h"
#include "features/ventes/services/document_settings.h"
#include "pdf_read_back.h"
#include "platform/app_folders.h"
#include "platform/csv.h"

namespace tavrin::stocks {
namespace {

using expression_besoin::ExpressionBesoin;
using expression_besoin::LigneExpressionBesoin;
using testing::pdfPageSizes;
using testing::pdfPageText;
using testing::pdfText;

bool bonPdfContient(const std::string& texte, const std::string& morceau) { return texte.find(morceau) != std::string::npos; }

// Gives each test the default currency options and no company settings. Both are global, so they
// are put back afterwards and a test may change them freely.
class BonPdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppConstants::resetToDefaults();
        // The source answers, but with no settings, so the vouchers print without a company
        // identity.
        ventes::setDocumentSettingsSource([] { return std::optional<parametres::ParametresGeneraux>{}; });
    }
    void TearDown() override {
        AppConstants::resetToDefaults();
        ventes::setDocumentSettingsSource({});
    }
    // The same voucher for each type, with both warehouses filled in, so that the choice of which
    // to print is left to the service.
    static BonStock bon(TypeBon type) {
        BonStock b;
        b.reference = "BS-2024-0042";
        b.type = type;
        // A local time, so the expected 15/03/2024 09:05 does not depend on the machine's time
        // zone.
        b.date = DateTime::local(2024, 3, 15, 9, 5);
        b.entrepotSourceNom = "Dépôt central";
        b.entrepotDestinationNom = "Boutique Plateau";
        b.lignes = {LigneBon{.articleNom = "Riz parfumé 25 kg", .articleCode = "RIZ25", .quantite = 3, .prixUnitaire = 15000},
                    LigneBon{.articleNom = "Huile 5 L", .articleCode = "", .quantite = 2.5, .prixUnitaire = 4200}};
        b.montantTotal = 99999;  // as stored, never recomputed
        return b;
    }
};

// One voucher is printed per type, and each must show its own labels and none of those listed as
// belonging to the others.
TEST_F(BonPdfTest, EachVoucherTypeHasItsTitleRowsAndRoles) {
    struct Cas {
        TypeBon type;
        // Texts that must be found in the voucher, then texts that must not be there.
        std::vector<std::string> attendus;
        std::vector<std::string> absents;
    };
    const std::vector<Cas> cas = {
        {TypeBon::entree,
         {"Bon d'Entrée", "Entrepôt : Boutique Plateau", "Magasinier", "Responsable Stock"},
         {"Entrepôt source", "Demandeur", "Bénéficiaire"}},
        {TypeBon::sortie,
         {"Bon de Sortie", "Entrepôt : Dépôt central", "Bénéficiaire : Awa Diallo", "Demandeur", "Magasinier"},
         {"Entrepôt destination", "Expéditeur"}},
        {TypeBon::transfert,
         {"Bon de Transfert", "Entrepôt source : Dépôt central", "Entrepôt destination : Boutique Plateau",
          "Expéditeur", "Transporteur", "Réceptionnaire"},
         {"Magasinier", "Bénéficiaire"}},
    };
    for (const auto& c : cas) {
        auto b = bon(c.type);
        // Set for all three types, though only the sortie voucher may print it: the other two list
        // "Bénéficiaire" among the absent texts.
        b.beneficiaire = "Awa Diallo";
        const std::string pdf = BonStockPdfService::instance().genererBonPdf(b);
        const std::string t = pdfText(pdf);
        // A failed check prints the whole text read back, which shows what the voucher said
        // instead.
        SCOPED_TRACE(t);
        for (const auto& a : c.attendus) EXPECT_TRUE(bonPdfContient(t, a)) << a;
        for (const auto& a : c.absents) EXPECT_FALSE(bonPdfContient(t, a)) << a;
        EXPECT_TRUE(bonPdfContient(t, "TAVRIN ERP"));
        EXPECT_TRUE(bonPdfContient(t, "N° BS-2024-0042"));
        EXPECT_TRUE(bonPdfContient(t, "15/03/2024 09:05"));
        EXPECT_TRUE(bonPdfContient(t, "1 RIZ25") || bonPdfContient(t, "Riz parfumé 25 kg RIZ25 3 15 000 F 45 000 F")) << "line";
        // 3 × 15 000 = 45 000, printed with a space between thousands and without decimals, as the
        // default options have it.
        EXPECT_TRUE(bonPdfContient(t, "Riz parfumé 25 kg RIZ25 3 15 000 F 45 000 F"));
        // 2.5 × 4200 = 10500; no decimals: the quantity prints 2 or 3 as the format rounds.
        EXPECT_TRUE(bonPdfContient(t, "4 200 F 10 500 F"));
        // The lines add up to 45 000 + 10 500 = 55 500, so 99 999 can only come from the stored
        // total.
        EXPECT_TRUE(bonPdfContient(t, "TOTAL 99 999 FCFA"));
        EXPECT_TRUE(bonPdfContient(t, "Page 1/1"));
        EXPECT_TRUE(std::regex_search(t, std::regex("Généré le [0-9]{2}/[0-9]{2}/[0-9]{4} [0-9]{2}:[0-9]{2}")));
        // The voucher has neither a reason nor notes, so their boxes must be left out, headings
        // included.
        EXPECT_FALSE(bonPdfContient(t, "Motif"));
        EXPECT_FALSE(bonPdfContient(t, "Notes"));
        const auto pages = pdfPageSizes(pdf);
        // Stops the test here if the count is wrong, since the next lines read pages[0].
        ASSERT_EQ(pages.size(), 1u);
        // 595 by 842 points is an upright A4 page.
        EXPECT_NEAR(pages[0].width, 595, 1);
        EXPECT_NEAR(pages[0].height, 842, 1);
    }
}

TEST_F(BonPdfTest, MissingNamesEmptyBeneficiaryNoLinesAndTheOptionalBoxes) {
    auto transfert = bon(TypeBon::transfert);
    // A transfer whose source has no name keeps the label and prints N/A after it.
    transfert.entrepotSourceNom.reset();
    EXPECT_TRUE(bonPdfContient(pdfText(BonStockPdfService::instance().genererBonPdf(transfert)), "Entrepôt source : N/A"));

    auto sortie = bon(TypeBon::sortie);
    // Empty rather than unset: the label must go too, not stand there with nothing after it.
    sortie.beneficiaire = "";
    // With no lines left, the column headings and the stored total must still be printed.
    sortie.lignes.clear();
    sortie.motif = "Casse en rayon";
    sortie.notes = "Voir le constat";
    const std::string t = pdfText(BonStockPdfService::instance().genererBonPdf(sortie));
    EXPECT_FALSE(bonPdfContient(t, "Bénéficiaire"));
    EXPECT_TRUE(bonPdfContient(t, "N° Désignation Code Quantité P.U. Montant"));
    EXPECT_TRUE(bonPdfContient(t, "TOTAL 99 999 FCFA"));
    EXPECT_TRUE(bonPdfContient(t, "Motif Casse en rayon") || (bonPdfContient(t, "Motif") && bonPdfContient(t, "Casse en rayon")));
    EXPECT_TRUE(bonPdfContient(t, "Notes") && bonPdfContient(t, "Voir le constat"));

    // Decimals on: quantities follow the amounts.
    AppConstants::setShowDecimals(true);
    const std::string d = pdfText(BonStockPdfService::instance().genererBonPdf(bon(TypeBon::entree)));
    // The same line as in the first test, now with two decimals throughout: 2,50 × 4 200,00 = 10
    // 500,00.
    EXPECT_TRUE(bonPdfContient(d, "Huile 5 L 2,50 4 200,00 F 10 500,00 F")) << d;
    EXPECT_TRUE(bonPdfContient(d, "99 999,00 FCFA"));
    // Whatever the currency, lines end in F.
    AppConstants::setCurrency("EUR");
    const std::string e = pdfText(BonStockPdfService::instance().genererBonPdf(bon(TypeBon::entree)));
    EXPECT_TRUE(bonPdfContient(e, "4 200,00 F"));
    EXPECT_FALSE(bonPdfContient(e, "4 200,00 €"));
}

TEST_F(BonPdfTest, ALongVoucherRepeatsHeaderHeadingAndFooterOnEveryPage) {
    auto b = bon(TypeBon::entree);
    b.lignes.clear();
    // Enough short lines to run over two page breaks.
    for (int i = 1; i <= 60; ++i)
        b.lignes.push_back(LigneBon{.articleNom = "Article " + std::to_string(i), .articleCode = "A" + std::to_string(i),
                                    .quantite = 1, .prixUnitaire = 100});
    const std::string pdf = BonStockPdfService::instance().genererBonPdf(b);
    const auto pages = pdfPageSizes(pdf);
    // The count depends on the row height, the margins and the height of the header and footer, so
    // a change of layout can move it. The loop below reads pages 1 to 3 and needs all of them to
    // exist.
    ASSERT_EQ(pages.size(), 3u);
    for (int p = 1; p <= 3; ++p) {
        // Read page by page, since a search in the whole text would be satisfied by the first page
        // alone.
        const std::string t = pdfPageText(pdf, p);
        SCOPED_TRACE(p);
        EXPECT_TRUE(bonPdfContient(t, "Bon d'Entrée"));
        EXPECT_TRUE(bonPdfContient(t, "N° BS-2024-0042"));
        EXPECT_TRUE(bonPdfContient(t, "N° Désignation Code Quantité P.U. Montant"));
        EXPECT_TRUE(bonPdfContient(t, "Page " + std::to_string(p) + "/3"));
    }
}

// Adds an order with an earlier reception to the settings handling of the voucher tests.
class BonReceptionTest : public BonPdfTest {
protected:
    // Four lines that cover the cases of the table: received before and now, never received, and
    // two variants of one article that must not be mixed up.
    static ExpressionBesoin eb() {
        ExpressionBesoin e;
        e.numero = "EB-2024-011";
        e.fournisseurNom = "Sahel Distribution";
        e.fournisseurEmail = "ventes@sahel.example";
        e.numeroBonCommande = "BC-77";
        e.dateCommande = DateTime::local(2024, 2, 20, 12, 0);
        e.prochaineLivraisonPrevue = DateTime::local(2024, 4, 2, 14, 30);
        e.lignes = {LigneExpressionBesoin{.articleId = "a1", .articleNom = "Ciment", .unite = "sacs", .quantite = 10},
                    LigneExpressionBesoin{.articleId = "a2", .articleNom = "Fer à béton", .unite = "barres", .quantite = 5},
                    LigneExpressionBesoin{.articleId = "a3", .articleNom = "Peinture", .varianteId = "blanc",
                                          .unite = "pots", .quantite = 8},
                    LigneExpressionBesoin{.articleId = "a3", .articleNom = "Peinture", .varianteId = "bleu",
                                          .unite = "pots", .quantite = 6}};
        expression_besoin::ReceptionLivraison avant;
        avant.numeroBonReception = "BR/2024/6";
        // Keyed by article id, underscore and variant id; a line without a variant keeps the
        // underscore, as in "a1_".
        avant.articlesRecus = {{"a1_", 3}, {"a3_bleu", 2}};
        e.receptions = {avant};
        return e;
    }
    // What arrives now, under the same keys. a2 is left out on purpose, and 4.7 shows that a
    // fraction is kept.
    static std::map<std::string, double> recus() { return {{"a1_", 4.7}, {"a3_blanc", 8}, {"a3_bleu", 1}}; }
};

// Each table row reads number, article, ordered, received earlier, received now. Ciment has 3
// earlier and 4.7 now, so its row ends in "3 4,7"; Fer à béton is in neither map and ends in "0
// 0".
TEST_F(BonReceptionTest, LinesShowOrderedEarlierAndNowUnderTheirOwnKeys) {
    const std::string pdf = BonReceptionPdfService::instance().genererBonReceptionPdf(
        recus(), DateTime::local(2024, 3, 18, 16, 45), eb(), std::string("Deux sacs abîmés"), "BR/2024/7", true,
        "Awa Ngoma");
    const std::string t = pdfText(pdf);
    SCOPED_TRACE(t);
    // The two Peinture rows share the article id a3: blanc has nothing earlier and 8 now, bleu has
    // 2 earlier and 1 now. A lookup by article id alone would give both the same figures.
    for (const char* a : {"BON DE RECEPTION", "N° BR/2024/7", "Date: 18/03/2024 16:45", "FOURNISSEUR",
                          "Sahel Distribution", "Email: ventes@sahel.example", "Expression de Besoin:", "EB-2024-011",
                          "BC-77", "20/02/2024", "1 Ciment 10 sacs 3 4,7", "2 Fer à béton 5 barres 0 0",
                          "3 Peinture 8 pots 0 8", "4 Peinture 6 pots 2 1",
                          "RECEPTION PARTIELLE - Prochaine livraison prevue: 02/04/2024 14:30", "Notes:",
                          "Deux sacs abîmés", "Le Magasinier / Receptionneur", "Le Responsable Stock",
                          "Document genere automatiquement par TAVRIN ERP", "Page 1/1", "Awa Ngoma"})
        EXPECT_TRUE(bonPdfContient(t, a)) << a;
    // Without settings the head shows no placeholder and no borrowed name.
    for (const char* a : {"XXXXXX", "Adresse de l'entreprise", "+XXX", "Utilisateur"})
        EXPECT_FALSE(bonPdfContient(t, a)) << a;
    // The stock voucher puts F after each line amount; a reception voucher counts goods and must
    // show none.
    EXPECT_FALSE(bonPdfContient(t, " F ")) << "no amount";
}

TEST_F(BonReceptionTest, ATotalReceptionNeverPrintsTheNextDateAndEmptyPartsAreLeftOut) {
    // The planned next delivery stays set, so its absence below comes from the reception being
    // total.
    auto e = eb();
    e.fournisseurNom.reset();
    e.fournisseurEmail.reset();
    e.numeroBonCommande.reset();
    e.dateCommande.reset();
    e.lignes.clear();
    // Nothing received, and notes given as an empty string, which must be treated like notes not
    // given.
    const std::string t = pdfText(BonReceptionPdfService::instance().genererBonReceptionPdf(
        {}, DateTime::local(2024, 3, 18, 16, 45), e, std::string(""), "BR-8", false));
    EXPECT_TRUE(bonPdfContient(t, "RECEPTION TOTALE"));
    EXPECT_FALSE(bonPdfContient(t, "Prochaine livraison"));
    EXPECT_FALSE(bonPdfContient(t, "PARTIELLE"));
    // A missing supplier name is replaced by a text, while a missing order number or order date
    // takes its label away with it.
    EXPECT_TRUE(bonPdfContient(t, "Non specifie"));
    EXPECT_FALSE(bonPdfContient(t, "Bon de Commande:"));
    EXPECT_FALSE(bonPdfContient(t, "Date commande:"));
    EXPECT_FALSE(bonPdfContient(t, "Notes:"));
    // The headings are printed even when the order has no lines.
    EXPECT_TRUE(bonPdfContient(t, "N° Désignation Commandé Déjà reçu Reçu"));

    // The company identity takes the placeholders' place when set.
    ventes::setDocumentSettingsSource([] {
        parametres::ParametresGeneraux g;
        g.identite.raisonSociale = "Quincaillerie du Port";
        g.identite.adresse = "12 rue du Port, Dakar";
        g.identite.telephone = "+221 33 000 00 00";
        g.identite.email = "contact@quincaillerie.example";
        g.identite.siretRccm = "SN-DKR-2020-B-1";
        g.identite.numeroTVA = "0045821";
        return std::optional<parametres::ParametresGeneraux>(g);
    });
    const std::string id = pdfText(BonReceptionPdfService::instance().genererBonReceptionPdf(
        {}, DateTime::local(2024, 3, 18, 16, 45), e, std::nullopt, "BR-8", false));
    for (const char* a : {"Quincaillerie du Port", "12 rue du Port, Dakar", "Tel: +221 33 000 00 00",
                          "Email: contact@quincaillerie.example", "RCCM: SN-DKR-2020-B-1", "NIF: 0045821"})
        EXPECT_TRUE(bonPdfContient(id, a)) << a;
    // Only the text before the title is searched, because the footer names TAVRIN ERP on every
    // voucher.
    EXPECT_FALSE(bonPdfContient(id.substr(0, id.find("BON DE RECEPTION")), "TAVRIN ERP")) << "the company's name heads it";
    const std::string s = pdfText(BonStockPdfService::instance().genererBonPdf(bon(TypeBon::entree)));
    // The stock voucher reads the same identity, but joins telephone and e-mail on one line.
    EXPECT_TRUE(bonPdfContient(s, "+221 33 000 00 00 | contact@quincaillerie.example"));
}

TEST_F(BonReceptionTest, TheFileIsWrittenInAFreshOwnerOnlyFolderWithASafeName) {
    // The slashes of a voucher number would otherwise split the name into folders.
    EXPECT_EQ(BonReceptionPdfService::nomFichier("BR/2024/7", 1710000000000), "BR_BR-2024-7_1710000000000.pdf");
    // Dots are kept, while the slash, the space and the backslash each become a hyphen. The é
    // takes two bytes in UTF-8, hence the two hyphens at the end.
    EXPECT_EQ(BonReceptionPdfService::nomFichier("../x y\\z.é", 5), "BR_..-x-y-z.--_5.pdf");
    // Saved twice with the same number, to show that the two files do not meet.
    const auto a = BonReceptionPdfService::instance().genererEtSauvegarderBonReception(
        recus(), DateTime::local(2024, 3, 18, 16, 45), eb(), std::nullopt, "BR/2024/7", true);
    const auto b = BonReceptionPdfService::instance().genererEtSauvegarderBonReception(
        recus(), DateTime::local(2024, 3, 18, 16, 45), eb(), std::nullopt, "BR/2024/7", true);
    // A present-day time in milliseconds has 13 digits.
    EXPECT_TRUE(std::regex_match(a.filename().string(), std::regex("BR_BR-2024-7_[0-9]{13}\\.pdf")));
    EXPECT_NE(a.parent_path(), b.parent_path()) << "a fresh folder each time";
    // Both sides are made canonical, so a temporary directory reached through a symbolic link
    // still compares equal.
    EXPECT_EQ(std::filesystem::canonical(a.parent_path().parent_path()),
              std::filesystem::canonical(temporaryDirectory()));
    namespace fs = std::filesystem;
    // The owner may read, write and enter the folder; group and others have no right at all.
    EXPECT_EQ(fs::status(a.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(a).permissions() & (fs::perms::group_all | fs::perms::others_all), fs::perms::none);
    // The saved bytes are read back as a PDF, so a cut or empty file would fail here.
    EXPECT_TRUE(bonPdfContient(pdfText(csv::readFileBytes(a)), "N° BR/2024/7"));
    // The service leaves its folders in place, so the test removes them.
    fs::remove_all(a.parent_path());
    fs::remove_all(b.parent_path());
}

}  // namespace
}  // namespace tavrin::stocks
