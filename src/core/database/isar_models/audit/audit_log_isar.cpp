#include "core/database/isar_models/audit/audit_log_isar.h"

#include "core/audit/audit_action_labels.h"
#include "core/database/isar_models/business_id_check.h"
#include "core/services/mongo_sync_service.h"
#include "platform/text.h"

namespace tavrin {

DateTime auditSafeClock(const DateTime& applicationClock, const DateTime& machineClock) {
    // The year is read after conversion to UTC: 2101-01-01 00:30 at UTC+1 is still 2100 and is
    // kept.
    const int year = applicationClock.toUtc().year();
    return (year >= 1980 && year <= 2100) ? applicationClock.toUtc() : machineClock.toUtc();
}

DateTime auditSafeNow() { return auditSafeClock(MongoSyncService::now(), DateTime::nowUtc()); }

const store::CollectionSchema<AuditLogIsar>& AuditLogIsar::schema() {
    using namespace store;
    using R = AuditLogIsar;
    // Built once, on the first call, and shared by reference afterwards. The names must match the
    // strings given to Filter and Sort, which the compiler can't check.
    static const CollectionSchema<R> s("AuditLogIsar", &R::id, {
        prop("actionKey", &R::actionKey),
        prop("actionLabel", &R::actionLabel),
        prop("businessId", &R::businessId, Index::uniqueReplace()),
        prop("collection", &R::collection),
        prop("createdAt", &R::createdAt),
        prop("deviceId", &R::deviceId),
        prop("machineName", &R::machineName),
        prop("module", &R::module),
        prop("payloadJson", &R::payloadJson),
        prop("recordId", &R::recordId),
        prop("searchText", &R::searchText),
        prop("sessionId", &R::sessionId),
        // The journal's queries walk this index newest first and stop at the page.
        prop("timestamp", &R::timestamp, Index::value()),
        prop("updatedAt", &R::updatedAt),
        prop("userId", &R::userId),
        prop("userName", &R::userName),
    });
    return s;
}

AuditLogIsar AuditLogIsar::fromAudit(const AuditEntry& entry, const std::optional<DateTime>& createdAt) {
    return fromAudit(entry, createdAt, auditSafeNow());
}

AuditLogIsar AuditLogIsar::fromAudit(const AuditEntry& e, const std::optional<DateTime>& createdAt,
                                     const DateTime& now) {
    requireBusinessId("AuditLogIsar", e.id);
    // id stays kAutoIncrement and searchText is filled below. The entry's own timestamp is
    // converted to UTC but not checked for range, so timestampOutsideSafeRange can find such rows.
    AuditLogIsar row{
        .businessId = e.id,
        .module = e.module,
        .actionKey = e.actionKey,
        .actionLabel = e.actionLabel.empty() ? getAuditActionLabel(e.module, e.actionKey) : e.actionLabel,
        .collection = e.collection,
        .recordId = e.recordId,
        .userId = e.userId,
        .userName = e.userName,
        .timestamp = e.timestamp.toUtc(),
        .createdAt = createdAt.value_or(now),
        .updatedAt = now,
        .deviceId = e.deviceId.value_or(""),
        .sessionId = e.sessionId.value_or(""),
        .payloadJson = json::dumpCompact(e.payload ? e.payload->toJson() : AuditPayload{}.toJson()),
        .machineName = e.machineName.value_or(""),
    };
    std::string search;
    // Reads the row, not the entry, so a label looked up above can be searched too. The pointer
    // test leaves the separator out before the first field.
    for (const std::string* field : {&row.actionLabel, &row.userName, &row.recordId, &row.module}) {
        if (field != &row.actionLabel) search += kSearchSeparator;
        search += text::foldCase(*field);
    }
    row.searchText = std::move(search);
    return row;
}

store::Filter AuditLogIsar::searchContains(const std::string& text) {
    using store::Filter;
    // The slower search, field by field, for rows without searchText and for texts that the joined
    // form can't answer.
    const auto eachField = [&] {
        return Filter::contains("actionLabel", text, false) || Filter::contains("userName", text, false) ||
               Filter::contains("recordId", text, false) || Filter::contains("module", text, false);
    };
    // Must be the same folding as in fromAudit, or the byte search would miss rows.
    const std::string folded = text::foldCase(text);
    // A text holding the separator could match across two fields of the kept form.
    if (folded.empty() || folded.find(kSearchSeparator) != std::string::npos) return eachField();
    // Both sides are folded already: a plain byte search, no folding per row.
    return Filter::contains("searchText", folded, true) || (Filter::isNull("searchText") && eachField());
}

namespace {

// Gives no payload for an empty text, for JSON that isn't an object, and when parsing or fromJson
// throws JsonReadError, as for an object without "after".
std::optional<AuditPayload> auditLogReadPayload(const std::string& text) {
    if (text.empty()) return std::nullopt;
    try {
        Json decoded = json::parseText(text);
        if (!decoded.is_object()) return std::nullopt;
        return AuditPayload::fromJson(decoded);
    } catch (const JsonReadError&) {
        return std::nullopt;
    }
}

std::optional<std::string> auditLogOptional(const std::string& s) {
    return s.empty() ? std::nullopt : std::optional<std::string>(s);
}

}  // namespace

// An entry saved without payload comes back with one holding two empty maps, not with none.
AuditEntry AuditLogIsar::toDomain() const {
    return AuditEntry{
        .id = businessId,
        .module = module,
        .actionKey = actionKey,
        .actionLabel = actionLabel.empty() ? getAuditActionLabel(module, actionKey) : actionLabel,
        .collection = collection,
        .recordId = recordId,
        .userId = userId,
        .userName = userName,
        .timestamp = timestamp,
        .payload = auditLogReadPayload(payloadJson),
        .deviceId = auditLogOptional(deviceId),
        .machineName = auditLogOptional(machineName),
        .sessionId = auditLogOptional(sessionId),
    };
}

// Keep in step with the years in auditSafeClock: a narrower range here would select rows stamped
// with an accepted clock.
store::Filter AuditLogIsar::timestampOutsideSafeRange() {
    return timestampLessThan(DateTime::utc(1980, 1, 1)) || timestampGreaterThan(DateTime::utc(2100, 12, 31, 23, 59, 59));
}

}  // namespace tavrin
