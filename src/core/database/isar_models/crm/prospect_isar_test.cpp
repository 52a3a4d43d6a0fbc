#include "core/database/isar_models/crm/prospect_isar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "core/database/isar_models/business_id_check.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

using crm::Prospect;
using crm::ProspectStatut;

// entreprise and telephone are left empty and adresse is none, so the round trip covers blank and
// absent fields along with filled ones.
Prospect prospectIsarSample(std::string id, DateTime derniere) {
    return Prospect{.id = std::move(id), .nom = "Durand", .prenom = "Élise", .email = "e@d.fr",
                    .statut = ProspectStatut::chaud, .source = "Salon", .dateCreation = DateTime::utc(2024, 1, 1, 9),
                    .derniereActivite = derniere, .valeurEstimee = 1500.5, .noteQualification = 70, .pays = "France"};
}

TEST(ProspectIsarTest, LayoutInNameOrderWithItsIndexes) {
    const auto& s = ProspectIsar::schema();
    const std::vector<std::string> names = {"adresse", "businessId", "dateCreation", "derniereActivite", "email",
                                            "entreprise", "nom", "noteQualification", "notes", "pays", "prenom",
                                            "secteurActivite", "source", "statut", "telephone", "valeurEstimee",
                                            "ville"};
    ASSERT_EQ(s.columns().size(), names.size());
    // The position in this sorted list is the expected id, for example 5 for entreprise.
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(s.propertyId(names[i]), static_cast<int>(i)) << names[i];
    EXPECT_TRUE(s.column("businessId").index.replace);
    for (const char* n : {"nom", "prenom", "entreprise", "dateCreation", "derniereActivite"})
        EXPECT_EQ(s.column(n).index.type, store::Index::Type::value) << n;
    // These lookup columns keep case, while the value index on nom ignores it, as the check after
    // the loop shows.
    for (const char* n : {"email", "telephone", "statut"}) {
        EXPECT_EQ(s.column(n).index.type, store::Index::Type::hash) << n;
        EXPECT_TRUE(s.column(n).index.caseSensitive);
    }
    EXPECT_FALSE(s.column("nom").index.caseSensitive);
    ProspectIsar row;
    EXPECT_EQ(row.statut, "froid");
    // 17 properties take ids 0 to 16, so 17 must be rejected.
    EXPECT_THROW(s.readProperty(row, 17), store::StoreError);
}

TEST(ProspectIsarTest, RoundTripReplaceAndSortByLastActivity) {
    testing::TempStore st({&ProspectIsar::schema()});
    auto col = st->collection<ProspectIsar>();
    col.put(ProspectIsar::fromDomain(prospectIsarSample("p1", DateTime::utc(2024, 3, 1))));
    col.put(ProspectIsar::fromDomain(prospectIsarSample("p2", DateTime::utc(2024, 4, 1))));
    // Inserted in the order March, April, February, so neither insertion order nor its reverse
    // gives the expected p2, p1, p3.
    col.put(ProspectIsar::fromDomain(prospectIsarSample("p3", DateTime::utc(2024, 2, 1))));

    auto list = col.query().sortBy(ProspectIsar::sortByDerniereActiviteDesc()).findAll();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[0].businessId, "p2");
    EXPECT_EQ(list[2].businessId, "p3");

    Prospect back = col.query().where(ProspectIsar::businessIdEqualTo("p1")).findFirst()->toDomain();
    Prospect expected = prospectIsarSample("p1", DateTime::utc(2024, 3, 1));
    EXPECT_FALSE(back.dateCreation.isUtc());
    EXPECT_TRUE(back.dateCreation.isAtSameMomentAs(expected.dateCreation));
    // The store returns local dates, so the expected ones are converted before the JSON texts are
    // compared; the instants do not change.
    expected.dateCreation = expected.dateCreation.toLocal();
    expected.derniereActivite = expected.derniereActivite.toLocal();
    EXPECT_EQ(back.toJson(), expected.toJson());
    // A trailing Z would mark a UTC time, which a date read from the store must not be.
    EXPECT_EQ(back.toJson()["dateCreation"].get<std::string>().find('Z'), std::string::npos);

    // A new row for a stored identifier replaces it.
    Prospect changed = prospectIsarSample("p1", DateTime::utc(2024, 5, 1));
    changed.statut = ProspectStatut::qualifie;
    // The row carries no key of its own, so the match is made on businessId: three rows remain
    // instead of four, and the status is the new one.
    col.put(ProspectIsar::fromDomain(changed));
    EXPECT_EQ(col.count(), 3);
    EXPECT_EQ(col.query().where(ProspectIsar::businessIdEqualTo("p1")).findFirst()->statut, "qualifie");
    // Identifiers compare with case, so "P1" does not find p1.
    EXPECT_TRUE(col.query().where(ProspectIsar::businessIdEqualTo("P1")).findAll().empty());
}

TEST(ProspectIsarTest, OlderRowsAndOddStatusesRead) {
    testing::TempStore st({&ProspectIsar::schema()});
    auto col = st->collection<ProspectIsar>();
    auto key = col.put(ProspectIsar::fromDomain(prospectIsarSample("p1", DateTime::utc(2024, 3, 1))));
    // Sets columns of several types to NULL at once to show what each reads as: the smallest int64
    // for the integer, 0 for the double, the epoch for the date, none for the optional text.
    st->withWriteConnection([&](SqliteConnection& c) {
        c.execute(R"(UPDATE "ProspectIsar" SET "noteQualification" = NULL, "valeurEstimee" = NULL,
                     "statut" = NULL, "pays" = NULL, "derniereActivite" = NULL WHERE id = ?)",
                  {key});
    });
    Prospect p = col.get(key)->toDomain();
    EXPECT_EQ(p.noteQualification, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(p.valeurEstimee, 0);
    EXPECT_EQ(p.statut, ProspectStatut::froid);
    EXPECT_FALSE(p.pays);
    EXPECT_EQ(p.derniereActivite, DateTime::fromMicrosecondsSinceEpoch(0));

    ProspectIsar row = *col.get(key);
    // "Chaud" is included because matching is exact: it reads as froid, not as chaud.
    for (const char* s : {"", "Chaud", "inconnu"}) {
        row.statut = s;
        EXPECT_EQ(row.toDomain().statut, ProspectStatut::froid) << s;
    }
    // An exact name still gets through, which shows that the loop above saw the fallback and not a
    // constant result.
    row.statut = "tiede";
    EXPECT_EQ(row.toDomain().statut, ProspectStatut::tiede);
}

TEST(ProspectIsarTest, ProspectWithoutIdentifierIsRefused) {
    testing::TempStore st({&ProspectIsar::schema()});
    auto col = st->collection<ProspectIsar>();
    // The document has no "id", and fromJson reports that as an empty identifier rather than
    // failing, so the refusal is left to fromDomain().
    Prospect p = Prospect::fromJson(Json{{"nom", "Sans id"}});
    ASSERT_EQ(p.id, "");
    EXPECT_THROW(ProspectIsar::fromDomain(p), EmptyBusinessIdError);
    EXPECT_EQ(col.count(), 0);
}

}  // namespace
}  // namespace tavrin
