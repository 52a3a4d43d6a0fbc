#include "core/database/isar_database_service_ventes.h"

#include "core/database/isar_database_service_family.h"

namespace tavrin {

IsarDatabaseService& IsarVentesOperations::service() { return static_cast<IsarDatabaseService&>(*this); }

}  // namespace tavrin
