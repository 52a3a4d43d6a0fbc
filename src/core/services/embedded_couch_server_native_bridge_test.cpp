/*
 * Starts the embedded server inside the test process, sends it HTTP requests as a client machine
 * would, and checks the outcome both in the answers and in the database service behind it. Reads
 * and writes go through the fixture's helpers, which sign in with the server's local credential
 * and turn bodies into JSON. To tell a write that took effect from one that did not, the tests
 * note the document's _rev, the server's lastSeq or the number of pending sync events beforehand
 * and compare afterwards. A body with the current _rev stands for the whole collection, one
 * without it only adds or changes records, and one with an outdated _rev is refused.
 */
#include <httplib.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/database/isar_models/notifications/notification_isar.h"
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
        // The base fixture has to be set up first, since the server is given pointers to its
        // service and preferences. Port 0 lets the system pick a free port, so runs side by side
        // do not collide; request asks the server which one it got.
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
    }
    void TearDown() override {
        // The server goes before the base fixture, because it still points at the service and
        // preferences that the base then tears down.
        server.reset();
        DatabaseServiceTest::TearDown();
    }
    httplib::Result request(const std::string& method, const std::string& path, const std::string& body = "") {
        // A new client per call keeps the helper free of shared connection state, so the threads
        // of the concurrent test can call it at the same time.
        httplib::Client client("127.0.0.1", server->port());
        client.set_read_timeout(30, 0);
        const auto [user, password] = server->localCredential();
        client.set_basic_auth(user.c_str(), password.c_str());
        // Whatever is neither GET nor POST goes out as PUT, so callers must pass one of these
        // three. The body is ignored for GET.
        if (method == "GET") return client.Get(path.c_str());
        if (method == "POST") return client.Post(path.c_str(), body, "application/json");
        return client.Put(path.c_str(), body, "application/json");
    }
    // The status is not looked at, so this suits documents the server is expected to serve. Where
    // a refusal is expected, as with the misspelt names further down, the test calls request
    // itself.
    Json read(const std::string& doc) { return Json::parse(request("GET", "/tavrin_erp/col:" + doc)->body); }
    std::pair<int, Json> put(const std::string& doc, const Json& body) {
        auto res = request("PUT", "/tavrin_erp/col:" + doc, body.dump());
        // A request that got no answer comes back as status 0, which matches none of the expected
        // codes, so the test fails on its comparison instead of reading an absent response.
        if (!res) return {0, Json()};
        return {res->status, Json::parse(res->body)};
    }
    // A notice of the bell, the list machines still write whole.
    static Json notice(const std::string& id, const std::string& title) {
        // The creation time is fixed so that two calls with the same id and title give equal JSON.
        // Otherwise a notice sent again would count as changed.
        return notifications::AppNotification{.id = id, .title = title, .createdAt = DateTime::utc(2025, 3, 4, 9, 0)}
            .toJson();
    }
    // Reads the service directly, not over HTTP, so it shows what is stored even if the served
    // document were wrong. Sorting frees the comparisons from the order the service returns.
    std::vector<std::string> storedTitles() {
        std::vector<std::string> out;
        for (const auto& n : service->getNotifications()) out.push_back(n.title);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::unique_ptr<EmbeddedCouchServer> server;
};

TEST_F(CouchBridgeTest, ChecksTheRevisionInsideTheWrite) {
    const Json first = read("notifications.json");
    auto [status, answer] =
        put("notifications.json", Json{{"_rev", first.at("_rev")}, {"notifications", {notice("n-1", "T-1")}}});
    ASSERT_EQ(status, 200) << answer.dump();
    EXPECT_EQ(answer.at("rev"), read("notifications.json").at("_rev")) << "the answer names the revision after the write";

    // A client that read before that write is refused, and nothing moves.
    const std::int64_t seq = server->lastSeq();
    const auto events = service->getPendingSyncEvents().size();
    // The stale body is an empty list on purpose: had it been let through, T-1 would have been
    // deleted and the check on the stored titles would show it.
    auto [stale, refusal] = put("notifications.json", Json{{"_rev", first.at("_rev")}, {"notifications", Json::array()}});
    EXPECT_EQ(stale, 409);
    EXPECT_EQ(refusal.dump(), R"({"error":"conflict","reason":"Document update conflict."})");
    // A _rev of the wrong type counts as a mismatch, not as an absent one. Taken as absent, this
    // body would be accepted with 200.
    EXPECT_EQ(put("notifications.json", Json{{"_rev", 1}, {"notifications", Json::array()}}).first, 409)
        << "a _rev that is no text";
    EXPECT_EQ(storedTitles(), std::vector<std::string>{"T-1"});
    EXPECT_EQ(server->lastSeq(), seq);
    EXPECT_EQ(service->getPendingSyncEvents().size(), events);

    // With the current revision the body is the collection: what it lacks goes.
    const Json now = read("notifications.json");
    // The body names only n-2, so n-1 is removed and n-2 added in one write, and the stored titles
    // go from T-1 to T-2.
    auto [ok, _] = put("notifications.json", Json{{"_rev", now.at("_rev")}, {"notifications", {notice("n-2", "T-2")}}});
    EXPECT_EQ(ok, 200);
    EXPECT_EQ(storedTitles(), std::vector<std::string>{"T-2"});

    // Without a revision nothing says the writer saw what it left out: nothing is deleted.
    EXPECT_EQ(put("notifications.json", Json{{"notifications", {notice("n-3", "T-3")}}}).first, 200);
    // T-2 was not in the last body yet stays, which is the difference from the write just before,
    // where the revision was given.
    EXPECT_EQ(storedTitles(), (std::vector<std::string>{"T-2", "T-3"}));
}

// A write without a revision reads only the notices it names: an unchanged
// one is not written again, a changed one is, a new one is added, and the
// stored ones it does not name stay as they are.
TEST_F(CouchBridgeTest, AWriteWithoutRevisionTouchesOnlyTheNoticesItNames) {
    ASSERT_EQ(put("notifications.json",
                  Json{{"notifications", {notice("n-1", "T-1"), notice("n-2", "T-2"), notice("n-3", "T-3")}}})
                  .first,
              200);
    Json unchanged;
    const Json stored = read("notifications.json");
    // The unchanged notice is taken from the server's own answer rather than built again, so it
    // carries exactly the fields the stored form has and nothing in it can pass for a change.
    for (const auto& n : stored.at("notifications"))
        if (n.at("id") == "n-1") unchanged = n;  // as stored
    const auto events = service->getPendingSyncEvents().size();
    // The body holds one notice of each kind: n-1 as stored, n-2 with another title and n-4 new.
    // The stored n-3 is left out.
    auto [status, answer] =
        put("notifications.json", Json{{"notifications", {unchanged, notice("n-2", "T-2-bis"), notice("n-4", "T-4")}}});
    ASSERT_EQ(status, 200) << answer.dump();
    EXPECT_EQ(storedTitles(), (std::vector<std::string>{"T-1", "T-2-bis", "T-3", "T-4"}));
    // Of the three notices sent only two may leave an event; a third would mean that n-1 was
    // written again although nothing in it changed.
    EXPECT_EQ(service->getPendingSyncEvents().size(), events + 2) << "the changed notice and the new one";
    EXPECT_EQ(answer.at("rev"), read("notifications.json").at("_rev"));
}

// Only the listed documents take a machine's whole write, and each answers
// with the revision the next read shows. Every other document is refused
// whatever its body, and stays as stored, unannounced; reads still serve it.
TEST_F(CouchBridgeTest, OnlyTheListedDocumentsTakeAMachinesWholeWrite) {
    // One stored sale gives the refused writes something to lose: the emptied ventes list sent in
    // the loop would remove it, and the count after the loop shows it is still there.
    service->addVente(ventes::Vente{.id = "v-1", .reference = "T-1", .date = DateTime::utc(2025, 3, 4, 9, 0)});
    const std::set<std::string> written = {"notifications.json", "messages.json", "audit_logs.json"};
    // Document name and the key its content sits under. The key cannot be derived from the name:
    // groupes_clients.json uses groupes, and chat_msgs_conv-1.json uses messages.
    const std::vector<std::pair<std::string, std::string>> documents = {
        {"ventes.json", "ventes"}, {"commandes.json", "commandes"}, {"sessions_caisse.json", "sessions_caisse"},
        {"articles.json", "articles"}, {"users.json", "users"}, {"stock_emplacements.json", "stock_emplacements"},
        {"familles.json", "familles"}, {"categories.json", "categories"}, {"contacts.json", "contacts"},
        {"fournisseurs.json", "fournisseurs"}, {"entrepots.json", "entrepots"}, {"emplacements.json", "emplacements"},
        {"variantes.json", "variantes"}, {"journaux.json", "journaux"}, {"ecritures.json", "ecritures"},
        {"permission_groups.json", "permission_groups"}, {"factures.json", "factures"}, {"avoirs.json", "avoirs"},
        {"reglements.json", "reglements"}, {"echeances.json", "echeances"},
        {"conditions_paiement.json", "conditions_paiement"}, {"taxes.json", "taxes"},
        {"devis_facturation.json", "devis_facturation"}, {"campagnes.json", "campagnes"}, {"tickets.json", "tickets"},
        {"leads.json", "leads"}, {"activites.json", "activites"}, {"prospects.json", "prospects"},
        {"tiers_payants.json", "tiers_payants"}, {"clients.json", "clients"}, {"notifications.json", "notifications"},
        {"groupes_clients.json", "groupes"}, {"champs_personnalises.json", "champs"}, {"tables_salle.json", "tables"},
        {"article_entrepots.json", "article_entrepots"}, {"groupes_prix.json", "groupes_prix"},
        {"article_groupes_prix.json", "article_groupes_prix"}, {"promotions.json", "promotions"},
        {"comptes.json", "comptes"}, {"exercices.json", "exercices"}, {"bons_stock.json", "bons_stock"},
        {"operations_tresorerie.json", "operations_tresorerie"}, {"pointages.json", "pointages"},
        {"chat_conversations.json", "conversations"}, {"devis.json", "devis"},
        {"mouvements_stock.json", "mouvements_stock"}, {"expressions_besoin.json", "expressions_besoin"},
        {"messages.json", "messages"}, {"comptes_tresorerie.json", "comptes_tresorerie"},
        {"categories_fournisseur.json", "categories_fournisseur"}, {"article_variantes.json", "article_variantes"},
        {"personnels.json", "personnels"}, {"postes.json", "postes"}, {"departments.json", "departments"},
        {"conges.json", "conges"}, {"fiches_paie.json", "fiches_paie"}, {"competences.json", "competences"},
        {"personnel_competences.json", "personnel_competences"}, {"chat_msgs_conv-1.json", "messages"},
        {"formules.json", "formules"}, {"formule_familles.json", "formule_familles"},
        {"formule_categories.json", "formule_categories"}, {"regles_couverture.json", "regles_couverture"},
        {"tpe_transactions.json", "tpe_transactions"}, {"mouvements_compte_client.json", "mouvements_compte_client"},
        {"audit_logs.json", "audit_logs"}, {"parametres_generaux.json", "parametres"},
        {"parametres_modules.json", "parametres"},
    };
    for (const auto& [doc, key] : documents) {
        SCOPED_TRACE(doc);
        const Json before = read(doc);
        ASSERT_TRUE(before.contains(key)) << before.dump();
        const std::int64_t seq = server->lastSeq();
        // The document is sent back exactly as read, with its current revision. Neither a conflict
        // nor a bad body can then explain a refusal, so a 403 must come from the document itself.
        auto [status, answer] = put(doc, Json{{"_rev", before.at("_rev")}, {key, before.at(key)}});
        if (!written.contains(doc)) {
            EXPECT_EQ(status, 403) << answer.dump();
            EXPECT_EQ(answer.at("error"), "forbidden");
            // Cuts the five characters of .json, as the server's message names the collection
            // without them: ventes.json has eleven characters and gives ventes.
            const std::string collection = doc.substr(0, doc.size() - 5);
            EXPECT_EQ(answer.at("reason"), "Cette modification passe par le serveur : " + collection +
                                               " ne s'écrit pas depuis un poste client.");
            // An emptied list at the current revision would have deleted every row.
            EXPECT_EQ(put(doc, Json{{"_rev", before.at("_rev")}, {key, Json::array()}}).first, 403);
            // The whole answer is compared, _rev included, so a refused write that merely moved
            // the revision would fail here too.
            EXPECT_EQ(read(doc), before);
            EXPECT_EQ(server->lastSeq(), seq) << "nothing announced";
            continue;
        }
        ASSERT_EQ(status, 200) << answer.dump();
        EXPECT_EQ(read(doc).at(key), before.at(key)) << "the read form writes back unchanged";
        EXPECT_EQ(answer.at("rev"), read(doc).at("_rev"));
        // For a document that takes writes, a body lacking its key is an error, not an empty list,
        // and the message names the key that was expected.
        auto [missing, refusal] = put(doc, Json{{"autre", Json::array()}});
        EXPECT_EQ(missing, 500);
        EXPECT_EQ(refusal.at("reason"), "Exception: Clé manquante: " + key);
    }
    EXPECT_EQ(service->getVentes().size(), 1u);
    // Names are compared exactly.
    for (const char* doc : {"Formules.json", "formules", "chat_msgs", "audit_logs.JSON"}) {
        auto res = request("GET", std::string("/tavrin_erp/col:") + doc);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404) << doc;
        EXPECT_EQ(request("PUT", std::string("/tavrin_erp/col:") + doc, R"({"audit_logs":[]})")->status, 403) << doc;
    }
}

TEST_F(CouchBridgeTest, AppliesRecordByRecordAndSkipsWhatIsUnchanged) {
    // Only the content varies; the fixed identifier makes each call a new version of the same
    // message, not another message.
    const auto message = [](const std::string& contenu) {
        return clients::Message{.id = "m-1", .clientId = "cli-1", .contenu = contenu,
                                .dateEnvoi = DateTime::utc(2025, 3, 4, 10, 0)}
            .toJson();
    };
    ASSERT_EQ(put("messages.json", Json{{"messages", {message("Bonjour")}}}).first, 200);
    const Json body = read("messages.json");
    const auto events = service->getPendingSyncEvents().size();
    const auto rev = body.at("_rev");
    // The same body again writes nothing: no event, same revision.
    EXPECT_EQ(put("messages.json", Json{{"messages", body.at("messages")}}).first, 200);
    EXPECT_EQ(service->getPendingSyncEvents().size(), events);
    EXPECT_EQ(read("messages.json").at("_rev"), rev);
    // An upsert without a revision deletes nothing; a changed record is written.
    EXPECT_EQ(put("messages.json", Json{{"messages", Json::array()}}).first, 200);
    ASSERT_EQ(service->getMessages().size(), 1u);
    EXPECT_EQ(put("messages.json", Json{{"messages", {message("Bonsoir")}}}).first, 200);
    // Still one message: the second version replaced the first under the identifier m-1 instead of
    // being added beside it.
    ASSERT_EQ(service->getMessages().size(), 1u);
    EXPECT_EQ(service->getMessages()[0].contenu, "Bonsoir");
}

TEST_F(CouchBridgeTest, AFailedWriteChangesNothing) {
    ASSERT_EQ(put("notifications.json", Json{{"notifications", {notice("n-1", "T-1")}}}).first, 200);
    const Json before = read("notifications.json");
    const std::int64_t seq = server->lastSeq();
    // An empty reason means that the wording of the error is not checked for that case, only the
    // status and the error code.
    struct Case {
        const char* what;
        Json body;
        std::string reason;
    };
    // The bodies carry no _rev, so none of them can fail as a conflict. In the last two the faulty
    // record stands third, behind two good ones: if records were stored one by one without a
    // rollback, T-2 and T-3 would turn up in the check after the loop.
    const std::vector<Case> cases = {
        {"no key", Json{{"autre", Json::array()}}, "Exception: Clé manquante: notifications"},
        {"null under the key", Json{{"notifications", nullptr}}, "Exception: Clé manquante: notifications"},
        {"not a list", Json{{"notifications", Json::object()}}, ""},
        {"third record not an object", Json{{"notifications", {notice("n-2", "T-2"), notice("n-3", "T-3"), 7}}}, ""},
        {"third record without identifier",
         Json{{"notifications", {notice("n-2", "T-2"), notice("n-3", "T-3"), notice("", "T-4")}}},
         "Exception: Enregistrement sans identifiant"},
    };
    for (const auto& c : cases) {
        auto [status, answer] = put("notifications.json", c.body);
        EXPECT_EQ(status, 500) << c.what;
        EXPECT_EQ(answer.at("error"), "save_failed") << c.what;
        if (!c.reason.empty()) {
            EXPECT_EQ(answer.at("reason"), c.reason) << c.what;
        }
    }
    EXPECT_EQ(storedTitles(), std::vector<std::string>{"T-1"});
    EXPECT_EQ(read("notifications.json").at("_rev"), before.at("_rev"));
    EXPECT_EQ(server->lastSeq(), seq) << "a failed write announces nothing";
}

// The file itself refuses the third record, after two were written: the
// whole body rolls back, and nothing is announced or queued for the cloud.
TEST_F(CouchBridgeTest, AThirdRecordTheFileRefusesChangesNothing) {
    ASSERT_EQ(put("notifications.json", Json{{"notifications", {notice("n-1", "T-1")}}}).first, 200);
    // The trigger makes the database refuse one particular title, so the failure comes in the
    // middle of the writes and not while the body is being decoded. RAISE(ABORT) undoes only the
    // statement that hit it; the records written before it stay in the open transaction until that
    // is rolled back, and this is what the test is after.
    db().withWriteConnection([](SqliteConnection& c) {
        c.execute("CREATE TRIGGER refuse_t3 BEFORE INSERT ON " + NotificationIsar::schema().sql().table +
                  " WHEN NEW.title = 'T-3' BEGIN SELECT RAISE(ABORT, 'refus'); END");
    });
    const Json before = read("notifications.json");
    const std::int64_t seq = server->lastSeq();
    const auto events = service->getPendingSyncEvents().size();
    // The three records are a change, an addition and the refused one, in that order, so both
    // kinds of write have something to undo.
    auto [status, answer] = put("notifications.json",
                                Json{{"_rev", before.at("_rev")},
                                     {"notifications", {notice("n-1", "T-1-bis"), notice("n-2", "T-2"), notice("n-3", "T-3")}}});
    EXPECT_EQ(status, 500);
    EXPECT_EQ(answer.at("error"), "save_failed");
    // T-1 and not T-1-bis: the change to the existing notice was undone as well as the addition of
    // n-2.
    EXPECT_EQ(storedTitles(), std::vector<std::string>{"T-1"});
    EXPECT_EQ(read("notifications.json").at("_rev"), before.at("_rev"));
    EXPECT_EQ(service->getPendingSyncEvents().size(), events);
    EXPECT_EQ(server->lastSeq(), seq);
}

TEST_F(CouchBridgeTest, ServesSettingsAsOneObject) {
    for (const char* doc : {"parametres_generaux.json", "parametres_modules.json"}) {
        SCOPED_TRACE(doc);
        // No settings have been stored at this point, so what is read here are the defaults. Both
        // documents use the key parametres, and it holds an object where the other documents hold
        // a list.
        const Json before = read(doc);
        ASSERT_TRUE(before.at("parametres").is_object()) << "defaults when nothing is stored";
        EXPECT_FALSE(before.at("parametres").empty());
    }
}

// Eight machines notify at once: each draws its number from the server,
// reads the list, appends its own and writes back with the revision it
// read, reading again when another machine got there first.
TEST_F(CouchBridgeTest, EightMachinesLoseNoNotification) {
    constexpr int kMachines = 8;
    constexpr int kNotices = 25;
    std::vector<std::thread> machines;
    // Each thread writes only to its own slot of drawn and failures. Both vectors have their full
    // size before the first thread starts, so no slot moves and no lock is needed.
    std::vector<std::vector<std::int64_t>> drawn(kMachines);
    std::vector<int> failures(kMachines, 0);
    for (int t = 0; t < kMachines; ++t) {
        // The index is captured by value because the loop goes on changing it while the threads
        // run. The rest is captured by reference and outlives them, as they are joined before the
        // function goes on.
        machines.emplace_back([&, t] {
            for (int i = 0; i < kNotices; ++i) {
                auto number = request("POST", "/tavrin_erp/_sequence", R"({"counter":"facturation","key":"NOTIF"})");
                if (!number || number->status != 200) {
                    // Failures are counted here and checked once after the join, so a thread that
                    // fails carries on with its next notice.
                    ++failures[t];
                    continue;
                }
                const std::int64_t n = Json::parse(number->body).at("value");
                drawn[t].push_back(n);
                bool stored = false;
                // A conflict means that another machine stored its notice between this read and
                // this write. The seven others store 7 x 25 = 175 notices in total, so if nothing
                // else moves the revision, 200 attempts are enough even for a machine that loses
                // every race.
                for (int attempt = 0; attempt < 200 && !stored; ++attempt) {
                    Json doc = read("notifications.json");
                    doc.at("notifications").push_back(notice("n-" + std::to_string(n), "T-" + std::to_string(n)));
                    const auto [status, _] = put("notifications.json",
                                                 Json{{"_rev", doc.at("_rev")}, {"notifications", doc.at("notifications")}});
                    stored = status == 200;
                    // Only a conflict is worth another read. Any other status ends the attempts,
                    // and the notice is counted as a failure below.
                    if (status != 200 && status != 409) break;
                }
                if (!stored) ++failures[t];
            }
        });
    }
    for (auto& t : machines) t.join();
    EXPECT_EQ(std::accumulate(failures.begin(), failures.end(), 0), 0);
    std::set<std::int64_t> numbers;
    for (const auto& d : drawn) numbers.insert(d.begin(), d.end());
    // The set drops duplicates, so 200 distinct numbers mean that no two machines drew the same
    // one. With the lowest at 1 and the highest at 200, as checked next, there is no gap either.
    EXPECT_EQ(numbers.size(), static_cast<std::size_t>(kMachines * kNotices));
    EXPECT_EQ(*numbers.begin(), 1);
    EXPECT_EQ(*numbers.rbegin(), kMachines * kNotices);
    const auto notices = service->getNotifications();
    EXPECT_EQ(notices.size(), static_cast<std::size_t>(kMachines * kNotices));
    std::set<std::string> ids;
    for (const auto& n : notices) ids.insert(n.id);
    // The count above shows that no notice was lost; comparing it with the distinct identifiers
    // shows that none stands in for another.
    EXPECT_EQ(ids.size(), notices.size()) << "each notice stored once";
}

// The events recorded since a mark, as "operation documentId".
std::vector<std::string> eventsSince(IsarDatabaseService& s, std::size_t mark) {
    std::vector<std::string> out;
    const auto all = s.getPendingSyncEvents();
    // The mark is the number of events pending earlier, used as an index. With a mark of 3 the
    // result begins at the fourth event, which relies on new events being listed after the old
    // ones and on none being taken out in between.
    for (std::size_t i = mark; i < all.size(); ++i) out.push_back(all[i].operation + " " + all[i].documentId);
    return out;
}

std::vector<std::string> idsIn(const Json& list) {
    std::vector<std::string> out;
    // An identifier may be text or a number. Text is taken as it is, because dump would add
    // quotation marks; a number such as 7 becomes the text 7, so both kinds compare alike.
    for (const auto& r : list) out.push_back(r.at("id").is_string() ? r.at("id").get<std::string>() : r.at("id").dump());
    std::sort(out.begin(), out.end());
    return out;
}

// The lists clients rewrite whole: the body is the end state. A kept record is written only when it changed and
// is never reported deleted; the same body twice writes once; only the
// record the body drops is deleted.
TEST_F(CouchBridgeTest, AWholeListWriteAppliesItsEndState) {
    const DateTime at = DateTime::utc(2025, 3, 4, 9, 0);
    // The make function builds a record from an identifier and a version, and the version alters
    // only its title or content. The same steps can thus run over each document without knowing
    // its type.
    struct Case {
        std::string doc, key;
        std::function<Json(const std::string& id, int version)> make;
    };
    const std::vector<Case> cases = {
        {"notifications.json", "notifications",
         [&](const std::string& id, int v) {
             return notifications::AppNotification{.id = id, .title = "N" + std::to_string(v), .createdAt = at}.toJson();
         }},
        {"messages.json", "messages",
         [&](const std::string& id, int v) {
             return clients::Message{.id = id, .clientId = "cli-1", .contenu = "M" + std::to_string(v), .dateEnvoi = at}
                 .toJson();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        // The revision is read at the moment of the call, so a list wrapped this way is written
        // against the current state and counts as the complete collection.
        const auto withRev = [&](Json list) { return Json{{"_rev", read(c.doc).at("_rev")}, {c.key, std::move(list)}}; };
        ASSERT_EQ(put(c.doc, withRev({c.make("1", 1), c.make("2", 1)})).first, 200);
        const Json stored = read(c.doc).at(c.key);
        ASSERT_EQ(stored.size(), 2u);

        // The same body again: nothing written, no event, the same revision.
        std::size_t mark = service->getPendingSyncEvents().size();
        const Json rev = read(c.doc).at("_rev");
        // Sent twice without a revision: the first shows that the served form is recognised as
        // unchanged, the second that the first left nothing behind to make it differ.
        EXPECT_EQ(put(c.doc, Json{{c.key, stored}}).first, 200);
        EXPECT_EQ(put(c.doc, Json{{c.key, stored}}).first, 200);
        EXPECT_EQ(eventsSince(*service, mark), std::vector<std::string>{});
        EXPECT_EQ(read(c.doc).at("_rev"), rev);

        // One record changed: no deletion reported for either.
        mark = service->getPendingSyncEvents().size();
        Json changed = stored;
        for (auto& r : changed)
            if (r.at("id") == c.make("2", 2).at("id")) r = c.make("2", 2);
        ASSERT_EQ(put(c.doc, withRev(changed)).first, 200);
        // Replacing a record by deleting and inserting it would leave the same list behind, but
        // machines that follow the events would see a deletion. Hence the look at the events and
        // not just at the result.
        for (const auto& e : eventsSince(*service, mark)) EXPECT_FALSE(e.starts_with("delete")) << e;
        EXPECT_EQ(read(c.doc).at(c.key).size(), 2u);

        // One record dropped: that one alone goes.
        mark = service->getPendingSyncEvents().size();
        Json kept = Json::array();
        const Json current = read(c.doc).at(c.key);
        // Keeps record 1 as the server returned it, so the missing record 2 is the only difference
        // from what is stored.
        for (const auto& r : current)
            if (r.at("id") == c.make("1", 1).at("id")) kept.push_back(r);
        ASSERT_EQ(put(c.doc, withRev(kept)).first, 200);
        EXPECT_EQ(idsIn(read(c.doc).at(c.key)), std::vector<std::string>{"1"});
        // Writing the kept record 1 again would add an event of its own and fail here.
        for (const auto& e : eventsSince(*service, mark)) EXPECT_TRUE(e == "delete 2") << e;
    }
}

// A stored row the read cannot decode is never served, so never deleted.
TEST_F(CouchBridgeTest, AnUndecodableRowSurvivesTheDeletionPass) {
    service->addNotification(notifications::AppNotification{.id = "good"});
    auto bad = NotificationIsar::fromDomain(notifications::AppNotification{.id = "bad"});
    // This text is not valid JSON. The row is put straight into the collection, past the service,
    // to get it stored in this state.
    bad.metadataJson = "{pas du json";
    db().writeTxn([&] { db().collection<NotificationIsar>().put(bad); });
    const Json doc = read("notifications.json");
    EXPECT_EQ(idsIn(doc.at("notifications")), std::vector<std::string>{"good"});
    // An empty list with the current revision asks for the removal of what was read. The good
    // notice goes, while the bad one was not among the records read.
    ASSERT_EQ(put("notifications.json", Json{{"_rev", doc.at("_rev")}, {"notifications", Json::array()}}).first, 200);
    EXPECT_TRUE(service->getNotifications().empty());
    // The row is looked up by its identifier in the collection itself, as the service's list would
    // leave it out whether or not it is still stored.
    EXPECT_TRUE(db().collection<NotificationIsar>()
                    .query()
                    .where(NotificationIsar::businessIdEqualTo("bad"))
                    .findFirst()
                    .has_value());
}

// Client machines hand in their journal entries: each new one is stored
// once, a stored one is left alone, nothing is deleted, nothing is served.
TEST_F(CouchBridgeTest, AuditEntriesAreAddedOnly) {
    // Only the identifier and the action vary, so a map from one to the other is enough to tell
    // which version of an entry was kept.
    const auto entry = [](const std::string& id, const std::string& action) {
        return AuditEntry{.id = id, .module = "ventes", .actionKey = action, .collection = "ventes", .recordId = "v-1",
                          .userId = "u-1", .userName = "Caisse 2", .timestamp = DateTime::utc(2025, 3, 4, 9, 0)}
            .toJson();
    };
    ASSERT_EQ(put("audit_logs.json", Json{{"audit_logs", {entry("a-1", "create"), entry("a-2", "update")}}}).first, 200);
    const Json doc = read("audit_logs.json");
    EXPECT_EQ(doc.at("audit_logs"), Json::array());
    // This body has the current revision, repeats a-1 with another action and leaves out a-2. In
    // an ordinary list a-1 would change and a-2 would go; here a-1 keeps create, a-2 stays and
    // only a-3 is added.
    ASSERT_EQ(put("audit_logs.json", Json{{"_rev", doc.at("_rev")}, {"audit_logs", {entry("a-1", "delete"), entry("a-3", "delete")}}}).first, 200);
    std::map<std::string, std::string> stored;
    // The limit of 10 is well above the three entries expected, so a surplus entry with another
    // identifier would show in the map.
    for (const auto& e : service->getAuditLogs(10)) stored[e.id] = e.actionKey;
    EXPECT_EQ(stored, (std::map<std::string, std::string>{{"a-1", "create"}, {"a-2", "update"}, {"a-3", "delete"}}));

    EXPECT_EQ(put("audit_logs.json", Json{{"audit_logs", {entry("", "x")}}}).first, 500) << "an entry without identifier";
}

}  // namespace
}  // namespace tavrin
