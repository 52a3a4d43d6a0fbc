/*
 * Pins down how payer records tolerate loose input and where they refuse it. Organisation kinds
 * and coverage levels are checked alone first, then through JSON, and last through creation and
 * copying, where the same normalisation has to show up again.
 */
#include "features/clients/models/tiers_payant.h"

#include <gtest/gtest.h>

namespace tavrin::clients {
namespace {

TEST(TiersPayantTest, NormalizeOrganisationTypes) {
    struct Case {
        std::optional<std::string> in;
        std::string out;
    };
    // Covers blanks, letter case, accents and separators, then near misses such as "assurances"
    // and "securite-sociale", which must come back unchanged and not be matched to the closest
    // kind.
    const std::vector<Case> cases = {
        {std::nullopt, "Autre"},
        {"", "Autre"},
        {"   ", "Autre"},
        {"  MUTUELLE ", "Mutuelle"},
        {"Securite_Sociale", "Sécurité sociale"},
        {"SÉCURITÉ SOCIALE", "Sécurité sociale"},
        {"securite sociale", "Sécurité sociale"},
        {"SecuriteSociale", "Sécurité sociale"},
        {"securite-sociale", "securite-sociale"},
        {"assurances", "assurances"},
        {"entreprise", "Entreprise"},
        {"AUTRE", "Autre"},
        {"  Caisse Rurale  ", "Caisse Rurale"},
        {"Sécurité sociale", "Sécurité sociale"},
    };
    for (const auto& c : cases) {
        const std::string once = TypeOrganismeHelper::normalize(c.in);
        EXPECT_EQ(once, c.out) << c.in.value_or("<none>");
        // Feeding the result back in checks that normalising is stable, which matters because a
        // record is normalised both when read and when written.
        EXPECT_EQ(TypeOrganismeHelper::normalize(once), once);
    }
}

TEST(TiersPayantTest, LevelsReadExactly) {
    EXPECT_EQ(niveauCouvertureFromString("categorie"), NiveauCouverture::categorie);
    // Each value is one step away from valid: a capital, an accent, empty text, no text.
    for (auto s : {std::optional<std::string_view>("Article"), std::optional<std::string_view>("catégorie"),
                   std::optional<std::string_view>(""), std::optional<std::string_view>()})
        EXPECT_EQ(niveauCouvertureFromString(s), NiveauCouverture::global);
    EXPECT_EQ(enumToString(NiveauCouverture::famille), "NiveauCouverture.famille");
}

TEST(TiersPayantTest, JsonDefaultsRoundTripAndFailures) {
    // The smallest body the reader accepts: the four required keys and nothing else.
    Json j = Json::parse(R"({"id":"tp_1","nom":"Mutuelle X","createdAt":"2024-01-01T00:00:00.000Z",)"
                         R"("updatedAt":"2024-01-02T00:00:00.000Z"})");
    TiersPayant t = TiersPayant::fromJson(j);
    EXPECT_EQ(t.code, "");
    EXPECT_EQ(t.couvertureDefaut, 0.0);
    EXPECT_EQ(t.typeOrganisme, "Autre");
    EXPECT_TRUE(t.actif);
    EXPECT_EQ(t.niveauCouverture, NiveauCouverture::global);
    EXPECT_FALSE(t.couvertureParClient);
    EXPECT_EQ(t.createdBy, "");
    EXPECT_EQ(t.createdByName, "");
    EXPECT_FALSE(t.description || t.groupeId || t.updatedBy);

    Json written = t.toJson();
    EXPECT_EQ(written.size(), 20u);
    EXPECT_TRUE(written["description"].is_null());
    // Written as "0.0" and not "0", so the rate stays a real number in the JSON even when it is
    // whole.
    EXPECT_EQ(written["couvertureDefaut"].dump(), "0.0");
    // The comparison is made on the JSON because the record type declares no equality operator; a
    // field lost in either direction would show here as a difference.
    EXPECT_EQ(TiersPayant::fromJson(written).toJson(), written);

    // An integer in the JSON must be accepted for a rate held as a double.
    j["couvertureDefaut"] = 80;
    j["typeOrganisme"] = " mutuelle";
    j["niveauCouverture"] = "article";
    TiersPayant t2 = TiersPayant::fromJson(j);
    EXPECT_EQ(t2.couvertureDefaut, 80.0);
    EXPECT_EQ(t2.typeOrganisme, "Mutuelle");
    EXPECT_EQ(t2.niveauCouverture, NiveauCouverture::article);

    for (const char* patch : {R"({"couvertureDefaut":"80"})", R"({"actif":"oui"})", R"({"nom":null})",
                              R"({"createdAt":"x"})", R"({"typeOrganisme":3})"}) {
        Json bad = j;
        // In a merge patch, null removes the key, so the {"nom":null} case really tests a missing
        // name. The other patches replace a value with one of the wrong type or form.
        bad.merge_patch(Json::parse(patch));
        EXPECT_THROW(TiersPayant::fromJson(bad), JsonReadError) << patch;
    }
}

TEST(TiersPayantTest, NouveauAndCopyWith) {
    TiersPayant t = TiersPayant::nouveau({.nom = "CNPS", .code = "C1", .typeOrganisme = "securite_sociale",
                                          .niveauCouverture = NiveauCouverture::famille,
                                          .couvertureDefaut = 0.7});
    // 3 characters for "tp_" plus the 36 of a UUID in text form.
    EXPECT_EQ(t.id.size(), 39u);
    EXPECT_EQ(t.id.rfind("tp_", 0), 0u);
    EXPECT_EQ(t.createdAt, t.updatedAt);
    EXPECT_FALSE(t.createdAt.isUtc());
    EXPECT_TRUE(t.actif);
    EXPECT_EQ(t.typeOrganisme, "Sécurité sociale");

    // The creation input has no group, so it is set directly here to check that a copy carries it
    // over.
    t.groupeId = "grp-1";
    t.description = "desc";
    // An empty optional means "keep", so the copy must still hold "desc".
    TiersPayant c = t.copyWith({.description = std::nullopt, .typeOrganisme = "assurance"});
    EXPECT_EQ(c.typeOrganisme, "Assurance");
    EXPECT_EQ(c.description, "desc");
    EXPECT_EQ(c.groupeId, "grp-1");
    EXPECT_EQ(c.id, t.id);
    EXPECT_EQ(c.createdAt, t.createdAt);
}

}  // namespace
}  // namespace tavrin::clients
