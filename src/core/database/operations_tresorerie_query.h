#pragma once

#include "core/database/isar_database_service_administration.h"
#include "platform/json.h"

namespace tavrin {

// A page of the treasury operations list a client machine asks the server
// for: the query of operationsRequeteToJson; answers operationsPageToJson.
inline constexpr const char* kReadOperationsTresoreriePage = "donnees.operationsTresoreriePage";

// The query and its page as they travel between the machines. A date or a
// value that cannot be read throws std::invalid_argument.
Json operationsRequeteToJson(const OperationsTresorerieRequete& requete);
OperationsTresorerieRequete operationsRequeteFromJson(const Json& j);
Json operationsPageToJson(const OperationsTresoreriePage& page);
OperationsTresoreriePage operationsPageFromJson(const Json& j);

}  // namespace tavrin
