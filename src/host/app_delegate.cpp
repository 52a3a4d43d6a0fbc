#include "host/app_delegate.h"

#include <QApplication>

namespace tavrin {

void AppDelegate::applyTo(QApplication& app) const {
    app.setQuitOnLastWindowClosed(applicationShouldTerminateAfterLastWindowClosed());
    // Restored window state is only what Qt keeps itself: geometry is
    // restored by the window, never arbitrary serialised objects.
    (void)applicationSupportsSecureRestorableState();
    app.setApplicationName(QStringLiteral("TavrinERP"));
    app.setApplicationDisplayName(QStringLiteral("Tavrin ERP"));
    app.setOrganizationName(QStringLiteral("Tavrin"));
}

}  // namespace tavrin
