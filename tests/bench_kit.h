#pragma once

// What the benchmarks of screens and client machines set up the same way:
// the offscreen application their widgets need, a centile of timings, and a client machine
// connected to a server machine's LAN server on 127.0.0.1 (its own
// preferences, secrets, connection, repository and client-mode database),
// optionally through the tests' proxy so that a bench can slow the server.
#include <QApplication>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/sync_change_log_service.h"
#include "core/widgets/screen_load.h"
#include "lan_lossy_proxy.h"
#include "platform/dispatcher.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"

namespace tavrin::banc {

// The one QApplication of the bench run, offscreen unless the caller chose a platform.
inline QApplication& applicationBanc() {
    static int argc = 1;
    static char name[] = "tavrin_bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                                   ? qobject_cast<QApplication*>(QCoreApplication::instance())
                                   : new QApplication(argc, argv);
    return *app;
}

// Declared after a benchmark's own services and before its screens. While
// it lives, what the services hand to the main thread (their change
// counters, the screens' listeners) goes through the application's loop, as
// in the application: without it the process's dispatcher runs such work at
// once on whichever worker posted it, beside the main thread's own use of
// the same screen. A screen's load runs on the screens' workers with those
// services, and may still run when the screen is gone (a tab built last, a
// reload the screen started on its own): leaving the scope, it waits for
// every such worker and delivers what they posted, after the screens went
// and before the services go, then gives the process its dispatcher back.
struct AttenteDesEcrans {
    AttenteDesEcrans() { Dispatcher::setMain(std::make_shared<QtMainDispatcher>()); }
    AttenteDesEcrans(const AttenteDesEcrans&) = delete;
    AttenteDesEcrans& operator=(const AttenteDesEcrans&) = delete;
    ~AttenteDesEcrans() {
        ScreenLoad::waitForTests();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ScreenLoad::waitForTests();
        QCoreApplication::sendPostedEvents();
        Dispatcher::setMain(nullptr);
    }
};

// The pour100-th centile of the timings (100: the worst), 0 when there are none.
// The sales benchmarks' shop: n articles "a0".. stocked at E1 beyond any
// run, each as adjust leaves it, and the client "cli-1"; in the caller's
// write transaction.
inline void semerArticlesEnStockEtClient(IsarDatabaseService& db, int n,
                                         const std::function<void(catalogue::Article&)>& adjust) {
    for (int i = 0; i < n; ++i) {
        catalogue::Article a;
        a.id = "a" + std::to_string(i);
        a.code = "C" + std::to_string(i);
        a.nom = "Article " + std::to_string(i);
        adjust(a);
        db.addArticle(a);
        db.updateStockForEmplacement(a.id, "E1", 1000000);
    }
    clients::Client c;
    c.id = "cli-1";
    c.code = "CLI_0001";
    c.nom = "Client";
    db.addClientModel(c);
}

inline double centile(std::vector<double> ms, int pour100) {
    if (ms.empty()) return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, ms.size() * static_cast<std::size_t>(pour100) / 100)];
}

// The server machine's LAN server over `serveur`, and a client machine whose
// files sit in `dossierPoste` (which must exist) connected to it with the
// server's per-start credential. The operations a bench runs must be
// registered before it is built. arreter() stops the server and closes the
// client's database; the server's own database is the caller's to close.
class PosteClientBanc {
public:
    struct Options {
        bool relais = false;     // through a LanLossyProxy (relais()) rather than straight to the server
        bool basePoste = true;   // open the client machine's database (else only its connection)
    };

    PosteClientBanc(IsarDatabaseService& serveur, Preferences& prefs, const std::filesystem::path& dossierPoste)
        : PosteClientBanc(serveur, prefs, dossierPoste, Options{}) {}
    PosteClientBanc(IsarDatabaseService& serveur, Preferences& prefs, const std::filesystem::path& dossierPoste,
                    Options options)
        : lan_(std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
              .service = &serveur, .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0})) {
        if (!lan_->start(false)) return;
        identifiants_ = lan_->localCredential();
        if (options.relais) relais_ = std::make_unique<testing::LanLossyProxy>(lan_->port());
        prefsPoste_ = std::make_unique<Preferences>(dossierPoste / "preferences.json");
        connexion_ = std::make_unique<DadudService>(DadudService::Options{.preferences = prefsPoste_.get(),
                                                                          .secrets = &secrets_});
        connecte_ = connexion_->connect(relais_ ? relais_->url() : urlServeur(), identifiants_.first,
                                        identifiants_.second);
        if (!options.basePoste) return;
        core_ = std::make_unique<DataRepositoryCore>(DataRepositoryCore::Options{.connection = connexion_.get()});
        repository_ = std::make_unique<DataRepository>(*core_, channels_);
        poste_ = std::make_unique<IsarDatabaseService>(IsarDatabaseService::Options{
            .directory = dossierPoste, .preferences = prefsPoste_.get(), .repository = repository_.get(),
            .changeLog = &changeLogPoste_});
        poste_->initializeClientMode();
    }
    ~PosteClientBanc() { arreter(); }
    PosteClientBanc(const PosteClientBanc&) = delete;
    PosteClientBanc& operator=(const PosteClientBanc&) = delete;

    // The server answers and the client machine is connected to it.
    bool pret() const { return lan_->isRunning() && connecte_; }
    std::string urlServeur() const { return "http://127.0.0.1:" + std::to_string(lan_->port()); }
    const std::pair<std::string, std::string>& identifiants() const { return identifiants_; }
    EmbeddedCouchServer& serveurLan() { return *lan_; }
    testing::LanLossyProxy& relais() { return *relais_; }
    DadudService& connexion() { return *connexion_; }
    IsarDatabaseService& poste() { return *poste_; }

    void arreter() {
        if (arrete_) return;
        arrete_ = true;
        if (relais_) relais_->delayAnswers(std::chrono::milliseconds(0));
        lan_->stop();
        if (poste_) poste_->switchToClientMode();
    }

private:
    std::unique_ptr<EmbeddedCouchServer> lan_;
    std::pair<std::string, std::string> identifiants_;
    std::unique_ptr<testing::LanLossyProxy> relais_;
    std::unique_ptr<Preferences> prefsPoste_;
    InMemorySecureKeyStore secrets_;
    std::unique_ptr<DadudService> connexion_;
    bool connecte_ = false;
    SyncChangeLogService changeLogPoste_;
    std::unique_ptr<DataRepositoryCore> core_;
    DataRepositoryChannels channels_;
    std::unique_ptr<DataRepository> repository_;
    std::unique_ptr<IsarDatabaseService> poste_;
    bool arrete_ = false;
};

// A server machine built once for a bench's figures: its database in
// `dossier` (emptied first, gone with it), filled by `remplir`, then its LAN
// server on 127.0.0.1 at a free port with its per-start credential.
struct SiteLanBanc {
    std::filesystem::path dossier;
    std::unique_ptr<Preferences> prefs;
    std::unique_ptr<IsarDatabaseService> service;
    std::unique_ptr<EmbeddedCouchServer> server;
    std::string user, password;

    SiteLanBanc(std::filesystem::path dir, const std::function<void(IsarDatabaseService&)>& remplir)
        : dossier(std::move(dir)) {
        std::filesystem::remove_all(dossier);
        std::filesystem::create_directories(dossier / "server");
        prefs = std::make_unique<Preferences>(dossier / "server" / "preferences.json");
        service = std::make_unique<IsarDatabaseService>(IsarDatabaseService::Options{
            .directory = dossier / "server", .preferences = prefs.get(), .relaxedDurabilityForTests = true});
        service->initialize(true, false);
        remplir(*service);
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = prefs.get(), .bindAddress = "127.0.0.1", .port = 0});
        if (server->start(false)) std::tie(user, password) = server->localCredential();
    }
    ~SiteLanBanc() {
        server->stop();
        server.reset();
        service->switchToClientMode();
        service.reset();
        std::filesystem::remove_all(dossier);
    }
    SiteLanBanc(const SiteLanBanc&) = delete;
    SiteLanBanc& operator=(const SiteLanBanc&) = delete;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(server->port()); }
};

// A client machine of that site, its files in the site's folder "client":
// the real data repository over its LAN connection, its database in client
// mode (and the one its repository core reads).
struct PosteLanBanc {
    explicit PosteLanBanc(const SiteLanBanc& site)
        : dir(site.dossier / "client"), core({.connection = &connection, .database = &db}), repository(core, channels) {
        connected = connection.connect(site.url(), site.user, site.password);
        db.initializeClientMode();
    }
    std::filesystem::path dir;
    Preferences prefs{(std::filesystem::create_directories(dir), dir / "preferences.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    bool connected = false;
    IsarDatabaseService db{{.directory = dir, .preferences = &prefs, .repository = &repository}};
    DataRepositoryCore core;
    DataRepositoryChannels channels;
    DataRepository repository;
};

}  // namespace tavrin::banc
