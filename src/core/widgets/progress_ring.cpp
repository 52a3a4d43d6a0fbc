/*
 * Draws a faint full circle with a brighter arc over it, turned by a timer that the show event
 * starts and the hide event stops; each tick moves the angle and asks for a repaint.
 */
#include "core/widgets/progress_ring.h"

#include <QPainter>
#include <QPen>

#include <algorithm>

namespace tavrin {

ProgressRing::ProgressRing(QColor color, int size, QWidget* parent) : QWidget(parent), color_(color) {
    setObjectName("progressRing");
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
}

void ProgressRing::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A second show event must not start another timer: the first one's id would be lost and it
    // could not be stopped.
    if (!timer_) timer_ = startTimer(40);
}

void ProgressRing::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    if (timer_) killTimer(timer_);
    timer_ = 0;
}

void ProgressRing::timerEvent(QTimerEvent*) {
    // 30 degrees every 40 ms makes a full turn in 12 ticks, about 480 ms; 330 + 30 wraps to 0.
    angle_ = (angle_ + 30) % 360;
    update();
}

void ProgressRing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const double w = std::max(2.0, width() / 10.0);
    // The pen is centred on the outline, so the inset keeps the stroke inside the widget. At 32
    // pixels wide, w is 3.2.
    const QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
    QColor track = color_;
    track.setAlphaF(0.2);
    p.setPen(QPen(track, w));
    p.drawEllipse(r);
    p.setPen(QPen(color_, w, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign turns
    // the ring clockwise. The arc spans 100 degrees.
    p.drawArc(r, -angle_ * 16, 100 * 16);
}

}  // namespace tavrin
