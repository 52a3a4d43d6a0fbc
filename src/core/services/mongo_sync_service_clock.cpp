// The application clock's calibration against the cloud server.
#include "core/services/mongo_sync_service.h"
#include "platform/clock.h"

namespace tavrin {

// Estimates how far the server's clock is ahead of this machine's, assuming the server read its
// time halfway through the round trip. An early return leaves the saved offset as it was.
void MongoSyncService::syncClockWithMongo() {
    if (!store_) return;
    try {
        const std::int64_t t0 = Clock::instance().nowMicrosecondsUtc();
        // $currentDate has the server write its own time, so the stamp owes nothing to the local
        // clock.
        auto answer = store_->findAndModify("_time_probe", Json{{"_id", "probe"}},
                                            Json{{"$currentDate", Json{{"serverTime", true}}}}, true);
        const std::int64_t t1 = Clock::instance().nowMicrosecondsUtc();
        if (!answer || !answer->contains("serverTime")) return;
        const auto server = parseDateTime((*answer)["serverTime"]);
        if (!server) return;
        const std::int64_t rttMs = (t1 - t0) / 1000;
        // Both divisions drop fractions: a 7,900 µs round trip gives 7 ms, then 3 ms, so 3,000 µs.
        const std::int64_t halfUs = (rttMs / 2) * 1000;
        // Positive when the server is ahead: t0 1,000,000, half 3,000 and server 1,253,000 give
        // +250,000 µs.
        const Duration offset(server->microsecondsSinceEpoch() - (t0 + halfUs));
        saveClockOffset(offset);
        const std::int64_t offsetMs = offset.count() / 1000;  // toward zero
        log("Horloge calibrée : décalage " + std::string(offset.count() >= 0 ? "+" : "") + std::to_string(offsetMs) +
            "ms (latence " + std::to_string(rttMs) + "ms)");
    } catch (const std::exception& e) {
        log(std::string("Calibration horloge échouée (offset conservé): ") + e.what(), SyncLogType::error);
    }
}

}  // namespace tavrin
