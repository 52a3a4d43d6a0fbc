#include "core/screens/login_screen.h"

#include "core/widgets/message_bar.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>


#include "core/repository/dadud_service.h"
#include "core/responsive/device_type.h"
#include "core/screens/auth_brand_panel.h"
#include "core/screens/auth_form_parts.h"
#include "core/services/auth_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/screen_work.h"
#include "core/widgets/synced_image_widget.h"
#include "platform/dispatcher.h"
#include "platform/log.h"
#include "platform/plugins/plugins.h"

namespace tavrin {

using users::User;

namespace {

QString loginHex(QRgb c) { return QColor(c).name(); }

QLabel* loginFieldLabel(const QString& text) {
    auto* l = new QLabel(text);
    l->setFont(AppTheme::textFont(14, QFont::DemiBold));
    return l;
}

std::string loginTrimmed(const QString& text) { return text.trimmed().toStdString(); }

}  // namespace

struct LoginScreen::Outcome {
    enum Kind { signedIn, refused, unreachable, credentialsRefused, waiting, failure } kind = failure;
    std::optional<User> user;
    std::string message;
};

LoginScreen::LoginScreen(Options options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("loginScreen"));
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(AppTheme::pageBackground));
    setPalette(pal);

    root_ = new QBoxLayout(QBoxLayout::LeftToRight, this);
    root_->setContentsMargins(0, 0, 0, 0);
    root_->setSpacing(0);
    brand_ = new AuthBrandPanel(120, false, QStringLiteral("Systeme de gestion integré"));
    root_->addWidget(brand_, 4);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("formScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    formPanel_ = scroll;
    auto* holder = new QWidget;
    holder->setAutoFillBackground(false);
    auto* center = new QHBoxLayout(holder);
    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("loginForm"));
    form_->setMaximumWidth(420);
    center->addStretch(1);
    center->addWidget(form_, 10);
    center->addStretch(1);
    scroll->setWidget(holder);
    root_->addWidget(scroll, 6);

    auto* col = new QVBoxLayout(form_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    col->addStretch(1);

    // Header card: the company's logo and name.
    const AuthHeaderCard header = authHeaderCard(QStringLiteral("Connexion au systeme"), "business");
    header.logo->setImage(std::nullopt);
    logo_ = header.logo;
    companyName_ = header.companyName;
    col->addWidget(header.frame);
    col->addSpacing(12);

    questionBox_ = authMessageBox("questionBox", AppTheme::warning, "help_outline", &questionText_);
    questionText_->setObjectName(QStringLiteral("questionText"));
    questionText_->setTextFormat(Qt::PlainText);
    questionText_->setWordWrap(true);
    questionButton_ = new QPushButton(questionBox_);
    questionButton_->setObjectName(QStringLiteral("questionButton"));
    if (auto* box = qobject_cast<QBoxLayout*>(questionBox_->layout())) box->addWidget(questionButton_);
    connect(questionButton_, &QPushButton::clicked, this, &LoginScreen::acceptQuestion);
    questionBox_->setVisible(!options_.question.isEmpty());
    questionText_->setText(options_.question);
    questionButton_->setText(options_.questionButton);
    col->addWidget(questionBox_);

    // Why the last user was signed out here: it stays until someone signs in.
    signedOutBox_ = authMessageBox("signedOutBox", AppTheme::failure, "info_outline", &signedOutText_);
    signedOutText_->setObjectName(QStringLiteral("signedOutText"));
    signedOutText_->setText(options_.signedOutReason);
    signedOutBox_->setVisible(!options_.signedOutReason.isEmpty());
    col->addWidget(signedOutBox_);

    errorBox_ = authMessageBox("errorBox", AppTheme::failure, "error_outline", &errorText_);
    errorText_->setObjectName(QStringLiteral("errorText"));
    col->addWidget(errorBox_);

    col->addWidget(loginFieldLabel(QStringLiteral("Nom d'utilisateur")));
    userName_ = authTextField("usernameController", QStringLiteral("Entrez votre nom d'utilisateur"), "person", false);
    col->addWidget(userName_);
    col->addWidget(loginFieldLabel(QStringLiteral("Mot de passe")));
    password_ = authTextField("passwordController", QStringLiteral("Entrez votre mot de passe"), "lock", false);
    password_->setEchoMode(QLineEdit::Password);
    col->addWidget(password_);

    rememberUser_ = new QCheckBox(QStringLiteral("Memoriser mon identifiant"));
    rememberUser_->setObjectName(QStringLiteral("rememberUsername"));
    rememberPassword_ = new QCheckBox(QStringLiteral("Memoriser mon mot de passe"));
    rememberPassword_->setObjectName(QStringLiteral("rememberPassword"));
    col->addWidget(rememberUser_);
    col->addWidget(rememberPassword_);
    sessionOnlyNote_ = new QLabel;
    sessionOnlyNote_->setObjectName(QStringLiteral("sessionOnlyNote"));
    sessionOnlyNote_->setWordWrap(true);
    sessionOnlyNote_->setFont(AppTheme::textFont(12));
    sessionOnlyNote_->setStyleSheet(QStringLiteral("color: %1;").arg(loginHex(AppTheme::warning)));
    sessionOnlyNote_->hide();
    col->addWidget(sessionOnlyNote_);

    signIn_ = new QPushButton(AppTheme::icon("arrow_forward", QColor(AppTheme::onPrimary), 20), QStringLiteral("Se connecter"));
    signIn_->setObjectName(QStringLiteral("signInButton"));
    signIn_->setLayoutDirection(Qt::RightToLeft);
    signIn_->setFixedHeight(52);
    signIn_->setFont(AppTheme::textFont(16, QFont::DemiBold));
    signIn_->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; }"
                                          "QPushButton:disabled { background: %3; }")
                               .arg(loginHex(AppTheme::primary), loginHex(AppTheme::onPrimary), loginHex(AppTheme::hint)));
    connect(signIn_, &QPushButton::clicked, this, &LoginScreen::login);
    // Enter in the password field signs in, as the button does; in the name
    // field it moves on to the password.
    connect(password_, &QLineEdit::returnPressed, this, &LoginScreen::login);
    connect(userName_, &QLineEdit::returnPressed, this, [this] {
        if (password_->text().isEmpty())
            password_->setFocus();
        else
            login();
    });
    col->addWidget(signIn_);

    forgot_ = new QPushButton(QStringLiteral("Mot de passe oublie ?"));
    forgot_->setObjectName(QStringLiteral("forgotPasswordButton"));
    forgot_->setFlat(true);
    forgot_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(loginHex(AppTheme::primary)));
    forgot_->setVisible(static_cast<bool>(options_.openForgotPassword));
    connect(forgot_, &QPushButton::clicked, this, [this] {
        if (options_.openForgotPassword) options_.openForgotPassword();
    });
    col->addWidget(forgot_, 0, Qt::AlignHCenter);

    syncSettings_ = new QPushButton(AppTheme::icon("settings", QColor(AppTheme::primary), 18),
                                    QStringLiteral("Parametres de synchronisation"));
    syncSettings_->setObjectName(QStringLiteral("syncSettingsButton"));
    syncSettings_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 8px; padding: 10px; background: transparent; }")
                                     .arg(loginHex(AppTheme::primary)));
    syncSettings_->hide();
    connect(syncSettings_, &QPushButton::clicked, this, [this] {
        if (options_.openSyncSettings) options_.openSyncSettings();
    });
    col->addWidget(syncSettings_);

    // A saved LAN connection whose password this machine did not keep.
    lanPasswordBox_ = new QWidget;
    lanPasswordBox_->setObjectName(QStringLiteral("lanPasswordBox"));
    auto* lanCol = new QVBoxLayout(lanPasswordBox_);
    lanCol->setContentsMargins(0, 8, 0, 0);
    auto* lanNote = new QLabel(QString::fromUtf8(kLanPasswordAgain));
    lanNote->setObjectName(QStringLiteral("lanPasswordNote"));
    lanNote->setWordWrap(true);
    lanNote->setStyleSheet(QStringLiteral("color: %1;").arg(loginHex(AppTheme::warning)));
    lanCol->addWidget(lanNote);
    lanPassword_ = new QLineEdit;
    lanPassword_->setObjectName(QStringLiteral("lanPasswordField"));
    lanPassword_->setEchoMode(QLineEdit::Password);
    lanPassword_->setPlaceholderText(QStringLiteral("Mot de passe d'un administrateur du serveur"));
    lanCol->addWidget(lanPassword_);
    lanReconnect_ = new QPushButton(QStringLiteral("Se reconnecter au serveur"));
    lanReconnect_->setObjectName(QStringLiteral("lanReconnectButton"));
    connect(lanReconnect_, &QPushButton::clicked, this, &LoginScreen::reconnectLan);
    connect(lanPassword_, &QLineEdit::returnPressed, this, &LoginScreen::reconnectLan);
    lanCol->addWidget(lanReconnect_);
    lanPasswordBox_->setVisible(options_.lanPasswordMissing && options_.reconnectLan && options_.lanPasswordMissing());
    col->addWidget(lanPasswordBox_);
    col->addStretch(1);

    // Read before the screen shows, so that a quick first sign-in never
    // stores a password nobody asked to keep.
    loadSavedCredentials();
    loadLogo();
    if (!options_.startError.isEmpty()) {
        setError(options_.startError);
        // The way out of a start-up failure is in the synchronisation settings.
        syncSettings_->setVisible(static_cast<bool>(options_.openSyncSettings));
    }
    applyLayout();
}

LoginScreen::~LoginScreen() { *alive_ = false; }

Preferences& LoginScreen::preferences() const {
    return options_.preferences ? *options_.preferences : plugins::preferences();
}
SecureKeyStore& LoginScreen::secrets() const { return options_.secrets ? *options_.secrets : plugins::secureKeyStore(); }
AuthService& LoginScreen::auth() const { return options_.auth ? *options_.auth : AuthService::instance(); }

bool LoginScreen::rememberUserName() const { return rememberUser_->isChecked(); }
bool LoginScreen::rememberPassword() const { return rememberPassword_->isChecked(); }
QString LoginScreen::errorMessage() const { return errorBox_->isHidden() ? QString() : errorText_->text(); }
QString LoginScreen::signedOutReason() const {
    return signedOutBox_->isHidden() ? QString() : signedOutText_->text();
}
QString LoginScreen::questionText() const { return questionBox_->isHidden() ? QString() : questionText_->text(); }

void LoginScreen::acceptQuestion() {
    if (!options_.acceptQuestion || !questionButton_->isEnabled()) return;
    questionButton_->setEnabled(false);
    auto failure = std::make_shared<std::optional<std::string>>();
    auto work = [accept = options_.acceptQuestion, failure] {
        try {
            *failure = accept();
        } catch (const std::exception& e) {
            *failure = e.what();
        }
    };
    auto done = [this, alive = std::weak_ptr<bool>(alive_), failure] {
        if (!alive.lock()) return;
        questionButton_->setEnabled(true);
        if (*failure) {
            setError(QString::fromStdString(**failure));
            return;
        }
        questionBox_->hide();
        setError({});
    };
    runOnWorker(options_.worker, std::move(work), std::move(done));
}

void LoginScreen::loadSavedCredentials() {
    try {
        Preferences& prefs = preferences();
        const bool rememberUser = prefs.getBool(kRememberUser).value_or(false);
        const bool rememberPassword = prefs.getBool(kRememberPassword).value_or(false);
        const auto savedUser = prefs.getString(kSavedUser);
        auto savedPassword = secrets().read(kSavedPassword);
        // An older version kept the password with the preferences: it moves
        // to the key store and leaves the preferences.
        if (!savedPassword) {
            if (const auto legacy = prefs.getString(kSavedPassword)) {
                secrets().write(kSavedPassword, *legacy);
                prefs.remove(kSavedPassword);
                savedPassword = legacy;
            }
        } else if (prefs.containsKey(kSavedPassword)) {
            prefs.remove(kSavedPassword);
        }
        rememberUser_->setChecked(rememberUser);
        rememberPassword_->setChecked(rememberPassword);
        if (rememberUser && savedUser) userName_->setText(QString::fromStdString(*savedUser));
        if (rememberPassword && savedPassword) password_->setText(QString::fromStdString(*savedPassword));
    } catch (const std::exception& e) {
        log::warning(std::string("identifiants mémorisés illisibles: ") + e.what());
    }
    if (!secrets().persistent()) {
        const std::string status = secrets().statusMessage();
        sessionOnlyNote_->setText(QString::fromStdString(status.empty() ? std::string(kSecureKeyStoreNotRemembered) : status));
        sessionOnlyNote_->setVisible(rememberPassword_->isChecked());
        connect(rememberPassword_, &QCheckBox::toggled, sessionOnlyNote_, &QWidget::setVisible);
    }
}

void LoginScreen::loadLogo() {
    if (!options_.identity) return;
    // The identity comes from the settings, which may be read over the LAN:
    // away from the main thread, applied only while the screen is there.
    auto identity = std::make_shared<std::optional<Identity>>();
    auto work = [read = options_.identity, identity] {
        try {
            *identity = read();
        } catch (const std::exception& e) {
            log::warning(std::string("identité de l'entreprise illisible: ") + e.what());
        }
    };
    auto done = [this, alive = std::weak_ptr<bool>(alive_), identity] {
        if (!alive.lock() || !*identity) return;
        const Identity& id = **identity;
        authShowCompanyName(companyName_, id.companyName);
        static_cast<SyncedImageWidget*>(logo_)->setImage(id.logoPath.empty() ? std::nullopt
                                                                              : std::optional<std::string>(id.logoPath));
    };
    runOnWorker(options_.worker, std::move(work), std::move(done));
}

void LoginScreen::runOnWorker(const WorkerRunner& runner, std::function<void()> work, std::function<void()> done) {
    if (runner) {
        runner(std::move(work), std::move(done));
        return;
    }
    runOnScreenWorkers(std::move(work), std::move(done));
}

void LoginScreen::saveCredentials(const std::string& userName, const std::string& password) {
    Preferences& prefs = preferences();
    prefs.setBool(kRememberUser, rememberUser_->isChecked());
    prefs.setBool(kRememberPassword, rememberPassword_->isChecked());
    if (rememberUser_->isChecked()) {
        prefs.setString(kSavedUser, userName);
    } else {
        prefs.remove(kSavedUser);
    }
    // The password only ever goes to the key store.
    if (rememberPassword_->isChecked()) {
        secrets().write(kSavedPassword, password);
    } else {
        secrets().remove(kSavedPassword);
    }
}

void LoginScreen::setBusy(bool busy) {
    busy_ = busy;
    signIn_->setEnabled(!busy);
    signIn_->setText(busy ? QStringLiteral("Connexion…") : QStringLiteral("Se connecter"));
}

void LoginScreen::setError(const QString& message) {
    errorText_->setText(message);
    errorBox_->setVisible(!message.isEmpty());
}

void LoginScreen::setServerUnreachable(bool on) {
    serverUnreachable_ = on;
    syncSettings_->setVisible(on);
}

void LoginScreen::login() {
    if (busy_) return;
    if (userName_->text().isEmpty() || password_->text().isEmpty()) {
        setError(QString::fromUtf8(kEmptyFields));
        setServerUnreachable(false);
        return;
    }
    setBusy(true);
    setError({});
    setServerUnreachable(false);
    const std::string name = loginTrimmed(userName_->text());
    const std::string password = password_->text().toStdString();
    auto outcome = std::make_shared<Outcome>();
    AuthService* service = &auth();
    auto work = [service, name, password, outcome] {
        try {
            outcome->user = service->authenticate(name, password);
            outcome->kind = outcome->user ? Outcome::signedIn : Outcome::refused;
        } catch (const ServerUnavailableException&) {
            outcome->kind = Outcome::unreachable;
        } catch (const LanCredentialsRefusedException& e) {
            outcome->kind = Outcome::credentialsRefused;
            outcome->message = e.what();
        } catch (const SignInWaitException& e) {
            outcome->kind = Outcome::waiting;
            outcome->message = e.what();
        } catch (const std::exception& e) {
            outcome->kind = Outcome::failure;
            outcome->message = e.what();
        }
    };
    auto done = [this, alive = std::weak_ptr<bool>(alive_), name, password, outcome] {
        // Nothing is applied once the screen is gone.
        if (!alive.lock()) return;
        onResult(name, password, *outcome);
    };
    runOnWorker(options_.worker, std::move(work), std::move(done));
}

void LoginScreen::reconnectLan() {
    if (reconnecting_ || !options_.reconnectLan) return;
    const std::string password = lanPassword_->text().toStdString();
    if (password.empty()) {
        setError(QString::fromUtf8(kEmptyFields));
        return;
    }
    reconnecting_ = true;
    lanReconnect_->setEnabled(false);
    lanReconnect_->setText(QStringLiteral("Connexion en cours..."));
    auto failure = std::make_shared<std::string>();
    auto reconnect = options_.reconnectLan;
    runOnWorker(
        options_.worker,
        [reconnect, password, failure] {
            try {
                *failure = reconnect(password);
            } catch (const std::exception& e) {
                *failure = e.what();
            }
        },
        [this, alive = std::weak_ptr<bool>(alive_), failure] {
            if (!alive.lock()) return;
            reconnecting_ = false;
            lanReconnect_->setEnabled(true);
            lanReconnect_->setText(QStringLiteral("Se reconnecter au serveur"));
            if (!failure->empty()) {
                setError(QString::fromStdString(*failure));
                return;
            }
            lanPassword_->clear();
            lanPasswordBox_->hide();
            setServerUnreachable(false);
            setError({});
            showMessage(this, QString::fromUtf8(kLanReconnected), MessageKind::success);
        });
}

void LoginScreen::showFailure(const Outcome& outcome) {
    switch (outcome.kind) {
    case Outcome::refused:
        setError(QString::fromUtf8(kRefused));
        break;
    case Outcome::unreachable:
        setError(QString::fromUtf8(kUnreachable));
        setServerUnreachable(true);
        break;
    case Outcome::credentialsRefused:
        // This machine's own LAN credentials are refused, not the person's
        // password: the fix is in the synchronisation settings.
        setError(QString::fromStdString(outcome.message));
        setServerUnreachable(true);
        break;
    case Outcome::waiting:
        // How long the server still waits, from its answer.
        setError(QString::fromStdString(outcome.message));
        break;
    case Outcome::failure:
    case Outcome::signedIn:
        setError(outcome.message.find("session_already_active") != std::string::npos
                     ? QString::fromUtf8(kSessionTaken)
                     : QString::fromUtf8(kFailurePrefix) + QString::fromStdString(outcome.message));
        break;
    }
    setBusy(false);
}

void LoginScreen::onResult(const std::string& userName, const std::string& password, const Outcome& outcome) {
    if (outcome.kind != Outcome::signedIn) return showFailure(outcome);
    try {
        saveCredentials(userName, password);
        // The busy state stays on until the next screen replaces this one.
        if (outcome.user->mustChangePassword) {
            if (options_.openChangePassword) options_.openChangePassword(*outcome.user);
        } else if (options_.locationSteps) {
            chooseLocation(*outcome.user);
        } else if (options_.openApp) {
            options_.openApp(*outcome.user);
        }
    } catch (const std::exception& e) {
        setError(QString::fromUtf8(kFailurePrefix) + QString::fromUtf8(e.what()));
        setBusy(false);
    }
}

void LoginScreen::chooseLocation(const User& user) {
    // The saved credentials stay saved whatever happens here.
    auto outcome = std::make_shared<Outcome>();
    auto choice = std::make_shared<LocationChoiceScreen>();
    auto work = [steps = options_.locationSteps, user, outcome, choice] {
        try {
            *choice = steps(user);
            outcome->kind = Outcome::signedIn;
        } catch (const ServerUnavailableException&) {
            outcome->kind = Outcome::unreachable;
        } catch (const std::exception& e) {
            outcome->kind = Outcome::failure;
            outcome->message = e.what();
        }
    };
    auto done = [this, alive = std::weak_ptr<bool>(alive_), user, outcome, choice] {
        if (!alive.lock()) return;
        if (outcome->kind != Outcome::signedIn) return showFailure(*outcome);
        if (*choice && options_.openLocationChoice) {
            options_.openLocationChoice(std::move(*choice));
        } else if (options_.openApp) {
            options_.openApp(user);
        }
    };
    runOnWorker(options_.worker, std::move(work), std::move(done));
}

void LoginScreen::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (options_.startError.isEmpty() || !options_.startErrorStands || options_.startErrorStands()) return;
    if (errorText_->text() == options_.startError) {
        setError({});
        syncSettings_->setVisible(serverUnreachable_);
    }
    options_.startError.clear();
}

void LoginScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    applyLayout();
}

void LoginScreen::applyLayout() {
    const bool desktop = deviceTypeForWidth(width()) == DeviceType::desktop;
    const int margin = desktop ? 48 : 24;
    if (auto* holder = static_cast<QScrollArea*>(formPanel_)->widget()) holder->layout()->setContentsMargins(margin, margin, margin, margin);
    if (desktop == (root_->direction() == QBoxLayout::LeftToRight) && brand_->compact() == !desktop) return;
    root_->setDirection(desktop ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    root_->setStretch(0, desktop ? 4 : 0);
    root_->setStretch(1, desktop ? 6 : 1);
    brand_->setCompact(!desktop, desktop ? 120 : 80);
}

}  // namespace tavrin
