/*
 * Builds the text key of a staff member's skill and converts the record to and from JSON, with the
 * same five key names in both directions.
 */
#include "features/personnel/models/personnel_competence.h"

namespace tavrin::personnel {

std::string PersonnelCompetence::businessKey() const {
    return std::to_string(personnelId) + "_" + std::to_string(competenceId);
}

Json PersonnelCompetence::toJson() const {
    Json j = Json::object();
    j["personnelId"] = json::value(personnelId);
    j["competenceId"] = json::value(competenceId);
    j["niveau"] = json::value(niveau);
    j["dateAcquisition"] = json::value(dateAcquisition);
    j["commentaire"] = json::value(commentaire);
    return j;
}

PersonnelCompetence PersonnelCompetence::fromJson(const Json& j) {
    // Runs before the lookups so that they work on an object; the two identifiers get no fallback
    // because together they are the record's identity.
    json::requireObject(j);
    return PersonnelCompetence{
        .personnelId = json::requireInt(j, "personnelId"),
        .competenceId = json::requireInt(j, "competenceId"),
        .niveau = json::intOr(j, "niveau", 1),
        .dateAcquisition = json::dateOr(j, "dateAcquisition", DateTime::now()),
        .commentaire = json::optString(j, "commentaire"),
    };
}

}  // namespace tavrin::personnel
