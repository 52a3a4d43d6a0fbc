/*
 * Follows an account movement from creation through writing, reading back and copying. The reading
 * cases start from one smallest valid document and patch a field at a time, so a failure points at
 * that field. They separate input that falls back to a default from input that throws
 * JsonReadError.
 */
#include "features/clients/models/mouvement_compte_client.h"

#include <gtest/gtest.h>

namespace tavrin::clients {
namespace {

// Leaves out type, origine and soldeApres so that their defaults show. The first date ends in Z
// and the second does not, which is why one reads as UTC and the other as local.
Json mouvementMinimal() {
    return Json::parse(R"({"id":"mv_1","clientId":"cli-1","montant":500,)"
                       R"("createdAt":"2024-04-01T10:00:00.000Z","updatedAt":"2024-04-01T10:00:00.000"})");
}

MouvementCompteClient mouvementRead(const char* patch) {
    // A merge patch deletes a key whose patch value is null, so {"montant":null} tests a missing
    // amount, not a null one.
    Json j = mouvementMinimal();
    j.merge_patch(Json::parse(patch));
    return MouvementCompteClient::fromJson(j);
}

TEST(MouvementCompteClientTest, NouveauKeepsTheAmountPositiveAndStampsOnce) {
    MouvementCompteClient m = MouvementCompteClient::nouveau(
        {.clientId = "cli-1", .type = TypeMouvementCompte::debit, .montant = -250, .origine = OrigineM::vente});
    EXPECT_EQ(m.montant, 250.0);
    EXPECT_EQ(m.soldeApres, 0.0);
    EXPECT_EQ(m.createdAt, m.updatedAt);
    EXPECT_TRUE(m.createdAt.isUtc());
    EXPECT_EQ(m.id.rfind("mv_", 0), 0u);
    EXPECT_EQ(m.id.size(), 3u + 36u);
    // 0.0 and -0.0 compare equal, so the sign bit has to be looked at directly.
    EXPECT_FALSE(std::signbit(
        MouvementCompteClient::nouveau({.clientId = "c", .montant = -0.0}).montant));

    Json j = m.toJson();
    EXPECT_EQ(j.size(), 13u);
    // Compared as text because a JSON integer 250 would equal 250.0 as a value.
    EXPECT_EQ(j["montant"].dump(), "250.0");
    EXPECT_EQ(j["soldeApres"].dump(), "0.0");
    EXPECT_TRUE(j["referenceId"].is_null());
    EXPECT_TRUE(j["referenceLabel"].is_null());
    EXPECT_EQ(j["type"], "debit");
    EXPECT_EQ(j["origine"], "vente");

    MouvementCompteClient back = MouvementCompteClient::fromJson(j);
    EXPECT_EQ(back.toJson(), j);
    EXPECT_EQ(back.createdAt, m.createdAt);

    MouvementCompteClient after = m.copyWith(-300);
    EXPECT_EQ(after.soldeApres, -300.0);
    EXPECT_EQ(after.updatedAt, m.updatedAt);
    EXPECT_EQ(after.montant, 250.0);
}

TEST(MouvementCompteClientTest, ReadingFallbacksAndFailures) {
    MouvementCompteClient m = MouvementCompteClient::fromJson(mouvementMinimal());
    EXPECT_EQ(m.montant, 500.0);
    EXPECT_EQ(m.soldeApres, 0.0);
    EXPECT_EQ(m.type, TypeMouvementCompte::credit);
    EXPECT_EQ(m.origine, OrigineM::ajustement);
    EXPECT_TRUE(m.createdAt.isUtc());
    EXPECT_FALSE(m.updatedAt.isUtc());

    // A number is tolerated here, whereas the same mistake in "origine" throws below.
    for (const char* patch : {R"({"type":"avoir"})", R"({"type":1})", R"({"type":"Debit"})"})
        EXPECT_EQ(mouvementRead(patch).type, TypeMouvementCompte::credit) << patch;
    EXPECT_EQ(mouvementRead(R"({"type":"debit"})").type, TypeMouvementCompte::debit);
    EXPECT_EQ(mouvementRead(R"({"origine":"Vente"})").origine, OrigineM::ajustement);
    EXPECT_EQ(mouvementRead(R"({"origine":"depot"})").origine, OrigineM::depot);
    EXPECT_EQ(origineMFromString(std::nullopt), OrigineM::ajustement);

    for (const char* patch : {R"({"origine":2})", R"({"montant":null})", R"({"montant":"500"})",
                              R"({"soldeApres":"0"})", R"({"createdAt":null})", R"({"createdAt":"hier"})",
                              R"({"clientId":7})", R"({"note":1})"})
        EXPECT_THROW(mouvementRead(patch), JsonReadError) << patch;
}

}  // namespace
}  // namespace tavrin::clients
