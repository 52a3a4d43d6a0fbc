#include "core/database/isar_database_service_clients.h"

#include "core/database/isar_database_service_family.h"

namespace tavrin {

IsarDatabaseService& IsarClientsOperations::service() { return static_cast<IsarDatabaseService&>(*this); }

}  // namespace tavrin

namespace tavrin {

void IsarDatabaseService::mirrorClientsToContactsIfNeeded() {}

}  // namespace tavrin
