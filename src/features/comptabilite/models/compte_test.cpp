/*
 * Pins how an account is read from JSON, with its fallbacks and refusals, then its full label and
 * the separation of two enums that share the name TypeCompte.
 */
#include "features/comptabilite/models/compte.h"

#include <gtest/gtest.h>

#include "features/tresorerie/models/compte_tresorerie.h"

namespace tavrin::comptabilite {
namespace {

// Leaves out "actif", "lettrable" and "compteParentId" to exercise the fallbacks, and uses a class
// and type that differ from the defaults, so that a lost value would show.
const Json kCompteTestJson{{"id", "compte_601000"}, {"numero", "601000"}, {"libelle", "Achats"},
                           {"classe", "classe6_charges"}, {"type", "titrage"},
                           {"createdAt", "2025-01-01T00:00:00.000"}, {"updatedAt", "2025-01-02T00:00:00.000"}};

TEST(CompteJsonTest, ReadingTable) {
    // Works on a copy with one key replaced, so the cases do not affect each other.
    auto with = [](const char* key, Json v) {
        Json j = kCompteTestJson;
        j[key] = std::move(v);
        return j;
    };
    auto c = Compte::fromJson(kCompteTestJson);
    EXPECT_EQ(c.classe, ClasseCompte::classe6_charges);
    EXPECT_EQ(c.type, TypeCompte::titrage);
    EXPECT_TRUE(c.actif);
    EXPECT_FALSE(c.lettrable);
    auto nulls = Compte::fromJson(with("actif", nullptr));
    EXPECT_TRUE(nulls.actif);
    EXPECT_TRUE(Compte::fromJson(with("lettrable", true)).lettrable);
    EXPECT_FALSE(Compte::fromJson(with("actif", false)).actif);
    // Only the exact enumerator name counts: other case, a shortened name, a prefix or a number
    // all give the fallback without an error.
    for (Json v : {Json("Classe6_charges"), Json("classe6"), Json("ClasseCompte.classe6_charges"), Json(6)})
        EXPECT_EQ(Compte::fromJson(with("classe", v)).classe, ClasseCompte::classe4_tiers) << v.dump();
    for (Json v : {Json("TITRAGE"), Json(""), Json(nullptr)})
        EXPECT_EQ(Compte::fromJson(with("type", v)).type, TypeCompte::detail) << v.dump();
    // Unlike the enums, strings and flags of the wrong JSON type are refused, not replaced by a
    // default.
    EXPECT_THROW(Compte::fromJson(with("numero", 601000)), JsonReadError);
    EXPECT_THROW(Compte::fromJson(with("lettrable", 1)), JsonReadError);
    EXPECT_THROW(Compte::fromJson(with("updatedAt", nullptr)), JsonReadError);

    Json out = c.toJson();
    EXPECT_EQ(out.size(), 10u);
    EXPECT_TRUE(out["compteParentId"].is_null());
    EXPECT_EQ(Compte::fromJson(out), c);
}

TEST(CompteTest, FullLabelAndTheTwoAccountKindsKeepTheirOwnValues) {
    EXPECT_EQ((Compte{.numero = "411000", .libelle = "Clients"}).libelleComplet(), "411000 - Clients");
    EXPECT_EQ((Compte{.numero = "411000"}).libelleComplet(), "411000 - ");
    // Both enums print the same "TypeCompte." prefix, yet neither accepts the other's names.
    EXPECT_EQ(enumToString(TypeCompte::detail), "TypeCompte.detail");
    EXPECT_EQ(enumToString(tresorerie::TypeCompte::banque), "TypeCompte.banque");
    EXPECT_FALSE(enumFromName<TypeCompte>("banque"));
    EXPECT_FALSE(enumFromName<tresorerie::TypeCompte>("detail"));
}

}  // namespace
}  // namespace tavrin::comptabilite
