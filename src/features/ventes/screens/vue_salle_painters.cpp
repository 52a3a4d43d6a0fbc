/*
 * Draws the floor plan's grid and the outline of one table with a painter lent by the caller. Both
 * functions save the painter's state and restore it, so pens, brushes and hints do not leak out.
 */
#include "features/ventes/screens/vue_salle_painters.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace tavrin::ventes {

// A line falling exactly on the far edge is left out: a width of 80 gets lines at 0 and 40.
void paintPlanGrid(QPainter& p, const QSizeF& size) {
    p.save();
    p.setPen(QPen(QColor::fromRgba(kPlanGridColor), 0.5));
    for (double x = 0; x < size.width(); x += kPlanGridStep) p.drawLine(QPointF(x, 0), QPointF(x, size.height()));
    for (double y = 0; y < size.height(); y += kPlanGridStep) p.drawLine(QPointF(0, y), QPointF(size.width(), y));
    p.restore();
}

void paintTableShape(QPainter& p, const QRectF& box, clients::FormeTable forme, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = color;
    fill.setAlphaF(0.12);
    QColor line = color;
    line.setAlphaF(0.5);
    p.setBrush(fill);
    p.setPen(QPen(line, 2));
    const double w = box.width(), h = box.height();
    switch (forme) {
        // The inset of 2 keeps the 2-wide outline inside the box.
        case clients::FormeTable::carre: p.drawRect(box.adjusted(2, 2, -2, -2)); break;
        case clients::FormeTable::cercle: {
            // Taken from the width alone, which relies on a square box: 56 gives a radius of 26.
            const double r = w / 2 - 2;
            p.drawEllipse(box.center(), r, r);
            break;
        }
        case clients::FormeTable::rectangle: p.drawRoundedRect(box.adjusted(2, 8, -2, -8), 6, 6); break;
        case clients::FormeTable::triangle: {
            const QPolygonF tri{{box.left() + w / 2, box.top() + 2},
                                {box.left() + w - 2, box.top() + h - 2},
                                {box.left() + 2, box.top() + h - 2}};
            p.drawPolygon(tri);
            break;
        }
    }
    p.restore();
}

}  // namespace tavrin::ventes
