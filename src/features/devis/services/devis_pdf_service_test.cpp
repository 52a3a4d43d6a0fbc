/*
 * Checks the quote PDF by rendering it and reading the text and page sizes back. Each test starts
 * from one small quote, changes what it needs and looks for texts that must or must not appear.
 * Currency constants and the document settings source are shared by the whole process, so the
 * fixture resets them around the tests. Validity dates are set relative to the current time, since
 * the days left depend on it.
 */
#include "features/devis/services/devis_pdf_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/currency/app_constants.h"
#include "features/ventes/services/document_settings.h"
#include "pdf_read_back.h"

namespace tavrin::devis {
namespace devis_pdf_service_test {

using namespace std::chrono_literals;
using tavrin::testing::pdfPageSizes;
using tavrin::testing::pdfPageText;
using tavrin::testing::pdfText;

// An exact, case-sensitive search: "Validité" and "VALIDITÉ" are different texts here.
bool contient(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One line of 2 x 50000 before tax at 19.25 %, in the default draft status. The validity date is
// the caller's, while dureeValidite stays at 1 whatever that date is.
Devis devis(DateTime validite) {
    return Devis{.id = "d1",
                 .numero = "DEV-2026-00007",
                 .type = TypeDevis::estimation,
                 .clientId = "cli_1",
                 .clientNom = "Hôtel Akwa",
                 .clientEmail = "achats@akwa.cm",
                 .dateDevis = DateTime::local(2026, 3, 5, 9, 0),
                 .dateValidite = validite,
                 .dureeValidite = 1,
                 .lignes = {LigneDevis{.id = "l1", .code = "INS-1", .description = "Installation réseau",
                                       .quantite = 2, .prixUnitaireHT = 50000, .tauxTva = 19.25}},
                 .notes = "Prix valables hors taxes locales"};
}

class DevisPdfServiceTest : public ::testing::Test {
protected:
    void SetUp() override { AppConstants::resetToDefaults(); }
    void TearDown() override {
        AppConstants::resetToDefaults();
        // Clears the settings source a test may have set; otherwise its seller would show up in
        // the next test's PDF.
        ventes::setDocumentSettingsSource({});
    }
    static std::string texte(const Devis& d) { return pdfText(DevisPdfService().generateDevisPdf(d)); }
};

TEST_F(DevisPdfServiceTest, TheQuoteNamesTheCompanyIdentityAsItsSeller) {
    parametres::ParametresGeneraux g;
    g.identite = {.raisonSociale = "Akwa Réseaux",
                  .adresse = "Bd de la Liberté, Douala",
                  .email = "devis@akwa-reseaux.cm"};
    // The settings are captured by value because the source stays set until TearDown, when this
    // local variable is already gone.
    ventes::setDocumentSettingsSource([g] { return std::optional(g); });
    // If the seller's name is missing, find returns npos, the largest value, and the comparison
    // below fails as it should.
    const std::string t = texte(devis(DateTime::now() + 48h));
    // The band names the seller before the title.
    EXPECT_LT(t.find("Akwa Réseaux"), t.find("DEVIS")) << t;
    for (const char* part : {"Bd de la Liberté, Douala", "Email: devis@akwa-reseaux.cm",
                             "Merci pour votre confiance ! - Akwa Réseaux - devis@akwa-reseaux.cm"})
        EXPECT_TRUE(contient(t, part)) << part << "\n" << t;
    // No phone is set in this identity, so even the "Tél:" label must be absent.
    for (const char* absent : {"TAVRIN", "BP 1234", "tavrin-erp.com", "Tél:", "Solutions de gestion"})
        EXPECT_FALSE(contient(t, absent)) << absent;
}

TEST_F(DevisPdfServiceTest, QuotePrintsItsOwnTitlesTotalsAndValidity) {
    // The 3 extra hours absorb the time the test takes: without them, the days left could drop to
    // 11 before the PDF is built.
    Devis d = devis(DateTime::now() + 12 * 24h + 3h);
    // A discount given as an amount: 100000 less 4000 leaves 96000, the 19.25 % tax adds 18480,
    // and the total is the 114480 expected below.
    d.remiseGlobale = 4000;
    d.remiseGlobaleType = "montant";
    const std::string pdf = DevisPdfService().generateDevisPdf(d);
    ASSERT_EQ(pdfPageSizes(pdf).size(), 1u);
    const std::string t = pdfText(pdf);
    for (const char* part : {"DEVIS", "DEV-2026-00007", "PROPOSÉ PAR", "CLIENT", "Hôtel Akwa", "Validité",
                             "BROUILLON", "12 jours restants", "Réf: INS-1", "Remise -4 000 FCFA",
                             "TOTAL TTC 114 480 FCFA", "VALIDITÉ DU DEVIS", "(1 jours)", "NOTES",
                             "Merci pour votre confiance !"})
        EXPECT_TRUE(contient(t, part)) << part << "\n" << t;
    // The expected date is worked out from the same local time, because a validity relative to now
    // has no fixed text.
    const DateTime v = d.dateValidite.toLocal();
    char jour[16];
    std::snprintf(jour, sizeof jour, "%02d/%02d/%04d", v.day(), v.month(), v.year());
    EXPECT_TRUE(contient(t, std::string("Ce devis est valable jusqu'au ") + jour + " (1 jours)")) << t;
    for (const char* absent : {"FACTURÉ À", "VENDEUR", "Reste à payer", "INFORMATIONS DE PAIEMENT", "EXPIRÉ"})
        EXPECT_FALSE(contient(t, absent)) << absent;
}

TEST_F(DevisPdfServiceTest, DaysLeftBadgeOrExpiredBadge) {
    struct Cas {
        std::chrono::hours avant;  // from now to the end of validity
        const char* attendu;
        const char* absent;
    };
    // Only whole days count: 26 hours leave 1 day and 5 hours leave 0, which is still valid. At 5
    // hours past the end the quote is expired, without waiting for a full day.
    for (const Cas c : {Cas{26h, "1 jour restant", "EXPIRÉ"}, Cas{5h, "0 jour restant", "EXPIRÉ"},
                        Cas{-5h, "EXPIRÉ", "restant"}, Cas{-72h, "EXPIRÉ", "restant"}}) {
        Devis d = devis(DateTime::now() + c.avant);
        d.statut = StatutDevis::envoye;
        const std::string t = texte(d);
        EXPECT_TRUE(contient(t, c.attendu)) << c.avant.count() << "\n" << t;
        // Looking for the other badge's text as well proves that the two never appear together.
        EXPECT_FALSE(contient(t, c.absent)) << c.avant.count();
        EXPECT_TRUE(contient(t, "ENVOYÉ"));
    }
}

TEST_F(DevisPdfServiceTest, LongQuoteContinuesOnFurtherPages) {
    Devis d = devis(DateTime::now() + 48h);
    d.lignes.clear();
    // Sixty lines are enough to overflow one page, and the numbered codes let each line be traced
    // in the text.
    for (int i = 1; i <= 60; ++i)
        d.lignes.push_back(LigneDevis{.id = "l" + std::to_string(i), .code = "C-" + std::to_string(i),
                                      .description = "Poste " + std::to_string(i), .quantite = 1,
                                      .prixUnitaireHT = 1000});
    const std::string pdf = DevisPdfService().generateDevisPdf(d);
    const int n = static_cast<int>(pdfPageSizes(pdf).size());
    // A fatal check: on a single page, the last-page checks below would prove nothing about
    // continuation.
    ASSERT_GE(n, 2);
    const std::string t = pdfText(pdf);
    // The line break after the code matters: without it, "C-1" would also be found inside "C-10"
    // and hide a lost line.
    for (int i = 1; i <= 60; ++i) EXPECT_TRUE(contient(t, "Réf: C-" + std::to_string(i) + "\n")) << i;
    EXPECT_TRUE(contient(pdfPageText(pdf, n), "VALIDITÉ DU DEVIS"));
    // The column heading is on the last page too, so the table repeats it when it continues.
    EXPECT_TRUE(contient(pdfPageText(pdf, n), "DESCRIPTION"));
}

}  // namespace devis_pdf_service_test
}  // namespace tavrin::devis
