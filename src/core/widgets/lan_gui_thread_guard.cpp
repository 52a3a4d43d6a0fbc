#include "core/widgets/lan_gui_thread_guard.h"

#include <QApplication>
#include <QPointer>
#include <QThread>
#include <QWidget>

#include <vector>

namespace tavrin {

namespace {

// Touched on the application's thread only.
std::vector<QPointer<QWidget>>& lanGuardBaseline() {
    static std::vector<QPointer<QWidget>> widgets;
    return widgets;
}

bool lanGuardOnGuiThreadWithScreens() {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || QThread::currentThread() != app->thread()) return false;
    const auto& baseline = lanGuardBaseline();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // A window not shown yet is one being put together (a test's machines
        // connect while its window is built): only what the user sees counts.
        if (!widget->isVisible()) continue;
        bool old = false;
        for (const auto& kept : baseline) old = old || kept.data() == widget;
        if (!old) return true;
    }
    return false;
}

}  // namespace

void installLanGuiThreadGuard(LanGuiThreadGuard::Reporter report) {
    LanGuiThreadGuard::install(&lanGuardOnGuiThreadWithScreens, report);
}

void resetLanGuiThreadGuardBaseline() {
    auto& baseline = lanGuardBaseline();
    baseline.clear();
    for (QWidget* widget : QApplication::topLevelWidgets()) baseline.emplace_back(widget);
}

}  // namespace tavrin
