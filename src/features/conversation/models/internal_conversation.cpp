/*
 * Converts a conversation between users to and from JSON and answers questions about its
 * participants. Reading is strict about structure: a wrong container type throws a JsonReadError
 * that names the key, and list or count errors also name the element. fromJson relies on the
 * conversationRead helpers for the id list and the per-user maps, and toJson on their writing
 * counterparts, so both directions must keep the same key names. The remaining methods work on the
 * loaded object without changing it.
 */
#include "features/conversation/models/internal_conversation.h"

#include <cmath>
#include <limits>

namespace tavrin::conversation {

// Keeps the order and any duplicates of the list. One element that is not text refuses the whole
// list, with its position in the error, such as participantIds[2].
std::vector<std::string> conversationReadIds(const Json& j, std::string_view key) {
    if (!j.is_array()) throw JsonReadError::expected(std::string(key), "liste de textes attendue");
    std::vector<std::string> out;
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_string())
            throw JsonReadError::expected(std::string(key) + "[" + std::to_string(i) + "]", "texte attendu");
        out.push_back(j[i].get<std::string>());
    }
    return out;
}

NamesByUser conversationReadNames(const Json& j, std::string_view key) {
    if (!j.is_object()) throw JsonReadError::expected(std::string(key), "objet attendu");
    NamesByUser out;
    for (auto it = j.begin(); it != j.end(); ++it) out[it.key()] = json::textOf(it.value());
    return out;
}

namespace {
// A count keeps its integer part; values beyond the 64-bit range are clamped
// rather than converted with undefined behaviour.
std::int64_t conversationCountOf(const Json& v, const std::string& path) {
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        return u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())
                   ? std::numeric_limits<std::int64_t>::max()
                   : static_cast<std::int64_t>(u);
    }
    if (v.is_number_float()) {
        // Truncation goes toward zero: 3.9 gives 3 and -3.9 gives -3. NaN must be caught before
        // the casts, since it fails both range comparisons.
        double d = std::trunc(v.get<double>());
        if (std::isnan(d)) return 0;
        // As a double this literal rounds up to 2^63, the first value that does not fit, so >=
        // leaves the cast below in range. Infinity is clamped here too.
        if (d >= 9223372036854775807.0) return std::numeric_limits<std::int64_t>::max();
        if (d <= -9223372036854775808.0) return std::numeric_limits<std::int64_t>::min();
        return static_cast<std::int64_t>(d);
    }
    throw JsonReadError::expected(path, "nombre attendu");
}
}  // namespace

// The path given to the count reader joins the key and the user, such as unreadCounts.u1.
CountsByUser conversationReadCounts(const Json& j, std::string_view key) {
    if (!j.is_object()) throw JsonReadError::expected(std::string(key), "objet attendu");
    CountsByUser out;
    for (auto it = j.begin(); it != j.end(); ++it)
        out[it.key()] = conversationCountOf(it.value(), std::string(key) + "." + it.key());
    return out;
}

Json conversationNamesJson(const NamesByUser& names) {
    // Starting from an object makes an empty map come out as {}, which conversationReadNames
    // accepts; it refuses anything but an object.
    Json o = Json::object();
    for (const auto& [k, v] : names) o[k] = v;
    return o;
}

Json conversationCountsJson(const CountsByUser& counts) {
    Json o = Json::object();
    for (const auto& [k, v] : counts) o[k] = v;
    return o;
}

Json InternalConversation::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["participantIds"] = json::value(participantIds);
    j["participantNames"] = conversationNamesJson(participantNames);
    j["lastMessageText"] = json::value(lastMessageText);
    j["lastMessageAt"] = json::value(lastMessageAt);
    j["lastSenderId"] = json::value(lastSenderId);
    j["unreadCounts"] = conversationCountsJson(unreadCounts);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

InternalConversation InternalConversation::fromJson(const Json& j) {
    json::requireObject(j);
    const Json* ids = json::find(j, "participantIds");
    // The participants and their names are required, whereas absent unread counts give an empty
    // map, which getUnreadCount reads as 0 for everyone.
    if (!ids) throw JsonReadError::missing("participantIds");
    const Json* names = json::find(j, "participantNames");
    if (!names) throw JsonReadError::missing("participantNames");
    const Json* counts = json::find(j, "unreadCounts");
    InternalConversation c{
        .id = json::requireString(j, "id"),
        .participantIds = conversationReadIds(*ids, "participantIds"),
        .participantNames = conversationReadNames(*names, "participantNames"),
        .lastMessageText = json::optString(j, "lastMessageText"),
        .lastMessageAt = json::optDate(j, "lastMessageAt"),
        .lastSenderId = json::optString(j, "lastSenderId"),
        .unreadCounts = counts ? conversationReadCounts(*counts, "unreadCounts") : CountsByUser{},
        .createdAt = json::requireDate(j, "createdAt"),
    };
    // Set after construction because the fallback is the creation date just read.
    c.updatedAt = json::dateOr(j, "updatedAt", c.createdAt);
    return c;
}

// The counts replace the whole map, so the caller passes the users who did not change as well. A
// field left unset in the changes keeps its value, which means this method cannot clear one.
InternalConversation InternalConversation::copyWith(CountsByUser counts, const Changes& ch) const {
    InternalConversation c = *this;
    c.unreadCounts = std::move(counts);
    if (ch.lastMessageText) c.lastMessageText = ch.lastMessageText;
    if (ch.lastMessageAt) c.lastMessageAt = ch.lastMessageAt;
    if (ch.lastSenderId) c.lastSenderId = ch.lastSenderId;
    if (ch.updatedAt) c.updatedAt = *ch.updatedAt;
    return c;
}

std::int64_t InternalConversation::getUnreadCount(const std::string& userId) const {
    auto it = unreadCounts.find(userId);
    return it == unreadCounts.end() ? 0 : it->second;
}

// Meant for two participants: with more, it returns the first in list order that differs from
// userId. A userId outside the list gets the first participant.
std::string InternalConversation::otherParticipantId(const std::string& userId) const {
    for (const auto& p : participantIds)
        if (p != userId) return p;
    return "";
}

// The generic label stands in when the other participant has no entry in the name map.
std::string InternalConversation::otherParticipantName(const std::string& userId) const {
    auto it = participantNames.find(otherParticipantId(userId));
    return it == participantNames.end() ? "Utilisateur" : it->second;
}

}  // namespace tavrin::conversation
