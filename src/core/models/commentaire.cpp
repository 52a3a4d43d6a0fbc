/*
 * Turns a comment into a JSON object and back under the same keys, the deletion flag being left
 * out when false and read as false when absent.
 */
#include "core/models/commentaire.h"

namespace tavrin {

Json Commentaire::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["targetId"] = targetId;
    j["targetType"] = targetType;
    j["userId"] = userId;
    j["userName"] = userName;
    j["content"] = content;
    j["createdAt"] = json::value(createdAt);
    // Written as null when there is no date, so the key is present either way.
    j["updatedAt"] = json::value(updatedAt);
    if (deleted) j["_deleted"] = true;
    return j;
}

Commentaire Commentaire::fromJson(const Json& j) {
    json::requireObject(j);
    // Looked up by pointer, so that a missing flag reads as not deleted instead of failing.
    const Json* flag = json::find(j, "_deleted");
    return Commentaire{
        .id = json::stringOr(j, "id", ""),
        .targetId = json::stringOr(j, "targetId", ""),
        .targetType = json::stringOr(j, "targetType", ""),
        .userId = json::stringOr(j, "userId", ""),
        .userName = json::stringOr(j, "userName", ""),
        .content = json::stringOr(j, "content", ""),
        .createdAt = json::requireDate(j, "createdAt"),
        .updatedAt = json::optDate(j, "updatedAt"),
        .deleted = flag != nullptr && flag->is_boolean() && flag->get<bool>(),
    };
}

}  // namespace tavrin
