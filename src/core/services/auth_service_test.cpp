/*
 * Signs users in through AuthService against real HTTP on loopback, and checks the resulting user,
 * the session, the lease and the audit journal. The fixtures stack: one runs an embedded server
 * over a database and reads it as the server machine does, a second adds a client machine joined
 * to that server, and a third puts a scripted server in its place. The server must be started
 * before a connection is made, and the connection made before a sign-in, because AuthService picks
 * the LAN or the local path from the connection's state at that moment. Waits, idle times and
 * heartbeats follow a test clock that the tests advance by hand. Tests about tills often bypass
 * AuthService and send raw requests, to see the status codes it turns into exceptions.
 */
#include "core/services/auth_service.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>

#include "core/repository/dadud_service.h"
#include "core/repository/lan_http.h"
#include "core/services/embedded_couch_server_native.h"
#include "features/users/services/users_test_fixture.h"
#include "lan_stand_in_server.h"
#include "platform/ids.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin {
namespace {

using users::PermissionGroup;
using users::PermissionMap;
using users::User;
using namespace std::chrono_literals;

// The own right is "ventes", which no group in these tests grants, so an assertion on rights shows
// whether they came from the account or from its group. The hash is in the current form; tests of
// the older form overwrite passwordHash afterwards.
User account(const std::string& id, const std::string& username, const std::string& password = "secret") {
    return User{.id = id,
                .username = username,
                .passwordHash = hashPassword(password),
                .firstName = "Awa",
                .lastName = "Diop",
                .directPermissions = PermissionMap{{"ventes", {"voir"}}}};
}

// Sign-in on the server machine, whose document client reads its own
// embedded LAN server (127.0.0.1, free port) with the loopback credential,
// over a real database file.
class AuthServiceServerTest : public users::testing::UsersServiceTest {
protected:
    // The base runs first because it creates the service the server points at. A fatal assertion
    // here keeps the test body from running, so no test meets a server that did not start.
    void SetUp() override {
        UsersServiceTest::SetUp();
        // Port 0 lets the system pick a free port, so parallel runs do not collide. The real
        // number exists once start() has succeeded, which is why url() asks the server for it.
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        const auto [user, password] = server->localCredential();
        // This connection is what sends the server machine down the LAN path: it does have a
        // database, so usesLanPath() would otherwise answer false.
        ASSERT_TRUE(connection.connect(url(), user, password));
        service->addPermissionGroup(PermissionGroup{.id = "g_caisse", .name = "Caisse",
                                                    .permissions = PermissionMap{{"pos", {"vendre", "encaisser"}}}});
        // The inactive group grants a right of its own, "stocks", so a lookup that ignored
        // isActive would show up as wrong rights rather than pass unnoticed.
        service->addPermissionGroup(PermissionGroup{.id = "g_vieux", .name = "Ancien groupe",
                                                    .permissions = PermissionMap{{"stocks", {"voir"}}}, .isActive = false});
    }
    // The server holds a raw pointer to the service, so it has to be gone before the base tears
    // its objects down.
    void TearDown() override {
        server.reset();
        UsersServiceTest::TearDown();
    }
    // Built from the live server at each call, so it must not be used between a reset of the
    // server and its replacement. The restart helpers read the port before the reset for the same
    // reason.
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server->port()); }
    // Only the connection and the database vary between machines. The user service, the lock and
    // the journal are the fixture's in both cases, so users->currentUser() and journal() also show
    // what a sign-in at the client machine did. The short timeout keeps a request without an
    // answer from holding a test for the default eight seconds.
    AuthService authOn(DadudService& conn, IsarDatabaseService& db) {
        return AuthService({.database = &db, .connection = &conn, .users = users.get(), .lock = lock.get(),
                            .audit = audit.get(), .timeout = 2000ms});
    }
    // Flattens each entry to action and mode, such as "login:lan", so that one comparison checks
    // order, count and path together. An entry without a mode ends at the colon and still breaks
    // an exact match.
    std::vector<std::string> journal() {
        std::vector<std::string> out;
        for (const auto& e : auditEntries()) out.push_back(e.actionKey + ":" + e.payload->after.value("mode", ""));
        return out;
    }

    // Held by pointer so that a test can destroy it and start another on the same port, over the
    // same service and preferences, which is how a restart is played.
    std::unique_ptr<EmbeddedCouchServer> server;
    InMemorySecureKeyStore secrets;
    // Declared after the key store it points to: members are destroyed in reverse order, so the
    // connection goes first.
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
};

// Covers the choices of withGroupRights: an active group replaces the name and the rights, an
// inactive or absent group leaves the stored name and the own rights, and an administrator skips
// the group lookup altogether.
TEST_F(AuthServiceServerTest, AccountsAndRightsAsTheServerServesThem) {
    User grouped = account("u_grouped", "caisse");
    grouped.groupId = "g_caisse";
    grouped.groupName = "Nom stocké";
    User inactiveGroup = account("u_inactive_group", "vieux");
    inactiveGroup.groupId = "g_vieux";
    inactiveGroup.groupName = "Nom stocké";
    User missingGroup = account("u_missing_group", "perdu");
    missingGroup.groupId = "g_absent";
    missingGroup.groupName = "Nom stocké";
    User admin = account("u_admin2", "chef");
    admin.isAdmin = true;
    // The group exists and is active, so the expected result (own rights, no group name) can come
    // only from the isAdmin test. The name stays unset because withGroupRights starts from the
    // account's own groupName, which is not set here.
    admin.groupId = "g_caisse";
    for (const auto& u : {grouped, inactiveGroup, missingGroup, admin}) addAccount(u);
    AuthService auth = authOn(connection, *service);
    ASSERT_TRUE(auth.usesLanPath()) << "the server machine reads its own server";

    struct Case {
        std::string name, password;
        std::optional<std::string> groupName;
        PermissionMap rights;
    };
    const PermissionMap own{{"ventes", {"voir"}}};
    // The spaces around "caisse" are part of the case: authenticate trims the name before sending
    // it, while the password goes out as typed.
    const std::vector<Case> cases{
        {"  caisse ", "secret", "Caisse", PermissionMap{{"pos", {"vendre", "encaisser"}}}},
        {"vieux", "secret", "Nom stocké", own},
        {"perdu", "secret", "Nom stocké", own},
        {"chef", "secret", std::nullopt, own},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto user = auth.authenticate(c.name, c.password);
        ASSERT_TRUE(user);
        EXPECT_EQ(user->groupName, c.groupName);
        EXPECT_EQ(user->directPermissions, c.rights);
        // startSignedIn sets the current user and starts the heartbeat before authenticate
        // returns, so both can be checked at once.
        ASSERT_TRUE(users->currentUser());
        EXPECT_EQ(users->currentUser()->id, user->id);
        EXPECT_TRUE(lock->heartbeatRunning());
    }
    // One name differs by case, one is unknown, and one trims to nothing. Names are compared
    // exactly, so "Caisse" is not "caisse".
    for (const auto& refused : {"Caisse", "caisse-x", "   "}) EXPECT_FALSE(auth.authenticate(refused, "secret"));
    EXPECT_FALSE(auth.authenticate("caisse", "Secret"));
    // Four refusals leave three failures, because the blank name is not journaled. Each of the
    // three appears once: for a wrong password authenticateRemote sets journaled, and authenticate
    // then adds no second entry to the one the server wrote.
    EXPECT_EQ(journal(), (std::vector<std::string>{"login:lan", "login:lan", "login:lan", "login:lan",
                                                   "login_failed:lan", "login_failed:lan", "login_failed:lan"}))
        << "an empty name writes nothing";
}

// The returned user and the stored row must differ here: the first carries the group's rights for
// the session, the second keeps what the account was given. Saving the signed-in copy would make
// the group's rights permanent on the account.
TEST_F(AuthServiceServerTest, AnOldHashIsReplacedKeepingTheAccountsOwnRights) {
    User old = account("u_old", "ancien");
    old.passwordHash = sha256Hex("secret");
    old.groupId = "g_caisse";
    addAccount(old);
    // Moves time past the account's creation, so that the strict comparison of updatedAt with
    // createdAt below can tell a new stamp from the first one.
    clock->advance(60s);
    AuthService auth = authOn(connection, *service);
    const auto user = auth.authenticate("ancien", "secret");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->directPermissions, (PermissionMap{{"pos", {"vendre", "encaisser"}}}));

    const auto all = service->getUsers();
    const User row = *std::find_if(all.begin(), all.end(), [](const User& u) { return u.id == "u_old"; });
    EXPECT_FALSE(isLegacyPasswordHash(row.passwordHash));
    EXPECT_TRUE(verifyPassword("secret", row.passwordHash));
    EXPECT_EQ(row.directPermissions, (PermissionMap{{"ventes", {"voir"}}})) << "not the group's rights";
    // The signed-in copy gets the group's name and a lastLogin from withGroupRights. The row must
    // show neither, which proves that the rehash wrote the account as it was read.
    EXPECT_EQ(row.groupName, old.groupName);
    EXPECT_FALSE(row.lastLogin);
    ASSERT_TRUE(row.updatedAt);
    EXPECT_GT(row.updatedAt->microsecondsSinceEpoch(), old.createdAt.microsecondsSinceEpoch());
    // Signing in again goes through the stored replacement, so a hash taken of the wrong text
    // would fail here even though the first sign-in passed.
    EXPECT_TRUE(auth.authenticate("ancien", "secret")) << "the new hash signs in";
}

// A client machine: no local database, connected with the saved LAN
// credentials of an account of the site.
class AuthServiceClientTest : public AuthServiceServerTest {
protected:
    // The accounts must exist before saveAndConnect, since joining proves the administrator's
    // password to the running server. Note that the user name "awa" belongs to the id "u_caisse",
    // which later assertions on sessions and leases use.
    void SetUp() override {
        AuthServiceServerTest::SetUp();
        // The administrator who joins the client machine to the server.
        User poste = account("u_poste", "poste", kAdminPassword);
        poste.isAdmin = true;
        addAccount(poste);
        addAccount(account("u_caisse", "awa"));
        User old = account("u_old", "ancien");
        old.passwordHash = sha256Hex("secret");
        addAccount(old);
        clientDb = std::make_unique<IsarDatabaseService>(IsarDatabaseService::Options{
            .directory = dir.path() / "client", .preferences = &clientPrefs, .repository = &clientRepo});
        clientDb->initializeClientMode();
        // After this the client no longer connects as the administrator: client.endpoint() carries
        // the machine's own credential, and the tests copy that endpoint when they need to speak
        // as this till.
        ASSERT_TRUE(client.saveAndConnect(url(), "poste", kAdminPassword)) << client.lastError().value_or("");
    }
    // A distinctive text, so that finding it in a file of the client machine can only mean that it
    // was written there.
    static constexpr const char* kAdminPassword = "mdp-administrateur-7Q";
    void TearDown() override {
        clientDb.reset();
        AuthServiceServerTest::TearDown();
    }
    // The order of these members matters: the connection points at the preferences and the key
    // store, and the database at the preferences and the repository, so each is declared after
    // what it uses. The name "client.json" is also what the file scan below looks for.
    Preferences clientPrefs{dir.file("client.json")};
    InMemorySecureKeyStore clientSecrets;
    DadudService client{{.preferences = &clientPrefs, .secrets = &clientSecrets}};
    tavrin::testing::RecordingDataRepository clientRepo;
    std::unique_ptr<IsarDatabaseService> clientDb;
};

TEST_F(AuthServiceClientTest, WrongPasswordIsRefusedAndTheRightOneSignsIn) {
    AuthService auth = authOn(client, *clientDb);
    EXPECT_FALSE(auth.authenticate("awa", "faux"));
    // A session is stored only after a 200 answer with a readable account, so a refused password
    // must leave the connection as it was.
    EXPECT_FALSE(client.hasSession());
    EXPECT_TRUE(auth.authenticate("awa", "secret"));
    EXPECT_EQ(journal(), (std::vector<std::string>{"login_failed:lan", "login:lan"}));
}

// Joining sends the administrator's password once: the client machine keeps
// a credential of its own, which reads the accounts without any secret.
TEST_F(AuthServiceClientTest, JoiningLeavesNoAdministratorPasswordOnTheMachine) {
    const std::string user = clientPrefs.getString(DadudService::kUserPreference).value_or("");
    EXPECT_TRUE(DadudService::isMachineCredential(user)) << user;
    const auto secret = clientSecrets.read(DadudService::kPasswordSecret);
    ASSERT_TRUE(secret);
    EXPECT_NE(*secret, kAdminPassword);
    EXPECT_EQ(clientPrefs.getString(DadudService::kJoinedByPreference), "poste");
    // Looks at the raw bytes of both the preferences file and the database directory, since each
    // path contains "client". Files of the server side are skipped, as the claim concerns the
    // client machine alone.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file() || entry.path().string().find("client") == std::string::npos) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being parsed as a
        // function declaration.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(text.find(kAdminPassword), std::string::npos) << entry.path();
    }
    ASSERT_EQ(server->credentials().machines().size(), 1u);

    // Nobody signed in, it reads no account at all; signed in, the accounts
    // without their secrets.
    const auto accounts = [&] {
        // The endpoint is fetched anew at each call on purpose: the same lambda reads without a
        // session before the sign-in and with the session's token after it.
        const LanResponse r = lanRequest(*client.endpoint(), "GET", "/tavrin_erp/col:users.json", "", 5000ms);
        EXPECT_EQ(r.status, 200);
        return Json::parse(r.body).at("users");
    };
    EXPECT_TRUE(accounts().empty());
    AuthService auth = authOn(client, *clientDb);
    ASSERT_TRUE(auth.authenticate("awa", "secret"));
    const Json list = accounts();
    // Without this check an empty list would let the loop below pass without having looked at a
    // single account.
    ASSERT_FALSE(list.empty());
    for (const auto& u : list)
        for (auto key : users::kUserSecretKeys) EXPECT_FALSE(u.contains(std::string(key))) << key;
    // Nor may it join others.
    EXPECT_EQ(lanRequest(*client.endpoint(), "POST", "/tavrin_erp/_machines", R"({"name":"x"})", 5000ms).status, 403);
}

TEST_F(AuthServiceClientTest, TheSessionIsTheMachinesUntilSignOutAndOutlivesARestartOfTheServer) {
    AuthService auth = authOn(client, *clientDb);
    ASSERT_TRUE(auth.authenticate("awa", "secret"));
    ASSERT_TRUE(client.hasSession());
    EXPECT_EQ(server->credentials().sessionCount(), 1u);
    const std::string machine = clientPrefs.getString(DadudService::kUserPreference).value_or("");
    const std::string token = client.endpoint()->session;
    // A session is looked up by machine and token together, so the same token presented under the
    // server's local credential, as on the next line, names nobody.
    EXPECT_EQ(server->credentials().sessionUser(machine, token), "u_caisse");
    EXPECT_FALSE(server->credentials().sessionUser(LanCredentialCheck::kLocalUser, token)) << "another machine's";

    // The port is kept because the client has saved the address. The old server is destroyed
    // before the new one is built, so that the port is free to bind again.
    const int port = server->port();
    server.reset();
    server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
        .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = port});
    ASSERT_TRUE(server->start(false));
    EXPECT_EQ(server->credentials().sessionUser(machine, token), "u_caisse") << "a till mid-sale stays signed in";

    // A user service tied to the client's connection, because signing out has to reach the server
    // through the till that holds the session. It takes over the user whom the sign-in placed in
    // the fixture's service, and logout() must then clear both the token here and the session
    // there.
    users::UserService signedIn({.database = clientDb.get(), .lock = lock.get(), .audit = audit.get(),
                                 .connection = &client});
    signedIn.setCurrentUser(*users->currentUser());
    signedIn.logout();
    EXPECT_FALSE(client.hasSession());
    EXPECT_EQ(server->credentials().sessionCount(), 0u);
}

// A cashier's mistyped passwords make the till's sign-ins wait, told in
// seconds; the machine's own credential keeps following the server.
TEST_F(AuthServiceClientTest, WrongPasswordsAtATillSlowItsSignInsNotItsReads) {
    AuthService auth = authOn(client, *clientDb);
    // All five are checked and refused as wrong, which authenticate reports as no user. The wait
    // begins with the attempt after them, and it holds for the right password too.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(auth.authenticate("awa", "faux"));
    try {
        auth.authenticate("awa", "secret");
        FAIL() << "no wait";
    } catch (const SignInWaitException& e) {
        EXPECT_GE(e.seconds(), 1);
        EXPECT_NE(std::string(e.what()).find(std::to_string(e.seconds()) + " s"), std::string::npos) << e.what();
    }
    // A read with the machine's credential while sign-ins wait: if the wait covered the whole
    // till, it would stop following the server because of a typing error.
    EXPECT_EQ(lanRequest(*client.endpoint(), "GET", "/tavrin_erp/_meta", "", 5000ms).status, 200);
    clock->advance(2min);
    EXPECT_TRUE(auth.authenticate("awa", "secret"));
}

// Guesses at one account between sign-ins of another at the same till: the
// good sign-ins lift nothing, the till waits from the fifth guess on (and
// again at once after each wait), and the account guessed waits at every
// other till, while the server machine's own screen still signs it in.
TEST_F(AuthServiceClientTest, GuessesBetweenGoodSignInsAtATillAreSlowedFromTheFirstWait) {
    addAccount(account("u_binta", "binta"));
    // A copy of the till's credential without any session, so that the raw requests below arrive
    // as from a till where nobody is signed in.
    LanEndpoint till = *client.endpoint();
    till.session.clear();
    // The administrator's credential registers a second machine, and the answer holds the user and
    // the secret that machine connects with from then on.
    const Json other = Json::parse(lanRequest(LanEndpoint{url(), "poste", kAdminPassword}, "POST",
                                              "/tavrin_erp/_machines", R"({"name":"caisse 3"})", 5000ms)
                                       .body);
    const LanEndpoint otherTill{url(), other.value("user", ""), other.value("secret", "")};
    // Sent without AuthService, so that a checked and wrong password (403) and an unchecked one
    // (429) can be told apart by status.
    const auto signIn = [](const LanEndpoint& at, const std::string& user, const std::string& password) {
        return lanRequest(at, "POST", "/tavrin_erp/_session",
                          Json{{"username", user}, {"password", password}}.dump(), 5000ms);
    };
    const auto expectWait = [&](const LanResponse& r, const char* what) {
        EXPECT_EQ(r.status, 429) << what;
        const Json answer = Json::parse(r.body, nullptr, false);
        EXPECT_GE(answer.value("retryAfter", 0), 1) << what << " " << r.body;
    };
    // Four wrong guesses, one good sign-in of another user, then a fifth guess. Had the good
    // sign-in cleared the count, the fifth guess would count as the first and no wait would
    // follow.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(signIn(till, "awa", "faux").status, 403);
    EXPECT_EQ(signIn(till, "binta", "secret").status, 200);
    EXPECT_EQ(signIn(till, "awa", "faux").status, 403) << "the fifth guess is still checked";
    // Two separate waits come from the same guesses: one on the till, which stops even "binta"
    // with her right password, and one on the account, which stops "awa" at a till that never
    // guessed. The sign-in of "binta" at the other till is the control that neither wait spreads
    // further.
    expectWait(signIn(till, "binta", "secret"), "another account at the guessing till");
    expectWait(signIn(otherTill, "awa", "secret"), "the account guessed at another till");
    EXPECT_EQ(signIn(otherTill, "binta", "secret").status, 200);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Long enough for the wait to run out. The good sign-in that follows again clears nothing:
        // a single wrong guess brings the wait back at once, in all three rounds.
        clock->advance(65s);
        EXPECT_EQ(signIn(till, "binta", "secret").status, 200);
        EXPECT_EQ(signIn(till, "awa", "faux").status, 403);
        expectWait(signIn(till, "binta", "secret"), "after a guess past the wait");
    }
    const auto [local, password] = server->localCredential();
    EXPECT_EQ(signIn(LanEndpoint{url(), local, password}, "awa", "secret").status, 200)
        << "the server machine's own screen";
}

// A session ends once 12 h unused, a restart of the server in between
// included, and at once when its user's password changes or the user is made
// inactive, restarts or not.
TEST_F(AuthServiceClientTest, ASessionEndsIdleAcrossRestartsAndWithItsUsersPasswordOrAccount) {
    addAccount(account("u_binta", "binta"));
    addAccount(account("u_coumba", "coumba"));
    // Each at a till of its own: a till holds one session, a user one.
    std::map<std::string, std::string> machineOf;
    // Joins a new till for the user, signs in there and keeps the machine beside its token, since
    // a session can only be looked up by both.
    const auto open = [&](const std::string& user) {
        const Json j = Json::parse(lanRequest(LanEndpoint{url(), "poste", kAdminPassword}, "POST",
                                              "/tavrin_erp/_machines", Json{{"name", "caisse " + user}}.dump(), 5000ms)
                                       .body);
        const LanEndpoint till{url(), j.value("user", ""), j.value("secret", "")};
        const LanResponse r = lanRequest(till, "POST", "/tavrin_erp/_session",
                                         Json{{"username", user}, {"password", "secret"}}.dump(), 5000ms);
        EXPECT_EQ(r.status, 200) << user;
        const std::string token = Json::parse(r.body).value("token", "");
        machineOf[token] = till.userName;
        return token;
    };
    const auto restart = [&] {
        const int port = server->port();
        server.reset();
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = port});
        ASSERT_TRUE(server->start(false));
    };
    const auto userOf = [&](const std::string& token) {
        return server->credentials().sessionUser(machineOf[token], token);
    };
    // Works on a copy of the account and saves it through the service, the way an edit on the
    // server machine would reach the sessions.
    const auto change = [&](const std::string& id, const std::function<void(User&)>& f) {
        for (auto u : service->getUsers())
            if (u.id == id) {
                f(u);
                service->updateUser(u);
            }
    };

    const std::string used = open("awa");
    const std::string idle = open("ancien");
    const std::string renamed = open("binta");
    const std::string leaving = open("coumba");
    // The lookup that follows counts as a use. At hour 13 "used" was therefore last used 2 hours
    // ago and stands, while "idle" was last used when it was opened, 13 hours ago, and is over the
    // 12 hour limit.
    clock->advance(11h);
    EXPECT_EQ(userOf(used), "u_caisse");
    restart();
    clock->advance(2h);
    EXPECT_FALSE(userOf(idle)) << "13 h unused, a restart in between";
    EXPECT_EQ(userOf(used), "u_caisse") << "used 2 h ago, before the restart";

    change("u_binta", [](User& u) { u.passwordHash = hashPassword("nouveau"); });
    change("u_coumba", [](User& u) { u.isActive = false; });
    EXPECT_FALSE(userOf(renamed)) << "password changed";
    EXPECT_FALSE(userOf(leaving)) << "made inactive";
    change("u_coumba", [](User& u) { u.isActive = true; });
    restart();
    EXPECT_FALSE(userOf(renamed)) << "ended, whatever the restart";
    EXPECT_FALSE(userOf(leaving)) << "made active again, still ended";
    EXPECT_EQ(userOf(used), "u_caisse");
    EXPECT_EQ(server->credentials().sessionCount(), 1u);
    // Counted from the last lookup of this session a few lines up, so it is now just past the
    // limit. The server is restarted before asking, so the stored time of last use has to decide.
    clock->advance(12h + 1min);
    restart();
    EXPECT_FALSE(userOf(used));
}

// A session's life at the tills of a site, over HTTP on loopback: each row
// does one thing to the session of one till and names a session it must
// leave standing; the server then answers the ended one's till why it ended.
TEST_F(AuthServiceClientTest, ASessionLivesAsItsUserDoesAtTheTillsOfASite) {
    addAccount(account("u_binta", "binta"));
    addAccount(account("u_coumba", "coumba"));
    const auto join = [&](const std::string& name) {
        const Json j = Json::parse(lanRequest(LanEndpoint{url(), "poste", kAdminPassword}, "POST",
                                              "/tavrin_erp/_machines", Json{{"name", name}}.dump(), 5000ms)
                                       .body);
        return LanEndpoint{url(), j.value("user", ""), j.value("secret", "")};
    };
    // Three tills, so that a row can move one user between two of them and still have an
    // uninvolved session on the third.
    const LanEndpoint tillA = join("caisse A"), tillB = join("caisse B"), tillC = join("caisse C");
    // Returns the till's endpoint with the new token in it. The copy keeps that token after the
    // session has ended, which lets a row ask later, as the old session, why it ended.
    const auto open = [&](const LanEndpoint& till, const std::string& user) {
        const LanResponse r = lanRequest(till, "POST", "/tavrin_erp/_session",
                                         Json{{"username", user}, {"password", "secret"}}.dump(), 5000ms);
        EXPECT_EQ(r.status, 200) << user << " " << r.body;
        LanEndpoint signedIn = till;
        signedIn.session = Json::parse(r.body).value("token", "");
        return signedIn;
    };
    const auto ask = [&](const LanEndpoint& at, const std::string& method, const std::string& path,
                         const std::string& body = {}) { return lanRequest(at, method, path, body, 5000ms); };
    // Writes the lease as the till would, with its machine name as the device and an expiry 900 s
    // ahead, and returns the bare status so that rows can expect either 200 or 403.
    const auto lease = [&](const LanEndpoint& at, const std::string& userId) {
        const DateTime now = DateTime::nowUtc();
        return ask(at, "PUT", "/tavrin_erp/user_session_lock:" + userId,
                   Json{{"type", "user_session_lock"}, {"userId", userId}, {"deviceId", at.userName},
                        {"lockedAt", now.toIso8601String()}, {"expiresAt", now.add(900s).toIso8601String()}}
                       .dump())
            .status;
    };
    const auto change = [&](const std::string& id, const std::function<void(User&)>& f) {
        for (auto u : service->getUsers())
            if (u.id == id) {
                f(u);
                service->updateUser(u);
            }
    };
    // The till's own traffic while nobody touches it: pings, its counters,
    // its session check, its lease and its refreshes of what it shows.
    const auto tillsOwnTraffic = [&](const LanEndpoint& at, const std::string& userId) {
        // The first four answers are ignored, because for an idle till they may turn into refusals
        // on the way. What is returned is the status of the refresh, sent with the background flag
        // that marks it as not asked for by a user.
        ask(at, "GET", "/");
        ask(at, "GET", "/tavrin_erp/_meta");
        ask(at, "GET", "/tavrin_erp/_session");
        lease(at, userId);
        LanEndpoint refresh = at;
        refresh.background = true;
        return ask(refresh, "GET", "/tavrin_erp/col:articles.json").status;
    };
    // A plain read without the background flag. This is what keeps a session alive in the long
    // rows, in contrast to the traffic above.
    const auto usersRequest = [&](const LanEndpoint& at) {
        return ask(at, "GET", "/tavrin_erp/col:notifications.json").status;
    };
    const auto restart = [&] {
        const int port = server->port();
        server.reset();
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = port});
        ASSERT_TRUE(server->start(false));
    };

    // run() plays the scene and hands back two endpoints, the session that must be over and the
    // one that must still stand. The checks on both are shared by all rows, so a new row needs no
    // assertions of its own for them. The reason is matched as a part of the server's text.
    struct Row {
        const char* what;
        // Returns the session that must have ended and the control that must stand.
        std::function<std::pair<LanEndpoint, LanEndpoint>()> run;
        const char* reason;
    };
    // The rows share one server, one clock and the same accounts, and run in this order, so a row
    // must leave the accounts able to sign in again with "secret".
    const std::vector<Row> rows{
        {"the same user signs in at a second till",
         [&] {
             const LanEndpoint first = open(tillA, "awa");
             const LanEndpoint control = open(tillC, "binta");
             EXPECT_EQ(lease(first, "u_caisse"), 200);
             const LanEndpoint second = open(tillB, "awa");
             EXPECT_EQ(lease(second, "u_caisse"), 200) << "her live lease is taken over where she proved her password";
             EXPECT_EQ(lease(control, "u_caisse"), 403) << "a till without her session never moves it";
             return std::pair{first, second};
         },
         "reprise sur un autre appareil"},
        {"the same user signs in at a second till, the server restarted before the first one's check",
         [&] {
             // The second till has signed out and in again, and the server has restarted, all
             // before the first till asks. The reason must still be the takeover, so it has to be
             // kept beyond both events.
             const LanEndpoint first = open(tillA, "awa");
             const LanEndpoint second = open(tillB, "awa");
             EXPECT_EQ(ask(second, "DELETE", "/tavrin_erp/_session").status, 200) << "and signs out there";
             const LanEndpoint again = open(tillB, "awa");
             restart();
             return std::pair{first, again};
         },
         "reprise sur un autre appareil"},
        {"another user signs in at the same till",
         [&] {
             const LanEndpoint first = open(tillA, "awa");
             const LanEndpoint control = open(tillB, "binta");
             open(tillA, "coumba");
             return std::pair{first, control};
         },
         "autre connexion"},
        {"twenty sign-ins of one user at one till",
         [&] {
             // One, then eighteen, then a last one make twenty sign-ins. All nineteen earlier
             // sessions must be refused, and the oldest is returned, so that its reason is shown
             // to survive the eighteen that came after it.
             std::vector<LanEndpoint> earlier{open(tillA, "awa")};
             for (int i = 0; i < 18; ++i) earlier.push_back(open(tillA, "awa"));
             const LanEndpoint last = open(tillA, "awa");
             for (const auto& e : earlier) EXPECT_EQ(ask(e, "GET", "/tavrin_erp/_session").status, 403);
             return std::pair{earlier.front(), last};
         },
         "autre connexion"},
        {"a deactivation undone before any request",
         [&] {
             const LanEndpoint first = open(tillA, "coumba");
             const LanEndpoint control = open(tillB, "binta");
             // The account is active again by the time anyone asks, so a check of its present
             // state would find nothing. The session must have been ended by the change itself.
             change("u_coumba", [](User& u) { u.isActive = false; });
             change("u_coumba", [](User& u) { u.isActive = true; });
             return std::pair{first, control};
         },
         "désactivé"},
        {"a password changed on the server machine",
         [&] {
             const LanEndpoint first = open(tillA, "binta");
             const LanEndpoint control = open(tillB, "awa");
             // The password text stays the same, but hashing it again with a new salt gives
             // another stored hash, and that change is what ends the session. Keeping the text
             // also lets the later rows sign "binta" in as before.
             change("u_binta", [](User& u) { u.passwordHash = hashPassword("secret"); });
             return std::pair{first, control};
         },
         "mot de passe"},
        {"12 h of the till's own pings, lease and refreshes",
         [&] {
             const LanEndpoint idle = open(tillA, "awa");
             const LanEndpoint control = open(tillB, "binta");
             // 25 steps of 30 minutes make 12 h 30, just over the limit. The control gets the same
             // automatic traffic plus a user's request at steps 0, 8, 16 and 24, so at most 4
             // hours apart, and that difference alone decides which of the two sessions ends.
             for (int halfHour = 0; halfHour < 25; ++halfHour) {
                 clock->advance(30min);
                 tillsOwnTraffic(idle, "u_caisse");
                 EXPECT_EQ(tillsOwnTraffic(control, "u_binta"), 200) << "a refresh is read as any request";
                 if (halfHour % 8 == 0) EXPECT_EQ(usersRequest(control), 200);
             }
             return std::pair{idle, control};
         },
         "12 h"},
        {"a session used for more than seven days, without a restart",
         [&] {
             const LanEndpoint old = open(tillA, "awa");
             LanEndpoint control;
             // 29 steps of 6 hours make 174 hours, or 7 days and 6 hours. The old session is used
             // at each step up to the 28th, at 168 hours, so it is never idle for 12 hours and
             // only its age can end it. The control opens at 150 hours and is one day old at the
             // end.
             for (int sixHours = 0; sixHours < 29; ++sixHours) {
                 clock->advance(6h);
                 if (sixHours == 24) control = open(tillB, "binta");
                 if (sixHours < 28) EXPECT_EQ(usersRequest(old), 200) << sixHours;
                 if (sixHours >= 24) EXPECT_EQ(usersRequest(control), 200) << sixHours;
             }
             return std::pair{old, control};
         },
         "7 jours"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const auto [ended, control] = row.run();
        // The ended session asks about itself first: the till needs the marker that a session did
        // exist and the reason, to tell its user something better than a plain refusal.
        const LanResponse told = ask(ended, "GET", "/tavrin_erp/_session");
        EXPECT_EQ(told.status, 403);
        const Json answer = Json::parse(told.body, nullptr, false);
        EXPECT_EQ(answer.value("error", ""), "session_required") << "what every till of this release reads";
        EXPECT_TRUE(answer.value("sessionEnded", false)) << told.body;
        EXPECT_NE(answer.value("reason", "").find(row.reason), std::string::npos) << told.body;
        // Being told why is all an ended session gets; a user's read with the same token has to be
        // refused.
        EXPECT_EQ(usersRequest(ended), 403) << "nothing is read or done in its user's name";
        EXPECT_EQ(ask(control, "GET", "/tavrin_erp/_session").status, 200) << "the control stands";
        EXPECT_EQ(usersRequest(control), 200);
        // Each row starts from tills with nobody signed in.
        for (LanEndpoint e : {ended, control}) ask(e, "DELETE", "/tavrin_erp/_session");
        clock->advance(1min);
    }
}

// A cashier moves between tills with her lease, and a till follows its
// session: she signs in at a till while another one holds her live lease
// and takes it over there; at the till's next request (here its heartbeat's
// session check) after the server
// ended her session here (she signed in at the other till again), her user
// is signed out with the server's reason, and the sign-in works again.
TEST_F(AuthServiceClientTest, ATillWhoseSessionEndedSignsOutAtItsNextRequestAndSaysWhy) {
    // The worker runs its work inline and the dispatcher is the immediate one, so when
    // clock->advance() returns, the heartbeat's request and its consequences are over and can be
    // checked on the next line.
    users::UserSessionLockService tillLock(
        {.preferences = &clientPrefs,
         .backend = [this] { return std::make_shared<users::LanSessionLeaseBackend>(client); },
         .audit = audit.get(),
         .worker = [](std::function<void()> work) { work(); },
         .mainDispatcher = immediate.get(),
         .connection = &client});
    // Shares the lock and the connection with the till's AuthService below. Being signed out by
    // the server has to clear the user, the heartbeat and the session together, so all of them
    // must belong to the same till.
    users::UserService tillUsers({.database = clientDb.get(), .lock = &tillLock, .audit = audit.get(),
                                  .connection = &client});
    int told = 0;
    tillUsers.setForcedLogoutHandler([&] { ++told; });
    // Built by hand rather than with authOn(), which would hand over the fixture's user service
    // and lock instead of this till's own.
    AuthService auth({.database = clientDb.get(), .connection = &client, .users = &tillUsers, .lock = &tillLock,
                      .audit = audit.get(), .timeout = 2000ms});

    const Json other = Json::parse(lanRequest(LanEndpoint{url(), "poste", kAdminPassword}, "POST",
                                              "/tavrin_erp/_machines", R"({"name":"caisse 2"})", 5000ms)
                                       .body);
    const LanEndpoint caisse2{url(), other.value("user", ""), other.value("secret", "")};
    const std::string leasePath = "/tavrin_erp/user_session_lock:u_caisse";
    // Caisse 2 as its own software does it: a sign-in, then the lease.
    const auto signInAtCaisse2 = [&] {
        const LanResponse r = lanRequest(caisse2, "POST", "/tavrin_erp/_session",
                                         R"({"username":"awa","password":"secret"})", 5000ms);
        EXPECT_EQ(r.status, 200) << r.body;
        LanEndpoint signedIn = caisse2;
        signedIn.session = Json::parse(r.body, nullptr, false).value("token", "");
        const DateTime now = DateTime::nowUtc();
        EXPECT_EQ(lanRequest(signedIn, "PUT", leasePath,
                             Json{{"type", "user_session_lock"}, {"userId", "u_caisse"}, {"deviceId", "caisse-2"},
                                  {"lockedAt", now.toIso8601String()},
                                  {"expiresAt", now.add(900s).toIso8601String()}}
                                 .dump(),
                             5000ms)
                      .status,
                  200);
        return signedIn;
    };
    // Reads the lease with the client's present endpoint, session included, and returns the device
    // it names, to show which till holds it.
    const auto leaseHolder = [&] {
        const LanResponse r = lanRequest(*client.endpoint(), "GET", leasePath, "", 5000ms);
        return Json::parse(r.body, nullptr, false).value("deviceId", "");
    };

    const LanEndpoint before = signInAtCaisse2();
    // The name and password alone would not be enough: if the lease could not be taken from the
    // other till, authenticate would give the new session back and throw with kLeaseRefused.
    ASSERT_TRUE(auth.authenticate("awa", "secret")) << "her live lease at caisse 2 does not keep her out";
    EXPECT_EQ(leaseHolder(), clientPrefs.getString(users::UserSessionLockService::kDeviceIdPreference))
        << "taken over here";
    const LanResponse toldThere = lanRequest(before, "GET", "/tavrin_erp/_session", "", 5000ms);
    EXPECT_EQ(toldThere.status, 403) << "caisse 2 hears it at its next request";
    EXPECT_NE(Json::parse(toldThere.body, nullptr, false).value("reason", "").find("reprise sur un autre appareil"),
              std::string::npos)
        << toldThere.body;
    // One beat of the heartbeat with the session in place, as the control for the second beat
    // below: a check that signed people out regardless would fail here.
    clock->advance(users::UserSessionLockService::kHeartbeat);
    EXPECT_TRUE(tillUsers.currentUser()) << "a tick while her session stands";
    EXPECT_TRUE(client.hasSession());

    // This ends the till's session on the server, but nothing is pushed to the till. It goes on
    // showing its user until its next heartbeat asks, and the count of one below shows that it
    // tells her once.
    signInAtCaisse2();
    EXPECT_TRUE(tillUsers.currentUser()) << "until the till's next request";
    clock->advance(users::UserSessionLockService::kHeartbeat);
    EXPECT_FALSE(tillUsers.currentUser());
    EXPECT_EQ(told, 1);
    EXPECT_NE(tillUsers.forcedLogoutReason().find("reprise sur un autre appareil"), std::string::npos)
        << tillUsers.forcedLogoutReason();
    EXPECT_FALSE(client.hasSession());
    EXPECT_FALSE(tillLock.heartbeatRunning());
    EXPECT_TRUE(auth.authenticate("awa", "secret")) << "the sign-in is offered again";
    EXPECT_EQ(leaseHolder(), clientPrefs.getString(users::UserSessionLockService::kDeviceIdPreference));
}

// Guesses at an administrator's password from one address: the account
// waits for any credential not seen before, and the till that has been
// using that administrator's credential (the earlier road) keeps working.
TEST_F(AuthServiceClientTest, GuessesAtAnAccountDoNotStallTheTillAlreadyUsingItsCredential) {
    // Talks to the credential check directly, because it is the address of each request that
    // matters here, and over loopback they would all share one.
    auto& check = server->credentials();
    const std::string till = lanAuthorizationHeader("poste", kAdminPassword);
    const auto guess = [](int i) { return lanAuthorizationHeader("poste", "devine-" + std::to_string(i)); };
    // Must come before the guesses: the till's credential has to be known as good already, since
    // the account will then wait for those not seen before.
    ASSERT_EQ(check.check(till, "192.168.1.20"), LanAccess::machine);
    // Numbers the guesses so that no wrong password is ever sent twice and each one is a new
    // credential to the check.
    int n = 0;
    for (int i = 0; i < 5; ++i) EXPECT_EQ(check.check(guess(n++), "192.168.1.66"), LanAccess::refused);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // "Slowed" means the password was not looked at, "refused" that it was checked and found
        // wrong. The account is slowed from an address that never guessed, while the till's known
        // credential passes both during the wait and after it.
        EXPECT_EQ(check.check(guess(n++), "192.168.1.66"), LanAccess::slowed) << "the guesser waits";
        EXPECT_EQ(check.check(guess(n++), "192.168.1.30"), LanAccess::slowed) << "the account waits elsewhere";
        EXPECT_EQ(check.check(till, "192.168.1.20"), LanAccess::machine) << "the till using it does not";
        clock->advance(65s);
        EXPECT_EQ(check.check(till, "192.168.1.20"), LanAccess::machine);
        EXPECT_EQ(check.check(guess(n++), "192.168.1.66"), LanAccess::refused) << "checked after the wait";
    }
    EXPECT_EQ(check.check(guess(n++), "192.168.1.66"), LanAccess::slowed)
        << "the till's good requests lifted nothing of the guesser's count";
}

// In a session sign-in the password is checked on the server, so the old hash is replaced there.
// AuthService's own writeBackRehash belongs to the path that reads the users document, and the
// empty list of repository operations shows that it was not taken.
TEST_F(AuthServiceClientTest, RehashHappensOnTheServerWhichKeepsTheAccountsOwnRights) {
    AuthService auth = authOn(client, *clientDb);
    ASSERT_TRUE(auth.authenticate("ancien", "secret"));
    EXPECT_TRUE(clientRepo.operations().empty()) << "the till writes no account";
    const auto all = service->getUsers();
    const User row = *std::find_if(all.begin(), all.end(), [](const User& u) { return u.id == "u_old"; });
    EXPECT_FALSE(isLegacyPasswordHash(row.passwordHash));
    EXPECT_TRUE(verifyPassword("secret", row.passwordHash));
    EXPECT_EQ(row.directPermissions, (PermissionMap{{"ventes", {"voir"}}}));
    EXPECT_TRUE(auth.authenticate("ancien", "secret"));
}

TEST_F(AuthServiceClientTest, ARemovedMachineIsToldSoNotThatAPasswordIsWrong) {
    const std::string machine = clientPrefs.getString(DadudService::kUserPreference).value_or("");
    // The saved user name is "poste-" followed by the machine's id, and removeMachine expects the
    // id alone, so the prefix is cut off.
    ASSERT_TRUE(server->credentials().removeMachine(machine.substr(std::string("poste-").size())));
    AuthService auth = authOn(client, *clientDb);
    try {
        auth.authenticate("awa", "secret");
        FAIL() << "no failure";
    } catch (const LanCredentialsRefusedException& e) {
        EXPECT_STREQ(e.what(), DadudService::kRemoved);
    }
    // The exception leaves authenticate before either journal call, so a machine that is turned
    // away does not appear as a failed sign-in of the user.
    EXPECT_TRUE(journal().empty());
}

// A till started again: after it lost its key store and was joined again
// it starts without asking anything; once removed from the server, its
// start says so rather than that the server cannot be reached.
TEST_F(AuthServiceClientTest, ARemovedTillHearsItAtItsNextStartAndOneJoinedAgainKeepsItsNewSecret) {
    // A new DadudService over the same preferences and key store: whatever it knows was saved by
    // an earlier one, which is what a start of the till amounts to.
    const auto restarted = [&] {
        return std::make_unique<DadudService>(DadudService::Options{.preferences = &clientPrefs, .secrets = &clientSecrets});
    };
    {
        auto till = restarted();
        EXPECT_TRUE(till->initialize()) << "the control: a start as it was joined";
    }
    clientSecrets.remove(DadudService::kPasswordSecret);
    {
        auto till = restarted();
        ASSERT_TRUE(till->savedPasswordMissing());
        // Only the administrator's password is given, since the name of the one who joined the
        // machine is still in its preferences.
        ASSERT_TRUE(till->reconnectWithPassword(kAdminPassword)) << till->lastError().value_or("");
    }
    {
        auto till = restarted();
        // Asked of a third instance, because the one that reconnected could have held the new
        // secret in memory without saving it.
        EXPECT_FALSE(till->savedPasswordMissing()) << "the new secret was kept";
        EXPECT_TRUE(till->initialize());
    }
    ASSERT_EQ(server->credentials().machines().size(), 1u) << "joined again as the same machine";

    ASSERT_TRUE(server->credentials().removeMachine(server->credentials().machines().front().id));
    auto till = restarted();
    EXPECT_FALSE(till->initialize());
    EXPECT_TRUE(till->removedFromServer());
    EXPECT_EQ(till->lastRefusal(), std::optional<std::string>(DadudService::kRemoved));
}

TEST_F(AuthServiceClientTest, AStoppedServerIsUnavailable) {
    // Stops listening but keeps the object for TearDown. The client still has its endpoint, so the
    // failure arises in the request itself and is turned into ServerUnavailableException.
    server->stop();
    AuthService auth = authOn(client, *clientDb);
    EXPECT_THROW(auth.authenticate("awa", "secret"), ServerUnavailableException);
    EXPECT_TRUE(journal().empty());
}

// Document shapes the real server never serves (it builds them from its
// tables), from the recording stand-in.
class AuthServiceDocumentsTest : public users::testing::UsersServiceTest {
protected:
    // AuthService reads users.json itself only when the session request is answered with 404, so
    // these tests depend on a server that opens no session. The groups document is set for all of
    // them, and a test replaces it or makes it fail.
    void SetUp() override {
        UsersServiceTest::SetUp();
        ASSERT_TRUE(connection.connect(standIn.url(), "poste", ""));
        standIn.setDocument("permission_groups.json",
                            Json{{"permission_groups", Json::array({PermissionGroup{.id = "g1", .name = "Caisse",
                                                                      .permissions = PermissionMap{{"pos", {"vendre"}}}}
                                                                        .toJson()})}});
    }
    // Returns a new service at each call. That loses nothing, since AuthService keeps only its
    // options and the results of a sign-in live in the fixture's objects.
    AuthService auth() {
        return AuthService({.database = service.get(), .connection = &connection, .users = users.get(),
                            .lock = lock.get(), .audit = audit.get(), .timeout = 2000ms});
    }
    tavrin::testing::LanStandInServer standIn;
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
};

TEST_F(AuthServiceDocumentsTest, FirstActiveOfDuplicatesIsTheOneCompared) {
    User inactive = account("u1", "awa", "ancien");
    inactive.isActive = false;
    User first = account("u2", "awa", "secret");
    first.groupId = "g1";
    User second = account("u3", "awa", "autre");
    // The inactive account comes first to show that it is passed over, and 42 stands among the
    // accounts because elements that are not objects are skipped instead of failing the sign-in.
    // That leaves u2 as the first active "awa".
    standIn.setDocument("users.json", Json{{"users", Json::array({inactive.toJson(), 42, first.toJson(), second.toJson()})}});
    const auto user = auth().authenticate("awa", "secret");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id, "u2");
    EXPECT_EQ(user->directPermissions, (PermissionMap{{"pos", {"vendre"}}}));
    // The search stops at u2 and compares the password with its hash alone. "autre" is right for
    // u3, yet it is refused, because a mismatch does not move the search on to the next account of
    // that name.
    EXPECT_FALSE(auth().authenticate("awa", "autre")) << "a later duplicate is never compared";
    EXPECT_FALSE(auth().authenticate("awa", "ancien"));
}

TEST_F(AuthServiceDocumentsTest, GroupsUnreachableFallBackToTheAccountsOwnRights) {
    User u = account("u2", "awa");
    u.groupId = "g1";
    u.groupName = "Nom stocké";
    standIn.setDocument("users.json", Json{{"users", Json::array({u.toJson()})}});
    // fetchGroups catches the failure and returns no groups, so a missing groups document costs
    // the user the group's rights but not the sign-in.
    standIn.failGet("permission_groups.json", 500);
    const auto user = auth().authenticate("awa", "secret");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->groupName, std::optional<std::string>("Nom stocké"));
    EXPECT_EQ(user->directPermissions, (PermissionMap{{"ventes", {"voir"}}}));
}

TEST_F(AuthServiceDocumentsTest, MalformedUsersDocuments) {
    standIn.setDocument("users.json", Json{{"comptes", Json::array()}});
    try {
        auth().authenticate("awa", "secret");
        FAIL() << "no failure";
    } catch (const std::runtime_error& e) {
        // Compared with the written-out text rather than kUsersMissing, so that a change of the
        // constant is noticed here.
        EXPECT_STREQ(e.what(), "Collection users.json introuvable sur le serveur");
    }
    // The key is present but holds a text, which must be treated like a missing list.
    // ServerUnavailableException does not derive from runtime_error, so it could not satisfy this
    // expectation by accident.
    standIn.setDocument("users.json", Json{{"users", "awa"}});
    EXPECT_THROW(auth().authenticate("awa", "secret"), std::runtime_error);
    // Valid JSON with status 200, but an array at the top, which fetchServerDoc rejects as an
    // answer that is not the server's document.
    standIn.failGet("users.json", 200, "[1, 2]");
    EXPECT_THROW(auth().authenticate("awa", "secret"), ServerUnavailableException);
    standIn.failGet("users.json", 503, "{}");
    EXPECT_THROW(auth().authenticate("awa", "secret"), ServerUnavailableException);
    // A document that cannot be used says nothing about the password, so none of the four attempts
    // may be journaled as refused.
    EXPECT_TRUE(service->getAuditLogs(10).empty());
}

}  // namespace
}  // namespace tavrin

namespace tavrin {
namespace {

// With the connection closed and a database present, both conditions of usesLanPath() are false
// and the user service checks the password itself.
TEST_F(AuthServiceDocumentsTest, WithoutALanConnectionTheLocalAccountsAreUsed) {
    connection.disconnect();
    // Drops the requests made while connecting in SetUp, so that the last check speaks of the
    // sign-ins alone.
    standIn.clearRequests();
    addAccount(account("u_loc", "loc"));
    // This local hides the fixture's database service of the same name, hence the this-> in the
    // loop below.
    AuthService service = auth();
    ASSERT_FALSE(service.usesLanPath());
    EXPECT_FALSE(service.authenticate("loc", "faux"));
    const auto user = service.authenticate(" loc ", "secret");
    ASSERT_TRUE(user);
    EXPECT_EQ(user->id, "u_loc");
    std::vector<std::string> modes;
    // The prefix "login" lets both "login" and "login_failed" through and leaves out entries of
    // other kinds, such as those that adding an account might write.
    for (const auto& e : this->service->getAuditLogs(10))
        if (e.actionKey.starts_with("login")) modes.push_back(e.actionKey + ":" + e.payload->after.value("mode", ""));
    // Sorting makes the result independent of the order the logs are read in. The colon sorts
    // before the underscore, so "login:local" comes first.
    std::sort(modes.begin(), modes.end());
    EXPECT_EQ(modes, (std::vector<std::string>{"login:local", "login_failed:local"}));
    EXPECT_TRUE(standIn.requests().empty());
}

}  // namespace
}  // namespace tavrin
