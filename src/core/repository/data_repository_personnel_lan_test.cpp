#include <gtest/gtest.h>

#include "core/repository/data_repository_personnel_lan.h"
#include "lan_operations_fixture.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

personnel::Personnel personnelLanMember(std::int64_t id, const std::string& nom) {
    return personnel::Personnel{.id = id, .nom = nom, .prenom = "P", .email = "p@x.fr", .poste = "Caisse",
                                .statut = "actif"};
}

class PersonnelLanTest : public testing::LanOperationsTest<LanPersonnelOperations> {};

TEST_F(PersonnelLanTest, StaffMembersAreMatchedOnTheirIntegerId) {
    ops.savePersonnel(personnelLanMember(1, "Alpha"));
    ops.savePersonnel(personnelLanMember(2, "Beta"));
    ops.savePersonnel(personnelLanMember(1, "Alpha corrigé"));
    ops.deletePersonnel(99);
    auto staff = ops.getPersonnels();
    ASSERT_EQ(staff.size(), 2u);
    EXPECT_EQ(staff[0].nom, "Alpha corrigé");
    EXPECT_EQ(staff[1].id, 2);
    ops.deletePersonnel(1);
    EXPECT_EQ(ops.getPersonnels().size(), 1u);
}

TEST_F(PersonnelLanTest, AHeldSkillIsIdentifiedByItsPair) {
    ops.assignCompetence({.personnelId = 12, .competenceId = 3, .niveau = 2});
    ops.assignCompetence({.personnelId = 12, .competenceId = 3, .niveau = 4});
    ops.assignCompetence({.personnelId = 12, .competenceId = 4});
    auto held = ops.getPersonnelCompetences();
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].niveau, 4);
    ops.deletePersonnelCompetence("12_3");
    held = ops.getPersonnelCompetences();
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].competenceId, 4);
}

TEST_F(PersonnelLanTest, TimeClockRecordsWrittenOnAClientAreOnTheServer) {
    ops.addPointage({.id = 7, .personnelId = 1, .date = DateTime::utc(2024, 3, 1)});
    ops.updatePointage({.id = 7, .personnelId = 1, .date = DateTime::utc(2024, 3, 1), .estAbsent = true});
    const Json stored = server.document("pointages.json").value_or(Json::object());
    ASSERT_EQ(stored.at("pointages").size(), 1u);
    EXPECT_EQ(stored.at("pointages").at(0).at("estAbsent"), true);
    ops.deletePointage(7);
    EXPECT_TRUE(ops.getPointages().empty());
}

}  // namespace
}  // namespace tavrin
