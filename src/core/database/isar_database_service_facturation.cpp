#include "core/database/isar_database_service_facturation.h"

#include "core/database/isar_database_service_family.h"

namespace tavrin {

IsarDatabaseService& IsarFacturationOperations::service() { return static_cast<IsarDatabaseService&>(*this); }

}  // namespace tavrin
