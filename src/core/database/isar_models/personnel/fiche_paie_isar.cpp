/*
 * Lays out a payslip in the store and copies it between record and row. Nothing is computed here:
 * hours, rates, bonuses and contributions pass through as they are, and no total is derived or
 * checked. Replacement of an older payslip rests on businessId, which holds the record's
 * identifier, not on the row's own storage key.
 */
#include "core/database/isar_models/personnel/fiche_paie_isar.h"

namespace tavrin {

const store::CollectionSchema<FichePaieIsar>& FichePaieIsar::schema() {
    using namespace store;
    // A single instance, created on first use. Ids follow the list's name order, from annee at 0
    // to tauxHoraire at 18, so a new property must go in its sorted place. The extra argument
    // given for statut is the value read when the stored name is NULL or unknown.
    static const CollectionSchema<FichePaieIsar> s("FichePaieIsar", &FichePaieIsar::id, {
        prop("annee", &FichePaieIsar::annee, Index::value()),
        prop("businessId", &FichePaieIsar::businessId, Index::uniqueReplace()),
        prop("commentaire", &FichePaieIsar::commentaire),
        prop("cotisationsPatronales", &FichePaieIsar::cotisationsPatronales),
        prop("cotisationsSalariales", &FichePaieIsar::cotisationsSalariales),
        prop("dateGeneration", &FichePaieIsar::dateGeneration),
        prop("datePaiement", &FichePaieIsar::datePaiement),
        prop("dateValidation", &FichePaieIsar::dateValidation),
        prop("deductions", &FichePaieIsar::deductions),
        prop("heuresNormales", &FichePaieIsar::heuresNormales),
        prop("heuresSupplementaires", &FichePaieIsar::heuresSupplementaires),
        prop("indemnites", &FichePaieIsar::indemnites),
        prop("mois", &FichePaieIsar::mois, Index::value()),
        prop("personnelId", &FichePaieIsar::personnelId, Index::value()),
        prop("primes", &FichePaieIsar::primes),
        prop("salaireBase", &FichePaieIsar::salaireBase),
        prop("statut", &FichePaieIsar::statut, Index::hash(), personnel::StatutPaie::brouillon),
        prop("tauxHeuresSupp", &FichePaieIsar::tauxHeuresSupp),
        prop("tauxHoraire", &FichePaieIsar::tauxHoraire),
    });
    return s;
}

// The row's id is left at store::kAutoIncrement and the record's own identifier goes to
// businessId. Empty optional dates and an empty comment stay empty.
FichePaieIsar FichePaieIsar::fromDomain(const personnel::FichePaie& f) {
    FichePaieIsar row;
    row.annee = f.annee;
    row.businessId = f.id;
    row.commentaire = f.commentaire;
    row.cotisationsPatronales = f.cotisationsPatronales;
    row.cotisationsSalariales = f.cotisationsSalariales;
    row.dateGeneration = f.dateGeneration;
    row.datePaiement = f.datePaiement;
    row.dateValidation = f.dateValidation;
    row.deductions = f.deductions;
    row.heuresNormales = f.heuresNormales;
    row.heuresSupplementaires = f.heuresSupplementaires;
    row.indemnites = f.indemnites;
    row.mois = f.mois;
    row.personnelId = f.personnelId;
    row.primes = f.primes;
    row.salaireBase = f.salaireBase;
    row.statut = f.statut;
    row.tauxHeuresSupp = f.tauxHeuresSupp;
    row.tauxHoraire = f.tauxHoraire;
    return row;
}

personnel::FichePaie FichePaieIsar::toDomain() const {
    // Designated initialisers must follow the order in which the record declares its fields, which
    // is not the name order used for the row. A field left out here would silently take its
    // default, so a new one has to be added in both conversions and in the schema.
    return personnel::FichePaie{
        .id = businessId,
        .personnelId = personnelId,
        .mois = mois,
        .annee = annee,
        .salaireBase = salaireBase,
        .heuresNormales = heuresNormales,
        .heuresSupplementaires = heuresSupplementaires,
        .tauxHoraire = tauxHoraire,
        .tauxHeuresSupp = tauxHeuresSupp,
        .primes = primes,
        .indemnites = indemnites,
        .deductions = deductions,
        .cotisationsSalariales = cotisationsSalariales,
        .cotisationsPatronales = cotisationsPatronales,
        .statut = statut,
        .dateGeneration = dateGeneration,
        .dateValidation = dateValidation,
        .datePaiement = datePaiement,
        .commentaire = commentaire,
    };
}

}  // namespace tavrin
