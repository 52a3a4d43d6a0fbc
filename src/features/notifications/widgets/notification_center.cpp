/*
 * Shows one user's notifications in a panel of limited height and turns taps and swipes into
 * changes of the store. load, markAllRead and deleteRow share one path: a callable works on the
 * service and reads the user's list back, and the closure it returns hands that list to showList,
 * which replaces shown_ and the model and lets refreshLook derive pill, button, page and height.
 * tapRow goes another way, since the panel closes before the tapped subject opens. Mouse events
 * come in through eventFilter on the list's viewport. The openers for tickets and leads sit in a
 * mutex-guarded slot shared by the process.
 */
#include "features/notifications/widgets/notification_center.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <mutex>

#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/notifications/services/notification_service.h"
#include "features/notifications/widgets/notification_palette.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/log.h"

namespace tavrin::notifications {

namespace {

using P = NotificationPalette;

std::mutex& notifCentreOpenersMutex() {
    static std::mutex m;
    return m;
}
NotificationCrmOpeners& notifCentreOpenersSlot() {
    static NotificationCrmOpeners openers;
    return openers;
}
// Hands out a copy, so the caller runs the callbacks without holding the mutex, and a later
// setNotificationCrmOpeners cannot change them midway.
NotificationCrmOpeners notifCentreOpeners() {
    std::lock_guard lock(notifCentreOpenersMutex());
    return notifCentreOpenersSlot();
}

// Pads to two digits with a zero: 5 gives 05, and 29 stays 29.
QString notifCentreTwo(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

QColor notifCentreAlpha(QRgb rgb, double opacity) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(opacity);
    return c;
}

QLabel* notifCentreLabel(const QString& text, int px, QFont::Weight w, QRgb color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(AppTheme::textFont(px, w));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(QColor::fromRgba(color).name()));
    return l;
}

constexpr int kNotifRowPad = 12;
constexpr int kNotifIconBox = 36;

}  // namespace

// Replaces the whole set. An empty NotificationCrmOpeners clears the slot, after which a tap on a
// ticket or lead ends in the not-found message.
void setNotificationCrmOpeners(NotificationCrmOpeners openers) {
    std::lock_guard lock(notifCentreOpenersMutex());
    notifCentreOpenersSlot() = std::move(openers);
}

// Works in whole seconds and drops the rest at each unit: 119 s is still 1 min, 120 s is 2 mins
// and 86399 s is 23 h. A createdAt later than now gives a negative count and falls into the first
// branch.
QString notificationRelativeTime(const DateTime& createdAt, const DateTime& now) {
    const std::int64_t seconds = std::chrono::duration_cast<std::chrono::seconds>(now - createdAt).count();
    if (seconds < 60) return QString::fromUtf8("À l'instant");
    if (seconds < 3600) {
        const auto m = seconds / 60;
        return QString::number(m) + " min" + (m > 1 ? "s" : "");
    }
    if (seconds < 86400) return QString::number(seconds / 3600) + " h";
    if (seconds < 7 * 86400) {
        const auto d = seconds / 86400;
        return QString::number(d) + " jour" + (d > 1 ? "s" : "");
    }
    // The day is taken in local time, because the same instant can fall on another date in a
    // different zone.
    const DateTime l = createdAt.toLocal();
    return notifCentreTwo(l.day()) + "/" + notifCentreTwo(l.month()) + "/" + QString::number(l.year());
}

// There is no default label, so a compiler that checks enum switches can point out a newly added
// type; the return after the switch serves a value outside the enum.
QRgb notificationTypeColor(NotificationType type) {
    switch (type) {
        case NotificationType::ticketAssigned:
        case NotificationType::ticketReassigned: return P::amber;
        case NotificationType::leadAssigned: return P::pink;
        case NotificationType::activityPlanned: return P::cyan;
        case NotificationType::ticketStatusChanged: return P::blue;
        case NotificationType::leadStatusChanged: return P::violet;
        case NotificationType::newMessage: return P::teal;
        case NotificationType::ecritureEnAttente:
        case NotificationType::livresMisANiveau: return P::amber;
    }
    return P::amber;
}

const char* notificationTypeIcon(NotificationType type) {
    switch (type) {
        case NotificationType::ticketAssigned:
        case NotificationType::ticketReassigned: return "support_agent";
        case NotificationType::leadAssigned: return "campaign";
        case NotificationType::activityPlanned: return "event";
        case NotificationType::ticketStatusChanged: return "info";
        case NotificationType::leadStatusChanged: return "trending_up";
        case NotificationType::newMessage: return "chat_bubble_outline";
        case NotificationType::ecritureEnAttente:
        case NotificationType::livresMisANiveau: return "info";
    }
    return "info";
}

// --- model and delegate -----------------------------------------------------------------

void NotificationListModel::setNotifications(std::vector<AppNotification> list) {
    // The reset pair makes attached views drop their indexes and cached layout; without it they
    // would keep the rows of the old list.
    beginResetModel();
    list_ = std::move(list);
    endResetModel();
}

// Stops at the first match, and an unknown id changes nothing. The erase has to stand between the
// begin and end calls, or the view's rows and the model's count would disagree.
void NotificationListModel::removeRowOf(const std::string& id) {
    for (std::size_t i = 0; i < list_.size(); ++i) {
        if (list_[i].id != id) continue;
        beginRemoveRows({}, static_cast<int>(i), static_cast<int>(i));
        list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
        endRemoveRows();
        return;
    }
}

// The list is flat: Qt's model contract wants 0 for a valid parent, or views could look for
// children under a row.
int NotificationListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(list_.size());
}

QVariant NotificationListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    const AppNotification& n = at(index.row());
    if (role == Qt::DisplayRole) return QString::fromStdString(n.title);
    if (role == Qt::ToolTipRole) return QString::fromStdString(n.message);
    return {};
}

// Has to agree with paint on the text width, or the wrap and with it the height would differ. For
// a row 400 px wide both arrive at 328: here 400 - 24 - 36 - 12, there from x 59 up to the right
// padding.
QSize NotificationItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const NotificationListModel*>(index.model());
    const AppNotification& n = model->at(index.row());
    const int textWidth = std::max(100, option.rect.width() > 0 ? option.rect.width() : NotificationCenter::kWidth) -
                          2 * kNotifRowPad - kNotifIconBox - 12;
    const QFontMetrics msg(AppTheme::textFont(12));
    // The 1000 px only give the wrap room to grow. The wrapped height over the line spacing gives
    // the number of lines, held between 1 and 2, and an empty message takes none.
    const QRect bound = msg.boundingRect(QRect(0, 0, textWidth, 1000), Qt::TextWordWrap,
                                         QString::fromStdString(n.message));
    const int lines = n.message.empty() ? 0 : std::min(2, std::max(1, bound.height() / msg.lineSpacing()));
    // The same steps paint walks down: 12 of padding twice, 20 for the title, the message lines, a
    // gap of 4 and 16 for the time, so 64 px plus the lines.
    return {NotificationCenter::kWidth, 2 * kNotifRowPad + 20 + lines * msg.lineSpacing() + 4 + 16};
}

void NotificationItemDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const NotificationListModel*>(index.model());
    const AppNotification& n = model->at(index.row());
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    QRect r = option.rect;
    // Only the row being dragged is shifted; setSwipe(-1, 0) matches no row, which is how a swipe
    // ends.
    if (index.row() == swipeRow_ && swipeOffset_ < 0) {
        // The band the row uncovers as it slides left.
        p->fillRect(r, QColor::fromRgba(P::swipeRed));
        const QIcon bin = AppTheme::icon("delete", Qt::white, 22);
        bin.paint(p, QRect(r.right() - 20 - 22, r.center().y() - 11, 22, 22));
        r.translate(swipeOffset_, 0);
        // r is now the shifted row: white covers the red except for the strip at the right, and
        // the tile and texts are laid out from r and so slide along.
        p->fillRect(r, Qt::white);
    }
    const QRgb color = notificationTypeColor(n.type);
    if (!n.isRead) p->fillRect(r, notifCentreAlpha(color, 0.05));
    // Icon tile.
    const QRect tile(r.left() + kNotifRowPad, r.top() + kNotifRowPad, kNotifIconBox, kNotifIconBox);
    p->setPen(Qt::NoPen);
    p->setBrush(notifCentreAlpha(color, 0.10));
    p->drawRoundedRect(tile, 8, 8);
    AppTheme::icon(notificationTypeIcon(n.type), QColor::fromRgba(color), 20).paint(p, tile.adjusted(8, 8, -8, -8));
    // Texts.
    const int x = tile.right() + 12;
    const int w = r.right() - kNotifRowPad - x;
    int y = r.top() + kNotifRowPad;
    QFont titleFont = AppTheme::textFont(14, n.isRead ? QFont::Medium : QFont::DemiBold);
    p->setFont(titleFont);
    p->setPen(QColor::fromRgba(P::title));
    const QFontMetrics tm(titleFont);
    // Keeps 14 px free for the unread dot, so a long title is cut before it: the dot's centre lies
    // 8 px after the text and its radius is 3.5, which takes 11.5.
    const int dotRoom = n.isRead ? 0 : 14;
    const QString title = tm.elidedText(QString::fromStdString(n.title), Qt::ElideRight, w - dotRoom);
    p->drawText(QRect(x, y, w, 20), Qt::AlignLeft | Qt::AlignVCenter, title);
    if (!n.isRead) {
        p->setPen(Qt::NoPen);
        p->setBrush(QColor::fromRgba(color));
        p->drawEllipse(QPointF(x + tm.horizontalAdvance(title) + 8, y + 10), 3.5, 3.5);
    }
    y += 20;
    const QFont msgFont = AppTheme::textFont(12);
    const QFontMetrics mm(msgFont);
    p->setFont(msgFont);
    p->setPen(QColor::fromRgba(P::message));
    const QString message = QString::fromStdString(n.message);
    if (!message.isEmpty()) {
        // Two lines at most, the second cut with an ellipsis.
        const QRect full = mm.boundingRect(QRect(0, 0, w, 1000), Qt::TextWordWrap, message);
        if (full.height() <= mm.lineSpacing()) {
            p->drawText(QRect(x, y, w, mm.lineSpacing()), Qt::AlignLeft, message);
            y += mm.lineSpacing();
        } else {
            int cut = message.size();
            // Steps back word by word until the head fits on one line. For "un deux trois" the cut
            // goes from 13 to 7 and then to 2, each time onto a space, which trimmed() later takes
            // off the rest. A first word wider than the line has no space to go back to and is
            // shortened one character at a time. Each pass lowers cut, so the loop ends.
            while (cut > 0 && mm.boundingRect(QRect(0, 0, w, 1000), Qt::TextWordWrap, message.left(cut)).height() >
                                  mm.lineSpacing())
                cut = message.lastIndexOf(' ', cut - 1) > 0 ? message.lastIndexOf(' ', cut - 1) : cut - 1;
            const QString first = message.left(cut);
            const QString rest = mm.elidedText(message.mid(cut).trimmed(), Qt::ElideRight, w);
            p->drawText(QRect(x, y, w, mm.lineSpacing()), Qt::AlignLeft, first);
            p->drawText(QRect(x, y + mm.lineSpacing(), w, mm.lineSpacing()), Qt::AlignLeft, rest);
            y += 2 * mm.lineSpacing();
        }
    }
    y += 4;
    p->setFont(AppTheme::textFont(11));
    p->setPen(QColor::fromRgba(P::time));
    p->drawText(QRect(x, y, w, 16), Qt::AlignLeft | Qt::AlignVCenter,
                notificationRelativeTime(n.createdAt, DateTime::now()));
    // Thin divider under every row but the last.
    if (index.row() + 1 < model->rowCount()) p->fillRect(QRect(option.rect.left(), option.rect.bottom(), option.rect.width(), 1), QColor::fromRgba(P::divider));
    p->restore();
}

// --- the panel -------------------------------------------------------------------------

NotificationCenter::NotificationCenter(std::string userId, QWidget* context, NotificationService* service,
                                       QWidget* parent)
    : QFrame(parent), userId_(std::move(userId)), context_(context), service_(service) {
    setObjectName("notificationCenter");
    setFixedWidth(kWidth);
    setMaximumHeight(kMaxHeight);
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#notificationCenter { background: white; border: 1px solid %1; border-radius: 12px; }")
                      .arg(QColor::fromRgba(P::panelBorder).name()));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(1, 1, 1, 1);
    col->setSpacing(0);

    auto* header = new QWidget(this);
    auto* hr = new QHBoxLayout(header);
    hr->setContentsMargins(16, 12, 12, 12);
    hr->setSpacing(8);
    auto* bell = new QLabel(header);
    bell->setPixmap(AppTheme::icon("notifications", QColor::fromRgba(AppTheme::primary), 20).pixmap(20, 20));
    hr->addWidget(bell);
    hr->addWidget(notifCentreLabel(QStringLiteral("Notifications"), 16, QFont::DemiBold, P::title, header));
    pill_ = notifCentreLabel({}, 11, QFont::DemiBold, 0xFFFFFFFF, header);
    pill_->setObjectName("unreadPill");
    pill_->setStyleSheet(QStringLiteral("color: white; background: %1; border-radius: 9px; padding: 0 7px;")
                             .arg(QColor::fromRgba(P::badgeRed).name()));
    pill_->setFixedHeight(18);
    hr->addWidget(pill_, 0, Qt::AlignVCenter);
    hr->addStretch(1);
    markAll_ = new QPushButton(QStringLiteral("Tout marquer lu"), header);
    markAll_->setObjectName("markAllButton");
    markAll_->setFlat(true);
    markAll_->setCursor(Qt::PointingHandCursor);
    markAll_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; font-size: 12px; }")
                                .arg(QColor::fromRgba(AppTheme::primary).name()));
    connect(markAll_, &QPushButton::clicked, this, [this] { markAllRead(); });
    hr->addWidget(markAll_);
    col->addWidget(header);
    auto* line = new QFrame(this);
    line->setFixedHeight(1);
    line->setStyleSheet(QStringLiteral("background: %1;").arg(QColor::fromRgba(P::panelBorder).name()));
    col->addWidget(line);

    // The order of the pages matters: refreshLook picks them by index, 0 for the spinner, 1 for
    // the empty state and 2 for the list.
    body_ = new QStackedWidget(this);
    auto* spinnerPage = new QWidget(body_);
    auto* sp = new QVBoxLayout(spinnerPage);
    auto* spinner = new QProgressBar(spinnerPage);
    spinner->setObjectName("centerSpinner");
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedSize(120, 4);
    sp->addWidget(spinner, 0, Qt::AlignCenter);
    body_->addWidget(spinnerPage);

    auto* empty = new QWidget(body_);
    empty->setObjectName("centerEmpty");
    auto* ep = new QVBoxLayout(empty);
    ep->setContentsMargins(16, 32, 16, 32);
    auto* emptyIcon = new QLabel(empty);
    emptyIcon->setPixmap(AppTheme::icon("notifications_none", QColor::fromRgba(P::emptyIcon), 48).pixmap(48, 48));
    ep->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    ep->addWidget(notifCentreLabel(QStringLiteral("Aucune notification"), 14, QFont::Medium, P::message, empty), 0,
                  Qt::AlignHCenter);
    ep->addWidget(notifCentreLabel(QString::fromUtf8("Vous êtes à jour !"), 12, QFont::Normal, P::time, empty), 0,
                  Qt::AlignHCenter);
    body_->addWidget(empty);

    list_ = new QListView(body_);
    list_->setObjectName("notificationList");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setMouseTracking(false);
    model_ = new NotificationListModel(list_);
    delegate_ = new NotificationItemDelegate(list_);
    list_->setModel(model_);
    list_->setItemDelegate(delegate_);
    // An item view gets its mouse events through its viewport, so a filter on the list itself
    // would miss them.
    list_->viewport()->installEventFilter(this);
    body_->addWidget(list_);
    col->addWidget(body_);

    refreshLook();
    load();
}

NotificationService& NotificationCenter::service() const {
    return service_ ? *service_ : NotificationService::instance();
}

// The user id is copied and the service pointer taken beforehand, so the first callable does not
// touch the panel, which may be deleted while it runs; self is looked at only in the closures.
void NotificationCenter::load() {
    loading_ = true;
    refreshLook();
    NotificationService* s = &service();
    const std::string user = userId_;
    QPointer<NotificationCenter> self(this);
    ventes::LatestLoad(this).start(
        [s, user, self]() -> std::function<void()> {
            s->loadNotifications();
            auto mine = s->getNotificationsForUser(user);
            // When the panel looks empty, the two counts tell whether nothing was loaded or
            // nothing was addressed to this user.
            std::string diag = "NotificationCenter: utilisateur " + user + ", " +
                               std::to_string(s->notifications().size()) + " chargées, " +
                               std::to_string(mine.size()) + " pour lui";
            for (const auto& n : mine)
                diag += "\n  " + std::string(notificationTypeCode(n.type)) + " | " + n.title +
                        (n.isRead ? " | lue" : " | non lue");
            log::info(diag);
            return [self, mine = std::move(mine)]() mutable {
                if (self) self->showList(std::move(mine));
            };
        },
        [self](const QString& error) {
            log::warning("ERROR loading notifications in NotificationCenter: " + error.toStdString());
            if (!self) return;
            // shown_ stays as it was, so the panel goes back to the rows it had; clearing the flag
            // is what takes the spinner away.
            self->loading_ = false;
            self->refreshLook();
        });
}

// The flag and the model have to be set before refreshLook, which picks the page by the one and
// sums the row heights of the other.
void NotificationCenter::showList(std::vector<AppNotification> list) {
    shown_ = std::move(list);
    loading_ = false;
    model_->setNotifications(shown_);
    refreshLook();
}

void NotificationCenter::refreshLook() {
    const auto unread = std::count_if(shown_.begin(), shown_.end(), [](const AppNotification& n) { return !n.isRead; });
    pill_->setText(QString::number(unread));
    pill_->setVisible(unread > 0);
    markAll_->setVisible(!shown_.empty() && unread > 0);
    body_->setCurrentIndex(loading_ ? 0 : shown_.empty() ? 1 : 2);
    // The list takes the height of its rows, within the panel's limit.
    int content = loading_ ? 80 : shown_.empty() ? 180 : 0;
    if (!loading_ && !shown_.empty()) {
        QStyleOptionViewItem option;
        option.rect = QRect(0, 0, kWidth, 0);
        for (int row = 0; row < model_->rowCount(); ++row)
            content += delegate_->sizeHint(option, model_->index(row)).height();
    }
    // The spinner gets 80 px, the empty state 180 and the list the sum of its rows; past the cap
    // the list scrolls. adjustSize then passes the new height on to the panel.
    body_->setFixedHeight(std::min(content, kMaxHeight - 58));
    adjustSize();
}

// The list is read back after the write, so the panel shows what the service holds and does not
// flip the rows on its own.
void NotificationCenter::markAllRead() {
    NotificationService* s = &service();
    const std::string user = userId_;
    QPointer<NotificationCenter> self(this);
    ventes::LatestLoad(this).start([s, user, self]() -> std::function<void()> {
        s->markAllAsReadForUser(user);
        auto mine = s->getNotificationsForUser(user);
        return [self, mine = std::move(mine)]() mutable {
            if (self) self->showList(std::move(mine));
        };
    });
}

void NotificationCenter::deleteRow(int row) {
    // The row number dates from the press, and a reload before the release may have left fewer
    // rows.
    if (row < 0 || row >= model_->rowCount()) return;
    const std::string id = model_->at(row).id;
    // The row leaves the view at once, before the store has answered. The id was copied first
    // because the removal destroys the record it came from; shown_ follows when showList runs.
    model_->removeRowOf(id);
    NotificationService* s = &service();
    const std::string user = userId_;
    QPointer<NotificationCenter> self(this);
    ventes::LatestLoad(this).start([s, id, user, self]() -> std::function<void()> {
        s->deleteNotification(id);
        auto mine = s->getNotificationsForUser(user);
        return [self, mine = std::move(mine)]() mutable {
            if (self) self->showList(std::move(mine));
        };
    });
}

void NotificationCenter::tapRow(int row) {
    if (row < 0 || row >= model_->rowCount()) return;
    // A copy, since the model can be reset while the write runs; what opens later is still the row
    // that was tapped.
    const AppNotification n = model_->at(row);
    NotificationService* s = &service();
    QPointer<NotificationCenter> self(this);
    QPointer<QWidget> context(context_);
    ventes::LatestLoad(this).start([s, n, self, context]() -> std::function<void()> {
        // A failed write stops the tap here: the panel stays open.
        s->markAsRead(n.id);
        return [n, self, context] {
            // In the bell's dialog this closes the panel and leads to its deletion, so nothing
            // after this line may use the panel: n and context carry on alone.
            if (self) emit self->closeRequested();
            if (!context) return;
            const NotificationCrmOpeners openers = notifCentreOpeners();
            // Runs the lookup as a load of its own and opens or reports afterwards. An empty find
            // counts as not found, and a found subject without an opener also ends in the message;
            // the && checks keep an empty function from being called.
            const auto lookUp = [context](std::function<bool()> find, std::function<void()> open, QString missing) {
                // The panel is gone: the window's widget carries the rest.
                ventes::LatestLoad(context.data()).start([find, open, missing, context]() -> std::function<void()> {
                    const bool found = find && find();
                    return [found, open, missing, context] {
                        if (!context) return;
                        if (found && open) {
                            open();
                        } else {
                            showMessage(context, missing);
                        }
                    };
                });
            };
            switch (n.type) {
                case NotificationType::ticketAssigned:
                case NotificationType::ticketReassigned:
                case NotificationType::ticketStatusChanged:
                    // The id is bound only when the callback is set: a lambda around an empty one
                    // would make a non-empty function, and lookUp could no longer see that it is
                    // missing.
                    lookUp(openers.findTicket ? std::function<bool()>([f = openers.findTicket, id = n.targetId] { return f(id); })
                                              : std::function<bool()>(),
                           openers.openTicket ? std::function<void()>([o = openers.openTicket, context, id = n.targetId] { o(context, id); })
                                              : std::function<void()>(),
                           QStringLiteral("Ticket introuvable"));
                    break;
                case NotificationType::leadAssigned:
                case NotificationType::leadStatusChanged:
                    lookUp(openers.findLead ? std::function<bool()>([f = openers.findLead, id = n.targetId] { return f(id); })
                                            : std::function<bool()>(),
                           openers.openLead ? std::function<void()>([o = openers.openLead, context, id = n.targetId] { o(context, id); })
                                            : std::function<void()>(),
                           QStringLiteral("Lead introuvable"));
                    break;
                case NotificationType::activityPlanned:
                    showMessage(context, QString::fromUtf8("Calendrier à implémenter"));
                    break;
                case NotificationType::ecritureEnAttente:
                case NotificationType::livresMisANiveau: {
                    // What the books did is told in the text itself, often
                    // many lines: shown whole, where the row shows two.
                    auto* box = new QMessageBox(QMessageBox::Information, QString::fromStdString(n.title),
                                                QString::fromStdString(n.message), QMessageBox::Ok, context);
                    box->setObjectName("notificationComplete");
                    // Plain text shows a message with angle brackets as written, where automatic
                    // detection could take it for markup.
                    box->setTextFormat(Qt::PlainText);
                    box->setTextInteractionFlags(Qt::TextSelectableByMouse);
                    box->setAttribute(Qt::WA_DeleteOnClose);
                    // open() returns at once and leaves the event loop running; WA_DeleteOnClose
                    // frees the box when the user closes it.
                    box->open();
                    break;
                }
                case NotificationType::newMessage: break;
            }
        };
    });
}

// Turns press, move and release into a tap or a swipe. A handled event returns true and so does
// not reach the view's own mouse handling; other types, such as paint and wheel, pass through.
bool NotificationCenter::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_->viewport()) return QFrame::eventFilter(watched, event);
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* e = static_cast<QMouseEvent*>(event);
            // Beside the rows indexAt gives an invalid index, whose row is -1; move and release
            // both check for it.
            pressRow_ = list_->indexAt(e->position().toPoint()).row();
            pressPos_ = e->position().toPoint();
            dragging_ = false;
            dragOffset_ = 0;
            return true;
        }
        case QEvent::MouseMove: {
            if (pressRow_ < 0) return false;
            auto* e = static_cast<QMouseEvent*>(event);
            const int dx = e->position().toPoint().x() - pressPos_.x();
            // A drag starts past 8 px to the left: -8 is still a tap, -9 a swipe. Once begun it
            // stays one, so a pointer brought back to its start ends in neither a tap nor a
            // delete. Movement to the right does not begin one.
            if (!dragging_ && dx < -8) dragging_ = true;
            if (dragging_) {
                dragOffset_ = std::min(0, dx);
                delegate_->setSwipe(pressRow_, dragOffset_);
                list_->viewport()->update();
            }
            return true;
        }
        case QEvent::MouseButtonRelease: {
            // The state is copied out and reset before acting, because deleteRow and tapRow use
            // the row number while the next press has to start afresh.
            const int row = pressRow_;
            const bool wasDragging = dragging_;
            const int offset = dragOffset_;
            pressRow_ = -1;
            dragging_ = false;
            dragOffset_ = 0;
            delegate_->setSwipe(-1, 0);
            list_->viewport()->update();
            if (row < 0) return true;
            // The bound is whole pixels: in a viewport 400 px wide it is 160, so an offset of -160
            // snaps back and -161 deletes.
            if (wasDragging) {
                // Released past 40 % of the width: the row goes.
                if (-offset > list_->viewport()->width() * 2 / 5) deleteRow(row);
            } else {
                tapRow(row);
            }
            return true;
        }
        default: return false;
    }
}

}  // namespace tavrin::notifications
