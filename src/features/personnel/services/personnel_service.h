#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "features/personnel/services/staff_deletion.h"
#include "features/personnel/models/personnel.h"
#include "features/users/models/user.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::personnel {

class CreationEnAttente;

// A refusal of the staff services: the French text screens show after "Erreur: ".
class PersonnelRefuse : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The staff list as one screen or service holds it: loaded from the local
// database on demand, and changed through it. Each owner builds its own;
// instances share only the database. Thread-safe for its own list: a screen
// may run the blocking operations (LAN calls on a client machine) on a worker.
class PersonnelService {
public:
    static constexpr const char* kModuleCode = "personnel";
    static constexpr const char* kPermissionRefusee = "Vous n'avez pas la permission d'effectuer cette action";

    // The signed-in user the rights are checked for, and the deactivation of a
    // staff member's account. Both reach the user service, which lives on the
    // main thread: an owner that writes from a worker gives functions that
    // take the user (and deactivate) there.
    struct Accounts {
        std::function<std::optional<users::User>()> actor;
        std::function<void(std::int64_t personnelId)> deactivate;
    };

    // Over the process-wide user service.
    PersonnelService(std::vector<Personnel> initial, IsarDatabaseService& db);
    PersonnelService(std::vector<Personnel> initial, IsarDatabaseService& db, Accounts accounts);

    // Reads the staff again (every status), keeps and returns them; a failed
    // read leaves an empty list and reports nothing.
    std::vector<Personnel> loadPersonnel();
    // The same read for callers that report a failed load: the failure is
    // thrown and the list is left as it was.
    std::vector<Personnel> loadPersonnelOrThrow();
    std::vector<Personnel> personnel() const;

    // Trimmed and lower-cased, "actif".
    static bool isActiveStatus(const std::string& statut);
    static bool isInactiveStatus(const std::string& statut);
    std::vector<Personnel> getActivePersonnel() const;
    std::int64_t activeCount() const;
    std::vector<Personnel> getInactivePersonnel() const;
    std::int64_t inactiveCount() const;
    std::optional<Personnel> getPersonnelById(std::int64_t id) const;
    // Empty text: the whole list. Else the members whose last name, first
    // name or e-mail holds the text in any case, or whose telephone holds it
    // as typed. The text is not trimmed.
    std::vector<Personnel> searchPersonnel(const std::string& text) const;

    // Each write needs its right of "personnel" for the signed-in user
    // (PersonnelRefuse otherwise), and changes the list only after the
    // database step succeeded.
    //
    // Stores the member under an identifier the database draws (the given one
    // is ignored) and returns it as stored. `prepare`, when given, gets the
    // record with its drawn id before the write and returns what to store
    // (the form files the new member's photo under that id there). Given a
    // pending creation, the identifier is the one it keeps across the form's
    // presses, and a press again after a lost answer answers the member the
    // first one stored (see CreationEnAttente).
    Personnel addPersonnel(const Personnel& p, const std::function<Personnel(Personnel)>& prepare = {});
    Personnel addPersonnel(const Personnel& p, CreationEnAttente& creation,
                           const std::function<Personnel(Personnel)>& prepare = {});
    // Stores what the form changed from the member it opened (base) to what
    // it holds (edite), over the member as stored (see patcherFiche), and
    // returns the member as written. A member the form takes from active to
    // not active first loses the account's activity (a failure of that is
    // dropped).
    Personnel modifierPersonnel(const Personnel& base, const Personnel& edite);
    // Deactivates the member's account (failures dropped), then deletes
    // (supprimerFiche: a client machine's press keeps its key until one
    // goes through).
    void deletePersonnel(std::int64_t id);

private:
    void requireRight(const char* feature) const;

    IsarDatabaseService& db_;
    SuppressionsEnAttente suppressions_ = nouvellesSuppressions();
    Accounts accounts_;
    mutable std::mutex mutex_;
    std::vector<Personnel> personnel_;
};

}  // namespace tavrin::personnel
