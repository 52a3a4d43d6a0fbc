/*
 * Exercises a settlement's derived amounts, its copy under a new status and its JSON reading. The
 * tests start from one shared sample whose allocations exceed its amount; the JSON test also holds
 * the clock still, to know the dates that a read fills in.
 */
#include "features/facturation/models/reglement.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/services/mongo_sync_service.h"
#include "platform/clock.h"

namespace tavrin::facturation {
namespace {

// Allocates 300 + 250 = 550 out of 500, so the remainder is negative. One allocation has no due
// date and the other has one, which covers both forms of echeanceId.
Reglement reglementTestReglement() {
    return Reglement{
        .id = "r1",
        .numero = "REG-2025-00001",
        .type = TypeReglement::encaissement,
        .clientId = "c1",
        .clientNom = "Client",
        .dateReglement = DateTime::utc(2025, 3, 1, 10),
        .montant = 500,
        .modeReglement = ModeReglement::mobileMoney,
        .reference = "MM-123",
        .affectations = {{"f1", "FAC-1", std::nullopt, 300}, {"f2", "FAC-2", "e1", 250}},
        .statut = StatutReglement::brouillon,
        .createdBy = "u",
        .createdByName = "U",
        .createdAt = DateTime::utc(2025, 3, 1, 10),
        .updatedAt = DateTime::utc(2025, 3, 1, 10),
    };
}

TEST(ReglementTest, AllocatedAndUnallocatedAmounts) {
    Reglement r = reglementTestReglement();
    EXPECT_EQ(r.montantAffecte(), 550);
    EXPECT_EQ(r.montantNonAffecte(), -50);
    // The amounts follow the list at once, since nothing is cached: with no allocations the full
    // 500 is left.
    r.affectations.clear();
    EXPECT_EQ(r.montantAffecte(), 0);
    EXPECT_EQ(r.montantNonAffecte(), 500);
}

TEST(ReglementTest, CopyWithReplacesStatusAndUpdateTimeOnly) {
    Reglement r = reglementTestReglement();
    Reglement c = r.copyWith(StatutReglement::annule, DateTime::utc(2025, 3, 2));
    EXPECT_EQ(c.statut, StatutReglement::annule);
    EXPECT_EQ(c.updatedAt, DateTime::utc(2025, 3, 2));
    EXPECT_EQ(c.numero, r.numero);
    EXPECT_EQ(c.montant, r.montant);
    EXPECT_EQ(c.createdAt, r.createdAt);
    EXPECT_EQ(c.affectations.size(), 2u);
}

TEST(ReglementTest, JsonRoundTripDefaultsAndFailures) {
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2025, 3, 1, 12)));
    Reglement r = reglementTestReglement();
    Json j = r.toJson();
    // The 21 stored fields plus the two derived amounts.
    ASSERT_EQ(j.size(), 23u);
    EXPECT_EQ(j["modeReglement"], "mobileMoney");
    EXPECT_EQ(j["affectations"][0]["echeanceId"], nullptr);
    EXPECT_EQ(j["montantNonAffecte"], -50.0);
    // Compared as JSON because the struct defines no equality operator.
    EXPECT_EQ(Reglement::fromJson(j).toJson(), j);
    // The false total of 0 is ignored and 550 is summed again from the allocations.
    j["montantAffecte"] = 0;
    EXPECT_EQ(Reglement::fromJson(j).montantAffecte(), 550);

    // Holds the required keys and two enumeration names that match no value: "carte" is incomplete
    // and "REMBOURSEMENT" has the wrong case. Both must fall back instead of throwing.
    Json min = {{"id", "r"}, {"numero", "n"}, {"clientId", "c"}, {"clientNom", "C"},
                {"dateReglement", "2025-03-01T10:00:00"}, {"montant", 150}, {"modeReglement", "carte"},
                {"type", "REMBOURSEMENT"}};
    Reglement m = Reglement::fromJson(min);
    // The amount was given as an integer, which a read as double accepts.
    EXPECT_EQ(m.montant, 150.0);
    EXPECT_EQ(m.modeReglement, ModeReglement::especes);
    EXPECT_EQ(m.type, TypeReglement::encaissement);
    EXPECT_EQ(m.statut, StatutReglement::brouillon);
    EXPECT_TRUE(m.affectations.empty());
    EXPECT_EQ(m.createdBy, "");
    EXPECT_EQ(m.createdByName, "Inconnu");
    EXPECT_EQ(m.createdAt, MongoSyncService::now());
    EXPECT_EQ(m.toJson()["createdAt"], "2025-03-01T12:00:00.000Z");

    // Each change spoils one thing in a fresh copy of a readable record, so a throw can have only
    // that cause. The unary plus turns each lambda into a function pointer, which gives the list a
    // single element type.
    for (auto change : {+[](Json& k) { k["montant"] = "150"; }, +[](Json& k) { k.erase("dateReglement"); },
                        +[](Json& k) { k["dateReglement"] = nullptr; },
                        +[](Json& k) { k["dateReglement"] = "01/03/2025"; },
                        +[](Json& k) { k["affectations"] = Json::array({{{"factureId", "f"}, {"factureNumero", "F"}}}); },
                        +[](Json& k) { k["affectations"] = Json::array({"f"}); },
                        +[](Json& k) { k["banque"] = 1; }}) {
        Json k = min;
        change(k);
        EXPECT_THROW(Reglement::fromJson(k), JsonReadError) << k.dump();
    }
    // The clock is shared state, so the manual one must not stay in place for later tests.
    Clock::setInstance(nullptr);
}

}  // namespace
}  // namespace tavrin::facturation
