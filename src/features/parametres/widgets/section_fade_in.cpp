/*
 * Attaches an opacity effect to a widget, animates it from 0 to 1 and takes it off at the end.
 */
#include "features/parametres/widgets/section_fade_in.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

namespace tavrin::parametres {

void startSectionFadeIn(QWidget* section, int ms) {
    auto* effect = new QGraphicsOpacityEffect(section);
    effect->setOpacity(0.0);
    section->setGraphicsEffect(effect);
    auto* animation = new QPropertyAnimation(effect, "opacity", section);
    animation->setDuration(ms);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QPointer<QWidget> target(section);
    QObject::connect(animation, &QPropertyAnimation::finished, section, [target] {
        if (target) target->setGraphicsEffect(nullptr);  // deletes the effect
    });
    // The animation deletes itself once it stops; if the section is destroyed earlier, it goes
    // with it as its child.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace tavrin::parametres
