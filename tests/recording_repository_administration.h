/*
 * Answers the administration calls of the data repository from public lists that a test fills
 * beforehand, and appends each call to the log inherited from RecordingLog. Writes leave the lists
 * as they are, so a read after an add or a delete still gives what the test put in, and the effect
 * of a write is checked in the log. Both bases are inherited virtually, so that a class combining
 * several such parts has one log, with the calls to all of them in a single order. Two writes can
 * be made to fail through flags; they are logged before they throw.
 */
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/repository/data_repository_administration.h"
#include "recording_log.h"

namespace tavrin::testing {

// Recording stand-in for the data repository's administration part: every
// call is logged with its arguments; reads answer what the test put in. Set
// failAuditLog to see the audit write refused.
class RecordingRepositoryAdministration : public virtual DataRepositoryAdministration, public virtual RecordingLog {
public:
    // The lists are returned by value, so a caller that changes its result does not disturb what
    // later reads answer.
    std::vector<users::User> users;
    std::vector<users::PermissionGroup> permissionGroups;
    // Holds active and inactive accounts alike; three reads draw on it, one whole, one by
    // identifier and one by the actif flag.
    std::vector<comptabilite::Compte> comptes;
    std::vector<comptabilite::Journal> journaux;
    std::vector<comptabilite::Ecriture> ecritures;
    std::vector<comptabilite::ExerciceComptable> exercices;
    std::vector<tresorerie::CompteTresorerie> comptesTresorerie;
    std::vector<tresorerie::OperationTresorerie> operationsTresorerie;
    // Empty until a test sets it, which is how the case of settings never saved is played.
    std::optional<parametres::ParametresGeneraux> parametres;
    std::optional<parametres::ParametresModules> parametresModules;
    // Stays set until the test clears it, so each audit write in between is refused.
    bool failAuditLog = false;

    std::vector<users::User> getUsers() override {
        record("getUsers");
        return users;
    }
    // The whole record is logged in JSON form, so a test can check any field that toJson writes.
    // The users list does not grow.
    void addUser(const users::User& u) override { record("addUser", Json::array({u.toJson()})); }
    void updateUser(const users::User& u) override {
        record("updateUser", Json::array({u.toJson()}));
        // Thrown after the record, so a test can see both that the update was attempted and how
        // the caller took the refusal.
        if (failUpdateUser) throw std::runtime_error("Erreur serveur: 500");
    }
    // Like failAuditLog, it is not reset by the failure: a retry fails too until the test clears
    // it.
    bool failUpdateUser = false;
    // An identifier that matches no user is logged like any other; nothing is looked up and
    // nothing is thrown.
    void deleteUser(const std::string& id) override { record("deleteUser", Json::array({id})); }

    std::vector<users::PermissionGroup> getPermissionGroups() override {
        record("getPermissionGroups");
        return permissionGroups;
    }
    void addPermissionGroup(const users::PermissionGroup& g) override {
        record("addPermissionGroup", Json::array({g.toJson()}));
    }
    void updatePermissionGroup(const users::PermissionGroup& g) override {
        record("updatePermissionGroup", Json::array({g.toJson()}));
    }
    // Users that refer to the group are not touched or checked here.
    void deletePermissionGroup(const std::string& id) override {
        record("deletePermissionGroup", Json::array({id}));
    }

    std::vector<comptabilite::Compte> getComptes() override {
        record("getComptes");
        return comptes;
    }
    // Searches in list order, so with two accounts of the same identifier the first one wins. An
    // unknown identifier gives an empty optional, not an exception, and the call is logged either
    // way.
    std::optional<comptabilite::Compte> getCompteById(const std::string& id) override {
        record("getCompteById", Json::array({id}));
        for (const auto& c : comptes)
            if (c.id == id) return c;
        return std::nullopt;
    }
    // Filters at the time of the call and keeps the list's order: accounts flagged true, false,
    // true give the first and the third. The log shows this name and not getComptes, so a test can
    // tell which read was used.
    std::vector<comptabilite::Compte> getComptesActifs() override {
        record("getComptesActifs");
        std::vector<comptabilite::Compte> out;
        for (const auto& c : comptes)
            if (c.actif) out.push_back(c);
        return out;
    }
    void addCompte(const comptabilite::Compte& c) override { record("addCompte", Json::array({c.toJson()})); }
    void updateCompte(const comptabilite::Compte& c) override { record("updateCompte", Json::array({c.toJson()})); }
    void deleteCompte(const std::string& id) override { record("deleteCompte", Json::array({id})); }

    std::vector<comptabilite::Journal> getJournaux() override {
        record("getJournaux");
        return journaux;
    }
    void addJournal(const comptabilite::Journal& j) override { record("addJournal", Json::array({j.toJson()})); }
    void updateJournal(const comptabilite::Journal& j) override {
        record("updateJournal", Json::array({j.toJson()}));
    }
    void deleteJournal(const std::string& id) override { record("deleteJournal", Json::array({id})); }

    std::vector<comptabilite::Ecriture> getEcritures() override {
        record("getEcritures");
        return ecritures;
    }
    // The entry is taken as given, with no check of its content, so a test can pass records that a
    // real repository might refuse.
    void addEcriture(const comptabilite::Ecriture& e) override { record("addEcriture", Json::array({e.toJson()})); }
    void updateEcriture(const comptabilite::Ecriture& e) override {
        record("updateEcriture", Json::array({e.toJson()}));
    }
    void deleteEcriture(const std::string& id) override { record("deleteEcriture", Json::array({id})); }

    std::vector<comptabilite::ExerciceComptable> getExercices() override {
        record("getExercices");
        return exercices;
    }
    void addExercice(const comptabilite::ExerciceComptable& e) override {
        record("addExercice", Json::array({e.toJson()}));
    }
    // Replaces nothing in exercices; a test that needs the changed year on the next read must put
    // it there itself.
    void updateExercice(const comptabilite::ExerciceComptable& e) override {
        record("updateExercice", Json::array({e.toJson()}));
    }
    void deleteExercice(const std::string& id) override { record("deleteExercice", Json::array({id})); }

    std::vector<tresorerie::CompteTresorerie> getComptesTresorerie() override {
        record("getComptesTresorerie");
        return comptesTresorerie;
    }
    void addCompteTresorerie(const tresorerie::CompteTresorerie& c) override {
        record("addCompteTresorerie", Json::array({c.toJson()}));
    }
    void updateCompteTresorerie(const tresorerie::CompteTresorerie& c) override {
        record("updateCompteTresorerie", Json::array({c.toJson()}));
    }
    void deleteCompteTresorerie(const std::string& id) override {
        record("deleteCompteTresorerie", Json::array({id}));
    }

    // The operations come back whole, whichever treasury account they belong to; any narrowing is
    // left to the caller.
    std::vector<tresorerie::OperationTresorerie> getOperationsTresorerie() override {
        record("getOperationsTresorerie");
        return operationsTresorerie;
    }
    void addOperationTresorerie(const tresorerie::OperationTresorerie& o) override {
        record("addOperationTresorerie", Json::array({o.toJson()}));
    }
    void updateOperationTresorerie(const tresorerie::OperationTresorerie& o) override {
        record("updateOperationTresorerie", Json::array({o.toJson()}));
    }
    void deleteOperationTresorerie(const std::string& id) override {
        record("deleteOperationTresorerie", Json::array({id}));
    }

    void addAuditLog(const AuditEntry& entry) override {
        record("addAuditLog", Json::array({entry.toJson()}));
        // The entry is already in the log at this point, so a refused audit write still shows what
        // would have been written.
        if (failAuditLog) throw std::runtime_error("Erreur serveur: 503");
    }

    std::optional<parametres::ParametresGeneraux> getParametres() override {
        record("getParametres");
        return parametres;
    }
    // Does not feed parametres: getParametres keeps answering the value the test set, even just
    // after a save.
    void saveParametres(const parametres::ParametresGeneraux& p) override {
        record("saveParametres", Json::array({p.toJson()}));
    }
    std::optional<parametres::ParametresModules> getParametresModules() override {
        record("getParametresModules");
        return parametresModules;
    }
    // Logged as one complete record, so a test sees the full set of module settings passed and not
    // just what changed.
    void saveParametresModules(const parametres::ParametresModules& m) override {
        record("saveParametresModules", Json::array({m.toJson()}));
    }
};

}  // namespace tavrin::testing
