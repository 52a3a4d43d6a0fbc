#include <QApplication>

#include "app_main.h"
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

    return app.exec();
}
