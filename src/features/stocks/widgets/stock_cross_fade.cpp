#include "features/stocks/widgets/stock_cross_fade.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPropertyAnimation>
#include <QStackedWidget>

namespace tavrin::stocks {

void crossFadeStack(QStackedWidget* stack, int index, int ms) {
    if (stack->currentIndex() == index) return;
    QWidget* leaving = stack->currentWidget();
    // A fade still running ends now: its picture is of an older page.
    if (auto* previous = stack->findChild<QLabel*>("crossFadeOverlay", Qt::FindDirectChildrenOnly)) delete previous;
    if (!leaving || !stack->isVisible() || ms <= 0) {
        stack->setCurrentIndex(index);
        return;
    }
    const QPixmap picture = leaving->grab();
    stack->setCurrentIndex(index);
    auto* overlay = new QLabel(stack);
    overlay->setObjectName("crossFadeOverlay");
    overlay->setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay->setPixmap(picture);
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
        gone->setObjectName({});
        gone->hide();
        gone->deleteLater();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace tavrin::stocks
