/*
 * Answers a client machine's staff-side reads by loading a collection document through the shared
 * DataRepositoryCore, and ends every write with an exception whose text names the refused action
 * in French. A read hands core_.readAll a file name, a list key and, as template argument, the
 * model type to build. A write looks at none of its arguments and does not touch core_, so a
 * refusal costs no request and depends on nothing stored. The class keeps no data of its own, only
 * the reference to the core, which must therefore outlive it.
 */
#include "core/repository/data_repository_personnel_lan.h"

namespace tavrin {

namespace {
// The constants go in pairs: the document's name, then the key inside it that holds the array of
// records. For time-clock records, pointages.json contains {"pointages": [...]}. A read must take
// both halves of the same pair, and the spelling must match what the server stores.
const std::string kPersonnelLanPersonnelFile = "personnels.json";
const std::string kPersonnelLanPersonnelKey = "personnels";
const std::string kPersonnelLanCompetenceFile = "competences.json";
const std::string kPersonnelLanCompetenceKey = "competences";
const std::string kPersonnelLanPersonnelCompetenceFile = "personnel_competences.json";
const std::string kPersonnelLanPersonnelCompetenceKey = "personnel_competences";
const std::string kPersonnelLanCongeFile = "conges.json";
const std::string kPersonnelLanCongeKey = "conges";
const std::string kPersonnelLanDepartmentFile = "departments.json";
const std::string kPersonnelLanDepartmentKey = "departments";
const std::string kPersonnelLanPosteFile = "postes.json";
const std::string kPersonnelLanPosteKey = "postes";
const std::string kPersonnelLanFichePaieFile = "fiches_paie.json";
const std::string kPersonnelLanFichePaieKey = "fiches_paie";
const std::string kPersonnelLanPointageFile = "pointages.json";
const std::string kPersonnelLanPointageKey = "pointages";

// A whole record (or a whole list) written back from this machine's copy
// would undo what another machine changed since it was read, and a retry
// after a lost answer would write it again. The staff screens of a client
// machine write through the server's keyed operations and patches instead;
// a write that still reaches this layer is a road left unconverted, and it
// fails here rather than store a stale copy.
}  // namespace

// The list comes back by value: a caller that edits it changes its own vector only, and
// savePersonnel will not take the edited record back.
std::vector<personnel::Personnel> LanPersonnelOperations::getPersonnels() {
    return core_.readAll<personnel::Personnel>(kPersonnelLanPersonnelFile, kPersonnelLanPersonnelKey);
}

// The parameter stays unnamed because the record is never looked at: a complete one is refused
// exactly like an empty one. The argument given to the refusal becomes the end of the exception's
// text, here "Cette modification passe par le serveur : enregistrement d'un membre du personnel".
// The test compares that text in full, so a changed wording has to change there too.
void LanPersonnelOperations::savePersonnel(const personnel::Personnel&) {
    refuseLanWholeWrite("enregistrement d'un membre du personnel");
}

// The id is not looked up first, so deleting an unknown member raises as well instead of passing
// as a harmless no-op.
void LanPersonnelOperations::deletePersonnel(std::int64_t) {
    refuseLanWholeWrite("suppression d'un membre du personnel");
}

std::vector<personnel::Competence> LanPersonnelOperations::getCompetences() {
    return core_.readAll<personnel::Competence>(kPersonnelLanCompetenceFile, kPersonnelLanCompetenceKey);
}

void LanPersonnelOperations::addCompetence(const personnel::Competence&) {
    refuseLanWholeWrite("création d'une compétence");
}

void LanPersonnelOperations::updateCompetence(const personnel::Competence&) {
    refuseLanWholeWrite("modification d'une compétence");
}

void LanPersonnelOperations::deleteCompetence(std::int64_t) { refuseLanWholeWrite("suppression d'une compétence"); }

// Gives the links between members and skills from their own document; names are not joined in, so
// a caller wanting them combines this with getPersonnels and getCompetences.
std::vector<personnel::PersonnelCompetence> LanPersonnelOperations::getPersonnelCompetences() {
    return core_.readAll<personnel::PersonnelCompetence>(kPersonnelLanPersonnelCompetenceFile,
                                                         kPersonnelLanPersonnelCompetenceKey);
}

void LanPersonnelOperations::assignCompetence(const personnel::PersonnelCompetence&) {
    refuseLanWholeWrite("attribution d'une compétence");
}

// The pair key, such as "1_3" for member 1 and skill 3, is not split or checked here; a malformed
// one meets the same refusal.
void LanPersonnelOperations::deletePersonnelCompetence(const std::string&) {
    refuseLanWholeWrite("retrait d'une compétence");
}

std::vector<personnel::Conge> LanPersonnelOperations::getConges() {
    return core_.readAll<personnel::Conge>(kPersonnelLanCongeFile, kPersonnelLanCongeKey);
}

void LanPersonnelOperations::addConge(const personnel::Conge&) { refuseLanWholeWrite("création d'un congé"); }

void LanPersonnelOperations::updateConge(const personnel::Conge&) { refuseLanWholeWrite("modification d'un congé"); }

void LanPersonnelOperations::deleteConge(std::int64_t) { refuseLanWholeWrite("suppression d'un congé"); }

// Departments and positions sit in separate documents, so reading both takes two calls, and a
// change made between them can show in one list and not the other.
std::vector<personnel::Department> LanPersonnelOperations::getDepartments() {
    return core_.readAll<personnel::Department>(kPersonnelLanDepartmentFile, kPersonnelLanDepartmentKey);
}

void LanPersonnelOperations::addDepartment(const personnel::Department&) {
    refuseLanWholeWrite("création d'un département");
}

void LanPersonnelOperations::updateDepartment(const personnel::Department&) {
    refuseLanWholeWrite("modification d'un département");
}

void LanPersonnelOperations::deleteDepartment(std::int64_t) { refuseLanWholeWrite("suppression d'un département"); }

std::vector<personnel::Poste> LanPersonnelOperations::getPostes() {
    return core_.readAll<personnel::Poste>(kPersonnelLanPosteFile, kPersonnelLanPosteKey);
}

void LanPersonnelOperations::addPoste(const personnel::Poste&) { refuseLanWholeWrite("création d'un poste"); }

void LanPersonnelOperations::updatePoste(const personnel::Poste&) { refuseLanWholeWrite("modification d'un poste"); }

void LanPersonnelOperations::deletePoste(std::int64_t) { refuseLanWholeWrite("suppression d'un poste"); }

// No member, month or status is passed on to the read, so choosing among the payslips is left to
// the caller.
std::vector<personnel::FichePaie> LanPersonnelOperations::getFichesPaie() {
    return core_.readAll<personnel::FichePaie>(kPersonnelLanFichePaieFile, kPersonnelLanFichePaieKey);
}

void LanPersonnelOperations::addFichePaie(const personnel::FichePaie&) {
    refuseLanWholeWrite("création d'une fiche de paie");
}

void LanPersonnelOperations::updateFichePaie(const personnel::FichePaie&) {
    refuseLanWholeWrite("modification d'une fiche de paie");
}

// The interface lets this return none when the payslip is missing or in another status. Here that
// answer never comes: the call leaves by exception whatever the status, so a caller cannot take
// the refusal for a payslip that had already moved on. There is no return statement because
// refuseLanWholeWrite does not come back; if it ever did, control would run off the end of a
// function that must return a value, which is undefined behaviour.
std::optional<personnel::FichePaie> LanPersonnelOperations::avancerFichePaie(std::int64_t, personnel::StatutPaie,
                                                                             const DateTime&) {
    refuseLanWholeWrite("changement de statut d'une fiche de paie");
}

void LanPersonnelOperations::deleteFichePaie(std::int64_t) { refuseLanWholeWrite("suppression d'une fiche de paie"); }

// The read stays available although the three writes below refuse, so a screen can list time-clock
// records through this class while sending its changes by another road.
std::vector<pointage::Pointage> LanPersonnelOperations::getPointages() {
    return core_.readAll<pointage::Pointage>(kPersonnelLanPointageFile, kPersonnelLanPointageKey);
}

void LanPersonnelOperations::addPointage(const pointage::Pointage&) { refuseLanWholeWrite("création d'un pointage"); }

void LanPersonnelOperations::updatePointage(const pointage::Pointage&) {
    refuseLanWholeWrite("modification d'un pointage");
}

void LanPersonnelOperations::deletePointage(std::int64_t) { refuseLanWholeWrite("suppression d'un pointage"); }

}  // namespace tavrin
