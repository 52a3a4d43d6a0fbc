/*
 * Checks the settings document as a whole: reading fallbacks, new-installation defaults, strict
 * types and what survives a write. The records are tested through the complete document, so the
 * cases also cover the pairing of keys with records and the error path. Reading {} and calling
 * defaut give different documents, and several cases depend on that difference.
 */
#include "features/parametres/models/parametres_generaux.h"

#include <gtest/gtest.h>

namespace tavrin::parametres {
namespace {

TEST(ParametresGenerauxTest, EmptyObjectReadsCompleteWithReadingFallbacks) {
    const auto p = ParametresGeneraux::fromJson(Json::object());

    // What a reader falls back on: the new-installation defaults, except the
    // numbering (no prefix, no yearly reset) and the order types (all off).
    ParametresGeneraux expected = ParametresGeneraux::defaut();
    // Value initialisation gives the numbering without prefixes, unlike
    // ParametresNumerotation::defaut().
    expected.numerotation = ParametresNumerotation{};
    for (auto& t : expected.ventes.typesCommande) t.actif = false;
    // The comparison covers every member of the document, so a fallback that drifts from its
    // default in any record fails here.
    EXPECT_EQ(p, expected);

    EXPECT_EQ(p.identite.devisePrincipale, "XAF");
    EXPECT_EQ(p.interfaceUI.affichageDecimales, 2);
    EXPECT_EQ(p.restaurant.nombreCouverts, 50);
    EXPECT_EQ(p.materiel.os, "linux");
    EXPECT_EQ(p.clients.messageCreationClient, std::nullopt);
    EXPECT_EQ(p.ventes.modesPaiement.size(), 5u);
    // No steps are stored, yet five are read, because the order settings merge in the built-in
    // ones.
    EXPECT_EQ(p.commandesRdv.stepsCommande.size(), 5u);

    const Json written = p.toJson();
    std::vector<std::string> keys;
    for (const auto& [k, v] : written.items()) keys.push_back(k);
    // The expected order is not alphabetical, so this also requires Json to keep keys in insertion
    // order.
    EXPECT_EQ(keys, (std::vector<std::string>{"identite", "interfaceUI", "ventes", "stocks", "clients",
                                              "commandesRdv", "restaurant", "impression", "materiel", "securite",
                                              "numerotation", "donneesExport", "tauxChange", "comptabilite",
                                              "pointage"}));
}

TEST(ParametresGenerauxTest, WriteReadWriteIsStable) {
    // The changes below touch an optional text, lists of records and plain values, so that each
    // kind of field goes through a write and a read.
    ParametresGeneraux p = ParametresGeneraux::defaut();
    p.identite.raisonSociale = "Boulangerie Étoile";
    p.clients.messageCreationClient = "Bienvenue {nom} ({code})";
    p.ventes.zonesImpression = {{.id = "z1", .nom = "Cuisine", .nombreArticles = 3}};
    p.ventes.typesCommande.push_back({.id = "perso", .libelle = "Perso", .estPersonnalise = true});
    p.impression.logoPath = "/tmp/logo.png";
    p.pointage.modePointage = 4;

    const Json first = p.toJson();
    const auto read = ParametresGeneraux::fromJson(first);
    // Holds although the fallbacks differ from the defaults: the writer stores the prefixes and
    // active flags explicitly, so no fallback is used.
    EXPECT_EQ(read, p);
    EXPECT_EQ(read.toJson(), first);
    // Compares the written text, since a real must keep its decimal point: 50000 is written as
    // 50000.0, not as an integer.
    EXPECT_EQ(first["stocks"]["prixCoefficient"].dump(), "1.5");
    EXPECT_EQ(first["ventes"]["fondCaisse"].dump(), "50000.0");
}

TEST(ParametresGenerauxTest, NumberingFallbackDiffersFromDefaults) {
    const auto read = ParametresGeneraux::fromJson(Json::object());
    // Pointers avoid copying the four counters; they stay valid because read outlives the loop.
    for (const auto* c : {&read.numerotation.factures, &read.numerotation.tickets, &read.numerotation.avoirs,
                          &read.numerotation.devis}) {
        EXPECT_EQ(c->prefixe, "");
        EXPECT_EQ(c->compteur, 1);
        EXPECT_FALSE(c->reinitialisationAnnuelle);
    }
    // The numbering is taken out of a temporary document into a value of its own, so nothing
    // refers to the temporary afterwards.
    const auto d = ParametresGeneraux::defaut().numerotation;
    EXPECT_EQ(d.factures, (ConfigNumerotation{"FAC", 1, true}));
    EXPECT_EQ(d.tickets, (ConfigNumerotation{"TKT", 1, true}));
    EXPECT_EQ(d.avoirs, (ConfigNumerotation{"AVO", 1, true}));
    EXPECT_EQ(d.devis, (ConfigNumerotation{"DEV", 1, true}));
}

TEST(ParametresGenerauxTest, TypesAreStrictAndNestedNullReadsFallbacks) {
    // A real for an integer field, text for a nested record: refused, with the path.
    try {
        // 15.0 has no fractional part, but it is parsed as a real, and the integer field does not
        // accept it.
        ParametresGeneraux::fromJson(Json::parse(R"({"securite": {"delaiVerrouillage": 15.0}})"));
        FAIL();
    } catch (const JsonReadError& e) {
        // The key is the dotted path from the document down to the field, so the faulty record can
        // be found.
        EXPECT_EQ(e.key(), "securite.delaiVerrouillage");
    }
    EXPECT_THROW(ParametresGeneraux::fromJson(Json::parse(R"({"identite": "x"})")), JsonReadError);
    EXPECT_THROW(ParametresGeneraux::fromJson(Json::parse(R"({"stocks": []})")), JsonReadError);
    EXPECT_THROW(ParametresGeneraux::fromJson(Json::parse(R"({"clients": {"gestionTables": "oui"}})")),
                 JsonReadError);
    // The document itself must be an object; an empty array is not read as an empty document.
    EXPECT_THROW(ParametresGeneraux::fromJson(Json::array()), JsonReadError);

    // Null counts as missing, whereas the text and the array above are refused.
    const auto nullIdentite = ParametresGeneraux::fromJson(Json::parse(R"({"identite": null})"));
    EXPECT_EQ(nullIdentite.identite, IdentiteEntreprise{});

    // A real field takes any number.
    const auto taux = ParametresGeneraux::fromJson(Json::parse(R"({"tauxChange": {"tauxDevise2": 656}})"));
    // The integer 656 is widened to a real on reading, so the next write gives 656.0 and the
    // stored text changes while the value does not.
    EXPECT_DOUBLE_EQ(taux.tauxChange.tauxDevise2, 656.0);
    EXPECT_EQ(taux.toJson()["tauxChange"]["tauxDevise2"].dump(), "656.0");
}

TEST(ParametresGenerauxTest, UnknownKeysAreDroppedAtNextWrite) {
    // One unknown key sits at the top level and one inside a record, next to a known key that must
    // survive.
    const auto p = ParametresGeneraux::fromJson(
        Json::parse(R"({"inconnu": 1, "securite": {"delaiVerrouillage": 30, "ancien": true}})"));
    const Json out = p.toJson();
    EXPECT_FALSE(out.contains("inconnu"));
    EXPECT_FALSE(out["securite"].contains("ancien"));
    EXPECT_EQ(out["securite"]["delaiVerrouillage"], 30);
}

TEST(ParametresGenerauxTest, DeviceOsIsKeptAsRead) {
    // The fallback "linux" applies only to a missing value; a document from another system keeps
    // its own.
    const auto p = ParametresGeneraux::fromJson(Json::parse(R"({"materiel": {"os": "windows"}})"));
    EXPECT_EQ(p.materiel.os, "windows");
    EXPECT_EQ(ParametresMateriel::defaut().os, "linux");
}

TEST(ParametresGenerauxTest, DefaultsAreIndependentValues) {
    auto a = ParametresGeneraux::defaut();
    auto b = ParametresGeneraux::defaut();
    // Changes one element and then the list's length in a; b would show either change if the two
    // documents shared a list.
    a.ventes.modesPaiement[0].actif = false;
    a.ventes.modesPaiement.pop_back();
    EXPECT_EQ(b.ventes.modesPaiement.size(), 5u);
    EXPECT_TRUE(b.ventes.modesPaiement[0].actif);
    EXPECT_TRUE(b.ventes.typesCommande[0].actif);  // surPlace and aEmporter on by default
    EXPECT_TRUE(b.ventes.typesCommande[1].actif);
    EXPECT_FALSE(b.ventes.typesCommande[2].actif);
}

}  // namespace
}  // namespace tavrin::parametres
