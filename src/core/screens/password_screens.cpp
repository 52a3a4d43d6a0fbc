/*
 * Builds the two password screens on a common frame and runs their server calls off the main
 * thread. A button press first checks the fields on the spot, then copies what the call needs and
 * hands press_ a job. The job does the round trip on a worker and returns a second function, which
 * applies the result to the user service and then updates the screen. Since a screen can be closed
 * while its call is running, that second function and the error handler go through a QPointer and
 * skip the screen once it is gone.
 */
#include "core/screens/password_screens.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "core/screens/auth_brand_panel.h"
#include "core/screens/auth_form_parts.h"
#include "core/theme/app_theme.h"
#include "core/widgets/screen_load.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/synced_image_widget.h"
#include "features/users/services/user_service.h"
#include "platform/clock.h"

namespace tavrin {

namespace {

// Gives the "#rrggbb" form that style sheets accept; QColor built from a QRgb ignores the alpha
// part.
QString passwordHex(QRgb c) { return QColor(c).name(); }

// The label starts hidden, which the error getters read as "no error"; it has no parent until a
// layout takes it.
QLabel* passwordFieldError(const char* name) {
    auto* l = new QLabel;
    l->setObjectName(QString::fromLatin1(name));
    l->setFont(AppTheme::textFont(12));
    l->setStyleSheet(QStringLiteral("color: %1;").arg(passwordHex(AppTheme::failure)));
    l->hide();
    return l;
}

// An empty message hides the label, so one call both shows a new error and clears an old one.
void setPasswordFieldError(QLabel* label, const QString& message) {
    label->setText(message);
    label->setVisible(!message.isEmpty());
}

}  // namespace

// --- shared frame ---------------------------------------------------------------

PasswordScreenBase::PasswordScreenBase(const QString& subtitle, std::string_view placeholderIcon,
                                       const std::function<Identity()>& identity, QWidget* parent)
    : QWidget(parent) {
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(AppTheme::pageBackground));
    setPalette(pal);
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(new AuthBrandPanel(120, false, QStringLiteral("Système de gestion intégré")), 4);

    auto* scroll = new QScrollArea;
    // Lets the holder follow the width of the viewport; the stretches around the form need that to
    // centre it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* holder = new QWidget;
    auto* center = new QHBoxLayout(holder);
    center->setContentsMargins(48, 48, 48, 48);
    auto* form = new QWidget;
    form->setMaximumWidth(420);
    // The form takes most of the width until it reaches its 420 maximum, then the two side
    // stretches share the rest. In a holder 1000 wide, the margins leave 904, the form takes 420
    // and each side gets 242.
    center->addStretch(1);
    center->addWidget(form, 10);
    center->addStretch(1);
    scroll->setWidget(holder);
    root->addWidget(scroll, 6);

    column_ = new QVBoxLayout(form);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(12);
    // This stretch stands above the header card, and the derived constructors end the column with
    // another one, so the form sits in the middle when there is height to spare.
    column_->addStretch(1);

    const AuthHeaderCard header = authHeaderCard(subtitle, placeholderIcon);
    auto* logo = header.logo;
    auto* company = header.companyName;
    column_->addWidget(header.frame);
    // The logo path and the company name; an empty path shows the default logo.
    // The identity is a read through the server on a client machine: on a
    // worker, the default logo showing meanwhile.
    logo->setImage(std::nullopt);
    press_ = new BusyPress(this);
    // The identity function is optional; without one, the header stays as authHeaderCard made it.
    if (identity) {
        // The read may end after the screen has closed, so the widgets are held by QPointers,
        // which turn null when they are destroyed.
        QPointer<QLabel> nom(company);
        QPointer<SyncedImageWidget> image(logo);
        ScreenLoad(this).start(
            [identity, nom, image]() -> std::function<void()> {
                // This part runs on the worker and touches no widget. It works on its own copy of
                // identity, because the constructor's parameter is only a reference.
                const Identity id = identity();
                return [id, nom, image] {
                    if (nom) authShowCompanyName(nom, id.companyName);
                    // Without a logo path nothing is set, and the default logo from above stays.
                    if (image && !id.logoPath.empty()) image->setImage(std::optional<std::string>(id.logoPath));
                };
            });
    }

    // The boxes are built here but not placed: the derived constructor puts them in the column
    // where it wants them, and authMessageBox hands back the inner text label through the last
    // argument.
    errorBox_ = authMessageBox("errorBox", AppTheme::failure, "error_outline", &errorText_);
    successBox_ = authMessageBox("successBox", AppTheme::success, "check_circle", &successText_);
}

// isHidden tells whether the box itself was hidden, whereas isVisible would also be false for a
// box inside a window that is not shown yet. The message can therefore be read before the screen
// appears.
QString PasswordScreenBase::errorMessage() const { return errorBox_->isHidden() ? QString() : errorText_->text(); }
QString PasswordScreenBase::successMessage() const {
    return successBox_->isHidden() ? QString() : successText_->text();
}
// An empty string hides the box, so setError({}) is how the screens clear an earlier failure.
void PasswordScreenBase::setError(const QString& message) {
    errorText_->setText(message);
    errorBox_->setVisible(!message.isEmpty());
}
void PasswordScreenBase::setSuccess(const QString& message) {
    successText_->setText(message);
    successBox_->setVisible(!message.isEmpty());
}

QLineEdit* PasswordScreenBase::passwordField(const char* name, const QString& hint) {
    auto* e = authTextField(name, hint, "lock", true);
    e->setEchoMode(QLineEdit::Password);
    return e;
}
QLabel* PasswordScreenBase::label(const QString& text) {
    auto* l = new QLabel(text);
    l->setFont(AppTheme::textFont(14, QFont::DemiBold));
    l->setWordWrap(true);
    return l;
}
QPushButton* PasswordScreenBase::mainButton(const char* name, const QString& text, std::string_view icon) {
    auto* b = new QPushButton(AppTheme::icon(icon, QColor(AppTheme::onPrimary), 20), text);
    b->setObjectName(QString::fromLatin1(name));
    b->setFixedHeight(52);
    b->setFont(AppTheme::textFont(16, QFont::DemiBold));
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; border: none; border-radius: 8px; }"
                                    "QPushButton:disabled { background: %3; }")
                         .arg(passwordHex(AppTheme::primary), passwordHex(AppTheme::onPrimary), passwordHex(AppTheme::hint)));
    return b;
}
QPushButton* PasswordScreenBase::textButton(const char* name, const QString& text, std::string_view icon) {
    auto* b = new QPushButton(AppTheme::icon(icon, QColor(AppTheme::primary), 18), text);
    b->setObjectName(QString::fromLatin1(name));
    b->setFlat(true);
    b->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }").arg(passwordHex(AppTheme::primary)));
    return b;
}

// --- change password --------------------------------------------------------------

ChangePasswordScreen::ChangePasswordScreen(Options options, QWidget* parent)
    : PasswordScreenBase(QStringLiteral("Première connexion"), "lock_reset", options.identity, parent),
      options_(std::move(options)) {
    // The base constructor has already used options.identity when options is moved into options_,
    // because bases are initialised before members. The other screen relies on the same order.
    setObjectName(QStringLiteral("changePasswordScreen"));
    auto* col = column();
    auto* title = new QLabel(QStringLiteral("Configuration de mot de passe obligatoire"));
    title->setObjectName(QStringLiteral("title"));
    title->setWordWrap(true);
    title->setFont(AppTheme::textFont(22, QFont::Bold));
    col->addWidget(title);
    auto* intro = new QLabel(QStringLiteral(
        "Pour des raisons de sécurité, vous devez changer votre mot de passe lors de votre première connexion."));
    intro->setWordWrap(true);
    intro->setStyleSheet(QStringLiteral("color: %1;").arg(passwordHex(AppTheme::mutedText)));
    col->addWidget(intro);
    col->addWidget(errorBox());

    // Adds an eye inside the field that switches between dots and plain text. The state is read
    // from the field's echo mode at each click, so there is no separate flag to keep in step: the
    // first click finds Password, sets Normal and shows the crossed eye, and the next one reverses
    // it. With the field as context object, the connection ends when the field does.
    const auto withEye = [](QLineEdit* e) {
        auto* eye = e->addAction(AppTheme::icon("visibility", QColor(AppTheme::mutedText), 20), QLineEdit::TrailingPosition);
        QObject::connect(eye, &QAction::triggered, e, [e, eye] {
            const bool hidden = e->echoMode() == QLineEdit::Password;
            e->setEchoMode(hidden ? QLineEdit::Normal : QLineEdit::Password);
            eye->setIcon(AppTheme::icon(hidden ? "visibility_off" : "visibility", QColor(AppTheme::mutedText), 20));
        });
    };
    col->addWidget(label(QStringLiteral("Nouveau mot de passe")));
    newPassword_ = passwordField("newPasswordController", QStringLiteral("Entrez votre nouveau mot de passe"));
    withEye(newPassword_);
    col->addWidget(newPassword_);
    newPasswordError_ = passwordFieldError("newPasswordError");
    col->addWidget(newPasswordError_);
    col->addWidget(label(QStringLiteral("Confirmer le mot de passe")));
    confirmation_ = passwordField("confirmPasswordController", QStringLiteral("Confirmez votre nouveau mot de passe"));
    withEye(confirmation_);
    col->addWidget(confirmation_);
    confirmationError_ = passwordFieldError("confirmPasswordError");
    col->addWidget(confirmationError_);

    auto* tips = new QFrame;
    tips->setObjectName(QStringLiteral("tipsBox"));
    // The selector names the box because QLabel derives from QFrame: a plain QFrame rule would
    // paint the background and the rounded corners on each tip as well.
    tips->setStyleSheet(QStringLiteral("QFrame#tipsBox { background: rgba(0,102,153,15); border-radius: 8px; }"));
    auto* tipsCol = new QVBoxLayout(tips);
    auto* tipsTitle = new QLabel(QStringLiteral("Conseils pour un mot de passe sécurisé :"));
    tipsTitle->setFont(AppTheme::textFont(13, QFont::DemiBold));
    tipsCol->addWidget(tipsTitle);
    // Advice only: of these tips, changePassword enforces just the length of 6.
    for (const char* tip : {"Au moins 6 caractères", "Mélanger lettres et chiffres", "Utiliser des caractères spéciaux",
                            "Éviter les mots du dictionnaire"}) {
        auto* line = new QLabel(QStringLiteral("✓  ") + QString::fromUtf8(tip));
        line->setFont(AppTheme::textFont(13));
        tipsCol->addWidget(line);
    }
    col->addWidget(tips);

    submit_ = mainButton("changePasswordButton", QStringLiteral("Changer le mot de passe"), "check");
    connect(submit_, &QPushButton::clicked, this, &ChangePasswordScreen::changePassword);
    col->addWidget(submit_);
    col->addStretch(1);
}

ChangePasswordScreen::~ChangePasswordScreen() { *alive_ = false; }

QString ChangePasswordScreen::newPasswordError() const {
    return newPasswordError_->isHidden() ? QString() : newPasswordError_->text();
}
QString ChangePasswordScreen::confirmationError() const {
    return confirmationError_->isHidden() ? QString() : confirmationError_->text();
}

// Both fields are checked before anything is sent, and each has its own message, so two errors can
// show at once. Two empty fields give both "requis" messages; "abcdef" with "abcdeg" gives only
// the mismatch under the confirmation.
void ChangePasswordScreen::changePassword() {
    const QString password = newPassword_->text();
    const QString confirmation = confirmation_->text();
    QString first, second;
    // The text is not trimmed, so six spaces are accepted. size() counts UTF-16 units, which means
    // a character outside the basic plane, such as most emoji, counts as two.
    if (password.isEmpty()) {
        first = QStringLiteral("Le nouveau mot de passe est requis");
    } else if (password.size() < 6) {
        first = QStringLiteral("Le mot de passe doit contenir au moins 6 caractères");
    }
    // Compared with the password even when that one was refused: "abcde" typed twice is too short,
    // yet its confirmation matches and gets no error.
    if (confirmation.isEmpty()) {
        second = QStringLiteral("La confirmation est requise");
    } else if (confirmation != password) {
        second = QStringLiteral("Les mots de passe ne correspondent pas");
    }
    // Both labels are written on every attempt, so the message of a field corrected since the last
    // press goes away.
    setPasswordFieldError(newPasswordError_, first);
    setPasswordFieldError(confirmationError_, second);
    if (!first.isEmpty() || !second.isEmpty()) return;

    // Comes before setError, so a press during a running call changes nothing in the error box.
    if (press_->busy()) return;
    setError({});
    users::UserService* service = options_.users ? options_.users : &users::UserService::instance();
    const auto& user = service->currentUser();
    if (!user) return setError(QStringLiteral("Utilisateur non connecté"));
    // The values are copied here on the main thread, because the worker must read neither the
    // widgets nor the service's current user.
    const std::string userId = user->id, nouveau = password.toStdString();
    QPointer<ChangePasswordScreen> moi(this);
    press_->run(
        [service, userId, nouveau, moi]() -> std::function<void()> {
            // The round trips here; the service's accounts change on the main thread.
            auto change = std::make_shared<users::UserService::PasswordChange>(service->fetchNewPassword(userId, nouveau));
            // std::function needs a copyable callable; through the shared_ptr its copies all refer
            // to one change, which is moved out when the function runs.
            return [service, change, moi] {
                // Done before the test on moi: the server has already accepted the new password,
                // so the service must learn of it even if the screen has closed meanwhile.
                service->applyPasswordChange(std::move(*change));
                if (!moi) return;
                showMessage(moi, QStringLiteral("Mot de passe modifié avec succès !"), MessageKind::success,
                            std::chrono::seconds(4));
                // Reached only after the change was applied, so the handler finds the accounts
                // already up to date.
                if (moi->options_.onChanged) moi->options_.onChanged();
            };
        },
        [moi](const QString& e) {
            if (moi) moi->setError(e);
        },
        {}, {submit_});
}

// --- forgot password ----------------------------------------------------------------

ForgotPasswordScreen::ForgotPasswordScreen(Options options, QWidget* parent)
    : PasswordScreenBase(QStringLiteral("Réinitialisation du mot de passe"), "business", options.identity, parent),
      options_(std::move(options)) {
    setObjectName(QStringLiteral("forgotPasswordScreen"));
    auto* col = column();
    auto* title = new QLabel(QStringLiteral("Mot de passe oublié ?"));
    title->setFont(AppTheme::textFont(22, QFont::Bold));
    col->addWidget(title);
    stepText_ = new QLabel;
    stepText_->setObjectName(QStringLiteral("stepText"));
    stepText_->setWordWrap(true);
    stepText_->setStyleSheet(QStringLiteral("color: %1;").arg(passwordHex(AppTheme::mutedText)));
    col->addWidget(stepText_);
    col->addWidget(errorBox());
    col->addWidget(successBox());
    col->addWidget(label(QStringLiteral("Email")));
    // The e-mail field belongs to neither step's container, so it stays in view during the second
    // step, where showStep only disables it.
    email_ = authTextField("emailController", QStringLiteral("Entrez votre email"), "email", true);
    col->addWidget(email_);

    // Each step lives in a widget of its own, so that showStep can swap whole groups of fields and
    // buttons with one call each.
    firstStep_ = new QWidget;
    auto* first = new QVBoxLayout(firstStep_);
    first->setContentsMargins(0, 0, 0, 0);
    send_ = mainButton("sendCodeButton", QStringLiteral("Envoyer le code"), "send");
    connect(send_, &QPushButton::clicked, this, &ForgotPasswordScreen::sendResetToken);
    auto* back = textButton("backToLoginButton", QStringLiteral("Retour à la connexion"), "arrow_back");
    connect(back, &QPushButton::clicked, this, &ForgotPasswordScreen::leave);
    first->addWidget(send_);
    first->addWidget(back, 0, Qt::AlignHCenter);
    col->addWidget(firstStep_);

    secondStep_ = new QWidget;
    auto* second = new QVBoxLayout(secondStep_);
    second->setContentsMargins(0, 0, 0, 0);
    second->addWidget(label(QStringLiteral("Code de réinitialisation")));
    code_ = authTextField("codeController", QStringLiteral("Entrez le code reçu"), "vpn_key", true);
    second->addWidget(code_);
    second->addWidget(label(QStringLiteral("Nouveau mot de passe")));
    newPassword_ = passwordField("newPasswordController", QStringLiteral("Entrez votre nouveau mot de passe"));
    second->addWidget(newPassword_);
    second->addWidget(label(QStringLiteral("Confirmer le mot de passe")));
    confirmation_ = passwordField("confirmPasswordController", QStringLiteral("Confirmez votre nouveau mot de passe"));
    second->addWidget(confirmation_);
    reset_ = mainButton("resetPasswordButton", QStringLiteral("Réinitialiser le mot de passe"), "check");
    connect(reset_, &QPushButton::clicked, this, &ForgotPasswordScreen::resetPassword);
    second->addWidget(reset_);
    // Despite its label, this button sends nothing by itself; it leads back to the first step.
    auto* resend = textButton("resendCodeButton", QStringLiteral("Renvoyer un code"), "arrow_back");
    connect(resend, &QPushButton::clicked, this, &ForgotPasswordScreen::resendCode);
    second->addWidget(resend, 0, Qt::AlignHCenter);
    col->addWidget(secondStep_);
    col->addStretch(1);
    // Must come after the fields and both containers exist, since it writes to them. With
    // codeSent_ still false it hides the second step.
    showStep();
}

ForgotPasswordScreen::~ForgotPasswordScreen() { *alive_ = false; }

users::UserService& ForgotPasswordScreen::userService() const {
    return options_.users ? *options_.users : users::UserService::instance();
}

// Everything here is derived from codeSent_, so callers set the flag first and then call this;
// changing the flag alone leaves the old step on screen.
void ForgotPasswordScreen::showStep() {
    stepText_->setText(codeSent_ ? QStringLiteral("Entrez le code de réinitialisation et votre nouveau mot de passe")
                                 : QStringLiteral("Entrez votre email pour recevoir un code de réinitialisation"));
    email_->setEnabled(!codeSent_);
    firstStep_->setVisible(!codeSent_);
    secondStep_->setVisible(codeSent_);
}

void ForgotPasswordScreen::sendResetToken() {
    // Tests the raw text, while the value sent is trimmed. Three spaces therefore pass and reach
    // the service as an empty address, which it answers with its own error.
    if (email_->text().isEmpty()) {
        setError(QStringLiteral("Veuillez entrer votre email"));
        return;
    }
    if (press_->busy()) return;
    setError({});
    setSuccess({});
    users::UserService* service = &userService();
    const std::string email = email_->text().trimmed().toStdString();
    QPointer<ForgotPasswordScreen> moi(this);
    press_->run(
        [service, email, moi]() -> std::function<void()> {
            // The code reaches the user only by e-mail; it is never shown here.
            auto change = std::make_shared<users::UserService::PasswordChange>(service->fetchResetToken(email));
            // Wiped while still on the worker, so the function that runs on the main thread never
            // carries the code.
            change->code.clear();
            return [service, change, moi] {
                service->applyPasswordChange(std::move(*change));
                if (!moi) return;
                // The step changes only once the service has answered; after a failure the screen
                // stays on the first step with the address still editable.
                moi->codeSent_ = true;
                moi->setSuccess(QStringLiteral("Un code de réinitialisation a été généré."));
                moi->showStep();
            };
        },
        [moi](const QString& e) {
            // Failures from the service carry the "Erreur: " prefix, unlike the messages of the
            // local checks.
            if (moi) moi->setError(QStringLiteral("Erreur: ") + e);
        },
        {}, {send_});
}

// Returns to the first step without contacting the server; the user has to press the send button
// again. The code and both passwords are emptied, but the address is kept so that it need not be
// typed again.
void ForgotPasswordScreen::resendCode() {
    codeSent_ = false;
    code_->clear();
    newPassword_->clear();
    confirmation_->clear();
    setError({});
    setSuccess({});
    showStep();
}

void ForgotPasswordScreen::resetPassword() {
    const QString password = newPassword_->text();
    // The checks run in order and stop at the first failure, since this screen has one error box
    // for all its fields. "abcdef" with "abc" reports the mismatch, and "abcde" typed twice gets
    // past that and reports the length.
    if (code_->text().isEmpty() || password.isEmpty() || confirmation_->text().isEmpty()) {
        setError(QStringLiteral("Veuillez remplir tous les champs"));
        return;
    }
    if (password != confirmation_->text()) {
        setError(QStringLiteral("Les mots de passe ne correspondent pas"));
        return;
    }
    if (password.size() < 6) {
        setError(QStringLiteral("Le mot de passe doit contenir au moins 6 caractères"));
        return;
    }
    if (press_->busy()) return;
    setError({});
    setSuccess({});
    users::UserService* service = &userService();
    // The address and the code are trimmed, as pasted text often brings spaces along; the password
    // is sent exactly as typed. The disabled e-mail field still gives its text.
    const std::string email = email_->text().trimmed().toStdString(), code = code_->text().trimmed().toStdString(),
                      nouveau = password.toStdString();
    QPointer<ForgotPasswordScreen> moi(this);
    press_->run(
        [service, email, code, nouveau, moi]() -> std::function<void()> {
            auto change =
                std::make_shared<users::UserService::PasswordChange>(service->fetchResetPassword(email, code, nouveau));
            return [service, change, moi] {
                // As in changePassword, the result is applied even when the screen is gone; only
                // the message and the timer depend on it.
                service->applyPasswordChange(std::move(*change));
                if (!moi) return;
                moi->setSuccess(QStringLiteral("Mot de passe réinitialisé avec succès!"));
                // The handle is kept in a member so that leave can drop it. The success message
                // stays readable for kCloseDelay, 2 s, before the screen closes.
                moi->closeTimer_ = Clock::instance().startTimer(
                    std::chrono::duration_cast<Duration>(kCloseDelay), false,
                    [moi = moi.data(), alive = std::weak_ptr<bool>(moi->alive_)] {
                        // The callback holds a raw pointer, so it first tries to lock alive_. The
                        // screen is the only lasting owner of that flag, so the lock fails once
                        // the screen is destroyed and leave is not called.
                        if (alive.lock()) moi->leave();
                    });
            };
        },
        [moi](const QString& e) {
            if (moi) moi->setError(QStringLiteral("Erreur: ") + e);
        },
        {}, {reset_});
}

void ForgotPasswordScreen::leave() {
    // Only once: a back press during the 2 s must not close a second screen.
    if (closed_) return;
    // Set before onDone runs, so that a call to leave from inside the handler stops at the check
    // above.
    closed_ = true;
    closeTimer_.reset();
    if (options_.onDone) options_.onDone();
}

}  // namespace tavrin
