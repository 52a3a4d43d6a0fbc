/*
 * Lets a machine on the local network act as the data server or join another one as a client, and
 * shows which role it has now. User actions first pass the busy flag or the administrator check,
 * then hand slow server, database and connection work to a background job. Those jobs work on
 * copied service pointers and leave their result in a shared outcome, which a completion callback
 * turns into the section's state fields. Widgets are built once in the constructor, and redraw()
 * derives their visibility, text and enabled state from those fields, so a change to a field shows
 * only after redraw() runs.
 */
#include "features/parametres/widgets/couchdb_section.h"

#include "core/services/administrator_changes.h"

#include <QApplication>
#include <QDateTime>
#include <QClipboard>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <signal.h>

#include <chrono>
#include <memory>
#include <thread>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_discovery_service.h"
#include "core/theme/app_theme.h"
#include "core/theme/lumo_card.h"
#include "core/widgets/lan_radar_dialog.h"
#include "core/widgets/message_bar.h"
#include "features/parametres/services/port_holder.h"
#include "features/parametres/widgets/couchdb_collections_monitor.h"
#include "features/parametres/widgets/param_controls.h"
#include "platform/preferences.h"

namespace tavrin::parametres {

namespace {
// A function-local static is built on first use, so callers don't depend on the initialization
// order of other globals. It stays empty until setAppServices() fills it.
std::optional<CouchdbSection::Services>& couchdbAppServicesSlot() {
    static std::optional<CouchdbSection::Services> slot;
    return slot;
}

// A missing error and an empty one are treated alike: both give the fallback, so the banner never
// ends up without text after a failed connection.
QString couchdbFailureOf(DadudService& connection, const char* fallback) {
    const auto e = connection.lastError();
    return e && !e->empty() ? QString::fromStdString(*e) : QString::fromUtf8(fallback);
}

QLabel* couchdbMutedLine(const QString& text) {
    auto* l = new QLabel(text);
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    return l;
}

// Starts hidden, so an untouched form shows no error. connectWithForm() sets the text and shows or
// hides the label on each attempt.
QLabel* couchdbFieldError() {
    auto* l = new QLabel;
    l->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::failure).name()));
    l->hide();
    return l;
}

// The outcome of a server start, carried from the worker to the section.
struct CouchdbStartOutcome {
    // Read this before the two optionals. couchdbStartServer() fills only the one that matches it,
    // while loadState() copies both the URL and the last error whatever the result.
    bool started = false;
    std::optional<std::string> url;
    std::optional<std::string> failure;
};

// Runs on the worker and touches no widget. The order matters: the database is made ready first,
// then the server starts, and only a started server is asked for the local credential with which
// this machine connects to itself. On failure the connection is left as it was and the server's
// last error is carried back.
CouchdbStartOutcome couchdbStartServer(const CouchdbSection::Services& s, bool reinitialize) {
    CouchdbStartOutcome out;
    // Leaving server mode and joining another server both put the database in client mode, so it
    // is reinitialized before the server starts again.
    if (reinitialize) s.database->reinitialize();
    out.started = s.server->enableAndStart();
    if (out.started) {
        const auto cred = s.server->localCredential();
        s.connection->connectLocal(cred.first, cred.second);
        out.url = s.server->getServerUrl();
    } else {
        out.failure = s.server->lastError();
    }
    return out;
}
}  // namespace

void CouchdbSection::setAppServices(Services services) { couchdbAppServicesSlot() = std::move(services); }
// Returns a reference to the slot itself, so a caller that keeps it sees the effect of a later
// setAppServices().
const std::optional<CouchdbSection::Services>& CouchdbSection::appServices() { return couchdbAppServicesSlot(); }

// Turns the server's raw error into a sentence for the banner. With port 8080, "Address already in
// use" becomes "Impossible de démarrer le serveur : le port 8080 est déjà utilisé". The number in
// that sentence has a second use: redraw() looks for it in the status to decide whether to offer
// the forced restart, so dropping it would hide that button.
QString CouchdbSection::serverStartFailureMessage(const std::optional<std::string>& failure, int port) {
    const QString base = QStringLiteral("Impossible de démarrer le serveur");
    const QString text = failure ? QString::fromStdString(*failure).trimmed() : QString();
    // No error, an empty one and one made only of spaces all give the bare sentence, without a
    // dangling colon.
    if (text.isEmpty()) return base;
    // Matching is done on a lower-case copy, while the last return uses the original text, so an
    // unrecognized error keeps its capitals.
    const QString lower = text.toLower();
    // The server's own text for a port it cannot bind says "indisponible".
    if (lower.contains("address already in use") || lower.contains("only one usage of each socket") ||
        lower.contains("indisponible"))
        return base + QStringLiteral(" : le port %1 est déjà utilisé").arg(port);
    if (lower.contains("permission") || lower.contains("operation not permitted"))
        return base + " : accès réseau ou stockage refusé";
    return base + " : " + text;
}

QString CouchdbSection::serverUrlFromField(const QString& field) {
    // The server machine shows its address without the scheme ("vm:8080"):
    // typed as shown, or as a bare host name, it is the same server.
    QString url = field.trimmed();
    if (url.isEmpty()) return {};
    // Looks for "://" and not just a colon, because in "vm:8080" the colon introduces the port;
    // parsed as it stands, "vm" would be taken for the scheme.
    const qsizetype scheme = url.indexOf(QStringLiteral("://"));
    if (scheme < 0) url = QStringLiteral("http://") + url;
    else if (scheme == 0) return {};
    // Strict mode makes QUrl reject malformed input instead of repairing it, so a typing mistake
    // ends as a field error and not as a different address.
    const QUrl parsed(url, QUrl::StrictMode);
    if (!parsed.isValid() || parsed.host().isEmpty()) return {};
    const QString lowerScheme = parsed.scheme().toLower();
    if (lowerScheme != "http" && lowerScheme != "https") return {};
    QUrl out = parsed;
    out.setScheme(lowerScheme);
    // port() is -1 when none was typed. Plain http then gets the server's own default port, since
    // it would otherwise mean port 80; https is left without one and keeps its standard port.
    if (out.port() < 0 && lowerScheme == "http") out.setPort(LanServerInfo::kDefaultPort);
    QString text = out.toString();
    while (text.endsWith('/')) text.chop(1);
    return text;
}

QString CouchdbSection::urlFieldError(const QString& url) {
    if (url.trimmed().isEmpty()) return QStringLiteral("Entrez l'URL du serveur");
    const QString typed = url.trimmed().toLower();
    if (typed.contains(QStringLiteral("://")) && !typed.startsWith("http://") && !typed.startsWith("https://"))
        return QStringLiteral("L'URL doit commencer par http://");
    if (serverUrlFromField(url).isEmpty())
        return QStringLiteral("Adresse du serveur invalide (exemple : 192.168.1.100:8080)");
    return {};
}

// A name made only of spaces counts as missing, in line with connectTo(), which trims it before
// use.
QString CouchdbSection::userFieldError(const QString& user) {
    return user.trimmed().isEmpty() ? QStringLiteral("Champ requis") : QString();
}

// Builds the cards for all roles at once, and redraw() later picks which of them show. The
// services are moved into s_ first because the callbacks and the monitor below take their pointers
// from it.
CouchdbSection::CouchdbSection(Services services, QWidget* parent) : ParametresSection(parent), s_(std::move(services)) {
    column()->addWidget(new SectionHeader("CouchDB", "Synchronisation en temps réel entre machines du réseau local"));
    // Everyone sees the machine's role; only an administrator changes it.
    readOnlyNotice_ = new QLabel(AppTheme::iconText("lock") + "  " +
                                 QString::fromUtf8("Lecture seule : seul un administrateur peut changer le mode "
                                                   "serveur ou le serveur auquel ce poste est connecté."));
    readOnlyNotice_->setObjectName("lectureSeule");
    readOnlyNotice_->setWordWrap(true);
    readOnlyNotice_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::warning).name()));
    column()->addWidget(readOnlyNotice_);

    // The status banner.
    banner_ = new QWidget;
    // The stylesheet set in redraw() selects the banner by this name, so the two must change
    // together. The styled background attribute lets a plain QWidget paint that border.
    banner_->setObjectName("statusBanner");
    banner_->setAttribute(Qt::WA_StyledBackground);
    auto* bannerRow = new QHBoxLayout(banner_);
    bannerText_ = new QLabel;
    bannerText_->setObjectName("statusText");
    bannerText_->setWordWrap(true);
    bannerRow->addWidget(bannerText_, 1);
    forceButton_ = new QPushButton("Forcer le redémarrage");
    forceButton_->setObjectName("forcerRedemarrage");
    connect(forceButton_, &QPushButton::clicked, this, [this] { forceRestartServer(); });
    bannerRow->addWidget(forceButton_);
    column()->addWidget(banner_);

    // Server mode.
    auto* serverBody = new QWidget;
    auto* server = new QVBoxLayout(serverBody);
    server->setContentsMargins(0, 0, 0, 0);
    // A click only asks for the change. The position shown afterwards comes from running_ through
    // redraw(), so a refused or failed switch goes back to the real state.
    serverSwitch_ = new ParamSwitch({.label = "Mode Serveur",
                                     .value = false,
                                     .onChanged = [this](bool v) { toggleServerMode(v); },
                                     .icon = "dns"});
    serverSwitch_->setObjectName("modeServeur");
    server->addWidget(serverSwitch_);
    serverHint_ = new QLabel;
    serverHint_->setObjectName("serverHint");
    serverHint_->setWordWrap(true);
    server->addWidget(serverHint_);
    urlBox_ = new QWidget;
    auto* urlBoxLayout = new QVBoxLayout(urlBox_);
    urlBoxLayout->setContentsMargins(0, 0, 0, 0);
    urlBoxLayout->addWidget(couchdbMutedLine("URL du serveur (pour les autres PCs) :"));
    auto* urlRow = new QHBoxLayout;
    urlLabel_ = new QLabel;
    urlLabel_->setObjectName("serverUrl");
    urlLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    urlLabel_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    urlRow->addWidget(urlLabel_, 1);
    auto* copy = new QPushButton(AppTheme::icon("content_copy", QColor::fromRgb(AppTheme::primary), 16), QString());
    copy->setObjectName("copierUrl");
    copy->setToolTip("Copier");
    connect(copy, &QPushButton::clicked, this, [this] {
        // Copies the full address with its scheme, although the label beside the button shows it
        // without one.
        QApplication::clipboard()->setText(serverUrl_);
        showMessage(this, "URL copiée", MessageKind::success, std::chrono::seconds(2));
    });
    urlRow->addWidget(copy);
    urlBoxLayout->addLayout(urlRow);
    server->addWidget(urlBox_);
    machinesBox_ = new QWidget;
    machinesBox_->setObjectName("postesRejoints");
    auto* machinesLayout = new QVBoxLayout(machinesBox_);
    machinesLayout->setContentsMargins(0, 0, 0, 0);
    machinesLayout->addWidget(couchdbMutedLine("Postes rejoints (chacun avec son propre identifiant) :"));
    server->addWidget(machinesBox_);
    // The list follows the server's change feed: a machine removed, or
    // running a new version since its last request, is shown as it is now.
    // The feed's sequence is read here, in this process: no LAN call.
    auto* follow = new QTimer(this);
    follow->setInterval(1000);
    // The lambda's own copies are const, so the last sequence and the last drawn list sit behind
    // shared pointers to survive from one tick to the next. The sequence starts at -1 so that a
    // feed still at 0 is read once.
    connect(follow, &QTimer::timeout, this,
            [this, seen = std::make_shared<std::int64_t>(-1), drawn = std::make_shared<std::string>()] {
                // Cheap exit for most ticks: the machines are listed only while this machine
                // serves and only after the sequence has moved.
                if (!s_.server || !running_ || s_.server->lastSeq() == *seen) return;
                *seen = s_.server->lastSeq();
                // Builds a fingerprint of what the rows show. The control characters separate
                // fields and machines, so id "a" with name "bc" can't be mistaken for id "ab" with
                // name "c".
                std::string now;
                for (const auto& m : s_.server->credentials().machines())
                    now += m.id + '\x1f' + m.name + '\x1f' + m.version + '\x1e';
                // The sequence can move without the list changing. Rebuilding destroys the rows
                // and their buttons, so it is done only when the fingerprint differs. With no
                // machine joined, the first fingerprint is empty too and the list drawn by
                // redraw() stays.
                if (now == *drawn) return;
                *drawn = std::move(now);
                redrawMachines();
            });
    follow->start();
    serverCard_ = new settings::LumoCard(serverBody);
    serverCard_->setObjectName("serverCard");
    column()->addWidget(serverCard_);

    // Connected as a client.
    auto* connectedBody = new QWidget;
    auto* connected = new QVBoxLayout(connectedBody);
    connected->setContentsMargins(0, 0, 0, 0);
    auto* active = new QLabel(AppTheme::iconText("check_circle") + "  Synchronisation active");
    active->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::success).name()));
    active->setFont(AppTheme::textFont(15, QFont::DemiBold));
    connected->addWidget(active);
    connectedServer_ = new QLabel;
    connectedServer_->setObjectName("connectedServer");
    connected->addWidget(connectedServer_);
    disconnectButton_ = new QPushButton("Déconnecter");
    disconnectButton_->setObjectName("deconnecter");
    disconnectButton_->setStyleSheet(QStringLiteral("color: %1; border: 1px solid %1; border-radius: 6px; padding: 6px 14px;")
                                         .arg(QColor::fromRgb(AppTheme::failure).name()));
    connect(disconnectButton_, &QPushButton::clicked, this, [this] { disconnectFromServer(); });
    connected->addWidget(disconnectButton_, 0, Qt::AlignLeft);
    connectedCard_ = new settings::LumoCard(connectedBody);
    connectedCard_->setObjectName("connectedCard");
    column()->addWidget(connectedCard_);

    // The connection form.
    auto* formBody = new QWidget;
    auto* form = new QVBoxLayout(formBody);
    form->setContentsMargins(0, 0, 0, 0);
    form->addWidget(new ParamCardTitle("Se connecter à un serveur", "lan", formBody));
    radarButton_ = new QPushButton(AppTheme::icon("radar", QColor::fromRgb(AppTheme::primary), 18),
                                   "Détecter les serveurs sur le réseau");
    radarButton_->setObjectName("detecterServeurs");
    connect(radarButton_, &QPushButton::clicked, this, [this] { openRadar(); });
    form->addWidget(radarButton_);
    // Adds a label, an input and, if asked for, a hidden error line below it. The input is passed
    // by reference to the member pointer, so urlEdit_ and userEdit_ are set by these calls and
    // can't be used before them.
    auto field = [&](const QString& label, const QString& hint, QLineEdit*& edit, QLabel** error) {
        form->addWidget(new QLabel(label));
        edit = new QLineEdit;
        edit->setPlaceholderText(hint);
        form->addWidget(edit);
        if (error) {
            *error = couchdbFieldError();
            form->addWidget(*error);
        }
    };
    field("URL du serveur", "http://192.168.1.100:8080", urlEdit_, &urlError_);
    urlEdit_->setObjectName("urlServeur");
    // "admin" is a placeholder only: a field left empty is still refused by userFieldError().
    field("Utilisateur", "admin", userEdit_, &userError_);
    userEdit_->setObjectName("utilisateur");
    form->addWidget(new QLabel("Mot de passe"));
    auto* passRow = new QHBoxLayout;
    // Built by hand because it shares its row with the eye button. Its echo mode is not set here
    // but in redraw(), from passwordHidden_.
    passwordEdit_ = new QLineEdit;
    passwordEdit_->setObjectName("motDePasse");
    passRow->addWidget(passwordEdit_, 1);
    auto* eye = new QPushButton(AppTheme::icon("visibility", QColor::fromRgb(AppTheme::mutedText), 16), QString());
    eye->setObjectName("afficherMotDePasse");
    connect(eye, &QPushButton::clicked, this, [this] {
        passwordHidden_ = !passwordHidden_;
        redraw();
    });
    passRow->addWidget(eye);
    form->addLayout(passRow);
    connectButton_ = new QPushButton(AppTheme::icon("sync", QColor(Qt::white), 18), "Se connecter");
    connectButton_->setObjectName("seConnecter");
    connect(connectButton_, &QPushButton::clicked, this, [this] { connectWithForm(); });
    form->addWidget(connectButton_);
    formCard_ = new settings::LumoCard(formBody);
    formCard_->setObjectName("connectionForm");
    column()->addWidget(formCard_);

    // How it works.
    auto* info = new QWidget;
    auto* infoLayout = new QVBoxLayout(info);
    infoLayout->setContentsMargins(0, 0, 0, 0);
    auto* infoTitle = new QLabel("Comment ça fonctionne");
    infoTitle->setFont(AppTheme::textFont(15, QFont::DemiBold));
    infoLayout->addWidget(infoTitle);
    const std::pair<const char*, const char*> lines[] = {
        {"Mode Serveur", "Activez sur UN seul PC. Les autres se connectent à lui."},
        {"Sans logiciel externe", "Serveur intégré à l'app. Aucune installation supplémentaire."},
        {"Temps réel", "Chaque modification est visible instantanément sur toutes les machines."},
        {"Réseau local uniquement", "Fonctionne sur LAN/WiFi interne. Pas besoin d'internet."},
    };
    for (const auto& [title, text] : lines) {
        // The label shows rich text, so both parts are escaped before they are placed around the
        // tags. The two-argument arg() fills both places in one pass, so a "%2" inside the first
        // text would not be replaced.
        auto* l = new QLabel(QStringLiteral("✓ <b>%1</b> : %2").arg(QString::fromUtf8(title).toHtmlEscaped(),
                                                                     QString::fromUtf8(text).toHtmlEscaped()));
        l->setWordWrap(true);
        infoLayout->addWidget(l);
    }
    column()->addWidget(new settings::LumoCard(info));

    // The monitor gets functions rather than values, so it sees the state of the server and the
    // connection at the moment it asks. Both accept a null service and then answer false.
    monitor_ = new CouchdbCollectionsMonitor(
        {.database = s_.database,
         .serverRunning = [server = s_.server] { return server && server->isRunning(); },
         .lanAnswered = [connection = s_.connection] { return connection && connection->isInitialized(); },
         .refreshCounter = s_.refreshCounter});
    auto* monitorCard = new settings::LumoCard(monitor_);
    monitorCard->setObjectName("collectionsCard");
    column()->addWidget(monitorCard);

    // Must stay after all the widgets are created, since redraw() uses them without checking, the
    // monitor excepted. loadState() then starts the background job that finds the real state.
    redraw();
    loadState();
    monitor_->loadCollectionCounts();
}

// Only stores the text and its tone; the caller must call redraw() for it to appear. An empty text
// hides the banner.
void CouchdbSection::setStatus(const QString& text, bool error) {
    status_ = text;
    statusError_ = error;
}

// Finds the role of this machine when the section opens, and starts the server if it is enabled
// and not yet running. What can be read at once is read here; the start goes to the worker, and
// its callback settles the fields.
void CouchdbSection::loadState() {
    connected_ = s_.connection->isInitialized();
    locked_ = EmbeddedCouchServer::isClientModeLocked(*s_.preferences);
    // Absent a stored choice, server mode counts as enabled, so a machine that never saved one
    // tries to start the server unless it is locked as a client.
    const bool enabled = s_.preferences->getBool(EmbeddedCouchServer::kServerEnabledKey).value_or(true);
    busy_ = true;  // the start below must not overlap a switch or a restart
    redraw();
    auto out = std::make_shared<CouchdbStartOutcome>();
    // The worker gets copies of the services and flags, so it does not go through the section or
    // read fields that the interface may change meanwhile.
    const Services s = s_;
    const bool locked = locked_;
    runInBackground(
        [s, out, enabled, locked] {
            // A server that already runs is left alone and simply reported below. A locked client
            // never starts one, whatever the stored setting says.
            if (enabled && !locked && !s.server->isRunning()) {
                // The local credential is used only if there is no connection yet, so one that is
                // already open is not replaced.
                if (s.server->start(true) && !s.connection->isInitialized()) {
                    const auto cred = s.server->localCredential();
                    s.connection->connectLocal(cred.first, cred.second);
                }
            }
            // Read in every case, also when no start was tried, so the callback gets the server's
            // actual state and not just the result of an attempt.
            out->started = s.server->isRunning();
            out->url = s.server->getServerUrl();
            out->failure = s.server->lastError();
        },
        [this, out, enabled] {
            busy_ = false;
            connected_ = s_.connection->isInitialized();
            running_ = out->started;
            // Connected without running a server means this machine is a client. A running server
            // is normally connected too, to itself, which is why both flags are tested.
            if (connected_ && !running_) {
                urlEdit_->setText(QString::fromStdString(s_.connection->baseUrl().value_or("")));
                setStatus("Connecté à CouchDB — Mode client léger actif", false);
                checkStanding();
            }
            if (running_) {
                serverUrl_ = QString::fromStdString(out->url.value_or(""));
                setStatus("Mode serveur actif", false);
            } else if (enabled && !locked_) {
                setStatus(serverStartFailureMessage(out->failure, s_.port), true);
            }
            redraw();
        },
        [this](const QString& e) {
            busy_ = false;
            setStatus("Erreur : " + e, true);
            redraw();
        });
}

// Asks the joined server whether it still accepts this machine. If it doesn't, the section goes
// into the rejoin state with the reason in the banner. When the question itself fails, the empty
// handler keeps the status already shown.
void CouchdbSection::checkStanding() {
    auto standing = std::make_shared<DadudService::Standing>(DadudService::Standing::ok);
    DadudService* connection = s_.connection;
    runInBackground([connection, standing] { *standing = connection->standing(); },
                    [this, standing] {
                        // This job doesn't set busy_, so the role may have changed before the
                        // answer comes. A machine that has become the server must not be told to
                        // rejoin another one.
                        if (*standing == DadudService::Standing::ok || running_) return;
                        // From here redraw() shows the form again with "Rejoindre à nouveau" and
                        // hides the radar, and connectWithForm() skips the role confirmation. Only
                        // a successful connectTo() clears the flag.
                        rejoin_ = true;
                        setStatus(QString::fromUtf8(*standing == DadudService::Standing::removed
                                                        ? DadudService::kRemoved
                                                        : DadudService::kRejoinRequired),
                                  true);
                        // The saved address is preferred, with the connection's current one as a
                        // substitute, so the user normally has only the credentials to type again.
                        const std::string saved = s_.connection->savedUrl();
                        urlEdit_->setText(QString::fromStdString(
                            saved.empty() ? s_.connection->baseUrl().value_or("") : saved));
                        redraw();
                    },
                    [](const QString&) {});
}

// Common end of switching server mode on and of a forced restart. It releases busy_ on success and
// on failure alike; otherwise the controls would stay disabled.
void CouchdbSection::afterStart(bool started, const std::optional<std::string>& url,
                                const std::optional<std::string>& failure) {
    running_ = started;
    busy_ = false;
    if (started) {
        serverUrl_ = QString::fromStdString(url.value_or(""));
        // Read back from the connection rather than assumed, because a started server doesn't by
        // itself prove that the local connection was made.
        connected_ = s_.connection->isInitialized();
        setStatus("Mode serveur actif", false);
    } else {
        setStatus(serverStartFailureMessage(failure, s_.port), true);
    }
    redraw();
}

// Returns true when the action must stop, with the reason already in the banner, so callers just
// return. The right is checked again at the moment of the action because the buttons reflect it
// only as of the last redraw().
bool CouchdbSection::refusedHere() {
    if (AdministratorChanges::allowed()) return false;
    setStatus(QString::fromUtf8(AdministratorChanges::kRefusal), true);
    redraw();
    return true;
}

void CouchdbSection::toggleServerMode(bool on) {
    // The switch may already have moved under the user's click, and redraw() puts it back to
    // running_. When busy_ is set, refusedHere() isn't reached and draws nothing, so the call here
    // is needed.
    if (busy_ || refusedHere()) {
        redraw();
        return;
    }
    busy_ = true;
    redraw();
    const Services s = s_;
    // Leaves running_ and connected_ as they were, so after an exception the switch returns to the
    // previous role.
    auto fail = [this](const QString& e) {
        busy_ = false;
        setStatus("Erreur : " + e, true);
        redraw();
    };
    if (on) {
        auto out = std::make_shared<CouchdbStartOutcome>();
        runInBackground([s, out] { *out = couchdbStartServer(s, true); },
                        [this, out] { afterStart(out->started, out->url, out->failure); }, fail);
        return;
    }
    // The server goes down before the database changes mode, mirroring the start, where the
    // database is made ready before the server. The flags are cleared only in the callback, once
    // all three steps are done.
    runInBackground(
        [s] {
            s.server->disableAndStop();
            s.database->switchToClientMode();
            s.connection->disconnect();
        },
        [this] {
            running_ = false;
            connected_ = false;
            busy_ = false;
            serverUrl_.clear();
            setStatus("Mode serveur désactivé", false);
            redraw();
        },
        fail);
}

// Asks through the injected function if there is one, else through a modal box. Only "Confirmer"
// gives true; closing the box counts as a refusal. The box runs its own event loop, so callers
// check afterwards that the section still exists.
bool CouchdbSection::confirmClientMode() {
    if (s_.confirmClientMode) return s_.confirmClientMode();
    QMessageBox box(QMessageBox::Warning, "Action irréversible",
                    "Une fois connecté au serveur local, cette machine ne pourra plus fonctionner de façon "
                    "indépendante.\n\nVoulez-vous continuer ?",
                    QMessageBox::NoButton, this);
    box.addButton("Annuler", QMessageBox::RejectRole);
    QPushButton* ok = box.addButton("Confirmer", QMessageBox::AcceptRole);
    ok->setStyleSheet(QStringLiteral("background: %1; color: white;").arg(QColor::fromRgb(AppTheme::warning).name()));
    box.exec();
    return box.clickedButton() == ok;
}

// Both fields are checked before anything else, so their errors appear together. The busy and
// administrator checks come last in the condition, which means an invalid form is reported as such
// and doesn't put a refusal in the banner.
void CouchdbSection::connectWithForm() {
    const QString urlError = urlFieldError(urlEdit_->text());
    const QString userError = userFieldError(userEdit_->text());
    urlError_->setText(urlError);
    urlError_->setVisible(!urlError.isEmpty());
    userError_->setText(userError);
    userError_->setVisible(!userError.isEmpty());
    if (!urlError.isEmpty() || !userError.isEmpty() || busy_ || refusedHere()) return;
    // Becomes null if the section is destroyed while the confirmation is open; it is tested right
    // after the answer and before members are used again.
    QPointer<CouchdbSection> self(this);
    // Joining again changes nothing of the machine's role: it is a client already.
    if (!rejoin_ && (!confirmClientMode() || !self)) return;
    // A typed address says nothing about which machine answers there, so no server description
    // goes with it, unlike a choice made in the radar.
    connectTo(serverUrlFromField(urlEdit_->text()).toStdString(), std::nullopt);
}

void CouchdbSection::openRadar() {
    if (busy_ || refusedHere()) return;
    // The dialogs below run their own loops: the section may close meanwhile.
    QPointer<CouchdbSection> self(this);
    const auto chosen = s_.radar ? s_.radar(this) : showLanRadarDialog(this);
    if (!chosen || !self) return;
    // Always asks, without the exception made for rejoining: redraw() hides the radar button while
    // rejoin_ is set.
    if (!confirmClientMode() || !self) return;
    connectTo(chosen->url(), chosen);
}

// Joins a server with the credentials in the form, whether the address was typed or picked in the
// radar. Callers have already checked busy_ and the administrator right and obtained any
// confirmation needed.
void CouchdbSection::connectTo(const std::string& url, const std::optional<LanServerInfo>& chosen) {
    busy_ = true;
    // Removes the message of an earlier attempt, so an old error doesn't stay up while the new one
    // runs.
    setStatus({}, false);
    redraw();
    // The inputs are read here, before the job starts, because the worker must not touch widgets.
    // The user name is trimmed, but the password is passed exactly as typed since a space may
    // belong to it.
    const std::string user = userEdit_->text().trimmed().toStdString();
    const std::string password = passwordEdit_->text().toStdString();
    // An empty id is turned into no id at all, so the connection isn't given an empty string as a
    // machine's identity.
    const std::optional<std::string> machineId =
        chosen && !chosen->machineId.empty() ? std::optional(chosen->machineId) : std::nullopt;
    auto ok = std::make_shared<bool>(false);
    DadudService* connection = s_.connection;
    IsarDatabaseService* database = s_.database;
    // The database changes mode only after the join has succeeded, so a failed attempt leaves this
    // machine's own data in use.
    runInBackground([connection, database, ok, url, user, password, machineId] {
        *ok = connection->saveAndConnect(url, user, password, machineId);
        // A client holds no database of its own: from now on every read and
        // write of this machine goes to the server it joined, as after a
        // restart. Left open, the local file would take this machine's sales.
        if (*ok && database && database->hasDatabase()) database->switchToClientMode();
    },
                    [this, ok, chosen] {
                        busy_ = false;
                        // A refused attempt also ends the connected state, which keeps the form
                        // visible for another try.
                        connected_ = *ok;
                        if (*ok) rejoin_ = false;
                        // Done on failure too: the address found by the radar stays in the field,
                        // and the user can correct the credentials and retry from the form.
                        if (chosen) urlEdit_->setText(QString::fromStdString(chosen->url()));
                        if (*ok)
                            setStatus(chosen ? "Connecté à " + QString::fromStdString(chosen->name) +
                                                   " — Mode client actif"
                                             : QStringLiteral("Connecté avec succès — Mode client léger actif"),
                                      false);
                        else
                            setStatus(couchdbFailureOf(*s_.connection,
                                                chosen ? "Connexion échouée"
                                                       : "Connexion échouée — vérifiez l'URL et les identifiants"),
                                      true);
                        redraw();
                    },
                    [this](const QString& e) {
                        busy_ = false;
                        setStatus("Erreur : " + e, true);
                        redraw();
                    });
}

// Runs directly, without a background job. The fields are emptied because redraw() brings the form
// back, and it should not offer the credentials of the server just left.
void CouchdbSection::disconnectFromServer() {
    if (refusedHere()) return;
    s_.connection->disconnect();
    connected_ = false;
    urlEdit_->clear();
    userEdit_->clear();
    passwordEdit_->clear();
    setStatus("Déconnecté", false);
    redraw();
}

void CouchdbSection::forceRestartServer() {
    if (busy_ || refusedHere()) return;
    // Only another instance of this program, run by this user, is ended, and
    // only once the user agrees; any other holder of the port is named and
    // left running.
    const PortRestartPlan plan = planForcedRestart(s_.port);
    // The plan already carries the sentence naming the holder, so it is shown as it is and nothing
    // is stopped or restarted.
    if (plan.kind == PortRestartPlan::Kind::foreign) {
        setStatus(QString::fromStdString(plan.status), true);
        redraw();
        return;
    }
    // Zero means there is no process to end. The worker tests for a positive value because kill()
    // with 0 would signal this program's whole process group.
    int pid = 0;
    QPointer<CouchdbSection> self(this);
    if (plan.kind == PortRestartPlan::Kind::ownInstance && plan.holder) {
        const QString question =
            QStringLiteral("Une autre instance de l'application (processus %1) utilise le port %2. Voulez-vous "
                           "l'arrêter pour redémarrer le serveur ?")
                .arg(plan.holder->pid)
                .arg(s_.port);
        // The box is built in a lambda called on the spot, so it exists only when no injected
        // function answers the question.
        const bool yes = s_.confirmEndInstance ? s_.confirmEndInstance(question) : [&] {
            QMessageBox box(QMessageBox::Warning, "Forcer le redémarrage", question, QMessageBox::NoButton, this);
            box.addButton("Annuler", QMessageBox::RejectRole);
            QPushButton* ok = box.addButton("Arrêter", QMessageBox::AcceptRole);
            box.exec();
            return box.clickedButton() == ok;
        }();
        if (!yes || !self) return;
        pid = plan.holder->pid;
    }
    busy_ = true;
    // This text contains the port number but is not an error, so redraw() keeps the restart button
    // hidden while the job runs.
    setStatus(QStringLiteral("Libération du port %1...").arg(s_.port), false);
    redraw();
    const Services s = s_;
    auto out = std::make_shared<CouchdbStartOutcome>();
    runInBackground(
        [s, out, pid] {
            if (pid > 0) {
                // A zero result from kill() means the signal was sent, not that the process has
                // ended, hence the wait that follows. It checks up to 16 times at 50 ms intervals,
                // about 800 ms of sleep at most, and stops early once the port has no holder. The
                // start is then tried in either case, and its own error tells if the port is still
                // taken.
                if (::kill(pid, SIGTERM) != 0) throw std::runtime_error("le processus ne peut pas être arrêté");
                // Give the ended instance a moment to release its socket.
                for (int i = 0; i < 16 && findPortHolder(s.port); ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            *out = couchdbStartServer(s, true);
        },
        [this, out] { afterStart(out->started, out->url, out->failure); },
        [this](const QString& e) {
            busy_ = false;
            setStatus("Erreur : " + e, true);
            redraw();
        });
}

// Rebuilds the whole list instead of updating rows. Deleting the old widget also takes it out of
// the layout and is harmless the first time, when the pointer is null.
void CouchdbSection::redrawMachines() {
    delete machinesList_;
    machinesList_ = new QWidget;
    auto* list = new QVBoxLayout(machinesList_);
    list->setContentsMargins(0, 0, 0, 0);
    const auto machines = s_.server ? s_.server->credentials().machines() : std::vector<LanJoinedMachine>{};
    if (machines.empty()) list->addWidget(new QLabel("Aucun poste n'a encore rejoint ce serveur"));
    const bool admin = AdministratorChanges::allowed();
    for (const auto& m : machines) {
        auto* row = new QHBoxLayout;
        // The join time is kept in microseconds and Qt expects milliseconds: 5,000,000 becomes
        // 5,000, five seconds after the epoch. The result is shown in local time.
        const QString joined = QDateTime::fromMSecsSinceEpoch(m.joinedAtUs / 1000).toString("dd/MM/yyyy HH:mm");
        // Which machine still runs an earlier version, to be upgraded.
        const QString version = m.version.empty() ? QStringLiteral("version antérieure")
                                                  : QStringLiteral("version ") + QString::fromStdString(m.version);
        auto* name = new QLabel(QString::fromStdString(m.name) + " — " + version + " — rejoint le " + joined);
        name->setObjectName("poste");
        row->addWidget(name, 1);
        auto* remove = new QPushButton("Retirer");
        remove->setObjectName("retirerPoste");
        remove->setEnabled(admin && !busy_);
        // The id is copied into the lambda because the list of machines is local and gone by the
        // time the button is clicked.
        connect(remove, &QPushButton::clicked, this, [this, id = m.id] { removeMachine(id); });
        row->addWidget(remove);
        list->addLayout(row);
    }
    machinesBox_->layout()->addWidget(machinesList_);
}

// The name is looked up only for the question; the id decides what is removed. The list is read
// afresh here, since it may have changed after the row was drawn.
void CouchdbSection::removeMachine(const std::string& id) {
    if (refusedHere() || !s_.server) return;
    QString name;
    for (const auto& m : s_.server->credentials().machines())
        if (m.id == id) name = QString::fromStdString(m.name);
    const QString question = QStringLiteral("Retirer le poste « %1 » ? Il ne pourra plus se connecter à ce serveur "
                                            "tant qu'un administrateur ne l'aura pas fait rejoindre à nouveau.")
                                 .arg(name);
    QPointer<CouchdbSection> self(this);
    const bool yes = s_.confirmRemoveMachine ? s_.confirmRemoveMachine(question) : [&] {
        QMessageBox box(QMessageBox::Warning, "Retirer le poste", question, QMessageBox::NoButton, this);
        box.addButton("Annuler", QMessageBox::RejectRole);
        QPushButton* ok = box.addButton("Retirer", QMessageBox::AcceptRole);
        box.exec();
        return box.clickedButton() == ok;
    }();
    if (!yes || !self) return;
    // False means the machine was no longer in the list, for instance because it was removed while
    // the question was open. This is shown in the error tone.
    const bool removed = s_.server->credentials().removeMachine(id);
    setStatus(removed ? "Poste retiré : il ne peut plus se connecter à ce serveur" : "Ce poste n'est plus rejoint",
              !removed);
    redraw();
}

// Brings the widgets in line with the fields and the current administrator right. It starts no
// job, so it can be called after each change, including halfway through an action.
void CouchdbSection::redraw() {
    if (monitor_) monitor_->redraw();
    const bool admin = AdministratorChanges::allowed();
    readOnlyNotice_->setVisible(!admin);
    const bool hasStatus = !status_.isEmpty();
    banner_->setVisible(hasStatus);
    const QColor tone = QColor::fromRgb(statusError_ ? AppTheme::failure : AppTheme::success);
    banner_->setStyleSheet(QStringLiteral("#statusBanner { border: 1px solid %1; border-radius: 8px; }").arg(tone.name()));
    bannerText_->setText(AppTheme::iconText(statusError_ ? "error_outline" : "check_circle") + "  " + status_);
    bannerText_->setStyleSheet(QStringLiteral("color: %1;").arg(tone.name()));
    // Offered only for an error that mentions the port. With port 8080, "le port 8080 est déjà
    // utilisé" shows the button, while a refused network access does not, since freeing the port
    // would not help there.
    forceButton_->setVisible(hasStatus && statusError_ && status_.contains(QString::number(s_.port)));
    forceButton_->setEnabled(!busy_ && admin);

    // A machine locked as a client loses the whole server card, not just the switch.
    serverCard_->setVisible(!locked_);
    serverSwitch_->setValue(running_);
    // A client must disconnect before it can become a server. connected_ alone would not do as the
    // test: a running server is connected to itself and could then never be switched off.
    serverSwitch_->setEnabled(admin && !busy_ && !(connected_ && !running_));
    const QColor cardTone = QColor::fromRgb(running_ ? AppTheme::success : AppTheme::divider);
    serverCard_->setStyleSheet(QStringLiteral("#serverCard { border: 1px solid %1; }").arg(cardTone.name()));
    serverHint_->setVisible(!running_);
    // The hint is hidden while the server runs, so when this text is visible, connected_ means
    // connected to another machine.
    if (connected_) {
        serverHint_->setText("Déconnectez-vous du serveur LAN avant d'activer ce mode");
        serverHint_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::warning).name()));
    } else {
        serverHint_->setText("Activez pour que ce PC devienne le serveur du réseau");
        serverHint_->setStyleSheet(QStringLiteral("color: %1;").arg(QColor::fromRgb(AppTheme::mutedText).name()));
    }
    urlBox_->setVisible(running_ && !serverUrl_.isEmpty());
    // Only the display loses its scheme, 8 characters for https and 7 for http. For http,
    // serverUrlFromField() on another machine adds it back when the address is typed as shown.
    QString shown = serverUrl_;
    if (shown.startsWith("https://")) shown = shown.mid(8);
    else if (shown.startsWith("http://")) shown = shown.mid(7);
    urlLabel_->setText(shown);
    machinesBox_->setVisible(running_);
    // Draws the list at once on a change of state or rights; between redraws the one-second timer
    // keeps it up to date.
    if (running_) redrawMachines();

    // This condition and the form's below are opposites while no server runs, so exactly one of
    // the two cards shows. With the server running, both are hidden.
    connectedCard_->setVisible(!running_ && connected_ && !rejoin_);
    connectedServer_->setText("Serveur : " + QString::fromStdString(s_.connection->baseUrl().value_or("")));
    disconnectButton_->setVisible(!locked_);
    disconnectButton_->setEnabled(admin);
    formCard_->setVisible(!running_ && (!connected_ || rejoin_));
    radarButton_->setVisible(!rejoin_);
    radarButton_->setEnabled(!busy_ && admin);
    connectButton_->setEnabled(!busy_ && admin);
    // Read-only rather than disabled, so someone without the right can still select and copy what
    // the fields contain.
    for (auto* field : {urlEdit_, userEdit_, passwordEdit_}) field->setReadOnly(!admin);
    connectButton_->setText(busy_ ? "Connexion en cours..." : rejoin_ ? "Rejoindre à nouveau" : "Se connecter");
    passwordEdit_->setEchoMode(passwordHidden_ ? QLineEdit::Password : QLineEdit::Normal);
}

}  // namespace tavrin::parametres
