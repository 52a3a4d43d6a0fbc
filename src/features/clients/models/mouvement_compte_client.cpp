#include "features/clients/models/mouvement_compte_client.h"

#include <cmath>

#include "core/services/mongo_sync_service.h"
#include "platform/ids.h"

namespace tavrin::clients {

OrigineM origineMFromString(std::optional<std::string_view> s) {
    return s ? enumFromNameOr(*s, OrigineM::ajustement) : OrigineM::ajustement;
}

MouvementCompteClient MouvementCompteClient::nouveau(const Nouveau& n) {
    const DateTime now = MongoSyncService::now();
    return MouvementCompteClient{
        .id = "mv_" + uuidV4(),
        .clientId = n.clientId,
        .type = n.type,
        .montant = std::fabs(n.montant) + 0.0,  // + 0.0 turns -0.0 into 0.0
        .soldeApres = 0.0,
        .origine = n.origine,
        .referenceId = n.referenceId,
        .referenceLabel = n.referenceLabel,
        .note = n.note,
        .createdBy = n.createdBy,
        .createdByName = n.createdByName,
        .createdAt = now,
        .updatedAt = now,
    };
}

MouvementCompteClient MouvementCompteClient::copyWith(double nouveauSolde) const {
    MouvementCompteClient m = *this;
    m.soldeApres = nouveauSolde;
    return m;
}

Json MouvementCompteClient::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["clientId"] = json::value(clientId);
    j["type"] = json::value(type);
    j["montant"] = json::value(montant);
    j["soldeApres"] = json::value(soldeApres);
    j["origine"] = json::value(origine);
    j["referenceId"] = json::value(referenceId);
    j["referenceLabel"] = json::value(referenceLabel);
    j["note"] = json::value(note);
    j["createdBy"] = json::value(createdBy);
    j["createdByName"] = json::value(createdByName);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

MouvementCompteClient MouvementCompteClient::fromJson(const Json& j) {
    json::requireObject(j);
    MouvementCompteClient m;
    m.id = json::requireString(j, "id");
    m.clientId = json::requireString(j, "clientId");
    m.type = json::enumOr(j, "type", TypeMouvementCompte::credit);
    m.montant = json::requireDouble(j, "montant");
    m.soldeApres = json::doubleOr(j, "soldeApres", 0.0);
    m.origine = origineMFromString(json::optString(j, "origine"));
    m.referenceId = json::optString(j, "referenceId");
    m.referenceLabel = json::optString(j, "referenceLabel");
    m.note = json::optString(j, "note");
    m.createdBy = json::optString(j, "createdBy");
    m.createdByName = json::optString(j, "createdByName");
    m.createdAt = json::requireDate(j, "createdAt");
    m.updatedAt = json::requireDate(j, "updatedAt");
    return m;
}

}  // namespace tavrin::clients
