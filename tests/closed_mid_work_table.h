#pragma once

// A table of pages closed (or switched away from) the moment their work
// starts: the workers must end on what they own, their results be dropped on
// the main thread, and nothing run on a freed page (the sanitizer build
// reports any use after free). Shared so that each screen's rows can sit with
// the fixture that builds its services.
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "core/widgets/page_stack.h"

namespace tavrin::testing {

// One row: the page to open and what starts its work (none: the load the
// page starts by itself), after its first load when `loadFirst`.
struct ClosedMidWorkCase {
    const char* what;
    std::function<QWidget*()> make;
    std::function<void(QWidget*)> start{};
    bool loadFirst = false;
};

// Pushes the page, lets `start` begin its work, then closes it at once and
// lets the workers end.
inline void closedMidWorkOpenStartAndClose(PageStack& stack, QWidget* page, const std::function<void(QWidget*)>& start,
                                           bool loadFirst, const std::function<void()>& settle) {
    QPointer<QWidget> guard(page);
    stack.push(page);
    if (loadFirst) settle();
    ASSERT_TRUE(guard);
    if (start) start(page);
    stack.pop();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(guard) << "the page is gone while its work runs";
    settle();
}

inline void closedMidWorkRunTable(PageStack& stack, const std::vector<ClosedMidWorkCase>& cases,
                                  const std::function<void()>& settle) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        closedMidWorkOpenStartAndClose(stack, c.make(), c.start, c.loadFirst, settle);
    }
}

// A dialog opened over the page stack, its work started, then deleted at once.
inline void closedMidWorkDialog(const char* what, const std::function<QWidget*()>& make,
                                const std::function<void(QWidget*)>& start, const std::function<void()>& settle) {
    SCOPED_TRACE(what);
    QPointer<QWidget> dialog(make());
    ASSERT_TRUE(dialog);
    if (start) start(dialog);
    delete dialog.data();
    settle();
}

}  // namespace tavrin::testing
