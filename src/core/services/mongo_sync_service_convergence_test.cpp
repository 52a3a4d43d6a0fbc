// Sites that edit the same records in every order converge on the latest
// edit by the calibrated clock: three site processes over their own data
// folders, machine clocks at -4 min, 0 and +5 min (and all alike), one
// MongoDB-wire test server. Each edit is a real write of the site program; cycles are driven
// one site after the other.
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

#include "cloud_site_process.h"
#include "core/sync/cloud_store.h"
#include "mongo_test_server.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

using testing::CloudSiteProcess;
using namespace std::chrono_literals;

constexpr const char* kAbsent = "<absent>";

class SitesOnOneServer : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.running()) << server.failure(); }

    void open(std::vector<std::int64_t> skewsMs, bool seed = false) {
        skews = std::move(skewsMs);
        for (std::size_t i = dirs.size(); i < skews.size(); ++i) dirs.push_back(std::make_unique<testing::TempDir>());
        sites.resize(skews.size());
        for (std::size_t i = 0; i < skews.size(); ++i) restart(i, seed);
        settle();
    }
    void restart(std::size_t i, bool seed = false) {
        sites[i].reset();
        sites[i] = std::make_unique<CloudSiteProcess>(dirs[i]->path(), skews[i], seed);
        start(i);
    }
    void start(std::size_t i) {
        const Json r = sites[i]->call({{"op", "start"}, {"port", server.port()}, {"database", "sites"}});
        ASSERT_TRUE(r["connected"].get<bool>());
    }
    CloudSiteProcess& site(std::size_t i) { return *sites[i]; }
    void cycle(std::size_t i) { sites[i]->call({{"op", "cycle"}}); }
    // Every site runs a cycle, one after the other, twice: enough for a
    // change made anywhere to reach everywhere.
    void settle() {
        for (int round = 0; round < 2; ++round)
            for (std::size_t i = 0; i < sites.size(); ++i) cycle(i);
    }

    static const char* fieldOf(const std::string& c) { return c == "articles" ? "nom" : "reference"; }
    std::string valueOn(std::size_t i, const std::string& c, const std::string& id) {
        const Json doc = sites[i]->call({{"op", "get"}, {"collection", c}, {"id", id}})["doc"];
        return doc.is_null() ? kAbsent : doc.value(fieldOf(c), std::string("?"));
    }
    CloudStore& cloud() {
        if (!store) store = openMongocCloudStore(server.uri("sites"), "sites", 5s);
        return *store;
    }
    std::string valueOnServer(const std::string& c, const std::string& id) {
        const auto docs = cloud().findByIds(c, {id});
        if (docs.empty() || docs.front().value("_deleted", false)) return kAbsent;
        return docs.front().value(fieldOf(c), std::string("?"));
    }
    std::int64_t updatesReceived() { return cloud().command(Json{{"tavrinReceivedUpdates", 1}})["n"].get<std::int64_t>(); }
    std::vector<std::string> linesSince(std::size_t i, std::size_t from) {
        return sites[i]->call({{"op", "lines"}, {"from", from}})["lines"].get<std::vector<std::string>>();
    }
    std::size_t lineCount(std::size_t i) { return sites[i]->call({{"op", "lines"}})["count"].get<std::size_t>(); }

    // Each site and the server hold the value expected.
    void expectEverywhere(const std::string& c, const std::string& id, const std::string& expected,
                          const std::string& label) {
        for (std::size_t i = 0; i < sites.size(); ++i)
            EXPECT_EQ(valueOn(i, c, id), expected) << label << " on site " << char('A' + i);
        EXPECT_EQ(valueOnServer(c, id), expected) << label << " on the server";
    }

    testing::MongoTestServer server;
    std::vector<std::int64_t> skews;
    std::vector<std::unique_ptr<testing::TempDir>> dirs;
    std::vector<std::unique_ptr<CloudSiteProcess>> sites;
    std::unique_ptr<CloudStore> store;
};

// One step of a scenario: "A=x" site A writes x, "A!" deletes, "A~" runs a
// cycle, "A-" goes offline (its sync stopped), "A+" comes back; "..." waits
// a little longer than between edits.
struct Scenario {
    const char* label;
    std::vector<std::string> steps;
    const char* expected;
};

// The machine clocks of the three sites, in milliseconds off.
class ThreeSites : public SitesOnOneServer, public ::testing::WithParamInterface<std::vector<std::int64_t>> {
protected:
    void SetUp() override {
        SitesOnOneServer::SetUp();
        open(GetParam());
    }

    void write(std::size_t i, const std::string& c, const std::string& id, const std::string& value, bool create) {
        if (c == "articles")
            site(i).call({{"op", create ? "addArticle" : "updateArticle"}, {"id", id}, {"nom", value}});
        else
            site(i).call({{"op", create ? "addVente" : "updateVente"}, {"id", id}, {"reference", value}});
    }
    // Plays the scenario on one record of each collection at once, each step
    // on every record in turn: a cycle carries all the collections, so the
    // records travel together and each keeps its own order of edits.
    void run(const std::vector<std::string>& collections, const std::string& id, const Scenario& s) {
        for (const auto& c : collections) write(0, c, c + "-" + id, "initial", true);
        settle();
        for (const auto& step : s.steps) {
            if (step == "...") {
                std::this_thread::sleep_for(400ms);
                continue;
            }
            const std::size_t i = static_cast<std::size_t>(step[0] - 'A');
            const char what = step[1];
            if (what == '=' || what == '!') {
                // Apart enough that the calibrated clocks order the edits.
                std::this_thread::sleep_for(40ms);
                for (const auto& c : collections) {
                    if (what == '=')
                        write(i, c, c + "-" + id, step.substr(2), false);
                    else
                        site(i).call({{"op", c == "articles" ? "deleteArticle" : "deleteVente"}, {"id", c + "-" + id}});
                }
            } else if (what == '~') {
                cycle(i);
            } else if (what == '-') {
                site(i).call({{"op", "stop"}});
            } else if (what == '+') {
                start(i);
            }
        }
    }
};

TEST_P(ThreeSites, EveryOrderOfEditsAndDeletionsEndsOnTheLatestEverywhereThenRoundsGoQuiet) {
    const std::vector<Scenario> scenarios = {
        {"two sites, no sync between", {"A=a", "B=b"}, "b"},
        {"two sites, the other order", {"B=b", "A=a"}, "a"},
        // The older edit reaches the server last, then first.
        {"older edit pushed after the newer", {"B=older", "A=newer", "A~", "B~"}, "newer"},
        {"older edit pushed before the newer", {"B=older", "A=newer", "B~", "A~"}, "newer"},
        {"three sites, clock order", {"A=1", "B=2", "C=3"}, "3"},
        {"three sites, reversed", {"C=1", "B=2", "A=3"}, "3"},
        {"three sites between syncs", {"A=1", "A~", "C=2", "B=3", "C~", "B~"}, "3"},
        {"offline site, several edits, last", {"A-", "A=1", "B=2", "B~", "A=3", "A=4", "A+"}, "4"},
        {"offline site, several edits, overtaken", {"A-", "A=1", "A=2", "B=3", "B~", "A+"}, "3"},
        // Deletion against edit, both orders, at two delays.
        {"deleted, synced, edited soon after elsewhere", {"A!", "A~", "B=after"}, "after"},
        {"deleted, synced, edited later elsewhere", {"A!", "A~", "...", "B=after", "B~"}, "after"},
        {"deleted and edited, no sync between", {"A!", "B=after"}, "after"},
        {"edited, synced, deleted soon after elsewhere", {"B=before", "B~", "A!"}, kAbsent},
        {"edited, synced, deleted later elsewhere", {"B=before", "B~", "...", "A!", "A~"}, kAbsent},
        {"edited and deleted, no sync between", {"C=before", "A!"}, kAbsent},
    };
    for (std::size_t k = 0; k < scenarios.size(); ++k) {
        run({"articles", "ventes"}, std::to_string(k), scenarios[k]);
        settle();
        for (const std::string c : {"articles", "ventes"})
            expectEverywhere(c, c + "-" + std::to_string(k), scenarios[k].expected, c + ": " + scenarios[k].label);
    }

    // Once converged, a round pushes nothing, applies nothing, deletes nothing.
    const std::int64_t received = updatesReceived();
    std::vector<std::size_t> from;
    for (std::size_t i = 0; i < sites.size(); ++i) from.push_back(lineCount(i));
    settle();
    EXPECT_EQ(updatesReceived(), received);
    for (std::size_t i = 0; i < sites.size(); ++i)
        for (const auto& line : linesSince(i, from[i]))
            for (const char* change : {"↑ push", "↓ delete", "APPLIQUANT", "↓ pull"})
                EXPECT_EQ(line.find(change), std::string::npos) << "site " << char('A' + i) << ": " << line;
}

TEST_P(ThreeSites, RestartedSitesReadTheirConvergedCopiesAgainAndApplyNothing) {
    // Each site writes the last edit of one record of each kind, so that some
    // copies come from a site of greater identifier than the one reading them
    // (the tie-break at an equal stamp then looks at the content).
    for (std::size_t writer = 0; writer < sites.size(); ++writer) {
        const std::string id = "r" + std::to_string(writer);
        run({"articles", "ventes"}, id, {"", {std::string(1, char('A' + (writer + 1) % 3)) + "=before"}, ""});
        settle();
        for (const std::string c : {"articles", "ventes"}) write(writer, c, c + "-" + id, "last", false);
        settle();
        for (const std::string c : {"articles", "ventes"}) expectEverywhere(c, c + "-" + id, "last", c + "-" + id);
    }
    // A restart forgets which site wrote each copy pulled lately; the next
    // pull's overlap reads them all again, at the stamps held here.
    for (std::size_t i = 0; i < sites.size(); ++i) restart(i);
    const std::int64_t received = updatesReceived();
    settle();
    EXPECT_EQ(updatesReceived(), received);
    for (std::size_t i = 0; i < sites.size(); ++i)
        for (const auto& line : linesSince(i, 0))
            for (const char* change : {"↑ push", "↓ delete", "APPLIQUANT", "↓ pull"})
                EXPECT_EQ(line.find(change), std::string::npos) << "site " << char('A' + i) << ": " << line;
    for (const char* c : {"articles", "ventes"})
        for (std::size_t writer = 0; writer < sites.size(); ++writer)
            expectEverywhere(c, std::string(c) + "-r" + std::to_string(writer), "last", "after the restarts");
}

INSTANTIATE_TEST_SUITE_P(Clocks, ThreeSites,
                         ::testing::Values(std::vector<std::int64_t>{-4 * 60 * 1000, 0, 5 * 60 * 1000},
                                           std::vector<std::int64_t>{0, 0, 0}),
                         [](const ::testing::TestParamInfo<std::vector<std::int64_t>>& info) {
                             return info.param[0] == 0 ? std::string("SameClocks") : std::string("SkewedClocks");
                         });

class SeededSites : public SitesOnOneServer {};

TEST_F(SeededSites, ASeededRecordLosesToTheFirstRealEditWithinTheSkew) {
    // A's machine runs 5 minutes ahead and seeds its administrator before any
    // calibration; B renames its own a moment later.
    open({5 * 60 * 1000, 0}, true);
    site(1).call({{"op", "renameUser"}, {"id", "user_admin"}, {"firstName", "Renommé sur B"}});
    settle();
    for (std::size_t i = 0; i < 2; ++i)
        EXPECT_EQ(site(i).call({{"op", "get"}, {"collection", "users"}, {"id", "user_admin"}})["doc"].value(
                      "firstName", std::string()),
                  "Renommé sur B")
            << char('A' + i);
    // The seeded point of sale settles on one copy, the same on both sites.
    const Json onA = site(0).call({{"op", "get"}, {"collection", "entrepots"}, {"id", "DEFAULT_PDV"}})["doc"];
    const Json onB = site(1).call({{"op", "get"}, {"collection", "entrepots"}, {"id", "DEFAULT_PDV"}})["doc"];
    EXPECT_EQ(onA.value("_modifiedAt", std::int64_t{-1}), 0);
    EXPECT_EQ(onA.value("createdAt", std::string()), onB.value("createdAt", std::string()));

    const std::int64_t received = updatesReceived();
    settle();
    EXPECT_EQ(updatesReceived(), received);
}

TEST_F(SeededSites, ASiteKilledMidPushKeepsWhatItAcknowledgedAndConverges) {
    open({5 * 60 * 1000, 0});
    ASSERT_EQ(site(0).call({{"op", "addVentes"}, {"prefix", "k"}, {"count", 1500}})["count"], 1500);
    site(0).send({{"op", "cycle"}});
    // Killed as soon as the server holds part of the push.
    const auto limit = std::chrono::steady_clock::now() + 20s;
    std::int64_t onServer = 0;
    while (onServer == 0 && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(2ms);
        onServer = cloud().count("ventes");
    }
    site(0).killNow();
    ASSERT_GT(onServer, 0);
    EXPECT_LT(cloud().count("ventes"), 1500);  // cut in the middle
    restart(0);
    EXPECT_EQ(valueOn(0, "ventes", "k0"), "k");
    EXPECT_EQ(valueOn(0, "ventes", "k1499"), "k");
    settle();
    for (const char* id : {"k0", "k750", "k1499"}) expectEverywhere("ventes", id, "k", id);
    EXPECT_EQ(cloud().count("ventes"), 1500);
    const std::int64_t received = updatesReceived();
    settle();
    EXPECT_EQ(updatesReceived(), received);
}

}  // namespace
}  // namespace tavrin
