// What a client import and a prospect's conversion may store, asked over HTTP
// by accounts holding only the import or the conversion right: the fields
// their forms edit, never an account's balance, points or counters.
#include <gtest/gtest.h>

#include "core/database/record_patch.h"
#include "core/services/lan_operations.h"
#include "features/clients/services/client_directory_lan_operations.h"
#include "features/crm/models/prospect.h"
#include "features/crm/services/crm_lan_operations.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/ventes/services/stock_reservation_service.h"
#include "features/ventes/services/ventes_service.h"
#include "lan_figures_site.h"

namespace tavrin::testing {
namespace {

using clients::Client;

// A client who owes 600, sold on account, and holds 40 points.
struct SiteDesClients : FiguresSite {
    // The client goes straight into the database, so its points and counters are kept as given,
    // and it must be there before the sale that names it.
    SiteDesClients() {
        clients::registerClientDirectoryLanOperations(LanOperationRegistry::instance());
        crm::registerCrmLanOperations(LanOperationRegistry::instance());
        // Each account holds a single permission. The second argument is the name the tests pass
        // to `ask`, while the first is the id that comes back as `createdBy`.
        account("u-imp", "importeur", users::PermissionMap{{"clients", {"importer"}}});
        account("u-com", "commercial", users::PermissionMap{{"crm_prospects", {"convertir_client"}}});
        Client c;
        c.id = "cli-1";
        c.code = "CLI000001";
        c.nom = "Awa";
        c.pointsFidelite = 40;
        c.totalAchats = 5000;
        c.nombreCommandes = 3;
        db.addClientModel(c);
        // The balance is not set above but comes from this sale. A debt is negative, so 600 on
        // account gives the -600 the tests compare with.
        vendreAuCompte("cli-1", 600);
    }

    // A delivery billed at `montant` on the client's account, validated as
    // the counter validates a sale: the account's debit, the sale's invoice
    // and its entry in one transaction.
    void vendreAuCompte(const std::string& clientId, double montant) {
        // The article's id is fixed, so a second call on the same site would add an article under
        // an id already stored.
        catalogue::Article livraison;
        livraison.id = "svc-livraison";
        livraison.code = "LIV";
        livraison.nom = "Livraison";
        livraison.typeArticle = catalogue::TypeArticle::service;
        livraison.prixVente = montant;
        db.addArticle(livraison);
        EmplacementSessionService emplacements(db);
        ventes::StockReservationService reservations(db, ventes::parametresStockes(db));
        ventes::VentesService ventes(db, ventes::parametresStockes(db), emplacements, reservations);
        ventes.setServicesAval({.facturation = &fs, .comptabilite = &compta});
        // The sale is made as an administrator, so it does not depend on the narrow permissions of
        // the test accounts.
        ventes.setActingUser([] { return std::optional(users::User{.id = "admin", .isAdmin = true}); });
        ventes::Vente v = ventes.creerNouvelleVente("admin", "Admin");
        v.clientId = clientId;
        // One line of quantity 1 at `montant` and one credit payment of the same `montant`:
        // nothing is paid at once, and the whole amount goes to the client's account.
        v.lignes = {ventes::LigneVente{.id = "l", .articleId = livraison.id, .articleNom = livraison.nom, .quantite = 1,
                                       .prixUnitaireHT = montant}};
        v.paiements = {ventes::Paiement{.id = "k", .type = ventes::TypePaiement::credit, .montant = montant}};
        ventes.validerVente(v, std::nullopt, "admin", "Admin");
    }
};

Json listeDe(const std::vector<Client>& clients) {
    // Starting from an array makes an empty vector come out as [] and not as null.
    Json out = Json::array();
    for (const auto& c : clients) out.push_back(c.toJson());
    return out;
}

Json groupesDe(const std::vector<clients::Groupe>& groupes) {
    Json out = Json::array();
    for (const auto& g : groupes) out.push_back(g.toJson());
    return out;
}

// An import makes new clients and groups only: a row under a stored
// client's id is refused whole, and what it makes starts at nothing.
TEST(ClientImportFigures, AnImportMakesNewClientsAtNothingAndNeverWritesAStoredOne) {
    SiteDesClients site;
    Client modifie = *site.db.getClientModelById("cli-1");
    modifie.nom = "Awa Diallo";
    modifie.solde = 1'000'000;
    modifie.pointsFidelite = 999;
    // Every figure here differs from zero or false, so the checks after the import show a reset
    // and not values that were never sent.
    Client nouveau;
    nouveau.id = "cli-neuf";
    nouveau.code = "CLI000002";
    nouveau.nom = "Binta";
    nouveau.groupeId = "grp-vip";
    nouveau.solde = 500'000;
    nouveau.pointsFidelite = 77;
    nouveau.totalAchats = 1e6;
    nouveau.nombreCommandes = 12;
    nouveau.estTiersPayant = true;
    // The full discounts and the foreign author are sent on purpose: the stored group must show 0
    // and the importer's id instead.
    const clients::Groupe vip{.id = "grp-vip", .nom = "VIP", .createdBy = "u-autre", .pourcentageReduction = 100,
                              .remiseDefaut = 100};
    // The acceptable row comes before the refused one. An import that wrote row by row would leave
    // `cli-neuf` behind, and the group too, which the next two checks rule out.
    expectRefused(site.ask("importeur", clients::kOpImporterClientsAnnuaire,
                           Json{{"groupes", groupesDe({vip})}, {"clients", listeDe({nouveau, modifie})}}),
                  "Ce client existe déjà");
    EXPECT_FALSE(site.db.getClientModelById("cli-neuf"));
    EXPECT_TRUE(site.db.getGroupes().empty());
    const Client awa = *site.db.getClientModelById("cli-1");
    EXPECT_EQ(awa.nom, "Awa");
    EXPECT_DOUBLE_EQ(awa.solde, -600);
    EXPECT_EQ(awa.pointsFidelite, 40);

    // The same request without the stored client's row. It can pass only because the refusal above
    // left no `grp-vip`, which would otherwise be refused as existing.
    const auto r = site.ask("importeur", clients::kOpImporterClientsAnnuaire,
                            Json{{"groupes", groupesDe({vip})}, {"clients", listeDe({nouveau})}});
    // A fatal check, since the next line dereferences the client this request must have stored.
    ASSERT_EQ(r.status, 200) << r.body.dump();
    const Client binta = *site.db.getClientModelById("cli-neuf");
    EXPECT_EQ(binta.nom, "Binta");
    EXPECT_EQ(binta.groupeId, std::optional<std::string>("grp-vip"));
    EXPECT_DOUBLE_EQ(binta.solde, 0);
    EXPECT_EQ(binta.pointsFidelite, 0);
    EXPECT_DOUBLE_EQ(binta.totalAchats, 0);
    EXPECT_EQ(binta.nombreCommandes, 0);
    EXPECT_FALSE(binta.estTiersPayant);
    EXPECT_EQ(binta.createdBy, std::optional<std::string>("u-imp"));
    // The importer holds no right over the groups' discounts.
    const auto groupes = site.db.getGroupes();
    ASSERT_EQ(groupes.size(), 1u);
    EXPECT_DOUBLE_EQ(groupes[0].pourcentageReduction, 0);
    EXPECT_DOUBLE_EQ(groupes[0].remiseDefaut, 0);
    EXPECT_EQ(groupes[0].createdBy, "u-imp");

    // The same group made again by a second import is refused, the first stands.
    expectRefused(site.ask("importeur", clients::kOpImporterClientsAnnuaire,
                           Json{{"groupes", groupesDe({clients::Groupe{.id = "grp-vip", .nom = "Autre"}})},
                                {"clients", Json::array()}}),
                  "Ce groupe existe déjà");
    EXPECT_EQ(site.db.getGroupes()[0].nom, "VIP");
}

// A group's save names the stored group by its patch, which only changes it.
TEST(ClientImportFigures, AGroupSaveChangesTheStoredGroupOnly) {
    SiteDesClients site;
    site.account("u-grp", "groupes", users::PermissionMap{{"clients", {"gerer_groupes"}}});
    // The discount of 5 exists only in the stored record. The copies sent below do not carry it,
    // so finding it afterwards shows the stored group was not replaced by them.
    site.db.addGroupe(clients::Groupe{.id = "grp-1", .nom = "Habitués", .pourcentageReduction = 5});
    // Every save asks for `cli-1` to enter the group, so a refused one can also be checked for
    // having moved no member.
    const auto enregistrer = [&](const clients::Groupe& g, const RecordPatch& p) {
        return site.ask("groupes", clients::kOpEnregistrerGroupeAnnuaire,
                        Json{{"groupe", g.toJson()}, {"creation", false}, {"patch", p.toJson()},
                             {"entrants", Json::array({"cli-1"})}, {"sortants", Json::array()}});
    };
    const clients::Groupe absent{.id = "grp-absent", .nom = "Absent"};
    const clients::Groupe habitues{.id = "grp-1", .nom = "Habitués"};
    // The patch is the difference between two records that differ only by name, so it holds
    // "Habitués" to "Nouveau" and says nothing of the discount.
    const RecordPatch renomme = RecordPatch::entre(patch_collections::kGroupes, "grp-1", habitues.toJson(),
                                                   clients::Groupe{.id = "grp-1", .nom = "Nouveau"}.toJson(),
                                                   RecordPatchKinds::instance().spec(patch_collections::kGroupes));
    // The group sent and its patch both name `grp-absent`, so the refusal is about the missing
    // record and not about two ids that disagree.
    RecordPatch ailleurs = renomme;
    ailleurs.id = "grp-absent";
    expectRefused(enregistrer(absent, ailleurs), "Ce groupe a été supprimé entre-temps");
    // The collection and id are right here, but the patch is a deletion: a save must not be able
    // to remove the group.
    expectRefused(enregistrer(habitues, RecordPatch::suppression(patch_collections::kGroupes, "grp-1")),
                  "Modification d'un autre enregistrement que le groupe");
    EXPECT_EQ(site.db.getGroupes().size(), 1u);
    EXPECT_EQ(site.db.getClientModelById("cli-1")->groupeId, std::nullopt);

    // The group sent still bears the old name, so "Nouveau" can only come from the patch.
    ASSERT_EQ(enregistrer(habitues, renomme).status, 200);
    EXPECT_EQ(site.db.getGroupes()[0].nom, "Nouveau");
    EXPECT_DOUBLE_EQ(site.db.getGroupes()[0].pourcentageReduction, 5);
    EXPECT_EQ(site.db.getClientModelById("cli-1")->groupeId, std::optional<std::string>("grp-1"));
    EXPECT_DOUBLE_EQ(site.db.getClientModelById("cli-1")->solde, -600);
}

// A converted prospect becomes a client under its own id, as `pro-2` shows below, so a prospect
// with the id `cli-1` collides with the stored client.
TEST(ClientImportFigures, AProspectConvertedUnderAStoredClientsIdIsRefusedAndTheDebtStays) {
    SiteDesClients site;
    crm::Prospect p;
    p.id = "cli-1";
    p.nom = "Kaba";
    site.db.addProspect(p);
    expectRefused(site.ask("commercial", crm::kOpConvertProspectToClient, Json{{"prospect", p.toJson()}}),
                  "Ce client existe déjà");
    const Client awa = *site.db.getClientModelById("cli-1");
    EXPECT_EQ(awa.nom, "Awa");
    EXPECT_DOUBLE_EQ(awa.solde, -600);
    // A refused conversion leaves the prospect in place, whereas the successful one below removes
    // it.
    EXPECT_TRUE(site.db.getProspectById("cli-1"));

    // A prospect of its own id converts.
    p.id = "pro-2";
    site.db.addProspect(p);
    ASSERT_EQ(site.ask("commercial", crm::kOpConvertProspectToClient, Json{{"prospect", p.toJson()}}).status, 200);
    EXPECT_DOUBLE_EQ(site.db.getClientModelById("pro-2")->solde, 0);
    EXPECT_FALSE(site.db.getProspectById("pro-2"));
}

}  // namespace
}  // namespace tavrin::testing
