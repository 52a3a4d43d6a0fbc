/*
 * Checks the price cache against a real test database: what a save, a delete, a reload and a
 * refused write each leave in the cache and in the change counter. Each test stores its starting
 * rows directly through the database service, then loads them with initialize. The counter is
 * shared by the whole process, so the tests compare it with a value taken at their start. Raises
 * are queued on a manual dispatcher and counted once it is drained.
 */
#include "features/stocks/services/article_entrepot_service.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/database/isar_database_service_native.h"
#include "database_service_fixture.h"
#include "platform/dispatcher.h"

namespace tavrin::testing {
namespace {

using stocks::ArticleEntrepot;
using stocks::ArticleEntrepotService;

// The id is built from the pair as deletePrix builds it, so a row saved here can be found again
// for deletion.
ArticleEntrepot ligne(const std::string& article, const std::string& entrepot, double vente) {
    ArticleEntrepot a;
    a.id = ArticleEntrepot::buildId(article, entrepot);
    a.articleId = article;
    a.entrepotId = entrepot;
    a.prixVente = vente;
    a.tva = 20;
    a.unite = "pièce";
    return a;
}

class ArticleEntrepotPrices : public DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        // Stands in for the main thread, so that posted raises run when the test says so.
        main = std::make_shared<ManualDispatcher>();
        Dispatcher::setMain(main);
    }
    void TearDown() override {
        Dispatcher::setMain(nullptr);
        DatabaseServiceTest::TearDown();
    }
    std::int64_t raised() {
        // Without the drain the raises would still be queued and the counter would read too low.
        main->drain();
        return ArticleEntrepotService::articleEntrepotChangeNotifier().value();
    }
    // Rows in the order given, as "W1=150"; the price is cut to whole units.
    std::vector<std::string> pairs(const std::vector<ArticleEntrepot>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.entrepotId + "=" + std::to_string(int(r.prixVente)));
        return out;
    }
    void refuseWrites() {
        // Call it after the starting rows are stored: from here on an insert, an update or a
        // delete on the price table aborts, and the service sees the database's error.
        db().withWriteConnection([](SqliteConnection& c) {
            for (const char* quand : {"INSERT", "UPDATE", "DELETE"})
                c.execute(std::string("CREATE TRIGGER refus_") + quand + " BEFORE " + quand +
                          " ON \"ArticleEntrepotIsar\" BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
        });
    }
    std::shared_ptr<ManualDispatcher> main;
};

TEST_F(ArticleEntrepotPrices, SavesReplaceInPlaceOrAppendAndReadersFollowTheCacheOrder) {
    service->saveArticleEntrepot(ligne("a1", "W1", 100));
    service->saveArticleEntrepot(ligne("a2", "W1", 50));
    ArticleEntrepotService prix(*service);
    // Taken before the load: the load makes debut + 1, and the two saves below debut + 3.
    const auto debut = raised();
    prix.initialize();
    EXPECT_EQ(raised(), debut + 1);

    prix.savePrix(ligne("a1", "W2", 200));
    prix.savePrix(ligne("a1", "W1", 150));  // replaces the first row at its place
    EXPECT_EQ(pairs(prix.getPrixArticle("a1")), (std::vector<std::string>{"W1=150", "W2=200"}));
    EXPECT_EQ(prix.getPrix("a1", "W1")->prixVente, 150);
    EXPECT_FALSE(prix.getPrix("a1", "W3"));
    EXPECT_EQ(raised(), debut + 3);

    // What the cache says is what a fresh load reads back.
    ArticleEntrepotService relu(*service);
    // A second service starts with an empty cache, so what it returns comes from the database.
    relu.initialize();
    EXPECT_EQ(relu.getPrix("a1", "W1")->prixVente, 150);
    EXPECT_EQ(relu.getPrixArticle("a1").size(), 2u);
    EXPECT_EQ(relu.getPrixArticle("a2").size(), 1u);
}

TEST_F(ArticleEntrepotPrices, DeletionDropsEveryMatchAndAMissingPairStillRaisesTheCounter) {
    service->saveArticleEntrepot(ligne("a1", "W1", 100));
    ArticleEntrepotService prix(*service);
    prix.initialize();
    const auto avant = raised();
    prix.deletePrix("a1", "W9");  // nothing stored for it
    EXPECT_EQ(raised(), avant + 1);
    prix.deletePrix("a1", "W1");
    EXPECT_TRUE(prix.getPrixArticle("a1").empty());
    EXPECT_EQ(raised(), avant + 2);
    // The reload shows that the row has left the database and not just the cache.
    prix.initialize();
    EXPECT_FALSE(prix.getPrix("a1", "W1"));
}

TEST_F(ArticleEntrepotPrices, ARefusedWriteLeavesTheCacheAndTheCounter) {
    service->saveArticleEntrepot(ligne("a1", "W1", 100));
    ArticleEntrepotService prix(*service);
    prix.initialize();
    const auto avant = raised();
    refuseWrites();
    EXPECT_ANY_THROW(prix.savePrix(ligne("a1", "W1", 999)));
    // A pair not yet cached: a cache changed too early would show a W2 row below.
    EXPECT_ANY_THROW(prix.savePrix(ligne("a1", "W2", 5)));
    EXPECT_ANY_THROW(prix.deletePrix("a1", "W1"));
    EXPECT_EQ(pairs(prix.getPrixArticle("a1")), (std::vector<std::string>{"W1=100"}));
    EXPECT_EQ(raised(), avant);
}

}  // namespace
}  // namespace tavrin::testing
