/*
 * Asks for a day in a modal calendar dialog, blocking the caller in a nested event loop until it
 * is answered.
 */
#include "features/stocks/widgets/stock_date_picker.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

namespace tavrin::stocks {

std::optional<QDate> pickStockDate(QWidget* parent, const QString& objectName, const QString& title, QDate propose,
                                   QDate min, QDate max) {
    QDialog d(parent);
    d.setObjectName(objectName);
    d.setWindowTitle(title);
    auto* lay = new QVBoxLayout(&d);
    auto* cal = new QCalendarWidget;
    cal->setObjectName("calendar");
    cal->setMinimumDate(min);
    cal->setMaximumDate(max);
    // QCalendarWidget keeps the selection within its limits: with a maximum of 31 March, a
    // proposed 5 April opens on 31 March.
    cal->setSelectedDate(propose);
    lay->addWidget(cal);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QObject::connect(boutons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    lay->addWidget(boutons);
    if (d.exec() != QDialog::Accepted) return std::nullopt;
    // The calendar belongs to the dialog, so the day is read while d still exists.
    return cal->selectedDate();
}

}  // namespace tavrin::stocks
