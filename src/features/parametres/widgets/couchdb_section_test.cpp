/*
 * Checks the synchronisation section through its widgets, against real servers on loopback and
 * real preferences. The plain tests feed texts to the section's static checks, while the fixtures
 * open the section, press its buttons by object name and wait for its background work before
 * reading the status. One fixture plays the machine that serves, and the one derived from it plays
 * a client joining a second server. Both rely on the preferences being set before the section
 * opens, because opening it is what starts this machine's server or leaves it off.
 */
#include "off_gui_thread.h"
#include "features/parametres/widgets/couchdb_section.h"

#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

#include "core/database/isar_models/users/user_isar.h"
#include "core/repository/dadud_service.h"
#include "core/services/administrator_changes.h"
#include "core/services/embedded_couch_server_native.h"
#include "platform/build_info.h"
#include "core/services/mongo_sync_service.h"
#include "features/users/services/user_service.h"
#include "database_service_fixture.h"
#include "features/parametres/widgets/couchdb_section_test_fixture.h"
#include "features/parametres/widgets/param_controls.h"
#include "platform/password_hash.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin::parametres {
namespace {

// Pins how a raw failure text becomes a status. A missing or blank text gives the bare sentence,
// known causes are matched whatever their letter case and replaced by a French reason, and an
// unknown text is trimmed and appended, so "  Disque Plein " ends as ": Disque Plein".
TEST(CouchdbSectionRules, StartFailureTexts) {
    const std::pair<std::optional<std::string>, const char*> cases[] = {
        {std::nullopt, "Impossible de démarrer le serveur"},
        {"   ", "Impossible de démarrer le serveur"},
        {"bind: Address Already In Use", "Impossible de démarrer le serveur : le port 8080 est déjà utilisé"},
        {"Only one usage of each socket address", "Impossible de démarrer le serveur : le port 8080 est déjà utilisé"},
        {"Port 8080 indisponible sur 0.0.0.0", "Impossible de démarrer le serveur : le port 8080 est déjà utilisé"},
        {"Permission denied", "Impossible de démarrer le serveur : accès réseau ou stockage refusé"},
        {"Operation not permitted", "Impossible de démarrer le serveur : accès réseau ou stockage refusé"},
        {"  Disque Plein ", "Impossible de démarrer le serveur : Disque Plein"},
    };
    // No port is passed, so the expected texts name the default, 8080.
    for (const auto& [failure, expected] : cases)
        EXPECT_EQ(CouchdbSection::serverStartFailureMessage(failure).toStdString(), expected) << failure.value_or("-");
}

TEST(CouchdbSectionRules, ConnectionFormChecks) {
    EXPECT_EQ(CouchdbSection::urlFieldError("  "), "Entrez l'URL du serveur");
    EXPECT_EQ(CouchdbSection::urlFieldError("ftp://192.168.1.100:8080"), "L'URL doit commencer par http://");
    EXPECT_EQ(CouchdbSection::urlFieldError("http://"), "Adresse du serveur invalide (exemple : 192.168.1.100:8080)");
    EXPECT_EQ(CouchdbSection::urlFieldError("https://serveur:8080"), "");
    EXPECT_EQ(CouchdbSection::urlFieldError(" http://192.168.1.100:8080 "), "");
    // The address as the server machine shows it, with or without port and scheme.
    const std::pair<const char*, const char*> adresses[] = {
        {"vm:8080", "http://vm:8080"},          {"http://vm:8080", "http://vm:8080"},
        {"vm", "http://vm:8080"},               {" HTTP://vm:9000/ ", "http://vm:9000"},
        {"192.168.1.100:8080", "http://192.168.1.100:8080"}, {"https://serveur", "https://serveur"},
        {"vm:port", ""},                        {"://vm", ""},
    };
    for (const auto& [tape, url] : adresses) {
        EXPECT_EQ(CouchdbSection::serverUrlFromField(tape).toStdString(), url) << tape;
        // An address that normalises to something must also pass the field check on the text as
        // typed, otherwise the form would refuse what it can use. The two entries that give an
        // empty result are left out of this half.
        if (*url) {
            EXPECT_EQ(CouchdbSection::urlFieldError(tape), "") << tape;
        }
    }
    EXPECT_EQ(CouchdbSection::userFieldError("   "), "Champ requis");
    EXPECT_EQ(CouchdbSection::userFieldError("caisse1"), "");
}

// The section with an administrator's account for the client machines to
// connect with, the radar's choice and the client-mode confirmation set by each test.
class CouchdbSectionTest : public CouchdbSectionFixture {
protected:
    // The account goes into the database behind service, which the client tests' site server also
    // serves from, so caisse1 with secret-1 can join either server.
    void SetUp() override {
        CouchdbSectionFixture::SetUp();
        // The account a client machine connects with is an administrator's.
        service->addUser(users::User{.id = "user-caisse", .username = "caisse1", .email = "c1@example.fr",
                                     .passwordHash = hashPassword("secret-1"), .isActive = true, .isAdmin = true});
        prepareServer();
    }
    // The lambdas read the members when they are called, not when the section is built, so a test
    // can change confirmAnswer between two clicks on the same open section. Virtual because the
    // client tests swap in another database.
    virtual CouchdbSection::Services services() {
        auto s = sectionServices();
        s.radar = [this](QWidget*) { return radarChoice; };
        s.confirmClientMode = [this] { return confirmAnswer; };
        s.confirmRemoveMachine = [this](const QString& question) {
            removalQuestion = question;
            return confirmAnswer;
        };
        return s;
    }
    // A test that opens twice should go on with the reference from the latest call, or with
    // section.
    CouchdbSection& open() { return showSection(services(), 900, 800); }
    // Visibility is asked relative to the section, so the answer does not depend on its window
    // being on screen. A name that matches no widget counts as not shown.
    bool shown(const char* name) const {
        auto* w = section->findChild<QWidget*>(name);
        return w && w->isVisibleTo(section.get());
    }
    // Waits for the section's workers after the click, so the caller can check the outcome on the
    // next line. A failed ASSERT here leaves only this helper, and the calling test goes on.
    void click(const char* name) {
        auto* b = section->findChild<QPushButton*>(name);
        ASSERT_TRUE(b) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        ParametresSection::waitForBackgroundForTests();
    }

    std::optional<LanServerInfo> radarChoice;
    bool confirmAnswer = true;
    // The last removal question asked, kept so that a test can check which machine it named.
    QString removalQuestion;
};

TEST_F(CouchdbSectionTest, OpeningStartsTheServerAndModeOffLeavesTheFormWithNothingSaved) {
    auto& s = open();
    EXPECT_TRUE(server->isRunning());
    EXPECT_TRUE(connection->isInitialized()) << "connected to its own server";
    EXPECT_TRUE(s.serverRunning());
    EXPECT_EQ(s.status(), "Mode serveur actif");
    EXPECT_FALSE(s.statusIsError());
    EXPECT_EQ(section->findChild<QLabel*>("serverUrl")->text().toStdString(),
              server->getServerUrl()->substr(std::string("http://").size()));
    EXPECT_FALSE(shown("connectionForm"));

    QTest::mouseClick(section->findChild<ParamSwitch*>("modeServeur")->toggle(), Qt::LeftButton);
    ParametresSection::waitForBackgroundForTests();
    EXPECT_FALSE(server->isRunning());
    EXPECT_EQ(s.status(), "Mode serveur désactivé");
    EXPECT_TRUE(shown("connectionForm"));
    EXPECT_EQ(prefs.getBool(EmbeddedCouchServer::kServerEnabledKey), false);
    // The connection was initialised to this machine's own server above, yet that address is not
    // saved as a server to join.
    EXPECT_FALSE(prefs.getString(DadudService::kUrlPreference));
}

// The server machine lists the machines joined to it; removing one refuses
// its credential at its next request.
TEST_F(CouchdbSectionTest, TheJoinedMachinesAreListedAndARemovedOneIsRefusedAtOnce) {
    auto& s = open();
    ASSERT_TRUE(server->isRunning());
    EXPECT_TRUE(shown("postesRejoints"));
    EXPECT_TRUE(section->findChildren<QPushButton*>("retirerPoste").isEmpty());
    const std::string url = "http://127.0.0.1:" + std::to_string(server->port());
    // Joins as a client machine would, by posting its name with the administrator's account. The
    // request runs off the GUI thread, which stays free of the blocking call.
    const LanResponse joined = tavrin::testing::offGuiThread([&] {
        return lanRequest(LanEndpoint{url, "caisse1", "secret-1"}, "POST", "/tavrin_erp/_machines",
                          R"({"name":"Caisse 2"})", std::chrono::milliseconds(5000));
    });
    ASSERT_EQ(joined.status, 200) << joined.body;
    const Json machine = Json::parse(joined.body);
    // From here the machine speaks with the user and secret the server just issued, not with
    // caisse1's password, so removing the machine can cut it off without touching that account.
    const LanEndpoint poste{url, machine.value("user", ""), machine.value("secret", "")};
    // Gives the HTTP status of one request by the joined machine: 200 while its credential is
    // accepted, 403 once it has been removed.
    const auto meta = [&] {
        return tavrin::testing::offGuiThread(
            [&] { return lanRequest(poste, "GET", "/tavrin_erp/_meta", "", std::chrono::milliseconds(5000)).status; });
    };

    auto& again = open();
    // Gives an empty text unless exactly one machine is listed, so a duplicate row fails the name
    // checks just as a missing one does.
    const auto shownName = [&] {
        const auto names = section->findChildren<QLabel*>("poste");
        return names.size() == 1 ? names[0]->text() : QString();
    };
    // Joined without giving its version, as an earlier version joins.
    EXPECT_TRUE(shownName().startsWith("Caisse 2 — version antérieure — rejoint le ")) << shownName().toStdString();
    // Its first request gives this version: the open section shows it as
    // the server's feed tells it, without being left and opened again.
    EXPECT_EQ(meta(), 200);
    const QString upgraded = QStringLiteral("Caisse 2 — version %1 — ").arg(applicationVersion());
    // Turns the event loop so that the update can reach the widgets on this thread. It stops as
    // soon as the new text shows and gives up after 250 turns of 20 ms, about 5 seconds.
    for (int i = 0; i < 250 && !shownName().startsWith(upgraded); ++i) {
        QCoreApplication::processEvents();
        QThread::msleep(20);
    }
    EXPECT_TRUE(shownName().startsWith(upgraded)) << shownName().toStdString();
    // "Retirer" asks first; declined, the machine stays.
    confirmAnswer = false;
    click("retirerPoste");
    EXPECT_TRUE(removalQuestion.contains("Caisse 2")) << removalQuestion.toStdString();
    // Declining must leave both the record and the credential untouched, hence the count here and
    // the request after it.
    EXPECT_EQ(server->credentials().machines().size(), 1u);
    EXPECT_EQ(meta(), 200);
    confirmAnswer = true;
    click("retirerPoste");
    EXPECT_EQ(again.status(), "Poste retiré : il ne peut plus se connecter à ce serveur");
    EXPECT_TRUE(server->credentials().machines().empty());
    EXPECT_EQ(meta(), 403);
    (void)s;
}

TEST_F(CouchdbSectionTest, APortHeldByAnotherProgramIsNamedAndTheProgramLeftRunning) {
    QProcess holder;
    holder.start("/usr/bin/python3", {"-c", QStringLiteral("import socket,time\ns=socket.socket()\n"
                                                           "s.bind(('127.0.0.1',%1))\ns.listen()\n"
                                                           "print('ok',flush=True)\ntime.sleep(20)")
                                                .arg(port)});
    ASSERT_TRUE(holder.waitForStarted(5000));
    // The script prints only after listen(), so waiting for its output ensures that the port is
    // taken before the section opens. Waiting for the process to start would not be enough.
    ASSERT_TRUE(holder.waitForReadyRead(5000));

    auto& s = open();
    EXPECT_FALSE(s.serverRunning());
    EXPECT_TRUE(s.statusIsError());
    // The message names the port given in the services, not the 8080 used by default.
    EXPECT_EQ(s.status(), QStringLiteral("Impossible de démarrer le serveur : le port %1 est déjà utilisé").arg(port));
    ASSERT_TRUE(shown("forcerRedemarrage"));
    click("forcerRedemarrage");
    EXPECT_TRUE(s.status().startsWith(QStringLiteral("le port %1 est utilisé par python3").arg(port)))
        << s.status().toStdString();
    EXPECT_TRUE(s.statusIsError());
    // Signal 0 delivers nothing; the call only tests that the process id still exists.
    EXPECT_EQ(::kill(static_cast<pid_t>(holder.processId()), 0), 0) << "still running";
    EXPECT_FALSE(server->isRunning());
    // The holder is killed and waited for, so its socket is closed before the button is pressed
    // again.
    holder.kill();
    holder.waitForFinished(5000);

    // The port free, a new press starts the server.
    click("forcerRedemarrage");
    EXPECT_TRUE(server->isRunning());
    EXPECT_EQ(s.status(), "Mode serveur actif");
}

TEST_F(CouchdbSectionTest, ServerModeOffStartsNothingAndShowsTheForm) {
    // Must be written before open(), since opening the section with server mode left on starts the
    // server.
    prefs.setBool(EmbeddedCouchServer::kServerEnabledKey, false);
    auto& s = open();
    EXPECT_FALSE(server->isRunning()) << "server mode off: nothing starts";
    // Nothing was tried, so there is nothing to report: the status stays empty and the banner
    // hidden.
    EXPECT_TRUE(s.status().isEmpty());
    EXPECT_TRUE(shown("connectionForm"));
    EXPECT_FALSE(shown("statusBanner"));
}

// A client machine: this machine's server mode is off, and the site's server
// runs on the free port.
class CouchdbClientTest : public CouchdbSectionTest {
protected:
    // Builds the site's server first, since its address is known only once it has started: port 0
    // lets the system choose, and port() gives the number used in site.
    void SetUp() override {
        CouchdbSectionTest::SetUp();
        siteServer = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &sitePrefs, .bindAddress = "127.0.0.1", .port = 0,
            .imagesDirectory = dir.path() / "images"});
        ASSERT_TRUE(siteServer->start(false)) << siteServer->lastError().value_or("");
        prefs.setBool(EmbeddedCouchServer::kServerEnabledKey, false);
        site = "http://127.0.0.1:" + std::to_string(siteServer->port());
        // This machine's own database, which it closes once it joins the site.
        std::filesystem::create_directories(dir.path() / "poste");
        posteDb = std::make_unique<IsarDatabaseService>(IsarDatabaseService::Options{
            .directory = dir.path() / "poste", .preferences = &prefs, .repository = &repo,
            .relaxedDurabilityForTests = true});
        posteDb->initialize(true, false);
    }
    // The section goes first and its workers are waited for, because they may still use posteDb
    // and the site's server. The machine's database is then closed before the base fixture tears
    // down what remains.
    void TearDown() override {
        section.reset();
        ParametresSection::waitForBackgroundForTests();
        siteServer.reset();
        posteDb->switchToClientMode();
        CouchdbSectionTest::TearDown();
    }
    // Joining closes the database the section was given, so it gets posteDb and not service, which
    // the site's server is still reading from.
    CouchdbSection::Services services() override {
        auto s = CouchdbSectionTest::services();
        s.database = posteDb.get();
        return s;
    }
    std::unique_ptr<IsarDatabaseService> posteDb;
    // Needs an open section. Setting the text from code also works on read-only fields, which the
    // cashier test relies on.
    void fill(const QString& url, const QString& user, const QString& password) {
        section->urlEdit()->setText(url);
        section->userEdit()->setText(user);
        section->passwordEdit()->setText(password);
    }
    // Separate preferences keep the site's server settings apart from the client's, whose server
    // mode is switched off.
    Preferences sitePrefs{dir.file("site-preferences.json")};
    std::unique_ptr<EmbeddedCouchServer> siteServer;
    std::string site;
};

TEST_F(CouchdbClientTest, TheFormRefusesBadFieldsAndACancelledConfirmationSavesNothing) {
    auto& s = open();
    fill("ftp://127.0.0.1:8080", "  ", "");
    click("seConnecter");
    EXPECT_TRUE(shown("connectionForm"));
    EXPECT_FALSE(connection->isInitialized());
    // Collected after the click and filtered by visibility below, so a message held by a hidden
    // label does not count.
    const auto errors = section->findChildren<QLabel*>();
    auto visibleText = [&](const QString& t) {
        return std::any_of(errors.begin(), errors.end(),
                           [&](QLabel* l) { return l->isVisibleTo(section.get()) && l->text() == t; });
    };
    // Both messages are expected together: a bad address does not stop the user field from being
    // checked.
    EXPECT_TRUE(visibleText("L'URL doit commencer par http://"));
    EXPECT_TRUE(visibleText("Champ requis"));

    // With every field now valid, the declined confirmation is the only thing left to stop the
    // connection.
    fill(QString::fromStdString(site), "caisse1", "secret-1");
    confirmAnswer = false;
    click("seConnecter");
    EXPECT_FALSE(connection->isInitialized());
    EXPECT_FALSE(prefs.getString(DadudService::kUrlPreference));
    EXPECT_FALSE(EmbeddedCouchServer::isClientModeLocked(prefs));
    // Cancelling is not a failure, so no status is set.
    EXPECT_TRUE(s.status().isEmpty());
}

TEST_F(CouchdbClientTest, ConnectingWithTheFormLocksTheMachineAndAWrongPasswordSaysWhy) {
    auto& s = open();
    fill(QString::fromStdString(site), "caisse1", "mauvais");
    click("seConnecter");
    EXPECT_FALSE(s.connectedAsClient());
    EXPECT_TRUE(s.statusIsError());
    EXPECT_FALSE(s.status().isEmpty());
    EXPECT_FALSE(EmbeddedCouchServer::isClientModeLocked(prefs)) << "a failed connection locks nothing";

    // The address typed as the server machine shows it, without its scheme.
    fill(QString::fromStdString("  " + site.substr(std::string("http://").size()) + " "), " caisse1 ", "secret-1");
    click("seConnecter");
    EXPECT_TRUE(s.connectedAsClient());
    // The address was typed with spaces and without a scheme, but it is saved in its full form,
    // equal to site.
    EXPECT_EQ(prefs.getString(DadudService::kUrlPreference), site);
    EXPECT_EQ(s.status(), "Connecté avec succès — Mode client léger actif");
    EXPECT_TRUE(shown("connectedCard"));
    EXPECT_FALSE(shown("connectionForm"));
    EXPECT_TRUE(EmbeddedCouchServer::isClientModeLocked(prefs));
    // The machine keeps its own credential, never the administrator's password.
    EXPECT_TRUE(DadudService::isMachineCredential(prefs.getString(DadudService::kUserPreference).value_or("")));
    // The name was typed as " caisse1 ", so this also shows that it is trimmed before use.
    EXPECT_EQ(prefs.getString(DadudService::kJoinedByPreference), "caisse1");
    EXPECT_FALSE(posteDb->hasDatabase()) << "a client holds no database of its own";

    click("deconnecter");
    EXPECT_EQ(s.status(), "Déconnecté");
    // Disconnecting clears the address but keeps the client lock, so the machine does not become a
    // server again by itself.
    EXPECT_TRUE(s.urlEdit()->text().isEmpty());
    EXPECT_TRUE(shown("connectionForm"));
    EXPECT_TRUE(EmbeddedCouchServer::isClientModeLocked(prefs)) << "the lock stays";

    // Reopened on a locked machine: no server-mode card.
    open();
    EXPECT_FALSE(shown("serverCard"));
    EXPECT_TRUE(shown("connectionForm"));
    EXPECT_TRUE(section->status().isEmpty());
}

TEST_F(CouchdbClientTest, TheRadarConnectsWithTheFormsCredentialsAndSavesTheServersId) {
    auto& s = open();
    // Stands in for the dialog's answer; the address and port must be those of the running site
    // server, as the section really connects to them.
    radarChoice = LanServerInfo{.ip = "127.0.0.1", .port = siteServer->port(), .name = "Caisse principale", .machineId = "machine-1"};
    fill("", "caisse1", "secret-1");
    click("detecterServeurs");
    EXPECT_TRUE(s.connectedAsClient());
    EXPECT_EQ(s.status(), "Connecté à Caisse principale — Mode client actif");
    // The address field was left empty, so this text comes from the radar's choice: its ip and
    // port put together as a URL.
    EXPECT_EQ(s.urlEdit()->text().toStdString(), site);
    EXPECT_EQ(prefs.getString(DadudService::kLastServerPreference), "machine-1");
    EXPECT_TRUE(DadudService::isMachineCredential(connection->userName())) << connection->userName();
}

}  // namespace
}  // namespace tavrin::parametres

namespace tavrin::parametres {
namespace {

// Who serves the others is an administrator's choice: a cashier signed in on a
// client machine sees the section read-only, and the services refuse too.
TEST_F(CouchdbClientTest, OnlyAnAdministratorChangesTheMachinesRole) {
    users::UserService users({.database = service.get()});
    // Signed in here without administrator rights, although the stored caisse1 account has them.
    // The refusals below therefore follow the signed-in user, not the account typed in the form.
    users.setCurrentUser(users::User{.id = "user-caisse", .username = "caisse1", .isAdmin = false});
    auto& s = open();
    EXPECT_TRUE(shown("lectureSeule"));
    EXPECT_FALSE(section->findChild<QPushButton*>("seConnecter")->isEnabled());
    EXPECT_TRUE(s.urlEdit()->isReadOnly());
    fill(QString::fromStdString(site), "caisse1", "secret-1");
    // Called directly because the button is disabled and a click would do nothing. The refusal is
    // set before the call returns, so no wait is needed.
    s.connectWithForm();
    EXPECT_TRUE(s.statusIsError());
    EXPECT_EQ(s.status(), QString::fromUtf8(AdministratorChanges::kRefusal));
    EXPECT_FALSE(connection->isInitialized());
    EXPECT_FALSE(prefs.getString(DadudService::kUrlPreference)) << "nothing saved";

    // The services that save these settings refuse by themselves.
    EXPECT_THROW(connection->saveAndConnect(site, "caisse1", "secret-1"), AdministratorRequired);
    EXPECT_THROW(server->enableAndStart(), AdministratorRequired);
    EXPECT_THROW(server->disableAndStop(), AdministratorRequired);
    EXPECT_THROW(connection->disconnect(), AdministratorRequired);
    EXPECT_THROW(MongoSyncConfig{.host = "mongo.example.com"}.save(&prefs, &secrets), AdministratorRequired);
    EXPECT_FALSE(server->isRunning());
    // Finding the same server machine again at a new address is no change of server.
    prefs.setString(DadudService::kLastServerPreference, "machine-site");
    // The cashier is still signed in and the same call without an id was refused above. It passes
    // now because the id given, "machine-site", equals the saved last server.
    EXPECT_TRUE(tavrin::testing::offGuiThread(
        [&] { return connection->saveAndConnect(site, "caisse1", "secret-1", std::string("machine-site")); }));

    // An administrator may; once signed out the sign-in page's set-up is open again.
    users.setCurrentUser(users::User{.id = "user-chef", .username = "chef", .groupId = "role_admin"});
    EXPECT_TRUE(AdministratorChanges::allowed());
    EXPECT_NO_THROW(connection->disconnect());
    users.setCurrentUser(users::User{.id = "user-caisse", .username = "caisse1"});
    EXPECT_FALSE(AdministratorChanges::allowed());
    // With nobody signed in, changes are allowed again, whereas the cashier just before was
    // refused.
    users.logout();
    EXPECT_TRUE(AdministratorChanges::allowed());
    auto& again = open();
    EXPECT_FALSE(shown("lectureSeule"));
    EXPECT_TRUE(section->findChild<QPushButton*>("seConnecter")->isEnabled());
    fill(QString::fromStdString(site), "caisse1", "secret-1");
    again.connectWithForm();
    // Connecting without click() means waiting for the worker here; otherwise the connection could
    // be checked before it is made.
    ParametresSection::waitForBackgroundForTests();
    EXPECT_TRUE(connection->isInitialized()) << again.status().toStdString();
}

}  // namespace
}  // namespace tavrin::parametres
