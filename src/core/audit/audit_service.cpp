/*
 * Writes audit entries to the database and holds the identity of whoever is signed in. log takes
 * the user from that shared identity, logBy takes one from its caller, and logSystem records
 * without one; all three check the record id, derive the entry's id, correct the time and end in
 * addAuditLog. The identity sits behind a mutex in one static object, so it is common to every
 * AuditService, whereas the database and host name can differ per instance through Options.
 */
#include "core/audit/audit_service.h"

#include <unistd.h>

#include <array>
#include <mutex>

#include "core/audit/audit_action_labels.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/mongo_sync_service.h"
#include "platform/ids.h"

namespace tavrin {

namespace {

struct Identity {
    std::mutex mutex;
    std::string userId;
    std::string userName;
};

// Created on first use, which the language makes thread-safe, so it is ready whichever thread or
// static initialiser asks first.
Identity& identity() {
    static Identity id;
    return id;
}

constexpr std::array<std::string_view, 6> kGenericLabels = {
    "catalogue", "commande_consulter", "ventes_historique", "pos_historique", "session_caisse", "caisse_consulter"};

// An entry's id follows from the user action that writes it (the action's
// key, kept across its retries, or a fresh one outside an action) and from
// what it records. An action pressed again after a lost answer writes the
// same entry again, and the server, which stores each id once, keeps one.
// The id keeps the UUID form the journal has always held.
std::string auditEntryId(const std::string& module, const std::string& actionKey, const std::string& recordId) {
    std::string h = sha256Hex(lanOperationKey("audit." + module + "." + actionKey) + '\n' + recordId).substr(0, 32);
    // Position 12 opens the third group and holds the UUID version. Position 16 opens the fourth
    // and holds the variant, which must be 8, 9, a or b: a hash digit "e" is 14, 14 & 3 is 2, and
    // index 2 gives "a".
    h[12] = '4';
    // not typed: an identifier's hex digit
    h[16] = "89ab"[std::stoi(h.substr(16, 1), nullptr, 16) & 3];
    return h.substr(0, 8) + '-' + h.substr(8, 4) + '-' + h.substr(12, 4) + '-' + h.substr(16, 4) + '-' + h.substr(20);
}

}  // namespace

AuditService& AuditService::instance() {
    static AuditService service(Options{});
    return service;
}

AuditService::AuditService(Options options) : options_(std::move(options)) {}

// Resolved at each call and not in the constructor, so building a service does not by itself reach
// for the process-wide database.
IsarDatabaseService& AuditService::database() const {
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}

std::string AuditService::machineName() const {
    return options_.machineName ? options_.machineName() : systemMachineName();
}

std::string AuditService::systemMachineName() {
    std::array<char, 256> buffer{};
    // One byte fewer than the buffer is offered, and the buffer starts zeroed, so the name ends in
    // a null even if the system cuts it short.
    if (::gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
    return std::string(buffer.data());
}

std::string AuditService::currentUserId() {
    std::lock_guard lock(identity().mutex);
    return identity().userId;
}

std::string AuditService::currentUserName() {
    std::lock_guard lock(identity().mutex);
    return identity().userName;
}

// Both fields change under one lock, so no reader finds the object half updated.
void AuditService::setIdentity(const std::string& userId, const std::string& userName) {
    std::lock_guard lock(identity().mutex);
    identity().userId = userId;
    identity().userName = userName;
}

// An empty user id is what log takes as nobody signed in.
void AuditService::clearIdentity() { setIdentity({}, {}); }

// The blank characters only decide whether the id is empty. The generic labels are compared with
// the raw text, so " catalogue" with a leading space is accepted.
void AuditService::validateRecordId(const std::string& recordId) {
    const auto first = recordId.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) throw AuditRecordIdError(kEmptyRecordId, recordId);
    for (const auto label : kGenericLabels)
        if (recordId == label) throw AuditRecordIdError(kGenericRecordId, recordId);
}

// Both bounds are inclusive, and a time within them is returned as it came, without conversion to
// UTC.
DateTime AuditService::validateAndCorrectTimestamp(const DateTime& t) {
    const int year = t.year();
    if (year >= 1980 && year <= 2100) return t;
    return DateTime::nowUtc();
}

// Anything but an object, null included, is replaced by an empty object. AuditPayload::fromJson
// refuses other types, so this keeps the stored payload readable.
AuditPayload AuditService::buildPayload(const std::optional<Json>& before, const Json& after) {
    AuditPayload payload;
    if (before && before->is_object()) payload.before = *before;
    if (after.is_object()) payload.after = after;
    return payload;
}

void AuditService::log(const std::string& actionKey, const Json& details, const std::string& recordId) {
    const std::string userId = currentUserId();
    const std::string userName = currentUserName();
    // Tested ahead of the record id, so a call made while nobody is signed in returns quietly even
    // with an id that would otherwise throw.
    if (userId.empty() || userId == AuditEntry::kAnonymousUserId) return;
    validateRecordId(recordId);
    const std::string machine = machineName();
    // A sign-out or another sign-in while the host name was read: the entry
    // would be attributed to the wrong person.
    if (currentUserId() != userId) return;
    const DateTime timestamp = validateAndCorrectTimestamp(MongoSyncService::now());
    AuditEntry entry{
        .id = auditEntryId("auth", actionKey, recordId),
        .module = "auth",
        .actionKey = actionKey,
        .actionLabel = getAuditActionLabel("auth", actionKey),
        .collection = "users",
        .recordId = recordId,
        .userId = userId,
        .userName = userName,
        .timestamp = timestamp,
        .payload = buildPayload(std::nullopt, details),
        .machineName = machine,
    };
    database().addAuditLog(entry);
}

void AuditService::logSystem(const SystemEntry& e) {
    validateRecordId(e.recordId);
    const std::string id = auditEntryId(e.module, e.actionKey, e.recordId);
    const DateTime timestamp = validateAndCorrectTimestamp(MongoSyncService::now());
    AuditPayload payload = buildPayload(e.before, e.after);
    const std::string machine = machineName();
    AuditEntry entry = AuditEntry::system({
        .id = id,
        .module = e.module,
        .actionKey = e.actionKey,
        .collection = e.collection,
        .recordId = e.recordId,
        .timestamp = timestamp,
        .payload = std::move(payload),
        .machineName = machine,
    });
    // Replaces the label that AuditEntry::system took from the table.
    if (e.actionLabel) entry.actionLabel = *e.actionLabel;
    database().addAuditLog(entry);
}

// The process-wide identity plays no part here: the entry carries the user passed in. An empty or
// "anonymous" user id goes to logSystem, which ignores userName.
void AuditService::logBy(const SystemEntry& e, const std::string& userId, const std::string& userName) {
    if (userId.empty() || userId == AuditEntry::kAnonymousUserId) return logSystem(e);
    validateRecordId(e.recordId);
    database().addAuditLog(AuditEntry{
        .id = auditEntryId(e.module, e.actionKey, e.recordId),
        .module = e.module,
        .actionKey = e.actionKey,
        .actionLabel = e.actionLabel.value_or(getAuditActionLabel(e.module, e.actionKey)),
        .collection = e.collection,
        .recordId = e.recordId,
        .userId = userId,
        .userName = userName,
        .timestamp = validateAndCorrectTimestamp(MongoSyncService::now()),
        .payload = buildPayload(e.before, e.after),
        .machineName = machineName(),
    });
}

// The catch takes every exception because one leaving a noexcept function would end the process
// through std::terminate.
void AuditService::cleanupCorruptedAudits() noexcept {
    try {
        database().cleanupCorruptedAuditTimestamps();
    } catch (...) {
        // Start-up housekeeping: a failure here must never stop the start.
    }
}

}  // namespace tavrin
