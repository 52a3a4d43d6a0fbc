/*
 * Paints the soft shadows, focus ring and animated surfaces that the theme's components share. A
 * shadow is a stack of translucent rounded boxes, and its reach, computed from the same blur and
 * offset, tells a component how much room to leave. The animator holds a start look, a target look
 * and a progress from 0 to 1: setTarget restarts the progress, each step stores it and asks for a
 * repaint, and paint blends the two looks at that point.
 */
#include "core/theme/lumo.h"

#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace tavrin {

namespace {

LumoShadow lumoShadow(QRgb base, qreal opacity, qreal dy, qreal blur) {
    QColor c = QColor::fromRgba(base);
    c.setAlphaF(opacity);
    return {.color = c, .offset = QPointF(0, dy), .blur = blur};
}

QColor lumoBlend(const QColor& a, const QColor& b, qreal t) {
    auto mix = [t](float x, float y) { return x + (y - x) * static_cast<float>(t); };
    return QColor::fromRgbF(mix(a.redF(), b.redF()), mix(a.greenF(), b.greenF()), mix(a.blueF(), b.blueF()),
                            mix(a.alphaF(), b.alphaF()));
}

}  // namespace

// The static local gives every call the same address. The animator compares and keeps shadow
// styles by pointer, so a style must have one lasting address.
const LumoShadowStyle& Lumo::shadowSmall() {
    static const LumoShadowStyle s{lumoShadow(0xFF000000, 0.04, 1, 2), lumoShadow(0xFF000000, 0.02, 2, 4)};
    return s;
}

const LumoShadowStyle& Lumo::shadowMedium() {
    static const LumoShadowStyle s{lumoShadow(0xFF000000, 0.06, 2, 8), lumoShadow(0xFF000000, 0.04, 4, 16)};
    return s;
}

const LumoShadowStyle& Lumo::shadowAccent() {
    static const LumoShadowStyle s{lumoShadow(accent, 0.15, 4, 12), lumoShadow(accent, 0.08, 8, 24)};
    return s;
}

// Half the blur lies outside the box, shifted by the offset: blur 24 with 8 down gives 12 left, 4
// top, 12 right and 20 bottom. A side the offset pulls inside the box counts as 0, not as negative
// room.
QMargins Lumo::shadowReach(const LumoShadow& s) {
    const qreal half = s.blur / 2;
    auto side = [](qreal v) { return std::max(0, static_cast<int>(std::ceil(v))); };
    return QMargins(side(half - s.offset.x()), side(half - s.offset.y()), side(half + s.offset.x()),
                    side(half + s.offset.y()));
}

QMargins Lumo::shadowRoom(const LumoShadowStyle& style) {
    QMargins m;
    for (const auto& s : style) {
        const QMargins r = shadowReach(s);
        m = QMargins(std::max(m.left(), r.left()), std::max(m.top(), r.top()), std::max(m.right(), r.right()),
                     std::max(m.bottom(), r.bottom()));
    }
    auto cap = [](int v) { return std::min(v, kShadowRoomCap); };
    return QMargins(cap(m.left()), cap(m.top()), cap(m.right()), cap(m.bottom()));
}

void Lumo::paintShadow(QPainter& p, const QRectF& box, qreal radius, const LumoShadow& s, qreal opacity) {
    if (s.color.alpha() == 0 || opacity <= 0) return;
    // Stacked, growing boxes, each with an equal share of the strength: the
    // sum falls off linearly from full inside the box to nothing a half blur
    // outside it.
    const int layers = std::clamp(static_cast<int>(std::ceil(s.blur / 2)), 1, 8);
    QColor c = s.color;
    c.setAlphaF(s.color.alphaF() * opacity / layers);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(c);
    const QRectF shifted = box.translated(s.offset);
    for (int i = 0; i < layers; ++i) {
        // The growths are spread evenly over the blur: blur 16 gives 8 layers, grown by -7, -5 and
        // so on up to 7. A lone layer keeps the box's own size.
        const qreal grow = layers == 1 ? 0 : -s.blur / 2 + s.blur * (i + 0.5) / layers;
        const QRectF r = shifted.adjusted(-grow, -grow, grow, grow);
        // A small box can shrink to nothing under a negative growth.
        if (r.width() <= 0 || r.height() <= 0) continue;
        const qreal rr = std::max<qreal>(0, radius + grow);
        p.drawRoundedRect(r, rr, rr);
    }
    p.restore();
}

void Lumo::paintShadows(QPainter& p, const QRectF& box, qreal radius, const LumoShadowStyle& style, qreal opacity) {
    for (const auto& s : style) paintShadow(p, box, radius, s, opacity);
}

void Lumo::paintFocusRing(QPainter& p, const QRectF& box, qreal radius) {
    QColor ring = QColor::fromRgba(accent);
    ring.setAlphaF(0.5);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ring, 2));
    p.setBrush(Qt::NoBrush);
    // The 2 px pen is centred on its path, so the inset of 1 keeps the ring inside the box and its
    // outer curve at the box's radius.
    p.drawRoundedRect(box.adjusted(1, 1, -1, -1), radius - 1, radius - 1);
    p.restore();
}

LumoLookAnimator::LumoLookAnimator(LumoLook initial, std::function<void()> repaint, QObject* parent)
    : QObject(parent), from_(initial), to_(initial), animation_(new QVariantAnimation(this)),
      repaint_(std::move(repaint)) {
    animation_->setDuration(Lumo::kAnimationMs);
    animation_->setEasingCurve(QEasingCurve::OutCubic);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        t_ = v.toReal();
        if (repaint_) repaint_();
    });
}

void LumoLookAnimator::setTarget(const LumoLook& look) {
    // A target already being approached is left to run; restarting on each repeated event would
    // hold the change back.
    if (look.background == to_.background && look.border == to_.border && look.borderWidth == to_.borderWidth &&
        look.shadow == to_.shadow)
        return;
    // Mid-way through a change, the shadow that shows more is the one that
    // now fades out.
    const LumoShadowStyle* shown = t_ < 0.5 ? from_.shadow : to_.shadow;
    // current() reads from_, to_ and t_, so it must run before to_ and t_ are replaced. The new
    // change then starts from the colours on screen, without a jump.
    from_ = current();
    from_.shadow = shown;
    to_ = look;
    t_ = 0;
    // start() does nothing on an animation that is still running, so it is stopped first to begin
    // again at 0.
    animation_->stop();
    animation_->start();
    if (repaint_) repaint_();
}

LumoLook LumoLookAnimator::current() const {
    // The copy also takes the target's shadow pointer; the styles are not blended here but
    // cross-faded in paint.
    LumoLook l = to_;
    l.background = lumoBlend(from_.background, to_.background, t_);
    l.border = lumoBlend(from_.border, to_.border, t_);
    l.borderWidth = from_.borderWidth + (to_.borderWidth - from_.borderWidth) * t_;
    return l;
}

void LumoLookAnimator::paint(QPainter& p, const QRectF& box, qreal radius) const {
    if (from_.shadow && from_.shadow != to_.shadow && t_ < 1) Lumo::paintShadows(p, box, radius, *from_.shadow, 1 - t_);
    // A style shared by both looks is painted once at full strength, or it would dip during the
    // change.
    if (to_.shadow) Lumo::paintShadows(p, box, radius, *to_.shadow, from_.shadow == to_.shadow ? 1 : t_);
    const LumoLook l = current();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // A pen straddles its path, so a visible border is inset by half its width to stay inside the
    // box. Without one the fill runs to the edge.
    const qreal half = l.border.alpha() > 0 ? l.borderWidth / 2 : 0;
    const QRectF r = box.adjusted(half, half, -half, -half);
    p.setPen(l.border.alpha() > 0 ? QPen(l.border, l.borderWidth) : QPen(Qt::NoPen));
    p.setBrush(l.background);
    p.drawRoundedRect(r, std::max<qreal>(0, radius - half), std::max<qreal>(0, radius - half));
    p.restore();
}

}  // namespace tavrin
