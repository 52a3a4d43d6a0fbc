#include "host/main_window.h"

#include <QGuiApplication>
#include <QScreen>

#include "app_main.h"
#include "host/generated_plugin_registrant.h"
#include "platform/plugins/plugin_registry.h"

namespace tavrin {

MainWindow::MainWindow(QWidget* parent) : MainWindow(PluginRegistry::global(), parent) {}

MainWindow::MainWindow(PluginRegistry& registry, QWidget* parent) : QMainWindow(parent) {
    setWindowTitle(QStringLiteral("Tavrin ERP"));
    resize(kDefaultWidth, kDefaultHeight);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Centred on the primary display, and never larger than it.
        const QRect avail = screen->availableGeometry();
        resize(std::min(kDefaultWidth, avail.width()), std::min(kDefaultHeight, avail.height()));
        move(avail.center() - rect().center());
    }
    setUp(registry);
}

void MainWindow::setUp(PluginRegistry& registry) {
    // Putting a view in a window resizes the window to the view's hint;
    // the window keeps the frame it had.
    const QRect frame = geometry();
    setCentralWidget(createRootView(this));
    setGeometry(frame);
    update();

    registry.setWindow(this);
    RegisterGeneratedPlugins(registry);
}

}  // namespace tavrin
