/*
 * Drives one window and can turn its close event into a call of the close handler. Each operation
 * asks target() for the window again, and watch() moves the event filter to it. Interception
 * applies only to the window watched last, while preventClose_ is on and destroy() is not running.
 */
#include "platform/plugins/window_manager.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMainWindow>
#include <QTimer>

#include "platform/plugins/plugin_registry.h"

namespace tavrin {

QtWindowManager::QtWindowManager(QWidget* window) : fixed_(window) {
    if (window) watch(window);
}

QtWindowManager::~QtWindowManager() {
    if (watched_) watched_->removeEventFilter(this);
}

// The window given at construction wins. If there was none, or it has been deleted and its
// QPointer is null, the search goes on to the registry, the active window and lastly a top-level
// QMainWindow.
QWidget* QtWindowManager::target() const {
    if (fixed_) return fixed_.data();
    if (QWidget* w = PluginRegistry::global().window()) return w;
    if (QWidget* w = QApplication::activeWindow()) return w;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMainWindow*>(w)) return w;
    return nullptr;
}

// At most one window carries the filter: the former one loses it first, and a null window just
// ends the watch.
void QtWindowManager::watch(QWidget* window) {
    if (watched_ == window) return;
    if (watched_) watched_->removeEventFilter(this);
    watched_ = window;
    if (window) window->installEventFilter(this);
}

void QtWindowManager::waitUntilReadyToShow(std::function<void()> ready) {
    // The window is ready once the loop has run past its construction.
    QTimer::singleShot(0, this, [this, ready = std::move(ready)] {
        watch(target());
        if (ready) ready();
    });
}

void QtWindowManager::maximize() {
    if (QWidget* w = target()) {
        watch(w);
        // Only the minimised bit is cleared, so other states such as full screen are kept.
        w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
    }
}

void QtWindowManager::show() {
    if (QWidget* w = target()) {
        watch(w);
        if (w->isMaximized())
            w->showMaximized();
        else
            w->show();
    }
}

void QtWindowManager::focus() {
    if (QWidget* w = target()) {
        w->raise();
        w->activateWindow();
    }
}

bool QtWindowManager::isMaximized() const {
    QWidget* w = target();
    return w && w->isMaximized();
}

bool QtWindowManager::isVisible() const {
    QWidget* w = target();
    return w && w->isVisible();
}

void QtWindowManager::setPreventClose(bool prevent) {
    preventClose_ = prevent;
    watch(target());
}

bool QtWindowManager::isPreventClose() const { return preventClose_; }

void QtWindowManager::setCloseRequestHandler(std::function<void()> handler) { closeHandler_ = std::move(handler); }

void QtWindowManager::destroy() {
    QWidget* w = target();
    if (!w) return;
    // close() delivers its event before it returns, so the flag covers just that call and lets the
    // event past the filter. deleteLater() keeps the widget alive for code still running on it.
    destroying_ = true;
    w->close();
    w->deleteLater();
    destroying_ = false;
}

bool QtWindowManager::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watched_ && event->type() == QEvent::Close && preventClose_ && !destroying_) {
        event->ignore();
        // Later, on the loop: the handler opens dialogs, which must not run
        // inside the close event.
        QTimer::singleShot(0, this, [this] {
            // Runs a copy, because the handler may replace closeHandler_ while it is running.
            if (auto handler = closeHandler_) handler();
        });
        // True stops the event before the window sees it; ignored, it leaves the window open.
        return true;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace tavrin
