#include "core/repository/data_repository_personnel_lan.h"

namespace tavrin {

namespace {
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
[[noreturn]] void personnelLanRefuser(const std::string& quoi) {
    throw LanWriteError("Cette modification passe par le serveur (" + quoi +
                        ") : ce poste n'écrit pas la fiche lui-même");
}
}  // namespace

std::vector<personnel::Personnel> LanPersonnelOperations::getPersonnels() {
    return core_.readAll<personnel::Personnel>(kPersonnelLanPersonnelFile, kPersonnelLanPersonnelKey);
}

void LanPersonnelOperations::savePersonnel(const personnel::Personnel&) {
    personnelLanRefuser("enregistrement d'un membre du personnel");
}

void LanPersonnelOperations::deletePersonnel(std::int64_t) {
    personnelLanRefuser("suppression d'un membre du personnel");
}

std::vector<personnel::Competence> LanPersonnelOperations::getCompetences() {
    return core_.readAll<personnel::Competence>(kPersonnelLanCompetenceFile, kPersonnelLanCompetenceKey);
}

void LanPersonnelOperations::addCompetence(const personnel::Competence&) {
    personnelLanRefuser("création d'une compétence");
}

void LanPersonnelOperations::updateCompetence(const personnel::Competence&) {
    personnelLanRefuser("modification d'une compétence");
}

void LanPersonnelOperations::deleteCompetence(std::int64_t) { personnelLanRefuser("suppression d'une compétence"); }

std::vector<personnel::PersonnelCompetence> LanPersonnelOperations::getPersonnelCompetences() {
    return core_.readAll<personnel::PersonnelCompetence>(kPersonnelLanPersonnelCompetenceFile,
                                                         kPersonnelLanPersonnelCompetenceKey);
}

void LanPersonnelOperations::assignCompetence(const personnel::PersonnelCompetence&) {
    personnelLanRefuser("attribution d'une compétence");
}

void LanPersonnelOperations::deletePersonnelCompetence(const std::string&) {
    personnelLanRefuser("retrait d'une compétence");
}

std::vector<personnel::Conge> LanPersonnelOperations::getConges() {
    return core_.readAll<personnel::Conge>(kPersonnelLanCongeFile, kPersonnelLanCongeKey);
}

void LanPersonnelOperations::addConge(const personnel::Conge&) { personnelLanRefuser("création d'un congé"); }

void LanPersonnelOperations::updateConge(const personnel::Conge&) { personnelLanRefuser("modification d'un congé"); }

void LanPersonnelOperations::deleteConge(std::int64_t) { personnelLanRefuser("suppression d'un congé"); }

std::vector<personnel::Department> LanPersonnelOperations::getDepartments() {
    return core_.readAll<personnel::Department>(kPersonnelLanDepartmentFile, kPersonnelLanDepartmentKey);
}

void LanPersonnelOperations::addDepartment(const personnel::Department&) {
    personnelLanRefuser("création d'un département");
}

void LanPersonnelOperations::updateDepartment(const personnel::Department&) {
    personnelLanRefuser("modification d'un département");
}

void LanPersonnelOperations::deleteDepartment(std::int64_t) { personnelLanRefuser("suppression d'un département"); }

std::vector<personnel::Poste> LanPersonnelOperations::getPostes() {
    return core_.readAll<personnel::Poste>(kPersonnelLanPosteFile, kPersonnelLanPosteKey);
}

void LanPersonnelOperations::addPoste(const personnel::Poste&) { personnelLanRefuser("création d'un poste"); }

void LanPersonnelOperations::updatePoste(const personnel::Poste&) { personnelLanRefuser("modification d'un poste"); }

void LanPersonnelOperations::deletePoste(std::int64_t) { personnelLanRefuser("suppression d'un poste"); }

std::vector<personnel::FichePaie> LanPersonnelOperations::getFichesPaie() {
    return core_.readAll<personnel::FichePaie>(kPersonnelLanFichePaieFile, kPersonnelLanFichePaieKey);
}

void LanPersonnelOperations::addFichePaie(const personnel::FichePaie&) {
    personnelLanRefuser("création d'une fiche de paie");
}

void LanPersonnelOperations::updateFichePaie(const personnel::FichePaie&) {
    personnelLanRefuser("modification d'une fiche de paie");
}

std::optional<personnel::FichePaie> LanPersonnelOperations::avancerFichePaie(std::int64_t, personnel::StatutPaie,
                                                                             const DateTime&) {
    personnelLanRefuser("changement de statut d'une fiche de paie");
}

void LanPersonnelOperations::deleteFichePaie(std::int64_t) { personnelLanRefuser("suppression d'une fiche de paie"); }

std::vector<pointage::Pointage> LanPersonnelOperations::getPointages() {
    return core_.readAll<pointage::Pointage>(kPersonnelLanPointageFile, kPersonnelLanPointageKey);
}

void LanPersonnelOperations::addPointage(const pointage::Pointage&) { personnelLanRefuser("création d'un pointage"); }

void LanPersonnelOperations::updatePointage(const pointage::Pointage&) {
    personnelLanRefuser("modification d'un pointage");
}

void LanPersonnelOperations::deletePointage(std::int64_t) { personnelLanRefuser("suppression d'un pointage"); }

}  // namespace tavrin
