/*
 * Tests the payslip's JSON reading, its totals, its period label and its copies. Most cases share
 * fichePaieExemple, whose round amounts make the totals easy to check by hand. The clock is
 * replaced just where a document without a generation date is read, since that is where the
 * current time enters the result.
 */
#include "features/personnel/models/fiche_paie.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"

namespace tavrin::personnel {
namespace {

// The destructor installs a null instance and does not bring back an earlier clock, so two of
// these scopes must not overlap.
class FichePaieClockScope {
public:
    explicit FichePaieClockScope(DateTime t) { Clock::setInstance(std::make_shared<ManualClock>(t)); }
    ~FichePaieClockScope() { Clock::setInstance(nullptr); }
};

// dateGeneration is given, so the example does not depend on the clock.
FichePaie fichePaieExemple() {
    return FichePaie{.id = 1, .personnelId = 2, .mois = 3, .annee = 2025, .salaireBase = 500, .heuresNormales = 151.67,
                     .heuresSupplementaires = 4, .tauxHoraire = 5, .tauxHeuresSupp = 1.25, .primes = 50,
                     .indemnites = 20, .deductions = 30, .cotisationsSalariales = 100, .cotisationsPatronales = 200,
                     .statut = StatutPaie::brouillon, .dateGeneration = DateTime::utc(2025, 4, 1, 8)};
}

TEST(FichePaieTest, MinimalDocumentReadsZeroAmountsAndDefaults) {
    FichePaieClockScope clock(DateTime::local(2025, 4, 1, 7, 45));
    FichePaie f = FichePaie::fromJson(Json{{"id", 1}, {"personnelId", 2}, {"mois", 3}, {"annee", 2025}});
    // The comparison covers all fields, including those left at their member defaults, which ties
    // the reader's fallbacks to the struct's own.
    FichePaie expected{.id = 1, .personnelId = 2, .mois = 3, .annee = 2025, .dateGeneration = DateTime::local(2025, 4, 1, 7, 45)};
    EXPECT_EQ(f, expected);
    EXPECT_EQ(f.tauxHeuresSupp, 1.25);
    EXPECT_EQ(f.salaireBase, 0.0);
    EXPECT_EQ(f.statut, StatutPaie::brouillon);
    EXPECT_FALSE(f.dateValidation);
    EXPECT_FALSE(f.datePaiement);
    EXPECT_FALSE(f.commentaire);
}

TEST(FichePaieTest, ReaderAcceptsIntegerAmountsAndRefusesRealIntegers) {
    Json base{{"id", 1}, {"personnelId", 2}, {"mois", 3}, {"annee", 2025}};
    Json d = base;
    d["salaireBase"] = 150;
    // State names match exactly: another case or an accent reads as brouillon, without an
    // exception. Plain "paye", tried further down, is accepted.
    for (const char* statut : {"Valide", "validé", "payé", "PAYE"}) {
        d["statut"] = statut;
        EXPECT_EQ(FichePaie::fromJson(d).statut, StatutPaie::brouillon) << statut;
    }
    // An integer is accepted where an amount is due and becomes a double.
    EXPECT_EQ(FichePaie::fromJson(d).salaireBase, 150.0);
    d["statut"] = "paye";
    EXPECT_EQ(FichePaie::fromJson(d).statut, StatutPaie::paye);

    // The reverse is refused: 3.0 is no month. Having a default does not excuse a wrong kind
    // either, as primes and tauxHeuresSupp show.
    const std::vector<std::pair<const char*, Json>> bad = {
        {"mois", 3.0},        {"annee", nullptr},      {"id", "1"},          {"primes", "50"},
        {"dateValidation", 5}, {"datePaiement", "??"}, {"commentaire", 1.5}, {"tauxHeuresSupp", true},
    };
    for (const auto& [key, value] : bad) {
        Json b = base;
        b[key] = value;
        EXPECT_THROW(FichePaie::fromJson(b), JsonReadError) << key << " = " << value.dump();
    }
}

TEST(FichePaieTest, GrossNetAndEmployerCost) {
    FichePaie f = fichePaieExemple();
    // Gross is 500 + 4 x 5 x 1.25 + 50 + 20 = 595, net is 595 - (100 + 30) = 465, and the employer
    // pays 595 + 200 = 795.
    EXPECT_DOUBLE_EQ(f.salaireBrut(), 595.0);
    EXPECT_DOUBLE_EQ(f.salaireNet(), 465.0);
    EXPECT_DOUBLE_EQ(f.coutEmployeur(), 795.0);
    // Normal hours fall from 151.67 to 10 and the three totals must not move.
    f.heuresNormales = 10;
    EXPECT_DOUBLE_EQ(f.salaireBrut(), 595.0) << "normal hours take no part";
    EXPECT_DOUBLE_EQ(f.salaireNet(), 465.0);
    EXPECT_DOUBLE_EQ(f.coutEmployeur(), 795.0);
}

TEST(FichePaieTest, PeriodeLabel) {
    FichePaie f = fichePaieExemple();
    EXPECT_EQ(f.periodeLabel(), "Mars 2025");
    f.mois = 8;
    EXPECT_EQ(f.periodeLabel(), "Août 2025");
    f.mois = 12;
    f.annee = 10000;
    EXPECT_EQ(f.periodeLabel(), "Décembre 10000");
    // A month just past the end of the table is written as its number.
    f.mois = 13;
    EXPECT_EQ(f.periodeLabel(), "13 10000");
}

TEST(FichePaieTest, JsonRoundTripAndCopies) {
    FichePaie f = fichePaieExemple().copyWith(
        {.statut = StatutPaie::paye, .dateValidation = DateTime::local(2025, 4, 2), .datePaiement = DateTime::utc(2025, 4, 5, 12)});
    f.commentaire = "RAS";
    Json j = f.toJson();
    ASSERT_EQ(j.size(), 19u);
    // The base was given as 500 but is held as a double, so it is written with a decimal part.
    EXPECT_EQ(j["salaireBase"].dump(), "500.0");
    EXPECT_EQ(j["statut"], "paye");
    EXPECT_EQ(j["datePaiement"], "2025-04-05T12:00:00.000Z");
    EXPECT_EQ(j["dateValidation"], "2025-04-02T00:00:00.000");
    // One date is UTC and another local, and the equality requires both to come back as they were.
    EXPECT_EQ(FichePaie::fromJson(j), f);

    // Moving back from paye to valide leaves the payment date in place: copyWith ties no date to a
    // state.
    FichePaie g = f.copyWith({.statut = StatutPaie::valide});
    EXPECT_EQ(g.statut, StatutPaie::valide);
    EXPECT_EQ(g.datePaiement, f.datePaiement) << "a state alone keeps every date";
    EXPECT_EQ(g.dateValidation, f.dateValidation);
    EXPECT_EQ(g.dateGeneration, f.dateGeneration);
    EXPECT_EQ(f.copyWith({.id = 7}).id, 7);
    EXPECT_EQ(enumToString(StatutPaie::valide), "StatutPaie.valide");
}

}  // namespace
}  // namespace tavrin::personnel
