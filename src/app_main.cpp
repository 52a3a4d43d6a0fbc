#include "app_main.h"

#include <QApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <memory>
#include <mutex>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_database_summaries.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_feed.h"
#include "core/repository/lan_auto_reconnect_service.h"
#include "core/screens/module_screen_registry.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_discovery_service.h"
#include "core/startup/root_application.h"
#include "core/startup/startup_sequence.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "features/achats/screens/achats_screens_registration.h"
#include "features/achats/services/achat_actions_service.h"
#include "features/analytiques/screens/analytiques_screens_registration.h"
#include "features/analytiques/services/analytics_kpi_lan.h"
#include "features/audit/screens/audit_screens_registration.h"
#include "features/facturation/screens/facturation_screens_registration.h"
#include "features/expression_besoin/screens/expression_besoin_screens_registration.h"
#include "features/fournisseurs/screens/fournisseurs_screens_registration.h"
#include "features/home/screens/home_install.h"
#include "features/home/widgets/responsive_erp_layout.h"
#include "features/journaux_caisse/screens/journaux_caisse_screen.h"
#include "features/messagerie/screens/messagerie_screen.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/parametres/screens/parametres_screen.h"
#include "features/personnel/widgets/add_edit_personnel_dialog.h"
#include "features/parametres/screens/parametres_screen_registration.h"
#include "features/parametres/services/parametres_service.h"
#include "features/parametres/widgets/couchdb_section.h"
#include "features/stocks/screens/emplacement_login_steps.h"
#include "features/stocks/screens/stocks_screens_registration.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "features/users/screens/users_screens_registration.h"
#include "features/users/services/user_service.h"
#include "core/services/lan_operations.h"
#include "features/lan_operations_registration.h"
#include "features/ventes/screens/pos_screen_registration.h"
#include "features/ventes/screens/vue_salle_screen.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/services/document_settings.h"
#include "features/ventes/services/ventes_lan_operations.h"
#include "features/ventes/services/ventes_paiements_serveur.h"
#include "features/notifications/services/notification_service.h"
#include "features/catalogue/screens/catalogue_form_openers.h"
#include "features/catalogue/screens/catalogue_screens_registration.h"
#include "features/catalogue/services/catalogue_lan_operations.h"
#include "features/conversation/screens/conversation_screens_registration.h"
#include "features/crm/leads/screens/lead_notification_openers.h"
#include "features/crm/screens/crm_screens_registration.h"
#include "features/projets/screens/projets_screens_registration.h"
#include "features/clients/screens/clients_screens_registration.h"
#include "features/clients/screens/tiers_payants_screens_registration.h"
#include "features/clients/services/tiers_payant_echeances.h"
#include "features/comptabilite/screens/comptabilite_screens_registration.h"
#include "features/comptabilite/services/comptabilite_lan_operations.h"
#include "features/devis/services/devis_creation_lan_operation.h"
#include "features/clients/services/client_directory_lan_operations.h"
#include "features/crm/services/crm_lan_operations.h"
#include "features/pointage/services/pointage_lan_operations.h"
#include "features/facturation/services/facturation_lan_operations.h"
#include "features/devis/services/devis_service.h"
#include "features/stocks/services/stock_lan_operations.h"
#include "features/personnel/screens/personnel_screens_registration.h"
#include "features/pointage/screens/pointage_screens_registration.h"
#include "features/personnel/services/personnel_lan_operations.h"
#include "features/tpe/screens/tpe_screen.h"
#include "features/tresorerie/screens/tresorerie_screens_registration.h"
#include "features/tpe/widgets/tpe_result_modal.h"
#include "features/tresorerie/services/tresorerie_lan_operations.h"
#include "features/ventes/widgets/commande_details_modal.h"
#include "platform/build_info.h"
#include "platform/log.h"

namespace tavrin {

namespace {

// Every module's screens, once per process, before the shells list them.
void registerModuleScreens() {
    static std::once_flag once;
    std::call_once(once, [] {
        auto& registry = ModuleScreenRegistry::instance();
        users::registerUsersScreens(registry);
        audit::registerAuditScreens(registry);
        parametres::registerParametresScreens(registry);
        journaux_caisse::registerJournauxCaisseScreens(registry);
        facturation::registerFacturationScreens(registry);
        ventes::registerVueSalleScreen(registry);
        catalogue::installCatalogueFormOpeners();
        catalogue::registerCatalogueScreens(registry);
        ventes::pos::registerPosScreens(registry);
        stocks::registerStocksScreens(registry);
        crm::registerCrmScreens(registry);
        crm::installCrmLeadNotificationOpeners();
        expression_besoin::registerExpressionBesoinScreens(registry);
        clients::registerClientsScreens(registry);
        clients::registerTiersPayantScreens(registry);
        fournisseurs::registerFournisseursScreens(registry);
        projets::registerProjetsScreens(registry);
        messagerie::registerMessagerieScreens(registry);
        achats::registerAchatsScreens(registry);
        personnel::registerPersonnelScreens(registry);
        pointage::registerPointageScreens(registry);
        // A new member's account is announced through the messaging gateway.
        personnel::setPersonnelWelcomeSenders({
            .email = [](const std::string& email, const std::string& prenom, const std::string& nom,
                        const std::string& username) {
                return UserEmailExtension(MessagingService::instance()).sendWelcomeEmail(email, prenom, nom, username);
            },
            .whatsapp = [](const std::string& prenom, const std::string& nom, const std::string& telephone,
                           const std::string& username) {
                return UserEmailExtension(MessagingService::instance())
                    .sendWelcomeWhatsApp(prenom, nom, telephone, username);
            },
        });
        conversation::registerConversationScreens(registry);
        comptabilite::registerComptabiliteScreens(registry);
        tpe::registerTpeScreens(registry);
        tresorerie::registerTresorerieScreens(registry);
        analytiques::registerAnalytiquesScreens(registry);
        // The pages the shells show when no module is open.
        home::installHomeViews();
    });
}

// The printed documents read the general settings as last loaded.
void installDocumentSettings() {
    ventes::setDocumentSettingsSource([] { return parametres::ParametresService::instance().parametresGeneraux(); });
    // A tap on an order card of the orders list opens the order's sheet.
    ventes::installCommandeDetailsOpener();
    // The payment poller's result shows over whatever screen is open.
    tpe::installTpeResultPresenter();
}

EmbeddedCouchServer& lanServer();

MainLayoutFactory& mainLayoutFactory() {
    // The shells, which swap at 1024 px; their logout comes back to the login.
    static MainLayoutFactory factory = [](QWidget* parent, std::function<void()> backToLogin) -> QWidget* {
        home::ShellOptions options;
        // The server machine's badge tells the client machines it serves.
        options.status.connectedClients = [] {
            return lanServer().isRunning() ? lanServer().connectedClients() : std::size_t{0};
        };
        auto* layout = new home::ResponsiveErpLayout(std::move(backToLogin), parent, std::move(options));
        layout->setObjectName(QStringLiteral("mainLayout"));
        return layout;
    };
    return factory;
}

// The machine's LAN server, announced on the network by the discovery
// beacon while it runs. Made once and kept for the life of the process.
EmbeddedCouchServer& lanServer() {
    // The operations the client machines may ask of this server, by module.
    static const bool operations = [] {
        registerApplicationLanOperations(LanOperationRegistry::instance());
        return true;
    }();
    (void)operations;
    static auto* server = new EmbeddedCouchServer({.service = &IsarDatabaseService::instance(),
                                                   .discovery = &LanDiscoveryService::instance()});
    return *server;
}

// The start-up sequence of this process, once startApplication ran. Never
// destroyed: a run may still be waiting on the network when the process ends.
StartupSequence*& startupSequence() {
    static StartupSequence* sequence = nullptr;
    return sequence;
}

// With TAVRIN_STARTUP_PROBE set, one console line when the login screen first
// shows (the start-up benchmark waits for it).
class LoginShownProbe : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->objectName() == QLatin1String("loginScreen")) {
            std::fprintf(stdout, "TAVRIN_LOGIN_SHOWN\n");
            std::fflush(stdout);
            qApp->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

LoginScreen::Options loginOptions() {
    LoginScreen::Options o;
    o.identity = [] {
        auto& settings = parametres::ParametresService::instance();
        settings.initialize();
        const auto g = settings.parametresGeneraux();
        return g ? LoginScreen::Identity{g->identite.logoPath, g->identite.raisonSociale} : LoginScreen::Identity{};
    };
    // A client machine whose key store kept the LAN password for the last
    // session only: the user types it again here and the machine reconnects.
    o.lanPasswordMissing = [] {
        DadudService& lan = DadudService::instance();
        return !lan.isInitialized() && lan.savedPasswordMissing();
    };
    o.reconnectLan = [](const std::string& password) -> std::string {
        DadudService& lan = DadudService::instance();
        if (lan.reconnectWithPassword(password)) return {};
        const auto e = lan.lastError();
        return e && !e->empty() ? *e : std::string("Connexion échouée — vérifiez le mot de passe");
    };
    // A server that could not start on a machine that remains the server:
    // the user reads why, and the LAN section offers the restart.
    if (StartupSequence* sequence = startupSequence()) {
        const StartupHandle run = sequence->pending();
        if (run && run->isDone()) {
            const StartupOutcome outcome = run->outcome();
            // Once the machine joined a server (at this sign-in page or at
            // an earlier session's), its own server's failure is old news.
            const auto joined = [] { return DadudService::instance().isInitialized(); };
            o.startError = TavrinErpApp::serverStartErrorText(outcome, lanServer().isRunning(),
                                                              EmbeddedCouchServer::kDefaultPort, joined());
            o.startErrorStands = [joined] { return !joined() && !lanServer().isRunning(); };
            // Until the machine is joined again (from the section the page
            // opens), the reason stands even though it is connected.
            if (outcome.clientMustJoin)
                o.startErrorStands = [] {
                    const DadudService& lan = DadudService::instance();
                    return lan.removedFromServer() || !DadudService::isMachineCredential(lan.userName());
                };
            // The paired server heard elsewhere: the till waits here, sending
            // its credentials nowhere until someone agrees.
            if (outcome.movedServer) {
                o.question = TavrinErpApp::movedServerQuestion(*outcome.movedServer);
                o.questionButton = QStringLiteral("Se connecter a la nouvelle adresse");
                o.acceptQuestion = []() -> std::optional<std::string> {
                    if (LanAutoReconnectService::instance().confirmMove()) return std::nullopt;
                    return DadudService::instance().lastError().value_or(DadudService::kConnectFailed);
                };
            }
        }
    }
    return o;
}

}  // namespace

void installLanClient() {
    // On a client machine the local database service holds no database and
    // forwards every operation to the repository.
    IsarDatabaseService::installDataRepository(&DataRepository::instance());
    // A connection to another machine's server makes this machine a client;
    // the server machine's connection to its own server does not.
    IsarDatabaseService::instance().setLanClientProbe([] {
        DadudService& connection = DadudService::instance();
        if (!connection.isInitialized()) return false;
        return connection.baseUrl() != std::optional<std::string>{DadudService::kLocalServerUrl};
    });
}

QTranslator* installQtTranslations(const QString& dir) {
    const QString folder = dir.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : dir;
    auto* translator = new QTranslator(qApp);
    if (!translator->load(QStringLiteral("qtbase_fr"), folder) || !QCoreApplication::installTranslator(translator)) {
        log::warning("Qt's French catalogue not found in " + folder.toStdString() + ": its dialogs stay in English");
        delete translator;
        return nullptr;
    }
    return translator;
}

void setMainLayoutFactory(MainLayoutFactory factory) { mainLayoutFactory() = std::move(factory); }

void startApplication() {
    if (startupSequence()) return;
    // Debug builds check the books at every commit; a release only when asked.
    comptabilite::activerControleDesLivresSiDemande();
    // The application speaks French of France; the toolkit's own texts and
    // date pickers follow.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    installQtTranslations({});
    registerModuleScreens();
    installLanClient();
    installDocumentSettings();
    // Made here, on the main thread: the gateway client reads its key from
    // the key store, which answers there only; sends then run on workers.
    MessagingService::instance();

    IsarDatabaseService& database = IsarDatabaseService::instance();
    parametres::CouchdbSection::setAppServices({.server = &lanServer(),
                                                .connection = &DadudService::instance(),
                                                .database = &database,
                                                .preferences = &database.machinePreferences(),
                                                .port = EmbeddedCouchServer::kDefaultPort,
                                                .refreshCounter = &DataRepositoryFeed::instance().refreshCounter()});
    // A client machine looks for its server on the LAN by the beacon.
    LanAutoReconnectService::instance().setFinder(LanDiscoveryService::instance().finder());
    // The change feed loop and its periodic checks (started on first use).
    DataRepositoryFeed::instance();

    if (qEnvironmentVariableIsSet("TAVRIN_STARTUP_PROBE")) {
        // The start-up benchmark reports which build it started.
        std::fprintf(stdout, "TAVRIN_BUILD %s\n", buildDescription());
        std::fflush(stdout);
        qApp->installEventFilter(new LoginShownProbe(qApp));
    }

    startupSequence() = new StartupSequence(
        {.server = &lanServer(), .serverReady = [] {
             // The books an earlier version kept, brought to this version's rules once.
             ventes::CaisseService::instance().mettreLesLivresANiveauAuDemarrage();
             ventes::annoncerDroitSaisirPrix(IsarDatabaseService::instance(),
                                             notifications::NotificationService::instance());
             // The books exist from the first start, and what waited for them is posted.
             comptabilite::ComptabiliteService::instance().preparerAuDemarrage();
         }});
    const StartupHandle run = startupSequence()->run();
    // With the probe, a second line when the start-up work is over: what lies
    // between it and the login line is the loading page's hand-over.
    if (qEnvironmentVariableIsSet("TAVRIN_STARTUP_PROBE"))
        run->whenDone([] {
            std::fprintf(stdout, "TAVRIN_STARTUP_DONE\n");
            std::fflush(stdout);
        });
}

QWidget* createRootView(QWidget* parent) {
    registerModuleScreens();
    installLanClient();
    installDocumentSettings();
    StartupSequence* sequence = startupSequence();
    // Without a sequence the page waits on a run that never ends.
    StartupHandle pending = sequence ? sequence->pending() : std::make_shared<StartupResult>();
    auto* root = new TavrinErpApp(
        {.startup = pending,
         .restart = [sequence, pending]() { return sequence ? sequence->restartInitialization() : pending; },
         .loginOptions = loginOptions,
         .mainLayout = [](QWidget* parent, std::function<void()> backToLogin) {
             // Summaries older than the code are rebuilt from the documents
             // behind the session, not in the start-up's budget; until then
             // the reports read the documents.
             summaries::rebuildInBackground(IsarDatabaseService::instance().database());
             return mainLayoutFactory()(parent, std::move(backToLogin));
         },
         .locationSteps = stocks::emplacementLoginSteps(),
         .syncSettings = [](std::function<void()> back) -> QWidget* {
             return new parametres::ParametresScreen({.initialSection = QStringLiteral("synchronisation"),
                                                      .onBack = std::move(back),
                                                      .backButton = true,
                                                      .isAdmin = [] {
                                                          return users::UserService::isEffectiveAdmin(
                                                              users::UserService::instance().currentUser());
                                                      },
                                                      .watchRefresh = parametres::ParametresScreen::refreshWatcher()});
         },
         .identity = [] {
             const auto g = parametres::ParametresService::instance().parametresGeneraux();
             return g ? PasswordScreenBase::Identity{g->identite.logoPath, g->identite.raisonSociale}
                      : PasswordScreenBase::Identity{};
         }},
        parent);
    return root;
}

}  // namespace tavrin
