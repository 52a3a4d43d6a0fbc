/*
 * Takes a minimal fiscal year through reading, its refusals and fallbacks, then through writing
 * and reading back.
 */
#include "features/comptabilite/models/exercice_comptable.h"

#include <gtest/gtest.h>

namespace tavrin::comptabilite {
namespace {

// Has the required keys alone: no status and no closing fields.
const Json kExerciceTestJson{{"id", "exerc_2025"},
                             {"libelle", "Exercice 2025"},
                             {"dateDebut", "2025-01-01T00:00:00.000"},
                             {"dateFin", "2025-12-31T00:00:00.000"},
                             {"createdAt", "2025-01-01T08:00:00.000Z"}};

TEST(ExerciceComptableJsonTest, ReadingTable) {
    auto with = [](const char* key, Json v) {
        Json j = kExerciceTestJson;
        j[key] = std::move(v);
        return j;
    };
    auto e = ExerciceComptable::fromJson(kExerciceTestJson);
    EXPECT_EQ(e.statut, StatutExercice::ouvert);
    EXPECT_FALSE(e.closedAt);
    EXPECT_FALSE(e.closedBy);
    // A date written without a zone reads as local time, one with a trailing Z as UTC.
    EXPECT_EQ(e.dateDebut, DateTime::local(2025, 1, 1));
    EXPECT_EQ(ExerciceComptable::fromJson(with("statut", "cloture")).statut, StatutExercice::cloture);
    // The match is exact, so a capital or an accent is enough to fall back to open.
    for (Json v : {Json("Cloture"), Json("clôturé"), Json(1), Json(nullptr)})
        EXPECT_EQ(ExerciceComptable::fromJson(with("statut", v)).statut, StatutExercice::ouvert) << v.dump();
    // Optional means that the key may be absent or null; a value of the wrong type still throws.
    EXPECT_THROW(ExerciceComptable::fromJson(with("closedAt", 17)), JsonReadError);
    EXPECT_EQ(ExerciceComptable::fromJson(with("closedAt", "2025-12-31T18:00:00.000Z")).closedAt,
              DateTime::utc(2025, 12, 31, 18));
    EXPECT_THROW(ExerciceComptable::fromJson(with("closedBy", false)), JsonReadError);
    EXPECT_THROW(ExerciceComptable::fromJson(with("dateFin", nullptr)), JsonReadError);

    Json out = e.toJson();
    std::vector<std::string> keys;
    // Compares the keys as a sequence, so moving an assignment in toJson fails here even when the
    // content is the same.
    for (auto it = out.begin(); it != out.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "libelle", "dateDebut", "dateFin", "statut", "createdAt",
                                              "closedAt", "closedBy"}));
    EXPECT_TRUE(out["closedAt"].is_null() && out["closedBy"].is_null());
    EXPECT_EQ(ExerciceComptable::fromJson(out), e);
}

}  // namespace
}  // namespace tavrin::comptabilite
