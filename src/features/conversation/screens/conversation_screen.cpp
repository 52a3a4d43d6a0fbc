/*
 * Draws and runs a two-panel chat: conversations on the left, the messages of the selected one on
 * the right, and a dialog to pick a user for a new one. Held state (conversations, messages,
 * selection, loading flags) reaches the widgets through showConversations and showMessages, so a
 * change to it needs one of them afterwards. Service calls run inside functions given to
 * LatestLoad; each may return a second function that applies the result, and those that touch the
 * screen first check a QPointer to it. A stream and a repeating timer bring in later changes.
 */
#include "features/conversation/screens/conversation_screen.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QListWidget>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextBlock>
#include <QTextLayout>
#include <QPainterPath>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <optional>
#include <set>

#include "core/repository/lan_http.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/app_terminology_service.h"
#include "core/services/lan_operations.h"
#include "core/theme/app_theme.h"
#include "core/widgets/message_bar.h"
#include "features/conversation/services/chat_service.h"
#include "features/notifications/widgets/notification_palette.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/clock.h"
#include "platform/json.h"
#include "platform/timed_id.h"

namespace tavrin::conversation {

namespace {

using P = notifications::NotificationPalette;

// Indexed by Avatar::colorFor, which takes a remainder by the array's size, so adding or moving a
// colour changes the colour of existing names.
constexpr std::array<QRgb, 7> kConvAvatarPalette = {0xFF006699, 0xFF0D9488, 0xFF7C3AED, 0xFFDB2777,
                                                    0xFFEA580C, 0xFF059669, 0xFF2563EB};
constexpr int kConvEntryHeight = 64;
// Widest bubble, padding included: with 24 pixels of side padding, the text wraps at 496 at most.
constexpr int kConvBubbleMax = 520;
// Used by both sizeHint and paint of the message delegate; the two must add the same height or
// rows would overlap or gape.
constexpr int kConvSeparatorHeight = 32;

// Pads to two digits: 7 gives "07", 12 stays "12". Longer numbers are not cut.
QString convTwo(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

// QColor::name() leaves the alpha out, so 0xFF006699 becomes "#006699", a form style sheets
// accept.
QString convHex(QRgb c) { return QColor::fromRgba(c).name(); }

QLabel* convLabel(const QString& text, int px, QFont::Weight w, QRgb color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(AppTheme::textFont(px, w));
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(convHex(color)));
    return l;
}

// The alpha given here, from 0 to 1, replaces the one held in rgb.
QColor convAlpha(QRgb rgb, double a) {
    QColor c = QColor::fromRgba(rgb);
    c.setAlphaF(a);
    return c;
}

// A page with a thin bar at its centre. The range 0 to 0 is what makes Qt show a busy bar without
// a percentage.
QWidget* convSpinner(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* l = new QVBoxLayout(page);
    auto* bar = new QProgressBar(page);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedSize(120, 4);
    l->addWidget(bar, 0, Qt::AlignCenter);
    return page;
}

}  // namespace

// Hours and minutes in local time, whatever zone the value is held in.
QString conversationFormatTime(const DateTime& t) {
    const DateTime l = t.toLocal();
    return convTwo(l.hour()) + ":" + convTwo(l.minute());
}

// Both sides go to local time before their dates are compared. At one hour ahead of UTC, 22:30 and
// 23:30 UTC of one date are 23:30 and 00:30 locally, so they count as different days.
bool conversationIsSameDay(const DateTime& a, const DateTime& b) {
    const DateTime x = a.toLocal(), y = b.toLocal();
    return x.year() == y.year() && x.month() == y.month() && x.day() == y.day();
}

// The caller passes now, so the answer depends on nothing but the arguments and the local zone. At
// noon on 5 March 2024, a message of that day reads "Aujourd'hui", one from noon the day before
// "Hier", and one of 3 March "03/03/2024".
QString conversationFormatDate(const DateTime& t, const DateTime& now) {
    if (conversationIsSameDay(t, now)) return QStringLiteral("Aujourd'hui");
    if (conversationIsSameDay(t, now - std::chrono::seconds(86400))) return QStringLiteral("Hier");
    const DateTime l = t.toLocal();
    return convTwo(l.day()) + "/" + convTwo(l.month()) + "/" + QString::number(l.year());
}

// --- avatar -------------------------------------------------------------------------------

Avatar::Avatar(QString name, int size, QWidget* parent) : QWidget(parent), name_(std::move(name)) {
    setObjectName("avatar");
    setFixedSize(size, size);
}

// update() asks for a repaint; without it the old initials and colour would stay on screen, as
// both are worked out while painting.
void Avatar::setName(QString name) {
    name_ = std::move(name);
    update();
}

// Takes the first letters of the first and last words: "awa" gives "A", "awa de bio" gives "AB".
// Trimming comes first so that outer spaces make no empty parts. Splitting an empty text still
// yields one empty part, which is why the first part is tested as well; the result is then "?".
QString Avatar::initials(const QString& name) {
    const QStringList parts = name.trimmed().split(' ');
    if (parts.isEmpty() || parts.first().isEmpty()) return QStringLiteral("?");
    if (parts.size() == 1) return parts.first().left(1).toUpper();
    return (parts.first().left(1) + parts.last().left(1)).toUpper();
}

// Picks a colour from the first character alone, so names with the same first letter share one.
// "A" is 65, and 65 % 7 = 2 selects 0xFF7C3AED; "a" is 97 and selects index 6, so case matters
// here though not in the initials. The empty test must come first, as at(0) needs a character.
QRgb Avatar::colorFor(const QString& name) {
    if (name.isEmpty()) return kConvAvatarPalette[0];
    return kConvAvatarPalette[name.at(0).unicode() % kConvAvatarPalette.size()];
}

// Static so that the list delegates can draw the same avatar without creating a widget per row.
// The painter is saved and restored because pen, brush, font and antialiasing all change here and
// the caller goes on drawing with it.
void Avatar::paint(QPainter& p, const QRect& box, const QString& name) {
    const QRgb c = colorFor(name);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(convAlpha(c, 0.15));
    p.setPen(QPen(convAlpha(c, 0.30), 1));
    // Half a pixel is taken off each side because the outline is centred on the ellipse's edge: in
    // a box of 36 the ellipse is 35 wide, and the one-pixel pen fills the rest.
    p.drawEllipse(QRectF(box).adjusted(0.5, 0.5, -0.5, -0.5));
    p.setPen(QColor::fromRgba(c));
    // The letters follow the box: a height of 36 gives 12 (12.96 cut), 24 gives 8, and tiny boxes
    // stop at 6.
    p.setFont(AppTheme::textFont(std::max(6, int(box.height() * 0.36)), QFont::Bold));
    p.drawText(box, Qt::AlignCenter, initials(name));
    p.restore();
}

void Avatar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p, rect(), name_);
}

// --- the conversation list ----------------------------------------------------------------

class ConversationListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Copies the list, the user's id and the selected id within one model reset, because the rows
    // are drawn from all three. An empty me stands for no current user, an empty selected for no
    // selection. References obtained from at() are no longer valid after this call.
    void set(const std::vector<InternalConversation>& list, std::string me, std::string selected) {
        beginResetModel();
        list_.clear();
        for (const auto& c : list) list_.push_back(c);
        me_ = std::move(me);
        selected_ = std::move(selected);
        endResetModel();
    }
    // A list has no nested rows, so a valid parent has none.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(list_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        if (role == Qt::DisplayRole) return name(at(index.row()));
        return {};
    }
    // Does no range check: the row must come from a current index of this model. The reference
    // points into list_ and lasts until the next set().
    const InternalConversation& at(int row) const { return list_[std::size_t(row)]; }
    // Without a current user there is no "other" participant to name, so the text is empty and the
    // avatar shows "?".
    QString name(const InternalConversation& c) const {
        return me_.empty() ? QString() : QString::fromStdString(c.otherParticipantName(me_));
    }
    const std::string& me() const { return me_; }
    const std::string& selected() const { return selected_; }

private:
    std::vector<InternalConversation> list_;
    std::string me_;
    std::string selected_;
};

// Paints one conversation row: avatar, name, last message, time and unread badge. It casts the
// index's model straight to ConversationListModel to reach the whole conversation, so the view
// must use that model directly, with no proxy model in between.
class ConversationEntryDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {280, kConvEntryHeight}; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* model = static_cast<const ConversationListModel*>(index.model());
        const InternalConversation& c = model->at(index.row());
        const QRect r = option.rect;
        const std::int64_t unread = model->me().empty() ? 0 : c.getUnreadCount(model->me());
        p->save();
        // The highlight follows the id held in the model, not the view's own selection, which the
        // screen turns off.
        if (c.id == model->selected()) {
            p->fillRect(r, QColor::fromRgba(P::lightAccent));
            p->fillRect(QRect(r.left(), r.top(), 3, r.height()), QColor::fromRgba(P::accent));
        }
        const QString name = model->name(c);
        Avatar::paint(*p, QRect(r.left() + 14, r.center().y() - 18, 36, 36), name);
        // right is the edge still free for text; it moves left once the time is drawn, so that the
        // name and the last message end before it.
        int right = r.right() - 12;
        const int x = r.left() + 14 + 36 + 10;
        if (c.lastMessageAt) {
            p->setFont(AppTheme::textFont(11));
            p->setPen(QColor::fromRgba(P::grey));
            const QString time = conversationFormatTime(*c.lastMessageAt);
            const int tw = p->fontMetrics().horizontalAdvance(time);
            p->drawText(QRect(right - tw, r.top() + 12, tw, 16), Qt::AlignRight | Qt::AlignVCenter, time);
            // Zero and negative counts show no badge. The badge is drawn along with the time, so
            // it needs a last message date too.
            if (unread >= 1) {
                const QString count = QString::number(unread);
                // At least 18 wide, equal to its height: with corners of 9, a single digit sits in
                // a full circle and longer counts stretch it into a pill.
                const int bw = std::max(18, p->fontMetrics().horizontalAdvance(count) + 8);
                const QRect badge(right - bw, r.top() + 32, bw, 18);
                p->setRenderHint(QPainter::Antialiasing);
                p->setPen(Qt::NoPen);
                p->setBrush(QColor::fromRgba(P::accent));
                p->drawRoundedRect(badge, 9, 9);
                p->setPen(Qt::white);
                p->setFont(AppTheme::textFont(10, QFont::Bold));
                p->drawText(badge, Qt::AlignCenter, count);
            }
            right -= tw + 8;
        }
        // Kept at 10 or more so that a very narrow row still gives the text boxes and the elision
        // a positive width.
        const int w = std::max(10, right - x);
        const QFont nameFont = AppTheme::textFont(14, unread >= 1 ? QFont::Bold : QFont::Medium);
        p->setFont(nameFont);
        p->setPen(QColor::fromRgba(P::dark));
        p->drawText(QRect(x, r.top() + 12, w, 20), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(nameFont).elidedText(name, Qt::ElideRight, w));
        if (c.lastMessageText) {
            const QFont textFont = AppTheme::textFont(12, unread >= 1 ? QFont::DemiBold : QFont::Normal);
            p->setFont(textFont);
            p->setPen(QColor::fromRgba(unread >= 1 ? P::dark : P::grey));
            p->drawText(QRect(x, r.top() + 34, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(textFont).elidedText(QString::fromStdString(*c.lastMessageText), Qt::ElideRight, w));
        }
        p->restore();
    }
};

// --- the message list ---------------------------------------------------------------------

class MessageListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // The reset covers the user's id as well as the messages, since it decides the side and colour
    // of each bubble. Rows keep the order of the list, and separatorBefore compares neighbours, so
    // the messages of one day must be adjacent to share a single separator.
    void set(const std::vector<InternalMessage>& list, std::string me) {
        beginResetModel();
        list_ = list;
        me_ = std::move(me);
        endResetModel();
    }
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(list_.size()); }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount()) return {};
        if (role == Qt::DisplayRole) return QString::fromStdString(at(index.row()).text);
        return {};
    }
    const InternalMessage& at(int row) const { return list_[std::size_t(row)]; }
    // With no current user me_ is empty, so a message that has a sender id is drawn as someone
    // else's.
    bool mine(int row) const { return at(row).senderId == me_; }
    // A date separator before the first message and before each of a new day.
    bool separatorBefore(int row) const {
        // The test for row 0 comes first and stops the evaluation, so at(row - 1) is never asked
        // for row -1.
        return row == 0 || !conversationIsSameDay(at(row).sentAt, at(row - 1).sentAt);
    }

private:
    std::vector<InternalMessage> list_;
    std::string me_;
};

// Paints a message as a bubble with its time below, and above it a date line where a new day
// starts. sizeHint reserves the height that paint fills; both rely on bubbleWidth, textBox and the
// same spacing numbers, so a change to one must be made in the other. The view's model must be a
// MessageListModel itself, because of the cast.
class MessageBubbleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Leaves 90 pixels of the row free, within limits: a row of 600 allows 510, one of 900 stops
    // at 520, and one of 150 still gets 120.
    static int bubbleWidth(int rowWidth) { return std::min(kConvBubbleMax, std::max(120, rowWidth - 90)); }
    // Measures the wrapped text. The 24 taken off is the padding of 12 on each side that paint
    // applies, and the font must be the one paint uses, or lines would wrap differently from the
    // reserved height. The height of 100000 just leaves room for long texts.
    static QRect textBox(const QString& text, int maxWidth) {
        const QFontMetrics fm(AppTheme::textFont(14));
        return fm.boundingRect(QRect(0, 0, maxWidth - 24, 100000), Qt::TextWordWrap, text);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* model = static_cast<const MessageListModel*>(index.model());
        // A view may ask for a size before the option has a width; 600 then stands in, so that the
        // text is not measured against nothing.
        const int width = option.rect.width() > 0 ? option.rect.width() : 600;
        const QRect text = textBox(QString::fromStdString(model->at(index.row()).text), bubbleWidth(width));
        // Above and below the text go 20 for the bubble's padding, 18 for the time line (a gap of
        // 2 and 16 of text) and 8 for the space around. A text 17 high takes 63, or 95 with a
        // separator.
        return {width, (model->separatorBefore(index.row()) ? kConvSeparatorHeight : 0) + text.height() + 20 + 18 + 8};
    }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* model = static_cast<const MessageListModel*>(index.model());
        const InternalMessage& m = model->at(index.row());
        QRect r = option.rect;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        if (model->separatorBefore(index.row())) {
            // The date is worked out against the present time at each paint, so "Aujourd'hui"
            // turns into "Hier" when the row is next drawn after midnight.
            const QString date = conversationFormatDate(m.sentAt, DateTime::now());
            p->setFont(AppTheme::textFont(11, QFont::Medium));
            const int tw = p->fontMetrics().horizontalAdvance(date) + 16;
            const int y = r.top() + kConvSeparatorHeight / 2;
            p->setPen(QColor::fromRgba(P::panelBorder));
            p->drawLine(r.left() + 16, y, r.center().x() - tw / 2, y);
            p->drawLine(r.center().x() + tw / 2, y, r.right() - 16, y);
            p->setPen(QColor::fromRgba(P::grey));
            p->drawText(QRect(r.center().x() - tw / 2, y - 8, tw, 16), Qt::AlignCenter, date);
            // The rest of the row is placed from r.top(), so moving it down leaves the separator's
            // band free.
            r.setTop(r.top() + kConvSeparatorHeight);
        }
        const bool mine = model->mine(index.row());
        const QString text = QString::fromStdString(m.text);
        const QRect textRect = textBox(text, bubbleWidth(option.rect.width()));
        // Short texts are widened to 30, which makes the narrowest bubble 54 wide.
        const int bw = std::max(textRect.width(), 30) + 24;
        const int bh = textRect.height() + 20;
        // Own messages end 16 pixels from the right edge. Others start at 48: a margin of 16, the
        // avatar of 24 and a gap of 8.
        int x = mine ? r.right() - 16 - bw : r.left() + 16 + 24 + 8;
        const QRect bubble(x, r.top() + 4, bw, bh);
        if (!mine) Avatar::paint(*p, QRect(r.left() + 16, bubble.bottom() - 24, 24, 24), QString::fromStdString(m.senderName));
        // Corners of 12, but 2 at the bottom on the sender's side.
        QPainterPath path;
        const double big = 12, small = 2;
        const double bl = mine ? big : small, br = mine ? small : big;
        const QRectF b(bubble);
        // The outline runs clockwise from the end of the top left corner. Each quadTo uses the
        // corner point itself as control point, which rounds the corner by the distance left
        // before it.
        path.moveTo(b.left() + big, b.top());
        path.lineTo(b.right() - big, b.top());
        path.quadTo(b.right(), b.top(), b.right(), b.top() + big);
        path.lineTo(b.right(), b.bottom() - br);
        path.quadTo(b.right(), b.bottom(), b.right() - br, b.bottom());
        path.lineTo(b.left() + bl, b.bottom());
        path.quadTo(b.left(), b.bottom(), b.left(), b.bottom() - bl);
        path.lineTo(b.left(), b.top() + big);
        path.quadTo(b.left(), b.top(), b.left() + big, b.top());
        p->setPen(Qt::NoPen);
        p->setBrush(QColor::fromRgba(mine ? P::accent : P::otherBubble));
        p->drawPath(path);
        p->setPen(mine ? QColor(Qt::white) : QColor::fromRgba(P::dark));
        p->setFont(AppTheme::textFont(14));
        // Undoes the padding added to the measured text, so the drawing area is as wide as the
        // text was, or wider for short ones.
        p->drawText(bubble.adjusted(12, 10, -12, -10), Qt::TextWordWrap, text);
        p->setFont(AppTheme::textFont(10));
        p->setPen(QColor::fromRgba(P::grey));
        p->drawText(QRect(bubble.left(), bubble.bottom() + 2, bubble.width(), 16),
                    (mine ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, conversationFormatTime(m.sentAt));
        p->restore();
    }
};

// --- the user picker ----------------------------------------------------------------------

namespace {
// Paints a user with the login below the name. It reads both through item roles, so filter() must
// fill DisplayRole and UserRole.
class ConvPickerDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {340, 52}; }
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QRect r = option.rect;
        if (option.state & QStyle::State_MouseOver) p->fillRect(r, QColor::fromRgba(P::divider));
        const QString name = index.data(Qt::DisplayRole).toString();
        Avatar::paint(*p, QRect(r.left() + 12, r.center().y() - 17, 34, 34), name);
        p->setPen(QColor::fromRgba(P::dark));
        p->setFont(AppTheme::textFont(14, QFont::Medium));
        p->drawText(QRect(r.left() + 56, r.top() + 7, r.width() - 64, 20), Qt::AlignLeft | Qt::AlignVCenter, name);
        p->setPen(QColor::fromRgba(P::grey));
        p->setFont(AppTheme::textFont(11));
        p->drawText(QRect(r.left() + 56, r.top() + 27, r.width() - 64, 16), Qt::AlignLeft | Qt::AlignVCenter,
                    index.data(Qt::UserRole).toString());
    }
};
}  // namespace

// The dialog keeps its own copy of the users, so the list offered does not change while it is
// open.
UserPickerDialog::UserPickerDialog(std::vector<users::User> users, QWidget* parent)
    : QDialog(parent), users_(std::move(users)) {
    setObjectName("userPickerDialog");
    setWindowTitle(QStringLiteral("Nouvelle conversation"));
    setFixedWidth(360);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(20, 18, 20, 12);
    col->setSpacing(12);
    col->addWidget(convLabel(QStringLiteral("Nouvelle conversation"), 17, QFont::DemiBold, P::dark, this));
    search_ = new QLineEdit(this);
    search_->setObjectName("userSearch");
    search_->setPlaceholderText(QString::fromUtf8("Rechercher un utilisateur…"));
    col->addWidget(search_);
    list_ = new QListWidget(this);
    list_->setObjectName("userList");
    list_->setFrameShape(QFrame::NoFrame);
    list_->setMaximumHeight(320);
    list_->setMouseTracking(true);
    // A view does not own its delegate; making the list its parent is what frees it.
    list_->setItemDelegate(new ConvPickerDelegate(list_));
    col->addWidget(list_);
    none_ = convLabel(QString::fromUtf8("Aucun utilisateur trouvé"), 13, QFont::Normal, P::grey, this);
    none_->setObjectName("noUserFound");
    none_->setAlignment(Qt::AlignCenter);
    col->addWidget(none_);
    auto* cancel = new QPushButton(QStringLiteral("Annuler"), this);
    cancel->setObjectName("cancelButton");
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    col->addWidget(cancel, 0, Qt::AlignRight);
    connect(search_, &QLineEdit::textChanged, this, [this](const QString& t) { filter(t); });
    // Clicks are passed on as row numbers, which choose() looks up in shown_.
    connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
    // An empty search matches all users; this first call fills the list and decides whether the
    // "none found" label shows. It must come after both widgets exist.
    filter({});
    search_->setFocus();
}

// Rebuilds shown_ and the visible rows together, in the same order, so that row n is shown_[n];
// choose() depends on that. The search ignores case and looks anywhere in the full name or the
// login: "WA" finds "Awa". Spaces typed around the text are not trimmed and count in the match.
void UserPickerDialog::filter(const QString& text) {
    const QString needle = text.toLower();
    shown_.clear();
    list_->clear();
    for (const auto& u : users_) {
        const QString full = QString::fromStdString(u.fullName());
        const QString login = QString::fromStdString(u.username);
        if (!needle.isEmpty() && !full.toLower().contains(needle) && !login.toLower().contains(needle)) continue;
        shown_.push_back(u);
        // Giving the list as parent also appends the item to it, so no addItem is needed.
        auto* item = new QListWidgetItem(full, list_);
        item->setData(Qt::UserRole, login);
    }
    list_->setVisible(!shown_.empty());
    none_->setVisible(shown_.empty());
}

// chosen_ must be set before accept(), because accept() emits finished and the screen reads the
// choice in that handler. A row out of range leaves the dialog open.
void UserPickerDialog::choose(int row) {
    if (row < 0 || row >= int(shown_.size())) return;
    chosen_ = shown_[std::size_t(row)];
    accept();
}

// --- the screen ---------------------------------------------------------------------------

ConversationScreen::ConversationScreen(ConversationScreenServices services, QWidget* parent)
    : QWidget(parent), services_(services), actions_(std::make_shared<LanActionsParDocument>()),
      conversationsLoad_(std::make_unique<ventes::LatestLoad>(this)),
      messagesLoad_(std::make_unique<ventes::LatestLoad>(this)),
      refreshLoad_(std::make_unique<ventes::LatestLoad>(this)) {
    setObjectName("conversationScreen");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    // Conversation panel.
    auto* left = new QWidget(this);
    left->setFixedWidth(280);
    auto* lc = new QVBoxLayout(left);
    lc->setContentsMargins(0, 0, 0, 0);
    lc->setSpacing(0);
    auto* header = new QWidget(left);
    auto* hr = new QHBoxLayout(header);
    hr->setContentsMargins(16, 14, 8, 14);
    auto* chatIcon = new QLabel(header);
    chatIcon->setPixmap(AppTheme::icon("chat", QColor::fromRgba(P::accent), 22).pixmap(22, 22));
    hr->addWidget(chatIcon);
    title_ = convLabel({}, 16, QFont::DemiBold, P::dark, header);
    title_->setObjectName("conversationsTitle");
    hr->addWidget(title_, 1);
    auto* newButton = new QToolButton(header);
    newButton->setObjectName("newConversationButton");
    newButton->setToolTip(QStringLiteral("Nouvelle conversation"));
    newButton->setAutoRaise(true);
    newButton->setIcon(AppTheme::icon("edit", QColor::fromRgba(P::accent), 20));
    connect(newButton, &QToolButton::clicked, this, [this] { openNewConversation(); });
    hr->addWidget(newButton);
    lc->addWidget(header);
    // Page order matters: 0 is the spinner, 1 the empty page, 2 the list, and showConversations
    // switches by these numbers.
    listStack_ = new QStackedWidget(left);
    listStack_->addWidget(convSpinner(listStack_));
    auto* empty = new QWidget(listStack_);
    empty->setObjectName("conversationsEmpty");
    auto* ec = new QVBoxLayout(empty);
    ec->addStretch(1);
    auto* emptyIcon = new QLabel(empty);
    emptyIcon->setPixmap(AppTheme::icon("chat_bubble_outline", QColor::fromRgba(P::emptyIcon), 40).pixmap(40, 40));
    ec->addWidget(emptyIcon, 0, Qt::AlignHCenter);
    emptyText_ = convLabel({}, 13, QFont::Normal, P::grey, empty);
    emptyText_->setObjectName("emptyConversationsText");
    ec->addWidget(emptyText_, 0, Qt::AlignHCenter);
    auto* start = new QPushButton(AppTheme::icon("add", QColor::fromRgba(P::accent), 18), QString::fromUtf8("Démarrer"), empty);
    start->setObjectName("startButton");
    start->setFlat(true);
    connect(start, &QPushButton::clicked, this, [this] { openNewConversation(); });
    ec->addWidget(start, 0, Qt::AlignHCenter);
    ec->addStretch(1);
    listStack_->addWidget(empty);
    conversationList_ = new QListView(listStack_);
    conversationList_->setObjectName("conversationList");
    conversationList_->setFrameShape(QFrame::NoFrame);
    conversationList_->setSelectionMode(QAbstractItemView::NoSelection);
    conversationModel_ = new ConversationListModel(conversationList_);
    conversationList_->setModel(conversationModel_);
    conversationList_->setItemDelegate(new ConversationEntryDelegate(conversationList_));
    connect(conversationList_, &QListView::clicked, this, [this](const QModelIndex& index) {
        // A copy is passed, not the model's reference: selectConversation refreshes the model,
        // which clears the list that reference points into, and still reads the id afterwards.
        if (index.isValid()) selectConversation(InternalConversation(conversationModel_->at(index.row())));
    });
    listStack_->addWidget(conversationList_);
    lc->addWidget(listStack_, 1);
    row->addWidget(left);
    auto* divider = new QFrame(this);
    divider->setFixedWidth(1);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(convHex(P::panelBorder)));
    row->addWidget(divider);

    // Chat panel.
    chatStack_ = new QStackedWidget(this);
    auto* none = new QWidget(chatStack_);
    none->setObjectName("noConversationSelected");
    auto* nc = new QVBoxLayout(none);
    nc->addStretch(1);
    auto* bigIcon = new QLabel(none);
    bigIcon->setPixmap(AppTheme::icon("forum", QColor::fromRgba(P::emptyIcon), 72).pixmap(72, 72));
    nc->addWidget(bigIcon, 0, Qt::AlignHCenter);
    nc->addWidget(convLabel(QString::fromUtf8("Sélectionnez une conversation"), 15, QFont::Medium, P::grey, none), 0,
                  Qt::AlignHCenter);
    auto* newFromEmpty =
        new QPushButton(AppTheme::icon("add", QColor::fromRgba(P::accent), 18), QStringLiteral("Nouvelle conversation"), none);
    newFromEmpty->setObjectName("newConversationEmptyButton");
    newFromEmpty->setFlat(true);
    connect(newFromEmpty, &QPushButton::clicked, this, [this] { openNewConversation(); });
    nc->addWidget(newFromEmpty, 0, Qt::AlignHCenter);
    nc->addStretch(1);
    chatStack_->addWidget(none);

    auto* chatPage = new QWidget(chatStack_);
    auto* cc = new QVBoxLayout(chatPage);
    cc->setContentsMargins(0, 0, 0, 0);
    cc->setSpacing(0);
    auto* chatHeader = new QWidget(chatPage);
    auto* ch = new QHBoxLayout(chatHeader);
    ch->setContentsMargins(16, 10, 10, 10);
    headerAvatar_ = new Avatar({}, 32, chatHeader);
    ch->addWidget(headerAvatar_);
    headerName_ = convLabel({}, 15, QFont::DemiBold, P::dark, chatHeader);
    headerName_->setObjectName("chatHeaderName");
    ch->addWidget(headerName_, 1);
    auto* refresh = new QToolButton(chatHeader);
    refresh->setObjectName("refreshButton");
    refresh->setToolTip(QStringLiteral("Actualiser"));
    refresh->setAutoRaise(true);
    refresh->setIcon(AppTheme::icon("refresh", QColor::fromRgba(P::grey), 20));
    connect(refresh, &QToolButton::clicked, this, [this] {
        // A refresh asked for by the user is not silent: the spinner shows and the loaded messages
        // replace the shown ones instead of being merged.
        if (selected_) loadMessages(selected_->id, false);
    });
    ch->addWidget(refresh);
    cc->addWidget(chatHeader);
    auto line = [&] {
        auto* l = new QFrame(chatPage);
        l->setFixedHeight(1);
        l->setStyleSheet(QStringLiteral("background: %1;").arg(convHex(P::panelBorder)));
        return l;
    };
    cc->addWidget(line());
    // Same page order as the conversation stack: spinner, empty text, list. showMessages relies on
    // it.
    messageStack_ = new QStackedWidget(chatPage);
    messageStack_->addWidget(convSpinner(messageStack_));
    auto* noMessage = convLabel(QStringLiteral("Aucun message. Dites bonjour !"), 13, QFont::Normal, P::grey, messageStack_);
    noMessage->setObjectName("noMessageText");
    noMessage->setAlignment(Qt::AlignCenter);
    messageStack_->addWidget(noMessage);
    messageList_ = new QListView(messageStack_);
    messageList_->setObjectName("messageList");
    messageList_->setFrameShape(QFrame::NoFrame);
    messageList_->setSelectionMode(QAbstractItemView::NoSelection);
    // Bubbles can be taller than the view, so scrolling goes by pixels; by item, the middle of a
    // long message could not be brought into view smoothly.
    messageList_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Wrapping depends on the width, so the rows are laid out again when the view is resized.
    messageList_->setResizeMode(QListView::Adjust);
    messageList_->setUniformItemSizes(false);
    messageModel_ = new MessageListModel(messageList_);
    messageList_->setModel(messageModel_);
    messageList_->setItemDelegate(new MessageBubbleDelegate(messageList_));
    messageStack_->addWidget(messageList_);
    cc->addWidget(messageStack_, 1);
    cc->addWidget(line());
    auto* bar = new QWidget(chatPage);
    auto* br = new QHBoxLayout(bar);
    br->setContentsMargins(16, 10, 16, 10);
    br->setSpacing(10);
    input_ = new QPlainTextEdit(bar);
    input_->setObjectName("messageInput");
    input_->setPlaceholderText(QString::fromUtf8("Écrivez un message…"));
    input_->setFont(AppTheme::textFont(14));
    input_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    input_->setStyleSheet(QStringLiteral("QPlainTextEdit { border: 1px solid %1; border-radius: 18px; padding: 4px 10px; }")
                              .arg(convHex(P::panelBorder)));
    // The filter sees key presses before the editor does; that lets eventFilter send on Enter
    // before a line break is inserted.
    input_->installEventFilter(this);
    connect(input_->document(), &QTextDocument::contentsChanged, this, [this] { growInput(); });
    br->addWidget(input_, 1);
    send_ = new QToolButton(bar);
    send_->setObjectName("sendButton");
    send_->setFixedSize(40, 40);
    send_->setIcon(AppTheme::icon("send", Qt::white, 18));
    send_->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 20px; }").arg(convHex(P::accent)));
    connect(send_, &QToolButton::clicked, this, [this] { sendMessage(); });
    br->addWidget(send_, 0, Qt::AlignBottom);
    cc->addWidget(bar);
    chatStack_->addWidget(chatPage);
    row->addWidget(chatStack_, 1);
    growInput();

    terminologyWatch_ = terminology().changeCounter().addListener([this](const int&) { onTerminologyChanged(); });
    // The listener covers later changes; this call gives the title and the empty text their first
    // value, as both labels were created blank.
    onTerminologyChanged();
    stream_ = chat().conversationsStream().listen([self = QPointer<ConversationScreen>(this)](const auto& list) {
        if (self) self->onConversationsUpdated(list);
    });
    // Sets the loading flag before it starts its work, so the showConversations call below opens
    // on the spinner.
    loadConversations();
    // Repeats until timer_ is reset. The QPointer turns a late call into nothing if the screen is
    // gone.
    timer_ = Clock::instance().startTimer(kRefreshInterval, true, [self = QPointer<ConversationScreen>(this)] {
        if (self) self->refreshTick();
    });
    showConversations();
    showMessages();
}

// Ends the timer, the stream and the terminology listener before the members and child widgets go
// away. The last matters most: its callback holds a bare this, without the QPointer check of the
// other two.
ConversationScreen::~ConversationScreen() {
    timer_.reset();
    stream_.reset();
    terminologyWatch_.reset();
}

// This and the next two return the service given to the constructor, or the shared instance when
// that pointer is null. Jobs keep the address of the chat service while they run, so one that was
// passed in must outlive them.
ChatService& ConversationScreen::chat() const { return services_.chat ? *services_.chat : ChatService::instance(); }
users::UserService& ConversationScreen::userService() const {
    return services_.users ? *services_.users : users::UserService::instance();
}
AppTerminologyService& ConversationScreen::terminology() const {
    return services_.terminology ? *services_.terminology : AppTerminologyService::instance();
}
// Asked anew at each use and not stored, so a change of user takes effect the next time the lists
// are shown. Empty when nobody is signed in.
std::optional<users::User> ConversationScreen::me() const { return userService().currentUser(); }

void ConversationScreen::onTerminologyChanged() {
    title_->setText(QString::fromStdString(terminology().plural("chat_interne", "Chat interne")));
    emptyText_->setText("Aucune " + QString::fromStdString(terminology().singularLower("chat_interne", "conversation")));
}

// Brings the left panel and the chat header in line with the held state. The model gets fresh
// copies, which also moves the highlight when just the selection changed.
void ConversationScreen::showConversations() {
    const auto self = me();
    conversationModel_->set(conversations_, self ? self->id : std::string(), selected_ ? selected_->id : std::string());
    // Loading is tested first, so an empty list reads as "none" only once the load has ended.
    listStack_->setCurrentIndex(conversationsLoading_ ? 0 : conversations_.empty() ? 1 : 2);
    chatStack_->setCurrentIndex(selected_ ? 1 : 0);
    if (selected_) {
        const QString name = self ? QString::fromStdString(selected_->otherParticipantName(self->id)) : QString();
        headerAvatar_->setName(name);
        headerName_->setText(name);
    }
}

// Hands the held messages to the model and picks the page: while messagesLoading_ is set the
// spinner hides even messages already there.
void ConversationScreen::showMessages() {
    const auto self = me();
    messageModel_->set(messages_, self ? self->id : std::string());
    messageStack_->setCurrentIndex(messagesLoading_ ? 0 : messages_.empty() ? 1 : 2);
}

// The service pointer is taken before the job starts, so the work itself never touches the screen.
// The returned function does, after checking that it still exists.
void ConversationScreen::loadConversations() {
    conversationsLoading_ = true;
    ChatService* c = &chat();
    QPointer<ConversationScreen> self(this);
    conversationsLoad_->start([c, self]() -> std::function<void()> {
        c->loadConversations();
        auto list = c->conversations();
        return [self, list = std::move(list)] {
            if (!self) return;
            self->conversations_ = std::vector<InternalConversation>(list);
            self->conversationsLoading_ = false;
            self->showConversations();
        };
    });
}

void ConversationScreen::onConversationsUpdated(const std::vector<InternalConversation>& list) {
    // A failed read upstream must not empty what is shown.
    if (list.empty() && !conversations_.empty()) return;
    conversations_ = std::vector<InternalConversation>(list);
    // selected_ is a copy of its own, so it is refreshed by id to follow a changed name. If the
    // list no longer holds that id, the selection stays as it was.
    if (selected_) {
        for (const auto& c : list)
            if (c.id == selected_->id) selected_.emplace(c);
    }
    showConversations();
}

// Switches the chat to c, then loads its messages and marks it as read. c must not refer into
// selected_ or the model, as both are overwritten here before the last use of c.
void ConversationScreen::selectConversation(const InternalConversation& c) {
    // The id kept from a failed send belongs to one conversation. It survives a new click on the
    // same one and is dropped for another.
    if (envoiEnAttente_ && envoiEnAttente_->first != c.id) envoiEnAttente_.reset();
    selected_.emplace(c);
    // Emptied at once so that the previous messages do not stand under the new name while the load
    // runs.
    messages_.clear();
    messagesLoading_ = true;
    showConversations();
    showMessages();
    ChatService* service = &chat();
    const auto self = me();
    const std::optional<std::string> myId = self ? std::optional(self->id) : std::nullopt;
    const std::string id = c.id;
    QPointer<ConversationScreen> screen(this);
    messagesLoad_->start([service, id, myId, screen]() -> std::function<void()> {
        auto messages = service->loadMessages(id);
        return [service, id, myId, screen, messages = std::move(messages)] {
            // Another conversation may have been selected in the meantime. Its messages must not
            // be replaced by these, and this one, not on screen, must not be marked as read.
            if (!screen || !screen->selected_ || screen->selected_->id != id) return;
            screen->messages_ = messages;
            screen->messagesLoading_ = false;
            screen->showMessages();
            screen->scrollToBottom();
            if (myId) {
                // Read once the messages show; a failure is not reported.
                ventes::LatestLoad(screen.data()).start([service, id, myId]() -> std::function<void()> {
                    service->markConversationAsRead(id, *myId);
                    return {};
                });
            }
            screen->input_->setFocus();
        };
    });
}

// Reloads a conversation in one of two ways. Not silent, it shows the spinner and replaces the
// messages; silent, it leaves the display alone while loading and merges the result into what is
// shown.
void ConversationScreen::loadMessages(const std::string& conversationId, bool silent) {
    if (!silent) {
        messagesLoading_ = true;
        showMessages();
    }
    ChatService* service = &chat();
    QPointer<ConversationScreen> screen(this);
    // The periodic refresh has a slot of its own: it must never overtake the
    // load of a conversation just selected, whose end marks it read.
    (silent ? refreshLoad_ : messagesLoad_)->start([service, conversationId, silent, screen]() -> std::function<void()> {
        // Optional so that the scope exists just for the silent case, and declared outside the if
        // so that it lasts through the service call below.
        std::optional<LanBackgroundScope> own;
        if (silent) own.emplace();  // the periodic refresh, not the user's doing
        auto loaded = service->loadMessages(conversationId);
        return [screen, conversationId, silent, loaded = std::move(loaded)]() mutable {
            if (!screen) return;
            if (screen->selected_ && screen->selected_->id == conversationId) {
                // Messages shown but absent from the answer are kept, save those with a "tmp_" id.
                // With m1 and m3 loaded and m1, m2 and tmp_5 shown, the result is m1, m2 and m3,
                // in order of time.
                if (silent) {
                    std::set<std::string> ids;
                    for (const auto& m : loaded) ids.insert(m.id);
                    for (const auto& m : screen->messages_)
                        if (!ids.count(m.id) && !m.id.starts_with("tmp_")) loaded.push_back(m);
                    // Kept messages were appended at the end, so sorting puts them back in place.
                    // Being stable, it leaves messages with equal times in the order they had,
                    // loaded ones first.
                    std::stable_sort(loaded.begin(), loaded.end(),
                                     [](const InternalMessage& a, const InternalMessage& b) { return a.sentAt < b.sentAt; });
                }
                screen->messages_ = std::move(loaded);
            }
            screen->messagesLoading_ = false;
            screen->showMessages();
            screen->scrollToBottom();
        };
    });
}

void ConversationScreen::refreshTick() {
    // A tick while the last refresh still runs is skipped.
    if (refreshRunning_) return;
    // Cleared by both functions below, on success and on failure; if either left it set, later
    // ticks would return at once and the refresh would stop for good.
    refreshRunning_ = true;
    ChatService* service = &chat();
    const std::optional<std::string> open = selected_ ? std::optional(selected_->id) : std::nullopt;
    QPointer<ConversationScreen> screen(this);
    ventes::LatestLoad(this).start(
        [service, screen]() -> std::function<void()> {
            // The screen's own refresh, no use of the user's session.
            const LanBackgroundScope own;
            // The result is not taken from here: this job changes nothing on screen, and refreshed
            // lists come in through onConversationsUpdated.
            service->loadConversations();
            return [screen] {
                if (screen) screen->refreshRunning_ = false;
            };
        },
        [screen](const QString&) {
            if (screen) screen->refreshRunning_ = false;
        });
    // The open conversation's messages are refreshed by a separate job, which refreshRunning_ does
    // not cover.
    if (open) loadMessages(*open, /*silent=*/true);
}

// Shows the message at once under a temporary id, then sends it. On success the temporary entry
// gives way to the stored message; on failure it is removed and the text goes back to the input.
// Blank text, no selection or no user makes it do nothing, and the input keeps its content.
void ConversationScreen::sendMessage() {
    const QString typed = input_->toPlainText().trimmed();
    const auto self = me();
    if (typed.isEmpty() || !selected_ || !self) return;
    input_->clear();
    const std::string text = typed.toStdString();
    // Empty when the conversation has no participant other than the user.
    const std::string recipient = selected_->otherParticipantId(self->id);
    const DateTime now = DateTime::now();
    // Marks the entry on screen until the answer arrives. It differs from messageId, which goes to
    // the service, so that a refresh bringing the stored message can be told from the placeholder.
    const std::string tmpId = "tmp_" + std::to_string(now.millisecondsSinceEpoch());
    const std::string conversationId = selected_->id;
    // A press after a failed send in this conversation is that send again.
    if (envoiEnAttente_ && envoiEnAttente_->first != conversationId) envoiEnAttente_.reset();
    // After a failure the kept id is used again, so both presses name the same message. Otherwise
    // a new id is made from the time.
    const std::string messageId = envoiEnAttente_ ? envoiEnAttente_->second : timedId("msg", now);
    messages_.push_back(InternalMessage{.id = tmpId,
                                        .conversationId = conversationId,
                                        .senderId = self->id,
                                        .senderName = self->fullName(),
                                        .text = text,
                                        .sentAt = now});
    // A load may still be running; with the flag set, the spinner would cover the message just
    // added.
    messagesLoading_ = false;
    showMessages();
    scrollToBottom();
    ChatService* service = &chat();
    const std::string myId = self->id;
    const std::string myName = self->fullName();
    QPointer<ConversationScreen> screen(this);
    ventes::LatestLoad(this).start(
        [=, actions = actions_]() -> std::function<void()> {
            InternalMessage sent;
            // Stored by an earlier press whose answer was lost, with the text
            // first typed: that message is the one shown, and the text typed
            // since goes back to the input with the reason.
            std::optional<QString> nonAppliquee;
            try {
                // The key joins conversation and message id, as in "c1/m7". A retry that reuses
                // the message id therefore comes with the same key, which is how it is recognised
                // as the same send.
                actions->executer(conversationId + "/" + messageId, {}, [&] {
                    sent = service->sendMessage(conversationId, recipient, myId, myName, text, messageId);
                });
            } catch (const LanOperationAppliedOtherwise& e) {
                const Json* premier = json::find(e.firstResult(), "message");
                // Without a stored message to show, the exception goes on unchanged and the send
                // counts as failed.
                if (!premier || !premier->is_object()) throw;
                sent = InternalMessage::fromJson(*premier);
                nonAppliquee = QString::fromUtf8(e.what());
            }
            return [screen, tmpId, sent, nonAppliquee, typed] {
                if (!screen) return;
                if (nonAppliquee) {
                    // The id has done its work with the earlier text, so it is dropped; the next
                    // press sends the returned text under a new one.
                    screen->envoiEnAttente_.reset();
                    if (screen->input_->toPlainText().trimmed().isEmpty()) screen->input_->setPlainText(typed);
                    showError(screen, *nonAppliquee);
                }
                // Compared by id because another send may have failed meanwhile and left its own
                // id here, which must stay.
                if (screen->envoiEnAttente_ && screen->envoiEnAttente_->second == sent.id)
                    screen->envoiEnAttente_.reset();
                auto& shown = screen->messages_;
                // A refresh may have brought it already: shown once.
                const bool already = std::any_of(shown.begin(), shown.end(),
                                                 [&](const InternalMessage& m) { return m.id == sent.id; });
                // If a refresh added the stored message, the placeholder is removed; if not, it is
                // overwritten where it stands, so the bubble does not move. When another
                // conversation has been opened since, no entry has tmpId and the list stays as it
                // is.
                if (already) {
                    std::erase_if(shown, [&](const InternalMessage& m) { return m.id == tmpId; });
                } else {
                    for (auto& m : shown)
                        if (m.id == tmpId) m = InternalMessage(sent);
                }
                screen->showMessages();
            };
        },
        [screen, tmpId, conversationId, messageId, typed](const QString&) {
            if (!screen) return;
            // The message was not confirmed, so its placeholder goes, and the next press adds a
            // new one.
            std::erase_if(screen->messages_, [&](const InternalMessage& m) { return m.id == tmpId; });
            // Kept for another try: the same send, with the text back in the
            // input unless something else was typed meanwhile.
            if (screen->selected_ && screen->selected_->id == conversationId) {
                // Kept just while the same conversation is open, since the id is tied to it and
                // the input would offer the text to someone else.
                screen->envoiEnAttente_.emplace(conversationId, messageId);
                if (screen->input_->toPlainText().trimmed().isEmpty()) screen->input_->setPlainText(typed);
            }
            screen->showMessages();
            showMessage(screen, QStringLiteral("Erreur lors de l'envoi"), MessageKind::failure);
        });
}

void ConversationScreen::scrollToBottom() {
    QPointer<QListView> list(messageList_);
    // A delay of 0 runs this on return to the event loop. The model has just been reset, and the
    // bar's maximum is of use only once the view has laid out its rows.
    QTimer::singleShot(0, this, [list] {
        // The list is hidden while the spinner or the empty text shows; there is then nothing to
        // scroll.
        if (!list || !list->isVisible()) return;
        QScrollBar* bar = list->verticalScrollBar();
        auto* animation = new QPropertyAnimation(bar, "value", bar);
        animation->setDuration(200);
        animation->setEasingCurve(QEasingCurve::OutCubic);
        animation->setStartValue(bar->value());
        animation->setEndValue(bar->maximum());
        // Each call creates its own animation, which deletes itself when it ends; the scroll bar
        // as parent frees it if the view goes first.
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}

// Active users other than the current one, in the order the user service gives them.
std::vector<users::User> ConversationScreen::pickableUsers() const {
    const auto self = me();
    std::vector<users::User> out;
    for (const auto& u : userService().users())
        if (u.isActive && (!self || u.id != self->id)) out.push_back(u);
    return out;
}

// Opens the picker and, once a user is chosen, fetches or creates the conversation and selects it.
// A picker already open, or no current user, makes the call do nothing.
void ConversationScreen::openNewConversation() {
    const auto self = me();
    if (!self || picker_) return;
    picker_ = new UserPickerDialog(pickableUsers(), this);
    picker_->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<ConversationScreen> screen(this);
    // finished comes after a choice and after a cancel alike; an empty chosen() tells them apart.
    // self is captured by value, so the conversation is opened for the user who opened the picker.
    connect(picker_, &QDialog::finished, this, [this, screen, self](int) {
        // Read before picker_ is cleared on the next line, which in turn lets the picker be opened
        // again.
        const std::optional<users::User> chosen = picker_ ? picker_->chosen() : std::nullopt;
        picker_ = nullptr;
        if (!chosen || !screen) return;
        ChatService* service = &chat();
        const users::User other = *chosen;
        // Opening the conversation with this user again, after a failure, is the same action.
        if (!ouvertureEnAttente_ || ouvertureEnAttente_->first != other.id)
            ouvertureEnAttente_.emplace(other.id, timedId("conv", DateTime::now()));
        // If opening a conversation with u2 fails, picking u2 again reuses this id; picking u3
        // replaces it with a new one.
        const std::string conversationId = ouvertureEnAttente_->second;
        ventes::LatestLoad(this).start([service, self, other, screen, conversationId,
                                        actions = actions_]() -> std::function<void()> {
            std::optional<InternalConversation> opened;
            actions->executer("conversation/" + other.id, {}, [&] {
                opened.emplace(service->getOrCreateConversation(self->fullName(), other.fullName(), self->id,
                                                                other.id, conversationId));
            });
            // Relies on executer having either run the function above or thrown, as opened is read
            // here without a test.
            return [screen, c = *opened, otherId = other.id] {
                if (!screen) return;
                // Cleared on success, and just for this user: another may have been picked while
                // the job ran.
                if (screen->ouvertureEnAttente_ && screen->ouvertureEnAttente_->first == otherId)
                    screen->ouvertureEnAttente_.reset();
                screen->selectConversation(c);
            };
        });
    });
    // open() returns at once, so the outcome is handled in the finished handler and not after this
    // line.
    picker_->open();
}

// Sets the input's height from its line count, wrapped lines included. Each paragraph counts for
// at least one, even if it has no layout yet. A paragraph wrapped over three lines and a short one
// make 4; with a line spacing of 20 the height is 4 * 20 + 18 = 98.
void ConversationScreen::growInput() {
    // One line to begin with, then as many as the text holds.
    const QFontMetrics fm(input_->font());
    int lines = 0;
    for (QTextBlock b = input_->document()->begin(); b.isValid(); b = b.next())
        lines += std::max(1, b.layout() ? b.layout()->lineCount() : 1);
    input_->setFixedHeight(std::max(1, lines) * fm.lineSpacing() + 18);
}

// Returning true consumes the key, so the editor adds no line break; this holds even when
// sendMessage does nothing because the input is blank. Other events go on to the base class and
// then to the editor.
bool ConversationScreen::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        // The main Enter key sends; Shift+Enter breaks the line; the keypad's is left alone.
        if (key->key() == Qt::Key_Return && !(key->modifiers() & Qt::ShiftModifier) &&
            !(key->modifiers() & Qt::KeypadModifier)) {
            sendMessage();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace tavrin::conversation
