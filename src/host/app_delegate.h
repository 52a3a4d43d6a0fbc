#pragma once

class QApplication;
class QIcon;

namespace tavrin {

// The process-wide behaviour of the application object.
class AppDelegate {
public:
    // The desktop entry's name without ".desktop": the window's application
    // id on Wayland, and the name the package installs the entry and icons as.
    static constexpr const char* kDesktopFileName = "local.tavrin_erp.TavrinERP";

    // The process ends when its last window closes.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    bool applicationSupportsSecureRestorableState() const { return true; }

    void applyTo(QApplication& app) const;

    // The application's icon in every size the package installs.
    static QIcon applicationIcon();
};

}  // namespace tavrin
