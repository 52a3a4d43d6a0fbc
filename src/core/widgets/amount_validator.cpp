#include "core/widgets/amount_validator.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QWheelEvent>
#include <QWidget>


namespace tavrin {

namespace {

// Shared by every form: eats the wheel on the field and hands it to the
// field's parent, so the page around still scrolls.
class WheelToParentFilter : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Wheel) return QObject::eventFilter(watched, event);
        auto* w = qobject_cast<QWidget*>(watched);
        if (w && w->parentWidget()) {
            const auto* e = static_cast<QWheelEvent*>(event);
            QWheelEvent copie(e->position(), e->globalPosition(), e->pixelDelta(), e->angleDelta(), e->buttons(),
                              e->modifiers(), e->phase(), e->inverted());
            QCoreApplication::sendEvent(w->parentWidget(), &copie);
        }
        return true;
    }
};

}  // namespace

void keepFormFromWheel(QWidget* form) {
    if (!form) return;
    auto* filtre = new WheelToParentFilter(form);
    const auto garder = [filtre](QWidget* w) {
        w->installEventFilter(filtre);
        // The wheel never gives focus either: focus is what lets it change a field elsewhere.
        if (w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
    };
    for (auto* c : form->findChildren<QComboBox*>()) garder(c);
    for (auto* s : form->findChildren<QAbstractSpinBox*>()) garder(s);
}

}  // namespace tavrin
