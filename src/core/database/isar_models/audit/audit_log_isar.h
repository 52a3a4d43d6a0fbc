#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/audit/audit_entry.h"
#include "core/database/store/filter.h"
#include "core/database/store/schema.h"

namespace tavrin {

// The time stamp of a stored audit row: the application clock when its year
// lies in 1980..2100, else the machine's UTC time, so that a wild cloud
// offset cannot stamp rows that the start-up clean-up would then remove.
DateTime auditSafeClock(const DateTime& applicationClock, const DateTime& machineClock);
// The same with the two current clocks.
DateTime auditSafeNow();

// The stored audit entry ("audit_logs"). Every text is stored ("" for none).
struct AuditLogIsar {
    static constexpr const char* kCollectionName = "audit_logs";

    std::int64_t id = store::kAutoIncrement;
    std::string businessId;
    std::string module;
    std::string actionKey;
    std::string actionLabel;
    std::string collection;
    std::string recordId;
    std::string userId;
    std::string userName;
    DateTime timestamp;
    DateTime createdAt;
    DateTime updatedAt;
    std::string deviceId;
    std::string sessionId;
    std::string payloadJson;
    std::string machineName;
    // The four texts the journal's search looks in (actionLabel, userName,
    // recordId, module), each case-folded, joined by kSearchSeparator: kept
    // with the row so that a search compares stored bytes instead of folding
    // four fields of every row in its period. None on rows written before it
    // was kept; the search then looks in their fields one by one.
    std::optional<std::string> searchText;

    static constexpr char kSearchSeparator = '\x1f';

    static const store::CollectionSchema<AuditLogIsar>& schema();

    // A new row stamped with the safe clock (createdAt: the given time to
    // keep, else now; updatedAt: now). An entry without payload is stored
    // with {"before":{},"after":{}}. Throws EmptyBusinessIdError (logged) for
    // an entry without id: such rows would replace each other.
    static AuditLogIsar fromAudit(const AuditEntry& entry, const std::optional<DateTime>& createdAt = std::nullopt);
    static AuditLogIsar fromAudit(const AuditEntry& entry, const std::optional<DateTime>& createdAt,
                                  const DateTime& now);
    // Never fails: an unreadable payloadJson only drops the payload.
    AuditEntry toDomain() const;

    static store::Filter businessIdEqualTo(const std::string& value) {
        return store::Filter::equalTo("businessId", value);
    }
    // Strict bounds: a row at the bound itself is not selected.
    static store::Filter timestampGreaterThan(const DateTime& t) { return store::Filter::greaterThan("timestamp", t); }
    static store::Filter timestampLessThan(const DateTime& t) { return store::Filter::lessThan("timestamp", t); }
    // Rows whose action label, user name, record id or module contains the
    // text, letter case ignored the Unicode way ("é" finds "É").
    static store::Filter searchContains(const std::string& text);
    static store::Sort sortByTimestampDesc() { return store::Sort::desc("timestamp"); }
    // Rows stamped before 1980-01-01 00:00:00 UTC or after 2100-12-31
    // 23:59:59 UTC, which the start-up clean-up removes.
    static store::Filter timestampOutsideSafeRange();
};

}  // namespace tavrin
