/*
 * Tests the stored campaign for its column layout, its round trip through a temporary store and
 * its reading of damaged or incomplete rows. The round trip also covers sorting by creation date
 * and replacement by domain identifier. Expected times are converted to local before comparison,
 * as that is how the store returns them.
 */
#include "core/database/isar_models/messagerie/campagne_isar.h"

#include <gtest/gtest.h>

#include <limits>

#include "store_fixture.h"

namespace tavrin {
namespace {

using messagerie::Campagne;
using messagerie::CanalDiffusion;
using messagerie::StatutCampagne;

// created fills both createdAt and updatedAt. dateEnvoi is left out, so the sample is scheduled
// but not yet sent.
Campagne campagneIsarSample(std::string id, DateTime created) {
    return Campagne{.id = std::move(id), .nom = "Soldes", .objet = "Soldes d'été", .message = "Bonjour {nom}",
                    .canal = CanalDiffusion::email, .statut = StatutCampagne::programmee, .groupeId = "g1",
                    .clientIds = {"cl1", "cl2"}, .envoyesCount = 3, .erreursCount = 1,
                    .dateProgrammee = DateTime::utc(2024, 6, 2, 10), .createdAt = created, .updatedAt = created};
}

TEST(CampagneIsarTest, LayoutInNameOrderWithItsIndexes) {
    const auto& s = CampagneIsar::schema();
    const std::vector<std::string> names = {"businessId", "canal",        "clientIds", "createdAt", "dateEnvoi",
                                            "dateProgrammee", "envoyesCount", "erreursCount", "groupeId", "message",
                                            "nom",        "objet",        "statut",    "updatedAt"};
    ASSERT_EQ(s.columns().size(), names.size());
    // The names above are sorted, so each position is also the expected number. They run from 0 to
    // 13, which makes 14 the first number readProperty must refuse.
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(s.propertyId(names[i]), static_cast<int>(i)) << names[i];
    EXPECT_TRUE(s.column("businessId").index.replace);
    for (const char* n : {"canal", "statut", "groupeId"})
        EXPECT_EQ(s.column(n).index.type, store::Index::Type::hash) << n;
    for (const char* n : {"nom", "createdAt", "updatedAt"})
        EXPECT_EQ(s.column(n).index.type, store::Index::Type::value) << n;
    CampagneIsar row;
    EXPECT_EQ(row.canal, "whatsapp");
    EXPECT_EQ(row.statut, "brouillon");
    EXPECT_THROW(s.readProperty(row, 14), store::StoreError);
}

TEST(CampagneIsarTest, RoundTripNewestFirstAndReplace) {
    testing::TempStore st({&CampagneIsar::schema()});
    auto col = st->collection<CampagneIsar>();
    col.put(CampagneIsar::fromDomain(campagneIsarSample("c1", DateTime::utc(2024, 6, 1))));
    col.put(CampagneIsar::fromDomain(campagneIsarSample("c2", DateTime::utc(2024, 6, 3))));
    auto list = col.query().sortBy(CampagneIsar::sortByCreatedAtDesc()).findAll();
    ASSERT_EQ(list.size(), 2u);
    // c2 was created on 3 June and c1 on 1 June, so descending order puts c2 first and leaves c1
    // at index 1.
    EXPECT_EQ(list[0].businessId, "c2");

    Campagne back = list[1].toDomain();
    Campagne expected = campagneIsarSample("c1", DateTime::local(2024, 6, 1));
    EXPECT_FALSE(back.createdAt.isUtc());
    EXPECT_TRUE(back.createdAt.isAtSameMomentAs(DateTime::utc(2024, 6, 1)));
    // toJson writes local and UTC times differently, so the expected dates have to be local as
    // well for the two documents to match. The search for 'Z' below confirms that no UTC mark
    // remains.
    expected.createdAt = expected.updatedAt = DateTime::utc(2024, 6, 1).toLocal();
    expected.dateProgrammee = expected.dateProgrammee->toLocal();
    EXPECT_EQ(back.toJson(), expected.toJson());
    EXPECT_EQ(back.toJson()["createdAt"].get<std::string>().find('Z'), std::string::npos);

    Campagne sent = back.copyWith({.dateEnvoi = DateTime::local(2024, 6, 4, 9), .envoyesCount = 2, .erreursCount = 0,
                                   .updatedAt = DateTime::utc(2024, 6, 4, 7)});
    // The new row has no key but shares businessId c1, so the count stays at 2.
    col.put(CampagneIsar::fromDomain(sent));
    EXPECT_EQ(col.count(), 2);
    auto stored = col.query().where(CampagneIsar::businessIdEqualTo("c1")).findFirst();
    ASSERT_TRUE(stored);
    // fromDomain writes the status it is given, so envoyee comes from copyWith, although the call
    // above passes no status.
    EXPECT_EQ(stored->statut, "envoyee");
    EXPECT_EQ(stored->toDomain().envoyesCount, 2);
}

TEST(CampagneIsarTest, OddStoredNamesFallBackAndOldRowsReadMarkers) {
    testing::TempStore st({&CampagneIsar::schema()});
    auto col = st->collection<CampagneIsar>();
    auto key = col.put(CampagneIsar::fromDomain(campagneIsarSample("c1", DateTime::utc(2024, 6, 1))));
    // Sets values the row type cannot produce: NULL in non-optional columns, and a status whose
    // capital letter matches no enumerator.
    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute(R"(UPDATE "CampagneIsar" SET "canal" = NULL, "statut" = 'Envoyee', "envoyesCount" = NULL,
                     "clientIds" = NULL, "dateProgrammee" = NULL WHERE id = ?)",
                  {key});
    });
    CampagneIsar row = *col.get(key);
    EXPECT_EQ(row.canal, "");
    Campagne c = row.toDomain();
    EXPECT_EQ(c.canal, CanalDiffusion::whatsapp);
    EXPECT_EQ(c.statut, StatutCampagne::brouillon);
    // A NULL integer reads as the lowest 64-bit value, which sets it apart from a stored 0.
    // erreursCount was not touched and keeps its 1.
    EXPECT_EQ(c.envoyesCount, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(c.erreursCount, 1);
    EXPECT_TRUE(c.clientIds.empty());
    EXPECT_FALSE(c.dateProgrammee);
    // Names are matched case-sensitively, so SMS counts as unknown.
    row.canal = "SMS";
    EXPECT_EQ(row.toDomain().canal, CanalDiffusion::whatsapp);
}

}  // namespace
}  // namespace tavrin
