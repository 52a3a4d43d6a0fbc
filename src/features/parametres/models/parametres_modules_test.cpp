/*
 * Checks the default module document entry by entry, its dependence on the clock, and the reading
 * and writing of stored documents. Entries are addressed by their index in the list, so inserting
 * or moving a default module means updating the indexes here. Several expectations compare dumped
 * JSON text, which also fixes the order of the keys.
 */
#include "features/parametres/models/parametres_modules.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "platform/clock.h"

namespace tavrin::parametres {
namespace {

TEST(ParametresModulesTest, DefaultDocument) {
    const auto d = ParametresModules::defaut();
    ASSERT_EQ(d.modules.size(), 27u);
    // Collects the distinct ids: 27 modules with one repeated id leave 26.
    std::set<std::string> codes;
    for (const auto& m : d.modules) {
        codes.insert(m.id);
        EXPECT_TRUE(m.active);
        EXPECT_TRUE(m.hasPermission);
        EXPECT_FALSE(d.isModuleCodeHidden(m.id));
    }
    EXPECT_EQ(codes.size(), 26u);
    EXPECT_TRUE(d.hiddenCategories.empty());
    EXPECT_TRUE(d.hiddenModuleCodes.empty());

    EXPECT_EQ(d.modules[0].id, "planning");
    // The repeated id is expected at both places, and the description below tells the second entry
    // from the first.
    EXPECT_EQ(d.modules[11].id, "depenses");
    EXPECT_EQ(d.modules[16].id, "depenses");
    EXPECT_EQ(d.modules[16].description, "Suivre les dépenses");
    EXPECT_EQ(d.modules[26].id, "projets");
    EXPECT_EQ(d.modules[4].icone, "\xE2\x8F\xB1\xEF\xB8\x8F");  // U+23F1 U+FE0F
    EXPECT_EQ(d.modules[9].icone, "\xF0\x9F\xA7\x91\xE2\x80\x8D\xF0\x9F\xA4\x9D\xE2\x80\x8D\xF0\x9F\xA7\x91");
    // These two modules are built from the same text and settings.
    EXPECT_EQ(d.modules[8].description, d.modules[7].description);
    EXPECT_EQ(d.modules[8].parametresSpecifiques, d.modules[7].parametresSpecifiques);
    // The leading space belongs to the expected text.
    EXPECT_EQ(d.modules[23].description, " Demandes d'achat");
    // Comparing the dump rather than single values also catches a change in key order or a number
    // turned into text.
    EXPECT_EQ(d.modules[0].parametresSpecifiques.dump(),
              R"({"rappelsAutomatiques":true,"delaiRappel":24,"dureeRdvDefaut":60,"couleurCalendrier":"#4CAF50"})");
    EXPECT_TRUE(d.modules[12].parametresSpecifiques.empty());  // crm

    const Json& champs = d.modules[9].parametresSpecifiques["champsPersonnalises"];
    ASSERT_EQ(champs.size(), 7u);
    // The null values must appear in the text: a field without default or options keeps both keys.
    EXPECT_EQ(champs[0].dump(),
              R"({"id":"champ_000001","label":"Téléphone","type":"telephone","valeurDefaut":null,"obligatoire":true,)"
              R"("options":null,"ordre":2,"actif":true,"largeur":"half","createdAt":"2026-01-29T12:33:52.641123",)"
              R"("updatedAt":"2026-01-29T12:34:23.808793"})");
    EXPECT_EQ(champs[6]["options"].dump(), R"(["Personne","Société"])");
    EXPECT_EQ(champs[6]["valeurDefaut"], "Personne");
}

// Pins the year through a replaced clock, so the expectation does not depend on the day the test
// runs.
TEST(ParametresModulesTest, AccountingYearComesFromTheClock) {
    // A date in the middle of the year gives 2027 in any time zone.
    Clock::setInstance(std::make_shared<ManualClock>(DateTime::utc(2027, 6, 1, 12, 0)));
    const auto d = ParametresModules::defaut();
    // The clock instance is global to the process, so the replacement is withdrawn as soon as the
    // document is built.
    Clock::setInstance(nullptr);
    EXPECT_EQ(d.modules[14].id, "comptabilite");
    EXPECT_EQ(d.modules[14].parametresSpecifiques["exerciceComptable"], 2027);
}

TEST(ParametresModulesTest, ReadingFallbacksAndRoundTrip) {
    // An empty object is a valid document and does not bring in the default modules.
    const auto empty = ParametresModules::fromJson(Json::object());
    EXPECT_TRUE(empty.modules.empty());
    EXPECT_TRUE(empty.hiddenCategories.empty());

    // With only an id present, the two flags fall back in opposite directions.
    const auto m = ParametreModule::fromJson(Json::parse(R"({"id": "pos"})"));
    EXPECT_FALSE(m.active);
    EXPECT_TRUE(m.hasPermission);
    EXPECT_EQ(m.toJson()["parametresSpecifiques"].dump(), "{}");

    // In turn: an object where a list is due, a list element that is not an object, a hidden code
    // that is not text, settings that are a list, and a flag given as a number.
    EXPECT_THROW(ParametresModules::fromJson(Json::parse(R"({"modules": {}})")), JsonReadError);
    EXPECT_THROW(ParametresModules::fromJson(Json::parse(R"({"modules": [1]})")), JsonReadError);
    EXPECT_THROW(ParametresModules::fromJson(Json::parse(R"({"hiddenModuleCodes": [1]})")), JsonReadError);
    EXPECT_THROW(ParametreModule::fromJson(Json::parse(R"({"parametresSpecifiques": []})")), JsonReadError);
    EXPECT_THROW(ParametreModule::fromJson(Json::parse(R"({"active": 1})")), JsonReadError);

    ParametresModules d = ParametresModules::defaut();
    // Both hidden lists are filled, so the round trip below covers them as well as the modules.
    d.hiddenModuleCodes = {"crm"};
    d.hiddenCategories = {"RH"};
    EXPECT_TRUE(d.isModuleCodeHidden("crm"));
    EXPECT_FALSE(d.isModuleCodeHidden("crm_leads"));
    const Json j = d.toJson();
    // Equality is checked on the structs and then on the JSON, so a field lost by the reader or by
    // the writer shows up.
    EXPECT_EQ(ParametresModules::fromJson(j), d);
    EXPECT_EQ(ParametresModules::fromJson(j).toJson(), j);
}

}  // namespace
}  // namespace tavrin::parametres
