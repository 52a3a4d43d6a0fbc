#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin::personnel {

// A catalogue skill held by a staff member at a level. It has no identifier of its
// own: the pair (staff member, skill) identifies it, as businessKey().
struct PersonnelCompetence {
    std::int64_t personnelId = 0;   // Personnel::id
    std::int64_t competenceId = 0;  // Competence::id
    std::int64_t niveau = 1;        // 1 "Débutant" to 5 "Expert"
    DateTime dateAcquisition{};
    std::optional<std::string> commentaire{};

    bool operator==(const PersonnelCompetence&) const = default;

    // "<personnelId>_<competenceId>" in plain decimal digits: 12 and 3 give "12_3".
    std::string businessKey() const;

    // No "id" key: the pair is the identity.
    Json toJson() const;
    // "personnelId" and "competenceId" required; "niveau" 1 and "dateAcquisition"
    // now (device clock, local) when absent.
    static PersonnelCompetence fromJson(const Json& j);
};

}  // namespace tavrin::personnel
