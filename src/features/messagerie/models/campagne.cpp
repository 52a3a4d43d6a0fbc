/*
 * Turns campaigns into JSON and back, and makes the copy that records a finished send. Reading is
 * strict about required keys and value types but lenient about the wording of channel and status:
 * a missing key is read as the default's name, and an unknown name ends at the same default.
 */
#include "features/messagerie/models/campagne.h"

namespace tavrin::messagerie {

CanalDiffusion canalDiffusionFromString(std::string_view s) {
    return enumFromNameOr<CanalDiffusion>(s, CanalDiffusion::whatsapp);
}

std::string_view canalDiffusionLabel(CanalDiffusion c) {
    // All four channels return from the switch, so the empty label is left for a value outside the
    // enumeration.
    switch (c) {
    case CanalDiffusion::whatsapp: return "WhatsApp";
    case CanalDiffusion::email: return "Email";
    case CanalDiffusion::sms: return "SMS";
    case CanalDiffusion::notification: return "Notification";
    }
    return "";
}

StatutCampagne statutCampagneFromString(std::string_view s) {
    return enumFromNameOr<StatutCampagne>(s, StatutCampagne::brouillon);
}

// The order of these assignments is the key order of the output, which a test checks. Unset
// optionals are written as null rather than left out.
Json Campagne::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["nom"] = nom;
    j["objet"] = objet;
    j["message"] = message;
    j["canal"] = json::value(canal);
    j["statut"] = json::value(statut);
    j["groupeId"] = json::value(groupeId);
    j["clientIds"] = json::value(clientIds);
    j["envoyesCount"] = envoyesCount;
    j["erreursCount"] = erreursCount;
    j["dateEnvoi"] = json::value(dateEnvoi);
    j["dateProgrammee"] = json::value(dateProgrammee);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

Campagne Campagne::fromJson(const Json& j) {
    json::requireObject(j);
    return Campagne{
        .id = json::requireString(j, "id"),
        .nom = json::requireString(j, "nom"),
        .objet = json::requireString(j, "objet"),
        .message = json::requireString(j, "message"),
        .canal = canalDiffusionFromString(json::stringOr(j, "canal", "whatsapp")),
        .statut = statutCampagneFromString(json::stringOr(j, "statut", "brouillon")),
        .groupeId = json::optString(j, "groupeId"),
        // A non-text element fails here rather than at the first send.
        .clientIds = json::stringList(j, "clientIds"),
        .envoyesCount = json::intOr(j, "envoyesCount", 0),
        .erreursCount = json::intOr(j, "erreursCount", 0),
        .dateEnvoi = json::optDate(j, "dateEnvoi"),
        .dateProgrammee = json::optDate(j, "dateProgrammee"),
        .createdAt = json::requireDate(j, "createdAt"),
        .updatedAt = json::requireDate(j, "updatedAt"),
    };
}

Campagne Campagne::copyWith(const Changes& c) const {
    // Starting from a full copy keeps the recipients and the planned date. The counts are
    // replaced, not added up: 7 followed by an outcome of 3 gives 3.
    Campagne out = *this;
    out.statut = StatutCampagne::envoyee;
    out.dateEnvoi = c.dateEnvoi;
    out.envoyesCount = c.envoyesCount;
    out.erreursCount = c.erreursCount;
    out.updatedAt = c.updatedAt;
    return out;
}

}  // namespace tavrin::messagerie
