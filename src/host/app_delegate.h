#pragma once

class QApplication;

namespace tavrin {

// The process-wide behaviour of the application object.
class AppDelegate {
public:
    // The process ends when its last window closes.
    bool applicationShouldTerminateAfterLastWindowClosed() const { return true; }
    bool applicationSupportsSecureRestorableState() const { return true; }

    void applyTo(QApplication& app) const;
};

}  // namespace tavrin
