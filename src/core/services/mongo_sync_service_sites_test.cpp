// Two sites, each a process over its own data folder, syncing through the
// MongoDB-wire test server; site A's machine clock runs five minutes ahead.
#include <gtest/gtest.h>

#include "cloud_site_process.h"
#include "core/sync/cloud_store.h"
#include "mongo_test_server.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

using testing::CloudSiteProcess;

class TwoSites : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.running()) << server.failure();
        a = std::make_unique<CloudSiteProcess>(dirA.path(), 5 * 60 * 1000);
        b = std::make_unique<CloudSiteProcess>(dirB.path(), 0);
        start(*a);
        start(*b);
    }
    void start(CloudSiteProcess& site) {
        const Json r = site.call({{"op", "start"}, {"port", server.port()}, {"database", "sites"}});
        ASSERT_TRUE(r["connected"].get<bool>());
    }
    static void cycle(CloudSiteProcess& site) { site.call({{"op", "cycle"}}); }
    static Json get(CloudSiteProcess& site, const std::string& c, const std::string& id) {
        return site.call({{"op", "get"}, {"collection", c}, {"id", id}})["doc"];
    }
    static int count(CloudSiteProcess& site, const std::string& text) {
        return site.call({{"op", "logCount"}, {"text", text}})["count"].get<int>();
    }

    testing::MongoTestServer server;
    testing::TempDir dirA, dirB;
    std::unique_ptr<CloudSiteProcess> a, b;
};

TEST_F(TwoSites, EditsOfflineEditsDeletionsAndLanRecordsTravelOnce) {
    // An article edited on A reaches B once; later cycles apply and push nothing again.
    a->call({{"op", "addArticle"}, {"id", "art1"}, {"nom", "Café"}});
    cycle(*a);
    cycle(*b);
    EXPECT_EQ(get(*b, "articles", "art1")["nom"], "Café");
    for (int i = 0; i < 2; ++i) {
        cycle(*a);
        cycle(*b);
    }
    EXPECT_EQ(count(*b, "_applyDocument articles/art1: APPLIQUANT"), 1);
    EXPECT_EQ(count(*a, "_applyDocument articles/art1: APPLIQUANT"), 0);
    EXPECT_EQ(count(*a, "↑ push articles: 1 docs"), 1);
    EXPECT_EQ(count(*b, "↑ push articles: 1 docs"), 0);

    // B's offline edit, newer than A's, survives B's reconnection (A's clock
    // is ahead, so only the calibrated application clock orders them).
    a->call({{"op", "addVente"}, {"id", "v1"}, {"reference", "initiale"}});
    a->call({{"op", "addVente"}, {"id", "v2"}, {"reference", "à supprimer"}});
    a->call({{"op", "addClient"}, {"id", "cli1"}, {"nom", "Durand"}});
    cycle(*a);
    cycle(*b);
    ASSERT_FALSE(get(*b, "ventes", "v1").is_null());
    ASSERT_FALSE(get(*b, "clients", "cli1").is_null());
    a->call({{"op", "updateVente"}, {"id", "v1"}, {"reference", "par A"}});
    cycle(*a);
    b->call({{"op", "stop"}});
    b->call({{"op", "updateVente"}, {"id", "v1"}, {"reference", "par B hors ligne"}});
    start(*b);
    cycle(*a);
    EXPECT_EQ(get(*b, "ventes", "v1")["reference"], "par B hors ligne");
    EXPECT_EQ(get(*a, "ventes", "v1")["reference"], "par B hors ligne");

    // A sale and a client deleted on A disappear on B.
    a->call({{"op", "deleteVente"}, {"id", "v2"}});
    a->call({{"op", "deleteClient"}, {"id", "cli1"}});
    cycle(*a);
    cycle(*b);
    EXPECT_TRUE(get(*b, "ventes", "v2").is_null());
    EXPECT_TRUE(get(*b, "clients", "cli1").is_null());
    cycle(*a);
    EXPECT_TRUE(get(*a, "ventes", "v2").is_null());  // not brought back

    // A record a LAN client with its clock an hour behind puts through A's
    // LAN server (a CRM message, the machines' whole writes being kept for
    // those few collections) reaches B, once.
    const Json put = a->call({{"op", "lanMessage"}, {"id", "lan1"}, {"contenu", "caisse 2"},
                              {"recordDateOffsetMs", -3600 * 1000}});
    ASSERT_EQ(put.value("status", 0), 200) << put.dump();
    cycle(*a);
    cycle(*b);
    EXPECT_EQ(get(*b, "messages", "lan1")["contenu"], "caisse 2");
    cycle(*a);
    cycle(*b);
    EXPECT_EQ(count(*b, "_applyDocument messages/lan1: APPLIQUANT"), 1);
}

TEST_F(TwoSites, ConcurrentStockMovesOfOneArticleEndWithTheSumEverywhere) {
    a->call({{"op", "addArticle"}, {"id", "art1"}, {"nom", "Savon"}, {"stockActuel", 10.0}});
    cycle(*a);
    cycle(*b);
    ASSERT_EQ(get(*b, "articles", "art1")["stockActuel"], 10.0);
    struct Figure {
        const char* collection;
        std::string id;
        const char* field;
        Json emplacement;  // none: the article's own figure
    };
    const std::vector<Figure> figures = {{"articles", "art1", "stockActuel", Json()},
                                         {"stock_emplacements", "se_art1_E1", "quantite", "E1"}};
    for (const auto& f : figures) {
        auto move = [&](CloudSiteProcess& site, double q, int times) {
            Json cmd{{"op", "moveStock"}, {"id", "art1"}, {"quantite", q}};
            if (!f.emplacement.is_null()) cmd["emplacementId"] = f.emplacement;
            for (int i = 0; i < times; ++i) site.call(cmd);
        };
        auto figureOn = [&](CloudSiteProcess& site) {
            const Json doc = get(site, f.collection, f.id);
            return doc.is_null() ? -999.0 : doc.value(f.field, -999.0);
        };
        const double before = f.emplacement.is_null() ? 10.0 : 0.0;
        // Both sites sell in the same round, before either sees the other's.
        move(*a, -1, 2);
        move(*b, -1, 3);
        for (int round = 0; round < 3; ++round) {
            cycle(*a);
            cycle(*b);
        }
        EXPECT_DOUBLE_EQ(figureOn(*a), before - 5) << f.collection;
        EXPECT_DOUBLE_EQ(figureOn(*b), before - 5) << f.collection;
        // Read again however often, and with a reception meanwhile, each move counts once.
        move(*b, 4, 1);
        for (int round = 0; round < 2; ++round) {
            cycle(*b);
            cycle(*a);
        }
        EXPECT_DOUBLE_EQ(figureOn(*a), before - 1) << f.collection;
        EXPECT_DOUBLE_EQ(figureOn(*b), before - 1) << f.collection;
    }
    // A site joining now takes the figures as they stand.
    testing::TempDir dirC;
    CloudSiteProcess c(dirC.path(), 0);
    start(c);
    cycle(c);
    // Its own moves (-1) and its row's (-1), which carry it with them.
    EXPECT_DOUBLE_EQ(get(c, "articles", "art1")["stockActuel"].get<double>(), 8);
    EXPECT_DOUBLE_EQ(get(c, "stock_emplacements", "se_art1_E1")["quantite"].get<double>(), -1);
}

// A figure set outright at one site (an edit, a count) while another sells:
// the set travels as its difference, and the sale still counts.
TEST_F(TwoSites, AStockFigureSetOutrightTravelsAsItsDifference) {
    a->call({{"op", "addArticle"}, {"id", "art1"}, {"nom", "Savon"}, {"stockActuel", 10.0}});
    cycle(*a);
    cycle(*b);
    b->call({{"op", "moveStock"}, {"id", "art1"}, {"quantite", -3.0}});
    a->call({{"op", "updateArticle"}, {"id", "art1"}, {"nom", "Savon"}, {"stockActuel", 20.0}});
    for (int round = 0; round < 3; ++round) {
        cycle(*a);
        cycle(*b);
    }
    EXPECT_DOUBLE_EQ(get(*a, "articles", "art1")["stockActuel"].get<double>(), 17);
    EXPECT_DOUBLE_EQ(get(*b, "articles", "art1")["stockActuel"].get<double>(), 17);
}

// A record edited here after a deletion made elsewhere goes back over the
// deletion's mark, but not its stock figure: the mark kept the cloud's, which
// another site's sale moved meanwhile, and that sale must still count.
TEST_F(TwoSites, ARecordRestoredOverALostDeletionKeepsTheCloudsStockFigure) {
    using namespace std::chrono_literals;
    a->call({{"op", "addArticle"}, {"id", "art1"}, {"nom", "Savon"}, {"stockActuel", 10.0}});
    cycle(*a);
    cycle(*b);
    b->call({{"op", "moveStock"}, {"id", "art1"}, {"quantite", -2.0}});
    cycle(*b);
    // A deletion stamped before site A's copy, reaching the cloud only now.
    auto cloud = openMongocCloudStore(server.uri("sites"), "sites", 30s);
    const std::int64_t inTenMinutes = DateTime::nowUtc().millisecondsSinceEpoch() + 10 * 60 * 1000;
    cloud->bulkUpdate("articles", {{Json{{"id", "art1"}},
                                    Json{{"$set", Json{{"_deleted", true}, {"_ts", inTenMinutes}, {"_modifiedAt", 1}}}},
                                    false}});
    cycle(*a);
    EXPECT_EQ(count(*a, "lww-restore articles: 1 docs"), 1);
    const auto held = cloud->findByIds("articles", {"art1"});
    ASSERT_EQ(held.size(), 1u);
    EXPECT_FALSE(held.front().value("_deleted", false));
    EXPECT_DOUBLE_EQ(held.front().value("stockActuel", -999.0), 8);
    for (int round = 0; round < 2; ++round) {
        cycle(*a);
        cycle(*b);
    }
    for (auto* site : {a.get(), b.get()}) {
        const Json doc = get(*site, "articles", "art1");
        ASSERT_FALSE(doc.is_null());
        EXPECT_DOUBLE_EQ(doc.value("stockActuel", -999.0), 8);
    }
}

// A site whose input closes with its sync connected and its last writes
// just pushed ends by itself with 0: its worker is joined before the
// database and the dispatcher go (a sanitizer's report would end it with a
// signal).
TEST(CloudSiteEnd, ASiteEndsWithZeroWhenItsInputClosesWhileItsSyncRuns) {
    testing::MongoTestServer server;
    ASSERT_TRUE(server.running()) << server.failure();
    for (const bool seed : {false, true}) {
        SCOPED_TRACE(seed ? "seeded" : "empty");
        testing::TempDir dir;
        CloudSiteProcess site(dir.path(), 0, seed);
        ASSERT_TRUE(site.call({{"op", "start"}, {"port", server.port()}, {"database", "ending"}})["connected"].get<bool>());
        site.call({{"op", "addArticle"}, {"id", seed ? "a2" : "a1"}, {"nom", "Riz"}});
        site.call({{"op", "cycle"}});
        site.send({{"op", "addVentes"}, {"prefix", seed ? "s" : "e"}, {"count", 20}});
        site.send({{"op", "cycle"}});
        EXPECT_EQ(site.finish(), 0);
    }
}

}  // namespace
}  // namespace tavrin
