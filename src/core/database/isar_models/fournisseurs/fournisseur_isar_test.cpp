#include <gtest/gtest.h>

#include "core/database/isar_models/fournisseurs/categorie_fournisseur_isar.h"
#include "core/database/isar_models/fournisseurs/fournisseur_isar.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

using namespace fournisseurs;

// The repeated whatsapp shows whether duplicates survive, and the 42 microseconds in createdAt
// show whether the time is stored at full precision.
Fournisseur fournisseurIsarSample() {
    return Fournisseur{.id = "frn_1", .code = "ACME", .nom = "Acme", .categorieId = "cat_1",
                       .conditionPaiement = ConditionPaiement::soixanteJours, .delaiLivraisonJours = 7,
                       .canauxCommunicationAcceptes = {CanalCommunication::whatsapp, CanalCommunication::sms,
                                                       CanalCommunication::whatsapp},
                       .createdAt = DateTime::utc(2024, 1, 1, 0, 0, 0, 0, 42), .updatedAt = DateTime::utc(2024, 1, 2)};
}

TEST(FournisseurIsarTest, SchemaAndRoundTrip) {
    const auto& s = FournisseurIsar::schema();
    EXPECT_EQ(s.columns().size(), 32u);
    // Spot checks of the sorted numbering, from actif at 0 to ville at 31. A new property shifts
    // the number of each name sorting after it, so these values and the count must be updated
    // together.
    EXPECT_EQ(s.propertyId("actif"), 0);
    EXPECT_EQ(s.propertyId("canauxCommunicationJson"), 4);
    EXPECT_EQ(s.propertyId("conditionPaiement"), 8);
    EXPECT_EQ(s.propertyId("remiseDefaut"), 24);
    EXPECT_EQ(s.propertyId("ville"), 31);
    EXPECT_THROW(s.readProperty(FournisseurIsar{}, 32), store::StoreError);

    testing::TempStore st({&s});
    auto col = st->collection<FournisseurIsar>();
    Fournisseur f = fournisseurIsarSample();
    FournisseurIsar row = FournisseurIsar::fromDomain(f);
    EXPECT_EQ(row.canauxCommunicationJson, R"(["whatsapp","sms","whatsapp"])");
    EXPECT_EQ(FournisseurIsar::fromDomain(Fournisseur{}).canauxCommunicationJson, "[]");
    col.put(row);
    // Built afresh so that it carries no key: the second put must meet the first row through
    // businessId, leaving one row with the new name.
    auto again = FournisseurIsar::fromDomain(f);
    again.nom = "Acme SA";
    col.put(again);
    ASSERT_EQ(col.query().findAll().size(), 1u);
    EXPECT_FALSE(col.query().where(FournisseurIsar::businessIdEqualTo("FRN_1")).findFirst());

    Fournisseur back = col.query().where(FournisseurIsar::businessIdEqualTo("frn_1")).findFirst()->toDomain();
    EXPECT_EQ(back.nom, "Acme SA");
    EXPECT_EQ(back.canauxCommunicationAcceptes, f.canauxCommunicationAcceptes);
    EXPECT_EQ(back.conditionPaiement, ConditionPaiement::soixanteJours);
    EXPECT_FALSE(back.contact || back.derniereCommande || back.createdByName);
    // Compares microseconds since the epoch, since the value went in as UTC and comes back local.
    EXPECT_EQ(back.createdAt.microsecondsSinceEpoch(), f.createdAt.microsecondsSinceEpoch());
    EXPECT_FALSE(back.createdAt.isUtc());
}

TEST(FournisseurIsarTest, StoredChannelAndTermTexts) {
    testing::TempStore st({&FournisseurIsar::schema()});
    auto col = st->collection<FournisseurIsar>();
    FournisseurIsar row = FournisseurIsar::fromDomain(fournisseurIsarSample());
    col.put(row);
    auto store = [&](const std::string& canaux, const std::string& terme) {
        st->withWriteConnection([&](SqliteConnection& db) {
            db.execute("UPDATE \"FournisseurIsar\" SET \"canauxCommunicationJson\" = ?, \"conditionPaiement\" = ? "
                       "WHERE id = ?", {canaux, terme, row.id});
        });
        return col.query().findFirst()->toDomain();
    };
    EXPECT_EQ(store(R"(["bogus"])", "30 jours").canauxCommunicationAcceptes,
              std::vector<CanalCommunication>{CanalCommunication::whatsapp});
    EXPECT_EQ(store(R"(["SMS"])", "").conditionPaiement, ConditionPaiement::comptant);
    EXPECT_EQ(store(R"([5])", "quinzeJours").canauxCommunicationAcceptes,
              std::vector<CanalCommunication>{CanalCommunication::whatsapp});
    // The term is valid in both cases, so the exception can come only from the channels: an empty
    // text is no JSON document, and an object is not an array.
    EXPECT_THROW(store("", "comptant"), JsonReadError);
    EXPECT_THROW(store(R"({"a":1})", "comptant"), JsonReadError);
}

TEST(CategorieFournisseurIsarTest, SchemaRoundTripAndOrder) {
    const auto& s = CategorieFournisseurIsar::schema();
    EXPECT_EQ(s.columns().size(), 8u);
    EXPECT_EQ(s.propertyId("businessId"), 0);
    EXPECT_EQ(s.propertyId("colorValue"), 1);
    EXPECT_EQ(s.propertyId("nom"), 6);
    EXPECT_EQ(s.propertyId("ordre"), 7);

    testing::TempStore st({&s});
    auto col = st->collection<CategorieFournisseurIsar>();
    CategorieFournisseurModel a{.id = "cat_1", .nom = "A", .ordre = 2, .estSysteme = true,
                                .createdAt = DateTime::utc(2024)};
    // This colour has its top bit set and lies above the signed 32-bit range.
    CategorieFournisseurModel b{.id = "cat_2", .nom = "B", .colorValue = 0x80FF0000, .ordre = 1,
                                .createdAt = DateTime::utc(2024)};
    // The third value shares cat_1 with the first and replaces it, so three puts leave two rows.
    // cat_2 has rank 1 and sorts before cat_1 with rank 2.
    for (const auto& c : {a, b, a.copyWith("A2", 5)}) {
        auto row = CategorieFournisseurIsar::fromDomain(c);
        col.put(row);
    }
    auto list = col.query().sortBy(CategorieFournisseurIsar::sortByOrdre()).findAll();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].businessId, "cat_2");
    CategorieFournisseurModel back = list[1].toDomain();
    EXPECT_EQ(back.nom, "A2");
    EXPECT_EQ(back.colorValue, 5);
    EXPECT_TRUE(back.estSysteme);
    Json expected = a.copyWith("A2", 5).toJson();
    Json got = back.toJson();
    // The stored instant comes back local while the expected one is UTC, so their texts differ.
    // createdAt is checked by itself, then removed from both sides before the rest is compared.
    EXPECT_EQ(got["createdAt"], DateTime::utc(2024).toLocal().toIso8601String());
    expected.erase("createdAt");
    got.erase("createdAt");
    EXPECT_EQ(got, expected);
}

}  // namespace
}  // namespace tavrin
