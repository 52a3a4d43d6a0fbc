/*
 * Converts an account to and from JSON, with the same ten keys in both directions, so that a
 * written account reads back equal.
 */
#include "features/comptabilite/models/compte.h"

namespace tavrin::comptabilite {

Json Compte::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["numero"] = numero;
    j["libelle"] = libelle;
    j["classe"] = json::value(classe);
    j["type"] = json::value(type);
    j["compteParentId"] = json::value(compteParentId);
    j["actif"] = actif;
    j["lettrable"] = lettrable;
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

// Identity, label and both dates are required and throw when missing. The class, type and two
// flags have fallbacks, so an older or shorter document still reads: without "actif" the account
// is active, without "lettrable" that flag is false.
Compte Compte::fromJson(const Json& j) {
    json::requireObject(j);
    return Compte{
        .id = json::requireString(j, "id"),
        .numero = json::requireString(j, "numero"),
        .libelle = json::requireString(j, "libelle"),
        .classe = json::enumOr(j, "classe", ClasseCompte::classe4_tiers),
        .type = json::enumOr(j, "type", TypeCompte::detail),
        .compteParentId = json::optString(j, "compteParentId"),
        .actif = json::boolOr(j, "actif", true),
        .lettrable = json::boolOr(j, "lettrable", false),
        .createdAt = json::requireDate(j, "createdAt"),
        .updatedAt = json::requireDate(j, "updatedAt"),
    };
}

}  // namespace tavrin::comptabilite
