#include "core/database/isar_database_service_administration.h"

#include "core/database/isar_database_service_family.h"

namespace tavrin {

IsarDatabaseService& IsarAdministrationOperations::service() { return static_cast<IsarDatabaseService&>(*this); }

}  // namespace tavrin
