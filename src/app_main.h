#pragma once

#include <functional>

class QString;
class QTranslator;
class QWidget;

namespace tavrin {

// Builds the main layout shown after sign-in; backToLogin puts the root
// view back on the login screen (the shell's logout calls it).
using MainLayoutFactory = std::function<QWidget*(QWidget* parent, std::function<void()> backToLogin)>;

// Gives the local database service the data repository it forwards to on a
// client machine, and tells it how to recognise one. Safe to call again.
void installLanClient();

// Loads Qt's own French catalogue ("qtbase_fr") from dir into the running
// application, so that the toolkit's dialogs and standard buttons speak
// French. Gives the installed translator (owned by the application), or
// null when the catalogue is missing or unreadable: the application then
// starts with the toolkit's English texts. Called by startApplication; an
// empty dir means Qt's own translations folder.
QTranslator* installQtTranslations(const QString& dir);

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
