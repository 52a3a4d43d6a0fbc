#pragma once

class QWidget;

namespace tavrin {

// Gives the local database service the data repository it forwards to on a
// client machine, and tells it how to recognise one. Safe to call again.
void installLanClient();

// The application's root view, which the host puts in its window. It opens
// on the initialisation page.
QWidget* createRootView(QWidget* parent = nullptr);

}  // namespace tavrin
