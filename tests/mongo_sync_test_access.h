#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "core/services/mongo_sync_service.h"

namespace tavrin {

// Reaches steps of the cloud sync that tests take one at a time.
class MongoSyncServiceTestAccess {
public:
    static void log(MongoSyncService& s, const std::string& m) { s.log(m); }
    // One collection's pull, on the calling thread; how many documents changed here.
    static std::int64_t pullCollection(MongoSyncService& s, const std::string& c) {
        std::int64_t received = 0;
        s.pullCollection(c, received);
        return received;
    }
    // One collection's push, on the calling thread.
    static void pushCollection(MongoSyncService& s, const std::string& c) { s.pushCollection(c); }
    // The clock the write slices read their time on.
    static void setSliceClock(MongoSyncService& s, std::chrono::steady_clock::time_point (*now)()) { s.sliceNow_ = now; }
};

}  // namespace tavrin
