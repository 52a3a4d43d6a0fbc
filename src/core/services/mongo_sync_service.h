#pragma once

#include <atomic>
#include <chrono>

#include "platform/date_time.h"

namespace tavrin {

class Preferences;

// The cloud sync's single instance. For now it carries the application clock
// that every record is stamped with: the machine's UTC time plus the offset
// measured against the cloud server, so that sites with wrong clocks still
// agree on which version of a record is newer. The offset stays zero until the
// cloud sync loads or measures it.
class MongoSyncService {
public:
    static constexpr const char* kClockOffsetPreference = "mongo_clock_offset_ms";
    // A larger offset is taken for a wrong measurement.
    static constexpr Duration kMaxClockOffset = std::chrono::hours(24);

    static MongoSyncService& instance();
    // Over the given preferences (tests); the single instance uses the platform's.
    explicit MongoSyncService(Preferences* preferences = nullptr);

    // The application clock: a UTC value.
    DateTime nowMongo() const;
    static DateTime now() { return instance().nowMongo(); }
    Duration clockOffset() const { return Duration(offsetUs_.load()); }

    // The stored offset becomes the current one; a stored value beyond 24 h
    // is discarded (offset zero, preference removed).
    void loadClockOffset();
    // Keeps an offset within 24 h and stores it in whole milliseconds
    // (truncated toward zero); a larger one gives zero and removes the preference.
    void saveClockOffset(Duration offset);

private:
    Preferences& preferences() const;

    Preferences* preferences_;
    std::atomic<std::int64_t> offsetUs_{0};
};

}  // namespace tavrin
