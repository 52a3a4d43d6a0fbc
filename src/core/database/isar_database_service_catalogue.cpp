#include "core/database/isar_database_service_catalogue.h"

#include "core/database/isar_database_service_family.h"

namespace tavrin {

IsarDatabaseService& IsarCatalogueOperations::service() { return static_cast<IsarDatabaseService&>(*this); }

}  // namespace tavrin
