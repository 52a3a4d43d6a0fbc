#pragma once

class QWidget;

namespace tavrin {

// The application's root view, which the host puts in its window. It opens
// on the initialisation page.
QWidget* createRootView(QWidget* parent = nullptr);

}  // namespace tavrin
