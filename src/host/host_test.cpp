/*
 * Tests the main window, the plug-in registration and the application-wide settings against a real
 * QApplication. Tests that need a registry create their own instead of using the global one, so
 * plug-ins registered in one do not show up in another. The QApplication is shared, however: what
 * applyTo sets on it stays in force for later tests. The last test runs the event loop for real
 * and follows a window from the close request to its deletion.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "core/screens/initialization_page.h"
#include "host/app_delegate.h"
#include "host/generated_plugin_registrant.h"
#include "host/main_window.h"
#include "platform/plugins/plugins.h"

namespace tavrin {
namespace {

TEST(MainWindow, OpensWithTheInitialisationPageAndKeepsItsFrame) {
    PluginRegistry registry;
    // The registry is declared before the window and so outlives it, here and in the tests below;
    // the window hands itself to the registry while it is being built.
    auto* window = new MainWindow(registry);
    // Taken after the constructor, so the root view is already in place, and before show(), so the
    // later comparison catches a resize caused by showing.
    const QRect before = window->geometry();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // boundedTo takes the smaller value of each dimension: 1280 x 800 on an available area of 1024
    // x 768 gives 1024 x 768.
    EXPECT_EQ(before.size(), QSize(MainWindow::kDefaultWidth, MainWindow::kDefaultHeight).boundedTo(screen.size()))
        << "the default size, within the display";
    window->show();
    EXPECT_EQ(window->windowTitle(), "Tavrin ERP");
    EXPECT_EQ(window->geometry().size(), before.size()) << "the root view does not resize the window";

    auto* page = window->rootView()->findChild<InitializationPage*>();
    ASSERT_NE(page, nullptr);
    auto* name = page->findChild<QLabel*>("loadingProductName");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "TavrinERP");
    EXPECT_FALSE(page->ready()) << "no start-up sequence runs in this test";
    EXPECT_EQ(registry.window(), window);
    delete window;
}

TEST(MainWindow, APageWiderThanTheScreenDoesNotWidenTheWindow) {
    PluginRegistry registry;
    MainWindow window(registry);
    window.show();
    const QSize before = window.size();
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    auto* page = new QWidget;
    // On a screen 1920 px wide the page demands 2220. With the layout's usual constraint the
    // window would have to grow to that minimum.
    page->setMinimumSize(screen.width() + 300, 100);
    window.setCentralWidget(page);
    // Layout changes are posted as events, so the size means something only after they have been
    // handled.
    QApplication::processEvents();
    EXPECT_EQ(window.size(), before);
    EXPECT_LE(window.width(), screen.width());
}

TEST(RegisterGeneratedPlugins, RegistersTheNinePlatformServicesInOrder) {
    PluginRegistry registry;
    // No window has been set on this registry, so registration has to work without one.
    RegisterGeneratedPlugins(registry);
    // Comparing the whole vector catches a changed order, a duplicate and an extra entry as well
    // as an absent one.
    EXPECT_EQ(registry.pluginNames(),
              (std::vector<std::string>{"FilePickerPlugin", "FileSelectorPlugin", "SecureKeyStorePlugin",
                                        "DatabaseCorePlugin", "PrintingPlugin", "ScreenMetricsPlugin",
                                        "PreferencesPlugin", "UrlLauncherPlugin", "WindowManagerPlugin"}));
    EXPECT_NE(registry.find<FilePicker>(), nullptr);
    EXPECT_NE(registry.find<FileSelector>(), nullptr);
    EXPECT_NE(registry.find<SecureKeyStore>(), nullptr);
    EXPECT_NE(registry.find<DatabaseCore>(), nullptr);
    EXPECT_NE(registry.find<Printing>(), nullptr);
    EXPECT_NE(registry.find<ScreenMetrics>(), nullptr);
    EXPECT_NE(registry.find<Preferences>(), nullptr);
    EXPECT_NE(registry.find<UrlLauncher>(), nullptr);
    EXPECT_NE(registry.find<WindowManager>(), nullptr);
}

TEST(AppDelegate, GivesTheWindowsTheApplicationIconAndTheDesktopEntryName) {
    QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    AppDelegate().applyTo(*app);
    EXPECT_EQ(QGuiApplication::desktopFileName(), QStringLiteral("local.tavrin_erp.TavrinERP"));
    // The X11 window class the desktop entry's StartupWMClass names.
    EXPECT_EQ(QCoreApplication::applicationName(), QStringLiteral("TavrinERP"));
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    QList<int> sizes;
    // One width per picture added to the icon, in the order applicationIcon adds them.
    for (const QSize& s : icon.availableSizes()) sizes << s.width();
    EXPECT_EQ(sizes, (QList<int>{16, 24, 32, 48, 64, 128, 256}));
    // The pictures are the compiled-in ones, not empty placeholders: the
    // tile's white centre and the blue edge.
    const QImage big = icon.pixmap(256, 256).toImage();
    EXPECT_EQ(big.pixelColor(128, 60), QColor(Qt::white));
    // Compares channels instead of an exact colour, so the shade may vary. A grey or fully
    // transparent pixel has equal channels and fails.
    EXPECT_EQ(big.pixelColor(20, 128).blue() > big.pixelColor(20, 128).red(), true);
}

TEST(MainWindow, ClosingIsInterceptedThroughTheWindowManagerAndDestroyEndsTheLoop) {
    QApplication* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);
    AppDelegate delegate;
    EXPECT_TRUE(delegate.applicationShouldTerminateAfterLastWindowClosed());
    EXPECT_TRUE(delegate.applicationSupportsSecureRestorableState());
    delegate.applyTo(*app);
    // The exec() below relies on this setting to end when the window goes.
    EXPECT_TRUE(app->quitOnLastWindowClosed());

    PluginRegistry registry;
    auto* window = new MainWindow(registry);
    // Becomes null when the window is deleted, so it can be tested where the raw pointer would
    // dangle.
    QPointer<MainWindow> alive(window);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // Available because the window's constructor registers the plug-ins.
    auto windows = registry.find<WindowManager>();
    ASSERT_NE(windows, nullptr);

    int closeRequests = 0;
    windows->setPreventClose(true);
    windows->setCloseRequestHandler([&] {
        ++closeRequests;
        // As the application does after asking the user: leave for good.
        windows->destroy();
    });
    windows->show();

    bool stillOpenAfterClose = false;
    // Runs once exec() has started the loop.
    QTimer::singleShot(0, [&] {
        QCloseEvent event;
        QApplication::sendEvent(window, &event);
        // Read as soon as sendEvent returns: the event must be refused and the window still there,
        // so the handler's destroy() has to take effect later in the loop.
        stillOpenAfterClose = !event.isAccepted() && alive && alive->isVisible();
    });
    // A time limit: if the window never goes, the loop ends after 10 seconds with 99 and the check
    // for 0 fails instead of hanging.
    QTimer::singleShot(10000, app, [app] { app->exit(99); });
    EXPECT_EQ(app->exec(), 0) << "the last window closing ends the loop";
    EXPECT_TRUE(stillOpenAfterClose) << "a close click leaves the window open";
    EXPECT_EQ(closeRequests, 1);
    // The loop has ended, so a deletion still queued by deleteLater would not run by itself; it is
    // delivered here before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive.isNull());
}

}  // namespace
}  // namespace tavrin
