#pragma once

#include <QDialog>
#include <QString>

#include <functional>

namespace tavrin::personnel {

// What a staff page's confirmation says and does.
struct PersonnelConfirm {
    QString objectName;
    QString title;
    QString text;
    QString cancelLabel;
    QString okLabel;          // on a red button
    std::function<void()> onYes{};  // after the dialog closed
};

// A confirmation over `parent`, opened without waiting; its buttons are
// "confirmNo" and "confirmYes". It deletes itself once closed.
QDialog* personnelConfirm(QWidget* parent, PersonnelConfirm confirm);

}  // namespace tavrin::personnel
