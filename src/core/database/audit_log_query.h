#pragma once

#include <cstdint>
#include <utility>

#include "core/database/isar_database_service_administration.h"
#include "platform/json.h"

namespace tavrin {

// The audit journal's page a client machine asks the server for: the
// journal's filters and "limit" (see auditLogQueryToJson); answers
// {"entries": [...]}, newest first.
inline constexpr const char* kReadJournalAudit = "donnees.journalAudit";

// The journal query as it travels to the server machine and back. A date
// that cannot be read throws std::invalid_argument; a missing limit is -1 (all).
Json auditLogQueryToJson(std::int64_t limit, const AuditLogFilters& filters);
std::pair<std::int64_t, AuditLogFilters> auditLogQueryFromJson(const Json& j);

}  // namespace tavrin
