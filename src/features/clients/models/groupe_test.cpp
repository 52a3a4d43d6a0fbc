#include "features/clients/models/groupe.h"

#include <gtest/gtest.h>

namespace tavrin::clients {
namespace {

Json groupeMinimal() {
    return Json::parse(R"({"id":"grp-1","nom":"VIP","createdAt":"2024-01-01T00:00:00.000Z",)"
                       R"("updatedAt":"2024-01-01T00:00:00.000Z"})");
}

Groupe groupeRead(const char* patch) {
    Json j = groupeMinimal();
    j.merge_patch(Json::parse(patch));
    return Groupe::fromJson(j);
}

TEST(GroupeTest, MinimalReadDefaultsAndWriting) {
    Groupe g = Groupe::fromJson(groupeMinimal());
    EXPECT_EQ(g.couleur, "#006699");
    EXPECT_EQ(g.iconeNom, "label");
    EXPECT_TRUE(g.actif);
    EXPECT_EQ(g.createdBy, "");
    EXPECT_EQ(g.createdByName, "Inconnu");
    EXPECT_EQ(g.pourcentageReduction, 0.0);
    EXPECT_EQ(g.ordre, 0);
    EXPECT_TRUE(g.articleIds.empty());
    EXPECT_FALSE(g.description || g.updatedBy || g.updatedByName);

    Json j = g.toJson();
    EXPECT_EQ(j.size(), 16u);
    EXPECT_TRUE(j["description"].is_null());
    EXPECT_TRUE(j["updatedByName"].is_null());
    EXPECT_EQ(Groupe::fromJson(j).toJson(), j);

    Groupe nulls = groupeRead(R"({"couleur":null,"actif":null,"articleIds":null})");
    EXPECT_EQ(nulls.couleur, "#006699");
    EXPECT_TRUE(nulls.actif);
    Groupe g10 = groupeRead(R"({"pourcentageReduction":10,"ordre":2,"articleIds":["a1","a2"]})");
    EXPECT_EQ(g10.toJson()["pourcentageReduction"].dump(), "10.0");
    EXPECT_EQ(g10.ordre, 2);
    EXPECT_EQ(g10.articleIds, (std::vector<std::string>{"a1", "a2"}));

    for (const char* patch : {R"({"ordre":2.0})", R"({"articleIds":["a",1]})", R"({"actif":"oui"})",
                              R"({"remiseDefaut":"5"})", R"({"updatedAt":null})", R"({"nom":1})"})
        EXPECT_THROW(groupeRead(patch), JsonReadError) << patch;
}

TEST(GroupeTest, ColourAndIcon) {
    struct Case {
        std::string couleur;
        std::uint32_t argb;
    };
    const std::vector<Case> cases = {
        {"#006699", 0xFF006699u},
        {"#EF4444", 0xFFEF4444u},
        {"#80FF0000", 0x80FF0000u},
        {"", 0xFF006699u},
        {"bleu", 0xFF006699u},
        {"#GG0000", 0xFF006699u},
        {"#FFFFFFFFFFFFFFFFFFFF", 0xFF006699u},  // beyond 64 bits
        {"4278190335", 0xFF0000FFu},             // decimal text, no "#"
        {" #123456 ", 0xFF123456u},
    };
    for (const auto& c : cases) EXPECT_EQ((Groupe{.couleur = c.couleur}).couleurColor(), c.argb) << c.couleur;
    for (auto colour : Groupe::availableColors) EXPECT_EQ((Groupe{.couleur = std::string(colour)}).couleurColor() >> 24, 0xFFu);

    EXPECT_EQ((Groupe{.iconeNom = "handshake"}).iconeData(), "handshake");
    EXPECT_EQ((Groupe{.iconeNom = "Handshake"}).iconeData(), "label");
    EXPECT_EQ((Groupe{.iconeNom = ""}).iconeData(), "label");
    EXPECT_EQ(Groupe::availableIcons.size(), 17u);
    EXPECT_EQ(Groupe::availableColors.front(), Groupe::kCouleurDefaut);
}

}  // namespace
}  // namespace tavrin::clients
