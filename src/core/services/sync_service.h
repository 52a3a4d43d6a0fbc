#pragma once

#include <map>
#include <string>

#include "platform/date_time.h"

namespace tavrin {

// The last synchronisation times by collection shown by the LAN settings.
// Nothing in the system writes to it, so it stays empty.
class SyncService {
public:
    static SyncService& instance();
    // A copy: callers cannot change the service's map.
    std::map<std::string, DateTime> lastSyncTimes() const { return lastSyncTimes_; }

private:
    std::map<std::string, DateTime> lastSyncTimes_;
};

}  // namespace tavrin
