#include "core/database/isar_models/personnel/competence_isar.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/database/isar_models/personnel/personnel_competence_isar.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

using personnel::Competence;
using personnel::PersonnelCompetence;

class CompetenceIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&CompetenceIsar::schema(), &PersonnelCompetenceIsar::schema()}};
};

TEST_F(CompetenceIsarTest, SchemasInNameOrder) {
    const auto& c = CompetenceIsar::schema();
    EXPECT_EQ(c.propertyId("businessId"), 0);
    EXPECT_EQ(c.propertyId("categorie"), 1);
    EXPECT_EQ(c.propertyId("description"), 2);
    EXPECT_EQ(c.propertyId("nom"), 3);
    EXPECT_FALSE(c.column("nom").index.caseSensitive);
    EXPECT_EQ(c.column("categorie").index.type, store::Index::Type::hash);
    const auto& pc = PersonnelCompetenceIsar::schema();
    const std::vector<std::string> names = {"businessId", "commentaire", "competenceId", "dateAcquisition", "niveau",
                                            "personnelId"};
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(pc.propertyId(names[i]), static_cast<int>(i));
    EXPECT_EQ(pc.column("businessId").index.type, store::Index::Type::hash);
    EXPECT_TRUE(pc.column("businessId").index.replace);
    EXPECT_THROW(pc.readProperty(PersonnelCompetenceIsar{}, 6), store::StoreError);
    EXPECT_THROW(c.readProperty(CompetenceIsar{}, 4), store::StoreError);
}

TEST_F(CompetenceIsarTest, CatalogueRoundTripAndReplacement) {
    auto rows = st->collection<CompetenceIsar>();
    Competence c{.id = 3, .nom = "Excel", .description = "Tableurs", .categorie = "technique"};
    rows.put(CompetenceIsar::fromDomain(c));
    EXPECT_EQ(rows.query().where(CompetenceIsar::businessIdEqualTo(3)).findFirst()->toDomain(), c);
    rows.put(CompetenceIsar::fromDomain({.id = 3, .nom = "Excel avancé"}));
    ASSERT_EQ(rows.count(), 1);
    EXPECT_EQ(rows.findAll().front().nom, "Excel avancé");
    EXPECT_FALSE(rows.findAll().front().description);
}

TEST_F(CompetenceIsarTest, OneRowPerStaffMemberAndSkill) {
    auto rows = st->collection<PersonnelCompetenceIsar>();
    PersonnelCompetence first{.personnelId = 12, .competenceId = 3, .niveau = 2,
                              .dateAcquisition = DateTime::utc(2022, 5, 1), .commentaire = "débutant"};
    PersonnelCompetenceIsar row = PersonnelCompetenceIsar::fromDomain(first);
    EXPECT_EQ(row.businessId, "12_3");
    rows.put(row);
    PersonnelCompetence second{.personnelId = 12, .competenceId = 3, .niveau = 5,
                               .dateAcquisition = DateTime::utc(2024, 5, 1)};
    rows.put(PersonnelCompetenceIsar::fromDomain(second));
    rows.put(PersonnelCompetenceIsar::fromDomain({.personnelId = 1, .competenceId = 23}));  // "1_23", not "12_3"
    rows.put(PersonnelCompetenceIsar::fromDomain({.personnelId = 12, .competenceId = 4}));
    ASSERT_EQ(rows.count(), 3);

    auto found = rows.query().where(PersonnelCompetenceIsar::businessIdEqualTo("12_3")).findAll();
    ASSERT_EQ(found.size(), 1u);
    PersonnelCompetence back = found.front().toDomain();
    PersonnelCompetence expected = second;
    expected.dateAcquisition = second.dateAcquisition.toLocal();
    EXPECT_EQ(back, expected);
    EXPECT_EQ(rows.query().where(PersonnelCompetenceIsar::competenceIdEqualTo(3)).count(), 1);
    EXPECT_EQ(rows.query().where(PersonnelCompetenceIsar::competenceIdEqualTo(23)).count(), 1);
    EXPECT_EQ(rows.query().where(PersonnelCompetenceIsar::businessIdEqualTo("012_3")).count(), 0);
}

TEST_F(CompetenceIsarTest, MissingValues) {
    auto rows = st->collection<PersonnelCompetenceIsar>();
    const std::int64_t key = rows.put(PersonnelCompetenceIsar::fromDomain({.personnelId = 1, .competenceId = 2}));
    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute(R"(UPDATE "PersonnelCompetenceIsar" SET "niveau" = NULL, "dateAcquisition" = NULL,
                     "businessId" = NULL WHERE id = ?)",
                  {key});
    });
    PersonnelCompetenceIsar row = *rows.get(key);
    EXPECT_EQ(row.niveau, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(row.dateAcquisition, DateTime::fromMicrosecondsSinceEpoch(0, false));
    EXPECT_EQ(row.businessId, "");
}

}  // namespace
}  // namespace tavrin
