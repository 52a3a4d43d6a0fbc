/*
 * Pins down how the sales settings read from JSON: fallbacks, the merge of order types, the
 * lenient payment type, and which wrong types throw. The cases parse short literal documents
 * through the public fromJson functions and compare the resulting records, so they also cover the
 * JSON helpers underneath.
 */
#include "features/parametres/models/parametres_ventes.h"

#include <gtest/gtest.h>

namespace tavrin::parametres {
namespace {

std::vector<std::string> ventesTypeIds(const std::vector<TypeCommandeConfig>& l) {
    std::vector<std::string> out;
    for (const auto& t : l) out.push_back(t.id);
    return out;
}

// Spelled out instead of taken from builtins(), so that renaming or reordering a built-in type
// makes the tests fail.
const std::vector<std::string> kVentesBuiltinIds = {"surPlace",  "aEmporter",    "livraison",
                                                    "drive",     "clickCollect", "roomService"};

TEST(ParametresVentesTest, MissingOrEmptyOrderTypesGiveTheSixBuiltinsSwitchedOff) {
    // Absent, empty and null must all read alike; the trace names the document that failed.
    for (const char* text : {R"({})", R"({"typesCommande": []})", R"({"typesCommande": null})"}) {
        SCOPED_TRACE(text);
        const auto v = ParametresVentes::fromJson(Json::parse(text));
        EXPECT_EQ(ventesTypeIds(v.typesCommande), kVentesBuiltinIds);
        for (const auto& t : v.typesCommande) EXPECT_FALSE(t.actif);
    }
}

// Four stored entries become eight: six built-ins, with both drive records folded into one, plus
// the two perso records.
TEST(ParametresVentesTest, StoredTypesMergeInOrder) {
    const auto v = ParametresVentes::fromJson(Json::parse(R"({"typesCommande": [
        {"id": "perso", "libelle": "A"},
        {"id": "drive", "libelle": "Au volant", "actif": false},
        {"id": "drive", "libelle": "Voiture", "actif": true},
        {"id": "perso", "libelle": "B", "estPersonnalise": true}
    ]})"));
    auto ids = kVentesBuiltinIds;
    ids.push_back("perso");
    ids.push_back("perso");  // custom duplicates are all kept
    EXPECT_EQ(ventesTypeIds(v.typesCommande), ids);
    // Index 3 is the place of drive in the fixed order; in the stored list it stood at 1 and 2.
    const auto& drive = v.typesCommande[3];
    EXPECT_EQ(drive.libelle, "Voiture");  // the later duplicate wins
    EXPECT_TRUE(drive.actif);
    // The built-in icon "directions_car" is not carried over to a stored record that has none.
    EXPECT_EQ(drive.icone, std::nullopt);
    // surPlace is on in builtins() but missing from this document, so the merge switches it off.
    EXPECT_FALSE(v.typesCommande[0].actif);
    EXPECT_EQ(v.typesCommande[6].libelle, "A");
    EXPECT_EQ(v.typesCommande[7].libelle, "B");
}

TEST(ParametresVentesTest, OrderTypeReadingAndBuiltinTest) {
    EXPECT_THROW(TypeCommandeConfig::fromJson(Json::parse(R"({"id": "x"})")), JsonReadError);
    EXPECT_THROW(TypeCommandeConfig::fromJson(Json::parse(R"({"libelle": "x"})")), JsonReadError);
    const auto t = TypeCommandeConfig::fromJson(Json::parse(R"({"id": "x", "libelle": "X"})"));
    EXPECT_TRUE(t.actif);
    EXPECT_FALSE(t.estPersonnalise);
    EXPECT_FALSE(t.estBuiltin());
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments. The estPersonnalise flag has no say in the result.
    EXPECT_TRUE((TypeCommandeConfig{.id = "drive", .libelle = "?", .estPersonnalise = true}).estBuiltin());
    EXPECT_FALSE((TypeCommandeConfig{.id = "Drive", .libelle = "Drive"}).estBuiltin());
    EXPECT_FALSE(t.copyWith({.actif = false}).actif);
    EXPECT_EQ(t.copyWith({.actif = false}).libelle, "X");
}

TEST(ParametresVentesTest, PaymentModes) {
    EXPECT_EQ(ParametresVentes::fromJson(Json::object()).modesPaiement, ModePaiementConfig::defaults());
    EXPECT_TRUE(ParametresVentes::fromJson(Json::parse(R"({"modesPaiement": []})")).modesPaiement.empty());

    const auto d = ModePaiementConfig::defaults();
    // ASSERT rather than EXPECT, since the indexed reads below need these elements to exist.
    ASSERT_EQ(d.size(), 5u);
    EXPECT_EQ(d[1].id, "cb");
    EXPECT_EQ(d[1].nom, "Carte bancaire");
    EXPECT_EQ(d[2].nom, "Chèque");

    struct Case {
        const char* type;
        ventes::TypePaiement expected;
    };
    // Each type is raw JSON text, so strings bring their own quotes while 3 and null go in bare.
    // Only an exact value name is kept; the other four fall back to especes without throwing.
    for (const Case& c : {Case{R"("mobileMoney")", ventes::TypePaiement::mobileMoney},
                          Case{R"("bitcoin")", ventes::TypePaiement::especes},
                          Case{R"("Cheque")", ventes::TypePaiement::especes},
                          Case{"3", ventes::TypePaiement::especes}, Case{"null", ventes::TypePaiement::especes}}) {
        SCOPED_TRACE(c.type);
        const auto m = ModePaiementConfig::fromJson(
            Json::parse(std::string(R"({"id": "m", "nom": "M", "type": )") + c.type + "}"));
        EXPECT_EQ(m.type, c.expected);
        EXPECT_TRUE(m.actif);
    }
    EXPECT_THROW(ModePaiementConfig::fromJson(Json::parse(R"({"id": "m"})")), JsonReadError);
    // The element is a string where an object is required, and its error fails the whole read.
    EXPECT_THROW(ParametresVentes::fromJson(Json::parse(R"({"modesPaiement": ["especes"]})")), JsonReadError);
    EXPECT_EQ(d[0].copyWith({.actif = false}), (ModePaiementConfig{"especes", "Espèces", ventes::TypePaiement::especes, false}));
}

TEST(ParametresVentesTest, NumbersAndZones) {
    // The amount is written as an integer on purpose, to show that a real-valued setting accepts
    // one.
    const auto v = ParametresVentes::fromJson(Json::parse(R"({"fondCaisse": 20000, "zonesImpression": [{"nom": "Bar"}]})"));
    EXPECT_DOUBLE_EQ(v.fondCaisse, 20000.0);
    // Written back, the same amount carries a decimal point, which marks it as a real.
    EXPECT_EQ(v.toJson()["fondCaisse"].dump(), "20000.0");
    ASSERT_EQ(v.zonesImpression.size(), 1u);
    EXPECT_FALSE(v.zonesImpression[0].id.empty());  // from the clock
    EXPECT_EQ(v.zonesImpression[0].nombreArticles, 0);
    // The opposite direction is strict: a real is refused for an integer setting even when its
    // fraction is zero.
    EXPECT_THROW(ParametresVentes::fromJson(Json::parse(R"({"validiteAvoirs": 365.0})")), JsonReadError);
    EXPECT_THROW(ParametresVentes::fromJson(Json::parse(R"({"zonesImpression": [1]})")), JsonReadError);
    EXPECT_EQ(ParametresVentes::fromJson(Json::object()).heureLimiteClitureCloture, "23:59");
}

}  // namespace
}  // namespace tavrin::parametres
