#include "features/clients/models/contact.h"

#include <gtest/gtest.h>

namespace tavrin::clients {
namespace {

Json contactMinimal() {
    return Json::parse(R"({"id":"c1","code":"C001","nom":"Durand",)"
                       R"("createdAt":"2024-01-10T08:00:00.000Z","updatedAt":"2024-01-11T08:00:00.000Z"})");
}

Contact contactRead(const char* patch) {
    Json j = contactMinimal();
    j.merge_patch(Json::parse(patch));
    return Contact::fromJson(j);
}

TEST(ContactTest, MinimalObjectTakesTheDefaults) {
    Contact c = Contact::fromJson(contactMinimal());
    EXPECT_EQ(c.type, ContactType::individu);
    EXPECT_EQ(c.prenom, "");
    EXPECT_FALSE(c.accepteSMS);
    EXPECT_TRUE(c.accepteWhatsApp);
    EXPECT_TRUE(c.estClient);
    EXPECT_TRUE(c.actif);
    EXPECT_TRUE(c.tags.empty());
    EXPECT_FALSE(c.adresseFacturation);
    EXPECT_FALSE(c.remise);
    EXPECT_EQ(c.createdAt, DateTime::utc(2024, 1, 10, 8));
}

TEST(ContactTest, WritesFortyThreeKeysAndReadsThemBack) {
    Contact c = Contact::fromJson(contactMinimal());
    c.type = ContactType::societe;
    c.tags = {"vip", "b2b"};
    c.remise = 10.0;
    c.adresseFacturation = Adresse{.adresse = std::nullopt, .ville = "Douala", .codePostal = std::nullopt, .pays = std::nullopt};
    c.dateNaissance = DateTime::local(1990, 5, 4);
    c.nombreCommandes = 3;
    Json j = c.toJson();
    EXPECT_EQ(j.size(), 43u);
    EXPECT_TRUE(j["titre"].is_null());
    EXPECT_TRUE(j["adresseLivraison"].is_null());
    EXPECT_EQ(j["totalAchats"].dump(), "0.0");
    EXPECT_EQ(j.begin().key(), "id");
    EXPECT_FALSE(j.contains("profession"));

    Contact back = Contact::fromJson(j);
    EXPECT_EQ(back.type, ContactType::societe);
    EXPECT_EQ(back.tags, c.tags);
    EXPECT_EQ(back.remise, 10.0);
    EXPECT_EQ(back.adresseFacturation->ville, "Douala");
    EXPECT_EQ(back.dateNaissance, c.dateNaissance);
    EXPECT_EQ(back.toJson(), j);
}

TEST(ContactTest, OnlyTheExactSocieteReadsAsACompany) {
    EXPECT_EQ(contactRead(R"({"type":"societe"})").type, ContactType::societe);
    for (const char* t : {R"({"type":"Societe"})", R"({"type":"SOCIETE"})", R"({"type":"entreprise"})",
                          R"({"type":null})"})
        EXPECT_EQ(contactRead(t).type, ContactType::individu) << t;
}

TEST(ContactTest, TagsKeepEachElementAsText) {
    struct Case {
        const char* patch;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {R"({"tags":[1,"vip",null]})", {"1", "vip", "null"}},
        {R"({"tags":[2.5,true,{"a":1},[1]]})", {"2.5", "true", R"({"a":1})", "[1]"}},
        {R"({"tags":{"a":"b"}})", {}},
        {R"({"tags":"vip"})", {}},
        {R"({"tags":null})", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(contactRead(c.patch).tags, c.expected) << c.patch;
}

TEST(ContactTest, OlderKeysStandInOnlyForAbsentValues) {
    EXPECT_EQ(contactRead(R"({"profession":"Médecin"})").fonction, "Médecin");
    EXPECT_EQ(contactRead(R"({"fonction":null,"profession":"Médecin"})").fonction, "Médecin");
    EXPECT_EQ(contactRead(R"({"fonction":"","profession":"Médecin"})").fonction, "");
    EXPECT_EQ(contactRead(R"({"observation":"Paie en retard"})").noteInterne, "Paie en retard");
    EXPECT_EQ(contactRead(R"({"noteInterne":"","observation":"x"})").noteInterne, "");
    // Looked up, the older key is type-checked like any other.
    EXPECT_THROW(contactRead(R"({"profession":3})"), JsonReadError);
    EXPECT_NO_THROW(contactRead(R"({"fonction":"x","profession":3})"));
}

TEST(ContactTest, WrongKindsFailTheRead) {
    EXPECT_EQ(contactRead(R"({"totalAchats":12})").totalAchats, 12.0);
    for (const char* patch : {R"({"nombreCommandes":3.0})", R"({"pointsFidelite":"3"})", R"({"accepteSMS":1})",
                              R"({"remise":"5"})", R"({"adresseFacturation":"Douala"})",
                              R"({"adresseLivraison":{"ville":7}})", R"({"dateNaissance":"hier"})",
                              R"({"nom":null})", R"({"createdAt":"x"})"})
        EXPECT_THROW(contactRead(patch), JsonReadError) << patch;
}

TEST(ContactTest, NamesInitialsEqualityAndText) {
    Contact p{.id = "p1", .code = "P1", .titre = "", .nom = "durand", .prenom = "émile"};
    EXPECT_EQ(p.nomComplet(), "émile durand");
    EXPECT_EQ(p.initiales(), "ÉD");
    p.titre = "Dr";
    EXPECT_EQ(p.nomComplet(), "Dr émile durand");
    p.prenom = "";
    EXPECT_EQ(p.initiales(), "D");
    EXPECT_EQ(p.toString(), "Contact(id: p1, code: P1, nom: Dr durand, type: Individu)");

    Contact s{.id = "s1", .type = ContactType::societe, .titre = "M.", .nom = "acme sa"};
    EXPECT_EQ(s.nomComplet(), "acme sa");
    EXPECT_EQ(s.initiales(), "AC");
    s.nom = "é";
    EXPECT_EQ(s.initiales(), "É");
    s.nom = "";
    EXPECT_EQ(s.initiales(), "");
    EXPECT_EQ(s.nomComplet(), "");
    EXPECT_EQ(s.toString(), "Contact(id: s1, code: , nom: , type: Societe)");

    Contact a{.id = "x", .nom = "A"};
    Contact b{.id = "x", .nom = "B"};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<Contact>{}(a), std::hash<Contact>{}(b));
    EXPECT_NE(a, p);
}

}  // namespace
}  // namespace tavrin::clients
