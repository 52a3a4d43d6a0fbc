#include "core/widgets/form_applied_otherwise.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

#include <chrono>

#include "core/widgets/message_bar.h"

namespace tavrin {

void closeFormAppliedOtherwise(QDialog* form, const QString& reason) {
    // The page outlives the form, which may be deleted once closed.
    QPointer<QWidget> page(form->parentWidget() ? form->parentWidget() : form);
    form->accept();
    if (page) showMessage(page, reason, MessageKind::warning, std::chrono::seconds(6));
}

}  // namespace tavrin
