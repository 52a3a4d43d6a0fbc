/*
 * Builds a yes/no dialog and opens it without blocking, so the answer arrives through the onYes
 * callback and not as a return value. Refusing just closes the dialog.
 */
#include "features/personnel/widgets/personnel_confirm_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/personnel/widgets/personnel_palette.h"

namespace tavrin::personnel {

QDialog* personnelConfirm(QWidget* parent, PersonnelConfirm c) {
    auto* d = new QDialog(parent);
    d->setObjectName(c.objectName);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setWindowTitle(c.title);
    auto* v = new QVBoxLayout(d);
    auto* t = new QLabel(c.title);
    t->setStyleSheet(QStringLiteral("font-size: 16px; font-weight: 700;"));
    v->addWidget(t);
    auto* texte = new QLabel(c.text);
    texte->setObjectName(QStringLiteral("confirmText"));
    v->addWidget(texte);
    auto* h = new QHBoxLayout;
    h->addStretch();
    auto* non = new QPushButton(c.cancelLabel);
    non->setObjectName(QStringLiteral("confirmNo"));
    auto* oui = new QPushButton(c.okLabel);
    oui->setObjectName(QStringLiteral("confirmYes"));
    oui->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 6px 14px; }")
                           .arg(personnelCss(palette::rouge)));
    h->addWidget(non);
    h->addWidget(oui);
    v->addLayout(h);
    QObject::connect(non, &QPushButton::clicked, d, &QDialog::reject);
    // The handler holds a guarded pointer because the dialog deletes itself on closing.
    QPointer<QDialog> guard(d);
    QObject::connect(oui, &QPushButton::clicked, d, [guard, run = std::move(c.onYes)] {
        if (!guard) return;
        // Closes first, so onYes runs with the confirmation already out of the way. The deletion
        // is deferred to the event loop, so the captured callback is still alive on the next line.
        guard->accept();
        // Calling an empty std::function would throw, hence the test.
        if (run) run();
    });
    d->open();
    return d;
}

}  // namespace tavrin::personnel
