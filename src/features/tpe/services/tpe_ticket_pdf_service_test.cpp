/*
 * Generates receipts and reads the finished PDF back, checking page size, extracted text and the
 * content of the decoded barcodes. The fixture supplies a complete transaction and complete
 * settings, and the tests take parts away to see which lines vanish. The fixed time zone makes the
 * printed local times predictable.
 */
#include "features/tpe/services/tpe_ticket_pdf_service.h"

#include <gtest/gtest.h>

#include "pdf_read_back.h"
#include "scoped_time_zone.h"

namespace tavrin::testing {
namespace {

using tpe::TpeTicketPdfService;
using tpe::TpeTransaction;

class TpeTicketPdfTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Returns the fixture's current `settings` at each request, not a copy taken here, so a
        // test can change or clear them after SetUp.
        service.setSettingsSource([this] { return settings; });
    }
    std::string text(const TpeTransaction& t) { return pdfText(service._generer(t)); }

    ScopedTimeZone zone{"Africa/Brazzaville"};  // UTC+1 all year
    std::optional<parametres::ParametresGeneraux> settings = [] {
        parametres::ParametresGeneraux p;
        p.identite.raisonSociale = "Le Comptoir";
        p.identite.telephone = "+242 06 000 00 00";
        p.impression.piedPage = "Merci pour votre confiance";
        return p;
    }();
    TpeTicketPdfService service;
    // `reason` and `description` are both set to show which one is printed, and the amount has a
    // fraction to show the rounding.
    TpeTransaction full{.id = "abc",
                        .phoneNumber = "066123456",
                        .docNumber = "VT-0042",
                        .amount = 15000.6,
                        .status = "SUCCESSFUL",
                        .description = "Commande",
                        .reason = "Acompte",
                        .createdAt = DateTime::utc(2026, 3, 1, 23, 30),
                        .typePayment = "MOMO",
                        .clientNom = "Awa Ndiaye",
                        .paidAt = DateTime::utc(2026, 3, 1, 23, 40)};
};

TEST_F(TpeTicketPdfTest, FullReceiptReadsBackOnOneRollPage) {
    const std::string pdf = service._generer(full);
    const auto sizes = pdfPageSizes(pdf);
    ASSERT_EQ(sizes.size(), 1u);
    EXPECT_NEAR(sizes[0].width, 200, 0.5);
    EXPECT_NEAR(sizes[0].height, 1200, 0.5);
    const std::string t = pdfText(pdf);
    // Both times are late on 1 March in UTC, so the local date moves too: 23:30 prints as
    // 02/03/2026 00:30. "Motif Acompte" shows the reason winning over the description "Commande".
    for (const char* expected :
         {"REÇU DE PAIEMENT", "N° Reçu : abc", "Initié le : 02/03/2026 00:30", "Réglé le : 02/03/2026 00:40",
          "N° Document : VT-0042", "CLIENT", "Awa Ndiaye", "Payeur : 066123456", "MONTANT TTC", "15 001",
          "Mode de paiement Mobile Money", "Motif Acompte", "PAIEMENT REÇU", "Merci pour votre confiance",
          "Réf: abc | Hash: ABC"}) {
        EXPECT_NE(t.find(expected), std::string::npos) << expected << "\n" << t;
    }
    EXPECT_EQ(t.find("15 000,6"), std::string::npos);
    // The check mark is drawn, not dropped for want of a glyph.
    EXPECT_NE(pdfMappedCharacters(pdf).find("✓"), std::string::npos);
    const auto codes = pdfDecodedCodes(pdf, 300);
    // The barcode must decode to the lower-case id, while the text line above shows the hash as
    // "ABC".
    EXPECT_NE(std::find(codes.begin(), codes.end(), "CODE-128:abc"), codes.end());
    // Address, email and site are unset in the fixture, so their lines are missing and the text
    // ends without a newline.
    EXPECT_NE(std::find(codes.begin(), codes.end(),
                        "QR-Code:=== IDENTITE DE L'ENTREPRISE ===\n\nNom : Le Comptoir\nTel : +242 06 000 00 00"),
              codes.end())
        << ::testing::PrintToString(codes);
}

TEST_F(TpeTicketPdfTest, OptionalLinesAndPaymentModes) {
    settings.reset();  // no settings: no footer, the QR's heading alone
    // The reason is present but empty, which must count as none, so the description "Plein"
    // becomes the printed motif.
    TpeTransaction t{.id = "TX20260301ABCDEFGHIJ", .phoneNumber = "0661", .amount = 500, .description = "Plein",
                     .reason = "", .typePayment = "CB"};
    const std::string pdf = service._generer(t);
    const std::string s = pdfText(pdf);
    EXPECT_EQ(s.find("Réglé le"), std::string::npos);
    EXPECT_EQ(s.find("N° Document"), std::string::npos);
    EXPECT_EQ(s.find("Merci pour votre confiance"), std::string::npos);
    EXPECT_NE(s.find("Motif Plein"), std::string::npos);
    EXPECT_NE(s.find("Carte Bancaire"), std::string::npos);
    // The id has 20 characters, and only its last 8 are printed as the hash.
    EXPECT_NE(s.find("Hash: CDEFGHIJ"), std::string::npos) << s;
    const auto codes = pdfDecodedCodes(pdf, 300);
    // An exact comparison with the whole code, so a newline left behind the heading would fail it.
    EXPECT_NE(std::find(codes.begin(), codes.end(), "QR-Code:=== IDENTITE DE L'ENTREPRISE ==="), codes.end())
        << ::testing::PrintToString(codes);

    // With the reason already empty, clearing the description removes the motif line altogether,
    // label included.
    t.description = "";
    EXPECT_EQ(text(t).find("Motif"), std::string::npos);

    // The pair "CB" and "cb" fixes the exact match for cards, and the three spellings of MOMO the
    // match in mixed case.
    const std::vector<std::pair<std::optional<std::string>, std::string>> modes = {
        {"CB", "Carte Bancaire"}, {"MOMO", "Mobile Money"}, {"MoMo", "Mobile Money"}, {"momo", "Mobile Money"},
        {"cb", "—"}, {"VISA", "—"}, {std::nullopt, "—"}};
    for (const auto& [mode, libelle] : modes) EXPECT_EQ(TpeTicketPdfService::modeLibelle(mode), libelle);
}

TEST_F(TpeTicketPdfTest, QrTextKeepsOnlyTheGivenIdentityLines) {
    parametres::IdentiteEntreprise id;
    id.telephone = "0600";
    // An empty name writes no "Nom" line, and the blank line after the heading stays because a
    // line follows it.
    EXPECT_EQ(TpeTicketPdfService::_buildQrData("", id), "=== IDENTITE DE L'ENTREPRISE ===\n\nTel : 0600");
    id.adresse = "Rue 1";
    id.email = "a@b.cg";
    id.siteWeb = "b.cg";
    // The order of the lines is fixed by the builder: the telephone was set first but comes after
    // the address.
    EXPECT_EQ(TpeTicketPdfService::_buildQrData("X", id),
              "=== IDENTITE DE L'ENTREPRISE ===\n\nNom : X\nAdresse : Rue 1\nTel : 0600\nEmail : a@b.cg\nWeb : b.cg");
}

}  // namespace
}  // namespace tavrin::testing
