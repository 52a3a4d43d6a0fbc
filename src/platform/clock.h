#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "platform/date_time.h"
#include "platform/subscription.h"

namespace tavrin {

// The device clock and its timers. Production uses SystemClock (Qt timers on
// the main loop); tests install a ManualClock and move time by hand, which
// fires the due timers in order on the calling thread.
class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t nowMicrosecondsUtc() const = 0;
    // Calls fn after delay (and every delay when repeating) on the main thread
    // until the subscription ends.
    virtual Subscription startTimer(Duration delay, bool repeating, std::function<void()> fn) = 0;

    static Clock& instance();
    // Tests install their clock; nullptr restores the system clock.
    static void setInstance(std::shared_ptr<Clock> clock);
};

class SystemClock : public Clock {
public:
    std::int64_t nowMicrosecondsUtc() const override;
    Subscription startTimer(Duration delay, bool repeating, std::function<void()> fn) override;
};

class ManualClock : public Clock {
public:
    explicit ManualClock(DateTime start = DateTime::utc(2024, 1, 15, 10, 0));
    std::int64_t nowMicrosecondsUtc() const override;
    Subscription startTimer(Duration delay, bool repeating, std::function<void()> fn) override;

    void set(DateTime t);
    // Moves time forward, firing each due timer at its own time, in order.
    void advance(Duration d);

private:
    struct TimerEntry {
        Duration interval;
        bool repeating;
        std::function<void()> fn;
    };
    mutable std::recursive_mutex mutex_;
    std::int64_t now_;
    std::uint64_t nextId_ = 1;
    std::multimap<std::int64_t, std::uint64_t> due_;  // due time -> timer id
    std::map<std::uint64_t, TimerEntry> timers_;
};

}  // namespace tavrin
