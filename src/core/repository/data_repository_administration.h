#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/audit/audit_entry.h"
#include "features/comptabilite/models/compte.h"
#include "features/comptabilite/models/ecriture.h"
#include "features/comptabilite/models/exercice_comptable.h"
#include "features/comptabilite/models/journal.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/parametres/models/parametres_modules.h"
#include "features/tresorerie/models/compte_tresorerie.h"
#include "features/tresorerie/models/operation_tresorerie.h"
#include "features/users/models/permission_group.h"
#include "features/users/models/user.h"

namespace tavrin {

// The read a client machine asks the server for the treasury operations of
// a period: {"debut", "fin"} as UTC ISO texts, both included; answers
// {"operations": [...]}, newest first.
inline constexpr const char* kReadOperationsTresorerieParPeriode = "donnees.operationsTresorerieParPeriode";

// What the local database service forwards to the data repository on a
// client machine for user accounts, permission groups, the accounting
// records, treasury accounts and operations, the audit journal and the
// settings documents. Same arguments and results as the service's
// operations of the same names. (The accounting counters go through the
// repository's nextSequence.)
class DataRepositoryAdministration {
public:
    virtual ~DataRepositoryAdministration() = default;

    virtual std::vector<users::User> getUsers() = 0;
    virtual void addUser(const users::User& u) = 0;
    virtual void updateUser(const users::User& u) = 0;
    virtual void deleteUser(const std::string& id) = 0;

    virtual std::vector<users::PermissionGroup> getPermissionGroups() = 0;
    virtual void addPermissionGroup(const users::PermissionGroup& g) = 0;
    virtual void updatePermissionGroup(const users::PermissionGroup& g) = 0;
    virtual void deletePermissionGroup(const std::string& id) = 0;

    virtual std::vector<comptabilite::Compte> getComptes() = 0;
    virtual std::optional<comptabilite::Compte> getCompteById(const std::string& id) = 0;
    // In the server document's order.
    virtual std::vector<comptabilite::Compte> getComptesActifs() = 0;
    virtual void addCompte(const comptabilite::Compte& c) = 0;
    virtual void updateCompte(const comptabilite::Compte& c) = 0;
    virtual void deleteCompte(const std::string& id) = 0;

    virtual std::vector<comptabilite::Journal> getJournaux() = 0;
    virtual void addJournal(const comptabilite::Journal& j) = 0;
    virtual void updateJournal(const comptabilite::Journal& j) = 0;
    virtual void deleteJournal(const std::string& id) = 0;

    virtual std::vector<comptabilite::Ecriture> getEcritures() = 0;
    virtual void addEcriture(const comptabilite::Ecriture& e) = 0;
    virtual void updateEcriture(const comptabilite::Ecriture& e) = 0;
    virtual void deleteEcriture(const std::string& id) = 0;
    // Reads that raise when the server's document cannot be read, for
    // results that must not pass a failure off as an empty list.
    virtual std::vector<comptabilite::Compte> readComptesOrRaise() { return getComptes(); }
    virtual std::vector<comptabilite::Ecriture> readEcrituresOrRaise() { return getEcritures(); }

    virtual std::vector<comptabilite::ExerciceComptable> getExercices() = 0;
    virtual void addExercice(const comptabilite::ExerciceComptable& e) = 0;
    virtual void updateExercice(const comptabilite::ExerciceComptable& e) = 0;
    virtual void deleteExercice(const std::string& id) = 0;

    virtual std::vector<tresorerie::CompteTresorerie> getComptesTresorerie() = 0;
    virtual void addCompteTresorerie(const tresorerie::CompteTresorerie& c) = 0;
    virtual void updateCompteTresorerie(const tresorerie::CompteTresorerie& c) = 0;
    virtual void deleteCompteTresorerie(const std::string& id) = 0;

    virtual std::vector<tresorerie::OperationTresorerie> getOperationsTresorerie() = 0;
    virtual void addOperationTresorerie(const tresorerie::OperationTresorerie& o) = 0;
    virtual void updateOperationTresorerie(const tresorerie::OperationTresorerie& o) = 0;
    virtual void deleteOperationTresorerie(const std::string& id) = 0;

    // Appends the entry to the server's audit journal (never rewrites one).
    virtual void addAuditLog(const AuditEntry& entry) = 0;

    virtual std::optional<parametres::ParametresGeneraux> getParametres() = 0;
    virtual void saveParametres(const parametres::ParametresGeneraux& p) = 0;
    virtual std::optional<parametres::ParametresModules> getParametresModules() = 0;
    virtual void saveParametresModules(const parametres::ParametresModules& m) = 0;
};

}  // namespace tavrin
