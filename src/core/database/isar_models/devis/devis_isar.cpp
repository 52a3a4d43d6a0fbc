/*
 * Maps quotes to rows of the "DevisIsar" collection and back. The schema ties each stored property
 * to its struct field, while both conversions are handed to the templates shared in
 * devis_document_isar. Removal goes by business identifier through a filter, not by the row key.
 */
#include "core/database/isar_models/devis/devis_isar.h"

#include "core/database/isar_models/facturation/devis_document_isar.h"
#include "platform/json.h"

namespace tavrin {

const store::CollectionSchema<DevisIsar>& DevisIsar::schema() {
    using namespace store;
    using D = DevisIsar;
    // Built on the first call and then kept, so the returned reference stays valid. businessId is
    // the one replacing index: putting a quote whose businessId is already stored takes the old
    // row's place. The indexes on numero and clientId don't force unique values, so two quotes may
    // share a number or a client.
    static const CollectionSchema<D> s("DevisIsar", &D::id, {
        prop("businessId", &D::businessId, Index::uniqueReplace()),
        prop("numero", &D::numero, Index::value()),
        prop("type", &D::type),
        prop("clientId", &D::clientId, Index::hash()),
        prop("clientNom", &D::clientNom),
        prop("clientAdresseJson", &D::clientAdresseJson),
        prop("clientEmail", &D::clientEmail),
        prop("clientTelephone", &D::clientTelephone),
        prop("clientTva", &D::clientTva),
        prop("dateDevis", &D::dateDevis),
        prop("dateValidite", &D::dateValidite),
        prop("dureeValidite", &D::dureeValidite),
        prop("lignes", &D::lignes),
        prop("remiseGlobale", &D::remiseGlobale),
        prop("remiseGlobaleType", &D::remiseGlobaleType),
        prop("statut", &D::statut),
        prop("factureId", &D::factureId),
        prop("dateConversion", &D::dateConversion),
        prop("raisonRefus", &D::raisonRefus),
        prop("devise", &D::devise),
        prop("tauxChange", &D::tauxChange),
        prop("notes", &D::notes),
        prop("notesInternes", &D::notesInternes),
        prop("mentionsLegales", &D::mentionsLegales),
        prop("piecesJointes", &D::piecesJointes),
        prop("createdBy", &D::createdBy),
        prop("createdByName", &D::createdByName),
        prop("createdAt", &D::createdAt),
        prop("updatedAt", &D::updatedAt),
    });
    return s;
}

DevisIsar DevisIsar::fromDomain(const devis::Devis& d) {
    return devis_document_isar::depuisDomaine<DevisIsar>(d);
}

devis::Devis DevisIsar::toDomain() const {
    return devis_document_isar::versDomaine<devis::Devis>(*this);
}

bool DevisIsar::deleteByBusinessId(const store::Collection<DevisIsar>& collection, const std::string& businessId) {
    // The unique index on businessId leaves at most one match, so the count is 1 when the quote
    // was there and 0 when it wasn't.
    return collection.query().where(businessIdEqualTo(businessId)).deleteAll() == 1;
}

}  // namespace tavrin
