#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "features/personnel/services/staff_deletion.h"
#include "features/personnel/models/competence.h"
#include "features/personnel/models/department.h"
#include "features/personnel/models/personnel_competence.h"
#include "features/personnel/models/poste.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::personnel {

class CreationEnAttente;

// One department of the tree with its sub-departments, in list order.
struct DepartmentNode {
    Department department;
    std::vector<DepartmentNode> children;
};

// The organisation as one screen holds it: departments, positions, skills
// and the skills staff members hold, loaded from the local database. An
// empty database gets the default departments and skills on first load.
// Each owner builds its own; instances share only the database.
// Thread-safe for its own lists.
class DepartmentService {
public:
    // Over the process-wide database service.
    DepartmentService();
    explicit DepartmentService(IsarDatabaseService& db) : db_(db) {}

    // The four loads; a failure while seeding the defaults is thrown once
    // all four have run.
    void loadAll();
    // A failed read seeds nothing and keeps the list; an empty one is seeded
    // with the defaults (unless another screen or machine seeded first: then
    // what it stored is read back). A failed seeding is thrown, the list as it was.
    void loadDepartments();
    void loadCompetences();
    // A failed read leaves an empty list.
    void loadPostes();
    void loadPersonnelCompetences();

    // The defaults as they are stored: five departments dated by the
    // application clock, twelve skills.
    static std::vector<Department> defaultDepartments();
    static std::vector<Competence> defaultCompetences();

    std::vector<Department> departments() const;
    std::vector<Poste> postes() const;
    std::vector<Competence> competences() const;
    std::vector<PersonnelCompetence> personnelCompetences() const;

    std::optional<Department> getDepartmentById(std::int64_t id) const;
    std::optional<Poste> getPosteById(std::int64_t id) const;
    std::optional<Competence> getCompetenceById(std::int64_t id) const;
    std::vector<Poste> getPostesByDepartment(std::int64_t departmentId) const;
    // Of those, the ones whose statut is exactly "actif".
    std::vector<Poste> getPostesActifsByDepartment(std::int64_t departmentId) const;
    std::vector<PersonnelCompetence> getCompetencesForPersonnel(std::int64_t personnelId) const;

    std::vector<Department> getRootDepartments() const;
    std::vector<Department> getChildDepartments(std::int64_t departmentId) const;
    // One node per root. A department whose parent is missing, is itself or
    // lies on a cycle is reached from no root and is left out.
    std::vector<DepartmentNode> buildDepartmentTree() const;
    // statut exactly "actif".
    std::int64_t activeDepartments() const;
    std::int64_t totalDepartments() const;

    // Writes reach the caller's failures; a list changes only after its
    // database step succeeded. Adds draw their identifier from the database
    // (the given one is ignored) and take the storing machine's creation
    // date; given a pending creation, the identifier is the one it keeps
    // across the dialog's presses (see CreationEnAttente). Edits store what the form changed from the record it opened
    // (base) to what it holds (edite), over the record as stored (see
    // patcherFiche), and return it as written.
    Department addDepartment(const Department& d);
    Department addDepartment(const Department& d, CreationEnAttente& creation);
    Department modifierDepartment(const Department& base, const Department& edite);
    // Sub-departments, positions and staff keep pointing at the identifier.
    // Deletions go through supprimerFiche: on a client machine, each
    // record's press keeps its key until one goes through.
    void deleteDepartment(std::int64_t id);
    Poste addPoste(const Poste& p);
    Poste addPoste(const Poste& p, CreationEnAttente& creation);
    Poste modifierPoste(const Poste& base, const Poste& edite);
    // Staff holding the position keep its identifier.
    void deletePoste(std::int64_t id);

private:
    IsarDatabaseService& db_;
    SuppressionsEnAttente suppressions_ = nouvellesSuppressions();
    mutable std::mutex mutex_;
    std::vector<Department> departments_;
    std::vector<Poste> postes_;
    std::vector<Competence> competences_;
    std::vector<PersonnelCompetence> personnelCompetences_;
};

}  // namespace tavrin::personnel
