/*
 * Checks the stored treasury account against a temporary store: property ids, round trip,
 * fallbacks for absent or unknown column values, and the two unique indexes. Accounts come from
 * one builder, become rows through fromDomain and are read back for comparison. Values that a
 * normal put would not write are set straight in the table with SQL. The store also holds the sync
 * events, so that one transaction can span two collections.
 */
#include "core/database/isar_models/tresorerie/compte_tresorerie_isar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/sync/models/sync_event.h"
#include "store_fixture.h"

namespace tavrin {
namespace {

using tresorerie::CompteTresorerie;
using tresorerie::StatutCompte;
using tresorerie::TypeCompte;

// The type is left unset and comes out as banque. updatedAt has its sub-second parts filled, so a
// round trip that cut them would fail the comparison.
CompteTresorerie compteTresorerieIsarTestCompte(std::string id, std::string numero) {
    return CompteTresorerie{.id = std::move(id), .numero = std::move(numero), .nom = "SGBC",
                            .banque = "SGBC", .numeroCompte = "CM21", .soldeInitial = 1000, .soldeCourant = 1250.5,
                            .devise = "XAF", .estParDefaut = true, .createdAt = DateTime::local(2025, 1, 2, 3, 4),
                            .updatedAt = DateTime::local(2025, 1, 2, 3, 4, 5, 6, 7)};
}

class CompteTresorerieIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&CompteTresorerieIsar::schema(), &SyncEvent::schema()}};
    store::Collection<CompteTresorerieIsar> col() { return st->collection<CompteTresorerieIsar>(); }
    // Bypasses the row type, which lets a test store a null or a text no enum has. The column name
    // is pasted into the statement, so it must be one from the schema; the value and the key are
    // bound, in that order.
    void setColumn(std::int64_t key, const char* column, SqlValue v) {
        st->withWriteConnection([&](SqliteConnection& c) {
            c.execute(std::string("UPDATE \"CompteTresorerieIsar\" SET \"") + column + "\" = ? WHERE id = ?",
                      {std::move(v), key});
        });
    }
};

TEST_F(CompteTresorerieIsarTest, PropertiesInNameOrder) {
    const auto& s = CompteTresorerieIsar::schema();
    const char* names[] = {"banque", "businessId", "createdAt", "description", "devise", "estActif",
                           "estParDefaut", "nom", "numero", "numeroCompte", "numeroTelephone", "operateurMobile",
                           "peutDecaisser", "peutEncaisser", "soldeCourant", "soldeInitial", "statut", "type",
                           "updatedAt"};
    ASSERT_EQ(s.columns().size(), 19u);
    for (int i = 0; i < 19; ++i) EXPECT_EQ(s.propertyId(names[i]), i) << names[i];
    auto row = CompteTresorerieIsar::fromDomain(compteTresorerieIsarTestCompte("cpt_1", "BQ-001"));
    // Id 17 is type, and an enum is read as the text of its value name.
    EXPECT_EQ(std::get<std::string>(s.readProperty(row, 17)), "banque");
    EXPECT_THROW(s.readProperty(row, 19), store::StoreError);
    try {
        // Called a second time to look at the message; the check above already covers the throw
        // itself.
        s.readProperty(row, 19);
    } catch (const store::StoreError& e) {
        EXPECT_STREQ(e.what(), "Unknown property with id 19");
    }
}

TEST_F(CompteTresorerieIsarTest, RoundTripAndAbsentColumns) {
    auto compte = compteTresorerieIsarTestCompte("cpt_1", "BQ-001");
    auto key = col().put(CompteTresorerieIsar::fromDomain(compte));
    EXPECT_EQ(col().get(key)->toDomain(), compte);

    // Of these columns only banque may be absent in the domain object, so it alone comes back
    // empty. The others need a value: empty text, false, 0, the schema's enum fallback, or the
    // epoch for a date.
    for (const char* c : {"banque", "devise", "estActif", "soldeCourant", "statut", "type", "createdAt"})
        setColumn(key, c, SqlValue{});
    auto back = col().get(key)->toDomain();
    EXPECT_FALSE(back.banque);
    EXPECT_EQ(back.devise, "");
    EXPECT_FALSE(back.estActif);
    EXPECT_EQ(back.soldeCourant, 0);
    EXPECT_EQ(back.statut, StatutCompte::actif);
    EXPECT_EQ(back.type, TypeCompte::banque);
    EXPECT_EQ(back.createdAt, DateTime::fromMicrosecondsSinceEpoch(0));

    // A known name is read as its value, while "ferme" falls back to actif.
    setColumn(key, "type", std::string("mobileMoney"));
    setColumn(key, "statut", std::string("ferme"));
    EXPECT_EQ(col().get(key)->toDomain().type, TypeCompte::mobileMoney);
    EXPECT_EQ(col().get(key)->toDomain().statut, StatutCompte::actif);
    // Names match by exact case: "Caisse" is not caisse, so the type falls back to banque.
    setColumn(key, "type", std::string("Caisse"));
    EXPECT_EQ(col().get(key)->toDomain().type, TypeCompte::banque);
}

TEST_F(CompteTresorerieIsarTest, BusinessIdReplacesAndANumeroClashIsRefused) {
    col().put(CompteTresorerieIsar::fromDomain(compteTresorerieIsarTestCompte("cpt_1", "BQ-001")));
    auto caisse = compteTresorerieIsarTestCompte("cpt_2", "CA-001");
    caisse.type = TypeCompte::caisse;
    col().put(CompteTresorerieIsar::fromDomain(caisse));

    // Same businessId and same numero: the new values take the old row's place.
    auto edited = compteTresorerieIsarTestCompte("cpt_1", "BQ-001");
    edited.nom = "SGBC Douala";
    // The edited row carries the number its old row holds. This is no clash, because the old row
    // goes away through businessId.
    col().put(CompteTresorerieIsar::fromDomain(edited));
    ASSERT_EQ(col().count(), 2);
    EXPECT_EQ(col().query().where(CompteTresorerieIsar::businessIdEqualTo("cpt_1")).findFirst()->nom, "SGBC Douala");

    // Taken after the edit, so it holds the two rows that both refused puts must leave untouched.
    const auto before = col().findAll();
    EXPECT_THROW(col().put(CompteTresorerieIsar::fromDomain(compteTresorerieIsarTestCompte("cpt_3", "BQ-001"))),
                 store::UniqueViolationError);
    // The change event first, then the refused put, in one transaction: neither stays.
    const auto refused = compteTresorerieIsarTestCompte("cpt_3", "BQ-001");
    // The violation has to leave the lambda and pass through writeTxn, which undoes the event
    // already put.
    EXPECT_THROW(st->writeTxn([&] {
        st->collection<SyncEvent>().put(SyncEvent::create(CompteTresorerieIsar::kCollectionName, refused.id,
                                                          SyncEvent::kInsert, refused.toJson(), "dev",
                                                          DateTime::now()));
        col().put(CompteTresorerieIsar::fromDomain(refused));
    }),
                 store::UniqueViolationError);
    const auto after = col().findAll();
    ASSERT_EQ(after.size(), before.size());
    // Keys are compared as well as values, so a row deleted and put back under a new key would be
    // noticed.
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].id, before[i].id);
        EXPECT_EQ(after[i].toDomain(), before[i].toDomain());
    }
    EXPECT_EQ(st->collection<SyncEvent>().count(), 0);

    auto caisses = col().query().where(CompteTresorerieIsar::typeEqualTo(TypeCompte::caisse)).findAll();
    ASSERT_EQ(caisses.size(), 1u);
    EXPECT_EQ(caisses[0].businessId, "cpt_2");
}

}  // namespace
}  // namespace tavrin
