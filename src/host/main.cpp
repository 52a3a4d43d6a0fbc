#include <QApplication>

#include "app_main.h"
#include "core/widgets/lan_gui_thread_guard.h"
#include "core/services/mongo_sync_service.h"
#include "host/app_delegate.h"
#include "host/main_window.h"
#include "platform/dispatcher.h"

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const tavrin::AppDelegate delegate;
    delegate.applyTo(app);
    // Work handed back by workers runs on this loop.
    tavrin::Dispatcher::setMain(std::make_shared<tavrin::QtMainDispatcher>());
    // The start-up sequence runs while the window shows the initialisation page.
    tavrin::startApplication();

    // Owned by the loop: the window manager destroys it when the user leaves.
    auto* window = new tavrin::MainWindow();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    // Debug builds: a LAN call left on this thread fails loudly, naming itself.
    tavrin::installLanGuiThreadGuard();

    const int code = app.exec();
    // The cloud sync's worker ends here, while the loop's application and the
    // services it writes to still exist (a stop asked by the window's close
    // runs now), never under the process's own end.
    tavrin::MongoSyncService::instance().shutdown();
    return code;
}
