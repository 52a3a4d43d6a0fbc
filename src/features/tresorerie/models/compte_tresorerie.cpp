/*
 * Copies treasury accounts with selected changes and converts them to and from JSON. toJson writes
 * each field under a fixed key, with null for an absent optional text, and fromJson reads the same
 * keys. A field added to the struct therefore has to be added on both sides, or it is lost when an
 * account is written and read back.
 */
#include "features/tresorerie/models/compte_tresorerie.h"

#include "core/services/mongo_sync_service.h"

namespace tavrin::tresorerie {

// Each test asks whether a value was given, not what it is, so false and 0.0 are applied like any
// other. For the optional texts *c.banque is itself an optional, and assigning an empty one clears
// the field. updatedAt moves only when the caller supplies it, since nothing here reads the clock.
CompteTresorerie CompteTresorerie::copyWith(const Changes& c) const {
    CompteTresorerie r = *this;
    if (c.nom) r.nom = *c.nom;
    if (c.type) r.type = *c.type;
    if (c.banque) r.banque = *c.banque;
    if (c.numeroCompte) r.numeroCompte = *c.numeroCompte;
    if (c.operateurMobile) r.operateurMobile = *c.operateurMobile;
    if (c.numeroTelephone) r.numeroTelephone = *c.numeroTelephone;
    if (c.soldeCourant) r.soldeCourant = *c.soldeCourant;
    if (c.estActif) r.estActif = *c.estActif;
    if (c.peutEncaisser) r.peutEncaisser = *c.peutEncaisser;
    if (c.peutDecaisser) r.peutDecaisser = *c.peutDecaisser;
    if (c.description) r.description = *c.description;
    if (c.estParDefaut) r.estParDefaut = *c.estParDefaut;
    if (c.updatedAt) r.updatedAt = *c.updatedAt;
    return r;
}

Json CompteTresorerie::toJson() const {
    Json j = Json::object();
    j["id"] = id;
    j["numero"] = numero;
    j["nom"] = nom;
    j["type"] = json::value(type);
    j["banque"] = json::value(banque);
    j["numeroCompte"] = json::value(numeroCompte);
    j["operateurMobile"] = json::value(operateurMobile);
    j["numeroTelephone"] = json::value(numeroTelephone);
    j["soldeInitial"] = json::value(soldeInitial);
    j["soldeCourant"] = json::value(soldeCourant);
    j["devise"] = devise;
    j["statut"] = json::value(statut);
    j["estActif"] = estActif;
    j["peutEncaisser"] = peutEncaisser;
    j["peutDecaisser"] = peutDecaisser;
    j["description"] = json::value(description);
    j["estParDefaut"] = estParDefaut;
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

CompteTresorerie CompteTresorerie::fromJson(const Json& j) {
    json::requireObject(j);
    // One reading of the clock, so that both missing stamps are equal.
    const DateTime now = MongoSyncService::now();
    // Braced initialisers run from top to bottom, so with several bad keys the first in this order
    // is the one that throws. Enums are more lenient than the other fields: an unknown name or a
    // number under "type" gives banque, whereas a text under "estActif" throws.
    return CompteTresorerie{
        .id = json::requireString(j, "id"),
        .numero = json::requireString(j, "numero"),
        .nom = json::requireString(j, "nom"),
        .type = json::enumOr(j, "type", TypeCompte::banque),
        .banque = json::optString(j, "banque"),
        .numeroCompte = json::optString(j, "numeroCompte"),
        .operateurMobile = json::optString(j, "operateurMobile"),
        .numeroTelephone = json::optString(j, "numeroTelephone"),
        .soldeInitial = json::doubleOr(j, "soldeInitial", 0),
        .soldeCourant = json::doubleOr(j, "soldeCourant", 0),
        .devise = json::stringOr(j, "devise", "FCFA"),
        .statut = json::enumOr(j, "statut", StatutCompte::actif),
        .estActif = json::boolOr(j, "estActif", true),
        .peutEncaisser = json::boolOr(j, "peutEncaisser", true),
        .peutDecaisser = json::boolOr(j, "peutDecaisser", true),
        .description = json::optString(j, "description"),
        .estParDefaut = json::boolOr(j, "estParDefaut", false),
        .createdAt = json::dateOr(j, "createdAt", now),
        .updatedAt = json::dateOr(j, "updatedAt", now),
    };
}

}  // namespace tavrin::tresorerie
