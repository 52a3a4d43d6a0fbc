#pragma once

#include <functional>

class QWidget;

namespace tavrin {

// Builds the main layout shown after sign-in; backToLogin puts the root
// view back on the login screen (the shell's logout calls it).
using MainLayoutFactory = std::function<QWidget*(QWidget* parent, std::function<void()> backToLogin)>;

// Gives the local database service the data repository it forwards to on a
// client machine, and tells it how to recognise one. Safe to call again.
void installLanClient();

// Prepares the application's services and starts the start-up sequence
// without waiting for it. The host's entry calls it once, after the
// application object and before the window.
void startApplication();

// The main layout the root view opens after sign-in; until one is set, an
// empty page.
void setMainLayoutFactory(MainLayoutFactory factory);

// The application's root view, which the host puts in its window. It opens
// on the initialisation page, which waits for the start-up sequence (for
// ever when startApplication was not called: tests of the host).
QWidget* createRootView(QWidget* parent = nullptr);

}  // namespace tavrin
