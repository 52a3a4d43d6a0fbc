#include <gtest/gtest.h>

#include "core/database/isar_models/clients/champ_personnalise_isar.h"
#include "core/database/isar_models/clients/groupe_client_isar.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

using namespace clients;

TEST(GroupeClientIsarTest, SchemaRoundTripAndOrder) {
    const auto& s = GroupeClientIsar::schema();
    // 16 columns give ids 0 to 15, in name order.
    EXPECT_EQ(s.columns().size(), 16u);
    EXPECT_EQ(s.propertyId("actif"), 0);
    EXPECT_EQ(s.propertyId("articleIds"), 1);
    EXPECT_EQ(s.propertyId("iconeNom"), 8);
    EXPECT_EQ(s.propertyId("ordre"), 10);
    EXPECT_EQ(s.propertyId("updatedByName"), 15);

    testing::TempStore st({&s});
    auto col = st->collection<GroupeClientIsar>();
    Groupe g{.id = "grp-1", .nom = "VIP", .couleur = "#EF4444", .createdAt = DateTime::utc(2024, 1, 1),
             .updatedAt = DateTime::utc(2024, 1, 2), .createdByName = "", .remiseDefaut = 5, .ordre = 2,
             .articleIds = {"a1"}};
    Groupe h = g;
    h.id = "grp-2";
    // Saved second but with the lower ordre (1 against 2), so the sorted list must not follow
    // insertion order.
    h.ordre = 1;
    for (const Groupe& x : {g, h}) {
        auto row = GroupeClientIsar::fromDomain(x);
        col.put(row);
    }
    // Same id as g, so the store still holds two groups, and grp-1 now carries the name "VIP+".
    Groupe g2 = g;
    g2.nom = "VIP+";
    auto row = GroupeClientIsar::fromDomain(g2);
    col.put(row);

    auto list = col.query().sortBy(GroupeClientIsar::sortByOrdre()).findAll();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].businessId, "grp-2");
    Groupe back = list[1].toDomain();
    EXPECT_EQ(back.nom, "VIP+");
    EXPECT_EQ(back.createdByName, "");
    EXPECT_FALSE(back.description);
    EXPECT_EQ(back.createdAt.microsecondsSinceEpoch(), g.createdAt.microsecondsSinceEpoch());
    // Dates return as local values; taking them from g2 leaves the other fields to be compared by
    // the JSON below.
    back.createdAt = g2.createdAt;
    back.updatedAt = g2.updatedAt;
    EXPECT_EQ(back.toJson(), g2.toJson());
}

TEST(ChampPersonnaliseIsarTest, SchemaOptionsAndStoredFallbacks) {
    const auto& s = ChampPersonnaliseIsar::schema();
    EXPECT_EQ(s.columns().size(), 11u);
    EXPECT_EQ(s.propertyId("actif"), 0);
    EXPECT_EQ(s.propertyId("largeur"), 4);
    EXPECT_EQ(s.propertyId("options"), 6);
    EXPECT_EQ(s.propertyId("valeurDefaut"), 10);

    testing::TempStore st({&s});
    auto col = st->collection<ChampPersonnaliseIsar>();
    // Three definitions that differ in options: unset, set but empty, and two entries.
    ChampPersonnalise none{.id = "champ_000001", .label = "Profession", .createdAt = DateTime::utc(2024, 1, 1),
                           .updatedAt = DateTime::utc(2024, 1, 1)};
    ChampPersonnalise empty = none;
    empty.id = "champ_000002";
    empty.options = std::vector<std::string>{};
    empty.ordre = 1;
    ChampPersonnalise liste = none;
    liste.id = "champ_000003";
    liste.type = TypeChamp::liste;
    liste.options = std::vector<std::string>{"A", "B"};
    liste.largeur = LargeurChamp::half;
    liste.ordre = 2;
    for (const auto& c : {none, empty, liste}) {
        auto row = ChampPersonnaliseIsar::fromDomain(c);
        // The row holds a plain list, so unset and empty both become a list of size 0.
        EXPECT_EQ(row.options.size(), c.options ? c.options->size() : 0u);
        col.put(row);
    }
    auto rows = col.query().sortBy(ChampPersonnaliseIsar::sortByOrdre()).findAll();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_FALSE(rows[0].toDomain().options);
    // The empty list was set in the record but returns as unset: once stored, it cannot be told
    // from the case before it.
    EXPECT_FALSE(rows[1].toDomain().options);
    ChampPersonnalise back = rows[2].toDomain();
    // The outer parentheses keep the comma in the braces from splitting the macro's arguments.
    EXPECT_EQ(back.options, (std::vector<std::string>{"A", "B"}));
    EXPECT_EQ(back.type, TypeChamp::liste);
    EXPECT_EQ(back.largeur, LargeurChamp::half);

    // Replaces champ_000003, so the count stays at 3 and again.id is the key of the current row.
    auto again = ChampPersonnaliseIsar::fromDomain(liste);
    again.label = "Choix";
    col.put(again);
    EXPECT_EQ(col.query().findAll().size(), 3u);

    st->withWriteConnection([&](SqliteConnection& db) {
        // Enum text is matched with its case, so 'HALF' is not read as half.
        db.execute("UPDATE \"ChampPersonnaliseIsar\" SET \"type\" = 'Email', \"largeur\" = 'HALF' WHERE id = ?",
                   {again.id});
    });
    ChampPersonnalise odd = col.query().where(ChampPersonnaliseIsar::businessIdEqualTo("champ_000003"))
                                .findFirst()->toDomain();
    // The new label shows that the row being read is the replacement; type and width come from the
    // fallbacks, since liste and half were stored before.
    EXPECT_EQ(odd.label, "Choix");
    EXPECT_EQ(odd.type, TypeChamp::texte);
    EXPECT_EQ(odd.largeur, LargeurChamp::full);
}

}  // namespace
}  // namespace tavrin
