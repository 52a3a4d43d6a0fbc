/*
 * Keeps an unread badge and a chat alert in step with the notification service and opens the
 * centre as a popup. Loads start at construction, on the timer and when the application becomes
 * active; one flag keeps them from overlapping, and applyLoad compares the ids it gets with known_
 * before it recounts. Stream events skip the load and only recount. Work still running when the
 * bell dies finds a null QPointer and leaves the widgets alone, but the service is held as a bare
 * pointer and has to outlive the bell and its loads.
 */
#include "features/notifications/widgets/notification_bell.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <mutex>

#include "core/repository/lan_http.h"
#include "core/theme/app_theme.h"
#include "features/notifications/services/notification_service.h"
#include "features/notifications/widgets/notification_center.h"
#include "features/notifications/widgets/notification_palette.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/clock.h"

namespace tavrin::notifications {

namespace {

std::mutex& notifBellSoundMutex() {
    static std::mutex m;
    return m;
}
std::function<void()>& notifBellSoundSlot() {
    static std::function<void()> sound;
    return sound;
}

// The panel as a popup of its own size, 60 px from the window's top and
// 16 px from its right: the system closes it on a press outside. (A
// transparent layer over the whole window would show black wherever the
// desktop runs without a compositor.)
class NotifBellCentreDialog : public QDialog {
public:
    // The layout makes the centre a child of the dialog, so closing the dialog frees both. For a
    // window 1280 px wide at the screen's origin, the panel's right edge lands at 1264 and its top
    // at 60.
    NotifBellCentreDialog(QWidget* window, NotificationCenter* centre) : QDialog(window) {
        setObjectName("notificationCenterDialog");
        setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
        setAttribute(Qt::WA_DeleteOnClose);
        setStyleSheet(QStringLiteral("#notificationCenterDialog { background: white; }"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // The popup follows the panel's height as its list fills.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(centre);
        const QPoint topRight = window ? window->mapToGlobal(QPoint(window->width(), 0)) : QPoint(1280, 0);
        move(topRight.x() - NotificationCenter::kWidth - 16, topRight.y() + 60);
    }
};

}  // namespace

void NotificationBell::setAlertSound(std::function<void()> sound) {
    std::lock_guard lock(notifBellSoundMutex());
    notifBellSoundSlot() = std::move(sound);
}

NotificationBell::NotificationBell(std::string userId, QRgb iconColor, QWidget* parent, NotificationService* service)
    : QWidget(parent), userId_(std::move(userId)), service_(service), iconColor_(iconColor) {
    setObjectName("notificationBell");
    setFixedSize(36, 36);
    button_ = new QToolButton(this);
    button_->setObjectName("bellButton");
    button_->setToolTip(QStringLiteral("Notifications"));
    button_->setAutoRaise(true);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setIcon(AppTheme::icon("notifications_none", QColor::fromRgba(iconColor), 22));
    button_->setIconSize(QSize(22, 22));
    button_->setGeometry(0, 0, 36, 36);
    button_->setStyleSheet(QStringLiteral("QToolButton { border: none; background: transparent; }"));
    connect(button_, &QToolButton::clicked, this, [this] { openCenter(); });
    badge_ = new QLabel(this);
    badge_->setObjectName("bellBadge");
    badge_->setAlignment(Qt::AlignCenter);
    badge_->setFont(AppTheme::textFont(9, QFont::Bold));
    badge_->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 8px; padding: 0 3px;")
                              .arg(QColor::fromRgba(NotificationPalette::badgeRed).name()));
    badge_->hide();

    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive) load(LoadKind::resume);
    });
    load(LoadKind::initial);
    // The event's content is ignored: the count is read afresh from the service, so several events
    // in a row cannot make it drift.
    stream_ = this->service().notificationsStream().listen([self = QPointer<NotificationBell>(this)](const auto&) {
        if (self) self->recount();
    });
    timer_ = Clock::instance().startTimer(kPollInterval, true, [self = QPointer<NotificationBell>(this)] {
        if (self) self->load(LoadKind::poll);
    });
}

// The subscriptions go first so that no tick or stream event comes in during teardown. The dialog
// is a child of the window and not of the bell, so without the deferred delete it would outlive
// the bell.
NotificationBell::~NotificationBell() {
    timer_.reset();
    stream_.reset();
    if (dialog_) dialog_->deleteLater();
}

NotificationService& NotificationBell::service() const {
    return service_ ? *service_ : NotificationService::instance();
}

NotificationCenter* NotificationBell::center() const {
    return dialog_ ? dialog_->findChild<NotificationCenter*>() : nullptr;
}

// Zero or less gives an empty text, which recount takes as the sign to hide the badge; 99 still
// shows as 99, and 100 becomes 99+.
QString NotificationBell::badgeText() const {
    if (unread_ <= 0) return {};
    return unread_ >= 100 ? QStringLiteral("99+") : QString::number(unread_);
}

// The first callable touches only the service; whatever changes the bell waits in the closure it
// returns, behind the QPointer. The flag covers all kinds, so a resume that meets a running poll
// is dropped as well.
void NotificationBell::load(LoadKind kind) {
    // A tick that comes while the last load still runs is skipped.
    if (loadRunning_) return;
    loadRunning_ = true;
    NotificationService* s = &service();
    QPointer<NotificationBell> self(this);
    ventes::LatestLoad(this).start(
        [s, self, kind]() -> std::function<void()> {
            // The bell's own polls are no use of the user's session: a till
            // left signed in still ends idle.
            std::optional<LanBackgroundScope> own;
            if (kind == LoadKind::poll) own.emplace();
            s->loadNotifications();
            return [self, kind] {
                if (!self) return;
                self->loadRunning_ = false;
                self->applyLoad(kind);
            };
        },
        [self](const QString&) {
            // A failed load must clear the flag too, or no later tick would get past the check;
            // the badge and known_ keep their last state.
            if (self) self->loadRunning_ = false;
        });
}

void NotificationBell::applyLoad(LoadKind kind) {
    const auto mine = service().getNotificationsForUser(userId_);
    std::set<std::string> ids;
    for (const auto& n : mine) ids.insert(n.id);
    switch (kind) {
        case LoadKind::initial:
            known_ = std::move(ids);
            if (!firstLoadDone_) {
                const bool unreadChat = std::any_of(mine.begin(), mine.end(), [](const AppNotification& n) {
                    return n.type == NotificationType::newMessage && !n.isRead;
                });
                if (unreadChat) alert();
                firstLoadDone_ = true;
            }
            break;
        case LoadKind::poll: {
            // New means an id absent from known_. With a and b known and a, b, c loaded, c is new;
            // if it is a chat message, read or not, it sounds, and once however many there are.
            bool anyNew = false;
            bool newChat = false;
            for (const auto& n : mine) {
                if (known_.count(n.id)) continue;
                anyNew = true;
                if (n.type == NotificationType::newMessage) newChat = true;
            }
            if (anyNew) {
                if (newChat) alert();
                known_ = std::move(ids);
            }
            break;
        }
        // What arrived while the application was in the background becomes known without a sound,
        // so the next poll will not sound for it either.
        case LoadKind::resume: known_ = std::move(ids); break;
    }
    recount();
}

void NotificationBell::recount() {
    unread_ = service().getUnreadCountForUser(userId_);
    const QString text = badgeText();
    badge_->setText(text);
    badge_->setVisible(!text.isEmpty());
    if (!text.isEmpty()) {
        badge_->adjustSize();
        // At least 16 px wide and flush with the right edge: in the 36 px bell a 16 px badge
        // starts at x 20 and a 24 px one at 12, so it grows to the left.
        const int w = std::max(16, badge_->sizeHint().width());
        badge_->setGeometry(width() - w, 0, w, 16);
        badge_->raise();
    }
    update();
}

void NotificationBell::alert() {
    std::function<void()> sound;
    {
        std::lock_guard lock(notifBellSoundMutex());
        // The callback is copied out so that it runs with the mutex free; one that calls
        // setAlertSound would otherwise lock the same mutex twice.
        sound = notifBellSoundSlot();
    }
    if (sound) {
        sound();
    } else {
        QApplication::beep();
    }
}

void NotificationBell::openCenter() {
    // dialog_ empties itself once the dialog is destroyed, so a press while one still exists adds
    // no second.
    if (dialog_) return;
    QWidget* win = window();
    auto* centre = new NotificationCenter(userId_, win, &service());
    auto* dialog = new NotifBellCentreDialog(win, centre);
    dialog_ = dialog;
    connect(centre, &NotificationCenter::closeRequested, dialog, &QDialog::accept);
    // Emitted after accept and reject alike, so rows read or deleted in the centre reach the badge
    // either way.
    connect(dialog, &QDialog::finished, this, [this] { recount(); });
    dialog->show();
}

}  // namespace tavrin::notifications

namespace tavrin::notifications {

// The parent owns the box and the box owns the bell; with a null parent the caller has to delete
// the returned box.
QWidget* notificationBellBox(const std::string& userId, QRgb iconColor, QWidget* parent, NotificationService* service) {
    auto* box = new QWidget(parent);
    box->setObjectName("notificationBellBox");
    box->setFixedSize(36, 36);
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#notificationBellBox { border: 1px solid %1; border-radius: 10px; }")
                           .arg(QColor::fromRgba(NotificationPalette::panelBorder).name()));
    auto* bell = new NotificationBell(userId, iconColor, box, service);
    bell->move(0, 0);
    return box;
}

}  // namespace tavrin::notifications
