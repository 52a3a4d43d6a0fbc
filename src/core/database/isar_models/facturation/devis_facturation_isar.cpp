#include "core/database/isar_models/facturation/devis_facturation_isar.h"

#include "core/database/isar_models/facturation/devis_document_isar.h"

namespace tavrin {

// The schema is built on the first call and lives until the program ends, so callers may keep the
// returned reference or its address.
const store::CollectionSchema<DevisFacturationIsar>& DevisFacturationIsar::schema() {
    using namespace store;
    // The key id is given apart from the list and is not one of the 29 properties. uniqueReplace
    // on businessId makes a second put of the same quote take the place of the first instead of
    // adding a row.
    static const CollectionSchema<DevisFacturationIsar> s("DevisFacturationIsar", &DevisFacturationIsar::id, {
        prop("businessId", &DevisFacturationIsar::businessId, Index::uniqueReplace()),
        prop("numero", &DevisFacturationIsar::numero, Index::hash()),
        prop("type", &DevisFacturationIsar::type),
        prop("clientId", &DevisFacturationIsar::clientId, Index::hash()),
        prop("clientNom", &DevisFacturationIsar::clientNom),
        prop("clientAdresseJson", &DevisFacturationIsar::clientAdresseJson),
        prop("clientEmail", &DevisFacturationIsar::clientEmail),
        prop("clientTelephone", &DevisFacturationIsar::clientTelephone),
        prop("clientTva", &DevisFacturationIsar::clientTva),
        prop("dateDevis", &DevisFacturationIsar::dateDevis, Index::value()),
        prop("dateValidite", &DevisFacturationIsar::dateValidite),
        prop("dureeValidite", &DevisFacturationIsar::dureeValidite),
        prop("lignes", &DevisFacturationIsar::lignes),
        prop("remiseGlobale", &DevisFacturationIsar::remiseGlobale),
        prop("remiseGlobaleType", &DevisFacturationIsar::remiseGlobaleType),
        prop("statut", &DevisFacturationIsar::statut, Index::hash()),
        prop("factureId", &DevisFacturationIsar::factureId),
        prop("dateConversion", &DevisFacturationIsar::dateConversion),
        prop("raisonRefus", &DevisFacturationIsar::raisonRefus),
        prop("devise", &DevisFacturationIsar::devise),
        prop("tauxChange", &DevisFacturationIsar::tauxChange),
        prop("notes", &DevisFacturationIsar::notes),
        prop("notesInternes", &DevisFacturationIsar::notesInternes),
        prop("mentionsLegales", &DevisFacturationIsar::mentionsLegales),
        prop("piecesJointes", &DevisFacturationIsar::piecesJointes),
        prop("createdBy", &DevisFacturationIsar::createdBy),
        prop("createdByName", &DevisFacturationIsar::createdByName),
        prop("createdAt", &DevisFacturationIsar::createdAt),
        prop("updatedAt", &DevisFacturationIsar::updatedAt),
    });
    return s;
}

DevisFacturationIsar DevisFacturationIsar::fromDomain(const facturation::Devis& d) {
    return devis_document_isar::depuisDomaine<DevisFacturationIsar>(d);
}

// Type or status text that matches no name becomes devis or brouillon instead of failing; an
// unreadable address does fail.
facturation::Devis DevisFacturationIsar::toDomain() const {
    return devis_document_isar::versDomaine<facturation::Devis>(*this);
}

}  // namespace tavrin
