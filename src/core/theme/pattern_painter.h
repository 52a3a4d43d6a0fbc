#pragma once

#include <QSizeF>

class QPainter;

namespace tavrin {

// The faint discs of the brand panels (loading view, login panel, password
// screens): white at 5 % over whatever background the screen paints first.
class PatternPainter {
public:
    static void paint(QPainter& painter, const QSizeF& size);
};

}  // namespace tavrin
