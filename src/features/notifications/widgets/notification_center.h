#pragma once

#include <QAbstractListModel>
#include <QFrame>
#include <QStyledItemDelegate>

#include <functional>
#include <string>
#include <vector>

#include "features/notifications/models/app_notification.h"
#include "platform/date_time.h"

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace tavrin::notifications {

class NotificationService;

// How the centre reaches the CRM's tickets and leads, installed by the CRM.
// find* run on a worker (they reload the CRM's lists); open* on the main
// thread, with a widget of the window to open the detail page in. Unset:
// nothing can be found, and the centre says so.
struct NotificationCrmOpeners {
    std::function<bool(const std::string& ticketId)> findTicket;
    std::function<void(QWidget* context, const std::string& ticketId)> openTicket;
    std::function<bool(const std::string& leadId)> findLead;
    std::function<void(QWidget* context, const std::string& leadId)> openLead;
};
void setNotificationCrmOpeners(NotificationCrmOpeners openers);

// "À l'instant", "5 mins", "2 h", "3 jours", else the day "dd/MM/yyyy",
// each unit truncated.
QString notificationRelativeTime(const DateTime& createdAt, const DateTime& now);
// The type's colour and icon name.
QRgb notificationTypeColor(NotificationType type);
const char* notificationTypeIcon(NotificationType type);

class NotificationListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;
    void setNotifications(std::vector<AppNotification> list);
    void removeRowOf(const std::string& id);
    const AppNotification& at(int row) const { return list_[static_cast<std::size_t>(row)]; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<AppNotification> list_;
};

// Paints one notification; the row being swiped slides left over a red
// band with a delete icon.
class NotificationItemDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setSwipe(int row, int offset) {
        swipeRow_ = row;
        swipeOffset_ = offset;
    }

private:
    int swipeRow_ = -1;
    int swipeOffset_ = 0;
};

// The floating panel of one user's notifications: newest first, mark all
// read, swipe right to left to delete, a tap opens what it is about. It
// loads once when made and does not follow the stream.
class NotificationCenter : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 400;
    static constexpr int kMaxHeight = 500;

    // context: a widget of the window, which outlives the panel, for the
    // messages and pages a tap opens after the panel closed.
    NotificationCenter(std::string userId, QWidget* context, NotificationService* service = nullptr,
                       QWidget* parent = nullptr);

    bool loading() const { return loading_; }
    const std::vector<AppNotification>& shown() const { return shown_; }
    QListView* listView() const { return list_; }
    // The tap on the row (as a click would).
    void tapRow(int row);

signals:
    void closeRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NotificationService& service() const;
    void load();
    void showList(std::vector<AppNotification> list);
    void refreshLook();
    void markAllRead();
    void deleteRow(int row);

    std::string userId_;
    QWidget* context_;
    NotificationService* service_;
    std::vector<AppNotification> shown_;
    bool loading_ = true;
    QLabel* pill_;
    QPushButton* markAll_;
    QStackedWidget* body_;
    QListView* list_;
    NotificationListModel* model_;
    NotificationItemDelegate* delegate_;
    // The swipe under way.
    int pressRow_ = -1;
    QPoint pressPos_;
    bool dragging_ = false;
    int dragOffset_ = 0;
};

}  // namespace tavrin::notifications
