/*
 * Stores the due dates of invoices and copies them field by field between record and row. Nothing
 * is computed or checked on the way: amounts, counters and dates pass as they are. The record's id
 * becomes businessId, and the row's own key is left for the store to assign. On the way back the
 * key is dropped and businessId becomes the id again.
 */
#include "core/database/isar_models/facturation/echeance_isar.h"

namespace tavrin {

const store::CollectionSchema<EcheanceIsar>& EcheanceIsar::schema() {
    using namespace store;
    // factureId is indexed because the due dates of an invoice are looked up by it. The quoted
    // names must agree with those in the filters of the header, which the compiler cannot check.
    static const CollectionSchema<EcheanceIsar> s("EcheanceIsar", &EcheanceIsar::id, {
        prop("businessId", &EcheanceIsar::businessId, Index::uniqueReplace()),
        prop("factureId", &EcheanceIsar::factureId, Index::hash()),
        prop("factureNumero", &EcheanceIsar::factureNumero),
        prop("clientId", &EcheanceIsar::clientId, Index::hash()),
        prop("clientNom", &EcheanceIsar::clientNom),
        prop("numeroEcheance", &EcheanceIsar::numeroEcheance),
        prop("totalEcheances", &EcheanceIsar::totalEcheances),
        prop("dateEcheance", &EcheanceIsar::dateEcheance, Index::value()),
        prop("montantPrevu", &EcheanceIsar::montantPrevu),
        prop("montantRegle", &EcheanceIsar::montantRegle),
        prop("dateReglement", &EcheanceIsar::dateReglement),
        prop("modeReglement", &EcheanceIsar::modeReglement),
        prop("reglementId", &EcheanceIsar::reglementId),
        prop("relanceIds", &EcheanceIsar::relanceIds),
        prop("nombreRelances", &EcheanceIsar::nombreRelances),
        prop("derniereRelance", &EcheanceIsar::derniereRelance),
    });
    return s;
}

EcheanceIsar EcheanceIsar::fromDomain(const facturation::Echeance& e) {
    return EcheanceIsar{
        .id = store::kAutoIncrement,
        .businessId = e.id,
        .factureId = e.factureId,
        .factureNumero = e.factureNumero,
        .clientId = e.clientId,
        .clientNom = e.clientNom,
        .numeroEcheance = e.numeroEcheance,
        .totalEcheances = e.totalEcheances,
        .dateEcheance = e.dateEcheance,
        .montantPrevu = e.montantPrevu,
        .montantRegle = e.montantRegle,
        .dateReglement = e.dateReglement,
        .modeReglement = e.modeReglement,
        .reglementId = e.reglementId,
        .relanceIds = e.relanceIds,
        .nombreRelances = e.nombreRelances,
        .derniereRelance = e.derniereRelance,
    };
}

// Copies out of the row, which stays usable; the result does not refer back to it.
facturation::Echeance EcheanceIsar::toDomain() const {
    return facturation::Echeance{
        .id = businessId,
        .factureId = factureId,
        .factureNumero = factureNumero,
        .clientId = clientId,
        .clientNom = clientNom,
        .numeroEcheance = numeroEcheance,
        .totalEcheances = totalEcheances,
        .dateEcheance = dateEcheance,
        .montantPrevu = montantPrevu,
        .montantRegle = montantRegle,
        .dateReglement = dateReglement,
        .modeReglement = modeReglement,
        .reglementId = reglementId,
        .relanceIds = relanceIds,
        .nombreRelances = nombreRelances,
        .derniereRelance = derniereRelance,
    };
}

}  // namespace tavrin
