#include <gtest/gtest.h>

#include <thread>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_stocks_lan.h"
#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_variante.h"
#include "lan_stand_in_server.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "recording_data_repository.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

using stocks::StockEmplacement;

// One client machine over the stand-in server.
struct StocksLanClient {
    explicit StocksLanClient(const std::string& url) { EXPECT_TRUE(connection.connect(url, "caisse", "s3cret")); }
    testing::TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    testing::RecordingDataRepository forwarded;
    IsarDatabaseService localService{{.directory = dir.path(), .preferences = &prefs, .repository = &forwarded}};
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    DataRepositoryCore core{{.connection = &connection, .database = &localService}};
    LanStocksOperations ops{core};
};

class StocksLanTest : public ::testing::Test {
protected:
    void seedRows(const std::vector<StockEmplacement>& rows) {
        Json array = Json::array();
        for (const auto& r : rows) array.push_back(r.toJson());
        server.setDocument("stock_emplacements.json", Json{{"stock_emplacements", array}});
    }
    std::vector<StockEmplacement> serverRows() {
        std::vector<StockEmplacement> rows;
        const Json doc = server.document("stock_emplacements.json").value_or(Json::object());
        for (const auto& j : doc.at("stock_emplacements"))
            rows.push_back(StockEmplacement::fromJson(j));
        return rows;
    }

    testing::LanStandInServer server;
    StocksLanClient client{server.url()};
};

// The stock deltas (updateStock, updateStockForEmplacement...) are keyed
// operations of the server machine: their tests run against the real server
// (record_patch_lan_operation_test.cpp, stock deltas of a client machine).

TEST_F(StocksLanTest, PairLookupsGoByTheBuiltIdOnly) {
    seedRows({{.id = "autre", .articleId = "a1", .emplacementId = "e1", .quantite = 1},
              {.id = StockEmplacement::buildId("a2", "e1"), .articleId = "a2", .emplacementId = "e1"}});
    EXPECT_FALSE(client.ops.getStockEmplacementByArticleAndEmplacement("a1", "e1"));
    EXPECT_TRUE(client.ops.getStockEmplacementByArticleAndEmplacement("a2", "e1"));
    EXPECT_TRUE(client.ops.getStocksEmplacementByEntrepot("sans-emplacement").empty());

    client.ops.addEmplacement({.id = "e1", .entrepotId = "w1"});
    EXPECT_EQ(client.ops.getStocksEmplacementByEntrepot("w1").size(), 2u);
}

TEST_F(StocksLanTest, PerWarehousePricesAreMatchedOnTheArticleAndWarehousePair) {
    client.ops.saveArticleEntrepot({.id = "ae1", .articleId = "a1", .entrepotId = "w1"});
    client.ops.saveArticleEntrepot({.id = "ae-nouveau", .articleId = "a1", .entrepotId = "w1"});
    client.ops.saveArticleEntrepot({.id = "ae2", .articleId = "a1", .entrepotId = "w2"});
    const auto prices = client.ops.getArticleEntrepots();
    ASSERT_EQ(prices.size(), 2u);
    EXPECT_EQ(prices[0].id, "ae-nouveau");
}

TEST_F(StocksLanTest, MovementsAndVouchersWrittenOnAClientAreOnTheServer) {
    client.ops.addMouvementStock({.id = "m1"});
    client.ops.addBonStock({.id = "b1"});
    client.ops.deleteBonStock("b1");
    EXPECT_EQ(server.document("mouvements_stock.json")->at("mouvements_stock").size(), 1u);
    EXPECT_TRUE(server.document("bons_stock.json")->at("bons_stock").empty());
}

}  // namespace
}  // namespace tavrin
