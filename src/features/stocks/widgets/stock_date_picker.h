#pragma once

#include <QDate>
#include <QString>

#include <optional>

class QWidget;

namespace tavrin::stocks {

// The stock pages' date picker: a calendar between min and max with the
// proposed day selected, OK and Cancel; none when dismissed.
std::optional<QDate> pickStockDate(QWidget* parent, const QString& objectName, const QString& title, QDate propose,
                                   QDate min, QDate max);

}  // namespace tavrin::stocks
