#include "core/database/isar_models/clients/client_isar.h"

#include <gtest/gtest.h>

#include <limits>

#include "store_fixture.h"

namespace tavrin {
namespace {

using clients::Client;
using clients::MapChamps;
using clients::ValeurChamp;

// The trailing 5 is microseconds, so a store that rounded to milliseconds would fail the createdAt
// check in the round trip.
Client clientIsarSample() {
    return Client{.id = "cli-1", .code = "C1", .nom = "MBARGA", .createdAt = DateTime::utc(2024, 1, 1, 8, 0, 0, 0, 5),
                  .updatedAt = DateTime::utc(2024, 1, 2)};
}

TEST(ClientIsarTest, PropertiesAreNumberedInNameOrder) {
    const auto& s = ClientIsar::schema();
    // The storage key is not a property, so the count is that of the struct's fields less id.
    EXPECT_EQ(s.columns().size(), 29u);
    EXPECT_EQ(s.propertyId("accepteMail"), 0);
    EXPECT_EQ(s.propertyId("businessId"), 4);
    EXPECT_EQ(s.propertyId("champsPersonnalisesJson"), 5);
    EXPECT_EQ(s.propertyId("deletePending"), 11);
    EXPECT_EQ(s.propertyId("nom"), 15);
    EXPECT_EQ(s.propertyId("nombreCommandes"), 16);
    EXPECT_EQ(s.propertyId("syncPending"), 23);
    EXPECT_EQ(s.propertyId("updatedByName"), 28);
    // Ids run from 0 to 28, which makes 29 the first one out of range.
    EXPECT_THROW(s.readProperty(ClientIsar{}, 29), store::StoreError);
}

TEST(ClientIsarTest, RoundTripThroughTheStore) {
    testing::TempStore st({&ClientIsar::schema()});
    auto col = st->collection<ClientIsar>();
    Client c = clientIsarSample();
    const DateTime d = DateTime::utc(2024, 5, 6, 7, 8, 9);
    // Dates sit at three depths (top level, nested map, list) because the conversion to text has
    // to recurse into both containers.
    c.champsPersonnalises = MapChamps{
        {"Naissance", d},
        {"adresses", MapChamps{{"Maison", MapChamps{{"ville", "Douala"}, {"vu", d}}}}},
        {"Dates", ValeurChamp::Liste{ValeurChamp(d), ValeurChamp(2)}},
    };
    c.remiseIndividuelleType = "montant";
    ClientIsar row = ClientIsar::fromDomain(c);
    // The row has no storage key until put, and fromDomain leaves both flags down; raising one is
    // up to the caller.
    EXPECT_EQ(row.id, store::kAutoIncrement);
    EXPECT_FALSE(row.syncPending || row.deletePending);
    const std::string iso = "2024-05-06T07:08:09.000Z";
    // Keys keep their insertion order: "Dates" stays last although it would sort first. The pieces
    // are raw strings joined around iso, which supplies the text of the three dates.
    EXPECT_EQ(row.champsPersonnalisesJson, R"({"Naissance":")" + iso + R"(","adresses":{"Maison":{"ville":"Douala","vu":")" +
                                               iso + R"("}},"Dates":[")" + iso + R"(",2]})");
    row.syncPending = true;
    col.put(row);

    Client back = col.query().where(ClientIsar::businessIdEqualTo("cli-1")).findFirst()->toDomain();
    // JSON has no date type, so a date in the map comes back as its ISO string.
    EXPECT_EQ(*back.champsPersonnalises.find("Naissance")->asString(), iso);
    EXPECT_EQ(back.remiseIndividuelleType, "montant");
    EXPECT_FALSE(back.remiseIndividuelleValeur);  // none, not 0
    EXPECT_FALSE(back.couvertureTiers);
    EXPECT_EQ(back.createdAt.microsecondsSinceEpoch(), c.createdAt.microsecondsSinceEpoch());
    // The store returns the same instant as a local value, hence the dates are copied over before
    // the JSON comparison below.
    EXPECT_FALSE(back.createdAt.isUtc());
    // The flag does not reach the record.
    back.createdAt = c.createdAt;
    back.updatedAt = c.updatedAt;
    // The map's dates are strings by now, yet they print as the same text, so the two records
    // still match.
    EXPECT_EQ(back.toJson(), c.toJson());
}

TEST(ClientIsarTest, OneOddValueNeverCostsTheRestOfTheMap) {
    Client c = clientIsarSample();
    // JSON cannot express NaN or infinity, and the byte 0xff is not valid UTF-8. The explicit
    // length 3 covers "Ma" plus that byte.
    c.champsPersonnalises = MapChamps{
        {"Solde ancien", std::numeric_limits<double>::quiet_NaN()},
        {"Plafond", std::numeric_limits<double>::infinity()},
        {"Surnom", std::string("Ma\xff", 3)},
        {"telephones", MapChamps{{"Portable", "699000111"}}},
        {"Actif", true},
    };
    ClientIsar row = ClientIsar::fromDomain(c);
    // The two numbers become null and the bad byte becomes U+FFFD, written EF BF BD in UTF-8. The
    // entries after them are intact.
    EXPECT_EQ(row.champsPersonnalisesJson,
              "{\"Solde ancien\":null,\"Plafond\":null,\"Surnom\":\"Ma\xEF\xBF\xBD\","
              "\"telephones\":{\"Portable\":\"699000111\"},\"Actif\":true}");
    // The phone number is found inside the map, so losing the whole map would also lose the
    // client's number.
    EXPECT_EQ(row.toDomain().telephoneEffectif(), "699000111");
}

TEST(ClientIsarTest, BadStoredMapTextReadsAsAnEmptyMap) {
    testing::TempStore st({&ClientIsar::schema()});
    auto col = st->collection<ClientIsar>();
    ClientIsar row = ClientIsar::fromDomain(clientIsarSample());
    EXPECT_EQ(row.champsPersonnalisesJson, "{}");
    col.put(row);
    // The cases cover text that does not parse as well as valid JSON of the wrong kind: an array,
    // a number and null.
    for (const char* stored : {"", "{pas du json", "[1,2]", "42", "null"}) {
        // row.id is usable here because the earlier put wrote the assigned key into row.
        st->withWriteConnection([&](SqliteConnection& db) {
            db.execute("UPDATE \"ClientIsar\" SET \"champsPersonnalisesJson\" = ? WHERE id = ?",
                       {std::string(stored), row.id});
        });
        Client read = col.query().where(ClientIsar::businessIdEqualTo("cli-1")).findFirst()->toDomain();
        EXPECT_TRUE(read.champsPersonnalises.empty()) << stored;
        EXPECT_EQ(read.nom, "MBARGA") << stored;
    }
    st->withWriteConnection([&](SqliteConnection& db) {
        // NULL in a column whose field is not optional must still give a readable client.
        db.execute("UPDATE \"ClientIsar\" SET \"champsPersonnalisesJson\" = NULL, \"code\" = NULL WHERE id = ?",
                   {row.id});
    });
    Client read = col.query().findFirst()->toDomain();
    EXPECT_TRUE(read.champsPersonnalises.empty());
    EXPECT_EQ(read.code, "");
}

TEST(ClientIsarTest, IndexAndQueries) {
    testing::TempStore st({&ClientIsar::schema()});
    auto col = st->collection<ClientIsar>();
    Client a = clientIsarSample();
    a.groupeId = "grp-1";
    ClientIsar ra = ClientIsar::fromDomain(a);
    col.put(ra);
    // Same id as a, so this put replaces the first row instead of adding one.
    Client a2 = a;
    a2.nom = "ZOA";
    ClientIsar ra2 = ClientIsar::fromDomain(a2);
    col.put(ra2);
    ASSERT_EQ(col.query().findAll().size(), 1u);
    EXPECT_EQ(col.query().findFirst()->nom, "ZOA");

    Client b = clientIsarSample();
    b.id = "cli-2";
    b.nom = "abega";
    // Differs from "grp-1" in case alone; the group filter compares case-sensitively and must
    // leave this row out.
    b.groupeId = "GRP-1";
    ClientIsar rb = ClientIsar::fromDomain(b);
    rb.deletePending = true;
    col.put(rb);
    auto byGroup = col.query().where(ClientIsar::groupeIdEqualTo("grp-1")).findAll();
    ASSERT_EQ(byGroup.size(), 1u);
    EXPECT_EQ(byGroup[0].businessId, "cli-1");
    auto sorted = col.query().sortBy(ClientIsar::sortByNom()).findAll();
    ASSERT_EQ(sorted.size(), 2u);
    // In byte order "ZOA" would lead, since 'Z' is 0x5A and 'a' is 0x61; the name sort ignores
    // case.
    EXPECT_EQ(sorted[0].nom, "abega");
    // The other row has both flags down, so the match comes from deletePending alone.
    auto pending = col.query().where(ClientIsar::syncPendingEqualTo() || ClientIsar::deletePendingEqualTo()).findAll();
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].businessId, "cli-2");
    EXPECT_FALSE(pending[0].toDomain().toJson().contains("deletePending"));
}

}  // namespace
}  // namespace tavrin
