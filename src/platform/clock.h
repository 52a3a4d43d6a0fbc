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
    // The timers outlive the clock for the subscriptions still holding them:
    // a process-wide worker may cancel its wait after a test's clock is gone.
    struct Timers {
        std::recursive_mutex mutex;
        std::multimap<std::int64_t, std::uint64_t> due;  // due time -> timer id
        std::map<std::uint64_t, TimerEntry> entries;
    };
    std::shared_ptr<Timers> timers_ = std::make_shared<Timers>();
    std::recursive_mutex& mutex_ = timers_->mutex;
    std::int64_t now_;
    std::uint64_t nextId_ = 1;
    std::multimap<std::int64_t, std::uint64_t>& due_ = timers_->due;
    std::map<std::uint64_t, TimerEntry>& entries_ = timers_->entries;
};

}  // namespace tavrin
