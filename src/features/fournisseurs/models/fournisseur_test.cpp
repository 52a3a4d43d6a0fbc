/*
 * Pins how suppliers are read from current and older documents, what is written back, and the
 * initials, channel and copy helpers. Most cases apply a small patch to a minimal valid document
 * and read the result, so each row shows only the keys that matter to it.
 */
#include "features/fournisseurs/models/fournisseur.h"

#include <gtest/gtest.h>

namespace tavrin::fournisseurs {
namespace {

using C = CanalCommunication;

// These five keys are the ones fromJson insists on; removing one makes the reading fail.
Json fournisseurMinimal() {
    return Json::parse(R"({"id":"frn_1","code":"ACME","nom":"Acme",)"
                       R"("createdAt":"2024-01-01T00:00:00.000Z","updatedAt":"2024-01-02T00:00:00.000Z"})");
}

Fournisseur fournisseurRead(const char* patch) {
    Json j = fournisseurMinimal();
    // A merge patch replaces or adds keys, and deletes a key whose patch value is null. A null in
    // the tables below therefore means that the key is absent when fromJson runs.
    j.merge_patch(Json::parse(patch));
    return Fournisseur::fromJson(j);
}

TEST(FournisseurTest, ChannelsFromTheListOrTheOlderFlags) {
    struct Case {
        const char* patch;
        std::vector<C> expected;
    };
    // The first four rows have no list and go through the flags. In the next two, "email", "SMS"
    // and 3 name no channel and become whatsapp, while the repeated mail is kept. The last two
    // contrast an empty list, which silences the flags, with a removed one, which lets them speak.
    const std::vector<Case> cases = {
        {R"({})", {C::whatsapp}},
        {R"({"accepteSMS":true})", {C::whatsapp, C::sms}},
        {R"({"accepteWhatsApp":false})", {}},
        {R"({"accepteWhatsApp":false,"accepteMail":true,"accepteNotification":true})", {C::mail, C::notification}},
        {R"({"canauxCommunicationAcceptes":["sms","email"]})", {C::sms, C::whatsapp}},
        {R"({"canauxCommunicationAcceptes":["mail","SMS",3,"mail"]})", {C::mail, C::whatsapp, C::whatsapp, C::mail}},
        {R"({"canauxCommunicationAcceptes":[],"accepteSMS":true})", {}},
        {R"({"canauxCommunicationAcceptes":null,"accepteSMS":true})", {C::whatsapp, C::sms}},
    };
    for (const auto& c : cases) EXPECT_EQ(fournisseurRead(c.patch).canauxCommunicationAcceptes, c.expected) << c.patch;

    // An older document comes out in the current form: its flags have become a list and are gone
    // from the keys.
    Json written = fournisseurRead(R"({"accepteSMS":true})").toJson();
    EXPECT_EQ(json::dumpCompact(written["canauxCommunicationAcceptes"]), R"(["whatsapp","sms"])");
    EXPECT_FALSE(written.contains("accepteSMS") || written.contains("accepteWhatsApp") || written.contains("categorie"));
    EXPECT_EQ(written.size(), 32u);
}

TEST(FournisseurTest, DefaultsOlderCategoryAndPaymentTerm) {
    Fournisseur f = Fournisseur::fromJson(fournisseurMinimal());
    EXPECT_EQ(f.categorieId, "autre");
    EXPECT_EQ(f.conditionPaiement, ConditionPaiement::comptant);
    EXPECT_EQ(f.createdBy, "system");
    EXPECT_TRUE(f.actif);
    EXPECT_FALSE(f.createdByName || f.derniereCommande || f.contact);
    // The older key is used when alone and ignored when categorieId is there too.
    EXPECT_EQ(fournisseurRead(R"({"categorie":"cat_9"})").categorieId, "cat_9");
    EXPECT_EQ(fournisseurRead(R"({"categorie":"cat_9","categorieId":"cat_1"})").categorieId, "cat_1");
    EXPECT_EQ(fournisseurRead(R"({"conditionPaiement":"trenteJours"})").conditionPaiement,
              ConditionPaiement::trenteJours);
    // The screen label is not a stored name, so it falls back to comptant without an error.
    EXPECT_EQ(fournisseurRead(R"({"conditionPaiement":"30 jours"})").conditionPaiement, ConditionPaiement::comptant);
    EXPECT_EQ(fournisseurRead(R"({"remiseDefaut":5})").remiseDefaut, 5.0);
    EXPECT_EQ(enumToString(ConditionPaiement::comptant), "ConditionPaiement.comptant");
    EXPECT_EQ(conditionPaiementLabel(ConditionPaiement::quarantecinqJours), "45 jours");

    // The two JSON forms are compared rather than the structs. Most optional fields are unset
    // here, so this also shows that a written null reads back as none.
    Fournisseur full = fournisseurRead(R"({"derniereCommande":"2024-03-01T00:00:00.000Z","logo":"acme.png"})");
    EXPECT_EQ(Fournisseur::fromJson(full.toJson()).toJson(), full.toJson());

    // Each patch breaks one key, mostly by a wrong type. They mark the limit of the defaults:
    // these replace what is missing, not what is mistyped. The null code is a missing mandatory
    // key.
    for (const char* patch : {R"({"delaiLivraisonJours":7.0})", R"({"nombreCommandes":"2"})",
                              R"({"canauxCommunicationAcceptes":"sms"})", R"({"remiseDefaut":"5"})",
                              R"({"categorie":3})", R"({"conditionPaiement":1})", R"({"actif":1})",
                              R"({"accepteSMS":"oui"})", R"({"derniereCommande":"hier"})", R"({"createdBy":1})",
                              R"({"code":null})"})
        EXPECT_THROW(fournisseurRead(patch), JsonReadError) << patch;
    // The older flags are not looked at once the list is there.
    EXPECT_NO_THROW(fournisseurRead(R"({"canauxCommunicationAcceptes":[],"accepteSMS":"oui"})"));
}

TEST(FournisseurTest, InitialsChannelsAndCopy) {
    struct Case {
        const char* nom;
        const char* initiales;
    };
    // The rows cover what splitting on spaces can meet: double, leading and trailing spaces,
    // spaces alone, an empty name, a single letter. The accented names would fail if letters were
    // cut by bytes or upper-cased as plain ASCII.
    for (const auto& c : std::vector<Case>{{"Société Générale Import", "SG"},
                                           {"Acme", "AC"},
                                           {"x", "X"},
                                           {"", ""},
                                           {"A  B", "AB"},
                                           {" Acme", "AC"},
                                           {"éts  ", "ÉT"},
                                           {"   ", ""},
                                           {"élan vert", "ÉV"}})
        EXPECT_EQ((Fournisseur{.nom = c.nom}).initiales(), c.initiales) << c.nom;

    Fournisseur f{.id = "frn_1", .canauxCommunicationAcceptes = {C::whatsapp, C::sms}};
    EXPECT_FALSE(f.accepteCanal(C::mail));
    EXPECT_TRUE(f.accepteCanal(C::sms));
    EXPECT_FALSE(f.prenom());
    DateTime t = DateTime::utc(2024, 5, 5);
    Fournisseur off = f.copyWith(false, t);
    EXPECT_FALSE(off.actif);
    EXPECT_EQ(off.updatedAt, t);
    // The copy must carry over what it does not change, here the channel list.
    EXPECT_EQ(off.canauxCommunicationAcceptes, f.canauxCommunicationAcceptes);
}

}  // namespace
}  // namespace tavrin::fournisseurs
