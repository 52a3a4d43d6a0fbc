/*
 * Keeps one owner's copy of the staff list and answers the queries from it under a mutex, handing
 * out copies. Each write checks the signed-in user's right, runs the database step, and takes the
 * mutex only afterwards to bring the list in line. The list therefore shows what the last load
 * read plus this instance's own writes; what another instance stores appears only after a new
 * load. Database and account calls run without the mutex held, so a slow one does not block the
 * readers.
 */
#include "features/personnel/services/personnel_service.h"

#include <algorithm>

#include "core/database/isar_database_service_native.h"
#include "features/users/services/user_service.h"
#include "platform/text.h"
#include "features/personnel/services/staff_creation.h"
#include "features/personnel/services/staff_record_patch.h"

namespace tavrin::personnel {

namespace {

// Both functions look the user service up when they are called, not when they are built, so a
// sign-in that comes after the construction counts at the next write.
PersonnelService::Accounts personnelProcessAccounts() {
    return {.actor = [] { return users::UserService::instance().signedInUser(); },
            .deactivate = [](std::int64_t id) { users::UserService::instance().deactivateUserForPersonnel(id); }};
}

// Compares the whole word, which must be given in lower case: " Actif " matches "actif", while
// "actif." does not.
bool personnelStatusIs(const std::string& statut, std::string_view word) {
    return text::toLower(text::trim(statut)) == word;
}

}  // namespace

PersonnelService::PersonnelService(std::vector<Personnel> initial, IsarDatabaseService& db)
    : PersonnelService(std::move(initial), db, personnelProcessAccounts()) {}

PersonnelService::PersonnelService(std::vector<Personnel> initial, IsarDatabaseService& db, Accounts accounts)
    : db_(db), accounts_(std::move(accounts)), personnel_(std::move(initial)) {}

std::vector<Personnel> PersonnelService::loadPersonnel() {
    std::vector<Personnel> fresh;
    try {
        fresh = db_.getPersonnels();
    } catch (const std::exception&) {
        fresh.clear();
    }
    std::lock_guard lock(mutex_);
    personnel_ = fresh;
    return fresh;
}

// The read comes before the assignment, so a throw leaves personnel_ untouched.
std::vector<Personnel> PersonnelService::loadPersonnelOrThrow() {
    auto fresh = db_.getPersonnels();
    std::lock_guard lock(mutex_);
    personnel_ = fresh;
    return fresh;
}

std::vector<Personnel> PersonnelService::personnel() const {
    std::lock_guard lock(mutex_);
    return personnel_;
}

bool PersonnelService::isActiveStatus(const std::string& statut) { return personnelStatusIs(statut, "actif"); }
bool PersonnelService::isInactiveStatus(const std::string& statut) { return personnelStatusIs(statut, "inactif"); }

std::vector<Personnel> PersonnelService::getActivePersonnel() const {
    std::lock_guard lock(mutex_);
    std::vector<Personnel> out;
    for (const auto& p : personnel_)
        if (isActiveStatus(p.statut)) out.push_back(p);
    return out;
}

std::int64_t PersonnelService::activeCount() const {
    std::lock_guard lock(mutex_);
    return std::count_if(personnel_.begin(), personnel_.end(),
                         [](const Personnel& p) { return isActiveStatus(p.statut); });
}

std::vector<Personnel> PersonnelService::getInactivePersonnel() const {
    std::lock_guard lock(mutex_);
    std::vector<Personnel> out;
    for (const auto& p : personnel_)
        if (isInactiveStatus(p.statut)) out.push_back(p);
    return out;
}

// Not the complement of activeCount: a status such as "Suspension" is counted by neither.
std::int64_t PersonnelService::inactiveCount() const {
    std::lock_guard lock(mutex_);
    return std::count_if(personnel_.begin(), personnel_.end(),
                         [](const Personnel& p) { return isInactiveStatus(p.statut); });
}

std::optional<Personnel> PersonnelService::getPersonnelById(std::int64_t id) const {
    std::lock_guard lock(mutex_);
    for (const auto& p : personnel_)
        if (p.id == id) return p;
    return std::nullopt;
}

std::vector<Personnel> PersonnelService::searchPersonnel(const std::string& query) const {
    std::lock_guard lock(mutex_);
    if (query.empty()) return personnel_;
    const std::string key = text::toLower(query);
    std::vector<Personnel> out;
    for (const auto& p : personnel_) {
        // The telephone is searched with the query as typed, not with the lower-cased key: "06 12"
        // is found in "+33 6 06 12 34" but not in "0612".
        if (text::toLower(p.nom).find(key) != std::string::npos ||
            text::toLower(p.prenom).find(key) != std::string::npos ||
            text::toLower(p.email).find(key) != std::string::npos || p.telephone.find(query) != std::string::npos)
            out.push_back(p);
    }
    return out;
}

void PersonnelService::requireRight(const char* feature) const {
    // Without an actor function there is no user, and the write is refused just as when nobody is
    // signed in.
    const auto user = accounts_.actor ? accounts_.actor() : std::nullopt;
    if (!user || !(users::UserService::isEffectiveAdmin(*user) || user->hasFeaturePermission(kModuleCode, feature)))
        throw PersonnelRefuse(kPermissionRefusee);
}

Personnel PersonnelService::addPersonnel(const Personnel& p, const std::function<Personnel(Personnel)>& prepare) {
    // This pending creation ends with the call, so calling again after a failure draws another
    // identifier. A form that must retry under the same one passes its own.
    CreationEnAttente une;
    return addPersonnel(p, une, prepare);
}

Personnel PersonnelService::addPersonnel(const Personnel& p, CreationEnAttente& creation,
                                         const std::function<Personnel(Personnel)>& prepare) {
    requireRight("creer_personnel");
    // Drawn by the database: two screens or machines adding at once, or a
    // screen whose load read nothing, never pick an identifier in use.
    return creerFicheEnAttente<Personnel>(
        db_, creationPersonnel(), creation,
        [&](std::int64_t id) {
            // The identifier is set before prepare, which may need it, and again on what prepare
            // returns, so that a changed id there cannot move the record away from the drawn one.
            Personnel fiche = p.copyWith(id);
            return prepare ? prepare(std::move(fiche)).copyWith(id) : fiche;
        },
        [&](const Personnel& stored) {
            std::lock_guard lock(mutex_);
            personnel_.push_back(stored);
        });
}

Personnel PersonnelService::modifierPersonnel(const Personnel& base, const Personnel& edite) {
    requireRight("modifier_personnel");
    // Judged on the form's two versions, not on the stored member: "Actif" to "Suspension"
    // deactivates, "Suspension" to "Inactif" or "Actif" to "actif" does not.
    if (isActiveStatus(base.statut) && !isActiveStatus(edite.statut) && accounts_.deactivate) {
        try {
            accounts_.deactivate(base.id);
        } catch (const std::exception&) {
            // The staff change stands without it.
        }
    }
    const Personnel ecrit = patcherFiche(db_, patch_collections::kPersonnels, base, edite);
    std::lock_guard lock(mutex_);
    // The entry takes the record as written, which may differ from edite; a member absent from the
    // list is not added to it.
    for (auto& entry : personnel_)
        if (entry.id == ecrit.id) entry = ecrit;
    return ecrit;
}

void PersonnelService::deletePersonnel(std::int64_t id) {
    requireRight("supprimer_personnel");
    if (accounts_.deactivate) {
        try {
            accounts_.deactivate(id);
        } catch (const std::exception&) {
            // The deletion goes on.
        }
    }
    // When this throws, the erasure below is not reached and the member stays in the list.
    supprimerFiche(db_, suppressionPersonnel(), *suppressions_, id);
    std::lock_guard lock(mutex_);
    std::erase_if(personnel_, [&](const Personnel& m) { return m.id == id; });
}

}  // namespace tavrin::personnel
