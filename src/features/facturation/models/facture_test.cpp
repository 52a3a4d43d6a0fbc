/*
 * Checks an invoice's computed figures, lateness, copying and JSON form against amounts worked out
 * by hand, mostly on one sample invoice of two lines. Since amounts are computed when asked for,
 * the tests change a field, the display constant or the clock and then question the same object
 * again. Amounts come out in whole francs unless AppConstants::showDecimals is set, in which case
 * they come out in hundredths. That constant and the clock are shared by the whole process, so the
 * fixture sets the clock before each test and restores both after it. The JSON tests go through
 * toJson and fromJson, with stored text, minimal input and broken input.
 */
#include "features/facturation/models/facture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <iterator>
#include <memory>

#include "core/currency/app_constants.h"
#include "core/services/mongo_sync_service.h"
#include "platform/clock.h"

namespace tavrin::facturation {
namespace {

using namespace std::chrono_literals;

// The arguments are positional: quantity, unit price before tax, discount, discount type, then VAT
// rate in percent. Three of them are neighbouring doubles, so swapping two still compiles.
LigneFacture factureTestLigne(std::string id, double q, double p, double remise, std::string type, double taux) {
    return LigneFacture{.id = std::move(id), .description = "Article", .quantite = q, .prixUnitaireHT = p,
                        .remise = remise, .remiseType = std::move(type), .tauxTva = taux};
}

// The lines come to 2 x 1000 less 10 % = 1800 at 19.25 % VAT, and 500 at no VAT. The global 10 is
// a percentage because remiseGlobaleType keeps its default. Nothing is settled and the status
// stays brouillon. The due date, 10 February 2025, is already past on the fixture's clock, so the
// sample is overdue unless a test changes that.
Facture factureTestExemple() {
    return Facture{
        .id = "f1",
        .numero = "FAC-2025-00001",
        .type = TypeFacture::facture,
        .origine = OrigineFacture::vente,
        .clientId = "c1",
        .clientNom = "Client",
        .dateFacture = DateTime::utc(2025, 1, 10),
        .dateEcheance = DateTime::utc(2025, 2, 10),
        .lignes = {factureTestLigne("l1", 2, 1000, 10, "pourcentage", 19.25),
                   factureTestLigne("l2", 1, 500, 0, "pourcentage", 0)},
        .remiseGlobale = 10,
    };
}

class FactureTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(clock); }
    void TearDown() override {
        Clock::setInstance(nullptr);
        // Some tests end with showDecimals still true. Without this reset the whole-franc figures
        // expected by a later test would depend on the order in which tests run.
        AppConstants::resetToDefaults();
    }
    // GoogleTest builds a new fixture for each test, so a test that moves this clock does not
    // shift the time seen by the next one.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2025, 3, 1, 12, 0));
};

TEST_F(FactureTest, LineAmountsTakeTheDiscountAsAnAmountOnlyForMontant) {
    auto l = factureTestLigne("l", 2, 1000, 10, "pourcentage", 19.25);
    EXPECT_DOUBLE_EQ(l.montantRemise(), 200);
    EXPECT_DOUBLE_EQ(l.montantHT(), 1800);
    // Each amount is made once on the grid: 346.5 of VAT is 347 francs.
    EXPECT_DOUBLE_EQ(l.montantTVA(), 347);
    // The total adds the rounded VAT to the net amount, 1800 + 347, so the printed figures add up.
    EXPECT_DOUBLE_EQ(l.montantTTC(), 2147);
    AppConstants::showDecimals = true;
    EXPECT_DOUBLE_EQ(l.montantTVA(), 346.5);
    EXPECT_DOUBLE_EQ(l.montantTTC(), 2146.5);
    AppConstants::showDecimals = false;
    l.remiseType = "montant";
    EXPECT_DOUBLE_EQ(l.montantRemise(), 10);
    // An amount is taken once off the whole line, not off each unit: 2000 - 10 = 1990, not 1980.
    EXPECT_DOUBLE_EQ(l.montantHT(), 1990);
    // The match on "montant" is exact and case-sensitive. Any other text makes the same 10 a
    // percentage, 200 off 2000.
    for (const char* other : {"Montant", "MONTANT", "", "pourcentage"}) {
        l.remiseType = other;
        EXPECT_DOUBLE_EQ(l.montantRemise(), 200) << other;
    }
}

TEST_F(FactureTest, WorkedTotalsWithGlobalDiscountAndVatBreakdown) {
    Facture f = factureTestExemple();
    EXPECT_DOUBLE_EQ(f.sousTotalHT(), 2300);
    EXPECT_DOUBLE_EQ(f.montantRemiseGlobale(), 230);
    EXPECT_DOUBLE_EQ(f.totalHT(), 2070);
    // The 230 off is spread 180 and 50 over the lines; the VAT of the
    // 1620 left of the first is made once: 311.85, 312 francs.
    EXPECT_DOUBLE_EQ(f.totalTVA(), 312);
    EXPECT_DOUBLE_EQ(f.totalTTC(), 2382);
    auto d = f.detailTva();
    // Entries are ordered by rising rate, not by line order: the untaxed group comes first
    // although its line is second.
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].taux, 0);
    EXPECT_DOUBLE_EQ(d[0].baseHT, 450);
    EXPECT_EQ(d[0].montantTva, 0);
    EXPECT_EQ(d[1].taux, 19.25);
    EXPECT_DOUBLE_EQ(d[1].baseHT, 1620);
    EXPECT_DOUBLE_EQ(d[1].montantTva, 312);
    // The text comparison fixes the key order too, and that whole amounts are written as reals,
    // 1620.0 rather than 1620.
    EXPECT_EQ(d[1].toJson().dump(), R"({"taux":19.25,"baseHT":1620.0,"montantTva":312.0})");

    f.montantRegle = 1000;
    EXPECT_DOUBLE_EQ(f.montantRestant(), 1382);
    // The due date has passed, yet the status is partiel: a part payment takes precedence over
    // enRetard.
    EXPECT_EQ(f.statutPaiement(), StatutPaiement::partiel);
    AppConstants::showDecimals = true;
    EXPECT_DOUBLE_EQ(f.totalTVA(), 311.85);
    // Only the display constant changed: 2070 + 311.85 - 1000 = 1381.85.
    EXPECT_DOUBLE_EQ(f.montantRestant(), 1381.85);
    AppConstants::showDecimals = false;

    // A "montant" global discount is taken as it stands; other spellings are percentages.
    f.remiseGlobale = 230;
    f.remiseGlobaleType = "montant";
    EXPECT_DOUBLE_EQ(f.montantRemiseGlobale(), 230);
    f.remiseGlobaleType = "Montant";
    // 230 % of 2300 is 5290. The discount is not capped at the subtotal.
    EXPECT_DOUBLE_EQ(f.montantRemiseGlobale(), 5290);
}

TEST_F(FactureTest, BreakdownGroupsRatesAndKeepsFreeLines) {
    Facture f = factureTestExemple();
    f.remiseGlobale = 0;
    f.lignes = {factureTestLigne("a", 1, 100, 0, "", 19.25), factureTestLigne("b", 1, 50, 0, "", 0),
                factureTestLigne("c", 2, 100, 0, "", 19.25)};
    auto d = f.detailTva();
    ASSERT_EQ(d.size(), 2u);
    EXPECT_EQ(d[0].taux, 0);
    // Lines a and c share the 19.25 rate and merge into one base, 100 + 200.
    EXPECT_DOUBLE_EQ(d[1].baseHT, 300);
    // Without a global discount the invoice's VAT is the sum of the VAT already rounded on each
    // line: 19 + 0 + 39 = 58.
    EXPECT_DOUBLE_EQ(f.totalTVA(), f.lignes[0].montantTVA() + f.lignes[1].montantTVA() + f.lignes[2].montantTVA());

    // Lines priced at zero still give one entry per rate. Only an invoice without lines has an
    // empty breakdown.
    f.lignes = {factureTestLigne("a", 1, 0, 0, "", 19.25), factureTestLigne("b", 3, 0, 0, "", 0)};
    d = f.detailTva();
    ASSERT_EQ(d.size(), 2u);
    for (const auto& e : d) {
        EXPECT_EQ(e.baseHT, 0);
        EXPECT_EQ(e.montantTva, 0);
    }
    EXPECT_EQ(f.totalTTC(), 0);
    f.lignes.clear();
    EXPECT_TRUE(f.detailTva().empty());
}

TEST_F(FactureTest, DaysLateFollowTheApplicationClock) {
    Facture f = factureTestExemple();  // nothing settled
    const DateTime now = DateTime::utc(2025, 3, 1, 12, 0);
    f.dateEcheance = now - 74h;  // 3 days and 2 hours
    EXPECT_EQ(f.joursRetard(), 3);
    EXPECT_EQ(f.statutPaiement(), StatutPaiement::enRetard);
    EXPECT_TRUE(f.estEnRetard());
    f.dateEcheance = now - 20h;
    // Lateness counts whole days, so 20 hours past the due date is 0 days and the status stays
    // nonPaye. The boundary is exactly 24 hours, tested next.
    EXPECT_EQ(f.joursRetard(), 0);
    EXPECT_EQ(f.statutPaiement(), StatutPaiement::nonPaye);
    EXPECT_FALSE(f.estEnRetard());
    f.dateEcheance = now - 24h;
    EXPECT_TRUE(f.estEnRetard());
    // A cancelled invoice still shows its whole total left, but nobody owes it.
    f.statut = StatutFacture::annulee;
    EXPECT_FALSE(f.estEnRetard());
    f.statut = StatutFacture::validee;
    clock->set(now - 48h);  // the application clock, not the system time, decides
    // The clock now stands 24 hours before the due date. The count stops at 0 and does not go
    // negative.
    EXPECT_EQ(f.joursRetard(), 0);

    // Overpaid: negative remainder, paid, never late.
    f.dateEcheance = now - 240h;
    // The due date is 8 days before the moved clock, so only the payment keeps this invoice from
    // being late: 2382 - 5000 = -2618.
    f.montantRegle = 5000;
    EXPECT_LT(f.montantRestant(), 0);
    EXPECT_EQ(f.statutPaiement(), StatutPaiement::paye);
    EXPECT_EQ(f.joursRetard(), 0);
}

TEST_F(FactureTest, ConstructorDefaultsAndStateTests) {
    Facture f{.id = "f", .numero = "n", .clientId = "c", .clientNom = "C"};
    EXPECT_EQ(f.categorie, CategorieFacture::client);
    EXPECT_EQ(f.statut, StatutFacture::brouillon);
    EXPECT_EQ(f.devise, "XAF");
    EXPECT_EQ(f.tauxChange, 1);
    EXPECT_EQ(f.remiseGlobale, 0);
    EXPECT_EQ(f.remiseGlobaleType, "pourcentage");
    EXPECT_EQ(f.montantRegle, 0);
    EXPECT_TRUE(f.reglementIds.empty() && f.piecesJointes.empty());
    EXPECT_FALSE(f.soldeAutoriseEnTresorerie);
    EXPECT_FALSE(f.clientAdresse || f.dateAutorisationSolde || f.validatedAt || f.notes);
    // No lines, nothing settled.
    EXPECT_TRUE(f.estPayee());
    EXPECT_FALSE(f.estEnRetard());
    EXPECT_FALSE(f.estFactureAcompte());
    EXPECT_FALSE(f.peutEtreValidee());

    // With hundredths a remainder of 0.01 counts as paid, 0.02 does not.
    AppConstants::showDecimals = true;
    // A due date long past leaves the remainder alone to decide between late and not late in the
    // checks below.
    f.dateEcheance = DateTime::utc(2025, 1, 1);
    f.lignes = {factureTestLigne("l", 1, 0.01, 0, "", 0)};
    EXPECT_EQ(f.montantRestant(), 0.01);
    // The threshold is inclusive: a remainder equal to kSeuilSoldeRegle is settled.
    EXPECT_TRUE(f.estPayee());
    EXPECT_FALSE(f.estEnRetard());
    EXPECT_FALSE(f.estFactureAcompte());
    f.lignes = {factureTestLigne("l", 1, 0.02, 0, "", 0)};
    EXPECT_FALSE(f.estPayee());
    EXPECT_TRUE(f.estEnRetard());
    EXPECT_FALSE(f.estFactureAcompte());  // nothing paid yet
    AppConstants::showDecimals = false;
    f.lignes = {factureTestLigne("l", 1, 100, 0, "", 0)};
    f.montantRegle = 50;
    EXPECT_TRUE(f.estFactureAcompte());
    f.montantRegle = 0.01;
    // The threshold applies to the paid side as well: 0.01 settled out of 100 counts as nothing
    // paid.
    EXPECT_FALSE(f.estFactureAcompte());

    EXPECT_TRUE(f.peutEtreValidee());
    // Only the status changes here, so it alone makes validation impossible: an invoice already
    // validated cannot be validated again.
    f.statut = StatutFacture::validee;
    EXPECT_FALSE(f.peutEtreValidee());
}

TEST_F(FactureTest, CopyWithChangesOnlyWhatIsGivenAndNeverClears) {
    Facture f = factureTestExemple();
    f.notes = "n";
    f.validatedAt = DateTime::utc(2025, 1, 11);
    Facture same = f.copyWith({});
    // Comparing the JSON forms covers each written key at once, updatedAt included.
    EXPECT_EQ(same.toJson(), f.toJson());

    Facture c = f.copyWith({.montantRegle = 0, .statut = StatutFacture::payee,
                            .updatedAt = DateTime::utc(2025, 2, 1)});
    EXPECT_EQ(c.statut, StatutFacture::payee);
    EXPECT_EQ(c.notes, "n");
    EXPECT_EQ(c.validatedAt, DateTime::utc(2025, 1, 11));
    // estPayee goes by the amounts: 2382 is still due although the status says payee.
    EXPECT_FALSE(c.estPayee());  // nothing reconciles the status with the amounts
    EXPECT_EQ(c.updatedAt, DateTime::utc(2025, 2, 1));
    EXPECT_EQ(c.numero, f.numero);

    // Designated initialisers must follow the declaration order of Changes, so the date comes
    // before the flag.
    Facture d = f.copyWith({.dateAutorisationSolde = DateTime::utc(2025, 2, 2), .soldeAutoriseEnTresorerie = true});
    EXPECT_TRUE(d.soldeAutoriseEnTresorerie);
    EXPECT_EQ(d.dateAutorisationSolde, DateTime::utc(2025, 2, 2));

    // A line's copy takes its new id and quantity by position. A negative quantity is kept as
    // given, and the price, discount and rate carry over.
    LigneFacture l = f.lignes[0].copyWith("l9", -2);
    EXPECT_EQ(l.id, "l9");
    EXPECT_EQ(l.quantite, -2);
    EXPECT_EQ(l.description, f.lignes[0].description);
    EXPECT_EQ(l.prixUnitaireHT, 1000);
    EXPECT_EQ(l.remise, 10);
    EXPECT_EQ(l.tauxTva, 19.25);
}

TEST_F(FactureTest, NombreArticlesTruncatesEachQuantity) {
    Facture f = factureTestExemple();
    f.lignes = {factureTestLigne("a", 2.7, 1, 0, "", 0), factureTestLigne("b", 1.5, 1, 0, "", 0)};
    // 2.7 counts as 2 and 1.5 as 1, giving 3. Truncating the sum, 4.2, would give 4.
    EXPECT_EQ(f.nombreArticles(), 3);
}

TEST_F(FactureTest, JsonRoundTripKeepsEveryFieldAndRewritesComputedKeys) {
    Facture f = factureTestExemple();
    f.categorie = CategorieFacture::fournisseur;
    f.clientAdresse = clients::Adresse{.adresse = {}, .ville = "Douala", .codePostal = {}, .pays = {}};
    f.clientEmail = "c@x.cm";
    f.reglementIds = {"r1", "r2"};
    f.piecesJointes = {"p.pdf"};
    f.soldeAutoriseEnTresorerie = true;
    f.dateAutorisationSolde = DateTime::local(2025, 1, 20, 8, 30);
    f.validatedAt = DateTime::utc(2025, 1, 11, 9, 0, 0, 0, 5);
    f.createdBy = "u1";
    f.createdByName = "Alice";
    f.createdAt = DateTime::utc(2025, 1, 10, 8);
    f.updatedAt = DateTime::local(2025, 1, 10, 9);
    f.montantRegle = 100;

    Json j = f.toJson();
    // Fifty keys are written although fields such as notes and commandeId are unset here. Adding
    // or removing a key in toJson must be matched in this count.
    ASSERT_EQ(j.size(), 50u);
    EXPECT_EQ(j.begin().key(), "id");
    EXPECT_EQ(std::prev(j.end()).key(), "updatedAt");
    EXPECT_EQ(j["statutPaiement"], "partiel");
    // A local time is written without a suffix and a UTC time with Z. The reader tells them apart
    // by that, so losing the suffix would shift the moment.
    EXPECT_EQ(j["dateAutorisationSolde"], "2025-01-20T08:30:00.000");
    EXPECT_EQ(j["createdAt"], "2025-01-10T08:00:00.000Z");
    EXPECT_EQ(j["lignes"][0].size(), 17u);
    EXPECT_TRUE(j["lignes"][0]["quantite"].is_number_float());
    // The payment status is computed afresh on the second write. It matches because the test clock
    // stands still.
    EXPECT_EQ(Facture::fromJson(j).toJson(), j);

    // Computed keys are never read back.
    j["totalTTC"] = 1;
    j["lignes"][0]["montantHT"] = 0;
    EXPECT_DOUBLE_EQ(Facture::fromJson(j).totalTTC(), 2382);
}

// An invoice as the previous release stored it: its amounts computed in
// reals (192.5 and 7.132125 of VAT), paid to the hundredth.
constexpr const char* kFactureStockeeEnCentimes = R"({
  "id": "f-old", "numero": "FAC-2024-00007", "categorie": "client", "type": "facture", "origine": "manuelle",
  "clientId": "c1", "clientNom": "Client", "dateFacture": "2024-06-03T10:00:00.000",
  "dateEcheance": "2024-07-03T10:00:00.000",
  "lignes": [
    {"id": "l1", "description": "Service", "quantite": 1, "prixUnitaireHT": 1000, "remise": 0,
     "remiseType": "pourcentage", "tauxTva": 19.25, "montantRemise": 0, "montantHT": 1000, "montantTVA": 192.5,
     "montantTTC": 1192.5},
    {"id": "l2", "description": "Pièces", "quantite": 3, "prixUnitaireHT": 12.35, "remise": 0,
     "remiseType": "pourcentage", "tauxTva": 19.25, "montantRemise": 0, "montantHT": 37.05,
     "montantTVA": 7.132125, "montantTTC": 44.182125}],
  "sousTotalHT": 1037.05, "remiseGlobale": 0, "remiseGlobaleType": "pourcentage", "montantRemiseGlobale": 0,
  "totalHT": 1037.05, "totalTVA": 199.632125, "totalTTC": 1236.682125, "montantRegle": 1236.68,
  "montantRestant": 0.002125, "statut": "payee", "statutPaiement": "paye"})";

TEST_F(FactureTest, AnInvoiceStoredInHundredthsReadsItsFiguresAsTheyStandAndStaysPaid) {
    const Facture f = Facture::fromJson(Json::parse(kFactureStockeeEnCentimes));
    // What was typed and paid reads as stored, and is written back as it was.
    EXPECT_EQ(f.lignes[1].prixUnitaireHT, 12.35);
    // The stored payment is not rounded on reading, even in whole francs. Rounding it would lose
    // the 0.68 when the invoice is saved again.
    EXPECT_EQ(f.montantRegle, 1236.68);
    EXPECT_EQ(f.toJson()["montantRegle"], 1236.68);
    EXPECT_EQ(f.toJson()["lignes"][1]["prixUnitaireHT"], 12.35);

    // In whole francs its amounts are made on the grid: 1000 + 193 and
    // 37 + 7. The 0.32 left is no franc anyone can pay: nothing is left.
    EXPECT_DOUBLE_EQ(f.totalHT(), 1037);
    EXPECT_DOUBLE_EQ(f.totalTVA(), 200);
    EXPECT_DOUBLE_EQ(f.totalTTC(), 1237);
    EXPECT_EQ(f.montantRestant(), 0);
    EXPECT_TRUE(f.estPayee());
    EXPECT_EQ(f.statutPaiement(), StatutPaiement::paye);
    EXPECT_FALSE(f.estFactureAcompte());
    auto moinsUn = f;
    moinsUn.montantRegle = 1236;
    // A whole franc is missing here, 1237 - 1236, and that is still owed.
    EXPECT_FALSE(moinsUn.estPayee());
    // Its first line alone, 1 193 in whole francs, paid 1 192.5: the half
    // franc left is paid too, and read so by every figure of the invoice.
    auto uneLigne = f;
    uneLigne.lignes.resize(1);
    uneLigne.montantRegle = 1192.5;
    EXPECT_DOUBLE_EQ(uneLigne.totalTTC(), 1193);
    EXPECT_TRUE(uneLigne.estPayee());
    EXPECT_EQ(uneLigne.statutPaiement(), StatutPaiement::paye);
    // The due date is in July 2024, months before the test clock, so 0 days late can only come
    // from the invoice counting as paid.
    EXPECT_EQ(uneLigne.joursRetard(), 0);
    EXPECT_FALSE(uneLigne.estFactureAcompte());

    // With hundredths it is the invoice it was, to the cent.
    AppConstants::showDecimals = true;
    EXPECT_DOUBLE_EQ(f.totalHT(), 1037.05);
    // VAT is rounded per line to the hundredth: 192.5 + 7.13.
    EXPECT_DOUBLE_EQ(f.totalTVA(), 199.63);
    EXPECT_DOUBLE_EQ(f.totalTTC(), 1236.68);
    EXPECT_DOUBLE_EQ(f.montantRestant(), 0);
    EXPECT_TRUE(f.estPayee());
}

TEST_F(FactureTest, JsonReaderDefaultsAndFailures) {
    Json j = {{"id", "f"}, {"numero", "n"}, {"clientId", "c"}, {"clientNom", "C"},
              {"dateFacture", "2025-01-10"}, {"dateEcheance", "2025-02-10T00:00:00Z"},
              {"lignes", Json::array({{{"id", "l"}, {"description", "d"}, {"quantite", 3}, {"prixUnitaireHT", 10}}})}};
    Facture f = Facture::fromJson(j);
    // No creation date was given, so the reader takes the current time. The two readings agree
    // because the test clock does not advance.
    EXPECT_EQ(f.createdAt, MongoSyncService::now());
    EXPECT_TRUE(f.createdAt.isUtc());
    EXPECT_EQ(f.updatedAt, f.createdAt);
    // A date text without Z is read as local time, one with Z as UTC.
    EXPECT_FALSE(f.dateFacture.isUtc());
    EXPECT_TRUE(f.dateEcheance.isUtc());
    EXPECT_EQ(f.createdBy, "");
    EXPECT_EQ(f.createdByName, "Inconnu");
    EXPECT_EQ(f.categorie, CategorieFacture::client);
    EXPECT_EQ(f.type, TypeFacture::facture);
    EXPECT_EQ(f.origine, OrigineFacture::manuelle);
    EXPECT_EQ(f.devise, "XAF");
    EXPECT_EQ(f.tauxChange, 1);
    // A JSON integer is accepted where a real is expected. Text is not, as the failures below
    // show.
    EXPECT_EQ(f.lignes[0].quantite, 3.0);
    EXPECT_EQ(f.lignes[0].tauxTva, 19.25);
    EXPECT_EQ(f.lignes[0].unite, "unité");
    EXPECT_EQ(f.lignes[0].remiseType, "pourcentage");

    // The category falls back on the origin.
    struct Cas {
        Json categorie;
        const char* origine;
        CategorieFacture attendu;
    };
    // A missing or unknown category is derived from the origin: achat gives fournisseur, vente
    // gives client. A valid category wins even when the origin points the other way, as in the
    // last two cases.
    for (const Cas& c : {Cas{nullptr, "achat", CategorieFacture::fournisseur},
                         Cas{"inconnue", "vente", CategorieFacture::client},
                         Cas{"inconnue", "achat", CategorieFacture::fournisseur},
                         Cas{"fournisseur", "vente", CategorieFacture::fournisseur},
                         Cas{"client", "achat", CategorieFacture::client}}) {
        Json k = j;
        k["categorie"] = c.categorie;
        k["origine"] = c.origine;
        EXPECT_EQ(Facture::fromJson(k).categorie, c.attendu) << c.categorie.dump() << c.origine;
    }
    Json payee = j;
    // Status names are case-sensitive. An unknown one falls back to brouillon without throwing, so
    // a misspelt paid invoice reads as a draft.
    payee["statut"] = "Payee";
    EXPECT_EQ(Facture::fromJson(payee).statut, StatutFacture::brouillon);

    Json nulls = j;
    // A null list reads as no lines, whereas a null dateFacture throws.
    nulls["lignes"] = nullptr;
    EXPECT_TRUE(Facture::fromJson(nulls).lignes.empty());

    // Each case makes one change to a fresh copy of the valid input, so the exception can only
    // come from that change.
    auto fails = [&](auto change) {
        Json k = j;
        change(k);
        EXPECT_THROW(Facture::fromJson(k), JsonReadError) << k.dump();
    };
    fails([](Json& k) { k["lignes"][0].erase("quantite"); });
    fails([](Json& k) { k["lignes"][0]["quantite"] = "3"; });
    // Elements are checked too: a list whose entry is not an object is refused as a whole.
    fails([](Json& k) { k["lignes"] = Json::array({1}); });
    fails([](Json& k) { k.erase("clientNom"); });
    fails([](Json& k) { k["dateFacture"] = "10/01/2025"; });
    fails([](Json& k) { k["dateFacture"] = nullptr; });
    fails([](Json& k) { k["reglementIds"] = Json::array({1}); });
    fails([](Json& k) { k["clientAdresse"] = "Douala"; });
    fails([](Json& k) { k["notes"] = 3; });
    // Optional fields may be absent, but when present they must have the right JSON type: text is
    // not converted to a boolean.
    fails([](Json& k) { k["soldeAutoriseEnTresorerie"] = "oui"; });
}

}  // namespace
}  // namespace tavrin::facturation
