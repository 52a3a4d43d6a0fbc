// What patches and creations asked of the server machine may write: the
// fields their forms edit, new records as their forms make them. Accounts
// ask with their own credentials over HTTP on loopback, as the rights tables do.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "compte_tresorerie_ouvert.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/repository/lan_http.h"
#include "core/services/lan_operations.h"
#include "features/catalogue/models/article.h"
#include "features/catalogue/models/categorie.h"
#include "features/clients/models/client.h"
#include "features/facturation/models/facture.h"
#include "features/facturation/services/facturation_lan_operations.h"
#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/users/models/user.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "lan_account_requests.h"
#include "lan_site_machines.h"

namespace tavrin::testing {
namespace {

namespace pc = patch_collections;
using facturation::StatutFacture;

// The server machine with a client, a treasury account, an article, a draft
// invoice and a category stored; an account holding the right to edit each
// of them (and no administrator's), connected from a client machine.
struct SitePatches : LanSiteServer {
    SitePatches() : LanSiteServer(StartLater{}) {
        users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
        facturation::registerFacturationLanOperations(LanOperationRegistry::instance());
        start([this] {
            addAskingAccount(db, "u-gestion", "gestion", false,
                             users::PermissionMap{{"clients", {"modifier"}},
                                                  {"tresorerie", {"modifier_compte"}},
                                                  {"catalogue", {"gerer_articles", "gerer_categories"}},
                                                  {"facturation_devis", {"modifier_facture"}}});
            addAskingAccount(db, "u-factures", "factures", false,
                             users::PermissionMap{{"facturation_devis", {"creer_facture"}}});
            db.addClientModel(clients::Client{.id = "cli1", .code = "CLI000001", .nom = "DUPONT", .solde = 0});
            tavrin::testing::ouvrirCompteTresorerie(db, tresorerie::CompteTresorerie{
                .id = "cpt1", .numero = "CA-001", .nom = "Caisse", .type = tresorerie::TypeCompte::caisse,
                .soldeInitial = 20000, .soldeCourant = 20000});
            db.addArticle(catalogue::Article{.id = "a1", .categorieId = "cat1", .code = "PDT000001", .nom = "Pomme",
                                             .prixVente = 150, .stockActuel = 10});
            db.addCategorie(catalogue::Categorie{.id = "cat1", .code = "FRU", .nom = "Fruits"});
            db.addFacture(facturation::Facture{
                .id = "fac1", .numero = "FAC-1", .clientId = "cli1", .clientNom = "DUPONT",
                .lignes = {{.id = "lf1", .description = "Conseil", .quantite = 1, .prixUnitaireHT = 100}}});
        });
    }
    ~SitePatches() { stop(); }

    // Every stored record a patch may aim at, to see that nothing moved.
    Json tout() {
        return Json{{"client", db.getClientModelById("cli1")->toJson()},
                    {"compte", db.getCompteTresorerieById("cpt1")->toJson()},
                    {"article", db.getArticleById("a1")->toJson()},
                    {"categorie", db.getCategorieById("cat1")->toJson()},
                    {"facture", db.getFactureById("fac1")->toJson()}};
    }
};

class PatchesGardes : public ::testing::Test {
protected:
    // The reason of a refusal, or "accepté".
    std::string raison(const RecordPatch& p) {
        const LanResponse r = askAsAccount(site.url(), "gestion", kOpAppliquerModifications,
                                           "cle-" + std::to_string(++cles), Json{{"patches", Json::array({p.toJson()})}});
        return r.status == 200 ? std::string("accepté") : lanAnswerReason(r.body);
    }
    SitePatches site;
    int cles = 0;
};

RecordPatch changement(const char* collection, const char* id, const char* champ, Json avant, Json apres) {
    RecordPatch p;
    p.collection = collection;
    p.id = id;
    p.champs[champ] = Json{{"avant", std::move(avant)}, {"apres", std::move(apres)}};
    return p;
}

// A figure operations keep, or who did something, sent in a patch by an
// account holding the collection's right: refused with the field named,
// nothing stored. A field its form edits goes through.
TEST_F(PatchesGardes, APatchOfAFieldItsFormsDoNotEditIsRefusedAndNamesIt) {
    struct Cas {
        RecordPatch patch;
        const char* champ;
    };
    RecordPatch acteurImbrique;
    acteurImbrique.collection = pc::kFactures;
    acteurImbrique.id = "fac1";
    acteurImbrique.listes["lignes"].push_back(RecordPatch::Element{
        .id = "lf1",
        .champs = Json{{"description",
                        {{"avant", "Conseil"}, {"apres", Json{{"texte", "Conseil"}, {"validatedBy", "admin"}}}}}}});
    RecordPatch ligneMontant;
    ligneMontant.collection = pc::kFactures;
    ligneMontant.id = "fac1";
    ligneMontant.listes["lignes"].push_back(
        RecordPatch::Element{.id = "lf1", .champs = Json{{"montantTTC", {{"avant", 100}, {"apres", 1}}}}});
    const std::vector<Cas> cas{
        {changement(pc::kClients, "cli1", "solde", 0, 1e6), "solde"},
        {changement(pc::kClients, "cli1", "createdBy", nullptr, "admin"), "createdBy"},
        {changement(pc::kComptesTresorerie, "cpt1", "soldeInitial", 20000, 5000000), "soldeInitial"},
        {changement(pc::kComptesTresorerie, "cpt1", "soldeCourant", 20000, 1e9), "soldeCourant"},
        {changement(pc::kComptesTresorerie, "cpt1", "numero", "CA-001", "CA-999"), "numero"},
        {changement(pc::kArticles, "a1", "stockActuel", 10, 1e6), "stockActuel"},
        {changement(pc::kFactures, "fac1", "statut", "brouillon", "payee"), "statut"},
        {changement(pc::kFactures, "fac1", "montantRegle", 0, 50000), "montantRegle"},
        {changement(pc::kFactures, "fac1", "totalTTC", 100, 1), "totalTTC"},
        {changement(pc::kFactures, "fac1", "numero", "FAC-1", "FAC-9"), "numero"},
        {changement(pc::kFactures, "fac1", "validatedBy", nullptr, "admin"), "validatedBy"},
        {ligneMontant, "lignes.montantTTC"},
        {acteurImbrique, "lignes.description.validatedBy"},
    };
    const Json avant = site.tout();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.champ);
        EXPECT_EQ(raison(c.patch),
                  std::string("Le champ « ") + c.champ + " » ne se modifie pas par un formulaire : rien n'a été enregistré");
    }
    EXPECT_EQ(site.tout(), avant);

    // What the forms edit is stored; the kept figures stay as they were.
    EXPECT_EQ(raison(changement(pc::kComptesTresorerie, "cpt1", "nom", "Caisse", "Caisse 2")), "accepté");
    EXPECT_EQ(raison(changement(pc::kClients, "cli1", "nom", "DUPONT", "DURAND")), "accepté");
    EXPECT_EQ(site.db.getCompteTresorerieById("cpt1")->nom, "Caisse 2");
    EXPECT_DOUBLE_EQ(site.db.getCompteTresorerieById("cpt1")->soldeInitial, 20000);
    EXPECT_EQ(site.db.getClientModelById("cli1")->nom, "DURAND");
    EXPECT_DOUBLE_EQ(site.db.getClientModelById("cli1")->solde, 0);
}

// A creation carrying a stored record's id never writes over it; the records
// made by an operation of their own are never made by a patch.
TEST_F(PatchesGardes, ACreationOverAStoredIdIsRefusedAndANewRecordIsStoredAsItsFormMakesIt) {
    auto client = site.db.getClientModelById("cli1")->toJson();
    client["solde"] = 1e6;
    auto compte = site.db.getCompteTresorerieById("cpt1")->toJson();
    compte["soldeCourant"] = 1e9;
    auto article = site.db.getArticleById("a1")->toJson();
    article["stockActuel"] = 1e6;
    auto facture = site.db.getFactureById("fac1")->toJson();
    facture["statut"] = "payee";
    auto categorie = site.db.getCategorieById("cat1")->toJson();
    categorie["nom"] = "Écrasée";
    const std::string propre = "Cet enregistrement se crée par son propre formulaire : rien n'a été enregistré";
    const std::vector<std::pair<RecordPatch, std::string>> cas{
        {RecordPatch::creation(pc::kClients, "cli1", client), propre},
        {RecordPatch::creation(pc::kComptesTresorerie, "cpt1", compte), propre},
        {RecordPatch::creation(pc::kArticles, "a1", article), propre},
        {RecordPatch::creation(pc::kFactures, "fac1", facture), propre},
        {RecordPatch::creation(pc::kClients, "cli-neuf", Json{{"id", "cli-neuf"}, {"nom", "X"}, {"solde", 500000}}),
         propre},
        {RecordPatch::creation(pc::kCategories, "cat1", categorie), "Un enregistrement de l'identifiant « cat1 » existe déjà"},
    };
    const Json avant = site.tout();
    for (const auto& [patch, attendu] : cas) {
        SCOPED_TRACE(patch.collection + " " + patch.id);
        EXPECT_EQ(raison(patch), attendu);
    }
    EXPECT_EQ(site.tout(), avant);
    EXPECT_FALSE(site.db.getClientModelById("cli-neuf"));

    // A new category sent as made by the administrator is the asking account's.
    catalogue::Categorie neuve{.id = "cat2", .code = "LEG", .nom = "Légumes"};
    neuve.createdBy = "admin";
    neuve.createdByName = "Administrateur";
    EXPECT_EQ(raison(RecordPatch::creation(pc::kCategories, "cat2", neuve.toJson())), "accepté");
    const auto stockee = site.db.getCategorieById("cat2");
    ASSERT_TRUE(stockee);
    EXPECT_EQ(stockee->nom, "Légumes");
    EXPECT_EQ(stockee->createdBy, "u-gestion");
    EXPECT_NE(stockee->createdByName, "Administrateur");
}

// An account holding only the right to create invoices sends one "paid",
// created and validated by the administrator: it is stored as the form makes
// one, a draft with nothing paid, of its creator, validated by nobody.
TEST(CreationFacture, AnInvoiceSentPaidAndValidatedIsStoredAsTheCallersDraft) {
    SitePatches site;
    facturation::Facture f{.id = "fac-neuve", .numero = "FAC-000", .clientId = "cli1", .clientNom = "DUPONT",
                           .dateFacture = DateTime::now(),
                           .dateEcheance = DateTime::now(),
                           .lignes = {{.id = "l", .description = "Service", .quantite = 1, .prixUnitaireHT = 50000}},
                           .montantRegle = 50000,
                           .reglementIds = {"reg-x"},
                           .statut = StatutFacture::payee,
                           .createdBy = "admin",
                           .createdByName = "Administrateur",
                           .validatedBy = "admin",
                           .validatedByName = "Administrateur"};
    f.validatedAt = f.createdAt;
    const LanResponse r =
        askAsAccount(site.url(), "factures", facturation::kOpCreerFacture, "cle-facture", Json{{"facture", f.toJson()}});
    ASSERT_EQ(r.status, 200) << r.body;
    const auto stockee = site.db.getFactureById("fac-neuve");
    ASSERT_TRUE(stockee);
    EXPECT_EQ(stockee->statut, StatutFacture::brouillon);
    EXPECT_DOUBLE_EQ(stockee->montantRegle, 0);
    EXPECT_TRUE(stockee->reglementIds.empty());
    EXPECT_EQ(stockee->createdBy, "u-factures");
    EXPECT_NE(stockee->createdByName, "Administrateur");
    EXPECT_FALSE(stockee->validatedBy);
    EXPECT_FALSE(stockee->validatedAt);
    EXPECT_NE(stockee->numero, "FAC-000") << "numbered by the server";
    EXPECT_NE(r.body.find("\"brouillon\""), std::string::npos) << r.body;
}

}  // namespace
}  // namespace tavrin::testing
