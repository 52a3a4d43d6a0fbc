#include "core/database/isar_database_service_native.h"

namespace tavrin {

// First-start seeds and the start-up repairs that opening runs.

void IsarDatabaseService::migrateLegacyParametresModulesToUnifiedCollection() {}

void IsarDatabaseService::seedDefaultAdminUserIfNeeded() {}

void IsarDatabaseService::seedDefaultWarehouseIfNeeded() {}

}  // namespace tavrin
