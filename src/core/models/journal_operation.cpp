/*
 * Writes a journal entry as a JSON object with a fixed set of keys.
 */
#include "core/models/journal_operation.h"

namespace tavrin {

Json JournalOperation::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["action"] = action;
    j["collection"] = collection;
    j["recordId"] = recordId;
    j["recordNom"] = json::value(recordNom);
    j["userId"] = userId;
    j["userName"] = userName;
    // Converted first, because the text carries no zone to tell UTC from local time.
    j["date"] = json::value(date.toLocal());
    return j;
}

}  // namespace tavrin
