#pragma once

#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin {

// One entry of the application's deletion journal: which record was deleted,
// by whom and when.
struct JournalOperation {
    std::string id;  // UUID v4
    std::string action = "delete";
    std::string collection;
    std::string recordId;
    std::optional<std::string> recordNom;  // the record's name or number, when it has one
    std::string userId = "system";
    std::string userName = "Système";
    DateTime date;  // local time of the deletion

    // Eight keys; "recordNom" null when absent, "date" as local time without zone.
    Json toJson() const;

    bool operator==(const JournalOperation&) const = default;
};

}  // namespace tavrin
