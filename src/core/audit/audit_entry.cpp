/*
 * Builds audit entries and carries them to and from JSON. Writing puts down every key, with null
 * for what is absent, while reading fills gaps with defaults and takes other values as text.
 * AuditEntry::fromJson leans on small file-local readers for plain text, optional text, the time
 * and the payload, and settles the label last. Payload errors surface or are swallowed depending
 * on whether the payload came as an object or as text.
 */
#include "core/audit/audit_entry.h"

#include "core/audit/audit_action_labels.h"

namespace tavrin {

Json AuditPayload::toJson() const {
    Json j = Json::object();
    j["before"] = before;
    j["after"] = after;
    return j;
}

AuditPayload AuditPayload::fromJson(const Json& j) {
    json::requireObject(j);
    // Both keys are checked before either is copied, so the at() calls below find an object each
    // time. An empty object passes; an array or a text throws.
    for (const char* key : {"before", "after"}) {
        const Json* v = json::find(j, key);
        if (v == nullptr) throw JsonReadError::missing(key);
        if (!v->is_object()) throw JsonReadError::expected(key, "objet attendu");
    }
    return AuditPayload{.before = j.at("before"), .after = j.at("after")};
}

AuditEntry AuditEntry::system(SystemArgs a) {
    // Looked up before the return, because the initialiser below moves module and actionKey out of
    // the arguments.
    std::string label = getAuditActionLabel(a.module, a.actionKey);
    return AuditEntry{
        .id = std::move(a.id),
        .module = std::move(a.module),
        .actionKey = std::move(a.actionKey),
        .actionLabel = std::move(label),
        .collection = std::move(a.collection),
        .recordId = std::move(a.recordId),
        .userId = std::string(kAnonymousUserId),
        .userName = std::string(kSystemUserName),
        .timestamp = a.timestamp,
        .payload = std::move(a.payload),
        .deviceId = std::nullopt,
        .machineName = std::move(a.machineName),
        .sessionId = std::nullopt,
    };
}

Json AuditEntry::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["module"] = module;
    j["actionKey"] = actionKey;
    j["actionLabel"] = actionLabel;
    j["collection"] = collection;
    j["recordId"] = recordId;
    j["userId"] = userId;
    j["userName"] = userName;
    j["timestamp"] = json::value(timestamp);
    j["payload"] = json::optValue(payload, [](const AuditPayload& p) { return p.toJson(); });
    j["deviceId"] = json::value(deviceId);
    j["machineName"] = json::value(machineName);
    j["sessionId"] = json::value(sessionId);
    return j;
}

namespace {

std::string auditEntryText(const Json& j, std::string_view key, std::string fallback) {
    const Json* v = json::find(j, key);
    return v == nullptr ? fallback : json::textOf(*v);
}

// The null that toJson writes for an absent field has to come back from here as nullopt, or an
// entry would differ from itself after a round trip.
std::optional<std::string> auditEntryOptText(const Json& j, std::string_view key) {
    const Json* v = json::find(j, key);
    if (v == nullptr) return std::nullopt;
    return json::textOf(*v);
}

// A trailing "-hh:mm", "-hhmm" or "-hh" after the time of day: an offset west
// of UTC, which must not get the "Z" that marks a zone-less text as UTC.
bool auditEntryHasNegativeOffset(const std::string& s) {
    // The search for a hyphen starts at the "T" or space, so the date's own hyphens do not count:
    // in "2025-03-01T10:00:00-05" only the last one lies after it. A bare date has no such mark
    // and is reported as having no offset.
    const auto t = s.find_first_of("T ");
    return t != std::string::npos && s.find('-', t) != std::string::npos;
}

// A fractional number, a boolean or an object matches neither branch and gives the current time,
// as a missing key does. A text gets no such leniency: even an empty one has to parse, or the read
// throws.
DateTime auditEntryReadTimestamp(const Json& j) {
    const Json* v = json::find(j, "timestamp");
    if (v != nullptr && (v->is_number_integer() || v->is_number_unsigned()))
        return DateTime::fromMillisecondsSinceEpoch(v->get<std::int64_t>(), true);
    if (v != nullptr && v->is_string()) {
        std::string text = v->get<std::string>();
        // A text without zone is a UTC time.
        if (text.find_first_of("Z+") == std::string::npos && !auditEntryHasNegativeOffset(text)) text += 'Z';
        auto d = DateTime::tryParse(text);
        // Quotes the text as it arrived, without the "Z" that may have been added to the copy.
        if (!d) throw JsonReadError("timestamp", " : date invalide \"" + v->get<std::string>() + "\"");
        return d->toUtc();
    }
    return DateTime::nowUtc();
}

// An object payload that is malformed throws, with "payload" added to the error's path. An array,
// a number, an empty text, or a text that holds something other than an object gives no payload.
std::optional<AuditPayload> auditEntryReadPayload(const Json& j) {
    const Json* v = json::find(j, "payload");
    if (v == nullptr) return std::nullopt;
    if (v->is_object()) {
        try {
            return AuditPayload::fromJson(*v);
        } catch (const JsonReadError& e) {
            throw e.nestedIn("payload");
        }
    }
    if (v->is_string() && !v->get_ref<const std::string&>().empty()) {
        // A payload kept as text is a convenience: unreadable text drops it.
        try {
            Json decoded = json::parseText(v->get_ref<const std::string&>());
            if (decoded.is_object()) return AuditPayload::fromJson(decoded);
        } catch (const JsonReadError&) {
        }
    }
    return std::nullopt;
}

}  // namespace

AuditEntry AuditEntry::fromJson(const Json& j) {
    json::requireObject(j);
    // The label is left blank in this initialiser because its fallback depends on the module and
    // actionKey being read here.
    AuditEntry e{
        .id = auditEntryText(j, "id", ""),
        .module = auditEntryText(j, "module", ""),
        .actionKey = auditEntryText(j, "actionKey", ""),
        .actionLabel = {},
        .collection = auditEntryText(j, "collection", ""),
        .recordId = auditEntryText(j, "recordId", ""),
        .userId = auditEntryText(j, "userId", std::string(kAnonymousUserId)),
        .userName = auditEntryText(j, "userName", std::string(kSystemUserName)),
        .timestamp = auditEntryReadTimestamp(j),
        .payload = auditEntryReadPayload(j),
        .deviceId = auditEntryOptText(j, "deviceId"),
        .machineName = auditEntryOptText(j, "machineName"),
        .sessionId = auditEntryOptText(j, "sessionId"),
    };
    // An empty label given stays empty; only a missing one is looked up.
    e.actionLabel = auditEntryText(j, "actionLabel", getAuditActionLabel(e.module, e.actionKey));
    return e;
}

}  // namespace tavrin
