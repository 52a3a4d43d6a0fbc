/*
 * Exercises the three accounting row types, for journals, accounts and fiscal years, in one
 * temporary store. Each is written from a domain object, read back and compared, and then some of
 * its columns are overwritten with raw SQL to show what the conversions make of NULL or unknown
 * text. Sorting, filtering and replacement by domain id are checked on the accounts and fiscal
 * years.
 */
#include <gtest/gtest.h>

#include "core/database/isar_models/comptabilite/compte_isar.h"
#include "core/database/isar_models/comptabilite/exercice_comptable_isar.h"
#include "core/database/isar_models/comptabilite/journal_isar.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

using namespace comptabilite;

class ComptabiliteIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&JournalIsar::schema(), &CompteIsar::schema(), &ExerciceComptableIsar::schema()}};
    // Writes a raw value past the typed row, which is how the tests create states that fromDomain
    // does not produce. An empty SqlValue stores NULL. Table and column names are joined into the
    // statement because SQL placeholders stand for values, not identifiers; the value and the key
    // are bound.
    void setColumn(const char* table, std::int64_t key, const char* column, SqlValue v) {
        st->withWriteConnection([&](SqliteConnection& c) {
            c.execute(std::string("UPDATE \"") + table + "\" SET \"" + column + "\" = ? WHERE id = ?",
                      {std::move(v), key});
        });
    }
};

TEST_F(ComptabiliteIsarTest, PropertiesInNameOrder) {
    // Column counts leave out the row id: a journal has 7 properties numbered 0 to 6, so actif
    // comes first and type last.
    EXPECT_EQ(JournalIsar::schema().columns().size(), 7u);
    EXPECT_EQ(JournalIsar::schema().propertyId("actif"), 0);
    EXPECT_EQ(JournalIsar::schema().propertyId("type"), 6);
    EXPECT_EQ(CompteIsar::schema().columns().size(), 10u);
    EXPECT_EQ(CompteIsar::schema().propertyId("classe"), 2);
    EXPECT_EQ(CompteIsar::schema().propertyId("numero"), 7);
    EXPECT_EQ(CompteIsar::schema().propertyId("updatedAt"), 9);
    CompteIsar row;
    // With 10 properties the last valid number is 9, so 10 is the first one past the end and must
    // throw rather than read something else.
    EXPECT_THROW(CompteIsar::schema().readProperty(row, 10), store::StoreError);
    EXPECT_EQ(ExerciceComptableIsar::schema().columns().size(), 8u);
    EXPECT_EQ(ExerciceComptableIsar::schema().propertyId("closedBy"), 2);
    EXPECT_EQ(ExerciceComptableIsar::schema().propertyId("statut"), 7);
    ExerciceComptableIsar ex;
    // The same limit for a fiscal year: 8 properties, so statut at 7 is the last.
    EXPECT_THROW(ExerciceComptableIsar::schema().readProperty(ex, 8), store::StoreError);
}

TEST_F(ComptabiliteIsarTest, JournalRoundTripAndRowFallbacks) {
    auto col = st->collection<JournalIsar>();
    Journal j{.id = "journal_ca", .code = "CA", .libelle = "Caisse", .type = TypeJournal::caisse,
              .compteTresorerieId = "cpt_1", .actif = true, .createdAt = DateTime::local(2025, 1, 1, 0, 0, 0, 1)};
    auto key = col.put(JournalIsar::fromDomain(j));
    EXPECT_EQ(col.get(key)->toDomain(), j);
    setColumn("JournalIsar", key, "actif", SqlValue{});
    // Differs from the value name only by its capital letter; matching is exact, so the type falls
    // back to operationsDiverses.
    setColumn("JournalIsar", key, "type", std::string("Caisse"));
    setColumn("JournalIsar", key, "compteTresorerieId", SqlValue{});
    auto back = col.get(key)->toDomain();
    EXPECT_FALSE(back.actif);  // unlike a JSON map without "actif"
    EXPECT_EQ(back.type, TypeJournal::operationsDiverses);
    EXPECT_FALSE(back.compteTresorerieId);
}

TEST_F(ComptabiliteIsarTest, ChartRoundTripActiveFilterAndNumberOrder) {
    auto col = st->collection<CompteIsar>();
    // Uses values other than the fallbacks, classe7_produits and titrage, so that a fallback
    // further down cannot be mistaken for the original value. The id derives from the number, so
    // equal numbers mean equal ids.
    auto compte = [](std::string numero, bool actif) {
        return Compte{.id = "compte_" + numero, .numero = numero, .libelle = "L" + numero,
                      .classe = ClasseCompte::classe7_produits, .type = TypeCompte::titrage, .actif = actif,
                      .lettrable = true, .createdAt = DateTime::local(2025, 1, 1), .updatedAt = DateTime::local(2025, 1, 2)};
    };
    auto key = col.put(CompteIsar::fromDomain(compte("701000", true)));
    EXPECT_EQ(col.get(key)->toDomain(), compte("701000", true));
    col.put(CompteIsar::fromDomain(compte("411000", true)));
    col.put(CompteIsar::fromDomain(compte("601000", false)));
    col.put(CompteIsar::fromDomain(compte("5710", true)));
    col.put(CompteIsar::fromDomain(compte("701000", true)));  // replaces
    // Five puts, but 701000 went in twice under the id compte_701000, which leaves four rows.
    EXPECT_EQ(col.count(), 4);

    auto active = col.query().where(CompteIsar::actifEqualTo()).sortBy(CompteIsar::sortByNumero()).findAll();
    std::vector<std::string> numeros;
    for (const auto& r : active) numeros.push_back(r.numero);
    // The inactive 601000 is filtered out. The order is that of text: 5710 falls between 411000
    // and 701000 because 5 sorts between 4 and 7, whereas by numeric value it would come first.
    EXPECT_EQ(numeros, (std::vector<std::string>{"411000", "5710", "701000"}));

    // The first active row is account 411000; the columns below are changed on that row only.
    auto k = active.front().id;
    setColumn("CompteIsar", k, "classe", std::string(""));
    setColumn("CompteIsar", k, "type", SqlValue{});
    setColumn("CompteIsar", k, "compteParentId", SqlValue{});
    auto back = col.get(k)->toDomain();
    EXPECT_EQ(back.classe, ClasseCompte::classe4_tiers);
    EXPECT_EQ(back.type, TypeCompte::detail);
}

TEST_F(ComptabiliteIsarTest, FiscalYearRoundTripStatusFallbackAndLatestFirst) {
    auto col = st->collection<ExerciceComptableIsar>();
    // Builds a closed year with a closing time and a closer, so year(2024) closes on 2 January
    // 2025. Calling it twice with the same number gives equal objects, which the comparison relies
    // on.
    auto year = [](int y) {
        return ExerciceComptable{.id = "exerc_" + std::to_string(y), .libelle = "Exercice " + std::to_string(y),
                                 .dateDebut = DateTime::local(y, 1, 1), .dateFin = DateTime::local(y, 12, 31),
                                 .statut = StatutExercice::cloture, .createdAt = DateTime::local(y, 1, 1, 8),
                                 .closedAt = DateTime::local(y + 1, 1, 2), .closedBy = "u1"};
    };
    auto key = col.put(ExerciceComptableIsar::fromDomain(year(2024)));
    EXPECT_EQ(col.get(key)->toDomain(), year(2024));
    col.put(ExerciceComptableIsar::fromDomain(year(2025)));
    col.put(ExerciceComptableIsar::fromDomain(year(2023)));
    // Same id as the earlier 2025 row, so it replaces that row and three remain.
    col.put(ExerciceComptableIsar::fromDomain(year(2025)));
    auto rows = col.query().sortBy(ExerciceComptableIsar::sortByDateDebutDesc()).findAll();
    // An ASSERT, since rows[2] must not be read when fewer rows came back.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].businessId, "exerc_2025");
    EXPECT_EQ(rows[2].businessId, "exerc_2023");
    // Not a status name, so the year, stored as cloture, reads as ouvert. The NULL closing time
    // comes back as an absent value.
    setColumn("ExerciceComptableIsar", key, "statut", std::string("ferme"));
    setColumn("ExerciceComptableIsar", key, "closedAt", SqlValue{});
    auto back = col.get(key)->toDomain();
    EXPECT_EQ(back.statut, StatutExercice::ouvert);
    EXPECT_FALSE(back.closedAt);
}

}  // namespace
}  // namespace tavrin
