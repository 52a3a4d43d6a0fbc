/*
 * Checks how a journal entry is read from JSON, written back and totalled. The JSON tests start
 * from one valid two-line entry and change or remove a single key at a time, so a refusal has one
 * cause. The totals test builds its entries in memory and never goes through JSON.
 */
#include "features/comptabilite/models/ecriture.h"

#include <gtest/gtest.h>

#include <limits>

namespace tavrin::comptabilite {
namespace {

// Leaves out the optional document and validation keys, the credit of l1 and the debit of l2, so a
// plain read also goes through the defaults. The debit of l1 is an integer and the credit of l2 a
// floating number.
Json ecritureTestJson() {
    return Json{{"id", "ecr_1"},
                {"numero", "VT-2025-00001"},
                {"journalId", "journal_vt"},
                {"journalCode", "VT"},
                {"date", "2025-02-01T10:00:00.000"},
                {"libelle", "Vente V1"},
                {"lignes",
                 Json::array({Json{{"id", "l1"}, {"compteId", "compte_411000"}, {"compteNumero", "411000"},
                                   {"compteLibelle", "Clients"}, {"libelle", "Client"}, {"debit", 1000}},
                              Json{{"id", "l2"}, {"compteId", "compte_701000"}, {"compteNumero", "701000"},
                                   {"compteLibelle", "Ventes"}, {"libelle", "Vente"}, {"credit", 1000.0},
                                   {"lettrage", "A"}, {"dateEcheance", "2025-03-01T00:00:00.000Z"}}})},
                {"statut", "validee"},
                {"createdBy", "system"},
                {"createdByName", "Système"},
                {"createdAt", "2025-02-01T10:00:00.000"},
                {"updatedAt", "2025-02-01T10:00:00.000"}};
}

TEST(EcritureJsonTest, ReadsLinesInOrderAndWritesEveryKey) {
    auto e = Ecriture::fromJson(ecritureTestJson());
    ASSERT_EQ(e.lignes.size(), 2u);
    EXPECT_EQ(e.lignes[0].id, "l1");
    EXPECT_EQ(e.lignes[0].debit, 1000.0);
    EXPECT_EQ(e.lignes[0].credit, 0.0);
    // The trailing Z makes this date UTC, so it is compared with a UTC value.
    EXPECT_EQ(e.lignes[1].dateEcheance, DateTime::utc(2025, 3, 1));
    EXPECT_EQ(e.statut, StatutEcriture::validee);
    EXPECT_FALSE(e.validatedAt);
    EXPECT_TRUE(e.estEquilibree());

    Json j = e.toJson();
    // The input has 12 keys and the output 19: absent optional fields are written as null, not
    // dropped.
    EXPECT_EQ(j.size(), 19u);
    EXPECT_TRUE(j["validatedAt"].is_null());
    EXPECT_TRUE(j["factureId"].is_null());
    EXPECT_EQ(j["lignes"][0].size(), 10u);
    EXPECT_TRUE(j["lignes"][0]["lettrage"].is_null());
    // Read from the integer 1000, the amount goes out as a floating number.
    EXPECT_TRUE(j["lignes"][0]["debit"].is_number_float());
    // The nulls just written must read back as absent values for the two entries to compare equal.
    EXPECT_EQ(Ecriture::fromJson(j), e);
}

TEST(EcritureJsonTest, StrictReadingAndTheStatusFallback) {
    // Changes a fresh copy on each call, so one case never carries over into the next; nullptr
    // becomes a JSON null.
    auto with = [](const char* key, Json v) {
        Json j = ecritureTestJson();
        j[key] = std::move(v);
        return j;
    };
    auto without = [](const char* key) {
        Json j = ecritureTestJson();
        j.erase(key);
        return j;
    };
    EXPECT_THROW(Ecriture::fromJson(without("lignes")), JsonReadError);
    EXPECT_THROW(Ecriture::fromJson(with("lignes", nullptr)), JsonReadError);
    // An empty list is accepted, while a missing or null one throws.
    EXPECT_TRUE(Ecriture::fromJson(with("lignes", Json::array())).lignes.empty());
    EXPECT_THROW(Ecriture::fromJson(with("lignes", Json::array({"l1"}))), JsonReadError);
    EXPECT_THROW(Ecriture::fromJson(without("createdByName")), JsonReadError);
    EXPECT_THROW(Ecriture::fromJson(without("updatedAt")), JsonReadError);
    EXPECT_THROW(Ecriture::fromJson(with("date", "01/02/2025")), JsonReadError);
    EXPECT_THROW(Ecriture::fromJson(with("numero", 1)), JsonReadError);
    EXPECT_EQ(Ecriture::fromJson(with("validatedAt", "2025-02-02T08:00:00.000Z")).validatedAt,
              DateTime::utc(2025, 2, 2, 8));

    Json badAmount = ecritureTestJson();
    badAmount["lignes"][1]["credit"] = "1000";
    try {
        Ecriture::fromJson(badAmount);
        ADD_FAILURE();
    } catch (const JsonReadError& e) {
        // The error's key is a path with the line's index from 0, so a bad amount in the second
        // line is reported at [1].
        EXPECT_EQ(e.key(), "lignes[1].credit");
    }

    // The status is the one field here that never throws: wrong case, a type prefix, a number or
    // null all read as a draft.
    for (Json s : {Json("Validee"), Json("StatutEcriture.validee"), Json(1), Json(nullptr), Json("")})
        EXPECT_EQ(Ecriture::fromJson(with("statut", s)).statut, StatutEcriture::brouillon) << s.dump();
    EXPECT_EQ(Ecriture::fromJson(without("statut")).statut, StatutEcriture::brouillon);
    EXPECT_EQ(Ecriture::fromJson(with("statut", "cloturee")).statut, StatutEcriture::cloturee);
    // This prefixed text is one that the loop above reads as a draft, so it is not the form to
    // store in JSON.
    EXPECT_EQ(enumToString(StatutEcriture::validee), "StatutEcriture.validee");
}

TEST(EcritureTotalsTest, BalancedStrictlyBelowOneCent) {
    auto entry = [](double debit, double credit) {
        return Ecriture{.lignes = {LigneEcriture{.debit = debit, .credit = 0},
                                   LigneEcriture{.debit = 0, .credit = credit}}};
    };
    // The totals differ by 0.005, under the limit of 0.01.
    EXPECT_TRUE(entry(100, 99.995).estEquilibree());
    // In binary floating point 100 - 99.99 comes out slightly above 0.01, so the entry is not
    // balanced.
    EXPECT_FALSE(entry(100, 99.99).estEquilibree());
    EXPECT_FALSE(entry(100, 99.98).estEquilibree());
    // A comparison with NaN is false, so the test "difference below 0.01" fails.
    EXPECT_FALSE(entry(std::numeric_limits<double>::quiet_NaN(), 100).estEquilibree());
    EXPECT_EQ(entry(100, 99.995).totalCredit(), 99.995);
    Ecriture empty;
    EXPECT_EQ(empty.totalDebit(), 0.0);
    EXPECT_EQ(empty.totalCredit(), 0.0);
    // Without lines both totals are 0, so balance alone does not prove that an entry has any
    // lines.
    EXPECT_TRUE(empty.estEquilibree());
}

}  // namespace
}  // namespace tavrin::comptabilite
