#pragma once

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/personnel/widgets/personnel_palette.h"

namespace tavrin::personnel {

// The foot of the staff settings' edit dialogs, added to v: the error line
// (hidden until a save fails), a stretch, then "Annuler" and the save button
// ("Modifier" when editing, else "Créer") calling save. Their object names
// are <prefix>Error, <prefix>Cancel and <prefix>Save. Returns the error line.
template <typename Dialog>
QLabel* addPersonnelDialogFoot(Dialog* dialog, QVBoxLayout* v, const QString& prefix, bool edit, void (Dialog::*save)()) {
    auto* error = new QLabel;
    error->setObjectName(prefix + QStringLiteral("Error"));
    error->setWordWrap(true);
    error->setStyleSheet(QStringLiteral("color: %1;").arg(personnelCss(palette::rouge)));
    error->hide();
    v->addWidget(error);
    v->addStretch();
    auto* pied = new QHBoxLayout;
    pied->addStretch();
    auto* annuler = new QPushButton(QStringLiteral("Annuler"));
    annuler->setObjectName(prefix + QStringLiteral("Cancel"));
    QObject::connect(annuler, &QPushButton::clicked, dialog, &QDialog::reject);
    pied->addWidget(annuler);
    auto* ok = new QPushButton(edit ? QStringLiteral("Modifier") : QStringLiteral("Créer"));
    ok->setObjectName(prefix + QStringLiteral("Save"));
    ok->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 6px; padding: 6px 14px; }")
                          .arg(personnelCss(palette::accent)));
    QObject::connect(ok, &QPushButton::clicked, dialog, save);
    pied->addWidget(ok);
    v->addLayout(pied);
    return error;
}

}  // namespace tavrin::personnel
