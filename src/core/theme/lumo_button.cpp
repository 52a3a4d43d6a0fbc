/*
 * Draws and drives a push button whose surface depends on four facts: enabled, primary, hovered
 * and pressed. Hover, press, release and enable changes all end in updateLook, which hands the
 * look of the current state to the animator; that blends towards it and asks for repaints. Having
 * an action or not decides whether the button enables itself. The size hint and the painting share
 * one shadow room and one content size, so that the content fits its box.
 */
#include "core/theme/lumo_button.h"

#include <QEnterEvent>
#include <QFontMetrics>
#include <QPainter>
#include <QSizePolicy>

#include "core/theme/app_theme.h"
#include "core/theme/lumo.h"

namespace tavrin {

namespace {

constexpr qreal kLumoButtonRadius = 8;
constexpr int kLumoButtonIconSize = 18;
constexpr int kLumoButtonIconGap = 10;

// Disabled is tested first and pressed before hovered, so a button that is both pressed and
// hovered shows the pressed shade.
LumoLook lumoButtonLook(bool enabled, bool primary, bool hovered, bool pressed) {
    if (!enabled)
        return {.background = QColor::fromRgba(0xFFF0F0F0), .border = Qt::transparent, .shadow = nullptr};
    if (primary)
        return {.background = QColor::fromRgba(pressed ? 0xFF005577 : hovered ? 0xFF007AAA : 0xFF006699),
                .border = Qt::transparent,
                .shadow = &Lumo::shadowAccent()};
    return {.background = QColor::fromRgba(pressed ? 0xFFEBEBEB : hovered ? 0xFFF5F5F5 : 0xFFFFFFFF),
            .border = QColor::fromRgba(0xFFE5E5E5),
            .shadow = nullptr};
}

// Every style keeps the accent shadow's room, so that buttons of different
// styles side by side line up.
QMargins lumoButtonRoom() { return Lumo::shadowRoom(Lumo::shadowAccent()); }

// Drawn with the theme's font whatever style sheet the screen carries.
QFont lumoButtonFont() { return AppTheme::textFont(14, QFont::DemiBold); }

}  // namespace

LumoButton::LumoButton(const QString& label, Options options, QWidget* parent)
    : QAbstractButton(parent), options_(std::move(options)) {
    setText(label);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(options_.fullWidth ? QSizePolicy::Expanding : QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Must exist before setEnabled below: disabling sends an EnabledChange at once, and
    // changeEvent then uses look_. It starts in the look that matches the action, so creation runs
    // no animation.
    look_ = new LumoLookAnimator(lumoButtonLook(options_.onPressed != nullptr, options_.isPrimary, false, false),
                                 [this] { update(); }, this);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (options_.onPressed) options_.onPressed();
    });
    connect(this, &QAbstractButton::pressed, this, [this] { updateLook(); });
    connect(this, &QAbstractButton::released, this, [this] { updateLook(); });
    setEnabled(options_.onPressed != nullptr);
}

void LumoButton::setOnPressed(std::function<void()> onPressed) {
    options_.onPressed = std::move(onPressed);
    setEnabled(options_.onPressed != nullptr);
    // When the enabled state has just changed, changeEvent has already set this target and the
    // animator ignores the repeat.
    updateLook();
}

// These colours are not blended: caption and icon switch at once while the surface still fades.
QColor LumoButton::foreground() const {
    if (!isEnabled()) return QColor::fromRgba(0xFF8A8A8A);
    return options_.isPrimary ? QColor(Qt::white) : QColor::fromRgba(0xFF1A1A1A);
}

void LumoButton::updateLook() {
    look_->setTarget(lumoButtonLook(isEnabled(), options_.isPrimary, hovered_, isDown()));
}

QSize LumoButton::contentSize() const {
    const QFontMetrics fm(lumoButtonFont());
    int w = fm.horizontalAdvance(text());
    int h = fm.height();
    if (!options_.icon.empty()) {
        w += kLumoButtonIconSize + kLumoButtonIconGap;
        h = std::max(h, kLumoButtonIconSize);
    }
    return {w, h};
}

// A content of 60 by 18 in a normal button gives 60 + 48 + 16 = 124 by 18 + 24 + 12 = 54, as the
// shadow room is 8 at the sides and below but 4 on top.
QSize LumoButton::sizeHint() const {
    const QSize c = contentSize();
    const int padX = options_.compact ? 16 : 24;
    const int padY = options_.compact ? 8 : 12;
    const QMargins room = lumoButtonRoom();
    return {c.width() + 2 * padX + room.left() + room.right(), c.height() + 2 * padY + room.top() + room.bottom()};
}

QRect LumoButton::boxRect() const { return rect().marginsRemoved(lumoButtonRoom()); }

void LumoButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect box = boxRect();
    look_->paint(p, box, kLumoButtonRadius);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QSize c = contentSize();
    // Centred in the box: a full-width button centres its content across
    // the width, any other is exactly as wide as its content anyway.
    int x = box.left() + (box.width() - c.width()) / 2;
    const int cy = box.center().y();
    p.setPen(foreground());
    if (!options_.icon.empty()) {
        p.setFont(AppTheme::iconFont(kLumoButtonIconSize));
        p.drawText(QRect(x, cy - kLumoButtonIconSize / 2, kLumoButtonIconSize, kLumoButtonIconSize), Qt::AlignCenter,
                   AppTheme::iconText(options_.icon));
        x += kLumoButtonIconSize + kLumoButtonIconGap;
    }
    p.setFont(lumoButtonFont());
    const QFontMetrics fm(lumoButtonFont());
    p.drawText(QRect(x, cy - fm.height() / 2, box.right() - x, fm.height()), Qt::AlignLeft | Qt::AlignVCenter,
               text());
    if (hasFocus()) Lumo::paintFocusRing(p, box, kLumoButtonRadius);
}

void LumoButton::enterEvent(QEnterEvent* event) {
    // Recorded even while disabled, where it changes nothing visible, so that a button enabled
    // under the pointer takes its hover shade.
    hovered_ = true;
    updateLook();
    QAbstractButton::enterEvent(event);
}

void LumoButton::leaveEvent(QEvent* event) {
    hovered_ = false;
    updateLook();
    QAbstractButton::leaveEvent(event);
}

void LumoButton::changeEvent(QEvent* event) {
    // Qt also sends this when a parent is enabled or disabled, so the grey look follows the
    // parents too.
    if (event->type() == QEvent::EnabledChange) updateLook();
    QAbstractButton::changeEvent(event);
}

}  // namespace tavrin
