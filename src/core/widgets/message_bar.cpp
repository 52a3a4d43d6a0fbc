/*
 * Shows one transient message per window, painted as a rounded bar over the content. The free
 * functions find or create the bar through of(), then showMessage() stores the action, fills the
 * label, places the bar and starts a single-shot timer that ends in dismiss(). An event filter on
 * the window places the bar again when the window is resized while a message shows. Dismissing
 * hides the bar without destroying it, so the next message reuses it.
 */
#include "core/widgets/message_bar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "core/theme/app_theme.h"

namespace tavrin {

namespace {

constexpr int kMessageBarEdge = 16;     // from the window's sides and bottom
constexpr int kMessageBarMaxWidth = 640;
// A widget carrying this property set to true is an action the user needs while
// a message shows (a page's bottom action row): the bar is placed clear of it.
constexpr char kKeepClearProperty[] = "keepClearOfMessages";

}  // namespace

MessageBar::MessageBar(QWidget* window)
    : QWidget(window), label_(new QLabel(this)), action_(new QPushButton(this)), timer_(new QTimer(this)) {
    // of() finds the bar by this name; a different one here would give the window a new bar at
    // every call.
    setObjectName("messageBar");
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    label_->setObjectName("messageBarText");
    label_->setWordWrap(true);
    label_->setStyleSheet("color: white; background: transparent; font-size: 14px;");
    layout->addWidget(label_, 1);
    action_->setObjectName("messageBarAction");
    action_->setCursor(Qt::PointingHandCursor);
    action_->setStyleSheet("QPushButton { color: white; background: transparent; border: none; font-size: 14px; "
                           "font-weight: bold; padding: 0 4px; }");
    action_->hide();
    connect(action_, &QPushButton::clicked, this, [this] {
        // Taken first: the action may show a message of its own.
        const auto run = std::move(run_);
        // A moved-from std::function has an unspecified content, so it is emptied explicitly.
        run_ = {};
        // Dismissing after the action instead would hide the message the action has just shown and
        // stop its timer.
        dismiss();
        if (run) run();
    });
    layout->addWidget(action_, 0, Qt::AlignVCenter);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &MessageBar::dismiss);
    window->installEventFilter(this);
    // Without an explicit hide, a bar made before its window is shown would appear along with it.
    hide();
}

MessageBar* MessageBar::of(QWidget* context) {
    QWidget* window = context->window();
    // Direct children only: a dialog parented to this window is its descendant too, and a deeper
    // search could return the dialog's bar.
    if (auto* bar = window->findChild<MessageBar*>("messageBar", Qt::FindDirectChildrenOnly)) return bar;
    return new MessageBar(window);
}

QColor MessageBar::colorFor(MessageKind kind) {
    switch (kind) {
        case MessageKind::success: return QColor::fromRgba(AppTheme::success);
        case MessageKind::failure: return QColor::fromRgba(AppTheme::failure);
        case MessageKind::warning: return QColor::fromRgba(AppTheme::warning);
        case MessageKind::info: break;
    }
    return QColor::fromRgba(AppTheme::messageBarBackground);
}

void MessageBar::showMessage(const QString& text, MessageKind kind, std::chrono::milliseconds duration) {
    showMessage(text, kind, duration, MessageAction{});
}

void MessageBar::showMessage(const QString& text, MessageKind kind, std::chrono::milliseconds duration,
                             MessageAction action) {
    // Replaced even when the new message has no action, so an earlier callback cannot outlive its
    // message's replacement.
    run_ = std::move(action.run);
    action_->setText(action.label);
    action_->setVisible(!action.label.isEmpty());
    kind_ = kind;
    label_->setText(text);
    // Placed after the text and button are set, since both affect the height, and before showing,
    // since resizes are ignored while the bar is hidden.
    place();
    show();
    raise();  // above pages added after the bar
    update();
    // Starting a running timer restarts it, so a new message gets its full duration.
    timer_->start(duration);
}

// The text, kind and action stay stored until the next message, along with whatever the action
// captures.
void MessageBar::dismiss() {
    timer_->stop();
    hide();
}

QString MessageBar::text() const { return label_->text(); }

// isHidden() reads the button's own hidden flag, so the button is still returned after the bar
// itself has been dismissed.
QPushButton* MessageBar::actionButton() const { return action_->isHidden() ? nullptr : action_; }

void MessageBar::place() {
    const QWidget* window = parentWidget();
    const int width = std::min(kMessageBarMaxWidth, window->width() - 2 * kMessageBarEdge);
    // The label wraps, so the height depends on the width; a layout without height-for-width
    // answers -1 and the size hint is used.
    const int height = layout()->heightForWidth(width) > 0 ? layout()->heightForWidth(width) : sizeHint().height();
    QRect r((window->width() - width) / 2, window->height() - kMessageBarEdge - height, width, height);
    QRect avoid;
    for (const QWidget* w : window->findChildren<QWidget*>()) {
        if (!w->property(kKeepClearProperty).toBool() || !w->isVisible()) continue;
        const QRect wr(w->mapTo(window, QPoint(0, 0)), w->size());
        // Marked widgets count when they touch the centred position; several are merged into one
        // rectangle to avoid.
        if (wr.intersects(r)) avoid |= wr;
    }
    // QRect's right and bottom are inclusive, hence the extra 1. In a 1280 wide window, actions
    // starting at x = 912 leave 912 - 16 - 640 = 256, at least 16, so the bar spans 256 to 895 and
    // 16 pixels stay free.
    if (!avoid.isNull()) {
        // Beside the actions when the window's width allows it, else above them.
        if (avoid.left() - kMessageBarEdge - width >= kMessageBarEdge)
            r.moveRight(avoid.left() - kMessageBarEdge - 1);
        else if (avoid.right() + kMessageBarEdge + width <= window->width() - kMessageBarEdge)
            r.moveLeft(avoid.right() + kMessageBarEdge + 1);
        else
            r.moveBottom(avoid.top() - kMessageBarEdge - 1);
    }
    setGeometry(r);
}

bool MessageBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    // The base class returns false, so the window still handles its own resize.
    return QWidget::eventFilter(watched, event);
}

void MessageBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colorFor(kind_));
    p.drawRoundedRect(QRectF(rect()), AppTheme::messageBarRadius, AppTheme::messageBarRadius);
}

void showMessage(QWidget* context, const QString& text, MessageKind kind, std::chrono::milliseconds duration) {
    MessageBar::of(context)->showMessage(text, kind, duration);
}

void showMessage(QWidget* context, const QString& text, MessageKind kind, std::chrono::milliseconds duration,
                 MessageAction action) {
    MessageBar::of(context)->showMessage(text, kind, duration, std::move(action));
}

void showError(QWidget* context, const QString& message) {
    showMessage(context, QStringLiteral("Erreur: ") + message, MessageKind::failure);
}

void showError(QWidget* context, const std::exception& error) {
    showError(context, QString::fromUtf8(error.what()));
}

}  // namespace tavrin
