/*
 * Maps each administration record type to a server document and hands the reading and writing to
 * the repository core. Users and permission groups can be added, replaced and deleted; accounting
 * and treasury records can only be added, and their updates and deletions end in
 * refuseLanWholeWrite. Journal and entry adds also publish the fresh list when channels were
 * given. Audit entries take another path: they wait in a list guarded by auditMutex_ until a send
 * succeeds, and a failed send is logged instead of raised.
 */
#include "core/repository/data_repository_administration_lan.h"

namespace tavrin {

namespace {
// Each list has a pair of names: the document, and the member inside its JSON body that holds the
// array. Both are shared with the server, so changing one here alone would make reads and writes
// miss the stored records.
const std::string kAdminLanUsersFile = "users.json";
const std::string kAdminLanUsersKey = "users";
const std::string kAdminLanGroupsFile = "permission_groups.json";
const std::string kAdminLanGroupsKey = "permission_groups";
const std::string kAdminLanComptesFile = "comptes.json";
const std::string kAdminLanComptesKey = "comptes";
const std::string kAdminLanJournauxFile = "journaux.json";
const std::string kAdminLanJournauxKey = "journaux";
const std::string kAdminLanEcrituresFile = "ecritures.json";
const std::string kAdminLanEcrituresKey = "ecritures";
const std::string kAdminLanExercicesFile = "exercices.json";
const std::string kAdminLanExercicesKey = "exercices";
const std::string kAdminLanComptesTresorerieFile = "comptes_tresorerie.json";
const std::string kAdminLanComptesTresorerieKey = "comptes_tresorerie";
const std::string kAdminLanOperationsTresorerieFile = "operations_tresorerie.json";
const std::string kAdminLanOperationsTresorerieKey = "operations_tresorerie";
const std::string kAdminLanAuditFile = "audit_logs.json";
const std::string kAdminLanAuditKey = "audit_logs";
// The settings documents hold one record each, so they have no list key; getDoc and saveDoc take
// the file name alone.
const std::string kAdminLanParametresFile = "parametres_generaux.json";
const std::string kAdminLanModulesFile = "parametres_modules.json";

// The writes no screen of a client machine makes any more: a whole record
// sent from this machine's copy would undo what another machine changed
// meanwhile, and a retry after a lost answer would repeat it. A road that
// still reaches one fails here, loudly, instead of writing a stale copy.
}  // namespace

using comptabilite::Compte;
using comptabilite::Ecriture;
using comptabilite::ExerciceComptable;
using comptabilite::Journal;
using tresorerie::CompteTresorerie;
using tresorerie::OperationTresorerie;
using users::PermissionGroup;
using users::User;

std::vector<User> LanAdministrationOperations::getUsers() {
    return core_.readAll<User>(kAdminLanUsersFile, kAdminLanUsersKey);
}
void LanAdministrationOperations::addUser(const User& u) { core_.guardedAdd(kAdminLanUsersFile, kAdminLanUsersKey, u); }
// Users and permission groups are still sent as whole records, unlike the accounting and treasury
// records below.
void LanAdministrationOperations::updateUser(const User& u) { core_.upsert(kAdminLanUsersFile, kAdminLanUsersKey, u); }
void LanAdministrationOperations::deleteUser(const std::string& id) {
    core_.deleteById<User>(kAdminLanUsersFile, kAdminLanUsersKey, id);
}

std::vector<PermissionGroup> LanAdministrationOperations::getPermissionGroups() {
    return core_.readAll<PermissionGroup>(kAdminLanGroupsFile, kAdminLanGroupsKey);
}
void LanAdministrationOperations::addPermissionGroup(const PermissionGroup& g) {
    core_.guardedAdd(kAdminLanGroupsFile, kAdminLanGroupsKey, g);
}
void LanAdministrationOperations::updatePermissionGroup(const PermissionGroup& g) {
    core_.upsert(kAdminLanGroupsFile, kAdminLanGroupsKey, g);
}
void LanAdministrationOperations::deletePermissionGroup(const std::string& id) {
    core_.deleteById<PermissionGroup>(kAdminLanGroupsFile, kAdminLanGroupsKey, id);
}

std::vector<Compte> LanAdministrationOperations::getComptes() {
    return core_.readAll<Compte>(kAdminLanComptesFile, kAdminLanComptesKey);
}
// An id that is not in the list gives an empty optional, not an error.
std::optional<Compte> LanAdministrationOperations::getCompteById(const std::string& id) {
    return core_.findById<Compte>(kAdminLanComptesFile, kAdminLanComptesKey, id);
}
std::vector<Compte> LanAdministrationOperations::getComptesActifs() {
    auto all = getComptes();
    // Filters this call's own vector, and erase_if keeps the order of what remains: c1 active, c2
    // inactive, c3 active gives c1, c3.
    std::erase_if(all, [](const Compte& c) { return !c.actif; });
    return all;
}
void LanAdministrationOperations::addCompte(const Compte& c) {
    core_.guardedAdd(kAdminLanComptesFile, kAdminLanComptesKey, c);
}
// The argument is unnamed because the record is never looked at: the call raises before any
// request is made. The text passed says, in French, what was refused.
void LanAdministrationOperations::updateCompte(const Compte&) { refuseLanWholeWrite("un compte du plan comptable"); }
void LanAdministrationOperations::deleteCompte(const std::string&) { refuseLanWholeWrite("la suppression d'un compte du plan comptable"); }

std::vector<Compte> LanAdministrationOperations::readComptesOrRaise() {
    // Goes through readListForWrite because getComptes gives an empty list when there is no
    // connection, which a caller could not tell from a chart without accounts. Only the records of
    // the result are handed on.
    return core_.readListForWrite<Compte>(kAdminLanComptesFile, kAdminLanComptesKey, &Compte::fromJson).records;
}
std::vector<Ecriture> LanAdministrationOperations::readEcrituresOrRaise() {
    // Same reason as for the accounts: a total computed from an unreadable list must not come out
    // as zero.
    return core_.readListForWrite<Ecriture>(kAdminLanEcrituresFile, kAdminLanEcrituresKey, &Ecriture::fromJson)
        .records;
}

std::vector<Journal> LanAdministrationOperations::getJournaux() {
    return core_.readAll<Journal>(kAdminLanJournauxFile, kAdminLanJournauxKey);
}
void LanAdministrationOperations::addJournal(const Journal& j) {
    // A failed add raises here, so the publish below is skipped and listeners never see a journal
    // that was not saved.
    core_.guardedAdd(kAdminLanJournauxFile, kAdminLanJournauxKey, j);
    // The list is read again instead of appending j, so listeners get the stored list. channels_
    // is null when the object was built without channels.
    if (channels_) channels_->journaux.publish(getJournaux());
}
void LanAdministrationOperations::updateJournal(const Journal&) { refuseLanWholeWrite("un journal comptable"); }
void LanAdministrationOperations::deleteJournal(const std::string&) { refuseLanWholeWrite("la suppression d'un journal comptable"); }

std::vector<Ecriture> LanAdministrationOperations::getEcritures() {
    return core_.readAll<Ecriture>(kAdminLanEcrituresFile, kAdminLanEcrituresKey);
}
void LanAdministrationOperations::addEcriture(const Ecriture& e) {
    core_.guardedAdd(kAdminLanEcrituresFile, kAdminLanEcrituresKey, e);
    // Follows the same order as addJournal: save first, then publish what a new read returns.
    if (channels_) channels_->ecritures.publish(getEcritures());
}
// A posted entry is never rewritten from a copy: a reversal is a new entry.
void LanAdministrationOperations::updateEcriture(const Ecriture&) { refuseLanWholeWrite("une écriture enregistrée"); }
void LanAdministrationOperations::deleteEcriture(const std::string&) { refuseLanWholeWrite("la suppression d'une écriture"); }

std::vector<ExerciceComptable> LanAdministrationOperations::getExercices() {
    return core_.readAll<ExerciceComptable>(kAdminLanExercicesFile, kAdminLanExercicesKey);
}
void LanAdministrationOperations::addExercice(const ExerciceComptable& e) {
    core_.guardedAdd(kAdminLanExercicesFile, kAdminLanExercicesKey, e);
}
// Exercises follow the same rule as accounts: they can be added from here, but not changed or
// deleted.
void LanAdministrationOperations::updateExercice(const ExerciceComptable&) { refuseLanWholeWrite("un exercice comptable"); }
void LanAdministrationOperations::deleteExercice(const std::string&) { refuseLanWholeWrite("la suppression d'un exercice comptable"); }

std::vector<CompteTresorerie> LanAdministrationOperations::getComptesTresorerie() {
    return core_.readAll<CompteTresorerie>(kAdminLanComptesTresorerieFile, kAdminLanComptesTresorerieKey);
}
void LanAdministrationOperations::addCompteTresorerie(const CompteTresorerie& c) {
    core_.guardedAdd(kAdminLanComptesTresorerieFile, kAdminLanComptesTresorerieKey, c);
}
void LanAdministrationOperations::updateCompteTresorerie(const CompteTresorerie&) { refuseLanWholeWrite("un compte de trésorerie"); }
void LanAdministrationOperations::deleteCompteTresorerie(const std::string&) {
    refuseLanWholeWrite("la suppression d'un compte de trésorerie");
}

std::vector<OperationTresorerie> LanAdministrationOperations::getOperationsTresorerie() {
    return core_.readAll<OperationTresorerie>(kAdminLanOperationsTresorerieFile, kAdminLanOperationsTresorerieKey);
}
void LanAdministrationOperations::addOperationTresorerie(const OperationTresorerie& o) {
    // Only the new operation is handed over; unlike journals and entries, no channel is told about
    // it.
    core_.guardedAdd(kAdminLanOperationsTresorerieFile, kAdminLanOperationsTresorerieKey, o);
}
void LanAdministrationOperations::updateOperationTresorerie(const OperationTresorerie&) {
    refuseLanWholeWrite("une opération de trésorerie enregistrée");
}
void LanAdministrationOperations::deleteOperationTresorerie(const std::string&) {
    refuseLanWholeWrite("la suppression d'une opération de trésorerie");
}

// The server keeps the journal add-only: it stores the entries of the body
// it does not hold yet and never rewrites or removes one, so the body holds
// the new entry and those not sent before (sent again, an entry the server
// took without its answer arriving is not stored twice), and no copy of the
// journal is kept here.
void LanAdministrationOperations::addAuditLog(const AuditEntry& entry) {
    // Held through the send as well. Otherwise an entry added by another thread during the request
    // could be wiped by the clear() that follows it without having been sent.
    std::lock_guard lock(auditMutex_);
    // Queued before the send, so a failure leaves the entry in the list for the next attempt.
    auditEnAttente_.push_back(entry);
    // A server away for long: the oldest entries give way, said in the log.
    constexpr std::size_t kEnAttenteMax = 5000;
    // Checked after the push, so the new entry is always among those kept: with 5001 waiting, one
    // is dropped and the newest 5000 stay.
    if (auditEnAttente_.size() > kEnAttenteMax) {
        log::warning("Journal d'audit : " + std::to_string(auditEnAttente_.size() - kEnAttenteMax) +
                     " entrée(s) trop anciennes jamais transmises au serveur LAN abandonnées");
        // Erases from the front, where the oldest entries are, up to 5000 before the end. The size
        // check above keeps that position inside the vector.
        auditEnAttente_.erase(auditEnAttente_.begin(),
                              auditEnAttente_.end() - static_cast<std::ptrdiff_t>(kEnAttenteMax));
    }
    envoyerAuditEnAttente();
}

void LanAdministrationOperations::resendPendingAuditLogs() {
    std::lock_guard lock(auditMutex_);
    // Without this return an empty list would still cost a request, and the message below would
    // report a send that carried nothing.
    if (auditEnAttente_.empty()) return;
    envoyerAuditEnAttente();
    // envoyerAuditEnAttente returns nothing and swallows its errors, so an emptied list is the
    // only sign that the send succeeded.
    if (auditEnAttente_.empty()) log::info("Journal d'audit : entrées en attente transmises au serveur LAN");
}

// The caller must already hold auditMutex_. It is not locked here because std::mutex is not
// recursive, and both callers lock it first.
void LanAdministrationOperations::envoyerAuditEnAttente() {
    try {
        core_.modifyList<AuditEntry>(kAdminLanAuditFile, kAdminLanAuditKey, &AuditEntry::fromJson,
                                     [](const AuditEntry& e) { return e.toJson(); },
                                     [&](std::vector<AuditEntry>& list) {
                                         // Replaces whatever list was passed in, so the body
                                         // carries the waiting entries alone. It is a copy, not a
                                         // move: a failed send must leave auditEnAttente_ whole.
                                         list = auditEnAttente_;
                                         return true;
                                     });
        core_.forget(kAdminLanAuditFile);
        // Reached only when modifyList did not throw. With e3 refused earlier and e4 just added,
        // both leave the list together here.
        auditEnAttente_.clear();
    } catch (const std::exception& e) {
        // Forgotten on failure too, so no copy of the journal stays in the cache whichever way the
        // send ends.
        core_.forget(kAdminLanAuditFile);
        // The exception stops here because the audited action must not fail over its journal
        // entry. The count includes the entry just added.
        log::warning("Entrée du journal d'audit non transmise au serveur LAN, gardée pour le prochain envoi (" +
                     std::to_string(auditEnAttente_.size()) + " en attente): " + std::string(e.what()));
    }
}

std::optional<parametres::ParametresGeneraux> LanAdministrationOperations::getParametres() {
    // Gives an empty optional when the document is absent or lacks the expected member, so callers
    // need their own defaults.
    return core_.getDoc<parametres::ParametresGeneraux>(kAdminLanParametresFile, &parametres::ParametresGeneraux::fromJson);
}
void LanAdministrationOperations::saveParametres(const parametres::ParametresGeneraux& p) {
    // Unlike the audit send, a failure here reaches the caller as LanWriteError, so a settings
    // screen can tell that nothing was saved.
    core_.saveDoc<parametres::ParametresGeneraux>(kAdminLanParametresFile, p,
                                                  [](const parametres::ParametresGeneraux& r) { return r.toJson(); });
}
std::optional<parametres::ParametresModules> LanAdministrationOperations::getParametresModules() {
    return core_.getDoc<parametres::ParametresModules>(kAdminLanModulesFile, &parametres::ParametresModules::fromJson);
}
void LanAdministrationOperations::saveParametresModules(const parametres::ParametresModules& m) {
    core_.saveDoc<parametres::ParametresModules>(kAdminLanModulesFile, m,
                                                 [](const parametres::ParametresModules& r) { return r.toJson(); });
}

}  // namespace tavrin
