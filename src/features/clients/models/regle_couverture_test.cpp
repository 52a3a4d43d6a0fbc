/*
 * Pins down which rate a client gets, how overrides are read in both of their stored forms, and
 * what creating and copying a rule leave in each field. The reading tests start from a smallest
 * valid document and change one field, so a thrown JsonReadError can be tied to it.
 */
#include "features/clients/models/regle_couverture.h"

#include <gtest/gtest.h>

#include <limits>

namespace tavrin::clients {
namespace {

// Holds the required fields alone; niveau, refNom, tauxDefaut, clientOverrides and actif are left
// to their defaults.
Json regleMinimal() {
    return Json::parse(R"({"id":"rc_1","tiersPayantId":"tp_1","refId":"fam-1",)"
                       R"("createdAt":"2024-01-01T00:00:00.000Z","updatedAt":"2024-01-01T00:00:00.000Z"})");
}

TEST(RegleCouvertureTest, RateForClient) {
    RegleCouverture r{.tauxDefaut = 0.8, .clientOverrides = {{"A", 0.0}}};
    EXPECT_EQ(r.tauxPourClient(std::nullopt), 0.8);
    // A stored zero is a real rate and must win over the default of 0.8.
    EXPECT_EQ(r.tauxPourClient("A"), 0.0);
    EXPECT_EQ(r.tauxPourClient("B"), 0.8);
    // 80 comes back as 80, not 0.8, because the lookup does no conversion.
    EXPECT_EQ((RegleCouverture{.tauxDefaut = 80}).tauxPourClient("A"), 80.0);
}

TEST(RegleCouvertureTest, OverridesAsObjectAsTextAndBad) {
    struct Case {
        Json overrides;
        std::map<std::string, double> expected;
    };
    // Json::parse gives a nested object or array, while Json("...") gives a JSON string holding
    // that text. The first two cases therefore carry the same rates in the two accepted forms.
    const std::vector<Case> cases = {
        {Json::parse(R"({"A":1,"B":0.5})"), {{"A", 1.0}, {"B", 0.5}}},
        {Json(R"({"A":1,"B":0.5})"), {{"A", 1.0}, {"B", 0.5}}},
        {Json("abc"), {}},
        {Json("[1,2]"), {}},
        {Json(R"({"A":1,"B":"x"})"), {}},
        {Json(""), {}},
        {Json(nullptr), {}},
        {Json(3), {}},
        {Json::parse("[]"), {}},
    };
    for (const auto& c : cases) {
        Json j = regleMinimal();
        // Assigned and not merge-patched, because a patch would delete the key for the null case
        // instead of storing null.
        j["clientOverrides"] = c.overrides;
        EXPECT_EQ(RegleCouverture::fromJson(j).clientOverrides, c.expected) << c.overrides.dump();
    }
    // The same content was accepted above as text, giving no overrides; as a nested object it must
    // throw.
    Json bad = regleMinimal();
    bad["clientOverrides"] = Json::parse(R"({"A":1,"B":"x"})");
    EXPECT_THROW(RegleCouverture::fromJson(bad), JsonReadError);
    bad["clientOverrides"] = Json::parse(R"({"A":null})");
    EXPECT_THROW(RegleCouverture::fromJson(bad), JsonReadError);
}

TEST(RegleCouvertureTest, DefaultsWritingAndFailures) {
    RegleCouverture r = RegleCouverture::fromJson(regleMinimal());
    EXPECT_EQ(r.niveau, "article");
    EXPECT_EQ(r.refNom, "");
    EXPECT_EQ(r.tauxDefaut, 0.0);
    EXPECT_TRUE(r.actif);

    r.clientOverrides = {{"A", 0.5}, {"B", std::numeric_limits<double>::quiet_NaN()}};
    Json j = r.toJson();
    EXPECT_EQ(j.size(), 10u);
    // Written as a nested object, the non-finite rate left out rather than
    // written null (which would empty the whole map when read back).
    EXPECT_EQ(json::dumpCompact(j["clientOverrides"]), R"({"A":0.5})");
    EXPECT_EQ(j["tauxDefaut"].dump(), "0.0");
    EXPECT_EQ(RegleCouverture::fromJson(j).clientOverrides, (std::map<std::string, double>{{"A", 0.5}}));

    // The null in the first patch removes refId, so that case covers a missing required field. The
    // others keep the field but give it a wrong type or an unreadable date.
    for (const char* patch : {R"({"refId":null})", R"({"niveau":2})", R"({"tauxDefaut":"1"})",
                              R"({"actif":1})", R"({"createdAt":"x"})"}) {
        Json bad = regleMinimal();
        bad.merge_patch(Json::parse(patch));
        EXPECT_THROW(RegleCouverture::fromJson(bad), JsonReadError) << patch;
    }
}

TEST(RegleCouvertureTest, NouvelleAndCopyWith) {
    RegleCouverture r = RegleCouverture::nouvelle(
        {.tiersPayantId = "tp_1", .niveau = NiveauCouverture::categorie, .refId = "cat-1", .refNom = "Verres",
         .tauxDefaut = 0.6});
    // Three characters for "rc_" and 36 for the UUID.
    EXPECT_EQ(r.id.size(), 39u);
    EXPECT_EQ(r.id.rfind("rc_", 0), 0u);
    EXPECT_EQ(r.niveau, "categorie");
    EXPECT_TRUE(r.actif);
    EXPECT_TRUE(r.clientOverrides.empty());
    EXPECT_EQ(r.createdAt, r.updatedAt);
    // Creation takes local time, so the stamp must not be marked UTC.
    EXPECT_FALSE(r.createdAt.isUtc());

    RegleCouverture c = r.copyWith(false, {{"cli-1", 0.9}});
    EXPECT_FALSE(c.actif);
    EXPECT_EQ(c.clientOverrides.at("cli-1"), 0.9);
    EXPECT_EQ(c.niveau, r.niveau);
    EXPECT_EQ(c.refNom, r.refNom);
    EXPECT_EQ(c.tauxDefaut, r.tauxDefaut);
    // Copying without a given date leaves the old one, even though actif and the overrides
    // changed.
    EXPECT_EQ(c.updatedAt, r.updatedAt);
    DateTime later = DateTime::utc(2025, 1, 1);
    RegleCouverture d = r.copyWith(true, {}, {.niveau = "article", .tauxDefaut = 0.5, .updatedAt = later});
    EXPECT_EQ(d.niveau, "article");
    EXPECT_EQ(d.updatedAt, later);
    EXPECT_EQ(d.createdAt, r.createdAt);
}

}  // namespace
}  // namespace tavrin::clients
