// The keyed operation route of the LAN server, with an operation of the
// test's own: each key applied once, its result kept; the route's refusals.
#include "core/services/lan_operations.h"
#include "core/services/lan_operation_declarations.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <string>
#include <memory>
#include <stdexcept>

#include "core/repository/dadud_service.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/lan_http.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/embedded_couch_server_native.h"
#include "database_service_fixture.h"
#include "features/personnel/models/conge.h"
#include "features/ventes/models/session_caisse.h"
#include "features/ventes/models/vente.h"
#include "lan_account_requests.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin::testing {
namespace {

class LanOperationRouteTest : public DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        // Counts its runs, writes a value in the operation's transaction, and
        // refuses or fails on demand after its write.
        LanOperationRegistry::instance().add(
            "test.compter", LanOperationRight::anySignedInAccount(), [this](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
                const int n = ++runs;
                db.setSystemValue("test_compteur", std::to_string(n));
                if (args.value("refuser", false)) throw LanOperationRefused("Refusé par la règle");
                if (args.value("echouer", false)) throw std::runtime_error("disque plein");
                return Json{{"n", n}, {"compte", caller.account}, {"machine", caller.machine}};
            });
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        const auto [user, password] = server->localCredential();
        local = lanAuthorizationHeader(user, password);
    }
    void TearDown() override {
        server.reset();
        DatabaseServiceTest::TearDown();
    }
    LanAnswer post(const std::string& name, const std::string& body, std::optional<std::string> auth = {}) {
        return server->handle(LanRequest{.method = "POST",
                                         .target = "/tavrin_erp/_operation/" + name,
                                         .authorization = auth ? auth : std::optional(local),
                                         .peerAddress = "127.0.0.1",
                                         .contentType = "application/json",
                                         .body = body});
    }
    static Json corps(const LanAnswer& a) { return Json::parse(a.body); }

    std::atomic<int> runs{0};
    std::unique_ptr<EmbeddedCouchServer> server;
    std::string local;
};

TEST_F(LanOperationRouteTest, AKeyRunsOnceAndGivesItsFirstResultAgain) {
    const auto premier = post("test.compter", R"({"key":"k1","args":{"x":1}})");
    ASSERT_EQ(premier.status, 200) << premier.body;
    EXPECT_EQ(corps(premier)["result"]["n"], 1);
    EXPECT_EQ(corps(premier)["result"]["machine"], true);
    EXPECT_EQ(corps(premier)["replayed"], false);

    const auto encore = post("test.compter", R"({"key":"k1","args":{"x":1}})");
    ASSERT_EQ(encore.status, 200);
    EXPECT_EQ(corps(encore)["result"], corps(premier)["result"]);
    EXPECT_EQ(corps(encore)["replayed"], true);
    EXPECT_EQ(runs.load(), 1);

    // Other arguments under that key (a field corrected before the retry):
    // the action was applied with its first values, the correction is not;
    // the answer says so and names the first result, nothing run.
    const auto corrige = post("test.compter", R"({"key":"k1","args":{"x":2}})");
    ASSERT_EQ(corrige.status, 422) << corrige.body;
    EXPECT_EQ(corps(corrige)["error"], "key_reused_other_args");
    EXPECT_EQ(corps(corrige)["result"], corps(premier)["result"]);
    EXPECT_NE(corps(corrige)["reason"].get<std::string>().find("la correction n'a pas été appliquée"),
              std::string::npos);
    EXPECT_EQ(runs.load(), 1);
    // Another operation under the key stays a conflict of keys.
    LanOperationRegistry::instance().add("test.autre", LanOperationRight::anySignedInAccount(),
                                         [](IsarDatabaseService&, const LanOperationCaller&, const Json&) {
                                             return Json{{"ok", true}};
                                         });
    EXPECT_EQ(post("test.autre", R"({"key":"k1","args":{"x":1}})").status, 409);
    EXPECT_EQ(post("test.compter", R"({"key":"k2","args":{"x":2}})").status, 200);
    EXPECT_EQ(runs.load(), 2);
}

TEST_F(LanOperationRouteTest, ARefusalOrAFailureStoresNeitherItsWritesNorItsKey) {
    const auto refus = post("test.compter", R"({"key":"k1","args":{"refuser":true}})");
    EXPECT_EQ(refus.status, 422);
    EXPECT_EQ(corps(refus)["reason"], "Refusé par la règle");
    const auto echec = post("test.compter", R"({"key":"k2","args":{"echouer":true}})");
    EXPECT_EQ(echec.status, 500);
    EXPECT_EQ(AppliedOperations::count(*service), 0);
    // Its key was not kept: the same key runs again.
    const auto encore = post("test.compter", R"({"key":"k1","args":{"refuser":true}})");
    EXPECT_EQ(encore.status, 422);
    EXPECT_EQ(runs.load(), 3);
}

TEST_F(LanOperationRouteTest, AClientsKeyedWriteForgetsOnlyTheDocumentsItChanged) {
    LanOperationRegistry::instance().add("test.famille", LanOperationRight::anySignedInAccount(), [](IsarDatabaseService& db, const LanOperationCaller&,
                                                            const Json& args) {
        db.addFamille(catalogue::Famille{.id = args.at("id").get<std::string>(), .code = "F", .nom = "Boissons"});
        return Json{{"ok", true}};
    });
    TempDir dossier;
    Preferences preferences{dossier.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &preferences, .secrets = &secrets}};
    const auto [user, password] = server->localCredential();
    ASSERT_TRUE(connection.connect("http://127.0.0.1:" + std::to_string(server->port()), user, password));
    DataRepositoryCore core{{.connection = &connection}};
    const auto tenir = [&] {
        core.remember("familles.json", R"({"familles":[]})");
        core.remember("clients.json", R"({"clients":[]})");
        core.remember("sessions_caisse.json", R"({"sessions_caisse":[]})");
    };
    tenir();
    core.runOperation("test.famille", "k-famille", Json{{"id", "f1"}});
    EXPECT_FALSE(core.cachedBody("familles.json")) << "the changed document is read again";
    EXPECT_TRUE(core.cachedBody("clients.json"));
    EXPECT_TRUE(core.cachedBody("sessions_caisse.json"));

    // A replay changed nothing more; a refusal is not known to have changed nothing.
    tenir();
    core.runOperation("test.famille", "k-famille", Json{{"id", "f1"}});
    EXPECT_TRUE(core.cachedBody("familles.json"));
    EXPECT_THROW(core.runOperation("test.compter", "k-refus", Json{{"refuser", true}}), LanOperationRefused);
    EXPECT_FALSE(core.cachedBody("clients.json"));

    // A press corrected after its answer was lost: the client machine hears
    // that the first values were kept and the correction was not, and a
    // pending action's key is spent by it.
    try {
        core.runOperation("test.famille", "k-famille", Json{{"id", "f2"}});
        ADD_FAILURE() << "a corrected retry is not a success";
    } catch (const LanOperationAppliedOtherwise& e) {
        EXPECT_EQ(e.firstResult(), (Json{{"ok", true}}));
        EXPECT_NE(std::string(e.what()).find("premières valeurs"), std::string::npos);
    }
    for (const auto& f : service->getFamilles()) EXPECT_NE(f.id, "f2");
    LanActionEnAttente enAttente;
    std::string cle;
    EXPECT_THROW(enAttente.executer({"famille"},
                                    [&] {
                                        cle = lanOperationKey("test.famille");
                                        core.runOperation("test.famille", cle, Json{{"id", "f4"}});
                                        throw LanWriteError("Réponse perdue");  // never reached the screen
                                    }),
                 LanWriteError);
    EXPECT_THROW(enAttente.executer({"famille"},
                                    [&] {
                                        EXPECT_EQ(lanOperationKey("test.famille"), cle);
                                        core.runOperation("test.famille", cle, Json{{"id", "f5"}});
                                    }),
                 LanOperationAppliedOtherwise);
    enAttente.executer({"famille"}, [&] { EXPECT_NE(lanOperationKey("test.famille"), cle); });
    // A service that makes an error of its own of that answer: the key is
    // spent all the same, and the next press is a new action.
    EXPECT_THROW(enAttente.executer({"famille"},
                                    [&] {
                                        cle = lanOperationKey("test.famille");
                                        core.runOperation("test.famille", cle, Json{{"id", "f6"}});
                                        throw LanWriteError("Réponse perdue");
                                    }),
                 LanWriteError);
    EXPECT_THROW(enAttente.executer({"famille"},
                                    [&] {
                                        try {
                                            core.runOperation("test.famille", lanOperationKey("test.famille"),
                                                              Json{{"id", "f7"}});
                                        } catch (const LanOperationRefused& e) {
                                            throw std::runtime_error(e.what());
                                        }
                                    }),
                 std::runtime_error);
    enAttente.executer({"famille"}, [&] { EXPECT_NE(lanOperationKey("test.famille"), cle); });

}

TEST_F(LanOperationRouteTest, TheRouteRefusesWhatIsNotAKeyedOperationOfAnAccount) {
    struct Cas {
        std::string nom, corps;
        std::optional<std::string> auth;
        int status;
    };
    const std::vector<Cas> cas{
        {"test.compter", R"({"key":"k","args":{}})", std::string("Basic bm9ib2R5OnBhc3M="), 401},
        {"inconnue", R"({"key":"k","args":{}})", std::nullopt, 404},
        {"test.compter", R"({"args":{}})", std::nullopt, 400},
        {"test.compter", R"({"key":"","args":{}})", std::nullopt, 400},
        {"test.compter", R"({"key":"k","args":[]})", std::nullopt, 400},
        {"test.compter", "pas du JSON", std::nullopt, 400},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom + " " + c.corps);
        EXPECT_EQ(post(c.nom, c.corps, c.auth).status, c.status);
    }
    EXPECT_EQ(runs.load(), 0);
}

// Arguments missing or of another kind than the handler reads are the
// request's fault: 400 naming the argument, never a 500 a client machine
// would retry, and nothing stored; a real failure stays a 500.
TEST_F(LanOperationRouteTest, MalformedArgumentsAreABadRequestNamingTheArgument) {
    LanOperationRegistry::instance().add(
        "test.lire", LanOperationRight::anySignedInAccount(),
        [](IsarDatabaseService&, const LanOperationCaller&, const Json& a) {
            const double montant = json::requireDouble(a, "montant");
            const auto quantite = json::optDouble(a, "quantite");
            const auto lignes = json::listOf(a, "lignes", [](const Json& l) { return json::requireDouble(l, "prix"); });
            const Json& vente = a.at("vente");
            json::requireObject(vente);
            const bool rembourse = a.value("rembourse", false);
            return Json{{"montant", montant}, {"quantite", quantite.value_or(0)}, {"lignes", lignes.size()},
                        {"rembourse", rembourse}};
        });
    struct Cas {
        const char* nom;
        std::string args;
        const char* raison;  // "" for a success
    };
    const Cas cas[] = {
        {"tout est là", R"({"montant":3,"quantite":2,"lignes":[{"prix":1}],"vente":{}})", ""},
        {"un montant en texte", R"({"montant":"abc","vente":{}})", "Argument invalide : montant (nombre attendu)"},
        {"une quantité en texte", R"({"montant":1,"quantite":"2","vente":{}})",
         "Argument invalide : quantite (nombre attendu)"},
        {"sans montant", R"({"vente":{}})", "Argument invalide : montant (manquant)"},
        {"une ligne fausse", R"({"montant":1,"lignes":[{"prix":1},{"prix":true}],"vente":{}})",
         "Argument invalide : lignes[1].prix (nombre attendu)"},
        {"sans vente", R"({"montant":1})", "Argument invalide : vente (manquant)"},
        {"une vente en liste", R"({"montant":1,"vente":[]})", "Argument invalide (objet attendu)"},
        {"un choix en texte", R"({"montant":1,"vente":{},"rembourse":"oui"})",
         "Argument invalide (valeur d'un autre type que celui attendu)"},
    };
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const auto a = post("test.lire", R"({"key":"lire)" + std::to_string(++n) + R"(","args":)" + c.args + "}");
        if (std::string(c.raison).empty()) {
            EXPECT_EQ(a.status, 200) << a.body;
            continue;
        }
        EXPECT_EQ(a.status, 400) << a.body;
        EXPECT_EQ(corps(a)["error"], "bad_request");
        EXPECT_EQ(corps(a)["reason"], c.raison);
    }
    EXPECT_EQ(AppliedOperations::count(*service), 1) << "only the whole request kept its key";

    // A figure beyond what a double holds is refused as it is read, never stored as infinity.
    const auto infini = post("test.lire", R"({"key":"lire-inf","args":{"montant":1e309,"vente":{}}})");
    EXPECT_EQ(infini.status, 400) << infini.body;
    EXPECT_EQ(AppliedOperations::count(*service), 1);
    // In memory a value can be infinite: the reader refuses it all the same.
    EXPECT_THROW(json::requireDouble(Json{{"q", std::numeric_limits<double>::infinity()}}, "q"), JsonReadError);
    EXPECT_THROW(json::optDouble(Json{{"q", std::nan("")}}, "q"), JsonReadError);

    EXPECT_EQ(post("test.compter", R"({"key":"k-echec","args":{"echouer":true}})").status, 500);
}

// The record an operation names, declared at its registration, is read as
// stored in the operation's transaction: not stored, in a state it does not
// take, or another cashier's (without the right for others' sessions), it is
// refused before the handler runs and nothing moves. The owner is the stored
// one, whatever actor the arguments name.
TEST_F(LanOperationRouteTest, TheRecordAnOperationNamesIsReadAsStoredBeforeItRuns) {
    std::atomic<int> ferme{0};
    auto& registry = LanOperationRegistry::instance();
    registry.add("test.fermer", LanOperationRight::anySignedInAccount(),
                 [&](IsarDatabaseService&, const LanOperationCaller&, const Json& a) {
                     ++ferme;
                     return Json{{"caissierId", a.value("caissierId", "")}};
                 });
    registry.actsOn("test.fermer",
                    {.collection = "sessions_caisse", .idArgument = "sessionId", .missing = "Caisse introuvable",
                     .whenGiven = true, .stateField = "statut", .states = {"ouverte"},
                     .wrongState = "Cette caisse n'est pas dans un état qui permet cette opération",
                     .ownerField = "caissierId", .othersRight = LanOperationRight::feature("pos", "autres_caisses"),
                     .notYours = "Cette caisse n'est pas la vôtre"});
    registry.add("test.annuler", LanOperationRight::anySignedInAccount(),
                 [&](IsarDatabaseService&, const LanOperationCaller&, const Json&) {
                     ++ferme;
                     return Json{{"ok", true}};
                 });
    registry.actsOn("test.annuler", {.collection = "ventes", .idArgument = "vente.id", .missing = "Vente introuvable",
                                     .stateField = "statut", .states = {"validee", "payee"},
                                     .wrongState = "Cette vente n'est pas dans un état qui permet son annulation"});

    addAskingAccount(*service, "u-caisse", "caisse", false, {});
    addAskingAccount(*service, "u-autre", "autre", false, {});
    addAskingAccount(*service, "u-chef", "chef", false, users::PermissionMap{{"pos", {"autres_caisses"}}});
    const auto session = [&](const char* id, const char* caissier, ventes::StatutCaisse statut) {
        service->addSessionCaisse(ventes::SessionCaisse{.id = id, .reference = id,
                                                        .dateOuverture = DateTime::utc(2025, 3, 4, 8, 0),
                                                        .caissierId = caissier, .statut = statut});
    };
    session("s-mienne", "u-caisse", ventes::StatutCaisse::ouverte);
    session("s-autre", "u-autre", ventes::StatutCaisse::ouverte);
    session("s-fermee", "u-caisse", ventes::StatutCaisse::fermee);
    for (const auto& [id, statut] : {std::pair{"v-validee", ventes::StatutVente::validee},
                                     std::pair{"v-brouillon", ventes::StatutVente::brouillon}})
        service->addVente(ventes::Vente{.id = id, .reference = id, .statut = statut});

    struct Cas {
        const char* qui;
        const char* operation;
        Json args;
        int status;
        const char* raison;  // of a refusal
    };
    const Cas cas[] = {
        {"caisse", "test.fermer", {{"sessionId", "s-absente"}}, 422, "Caisse introuvable"},
        {"caisse", "test.fermer", {{"sessionId", "s-fermee"}}, 422,
         "Cette caisse n'est pas dans un état qui permet cette opération"},
        // The actor argument names the other cashier; the route makes it the
        // caller, and the stored session still is not the caller's.
        {"caisse", "test.fermer", {{"sessionId", "s-autre"}, {"caissierId", "u-autre"}}, 422,
         "Cette caisse n'est pas la vôtre"},
        {"caisse", "test.fermer", {{"sessionId", 7}}, 400, "Argument invalide : sessionId (texte attendu)"},
        {"caisse", "test.fermer", {{"sessionId", "s-mienne"}, {"caissierId", "u-caisse"}}, 200, ""},
        {"chef", "test.fermer", {{"sessionId", "s-autre"}}, 200, ""},
        {"autre", "test.fermer", {{"caissierId", "u-autre"}}, 200, ""},
        {"caisse", "test.annuler", {{"vente", {{"id", "v-absente"}, {"statut", "payee"}}}}, 422, "Vente introuvable"},
        {"caisse", "test.annuler", {{"vente", {{"id", "v-brouillon"}, {"statut", "validee"}}}}, 422,
         "Cette vente n'est pas dans un état qui permet son annulation"},
        {"caisse", "test.annuler", {{"vente", Json::array()}}, 400, "Argument invalide : vente.id (manquant)"},
        {"caisse", "test.annuler", {{"vente", {{"id", "v-validee"}}}}, 200, ""},
    };
    const std::string url = "http://127.0.0.1:" + std::to_string(server->port());
    int n = 0, passes = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.qui) + " " + c.operation + " " + c.args.dump());
        const auto r = askAsAccount(url, c.qui, c.operation, "rec" + std::to_string(++n), c.args);
        EXPECT_EQ(r.status, c.status) << r.body;
        if (c.status == 200) {
            ++passes;
            continue;
        }
        EXPECT_EQ(Json::parse(r.body).value("reason", ""), c.raison);
    }
    EXPECT_EQ(ferme.load(), passes) << "no refused request reached its handler";
    EXPECT_EQ(AppliedOperations::count(*service), passes) << "nor kept its key";
    // The server machine's own requests act for nobody: the state still holds.
    EXPECT_EQ(post("test.fermer", R"({"key":"m1","args":{"sessionId":"s-autre"}})").status, 200);
    EXPECT_EQ(post("test.fermer", R"({"key":"m2","args":{"sessionId":"s-fermee"}})").status, 422);
}

// A creation lands on no stored record: an id the till chose is refused
// when stored (or given twice in the request) before the handler runs; an
// id the server draws replaces whatever the till sent, in the arguments the
// handler reads.
TEST_F(LanOperationRouteTest, ACreationRefusesAStoredIdOrTakesTheOneTheServerDraws) {
    std::vector<Json> vus;
    auto& registry = LanOperationRegistry::instance();
    const auto handler = [&](IsarDatabaseService&, const LanOperationCaller&, const Json& a) {
        vus.push_back(a);
        return Json{{"ok", true}};
    };
    registry.add("test.creerVentes", LanOperationRight::anySignedInAccount(), handler);
    lanOperationCreates(registry, "test.creerVentes",
                        {.collection = "ventes", .idArgument = "ventes[].id", .exists = "Cette vente existe déjà"});
    registry.add("test.creerSession", LanOperationRight::anySignedInAccount(), handler);
    lanOperationCreates(registry, "test.creerSession",
                        {.collection = "sessions_caisse", .idArgument = "session.id", .serverDrawsId = true,
                         .idPrefix = "session", .serverFields = {{"statut", "ouverte"}}, .actorField = "caissierId",
                         .actorNameField = "caissierNom"});
    registry.add("test.creerConge", LanOperationRight::anySignedInAccount(), handler);
    lanOperationCreates(registry, "test.creerConge", 
                        {.collection = "conges", .idArgument = "conge.id", .whenGiven = true});
    service->addVente(ventes::Vente{.id = "v-stockee", .reference = "v-stockee"});
    service->addConge(personnel::Conge{.id = 7, .personnelId = 1});

    struct Cas {
        const char* operation;
        Json args;
        int status;
        const char* raison;  // of a refusal
    };
    const auto ventes = [](std::initializer_list<const char*> ids) {
        Json l = Json::array();
        for (const char* id : ids) l.push_back(Json{{"id", id}});
        return Json{{"ventes", l}};
    };
    const Cas cas[] = {
        {"test.creerVentes", ventes({"v-neuve", "v-stockee"}), 422, "Cette vente existe déjà"},
        {"test.creerVentes", ventes({"v-neuve", "v-neuve"}), 422, "Cette vente existe déjà"},
        {"test.creerVentes", {{"ventes", Json::array({Json{{"nom", "x"}}})}}, 400,
         "Argument invalide : ventes[].id (manquant)"},
        {"test.creerVentes", {{"ventes", "v-neuve"}}, 400, "Argument invalide : ventes (liste attendue)"},
        {"test.creerConge", {{"conge", {{"id", 7}}}}, 422, "Un enregistrement existe déjà sous cet identifiant"},
        {"test.creerConge", {{"conge", {{"id", "7"}}}}, 400, "Argument invalide : conge.id (entier attendu)"},
        {"test.creerVentes", ventes({"v-neuve", "v-autre"}), 200, ""},
        {"test.creerVentes", ventes({}), 200, ""},
        {"test.creerConge", {{"conge", {{"id", 8}}}}, 200, ""},
        {"test.creerConge", {{"conge", {{"id", nullptr}}}}, 200, ""},
        {"test.creerConge", Json::object(), 200, ""},
    };
    int n = 0;
    std::size_t passes = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(std::string(c.operation) + " " + c.args.dump());
        const auto r = post(c.operation, Json{{"key", "cre" + std::to_string(++n)}, {"args", c.args}}.dump());
        EXPECT_EQ(r.status, c.status) << r.body;
        if (c.status == 200)
            ++passes;
        else
            EXPECT_EQ(corps(r).value("reason", ""), c.raison);
    }
    EXPECT_EQ(vus.size(), passes) << "no refused request reached its handler";
    EXPECT_EQ(AppliedOperations::count(*service), static_cast<std::int64_t>(passes)) << "nor kept its key";

    // Sent with a stored session's id, or none: the handler reads a fresh
    // one, in the state and under the cashier the server writes.
    service->addSessionCaisse(ventes::SessionCaisse{.id = "s-stockee", .reference = "s-stockee"});
    addAskingAccount(*service, "u-caisse", "caisse", false, {});
    const std::string url = "http://127.0.0.1:" + std::to_string(server->port());
    const Json envoyees[] = {
        {{"id", "s-stockee"}, {"fondCaisse", 10}, {"statut", "fermee"}, {"caissierId", "u-autre"}},
        {{"fondCaisse", 10}}};
    for (const Json& session : envoyees) {
        vus.clear();
        const auto r = askAsAccount(url, "caisse", "test.creerSession", "cre" + std::to_string(++n),
                                    Json{{"session", session}});
        ASSERT_EQ(r.status, 200) << r.body;
        ASSERT_EQ(vus.size(), 1u);
        const Json& vue = vus[0]["session"];
        EXPECT_TRUE(vue.value("id", "").starts_with("session-")) << vue.dump();
        EXPECT_EQ(vue["fondCaisse"], 10);
        EXPECT_EQ(vue["statut"], "ouverte");
        EXPECT_EQ(vue["caissierId"], "u-caisse");
        EXPECT_FALSE(vue.value("caissierNom", "").empty());
    }
    // A declaration names a registered operation and a collection read one by one.
    EXPECT_THROW(lanOperationCreates(registry, "test.inconnue", {.collection = "ventes", .idArgument = "id"}),
                 std::logic_error);
    EXPECT_THROW(lanOperationCreates(registry, "test.creerVentes", {.collection = "pointages", .idArgument = "id"}),
                 std::logic_error);
    EXPECT_THROW(lanOperationActsOnNoRecord(registry, "test.creerVentes", "lecture"), std::logic_error);
}

// An operation's handler that adds a record under a stored id is refused
// with nothing written; outside any operation (the cloud mirror's pull, a
// local save) the add still writes the record whole under its id.
TEST_F(LanOperationRouteTest, AnOperationsAddNeverReplacesAStoredRecord) {
    LanOperationRegistry::instance().add(
        "test.ajouterVente", LanOperationRight::anySignedInAccount(),
        [](IsarDatabaseService& db, const LanOperationCaller&, const Json& a) {
            db.addVente(ventes::Vente{.id = a.at("id").get<std::string>(), .reference = "REF-OPERATION"});
            return Json::object();
        });
    service->addVente(ventes::Vente{.id = "v-stockee", .reference = "REF-STOCKEE", .remiseGlobale = 5});

    const auto refus = post("test.ajouterVente", R"({"key":"aj1","args":{"id":"v-stockee"}})");
    EXPECT_EQ(refus.status, 422) << refus.body;
    EXPECT_EQ(corps(refus).value("reason", ""), "Un enregistrement existe déjà sous cet identifiant");
    EXPECT_EQ(service->getVenteById("v-stockee")->reference, "REF-STOCKEE");
    EXPECT_DOUBLE_EQ(service->getVenteById("v-stockee")->remiseGlobale, 5);
    EXPECT_EQ(AppliedOperations::count(*service), 0);

    const auto neuve = post("test.ajouterVente", R"({"key":"aj2","args":{"id":"v-neuve"}})");
    ASSERT_EQ(neuve.status, 200) << neuve.body;
    EXPECT_EQ(service->getVenteById("v-neuve")->reference, "REF-OPERATION");

    service->addVente(ventes::Vente{.id = "v-stockee", .reference = "REF-COPIE"});
    EXPECT_EQ(service->getVenteById("v-stockee")->reference, "REF-COPIE");
}

}  // namespace
}  // namespace tavrin::testing
