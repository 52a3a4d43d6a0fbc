/*
 * Swaps a widget's content under a snapshot of its former look, which then fades away. crossFade()
 * must take the picture before it runs the change, and the change has run by the time it returns,
 * faded or not. crossFadeStack() follows the same path with a page switch as the change.
 */
#include "features/stocks/widgets/stock_cross_fade.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPropertyAnimation>
#include <QStackedWidget>

namespace tavrin::stocks {

void crossFade(QWidget* host, const std::function<void()>& change, int ms) {
    // A fade still running ends now: its picture is of an older state.
    if (auto* previous = host->findChild<QLabel*>("crossFadeOverlay", Qt::FindDirectChildrenOnly)) delete previous;
    if (!host->isVisible() || ms <= 0) {
        change();
        return;
    }
    const QPixmap picture = host->grab();
    change();
    auto* overlay = new QLabel(host);
    overlay->setObjectName("crossFadeOverlay");
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setPixmap(picture);
    // The pixmap's own size is in device pixels: at a ratio of 2, a picture of 800 by 600 covers
    // 400 by 300 in the host.
    overlay->setGeometry(QRect(QPoint(0, 0), picture.deviceIndependentSize().toSize()));
    auto* effect = new QGraphicsOpacityEffect(overlay);
    effect->setOpacity(1.0);
    overlay->setGraphicsEffect(effect);
    overlay->show();
    overlay->raise();
    auto* fade = new QPropertyAnimation(effect, "opacity", overlay);
    fade->setDuration(ms);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    QPointer<QLabel> gone(overlay);
    QObject::connect(fade, &QPropertyAnimation::finished, overlay, [gone] {
        if (!gone) return;
        // The name goes first so that a new fade does not find this label. deleteLater() is needed
        // because the animation now emitting finished is the label's own child.
        gone->setObjectName({});
        gone->hide();
        gone->deleteLater();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void crossFadeStack(QStackedWidget* stack, int index, int ms) {
    if (stack->currentIndex() == index) return;
    if (!stack->currentWidget()) {
        stack->setCurrentIndex(index);
        return;
    }
    crossFade(stack, [stack, index] { stack->setCurrentIndex(index); }, ms);
}

}  // namespace tavrin::stocks
