/*
 * Tests the LAN server's document API: its exact answers, who may call it, the slowing of wrong
 * passwords, revisions, restarts, a taken port and the preferences that govern starting. Each test
 * gets a started server on a free loopback port over a real database. Most requests go through
 * send() as HTTP, while some tests call handle() or credentials() directly, which lets them choose
 * the peer address. Effects are then checked on the service, which test and server share. Time
 * comes from a ManualClock, so the waits after wrong passwords end only when a test advances it.
 */
#include "core/services/embedded_couch_server_native.h"

#include <httplib.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/database/isar_models/users/user_isar.h"
#include "features/clients/models/message.h"
#include "features/ventes/models/vente.h"
#include "core/services/lan_discovery_service.h"
#include "database_service_fixture.h"
#include "loopback_udp.h"
#include "platform/build_info.h"
#include "platform/clock.h"
#include "platform/ids.h"
#include "platform/json.h"
#include "platform/password_hash.h"

namespace tavrin {
namespace {

using testing::DatabaseServiceTest;

// The user name and password are joined by a colon before encoding, the form HTTP Basic
// authentication requires. The result is the whole header value, ready for send() or
// credentials().check().
std::string basicHeader(const std::string& user, const std::string& password) {
    return "Basic " + base64Encode(user + ":" + password);
}

// A server of its own on 127.0.0.1 and a free port, over the fixture's real
// database file, talked to over real HTTP.
class EmbeddedCouchServerTest : public DatabaseServiceTest {
protected:
    // The two accounts are stored before the server starts. "caisse1" is active without
    // administrator rights; "ancien" is inactive but has a valid password hash, so a refusal of
    // its right password can only come from its status.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        clock = std::make_shared<ManualClock>(DateTime::utc(2025, 3, 4, 8, 30));
        Clock::setInstance(clock);
        service->addUser(users::User{.id = "user-caisse", .username = "caisse1", .email = "c1@example.fr",
                                     .passwordHash = hashPassword("secret-1"), .isActive = true});
        service->addUser(users::User{.id = "user-parti", .username = "ancien", .email = "a@example.fr",
                                     .passwordHash = hashPassword("secret-2"), .isActive = false});
        server = makeServer(0);
        ASSERT_TRUE(server->start(false)) << server->lastError().value_or("");
        // The credential is read after start() because each start makes a new password. A test
        // that restarts the server must rebuild this header, or its later requests are refused.
        local = basicHeader(server->localCredential().first, server->localCredential().second);
    }
    // The server is destroyed while the service, the preferences and the clock still exist, since
    // its options point at the first two. The clock is removed next, and the base fixture closes
    // down last.
    void TearDown() override {
        server.reset();
        Clock::setInstance(nullptr);
        DatabaseServiceTest::TearDown();
    }
    // Returns a server that is not started. It shares the fixture's database and preferences, so a
    // second instance sees the same accounts and the same role settings. Port 0 asks for a free
    // port, to be read from port() after the start.
    std::unique_ptr<EmbeddedCouchServer> makeServer(int port) {
        return std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = port,
            .imagesDirectory = dir.path() / "images"});
    }

    // A copy of the answer that outlives the client that received it. A status of 0 means that no
    // answer came, which no expected status in these tests equals.
    struct Reply {
        int status = 0;
        std::string contentType;
        std::string body;
        httplib::Headers headers;
        Json json() const { return Json::parse(body); }
    };
    // Opens a new client for each request, so no connection is carried over from one call to the
    // next. Passing nullopt as auth leaves the Authorization header out altogether, which is
    // different from sending an empty one.
    Reply send(const std::string& method, const std::string& path, const std::optional<std::string>& auth,
               const std::string& body = "", const std::string& contentType = "application/json") {
        httplib::Client client("127.0.0.1", server->port());
        client.set_read_timeout(10, 0);
        httplib::Request req;
        req.method = method;
        req.path = path;
        if (auth) req.set_header("Authorization", *auth);
        // A PUT or POST carries its body and Content-Type even when the body is empty, so that the
        // empty-body case of the counter test still goes out as a typed request.
        if (!body.empty() || method == "PUT" || method == "POST") {
            req.body = body;
            req.set_header("Content-Type", contentType);
        }
        auto res = client.send(req);
        // A missing answer is recorded as a failure without stopping the test. ASSERT macros
        // cannot be used here because they return nothing from a function that must return a
        // Reply.
        if (!res) {
            ADD_FAILURE() << method << " " << path << ": no answer";
            return {};
        }
        return Reply{res->status, res->get_header_value("Content-Type"), res->body, res->headers};
    }

    // These belong to the running test. The local string is the complete Authorization header of
    // the server's loopback credential, which serves as the machine caller throughout.
    std::shared_ptr<ManualClock> clock;
    std::unique_ptr<EmbeddedCouchServer> server;
    std::string local;
};

// Checks that each of the three headers occurs exactly once. The count matters because a header
// set twice, for instance by two layers of the server, would still show the right first value.
void expectCors(const httplib::Headers& headers, const std::string& what) {
    const auto one = [&](const char* name) {
        EXPECT_EQ(headers.count(name), 1u) << what << " " << name;
        // An absent header yields an empty string, so the comparisons below fail with a readable
        // message instead of dereferencing end().
        auto it = headers.find(name);
        return it == headers.end() ? std::string() : it->second;
    };
    EXPECT_EQ(one("Access-Control-Allow-Origin"), "*") << what;
    EXPECT_EQ(one("Access-Control-Allow-Methods"), "GET, POST, PUT, DELETE, OPTIONS") << what;
    EXPECT_EQ(one("Access-Control-Allow-Headers"), "Origin, Content-Type, Accept, Authorization") << what;
}

// A table of requests with the exact status, content type and body expected. Clients read these
// bytes, so a change of field order or spacing in an answer fails here as well as a change of
// meaning.
TEST_F(EmbeddedCouchServerTest, AnswersEachRouteWithItsExactWire) {
    const std::string wrong = basicHeader("caisse1", "pas-le-bon");
    const std::string account = basicHeader("caisse1", "secret-1");
    const std::string unauthorized = R"({"error":"unauthorized","reason":"Authentification requise"})";
    const std::string info =
        R"j({"couchdb":"Welcome","version":"2.0.0","vendor":{"name":"TavrinERP Embedded (SQLite)"},"uuid":"tavrin-erp-embedded"})j";
    struct Case {
        const char* what;
        std::string method;
        std::string path;
        std::optional<std::string> auth;
        std::string body;
        int status;
        std::string contentType;
        std::string answer;
    };
    // Stored first because two rows depend on it: one reads the document back with its accents,
    // the other asks for the same name with "%3A" for the colon and must not find it.
    ASSERT_EQ(send("PUT", "/tavrin_erp/user_session_lock:n1", local, R"({"texte":"Café crème"})").status, 200);
    const std::string untyped = "application/octet-stream";
    // The update_seq of the database row, 1741077000000, equals the ManualClock's 2025-03-04 08:30
    // UTC in milliseconds, so it changes with the date in SetUp(). Two rows fix that targets stay
    // raw: "a%2fb" is echoed undecoded by DELETE, and an escaped colon names another document.
    // Deleting an absent document still answers 200.
    const std::vector<Case> cases = {
        {"open root", "GET", "/", std::nullopt, "", 200, "application/json", info},
        {"root, wrong password", "GET", "/", wrong, "", 401, "application/json", unauthorized},
        {"root, loopback credential", "GET", "/", local, "", 200, "application/json", info},
        {"root, account", "GET", "/?x=1", account, "", 200, "application/json", info},
        {"preflight anywhere, no header", "OPTIONS", "/nulle/part", std::nullopt, "", 200, "", ""},
        {"database information", "GET", "/tavrin_erp", local, "", 200, "application/json",
         R"({"db_name":"tavrin_erp","update_seq":1741077000000,"doc_count":0})"},
        {"database, no header", "GET", "/tavrin_erp", std::nullopt, "", 401, "application/json", unauthorized},
        {"mis-cased database", "GET", "/TAVRIN_ERP", local, "", 404, untyped, R"({"error":"not_found"})"},
        {"empty identifier", "GET", "/tavrin_erp/", local, "", 404, untyped, R"({"error":"not_found"})"},
        {"absent memory document", "GET", "/tavrin_erp/user_session_lock:x", local, "", 404, untyped, R"({"error":"not_found"})"},
        {"unknown collection", "GET", "/tavrin_erp/col:inconnue.json", local, "", 404, untyped,
         R"({"error":"not_found","reason":"Exception: Collection inconnue: inconnue.json"})"},
        {"PUT of an array", "PUT", "/tavrin_erp/user_session_lock:x", local, "[1,2]", 500, untyped + "; charset=utf-8", ""},
        {"PUT of no JSON", "PUT", "/tavrin_erp/user_session_lock:x", local, "pas du json", 500, untyped, ""},
        {"POST ends nowhere", "POST", "/tavrin_erp", local, "{}", 404, untyped, R"({"error":"not_found"})"},
        {"HEAD ends nowhere", "HEAD", "/", local, "", 404, untyped, ""},
        {"DELETE of an absent document", "DELETE", "/tavrin_erp/user_session_lock:x?rev=3", local, "", 200,
         "application/json", R"({"ok":true,"id":"user_session_lock:x"})"},
        {"raw target kept", "DELETE", "/tavrin_erp/a%2fb", local, "", 200, "application/json",
         R"({"ok":true,"id":"a%2fb"})"},
        {"accented memory document", "GET", "/tavrin_erp/user_session_lock:n1", local, "", 200, "application/json; charset=utf-8",
         R"({"_id":"user_session_lock:n1","_rev":"1-kv","texte":"Café crème"})"},
        {"percent escapes not decoded", "GET", "/tavrin_erp/user_session_lock%3An1", local, "", 404, untyped,
         R"({"error":"not_found"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Reply r = send(c.method, c.path, c.auth, c.body);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.contentType, c.contentType) << c.what;
        // Only the error code of a failed save is compared; the rest of its body is left free,
        // which is why those rows have an empty expected answer.
        if (c.status == 500) {
            EXPECT_EQ(r.json().at("error"), "save_failed") << c.what;
        } else {
            EXPECT_EQ(r.body, c.answer) << c.what;
        }
        // HEAD is left out because its answer has no body, while its Content-Length may state the
        // size a GET would have had.
        if (c.method != "HEAD") {
            EXPECT_EQ(std::stoul(r.headers.find("Content-Length")->second), r.body.size()) << c.what;
        }
        // Run for each row, errors and the preflight included: a browser hides an answer without
        // these headers from the page, which would then not see the 401 or 404.
        expectCors(r.headers, c.what);
        if (c.status == 401) {
            auto it = r.headers.find("WWW-Authenticate");
            ASSERT_NE(it, r.headers.end()) << c.what;
            EXPECT_EQ(it->second, "Basic realm=\"tavrin_erp\"") << c.what;
        }
    }
}

// The byte E9 is "é" in ISO-8859-1 and no valid UTF-8 at this place. The charset of the
// Content-Type must therefore be applied before the JSON is read, and the text comes back as the
// two UTF-8 bytes C3 A9.
TEST_F(EmbeddedCouchServerTest, ReadsALatin1BodyAsText) {
    ASSERT_EQ(send("PUT", "/tavrin_erp/user_session_lock:n3", local, "{\"texte\":\"Caf\xE9\"}",
                   "application/json; charset=iso-8859-1").status, 200);
    EXPECT_EQ(send("GET", "/tavrin_erp/user_session_lock:n3", local).json().at("texte"), "Café");
}

// Follows one session lock through write, replacement and deletion, then checks the limits on what
// may be kept: which names, how large and how many.
TEST_F(EmbeddedCouchServerTest, KeepsMemoryDocumentsApartFromTheRoutesTheyShadow) {
    const std::string id = "/tavrin_erp/user_session_lock:user-caisse";
    // The "_id" and "_rev" in this body differ from the real ones on purpose. The server must put
    // its own in their place, taking the identifier from the path, and keep the remaining fields.
    Reply put = send("PUT", id, local, R"({"_id":"autre","_rev":"9-x","deviceId":"poste-2","at":12})");
    EXPECT_EQ(put.body, R"({"ok":true,"id":"user_session_lock:user-caisse","rev":"1-kv"})");
    EXPECT_EQ(send("GET", id, local).body,
              R"({"_id":"user_session_lock:user-caisse","_rev":"1-kv","deviceId":"poste-2","at":12})");
    // A write replaces the whole object.
    send("PUT", id, local, R"({"deviceId":"poste-3"})");
    // The first write held "at": 12 and the second did not. Reading the default -1 shows that the
    // fields were replaced and not merged.
    EXPECT_EQ(send("GET", id, local).json().value("at", -1), -1);
    EXPECT_EQ(send("DELETE", id, local).status, 200);
    // Repeating the deletion gives the same answer, so a client may retry without first checking
    // that the lock is still there.
    EXPECT_EQ(send("DELETE", id, local).status, 200);
    EXPECT_EQ(send("GET", id, local).body, R"({"error":"not_found"})");

    // Only session locks are kept in memory, each small and a bounded number
    // of them: nothing else a device sends takes the server's memory.
    for (const char* other : {"/tavrin_erp/_meta", "/tavrin_erp/note:1", "/tavrin_erp/user_session_lock:",
                              "/tavrin_erp/user_session_lockx"}) {
        // The four names are a server document, a free name, the lock prefix with nothing after
        // it, and a name that lacks the colon. Only the prefix followed by an identifier is
        // accepted.
        const Reply r = send("PUT", other, local, R"({"a":1})");
        EXPECT_EQ(r.status, 400) << other;
        EXPECT_EQ(r.json().at("error"), "bad_request") << other;
    }
    // "_meta" is still the server's own document and shows no trace of the {"a":1} sent to it
    // above.
    EXPECT_EQ(send("GET", "/tavrin_erp/_meta", local).body, R"({"_bootId":")" + server->bootId() + R"(","_version":")" +
                                                                  applicationVersion() + R"(","_machines":{}})");
    EXPECT_EQ(send("GET", "/tavrin_erp/note:1", local).status, 404);
    // The value alone fills the limit, and the JSON around it adds 15 bytes, so the body is
    // certain to be too large. The lock was deleted earlier, which lets the 404 that follows prove
    // nothing was stored.
    const std::string big(EmbeddedCouchServer::kMemoryDocumentMaxBytes, 'x');
    EXPECT_EQ(send("PUT", id, local, R"({"deviceId":")" + big + R"("})").status, 413);
    EXPECT_EQ(send("GET", id, local).status, 404) << "a refused write stores nothing";
    EXPECT_EQ(server->memoryDocumentCount(), 0u);

    // Calls handle() directly, without a connection for each of the many locks. The peer address
    // has to be a loopback one, since the local credential is accepted from there only.
    const auto lock = [&](std::size_t n) {
        return server->handle(LanRequest{.method = "PUT",
                                         .target = "/tavrin_erp/user_session_lock:u" + std::to_string(n),
                                         .authorization = local,
                                         .peerAddress = "127.0.0.1",
                                         .body = R"({"deviceId":"p"})"});
    };
    // The store is empty at this point, as checked just above, so exactly kMemoryDocumentsMax new
    // locks fit, u0 up to the one numbered max - 1.
    for (std::size_t n = 0; n < EmbeddedCouchServer::kMemoryDocumentsMax; ++n) ASSERT_EQ(lock(n).status, 200) << n;
    EXPECT_EQ(lock(EmbeddedCouchServer::kMemoryDocumentsMax).status, 503) << "one too many";
    // u7 is already held, so writing it again replaces an entry and adds none. The bound must not
    // stop a device from refreshing its lock when the store is full.
    EXPECT_EQ(lock(7).status, 200) << "a held lock is still refreshed";
    EXPECT_EQ(server->memoryDocumentCount(), EmbeddedCouchServer::kMemoryDocumentsMax);
}

// Numbers drawn over HTTP and numbers drawn by the service come from the same counters, which is
// what keeps two machines from receiving the same one.
TEST_F(EmbeddedCouchServerTest, DrawsNumbersFromTheDatabaseCounters) {
    const auto draw = [&](const std::string& body) { return send("POST", "/tavrin_erp/_sequence", local, body); };
    EXPECT_EQ(draw(R"({"counter":"facturation","key":"FAC-2025"})").body,
              R"({"ok":true,"counter":"facturation","key":"FAC-2025","value":1})");
    EXPECT_EQ(draw(R"({"counter":"facturation","key":"FAC-2025"})").json().at("value"), 2);
    // A different counter with its own key starts at 1, whatever "facturation" has reached.
    EXPECT_EQ(draw(R"({"counter":"compta","key":"VT-2025"})").json().at("value"), 1);
    // HTTP drew 1 and 2 for this key, so the service's own draw gives 3.
    EXPECT_EQ(service->nextSequenceFacturation("FAC-2025"), 3);

    // The bodies are empty, not an object, not JSON, or have an unknown counter, a missing
    // counter, a missing key, an empty key or a key that is no string. Each must be answered 400.
    for (const char* body : {"", "[]", "pas du json", R"({"counter":"stock","key":"A"})", R"({"key":"A"})",
                             R"({"counter":"compta"})", R"({"counter":"compta","key":""})",
                             R"({"counter":"compta","key":7})"}) {
        const Reply r = draw(body);
        EXPECT_EQ(r.status, 400) << body;
        EXPECT_EQ(r.json().at("error"), "bad_request") << body;
    }
    // One number was drawn for this key above, so 2 shows that the refused requests left its
    // counter alone.
    EXPECT_EQ(service->nextSequenceCompta("VT-2025"), 2);
}

// Crosses each kind of bad caller with each protected route. The verdict must be the same 401 for
// all, so that the answer does not reveal whether an account exists, is inactive or merely had a
// wrong password.
TEST_F(EmbeddedCouchServerTest, RefusesEveryProtectedRouteWithoutValidCredentials) {
    const std::vector<std::pair<const char*, std::optional<std::string>>> callers = {
        {"no header", std::nullopt},
        {"wrong password", basicHeader("caisse1", "secret-2")},
        {"inactive account", basicHeader("ancien", "secret-2")},
        {"unknown account", basicHeader("personne", "secret-1")},
        {"loopback user, wrong password", basicHeader("tavrin-local", "devine")},
        {"not Basic", "Bearer " + base64Encode("caisse1:secret-1")},
        {"credential in the URL only", std::nullopt},
    };
    struct Route {
        std::string method, path, body;
    };
    // "/nulle/part" is no route at all and still answers 401: the credential is judged before the
    // path is looked up, so a stranger cannot learn which paths exist.
    const std::vector<Route> routes = {
        {"GET", "/tavrin_erp", ""},
        {"GET", "/tavrin_erp/_changes?since=0", ""},
        {"GET", "/tavrin_erp/_meta", ""},
        {"GET", "/tavrin_erp/col:ventes.json", ""},
        {"PUT", "/tavrin_erp/user_session_lock:x", R"({"a":1})"},
        {"DELETE", "/tavrin_erp/user_session_lock:garde", ""},
        {"GET", "/images/produits/a.png", ""},
        {"PUT", "/images/produits/a.png", "PNG"},
        {"POST", "/tavrin_erp/_sequence", R"({"counter":"facturation","key":"K"})"},
        {"GET", "/nulle/part", ""},
    };
    // A stored lock gives the DELETE in the table something to remove. Without it the final check
    // could not tell a refused deletion from one that went through.
    ASSERT_EQ(send("PUT", "/tavrin_erp/user_session_lock:garde", local, R"({"b":2})").status, 200);
    for (const auto& [who, auth] : callers) {
        for (const auto& r : routes) {
            std::string path = r.path;
            // Puts a valid name and password in the query string, joined with "&" when the path
            // already has a query. Credentials count only in the header, so this caller is refused
            // like the one who sends none.
            if (std::string(who) == "credential in the URL only")
                path += std::string(path.find('?') == std::string::npos ? "?" : "&") + "user=caisse1&password=secret-1";
            // Past the wait that wrong passwords bring on this address:
            // each request gets its own verdict.
            clock->advance(std::chrono::seconds(61));
            const Reply a = send(r.method, path, auth, r.body);
            EXPECT_EQ(a.status, 401) << who << " " << r.method << " " << r.path;
            EXPECT_EQ(a.body, R"({"error":"unauthorized","reason":"Authentification requise"})") << who;
        }
    }
    // The effects are checked once all requests are done: the PUT stored no lock, the DELETE
    // removed none, the next number for "K" is still 1, and the images folder was not even
    // created.
    EXPECT_EQ(send("GET", "/tavrin_erp/user_session_lock:x", local).status, 404);
    EXPECT_EQ(send("GET", "/tavrin_erp/user_session_lock:garde", local).status, 200);
    EXPECT_EQ(service->nextSequenceFacturation("K"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "images")) << "no picture written";
}

// The document API is the machines' (the loopback credential and the
// administrator accounts client machines connect with); any other account
// reaches only the server information and the keyed operations.
TEST_F(EmbeddedCouchServerTest, ServesTheDocumentApiToMachineAccountsOnly) {
    // Two ways of being an administrator are covered: this account has the isAdmin flag, and the
    // next one has no flag but belongs to the group "role_admin". Both must count as machine
    // accounts.
    service->addUser(users::User{.id = "user-gerant", .username = "gerant", .email = "g@example.fr",
                                 .passwordHash = hashPassword("secret-3"), .isActive = true, .isAdmin = true});
    service->addUser(users::User{.id = "user-chef", .username = "chef", .email = "ch@example.fr",
                                 .passwordHash = hashPassword("secret-4"), .groupId = "role_admin",
                                 .isActive = true});
    const std::string cashier = basicHeader("caisse1", "secret-1");
    const std::string admin = basicHeader("gerant", "secret-3");
    const std::string groupAdmin = basicHeader("chef", "secret-4");
    // Reads the account from the database at each call, so it shows the present state. If the
    // account were gone, the empty User returned would have isAdmin at its default.
    const auto storedCashier = [&] {
        for (const auto& u : service->getUsers())
            if (u.id == "user-caisse") return u;
        return users::User{};
    };
    const Json users = send("GET", "/tavrin_erp/col:users.json", local).json();
    // The document is the server's own with a single flag changed. It is well formed, so its
    // refusal can only come from the caller's rights and not from its content.
    Json promoted = users;
    for (auto& u : promoted.at("users"))
        if (u.at("id") == "user-caisse") u["isAdmin"] = true;
    const std::string groups = R"({"permission_groups":[{"id":"g-tout","name":"Tout","permissions":{}}]})";
    const std::string lockDoc = "/tavrin_erp/user_session_lock:user-gerant";
    struct Case {
        const char* who;
        std::string auth;
        std::string method, path, body;
        int status;
    };
    // The rows run in order and share state. The administrator's lock is written after the
    // cashier's attempts to write and delete it, and the checks below expect that value,
    // "poste-1". The first row shows that the cashier's password is valid, so the 403 answers are
    // about rights and not about the credential.
    const std::vector<Case> cases = {
        {"cashier", cashier, "GET", "/", "", 200},
        {"cashier", cashier, "GET", "/tavrin_erp", "", 403},
        {"cashier", cashier, "GET", "/tavrin_erp/_meta", "", 403},
        {"cashier", cashier, "GET", "/tavrin_erp/_changes?since=0", "", 403},
        {"cashier", cashier, "GET", "/tavrin_erp/col:users.json", "", 403},
        {"cashier", cashier, "GET", "/tavrin_erp/col:ventes.json", "", 403},
        {"cashier", cashier, "PUT", "/tavrin_erp/col:users.json", promoted.dump(), 403},
        {"cashier", cashier, "PUT", "/tavrin_erp/col:permission_groups.json", groups, 403},
        {"cashier", cashier, "PUT", lockDoc, R"({"deviceId":"intrus"})", 403},
        {"cashier", cashier, "DELETE", lockDoc, "", 403},
        {"cashier", cashier, "POST", "/tavrin_erp/_sequence", R"({"counter":"facturation","key":"K"})", 403},
        {"cashier", cashier, "PUT", "/images/articles/a.jpg", "JPG", 403},
        {"cashier", cashier, "GET", "/images/articles/a.jpg", "", 403},
        {"group administrator", groupAdmin, "GET", "/tavrin_erp/_meta", "", 200},
        {"administrator", admin, "GET", "/tavrin_erp/_meta", "", 200},
        {"administrator", admin, "PUT", lockDoc, R"({"deviceId":"poste-1"})", 200},
        {"loopback", local, "GET", "/tavrin_erp/col:users.json", "", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.who) + " " + c.method + " " + c.path);
        const Reply r = send(c.method, c.path, c.auth, c.body);
        EXPECT_EQ(r.status, c.status);
        if (c.status == 403) {
            EXPECT_EQ(r.json().at("error"), "forbidden");
            EXPECT_NE(r.json().at("reason").get<std::string>().find("administrateur"), std::string::npos);
            // A refusal must not carry any of the data that was asked for, and password hashes
            // least of all.
            EXPECT_EQ(r.body.find("passwordHash"), std::string::npos);
        }
        expectCors(r.headers, c.who);
    }
    // Afterwards: the cashier is no administrator, no group was added, the
    // lock is the administrator's, no number drawn, no picture written.
    EXPECT_FALSE(storedCashier().isAdmin);
    for (const auto& g : service->getPermissionGroups()) EXPECT_NE(g.id, "g-tout");
    EXPECT_EQ(send("GET", lockDoc, local).json().at("deviceId"), "poste-1");
    // The cashier's POST used the same key, so a first value of 1 means that it drew nothing.
    EXPECT_EQ(service->nextSequenceFacturation("K"), 1);
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "images"));

    // A machine account reads the hashes (client machines check passwords
    // against them), but writes no account back: an account's password,
    // status and rights move only by the account operations.
    const Json read = send("GET", "/tavrin_erp/col:users.json", admin).json();
    bool hashes = false;
    for (const auto& u : read.at("users")) {
        // Compared with the stored hash itself: a field that was blanked or masked would be
        // present but would fail here.
        if (u.at("id") == "user-caisse") hashes = u.at("passwordHash") == storedCashier().passwordHash;
    }
    EXPECT_TRUE(hashes);
    // The same document the cashier tried to write is refused to an administrator too, so reading
    // accounts does not imply writing them.
    EXPECT_EQ(send("PUT", "/tavrin_erp/col:users.json", admin, promoted.dump()).status, 403);
    EXPECT_FALSE(storedCashier().isAdmin);
}

// A machine's credential writes whole only the few documents kept for it;
// any other collection is refused before its body is looked at, and its
// rows stay as stored. Other credentials are refused as on every route.
TEST_F(EmbeddedCouchServerTest, AMachineWritesWholeOnlyTheDocumentsKeptForIt) {
    service->addUser(users::User{.id = "user-gerant", .username = "gerant", .email = "g@example.fr",
                                 .passwordHash = hashPassword("secret-3"), .isActive = true, .isAdmin = true});
    // The discount of 12.5 is the value to watch. The sales document sent below would set it to 0,
    // so finding 12.5 afterwards proves that the row was left alone.
    service->addVente(ventes::Vente{.id = "v-1", .reference = "T-1", .remiseGlobale = 12.5});
    const std::string admin = basicHeader("gerant", "secret-3");
    // Counted before the requests because one of them sends an empty list of accounts, which would
    // remove them all if it were taken as a whole collection.
    const std::size_t accounts = service->getUsers().size();
    // The stored sales read fresh, the discount dropped, one sale added.
    Json sales = send("GET", "/tavrin_erp/col:ventes.json", local).json();
    sales["ventes"] = Json::array({ventes::Vente{.id = "v-1", .reference = "T-1", .remiseGlobale = 0}.toJson(),
                                   ventes::Vente{.id = "v-2", .reference = "T-2"}.toJson()});
    const std::string notice = R"({"notifications":[{"id":"n-1","title":"Ticket assigné"}]})";
    struct Case {
        const char* who;
        std::optional<std::string> auth;
        const char* doc;
        std::string body;
        int status;
        const char* reason;
    };
    // The reason text tells the two kinds of 403 apart: a machine is told that the collection goes
    // through the server, a cashier that an administrator is needed. The row whose body is no JSON
    // must also get 403; a parse error in its place would mean the body was read first.
    const std::vector<Case> cases = {
        {"loopback, sales", local, "ventes.json", sales.dump(), 403, "passe par le serveur : ventes "},
        {"administrator, sales", admin, "ventes.json", sales.dump(), 403, "passe par le serveur : ventes "},
        {"administrator, accounts", admin, "users.json", R"({"users":[]})", 403, "passe par le serveur : users "},
        {"administrator, body that is no JSON", admin, "factures.json", "{pas du json", 403, "factures"},
        {"cashier, notices", basicHeader("caisse1", "secret-1"), "notifications.json", notice, 403, "administrateur"},
        {"wrong password, notices", basicHeader("gerant", "faux"), "notifications.json", notice, 401, ""},
        {"no credential, notices", std::nullopt, "notifications.json", notice, 401, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.who);
        // Taken anew for each row, so a sequence that moves is reported against the request that
        // moved it. Other machines learn of changes through this number, and a refused write must
        // not wake them.
        const std::int64_t seq = server->lastSeq();
        const Reply r = send("PUT", std::string("/tavrin_erp/col:") + c.doc, c.auth, c.body);
        EXPECT_EQ(r.status, c.status) << r.body;
        if (c.status == 403) {
            EXPECT_EQ(r.json().at("error"), "forbidden");
            EXPECT_NE(r.json().at("reason").get<std::string>().find(c.reason), std::string::npos) << r.body;
        }
        EXPECT_EQ(server->lastSeq(), seq) << "nothing announced";
    }
    // The refused document held two sales, so a count of 1 and the old discount rule out both an
    // added and a changed row.
    const auto stored = service->getVentes();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_DOUBLE_EQ(stored[0].remiseGlobale, 12.5);
    EXPECT_EQ(service->getUsers().size(), accounts);
    EXPECT_TRUE(service->getNotifications().empty());

    // The documents kept for machines still write, with either machine credential.
    EXPECT_EQ(send("PUT", "/tavrin_erp/col:notifications.json", admin, notice).status, 200);
    // The same notice was refused three times above for its callers. It is stored once now, which
    // shows that the credential made the difference and not the document.
    ASSERT_EQ(service->getNotifications().size(), 1u);
    EXPECT_EQ(service->getNotifications()[0].title, "Ticket assigné");
    const Json message{{"messages", Json::array({clients::Message{.id = "m-1", .clientId = "cli-1", .contenu = "Bienvenue",
                                                                  .dateEnvoi = DateTime::utc(2025, 3, 4, 9, 0)}
                                                     .toJson()})}};
    EXPECT_EQ(send("PUT", "/tavrin_erp/col:messages.json", local, message.dump()).status, 200);
    EXPECT_EQ(service->getMessages().size(), 1u);
}

// passwordChecks() counts how often a password was really hashed, which makes the memory of passed
// headers visible: the same header sent twice must raise it once.
TEST_F(EmbeddedCouchServerTest, RemembersAPassedAccountOnlyUntilTheUsersChange) {
    const std::string account = basicHeader("caisse1", "secret-1");
    ASSERT_EQ(send("GET", "/", account).status, 200);
    const auto checks = server->credentials().passwordChecks();
    ASSERT_EQ(send("GET", "/", account).status, 200);
    EXPECT_EQ(server->credentials().passwordChecks(), checks) << "a passed header is remembered";

    auto users = service->getUsers();
    auto it = std::find_if(users.begin(), users.end(), [](const auto& u) { return u.username == "caisse1"; });
    ASSERT_NE(it, users.end());
    // The change goes through the service and not through the server. The remembered header must
    // be dropped all the same, or the old password would keep working.
    service->updateUser(it->copyWith({.passwordHash = hashPassword("nouveau")}));
    EXPECT_EQ(send("GET", "/", account).status, 401) << "the old password stops at once";
    EXPECT_EQ(send("GET", "/", basicHeader("caisse1", "nouveau")).status, 200);

    // Failures are not remembered: every wrong attempt is checked again.
    const auto before = server->credentials().passwordChecks();
    send("GET", "/", account);
    send("GET", "/", account);
    // Both requests were hashed although they are identical. Two failures stay well below the
    // fifth, from which on the address would wait and nothing would be hashed.
    EXPECT_EQ(server->credentials().passwordChecks(), before + 2);
}

// A wrong password is hashed once per request, ahead of it: neither the
// refusal before a body, nor the long-poll's hook, nor the routes hash it
// again on a worker.
TEST_F(EmbeddedCouchServerTest, AWrongPasswordIsCheckedOncePerRequestWhateverItsRoad) {
    const std::string wrong = basicHeader("caisse1", "pas-le-bon");
    struct Case {
        const char* method;
        const char* path;
        const char* body;
    };
    // The rows take the plain route, the write with a body, the long-poll and an operation. They
    // make four wrong passwords from one address. The fifth would still be checked but would start
    // a wait, so a sixth row would get 503 here unless the clock were advanced.
    for (const Case& c : {Case{"GET", "/", ""}, Case{"PUT", "/tavrin_erp/user_session_lock:w", R"({"a":1})"},
                          Case{"GET", "/tavrin_erp/_changes?feed=longpoll&since=0", ""},
                          Case{"POST", "/tavrin_erp/_operation/nulle.part", R"({"key":"k","args":{}})"}}) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        const auto before = server->credentials().passwordChecks();
        EXPECT_EQ(send(c.method, c.path, wrong, c.body).status, 401);
        EXPECT_EQ(server->credentials().passwordChecks(), before + 1);
    }
}

// Wrong passwords from one address: from the fifth, that address hears no
// verdict whatever it sends (the right password, remembered, included) until
// its wait is over, nor does the account aimed at from anywhere, while
// another address is answered at once for another account. A machine's own
// good requests clear a mistype of its own password, and so does the right
// password after the wait.
TEST_F(EmbeddedCouchServerTest, WrongPasswordsSlowTheirAddressWhateverItSendsNext) {
    // Uses the credential check directly, because the peer address is a plain argument there and
    // several machines can be played from one test.
    auto& check = server->credentials();
    const std::string right = basicHeader("caisse1", "secret-1");
    const auto wrong = [](int i) { return basicHeader("caisse1", "devine-" + std::to_string(i)); };
    const std::string guesser = "192.168.1.66";
    const std::string other = "192.168.1.20";
    ASSERT_EQ(check.check(right, guesser), LanAccess::account) << "remembered from now on";

    // Four failures, then a good request, then four more. Without the reset in between, the second
    // group would pass the fifth failure and its last attempts would be slowed instead of refused.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(check.check(wrong(i), guesser), LanAccess::refused);
    EXPECT_EQ(check.check(right, guesser), LanAccess::account) << "four mistypes do not stop a machine";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(check.check(wrong(i), guesser), LanAccess::refused);
    EXPECT_EQ(check.waitSecondsOf(guesser), 0) << "its good request cleared the count";
    // The attempt that starts the wait still gets its own verdict; the wait applies to the ones
    // after it.
    EXPECT_EQ(check.check(wrong(4), guesser), LanAccess::refused) << "the fifth is still checked";

    const auto checks = check.passwordChecks();
    // The right password, one tried before and a new one all get the same answer, so nothing can
    // be learned by sending passwords during the wait.
    EXPECT_EQ(check.check(right, guesser), LanAccess::slowed) << "the right password tells nothing";
    EXPECT_EQ(check.check(wrong(2), guesser), LanAccess::slowed);
    EXPECT_EQ(check.check(wrong(9), guesser), LanAccess::slowed);
    EXPECT_EQ(check.known(right, guesser), LanAccess::slowed);
    // prepare() does its hashing ahead of the request, so it too must look at the wait first. The
    // unchanged counter proves that none of the five calls since the snapshot hashed anything.
    check.prepare(wrong(10), guesser);
    EXPECT_EQ(check.passwordChecks(), checks) << "nothing is hashed for a waiting address";
    EXPECT_GE(check.waitSecondsOf(guesser), 1);
    // Another device is answered at once for another account; the account
    // aimed at waits wherever it is named.
    service->addUser(users::User{.id = "user-caisse-2", .username = "caisse2", .email = "c2@example.fr",
                                 .passwordHash = hashPassword("secret-3"), .isActive = true});
    // The two waits are separate. The other address is free to use "caisse2", but "caisse1" is
    // waiting wherever it is named, so guesses cannot be continued from a second device.
    EXPECT_EQ(check.check(basicHeader("caisse2", "secret-3"), other), LanAccess::account);
    EXPECT_EQ(check.check(basicHeader("caisse2", "faux"), other), LanAccess::refused);
    EXPECT_EQ(check.check(right, other), LanAccess::slowed);
    // With a user name the answer includes the wait of that account; with the address alone it
    // does not, and this address has none of its own.
    EXPECT_GE(check.waitSecondsOf(other, "caisse1"), 1);
    EXPECT_EQ(check.waitSecondsOf(other), 0);

    // Over HTTP the wait is one answer for any credential.
    for (int i = 0; i < 5; ++i) check.check(wrong(i), "127.0.0.1");
    // HTTP requests in this test arrive from 127.0.0.1. The right password and a new wrong one get
    // the same 503, and Retry-After tells an honest client when to try again.
    for (const std::string& header : {right, wrong(11)}) {
        const Reply r = send("GET", "/", header);
        EXPECT_EQ(r.status, 503);
        EXPECT_EQ(r.json().at("error"), "service_unavailable");
        EXPECT_FALSE(r.headers.find("Retry-After") == r.headers.end());
    }

    // Two seconds of the manual clock are enough for this first wait. The right password then
    // clears the count, so the single failure after it is refused without starting another wait.
    clock->advance(std::chrono::seconds(2));
    EXPECT_EQ(check.check(right, guesser), LanAccess::account) << "the wait is over";
    EXPECT_EQ(check.check(wrong(12), guesser), LanAccess::refused) << "and the right password cleared the count";
    EXPECT_EQ(check.check(right, guesser), LanAccess::account);
}

// An employee alternating guesses at another's password with requests under
// his own account: his good requests lift nothing, and from the first wait
// on every request of the address waits, and so does the account guessed.
TEST_F(EmbeddedCouchServerTest, GuessesBetweenGoodRequestsOfAnotherAccountAreSlowedFromTheFirstWait) {
    // The second account plays the employee's own. Its password is right throughout, so each time
    // it is refused below, the cause is the wait and not the credential.
    service->addUser(users::User{.id = "user-caisse-2", .username = "caisse2", .email = "c2@example.fr",
                                 .passwordHash = hashPassword("secret-3"), .isActive = true});
    const std::string own = basicHeader("caisse2", "secret-3");
    const auto guess = [](int i) { return basicHeader("caisse1", "devine-" + std::to_string(i)); };
    // Expects the slowed answer with a wait of at least one second. The ASSERT inside leaves only
    // this lambda, so the test goes on to its next step.
    const auto expectSlowed = [&](const std::string& header, const char* what) {
        const Reply r = send("GET", "/", header);
        EXPECT_EQ(r.status, 503) << what;
        const auto after = r.headers.find("Retry-After");
        ASSERT_NE(after, r.headers.end()) << what;
        EXPECT_GE(std::stoi(after->second), 1) << what;
    };
    // One counter numbers the guesses over the whole test, so no two of them send the same
    // password.
    int n = 0;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(send("GET", "/", guess(n++)).status, 401);
    // A good request under another account. It must not reset the failures aimed at "caisse1", and
    // the next guess shows that it did not: as the fifth, it starts the wait.
    EXPECT_EQ(send("GET", "/", own).status, 200);
    EXPECT_EQ(send("GET", "/", guess(n++)).status, 401) << "the fifth guess is still checked";
    expectSlowed(own, "his own account, after the fifth guess");
    expectSlowed(basicHeader("caisse1", "secret-1"), "the right password guessed");
    EXPECT_EQ(server->credentials().check(basicHeader("caisse1", "secret-1"), "192.168.1.30"), LanAccess::slowed)
        << "the account guessed waits at another address too";
    // At another address the employee's own account works at once, so the wait belongs to his
    // address and to the guessed account, not to his account.
    EXPECT_EQ(server->credentials().check(own, "192.168.1.30"), LanAccess::account);

    // Each wait over, one more guess earns the next one at once.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // The clock is moved past the wait, but the count behind it remains. One more guess is
        // enough to wait again, unlike at the beginning, where five were needed.
        clock->advance(std::chrono::seconds(65));
        EXPECT_EQ(send("GET", "/", own).status, 200);
        EXPECT_EQ(send("GET", "/", guess(n++)).status, 401);
        expectSlowed(own, "after a guess past the wait");
    }
    // The right password of the account guessed, after the wait, lifts its
    // count, and the address's, whose failures all aimed at it.
    clock->advance(std::chrono::seconds(65));
    EXPECT_EQ(send("GET", "/", basicHeader("caisse1", "secret-1")).status, 200);
    // Four guesses are answered 401 again and the own account still passes. Had the old count been
    // kept, the first of them would already have started a wait.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(send("GET", "/", guess(n++)).status, 401);
    EXPECT_EQ(send("GET", "/", own).status, 200);
}

// The loopback credential stands for the machine itself, so the address it comes from is part of
// the check, and the same header is refused from anywhere else.
TEST_F(EmbeddedCouchServerTest, AcceptsTheLoopbackCredentialFromLoopbackPeersOnly) {
    auto& check = server->credentials();
    const auto [user, password] = server->localCredential();
    const std::string header = basicHeader(user, password);
    for (const char* peer : {"127.0.0.1", "127.8.9.10", "::1", "::ffff:127.0.0.1"})
        EXPECT_TRUE(check.accepts(header, peer)) << peer;
    for (const char* peer : {"192.168.1.20", "10.0.0.7", "::ffff:192.168.1.20", "fe80::1", ""})
        EXPECT_FALSE(check.accepts(header, peer)) << peer;
    // The four headers are one without the colon between name and password, one that is not
    // base64, one with the scheme in lower case, and one with nothing after the scheme.
    for (const std::string& bad : {"Basic " + base64Encode(user + password), std::string("Basic ???"),
                                   "basic " + base64Encode(user + ":" + password), std::string("Basic ")})
        EXPECT_FALSE(check.accepts(bad, "127.0.0.1")) << bad;

    // Each start makes a new password; the old one stops working.
    server->stop();
    // The credential ends with stop() and not only with the next start, so a header kept from the
    // earlier run is of no use in between either.
    EXPECT_FALSE(check.accepts(header, "127.0.0.1"));
    ASSERT_TRUE(server->start(false));
    EXPECT_NE(server->localCredential().second, password);
    EXPECT_FALSE(check.accepts(header, "127.0.0.1"));
}

// The revision of a collection document is derived from its stored rows, which lets a client tell
// from "_rev" alone whether anything changed.
TEST_F(EmbeddedCouchServerTest, ServesACollectionWithTheRevisionOfItsRows) {
    // Computes the expected revision from the database at each call, so the same lambda serves
    // before and after the new account is added.
    const auto revision = [&] { return "1-" + std::to_string(service->collectionRevision(UserIsar::schema())); };
    const Reply first = send("GET", "/tavrin_erp/col:users.json", local);
    ASSERT_EQ(first.status, 200);
    const Json body = first.json();
    EXPECT_EQ(body.at("_id"), "col:users.json");
    EXPECT_EQ(body.at("_rev"), revision());
    std::vector<std::string> names;
    for (const auto& u : body.at("users")) names.push_back(u.at("username"));
    EXPECT_EQ(names.size(), service->getUsers().size());
    EXPECT_NE(std::find(names.begin(), names.end(), "caisse1"), names.end());
    // The number is kept, and not a fixed value, because the database may hold more accounts than
    // the two added in SetUp().
    const std::size_t stored = names.size();
    EXPECT_EQ(send("GET", "/tavrin_erp/col:users.json", local).json().at("_rev"), body.at("_rev"))
        << "unchanged rows, same revision";

    service->addUser(users::User{.id = "user-3", .username = "trois", .email = "3@example.fr"});
    const Json after = send("GET", "/tavrin_erp/col:users.json", local).json();
    EXPECT_NE(after.at("_rev"), body.at("_rev"));
    EXPECT_EQ(after.at("_rev"), revision());
    EXPECT_EQ(after.at("users").size(), stored + 1);

    for (const char* doc : {"ventes.json", "commandes.json", "sessions_caisse.json", "articles.json",
                            "clients.json", "stock_emplacements.json"}) {
        const Reply r = send("GET", std::string("/tavrin_erp/col:") + doc, local);
        EXPECT_EQ(r.status, 200) << doc;
        // The rows sit under the document's name without its ".json" ending, which is 5
        // characters: "ventes.json" has 11, and the first 6 give "ventes".
        const std::string key = std::string(doc).substr(0, std::string(doc).size() - 5);
        EXPECT_TRUE(r.json().at(key).is_array()) << doc;
    }
    // Names are exact.
    EXPECT_EQ(send("GET", "/tavrin_erp/col:Users.json", local).status, 404);
    EXPECT_EQ(send("GET", "/tavrin_erp/col:users", local).status, 404);

    // A write to a collection it does not know is refused and changes nothing.
    const std::int64_t seq = server->lastSeq();
    // Reading an unknown collection gives 404, but writing one gives 403: a write is allowed only
    // for the documents kept for machines, and an unknown name is not among them.
    const Reply put = send("PUT", "/tavrin_erp/col:Users.json", local, R"({"users":[]})");
    EXPECT_EQ(put.status, 403);
    EXPECT_EQ(put.json().at("error"), "forbidden");
    EXPECT_EQ(service->getUsers().size(), stored + 1);
    EXPECT_EQ(server->lastSeq(), seq) << "nothing announced";
}

// Occupies a loopback port and returns its number, or -1 when it cannot. The socket is handed back
// through fd and must stay open for as long as the port is to be taken; the caller closes it.
int takenPort(int& fd) {
    fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 1) != 0) return -1;
    // The socket was bound to port 0, so the system chose the number, and getsockname() is the way
    // to learn it. It comes in network byte order, hence ntohs().
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// Separates what belongs to the server object from what belongs to one run. Memory documents and
// the boot identifier survive stop() and start(); the password does not.
TEST_F(EmbeddedCouchServerTest, StartsOnceAndKeepsItsStateAcrossARestart) {
    const int port = server->port();
    // The second start changes nothing: it reports success and leaves the port as it was, so
    // callers need not ask isRunning() first.
    EXPECT_TRUE(server->start(false)) << "a second start answers true";
    EXPECT_EQ(server->port(), port);
    EXPECT_EQ(server->getServerUrl().value_or("").find("http://"), 0u);

    send("PUT", "/tavrin_erp/user_session_lock:x", local, R"({"a":1})");
    const std::string boot = server->bootId();
    server->stop();
    EXPECT_FALSE(server->isRunning());
    EXPECT_FALSE(server->getServerUrl().has_value());
    server->stop();  // stopping twice is harmless
    ASSERT_TRUE(server->start(false));
    // The restart made a new password, so the header from SetUp() would get 401 here.
    local = basicHeader(server->localCredential().first, server->localCredential().second);
    EXPECT_EQ(send("GET", "/tavrin_erp/user_session_lock:x", local).body, R"({"_id":"user_session_lock:x","_rev":"1-kv","a":1})");
    EXPECT_EQ(send("GET", "/tavrin_erp/_meta", local).json().at("_bootId"), boot);
}

// A start that fails must undo what it had begun. The test looks for each possible remainder: the
// beacon, the credential and the watcher on the collections.
TEST_F(EmbeddedCouchServerTest, FailsCleanlyOnATakenPort) {
    int fd = -1;
    const int port = takenPort(fd);
    ASSERT_GT(port, 0);
    // The beacon goes to a listener on loopback.
    const int beaconPort = testing::freeUdpPort();
    LanDiscoveryService discovery(
        LanDiscoveryService::Options{.broadcastAddress = "127.0.0.1", .port = beaconPort, .listenAddress = "127.0.0.1"});
    LanDiscoveryService listener(LanDiscoveryService::Options{.port = beaconPort, .listenAddress = "127.0.0.1"});
    // Listening begins before the first start attempt, so a beacon sent by mistake during the
    // failed start would be caught.
    listener.startListening();
    EmbeddedCouchServer other(EmbeddedCouchServer::Options{
        .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = port,
        .discovery = &discovery});
    EXPECT_FALSE(other.start(false));
    EXPECT_TRUE(other.lastError().has_value());
    EXPECT_FALSE(other.isRunning());
    EXPECT_EQ(other.port(), 0);
    EXPECT_FALSE(discovery.isBroadcasting());
    EXPECT_FALSE(listener.waitForDatagrams(1, std::chrono::milliseconds(50))) << "no beacon sent";
    EXPECT_TRUE(other.localCredential().second.empty()) << "no credential (nor users watch) left behind";
    // A watcher left running would raise this number when the account below is added. The clock is
    // advanced before the second reading, so that a watcher that waits a little before it
    // announces would show as well.
    const std::int64_t seq = other.lastSeq();
    service->addUser(users::User{.id = "user-apres", .username = "apres", .email = "ap@example.fr",
                                 .passwordHash = hashPassword("x"), .isActive = true});
    clock->advance(std::chrono::seconds(2));
    EXPECT_EQ(other.lastSeq(), seq) << "no collection watcher left behind";
    ::close(fd);
    // The port free again, the same instance starts, clears the error and beacons.
    EXPECT_TRUE(other.start(false)) << other.lastError().value_or("");
    EXPECT_FALSE(other.lastError().has_value());
    EXPECT_TRUE(discovery.isBroadcasting());
    // The wait is real time and not the manual clock, because the datagram travels through a real
    // UDP socket. It returns as soon as one arrives, so 5 seconds is only the longest it may take.
    ASSERT_TRUE(listener.waitForDatagrams(1, std::chrono::seconds(5)));
    ASSERT_EQ(listener.servers().size(), 1u);
    // The beacon carries the device identifier stored in the database, so a client can recognise
    // the same server again after its address has changed.
    EXPECT_EQ(listener.servers()[0].machineId, service->getOrCreateMongoSyncDeviceId());
    EXPECT_EQ(listener.servers()[0].port, port) << "the port it listens on";
    EXPECT_EQ(listener.servers()[0].ip, "127.0.0.1") << "the one address it is bound to";
    other.stop();
    EXPECT_FALSE(discovery.isBroadcasting()) << "the beacon ends with the server";
}

// Two preferences decide whether a machine serves: the enabled flag and the client lock. The steps
// build on each other, because each one leaves its preferences for the next.
TEST_F(EmbeddedCouchServerTest, FollowsTheMachineRolePreferences) {
    auto idle = makeServer(0);
    prefs.setBool(EmbeddedCouchServer::kServerEnabledKey, false);
    EXPECT_FALSE(idle->startIfEnabled(false));
    // enableAndStart() overrides the false stored above and writes true, so the choice holds at
    // the next launch too; disableAndStop() does the reverse.
    EXPECT_TRUE(idle->enableAndStart());
    EXPECT_EQ(prefs.getBool(EmbeddedCouchServer::kServerEnabledKey), true);
    idle->disableAndStop();
    EXPECT_FALSE(idle->isRunning());
    EXPECT_EQ(prefs.getBool(EmbeddedCouchServer::kServerEnabledKey), false);

    prefs.remove(EmbeddedCouchServer::kServerEnabledKey);
    // The enabled flag is set back to true by hand after the lock. The start must still be
    // refused, which shows that the lock outranks the flag.
    EmbeddedCouchServer::lockAsClient(prefs);
    EXPECT_TRUE(EmbeddedCouchServer::isClientModeLocked(prefs));
    prefs.setBool(EmbeddedCouchServer::kServerEnabledKey, true);
    EXPECT_FALSE(idle->startIfEnabled(false)) << "a locked client never serves";
    prefs.remove(EmbeddedCouchServer::kClientModeLockedKey);
    prefs.remove(EmbeddedCouchServer::kServerEnabledKey);
    // Both keys are gone here, the state of a new installation. A missing flag is read as enabled,
    // unlike a stored false, which kept the server from starting at the top of this test.
    EXPECT_TRUE(idle->startIfEnabled(false)) << "unset means enabled";
}

}  // namespace
}  // namespace tavrin
