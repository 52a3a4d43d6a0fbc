#include "features/tpe/services/tpe_service.h"

#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "fake_mail_api.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "temp_dir.h"
#include "tpe_api_stand_in.h"

namespace tavrin::testing {
namespace {

using tpe::TpeService;

class TpeServiceTest : public ::testing::Test {
protected:
    // The service gets the addresses of the fixture's `keys` and `prefs`, so it must not be used
    // after the fixture is gone. Calling this twice in one test gives two services over the same
    // stored state.
    TpeService service(const std::string& url, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        return TpeService({.baseUrl = url, .timeout = timeout, .keys = &keys, .preferences = &prefs});
    }
    // Folds both outcomes into one string, so a test can compare success and failure with a single
    // EXPECT_EQ. Success gives "(réussi)", a failure the exception's own text.
    std::string creationError(TpeService s) {
        try {
            s.createTransaction("066000000", 1000, "Boutique", 300, 15, "MOMO");
        } catch (const std::exception& e) {
            return e.what();
        }
        return "(réussi)";
    }
    TpeApiStandIn api;
    InMemorySecureKeyStore keys;
    TempDir dir;
    // Must stay declared after `dir`: members are initialised in declaration order and this
    // initialiser calls `dir.file`.
    Preferences prefs{dir.file("preferences.json")};
};

TEST_F(TpeServiceTest, CreationBodyKeepsTheKeyOrderAndSendsOptionalValuesOnlyWhenGiven) {
    api.answerJson("/create_tpe_transaction", R"({"code":200,"id":"tx-1"})");
    const auto r = service(api.url()).createTransaction("066123456", 15000, "Le Comptoir", 300, 30, "CB");
    service(api.url()).createTransaction("066123456", 15000.5, "Le Comptoir", 120, 20, "MOMO",
                                         {.docNumber = "VT-1", .reason = "Acompte", .clientId = "c1",
                                          .clientNom = "Awa"});
    const auto reqs = api.requests();
    ASSERT_EQ(reqs.size(), 2u);
    EXPECT_EQ(reqs[0].method, "POST");
    EXPECT_EQ(reqs[0].path, "/tavrin_tpe/create_tpe_transaction");
    // The body is compared as text, not as parsed JSON, so key order and number format count too:
    // the whole amount 15000 must go out as 15000.0.
    EXPECT_EQ(reqs[0].body,
              R"({"phoneNumber":"066123456","amount":15000.0,"nom_marchand":"Le Comptoir","delai_max":300,)"
              R"("timer_polling":30,"mode_paiement":"CB"})");
    // The four optional values follow the fixed keys. Their spelling is not uniform: `clientId`
    // becomes client_id, while `docNumber` keeps its name.
    EXPECT_EQ(reqs[1].body,
              R"({"phoneNumber":"066123456","amount":15000.5,"nom_marchand":"Le Comptoir","delai_max":120,)"
              R"("timer_polling":20,"mode_paiement":"MOMO","docNumber":"VT-1","reason":"Acompte",)"
              R"("client_id":"c1","client_nom":"Awa"})");
    // Only "id": the mode sent, and 15 rather than the interval sent.
    EXPECT_EQ(r.id, "tx-1");
    EXPECT_EQ(r.modePaiement, "CB");
    EXPECT_EQ(r.timerPolling, 15);
    // Without a stored token the request carries the content type and no credential.
    EXPECT_EQ(reqs[0].headers.count("Authorization"), 0u);
    EXPECT_EQ(reqs[0].headers.find("Content-Type")->second, "application/json");
}

// Successes and refusals share one table, because each outcome is reduced to a string before it is
// compared.
TEST_F(TpeServiceTest, CreationAnswers) {
    struct Case {
        const char* name;
        TpeApiStandIn::Answer answer;
        std::string expected;  // "id|mode|timer" on success, else the error
    };
    // The code is judged as a number: 200.0 passes, while the text "200" is a refusal even with an
    // id beside it. A refusal shows the answer's message when there is one and a fixed text
    // otherwise. An interval of 20.7 is cut to 20, not rounded to 21.
    const std::vector<Case> cases = {
        {"interval truncated, mode confirmed",
         {.body = R"({"code":200.0,"id":"tx-2","mode_paiement":"MOMO","timer_polling":20.7})"}, "tx-2|MOMO|20"},
        {"code as text", {.body = R"({"code":"200","id":"x","message":"Refusé par le service"})"},
         "Refusé par le service"},
        {"400 without message", {.status = 400, .body = R"({"code":400})"}, "Erreur création transaction"},
        {"HTML error page", {.status = 500, .body = "<html>oops</html>", .contentType = "text/html"},
         "Réponse invalide du service de paiement (HTTP 500)"},
        {"id not a text", {.body = R"({"code":200,"id":42})"},
         "Réponse invalide du service de paiement: identifiant absent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TpeApiStandIn peer;
        peer.answer("/create_tpe_transaction", c.answer);
        std::string got;
        try {
            const auto r = service(peer.url()).createTransaction("066000000", 1000, "Boutique", 300, 15, "CB");
            got = r.id + "|" + r.modePaiement + "|" + std::to_string(r.timerPolling);
        } catch (const std::exception& e) {
            got = e.what();
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(TpeServiceTest, TransportFailuresHaveTheirOwnTexts) {
    // The answer is a valid success held back for 800 ms against a limit of 200 ms, so only the
    // wait can make the call fail.
    api.answer("/create_tpe_transaction", {.body = R"({"code":200,"id":"late"})", .delay = std::chrono::milliseconds(800)});
    EXPECT_EQ(creationError(service(api.url(), std::chrono::milliseconds(200))), TpeService::kDelaiDepasse);
    EXPECT_EQ(creationError(service("http://127.0.0.1:" + std::to_string(closedLoopbackPort()))),
              TpeService::kInjoignable);
    // No address: the preference is empty and nothing is built in.
    EXPECT_EQ(creationError(TpeService({.keys = &keys, .preferences = &prefs})), TpeService::kNonConfigure);
    // The options are the same as in the failing call above, still without a base URL. Success now
    // shows that the address comes from the stored preference.
    prefs.setString(TpeService::kApiUrlPreference, api.url());
    // Registers a prompt answer on the path that had the delayed one, so the last call tests the
    // address and not the time limit.
    api.answerJson("/create_tpe_transaction", R"({"code":200,"id":"ok"})");
    EXPECT_EQ(creationError(TpeService({.keys = &keys, .preferences = &prefs})), "(réussi)");
}

TEST_F(TpeServiceTest, StoredTokenGoesInABearerHeaderOnly) {
    // Stored before the service is built, so the request below can carry it.
    keys.write(TpeService::kApiTokenKey, "s3cret");
    api.answerJson("/check_transac_tpe", R"({"status":"pending","extra":[1]})");
    const Json answer = service(api.url()).pollTransactionStatus("tx-9");
    // A field the service has no use for still reaches the caller: the check hands back the whole
    // JSON answer, not a selection of it.
    EXPECT_EQ(answer["extra"], Json::parse("[1]"));
    const auto reqs = api.requests();
    ASSERT_EQ(reqs.size(), 1u);
    EXPECT_EQ(reqs[0].path, "/tavrin_tpe/check_transac_tpe");
    EXPECT_EQ(reqs[0].body, R"({"transaction_id":"tx-9"})");
    EXPECT_EQ(reqs[0].headers.find("Authorization")->second, "Bearer s3cret");
    // The body was compared in full above, so searching the path as well shows that the token
    // appears in neither place.
    EXPECT_EQ(reqs[0].path.find("s3cret"), std::string::npos);
    // A check's answer is returned whatever its status or code.
    api.answer("/check_transac_tpe", {.status = 404, .body = R"({"code":404})"});
    // Creation turns a code of 400 into an exception, but here 404 comes back as data, and the
    // caller has to look at it.
    EXPECT_EQ(service(api.url()).pollTransactionStatus("tx-9")["code"], 404);
}

TEST_F(TpeServiceTest, ListEncodesTheMerchantAndReadsTheApiSpellings) {
    // The registered path ends with a slash and serves as a prefix: the encoded merchant name
    // follows it in the real request.
    api.answerJson("/get_merchant_transactions/",
                   R"({"code":200,"transactions":[)"
                   R"({"id":"a","paymentNumber":"0661","amount":15000,"createdAt":"2026-03-01T10:00:00Z"},)"
                   R"({"id":7,"phoneNumber":"0662","paymentNumber":"x","status":"SUCCESSFUL","createdAt":"hier"}]})");
    // Taken before the call as a lower bound for the date of the second entry, whose "hier" cannot
    // be parsed.
    const DateTime before = DateTime::now();
    // The console gets counts, never the payers' numbers or amounts.
    std::ostringstream console;
    // Diverts std::clog into a string for the length of the call, keeping the old buffer so that
    // it can be put back.
    auto* ancien = std::clog.rdbuf(console.rdbuf());
    const auto list = service(api.url()).getTransactions("Le Comptoir & Cie");
    // The old buffer has to return while `console` still exists, since std::clog would otherwise
    // keep a pointer to a destroyed buffer.
    std::clog.rdbuf(ancien);
    EXPECT_EQ(console.str().find("0661"), std::string::npos) << console.str();
    EXPECT_EQ(console.str().find("15000"), std::string::npos) << console.str();
    EXPECT_NE(console.str().find("2 transaction(s)"), std::string::npos) << console.str();
    EXPECT_EQ(api.requests().at(0).method, "GET");
    // The name is one path segment, so the space becomes %20 and the ampersand %26.
    EXPECT_EQ(api.requests().at(0).path, "/tavrin_tpe/get_merchant_transactions/Le%20Comptoir%20%26%20Cie");
    ASSERT_EQ(list.size(), 2u);
    // The first entry has only `paymentNumber`, which then stands in for the payer's number. The
    // second has both spellings, and `phoneNumber` wins over "x".
    EXPECT_EQ(list[0].phoneNumber, "0661");
    // The first entry has no status, and a missing one reads as "pending".
    EXPECT_EQ(list[0].status, "pending");
    EXPECT_EQ(list[0].amount, 15000);
    EXPECT_EQ(list[0].createdAt, DateTime::utc(2026, 3, 1, 10, 0));
    // A numeric id is turned into text in a list, whereas creation rejects an id that is not a
    // text.
    EXPECT_EQ(list[1].id, "7");
    EXPECT_EQ(list[1].phoneNumber, "0662");
    EXPECT_EQ(list[1].status, "SUCCESSFUL");
    // An unreadable date falls back to the current time, so the entry stays in the list instead of
    // making the whole call fail.
    EXPECT_GE(list[1].createdAt.microsecondsSinceEpoch(), before.microsecondsSinceEpoch());
    // The listed punctuation passes unchanged, but the slash is escaped. Encoding works on UTF-8
    // bytes, so é gives two escapes, %C3%A9.
    EXPECT_EQ(TpeService::encodeUriComponent("a-_.!~*'()/é"), "a-_.!~*'()%2F%C3%A9");
}

TEST_F(TpeServiceTest, ListFailures) {
    // The first body has an object where an array is expected. The last has a usable list, but its
    // code is a text and there is no message, which leaves the bare "Erreur".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {R"({"code":200,"transactions":{}})", "Réponse invalide du service de paiement: liste des transactions absente"},
        {R"({"code":500,"message":"Marchand inconnu"})", "Marchand inconnu"},
        {R"({"code":"200","transactions":[]})", "Erreur"},
    };
    for (const auto& [body, expected] : cases) {
        SCOPED_TRACE(body);
        TpeApiStandIn peer;
        peer.answerJson("/get_merchant_transactions/", body);
        try {
            service(peer.url()).getTransactions("M");
            // ADD_FAILURE records the failure without throwing, so the handler below does not
            // swallow it.
            ADD_FAILURE() << "réussi";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), expected);
        }
    }
}

TEST_F(TpeServiceTest, PreferencesDefaultAndStoreWhatTheyGetForAnAdministratorOnly) {
    TpeService::Options refus{.baseUrl = api.url(), .keys = &keys, .preferences = &prefs,
                              .isAdmin = [] { return false; }};
    // The two lambdas have different types. Wrapping both in the same std::function type lets one
    // loop run them.
    for (const auto& set : {std::function<void(const TpeService&)>([](const TpeService& s) { s.setDelaiMax(10); }),
                            std::function<void(const TpeService&)>([](const TpeService& s) { s.setTimerPolling(5); })}) {
        try {
            set(TpeService(refus));
            ADD_FAILURE() << "accepté";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), TpeService::kPermissionRefusee);
        }
    }
    // The refusal has to come before the write: an exception alone would not show that nothing was
    // stored.
    EXPECT_FALSE(prefs.containsKey("tpe_delai_max"));
    EXPECT_FALSE(prefs.containsKey("tpe_timer_polling"));
    TpeService::Options admin = refus;
    admin.isAdmin = [] { return true; };
    const TpeService s(admin);
    // Nothing is stored yet, so these are the defaults: 15 for the polling interval and 300 for
    // the maximum delay.
    EXPECT_EQ(s.getTimerPolling(), 15);
    EXPECT_EQ(s.getDelaiMax(), 300);
    s.setTimerPolling(0);
    s.setDelaiMax(45);
    // A stored 0 comes back as 0. It is neither raised to a minimum nor mistaken for a missing
    // value, which would give 15.
    EXPECT_EQ(s.getTimerPolling(), 0);
    // Read from the preferences directly, which fixes the key name under which the setter stores
    // its value.
    EXPECT_EQ(prefs.getInt("tpe_delai_max"), 45);
}

}  // namespace
}  // namespace tavrin::testing
