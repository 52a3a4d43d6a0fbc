#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/personnel/models/competence.h"
#include "features/personnel/models/conge.h"
#include "features/personnel/models/department.h"
#include "features/personnel/models/fiche_paie.h"
#include "features/personnel/models/personnel.h"
#include "features/personnel/models/personnel_competence.h"
#include "features/personnel/models/poste.h"
#include "features/pointage/models/pointage.h"

namespace tavrin {

// What the local database service forwards to the data repository on a
// client machine for staff members, skills and the skills they hold, leave,
// departments, positions, payslips and time-clock records. Integer
// identifiers throughout, but for a held skill's "<staff>_<skill>" key.
class DataRepositoryPersonnel {
public:
    virtual ~DataRepositoryPersonnel() = default;

    virtual std::vector<personnel::Personnel> getPersonnels() = 0;
    // Replaces the staff member of the same identifier, or appends it.
    virtual void savePersonnel(const personnel::Personnel& p) = 0;
    virtual void deletePersonnel(std::int64_t id) = 0;

    virtual std::vector<personnel::Competence> getCompetences() = 0;
    virtual void addCompetence(const personnel::Competence& c) = 0;
    virtual void updateCompetence(const personnel::Competence& c) = 0;
    virtual void deleteCompetence(std::int64_t id) = 0;

    virtual std::vector<personnel::PersonnelCompetence> getPersonnelCompetences() = 0;
    virtual void assignCompetence(const personnel::PersonnelCompetence& pc) = 0;
    virtual void deletePersonnelCompetence(const std::string& id) = 0;

    virtual std::vector<personnel::Conge> getConges() = 0;
    virtual void addConge(const personnel::Conge& c) = 0;
    virtual void updateConge(const personnel::Conge& c) = 0;
    virtual void deleteConge(std::int64_t id) = 0;

    virtual std::vector<personnel::Department> getDepartments() = 0;
    virtual void addDepartment(const personnel::Department& d) = 0;
    virtual void updateDepartment(const personnel::Department& d) = 0;
    virtual void deleteDepartment(std::int64_t id) = 0;

    virtual std::vector<personnel::Poste> getPostes() = 0;
    virtual void addPoste(const personnel::Poste& p) = 0;
    virtual void updatePoste(const personnel::Poste& p) = 0;
    virtual void deletePoste(std::int64_t id) = 0;

    virtual std::vector<personnel::FichePaie> getFichesPaie() = 0;
    virtual void addFichePaie(const personnel::FichePaie& f) = 0;
    virtual void updateFichePaie(const personnel::FichePaie& f) = 0;
    // The server's payslip of id moved on from attendu inside the list write
    // (again on each re-application after a conflict); none when missing or
    // in another status.
    virtual std::optional<personnel::FichePaie> avancerFichePaie(std::int64_t id, personnel::StatutPaie attendu,
                                                                 const DateTime& quand) = 0;
    virtual void deleteFichePaie(std::int64_t id) = 0;

    virtual std::vector<pointage::Pointage> getPointages() = 0;
    virtual void addPointage(const pointage::Pointage& p) = 0;
    virtual void updatePointage(const pointage::Pointage& p) = 0;
    virtual void deletePointage(std::int64_t id) = 0;
};

}  // namespace tavrin
