/*
 * Checks how families and categories are read from and written to JSON, and how a category's icon
 * name is looked up. The JSON tests start from one builder that holds just the required keys, so
 * the defaults they see come from the readers. The icon test needs no JSON and sets the field
 * directly.
 */
#include "features/catalogue/models/categorie.h"
#include "features/catalogue/models/famille.h"

#include <gtest/gtest.h>

namespace tavrin::catalogue {
namespace {

// createdAt has no zone while updatedAt ends in Z and carries microseconds, so both date forms are
// read and the fraction must survive writing.
Json categorieTestMinimal() {
    return {{"id", "c1"},
            {"familleId", "f1"},
            {"code", "BOI"},
            {"nom", "Boissons"},
            {"createdAt", "2024-01-01T08:00:00"},
            {"updatedAt", "2024-01-02T08:00:00.000123Z"}};
}

TEST(FamilleJson, AMinimalFormReadsTheDefaultsAndWrongKindsFail) {
    Json j = categorieTestMinimal();
    // Without familleId the same object is a minimal family.
    j.erase("familleId");
    Famille f = Famille::fromJson(j);
    EXPECT_TRUE(f.actif);
    EXPECT_EQ(f.ordre, 0);
    EXPECT_EQ(f.createdBy, "");
    EXPECT_EQ(f.createdByName, "Inconnu");
    EXPECT_FALSE(f.description || f.image || f.updatedBy || f.updatedByName);
    EXPECT_EQ(Famille::fromJson(f.toJson()), f);

    for (const char* key : {"id", "code", "nom", "createdAt", "updatedAt"}) {
        Json missing = j;
        missing.erase(key);
        EXPECT_THROW(Famille::fromJson(missing), JsonReadError) << key;
    }
    Json bad = j;
    // A whole value held as floating point is still the wrong kind: 2.0 is refused, not read as 2.
    bad["ordre"] = 2.0;
    EXPECT_THROW(Famille::fromJson(bad), JsonReadError);
    bad = j;
    bad["actif"] = "true";
    EXPECT_THROW(Famille::fromJson(bad), JsonReadError);
}

TEST(CategorieJson, RoundTripAndDefaults) {
    Categorie c = Categorie::fromJson(categorieTestMinimal());
    EXPECT_TRUE(c.visibleAuPos);
    EXPECT_TRUE(c.actif);
    EXPECT_EQ(c.createdByName, "Inconnu");
    EXPECT_TRUE(c.updatedAt.isUtc());

    c.couleur = "#FF5722";
    c.icone = "restaurant";
    c.ordre = 3;
    c.visibleAuPos = false;
    Json j = c.toJson();
    // Eleven keys of the category's own plus six audit keys.
    ASSERT_EQ(j.size(), 17u);
    // This holds because the object keeps insertion order; sorted keys would put "code" second.
    EXPECT_EQ(std::next(j.begin())->get<std::string>(), "f1");
    EXPECT_TRUE(j["description"].is_null());
    EXPECT_EQ(j["updatedAt"], "2024-01-02T08:00:00.000123Z");
    EXPECT_EQ(Categorie::fromJson(json::parseText(j.dump())), c);

    Json noFamily = categorieTestMinimal();
    noFamily.erase("familleId");
    EXPECT_THROW(Categorie::fromJson(noFamily), JsonReadError);
}

TEST(CategorieIcone, LooksTheNameUpExactly) {
    Categorie c;
    EXPECT_FALSE(c.iconeData());
    c.icone = "";
    EXPECT_FALSE(c.iconeData());
    c.icone = "restaurant";
    EXPECT_EQ(c.iconeData(), "restaurant");
    c.icone = "camera_alt";
    EXPECT_EQ(c.iconeData(), "camera_alt");
    c.icone = "RESTAURANT";
    EXPECT_EQ(c.iconeData(), "category");
    c.icone = "rocket";
    EXPECT_EQ(c.iconeData(), "category");
}

}  // namespace
}  // namespace tavrin::catalogue
