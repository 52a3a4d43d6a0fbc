/*
 * Checks how Competence and PersonnelCompetence are read from and written to JSON: defaults for
 * absent keys, the exact text written, round trips, and a JsonReadError for absent identifiers or
 * values of the wrong type.
 */
#include "features/personnel/models/competence.h"

#include <gtest/gtest.h>

#include <memory>

#include "features/personnel/models/personnel_competence.h"
#include "platform/clock.h"

namespace tavrin::personnel {
namespace {

TEST(CompetenceTest, IdAndNameOnlyReadTheDefaults) {
    Competence c = Competence::fromJson(Json{{"id", 3}, {"nom", "Excel"}});
    EXPECT_FALSE(c.description);
    EXPECT_EQ(c.categorie, "technique");
    EXPECT_EQ(json::dumpCompact(c.toJson()), R"({"id":3,"nom":"Excel","description":null,"categorie":"technique"})");
    Competence l{.id = 4, .nom = "Anglais", .description = "B2", .categorie = "langue"};
    EXPECT_EQ(Competence::fromJson(l.toJson()), l);
    // 3.0 is refused although it is a whole number: the type of the JSON value decides, not its
    // amount.
    EXPECT_THROW(Competence::fromJson(Json{{"id", 3.0}, {"nom", "Excel"}}), JsonReadError);
    EXPECT_THROW(Competence::fromJson(Json{{"id", 3}}), JsonReadError);
    // The default stands in for an absent categorie only; one of the wrong type throws.
    EXPECT_THROW(Competence::fromJson(Json{{"id", 3}, {"nom", "Excel"}, {"categorie", 1}}), JsonReadError);
}

TEST(PersonnelCompetenceTest, ReaderDefaultsLevelAndDateAndNeedsBothIdentifiers) {
    // An absent dateAcquisition is read from the clock, so a fixed clock makes the expected date
    // exact. It is set for this one read and taken out straight after.
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2024, 6, 1, 12)));
    PersonnelCompetence pc = PersonnelCompetence::fromJson(Json{{"personnelId", 12}, {"competenceId", 3}});
    Clock::setInstance(nullptr);
    EXPECT_EQ(pc.niveau, 1);
    // The default is expected in local time, hence the conversion of the UTC instant.
    EXPECT_EQ(pc.dateAcquisition, DateTime::utc(2024, 6, 1, 12).toLocal());
    EXPECT_FALSE(pc.commentaire);
    EXPECT_EQ(pc.businessKey(), "12_3");
    EXPECT_THROW(PersonnelCompetence::fromJson(Json{{"competenceId", 3}}), JsonReadError);
    EXPECT_THROW(PersonnelCompetence::fromJson(Json{{"personnelId", 12}}), JsonReadError);
    EXPECT_THROW(PersonnelCompetence::fromJson(Json{{"personnelId", 12}, {"competenceId", 3}, {"niveau", 2.0}}),
                 JsonReadError);
    EXPECT_THROW(
        PersonnelCompetence::fromJson(Json{{"personnelId", 12}, {"competenceId", 3}, {"dateAcquisition", "jadis"}}),
        JsonReadError);
}

TEST(PersonnelCompetenceTest, JsonHasNoIdentifierKey) {
    PersonnelCompetence pc{.personnelId = 120, .competenceId = 30, .niveau = 4,
                           .dateAcquisition = DateTime::utc(2023, 1, 2), .commentaire = "ok"};
    // Comparing the whole text also proves that neither an id nor the business key is written.
    EXPECT_EQ(json::dumpCompact(pc.toJson()),
              R"({"personnelId":120,"competenceId":30,"niveau":4,"dateAcquisition":"2023-01-02T00:00:00.000Z",)"
              R"("commentaire":"ok"})");
    EXPECT_EQ(PersonnelCompetence::fromJson(pc.toJson()), pc);
    EXPECT_EQ(pc.businessKey(), "120_30");
}

}  // namespace
}  // namespace tavrin::personnel
