#pragma once

#include <QDialog>
#include <QColor>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <set>
#include <string>

#include "platform/subscription.h"

class QDialog;
class QLabel;
class QToolButton;

namespace tavrin::notifications {

class NotificationCenter;
class NotificationService;

// The top bar's bell for the signed-in user: the unread count as a red
// badge, fresh from the service's stream, a poll every 10 s on the device
// clock and a reload when the application becomes active again; the alert
// sound for chat messages; a press opens the notification centre.
class NotificationBell : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::seconds kPollInterval{10};

    NotificationBell(std::string userId, QRgb iconColor, QWidget* parent = nullptr,
                     NotificationService* service = nullptr);
    ~NotificationBell() override;

    // The alert sound (empty: the system's beep). Tests count it.
    static void setAlertSound(std::function<void()> sound);

    int unreadCount() const { return unread_; }
    // "5", "99+", or "" when no badge shows.
    QString badgeText() const;
    QToolButton* button() const { return button_; }
    QRgb iconColor() const { return iconColor_; }
    const std::string& userId() const { return userId_; }
    // The dialog of the centre while it is open.
    QDialog* centerDialog() const { return dialog_; }
    NotificationCenter* center() const;
    void openCenter();

private:
    enum class LoadKind { initial, poll, resume };
    NotificationService& service() const;
    void load(LoadKind kind);
    void applyLoad(LoadKind kind);
    void recount();
    void alert();

    std::string userId_;
    NotificationService* service_;
    QRgb iconColor_;
    int unread_ = 0;
    std::set<std::string> known_;
    bool firstLoadDone_ = false;
    bool loadRunning_ = false;
    QToolButton* button_;
    QLabel* badge_;
    QPointer<QDialog> dialog_;
    Subscription stream_;
    Subscription timer_;
};

}  // namespace tavrin::notifications

namespace tavrin::notifications {

// The top bars' framed 36 px square holding the user's bell
// (object name "notificationBellBox").
QWidget* notificationBellBox(const std::string& userId, QRgb iconColor, QWidget* parent,
                             NotificationService* service = nullptr);

}  // namespace tavrin::notifications
