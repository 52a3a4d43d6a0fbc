/*
 * Binds the stored quote line to the templates shared by the lines priced before VAT. One template
 * builds the schema, and another copies in both directions, so a new field has to reach both
 * structs and both templates.
 */
#include "core/database/isar_models/facturation/ligne_devis_facturation_isar.h"

#include "core/database/isar_models/facturation/ligne_document_isar.h"

namespace tavrin {

const store::EmbeddedSchema<LigneDevisFacturationIsar>& LigneDevisFacturationIsar::schema() {
    static const store::EmbeddedSchema<LigneDevisFacturationIsar> s =
        ligne_document_isar::schema<LigneDevisFacturationIsar>("LigneDevisFacturationIsar");
    return s;
}

LigneDevisFacturationIsar LigneDevisFacturationIsar::fromDomain(const facturation::LigneDevis& l) {
    return ligne_document_isar::copie<LigneDevisFacturationIsar>(l);
}

facturation::LigneDevis LigneDevisFacturationIsar::toDomain() const {
    return ligne_document_isar::copie<facturation::LigneDevis>(*this);
}

}  // namespace tavrin
