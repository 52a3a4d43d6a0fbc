/*
 * Pins how a category is read from JSON, written back, coloured and copied. The cases start from a
 * minimal document and change one thing at a time, so a failure points at a single rule.
 */
#include "features/fournisseurs/models/categorie_fournisseur.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/clock.h"

namespace tavrin::fournisseurs {
namespace {

// Only id and nom are mandatory; the other fields take their defaults from fromJson.
Json categorieMinimal() { return Json::parse(R"({"id":"cat_1","nom":"Boissons"})"); }

TEST(CategorieFournisseurTest, LenientIntegerRule) {
    struct Case {
        Json value;
        std::int64_t colorValue;
        std::int64_t ordre;
    };
    const std::int64_t def = CategorieFournisseurModel::kColorValueDefaut;
    // The first three rows expect the default colour itself, so for them it is ordre, whose
    // default is 0, that shows the value was really read. This is why each value is put under both
    // keys.
    const std::vector<Case> cases = {
        {Json(4279592384LL), 4279592384LL, 4279592384LL},
        {Json("4279592384"), 4279592384LL, 4279592384LL},
        {Json("0xFF1565C0"), 4279592384LL, 4279592384LL},
        {Json(" 12 "), 12, 12},
        {Json("bleu"), def, 0},
        {Json(2.9), 2, 2},
        {Json(-1.5), -1, -1},
        {Json(1e30), def, 0},
        {Json(true), def, 0},
        {Json::parse("[1]"), def, 0},
        {Json(nullptr), def, 0},
    };
    for (const auto& c : cases) {
        Json j = categorieMinimal();
        j["colorValue"] = c.value;
        j["ordre"] = c.value;
        CategorieFournisseurModel m = CategorieFournisseurModel::fromJson(j);
        EXPECT_EQ(m.colorValue, c.colorValue) << c.value.dump();
        EXPECT_EQ(m.ordre, c.ordre) << c.value.dump();
    }
    CategorieFournisseurModel m = CategorieFournisseurModel::fromJson(categorieMinimal());
    EXPECT_EQ(m.colorValue, def);
    EXPECT_EQ(m.ordre, 0);
    EXPECT_FALSE(m.estSysteme);
}

TEST(CategorieFournisseurTest, CreationTimeWritingAndFailures) {
    // The manual clock fixes what DateTime::now() returns, which makes the fallback date
    // comparable to an exact value.
    auto clock = std::make_shared<ManualClock>(DateTime::local(2024, 7, 1, 9));
    Clock::setInstance(clock);
    Json j = categorieMinimal();
    EXPECT_EQ(CategorieFournisseurModel::fromJson(j).createdAt, DateTime::local(2024, 7, 1, 9));
    // A number is not taken as a timestamp; it gives the clock's time just as a missing key does.
    j["createdAt"] = 1700000000000;
    EXPECT_EQ(CategorieFournisseurModel::fromJson(j).createdAt, DateTime::local(2024, 7, 1, 9));
    // The manual clock is removed once the fallback cases are done; the date below comes from the
    // text alone.
    Clock::setInstance(nullptr);
    j["createdAt"] = "2024-01-01T00:00:00.000Z";
    CategorieFournisseurModel c = CategorieFournisseurModel::fromJson(j);
    EXPECT_EQ(c.createdAt, DateTime::utc(2024));
    // Comparing the whole text also pins the key order and the nulls written for absent fields, so
    // reordering the assignments in toJson fails here.
    EXPECT_EQ(json::dumpCompact(c.toJson()),
              R"({"id":"cat_1","nom":"Boissons","description":null,"colorValue":4279592384,"icone":null,)"
              R"("ordre":0,"estSysteme":false,"createdAt":"2024-01-01T00:00:00.000Z"})");

    // A merge patch deletes a key whose patch value is null, so the last entry tests a missing
    // nom. The others test a wrong type or an unreadable date.
    for (const char* patch : {R"({"createdAt":"hier"})", R"({"estSysteme":"non"})", R"({"icone":1})",
                              R"({"description":2})", R"({"nom":null})"}) {
        Json bad = categorieMinimal();
        bad.merge_patch(Json::parse(patch));
        EXPECT_THROW(CategorieFournisseurModel::fromJson(bad), JsonReadError) << patch;
    }
}

TEST(CategorieFournisseurTest, ColourChannelsAndCopy) {
    CategorieFournisseurModel c{.id = "cat_1", .nom = "A", .description = "d", .ordre = 3, .estSysteme = true,
                                .createdAt = DateTime::utc(2024)};
    EXPECT_EQ(c.color(), (CouleurCanaux{.alpha = 1.0, .red = 21 / 255.0, .green = 101 / 255.0, .blue = 192 / 255.0}));
    // Alpha is 0x80, or 128 of 255, and red is 0xFF, which shows that alpha is read from the value
    // and not assumed opaque.
    c.colorValue = 0x80FF0000;
    EXPECT_EQ(c.color().alpha, 128 / 255.0);
    EXPECT_EQ(c.color().red, 1.0);

    // No description is passed here, so "d" must survive the copy; the last check passes "e" and
    // expects it to replace "d".
    CategorieFournisseurModel d = c.copyWith("B", 0xFF00FF00);
    EXPECT_EQ(d.description, "d");
    EXPECT_EQ(d.nom, "B");
    EXPECT_EQ(d.colorValue, 0xFF00FF00);
    EXPECT_EQ(d.ordre, 3);
    EXPECT_TRUE(d.estSysteme);
    EXPECT_EQ(d.createdAt, c.createdAt);
    EXPECT_EQ(c.copyWith("B", 1, "e").description, "e");
}

}  // namespace
}  // namespace tavrin::fournisseurs
