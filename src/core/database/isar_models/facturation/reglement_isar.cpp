/*
 * Maps a settlement to its stored row and back. On the way in, enums become their names,
 * allocations are converted one by one, and two lookup columns are derived from them for the
 * header's invoice filters. On the way out, the allocations alone are read and the lookup columns
 * are ignored, so a row edited directly must keep the two in step.
 */
#include "core/database/isar_models/facturation/reglement_isar.h"

namespace tavrin {

const store::CollectionSchema<ReglementIsar>& ReglementIsar::schema() {
    using namespace store;
    // The unique replacing index on businessId makes a second put of the same settlement overwrite
    // its row. fromDomain depends on this, since it leaves id at kAutoIncrement even for a
    // settlement already stored.
    static const CollectionSchema<ReglementIsar> s("ReglementIsar", &ReglementIsar::id, {
        prop("businessId", &ReglementIsar::businessId, Index::uniqueReplace()),
        prop("numero", &ReglementIsar::numero, Index::value()),
        prop("type", &ReglementIsar::type),
        prop("clientId", &ReglementIsar::clientId, Index::hash()),
        prop("clientNom", &ReglementIsar::clientNom),
        prop("dateReglement", &ReglementIsar::dateReglement),
        prop("montant", &ReglementIsar::montant),
        prop("modeReglement", &ReglementIsar::modeReglement),
        prop("reference", &ReglementIsar::reference),
        prop("banque", &ReglementIsar::banque),
        prop("numeroCheque", &ReglementIsar::numeroCheque),
        prop("numeroCompte", &ReglementIsar::numeroCompte),
        prop("affectations", &ReglementIsar::affectations),
        prop("factureIdsAffectees", &ReglementIsar::factureIdsAffectees),
        prop("factureIdAffectee", &ReglementIsar::factureIdAffectee, Index::hash()),
        prop("journalId", &ReglementIsar::journalId),
        prop("numeroEcriture", &ReglementIsar::numeroEcriture),
        prop("statut", &ReglementIsar::statut, Index::hash()),
        prop("notes", &ReglementIsar::notes),
        prop("createdBy", &ReglementIsar::createdBy),
        prop("createdByName", &ReglementIsar::createdByName),
        prop("createdAt", &ReglementIsar::createdAt),
        prop("updatedAt", &ReglementIsar::updatedAt),
    });
    return s;
}

ReglementIsar ReglementIsar::fromDomain(const facturation::Reglement& r) {
    ReglementIsar o;
    o.businessId = r.id;
    o.numero = r.numero;
    o.type = std::string(enumName(r.type));
    o.clientId = r.clientId;
    o.clientNom = r.clientNom;
    o.dateReglement = r.dateReglement;
    o.montant = r.montant;
    o.modeReglement = std::string(enumName(r.modeReglement));
    o.reference = r.reference;
    o.banque = r.banque;
    o.numeroCheque = r.numeroCheque;
    o.numeroCompte = r.numeroCompte;
    o.affectations.reserve(r.affectations.size());
    for (const auto& a : r.affectations) o.affectations.push_back(AffectationReglementIsar::fromDomain(a));
    // Creates the list even without allocations. A null list means an older row to
    // factureAffecteeContient, which would then search the affectations text instead.
    o.factureIdsAffectees.emplace();
    for (const auto& a : r.affectations) o.factureIdsAffectees->push_back(a.factureId);
    // With allocations to f1 then f2 this holds "f1", so factureAffecteeEgale finds the settlement
    // under f1 but not under f2; factureAffecteeContient finds it under both.
    o.factureIdAffectee = r.affectations.empty() ? std::string() : r.affectations.front().factureId;
    o.journalId = r.journalId;
    o.numeroEcriture = r.numeroEcriture;
    o.statut = std::string(enumName(r.statut));
    o.notes = r.notes;
    o.createdBy = r.createdBy;
    o.createdByName = r.createdByName;
    o.createdAt = r.createdAt;
    o.updatedAt = r.updatedAt;
    return o;
}

// An empty or unknown enum name doesn't fail: the type reads as encaissement and the status as
// brouillon. Saving the result writes the default's name over the original text.
facturation::Reglement ReglementIsar::toDomain() const {
    using namespace facturation;
    std::vector<AffectationReglement> affectationsDomaine;
    affectationsDomaine.reserve(affectations.size());
    // Keeps the stored order, on which the first-invoice column depends when the settlement is
    // saved again.
    for (const auto& a : affectations) affectationsDomaine.push_back(a.toDomain());
    return Reglement{
        .id = businessId,
        .numero = numero,
        .type = enumFromNameOr(type, TypeReglement::encaissement),
        .clientId = clientId,
        .clientNom = clientNom,
        .dateReglement = dateReglement,
        .montant = montant,
        .modeReglement = enumFromNameOr(modeReglement, kModeReglementParDefaut),
        .reference = reference,
        .banque = banque,
        .numeroCheque = numeroCheque,
        .numeroCompte = numeroCompte,
        .affectations = std::move(affectationsDomaine),
        .journalId = journalId,
        .numeroEcriture = numeroEcriture,
        .statut = enumFromNameOr(statut, StatutReglement::brouillon),
        .notes = notes,
        .createdBy = createdBy,
        .createdByName = createdByName,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
