/*
 * Renders cash journals from hand-built sessions and checks the text read back out of the PDF
 * bytes, so the assertions bear on what is printed. A shared base session is adjusted by each
 * test, and the text is flattened before rows are matched. The service instance, the currency
 * settings and the share sink are process-wide state, so what a test changes there is put back at
 * its end.
 */
#include "features/ventes/services/journal_caisse_pdf_service.h"

#include <gtest/gtest.h>

#include "core/currency/app_constants.h"
#include "core/services/print_preferences_service.h"
#include "pdf_read_back.h"
#include "platform/pdf/pdf_share.h"
#include "scoped_time_zone.h"

namespace tavrin::ventes {
namespace {

using testing::pdfPageSizes;
using testing::pdfPageText;
using testing::pdfText;

// Row cells may be read back on separate lines; joining them with spaces lets an expected string
// span a whole row.
std::string flatJournal(std::string t) {
    std::replace(t.begin(), t.end(), '\n', ' ');
    return t;
}
bool hasJ(const std::string& t, const std::string& p) { return t.find(p) != std::string::npos; }

// The float of 50 000 plus cash takings of 100 000 gives the 150 000 expected as theoretical cash.
// The turnover is also 150 000, which the cashier row shows.
SessionCaisse session() {
    SessionCaisse s;
    s.reference = "CAISSE-0042";
    s.dateOuverture = DateTime::local(2026, 12, 14, 8, 30, 5);
    s.caissierNom = "Awa";
    s.fondCaisseInitial = 50000;
    s.totalEspeces = 100000;
    s.totalVentesTTC = 150000;
    s.nombreVentes = 0;
    return s;
}

class RecordingShare final : public pdf::ShareSink {
public:
    bool share(QWidget*, const std::string& bytes, const std::string& fileName) override {
        // The parameter hides the member of the same name, hence this->.
        this->bytes = bytes;
        names.push_back(fileName);
        return true;
    }
    // Holds the last shared document only, while names grows with each call, so a repeated share
    // shows up in its size.
    std::string bytes;
    std::vector<std::string> names;
};

TEST(JournalCaissePdf, ClosingFiguresAndVarianceRows) {
    testing::ScopedTimeZone tz("Africa/Dakar");
    AppConstants::resetToDefaults();
    AppConstants::setShowDecimals(true);  // the journal writes whole amounts all the same
    struct Case {
        const char* name;
        std::optional<double> compte;
        std::optional<double> verse;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // The variance is counted minus theoretical cash: 149 000 - 150 000 gives -1 000, and 151 000
    // gives +1 000. Without a count the variance row is left out, and a deposit of 0 prints as a
    // dash, just like a missing one.
    const std::vector<Case> cases{
        {"avant comptage", std::nullopt, std::nullopt,
         {"Solde en Espèces (Réel) - -", "Transfert en Banque - -", "A reporter - -", "0 Ticket - +0% -", "0 article vendu +0% -",
          "CAISSIERS (1)", "-Awa x 0 art. 150 000"},
         {"ÉCART", "ARTICLES (", "CLIENTS"}},
        {"égal à l'attendu", 150000.0, 0.0, {"ÉCART CONSTATÉ - 0 FCFA", "Transfert en Banque - -"}, {"NÉGATIF", "POSITIF"}},
        {"manque", 149000.0, 99000.0,
         {"ÉCART NÉGATIF CONSTATÉ - (-1 000 FCFA)", "Solde en Espèces (Réel) - 149 000 FCFA",
          "Transfert en Banque - 99 000 FCFA"},
         {",00"}},
        {"surplus", 151000.0, std::nullopt, {"ÉCART POSITIF CONSTATÉ - (+1 000 FCFA)"}, {}},
    };
    for (const Case& c : cases) {
        const std::string t = flatJournal(pdfText(
            JournalCaissePdfService::instance().genererJournal(c.compte, c.verse, std::nullopt, session(), {})));
        EXPECT_TRUE(hasJ(t, "CAISSE CAISSE-0042 DU 14/12/2026")) << c.name;
        EXPECT_TRUE(hasJ(t, "Solde en Espèces (Théorique) - 150 000 FCFA")) << c.name;
        for (const auto& p : c.present) EXPECT_TRUE(hasJ(t, p)) << c.name << ": " << p << "\n" << t;
        for (const auto& p : c.absent) EXPECT_FALSE(hasJ(t, p)) << c.name << ": " << p;
    }
    AppConstants::resetToDefaults();
}

TEST(JournalCaissePdf, SalesBreakdownsAndAFooterOnEveryPage) {
    testing::ScopedTimeZone tz("Africa/Dakar");
    AppConstants::resetToDefaults();
    SessionCaisse s = session();
    s.dateFermeture = DateTime::local(2026, 12, 14, 21, 0, 0);
    s.fermeParNom = "Ibrahima";
    // No count is passed below, so this stored figure stands in for it and the variance row
    // appears.
    s.fondCaisseFinal = 150000;
    std::vector<Vente> ventes;
    // Distinct articles and clients keep the breakdowns from merging, which makes them long enough
    // to spill onto a second page.
    for (int i = 1; i <= 60; ++i) {
        Vente v;
        v.reference = "VT" + std::to_string(i);
        v.clientNom = "Client " + std::to_string(i);
        LigneVente l;
        l.articleNom = "Article " + std::to_string(i);
        // One fractional quantity gives 1.5 + 59 = 60.5 articles, printed with a decimal comma,
        // and a first row of 1.5 x 1000 = 1 500.
        l.quantite = i == 1 ? 1.5 : 1;
        l.prixUnitaireHT = 1000;
        v.lignes = {l};
        Paiement p;
        p.type = TypePaiement::especes;
        p.montant = 1000;
        v.paiements = {p};
        ventes.push_back(v);
    }
    s.nombreVentes = 60;
    const std::string bytes = JournalCaissePdfService::instance().genererJournal(std::nullopt, std::nullopt, std::nullopt, s, ventes);
    const auto pages = pdfPageSizes(bytes);
    // Fatal on failure, because pages[0] is read next.
    ASSERT_GE(pages.size(), 2u);
    // A4 is 210 mm wide, about 595 points.
    EXPECT_NEAR(pages[0].width, 595, 0.5);
    const std::string all = flatJournal(pdfText(bytes));
    for (const char* p : {"60 Tickets (VT1 - VT60)", "60,5 articles vendus", "ARTICLES (60) x 60,5 art.",
                          "Article 1 x 1,5 art. 1 500", "Clôture 14/12/2026 21:00:00 Ibrahima", "ÉCART CONSTATÉ",
                          "Encaissement Espèces x 60"})
        EXPECT_TRUE(hasJ(all, p)) << p;
    const std::string count = std::to_string(pages.size());
    for (std::size_t i = 1; i <= pages.size(); ++i) {
        const std::string page = pdfPageText(bytes, static_cast<int>(i));
        EXPECT_TRUE(hasJ(page, std::to_string(i) + "/" + count)) << i;
        EXPECT_TRUE(hasJ(page, "Caisse CAISSE-0042 du 14/12/2026 - Edité le")) << i;
    }
}

TEST(JournalCaissePdf, WithoutAPrinterTheJournalIsSharedUnderASafeName) {
    auto sink = std::make_shared<RecordingShare>();
    pdf::setShareSink(sink);
    SessionCaisse s = session();
    s.reference = "CAISSE/../7";
    JournalCaissePdfService::instance().savePdf(nullptr, std::nullopt, std::nullopt, std::nullopt, s, {});
    ASSERT_EQ(sink->names.size(), 1u);
    // Each slash of the reference becomes an underscore while its dots stay, so no path separator
    // is left.
    EXPECT_EQ(sink->names[0], "Journal_CAISSE_.._7_14-12-2026.pdf");
    EXPECT_TRUE(hasJ(pdfText(sink->bytes), "JOURNAL") || hasJ(pdfText(sink->bytes), "CAISSE"));
    pdf::setShareSink({});
    // Leading dots are dropped and each separator or colon becomes one underscore.
    EXPECT_EQ(pdf::safeShareFileName("../..//a:b\\c.pdf"), "_..__a_b_c.pdf");
    // Nothing remains once the dots are gone, so the default name is used.
    EXPECT_EQ(pdf::safeShareFileName(".."), "document.pdf");
}

}  // namespace
}  // namespace tavrin::ventes
