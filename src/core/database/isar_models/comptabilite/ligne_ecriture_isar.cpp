/*
 * Describes and converts one line of a journal entry. The line has no collection of its own: its
 * schema is an embedded one, without key or indexes, and it is read and written as part of its
 * entry's row.
 */
#include "core/database/isar_models/comptabilite/ligne_ecriture_isar.h"

namespace tavrin {

const store::EmbeddedSchema<LigneEcritureIsar>& LigneEcritureIsar::schema() {
    using namespace store;
    using R = LigneEcritureIsar;
    // Name order fixes the property ids, from 0 for `compteId` to 9 for `ligneId`.
    static const EmbeddedSchema<R> s("LigneEcritureIsar", {
        prop("compteId", &R::compteId),
        prop("compteLibelle", &R::compteLibelle),
        prop("compteNumero", &R::compteNumero),
        prop("credit", &R::credit),
        prop("dateEcheance", &R::dateEcheance),
        prop("dateLettrage", &R::dateLettrage),
        prop("debit", &R::debit),
        prop("lettrage", &R::lettrage),
        prop("libelle", &R::libelle),
        prop("ligneId", &R::ligneId),
    });
    return s;
}

// The line's domain id goes into `ligneId`, a plain property here. Amounts are copied without
// rounding or a balance check.
LigneEcritureIsar LigneEcritureIsar::fromDomain(const comptabilite::LigneEcriture& l) {
    return LigneEcritureIsar{
        .ligneId = l.id,
        .compteId = l.compteId,
        .compteNumero = l.compteNumero,
        .compteLibelle = l.compteLibelle,
        .libelle = l.libelle,
        .debit = l.debit,
        .credit = l.credit,
        .lettrage = l.lettrage,
        .dateLettrage = l.dateLettrage,
        .dateEcheance = l.dateEcheance,
    };
}

// Mirrors fromDomain field by field, so a field added to one must be added to the other or it is
// lost on a round trip.
comptabilite::LigneEcriture LigneEcritureIsar::toDomain() const {
    return comptabilite::LigneEcriture{
        .id = ligneId,
        .compteId = compteId,
        .compteNumero = compteNumero,
        .compteLibelle = compteLibelle,
        .libelle = libelle,
        .debit = debit,
        .credit = credit,
        .lettrage = lettrage,
        .dateLettrage = dateLettrage,
        .dateEcheance = dateEcheance,
    };
}

}  // namespace tavrin
