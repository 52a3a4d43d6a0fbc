#include "host/main_window.h"

#include <QGuiApplication>
#include <QLayout>
#include <QScreen>

#include <QPointer>

#include <thread>

#include "app_main.h"
#include "core/screens/window_close_controller.h"
#include "core/services/mongo_sync_service.h"
#include "platform/dispatcher.h"
#include "platform/log.h"
#include "host/generated_plugin_registrant.h"
#include "platform/plugins/plugin_registry.h"
#include "platform/plugins/window_manager.h"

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
    // The window's size is the user's and the screen's: a page whose minimum
    // is wider than the window is clipped at the window's edge rather than
    // pushing the window past the screen's edge. Pages fit their minimums in
    // the window themselves; this only keeps a faulty one from moving it.
    layout()->setSizeConstraint(QLayout::SetNoConstraint);
    update();

    registry.setWindow(this);
    RegisterGeneratedPlugins(registry);

    // The close button asks first, records the user's leaving and releases
    // the session lock (the registry keeps the window manager alive).
    if (auto windows = registry.find<WindowManager>()) {
        QPointer<QWidget> root = centralWidget();
        // "Synchroniser et fermer" runs the cloud sync on a worker and hands
        // its end back to the main thread; the controller bounds the wait.
        WindowCloseController::CloudSync sync{
            .syncNow =
                [](std::function<void()> done) {
                    std::thread([done = std::move(done)] {
                        try {
                            if (MongoSyncService::instance().isConnected()) MongoSyncService::instance().syncNow().wait();
                        } catch (const std::exception& e) {
                            log::warning(std::string("synchronisation avant fermeture: ") + e.what());
                        }
                        Dispatcher::main().post(done);
                    }).detach();
                },
            // Queued on the sync's own worker, which the end of main joins.
            .stop = [] { (void)MongoSyncService::instance().stop(false); }};
        auto* close = new WindowCloseController(
            {.window = windows.get(), .root = [root] { return root.data(); }, .sync = std::move(sync)}, this);
        close->install();
    }
}

}  // namespace tavrin
