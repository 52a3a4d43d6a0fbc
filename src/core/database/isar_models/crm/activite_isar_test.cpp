#include "core/database/isar_models/crm/activite_isar.h"

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace tavrin {
namespace {

using crm::Activite;

// The reminder is 0 minutes, a value that must stay distinct from none. A start at 09:00 gives an
// end at 09:30.
Activite activiteIsarSample(std::string id, DateTime debut) {
    return Activite{.id = std::move(id), .titre = "Appel client", .type = crm::TypeActivite::appel,
                    .statut = crm::StatutActivite::enCours, .priorite = crm::PrioriteActivite::haute,
                    .dateDebut = debut, .dateFin = debut + std::chrono::minutes(30), .clientId = "cl1",
                    .clientNom = "Martin", .rappelActive = true, .rappelMinutesAvant = 0,
                    .dateCreation = DateTime::utc(2024, 1, 1, 8), .creePar = "Marie"};
}

TEST(ActiviteIsarTest, LayoutInNameOrderWithItsIndexes) {
    const auto& s = ActiviteIsar::schema();
    const std::vector<std::string> names = {
        "adresse",     "assigneA",         "assigneParNom", "businessId",   "clientId",
        "clientNom",   "contactId",        "contactNom",    "creePar",      "dateCreation",
        "dateDebut",   "dateFin",          "dateModification", "description", "journeeEntiere",
        "lieu",        "notes",            "priorite",      "prospectId",   "prospectNom",
        "rappelActive", "rappelMinutesAvant", "resultat",   "statut",       "titre",
        "type"};
    ASSERT_EQ(s.columns().size(), names.size());
    // An expected id is simply the index in the sorted list: businessId is 3, dateDebut 10.
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(s.propertyId(names[i]), static_cast<int>(i)) << names[i];
    EXPECT_TRUE(s.column("businessId").index.replace);
    for (const char* n : {"statut", "contactId", "clientId", "prospectId", "assigneA"})
        EXPECT_EQ(s.column(n).index.type, store::Index::Type::hash) << n;
    for (const char* n : {"titre", "dateDebut", "dateCreation"})
        EXPECT_EQ(s.column(n).index.type, store::Index::Type::value) << n;
    ActiviteIsar row;
    // The 26 properties have ids 0 to 25, so 26 is the first one out of range.
    EXPECT_THROW(s.readProperty(row, 26), store::StoreError);
}

TEST(ActiviteIsarTest, RoundTripSortAndReplace) {
    testing::TempStore st({&ActiviteIsar::schema()});
    auto col = st->collection<ActiviteIsar>();
    Activite a1 = activiteIsarSample("a1", DateTime::utc(2024, 3, 10, 9));
    Activite a2 = activiteIsarSample("a2", DateTime::utc(2024, 3, 12, 9));
    // a2 has no reminder while a1 has one of 0 minutes, so the two cases are stored side by side.
    a2.rappelMinutesAvant.reset();
    a2.dateModification = DateTime::utc(2024, 3, 11, 7);
    col.put(ActiviteIsar::fromDomain(a1));
    col.put(ActiviteIsar::fromDomain(a2));

    auto list = col.query().sortBy(ActiviteIsar::sortByDateDebutDesc()).findAll();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].businessId, "a2");
    Activite back1 = list[1].toDomain();
    EXPECT_EQ(back1.rappelMinutesAvant, 0);
    // Dates were given in UTC and come back as local time: the instant is the same, the
    // representation is not.
    EXPECT_FALSE(back1.dateDebut.isUtc());
    EXPECT_TRUE(back1.dateDebut.isAtSameMomentAs(a1.dateDebut));
    EXPECT_EQ(back1.toJson()["dateDebut"], a1.dateDebut.toLocal().toIso8601String());
    Json expected = a1.toJson();
    // a1 holds UTC dates, whose JSON text differs from that of the local dates read back.
    // Rewriting these three texts as local time lets the whole documents be compared;
    // dateModification is none in a1 and needs no change.
    for (const char* k : {"dateDebut", "dateFin", "dateCreation"})
        expected[k] = DateTime::parse(expected[k].get<std::string>()).toLocal().toIso8601String();
    EXPECT_EQ(back1.toJson(), expected);
    Activite back2 = list[0].toDomain();
    EXPECT_FALSE(back2.rappelMinutesAvant);
    ASSERT_TRUE(back2.dateModification);
    EXPECT_TRUE(back2.dateModification->isAtSameMomentAs(*a2.dateModification));
    // Only a2 counts: the 0 stored for a1 is not NULL.
    EXPECT_EQ(col.query().where(store::Filter::isNull("rappelMinutesAvant")).count(), 1);

    // Same identifier with a later start. The count stays at 2 because the new row replaces the
    // old a1, and 20 March now sorts before a2's 12 March.
    Activite moved = activiteIsarSample("a1", DateTime::utc(2024, 3, 20, 9));
    col.put(ActiviteIsar::fromDomain(moved));
    EXPECT_EQ(col.count(), 2);
    EXPECT_EQ(col.query().sortBy(ActiviteIsar::sortByDateDebutDesc()).findFirst()->businessId, "a1");
}

TEST(ActiviteIsarTest, UnknownStoredNamesFailAndMissingDatesReadTheEpoch) {
    testing::TempStore st({&ActiviteIsar::schema()});
    auto col = st->collection<ActiviteIsar>();
    auto key = col.put(ActiviteIsar::fromDomain(activiteIsarSample("a1", DateTime::utc(2024, 3, 10, 9))));
    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute(R"(UPDATE "ActiviteIsar" SET "dateDebut" = NULL WHERE id = ?)", {key});
    });
    // Copied while the three enum names are still valid. The cases below start from this copy, so
    // the NULL priority written next does not affect them.
    ActiviteIsar row = *col.get(key);
    Activite a = row.toDomain();
    // A NULL in a column whose member is not optional reads as the epoch, here too in local time.
    EXPECT_EQ(a.dateDebut, DateTime::fromMicrosecondsSinceEpoch(0));
    EXPECT_FALSE(a.dateDebut.isUtc());

    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute(R"(UPDATE "ActiviteIsar" SET "priorite" = NULL WHERE id = ?)", {key});
    });
    EXPECT_EQ(col.get(key)->priorite, "");
    EXPECT_THROW(col.get(key)->toDomain(), JsonReadError);
    struct Case {
        std::string ActiviteIsar::*member;
        const char* text;
    };
    // Names must match exactly: "Appel" fails although appel is a value, and the empty text fails
    // as well.
    for (auto c : std::vector<Case>{{&ActiviteIsar::priorite, "Urgent"},
                                    {&ActiviteIsar::type, "Appel"},
                                    {&ActiviteIsar::statut, "Gagne"},
                                    {&ActiviteIsar::type, ""}}) {
        ActiviteIsar odd = row;
        // Member access binds tighter than .*, so this reads as odd.*(c.member). One field changes
        // per case, which pins the failure to that field.
        odd.*c.member = c.text;
        EXPECT_THROW(odd.toDomain(), JsonReadError) << c.text;
    }
}

}  // namespace
}  // namespace tavrin
