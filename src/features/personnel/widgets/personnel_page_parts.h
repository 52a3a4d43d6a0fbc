#pragma once

#include <QString>

class QWidget;

namespace tavrin::personnel {

// The page the staff screens show while their first load runs: an endless
// progress bar, 200 px at most, in the middle. The bar carries objectName.
QWidget* personnelLoadingPage(const QString& objectName);

}  // namespace tavrin::personnel
