/*
 * Checks how a client is read, written, copied and turned into a party card. Most cases lay a JSON
 * patch over a minimal record, while those on custom fields build the nested maps directly.
 * Together they fix the exact JSON text, which kinds of value fail a read, and which phone or
 * email is chosen when several are present.
 */
#include "features/clients/models/client.h"

#include <gtest/gtest.h>

namespace tavrin::clients {
namespace {

// Holds just the five keys that have no default; taking one out makes fromJson throw.
Json clientMinimal() {
    return Json::parse(R"({"id":"cli-1","code":"C001","nom":"MBARGA",)"
                       R"("createdAt":"2024-02-01T09:00:00.000Z","updatedAt":"2024-02-02T09:00:00.000Z"})");
}

Client clientRead(const char* patch) {
    Json j = clientMinimal();
    // A null in the patch removes the key, so {"updatedAt":null} tests a missing date and
    // {"remiseIndividuelle":null} a missing discount.
    j.merge_patch(Json::parse(patch));
    return Client::fromJson(j);
}

TEST(ClientTest, FiveKeysReadWithTheDefaultsAndWriteTwentySixKeys) {
    Client c = Client::fromJson(clientMinimal());
    EXPECT_FALSE(c.accepteSMS);
    EXPECT_TRUE(c.accepteWhatsApp);
    EXPECT_FALSE(c.accepteMail);
    EXPECT_TRUE(c.actif);
    EXPECT_FALSE(c.estTiersPayant);
    EXPECT_EQ(c.totalAchats, 0.0);
    EXPECT_EQ(c.nombreCommandes, 0);
    EXPECT_EQ(c.pointsFidelite, 0);
    EXPECT_EQ(c.solde, 0.0);
    EXPECT_TRUE(c.champsPersonnalises.empty());
    EXPECT_FALSE(c.groupeId || c.couvertureTiers || c.remiseIndividuelleType || c.createdBy || c.photo);
    EXPECT_EQ(c.createdAt, DateTime::utc(2024, 2, 1, 9));

    // Comparing text checks the key order and the number format too: the amounts are doubles and
    // show as 0.0, the counters are integers and show as 0.
    EXPECT_EQ(json::dumpCompact(c.toJson()),
              R"({"id":"cli-1","code":"C001","nom":"MBARGA","numeroCarteFidelite":null,"photo":null,)"
              R"("accepteSMS":false,"accepteWhatsApp":true,"accepteMail":false,"totalAchats":0.0,)"
              R"("nombreCommandes":0,"pointsFidelite":0,"actif":true,"groupeId":null,"remiseIndividuelle":null,)"
              R"("champsPersonnalises":{},"createdBy":null,"createdByName":null,"updatedBy":null,)"
              R"("updatedByName":null,"createdAt":"2024-02-01T09:00:00.000Z","updatedAt":"2024-02-02T09:00:00.000Z",)"
              R"("estTiersPayant":false,"tiersPayantId":null,"couvertureTiers":null,"groupeTiersId":null,"solde":0.0})");
    EXPECT_EQ(c.toJson().size(), 26u);
}

TEST(ClientTest, IndividualDiscountIsWrittenOnlyWithKindAndValue) {
    struct Case {
        const char* patch;
        std::optional<std::string> type;
        std::optional<double> valeur;
        const char* written;
    };
    // The last column is what toJson() makes of the discount once read. Only the first row has
    // both kind and value; the others lose what they hold when written.
    const std::vector<Case> cases = {
        {R"({"remiseIndividuelle":{"type":"pourcentage","valeur":10}})", "pourcentage", 10.0,
         R"({"type":"pourcentage","valeur":10.0})"},
        {R"({"remiseIndividuelle":{"type":"montant","valeur":"500"}})", "montant", std::nullopt, "null"},
        {R"({"remiseIndividuelle":{"type":"montant","valeur":true}})", "montant", std::nullopt, "null"},
        {R"({"remiseIndividuelle":{"valeur":5}})", std::nullopt, 5.0, "null"},
        {R"({"remiseIndividuelle":null})", std::nullopt, std::nullopt, "null"},
    };
    for (const auto& c : cases) {
        Client client = clientRead(c.patch);
        EXPECT_EQ(client.remiseIndividuelleType, c.type) << c.patch;
        EXPECT_EQ(client.remiseIndividuelleValeur, c.valeur) << c.patch;
        EXPECT_EQ(json::dumpCompact(client.toJson()["remiseIndividuelle"]), c.written) << c.patch;
    }
    // The leniency covers "valeur" alone: a kind that is a number, or a discount that is not an
    // object, still fails.
    EXPECT_THROW(clientRead(R"({"remiseIndividuelle":{"type":1}})"), JsonReadError);
    EXPECT_THROW(clientRead(R"({"remiseIndividuelle":"10%"})"), JsonReadError);
}

TEST(ClientTest, StrictKindsFailTheRead) {
    // A whole number is accepted where a double is expected, but not the reverse: 3.0 fails for
    // nombreCommandes below.
    EXPECT_EQ(clientRead(R"({"totalAchats":1500})").totalAchats, 1500.0);
    // Each patch spoils one key, so a failure points to that key. "demain" has the right kind,
    // text, but is not a date.
    for (const char* patch : {R"({"nombreCommandes":3.0})", R"({"pointsFidelite":2.5})", R"({"actif":"oui"})",
                              R"({"champsPersonnalises":[]})", R"({"champsPersonnalises":"{}"})",
                              R"({"createdAt":"demain"})", R"({"updatedAt":null})", R"({"code":4})",
                              R"({"solde":"0"})"})
        EXPECT_THROW(clientRead(patch), JsonReadError) << patch;
}

TEST(ClientTest, CustomFieldDateTimesAreWrittenAsTextAndNeverParsedBack) {
    const DateTime d = DateTime::utc(2024, 3, 4, 5, 6, 7);
    Client c = Client::fromJson(clientMinimal());
    // Places the same date-time at every depth the writer must reach: directly in the map, in a
    // list, in a list within a list, and in a map two levels down. The other values check that
    // numbers and booleans keep their kind.
    c.champsPersonnalises = MapChamps{
        {"Anniversaire", d},
        {"Visites", ValeurChamp::Liste{ValeurChamp(d), ValeurChamp(1), ValeurChamp::Liste{ValeurChamp(d)}}},
        {"adresses", MapChamps{{"Bureau", MapChamps{{"complete", "Rue 1"}, {"depuis", d}}}}},
        {"Actif", true},
        {"Note", 4.5},
    };
    Json j = c.toJson();
    const std::string iso = "2024-03-04T05:06:07.000Z";
    // The raw strings close and reopen around iso, so the quotes around each date belong to the
    // neighbouring pieces.
    EXPECT_EQ(json::dumpCompact(j["champsPersonnalises"]),
              R"({"Anniversaire":")" + iso + R"(","Visites":[")" + iso + R"(",1,[")" + iso +
                  R"("]],"adresses":{"Bureau":{"complete":"Rue 1","depuis":")" + iso +
                  R"("}},"Actif":true,"Note":4.5})");
    // The record itself keeps its date-time.
    EXPECT_NE(c.champsPersonnalises.find("Anniversaire")->asDateTime(), nullptr);

    // The trip through JSON is not symmetrical: the date-times come back as plain text, and code
    // that reads a stored client must expect text under these labels.
    Client back = Client::fromJson(j);
    const ValeurChamp* anniversaire = back.champsPersonnalises.find("Anniversaire");
    ASSERT_NE(anniversaire, nullptr);
    // The fallback to "" makes a value of another kind fail the comparison instead of
    // dereferencing a null pointer.
    EXPECT_EQ(anniversaire->asString() ? *anniversaire->asString() : "", iso);
    EXPECT_EQ(back.champsPersonnalises.find("Visites")->asListe()->at(0), ValeurChamp(iso));
    // Insertion order is kept.
    std::vector<std::string> keys;
    for (const auto& [k, v] : back.champsPersonnalises) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"Anniversaire", "Visites", "adresses", "Actif", "Note"}));
}

TEST(ClientTest, EffectivePhoneAndEmail) {
    struct Case {
        MapChamps champs;
        std::optional<std::string> telephone;
        std::optional<std::string> email;
    };
    const std::string principal = "Téléphone (Principale)";
    // The first two rows set the main number against its neighbours: empty, it gives way to
    // "Maison"; filled, it beats "Bureau", which comes before it. Later rows cover a number
    // instead of text, a plain text where a group is expected, and a group with nothing filled.
    const std::vector<Case> cases = {
        {MapChamps{{"telephones", MapChamps{{"Bureau", ""}, {principal, ""}, {"Maison", "699000111"}}}},
         "699000111", std::nullopt},
        {MapChamps{{"telephones", MapChamps{{"Bureau", "677"}, {principal, "655"}}}}, "655", std::nullopt},
        {MapChamps{{"telephones", MapChamps{{"Bureau", 677}, {"Fax", ""}}}}, std::nullopt, std::nullopt},
        {MapChamps{{"telephones", "699000111"}}, std::nullopt, std::nullopt},
        {MapChamps{{"emails", MapChamps{{"Pro", ""}, {"Perso", ""}}}}, std::nullopt, std::nullopt},
        {MapChamps{{"emails", "a@b.cm"}}, std::nullopt, std::nullopt},
        {MapChamps{{"emails", MapChamps{{"Pro", ""}, {"Perso", "a@b.cm"}, {"Autre", "c@d.cm"}}}}, std::nullopt,
         "a@b.cm"},
        {MapChamps{}, std::nullopt, std::nullopt},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        Client c{.id = "c", .code = "c", .nom = "N", .champsPersonnalises = cases[i].champs};
        // Both lookups run on every row, so a phone group must also yield no email, and the
        // reverse. The row index is printed because the rows have no name.
        EXPECT_EQ(c.telephoneEffectif(), cases[i].telephone) << i;
        EXPECT_EQ(c.emailEffectif(), cases[i].email) << i;
    }
}

TEST(ClientTest, InitialsCopyAndPartyCard) {
    EXPECT_EQ((Client{.nom = ""}).initiales(), "");
    // "é" takes two bytes in UTF-8, so the initial has to be cut and upper-cased by character, not
    // by byte.
    EXPECT_EQ((Client{.nom = "éloïse"}).initiales(), "É");
    EXPECT_EQ((Client{.nom = "MBARGA"}).initiales(), "M");

    Client c = clientRead(R"({"groupeId":"grp-1","remiseIndividuelle":{"type":"montant","valeur":500}})");
    // Passing std::nullopt is the same as leaving the field out, so "grp-1" stays.
    Client copy = c.copyWith({.nombreCommandes = 4, .groupeId = std::nullopt, .solde = -250.0});
    EXPECT_EQ(copy.groupeId, "grp-1");
    EXPECT_EQ(copy.nombreCommandes, 4);
    EXPECT_EQ(copy.solde, -250.0);
    EXPECT_EQ(copy.updatedAt, c.updatedAt);

    // The discount is still the "montant" of 500 here, which the card does not take. The lines
    // below change the same client to a percentage, and only then does remise appear.
    EXPECT_FALSE(c.toContact().remise);
    c.remiseIndividuelleType = "pourcentage";
    c.remiseIndividuelleValeur = 5.0;
    // "Portable" is not the main label, so telephone1 is filled through the fallback to the first
    // filled entry.
    c.champsPersonnalises = MapChamps{{"telephones", MapChamps{{"Portable", "699"}}},
                                      {"emails", MapChamps{{"Pro", "x@y.cm"}}}};
    Contact card = c.toContact();
    EXPECT_EQ(card.remise, 5.0);
    EXPECT_EQ(card.id, "cli-1");
    EXPECT_EQ(card.type, ContactType::individu);
    EXPECT_EQ(card.prenom, "");
    EXPECT_EQ(card.telephone1, "699");
    EXPECT_EQ(card.email, "x@y.cm");
    EXPECT_TRUE(card.estClient);
    EXPECT_FALSE(card.aUneAdresse);
    // toContact() does not set the tags or the billing address, so these two checks rely on the
    // defaults of Contact.
    EXPECT_TRUE(card.tags.empty());
    EXPECT_FALSE(card.adresseFacturation);
    EXPECT_EQ(card.groupeId, "grp-1");
    EXPECT_EQ(card.createdAt, c.createdAt);
}

}  // namespace
}  // namespace tavrin::clients
