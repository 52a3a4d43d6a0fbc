#pragma once

#include <cmath>
#include <string>
#include <string_view>

#include "core/database/isar_database_service_native.h"

namespace tavrin {

// A stock figure set outright on a stored record (an edit, a count) reaches
// the other sites as the increment from the figure it replaced, like a sale:
// their own moves meanwhile still count, and the figure they end with is the
// one set here plus those moves. A pulled copy records none.
inline void recordStockFigureSet(IsarDatabaseService& s, std::string_view collection, const std::string& id,
                                 const char* field, double before, double after) {
    if (s.isCloudPull() || std::abs(after - before) < 1e-9) return;
    s.recordSyncEvent(collection, id, SyncEvent::kDelta, Json{{"inc", {{field, after - before}}}});
}

}  // namespace tavrin
