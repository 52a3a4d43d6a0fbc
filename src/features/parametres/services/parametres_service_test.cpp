#include "features/parametres/services/parametres_service.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include "core/audit/audit_service.h"
#include "core/currency/app_constants.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/lan_http.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "database_service_fixture.h"
#include "features/parametres/services/parametres_lan_operation.h"
#include "features/users/models/user.h"
#include "lan_stand_in_server.h"
#include "platform/password_hash.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin::parametres {
namespace {

using testing::DatabaseServiceTest;

// The settings service of the server machine (its own open database) or of a
// client machine (no database, connected to the real LAN server on loopback).
// Either way the documents end up in the server machine's database file.
class ParametresServiceTest : public DatabaseServiceTest, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        AppConstants::resetToDefaults();
        DatabaseServiceTest::SetUp();
        // The operation a client machine's settings saves go through, as the application registers it.
        registerParametresLanOperations(LanOperationRegistry::instance());
        startServer(0);
        if (client()) {
            clientDatabase = std::make_unique<IsarDatabaseService>(IsarDatabaseService::Options{
                .directory = dir.path() / "client", .preferences = &clientPrefs, .repository = &clientRepo});
            connectClient();
        }
        settings = makeService();
    }
    void TearDown() override {
        settings.reset();
        server.reset();
        AppConstants::resetToDefaults();
        DatabaseServiceTest::TearDown();
    }
    bool client() const { return GetParam(); }
    void startServer(int port) {
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = port});
        ASSERT_TRUE(server->start(false));
    }
    void connectClient() {
        const auto [user, password] = server->localCredential();
        ASSERT_TRUE(connection.connect("http://127.0.0.1:" + std::to_string(server->port()), user, password));
    }
    std::unique_ptr<ParametresService> makeService() {
        return std::make_unique<ParametresService>(ParametresService::Options{
            .database = client() ? clientDatabase.get() : service.get(),
            .connection = &connection,
            .timeout = std::chrono::milliseconds(3000),
            .beforeWriteForTests = [this](const std::string& doc) {
                ++writes[doc];
                if (beforeWrite) beforeWrite(doc);
            }});
    }
    int writesOf(const char* doc) { return writes[doc]; }

    testing::TempDir clientDir;
    Preferences clientPrefs{clientDir.file("preferences.json")};
    testing::RecordingDataRepository clientRepo;
    std::unique_ptr<IsarDatabaseService> clientDatabase;
    Preferences connectionPrefs{clientDir.file("connection.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &connectionPrefs, .secrets = &secrets}};
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<ParametresService> settings;
    std::map<std::string, int> writes;
    std::function<void(const std::string&)> beforeWrite;
};

// A load on a worker (the point of sale loads the settings there) tells the
// listeners on the main thread, and not one that unsubscribed meanwhile.
TEST_P(ParametresServiceTest, AWorkersLoadTellsTheListenersOnTheMainThread) {
    std::vector<std::thread::id> threads;
    int gone = 0;
    Subscription s = settings->addListener([&] { threads.push_back(std::this_thread::get_id()); });
    std::optional<Subscription> later(settings->addListener([&] { ++gone; }));
    std::thread worker([&] { settings->initialize(); });
    worker.join();
    EXPECT_TRUE(threads.empty()) << "nothing runs on the worker";
    later.reset();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(threads.size(), 2u) << "before and after the load";
    for (const auto& t : threads) EXPECT_EQ(t, std::this_thread::get_id());
    EXPECT_EQ(gone, 0);
}

TEST_P(ParametresServiceTest, FirstStartCreatesBothDocumentsAndPublishesTheCurrency) {
    AppConstants::setCurrency("EUR");
    AppConstants::setShowDecimals(true);
    int notified = 0;
    Subscription s = settings->addListener([&] { ++notified; });
    EXPECT_FALSE(settings->isModuleActive("pos"));
    EXPECT_TRUE(settings->isComptabiliteActive());

    settings->initialize();

    EXPECT_EQ(notified, 2) << "before and after the load";
    ASSERT_TRUE(settings->parametresGeneraux());
    EXPECT_FALSE(settings->isFallback());
    if (client()) {
        // The client's own repository is never written: the document goes over once.
        EXPECT_TRUE(clientRepo.calls.empty());
    }
    // The server machine creates both rows; a client reads the defaults that
    // the server serves for missing rows, complete, and writes nothing.
    EXPECT_EQ(settings->parametresModules()->modules.size(), ParametresModules::defaut().modules.size());
    if (!client()) {
        ASSERT_TRUE(service->getParametres());
        EXPECT_EQ(*service->getParametres(), ParametresGeneraux::defaut());
        ASSERT_TRUE(service->getParametresModules());
    }
    EXPECT_EQ(writesOf(ParametresService::kModulesDocument), client() ? 0 : 1);
    EXPECT_EQ(writesOf(ParametresService::kGenerauxDocument), client() ? 0 : 1);
    EXPECT_EQ(AppConstants::currencySymbol, AppConstants::codeToSymbol("XAF"));
    EXPECT_FALSE(AppConstants::showDecimals);
}

TEST_P(ParametresServiceTest, MissingModulesAreAppendedInDefaultOrderAndSavedOnce) {
    ParametresModules old = ParametresModules::defaut();
    const std::string third = old.modules[2].id;
    const std::string last = old.modules.back().id;
    old.modules.erase(old.modules.begin() + 2);
    old.modules.pop_back();
    old.modules.push_back(ParametreModule{.id = "ancien_module", .nom = "Ancien"});
    service->saveParametresModules(old);
    service->saveParametres(ParametresGeneraux::defaut());

    settings->chargerParametres();

    const auto stored = service->getParametresModules();
    ASSERT_TRUE(stored);
    const auto& modules = stored->modules;
    ASSERT_GE(modules.size(), 3u);
    EXPECT_EQ(modules[modules.size() - 3].id, "ancien_module") << "a module the defaults do not know stays";
    EXPECT_EQ(modules[modules.size() - 2].id, third);
    EXPECT_EQ(modules.back().id, last);
    EXPECT_EQ(writesOf(ParametresService::kModulesDocument), 1);

    settings->chargerParametres();
    EXPECT_EQ(writesOf(ParametresService::kModulesDocument), 1) << "a complete list is not saved again";
    EXPECT_EQ(writesOf(ParametresService::kGenerauxDocument), 0);
}

TEST_P(ParametresServiceTest, OverlappingSavesStoreTheLaterRecord) {
    settings->chargerParametres();
    ParametresGeneraux first = *settings->parametresGeneraux();
    first.identite.raisonSociale = "Premier";
    ParametresGeneraux second = first;
    second.identite.raisonSociale = "Second";

    // The first save's storage step waits until the second save has started.
    std::atomic<bool> firstWriting{false};
    beforeWrite = [&](const std::string&) {
        if (firstWriting.exchange(true)) return;
        for (int i = 0; i < 500 && settings->parametresGeneraux()->identite.raisonSociale != "Second"; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    };
    std::thread a([&] { settings->sauvegarderParametresGeneraux(first); });
    while (!firstWriting) std::this_thread::yield();
    std::thread b([&] { settings->sauvegarderParametresGeneraux(second); });
    a.join();
    b.join();

    EXPECT_EQ(service->getParametres()->identite.raisonSociale, "Second");
    EXPECT_EQ(settings->parametresGeneraux()->identite.raisonSociale, "Second");
}

// A client whose server stops answering: the load falls back to defaults.
using ParametresServiceFallbackTest = ParametresServiceTest;

TEST_P(ParametresServiceFallbackTest, ASaveAfterAFailedLoadReloadsFirstOrWritesNothing) {
    ParametresGeneraux stored = ParametresGeneraux::defaut();
    stored.identite.raisonSociale = "Boutique Alpha";
    stored.securite.delaiVerrouillage = 45;
    service->saveParametres(stored);
    service->saveParametresModules(ParametresModules::defaut());

    const int port = server->port();
    server->stop();
    settings->chargerParametres();
    EXPECT_TRUE(settings->isFallback());
    EXPECT_EQ(*settings->parametresGeneraux(), ParametresGeneraux::defaut());

    ParametresGeneraux edited = *settings->parametresGeneraux();
    edited.tauxChange.tauxDevise2 = 650.0;
    try {
        settings->sauvegarderParametresGeneraux(edited);
        ADD_FAILURE() << "a save over unread settings passed";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), ParametresService::kNotLoaded);
    }
    EXPECT_EQ(writesOf(ParametresService::kGenerauxDocument), 0);

    // Storage is back: the same save reloads and keeps what it did not edit.
    server.reset();
    startServer(port);
    connectClient();
    settings->sauvegarderParametresGeneraux(edited);
    const auto after = service->getParametres();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->identite.raisonSociale, "Boutique Alpha");
    EXPECT_EQ(after->securite.delaiVerrouillage, 45);
    EXPECT_DOUBLE_EQ(after->tauxChange.tauxDevise2, 650.0);
    EXPECT_FALSE(settings->isFallback());
    EXPECT_EQ(settings->parametresGeneraux()->identite.raisonSociale, "Boutique Alpha");
}

TEST_P(ParametresServiceTest, ModuleOperations) {
    settings->chargerParametres();
    const int before = writesOf(ParametresService::kModulesDocument);

    settings->mettreAJourModule("inconnu", ParametreModule{.id = "inconnu"});
    EXPECT_EQ(writesOf(ParametresService::kModulesDocument), before) << "an unknown id changes nothing";

    settings->toggleModuleCodeVisibility("crm", true);
    settings->toggleModuleCodeVisibility("crm", true);
    settings->toggleModuleCodeVisibility("absent", false);
    EXPECT_EQ(writesOf(ParametresService::kModulesDocument), before + 3) << "every toggle saves";
    EXPECT_EQ(service->getParametresModules()->hiddenModuleCodes, std::vector<std::string>{"crm"});

    ParametresGeneraux g = *settings->parametresGeneraux();
    g.comptabilite.comptabiliteActive = false;
    settings->sauvegarderParametresGeneraux(g);
    settings->syncComptabiliteModuleStatus();
    EXPECT_FALSE(settings->isModuleActive("comptabilite"));
    EXPECT_FALSE(settings->isComptabiliteActive());
    EXPECT_FALSE(settings->isPrixParEntrepotActive());

    ParametreModule pos = *settings->getModule();
    pos.parametresSpecifiques["gestionPrixEntrepot"] = true;
    settings->mettreAJourModule("pos", pos);
    EXPECT_TRUE(settings->isPrixParEntrepotActive());
    EXPECT_EQ(service->getParametresModules()->modules, settings->parametresModules()->modules);
}

INSTANTIATE_TEST_SUITE_P(Roads, ParametresServiceTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Client" : "Server"; });
INSTANTIATE_TEST_SUITE_P(Client, ParametresServiceFallbackTest, ::testing::Values(true));

// Two machines holding the settings read at the same time: the server
// machine's own screens and a client machine's. Each save sends only the
// sections it changed from the copy it read.
class ParametresDeuxPostesTest : public ParametresServiceTest {
protected:
    void SetUp() override {
        ParametresServiceTest::SetUp();
        serveur = std::make_unique<ParametresService>(
            ParametresService::Options{.database = service.get(), .connection = &serveurConnection});
        serveur->chargerParametres();
        settings->chargerParametres();
        ASSERT_FALSE(serveur->isFallback());
        ASSERT_FALSE(settings->isFallback());
    }
    void TearDown() override {
        serveur.reset();
        ParametresServiceTest::TearDown();
    }
    Preferences serveurPrefs{clientDir.file("serveur-connection.json")};
    DadudService serveurConnection{{.preferences = &serveurPrefs, .secrets = &secrets}};
    std::unique_ptr<ParametresService> serveur;
};

// Sections saved from stale copies on either machine, and modules toggled on
// both: every change stays, and the saving machine then shows the other's.
TEST_P(ParametresDeuxPostesTest, SectionsSavedOnTwoMachinesFromStaleCopiesBothStay) {
    ParametresGeneraux ici = *serveur->parametresGeneraux();
    ParametresGeneraux la = *settings->parametresGeneraux();
    ici.identite.raisonSociale = "Boutique Beta";
    serveur->sauvegarderParametresGeneraux(ici);
    la.securite.delaiVerrouillage = 30;
    settings->sauvegarderParametresGeneraux(la);
    ici.tauxChange.tauxDevise2 = 650.0;  // the server machine's copy lacks the lock delay
    serveur->sauvegarderParametresGeneraux(ici);

    const auto stocke = service->getParametres();
    ASSERT_TRUE(stocke);
    EXPECT_EQ(stocke->identite.raisonSociale, "Boutique Beta");
    EXPECT_EQ(stocke->securite.delaiVerrouillage, 30);
    EXPECT_DOUBLE_EQ(stocke->tauxChange.tauxDevise2, 650.0);
    EXPECT_EQ(settings->parametresGeneraux()->identite.raisonSociale, "Boutique Beta");
    EXPECT_EQ(serveur->parametresGeneraux()->securite.delaiVerrouillage, 30);

    // A save that changes nothing (a value put back as it was) still leaves
    // the saving machine with the document as stored, on either road.
    ParametresGeneraux laEncore = *settings->parametresGeneraux();
    laEncore.identite.raisonSociale = "Boutique Gamma";
    settings->sauvegarderParametresGeneraux(laEncore);
    ParametresGeneraux iciEncore = *serveur->parametresGeneraux();
    iciEncore.tauxChange.tauxDevise2 = 650.0;
    serveur->sauvegarderParametresGeneraux(iciEncore);
    EXPECT_EQ(serveur->parametresGeneraux()->identite.raisonSociale, "Boutique Gamma");
    iciEncore = *serveur->parametresGeneraux();
    iciEncore.securite.delaiVerrouillage = 45;
    serveur->sauvegarderParametresGeneraux(iciEncore);
    laEncore = *settings->parametresGeneraux();
    settings->sauvegarderParametresGeneraux(laEncore);
    EXPECT_EQ(settings->parametresGeneraux()->securite.delaiVerrouillage, 45);

    ParametresModules modulesLa = *settings->parametresModules();
    serveur->toggleModuleCodeVisibility("crm", true);
    modulesLa.hiddenCategories.push_back("Finance");
    settings->sauvegarderParametresModules(modulesLa);
    const auto modules = service->getParametresModules();
    EXPECT_EQ(modules->hiddenModuleCodes, std::vector<std::string>{"crm"});
    EXPECT_EQ(modules->hiddenCategories, std::vector<std::string>{"Finance"});
}

// The same section saved on the other machine since this copy was read: the
// save is refused in French naming the section, nothing is written, the
// current settings become the stored ones (the listeners told), and a save
// made then goes through.
TEST_P(ParametresDeuxPostesTest, TheSameSectionChangedMeanwhileIsRefusedAndReloaded) {
    ParametresGeneraux ici = *serveur->parametresGeneraux();
    ParametresGeneraux la = *settings->parametresGeneraux();
    ici.identite.raisonSociale = "Boutique Beta";
    serveur->sauvegarderParametresGeneraux(ici);

    int notified = 0;
    Subscription s = settings->addListener([&] { ++notified; });
    la.identite.raisonSociale = "Boutique Gamma";
    try {
        settings->sauvegarderParametresGeneraux(la);
        ADD_FAILURE() << "a stale section overwrote the other machine's";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(),
                     "La section « Identité » a été modifiée entre-temps sur un autre poste : rien n'a été "
                     "enregistré, les paramètres affichés ont été rechargés.");
    }
    EXPECT_EQ(service->getParametres()->identite.raisonSociale, "Boutique Beta");
    EXPECT_EQ(settings->parametresGeneraux()->identite.raisonSociale, "Boutique Beta");
    QCoreApplication::processEvents();
    EXPECT_GE(notified, 1);

    ParametresGeneraux relu = *settings->parametresGeneraux();
    relu.identite.raisonSociale = "Boutique Gamma";
    settings->sauvegarderParametresGeneraux(relu);
    EXPECT_EQ(service->getParametres()->identite.raisonSociale, "Boutique Gamma");

    // The server machine's own stale copy is refused the same way.
    ici.identite.raisonSociale = "Boutique Delta";
    EXPECT_THROW(serveur->sauvegarderParametresGeneraux(ici), std::runtime_error);
    EXPECT_EQ(service->getParametres()->identite.raisonSociale, "Boutique Gamma");
}

// Keys of one section saved on two machines from stale copies (the payment
// modes here, a print zone there) both stay; the zones' article counts move
// only by their operation, never by a section saved from a copy that holds
// an older count.
TEST_P(ParametresDeuxPostesTest, KeysOfOneSectionStayAndOnlyTheCountOperationMovesTheCounts) {
    ParametresGeneraux ici = *serveur->parametresGeneraux();
    ici.ventes.zonesImpression = {ZoneImpression{.id = "z-bar", .nom = "Bar"}};
    serveur->sauvegarderParametresGeneraux(ici);
    settings->chargerParametres();
    ParametresGeneraux la = *settings->parametresGeneraux();

    settings->compterZones({{"z-bar", 2}});
    serveur->compterZones({{"z-bar", 1}, {"z-absente", 4}});
    EXPECT_EQ(service->getParametres()->ventes.zonesImpression.at(0).nombreArticles, 3);
    EXPECT_EQ(settings->parametresGeneraux()->ventes.zonesImpression.at(0).nombreArticles, 2)
        << "the count as this machine's operation stored it";

    // The server machine renames the zone from its copy (count 1); the client
    // machine, whose copy says 0, changes the payment modes.
    ici = *serveur->parametresGeneraux();
    ici.ventes.zonesImpression.at(0).nom = "Bar du fond";
    serveur->sauvegarderParametresGeneraux(ici);
    la.ventes.modesPaiement.at(0).actif = false;
    la.ventes.zonesImpression.at(0).nombreArticles = 0;
    settings->sauvegarderParametresGeneraux(la);

    const auto stocke = service->getParametres();
    ASSERT_TRUE(stocke);
    ASSERT_EQ(stocke->ventes.zonesImpression.size(), 1u);
    EXPECT_EQ(stocke->ventes.zonesImpression[0].nom, "Bar du fond");
    EXPECT_EQ(stocke->ventes.zonesImpression[0].nombreArticles, 3);
    EXPECT_FALSE(stocke->ventes.modesPaiement.at(0).actif);
    EXPECT_EQ(*settings->parametresGeneraux(), *stocke);

    // The count goes no lower than zero.
    settings->compterZones({{"z-bar", -5}});
    EXPECT_EQ(service->getParametres()->ventes.zonesImpression[0].nombreArticles, 0);

    // The same key changed on both sides is the conflict, named by its section.
    serveur->chargerParametres();
    ici = *serveur->parametresGeneraux();
    la = *settings->parametresGeneraux();
    ici.ventes.modesPaiement.at(1).actif = false;
    serveur->sauvegarderParametresGeneraux(ici);
    la.ventes.modesPaiement.at(2).actif = false;
    try {
        settings->sauvegarderParametresGeneraux(la);
        ADD_FAILURE() << "the stale payment modes replaced the other machine's";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(),
                     "La section « Ventes » a été modifiée entre-temps sur un autre poste : rien n'a été "
                     "enregistré, les paramètres affichés ont été rechargés.");
    }
    EXPECT_FALSE(service->getParametres()->ventes.modesPaiement.at(1).actif);
    EXPECT_TRUE(service->getParametres()->ventes.modesPaiement.at(2).actif);
}

// A module's own settings change key by key: the clients list's view kept
// on one machine and the clients section's fields saved on the other both
// stay; the same key on both sides is refused naming the module.
TEST_P(ParametresDeuxPostesTest, AModulesOwnSettingsChangeKeyByKey) {
    const auto clients = [](ParametresModules& m) -> ParametreModule& {
        return *std::find_if(m.modules.begin(), m.modules.end(), [](const auto& x) { return x.id == "clients"; });
    };
    ParametresModules ici = *serveur->parametresModules();
    ParametresModules la = *settings->parametresModules();
    clients(ici).parametresSpecifiques["marketingEmail"] = true;
    serveur->sauvegarderParametresModules(ici);
    clients(la).parametresSpecifiques["affichage"] = "cartes";
    settings->sauvegarderParametresModules(la);

    ParametresModules stocke = *service->getParametresModules();
    EXPECT_EQ(clients(stocke).parametresSpecifiques.value("marketingEmail", false), true);
    EXPECT_EQ(clients(stocke).parametresSpecifiques.value("affichage", std::string()), "cartes");
    EXPECT_TRUE(clients(stocke).parametresSpecifiques.contains("champsPersonnalises")) << "the other keys as stored";
    EXPECT_EQ(*settings->parametresModules(), stocke);
    // The module listed twice keeps its two entries, each as it was.
    EXPECT_EQ(stocke.modules, [&] {
        ParametresModules attendu = ParametresModules::defaut();
        clients(attendu).parametresSpecifiques["marketingEmail"] = true;
        clients(attendu).parametresSpecifiques["affichage"] = "cartes";
        return attendu.modules;
    }());

    serveur->chargerParametres();
    ici = *serveur->parametresModules();
    clients(ici).parametresSpecifiques["affichage"] = "liste";
    serveur->sauvegarderParametresModules(ici);
    la = *settings->parametresModules();
    clients(la).parametresSpecifiques["affichage"] = "tableau";
    try {
        settings->sauvegarderParametresModules(la);
        ADD_FAILURE() << "the same key changed on both machines was not refused";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(),
                     "La section « Module Clients » a été modifiée entre-temps sur un autre poste : rien n'a été "
                     "enregistré, les paramètres affichés ont été rechargés.");
    }
    stocke = *service->getParametresModules();
    EXPECT_EQ(clients(stocke).parametresSpecifiques.value("affichage", std::string()), "liste");
}

// The shop-wide settings are an administrator's: the server machine checks
// the user signed in on the till, whatever the machine's credential. Another
// user saves only what it changes for itself (the look of its home) and the
// view choice of a list it works in.
TEST_P(ParametresDeuxPostesTest, WhatASaveMayChangeDependsOnTheTillsUser) {
    service->addUser(users::User{.id = "u-vendeur", .username = "vendeur", .email = "v@example.fr",
                                 .passwordHash = hashPassword("mdp-vendeur"), .firstName = "Val", .lastName = "Vendeur",
                                 .directPermissions = users::PermissionMap{{"pos", {"paiement_encaisser"}}},
                                 .isActive = true});
    service->addUser(users::User{.id = "u-reglages", .username = "reglages", .email = "r@example.fr",
                                 .passwordHash = hashPassword("mdp-reglages"), .firstName = "Rita", .lastName = "Réglages",
                                 .directPermissions = users::PermissionMap{{"parametres", {"consulter"}},
                                                                           {"clients", {"consulter"}}},
                                 .isActive = true});
    struct Identite {
        ~Identite() { AuditService::clearIdentity(); }
    } remise;
    // A client machine joined with an administrator's credential, as a till
    // is; each user signs in at it in turn.
    service->addUser(users::User{.id = "u-gerant", .username = "gerant", .email = "g@example.fr",
                                 .passwordHash = hashPassword("mdp-gerant"), .firstName = "Gil", .lastName = "Gérant",
                                 .isActive = true, .isAdmin = true});
    const std::string url = "http://127.0.0.1:" + std::to_string(server->port());
    const auto poster = [&](const LanEndpoint& e, const char* path, const Json& body) {
        const LanResponse r = lanRequest(e, "POST", path, body.dump(), std::chrono::milliseconds(5000));
        EXPECT_EQ(r.status, 200) << path << " " << r.body;
        return Json::parse(r.body, nullptr, false);
    };
    const Json poste = poster(LanEndpoint{url, "gerant", "mdp-gerant"}, "/tavrin_erp/_machines", Json{{"name", "caisse"}});
    ASSERT_TRUE(connection.connect(url, poste.value("user", ""), poste.value("secret", "")));
    const auto connecter = [&](const std::string& qui) {
        const Json session = poster(*connection.endpoint(), "/tavrin_erp/_session",
                                    Json{{"username", qui}, {"password", "mdp-" + qui}});
        connection.setSession(session.value("token", ""));
    };
    const Json avant = service->getParametres()->toJson();
    const Json avantModules = service->getParametresModules()->toJson();

    // Each shop-wide change a cashier's till sends is refused, nothing stored.
    AuditService::setIdentity("u-vendeur", "Val Vendeur");
    connecter("vendeur");
    const std::vector<std::pair<const char*, std::function<void(ParametresGeneraux&)>>> generaux{
        {"identite", [](ParametresGeneraux& g) { g.identite.raisonSociale = "Boutique Vendeur"; }},
        {"décimales", [](ParametresGeneraux& g) { g.interfaceUI.affichageDecimales = 5; }},
        {"marges", [](ParametresGeneraux& g) { g.interfaceUI.affichageMarges = !g.interfaceUI.affichageMarges; }},
        {"multi-devises", [](ParametresGeneraux& g) { g.interfaceUI.multiDevises = !g.interfaceUI.multiDevises; }},
        {"verrouillage", [](ParametresGeneraux& g) { g.securite.verrouillageAutomatique = false; }},
    };
    for (const auto& [quoi, changer] : generaux) {
        settings->chargerParametres();
        ParametresGeneraux g = *settings->parametresGeneraux();
        changer(g);
        try {
            settings->sauvegarderParametresGeneraux(g);
            ADD_FAILURE() << quoi << ": a cashier saved a shop-wide setting";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "Vous n'avez pas la permission d'effectuer cette action") << quoi;
        }
    }
    EXPECT_EQ(service->getParametres()->toJson(), avant);
    const std::vector<std::pair<const char*, std::function<void(ParametresModules&)>>> modules{
        {"modules masqués", [](ParametresModules& m) { m.hiddenModuleCodes.push_back("crm"); }},
        {"prix d'entrepôt", [](ParametresModules& m) {
             for (auto& x : m.modules)
                 if (x.id == "pos") x.parametresSpecifiques["gestionPrixEntrepot"] = true;
         }},
        {"vue d'un module sans accès", [](ParametresModules& m) {
             for (auto& x : m.modules)
                 if (x.id == "clients") x.parametresSpecifiques["affichage"] = "liste";
         }},
        // The messaging section is every user's, but its switch and its
        // removal act for every user.
        {"messagerie pour tous", [](ParametresModules& m) {
             for (auto& x : m.modules)
                 if (x.id == "messagerie") x.active = !x.active;
         }},
        {"messagerie supprimée", [](ParametresModules& m) { m.hiddenModuleCodes.push_back("messagerie"); }},
    };
    for (const auto& [quoi, changer] : modules) {
        settings->chargerParametres();
        ParametresModules m = *settings->parametresModules();
        changer(m);
        EXPECT_THROW(settings->sauvegarderParametresModules(m), std::runtime_error) << quoi;
    }
    EXPECT_EQ(service->getParametresModules()->toJson(), avantModules);

    // ...nor the home's layout and theme, which every user opens.
    const std::string layoutAvant = service->getParametres()->interfaceUI.layoutAccueil;
    for (const char* quoi : {"layout", "theme"}) {
        settings->chargerParametres();
        ParametresGeneraux g = *settings->parametresGeneraux();
        if (std::string(quoi) == "layout") g.interfaceUI.layoutAccueil = "compact";
        else g.interfaceUI.themeEcranAccueil = "Sombre";
        EXPECT_THROW(settings->sauvegarderParametresGeneraux(g), std::runtime_error) << quoi;
    }
    EXPECT_EQ(service->getParametres()->interfaceUI.layoutAccueil, layoutAvant);

    // The settings module's right alone is no administrator's: a list's view
    // choice of a module it works in only.
    AuditService::setIdentity("u-reglages", "Rita Réglages");
    connecter("reglages");
    settings->chargerParametres();
    ParametresGeneraux g = *settings->parametresGeneraux();
    g.identite.raisonSociale = "Boutique Réglée";
    EXPECT_THROW(settings->sauvegarderParametresGeneraux(g), std::runtime_error);
    ParametresModules m = *settings->parametresModules();
    for (auto& x : m.modules)
        if (x.id == "clients") x.parametresSpecifiques["affichage"] = "liste";
    settings->sauvegarderParametresModules(m);
    const auto vues = service->getParametresModules();
    ASSERT_TRUE(vues);
    for (const auto& x : vues->modules) {
        if (x.id != "clients") continue;
        EXPECT_EQ(x.parametresSpecifiques.value("affichage", ""), "liste");
    }

    // The messaging module's sounds and retention apply to every user: no
    // other user changes them.
    AuditService::setIdentity("u-vendeur", "Val Vendeur");
    settings->chargerParametres();
    m = *settings->parametresModules();
    for (auto& x : m.modules)
        if (x.id == "messagerie") x.parametresSpecifiques["conservationMessages"] = 30;
    EXPECT_THROW(settings->sauvegarderParametresModules(m), std::runtime_error);

    // The administrator switches it for everyone, and the journal says who.
    AuditService::setIdentity("u-gerant", "Gil Gérant");
    connecter("gerant");
    settings->chargerParametres();
    m = *settings->parametresModules();
    bool etait = false;
    for (auto& x : m.modules)
        if (x.id == "messagerie") {
            etait = x.active;
            x.active = !x.active;
        }
    settings->sauvegarderParametresModules(m);
    std::vector<AuditEntry> journal;
    for (auto& e : service->getAuditLogs(100))
        if (e.module == "parametres" && e.recordId == "module_messagerie") journal.push_back(e);
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].actionKey, etait ? "module_desactive" : "module_active");
    EXPECT_EQ(journal[0].userId, "u-gerant");
    EXPECT_EQ(journal[0].userName, "Gil Gérant");

    settings->chargerParametres();
    g = *settings->parametresGeneraux();
    g.identite.raisonSociale = "Boutique Gérée";
    g.interfaceUI.affichageDecimales = 3;
    settings->sauvegarderParametresGeneraux(g);
    EXPECT_EQ(service->getParametres()->identite.raisonSociale, "Boutique Gérée");
    EXPECT_EQ(service->getParametres()->interfaceUI.affichageDecimales, 3);
}

INSTANTIATE_TEST_SUITE_P(Client, ParametresDeuxPostesTest, ::testing::Values(true));

// A machine that left server mode: no database and no connection.
TEST(ParametresServiceAlone, SavesWithoutDatabaseOrConnectionFailAsNotConnected) {
    testing::TempDir dir;
    Preferences prefs{dir.file("p.json")};
    InMemorySecureKeyStore secrets;
    testing::RecordingDataRepository repo;
    IsarDatabaseService database{{.directory = dir.path(), .preferences = &prefs, .repository = &repo}};
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    ParametresService settings{{.database = &database, .connection = &connection}};
    int notified = 0;
    Subscription s = settings.addListener([&] { ++notified; });

    settings.chargerParametres();
    EXPECT_TRUE(settings.isFallback());
    try {
        settings.sauvegarderParametresGeneraux(ParametresGeneraux::defaut());
        ADD_FAILURE() << "saved without any storage";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), ParametresService::kNotLoaded);
    }
    EXPECT_EQ(notified, 1) << "only the load told its listeners";
    EXPECT_TRUE(repo.calls.empty());
}

TEST(ParametresServiceAlone, HeadersCarryTheConnectionsCredentialOnlyWithAUser) {
    testing::LanStandInServer lan;
    testing::TempDir dir;
    Preferences prefs{dir.file("p.json")};
    InMemorySecureKeyStore secrets;
    secrets.write(DadudService::kPasswordSecret, "ignored");
    DadudService connection{{.preferences = &prefs, .secrets = &secrets, .localUrl = lan.url()}};
    testing::RecordingDataRepository repo;
    IsarDatabaseService database{{.directory = dir.path(), .preferences = &prefs, .repository = &repo}};
    ParametresService settings{{.database = &database, .connection = &connection}};

    ASSERT_TRUE(connection.connectLocal("", "secret"));
    EXPECT_EQ(settings.buildAuthHeaders(),
              (std::map<std::string, std::string>{{"Content-Type", "application/json"}}));

    ASSERT_TRUE(connection.connect(lan.url(), "caisse", "é:1"));
    EXPECT_EQ(settings.buildAuthHeaders(),
              (std::map<std::string, std::string>{{"Authorization", lanAuthorizationHeader("caisse", "é:1")},
                                                  {"Content-Type", "application/json"}}));
    EXPECT_EQ(lanAuthorizationHeader("caisse", ""), "Basic Y2Fpc3NlOg==");
}

}  // namespace
}  // namespace tavrin::parametres
