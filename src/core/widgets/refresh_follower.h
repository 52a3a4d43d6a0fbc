#pragma once

#include <QObject>

#include <cstdint>
#include <functional>

#include "core/repository/posted_value_notifier.h"
#include "platform/subscription.h"

class QWidget;

namespace tavrin {

// Reloads a screen silently on each change of a refresh counter while the
// screen is shown. Ticks that arrive before the reload ran fold into it: a
// reload runs only for the newest generation.
class RefreshFollower : public QObject {
    Q_OBJECT
public:
    // counter null: the change feed's counter.
    RefreshFollower(QWidget* screen, PostedValueNotifier<int>* counter, std::function<void()> reload);
    std::uint64_t generation() const { return generation_; }

private:
    QWidget* screen_;
    std::function<void()> reload_;
    std::uint64_t generation_ = 0;
    Subscription subscription_;
};

}  // namespace tavrin
