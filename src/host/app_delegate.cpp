#include "host/app_delegate.h"

#include <QApplication>
#include <QIcon>

namespace tavrin {

QIcon AppDelegate::applicationIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/tavrin/icons/tavrin-erp-%1.png").arg(size), QSize(size, size));
    return icon;
}

void AppDelegate::applyTo(QApplication& app) const {
    app.setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    // Restored window state is only what Qt keeps itself: geometry is
    // restored by the window, never arbitrary serialised objects.
    (void)applicationSupportsSecureRestorableState();
    // The application name is also the X11 window class the desktop entry's
    // StartupWMClass names.
    app.setApplicationName(QStringLiteral("TavrinERP"));
    app.setApplicationDisplayName(QStringLiteral("Tavrin ERP"));
    app.setOrganizationName(QStringLiteral("Tavrin"));
    app.setDesktopFileName(QString::fromLatin1(kDesktopFileName));
    app.setWindowIcon(applicationIcon());
}

}  // namespace tavrin
