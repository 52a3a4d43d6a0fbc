#include "core/services/mongo_sync_service.h"

#include "platform/clock.h"
#include "platform/plugins/plugins.h"
#include "platform/preferences.h"

namespace tavrin {

namespace {

constexpr std::int64_t kMongoMaxOffsetMs =
    std::chrono::duration_cast<std::chrono::milliseconds>(MongoSyncService::kMaxClockOffset).count();

}  // namespace

MongoSyncService& MongoSyncService::instance() {
    static MongoSyncService service;
    return service;
}

MongoSyncService::MongoSyncService(Preferences* preferences) : preferences_(preferences) {}

Preferences& MongoSyncService::preferences() const {
    return preferences_ ? *preferences_ : plugins::preferences();
}

DateTime MongoSyncService::nowMongo() const {
    return DateTime::fromMicrosecondsSinceEpoch(Clock::instance().nowMicrosecondsUtc() + offsetUs_.load(), true);
}

void MongoSyncService::loadClockOffset() {
    Preferences& prefs = preferences();
    const std::int64_t ms = prefs.getInt(kClockOffsetPreference).value_or(0);
    if (ms >= -kMongoMaxOffsetMs && ms <= kMongoMaxOffsetMs) {
        offsetUs_.store(ms * 1000);
        return;
    }
    offsetUs_.store(0);
    try {
        prefs.remove(kClockOffsetPreference);
    } catch (const PreferencesError&) {
        // The value is ignored at every load anyway.
    }
}

void MongoSyncService::saveClockOffset(Duration offset) {
    Preferences& prefs = preferences();
    const bool within = offset >= -kMaxClockOffset && offset <= kMaxClockOffset;
    offsetUs_.store(within ? offset.count() : 0);
    try {
        if (within)
            prefs.setInt(kClockOffsetPreference, offset.count() / 1000);  // truncates toward zero
        else
            prefs.remove(kClockOffsetPreference);
    } catch (const PreferencesError&) {
        // The offset in use is right; only the next start begins from the old value.
    }
}

}  // namespace tavrin
