#include "core/database/isar_models/facturation/avoir_isar.h"

namespace tavrin {

const store::CollectionSchema<AvoirIsar>& AvoirIsar::schema() {
    using namespace store;
    // Built on the first call and shared afterwards. Storing a row whose businessId already exists
    // replaces the old row, while the other indexed columns carry no such rule, so several credit
    // notes can refer to one invoice.
    static const CollectionSchema<AvoirIsar> s("AvoirIsar", &AvoirIsar::id, {
        prop("businessId", &AvoirIsar::businessId, Index::uniqueReplace()),
        prop("numero", &AvoirIsar::numero, Index::value()),
        prop("factureOrigineId", &AvoirIsar::factureOrigineId, Index::hash()),
        prop("factureOrigineNumero", &AvoirIsar::factureOrigineNumero),
        prop("motif", &AvoirIsar::motif),
        prop("motifDetail", &AvoirIsar::motifDetail),
        prop("clientId", &AvoirIsar::clientId, Index::hash()),
        prop("clientNom", &AvoirIsar::clientNom),
        prop("dateAvoir", &AvoirIsar::dateAvoir),
        prop("lignes", &AvoirIsar::lignes),
        prop("modeRemboursement", &AvoirIsar::modeRemboursement),
        prop("montantRembourse", &AvoirIsar::montantRembourse),
        prop("dateRemboursement", &AvoirIsar::dateRemboursement),
        prop("referenceRemboursement", &AvoirIsar::referenceRemboursement),
        prop("statut", &AvoirIsar::statut),
        prop("notes", &AvoirIsar::notes),
        prop("createdBy", &AvoirIsar::createdBy),
        prop("createdByName", &AvoirIsar::createdByName),
        prop("createdAt", &AvoirIsar::createdAt),
        prop("validatedBy", &AvoirIsar::validatedBy),
        prop("validatedByName", &AvoirIsar::validatedByName),
        prop("validatedAt", &AvoirIsar::validatedAt),
    });
    return s;
}

AvoirIsar AvoirIsar::fromDomain(const facturation::Avoir& a) {
    // The key keeps its auto-increment default; replacing an earlier version relies on the unique
    // businessId, not on a key carried over.
    AvoirIsar r;
    r.businessId = a.id;
    r.numero = a.numero;
    r.factureOrigineId = a.factureOrigineId;
    r.factureOrigineNumero = a.factureOrigineNumero;
    r.motif = std::string(enumName(a.motif));
    r.motifDetail = a.motifDetail;
    r.clientId = a.clientId;
    r.clientNom = a.clientNom;
    r.dateAvoir = a.dateAvoir;
    r.lignes.reserve(a.lignes.size());
    for (const auto& l : a.lignes) r.lignes.push_back(LigneFactureIsar::fromDomain(l));
    r.modeRemboursement = std::string(enumName(a.modeRemboursement));
    r.montantRembourse = a.montantRembourse;
    r.dateRemboursement = a.dateRemboursement;
    r.referenceRemboursement = a.referenceRemboursement;
    r.statut = std::string(enumName(a.statut));
    r.notes = a.notes;
    r.createdBy = a.createdBy;
    r.createdByName = a.createdByName;
    r.createdAt = a.createdAt;
    r.validatedBy = a.validatedBy;
    r.validatedByName = a.validatedByName;
    r.validatedAt = a.validatedAt;
    return r;
}

facturation::Avoir AvoirIsar::toDomain() const {
    using namespace facturation;
    // Built separately because the stored lines are another type; the finished list is then moved
    // into the result.
    std::vector<LigneFacture> lignesDomaine;
    lignesDomaine.reserve(lignes.size());
    for (const auto& l : lignes) lignesDomaine.push_back(l.toDomain());
    // Designated initialisers have to follow the declaration order of the domain struct. An
    // unknown reason reads as autre, an unknown refund mode as avoirClient and an unknown status
    // as brouillon; storing the result again writes these fallback names in place of the old text.
    return Avoir{
        .id = businessId,
        .numero = numero,
        .factureOrigineId = factureOrigineId,
        .factureOrigineNumero = factureOrigineNumero,
        .motif = enumFromNameOr(motif, MotifAvoir::autre),
        .motifDetail = motifDetail,
        .clientId = clientId,
        .clientNom = clientNom,
        .dateAvoir = dateAvoir,
        .lignes = std::move(lignesDomaine),
        .modeRemboursement = enumFromNameOr(modeRemboursement, ModeRemboursement::avoirClient),
        .montantRembourse = montantRembourse,
        .dateRemboursement = dateRemboursement,
        .referenceRemboursement = referenceRemboursement,
        .statut = enumFromNameOr(statut, StatutAvoir::brouillon),
        .notes = notes,
        .createdBy = createdBy,
        .createdByName = createdByName,
        .createdAt = createdAt,
        .validatedBy = validatedBy,
        .validatedByName = validatedByName,
        .validatedAt = validatedAt,
    };
}

}  // namespace tavrin
