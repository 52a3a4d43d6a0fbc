#pragma once

#include <QColor>
#include <QRectF>
#include <QSizeF>

#include "features/clients/models/table_salle.h"

class QPainter;

namespace tavrin::ventes {

// The plan's grid over a whole box: lines every 40 units from 0, 0.5 wide.
inline constexpr double kPlanGridStep = 40;
inline constexpr QRgb kPlanGridColor = 0xFFCBD5E1;
void paintPlanGrid(QPainter& p, const QSizeF& size);

// A table's form in its square box, filled with the colour at 12 % and
// outlined with it at 50 %, 2 wide.
void paintTableShape(QPainter& p, const QRectF& box, clients::FormeTable forme, const QColor& color);

}  // namespace tavrin::ventes
