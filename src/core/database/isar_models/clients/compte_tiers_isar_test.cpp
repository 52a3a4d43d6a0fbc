/*
 * Checks the rows for client account movements, third-party payers and coverage rules against a
 * temporary store. The three tests follow one path: pin the property ids, save records through
 * fromDomain, save a second row with an existing business id to see it replace the first, and read
 * back through a filter or sort. They finish by planting odd text with raw SQL, to fix which
 * fallback a reader gets when a stored value is not understood.
 */
#include <gtest/gtest.h>

#include "core/database/isar_models/clients/mouvement_compte_client_isar.h"
#include "core/database/isar_models/clients/regle_couverture_isar.h"
#include "core/database/isar_models/clients/tiers_payant_isar.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

using namespace clients;

TEST(MouvementCompteClientIsarTest, SchemaRoundTripAndOrder) {
    const auto& s = MouvementCompteClientIsar::schema();
    // Property ids follow name order and start at 0, so with 13 columns the last name, updatedAt,
    // has id 12. A new property shifts the ids of the names after it.
    EXPECT_EQ(s.columns().size(), 13u);
    EXPECT_EQ(s.propertyId("businessId"), 0);
    EXPECT_EQ(s.propertyId("montant"), 5);
    EXPECT_EQ(s.propertyId("origine"), 7);
    EXPECT_EQ(s.propertyId("type"), 11);
    EXPECT_EQ(s.propertyId("updatedAt"), 12);

    testing::TempStore st({&s});
    auto col = st->collection<MouvementCompteClientIsar>();
    // Varies just the id, the client and the day; the fixed negative soldeApres shows that a
    // balance below zero is stored as it is.
    auto make = [](std::string id, std::string client, int day) {
        return MouvementCompteClient{.id = std::move(id), .clientId = std::move(client),
                                     .type = TypeMouvementCompte::debit, .montant = 800, .soldeApres = -300,
                                     .origine = OrigineM::depot, .note = "n",
                                     .createdAt = DateTime::utc(2024, 1, day), .updatedAt = DateTime::utc(2024, 1, day)};
    };
    // mv_2 comes twice, on day 3 and again on day 5, while mv_3 belongs to another client. For c1
    // that leaves mv_2 of day 5 and mv_1 of day 1, newest first.
    for (auto m : {make("mv_1", "c1", 1), make("mv_2", "c1", 3), make("mv_3", "c2", 2), make("mv_2", "c1", 5)}) {
        auto row = MouvementCompteClientIsar::fromDomain(m);
        // put takes a named row because it writes the storage key back into it.
        col.put(row);
    }
    auto list = col.query()
                    .where(MouvementCompteClientIsar::clientIdEqualTo("c1"))
                    .sortBy(MouvementCompteClientIsar::sortByCreatedAtDesc())
                    .findAll();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].businessId, "mv_2");
    // Dates come back as local values; without toUtc() the day could be off by one, depending on
    // the machine's time zone.
    EXPECT_EQ(list[0].createdAt.toUtc().day(), 5);  // the later copy replaced the first
    MouvementCompteClient back = list[1].toDomain();
    EXPECT_EQ(back.type, TypeMouvementCompte::debit);
    EXPECT_EQ(back.origine, OrigineM::depot);
    EXPECT_EQ(back.soldeApres, -300.0);
    EXPECT_FALSE(back.createdAt.isUtc());

    // Writes enum text that no value has, on mv_1, the older of the two listed rows.
    st->withWriteConnection([&](SqliteConnection& db) {
        db.execute("UPDATE \"MouvementCompteClientIsar\" SET \"type\" = '', \"origine\" = 'cadeau' WHERE id = ?",
                   {list[1].id});
    });
    auto odd = col.query().where(MouvementCompteClientIsar::businessIdEqualTo("mv_1")).findFirst()->toDomain();
    // The row started as debit and depot, so credit and ajustement here come from the fallbacks,
    // not from leftover values.
    EXPECT_EQ(odd.type, TypeMouvementCompte::credit);
    EXPECT_EQ(odd.origine, OrigineM::ajustement);
}

TEST(TiersPayantIsarTest, SchemaRoundTripAndStoredFallbacks) {
    const auto& s = TiersPayantIsar::schema();
    // 20 columns, hence ids 0 to 19.
    EXPECT_EQ(s.columns().size(), 20u);
    EXPECT_EQ(s.propertyId("actif"), 0);
    EXPECT_EQ(s.propertyId("businessId"), 2);
    EXPECT_EQ(s.propertyId("niveauCouverture"), 12);
    EXPECT_EQ(s.propertyId("typeOrganisme"), 16);
    EXPECT_EQ(s.propertyId("updatedByName"), 19);

    testing::TempStore st({&s});
    auto col = st->collection<TiersPayantIsar>();
    TiersPayant t{.id = "tp_1", .code = "M", .nom = "Zeta", .couvertureDefaut = 0.8, .groupeId = "grp-1",
                  .typeOrganisme = "mutuelle", .niveauCouverture = NiveauCouverture::article,
                  .couvertureParClient = true, .createdBy = "u1", .createdByName = "Ana",
                  .createdAt = DateTime::utc(2024, 1, 1), .updatedAt = DateTime::utc(2024, 1, 2)};
    auto row = TiersPayantIsar::fromDomain(t);
    // fromDomain already settles the spelling: "mutuelle" goes into the row as "Mutuelle".
    EXPECT_EQ(row.typeOrganisme, "Mutuelle");
    col.put(row);
    TiersPayant t2 = t;
    t2.id = "tp_2";
    t2.nom = "alpha";
    auto row2 = TiersPayantIsar::fromDomain(t2);
    col.put(row2);
    // Built from t again, so it shares the business id tp_1 and takes the place of the first row;
    // the new name tells the two apart.
    auto second = TiersPayantIsar::fromDomain(t);
    second.nom = "Zeta 2";
    col.put(second);

    auto sorted = col.query().sortBy(TiersPayantIsar::sortByNom()).findAll();
    ASSERT_EQ(sorted.size(), 2u);
    // Case is ignored in the sort, otherwise the capital Z would put "Zeta 2" first.
    EXPECT_EQ(sorted[0].nom, "alpha");
    EXPECT_EQ(sorted[1].nom, "Zeta 2");
    TiersPayant back = sorted[1].toDomain();
    EXPECT_EQ(back.groupeId, "grp-1");
    EXPECT_EQ(back.niveauCouverture, NiveauCouverture::article);
    EXPECT_TRUE(back.couvertureParClient);
    // An optional field left unset stays unset through the store.
    EXPECT_FALSE(back.description);

    // The key comes from the row just read, since the record saved through row has been replaced.
    st->withWriteConnection([&](SqliteConnection& db) {
        db.execute("UPDATE \"TiersPayantIsar\" SET \"niveauCouverture\" = 'Article', \"typeOrganisme\" = '' "
                   "WHERE id = ?", {sorted[1].id});
    });
    TiersPayant odd = col.query().where(TiersPayantIsar::businessIdEqualTo("tp_1")).findFirst()->toDomain();
    // The enum text is matched with its case: 'Article' is not taken for article and falls back to
    // global.
    EXPECT_EQ(odd.niveauCouverture, NiveauCouverture::global);
    // An organisation type that is not recognised ends up as "Autre".
    EXPECT_EQ(odd.typeOrganisme, "Autre");
}

TEST(RegleCouvertureIsarTest, SchemaRoundTripAndBadOverrideText) {
    const auto& s = RegleCouvertureIsar::schema();
    EXPECT_EQ(s.columns().size(), 10u);
    EXPECT_EQ(s.propertyId("clientOverridesJson"), 2);
    EXPECT_EQ(s.propertyId("niveau"), 4);
    EXPECT_EQ(s.propertyId("tiersPayantId"), 8);
    EXPECT_EQ(s.propertyId("updatedAt"), 9);

    testing::TempStore st({&s});
    auto col = st->collection<RegleCouvertureIsar>();
    RegleCouverture r{.id = "rc_1", .tiersPayantId = "tp_1", .niveau = "famille", .refId = "f1", .refNom = "Optique",
                      .tauxDefaut = 0.7, .clientOverrides = {{"cli-1", 0.9}},
                      .createdAt = DateTime::utc(2024, 1, 1), .updatedAt = DateTime::utc(2024, 1, 1)};
    // A rule without overrides stores an empty JSON object, so the column holds parsable text from
    // the start.
    EXPECT_EQ(RegleCouvertureIsar::fromDomain(RegleCouverture{}).clientOverridesJson, "{}");
    auto row = RegleCouvertureIsar::fromDomain(r);
    EXPECT_EQ(row.clientOverridesJson, R"({"cli-1":0.9})");
    col.put(row);
    // The same rule under another payer, there to show that the tiersPayantId filter leaves it
    // out.
    RegleCouverture other = r;
    other.id = "rc_2";
    other.tiersPayantId = "tp_2";
    auto row2 = RegleCouvertureIsar::fromDomain(other);
    col.put(row2);
    // Reuses rc_1, so the query for tp_1 still finds one rule, now with the newer refNom.
    auto again = RegleCouvertureIsar::fromDomain(r);
    again.refNom = "Optique 2";
    col.put(again);

    auto forTp1 = col.query().where(RegleCouvertureIsar::tiersPayantIdEqualTo("tp_1")).findAll();
    ASSERT_EQ(forTp1.size(), 1u);
    RegleCouverture back = forTp1[0].toDomain();
    EXPECT_EQ(back.refNom, "Optique 2");
    EXPECT_EQ(back.niveau, "famille");
    // The client's own rate wins over tauxDefaut: 0.9, not 0.7.
    EXPECT_EQ(back.tauxPourClient("cli-1"), 0.9);

    // Puts one good override, cli-1 at 0.9, next to one whose rate is a string.
    st->withWriteConnection([&](SqliteConnection& db) {
        db.execute("UPDATE \"RegleCouvertureIsar\" SET \"clientOverridesJson\" = ? WHERE id = ?",
                   {std::string(R"({"cli-1":0.9,"cli-2":"x"})"), forTp1[0].id});
    });
    // Overrides are read as a whole or not at all: the bad cli-2 entry also drops the good one for
    // cli-1. The custom-field map of a client behaves differently and keeps its other entries.
    EXPECT_TRUE(col.query().where(RegleCouvertureIsar::businessIdEqualTo("rc_1")).findFirst()->toDomain()
                    .clientOverrides.empty());
}

}  // namespace
}  // namespace tavrin
