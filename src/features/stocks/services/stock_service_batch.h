#pragma once

// The stock service's all-or-nothing runner, shared by the source files of
// the service that use it (a unity batch may hold any of them alone).

#include <utility>

#include "core/database/isar_database_service_native.h"
#include "features/stocks/services/stock_service.h"

namespace tavrin::stocks {

template <class F>
auto StockService::enUnTout(F&& etapes) -> decltype(etapes()) {
    // The rollback undoes every step, the counters drawn included.
    return db_.runBatchedSyncEvents(std::forward<F>(etapes));
}

}  // namespace tavrin::stocks
