/*
 * Fixes how a treasury operation is read, written and copied. The tests start from one valid
 * object with six keys, and the reader cases change or drop one key at a time, so a fallback or a
 * failure can be put down to that key. The manual clock stands at 2 April 2025, 09:00 UTC, the
 * time that missing stamps must take. The copy test passes its own later time instead.
 */
#include "features/tresorerie/models/operation_tresorerie.h"

#include <gtest/gtest.h>

#include "platform/clock.h"

namespace tavrin::tresorerie {
namespace {

using facturation::ModeReglement;

// The clock is installed for each test and withdrawn after it, because it is shared by the whole
// process. The members are built before SetUp runs and anew for each test.
class OperationTresorerieJsonTest : public ::testing::Test {
protected:
    void SetUp() override { Clock::setInstance(clock); }
    void TearDown() override { Clock::setInstance(nullptr); }
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2025, 4, 2, 9, 0));
    // Holds the required keys and nothing else, so the remaining fields show their fallbacks.
    // montant is an integer here and has to come out as a double.
    const Json base{{"id", "op_1"},   {"numero", "OPT-2025-00001"}, {"compteId", "cpt_1"},
                    {"dateOperation", "2025-04-01T10:00:00.000"}, {"montant", 1500}, {"libelle", "Loyer"}};
    Json with(const char* key, Json v) const {
        Json j = base;
        j[key] = std::move(v);
        return j;
    }
};

TEST_F(OperationTresorerieJsonTest, SignedAmountIsWrittenFromTheDirectionAndNeverRead) {
    auto sortie = OperationTresorerie::fromJson(with("type", "sortie"));
    Json j = sortie.toJson();
    EXPECT_EQ(j["montant"], 1500.0);
    EXPECT_TRUE(j["montant"].is_number_float());
    EXPECT_EQ(j["montantSigne"], -1500.0);
    // The -99 is dropped: the missing type falls back to entree, and montant alone gives +1500.
    auto entree = OperationTresorerie::fromJson(with("montantSigne", -99));
    EXPECT_EQ(entree.toJson()["montantSigne"], 1500.0);
    // A display label is no value name: the operation reads as incoming.
    EXPECT_EQ(OperationTresorerie::fromJson(with("type", "Sortie")).toJson()["montantSigne"], 1500.0);
}

TEST_F(OperationTresorerieJsonTest, FallbacksOfTheReader) {
    auto o = OperationTresorerie::fromJson(base);
    EXPECT_EQ(o.montant, 1500.0);
    EXPECT_EQ(o.type, TypeOperation::entree);
    EXPECT_EQ(o.categorie, CategorieOperation::autreEntree);
    EXPECT_EQ(o.statut, StatutOperation::brouillon);
    EXPECT_EQ(o.compteNom, "");
    EXPECT_FALSE(o.modeReglement);
    EXPECT_FALSE(o.estRapprochee);
    EXPECT_FALSE(o.dateRapprochement);
    EXPECT_EQ(o.createdBy, "");
    // createdBy falls back to an empty text but createdByName to "Inconnu", so a missing author
    // still has a name to show.
    EXPECT_EQ(o.createdByName, "Inconnu");
    EXPECT_EQ(o.createdAt, DateTime::utc(2025, 4, 2, 9, 0));
    EXPECT_EQ(o.updatedAt, o.createdAt);
    Json j = o.toJson();
    EXPECT_EQ(j["createdAt"], "2025-04-02T09:00:00.000Z");
    EXPECT_TRUE(j["dateRapprochement"].is_null());
    EXPECT_EQ(j.size(), 25u);
    // The written object now holds null for the absent optionals. It still reads back equal,
    // because null and a missing key are read alike.
    EXPECT_EQ(OperationTresorerie::fromJson(j), o);

    EXPECT_EQ(OperationTresorerie::fromJson(with("categorie", "loyer")).categorie, CategorieOperation::autreEntree);
    // Null means that no mode is known, while a present but unusable value means especes. The two
    // cases must stay apart.
    EXPECT_FALSE(OperationTresorerie::fromJson(with("modeReglement", nullptr)).modeReglement);
    EXPECT_EQ(OperationTresorerie::fromJson(with("modeReglement", "bitcoin")).modeReglement, ModeReglement::especes);
    EXPECT_EQ(OperationTresorerie::fromJson(with("modeReglement", 3)).modeReglement, ModeReglement::especes);
    EXPECT_EQ(OperationTresorerie::fromJson(with("modeReglement", "cheque")).modeReglement, ModeReglement::cheque);
}

TEST_F(OperationTresorerieJsonTest, FailuresOfTheReader) {
    // Each round erases from a fresh copy, so just one key is missing at a time, and the message
    // names it when a case fails.
    for (const char* key : {"id", "numero", "compteId", "dateOperation", "montant", "libelle"}) {
        Json j = base;
        j.erase(key);
        EXPECT_THROW(OperationTresorerie::fromJson(j), JsonReadError) << key;
    }
    // A number in quotes is not converted, even when its text would parse.
    EXPECT_THROW(OperationTresorerie::fromJson(with("montant", "1500")), JsonReadError);
    EXPECT_THROW(OperationTresorerie::fromJson(with("dateOperation", "demain")), JsonReadError);
    // Optional keys may be left out, but a value that is present must have the right type.
    EXPECT_THROW(OperationTresorerie::fromJson(with("compteNom", 3)), JsonReadError);
    EXPECT_THROW(OperationTresorerie::fromJson(with("estRapprochee", "oui")), JsonReadError);
    EXPECT_THROW(OperationTresorerie::fromJson(with("dateRapprochement", 5)), JsonReadError);
    EXPECT_THROW(OperationTresorerie::fromJson(with("createdByName", false)), JsonReadError);
}

TEST_F(OperationTresorerieJsonTest, CopyClearsTheReconciliationAndStampsTheGivenTime) {
    OperationTresorerie o = OperationTresorerie::fromJson(base);
    o.reglementId = "reg_1";
    o.estRapprochee = true;
    o.dateRapprochement = DateTime::utc(2025, 4, 3);
    const DateTime later = DateTime::utc(2025, 4, 5);
    // The typed empty optionals fill the outer level, which marks the field as given, and the
    // empty inner level clears it. The false for estRapprochee is applied for the same reason: it
    // is given.
    auto undone = o.copyWith(later, {.reglementId = std::optional<std::string>{},
                                     .estRapprochee = false,
                                     .dateRapprochement = std::optional<DateTime>{}});
    EXPECT_FALSE(undone.reglementId);
    EXPECT_FALSE(undone.dateRapprochement);
    EXPECT_FALSE(undone.estRapprochee);
    EXPECT_EQ(undone.updatedAt, later);
    // Only the status is given, so the reconciliation set above has to survive the copy.
    auto kept = o.copyWith(later, {.statut = StatutOperation::validee});
    EXPECT_EQ(kept.reglementId, "reg_1");
    EXPECT_EQ(kept.dateRapprochement, o.dateRapprochement);
    EXPECT_EQ(kept.statut, StatutOperation::validee);
    // enumToString puts the type's name before the value's name, whereas the JSON form carries the
    // bare value name.
    EXPECT_EQ(enumToString(kept.categorie), "CategorieOperation.autreEntree");
}

}  // namespace
}  // namespace tavrin::tresorerie
