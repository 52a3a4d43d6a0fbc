#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

namespace tavrin::projets {

// The module's delete confirmation, opened without waiting: "Annuler" (or
// closing it) answers no; "Supprimer", in red, runs onYes.
QDialog* projetsConfirmDelete(QWidget* parent, const QString& title, const QString& text, std::function<void()> onYes);

// A small disc of a status colour, for the drop-downs.
QIcon projetsDisc(QColor colour, int px = 12);

}  // namespace tavrin::projets
