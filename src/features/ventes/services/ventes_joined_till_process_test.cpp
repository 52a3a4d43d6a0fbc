// A till and its server machine as two processes on loopback: the server
// machine runs in a program of its own over its own data folder; this
// process is the client machine, joined through the join road, and sends
// what its screens send.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cloud_site_process.h"
#include "core/audit/audit_entry.h"
#include "core/database/audit_log_query.h"
#include "core/deployment_settings.h"
#include "core/repository/dadud_service.h"
#include "core/repository/lan_http.h"
#include "features/ventes/models/vente.h"
#include "features/ventes/services/ventes_lan_operations.h"
#include "off_gui_thread.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

// Every secret the machine ever put in its key store.
class TillKeyStoreRecording : public InMemorySecureKeyStore {
public:
    // Recorded before it is handed on, so a value later overwritten or removed from the store
    // still counts, and the join finds a store that works as usual.
    void write(const std::string& key, const std::string& value) override {
        written.push_back(value);
        InMemorySecureKeyStore::write(key, value);
    }
    // Values in the order written, without their keys.
    std::vector<std::string> written;
};

// Sends one operation as a press of its own. The counter is shared by the whole process, so keys
// run proc-1, proc-2 and on, and no call passes for a retry of an earlier one, whichever endpoint
// sends it.
LanResponse tillAsk(const LanEndpoint& e, const std::string& op, const Json& args) {
    static int keys = 0;
    return lanRequest(e, "POST", "/tavrin_erp/_operation/" + op,
                      Json{{"key", "proc-" + std::to_string(++keys)}, {"args", args}}.dump(), 10000ms);
}

// One line of the article the server's shop holds, at the price given, paid in cash.
ventes::Vente tillSale(const std::string& id, double prix, double remise = 0) {
    ventes::Vente v{.id = id, .reference = "BR-" + id, .date = DateTime::now(), .emplacementId = "E1"};
    v.remiseGlobale = remise;
    v.lignes.push_back({.id = "l-" + id, .articleId = "a0", .articleNom = "Article 0", .quantite = 1,
                        .prixUnitaireHT = prix, .tva = 18, .emplacementId = "E1"});
    // The payment comes last because its amount is read from the sale, once the discount and the
    // line are in place.
    v.paiements.push_back({.id = "p-" + id, .type = ventes::TypePaiement::especes, .montant = v.montantHT()});
    return v;
}

// The steps build on each other: the join gives the machine its credential, the cashiers sign in
// through it, and the later refusals are measured against what their work left stored.
TEST(JoinedTillProcessTest, ATillInAnotherProcessActsForItsSignedInCashierOnly) {
    // Both folders are declared before the processes and services that use them, so they are
    // destroyed after them.
    TempDir serverDir;
    TempDir tillDir;
    CloudSiteProcess server(serverDir.path(), 0, /*seed=*/true);
    // The server reports the port it listens on. Should the answer hold none, the address ends in
    // port 0 and the join below fails.
    const std::string url = "http://127.0.0.1:" + std::to_string(server.call({{"op", "lanServe"}}).value("port", 0));
    // Selling, opening and closing are granted to both cashiers, so a refusal of these further
    // down can't come from a missing right.
    const Json caisse{{"pos", {"paiement_encaisser", "caisse_ouvrir", "caisse_fermer"}}};
    for (const auto& [id, name] : {std::pair{"u_awa", "awa"}, std::pair{"u_binta", "binta"}})
        server.call({{"op", "addUser"}, {"id", id}, {"username", name}, {"password", std::string("mdp-") + name},
                     {"firstName", name}, {"rights", caisse}});

    // The join form: the first start's administrator, once.
    const std::string adminPassword = DeploymentSettings::adminInitialPassword();
    Preferences prefs(tillDir.file("preferences.json"));
    TillKeyStoreRecording secrets;
    // The service is given pointers to the preferences and the key store, which therefore have to
    // outlive it.
    DadudService till({.preferences = &prefs, .secrets = &secrets});
    ASSERT_TRUE(offGuiThread([&] { return till.saveAndConnect(url, "admin", adminPassword); }))
        << till.lastError().value_or("");
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tillDir.path())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find(adminPassword), std::string::npos) << entry.path();
    }
    // An empty record would let the loop below pass without comparing anything.
    ASSERT_FALSE(secrets.written.empty());
    for (const auto& s : secrets.written) EXPECT_NE(s, adminPassword);
    const Json machines = server.call({{"op", "machines"}})["machines"];
    ASSERT_EQ(machines.size(), 1u);

    // Copied before any cashier signs in: it carries the machine's credential without a cashier's
    // session, which the refused cases below rely on.
    const LanEndpoint machine = *till.endpoint();
    // Signs in over the machine's credential and returns a copy of its endpoint with the cashier's
    // token, leaving the original without one. The status is checked with EXPECT because ASSERT
    // can't be used in a lambda that returns a value.
    const auto signIn = [&](const std::string& name) {
        const LanResponse r = lanRequest(machine, "POST", "/tavrin_erp/_session",
                                         Json{{"username", name}, {"password", "mdp-" + name}}.dump(), 10000ms);
        EXPECT_EQ(r.status, 200) << r.body;
        LanEndpoint e = machine;
        e.session = Json::parse(r.body).value("token", "");
        return e;
    };
    const auto stored = [&] { return server.call({{"op", "stored"}}); };

    // Binta opens her till's session and signs out; Awa signs in, opens hers,
    // sells and closes, whatever names the arguments give.
    const LanEndpoint binta = signIn("binta");
    const LanResponse ouverteBinta = tillAsk(binta, ventes::kOpCaisseOuvrir, {{"fondCaisse", 0}});
    ASSERT_EQ(ouverteBinta.status, 200) << ouverteBinta.body;
    const std::string sessionBinta = Json::parse(ouverteBinta.body)["result"]["session"].value("id", "");
    // Signing out ends her sign-in, not her cash session, which is still expected open after Awa
    // has closed her own.
    ASSERT_EQ(lanRequest(binta, "DELETE", "/tavrin_erp/_session", "", 10000ms).status, 200);

    // The endpoint is read again after the session is set, so that Awa's requests carry her token.
    till.setSession(signIn("awa").session);
    const LanEndpoint awa = *till.endpoint();
    const LanResponse ouverte = tillAsk(awa, ventes::kOpCaisseOuvrir, {{"fondCaisse", 0}, {"caissierId", "u_binta"}});
    ASSERT_EQ(ouverte.status, 200) << ouverte.body;
    const Json session = Json::parse(ouverte.body)["result"]["session"];
    EXPECT_EQ(session.value("caissierId", ""), "u_awa");
    const LanResponse vendue =
        tillAsk(awa, ventes::kOpValiderVente, {{"vente", tillSale("v1", 1180).toJson()}, {"userId", "u_binta"}});
    ASSERT_EQ(vendue.status, 200) << vendue.body;
    const LanResponse fermee = tillAsk(awa, ventes::kOpCaisseFermer,
                                       {{"sessionId", session.value("id", "")}, {"fermeParId", "u_binta"},
                                        {"fondCaisseFinal", 0}});
    ASSERT_EQ(fermee.status, 200) << fermee.body;
    // Taken once the permitted work is done; the refusals that follow are compared with it as a
    // whole.
    const Json after = stored();
    ASSERT_EQ(after["ventes"].size(), 1u);
    EXPECT_EQ(after["ventes"][0].value("validatedBy", ""), "u_awa");
    EXPECT_EQ(after["ventes"][0].value("sessionCaisseId", ""), session.value("id", ""));
    for (const auto& s : after["sessions"]) {
        // The defaults are the opposite of what is expected, here and for the closed session
        // below, so a record without the field fails the check.
        if (s.value("id", "") == sessionBinta) EXPECT_TRUE(s.value("ouverte", false));
        if (s.value("id", "") != session.value("id", "")) continue;
        EXPECT_FALSE(s.value("ouverte", true));
        EXPECT_EQ(s.value("fermeParId", ""), "u_awa");
    }

    // The machine's credential alone, naming anyone: nothing runs.
    struct Case {
        const char* what;
        const char* op;
        Json args;
    };
    // The sales have ids of their own, so one stored by mistake would show as an extra record.
    // Binta's session is still open, so its closing isn't refused for being already closed.
    const std::vector<Case> cases{
        {"a discount", ventes::kOpValiderVente,
         {{"vente", tillSale("v2", 1180, 10).toJson()}, {"userId", "user_admin"}}},
        {"a typed price", ventes::kOpValiderVente, {{"vente", tillSale("v3", 500).toJson()}, {"userId", "u_awa"}}},
        {"another's session", ventes::kOpCaisseFermer,
         {{"sessionId", sessionBinta}, {"fermeParId", "u_binta"}, {"fondCaisseFinal", 0}}},
        {"an administrator's operation", kReadJournalAudit, Json::object()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const LanResponse r = tillAsk(machine, c.op, c.args);
        EXPECT_EQ(r.status, 403) << r.body;
        EXPECT_NE(r.body.find("reconnectez-vous"), std::string::npos) << r.body;
    }
    // A refusal status alone doesn't show that nothing was written; the comparison with the
    // earlier state does.
    const Json unchanged = stored();
    EXPECT_EQ(unchanged, after);

    // A deactivated cashier, then a removed machine, at their next request.
    server.call({{"op", "deactivateUser"}, {"id", "u_awa"}});
    // Same token and same right as when she opened her till: only the account's state has changed.
    EXPECT_EQ(tillAsk(awa, ventes::kOpCaisseOuvrir, {{"fondCaisse", 0}}).status, 403);
    ASSERT_TRUE(server.call({{"op", "removeMachine"}, {"id", machines[0].value("id", "")}}).value("removed", false));
    // Told it was removed, not that a password is wrong.
    EXPECT_EQ(lanRequest(machine, "GET", "/tavrin_erp/_meta", "", 10000ms).status, 403);
    // This request was already refused with 403 for the deactivated account, so the text in the
    // body is what tells the removed machine apart.
    const LanResponse retire = tillAsk(awa, ventes::kOpCaisseOuvrir, {{"fondCaisse", 0}});
    EXPECT_EQ(retire.status, 403);
    EXPECT_NE(retire.body.find("machine_removed"), std::string::npos) << retire.body;
    EXPECT_EQ(stored(), unchanged);
}

}  // namespace
}  // namespace tavrin::testing
