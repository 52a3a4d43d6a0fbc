// Two machines of one site, each with a fresh data folder of its own, joined
// through their "Synchronisation" settings as a person would: the server
// machine shows that it serves and the address to type on the others; the
// second one finds it on the radar (or takes its typed address), connects with
// an account of the site and says it is a client.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include <gtest/gtest.h>

#include "off_gui_thread.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/users/user_isar.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_discovery_service.h"
#include "core/services/lan_operations.h"
#include "core/services/auth_service.h"
#include "core/repository/lan_http.h"
#include "core/widgets/lan_radar_dialog.h"
#include "features/parametres/screens/parametres_screen.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/couchdb_section.h"
#include "features/parametres/widgets/param_controls.h"
#include "features/users/models/user.h"
#include "loopback_port.h"
#include "loopback_udp.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/password_hash.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "recording_data_repository.h"
#include "temp_dir.h"

namespace tavrin::parametres {
namespace {

// One machine: its data folder, preferences and key store, its database
// (which, once a client, forwards to the real data repository over its LAN
// connection), its own LAN server and discovery on loopback.
struct CsjMachine {
    explicit CsjMachine(int beaconPort, int serverPort = tavrin::testing::freeTcpPort())
        : port(serverPort),
          discovery(LanDiscoveryService::Options{
              .broadcastAddress = "127.0.0.1", .port = beaconPort, .listenAddress = "127.0.0.1"}),
          core({.connection = &connection, .database = &db}), repository(core, channels) {
        db.initialize(true, true);
        settings = std::make_unique<ParametresService>(
            ParametresService::Options{.database = &db, .connection = &connection});
    }
    ~CsjMachine() {
        screen.reset();
        ParametresSection::waitForBackgroundForTests();
        server.stop();
        db.switchToClientMode();
    }
    CouchdbSection::Services services() {
        return {.server = &server,
                .connection = &connection,
                .database = &db,
                .preferences = &prefs,
                .port = port,
                .radar = radar,
                .confirmClientMode = [] { return true; },
                .confirmEndInstance = [](const QString&) { return false; }};
    }
    // The settings screen opened on its synchronisation section, as the
    // sign-in page's button and the main layout's shortcut open it.
    CouchdbSection& openSettings() {
        screen = std::make_unique<ParametresScreen>(ParametresScreen::Options{
            .initialSection = QStringLiteral("synchronisation"),
            .service = settings.get(),
            .isAdmin = [] { return true; },
            .createSection = [this](const std::string& key, ParametresService&, bool) -> QWidget* {
                return key == "synchronisation" ? new CouchdbSection(services()) : nullptr;
            }});
        screen->resize(1280, 800);
        screen->show();
        // The screen loads, then builds the section; the section's start-up
        // outcome comes back from its worker.
        for (int i = 0; i < 100 && !screen->findChild<CouchdbSection*>(); ++i) {
            ParametresSection::waitForBackgroundForTests();
            QTest::qWait(10);
        }
        ParametresSection::waitForBackgroundForTests();
        QCoreApplication::processEvents();
        auto* s = screen->findChild<CouchdbSection*>();
        EXPECT_TRUE(s);
        return *s;
    }
    template <class W>
    W* child(const char* name) const {
        return screen->findChild<W*>(name);
    }
    bool shown(const char* name) const {
        auto* w = screen->findChild<QWidget*>(name);
        return w && w->isVisible();
    }
    void press(const char* name) {
        auto* b = child<QPushButton>(name);
        ASSERT_TRUE(b) << name;
        ASSERT_TRUE(b->isEnabled()) << name << " greyed";
        QTest::mouseClick(b, Qt::LeftButton);
        ParametresSection::waitForBackgroundForTests();
        QCoreApplication::processEvents();
    }

    int port;
    testing::TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    LanDiscoveryService discovery;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets,
                             .localUrl = "http://127.0.0.1:" + std::to_string(port)}};
    IsarDatabaseService db{{.directory = dir.path(), .preferences = &prefs, .repository = &repository,
                            .relaxedDurabilityForTests = true}};
    DataRepositoryCore core;
    DataRepositoryChannels channels;
    DataRepository repository;
    EmbeddedCouchServer server{EmbeddedCouchServer::Options{.service = &db, .preferences = &prefs,
                                                            .bindAddress = "127.0.0.1", .port = port,
                                                            .discovery = &discovery,
                                                            .imagesDirectory = dir.path() / "images"}};
    std::unique_ptr<ParametresService> settings;
    std::function<std::optional<LanServerInfo>(QWidget*)> radar{};
    std::unique_ptr<ParametresScreen> screen;
};

class CouchdbJoinTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dispatcher::setMain(std::make_shared<QtMainDispatcher>());
        beaconPort = testing::freeUdpPort();
        site = std::make_unique<CsjMachine>(beaconPort);
        poste = std::make_unique<CsjMachine>(beaconPort);
        site->db.addUser(users::User{.id = "user-poste", .username = "poste2", .email = "p2@example.fr",
                                     .passwordHash = hashPassword("secret-2"), .isActive = true,
                                     .isAdmin = true});
    }
    void TearDown() override {
        poste.reset();
        site.reset();
        Dispatcher::setMain(nullptr);
    }
    // The radar dialog of the second machine over its own discovery; the
    // test taps the card of the site's server once it is heard.
    std::optional<LanServerInfo> tapSiteOnRadar(QWidget* parent) {
        const std::string siteId = site->db.getOrCreateMongoSyncDeviceId();
        auto* timer = new QTimer;
        int ticks = 0;
        QObject::connect(timer, &QTimer::timeout, timer, [&] {
            for (auto* dialog : QApplication::topLevelWidgets()) {
                auto* radar = qobject_cast<LanRadarDialog*>(dialog);
                if (!radar || !radar->isVisible()) continue;
                for (auto* card : radar->findChildren<ServerCard*>())
                    if (card->isVisible() && card->server().machineId == siteId) {
                        heardOnRadar = card->server();
                        QTest::mouseClick(card, Qt::LeftButton);
                        return;
                    }
                if (++ticks > 200) radar->reject();  // 10 s: nothing heard
            }
        });
        timer->start(50);
        auto chosen = showLanRadarDialog(parent, poste->discovery);
        delete timer;
        return chosen;
    }

    int beaconPort = 0;
    std::unique_ptr<CsjMachine> site;
    std::unique_ptr<CsjMachine> poste;
    std::optional<LanServerInfo> heardOnRadar;
};

TEST_F(CouchdbJoinTest, TheServerShowsItServesAndTheSecondMachineJoinsItFromTheRadar) {
    // The server machine: its section opens live, with server mode on and the
    // address for the others.
    auto& served = site->openSettings();
    EXPECT_FALSE(served.busy()) << "the start-up outcome reached the section";
    EXPECT_TRUE(site->server.isRunning());
    EXPECT_TRUE(served.serverRunning());
    EXPECT_EQ(served.status(), "Mode serveur actif");
    auto* modeServeur = site->child<ParamSwitch>("modeServeur");
    ASSERT_TRUE(modeServeur);
    EXPECT_TRUE(modeServeur->isEnabled());
    ASSERT_TRUE(site->shown("serverUrl"));
    EXPECT_EQ(site->child<QLabel>("serverUrl")->text().toStdString(),
              site->server.getServerUrl()->substr(std::string("http://").size()));
    EXPECT_FALSE(site->shown("connectionForm"));

    // A fresh second machine serves too at first; turning server mode off
    // brings the connection form, every control live.
    poste->radar = [this](QWidget* parent) { return tapSiteOnRadar(parent); };
    auto& joining = poste->openSettings();
    EXPECT_FALSE(joining.busy());
    EXPECT_TRUE(joining.serverRunning());
    QTest::mouseClick(poste->child<ParamSwitch>("modeServeur")->toggle(), Qt::LeftButton);
    ParametresSection::waitForBackgroundForTests();
    ASSERT_TRUE(poste->shown("connectionForm"));
    EXPECT_FALSE(poste->server.isRunning());
    EXPECT_EQ(poste->child<QPushButton>("seConnecter")->text(), "Se connecter");
    EXPECT_TRUE(poste->child<QPushButton>("detecterServeurs")->isEnabled());

    // The radar hears the site's beacon: its address and port on loopback.
    joining.userEdit()->setText("poste2");
    joining.passwordEdit()->setText("secret-2");
    poste->press("detecterServeurs");
    ASSERT_TRUE(heardOnRadar) << "the site's server was not heard";
    EXPECT_EQ(heardOnRadar->ip, "127.0.0.1");
    EXPECT_EQ(heardOnRadar->port, site->server.port());
    EXPECT_TRUE(joining.connectedAsClient()) << joining.status().toStdString();
    EXPECT_TRUE(joining.status().startsWith("Connecté à ")) << joining.status().toStdString();
    EXPECT_TRUE(joining.status().endsWith(" — Mode client actif"));
    EXPECT_TRUE(poste->shown("connectedCard"));
    EXPECT_EQ(poste->child<QLabel>("connectedServer")->text().toStdString(),
              "Serveur : http://127.0.0.1:" + std::to_string(site->server.port()));
    EXPECT_TRUE(EmbeddedCouchServer::isClientModeLocked(poste->prefs));

    // The machine is a client now: no database of its own, its reads are the site's.
    EXPECT_FALSE(poste->db.hasDatabase());
    // Nobody signed in at it yet: it reads the site's settings, no account.
    const auto read = tavrin::testing::offGuiThread(
        [&] { return std::pair{poste->db.getParametres().has_value(), poste->db.getUsers().size()}; });
    EXPECT_TRUE(read.first) << "read from the site's server";
    EXPECT_EQ(read.second, 0u) << "no account is read before a sign-in";

    // Opened again, the section says it is a client and offers no server mode.
    auto& reopened = poste->openSettings();
    EXPECT_FALSE(reopened.busy());
    EXPECT_EQ(reopened.status(), "Connecté à CouchDB — Mode client léger actif");
    EXPECT_FALSE(poste->shown("serverCard"));
    EXPECT_TRUE(poste->shown("connectedCard"));
}

TEST_F(CouchdbJoinTest, ATypedAddressWithAUserAndPasswordJoinsAMachineWhoseOwnServerCouldNotStart) {
    ASSERT_TRUE(site->server.start(true));
    // Its port held (another instance on this computer): the section shows
    // why, and leaves the form live.
    const int held = tavrin::testing::freeTcpPort();
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<std::uint16_t>(held));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ::listen(fd, 1);
    poste = std::make_unique<CsjMachine>(beaconPort, held);

    auto& joining = poste->openSettings();
    EXPECT_FALSE(joining.busy());
    EXPECT_TRUE(joining.statusIsError());
    EXPECT_TRUE(poste->shown("connectionForm"));
    joining.urlEdit()->setText(QString::fromStdString("http://127.0.0.1:" + std::to_string(site->server.port())));
    joining.userEdit()->setText("poste2");
    joining.passwordEdit()->setText("mauvais");
    poste->press("seConnecter");
    EXPECT_FALSE(joining.connectedAsClient());
    EXPECT_TRUE(joining.statusIsError());
    EXPECT_TRUE(poste->db.hasDatabase()) << "a refused connection changes nothing";

    joining.passwordEdit()->setText("secret-2");
    poste->press("seConnecter");
    EXPECT_TRUE(joining.connectedAsClient()) << joining.status().toStdString();
    EXPECT_EQ(joining.status(), "Connecté avec succès — Mode client léger actif");
    EXPECT_TRUE(poste->shown("connectedCard"));
    EXPECT_FALSE(poste->db.hasDatabase());
    ::close(fd);
}

// A till of this version still holding the administrator's credential (the
// earlier version joined it so): it says so, and its section joins it again
// with the administrator's name and password sent once; the key store then
// holds the machine's own credential, never that password.
TEST_F(CouchdbJoinTest, ATillJoinedTheEarlierWayIsToldAndJoinsAgainFromItsSection) {
    ASSERT_TRUE(site->server.start(true));
    const std::string url = "http://127.0.0.1:" + std::to_string(site->server.port());
    poste->server.disableAndStop();
    poste->prefs.setString(DadudService::kUrlPreference, url);
    poste->prefs.setString(DadudService::kUserPreference, "poste2");
    poste->secrets.write(DadudService::kPasswordSecret, "secret-2");
    poste->prefs.setBool(DadudService::kClientModeLockedPreference, true);
    poste->prefs.setBool(DadudService::kServerEnabledPreference, false);
    ASSERT_TRUE(tavrin::testing::offGuiThread([&] { return poste->connection.initialize(); }));
    EXPECT_EQ(tavrin::testing::offGuiThread([&] { return poste->connection.standing(); }),
              DadudService::Standing::rejoinRequired);
    // Nobody signs in, so no sale starts: the sign-in says why.
    AuthService auth({.database = &poste->db, .connection = &poste->connection});
    const std::string refus = tavrin::testing::offGuiThread([&]() -> std::string {
        try {
            auth.authenticate("poste2", "secret-2");
        } catch (const LanCredentialsRefusedException& e) {
            return e.what();
        }
        return "signed in";
    });
    EXPECT_EQ(refus, DadudService::kRejoinRequired);

    auto& section = poste->openSettings();
    EXPECT_TRUE(section.offersRejoin());
    EXPECT_EQ(section.status(), QString::fromUtf8(DadudService::kRejoinRequired));
    ASSERT_TRUE(poste->shown("connectionForm"));
    EXPECT_FALSE(poste->shown("connectedCard"));
    EXPECT_EQ(poste->child<QPushButton>("seConnecter")->text(), "Rejoindre à nouveau");
    EXPECT_EQ(section.urlEdit()->text().toStdString(), url);
    section.userEdit()->setText("poste2");
    section.passwordEdit()->setText("secret-2");
    poste->press("seConnecter");
    EXPECT_TRUE(section.connectedAsClient()) << section.status().toStdString();
    EXPECT_FALSE(section.offersRejoin());
    EXPECT_TRUE(DadudService::isMachineCredential(poste->connection.userName()));
    EXPECT_NE(poste->secrets.read(DadudService::kPasswordSecret), std::optional<std::string>("secret-2"));
    EXPECT_EQ(site->server.credentials().machines().size(), 1u);
    EXPECT_EQ(tavrin::testing::offGuiThread([&] { return poste->connection.standing(); }),
              DadudService::Standing::ok);
}

// A machine removed on the server hears it at its next request, and its
// section, opened without a restart, joins it again; a key store that forgot
// the secret joins again as the same machine, not one more.
TEST_F(CouchdbJoinTest, ARemovedOrForgetfulTillJoinsAgainAsOneMachineWithoutARestart) {
    ASSERT_TRUE(site->server.start(true));
    const std::string url = "http://127.0.0.1:" + std::to_string(site->server.port());
    poste->server.disableAndStop();
    ASSERT_TRUE(tavrin::testing::offGuiThread([&] { return poste->connection.saveAndConnect(url, "poste2", "secret-2"); }));
    ASSERT_EQ(site->server.credentials().machines().size(), 1u);
    const std::string id = site->server.credentials().machines()[0].id;

    // The key store kept the secret for the session only: after a restart
    // the administrator's password joins the same machine again.
    poste->secrets.remove(DadudService::kPasswordSecret);
    DadudService restarted{{.preferences = &poste->prefs, .secrets = &poste->secrets}};
    EXPECT_TRUE(restarted.savedPasswordMissing());
    ASSERT_TRUE(tavrin::testing::offGuiThread([&] { return restarted.reconnectWithPassword("secret-2"); }))
        << restarted.lastError().value_or("");
    ASSERT_EQ(site->server.credentials().machines().size(), 1u) << "one record per machine";
    EXPECT_EQ(site->server.credentials().machines()[0].id, id);
    EXPECT_EQ(restarted.userName(), "poste-" + id);
    const LanEndpoint ancien = *poste->connection.endpoint();
    EXPECT_EQ(tavrin::testing::offGuiThread([&] {
                  return lanRequest(ancien, "GET", "/tavrin_erp/_meta", "", std::chrono::milliseconds(5000)).status;
              }),
              401)
        << "the lost secret opens nothing any more";

    // Removed on the server: told so, and joined again from its section.
    ASSERT_TRUE(tavrin::testing::offGuiThread([&] { return restarted.reconnectWithPassword("secret-2"); }));
    ASSERT_TRUE(site->server.credentials().removeMachine(id));
    const LanResponse retire = tavrin::testing::offGuiThread(
        [&] { return lanRequest(*restarted.endpoint(), "GET", "/tavrin_erp/_meta", "", std::chrono::milliseconds(5000)); });
    EXPECT_EQ(retire.status, 403);
    EXPECT_EQ(lanAnswerReason(retire.body), kLanPosteRetire);
    EXPECT_EQ(tavrin::testing::offGuiThread([&] { return restarted.standing(); }), DadudService::Standing::removed);

    ASSERT_TRUE(tavrin::testing::offGuiThread([&] { return poste->connection.reconnectWithPassword("secret-2"); }));
    ASSERT_TRUE(site->server.credentials().removeMachine(site->server.credentials().machines()[0].id));
    auto& section = poste->openSettings();
    EXPECT_TRUE(section.offersRejoin());
    EXPECT_EQ(section.status(), QString::fromUtf8(DadudService::kRemoved));
    ASSERT_TRUE(poste->shown("connectionForm"));
    section.userEdit()->setText("poste2");
    section.passwordEdit()->setText("secret-2");
    poste->press("seConnecter");
    EXPECT_TRUE(section.connectedAsClient()) << section.status().toStdString();
    EXPECT_EQ(site->server.credentials().machines().size(), 1u);
    EXPECT_EQ(tavrin::testing::offGuiThread([&] { return poste->connection.standing(); }),
              DadudService::Standing::ok);
}

// After wrong passwords the server makes the address wait: the join form
// tells the wait, even for the right password typed meanwhile.
TEST_F(CouchdbJoinTest, AWaitAfterWrongPasswordsIsToldAsAWaitOnTheJoinForm) {
    // The wait is timed on the device clock, held still here.
    Clock::setInstance(std::make_shared<ManualClock>());
    struct Restore {
        ~Restore() { Clock::setInstance(nullptr); }
    } restore;
    ASSERT_TRUE(site->server.start(true));
    const std::string url = "http://127.0.0.1:" + std::to_string(site->server.port());
    poste->server.disableAndStop();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(tavrin::testing::offGuiThread([&] { return poste->connection.saveAndConnect(url, "poste2", "non"); }));
    EXPECT_FALSE(tavrin::testing::offGuiThread([&] { return poste->connection.saveAndConnect(url, "poste2", "secret-2"); }));
    const std::string said = poste->connection.lastError().value_or("");
    EXPECT_NE(said.find("réessayez dans "), std::string::npos) << said;
    EXPECT_EQ(said.find("identifiants"), std::string::npos) << said;
}

}  // namespace
}  // namespace tavrin::parametres
