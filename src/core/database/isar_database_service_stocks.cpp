#include "core/database/isar_database_service_stocks.h"

#include "core/database/isar_database_service_family.h"

namespace tavrin {

IsarDatabaseService& IsarStocksOperations::service() { return static_cast<IsarDatabaseService&>(*this); }

}  // namespace tavrin
