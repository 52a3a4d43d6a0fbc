#pragma once

// The definition of StockService::enUnTout, shared by the files of the
// service that use it (each compiles it where it needs it).

#include "core/database/isar_database_service_native.h"
#include "features/stocks/services/stock_service.h"

namespace tavrin::stocks {

template <class F>
auto StockService::enUnTout(F&& etapes) -> decltype(etapes()) {
    // The rollback undoes every step, the counters drawn included.
    return db_.runBatchedSyncEvents(std::forward<F>(etapes));
}

}  // namespace tavrin::stocks
