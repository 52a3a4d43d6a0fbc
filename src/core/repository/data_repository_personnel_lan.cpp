#include "core/repository/data_repository_personnel_lan.h"

#include "core/database/isar_database_service_personnel.h"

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
}  // namespace

std::vector<personnel::Personnel> LanPersonnelOperations::getPersonnels() {
    return core_.readAll<personnel::Personnel>(kPersonnelLanPersonnelFile, kPersonnelLanPersonnelKey);
}

void LanPersonnelOperations::savePersonnel(const personnel::Personnel& p) {
    core_.upsert(kPersonnelLanPersonnelFile, kPersonnelLanPersonnelKey, p);
}

void LanPersonnelOperations::deletePersonnel(std::int64_t id) {
    core_.deleteById<personnel::Personnel>(kPersonnelLanPersonnelFile, kPersonnelLanPersonnelKey, id);
}

std::vector<personnel::Competence> LanPersonnelOperations::getCompetences() {
    return core_.readAll<personnel::Competence>(kPersonnelLanCompetenceFile, kPersonnelLanCompetenceKey);
}

void LanPersonnelOperations::addCompetence(const personnel::Competence& c) {
    core_.guardedAdd(kPersonnelLanCompetenceFile, kPersonnelLanCompetenceKey, c);
}

void LanPersonnelOperations::updateCompetence(const personnel::Competence& c) {
    core_.upsert(kPersonnelLanCompetenceFile, kPersonnelLanCompetenceKey, c);
}

void LanPersonnelOperations::deleteCompetence(std::int64_t id) {
    core_.deleteById<personnel::Competence>(kPersonnelLanCompetenceFile, kPersonnelLanCompetenceKey, id);
}

std::vector<personnel::PersonnelCompetence> LanPersonnelOperations::getPersonnelCompetences() {
    return core_.readAll<personnel::PersonnelCompetence>(kPersonnelLanPersonnelCompetenceFile, kPersonnelLanPersonnelCompetenceKey);
}

void LanPersonnelOperations::assignCompetence(const personnel::PersonnelCompetence& pc) {
    // The pair is the identity: a skill assigned again replaces the held one.
    core_.upsertWhere(kPersonnelLanPersonnelCompetenceFile, kPersonnelLanPersonnelCompetenceKey, pc,
                      [&](const personnel::PersonnelCompetence& r) { return r.businessKey() == pc.businessKey(); });
}

void LanPersonnelOperations::deletePersonnelCompetence(const std::string& id) {
    core_.deleteWhere<personnel::PersonnelCompetence>(
        kPersonnelLanPersonnelCompetenceFile, kPersonnelLanPersonnelCompetenceKey,
        [&](const personnel::PersonnelCompetence& r) { return r.businessKey() == id; });
}

std::vector<personnel::Conge> LanPersonnelOperations::getConges() {
    return core_.readAll<personnel::Conge>(kPersonnelLanCongeFile, kPersonnelLanCongeKey);
}

void LanPersonnelOperations::addConge(const personnel::Conge& c) {
    core_.guardedAdd(kPersonnelLanCongeFile, kPersonnelLanCongeKey, c);
}

void LanPersonnelOperations::updateConge(const personnel::Conge& c) {
    core_.upsert(kPersonnelLanCongeFile, kPersonnelLanCongeKey, c);
}

void LanPersonnelOperations::deleteConge(std::int64_t id) {
    core_.deleteById<personnel::Conge>(kPersonnelLanCongeFile, kPersonnelLanCongeKey, id);
}

std::vector<personnel::Department> LanPersonnelOperations::getDepartments() {
    return core_.readAll<personnel::Department>(kPersonnelLanDepartmentFile, kPersonnelLanDepartmentKey);
}

void LanPersonnelOperations::addDepartment(const personnel::Department& d) {
    core_.guardedAdd(kPersonnelLanDepartmentFile, kPersonnelLanDepartmentKey, d);
}

void LanPersonnelOperations::updateDepartment(const personnel::Department& d) {
    core_.upsert(kPersonnelLanDepartmentFile, kPersonnelLanDepartmentKey, d);
}

void LanPersonnelOperations::deleteDepartment(std::int64_t id) {
    core_.deleteById<personnel::Department>(kPersonnelLanDepartmentFile, kPersonnelLanDepartmentKey, id);
}

std::vector<personnel::Poste> LanPersonnelOperations::getPostes() {
    return core_.readAll<personnel::Poste>(kPersonnelLanPosteFile, kPersonnelLanPosteKey);
}

void LanPersonnelOperations::addPoste(const personnel::Poste& p) {
    core_.guardedAdd(kPersonnelLanPosteFile, kPersonnelLanPosteKey, p);
}

void LanPersonnelOperations::updatePoste(const personnel::Poste& p) {
    core_.upsert(kPersonnelLanPosteFile, kPersonnelLanPosteKey, p);
}

void LanPersonnelOperations::deletePoste(std::int64_t id) {
    core_.deleteById<personnel::Poste>(kPersonnelLanPosteFile, kPersonnelLanPosteKey, id);
}

std::vector<personnel::FichePaie> LanPersonnelOperations::getFichesPaie() {
    return core_.readAll<personnel::FichePaie>(kPersonnelLanFichePaieFile, kPersonnelLanFichePaieKey);
}

void LanPersonnelOperations::addFichePaie(const personnel::FichePaie& f) {
    using personnel::FichePaie;
    core_.modifyList<FichePaie>(
        kPersonnelLanFichePaieFile, kPersonnelLanFichePaieKey, &FichePaie::fromJson, [](const FichePaie& r) { return r.toJson(); },
        [&](std::vector<FichePaie>& list) {
            for (const FichePaie& r : list) {
                if (r.id == f.id) return false;
                if (r.personnelId == f.personnelId && r.mois == f.mois && r.annee == f.annee)
                    throw FichePaieExistanteError();
            }
            list.push_back(f);
            return true;
        });
}

std::optional<personnel::FichePaie> LanPersonnelOperations::avancerFichePaie(std::int64_t id, personnel::StatutPaie attendu,
                                                                             const DateTime& quand) {
    using personnel::FichePaie;
    std::optional<FichePaie> stored;
    core_.modifyList<FichePaie>(
        kPersonnelLanFichePaieFile, kPersonnelLanFichePaieKey, &FichePaie::fromJson, [](const FichePaie& r) { return r.toJson(); },
        [&](std::vector<FichePaie>& list) {
            stored.reset();
            for (FichePaie& r : list) {
                if (r.id != id) continue;
                stored = fichePaieAvancee(r, attendu, quand);
                if (!stored) return false;
                r = *stored;
                return true;
            }
            return false;
        });
    return stored;
}

void LanPersonnelOperations::updateFichePaie(const personnel::FichePaie& f) {
    core_.upsert(kPersonnelLanFichePaieFile, kPersonnelLanFichePaieKey, f);
}

void LanPersonnelOperations::deleteFichePaie(std::int64_t id) {
    core_.deleteById<personnel::FichePaie>(kPersonnelLanFichePaieFile, kPersonnelLanFichePaieKey, id);
}

std::vector<pointage::Pointage> LanPersonnelOperations::getPointages() {
    return core_.readAll<pointage::Pointage>(kPersonnelLanPointageFile, kPersonnelLanPointageKey);
}

void LanPersonnelOperations::addPointage(const pointage::Pointage& p) {
    core_.guardedAdd(kPersonnelLanPointageFile, kPersonnelLanPointageKey, p);
}

void LanPersonnelOperations::updatePointage(const pointage::Pointage& p) {
    core_.upsert(kPersonnelLanPointageFile, kPersonnelLanPointageKey, p);
}

void LanPersonnelOperations::deletePointage(std::int64_t id) {
    core_.deleteById<pointage::Pointage>(kPersonnelLanPointageFile, kPersonnelLanPointageKey, id);
}

}  // namespace tavrin
