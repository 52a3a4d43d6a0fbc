#include "core/database/isar_database_service_personnel.h"

#include "core/database/isar_database_service_family.h"

namespace tavrin {

IsarDatabaseService& IsarPersonnelOperations::service() { return static_cast<IsarDatabaseService&>(*this); }

}  // namespace tavrin
