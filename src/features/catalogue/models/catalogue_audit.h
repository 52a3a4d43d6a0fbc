#pragma once

#include "platform/json.h"

namespace tavrin::catalogue {

// The six audit keys that most catalogue records write one after the other,
// in this order: "createdAt", "updatedAt", "createdBy", "createdByName",
// "updatedBy", "updatedByName". Both dates are required when read.
template <class R>
void catalogueWriteAudit(const R& r, Json& j) {
    j["createdAt"] = json::value(r.createdAt);
    j["updatedAt"] = json::value(r.updatedAt);
    j["createdBy"] = json::value(r.createdBy);
    j["createdByName"] = json::value(r.createdByName);
    j["updatedBy"] = json::value(r.updatedBy);
    j["updatedByName"] = json::value(r.updatedByName);
}

template <class R>
void catalogueReadAudit(const Json& j, R& r) {
    r.createdAt = json::requireDate(j, "createdAt");
    r.updatedAt = json::requireDate(j, "updatedAt");
    r.createdBy = json::createdBy(j);
    r.createdByName = json::createdByName(j);
    r.updatedBy = json::optString(j, "updatedBy");
    r.updatedByName = json::optString(j, "updatedByName");
}

}  // namespace tavrin::catalogue
