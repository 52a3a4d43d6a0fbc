// The bridge's staff documents: integer identifiers, skills held by the
// pair (staff member, skill), and the time clock.

#include "core/database/isar_models/personnel/competence_isar.h"
#include "core/database/isar_models/personnel/conge_isar.h"
#include "core/database/isar_models/personnel/department_isar.h"
#include "core/database/isar_models/personnel/fiche_paie_isar.h"
#include "core/database/isar_models/personnel/personnel_competence_isar.h"
#include "core/database/isar_models/personnel/personnel_isar.h"
#include "core/database/isar_models/personnel/poste_isar.h"
#include "core/database/isar_models/pointage/pointage_isar.h"
#include "core/services/embedded_couch_server_native_bridge.h"

namespace tavrin::couch_bridge {

// Appends the staff entries to the caller's vector and leaves what it already holds in place; a
// second call with the same vector would add them again. The alias S only shortens the member
// pointers below.
void addStaff(std::vector<Document>& out) {
    using S = IsarDatabaseService;
    // For each entry the template arguments fix the stored row type, the domain record and the
    // service's read, write and delete functions, so the three functions must deal in that same
    // record. The two strings are the document's name and the JSON key its records sit under. The
    // compiler checks the functions against the types but not these strings: a misspelt name or
    // key still builds and only shows when a client asks for the document. Being literals, they
    // last as long as the program.
    out.insert(out.end(), {
        list<PersonnelIsar, personnel::Personnel, &S::getPersonnels, &S::updatePersonnel, &S::deletePersonnel>(
            "personnels.json", "personnels"),
        list<PosteIsar, personnel::Poste, &S::getPostes, &S::updatePoste, &S::deletePoste>("postes.json", "postes"),
        list<DepartmentIsar, personnel::Department, &S::getDepartments, &S::updateDepartment, &S::deleteDepartment>(
            "departments.json", "departments"),
        list<CongeIsar, personnel::Conge, &S::getConges, &S::updateConge, &S::deleteConge>("conges.json", "conges"),
        list<FichePaieIsar, personnel::FichePaie, &S::getFichesPaie, &S::updateFichePaie, &S::deleteFichePaie>(
            "fiches_paie.json", "fiches_paie"),
        list<CompetenceIsar, personnel::Competence, &S::getCompetences, &S::updateCompetence, &S::deleteCompetence>(
            "competences.json", "competences"),
        // Assigning a held skill again replaces it: a changed level applies.
        list<PersonnelCompetenceIsar, personnel::PersonnelCompetence, &S::getPersonnelCompetences,
             &S::assignCompetence, &S::deletePersonnelCompetence>("personnel_competences.json",
                                                                  "personnel_competences"),
        list<PointageIsar, pointage::Pointage, &S::getPointages, &S::updatePointage, &S::deletePointage>(
            "pointages.json", "pointages"),
    });
}

}  // namespace tavrin::couch_bridge
