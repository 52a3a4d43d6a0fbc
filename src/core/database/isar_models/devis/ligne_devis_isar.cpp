/*
 * Gives quote lines their embedded schema and copies them to and from the domain type. Both
 * directions use the one copie template, with the type to build as its argument.
 */
#include "core/database/isar_models/devis/ligne_devis_isar.h"

#include "core/database/isar_models/facturation/ligne_document_isar.h"

namespace tavrin {

const store::EmbeddedSchema<LigneDevisIsar>& LigneDevisIsar::schema() {
    static const store::EmbeddedSchema<LigneDevisIsar> s =
        ligne_document_isar::schema<LigneDevisIsar>("LigneDevisIsar");
    return s;
}

LigneDevisIsar LigneDevisIsar::fromDomain(const devis::LigneDevis& l) {
    return ligne_document_isar::copie<LigneDevisIsar>(l);
}

devis::LigneDevis LigneDevisIsar::toDomain() const {
    return ligne_document_isar::copie<devis::LigneDevis>(*this);
}

}  // namespace tavrin
