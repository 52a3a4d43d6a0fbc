#pragma once

namespace tavrin {
class LanOperationRegistry;
}

namespace tavrin::personnel {

// A leave's cancellation, read and written as stored on the server machine:
// {"congeId"}, answered {"conge"}.
inline constexpr const char* kOpAnnulerConge = "personnel.annulerConge";
// A leave's ending once over, by the server machine's clock: {"congeId"},
// answered {"conge"} as it stands. Asked by whoever views the leaves.
inline constexpr const char* kOpTerminerConge = "personnel.terminerConge";
// A department, a position, a staff member or a leave created under the
// identifier the asking machine drew for the user's action:
// {"departement"|"poste"|"personnel"|"conge": record}, answered the same
// field as stored (the one already stored under that identifier when a press
// again meets it). The server sets the creation date and a leave's status.
inline constexpr const char* kOpCreerDepartement = "personnel.creerDepartement";
inline constexpr const char* kOpCreerPoste = "personnel.creerPoste";
inline constexpr const char* kOpCreerPersonnel = "personnel.creerPersonnel";
inline constexpr const char* kOpCreerConge = "personnel.creerConge";
// A payslip's step, on the payslip as stored: a draft validated, a validated
// one paid, dated by the server machine's clock: {"ficheId"}, answered
// {"fiche"}. A payslip no longer at the step's starting status is refused
// with the reason.
inline constexpr const char* kOpValiderFichePaie = "personnel.validerFichePaie";
inline constexpr const char* kOpPayerFichePaie = "personnel.payerFichePaie";
// A month's payslips for the members named, made on the server machine from
// its own records (the members as stored and still active, their pay, time
// clock and leaves), under identifiers it draws: {"mois", "annee",
// "personnelIds"}, answered {"fiches": the payslips made, "ignorees": how
// many members already held one of the month}.
inline constexpr const char* kOpGenererFichesPaie = "personnel.genererFichesPaie";
// A department, a position, a staff member or a leave deleted as stored:
// {"id"}, answered {"id"}; one already gone is answered the same.
inline constexpr const char* kOpSupprimerDepartement = "personnel.supprimerDepartement";
inline constexpr const char* kOpSupprimerPoste = "personnel.supprimerPoste";
inline constexpr const char* kOpSupprimerPersonnel = "personnel.supprimerPersonnel";
inline constexpr const char* kOpSupprimerConge = "personnel.supprimerConge";

// The staff module's writes that a client machine has the server machine run
// once for its key: seeding the default departments and skills, the
// creations and deletions, the payroll's generation, the leaves' and the
// payslips' status steps.
void registerPersonnelLanOperations(LanOperationRegistry& registry);

}  // namespace tavrin::personnel
