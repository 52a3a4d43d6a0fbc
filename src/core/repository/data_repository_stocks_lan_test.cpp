#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <utility>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository_stocks_lan.h"
#include "features/catalogue/models/article.h"
#include "features/catalogue/models/article_variante.h"
#include "lan_stand_in_server.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "recording_data_repository.h"
#include "temp_dir.h"
#include "lan_whole_writes_refused.h"

namespace tavrin {
namespace {

using stocks::StockEmplacement;

// One client machine over the stand-in server.
struct StocksLanClient {
    // The body runs once all members below exist, so the machine is complete when it connects.
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    explicit StocksLanClient(const std::string& url) { EXPECT_TRUE(connection.connect(url, "caisse", "s3cret")); }
    // Members are built in this order and destroyed in reverse. dir comes first because prefs and
    // localService take paths from it, and core stands above ops, which keeps a reference to it.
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
    // Puts the rows straight into the server's document. The client could not seed them itself,
    // since saveStockEmplacement refuses.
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

    // Must stay above client, whose initializer asks for the server's url and connects at once.
    testing::LanStandInServer server;
    StocksLanClient client{server.url()};
};

// The stock deltas (updateStock, updateStockForEmplacement...) are keyed
// operations of the server machine: their tests run against the real server
// (record_patch_lan_operation_test.cpp, stock deltas of a client machine).

TEST_F(StocksLanTest, PairLookupsGoByTheBuiltIdOnly) {
    // Location e1 in warehouse w1 is what links the rows below to a warehouse.
    server.setDocument("emplacements.json",
                       Json{{"emplacements", Json::array({stocks::Emplacement{.id = "e1", .entrepotId = "w1"}.toJson()})}});
    // Both rows lie at e1. The first carries the pair a1 and e1 under the foreign id "autre", the
    // second has the id that buildId gives for its pair.
    seedRows({{.id = "autre", .articleId = "a1", .emplacementId = "e1", .quantite = 1},
              {.id = StockEmplacement::buildId("a2", "e1"), .articleId = "a2", .emplacementId = "e1"}});
    // The id built for a1 and e1 matches no stored row, so the right fields under the wrong id are
    // not enough.
    EXPECT_FALSE(client.ops.getStockEmplacementByArticleAndEmplacement("a1", "e1"));
    EXPECT_TRUE(client.ops.getStockEmplacementByArticleAndEmplacement("a2", "e1"));
    EXPECT_TRUE(client.ops.getStocksEmplacementByEntrepot("sans-emplacement").empty());

    // The warehouse listing matches on emplacementId, so the row called "autre" counts here too,
    // which makes two.
    EXPECT_EQ(client.ops.getStocksEmplacementByEntrepot("w1").size(), 2u);
}

// A client machine writes these kinds through the server's operations and
// its forms' patches only: a whole record written from here fails loudly and
// leaves the server's lists as they were.
TEST_F(StocksLanTest, WholeRecordWritesOfAClientAreRefusedAndWriteNothing) {
    using expression_besoin::ExpressionBesoin;
    // The voucher list starts with b0, so the update and delete of b0 below aim at a record that
    // exists.
    server.setDocument("bons_stock.json", Json{{"bons_stock", Json::array({stocks::BonStock{.id = "b0"}.toJson()})}});
    // Each entry pairs a method name with a call that has not run yet. The lambdas capture by
    // reference and are run by expectWholeWritesRefused while the fixture is still alive.
    const tavrin::testing::LanWholeWrites ecritures{
        {"addEntrepot", [&] { client.ops.addEntrepot({.id = "w1"}); }},
        {"updateEntrepot", [&] { client.ops.updateEntrepot({.id = "w1"}); }},
        {"deleteEntrepot", [&] { client.ops.deleteEntrepot("w1"); }},
        {"addEmplacement", [&] { client.ops.addEmplacement({.id = "e1", .entrepotId = "w1"}); }},
        {"updateEmplacement", [&] { client.ops.updateEmplacement({.id = "e1", .entrepotId = "w1"}); }},
        {"deleteEmplacement", [&] { client.ops.deleteEmplacement("e1"); }},
        {"saveStockEmplacement", [&] { client.ops.saveStockEmplacement({.id = "se_a1_e1", .articleId = "a1", .emplacementId = "e1"}); }},
        {"deleteStockEmplacement", [&] { client.ops.deleteStockEmplacement("se_a1_e1"); }},
        {"saveArticleEntrepot", [&] { client.ops.saveArticleEntrepot({.id = "ae1", .articleId = "a1", .entrepotId = "w1"}); }},
        {"deleteArticleEntrepot", [&] { client.ops.deleteArticleEntrepot("ae1"); }},
        {"addMouvementStock", [&] { client.ops.addMouvementStock({.id = "m1"}); }},
        {"updateMouvementStock", [&] { client.ops.updateMouvementStock({.id = "m1"}); }},
        {"deleteMouvementStock", [&] { client.ops.deleteMouvementStock("m1"); }},
        {"addBonStock", [&] { client.ops.addBonStock({.id = "b1"}); }},
        {"updateBonStock", [&] { client.ops.updateBonStock({.id = "b0"}); }},
        {"deleteBonStock", [&] { client.ops.deleteBonStock("b0"); }},
        {"saveExpressionBesoin", [&] { client.ops.saveExpressionBesoin(ExpressionBesoin{.id = "eb1"}); }},
        {"deleteExpressionBesoin", [&] { client.ops.deleteExpressionBesoin("eb1"); }},
        {"modifyExpressionBesoin",
         [&] { client.ops.modifyExpressionBesoin("eb1", [](const auto&) { return ExpressionBesoin{.id = "eb1"}; }); }},
    };
    tavrin::testing::expectWholeWritesRefused(ecritures);
    // None of these documents was seeded, so one that exists now could only come from a write that
    // got through. The voucher document is seeded and is checked by its count instead.
    for (const char* doc : {"entrepots.json", "emplacements.json", "stock_emplacements.json", "article_entrepots.json",
                            "mouvements_stock.json", "expressions_besoin.json"})
        EXPECT_FALSE(server.document(doc)) << doc;
    // An add that got through alone would make this 2, a delete alone 0.
    EXPECT_EQ(server.document("bons_stock.json")->at("bons_stock").size(), 1u);
}

}  // namespace
}  // namespace tavrin
