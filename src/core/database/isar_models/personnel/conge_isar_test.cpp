/*
 * Checks how leave records and payslips survive the local store: rows are written with put, read
 * back by key or by businessId, and converted to records again. Each test gets its own fixture and
 * so its own TempStore, opened with both schemas. Where a test needs a value that a typed row
 * could not produce, it puts an ordinary row first and then overwrites single columns with raw
 * SQL. The property order, the index kinds and the fallback values asserted here are what the
 * schemas promise to data already on disk.
 */
#include "core/database/isar_models/personnel/conge_isar.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/database/isar_models/personnel/fiche_paie_isar.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

using personnel::Conge;
using personnel::FichePaie;
using personnel::StatutConge;
using personnel::StatutPaie;
using personnel::TypeConge;

class CongeIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&CongeIsar::schema(), &FichePaieIsar::schema()}};
    // Overwrites one column of a stored row behind the typed collection's back. Table and column
    // names are joined into the text because SQL parameters can stand for values only, not for
    // identifiers; v and key fill the two placeholders in that order. An empty SqlValue stores
    // NULL.
    void setColumn(const std::string& table, std::int64_t key, const std::string& column, SqlValue v) {
        st->withWriteConnection([&](SqliteConnection& c) {
            c.execute("UPDATE \"" + table + "\" SET \"" + column + "\" = ? WHERE id = ?", {v, key});
        });
    }
};

// Builds a leave whose type, statut and notificationEnvoyee all differ from the values that a
// damaged column falls back to, so a fallback cannot pass for a correct read. The end is 72 hours
// after the start: 4 March 08:00 UTC gives 7 March 08:00 UTC.
Conge congeIsarSample(std::int64_t id, DateTime debut) {
    return Conge{.id = id, .personnelId = 4, .type = TypeConge::maladie, .dateDebut = debut,
                 .dateFin = debut + std::chrono::hours(72), .motif = "Grippe", .statut = StatutConge::termine,
                 .dateCreation = DateTime::utc(2024, 1, 1), .notificationEnvoyee = true,
                 .notificationChannel = "email", .notificationDate = DateTime::utc(2024, 1, 2, 3)};
}

TEST_F(CongeIsarTest, PropertyIdsInNameOrder) {
    const auto& s = CongeIsar::schema();
    const std::vector<std::string> names = {"businessId", "dateCreation", "dateDebut", "dateFin", "motif",
                                            "notificationChannel", "notificationDate", "notificationEnvoyee",
                                            "personnelId", "statut", "type"};
    // A property's id is its position in the name-sorted list, so businessId is 0 and type is 10.
    // A property added in the middle shifts the ids of those after it.
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(s.propertyId(names[i]), static_cast<int>(i)) << names[i];
    EXPECT_EQ(s.columns().size(), names.size());
    EXPECT_EQ(s.column("statut").index.type, store::Index::Type::hash);
    EXPECT_EQ(s.column("dateDebut").index.type, store::Index::Type::value);
    EXPECT_EQ(s.column("personnelId").index.type, store::Index::Type::value);
    // With eleven properties the highest id is 10, so 11 is the first unknown one. The exception
    // is caught by hand because its text is compared too, and FAIL covers the case where nothing
    // is thrown.
    try {
        s.readProperty(CongeIsar{}, 11);
        FAIL();
    } catch (const store::StoreError& e) {
        EXPECT_STREQ(e.what(), "Unknown property with id 11");
    }
}

TEST_F(CongeIsarTest, RoundTripGivesLocalDatesAndSortsByStart) {
    auto rows = st->collection<CongeIsar>();
    Conge a = congeIsarSample(1, DateTime::utc(2024, 3, 4, 8));
    Conge b = congeIsarSample(2, DateTime::utc(2024, 5, 6, 8));
    rows.put(CongeIsar::fromDomain(a));
    rows.put(CongeIsar::fromDomain(b));
    // Descending by start, the leave of 6 May comes before that of 4 March, so the front row is
    // record 2.
    auto list = rows.query().sortBy(CongeIsar::sortByDateDebutDesc()).findAll();
    ASSERT_EQ(list.size(), 2u);
    Conge back = list.front().toDomain();
    EXPECT_EQ(back.id, 2);
    EXPECT_EQ(back.dateDebut, b.dateDebut.toLocal());
    EXPECT_EQ(back.notificationDate, b.notificationDate->toLocal());
    EXPECT_EQ(back.toJson()["dateDebut"], b.dateDebut.toLocal().toIso8601String()) << "no Z once stored";
    // The dates went in as UTC and come back as local time, so the four of them are converted
    // before the whole record is compared; the other fields must match unchanged.
    Conge expected = b;
    expected.dateDebut = b.dateDebut.toLocal();
    expected.dateFin = b.dateFin.toLocal();
    expected.dateCreation = b.dateCreation.toLocal();
    expected.notificationDate = b.notificationDate->toLocal();
    EXPECT_EQ(back, expected);

    // A second record with identifier 2 takes the place of the first, so the count stays at 2 and
    // the start date found is the new one.
    rows.put(CongeIsar::fromDomain(congeIsarSample(2, DateTime::utc(2024, 1, 1))));
    EXPECT_EQ(rows.count(), 2) << "replaced by businessId";
    EXPECT_EQ(rows.query().where(CongeIsar::businessIdEqualTo(2)).findFirst()->dateDebut,
              DateTime::utc(2024, 1, 1).toLocal());
}

TEST_F(CongeIsarTest, UnknownOrMissingNamesReadTheCollectionFallbacks) {
    auto rows = st->collection<CongeIsar>();
    // put returns the row's storage key, which is what setColumn and get expect; it is not the
    // record's identifier.
    const std::int64_t key = rows.put(CongeIsar::fromDomain(congeIsarSample(1, DateTime::utc(2024, 3, 4))));
    // Stored names match by exact spelling: the capital in "Maladie" is enough to make it unknown,
    // and the type reads as congesPayes.
    setColumn("CongeIsar", key, "type", std::string("Maladie"));
    setColumn("CongeIsar", key, "statut", std::string("fini"));
    Conge c = rows.get(key)->toDomain();
    EXPECT_EQ(c.type, TypeConge::congesPayes) << "whereas the JSON reader gives autre";
    EXPECT_EQ(c.statut, StatutConge::actif);
    // Now the same row gets NULLs. Both enums fall back as they do for an unknown name, a required
    // date reads as microsecond 0 of the epoch, a required integer as the smallest 64-bit value,
    // an optional date as empty and a flag as false.
    for (const char* col : {"type", "statut", "dateFin", "personnelId", "notificationDate", "notificationEnvoyee"})
        setColumn("CongeIsar", key, col, SqlValue{});
    CongeIsar row = *rows.get(key);
    EXPECT_EQ(row.type, TypeConge::congesPayes);
    EXPECT_EQ(row.statut, StatutConge::actif);
    EXPECT_EQ(row.dateFin, DateTime::fromMicrosecondsSinceEpoch(0, false));
    EXPECT_EQ(row.personnelId, std::numeric_limits<std::int64_t>::min());
    EXPECT_FALSE(row.notificationDate);
    EXPECT_FALSE(row.notificationEnvoyee);
}

TEST_F(CongeIsarTest, PayslipRoundTripAndMissingValues) {
    auto rows = st->collection<FichePaieIsar>();
    const auto& s = FichePaieIsar::schema();
    EXPECT_EQ(s.propertyId("annee"), 0);
    EXPECT_EQ(s.propertyId("businessId"), 1);
    EXPECT_EQ(s.propertyId("statut"), 16);
    EXPECT_EQ(s.propertyId("tauxHoraire"), 18);
    EXPECT_EQ(s.columns().size(), 19u);
    // Nineteen columns take the ids 0 to 18, so 19 is rejected.
    EXPECT_THROW(s.readProperty(FichePaieIsar{}, 19), store::StoreError);

    FichePaie f{.id = 8, .personnelId = 4, .mois = 2, .annee = 2025, .salaireBase = 1800, .heuresNormales = 151.67,
                .heuresSupplementaires = 3.5, .tauxHoraire = 12, .tauxHeuresSupp = 1.5, .primes = 40, .indemnites = 10,
                .deductions = 5, .cotisationsSalariales = 400, .cotisationsPatronales = 700, .statut = StatutPaie::valide,
                .dateGeneration = DateTime::local(2025, 3, 1), .dateValidation = DateTime::utc(2025, 3, 2),
                .commentaire = "ok"};
    const std::int64_t key = rows.put(FichePaieIsar::fromDomain(f));
    FichePaie back = rows.query().where(FichePaieIsar::businessIdEqualTo(8)).findFirst()->toDomain();
    // Only dateValidation is given in UTC; dateGeneration is local already and datePaiement is
    // empty, so neither needs converting.
    FichePaie expected = f;
    expected.dateValidation = f.dateValidation->toLocal();
    EXPECT_EQ(back, expected);

    // Missing numbers differ by type: a NULL double reads as 0, while a NULL integer reads as the
    // smallest 64-bit value.
    setColumn("FichePaieIsar", key, "statut", std::string("Paye"));
    setColumn("FichePaieIsar", key, "primes", SqlValue{});
    setColumn("FichePaieIsar", key, "mois", SqlValue{});
    FichePaieIsar row = *rows.get(key);
    EXPECT_EQ(row.statut, StatutPaie::brouillon);
    EXPECT_EQ(row.primes, 0);
    EXPECT_EQ(row.mois, std::numeric_limits<std::int64_t>::min());
}

}  // namespace
}  // namespace tavrin
