#pragma once

#include <QColor>
#include <QEasingCurve>
#include <QMargins>
#include <QObject>
#include <QPointF>
#include <QRectF>

#include <array>
#include <functional>

class QPainter;
class QVariantAnimation;

namespace tavrin {

// One soft shadow under a rounded box: a colour (its alpha is the shadow's
// strength), an offset and a blur length in logical pixels.
struct LumoShadow {
    QColor color{};
    QPointF offset{};
    qreal blur = 0;
};

// Every shadow style of the theme is two shadows, a tight one and a wide
// one, painted in that order.
using LumoShadowStyle = std::array<LumoShadow, 2>;

// The shadow tokens and the painting every theme component shares. Shadows
// are painted, never a graphics effect: an effect renders each card through
// an off-screen buffer and makes long lists stutter.
class Lumo {
public:
    static constexpr QRgb accent = 0xFF006699;

    static const LumoShadowStyle& shadowSmall();
    static const LumoShadowStyle& shadowMedium();
    static const LumoShadowStyle& shadowAccent();

    // How far the shadows reach outside the box on each side. A component
    // keeps that much room around its box (a margin counts towards it), up
    // to kShadowRoomCap on a side: beyond that the tail is too faint to see.
    static constexpr int kShadowRoomCap = 8;
    static QMargins shadowReach(const LumoShadow& s);
    static QMargins shadowRoom(const LumoShadowStyle& style);

    // Paints one shadow under `box` (corner radius `radius`), its strength
    // scaled by `opacity`; the blur is a linear fall-off across the blur
    // length, centred on the box's edge.
    static void paintShadow(QPainter& p, const QRectF& box, qreal radius, const LumoShadow& s, qreal opacity = 1);
    // Both shadows of a style.
    static void paintShadows(QPainter& p, const QRectF& box, qreal radius, const LumoShadowStyle& style,
                             qreal opacity = 1);

    // The keyboard focus ring of a component's box.
    static void paintFocusRing(QPainter& p, const QRectF& box, qreal radius);

    // State changes of the components take 150 ms on an ease-out cubic.
    static constexpr int kAnimationMs = 150;
};

// What a component's surface looks like in one state.
struct LumoLook {
    QColor background{};
    QColor border{};  // transparent: no border
    qreal borderWidth = 1;
    const LumoShadowStyle* shadow = nullptr;  // none: no shadow
};

// Moves a component's surface from its current look to a new one over the
// theme's animation, and paints the look in between.
class LumoLookAnimator : public QObject {
    Q_OBJECT
public:
    LumoLookAnimator(LumoLook initial, std::function<void()> repaint, QObject* parent);

    void setTarget(const LumoLook& look);
    const LumoLook& target() const { return to_; }
    // The look at the current point of the animation (colours blended).
    LumoLook current() const;
    // Paints shadows (the old style fading out, the new one fading in), the
    // background and the border of `box`.
    void paint(QPainter& p, const QRectF& box, qreal radius) const;

private:
    LumoLook from_;
    LumoLook to_;
    qreal t_ = 1;
    QVariantAnimation* animation_;
    std::function<void()> repaint_;
};

}  // namespace tavrin
