/*
 * Gives a window rounded corners by masking it to a shape computed from its size. An event filter
 * owned by the window computes the mask again on each resize and show, so callers set it up once.
 */
#include "core/widgets/rounded_window.h"

#include <QEvent>
#include <QPainterPath>
#include <QPolygon>
#include <QRegion>
#include <QWidget>

namespace tavrin {

namespace {

QRegion roundedWindowShape(QSize size, int radius, RoundedCorners corners) {
    QPainterPath path;
    // The bottom corners of a sheet stay square: its rounded box runs past
    // the bottom edge and is cut there.
    const int extra = corners == RoundedCorners::top ? radius : 0;
    // With a 400 × 300 window, radius 12 and top corners only, the box is 312 high: its lower
    // curves begin at y = 300 and the intersection below cuts them off.
    path.addRoundedRect(QRectF(0, 0, size.width(), size.height() + extra), radius, radius);
    return QRegion(path.toFillPolygon().toPolygon()) & QRegion(0, 0, size.width(), size.height());
}

class RoundedWindowShape : public QObject {
public:
    RoundedWindowShape(QWidget* window, int radius, RoundedCorners corners)
        : QObject(window), radius_(radius), corners_(corners) {
        window->installEventFilter(this);
    }

    void apply(QWidget* window) const { window->setMask(roundedWindowShape(window->size(), radius_, corners_)); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) apply(static_cast<QWidget*>(watched));
        // Only watches: the window still handles the event itself.
        return false;
    }

private:
    int radius_;
    RoundedCorners corners_;
};

}  // namespace

void roundWindowCorners(QWidget* window, int radius, RoundedCorners corners) {
    if (!window) return;
    window->setAttribute(Qt::WA_TranslucentBackground, false);
    auto* shape = new RoundedWindowShape(window, radius, corners);
    // Applied at once too, since a window already on screen may get no resize or show event for a
    // while.
    shape->apply(window);
}

}  // namespace tavrin
