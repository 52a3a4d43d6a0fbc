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

TEST_F(StocksLanTest, ArticleStockChangesBySignedAmountsAndUnknownArticlesAreLeftAlone) {
    server.setDocument("articles.json",
                       Json{{"articles", Json::array({catalogue::Article{.id = "a1", .stockActuel = 2}.toJson()})}});
    client.ops.updateStock("a1", -3);
    EXPECT_DOUBLE_EQ(server.document("articles.json")->at("articles").at(0).at("stockActuel").get<double>(), -1);
    server.clearRequests();
    client.ops.updateStock("inconnu", 5);
    EXPECT_TRUE(server.requests("PUT").empty());
}

TEST_F(StocksLanTest, TwoClientsChangingOneRowAtOnceBothCount) {
    seedRows({{.id = StockEmplacement::buildId("a1", "e1"), .articleId = "a1", .emplacementId = "e1", .quantite = 50}});
    StocksLanClient other{server.url()};
    auto sell = [](LanStocksOperations& ops) {
        for (int i = 0; i < 5; ++i) ops.updateStockForEmplacement("a1", "e1", -1);
    };
    std::thread a(sell, std::ref(client.ops));
    std::thread b(sell, std::ref(other.ops));
    a.join();
    b.join();
    EXPECT_DOUBLE_EQ(serverRows().at(0).quantite, 40);
}

TEST_F(StocksLanTest, AMissingRowIsCreatedAndAVariantRowBelongsToItsArticle) {
    seedRows({{.id = StockEmplacement::buildId("a1", "e1"), .articleId = "a1", .emplacementId = "e1", .quantite = 4}});
    server.setDocument("article_variantes.json",
                       Json{{"article_variantes",
                             Json::array({catalogue::ArticleVariante{.id = "v1", .articleId = "a1"}.toJson()})}});
    client.ops.updateStockForEmplacement("a2", "e1", 3);
    client.ops.updateStockForEmplacementVariante("v1", "e1", -2);
    const auto rows = serverRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_DOUBLE_EQ(rows[0].quantite, 4);  // the article's own row is untouched by the variant
    EXPECT_EQ(rows[1].id, StockEmplacement::buildId("a2", "e1"));
    EXPECT_EQ(rows[1].articleId, "a2");
    EXPECT_DOUBLE_EQ(rows[1].quantite, 3);
    EXPECT_EQ(rows[2].id, StockEmplacement::buildVarianteId("v1", "e1"));
    EXPECT_EQ(rows[2].articleId, "a1");
    EXPECT_EQ(rows[2].varianteId, "v1");
    EXPECT_DOUBLE_EQ(rows[2].quantite, -2);
    EXPECT_EQ(rows[2].updatedAt, rows[2].createdAt);
}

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
