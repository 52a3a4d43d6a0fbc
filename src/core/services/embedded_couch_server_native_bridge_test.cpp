#include <httplib.h>

#include <algorithm>
#include <numeric>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/services/embedded_couch_server_native.h"
#include "database_service_fixture.h"
#include "platform/clock.h"
#include "platform/json.h"

namespace tavrin {
namespace {

using testing::DatabaseServiceTest;

// Collection writes over real HTTP into the fixture's real database file.
class CouchBridgeTest : public DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
    }
    void TearDown() override {
        server.reset();
        DatabaseServiceTest::TearDown();
    }
    httplib::Result request(const std::string& method, const std::string& path, const std::string& body = "") {
        httplib::Client client("127.0.0.1", server->port());
        client.set_read_timeout(30, 0);
        const auto [user, password] = server->localCredential();
        client.set_basic_auth(user.c_str(), password.c_str());
        if (method == "GET") return client.Get(path.c_str());
        if (method == "POST") return client.Post(path.c_str(), body, "application/json");
        return client.Put(path.c_str(), body, "application/json");
    }
    Json read(const std::string& doc) { return Json::parse(request("GET", "/tavrin_erp/col:" + doc)->body); }
    std::pair<int, Json> put(const std::string& doc, const Json& body) {
        auto res = request("PUT", "/tavrin_erp/col:" + doc, body.dump());
        if (!res) return {0, Json()};
        return {res->status, Json::parse(res->body)};
    }
    static Json vente(const std::string& id, const std::string& reference, int minute) {
        return ventes::Vente{.id = id,
                             .reference = reference,
                             .date = DateTime::utc(2025, 3, 4, 9, minute),
                             .createdAt = DateTime::utc(2025, 3, 4, 9, minute),
                             .updatedAt = DateTime::utc(2025, 3, 4, 9, minute)}
            .toJson();
    }
    std::vector<std::string> storedReferences() {
        std::vector<std::string> out;
        for (const auto& v : service->getVentes()) out.push_back(v.reference);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<EmbeddedCouchServer> server;
};

TEST_F(CouchBridgeTest, ChecksTheRevisionInsideTheWrite) {
    const Json first = read("ventes.json");
    auto [status, answer] = put("ventes.json", Json{{"_rev", first.at("_rev")}, {"ventes", {vente("v-1", "T-1", 0)}}});
    ASSERT_EQ(status, 200) << answer.dump();
    EXPECT_EQ(answer.at("rev"), read("ventes.json").at("_rev")) << "the answer names the revision after the write";

    // A client that read before that write is refused, and nothing moves.
    const std::int64_t seq = server->lastSeq();
    const auto events = service->getPendingSyncEvents().size();
    auto [stale, refusal] = put("ventes.json", Json{{"_rev", first.at("_rev")}, {"ventes", Json::array()}});
    EXPECT_EQ(stale, 409);
    EXPECT_EQ(refusal.dump(), R"({"error":"conflict","reason":"Document update conflict."})");
    EXPECT_EQ(put("ventes.json", Json{{"_rev", 1}, {"ventes", Json::array()}}).first, 409) << "a _rev that is no text";
    EXPECT_EQ(storedReferences(), std::vector<std::string>{"T-1"});
    EXPECT_EQ(server->lastSeq(), seq);
    EXPECT_EQ(service->getPendingSyncEvents().size(), events);

    // With the current revision the body is the collection: what it lacks goes.
    const Json now = read("ventes.json");
    auto [ok, _] = put("ventes.json", Json{{"_rev", now.at("_rev")}, {"ventes", {vente("v-2", "T-2", 1)}}});
    EXPECT_EQ(ok, 200);
    EXPECT_EQ(storedReferences(), std::vector<std::string>{"T-2"});

    // Without a revision nothing says the writer saw what it left out: nothing is deleted.
    EXPECT_EQ(put("ventes.json", Json{{"ventes", {vente("v-3", "T-3", 2)}}}).first, 200);
    EXPECT_EQ(storedReferences(), (std::vector<std::string>{"T-2", "T-3"}));
}

// Every document with a write path takes a body with the current revision
// and answers with the revision the next read shows.
TEST_F(CouchBridgeTest, EveryWritableDocumentRoundTrips) {
    for (const char* doc : {"ventes.json", "commandes.json", "sessions_caisse.json", "articles.json", "users.json",
                            "stock_emplacements.json", "familles.json", "categories.json", "contacts.json",
                            "fournisseurs.json", "entrepots.json", "emplacements.json", "variantes.json",
                            "journaux.json", "ecritures.json", "permission_groups.json", "factures.json", "avoirs.json", "reglements.json", "echeances.json", "conditions_paiement.json", "taxes.json", "devis_facturation.json", "campagnes.json", "tickets.json", "leads.json", "activites.json", "prospects.json", "tiers_payants.json"}) {
        SCOPED_TRACE(doc);
        const Json before = read(doc);
        const std::string key = std::string(doc).substr(0, std::string(doc).size() - 5);
        auto [status, answer] = put(doc, Json{{"_rev", before.at("_rev")}, {key, before.at(key)}});
        ASSERT_EQ(status, 200) << answer.dump();
        EXPECT_EQ(read(doc).at(key), before.at(key)) << "the read form writes back unchanged";
        EXPECT_EQ(answer.at("rev"), read(doc).at("_rev"));
    }
}

TEST_F(CouchBridgeTest, AppliesRecordByRecordAndSkipsWhatIsUnchanged) {
    ASSERT_EQ(put("commandes.json", Json{{"commandes", {ventes::Commande{.id = "c-1", .reference = "CMD-1",
                                                                          .updatedAt = DateTime::utc(2025, 3, 4, 10, 0)}
                                                            .toJson()}}})
                  .first,
              200);
    const Json body = read("commandes.json");
    const auto events = service->getPendingSyncEvents().size();
    const auto rev = body.at("_rev");
    // The same body again writes nothing: no event, same revision.
    EXPECT_EQ(put("commandes.json", Json{{"commandes", body.at("commandes")}}).first, 200);
    EXPECT_EQ(service->getPendingSyncEvents().size(), events);
    EXPECT_EQ(read("commandes.json").at("_rev"), rev);

    // An older copy without a revision keeps the newer stored record...
    Json older = body.at("commandes")[0];
    older["reference"] = "CMD-ANCIENNE";
    older["updatedAt"] = DateTime::utc(2025, 3, 4, 9, 0).toIso8601String();
    EXPECT_EQ(put("commandes.json", Json{{"commandes", {older}}}).first, 200);
    EXPECT_EQ(service->getCommandeById("c-1")->reference, "CMD-1");
    // ...and an upsert without a revision deletes nothing.
    EXPECT_EQ(put("commandes.json", Json{{"commandes", Json::array()}}).first, 200);
    EXPECT_TRUE(service->getCommandeById("c-1").has_value());
    // With the current revision the same older copy applies (its writer's clock may be behind).
    EXPECT_EQ(put("commandes.json", Json{{"_rev", rev}, {"commandes", {older}}}).first, 200);
    EXPECT_EQ(service->getCommandeById("c-1")->reference, "CMD-ANCIENNE");
}

TEST_F(CouchBridgeTest, AFailedWriteChangesNothing) {
    ASSERT_EQ(put("ventes.json", Json{{"ventes", {vente("v-1", "T-1", 0)}}}).first, 200);
    const Json before = read("ventes.json");
    const std::int64_t seq = server->lastSeq();
    struct Case {
        const char* what;
        Json body;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"no key", Json{{"autre", Json::array()}}, "Exception: Clé manquante: ventes"},
        {"null under the key", Json{{"ventes", nullptr}}, "Exception: Clé manquante: ventes"},
        {"not a list", Json{{"ventes", Json::object()}}, ""},
        {"third record not an object", Json{{"ventes", {vente("v-2", "T-2", 1), vente("v-3", "T-3", 2), 7}}}, ""},
    };
    for (const auto& c : cases) {
        auto [status, answer] = put("ventes.json", c.body);
        EXPECT_EQ(status, 500) << c.what;
        EXPECT_EQ(answer.at("error"), "save_failed") << c.what;
        if (!c.reason.empty()) {
            EXPECT_EQ(answer.at("reason"), c.reason) << c.what;
        }
    }
    EXPECT_EQ(storedReferences(), std::vector<std::string>{"T-1"});
    EXPECT_EQ(read("ventes.json").at("_rev"), before.at("_rev"));
    EXPECT_EQ(server->lastSeq(), seq) << "a failed write announces nothing";
}

TEST_F(CouchBridgeTest, ServesSettingsAsOneObject) {
    for (const char* doc : {"parametres_generaux.json", "parametres_modules.json"}) {
        SCOPED_TRACE(doc);
        const Json before = read(doc);
        ASSERT_TRUE(before.at("parametres").is_object()) << "defaults when nothing is stored";
        EXPECT_FALSE(before.at("parametres").empty());
        auto [status, answer] = put(doc, Json{{"_rev", before.at("_rev")}, {"parametres", before.at("parametres")}});
        EXPECT_EQ(status, 200) << answer.dump();
        EXPECT_EQ(read(doc).at("parametres"), before.at("parametres"));
        for (const Json& bad : {Json{{"autre", 1}}, Json{{"parametres", nullptr}}, Json{{"parametres", Json::array()}}}) {
            auto [failed, refusal] = put(doc, bad);
            EXPECT_EQ(failed, 500) << bad.dump();
            EXPECT_EQ(refusal.at("reason"), "Exception: Clé manquante: parametres") << bad.dump();
        }
    }
}

// Eight tills sell at once: each draws its number from the server, reads
// the sales, appends its own and writes back with the revision it read,
// reading again when another till got there first.
TEST_F(CouchBridgeTest, EightTillsLoseNoSale) {
    constexpr int kTills = 8;
    constexpr int kSales = 25;
    std::vector<std::thread> tills;
    std::vector<std::vector<std::int64_t>> drawn(kTills);
    std::vector<int> failures(kTills, 0);
    for (int t = 0; t < kTills; ++t) {
        tills.emplace_back([&, t] {
            for (int i = 0; i < kSales; ++i) {
                auto number = request("POST", "/tavrin_erp/_sequence", R"({"counter":"facturation","key":"TICKET"})");
                if (!number || number->status != 200) {
                    ++failures[t];
                    continue;
                }
                const std::int64_t n = Json::parse(number->body).at("value");
                drawn[t].push_back(n);
                bool stored = false;
                for (int attempt = 0; attempt < 200 && !stored; ++attempt) {
                    Json doc = read("ventes.json");
                    doc.at("ventes").push_back(vente("v-" + std::to_string(n), "T-" + std::to_string(n), 0));
                    const auto [status, _] = put("ventes.json", Json{{"_rev", doc.at("_rev")}, {"ventes", doc.at("ventes")}});
                    stored = status == 200;
                    if (status != 200 && status != 409) break;
                }
                if (!stored) ++failures[t];
            }
        });
    }
    for (auto& t : tills) t.join();
    EXPECT_EQ(std::accumulate(failures.begin(), failures.end(), 0), 0);
    std::set<std::int64_t> numbers;
    for (const auto& d : drawn) numbers.insert(d.begin(), d.end());
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kTills * kSales));
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), kTills * kSales);
    const auto sales = service->getVentes();
    EXPECT_EQ(sales.size(), static_cast<std::size_t>(kTills * kSales));
    std::set<std::string> ids;
    for (const auto& v : sales) ids.insert(v.id);
    EXPECT_EQ(ids.size(), sales.size()) << "each sale stored once";
}

}  // namespace
}  // namespace tavrin
