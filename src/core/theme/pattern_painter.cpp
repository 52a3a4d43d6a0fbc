/*
 * Draws two columns of translucent discs whose centres scale with the given size while their radii
 * stay fixed, then restores the painter's state.
 */
#include "core/theme/pattern_painter.h"

#include <QPainter>

namespace tavrin {

void PatternPainter::paint(QPainter& painter, const QSizeF& size) {
    const qreal w = size.width();
    const qreal h = size.height();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, qRound(255 * 0.05)));
    // Radii grow from 50 to 130 as centres go from 0.1 to 0.9 of the height.
    for (int i = 0; i < 5; ++i) {
        const qreal r = 50 + 20 * i;
        painter.drawEllipse(QPointF(0.2 * w, (0.1 + 0.2 * i) * h), r, r);
    }
    for (int i = 0; i < 3; ++i) {
        const qreal r = 40 + 30 * i;
        painter.drawEllipse(QPointF(0.8 * w, (0.3 + 0.25 * i) * h), r, r);
    }
    painter.restore();
}

}  // namespace tavrin
