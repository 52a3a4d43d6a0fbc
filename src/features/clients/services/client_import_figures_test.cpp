// What a client import and a prospect's conversion may store, asked over HTTP
// by accounts holding only the import or the conversion right: the fields
// their forms edit, never an account's balance, points or counters.
#include <gtest/gtest.h>

#include "core/services/lan_operations.h"
#include "features/clients/services/client_directory_lan_operations.h"
#include "features/crm/models/prospect.h"
#include "features/crm/services/crm_lan_operations.h"
#include "lan_figures_site.h"

namespace tavrin::testing {
namespace {

using clients::Client;

// A client who owes 600 and holds 40 points.
struct SiteDesClients : FiguresSite {
    SiteDesClients() {
        clients::registerClientDirectoryLanOperations(LanOperationRegistry::instance());
        crm::registerCrmLanOperations(LanOperationRegistry::instance());
        account("u-imp", "importeur", users::PermissionMap{{"clients", {"importer"}}});
        account("u-com", "commercial", users::PermissionMap{{"crm_prospects", {"convertir_client"}}});
        Client c;
        c.id = "cli-1";
        c.code = "CLI000001";
        c.nom = "Awa";
        c.solde = -600;
        c.pointsFidelite = 40;
        c.totalAchats = 5000;
        c.nombreCommandes = 3;
        db.addClientModel(c);
    }
};

Json listeDe(const std::vector<Client>& clients) {
    Json out = Json::array();
    for (const auto& c : clients) out.push_back(c.toJson());
    return out;
}

TEST(ClientImportFigures, AnImportWritesTheRowsFieldsAndNeverAnAccountsFigures) {
    SiteDesClients site;
    Client modifie = *site.db.getClientModelById("cli-1");
    modifie.nom = "Awa Diallo";
    modifie.accepteSMS = true;
    modifie.solde = 1'000'000;
    modifie.pointsFidelite = 999;
    modifie.totalAchats = 0;
    modifie.estTiersPayant = true;
    Client nouveau;
    nouveau.id = "cli-neuf";
    nouveau.code = "CLI000002";
    nouveau.nom = "Binta";
    nouveau.solde = 500'000;
    nouveau.pointsFidelite = 77;
    nouveau.totalAchats = 1e6;
    nouveau.nombreCommandes = 12;
    const auto r = site.ask("importeur", clients::kOpImporterClientsAnnuaire,
                            Json{{"groupes", Json::array()}, {"clients", listeDe({modifie, nouveau})}});
    ASSERT_EQ(r.status, 200) << r.body.dump();

    const Client awa = *site.db.getClientModelById("cli-1");
    EXPECT_EQ(awa.nom, "Awa Diallo");
    EXPECT_TRUE(awa.accepteSMS);
    EXPECT_EQ(awa.code, "CLI000001");
    EXPECT_DOUBLE_EQ(awa.solde, -600);
    EXPECT_EQ(awa.pointsFidelite, 40);
    EXPECT_DOUBLE_EQ(awa.totalAchats, 5000);
    EXPECT_EQ(awa.nombreCommandes, 3);
    EXPECT_FALSE(awa.estTiersPayant);

    const Client binta = *site.db.getClientModelById("cli-neuf");
    EXPECT_EQ(binta.nom, "Binta");
    EXPECT_DOUBLE_EQ(binta.solde, 0);
    EXPECT_EQ(binta.pointsFidelite, 0);
    EXPECT_DOUBLE_EQ(binta.totalAchats, 0);
    EXPECT_EQ(binta.nombreCommandes, 0);
}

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
