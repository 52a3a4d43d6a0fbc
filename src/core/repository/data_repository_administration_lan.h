#pragma once

#include <mutex>
#include <vector>

#include "core/repository/data_repository_administration.h"
#include "core/repository/data_repository_channels.h"
#include "core/repository/data_repository_core.h"

namespace tavrin {

// User accounts, permission groups, the accounting records, treasury
// accounts and operations, the audit journal and the two settings documents
// over the server's documents. None of them has a local branch: the local
// database service serves them itself on the server machine. When channels
// are given, journal and entry adds publish the list after the save. The
// accounting and treasury records are changed and deleted by the server's
// operations, never from here: those writes raise LanWriteError.
class LanAdministrationOperations : public virtual DataRepositoryAdministration {
public:
    explicit LanAdministrationOperations(DataRepositoryCore& core, DataRepositoryChannels* channels = nullptr)
        : core_(core), channels_(channels) {}

    std::vector<users::User> getUsers() override;
    void addUser(const users::User& u) override;
    void updateUser(const users::User& u) override;
    void deleteUser(const std::string& id) override;

    std::vector<users::PermissionGroup> getPermissionGroups() override;
    void addPermissionGroup(const users::PermissionGroup& g) override;
    void updatePermissionGroup(const users::PermissionGroup& g) override;
    void deletePermissionGroup(const std::string& id) override;

    std::vector<comptabilite::Compte> getComptes() override;
    std::optional<comptabilite::Compte> getCompteById(const std::string& id) override;
    std::vector<comptabilite::Compte> getComptesActifs() override;
    void addCompte(const comptabilite::Compte& c) override;
    void updateCompte(const comptabilite::Compte& c) override;
    void deleteCompte(const std::string& id) override;

    std::vector<comptabilite::Journal> getJournaux() override;
    void addJournal(const comptabilite::Journal& j) override;
    void updateJournal(const comptabilite::Journal& j) override;
    void deleteJournal(const std::string& id) override;

    std::vector<comptabilite::Ecriture> getEcritures() override;
    void addEcriture(const comptabilite::Ecriture& e) override;
    void updateEcriture(const comptabilite::Ecriture& e) override;
    void deleteEcriture(const std::string& id) override;
    std::vector<comptabilite::Compte> readComptesOrRaise() override;
    std::vector<comptabilite::Ecriture> readEcrituresOrRaise() override;

    std::vector<comptabilite::ExerciceComptable> getExercices() override;
    void addExercice(const comptabilite::ExerciceComptable& e) override;
    void updateExercice(const comptabilite::ExerciceComptable& e) override;
    void deleteExercice(const std::string& id) override;

    std::vector<tresorerie::CompteTresorerie> getComptesTresorerie() override;
    void addCompteTresorerie(const tresorerie::CompteTresorerie& c) override;
    void updateCompteTresorerie(const tresorerie::CompteTresorerie& c) override;
    void deleteCompteTresorerie(const std::string& id) override;

    std::vector<tresorerie::OperationTresorerie> getOperationsTresorerie() override;
    void addOperationTresorerie(const tresorerie::OperationTresorerie& o) override;
    void updateOperationTresorerie(const tresorerie::OperationTresorerie& o) override;
    void deleteOperationTresorerie(const std::string& id) override;

    // Never raises into the audited action: a journal entry that cannot
    // reach the server is a diagnostic.
    void addAuditLog(const AuditEntry& entry) override;
    // The entries the server did not take, sent again without a new one
    // (the server answers again); never raises either.
    void resendPendingAuditLogs();

    std::optional<parametres::ParametresGeneraux> getParametres() override;
    void saveParametres(const parametres::ParametresGeneraux& p) override;
    std::optional<parametres::ParametresModules> getParametresModules() override;
    void saveParametresModules(const parametres::ParametresModules& m) override;

private:
    DataRepositoryCore& core_;
    DataRepositoryChannels* channels_;
    // Journal entries the server did not take yet, oldest first: each add
    // sends them again with the new one, and so does the server answering
    // again, until the server holds them.
    void envoyerAuditEnAttente();
    std::mutex auditMutex_;
    std::vector<AuditEntry> auditEnAttente_;
};

}  // namespace tavrin
