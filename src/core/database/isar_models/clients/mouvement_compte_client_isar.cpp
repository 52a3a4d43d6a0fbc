/*
 * Maps client account movements to stored rows and back. Both directions copy field by field with
 * no arithmetic, so the caller must supply a soldeApres that already agrees with montant. The two
 * enums stay enums in the row type, and the schema supplies their fallbacks when a row is read.
 */
#include "core/database/isar_models/clients/mouvement_compte_client_isar.h"

namespace tavrin {

const store::CollectionSchema<MouvementCompteClientIsar>& MouvementCompteClientIsar::schema() {
    using namespace store;
    using M = MouvementCompteClientIsar;
    // Index::none() is spelled out for the enums because the fallback value comes after the index
    // in the argument list. The indexes on clientId and createdAt match clientIdEqualTo and
    // sortByCreatedAtDesc.
    static const CollectionSchema<M> s("MouvementCompteClientIsar", &M::id, {
        prop("businessId", &M::businessId, Index::uniqueReplace()),
        prop("clientId", &M::clientId, Index::hash()),
        // Unknown stored names read as a credit and as an adjustment.
        prop("type", &M::type, Index::none(), clients::TypeMouvementCompte::credit),
        prop("montant", &M::montant),
        prop("soldeApres", &M::soldeApres),
        prop("origine", &M::origine, Index::none(), clients::OrigineM::ajustement),
        prop("referenceId", &M::referenceId),
        prop("referenceLabel", &M::referenceLabel),
        prop("note", &M::note),
        prop("createdBy", &M::createdBy),
        prop("createdByName", &M::createdByName),
        prop("createdAt", &M::createdAt, Index::value()),
        prop("updatedAt", &M::updatedAt),
    });
    return s;
}

// Putting a movement whose id is already stored replaces that row, since businessId is unique with
// replacement.
MouvementCompteClientIsar MouvementCompteClientIsar::fromDomain(const clients::MouvementCompteClient& m) {
    MouvementCompteClientIsar r;
    r.businessId = m.id;
    r.clientId = m.clientId;
    r.type = m.type;
    r.montant = m.montant;
    r.soldeApres = m.soldeApres;
    r.origine = m.origine;
    r.referenceId = m.referenceId;
    r.referenceLabel = m.referenceLabel;
    r.note = m.note;
    r.createdBy = m.createdBy;
    r.createdByName = m.createdByName;
    r.createdAt = m.createdAt;
    r.updatedAt = m.updatedAt;
    return r;
}

// The initialisers must follow the declaration order of the domain struct, or this does not
// compile.
clients::MouvementCompteClient MouvementCompteClientIsar::toDomain() const {
    return clients::MouvementCompteClient{
        .id = businessId,
        .clientId = clientId,
        .type = type,
        .montant = montant,
        .soldeApres = soldeApres,
        .origine = origine,
        .referenceId = referenceId,
        .referenceLabel = referenceLabel,
        .note = note,
        .createdBy = createdBy,
        .createdByName = createdByName,
        .createdAt = createdAt,
        .updatedAt = updatedAt,
    };
}

}  // namespace tavrin
