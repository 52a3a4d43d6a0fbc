/*
 * Instantiates the shared line templates for invoice lines. Because LigneFactureIsar has
 * montantTTCVente, its schema gets that property after the common thirteen, and the copies carry
 * it when the domain line has it too.
 */
#include "core/database/isar_models/facturation/ligne_facture_isar.h"

#include "core/database/isar_models/facturation/ligne_document_isar.h"

namespace tavrin {

const store::EmbeddedSchema<LigneFactureIsar>& LigneFactureIsar::schema() {
    static const store::EmbeddedSchema<LigneFactureIsar> s =
        ligne_document_isar::schema<LigneFactureIsar>("LigneFactureIsar");
    return s;
}

LigneFactureIsar LigneFactureIsar::fromDomain(const facturation::LigneFacture& l) {
    return ligne_document_isar::copie<LigneFactureIsar>(l);
}

facturation::LigneFacture LigneFactureIsar::toDomain() const {
    return ligne_document_isar::copie<facturation::LigneFacture>(*this);
}

}  // namespace tavrin
