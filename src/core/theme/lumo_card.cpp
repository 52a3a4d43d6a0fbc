/*
 * Frames a child widget in a rounded card, in two forms. The interactive one keeps hover and press
 * in two flags; each change goes through updateLook to the animator, and a completed click or a
 * key runs the tap action. The one in the settings namespace paints an unchanging shadow and
 * border and handles no input. In both, the constructor's layout margins and boxRect start from
 * the same outer room, which keeps the content inside the frame.
 */
#include "core/theme/lumo_card.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>

#include "core/theme/lumo.h"

namespace tavrin {

namespace {

constexpr qreal kLumoCardRadius = 12;

// Takes the larger value on each side, so a margin overlaps the shadow's room instead of adding to
// it: margin 10 against room 8 leaves 10, not 18.
QMargins lumoCardMax(const QMargins& a, const QMargins& b) {
    return QMargins(std::max(a.left(), b.left()), std::max(a.top(), b.top()), std::max(a.right(), b.right()),
                    std::max(a.bottom(), b.bottom()));
}

// Border and shadow follow the hover alone; a press changes only the background.
LumoLook lumoCardLook(bool hovered, bool pressed) {
    return {.background = QColor::fromRgba(pressed ? 0xFFEBEBEB : hovered ? 0xFFF5F5F5 : 0xFFFFFFFF),
            .border = QColor::fromRgba(hovered ? 0xFFE5E5E5 : 0xFFF0F0F0),
            .borderWidth = 1,
            .shadow = hovered ? &Lumo::shadowMedium() : &Lumo::shadowSmall()};
}

// The settings card's one shadow, as a style of two whose second is empty.
LumoShadowStyle settingsCardShadow(std::optional<qreal> elevation) {
    LumoShadow s{.color = QColor(0, 0, 0), .offset = QPointF(0, 2), .blur = 8};
    s.color.setAlphaF(0.03);
    if (elevation) {
        const qreal e = std::clamp<qreal>(*elevation, 0, 100);  // a strength, in percent
        // An elevation of 40 gives black at 40 %, blur 40 and 20 down; 0 gives alpha 0, which
        // paintShadow skips.
        s.color.setAlphaF(e * 0.01);
        s.blur = e;
        s.offset = QPointF(0, e / 2);
    }
    return {s, LumoShadow{.color = QColor(0, 0, 0, 0)}};
}

}  // namespace

LumoCard::LumoCard(QWidget* child, Options options, QWidget* parent)
    : QWidget(parent), child_(child), options_(std::move(options)) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    look_ = new LumoLookAnimator(lumoCardLook(false, false), [this] { update(); }, this);
    // A card that acts takes the keyboard too: Tab reaches it, Enter or Space taps it.
    if (options_.onTap) setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(this);
    const QMargins padding = options_.padding.value_or(QMargins(16, 16, 16, 16));
    // The border is 1 px inside the box.
    layout->setContentsMargins(outer() + padding + QMargins(1, 1, 1, 1));
    // Adding the child to the layout makes the card its parent, which then deletes it.
    if (child_) layout->addWidget(child_);
}

QMargins LumoCard::outer() const {
    return lumoCardMax(options_.margin, lumoCardMax(Lumo::shadowRoom(Lumo::shadowSmall()),
                                                    Lumo::shadowRoom(Lumo::shadowMedium())));
}

QRect LumoCard::boxRect() const { return rect().marginsRemoved(outer()); }

void LumoCard::updateLook() { look_->setTarget(lumoCardLook(hovered_, pressed_)); }

void LumoCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    look_->paint(p, boxRect(), kLumoCardRadius);
    if (hasFocus()) Lumo::paintFocusRing(p, boxRect(), kLumoCardRadius);
}

void LumoCard::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    updateLook();
    QWidget::enterEvent(event);
}

void LumoCard::leaveEvent(QEvent* event) {
    hovered_ = false;
    pressed_ = false;  // a press dragged out of the card is cancelled
    updateLook();
    QWidget::leaveEvent(event);
}

void LumoCard::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // The left press is not passed to QWidget, whose handler would ignore it and let it go on to
    // the parent widget.
    pressed_ = true;
    updateLook();
}

void LumoCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    // Read before pressed_ is cleared. The press may start anywhere in the widget, but the release
    // must fall inside the box, not in the margin.
    const bool completed = pressed_ && boxRect().contains(event->position().toPoint());
    pressed_ = false;
    updateLook();
    if (completed && options_.onTap) options_.onTap();
}

void LumoCard::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // Return is the main key and Enter the one on the keypad. Without an action the keys take
    // their normal way through QWidget.
    if (options_.onTap && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        options_.onTap();
        return;
    }
    QWidget::keyPressEvent(event);
}

namespace settings {

namespace {
constexpr int kSettingsCardPadding = 20;
}

LumoCard::LumoCard(QWidget* child, std::optional<qreal> elevation, QWidget* parent)
    : QWidget(parent), child_(child), elevation_(elevation) {
    auto* layout = new QVBoxLayout(this);
    const QMargins room = Lumo::shadowRoom(settingsCardShadow(elevation_));
    // Without an elevation the room is 4, 2, 4 and 6 (left, top, right, bottom), so the margins
    // come to 25, 23, 25 and 27.
    layout->setContentsMargins(room + QMargins(1, 1, 1, 1) +
                               QMargins(kSettingsCardPadding, kSettingsCardPadding, kSettingsCardPadding,
                                        kSettingsCardPadding));
    if (child_) layout->addWidget(child_);
}

QRect LumoCard::boxRect() const { return rect().marginsRemoved(Lumo::shadowRoom(settingsCardShadow(elevation_))); }

void LumoCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF box = boxRect();
    Lumo::paintShadows(p, box, kLumoCardRadius, settingsCardShadow(elevation_));
    p.setRenderHint(QPainter::Antialiasing);
    QColor border = QColor::fromRgba(0xFFE5E7EB);
    border.setAlphaF(0.6);
    p.setPen(QPen(border, 1));
    p.setBrush(Qt::white);
    // The half-pixel inset keeps the 1 px pen inside the box.
    p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), kLumoCardRadius - 0.5, kLumoCardRadius - 0.5);
}

}  // namespace settings

}  // namespace tavrin
