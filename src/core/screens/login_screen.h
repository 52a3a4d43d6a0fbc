#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/users/models/user.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QBoxLayout;
class QFrame;

namespace tavrin {

class AuthBrandPanel;
class AuthService;
class Preferences;
class SecureKeyStore;

// The sign-in screen: user name and password checked by the authentication
// service on a worker, the "Memoriser" choices, and the hand-over to the
// next screen chosen by its opener.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* kRememberUser = "remember_username";
    static constexpr const char* kRememberPassword = "remember_password";
    static constexpr const char* kSavedUser = "saved_username";
    static constexpr const char* kSavedPassword = "saved_password";

    static constexpr const char* kEmptyFields = "Veuillez remplir tous les champs";
    static constexpr const char* kRefused = "Nom d'utilisateur ou mot de passe incorrect";
    static constexpr const char* kUnreachable = "Serveur injoignable. Verifiez la synchronisation.";
    static constexpr const char* kFailurePrefix = "Erreur lors de la connexion: ";
    static constexpr const char* kSessionTaken = "Cet utilisateur est déjà connecté sur une autre machine.";

    struct Identity {
        std::string logoPath;
        std::string companyName;
    };
    // Runs work away from the main thread, then done on the main thread.
    using WorkerRunner = std::function<void(std::function<void()> work, std::function<void()> done)>;
    // A screen that takes the login's place to let the user choose the
    // working location; it opens the next screen it is given once chosen.
    using LocationChoiceScreen = std::function<QWidget*(std::function<void()> openNext)>;
    // The working-location steps, run on the worker after a successful
    // check: they set the location themselves (null answer) or answer the
    // choice screen. A failure is the sign-in's failure.
    using LocationSteps = std::function<LocationChoiceScreen(const users::User&)>;

    struct Options {
        AuthService* auth = nullptr;         // null: the process-wide one
        Preferences* preferences = nullptr;  // null: the platform's
        SecureKeyStore* secrets = nullptr;   // null: the platform's
        // The company's logo and name; null: none yet.
        std::function<Identity()> identity{};
        WorkerRunner worker{};  // null: the screens' worker pool, done on the main thread
        // The next screens, chosen by the opener.
        std::function<void(const users::User&)> openApp{};
        std::function<void(const users::User&)> openChangePassword{};
        // Null: no working location is chosen here.
        LocationSteps locationSteps{};
        std::function<void(LocationChoiceScreen)> openLocationChoice{};
        std::function<void()> openSyncSettings{};
        // Empty: the "Mot de passe oublie ?" link is not shown (no reset
        // e-mail can be sent yet).
        std::function<void()> openForgotPassword{};
        // A message to show in the error box from the start (a server that
        // failed to start).
        QString startError{};
        // Why the last user was signed out at this machine (the server ended
        // the session): shown until someone signs in.
        QString signedOutReason{};
        // Asked each time the page shows: false once that message no longer
        // holds (the machine joined a server since); null: it always holds.
        std::function<bool()> startErrorStands{};
        // A question the machine waits on before it connects (the paired
        // server heard at another address): its text, the button that
        // agrees, and what agreeing runs on the worker (none: done; else
        // the failure's text).
        QString question{};
        QString questionButton{};
        std::function<std::optional<std::string>()> acceptQuestion{};
        // The LAN connection's password, when this machine lost it (kept for
        // the session only): whether it must be typed again, and the
        // reconnection with the typed one (run on the worker; the failure's
        // text, empty on success). Null: never asked.
        std::function<bool()> lanPasswordMissing{};
        std::function<std::string(const std::string& password)> reconnectLan{};
    };

    static constexpr const char* kLanPasswordAgain =
        "Ce poste n'a pas conservé son identifiant de connexion au serveur : saisissez le mot de passe d'un "
        "administrateur du serveur pour le reconnecter (il le rejoint à nouveau comme le même poste).";
    static constexpr const char* kLanReconnected = "Connexion au serveur rétablie";

    explicit LoginScreen(Options options, QWidget* parent = nullptr);
    ~LoginScreen() override;

    bool rememberUserName() const;
    bool rememberPassword() const;
    bool busy() const { return busy_; }
    bool serverUnreachable() const { return serverUnreachable_; }
    QString errorMessage() const;
    QString signedOutReason() const;
    // The pending question's text, empty when none waits.
    QString questionText() const;
    // Agrees to the pending question (as its button does).
    void acceptQuestion();

    void login();

    // work on the runner (null: the screens' worker pool), then done on the main thread.
    static void runOnWorker(const WorkerRunner& runner, std::function<void()> work, std::function<void()> done);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void loadSavedCredentials();
    void loadLogo();
    void saveCredentials(const std::string& userName, const std::string& password);
    void applyLayout();
    void setBusy(bool busy);
    void setError(const QString& message);
    void setServerUnreachable(bool on);
    struct Outcome;
    void onResult(const std::string& userName, const std::string& password, const Outcome& outcome);
    void chooseLocation(const users::User& user);
    void showFailure(const Outcome& outcome);
    void reconnectLan();

    Preferences& preferences() const;
    SecureKeyStore& secrets() const;
    AuthService& auth() const;

    Options options_;
    bool busy_ = false;
    bool serverUnreachable_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    QBoxLayout* root_ = nullptr;
    AuthBrandPanel* brand_ = nullptr;
    QWidget* formPanel_ = nullptr;
    QWidget* form_ = nullptr;
    QLabel* companyName_ = nullptr;
    QWidget* logo_ = nullptr;
    QFrame* questionBox_ = nullptr;
    QLabel* questionText_ = nullptr;
    QPushButton* questionButton_ = nullptr;
    QFrame* errorBox_ = nullptr;
    QFrame* signedOutBox_ = nullptr;
    QLabel* signedOutText_ = nullptr;
    QLabel* errorText_ = nullptr;
    QLineEdit* userName_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* rememberUser_ = nullptr;
    QCheckBox* rememberPassword_ = nullptr;
    QLabel* sessionOnlyNote_ = nullptr;
    QPushButton* signIn_ = nullptr;
    QPushButton* forgot_ = nullptr;
    QPushButton* syncSettings_ = nullptr;
    QWidget* lanPasswordBox_ = nullptr;
    QLineEdit* lanPassword_ = nullptr;
    QPushButton* lanReconnect_ = nullptr;
    bool reconnecting_ = false;
};

}  // namespace tavrin
