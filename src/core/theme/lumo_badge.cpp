/*
 * Draws a small fixed-size label: sizeHint reserves padding, icon and text, and paintEvent walks
 * the same widths from left to right, so a change to one must be made in both.
 */
#include "core/theme/lumo_badge.h"

#include <QFontMetrics>
#include <QPainter>

#include "core/theme/app_theme.h"
#include "core/theme/lumo.h"

namespace tavrin {

namespace {

// Drawn with the theme's font whatever style sheet the screen carries.
QFont lumoBadgeFont() { return AppTheme::textFont(12, QFont::DemiBold); }

}  // namespace

LumoBadge::LumoBadge(const QString& label, Options options, QWidget* parent)
    : QWidget(parent), label_(label), color_(options.color.value_or(QColor::fromRgba(Lumo::accent))),
      icon_(std::move(options.icon)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// Leaves 10 px of padding left and right and 5 above and below. An icon adds its 14 px and a gap
// of 6, so a text 30 px wide gives 50 without an icon and 70 with one.
QSize LumoBadge::sizeHint() const {
    const QFontMetrics fm(lumoBadgeFont());
    int w = fm.horizontalAdvance(label_) + 20;
    int h = std::max(fm.height(), icon_.empty() ? 0 : 14) + 10;
    if (!icon_.empty()) w += 14 + 6;
    return {w, h};
}

void LumoBadge::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor tint = color_;
    tint.setAlphaF(0.12);
    p.setPen(Qt::NoPen);
    p.setBrush(tint);
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    p.setPen(color_);
    int x = 10;
    if (!icon_.empty()) {
        p.setFont(AppTheme::iconFont(14));
        p.drawText(QRect(x, (height() - 14) / 2, 14, 14), Qt::AlignCenter, AppTheme::iconText(icon_));
        x += 14 + 6;
    }
    p.setFont(lumoBadgeFont());
    p.drawText(QRect(x, 0, width() - x, height()), Qt::AlignLeft | Qt::AlignVCenter, label_);
}

}  // namespace tavrin
