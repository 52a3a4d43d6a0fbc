/*
 * Keeps four in-memory lists (departments, positions, skills and the skills staff hold) in step
 * with the local database and answers queries from them. Loads read the database first and then
 * swap the finished list in under mutex_, so a reader sees the old list or the new one, not a
 * half-filled one. Queries return copies taken under the same mutex, which stay valid after a
 * later load or write. Writes run the database step first and change the list afterwards, so a
 * step that throws leaves the list as it was. The lists start empty until a load has run.
 */
#include "features/personnel/services/department_service.h"

#include <algorithm>
#include <exception>
#include <map>
#include <set>

#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "features/personnel/services/staff_creation.h"
#include "features/personnel/services/staff_record_patch.h"

namespace tavrin::personnel {

namespace {

// Linear search that returns a copy, so the result outlives the caller's lock. If two records
// share an identifier, the earlier one in the list wins; an unknown identifier gives an empty
// optional.
template <class T>
std::optional<T> departmentFirstWithId(const std::vector<T>& list, std::int64_t id) {
    for (const auto& r : list)
        if (r.id == id) return r;
    return std::nullopt;
}

// Builds the tree depth first from a parent-to-children index that the caller must fill completely
// before the first call to node. The list is held by reference and children are positions in it,
// so it must outlive the builder and not change meanwhile.
struct DepartmentTreeBuilder {
    const std::vector<Department>& all;
    std::map<std::int64_t, std::vector<std::size_t>> childrenOf;
    std::set<std::int64_t> visited;

    DepartmentNode node(std::size_t index) {
        DepartmentNode n{.department = all[index], .children = {}};
        // Marked before the children are walked, so a descendant carrying the same identifier is
        // already seen. With a root 5 and a second record 5 whose parent is 5, the second is
        // skipped instead of recursing without end.
        visited.insert(all[index].id);
        const auto it = childrenOf.find(all[index].id);
        // A leaf has no entry in the index. Using find rather than operator[] also keeps the map
        // unchanged while outer calls are still iterating over its vectors.
        if (it == childrenOf.end()) return n;
        for (const std::size_t child : it->second) {
            // Never twice: a shared identifier would otherwise loop.
            if (visited.count(all[child].id)) continue;
            n.children.push_back(node(child));
        }
        return n;
    }
};

}  // namespace

DepartmentService::DepartmentService() : db_(IsarDatabaseService::instance()) {}

// The identifiers are fixed here rather than drawn from the database, and a new default needs one
// not yet in the table. The clock is read once per row, so the creation dates need not be
// identical.
std::vector<Department> DepartmentService::defaultDepartments() {
    struct Row {
        std::int64_t id;
        const char* nom;
        const char* description;
        std::uint32_t couleur;
    };
    static const Row rows[] = {
        {1, "Direction", "Direction générale", 0xFF006699},
        {2, "Ressources Humaines", "Gestion du personnel", 0xFF0F7B0F},
        {3, "Informatique", "Développement et support IT", 0xFF0078D4},
        {4, "Commercial", "Ventes et relations clients", 0xFFD83B01},
        {5, "Finance", "Comptabilité et finances", 0xFF8764B8},
    };
    std::vector<Department> out;
    for (const auto& r : rows)
        out.push_back(Department{.id = r.id,
                                 .nom = r.nom,
                                 .description = std::string(r.description),
                                 .couleur = r.couleur,
                                 .statut = "actif",
                                 .dateCreation = MongoSyncService::now()});
    return out;
}

// Identifiers come from the position in the table, starting at 1: "Management" is seventh and gets
// 7, "Français" is eleventh and gets 11. Inserting a row in the middle would shift the identifiers
// of the rows after it, so append new skills at the end.
std::vector<Competence> DepartmentService::defaultCompetences() {
    static const std::pair<const char*, const char*> rows[] = {
        {"Kotlin", "technique"},        {"TypeScript", "technique"},    {"Python", "technique"},
        {"JavaScript", "technique"},    {"SQL", "technique"},           {"Git", "technique"},
        {"Management", "soft-skill"},   {"Communication", "soft-skill"}, {"Leadership", "soft-skill"},
        {"Anglais", "langue"},          {"Français", "langue"},         {"Espagnol", "langue"},
    };
    std::vector<Competence> out;
    std::int64_t id = 0;
    for (const auto& [nom, categorie] : rows) out.push_back(Competence{.id = ++id, .nom = nom, .categorie = categorie});
    return out;
}

// Runs the loads one after another and holds back the first failure, so that a department seeding
// that fails doesn't stop the skills from loading. If both seedings fail, the department failure
// is the one rethrown.
void DepartmentService::loadAll() {
    std::exception_ptr failure;
    try {
        loadDepartments();
    } catch (...) {
        failure = std::current_exception();
    }
    // Needs no try block for an ordinary read failure, since loadPostes turns any std::exception
    // from the read into an empty list itself.
    loadPostes();
    try {
        loadCompetences();
    } catch (...) {
        // Keeps an earlier department failure instead of overwriting it.
        if (!failure) failure = std::current_exception();
    }
    loadPersonnelCompetences();
    if (failure) std::rethrow_exception(failure);
}

void DepartmentService::loadDepartments() {
    std::vector<Department> fresh;
    try {
        fresh = db_.getDepartments();
    } catch (const std::exception&) {
        return;  // an unreadable collection is not an empty one
    }
    // Outside the try block on purpose: an exception from seeding or from reading back must reach
    // the caller, while one from the first read is swallowed. Either way departments_ is
    // untouched, because it is assigned last.
    if (fresh.empty()) {
        auto defaults = defaultDepartments();
        // A true result means the defaults were stored, so they become the list without another
        // read. On false, someone else filled the collection between the read and the seeding, and
        // their records are fetched.
        fresh = db_.seedDepartmentsIfEmpty(defaults) ? std::move(defaults) : db_.getDepartments();
    }
    // The mutex is taken only for the swap, so queries aren't blocked while the database works.
    std::lock_guard lock(mutex_);
    departments_ = std::move(fresh);
}

void DepartmentService::loadCompetences() {
    std::vector<Competence> fresh;
    try {
        fresh = db_.getCompetences();
    } catch (const std::exception&) {
        return;
    }
    // Same sequence as loadDepartments: only a successful read that returned nothing leads to
    // seeding, and a seeding failure propagates before competences_ is assigned.
    if (fresh.empty()) {
        auto defaults = defaultCompetences();
        fresh = db_.seedCompetencesIfEmpty(defaults) ? std::move(defaults) : db_.getCompetences();
    }
    std::lock_guard lock(mutex_);
    competences_ = std::move(fresh);
}

void DepartmentService::loadPostes() {
    std::vector<Poste> fresh;
    try {
        fresh = db_.getPostes();
    } catch (const std::exception&) {
        // Unlike departments and skills, a failed read here replaces the previous list with an
        // empty one.
        fresh.clear();
    }
    std::lock_guard lock(mutex_);
    postes_ = std::move(fresh);
}

void DepartmentService::loadPersonnelCompetences() {
    std::vector<PersonnelCompetence> fresh;
    try {
        fresh = db_.getPersonnelCompetences();
    } catch (const std::exception&) {
        fresh.clear();
    }
    std::lock_guard lock(mutex_);
    personnelCompetences_ = std::move(fresh);
}

std::vector<Department> DepartmentService::departments() const {
    std::lock_guard lock(mutex_);
    return departments_;
}
std::vector<Poste> DepartmentService::postes() const {
    std::lock_guard lock(mutex_);
    return postes_;
}
std::vector<Competence> DepartmentService::competences() const {
    std::lock_guard lock(mutex_);
    return competences_;
}
std::vector<PersonnelCompetence> DepartmentService::personnelCompetences() const {
    std::lock_guard lock(mutex_);
    return personnelCompetences_;
}

std::optional<Department> DepartmentService::getDepartmentById(std::int64_t id) const {
    std::lock_guard lock(mutex_);
    return departmentFirstWithId(departments_, id);
}

std::optional<Poste> DepartmentService::getPosteById(std::int64_t id) const {
    std::lock_guard lock(mutex_);
    return departmentFirstWithId(postes_, id);
}

std::optional<Competence> DepartmentService::getCompetenceById(std::int64_t id) const {
    std::lock_guard lock(mutex_);
    return departmentFirstWithId(competences_, id);
}

std::vector<Poste> DepartmentService::getPostesByDepartment(std::int64_t departmentId) const {
    std::lock_guard lock(mutex_);
    std::vector<Poste> out;
    for (const auto& p : postes_)
        if (p.departementId == departmentId) out.push_back(p);
    return out;
}

std::vector<Poste> DepartmentService::getPostesActifsByDepartment(std::int64_t departmentId) const {
    // Takes no lock here: getPostesByDepartment locks mutex_ itself, and std::mutex can't be
    // locked twice by the same thread. The filter then works on a private copy.
    auto out = getPostesByDepartment(departmentId);
    std::erase_if(out, [](const Poste& p) { return !p.isActif(); });
    return out;
}

std::vector<PersonnelCompetence> DepartmentService::getCompetencesForPersonnel(std::int64_t personnelId) const {
    std::lock_guard lock(mutex_);
    std::vector<PersonnelCompetence> out;
    for (const auto& pc : personnelCompetences_)
        if (pc.personnelId == personnelId) out.push_back(pc);
    return out;
}

std::vector<Department> DepartmentService::getRootDepartments() const {
    std::lock_guard lock(mutex_);
    std::vector<Department> out;
    for (const auto& d : departments_)
        if (!d.departementParentId) out.push_back(d);
    return out;
}

// Direct children only, in list order. A department without a parent matches no identifier, and
// one that names itself as parent is listed as its own child.
std::vector<Department> DepartmentService::getChildDepartments(std::int64_t departmentId) const {
    std::lock_guard lock(mutex_);
    std::vector<Department> out;
    for (const auto& d : departments_)
        if (d.departementParentId == departmentId) out.push_back(d);
    return out;
}

std::vector<DepartmentNode> DepartmentService::buildDepartmentTree() const {
    // Works on a snapshot, so the recursion runs without the lock and the builder's reference
    // stays valid until the function returns.
    const auto all = departments();
    DepartmentTreeBuilder builder{.all = all, .childrenOf = {}, .visited = {}};
    // The index is finished before any node is built, because a child may come before or after its
    // parent in the list. With 2 and 7 both under 1, childrenOf[1] holds their two positions in
    // list order.
    for (std::size_t i = 0; i < all.size(); ++i)
        if (all[i].departementParentId) builder.childrenOf[*all[i].departementParentId].push_back(i);
    std::vector<DepartmentNode> roots;
    // Starting only from parentless records is what leaves cycles out. The visited check drops a
    // second root that shares an identifier with one already placed.
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!all[i].departementParentId && !builder.visited.count(all[i].id)) roots.push_back(builder.node(i));
    return roots;
}

std::int64_t DepartmentService::activeDepartments() const {
    std::lock_guard lock(mutex_);
    return std::count_if(departments_.begin(), departments_.end(), [](const Department& d) { return d.isActif(); });
}

std::int64_t DepartmentService::totalDepartments() const {
    std::lock_guard lock(mutex_);
    return static_cast<std::int64_t>(departments_.size());
}

// The pending creation lives only for this call, so calling again after a failure starts a new
// one. Use the other overload to keep the identifier across retries.
Department DepartmentService::addDepartment(const Department& d) {
    CreationEnAttente une;
    return addDepartment(d, une);
}

Department DepartmentService::addDepartment(const Department& d, CreationEnAttente& creation) {
    // The first lambda builds the record once its identifier is known; the second adds the record
    // as stored, not the caller's d, to the list.
    return creerFicheEnAttente<Department>(
        db_, creationDepartement(), creation, [&](std::int64_t id) { return d.copyWith({.id = id}); },
        [&](const Department& stored) {
            std::lock_guard lock(mutex_);
            departments_.push_back(stored);
        });
}

// A refused or conflicting edit throws from patcherFiche before the list is touched. If the record
// isn't in this instance's list, it is still written and returned, but not added here.
Department DepartmentService::modifierDepartment(const Department& base, const Department& edite) {
    const Department ecrit = patcherFiche(db_, patch_collections::kDepartments, base, edite);
    std::lock_guard lock(mutex_);
    for (auto& entry : departments_)
        if (entry.id == ecrit.id) entry = ecrit;
    return ecrit;
}

// The list entry goes only after supprimerFiche returns, so a failed deletion stays visible and
// can be tried again.
void DepartmentService::deleteDepartment(std::int64_t id) {
    supprimerFiche(db_, suppressionDepartement(), *suppressions_, id);
    std::lock_guard lock(mutex_);
    std::erase_if(departments_, [&](const Department& d) { return d.id == id; });
}

Poste DepartmentService::addPoste(const Poste& p) {
    CreationEnAttente une;
    return addPoste(p, une);
}

Poste DepartmentService::addPoste(const Poste& p, CreationEnAttente& creation) {
    return creerFicheEnAttente<Poste>(
        db_, creationPoste(), creation, [&](std::int64_t id) { return p.copyWith({.id = id}); },
        [&](const Poste& stored) {
            std::lock_guard lock(mutex_);
            postes_.push_back(stored);
        });
}

// Replaces the entry with what was written rather than with edite, since the stored record may
// hold changes made elsewhere.
Poste DepartmentService::modifierPoste(const Poste& base, const Poste& edite) {
    const Poste ecrit = patcherFiche(db_, patch_collections::kPostes, base, edite);
    std::lock_guard lock(mutex_);
    for (auto& entry : postes_)
        if (entry.id == ecrit.id) entry = ecrit;
    return ecrit;
}

void DepartmentService::deletePoste(std::int64_t id) {
    supprimerFiche(db_, suppressionPoste(), *suppressions_, id);
    std::lock_guard lock(mutex_);
    std::erase_if(postes_, [&](const Poste& p) { return p.id == id; });
}

}  // namespace tavrin::personnel
