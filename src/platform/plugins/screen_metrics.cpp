/*
 * Copies Qt's display data into plain structs, so callers need no Qt types. primaryScreen()
 * searches whatever list screens() returns, afresh at each call.
 */
#include "platform/plugins/screen_metrics.h"

#include <QGuiApplication>
#include <QScreen>

namespace tavrin {

namespace {

ScreenRect screenMetricsRect(const QRect& r) { return ScreenRect{r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

std::optional<ScreenInfo> ScreenMetrics::primaryScreen() const {
    const auto all = screens();
    for (const auto& s : all)
        if (s.primary) return s;
    // With no display flagged primary, the first in the list stands in; nullopt means an empty
    // list.
    if (!all.empty()) return all.front();
    return std::nullopt;
}

std::vector<ScreenInfo> QtScreenMetrics::screens() const {
    std::vector<ScreenInfo> out;
    // Displays are known only to a QGuiApplication: under a bare QCoreApplication, or none, the
    // list is empty.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return out;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* s : QGuiApplication::screens()) {
        out.push_back(ScreenInfo{
            .name = s->name().toStdString(),
            .geometry = screenMetricsRect(s->geometry()),
            .availableGeometry = screenMetricsRect(s->availableGeometry()),
            .devicePixelRatio = s->devicePixelRatio(),
            .primary = s == primary,
        });
    }
    return out;
}

}  // namespace tavrin
