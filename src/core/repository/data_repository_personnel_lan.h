#pragma once

#include "core/repository/data_repository_core.h"
#include "core/repository/data_repository_personnel.h"

namespace tavrin {

// Staff members, skills and the skills they hold, leave, departments,
// positions, payslips and time-clock records read from the server's
// collection documents. Integer identifiers; a held skill is identified by
// its pair. Every write is refused (LanWriteError): a client machine
// creates, edits, deletes and moves these records through the server's
// keyed operations and patches, which read the records as stored.
class LanPersonnelOperations : public virtual DataRepositoryPersonnel {
public:
    explicit LanPersonnelOperations(DataRepositoryCore& core) : core_(core) {}

    std::vector<personnel::Personnel> getPersonnels() override;
    void savePersonnel(const personnel::Personnel& p) override;
    void deletePersonnel(std::int64_t id) override;
    std::vector<personnel::Competence> getCompetences() override;
    void addCompetence(const personnel::Competence& c) override;
    void updateCompetence(const personnel::Competence& c) override;
    void deleteCompetence(std::int64_t id) override;
    std::vector<personnel::PersonnelCompetence> getPersonnelCompetences() override;
    void assignCompetence(const personnel::PersonnelCompetence& pc) override;
    void deletePersonnelCompetence(const std::string& id) override;
    std::vector<personnel::Conge> getConges() override;
    void addConge(const personnel::Conge& c) override;
    void updateConge(const personnel::Conge& c) override;
    void deleteConge(std::int64_t id) override;
    std::vector<personnel::Department> getDepartments() override;
    void addDepartment(const personnel::Department& d) override;
    void updateDepartment(const personnel::Department& d) override;
    void deleteDepartment(std::int64_t id) override;
    std::vector<personnel::Poste> getPostes() override;
    void addPoste(const personnel::Poste& p) override;
    void updatePoste(const personnel::Poste& p) override;
    void deletePoste(std::int64_t id) override;
    std::vector<personnel::FichePaie> getFichesPaie() override;
    void addFichePaie(const personnel::FichePaie& f) override;
    void updateFichePaie(const personnel::FichePaie& f) override;
    std::optional<personnel::FichePaie> avancerFichePaie(std::int64_t id, personnel::StatutPaie attendu,
                                                         const DateTime& quand) override;
    void deleteFichePaie(std::int64_t id) override;
    std::vector<pointage::Pointage> getPointages() override;
    void addPointage(const pointage::Pointage& p) override;
    void updatePointage(const pointage::Pointage& p) override;
    void deletePointage(std::int64_t id) override;

private:
    DataRepositoryCore& core_;
};

}  // namespace tavrin
