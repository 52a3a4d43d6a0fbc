/*
 * Checks how a custom field definition is read and written. The tests start from the smallest
 * readable record and lay a small JSON patch over it, so each case shows only the key it is about.
 * Unknown names must fall back to a default, while values of the wrong kind must fail the read.
 */
#include "features/clients/models/champ_personnalise.h"

#include <gtest/gtest.h>

namespace tavrin::clients {
namespace {

Json champMinimal() {
    return Json::parse(R"({"id":"champ_000001","label":"Profession","createdAt":"2024-01-01T00:00:00.000Z",)"
                       R"("updatedAt":"2024-01-01T00:00:00.000Z"})");
}

ChampPersonnalise champRead(const char* patch) {
    Json j = champMinimal();
    // In a merge patch, null removes the key instead of setting it to null, so {"label":null}
    // tests a record without a label.
    j.merge_patch(Json::parse(patch));
    return ChampPersonnalise::fromJson(j);
}

TEST(ChampPersonnaliseTest, DefaultsAndExactNames) {
    ChampPersonnalise c = ChampPersonnalise::fromJson(champMinimal());
    EXPECT_EQ(c.type, TypeChamp::texte);
    EXPECT_FALSE(c.obligatoire);
    EXPECT_TRUE(c.actif);
    EXPECT_EQ(c.ordre, 0);
    EXPECT_EQ(c.largeur, LargeurChamp::full);
    EXPECT_FALSE(c.options);

    EXPECT_EQ(champRead(R"({"type":"booleen"})").type, TypeChamp::booleen);
    // A capital, an accent or an unknown word is enough to miss the name, and none of them is an
    // error.
    for (const char* t : {R"({"type":"Email"})", R"({"type":"téléphone"})", R"({"type":"mot"})"})
        EXPECT_EQ(champRead(t).type, TypeChamp::texte) << t;
    EXPECT_EQ(champRead(R"({"largeur":"half"})").largeur, LargeurChamp::half);
    EXPECT_EQ(champRead(R"({"largeur":"HALF"})").largeur, LargeurChamp::full);
    EXPECT_EQ(typeChampLabel(TypeChamp::booleen), "Oui/Non");
}

TEST(ChampPersonnaliseTest, OptionsAndWriting) {
    ChampPersonnalise liste = champRead(R"({"type":"liste","options":["Oui","Non"]})");
    EXPECT_EQ(liste.options, (std::vector<std::string>{"Oui", "Non"}));
    Json j = liste.toJson();
    EXPECT_EQ(j.size(), 11u);
    EXPECT_EQ(json::dumpCompact(j["options"]), R"(["Oui","Non"])");
    EXPECT_EQ(ChampPersonnalise::fromJson(j).toJson(), j);
    EXPECT_TRUE(ChampPersonnalise::fromJson(champMinimal()).toJson()["options"].is_null());
    EXPECT_EQ(champRead(R"({"options":[]})").options, std::vector<std::string>{});

    // 2.0 is refused for "ordre" although it is whole, because JSON parsing keeps it as a
    // floating-point number.
    for (const char* patch : {R"({"ordre":2.0})", R"({"options":"Oui"})", R"({"options":["Oui",1]})",
                              R"({"obligatoire":"non"})", R"({"type":3})", R"({"createdAt":null})",
                              R"({"label":null})"})
        EXPECT_THROW(champRead(patch), JsonReadError) << patch;
}

}  // namespace
}  // namespace tavrin::clients
