#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "features/personnel/models/competence.h"
#include "features/personnel/models/conge.h"
#include "features/personnel/models/department.h"
#include "features/personnel/models/fiche_paie.h"
#include "features/personnel/models/personnel.h"
#include "features/personnel/models/personnel_competence.h"
#include "features/personnel/models/poste.h"
#include "features/pointage/models/pointage.h"
#include "platform/dispatcher.h"
#include "platform/subscription.h"

namespace tavrin {

class IsarDatabaseService;
namespace store {
class Store;
}

// The highest businessId stored in one of the integer-keyed staff
// collections, rows marked deleted included (0 when empty); none for a
// collection that is not one of them. Run inside the caller's transaction.
// The highest identifier stored in collection within [lower, upper).
std::optional<std::int64_t> staffHighestStoredId(store::Store& db, std::string_view collection, std::int64_t lower,
                                                 std::int64_t upper);
// The first identifier of a site's range.
std::int64_t siteIdRangeStart(std::int64_t site);

// The names the staff module registers the default seeding under on the LAN
// server (args {"departments": [...]} or {"competences": [...]}, result {"seeded"}).
inline constexpr const char* kSeedDepartmentsOperation = "seedDefaultDepartments";
inline constexpr const char* kSeedCompetencesOperation = "seedDefaultCompetences";

// The refusal of a second payslip for one staff member and month.
class FichePaieExistanteError : public std::runtime_error {
public:
    FichePaieExistanteError() : std::runtime_error("Une fiche de paie existe déjà pour cet employé et ce mois") {}
};

// The stored payslip moved one status on (brouillon to valide dated
// dateValidation, valide to paye dated datePaiement), when its status is
// attendu; none otherwise. A paid payslip never moves.
std::optional<personnel::FichePaie> fichePaieAvancee(const personnel::FichePaie& stored, personnel::StatutPaie attendu,
                                                     const DateTime& quand);

// The local database service's operations on staff members, skills and the
// skills they hold, leave, departments, positions, payslips and time-clock
// records; IsarDatabaseService inherits them. Every kind but the held skills
// is identified by an integer that the staff services assign; a held skill
// is keyed "<staff>_<skill>". On a client machine every operation goes to
// the data repository, which reads the server's records and refuses the
// record writes: the staff services write there through the server's keyed
// operations and patches.
class IsarPersonnelOperations {
public:
    // The collections whose integer identifiers nextIntegerId draws.
    static const std::vector<std::string>& integerIdCollections();
    // Integer identifiers are drawn in the range of this installation's site
    // number, which the cloud hands out once, when a site first connects:
    // [site x span, (site + 1) x span). Site 0 (never connected, and every
    // record made before) keeps the small numbers. The highest site keeps
    // every identifier below 2^53, exact as a double wherever JSON goes.
    static constexpr const char* kSiteNumberPreference = "mongo_site_number";
    static constexpr std::int64_t kSiteIdSpan = 1'000'000'000'000;  // 10^12
    static constexpr std::int64_t kMaxSiteNumber = 9006;             // (9006 + 1) x 10^12 < 2^53
    // This installation's site number, 0 until the cloud gave one.
    std::int64_t siteNumber();
    // A new identifier for a record of collection, never one already
    // stored (nor marked deleted) and never one handed out before: drawn
    // from the counter "ID_<collection>" inside a write transaction, on a
    // client machine by the server. std::invalid_argument for a collection
    // outside integerIdCollections().
    std::int64_t nextIntegerId(const std::string& collection);
    // n new identifiers at once, under the same rules: on the server machine
    // one consecutive block from a single move of the counter (a batch of
    // writes pays one draw, not one per record); on a client machine n
    // draws by the server. Empty for n = 0.
    std::vector<std::int64_t> reserveIntegerIds(const std::string& collection, std::size_t n);

    // The default departments (skills) stored in one transaction only when
    // the collection still reads empty inside it; true when they were
    // written. A client machine has the server do it once for its key, so
    // that screens seeding at once on a fresh installation leave one set.
    bool seedDepartmentsIfEmpty(const std::vector<personnel::Department>& defaults);
    bool seedCompetencesIfEmpty(const std::vector<personnel::Competence>& defaults);

    Subscription watchPersonnels(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    // Staff members marked deleted stay stored until the cloud has the
    // deletion, but are not served.
    std::vector<personnel::Personnel> getPersonnels();
    std::int64_t countPersonnels();
    void addPersonnel(const personnel::Personnel& p);
    // Keeps the stored row's creation time; a missing staff member is added.
    void updatePersonnel(const personnel::Personnel& p);
    // Marks the row deleted (kept for the cloud sync).
    void deletePersonnel(std::int64_t id);

    Subscription watchCompetences(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<personnel::Competence> getCompetences();
    std::int64_t countCompetences();
    void addCompetence(const personnel::Competence& c);
    void updateCompetence(const personnel::Competence& c);
    // Also removes every held skill that names it, whether or not the skill
    // itself was stored.
    void deleteCompetence(std::int64_t id);

    Subscription watchPersonnelCompetences(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<personnel::PersonnelCompetence> getPersonnelCompetences();
    void assignCompetence(const personnel::PersonnelCompetence& pc);
    void deletePersonnelCompetence(const std::string& id);

    Subscription watchConges(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    // Latest dateDebut first.
    std::vector<personnel::Conge> getConges();
    std::int64_t countConges();
    void addConge(const personnel::Conge& c);
    void updateConge(const personnel::Conge& c);
    void deleteConge(std::int64_t id);

    Subscription watchDepartments(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<personnel::Department> getDepartments();
    std::int64_t countDepartments();
    void addDepartment(const personnel::Department& d);
    void updateDepartment(const personnel::Department& d);
    void deleteDepartment(std::int64_t id);

    Subscription watchPostes(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<personnel::Poste> getPostes();
    std::int64_t countPostes();
    void addPoste(const personnel::Poste& p);
    void updatePoste(const personnel::Poste& p);
    void deletePoste(std::int64_t id);

    Subscription watchFichesPaie(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    std::vector<personnel::FichePaie> getFichesPaie();
    std::int64_t countFichesPaie();
    // Refuses with FichePaieExistanteError when another payslip of the same
    // staff member, month and year is stored: the look-up and the insert
    // share one write transaction. A cloud pull stores what it pulled.
    void addFichePaie(const personnel::FichePaie& f);
    void updateFichePaie(const personnel::FichePaie& f);
    // Moves the stored payslip of id on from attendu (fichePaieAvancee),
    // read inside the write; answers it as stored, or none (nothing written)
    // when it is missing or in another status. A stale copy of the caller
    // can thus never undo or repeat a change made elsewhere.
    std::optional<personnel::FichePaie> avancerFichePaie(std::int64_t id, personnel::StatutPaie attendu,
                                                         const DateTime& quand);
    void deleteFichePaie(std::int64_t id);

    Subscription watchPointages(std::function<void()> fn, std::shared_ptr<Dispatcher> d = nullptr);
    // Latest date first.
    std::vector<pointage::Pointage> getPointages();
    std::int64_t countPointages();
    // The records whose date lies in [debut, fin], latest first: the indexed
    // date here, the whole list filtered on a client machine.
    std::vector<pointage::Pointage> getPointagesBetween(const DateTime& debut, const DateTime& fin);
    void addPointage(const pointage::Pointage& p);
    void updatePointage(const pointage::Pointage& p);
    void deletePointage(std::int64_t id);

protected:
    IsarPersonnelOperations() = default;
    ~IsarPersonnelOperations() = default;

private:
    IsarDatabaseService& service();
};

}  // namespace tavrin
