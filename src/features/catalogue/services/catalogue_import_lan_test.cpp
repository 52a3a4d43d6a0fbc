// A catalogue import on a client machine lands on the server machine through
// the project's LAN server on loopback, each row stored whole by the server.
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "core/database/isar_database_service_native.h"
#include "features/stocks/models/entrepot.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/services/sync_change_log_service.h"
#include "features/catalogue/services/catalogue_csv_service.h"
#include "features/stocks/models/emplacement.h"
#include "platform/csv.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "recording_data_repository.h"
#include "temp_dir.h"
#include "lan_site_machines.h"

namespace tavrin::testing {
namespace {

// A server machine whose start is held back until the import operation is in the registry. The
// callback given to start() seeds one family, one warehouse and the location E1 that the imports
// fill.
struct ServeurCatalogue : LanSiteServer {
    ServeurCatalogue() : LanSiteServer(StartLater{}) {
        catalogue::registerCatalogueImportLanOperations(LanOperationRegistry::instance());
        start([&] {
            catalogue::Famille f;
            f.id = "F1";
            f.nom = "Boissons";
            db.addFamille(f);
            db.addEntrepot(stocks::Entrepot{.id = "W1", .nom = "Dépôt", .code = "W1", .createdAt = DateTime::now()});
            db.addEmplacement(stocks::Emplacement{.id = "E1", .entrepotId = "W1", .code = "E1", .nom = "Rayon"});
        });
    }
};

// A client machine with its own temporary folder and short timeouts, signed on with the credential
// given.
struct PosteClient : tavrin::testing::LanClientMachineInTempDir<> {
    PosteClient(const std::string& url, const std::pair<std::string, std::string>& credential)
        : LanClientMachineInTempDir(url, credential, tavrin::testing::lanClientShortTimeouts()) {}
};

// Runs two imports from the same client. The first creates articles, a category, a price grid and
// opening stocks; the second changes only the counts. The checks read the server's database, not
// the client's.
TEST(CatalogueImportLanTest, AClientImportLandsOnTheServerGroupPricesIncluded) {
    ServeurCatalogue serveur;
    PosteClient client("http://127.0.0.1:" + std::to_string(serveur.server->port()),
                       serveur.server->localCredential());
    ASSERT_TRUE(client.connected);
    const auto chemin = client.dir.file("import.csv");
    // The second row brings an unknown category and writes the grid in lower case; the third has
    // no name and must be refused without stopping the import.
    csv::writeFileBytes(chemin,
                        "nom;categorie;stock;grille;prix_grille\n"
                        "Eau;Boissons;6;Grossistes;400\n"
                        "Jus;Sirops;2;grossistes;900\n"
                        ";Boissons;1;;\n");
    const ImportColumnMapping mapping = {{"nom", "nom"},
                                         {"categorie", "categorie"},
                                         {"stock_actuel", "stock"},
                                         {"grille_tarifaire", "grille"},
                                         {"prix_grille", "prix_grille"}};
    const Json r = catalogue::CatalogueCsvService(client.db).importCatalogueFromPath(chemin, mapping, {}, "E1", {});
    ASSERT_TRUE(r["success"].get<bool>()) << r.dump();
    EXPECT_EQ(r["imported"], 2);
    EXPECT_EQ(r["errors"], 1);

    auto& db = serveur.db;
    const auto articles = db.getArticles();
    ASSERT_EQ(articles.size(), 2u);
    std::map<std::string, std::string> categories;
    for (const auto& c : db.getCategories()) categories[c.nom] = c.familleId;
    // "Sirops" is new and the file has no family column, so it goes under the first known family,
    // F1.
    EXPECT_EQ(categories, (std::map<std::string, std::string>{{"Boissons", "F1"}, {"Sirops", "F1"}}));
    // "Grossistes" and "grossistes" normalize to the same key, so the second row reuses the grid
    // made by the first.
    EXPECT_EQ(db.getGroupes().size(), 1u);
    const auto prix = db.getArticleGroupesPrix();
    ASSERT_EQ(prix.size(), 2u);
    EXPECT_EQ(db.getAllStocksEmplacement().size(), 2u);
    for (const auto& a : articles) {
        // E1 is the only location given stock, so its quantity has to equal the article's total.
        const auto s = db.getStockEmplacementByArticleAndEmplacement(a.id, "E1");
        ASSERT_TRUE(s) << a.nom;
        EXPECT_EQ(s->quantite, a.stockActuel);
    }
    // Each stored row was one operation of the server, applied once.
    EXPECT_EQ(AppliedOperations::count(db), 2);

    // Imported again, the file's counts: one movement of each difference.
    csv::writeFileBytes(chemin, "nom;categorie;stock\nEau;Boissons;2\nJus;Sirops;3\n");
    // No code is mapped, so the rows find their articles by name and count as updates.
    const Json r2 = catalogue::CatalogueCsvService(client.db)
                        .importCatalogueFromPath(chemin, {{"nom", "nom"}, {"categorie", "categorie"}, {"stock_actuel", "stock"}},
                                                 {}, "E1", {});
    EXPECT_EQ(r2["updated"], 2) << r2.dump();
    EXPECT_EQ(r2["errors"], 0);
    std::map<std::string, double> comptes;
    for (const auto& a : db.getArticles()) {
        comptes[a.nom] = db.getStockEmplacementByArticleAndEmplacement(a.id, "E1")->quantite;
        EXPECT_EQ(a.stockActuel, comptes[a.nom]);
    }
    // The file's figures replace the stock and are not added to it: Eau goes from 6 to 2, not to
    // 8.
    EXPECT_EQ(comptes, (std::map<std::string, double>{{"Eau", 2}, {"Jus", 3}}));
    // The movements hold the size of the change, without a sign: 6 to 2 gives 4, 2 to 3 gives 1. A
    // multiset would also show a movement written twice, and the opening movements of the first
    // import must not appear under this reason.
    std::multiset<double> ecarts;
    for (const auto& m : db.getMouvementsStock())
        if (m.motif == std::optional<std::string>("Import catalogue")) ecarts.insert(m.lignes.at(0).quantite);
    EXPECT_EQ(ecarts, (std::multiset<double>{4, 1}));
}

}  // namespace
}  // namespace tavrin::testing
