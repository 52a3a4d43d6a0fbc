/*
 * Generates the ticket documents as PDF bytes and reads them back as text, page sizes and decoded
 * barcodes, so the checks bear on what a reader or scanner would get. Small builders make lines,
 * payments and paid sales, and a fixture resets the process-wide currency and settings state
 * around each test. The sales ticket and the payer slip are compared in their roll and A4 layouts,
 * mostly through tables of sales with the strings that must or must not appear. The cash-state
 * tests mix stored session totals with sales that do not add up to them, which shows where a
 * printed figure comes from.
 */
#include "features/ventes/services/ticket_pdf_service.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/currency/app_constants.h"
#include "pdf_read_back.h"
#include "scoped_time_zone.h"

namespace tavrin::ventes {
namespace {

using testing::pdfDecodedCodes;
using testing::pdfMappedCharacters;
using testing::pdfPageSizes;
using testing::pdfPageText;
using testing::pdfText;

LigneVente ligne(std::string nom, double quantite, double prix, double tva = 0, double remise = 0) {
    LigneVente l;
    l.articleNom = std::move(nom);
    l.quantite = quantite;
    l.prixUnitaireHT = prix;
    l.tva = tva;
    l.remise = remise;
    return l;
}

// nomMode matters for the payer's share, which the tests write as an avoir payment named "Tiers
// payant". Left empty, the payment has no mode name of its own.
Paiement paiement(TypePaiement type, double montant, std::optional<std::string> nomMode = std::nullopt) {
    Paiement p;
    p.type = type;
    p.montant = montant;
    p.nomMode = std::move(nomMode);
    return p;
}

// The fixed values show up in expected strings: the first eight characters of the id, in capitals,
// form the signature "VENTE-3F", and the reference is what the barcodes hold. The status is payee
// because the cash-state ticket leaves other sales out.
Vente vente(std::vector<LigneVente> lignes, std::vector<Paiement> paiements = {}) {
    Vente v;
    v.id = "vente-3fa85f64-5717-4562-b3fc-2c963f66afa6";
    v.reference = "VT26000042-PC0";
    v.date = DateTime::local(2026, 12, 14, 9, 5);
    v.lignes = std::move(lignes);
    v.paiements = std::move(paiements);
    v.createdByName = "Awa Diallo";
    v.statut = StatutVente::payee;
    return v;
}

// Line ends as spaces: what a test looks for may sit across two lines.
std::string flat(std::string t) {
    std::replace(t.begin(), t.end(), '\n', ' ');
    return t;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Small print can lose a space in extraction ("x 2" read as "x2"): compares
// without spaces.
bool hasLoose(std::string text, std::string part) {
    // Both strings are copies, so the caller's text keeps its spaces. Line breaks are not removed
    // here, which is why callers pass the text through flat() first.
    std::erase(text, ' ');
    std::erase(part, ' ');
    return text.find(part) != std::string::npos;
}

class TicketPdfTest : public ::testing::Test {
protected:
    // Currency rules and the settings source outlive a test, so they are reset before it as well
    // as after it; a test then does not depend on which one ran earlier.
    void SetUp() override {
        AppConstants::resetToDefaults();
        setDocumentSettingsSource({});
    }
    void TearDown() override {
        AppConstants::resetToDefaults();
        setDocumentSettingsSource({});
        // The service is a single shared instance: without this, the font source removed by one
        // test would stay removed for the next ones.
        service().setFontSource(std::make_shared<pdf::BundledFontSource>());
    }
    static TicketPdfService& service() { return TicketPdfService::instance(); }
    // Starts from the default settings and lets the test change the fields it cares about. The
    // installed source holds its own copy of the result, so it stays valid after this function
    // returns, until TearDown removes it.
    static void withSettings(std::function<void(parametres::ParametresGeneraux&)> edit) {
        auto s = parametres::ParametresGeneraux::defaut();
        edit(s);
        setDocumentSettingsSource([s] { return std::optional(s); });
    }
};

// The requested width selects a layout and is not simply copied to the page: 400 still gives the
// 200-wide roll, while 595 gives the A4 page. The sales ticket and the payer slip must make the
// same choice.
TEST_F(TicketPdfTest, FormatChoiceFollowsTheWidth) {
    const Vente v = vente({ligne("Café", 1, 500)}, {paiement(TypePaiement::especes, 500)});
    struct Case {
        double width;
        double pageWidth;
    };
    for (const Case c : {Case{200, 200}, Case{400, 200}, Case{595, 595}}) {
        const auto sizes = pdfPageSizes(service().genererTicketPourFormat(v, PdfPageFormat{c.width, 800}, {}));
        // Stops the test before sizes[0] is read when the PDF yields no page.
        ASSERT_FALSE(sizes.empty());
        EXPECT_NEAR(sizes[0].width, c.pageWidth, 0.01) << c.width;
        const auto slip = pdfPageSizes(service().genererTicketTiersPayantPourFormat(v, PdfPageFormat{c.width, 800}, {}));
        EXPECT_NEAR(slip[0].width, c.pageWidth, 0.01) << c.width;
    }
}

// The roll and A4 tickets share their blocks: one table of sales, read back
// from both layouts.
TEST_F(TicketPdfTest, TicketsReadBackAsTheSaleSays) {
    // A case is one sale with the strings that both layouts must contain and those that neither
    // may contain, so expected strings have to be worded identically on the roll and on A4.
    struct Case {
        const char* name;
        Vente sale;
        std::vector<std::string> present;
        std::vector<std::string> absent;
    };
    // The total is 2 × 1 000 + 11 925 = 13 925. Paying 15 000 in cash leaves 1 075 of change,
    // which a later case checks on this same sale.
    Vente vat = vente({ligne("Bière", 2, 1000, 0), ligne("Plat", 1, 11925, 19.25)}, {paiement(TypePaiement::especes, 15000)});
    Vente vatOff = vat;
    // Ten percent of 13 925 is 1 392.5, printed as 1 393. The second line keeps 11 925 - 1 193 =
    // 10 732, of which 10 732 × 19.25 / 119.25 is about 1 732 of VAT, leaving 9 000 before tax.
    vatOff.remiseGlobale = 10;
    Vente halfDiscount = vente({ligne("Eau", 1, 1000)});
    // The label shows a whole rate and 12.5 must round up to 13, so rounding halves to the even
    // number would fail here.
    halfDiscount.remiseGlobale = 12.5;
    Vente covered = vente({ligne("Consultation", 1, 10000)},
                          {paiement(TypePaiement::avoir, 8000, "Tiers payant"), paiement(TypePaiement::especes, 2000)});
    // The covered rate comes from the payments: 8 000 of 10 000 is 80 %, and the client owes the
    // remaining 2 000. The payer's share must not be taken for money handed over, hence no change
    // line.
    covered.tiersPayantId = "tp-1";
    covered.clientNom = "Moussa Traoré";
    Vente notCovered = vente({ligne("Consultation", 1, 10000)}, {paiement(TypePaiement::especes, 10000)});
    // A payer id without a payer payment must not bring up the coverage block; the amount covered
    // decides, not the id.
    notCovered.tiersPayantId = "tp-1";
    // A credit payment is listed among the payments but does not count as paid: the net paid stays
    // 0 and the whole 1 500 remains due.
    Vente credit = vente({ligne("Riz", 1.5, 1000)}, {paiement(TypePaiement::credit, 1500)});
    Vente remis = vente({ligne("Pain", 2, 250)}, {paiement(TypePaiement::especes, 500)});
    // montant is what the sale keeps and montantRemis what the client handed over, so the change
    // is 2 000 - 500 = 1 500 while the net paid stays 500.
    remis.paiements[0].montantRemis = 2000;
    Vente notes = vente({ligne("Pain", 2, 250)}, {paiement(TypePaiement::especes, 1000)});
    // The absent strings of this case catch a quantity of 7.5 that is rounded to 8, cut to 7, or
    // printed with a decimal point instead of a comma.
    Vente kilos = vente({ligne("Viande", 7.5, 3000), ligne("Riz", 1250.25, 4)}, {paiement(TypePaiement::especes, 27501)});
    notes.notes = "Livrer avant midi";
    const std::vector<Case> cases{
        {"comptoir sans lignes", vente({}), {"Contact comptoir", "TOTAL TTC 0 FCFA", "Taux TVA HT TTC"}, {"Notes:"}},
        // 0 % first with no VAT (the extraction loses the space of so short a
        // text), then 19,25 % as stored, holding 11925 × 19.25/119.25 = 1925.
        {"TVA", vat, {"0% 0 2 000 2 000", "19,25 % 1 925 10 000 11 925", "TOTAL TTC 13 925 FCFA"}, {"Remise"}},
        // The 1 393 of discount spread over the lines (200 and 1 193): the
        // groups add up to the total, 1 800 + 10 732 = 12 532.
        {"TVA remisée", vatOff,
         {"0% 0 1 800 1 800", "19,25 % 1 732 9 000 10 732", "Remise 10%:", "- 1 393 FCFA", "TOTAL TTC 12 532 FCFA"}, {}},
        {"remise arrondie", halfDiscount, {"Remise 13%:"}, {}},
        {"tiers payant", covered,
         {"TIERS PAYANT — Mutuelle Sahel (80%)", "Prise en charge tiers :", "- 8 000 FCFA", "NET CLIENT : 2 000 FCFA",
          "Net payé client : 2 000 FCFA", "Reste à payer : 0 FCFA", "Moussa Traoré"},
         {"Monnaie rendue"}},
        {"sans paiement tiers", notCovered, {"Net payé client : 10 000 FCFA"}, {"TIERS PAYANT", "NET CLIENT"}},
        {"monnaie rendue", vat, {"Monnaie rendue: 1 075 FCFA", "Reste à payer : 0 FCFA"}, {}},
        {"espèces reçues", remis,
         {"> Espèces: 500 FCFA", "Espèces reçues: 2 000 FCFA", "Monnaie rendue: 1 500 FCFA", "Net payé client : 500 FCFA"},
         {}},
        {"crédit", credit,
         {"> Crédit: 1 500 FCFA", "Net payé client : 0 FCFA", "Reste à payer : 1 500 FCFA", "(1,5)",
          "Vendeur: Awa Diallo | Signature: VENTE-3F | Lignes x1 / Articles x1"},
         {}},
        {"notes", notes, {"Notes:", "Livrer avant midi", "(2)"}, {}},
        // A weighed line prints its decimals and multiplies: 7,5 × 3 000 = 22 500;
        // its thousands are grouped as the amounts are.
        {"kilos", kilos, {"Viande 3 000 22 500 (7,5)", "Riz 4 5 001 (1 250,25)", "TOTAL TTC 27 501 FCFA"}, {"(8)", "(7)", "7.5"}},
    };
    for (const Case& c : cases) {
        for (const bool a4 : {false, true}) {
            // The payer's name is passed for each sale, even those without coverage, so a missing
            // coverage block cannot be explained by a missing name.
            const std::string bytes = a4 ? service().genererTicketA4(c.sale, std::string("Mutuelle Sahel"))
                                         : service().genererTicket(c.sale, std::string("Mutuelle Sahel"));
            std::string t = pdfText(bytes);
            t = flat(t);
            for (const auto& p : c.present) EXPECT_TRUE(has(t, p)) << c.name << (a4 ? " A4: " : " roll: ") << p << "\n" << t;
            for (const auto& p : c.absent) EXPECT_FALSE(has(t, p)) << c.name << (a4 ? " A4: " : " roll: ") << p;
            // The closing sentence is spelled without accents on A4 and with them on the roll; the
            // two wordings are separate strings and must be changed separately.
            EXPECT_TRUE(has(t, a4 ? "Les articles vendus ne sont ni repris, ni echanges."
                                  : "Les articles vendus ne sont ni repris, ni échangés."))
                << c.name;
        }
    }
}

TEST_F(TicketPdfTest, AmountsKeepTheirNarrowSpaceAndFollowTheDecimalsSetting) {
    const Vente v = vente({ligne("Plat", 1, 12500)}, {paiement(TypePaiement::especes, 12500)});
    std::string bytes = service().genererTicket(v, {});
    EXPECT_TRUE(has(pdfText(bytes), "TOTAL TTC\n12 500 FCFA") || has(pdfText(bytes), "12 500 FCFA"));
    // Looks for the narrow no-break space itself among the mapped characters, because extracted
    // text may not tell it from an ordinary space.
    EXPECT_TRUE(has(pdfMappedCharacters(bytes), "\u202F"));
    // The setting is read while a document is generated, so the same sale has to be generated
    // again to show its two decimals.
    AppConstants::setShowDecimals(true);
    bytes = service().genererTicket(v, {});
    EXPECT_TRUE(has(pdfText(bytes), "12 500,00 FCFA"));
}

// Settings reach the tickets through the installed source, not through the sale. On A4 the accent
// in "Tél" is what lets one extracted text prove that the number stands both in the header and in
// the footer.
TEST_F(TicketPdfTest, SettingsFillTheHeaderAndFooterOfBothLayouts) {
    withSettings([](parametres::ParametresGeneraux& s) {
        s.identite.raisonSociale = "Chez Fatou";
        s.identite.adresse = "Rue 12, Dakar";
        s.identite.telephone = "+221 33 000 00 00";
        s.impression.enTeteTicket = "Bienvenue";
        s.impression.mentions = "Merci et à bientôt";
        s.impression.piedPage = "RC SN-DKR-2026";
    });
    const Vente v = vente({ligne("Thé", 1, 300)}, {paiement(TypePaiement::especes, 300)});
    const std::string roll = pdfText(service().genererTicket(v, {}));
    for (const char* p : {"Chez Fatou", "Bienvenue", "Merci et à bientôt", "RC SN-DKR-2026", "Tél: +221 33 000 00 00"})
        EXPECT_TRUE(has(roll, p)) << p;
    const std::string a4 = pdfText(service().genererTicketA4(v, {}));
    // "Tel: " introduces the number in the A4 header, "Tél: " in its footer.
    EXPECT_TRUE(has(a4, "Tel: +221 33 000 00 00"));
    EXPECT_TRUE(has(a4, "Tél: +221 33 000 00 00"));
}

TEST_F(TicketPdfTest, LongSalesPrintEveryLine) {
    std::vector<LigneVente> lines;
    // Ninety lines at 100 match the payment of 9 000. The last number is looked up later, and
    // "Article numéro 90" cannot be found inside an earlier line's name.
    for (int i = 1; i <= 90; ++i) lines.push_back(ligne("Article numéro " + std::to_string(i), 1, 100));
    const Vente v = vente(lines, {paiement(TypePaiement::especes, 9000)});

    const std::string roll = service().genererTicket(v, {});
    const auto rollSizes = pdfPageSizes(roll);
    // The roll has no page breaks: the page grows with the sale, so a long ticket is still one
    // page, far taller than an A4 sheet.
    ASSERT_EQ(rollSizes.size(), 1u);
    EXPECT_GT(rollSizes[0].height, 1400);
    const std::string rollText = pdfText(roll);
    EXPECT_TRUE(has(rollText, "Article numéro 90"));
    EXPECT_TRUE(has(rollText, "TOTAL TTC"));
    EXPECT_TRUE(has(rollText, v.reference));

    const std::string a4 = service().genererTicketA4(v, {});
    const auto a4Sizes = pdfPageSizes(a4);
    ASSERT_GE(a4Sizes.size(), 2u);
    // The table goes on over the next pages without its heading row.
    int last = 0;
    // Pages are numbered from 1. The loop notes where the ninetieth line lands and checks that the
    // column heading "P.U." is missing from the second page on.
    for (int p = 1; p <= static_cast<int>(a4Sizes.size()); ++p) {
        const std::string page = pdfPageText(a4, p);
        if (has(page, "Article numéro 90")) last = p;
        if (p > 1) {
            EXPECT_FALSE(has(page, "P.U.")) << p;
        }
    }
    // Having two pages is not enough, since the second might hold just the totals; the last line
    // must itself be past page one.
    EXPECT_GE(last, 2);
    EXPECT_TRUE(has(pdfText(a4), "TOTAL TTC"));
}

TEST_F(TicketPdfTest, BothCodesCarryTheReference) {
    const Vente v = vente({ligne("Café", 1, 500)}, {paiement(TypePaiement::especes, 500)});
    for (const std::string& bytes : {service().genererTicket(v, {}), service().genererTicketA4(v, {}),
                                     service().genererTicketTiersPayant(v, {})}) {
        // Decoded codes come back as the symbology, a colon and the content. Searching the list
        // keeps the test independent of the order in which the codes are found.
        const auto codes = pdfDecodedCodes(bytes);
        EXPECT_NE(std::find(codes.begin(), codes.end(), "QR-Code:" + v.reference), codes.end());
        EXPECT_NE(std::find(codes.begin(), codes.end(), "CODE-128:" + v.reference), codes.end());
    }
}

TEST_F(TicketPdfTest, PayerSlipFigures) {
    struct Case {
        double total;
        double covered;
        std::optional<std::string> client;
        std::optional<std::string> organisme;
        std::vector<std::string> roll;
        std::vector<std::string> a4;
        std::vector<std::string> absent;
    };
    // The client's rate is 100 minus the covered rate, so the two printed rates add up: 1 000 of 3
    // 000 gives 33 and 67. A zero total must give 0 and 100 instead of dividing by zero, and
    // coverage above the total is not clamped: 15 000 of 10 000 prints 150 %, -50 % and -5 000. An
    // absent client and an empty organisation name both drop their label.
    const std::vector<Case> cases{
        {10000, 8000, "Moussa", "Mutuelle Sahel",
         {"Part client (20%) : 2 000 FCFA", "NET À PAYER TIERS (80%) : 8 000 FCFA", "Bénéficiaire:", "Organisme:",
          "Réf: VT26000042-PC0", "Signature vendeur :", "Cachet organisme :"},
         {"Part client (20%) 2 000 FCFA", "NET A PAYER TIERS (80%) 8 000 FCFA", "Beneficiaire", "Reference: VT26000042-PC0",
          "Document genere pour l'organisme tiers payant."},
         {}},
        {3000, 1000, std::nullopt, std::string(), {"Part client (67%)", "NET À PAYER TIERS (33%)"}, {"Part client (67%)"},
         {"Bénéficiaire", "Beneficiaire", "Organisme", "Contact comptoir"}},
        {0, 0, "Moussa", std::nullopt, {"Part client (100%) : 0 FCFA", "NET À PAYER TIERS (0%) : 0 FCFA"}, {}, {"Organisme"}},
        {10000, 15000, "Moussa", std::nullopt, {"Part client (-50%) : -5 000 FCFA", "NET À PAYER TIERS (150%)"}, {}, {}},
    };
    for (const Case& c : cases) {
        // A zero total is made by a sale without lines, which still carries a payer payment of 0.
        Vente v = vente(c.total > 0 ? std::vector{ligne("Soin", 1, c.total)} : std::vector<LigneVente>{},
                        {paiement(TypePaiement::avoir, c.covered, "Tiers payant")});
        v.clientNom = c.client;
        std::string roll = pdfText(service().genererTicketTiersPayant(v, c.organisme));
        std::string a4 = pdfText(service().genererTicketTiersPayantA4(v, c.organisme));
        roll = flat(roll);
        a4 = flat(a4);
        for (const auto& p : c.roll) EXPECT_TRUE(has(roll, p)) << c.total << "/" << c.covered << " roll: " << p << "\n" << roll;
        for (const auto& p : c.a4) EXPECT_TRUE(has(a4, p)) << c.total << "/" << c.covered << " A4: " << p << "\n" << a4;
        for (const auto& p : c.absent) {
            EXPECT_FALSE(has(roll, p)) << p;
            EXPECT_FALSE(has(a4, p)) << p;
        }
        EXPECT_TRUE(has(roll, "BON TIERS PAYANT"));
        // The slip states who pays what and must carry no VAT table, unlike the sales ticket.
        EXPECT_FALSE(has(roll, "TVA"));
    }
}

TEST_F(TicketPdfTest, CashStateCountsOnlyPaidSalesAndPrintsTheStoredTotals) {
    // Holds the local time zone for the length of the test, so opening and closing times are built
    // and printed in one known zone.
    testing::ScopedTimeZone tz("Africa/Dakar");
    SessionCaisse s;
    s.reference = "CAISSE-0007";
    s.dateOuverture = DateTime::local(2026, 12, 14, 8, 30);
    s.caissierNom = "Awa";
    s.fondCaisseInitial = 10000;
    // The stored total differs on purpose from the two sales, which come to 4 000. The expected 12
    // 500 and its average of 6 250 per ticket can therefore come from the session alone.
    s.totalVentesTTC = 12500;
    s.nombreVentes = 2;
    // The sales below hold 3 000 of cash, so 7 500 - 3 000 = 4 500 is shown as cash from outside
    // sales. The expected drawer is the opening float plus the stored cash: 10 000 + 7 500 = 17
    // 500.
    s.totalEspeces = 7500;
    s.totalCB = 5000;  // 1 500 of it by mobile money, on its own line
    s.totalMobileMoney = 1500;
    // A mode with a zero total gets no line, as the absent "Encaiss. Chèques" checks.
    s.totalCheques = 0;
    s.totalVirements = 2000;

    // Quantities are summed over the paid sales: 1.5 + 1 + 2 = 4.5 articles, or 2.25 per ticket,
    // with the two "Jus" lines merged into 3.5 for 3 500. Without a client name, this sale appears
    // under "Client de passage".
    Vente a = vente({ligne("Jus", 1.5, 1000), ligne("Pain", 1, 500)},
                    {paiement(TypePaiement::especes, 1000), paiement(TypePaiement::cb, 1000)});
    a.reference = "VT1";
    Vente b = vente({ligne("Jus", 2, 1000)}, {paiement(TypePaiement::especes, 2000)});
    b.reference = "VT2";
    b.clientNom = "Moussa";
    std::vector<Vente> sales{a, b};
    // One sale for each of these unpaid statuses. If one were counted, its card payment would
    // raise the "x 1" of the card line, and its article or reference would show up among the
    // absent strings.
    for (const StatutVente st : {StatutVente::brouillon, StatutVente::validee, StatutVente::annulee,
                                 StatutVente::enAttenteDestockage}) {
        Vente other = vente({ligne("Autre", 9, 9999)}, {paiement(TypePaiement::cb, 1)});
        other.statut = st;
        other.reference = "VTX";
        sales.push_back(other);
    }
    const std::string bytes = service().genererTicketEtatCaisse(s, sales);
    std::string t = pdfText(bytes);
    t = flat(t);
    for (const char* p : {"ÉTAT DE CAISSE", "CAISSE CAISSE-0007", "DU 14/12/2026", "2 Tickets (VT1 - VT2)",
                          "Chiffre d'affaires TTC (x 2) 12 500 FCFA", "6 250 moy.", "4,5 art. vendus", "2,25 moy.",
                          // The sales' cash on its line; what else the drawer took (a
                          // deposit, a cash-in) apart, still in the expected cash.
                          "Encaiss. Espèces x 2 3 000 FCFA", "Espèces hors ventes - 4 500 FCFA",
                          "Encaiss. Carte bancaire x 1 3 500 FCFA", "Encaiss. Mobile Money - 1 500 FCFA",
                          "Encaiss. Virements - 2 000 FCFA",
                          "Solde Espèces (Théo.) - 17 500 FCFA", "Ouverture 14/12/2026 08:30 Awa", "ARTICLES (2)",
                          "x 3,5 art. 3 500", "Client de passage", "CAISSIERS (1)", "-Awa x 4,5"})
        EXPECT_TRUE(hasLoose(t, p)) << p << "\n" << t;
    for (const char* p : {"Autre", "VTX", "Encaiss. Chèques", "Clôture 14"}) EXPECT_FALSE(has(t, p)) << p;

    const auto codes = pdfDecodedCodes(bytes);
    // The QR code has its own number form: the turnover is written 12500.0, with a point and no
    // grouping or currency, whatever the printed amounts look like. Its fields are separated by
    // line breaks and the date has no time.
    EXPECT_NE(std::find(codes.begin(), codes.end(), "QR-Code:REF:CAISSE-0007\nDATE:14/12/2026\nCA:12500.0\nCAISSIER:Awa"),
              codes.end())
        << ::testing::PrintToString(codes);

    // A closed session with nothing sold.
    s.nombreVentes = 0;
    // The closing line appears once the session has a closing date. With no ticket, the averages
    // have nothing to divide by, yet the document must still be made, and the article and client
    // blocks disappear.
    s.dateFermeture = DateTime::local(2026, 12, 14, 20, 15);
    s.fermeParNom = "Ibrahima";
    t = pdfText(service().genererTicketEtatCaisse(s, {}));
    t = flat(t);
    for (const char* p : {"0 Ticket -", "Clôture 14/12/2026 20:15 Ibrahima", "0 art. vendus"}) EXPECT_TRUE(has(t, p)) << p << "\n" << t;
    EXPECT_FALSE(has(t, "ARTICLES ("));
    EXPECT_FALSE(has(t, "Client de passage"));
}

// A client covered at 80 % by a payer organisation paid 700 of 3 500: the
// client's line shows 700 and the organisations' 2 800 and 600 stand on their own.
TEST_F(TicketPdfTest, CashStateShowsACoveredClientWhatTheClientPaid) {
    SessionCaisse s;
    s.reference = "CAISSE-0008";
    s.dateOuverture = DateTime::local(2026, 12, 14, 8, 30);
    s.caissierNom = "Awa";
    s.totalVentesTTC = 4500;
    s.nombreVentes = 2;
    Vente couverte = vente({ligne("Sirop", 1, 3500)},
                           {paiement(TypePaiement::avoir, 2800, "Tiers payant"), paiement(TypePaiement::especes, 700)});
    couverte.clientNom = "Fatou";
    // The payer's mode is recognised despite the spaces around it as well as the capitals. If it
    // were missed, the organisations' line would show 2 800 instead of 2 800 + 600 = 3 400, and
    // this client 1 000 instead of 400.
    Vente autre = vente({ligne("Savon", 1, 1000)}, {paiement(TypePaiement::avoir, 600, " tiers PAYANT "),
                                                     paiement(TypePaiement::especes, 400)});
    autre.clientNom = "Moussa";  // the payer's mode written in another case is still the payer's
    const std::string t = flat(pdfText(service().genererTicketEtatCaisse(s, {couverte, autre})));
    for (const char* p : {"Fatou x 1 700", "Moussa x 1 400", "Tiers payant - 3 400"})
        EXPECT_TRUE(hasLoose(t, p)) << p << "\n" << t;
    // The full price of the covered sale must not be shown as the client's own spending.
    EXPECT_FALSE(hasLoose(t, "Fatou x 1 3 500")) << t;
}

TEST_F(TicketPdfTest, DocumentsAreMadeWithoutFontsOrLogo) {
    service().setFontSource(std::make_shared<pdf::NoFontSource>());
    // On Linux this path is a text file, not an image, so the logo cannot be decoded. Together
    // with the missing fonts, it checks that a broken resource costs the document its look but not
    // its content.
    withSettings([](parametres::ParametresGeneraux& s) { s.identite.logoPath = "/etc/hostname"; });
    const Vente v = vente({ligne("Café", 1, 500)}, {paiement(TypePaiement::especes, 500)});
    EXPECT_TRUE(has(pdfText(service().genererTicket(v, {})), "TOTAL TTC"));
    EXPECT_TRUE(has(pdfText(service().genererTicketA4(v, {})), "TOTAL TTC"));
}

}  // namespace
}  // namespace tavrin::ventes
