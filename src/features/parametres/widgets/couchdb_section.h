#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <string>

#include "core/services/lan_discovery_service.h"
#include "features/parametres/widgets/parametres_section.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace tavrin {
class DadudService;
class EmbeddedCouchServer;
class IsarDatabaseService;
class Preferences;
template <class T>
class PostedValueNotifier;
}  // namespace tavrin

namespace tavrin::parametres {

class CouchdbCollectionsMonitor;
class ParamSwitch;

// "Synchronisation": the role of this machine on the local network. It turns
// server mode on and off, connects this machine as a client of a server
// (typed or found by the radar), disconnects it, and frees the server's port
// when another instance of this program holds it.
class CouchdbSection : public ParametresSection {
    Q_OBJECT
public:
    struct Services {
        EmbeddedCouchServer* server = nullptr;
        DadudService* connection = nullptr;
        IsarDatabaseService* database = nullptr;
        Preferences* preferences = nullptr;
        // The port the server listens on (the one its options name).
        int port = 8080;
        // The network radar; null: the radar dialog over the shared discovery.
        std::function<std::optional<LanServerInfo>(QWidget*)> radar{};
        // The questions before joining a server and before ending another
        // instance of this program; null: dialogs.
        std::function<bool()> confirmClientMode{};
        std::function<bool(const QString&)> confirmEndInstance{};
        // The question before removing a joined machine; null: a dialog.
        std::function<bool(const QString&)> confirmRemoveMachine{};
        // The data repository's refresh counter: the record counts are read
        // again on each change. Null: only by the refresh button.
        PostedValueNotifier<int>* refreshCounter = nullptr;
    };

    // The application's services, set once at start; the section table
    // builds the section only once they are known.
    static void setAppServices(Services services);
    static const std::optional<Services>& appServices();

    explicit CouchdbSection(Services services, QWidget* parent = nullptr);

    // The status for a failed start of the server on port, from its failure text.
    static QString serverStartFailureMessage(const std::optional<std::string>& failure, int port = 8080);
    // The connection form's checks; an empty text when the field is accepted.
    // The server's address as typed: "vm", "vm:8080" or "http://vm:8080"
    // give "http://vm:8080" (the LAN server's port when none is typed);
    // empty when it names no HTTP server.
    static QString serverUrlFromField(const QString& field);
    static QString urlFieldError(const QString& url);
    static QString userFieldError(const QString& user);

    void toggleServerMode(bool on);
    void connectWithForm();
    void openRadar();
    void disconnectFromServer();
    void forceRestartServer();
    // Forgets a joined machine: its credential is refused from its next request.
    void removeMachine(const std::string& id);

    bool busy() const { return busy_; }
    bool connectedAsClient() const { return connected_; }
    // This machine must join its server again (joined the earlier way, or
    // removed from it): the form offers "Rejoindre à nouveau".
    bool offersRejoin() const { return rejoin_; }
    bool serverRunning() const { return running_; }
    const QString& status() const { return status_; }
    bool statusIsError() const { return statusError_; }
    QLineEdit* urlEdit() const { return urlEdit_; }
    QLineEdit* userEdit() const { return userEdit_; }
    QLineEdit* passwordEdit() const { return passwordEdit_; }
    CouchdbCollectionsMonitor* monitor() const { return monitor_; }

private:
    void loadState();
    bool confirmClientMode();
    void setStatus(const QString& text, bool error);
    void afterStart(bool started, const std::optional<std::string>& url, const std::optional<std::string>& failure);
    void connectTo(const std::string& url, const std::optional<LanServerInfo>& chosen);
    // Asks the server where this client machine stands (worker), then offers
    // to join again when it must.
    void checkStanding();
    void redraw();
    // True (and says why) when the signed-in user may not change the machine's role.
    bool refusedHere();

    Services s_;
    bool busy_ = false;
    bool connected_ = false;
    bool running_ = false;
    bool locked_ = false;
    bool rejoin_ = false;
    bool passwordHidden_ = true;
    QString status_;
    bool statusError_ = false;
    QString serverUrl_;

    QLabel* readOnlyNotice_;
    QWidget* banner_;
    QLabel* bannerText_;
    QPushButton* forceButton_;
    QWidget* serverCard_;
    ParamSwitch* serverSwitch_;
    QLabel* serverHint_;
    QWidget* urlBox_;
    QLabel* urlLabel_;
    // The client machines joined to this server, each with its removal.
    QWidget* machinesBox_;
    QWidget* machinesList_ = nullptr;
    void redrawMachines();
    QWidget* connectedCard_;
    QLabel* connectedServer_;
    QPushButton* disconnectButton_;
    QWidget* formCard_;
    QPushButton* radarButton_;
    QPushButton* connectButton_;
    QLineEdit* urlEdit_;
    QLineEdit* userEdit_;
    QLineEdit* passwordEdit_;
    QLabel* urlError_;
    QLabel* userError_;
    CouchdbCollectionsMonitor* monitor_ = nullptr;
};

}  // namespace tavrin::parametres
