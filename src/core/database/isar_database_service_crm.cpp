#include "core/database/isar_database_service_crm.h"

#include "core/database/isar_database_service_family.h"

namespace tavrin {

IsarDatabaseService& IsarCrmOperations::service() { return static_cast<IsarDatabaseService&>(*this); }

}  // namespace tavrin
