#include "core/database/isar_models/facturation/avoir_isar.h"

#include <gtest/gtest.h>

#include "store_fixture.h"

namespace tavrin {
namespace {

facturation::Avoir avoirIsarTestAvoir() {
    return facturation::Avoir{
        .id = "av1",
        .numero = "AV-2025-1",
        .factureOrigineId = "f1",
        .factureOrigineNumero = "FAC-1",
        .motif = facturation::MotifAvoir::gesteCommercial,
        .clientId = "c1",
        .clientNom = "Client",
        .dateAvoir = DateTime::local(2025, 2, 1, 10),
        .lignes = {facturation::LigneFacture{.id = "l1", .description = "a", .quantite = 2, .prixUnitaireHT = 10},
                   facturation::LigneFacture{.id = "l2", .description = "b", .quantite = 1, .prixUnitaireHT = 5}},
        .modeRemboursement = facturation::ModeRemboursement::remboursementCheque,
        .montantRembourse = 3.5,
        .statut = facturation::StatutAvoir::valide,
        .notes = "",
        .createdBy = "u",
        .createdByName = "U",
        .createdAt = DateTime::local(2025, 2, 1, 10, 5),
    };
}

class AvoirIsarTest : public ::testing::Test {
protected:
    testing::TempStore st{{&AvoirIsar::schema()}};
    store::Collection<AvoirIsar> col() { return st->collection<AvoirIsar>(); }
};

TEST_F(AvoirIsarTest, PropertiesAreNumberedInNameOrder) {
    const auto& s = AvoirIsar::schema();
    ASSERT_EQ(s.columns().size(), 22u);
    EXPECT_EQ(s.propertyId("businessId"), 0);
    // Counting by name: businessId is 0, the two client fields 1 and 2, the three created fields 3
    // to 5, dateAvoir 6, and so dateRemboursement 7.
    EXPECT_EQ(s.propertyId("dateRemboursement"), 7);
    EXPECT_EQ(s.propertyId("lignes"), 10);
    EXPECT_EQ(s.propertyId("motif"), 13);
    EXPECT_EQ(s.propertyId("statut"), 18);
    EXPECT_EQ(s.propertyId("validatedByName"), 21);
    // With 22 columns numbered from 0, 22 is the first id out of range.
    EXPECT_THROW(s.readProperty(AvoirIsar{}, 22), store::StoreError);
}

TEST_F(AvoirIsarTest, RoundTripKeepsFieldsLinesAndAbsentValues) {
    facturation::Avoir a = avoirIsarTestAvoir();
    const auto key = col().put(AvoirIsar::fromDomain(a));
    facturation::Avoir back = col().get(key)->toDomain();
    EXPECT_EQ(back.toJson(), a.toJson());
    // An empty text must come back as an empty text and not as an absent value.
    EXPECT_EQ(back.notes, "");
    EXPECT_FALSE(back.motifDetail || back.dateRemboursement || back.referenceRemboursement || back.validatedBy ||
                 back.validatedByName || back.validatedAt);
    ASSERT_EQ(back.lignes.size(), 2u);
    EXPECT_EQ(back.lignes[1].id, "l2");

    // A UTC date is written back without its "Z" once stored.
    a.dateAvoir = DateTime::utc(2025, 2, 1, 10);
    // The converted row has no key, yet the count stays at 1 because its businessId replaces the
    // first row.
    col().put(AvoirIsar::fromDomain(a));
    EXPECT_EQ(col().count(), 1);
    back = col().query().where(AvoirIsar::businessIdEqualTo("av1")).findFirst()->toDomain();
    // The instant is unchanged; it comes back expressed in local time.
    EXPECT_EQ(back.toJson()["dateAvoir"], DateTime::utc(2025, 2, 1, 10).toLocal().toIso8601String());
    EXPECT_FALSE(col().query().where(AvoirIsar::businessIdEqualTo("AV1")).findFirst());
}

TEST_F(AvoirIsarTest, StoredNamesFallBack) {
    const auto key = col().put(AvoirIsar::fromDomain(avoirIsarTestAvoir()));
    // Changes the stored row by SQL, which allows values fromDomain cannot write, then reads it
    // through the normal path. The row key is bound to the placeholder.
    auto readWith = [&](const char* sql) {
        st->withWriteConnection([&](SqliteConnection& c) { c.execute(sql, {key}); });
        return col().get(key)->toDomain();
    };
    facturation::Avoir a = readWith("UPDATE \"AvoirIsar\" SET \"statut\" = 'rembourse', \"motif\" = 'perte' WHERE id = ?");
    // "rembourse" is a known name and is kept, while "perte" is not and becomes autre.
    EXPECT_EQ(a.statut, facturation::StatutAvoir::rembourse);
    EXPECT_EQ(a.motif, facturation::MotifAvoir::autre);
    a = readWith("UPDATE \"AvoirIsar\" SET \"statut\" = 'Valide', \"modeRemboursement\" = NULL, "
                 "\"lignes\" = NULL WHERE id = ?");
    // "Valide" fails on its capital letter. The cleared refund mode takes its fallback as well,
    // and cleared lines read as an empty list.
    EXPECT_EQ(a.statut, facturation::StatutAvoir::brouillon);
    EXPECT_EQ(a.modeRemboursement, facturation::ModeRemboursement::avoirClient);
    EXPECT_TRUE(a.lignes.empty());
}

}  // namespace
}  // namespace tavrin
