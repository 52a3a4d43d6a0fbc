#include "core/database/record_patch.h"

#include <gtest/gtest.h>

#include "database_service_fixture.h"
#include "features/tresorerie/services/depot_compte_client.h"

namespace tavrin {
namespace {

namespace pc = patch_collections;

class RecordPatchTest : public testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        clients::Client c;
        c.id = "cli1";
        c.code = "CLI000001";
        c.nom = "DUPONT";
        service->addClientModel(c);
        catalogue::Formule f;
        f.id = "f1";
        f.nom = "Menu";
        f.prixVente = 10;
        f.lignes = {{.id = "l1", .formuleId = "f1", .articleId = "a1", .articleNom = "Pain", .stockAlloue = 50},
                    {.id = "l2", .formuleId = "f1", .articleId = "a2", .articleNom = "Soda"}};
        service->addFormule(f);
    }
    clients::Client client() { return *service->getClientModelById("cli1"); }
    // Money handed in on the client's account, through the account's road.
    void deposer(double montant) {
        tresorerie::enregistrerDepotCompteClient(
            *service, {.mouvement = clients::MouvementCompteClient::nouveau({.clientId = "cli1",
                                                                              .type = clients::TypeMouvementCompte::credit,
                                                                              .montant = montant,
                                                                              .origine = clients::OrigineM::depot})});
    }
};

TEST_F(RecordPatchTest, MergesWhatOthersChangedAndRefusesAFieldChangedOnBothSides) {
    deposer(100);
    const RecordPatchBase base(pc::kClients, "cli1", client().toJson());

    // A deposit meanwhile, and another machine's edit of the loyalty card.
    deposer(50);
    auto autre = client();
    autre.numeroCarteFidelite = "CARTE-9";
    service->updateClientModel(autre);

    // The form changed the name and (from its stale copy) would hold the old balance.
    auto edite = clients::Client::fromJson(base.base());
    edite.nom = "DURAND";
    edite.solde = 0;
    const auto patch = base.vers(edite.toJson());
    EXPECT_EQ(patch.nomsDesChamps(), std::vector<std::string>{"nom"});  // a kept figure never enters a patch
    appliquerModifications(*service, {patch});
    EXPECT_EQ(client().nom, "DURAND");
    EXPECT_EQ(client().solde, 150);
    EXPECT_EQ(client().numeroCarteFidelite, "CARTE-9");

    // The same field on both sides: refused, named with the stored value, nothing written.
    RecordPatchBase base2(pc::kClients, "cli1", client().toJson());
    autre = client();
    autre.nom = "MARTIN";
    service->updateClientModel(autre);
    auto edite2 = clients::Client::fromJson(base2.base());
    edite2.nom = "BERNARD";
    edite2.accepteMail = true;
    try {
        appliquerModifications(*service, {base2.vers(edite2.toJson())});
        FAIL() << "conflit attendu";
    } catch (const RecordPatchConflict& e) {
        ASSERT_EQ(e.conflits().size(), 1u);
        EXPECT_EQ(std::string(e.what()),
                  "Ce champ a été modifié entre-temps (Nom : MARTIN). Enregistrer à nouveau remplace cette valeur "
                  "par la vôtre.");
        base2.reprendre(e);
    }
    EXPECT_EQ(client().nom, "MARTIN");
    EXPECT_FALSE(client().accepteMail);
    // The second press applies the typing over the new value.
    appliquerModifications(*service, {base2.vers(edite2.toJson())});
    EXPECT_EQ(client().nom, "BERNARD");
    EXPECT_TRUE(client().accepteMail);
    EXPECT_EQ(client().solde, 150);
}

TEST_F(RecordPatchTest, ListsArePatchedPerItemAndKeepTheirOperationFigures) {
    const auto ouverte = *service->getFormuleById("f1");
    const RecordPatchBase base(pc::kFormules, "f1", ouverte.toJson());

    // Sales counted on l1 and a line added on another machine meanwhile.
    auto autre = ouverte;
    autre.lignes[0].stockVendu = 7;
    autre.lignes.push_back({.id = "l3", .formuleId = "f1", .articleId = "a3", .articleNom = "Café"});
    service->updateFormule(autre);

    // The form changes l1's quantity, removes l2 and adds l4.
    auto edite = ouverte;
    edite.lignes[0].quantite = 2;
    edite.lignes.erase(edite.lignes.begin() + 1);
    edite.lignes.push_back({.id = "l4", .formuleId = "f1", .articleId = "a4", .articleNom = "Dessert"});
    appliquerModifications(*service, {base.vers(edite.toJson())});

    const auto f = *service->getFormuleById("f1");
    ASSERT_EQ(f.lignes.size(), 3u);
    EXPECT_EQ(f.lignes[0].id, "l1");
    EXPECT_EQ(f.lignes[0].quantite, 2);
    EXPECT_EQ(f.lignes[0].stockVendu, 7);
    EXPECT_EQ(f.lignes[1].id, "l3");
    EXPECT_EQ(f.lignes[2].id, "l4");

    // An item's field changed on both sides is a conflict named by its item.
    const RecordPatchBase base2(pc::kFormules, "f1", f.toJson());
    auto autre2 = f;
    autre2.lignes[0].quantite = 3;
    service->updateFormule(autre2);
    auto edite2 = f;
    edite2.lignes[0].quantite = 4;
    try {
        appliquerModifications(*service, {base2.vers(edite2.toJson())});
        FAIL() << "conflit attendu";
    } catch (const RecordPatchConflict& e) {
        ASSERT_EQ(e.conflits().size(), 1u);
        EXPECT_EQ(e.conflits()[0].chemin, "lignes[l1].quantite");
        EXPECT_NE(std::string(e.what()).find("Ligne Pain, quantité : 3"), std::string::npos) << e.what();
    }
    EXPECT_EQ(service->getFormuleById("f1")->lignes[0].quantite, 3);
}

TEST_F(RecordPatchTest, AConflictAnywhereWritesNoneOfTheSave) {
    const RecordPatchBase clientBase(pc::kClients, "cli1", client().toJson());
    const auto formule = *service->getFormuleById("f1");
    const RecordPatchBase formuleBase(pc::kFormules, "f1", formule.toJson());
    auto autre = formule;
    autre.nom = "Menu du jour";
    service->updateFormule(autre);

    auto c = client();
    c.nom = "NOUVEAU";
    auto f = formule;
    f.nom = "Menu midi";
    EXPECT_THROW(appliquerModifications(*service, {clientBase.vers(c.toJson()), formuleBase.vers(f.toJson())}),
                 RecordPatchConflict);
    EXPECT_EQ(client().nom, "DUPONT");
    // A record removed meanwhile is refused, not recreated.
    service->deleteClientModel("cli1");
    EXPECT_THROW(appliquerModifications(*service, {clientBase.vers(c.toJson())}), RecordPatchRefused);
    EXPECT_FALSE(service->getClientModelById("cli1"));
}

// Maps and lists of identifiers inside a record merge key by key and id by
// id; a key both sides set to different values is the one conflict, and the
// next press (its stored value as the new base) applies the form's value.
TEST(RecordPatchMergeTest, MapsAndIdListsMergePerKeyAndAConflictRebasesTheNextPress) {
    const RecordPatchSpec spec{.listes = {{"ids", {.libelle = "Article"}}},
                               .dictionnaires = {"taux"},
                               .libelles = {{"taux", "Taux du client"}}};
    const Json base = Json::parse(R"({"ids":["a1","a2"],"taux":{"c1":0.5,"c2":0.5,"c3":0.1}})");
    const Json edite = Json::parse(R"({"ids":["a1","a3"],"taux":{"c1":0.9,"c2":0.5,"c4":0.7}})");
    const Json stocke = Json::parse(R"({"ids":["a1","a2","a9"],"taux":{"c1":0.5,"c2":0.6,"c3":0.1,"c5":1}})");
    RecordPatchSession session;
    const auto patch = session.vers(spec, "x", "x1", base, edite);
    std::vector<RecordPatchConflit> conflits;
    const Json fusion = fusionnerRecordPatch(stocke, patch, spec, conflits);
    EXPECT_TRUE(conflits.empty());
    EXPECT_TRUE(memeValeurJson(fusion["ids"], Json::parse(R"(["a1","a9","a3"])"))) << fusion.dump();
    EXPECT_TRUE(memeValeurJson(fusion["taux"], Json::parse(R"({"c1":0.9,"c2":0.6,"c4":0.7,"c5":1})")))
        << fusion.dump();

    const Json stocke2 = Json::parse(R"({"ids":["a1"],"taux":{"c1":0.2}})");
    fusionnerRecordPatch(stocke2, session.vers(spec, "x", "x1", base, edite), spec, conflits);
    ASSERT_EQ(conflits.size(), 1u);
    EXPECT_EQ(conflits[0].message(),
              "Ce champ a été modifié entre-temps (Taux du client c1 : 0.2). Enregistrer à nouveau remplace cette "
              "valeur par la vôtre.");
    session.retenir(RecordPatchConflict(conflits));
    conflits.clear();
    const Json again = fusionnerRecordPatch(stocke2, session.vers(spec, "x", "x1", base, edite), spec, conflits);
    EXPECT_TRUE(conflits.empty());
    EXPECT_EQ(again["taux"]["c1"].get<double>(), 0.9);
}

}  // namespace
// A map of users' labels holding maps of its own (a client's phones) merges
// label by label at both depths, dotted labels included; a phone removed on
// one side goes, and a phone both sides changed is named alone with both
// values, its stored value the base of the next press.
TEST(RecordPatchMergeTest, NestedMapsOfLabelsMergePerInnerKeyAndAClashNamesTheLabel) {
    const RecordPatchSpec spec{.dictionnaires = {"cp"},
                               .sousDictionnaires = {{"cp", {"tel"}}},
                               .dictionnairesNommes = {"cp"}};
    const Json base = Json::parse(R"({"cp":{"N° c.":"1","tel":{"Fixe":"a","Port":"b"}}})");
    const Json edite = Json::parse(R"({"cp":{"N° c.":"2","tel":{"Fixe":"a2"}}})");
    RecordPatchSession session;
    const auto patch = session.vers(spec, "x", "x1", base, edite);
    EXPECT_EQ(patch.nomsDesChamps(), (std::vector<std::string>{"cp.N° c.", "cp.tel.Fixe", "cp.tel.Port"}));
    std::vector<RecordPatchConflit> conflits;
    const Json stocke = Json::parse(R"({"cp":{"N° c.":"1","tel":{"Fixe":"a","Port":"b","Bureau":"z"},"Obs":"o"}})");
    const Json fusion = fusionnerRecordPatch(stocke, patch, spec, conflits);
    EXPECT_TRUE(conflits.empty());
    EXPECT_TRUE(memeValeurJson(fusion["cp"], Json::parse(R"({"N° c.":"2","tel":{"Fixe":"a2","Bureau":"z"},"Obs":"o"})")))
        << fusion.dump();

    const Json seul = Json::parse(R"({"cp":{"tel":{"Port":"b"}}})");
    const Json vide = fusionnerRecordPatch(seul, session.vers(spec, "x", "x1", Json::parse(R"({"cp":{"tel":{"Port":"b"}}})"),
                                                              Json::parse(R"({"cp":{}})")),
                                           spec, conflits);
    EXPECT_FALSE(vide["cp"].contains("tel")) << "no empty phone list is left behind";

    const Json stocke2 = Json::parse(R"({"cp":{"N° c.":"1","tel":{"Fixe":{"n":"x","poste":"12"},"Port":"b"}}})");
    fusionnerRecordPatch(stocke2, patch, spec, conflits);
    ASSERT_EQ(conflits.size(), 1u);
    EXPECT_EQ(conflits[0].chemin, "cp.tel.Fixe");
    EXPECT_EQ(RecordPatchConflit::fromJson(conflits[0].toJson()).message(),
              "Le champ « Fixe » a été modifié entre-temps sur un autre poste (enregistré : x, 12, votre saisie : a2). "
              "Enregistrer à nouveau remplace cette valeur par la vôtre.");
    session.retenir(RecordPatchConflict(conflits));
    conflits.clear();
    const Json again = fusionnerRecordPatch(stocke2, session.vers(spec, "x", "x1", base, edite), spec, conflits);
    EXPECT_TRUE(conflits.empty());
    EXPECT_EQ(again["cp"]["tel"]["Fixe"], "a2");
}

}  // namespace tavrin
