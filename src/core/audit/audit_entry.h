#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin {

// The entity's values before and after an action (objects with text keys;
// an empty object when there was nothing).
struct AuditPayload {
    Json before = Json::object();
    Json after = Json::object();

    Json toJson() const;
    // Both "before" and "after" must be objects; anything else throws JsonReadError.
    static AuditPayload fromJson(const Json& j);

    bool operator==(const AuditPayload&) const = default;
};

// One action of a user or of the system, for the audit journal ("audit_logs").
struct AuditEntry {
    static constexpr std::string_view kAnonymousUserId = "anonymous";
    static constexpr std::string_view kSystemUserName = "Système / Non authentifié";

    std::string id;  // UUID v4
    std::string module;
    std::string actionKey;
    std::string actionLabel;
    std::string collection;
    std::string recordId;
    std::string userId;
    std::string userName;
    DateTime timestamp;
    std::optional<AuditPayload> payload;
    std::optional<std::string> deviceId;
    std::optional<std::string> machineName;
    std::optional<std::string> sessionId;

    // An action made without a signed-in user.
    struct SystemArgs {
        std::string id;
        std::string module;
        std::string actionKey;
        std::string collection;
        std::string recordId;
        DateTime timestamp;
        std::optional<AuditPayload> payload{};
        std::optional<std::string> machineName{};
    };
    // userId "anonymous", userName "Système / Non authentifié", the table's
    // label, no device or session.
    static AuditEntry system(SystemArgs args);
    // Exactly "anonymous", case counting.
    bool isSystemAction() const { return userId == kAnonymousUserId; }

    // Thirteen keys; no "createdAt" or "updatedAt" (those are the row's).
    Json toJson() const;
    // Tolerant but for two cases, which throw JsonReadError: a "timestamp"
    // text that is no date, and a "payload" object without "before" and
    // "after" objects. Every text key takes any value as text; a timestamp
    // may be ISO text (no zone: UTC; "Z", "+hh:mm" and "-hh:mm" offsets) or
    // an integer of milliseconds, and ends in UTC; a missing one is now.
    static AuditEntry fromJson(const Json& j);

    bool operator==(const AuditEntry&) const = default;
};

}  // namespace tavrin
