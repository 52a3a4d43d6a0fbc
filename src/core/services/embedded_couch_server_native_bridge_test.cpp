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

#include "core/database/isar_models/crm/lead_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/services/embedded_couch_server_native.h"
#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/tresorerie/models/operation_tresorerie.h"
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
        {"audit_logs.json", "audit_logs"},
    };
    for (const auto& [doc, key] : documents) {
        SCOPED_TRACE(doc);
        const Json before = read(doc);
        ASSERT_TRUE(before.contains(key)) << before.dump();
        auto [status, answer] = put(doc, Json{{"_rev", before.at("_rev")}, {key, before.at(key)}});
        ASSERT_EQ(status, 200) << answer.dump();
        EXPECT_EQ(read(doc).at(key), before.at(key)) << "the read form writes back unchanged";
        EXPECT_EQ(answer.at("rev"), read(doc).at("_rev"));
        auto [missing, refusal] = put(doc, Json{{"autre", Json::array()}});
        EXPECT_EQ(missing, 500);
        EXPECT_EQ(refusal.at("reason"), "Exception: Clé manquante: " + key);
    }
    // Names are compared exactly.
    for (const char* doc : {"Formules.json", "formules", "chat_msgs", "audit_logs.JSON"}) {
        auto res = request("GET", std::string("/tavrin_erp/col:") + doc);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, 404) << doc;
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
        {"third record without identifier", Json{{"ventes", {vente("v-2", "T-2", 1), vente("v-3", "T-3", 2), vente("", "T-4", 3)}}},
         "Exception: Enregistrement sans identifiant"},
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

// The file itself refuses the third record, after two were written: the
// whole body rolls back, and nothing is announced or queued for the cloud.
TEST_F(CouchBridgeTest, AThirdRecordTheFileRefusesChangesNothing) {
    ASSERT_EQ(put("ventes.json", Json{{"ventes", {vente("v-1", "T-1", 0)}}}).first, 200);
    db().withWriteConnection([](SqliteConnection& c) {
        c.execute("CREATE TRIGGER refuse_t3 BEFORE INSERT ON " + VenteIsar::schema().sql().table +
                  " WHEN NEW.reference = 'T-3' BEGIN SELECT RAISE(ABORT, 'refus'); END");
    });
    const Json before = read("ventes.json");
    const std::int64_t seq = server->lastSeq();
    const auto events = service->getPendingSyncEvents().size();
    auto [status, answer] = put("ventes.json", Json{{"_rev", before.at("_rev")},
                                                    {"ventes", {vente("v-1", "T-1-bis", 5), vente("v-2", "T-2", 1), vente("v-3", "T-3", 2)}}});
    EXPECT_EQ(status, 500);
    EXPECT_EQ(answer.at("error"), "save_failed");
    EXPECT_EQ(storedReferences(), std::vector<std::string>{"T-1"});
    EXPECT_EQ(read("ventes.json").at("_rev"), before.at("_rev"));
    EXPECT_EQ(service->getPendingSyncEvents().size(), events);
    EXPECT_EQ(server->lastSeq(), seq);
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

// The events recorded since a mark, as "operation documentId".
std::vector<std::string> eventsSince(IsarDatabaseService& s, std::size_t mark) {
    std::vector<std::string> out;
    const auto all = s.getPendingSyncEvents();
    for (std::size_t i = mark; i < all.size(); ++i) out.push_back(all[i].operation + " " + all[i].documentId);
    return out;
}

std::vector<std::string> idsIn(const Json& list) {
    std::vector<std::string> out;
    for (const auto& r : list) out.push_back(r.at("id").is_string() ? r.at("id").get<std::string>() : r.at("id").dump());
    std::sort(out.begin(), out.end());
    return out;
}

// The lists clients rewrite whole (and one with integer identifiers): the
// body is the end state. A kept record is written only when it changed and
// is never reported deleted; the same body twice writes once; only the
// record the body drops is deleted.
TEST_F(CouchBridgeTest, AWholeListWriteAppliesItsEndState) {
    const DateTime at = DateTime::utc(2025, 3, 4, 9, 0);
    struct Case {
        std::string doc, key;
        std::function<Json(const std::string& id, int version)> make;
    };
    const std::vector<Case> cases = {
        {"notifications.json", "notifications",
         [&](const std::string& id, int v) {
             return notifications::AppNotification{.id = id, .title = "N" + std::to_string(v), .createdAt = at}.toJson();
         }},
        {"groupes_clients.json", "groupes",
         [&](const std::string& id, int v) { return clients::Groupe{.id = id, .nom = "G" + std::to_string(v)}.toJson(); }},
        {"champs_personnalises.json", "champs",
         [&](const std::string& id, int v) {
             return clients::ChampPersonnalise{.id = id, .label = "C" + std::to_string(v), .createdAt = at, .updatedAt = at}
                 .toJson();
         }},
        {"tables_salle.json", "tables",
         [&](const std::string& id, int v) {
             return clients::TableSalle{.id = id, .nom = "T" + std::to_string(v), .updatedAt = at}.toJson();
         }},
        {"formules.json", "formules",
         [&](const std::string& id, int v) { return catalogue::Formule{.id = id, .nom = "F" + std::to_string(v)}.toJson(); }},
        {"postes.json", "postes",
         [&](const std::string& id, int v) {
             return personnel::Poste{.id = std::stoll(id), .titre = "P" + std::to_string(v)}.toJson();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doc);
        const auto withRev = [&](Json list) { return Json{{"_rev", read(c.doc).at("_rev")}, {c.key, std::move(list)}}; };
        ASSERT_EQ(put(c.doc, withRev({c.make("1", 1), c.make("2", 1)})).first, 200);
        const Json stored = read(c.doc).at(c.key);
        ASSERT_EQ(stored.size(), 2u);

        // The same body again: nothing written, no event, the same revision.
        std::size_t mark = service->getPendingSyncEvents().size();
        const Json rev = read(c.doc).at("_rev");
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
        for (const auto& e : eventsSince(*service, mark)) EXPECT_FALSE(e.starts_with("delete")) << e;
        EXPECT_EQ(read(c.doc).at(c.key).size(), 2u);

        // One record dropped: that one alone goes.
        mark = service->getPendingSyncEvents().size();
        Json kept = Json::array();
        const Json current = read(c.doc).at(c.key);
        for (const auto& r : current)
            if (r.at("id") == c.make("1", 1).at("id")) kept.push_back(r);
        ASSERT_EQ(put(c.doc, withRev(kept)).first, 200);
        EXPECT_EQ(idsIn(read(c.doc).at(c.key)), std::vector<std::string>{"1"});
        for (const auto& e : eventsSince(*service, mark)) EXPECT_TRUE(e == "delete 2") << e;
    }
}

// Chat writers send only the messages and conversations they touched:
// nothing they leave out is deleted, a message already stored stays.
TEST_F(CouchBridgeTest, PartialChatWritesDeleteNothing) {
    const auto message = [](const std::string& id, const std::string& text) {
        return conversation::InternalMessage{.id = id, .conversationId = "conv-1", .senderId = "u-1", .text = text,
                                             .sentAt = DateTime::utc(2025, 3, 4, 9, 0)}
            .toJson();
    };
    ASSERT_EQ(put("chat_msgs_conv-1.json", Json{{"messages", {message("m-1", "Bonjour"), message("m-2", "Ça va ?")}}}).first, 200);
    const Json before = read("chat_msgs_conv-1.json");
    ASSERT_EQ(before.at("messages").size(), 2u);
    auto [status, answer] =
        put("chat_msgs_conv-1.json", Json{{"_rev", before.at("_rev")}, {"messages", {message("m-3", "Oui"), message("m-1", "modifié")}}});
    ASSERT_EQ(status, 200) << answer.dump();
    const Json after = read("chat_msgs_conv-1.json").at("messages");
    EXPECT_EQ(idsIn(after), (std::vector<std::string>{"m-1", "m-2", "m-3"}));
    for (const auto& m : after) {
        if (m.at("id") == "m-1") {
            EXPECT_EQ(m.at("text"), "Bonjour") << "a stored message stays as stored";
        }
    }
    EXPECT_EQ(read("chat_msgs_autre.json").at("messages"), Json::array());

    const auto conv = [](const std::string& id) {
        return conversation::InternalConversation{.id = id, .participantIds = {"u-1", "u-2"},
                                                  .createdAt = DateTime::utc(2025, 3, 4, 9, 0),
                                                  .updatedAt = DateTime::utc(2025, 3, 4, 9, 0)}
            .toJson();
    };
    ASSERT_EQ(put("chat_conversations.json", Json{{"conversations", {conv("conv-1"), conv("conv-2")}}}).first, 200);
    const Json convs = read("chat_conversations.json");
    EXPECT_EQ(put("chat_conversations.json", Json{{"_rev", convs.at("_rev")}, {"conversations", {conv("conv-2")}}}).first, 200);
    EXPECT_EQ(idsIn(read("chat_conversations.json").at("conversations")), (std::vector<std::string>{"conv-1", "conv-2"}));
}

// A movement moves its client's balance once, however often it is sent.
TEST_F(CouchBridgeTest, AReSentMovementCountsOnce) {
    service->addClientModel(clients::Client{.id = "cli-1", .code = "CLI_0001", .nom = "Dupont"});
    const auto movement = [](const std::string& id, double amount) {
        auto m = clients::MouvementCompteClient::nouveau({.clientId = "cli-1", .montant = amount});
        m.id = id;
        return m.toJson();
    };
    const Json body{{"mouvements_compte_client", {movement("mv_1", 50), movement("mv_1", 50), movement("mv_2", 20)}}};
    ASSERT_EQ(put("mouvements_compte_client.json", body).first, 200);
    EXPECT_DOUBLE_EQ(service->getClientModelById("cli-1")->solde, 70);
    // Sent again, with its revision or without, or with a changed amount: counted once.
    EXPECT_EQ(put("mouvements_compte_client.json", body).first, 200);
    const Json doc = read("mouvements_compte_client.json");
    Json again = doc.at("mouvements_compte_client");
    for (auto& m : again) m["montant"] = 999.0;
    again.push_back(movement("mv_3", 5));
    EXPECT_EQ(put("mouvements_compte_client.json", Json{{"_rev", doc.at("_rev")}, {"mouvements_compte_client", again}}).first, 200);
    EXPECT_DOUBLE_EQ(service->getClientModelById("cli-1")->solde, 75);
    const auto stored = service->getMouvementsCompteClient("cli-1");
    ASSERT_EQ(stored.size(), 3u);
    std::map<std::string, double> after;
    for (const auto& m : stored) after[m.id] = m.soldeApres;
    EXPECT_EQ(after, (std::map<std::string, double>{{"mv_1", 50}, {"mv_2", 70}, {"mv_3", 75}}));
}

// A client's treasury writes never set a balance: the server sums the
// account's validated operations in the same transaction.
TEST_F(CouchBridgeTest, TreasuryBalancesAreTheServers) {
    service->addCompteTresorerie(tresorerie::CompteTresorerie{.id = "bq", .numero = "BQ-001", .nom = "Banque",
                                                              .soldeInitial = 1000, .soldeCourant = 1000});
    const auto op = [](const std::string& id, tresorerie::TypeOperation type, double montant,
                       tresorerie::StatutOperation statut) {
        return tresorerie::OperationTresorerie{.id = id, .numero = "OPT-" + id, .type = type, .compteId = "bq",
                                               .compteNom = "Banque", .dateOperation = DateTime::utc(2026, 3, 1),
                                               .montant = montant, .libelle = id, .statut = statut,
                                               .createdAt = DateTime::utc(2026, 3, 1), .updatedAt = DateTime::utc(2026, 3, 1)}
            .toJson();
    };
    using tresorerie::StatutOperation;
    using tresorerie::TypeOperation;
    const Json ops{{"operations_tresorerie",
                    {op("o1", TypeOperation::entree, 300, StatutOperation::validee),
                     op("o2", TypeOperation::sortie, 100.5, StatutOperation::validee),
                     op("o3", TypeOperation::entree, 50, StatutOperation::brouillon)}}};
    ASSERT_EQ(put("operations_tresorerie.json", ops).first, 200);
    EXPECT_DOUBLE_EQ(service->getCompteTresorerieById("bq")->soldeCourant, 1199.5);
    // An account sent with a stale balance keeps the server's.
    auto compte = service->getCompteTresorerieById("bq")->copyWith({.nom = std::string("Banque BIAO"), .soldeCourant = 5,
                                                                    .updatedAt = DateTime::now()});
    ASSERT_EQ(put("comptes_tresorerie.json", Json{{"comptes_tresorerie", {compte.toJson()}}}).first, 200);
    EXPECT_EQ(service->getCompteTresorerieById("bq")->nom, "Banque BIAO");
    EXPECT_DOUBLE_EQ(service->getCompteTresorerieById("bq")->soldeCourant, 1199.5);
}

// A stored row the read cannot decode is never served, so never deleted.
TEST_F(CouchBridgeTest, AnUndecodableRowSurvivesTheDeletionPass) {
    service->addLead(crm::Lead{.id = "good"});
    auto bad = LeadIsar::fromDomain(crm::Lead{.id = "bad"});
    bad.tagsJson = "{pas du json";
    db().writeTxn([&] { db().collection<LeadIsar>().put(bad); });
    const Json doc = read("leads.json");
    EXPECT_EQ(idsIn(doc.at("leads")), std::vector<std::string>{"good"});
    ASSERT_EQ(put("leads.json", Json{{"_rev", doc.at("_rev")}, {"leads", Json::array()}}).first, 200);
    EXPECT_TRUE(service->getLeads().empty());
    EXPECT_TRUE(db().collection<LeadIsar>().query().where(LeadIsar::businessIdEqualTo("bad")).findFirst().has_value());
}

// Client machines hand in their journal entries: each new one is stored
// once, a stored one is left alone, nothing is deleted, nothing is served.
TEST_F(CouchBridgeTest, AuditEntriesAreAddedOnly) {
    const auto entry = [](const std::string& id, const std::string& action) {
        return AuditEntry{.id = id, .module = "ventes", .actionKey = action, .collection = "ventes", .recordId = "v-1",
                          .userId = "u-1", .userName = "Caisse 2", .timestamp = DateTime::utc(2025, 3, 4, 9, 0)}
            .toJson();
    };
    ASSERT_EQ(put("audit_logs.json", Json{{"audit_logs", {entry("a-1", "create"), entry("a-2", "update")}}}).first, 200);
    const Json doc = read("audit_logs.json");
    EXPECT_EQ(doc.at("audit_logs"), Json::array());
    ASSERT_EQ(put("audit_logs.json", Json{{"_rev", doc.at("_rev")}, {"audit_logs", {entry("a-1", "delete"), entry("a-3", "delete")}}}).first, 200);
    std::map<std::string, std::string> stored;
    for (const auto& e : service->getAuditLogs(10)) stored[e.id] = e.actionKey;
    EXPECT_EQ(stored, (std::map<std::string, std::string>{{"a-1", "create"}, {"a-2", "update"}, {"a-3", "delete"}}));

    EXPECT_EQ(put("audit_logs.json", Json{{"audit_logs", {entry("", "x")}}}).first, 500) << "an entry without identifier";
}

}  // namespace
}  // namespace tavrin
