#pragma once

#include <QWidget>

#include "platform/subscription.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace tavrin {

class BusyPress;
class SyncedImageWidget;

namespace users {
class UserService;
}

// What both password screens share: the brand panel on the left 4 tenths,
// a centred form column (at most 420 wide, margin 48) beginning with the
// company's header card, and the red and green message boxes.
class PasswordScreenBase : public QWidget {
    Q_OBJECT
public:
    struct Identity {
        std::string logoPath;
        std::string companyName;
    };
    QString errorMessage() const;
    QString successMessage() const;

protected:
    PasswordScreenBase(const QString& subtitle, std::string_view placeholderIcon,
                       const std::function<Identity()>& identity, QWidget* parent);
    QVBoxLayout* column() const { return column_; }
    void setError(const QString& message);
    void setSuccess(const QString& message);
    QFrame* errorBox() const { return errorBox_; }
    QFrame* successBox() const { return successBox_; }
    static QLineEdit* passwordField(const char* name, const QString& hint);
    static QLabel* label(const QString& text);
    static QPushButton* mainButton(const char* name, const QString& text, std::string_view icon);
    static QPushButton* textButton(const char* name, const QString& text, std::string_view icon);

    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // The identity read and the screen's server calls, on a worker, one at a time.
    BusyPress* press_ = nullptr;

private:
    QVBoxLayout* column_;
    QFrame* errorBox_;
    QLabel* errorText_;
    QFrame* successBox_;
    QLabel* successText_;
};

// Shown in place of the login screen for an account that must change its
// password; on success, onChanged opens the desktop shell.
class ChangePasswordScreen : public PasswordScreenBase {
    Q_OBJECT
public:
    struct Options {
        users::UserService* users = nullptr;  // null: the process-wide one
        std::function<Identity()> identity{};
        std::function<void()> onChanged{};
    };
    explicit ChangePasswordScreen(Options options, QWidget* parent = nullptr);
    ~ChangePasswordScreen() override;
    void changePassword();
    QString newPasswordError() const;
    QString confirmationError() const;

private:
    Options options_;
    QLineEdit* newPassword_;
    QLineEdit* confirmation_;
    QLabel* newPasswordError_;
    QLabel* confirmationError_;
    QPushButton* submit_;
};

// The two steps of a forgotten password: a code sent by e-mail, then the
// code with the new password. onDone closes the screen (back to the login).
class ForgotPasswordScreen : public PasswordScreenBase {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kCloseDelay{2};
    struct Options {
        users::UserService* users = nullptr;  // null: the process-wide one
        std::function<Identity()> identity{};
        std::function<void()> onDone{};
    };
    explicit ForgotPasswordScreen(Options options, QWidget* parent = nullptr);
    ~ForgotPasswordScreen() override;
    void sendResetToken();
    void resetPassword();
    void resendCode();
    bool codeSent() const { return codeSent_; }

private:
    void showStep();
    void leave();
    users::UserService& userService() const;

    Options options_;
    bool codeSent_ = false;
    bool closed_ = false;
    QLineEdit* email_;
    QLineEdit* code_;
    QLineEdit* newPassword_;
    QLineEdit* confirmation_;
    QLabel* stepText_;
    QWidget* firstStep_;
    QWidget* secondStep_;
    QPushButton* send_;
    QPushButton* reset_;
    Subscription closeTimer_;
};

}  // namespace tavrin
