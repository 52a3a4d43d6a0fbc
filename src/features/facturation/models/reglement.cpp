/*
 * Computes what a settlement has allocated and what is left, and converts settlements and their
 * allocations to and from JSON. Both amounts are derived from the allocation list at each call, so
 * no stored total has to be kept in step. They are written out for readers of the JSON but not
 * read back. A change of status yields a new record and leaves the source as it was.
 */
#include "features/facturation/models/reglement.h"

#include "core/services/mongo_sync_service.h"

namespace tavrin::facturation {

Json AffectationReglement::toJson() const {
    Json j = Json::object();
    j["factureId"] = json::value(factureId);
    j["factureNumero"] = json::value(factureNumero);
    j["echeanceId"] = json::value(echeanceId);
    j["montantAffecte"] = json::value(montantAffecte);
    return j;
}

// Only echeanceId may be absent. The settlement reader calls this for each entry, so one
// unreadable allocation makes the whole settlement fail.
AffectationReglement AffectationReglement::fromJson(const Json& j) {
    json::requireObject(j);
    return AffectationReglement{
        .factureId = json::requireString(j, "factureId"),
        .factureNumero = json::requireString(j, "factureNumero"),
        .echeanceId = json::optString(j, "echeanceId"),
        .montantAffecte = json::requireDouble(j, "montantAffecte"),
    };
}

// A plain sum without rounding, 0 when there are no allocations.
double Reglement::montantAffecte() const {
    double s = 0;
    for (const auto& a : affectations) s += a.montantAffecte;
    return s;
}

// Not clamped at zero: 500 received with 300 and 250 allocated gives -50.
double Reglement::montantNonAffecte() const { return montant - montantAffecte(); }

// Copies the whole record before replacing two fields, so a field added later is carried over
// without a change here. The time comes from the caller; no clock is read.
Reglement Reglement::copyWith(StatutReglement newStatut, const DateTime& newUpdatedAt) const {
    Reglement r = *this;
    r.statut = newStatut;
    r.updatedAt = newUpdatedAt;
    return r;
}

Json Reglement::toJson() const {
    Json j = Json::object();
    j["id"] = json::value(id);
    j["numero"] = json::value(numero);
    j["type"] = json::value(type);
    j["clientId"] = json::value(clientId);
    j["clientNom"] = json::value(clientNom);
    j["dateReglement"] = json::value(dateReglement);
    j["montant"] = json::value(montant);
    j["modeReglement"] = json::value(modeReglement);
    j["reference"] = json::value(reference);
    j["banque"] = json::value(banque);
    j["numeroCheque"] = json::value(numeroCheque);
    j["numeroCompte"] = json::value(numeroCompte);
    j["affectations"] = json::listValue(affectations, [](const AffectationReglement& a) { return a.toJson(); });
    // These two keys are output only: fromJson skips them, and an edited or stale total has no
    // effect on the record read.
    j["montantAffecte"] = json::value(montantAffecte());
    j["montantNonAffecte"] = json::value(montantNonAffecte());
    j["journalId"] = json::value(journalId);
    j["numeroEcriture"] = json::value(numeroEcriture);
    j["statut"] = json::value(statut);
    j["notes"] = json::value(notes);
    j["createdBy"] = json::value(createdBy);
    j["createdByName"] = json::value(createdByName);
    j["createdAt"] = json::value(createdAt);
    j["updatedAt"] = json::value(updatedAt);
    return j;
}

Reglement Reglement::fromJson(const Json& j) {
    json::requireObject(j);
    // One reading serves both fallbacks below, so a record with neither date gets equal creation
    // and update times.
    const DateTime maintenant = MongoSyncService::now();
    // The initializers must follow the declaration order of the struct. Enumeration names match by
    // exact case and otherwise fall back, so a status that is missing or unknown reads as
    // brouillon.
    return Reglement{
        .id = json::requireString(j, "id"),
        .numero = json::requireString(j, "numero"),
        .type = json::enumOr(j, "type", TypeReglement::encaissement),
        .clientId = json::requireString(j, "clientId"),
        .clientNom = json::requireString(j, "clientNom"),
        .dateReglement = json::requireDate(j, "dateReglement"),
        .montant = json::requireDouble(j, "montant"),
        .modeReglement = json::enumOr(j, "modeReglement", kModeReglementParDefaut),
        .reference = json::optString(j, "reference"),
        .banque = json::optString(j, "banque"),
        .numeroCheque = json::optString(j, "numeroCheque"),
        .numeroCompte = json::optString(j, "numeroCompte"),
        .affectations = json::listOf(j, "affectations", &AffectationReglement::fromJson),
        .journalId = json::optString(j, "journalId"),
        .numeroEcriture = json::optString(j, "numeroEcriture"),
        .statut = json::enumOr(j, "statut", StatutReglement::brouillon),
        .notes = json::optString(j, "notes"),
        .createdBy = json::createdBy(j),
        .createdByName = json::createdByName(j),
        .createdAt = json::dateOr(j, "createdAt", maintenant),
        .updatedAt = json::dateOr(j, "updatedAt", maintenant),
    };
}

}  // namespace tavrin::facturation
