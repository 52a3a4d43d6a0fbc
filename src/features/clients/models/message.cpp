#include "features/clients/models/message.h"

namespace tavrin::clients {

Json Message::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["clientId"] = json::value(clientId);
    j["objet"] = json::value(objet);
    j["contenu"] = json::value(contenu);
    j["type"] = json::value(type);
    j["statut"] = json::value(statut);
    j["dateEnvoi"] = json::value(dateEnvoi);
    j["dateLecture"] = json::value(dateLecture);
    return j;
}

Message Message::fromJson(const Json& j) {
    json::requireObject(j);
    return Message{
        .id = json::requireString(j, "id"),
        .clientId = json::requireString(j, "clientId"),
        .objet = json::optString(j, "objet"),
        .contenu = json::requireString(j, "contenu"),
        .type = json::enumOr(j, "type", MessageType::notification),
        .statut = json::enumOr(j, "statut", MessageStatut::envoye),
        .dateEnvoi = json::requireDate(j, "dateEnvoi"),
        .dateLecture = json::optDate(j, "dateLecture"),
    };
}

}  // namespace tavrin::clients
