/*
 * Opens the voucher screen on a PDF generated in memory and checks its texts, its page size, what
 * it hands to the printer and how it reports a failure. A recording function takes the place of
 * the print service, so no printer is needed, and a second screen gets a printer that throws. The
 * last case draws screens and PDF pages into image files; it asserts nothing and is skipped unless
 * a folder is set.
 */
#include "features/stocks/screens/bon_reception_preview_screen.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/widgets/message_bar.h"
#include "core/widgets/print_format_dialog.h"
#include "features/parametres/models/parametres_impression.h"
#include "features/stocks/screens/emplacement_selection_screen.h"
#include "features/stocks/services/bon_reception_pdf_service.h"
#include "features/stocks/services/bon_stock_pdf_service.h"
#include "pdf_read_back.h"

namespace tavrin::stocks {
namespace {

// Four ordered lines with the article ids a0 to a3 and the quantities 10 to 13.
expression_besoin::ExpressionBesoin besoinDemo() {
    expression_besoin::ExpressionBesoin e;
    e.numero = "EB-2024-011";
    e.fournisseurNom = "Sahel Distribution";
    e.numeroBonCommande = "BC-77";
    e.dateCommande = DateTime::local(2024, 2, 20, 12, 0);
    e.prochaineLivraisonPrevue = DateTime::local(2024, 4, 2, 14, 30);
    for (int i = 0; i < 4; ++i)
        e.lignes.push_back({.articleId = "a" + std::to_string(i), .articleNom = "Article livré " + std::to_string(i + 1),
                            .unite = "pièces", .quantite = 10.0 + i});
    return e;
}

// The keys are article ids followed by an underscore. The figures are 4 against 10 ordered for a0
// and 12 against 12 for a2, while a1 and a3 are absent.
std::string bonDemo() {
    return BonReceptionPdfService::instance().genererBonReceptionPdf({{"a0_", 4}, {"a2_", 12}},
                                                                     DateTime::local(2024, 3, 18, 16, 45), besoinDemo(),
                                                                     std::string("Deux cartons abîmés"), "BR/2024/7", true);
}

// Holds what the last print call received. The two format flags start at the opposite of the
// expected values, so a printer that is never called can't pass the checks.
struct ImpressionVue {
    std::string titre, document, pdf;
    PdfPageFormat format;
    bool a4 = false, ticket = true;
    int appels = 0;
};

TEST(BonReceptionPreview, ShowsTheBadgeBandAndPagesAndPrintsTheSameBytesInA4Only) {
    const std::string pdf = bonDemo();
    ImpressionVue vu;
    int fermetures = 0;
    const auto sink = [&vu](QWidget*, const std::string& titre, const parametres::ParametresImpression*,
                            const std::string& document, const std::string& bytes, const PdfPageFormat& format, bool a4,
                            bool ticket) {
        ++vu.appels;
        // The assignment replaces the whole record, so the count just raised is passed back in;
        // left out, it would fall to 0 at each call.
        vu = {titre, document, bytes, format, a4, ticket, vu.appels};
    };
    // The callbacks hold references to the counters, which are declared before the screen and so
    // outlive it.
    BonReceptionPreviewScreen partielle({.numeroBon = "BR/2024/7", .pdf = pdf, .partielle = true,
                                         .onClose = [&] { ++fermetures; }, .printer = sink});
    partielle.resize(1280, 800);
    partielle.show();
    EXPECT_EQ(partielle.findChild<QLabel*>("receptionBadgeText")->text(), "Réception partielle");
    EXPECT_EQ(partielle.findChild<QLabel*>("receptionNumber")->text(), "BR/2024/7");
    EXPECT_EQ(partielle.findChild<QLabel*>("receptionBandText")->text(),
              "Réception enregistrée avec succès. Les stocks ont été mis à jour.");
    // This stops the test on a wrong page count, as the next line reads the first page by index.
    ASSERT_EQ(partielle.preview()->pageSizes().size(), 1u);
    // The A4 width is 595.28 points; the tolerance of 1 allows for a size rounded to whole points.
    EXPECT_NEAR(partielle.preview()->pageSizes()[0].width(), 595, 1);

    // Clicking the button, rather than calling the method, also covers the connection between
    // them.
    QTest::mouseClick(partielle.findChild<QPushButton*>("receptionPrint"), Qt::LeftButton);
    EXPECT_EQ(vu.appels, 1);
    EXPECT_EQ(vu.titre, "Bon de reception BR/2024/7");
    EXPECT_EQ(vu.document, "BR_BR/2024/7");
    EXPECT_EQ(vu.pdf, pdf) << "the bytes shown are the bytes printed";
    EXPECT_TRUE(vu.a4);
    EXPECT_FALSE(vu.ticket);
    EXPECT_NEAR(vu.format.width, 595.28, 0.01);
    QTest::mouseClick(partielle.findChild<QPushButton*>("receptionBack"), Qt::LeftButton);
    EXPECT_EQ(fermetures, 1);

    // The generic lambda accepts whatever arguments the printer signature passes and fails as a
    // missing printer would.
    BonReceptionPreviewScreen totale({.numeroBon = "BR-8", .pdf = pdf, .partielle = false,
                                      .printer = [](auto&&...) { throw std::runtime_error("Aucune imprimante disponible"); }});
    totale.resize(1280, 800);
    totale.show();
    EXPECT_EQ(totale.findChild<QLabel*>("receptionBadgeText")->text(), "Réception totale");
    // The exception must be caught inside this call; if it got out, the test would fail here and
    // never reach the message bar.
    totale.imprimer();
    MessageBar* bar = MessageBar::of(&totale);
    EXPECT_TRUE(bar->isShowing());
    EXPECT_EQ(bar->text(), "Erreur : Aucune imprimante disponible");
}

// Pictures for a look by eye, written only when TAVRIN_SHOTS_DIR names a folder.
TEST(StocksScreens, Screenshots) {
    const QString folder = qEnvironmentVariable("TAVRIN_SHOTS_DIR");
    if (folder.isEmpty()) GTEST_SKIP() << "TAVRIN_SHOTS_DIR not set";
    QDir().mkpath(folder);
    const auto file = [&](const char* name) { return QDir(folder).filePath(QString::fromUtf8(name)); };

    EmplacementSelectionScreen choix({.entrepots = {Entrepot{.id = "P1", .nom = "Boutique Plateau", .code = "PDV-001",
                                                             .type = TypeEmplacement::pointVente},
                                                    Entrepot{.id = "P2", .nom = "Boutique Almadies", .code = "PDV-002",
                                                             .type = TypeEmplacement::pointVente},
                                                    Entrepot{.id = "P3", .nom = "Kiosque Gare", .code = "PDV-003",
                                                             .type = TypeEmplacement::pointVente}}});
    choix.resize(1280, 800);
    choix.show();
    // A selection is made so that the picture shows a chosen location next to unchosen ones.
    choix.select("P2");
    // Waiting runs the event loop, which lets pending painting happen before the screen is
    // grabbed.
    QTest::qWait(250);
    choix.grab().save(file("emplacement_selection.png"));

    BonReceptionPreviewScreen apercu({.numeroBon = "BR/2024/7", .pdf = bonDemo(), .partielle = true});
    apercu.resize(1280, 800);
    apercu.show();
    QTest::qWait(50);
    apercu.grab().save(file("bon_reception_apercu.png"));

    testing::pdfRenderPng(bonDemo(), file("bon_reception_page1.png").toStdString());
    BonStock bon{.reference = "BT-2024-0042", .type = TypeBon::transfert, .date = DateTime::local(2024, 3, 15, 9, 5),
                 .entrepotSourceNom = "Dépôt central", .entrepotDestinationNom = "Boutique Plateau"};
    for (int i = 0; i < 8; ++i)
        bon.lignes.push_back({.articleNom = "Article transféré " + std::to_string(i + 1),
                              .articleCode = "ART-" + std::to_string(100 + i), .quantite = 2.0 + i,
                              .prixUnitaire = 1500.0 * (i + 1)});
    bon.montantTotal = 183000;
    bon.motif = "Réassort de la boutique";
    bon.notes = "Livré par le camion du matin";
    testing::pdfRenderPng(BonStockPdfService::instance().genererBonPdf(bon), file("bon_stock_page1.png").toStdString());
    // Only the type changes between the two vouchers, so differences between their pictures come
    // from it alone.
    bon.type = TypeBon::entree;
    testing::pdfRenderPng(BonStockPdfService::instance().genererBonPdf(bon), file("bon_entree_page1.png").toStdString());
}

}  // namespace
}  // namespace tavrin::stocks
