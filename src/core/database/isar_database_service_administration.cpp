/*
 * Implements the administration part of the database service: users and groups, accounting,
 * treasury, the audit journal, comments and settings. Reads and writes first ask hasDatabase(): a
 * machine without a database goes through the repository to the server, or refuses, while one with
 * a database works on its own store. The plain operations hand a record kind to the family
 * templates, which supply the shared read, write and watch steps. The accounting reports and the
 * treasury page run their own SQL inside a read transaction, so that figures taken by several
 * statements agree. The treasury and audit queries also travel as JSON, so their paired conversion
 * functions must keep the same keys and meanings.
 */
#include "core/database/isar_database_service_administration.h"
#include "core/database/audit_log_query.h"
#include "core/database/operations_tresorerie_query.h"

#include <algorithm>
#include <exception>
#include <map>
#include <stdexcept>

#include "core/database/isar_database_service_family.h"
#include "core/database/isar_database_summaries.h"
#include "core/database/isar_models/audit/audit_log_isar.h"
#include "core/database/isar_models/commentaires/commentaire_isar.h"
#include "core/database/isar_models/comptabilite/compte_isar.h"
#include "core/database/isar_models/comptabilite/ecriture_isar.h"
#include "core/database/isar_models/comptabilite/exercice_comptable_isar.h"
#include "core/database/isar_models/comptabilite/journal_isar.h"
#include "core/database/isar_models/comptabilite/sequence_compta_isar.h"
#include "core/database/isar_models/parametres/parametres_isar.h"
#include "core/database/isar_models/tresorerie/compte_tresorerie_isar.h"
#include "core/database/isar_models/tresorerie/operation_tresorerie_isar.h"
#include "core/database/isar_models/users/permission_group_isar.h"
#include "core/database/isar_models/users/user_isar.h"
#include "core/database/numero_du_site.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "platform/sqlite.h"
#include "platform/text.h"

namespace tavrin {

namespace {

using comptabilite::Compte;
using comptabilite::Ecriture;
using comptabilite::ExerciceComptable;
using comptabilite::Journal;
using parametres::ParametresGeneraux;
using parametres::ParametresModules;
using tresorerie::CompteTresorerie;
using tresorerie::OperationTresorerie;
using users::PermissionGroup;
using users::User;

// The plain administration kinds: hard delete, no deletion log, the event
// in the row's transaction.
template <class R, class W>
struct AdminKindBase {
    using Record = R;
    using Row = W;
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    static constexpr family::Removal removal = family::Removal::hard;
    static constexpr bool flagged = false;
    // An empty list asks for no particular order. A kind that needs one hides this function with
    // its own static order(); the choice is made by name at compile time, not by a virtual call.
    static std::vector<store::Sort> order() { return {}; }
    // Returns a reference into the record, so it is good only while that record lives.
    static const std::string& idOf(const Record& r) { return r.id; }
};

struct AdminUserKind : AdminKindBase<User, UserIsar> {
    static constexpr std::string_view collection = "users";
    // The hash and the reset token stay out of everything that leaves the row.
    static Json payload(const User& u) { return users::stripUserSecrets(u.toJson()); }
};
struct PermissionGroupKind : AdminKindBase<PermissionGroup, PermissionGroupIsar> {
    static constexpr std::string_view collection = "permission_groups";
};
struct CompteKind : AdminKindBase<Compte, CompteIsar> {
    static constexpr std::string_view collection = "comptes";
};
struct JournalKind : AdminKindBase<Journal, JournalIsar> {
    static constexpr std::string_view collection = "journaux";
};
struct EcritureKind : AdminKindBase<Ecriture, EcritureIsar> {
    static constexpr std::string_view collection = "ecritures";
    // getEcrituresByFacture and getEcrituresByDateRange pass no sort of their own, so latest first
    // comes from here.
    static std::vector<store::Sort> order() { return {EcritureIsar::sortByDateDesc()}; }
};
struct ExerciceKind : AdminKindBase<ExerciceComptable, ExerciceComptableIsar> {
    static constexpr std::string_view collection = "exercices_comptables";
    static std::vector<store::Sort> order() { return {ExerciceComptableIsar::sortByDateDebutDesc()}; }
};
struct CompteTresorerieKind : AdminKindBase<CompteTresorerie, CompteTresorerieIsar> {
    static constexpr std::string_view collection = "comptes_tresorerie";
};
struct OperationTresorerieKind : AdminKindBase<OperationTresorerie, OperationTresorerieIsar> {
    static constexpr std::string_view collection = "operations_tresorerie";
    static std::vector<store::Sort> order() { return {OperationTresorerieIsar::sortByDateOperationDesc()}; }
};
struct AdminAuditLogKind : AdminKindBase<AuditEntry, AuditLogIsar> {
    static constexpr std::string_view collection = "audit_logs";
    static std::vector<store::Sort> order() { return {AuditLogIsar::sortByTimestampDesc()}; }
};
struct AdminCommentaireKind : AdminKindBase<Commentaire, CommentaireIsar> {
    static constexpr std::string_view collection = "commentaires";
};
// The settings rows: one per key, the kind serving the watch and the put step.
struct AdminSettingsKind {
    using Record = ParametresGeneraux;
    using Row = ParametresIsar;
    static constexpr std::string_view collection = "parametres";
    // Saving the settings does not go through family::write: adminSaveSettingsRow puts the row and
    // records the event itself, both in one transaction.
    static constexpr family::WritePath writePath = family::WritePath::eventAfterWrite;
    static constexpr family::Removal removal = family::Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {}; }
    // The record plays no part in its id: general settings map to one fixed key. The modules'
    // settings and the renamed labels live in the same collection under other keys, which this
    // function does not tell apart.
    static std::string idOf(const Record&) { return std::string(ParametresIsar::kParametresGeneraux); }
};

// Callers count on this never returning: the statements after the call use the local store, which
// a client does not have.
[[noreturn]] void adminRefuseOnClient() { throw DatabaseStateError(IsarDatabaseService::kClientModeUnavailable); }

// Takes the list by value and erases in place, so the kept items stay in the order the repository
// gave them. It serves the client side of reads that filter by index when there is a database.
template <class T, class Pred>
std::vector<T> adminKeep(std::vector<T> items, Pred keep) {
    std::erase_if(items, [&](const T& x) { return !keep(x); });
    return items;
}

// Returns a copy of the first match. A pointer into the list would not do, since the list may be a
// temporary that ends with the caller's statement.
template <class T>
std::optional<T> adminFindById(const std::vector<T>& items, const std::string& id) {
    for (const auto& x : items)
        if (x.id == id) return x;
    return std::nullopt;
}

// Half-open bounds of a calendar year in local time: [1 January, next 1 January).
bool adminInYear(const DateTime& t, int year) {
    // For 2026, the last microsecond of 31 December 2026 is inside and midnight of 1 January 2027
    // is outside, so an instant belongs to exactly one year.
    return t >= DateTime::local(year) && t < DateTime::local(year + 1);
}

// A filter that is present but empty counts as not given; otherwise an emptied search field would
// ask for records whose value is empty.
bool adminGiven(const std::optional<std::string>& v) { return v && !v->empty(); }

// Where a missing treasury counter starts: the highest number this site
// already stored under its form ("OPT_2026": operations numbered
// "OPT-2026-...", with the site's number after it on a site the cloud
// numbered; "CPT_BQ": accounts numbered "BQ-..."). Other sites' numbers,
// pulled here, are of another form. Other keys start at 0.
std::int64_t adminHighestStoredNumber(IsarDatabaseService& s, const std::string& key) {
    // Starting from 0 with std::max means that a result of zero or less from compteurDuSite
    // changes nothing, and that a site without stored numbers gets 0.
    std::int64_t highest = 0;
    const std::int64_t site = s.siteNumber();
    if (key.starts_with("OPT_")) {
        // Both marks, "OPT_" and "CPT_", are four characters long, hence substr(4): "OPT_2026"
        // gives the prefix "OPT-2026-". The closing dash keeps "BQ" from also matching accounts
        // numbered under a longer code that begins with the same letters.
        const std::string prefix = "OPT-" + key.substr(4) + "-";
        for (const auto& row : s.isar().collection<OperationTresorerieIsar>().query()
                                   .where(store::Filter::startsWith("numero", prefix)).findAll())
            highest = std::max(highest, compteurDuSite(row.numero, site));
    } else if (key.starts_with("CPT_")) {
        const std::string prefix = key.substr(4) + "-";
        for (const auto& row : s.isar().collection<CompteTresorerieIsar>().query()
                                   .where(store::Filter::startsWith("numero", prefix)).findAll())
            highest = std::max(highest, compteurDuSite(row.numero, site));
    }
    return highest;
}

// Add and update of an account. The working location chosen on this server
// lives in the row only, never in the record: storing the account again (an
// edit, a pulled copy) must not wipe it.
void adminPutUser(IsarDatabaseService& s, const User& u, bool isUpdate) {
    store::Store& db = s.isar();
    db.writeTxn([&] {
        // The stored row is read inside the write transaction, so the working location copied from
        // it cannot change before the new row is put.
        auto found = family::storedRow<AdminUserKind>(db, u.id);
        auto row = UserIsar::fromDomain(u);
        if (found) {
            // Keeping the stored row's id makes the put replace that row; without it the same user
            // could be stored a second time.
            row.id = found->id;
            row.emplacementDeTravailId = found->emplacementDeTravailId;
        }
        // The event says update only when the caller updates and the row exists. An update for a
        // user not stored yet is announced as an insert, and so is an add that lands on an
        // existing row. The payload goes through payloadOf rather than toJson(), since the kind
        // strips the secrets there.
        family::write<AdminUserKind>(s, u.id, found && isUpdate ? SyncEvent::kUpdate : SyncEvent::kInsert,
                                     [&] { family::putRow<AdminUserKind>(s, row); },
                                     family::payloadOf<AdminUserKind>(u));
    });
}

// The settings row of a key, written in one transaction with its change event
// after it ("insert" for a new key), the payload naming the key first.
void adminSaveSettingsRow(IsarDatabaseService& s, std::string_view key, ParametresIsar row, const Json& document) {
    store::Store& db = s.isar();
    db.writeTxn([&] {
        // Looked up before the put, so that found still tells a new key from a known one when the
        // event is recorded below. After the put, the row would exist in both cases.
        auto found = db.collection<ParametresIsar>().query().where(ParametresIsar::businessIdEqualTo(key)).findFirst();
        if (found) row.id = found->id;
        family::putRow<AdminSettingsKind>(s, row);
        Json payload = Json::object();
        payload["id"] = std::string(key);
        for (const auto& [k, v] : document.items()) payload[k] = v;
        // Recorded inside the same transaction as the row: if this call throws, the row is not
        // kept without its event.
        s.recordSyncEvent(AdminSettingsKind::collection, std::string(key),
                          found ? SyncEvent::kUpdate : SyncEvent::kInsert, payload);
    });
}

// An empty result means that the key was never saved. getParametres passes that on to its caller,
// while getModuleLabels turns it into an empty set of labels.
std::optional<ParametresIsar> adminSettingsRow(IsarDatabaseService& s, std::string_view key) {
    return s.isar().collection<ParametresIsar>().query().where(ParametresIsar::businessIdEqualTo(key)).findFirst();
}

}  // namespace

// The cast has no check at run time: it holds only while this class serves as a base of an
// IsarDatabaseService. Called on an object of another type, it would be undefined behaviour.
IsarDatabaseService& IsarAdministrationOperations::service() { return static_cast<IsarDatabaseService&>(*this); }

// --- users --------------------------------------------------------------------------

Subscription IsarAdministrationOperations::watchUsers(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    // The watches do not ask hasDatabase() here; a client and a server take the same path into
    // family::watch.
    return family::watch<AdminUserKind>(service(), std::move(fn), std::move(d));
}

std::vector<User> IsarAdministrationOperations::getUsers() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getUsers();
    return family::list<AdminUserKind>(s);
}

std::int64_t IsarAdministrationOperations::countUsers() {
    auto& s = service();
    // A client has no count of its own to ask for: it fetches the whole list through getUsers()
    // and takes its size, so this costs as much as the list. The other counts by kind follow the
    // same pattern.
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getUsers().size());
    return family::count<AdminUserKind>(s);
}

void IsarAdministrationOperations::addUser(const User& u) {
    auto& s = service();
    // The return is needed although the call gives no value: without it a client would go on to
    // the local write below, with no database to write to. The other writes in this class rely on
    // the same form.
    if (!s.hasDatabase()) return s.repository().addUser(u);
    // The flag only chooses the event's kind. If the id is already stored, the row is replaced and
    // not refused.
    adminPutUser(s, u, false);
}

void IsarAdministrationOperations::updateUser(const User& u) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateUser(u);
    adminPutUser(s, u, true);
}

void IsarAdministrationOperations::deleteUser(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteUser(id);
    family::remove<AdminUserKind>(s, id);
}

// --- permission groups ----------------------------------------------------------------

Subscription IsarAdministrationOperations::watchPermissionGroups(std::function<void()> fn,
                                                                 std::shared_ptr<Dispatcher> d) {
    return family::watch<PermissionGroupKind>(service(), std::move(fn), std::move(d));
}

std::vector<PermissionGroup> IsarAdministrationOperations::getPermissionGroups() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getPermissionGroups();
    return family::list<PermissionGroupKind>(s);
}

std::int64_t IsarAdministrationOperations::countPermissionGroups() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getPermissionGroups().size());
    return family::count<PermissionGroupKind>(s);
}

void IsarAdministrationOperations::addPermissionGroup(const PermissionGroup& g) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addPermissionGroup(g);
    family::add<PermissionGroupKind>(s, g);
}

void IsarAdministrationOperations::updatePermissionGroup(const PermissionGroup& g) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updatePermissionGroup(g);
    family::update<PermissionGroupKind>(s, g);
}

void IsarAdministrationOperations::deletePermissionGroup(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deletePermissionGroup(id);
    family::remove<PermissionGroupKind>(s, id);
}

// --- chart of accounts ----------------------------------------------------------------

Subscription IsarAdministrationOperations::watchComptes(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<CompteKind>(service(), std::move(fn), std::move(d));
}

std::vector<Compte> IsarAdministrationOperations::getComptes() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getComptes();
    return family::list<CompteKind>(s);
}

std::int64_t IsarAdministrationOperations::countComptes() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getComptes().size());
    return family::count<CompteKind>(s);
}

std::optional<Compte> IsarAdministrationOperations::getCompteById(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getCompteById(id);
    return family::byId<CompteKind>(s, id);
}

std::vector<Compte> IsarAdministrationOperations::getComptesActifs() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getComptesActifs();
    // The sort by number is given here because CompteKind declares no order of its own.
    return family::list<CompteKind>(s, CompteIsar::actifEqualTo(true), std::vector{CompteIsar::sortByNumero()});
}

std::int64_t IsarAdministrationOperations::getComptesCount() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(s.repository().getComptes().size());
    // Counts the collection's rows directly, where countComptes goes through the kind.
    return s.isar().collection<CompteIsar>().count();
}

std::optional<Compte> IsarAdministrationOperations::getCompteByNumero(const std::string& numero) {
    auto& s = service();
    if (!s.hasDatabase()) {
        // c refers into the list that the loop keeps alive, and returning it makes a copy. If two
        // accounts share a number, the first in the repository's order is returned.
        for (auto& c : s.repository().getComptes())
            if (c.numero == numero) return c;
        return std::nullopt;
    }
    return family::first<CompteKind>(s, store::Filter::equalTo("numero", numero));
}

void IsarAdministrationOperations::addCompte(const Compte& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addCompte(c);
    family::add<CompteKind>(s, c);
}

void IsarAdministrationOperations::updateCompte(const Compte& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateCompte(c);
    family::update<CompteKind>(s, c);
}

void IsarAdministrationOperations::deleteCompte(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteCompte(id);
    family::remove<CompteKind>(s, id);
}

void IsarAdministrationOperations::clearAllComptes() {
    auto& s = service();
    // There is no repository call to forward this to, so a client is refused before anything is
    // touched.
    if (!s.hasDatabase()) adminRefuseOnClient();
    store::Store& db = s.isar();
    // Empties the collection in one step. This method records no change event for the accounts
    // removed, whereas deleteCompte goes through the kind's removal.
    db.writeTxn([&] { db.collection<CompteIsar>().clear(); });
}

// --- journals, entries, fiscal years ----------------------------------------------------

Subscription IsarAdministrationOperations::watchJournaux(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<JournalKind>(service(), std::move(fn), std::move(d));
}

std::vector<Journal> IsarAdministrationOperations::getJournaux() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getJournaux();
    return family::list<JournalKind>(s);
}

std::int64_t IsarAdministrationOperations::countJournaux() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getJournaux().size());
    return family::count<JournalKind>(s);
}

std::optional<Journal> IsarAdministrationOperations::getJournalByCode(const std::string& code) {
    auto& s = service();
    if (!s.hasDatabase()) {
        for (auto& j : s.repository().getJournaux())
            if (j.code == code) return j;
        return std::nullopt;
    }
    return family::first<JournalKind>(s, store::Filter::equalTo("code", code));
}

void IsarAdministrationOperations::addJournal(const Journal& j) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addJournal(j);
    family::add<JournalKind>(s, j);
}

void IsarAdministrationOperations::updateJournal(const Journal& j) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateJournal(j);
    family::update<JournalKind>(s, j);
}

void IsarAdministrationOperations::deleteJournal(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteJournal(id);
    family::remove<JournalKind>(s, id);
}

Subscription IsarAdministrationOperations::watchEcritures(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<EcritureKind>(service(), std::move(fn), std::move(d));
}

std::vector<Ecriture> IsarAdministrationOperations::getEcritures() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getEcritures();
    return family::list<EcritureKind>(s);
}

std::int64_t IsarAdministrationOperations::countEcritures() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getEcritures().size());
    return family::count<EcritureKind>(s);
}

std::optional<Ecriture> IsarAdministrationOperations::getEcritureById(const std::string& id) {
    auto& s = service();
    // A client searches the full list of entries, so reading one entry costs the transfer of them
    // all.
    if (!s.hasDatabase()) return adminFindById(s.repository().getEcritures(), id);
    return family::byId<EcritureKind>(s, id);
}

std::vector<Ecriture> IsarAdministrationOperations::getEcrituresByFacture(const std::string& factureId) {
    auto& s = service();
    if (!s.hasDatabase())
        return adminKeep(s.repository().getEcritures(), [&](const Ecriture& e) { return e.factureId == factureId; });
    return family::list<EcritureKind>(s, store::Filter::equalTo("factureId", factureId));
}

std::vector<Ecriture> IsarAdministrationOperations::getEcrituresByDateRange(const DateTime& start,
                                                                           const DateTime& end) {
    auto& s = service();
    if (!s.hasDatabase())
        return adminKeep(s.repository().getEcritures(),
                         [&](const Ecriture& e) { return e.date >= start && e.date <= end; });
    // Both bounds are included, as in the client's filter above: an entry dated exactly at end is
    // returned. Changing one side alone would make the two kinds of machine answer differently.
    return family::list<EcritureKind>(s, store::Filter::between("date", start, end, true, true));
}

void IsarAdministrationOperations::addEcriture(const Ecriture& e) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addEcriture(e);
    family::add<EcritureKind>(s, e);
}

void IsarAdministrationOperations::updateEcriture(const Ecriture& e) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateEcriture(e);
    family::update<EcritureKind>(s, e);
}

void IsarAdministrationOperations::deleteEcriture(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteEcriture(id);
    family::remove<EcritureKind>(s, id);
}

// --- the reports' reads --------------------------------------------------------------

namespace {

// Posted means validated or closed. The same two states are written out by name in
// kAdminRapportPostees, and the two must change together, or a client and a server would report
// different totals for the same period.
bool adminRapportPostee(const Ecriture& e) {
    return e.statut == comptabilite::StatutEcriture::validee || e.statut == comptabilite::StatutEcriture::cloturee;
}

// The posted entries of the period, read so that a failure raises.
std::vector<Ecriture> adminRapportEcritures(DataRepositoryAdministration& repo, const DateTime& start,
                                            const DateTime& end) {
    // The raising read is used on purpose: with a read that hides its failure, a lost connection
    // would look like a period without entries, and the report would show zeros as if they were
    // true.
    auto all = repo.readEcrituresOrRaise();
    std::erase_if(all, [&](const Ecriture& e) { return !adminRapportPostee(e) || e.date < start || e.date > end; });
    return all;
}

// The lines are stored as a JSON array per entry: SQLite walks them with
// json_each over the date index, without decoding an entry. The JSON parse
// is the whole cost of these reads, so the lines are parsed once, by
// json_each: a lines column that is not JSON makes the read fail rather
// than leave the entry's amounts out of the books unseen.
const char* const kAdminRapportPostees = "e.\"date\" BETWEEN ? AND ? AND e.\"statut\" IN ('validee', 'cloturee')";
// The period is the selective term: left to itself the planner may take the
// status index, and walk every posted entry of every year.
std::string adminRapportParDate() {
    // INDEXED BY is an order, not a hint: SQLite refuses to prepare the statement when the named
    // index is missing or cannot be used. The date index must therefore keep the name built here
    // from the schema's name.
    return " AS e INDEXED BY " + quoteIdentifier(EcritureIsar::schema().name() + "_date");
}

// A period holding posted entries whose lines are not JSON is refused:
// their amounts would be left out of the books unseen.
void adminRapportRefuserIllisibles(SqliteConnection& c, std::int64_t firstDay, std::int64_t lastDay) {
    // This check serves the whole days read from the summary. The partial days do not need it,
    // because json_each runs over the entries themselves there and fails on a malformed column.
    auto& st = c.prepare("SELECT COUNT(*) FROM " + quoteIdentifier(summaries::kEntriesUnreadable) +
                         " WHERE \"day\" BETWEEN ? AND ?");
    st.bindAll({firstDay, lastDay});
    const std::int64_t unreadable = st.step() ? st.columnInt(0) : 0;
    // The statement is reset before the throw below, so that the refusal does not leave it open on
    // the connection.
    st.reset();
    if (unreadable > 0) throw std::runtime_error("Écritures illisibles sur la période (lignes qui ne sont pas du JSON)");
}

}  // namespace

std::vector<Compte> IsarAdministrationOperations::getComptesPourRapport() {
    auto& s = service();
    // Like adminRapportEcritures, it uses the read that raises: a report without its chart of
    // accounts must fail rather than come out empty.
    if (!s.hasDatabase()) return s.repository().readComptesOrRaise();
    return family::list<CompteKind>(s);
}

std::vector<comptabilite::MouvementsCompte> IsarAdministrationOperations::getMouvementsParCompte(
    const DateTime& start, const DateTime& end) {
    auto& s = service();
    std::vector<comptabilite::MouvementsCompte> out;
    if (!s.hasDatabase()) {
        // Maps an account's id and number to its position in out. Positions stay right while the
        // vector grows, where pointers to its elements would not, and out keeps the order in which
        // accounts are first met.
        std::map<std::pair<std::string, std::string>, std::size_t> index;
        for (const auto& e : adminRapportEcritures(s.repository(), start, end))
            for (const auto& l : e.lignes) {
                // out.size() is the position the new element is about to take. When the key is
                // already there, try_emplace leaves the old position alone and the amounts are
                // added to the existing row.
                auto [it, fresh] = index.try_emplace({l.compteId, l.compteNumero}, out.size());
                if (fresh) out.push_back({.compteId = l.compteId, .compteNumero = l.compteNumero,
                                          .compteLibelle = l.compteLibelle});
                out[it->second].debit += l.debit;
                out[it->second].credit += l.credit;
            }
        return out;
    }
    // One row per account id and number. TOTAL gives 0.0 where SUM would give NULL for a group
    // without amounts, and MAX picks one label when the lines of an account carry several. The two
    // marks take the start and the end of the range, in microseconds.
    const std::string fromDocuments =
        "SELECT json_extract(l.value, '$.compteId'), json_extract(l.value, '$.compteNumero'), "
        "MAX(json_extract(l.value, '$.compteLibelle')), TOTAL(json_extract(l.value, '$.debit')), "
        "TOTAL(json_extract(l.value, '$.credit')) FROM " +
        quoteIdentifier(EcritureIsar::schema().name()) + adminRapportParDate() + ", json_each(e.\"lignes\") AS l WHERE " +
        kAdminRapportPostees + " GROUP BY 1, 2";
    // Whole days come from the summary (a few rows per day and account),
    // the period's partial first and last days from the entries themselves.
    std::map<std::pair<std::string, std::string>, std::size_t> index;
    // Merges rows that come from up to three places. An account with a debit of 100 on the partial
    // first day, 250 in the summary and 50 on the partial last day ends as one row with 400.
    auto add = [&](std::string compteId, std::string compteNumero, std::string libelle, double debit, double credit) {
        // The key is made from copies before the strings are moved into the new row on the next
        // line; moving them here would leave that row without its id and number.
        auto [it, fresh] = index.try_emplace({compteId, compteNumero}, out.size());
        if (fresh) out.push_back({.compteId = std::move(compteId), .compteNumero = std::move(compteNumero)});
        auto& m = out[it->second];
        // Keeps the greatest label, as MAX does within each statement, so the label shown does not
        // depend on how the period was cut into parts.
        m.compteLibelle = std::max(m.compteLibelle, libelle);
        m.debit += debit;
        m.credit += credit;
    };
    auto readDocuments = [&](SqliteConnection& c, const DateTime& from, const DateTime& to) {
        auto& st = c.prepare(fromDocuments);
        st.bindAll({from.microsecondsSinceEpoch(), to.microsecondsSinceEpoch()});
        // A key absent from a line's JSON comes back as NULL. It is turned into an empty text so
        // that it can be part of the map's key and be compared with other labels.
        auto texte = [&](int i) { return st.columnIsNull(i) ? std::string() : st.columnText(i); };
        while (st.step()) add(texte(0), texte(1), texte(2), st.columnDouble(3), st.columnDouble(4));
        st.reset();
    };
    auto& db = s.isar();
    // One read transaction covers the readiness test, the partial days and the summary. Read
    // apart, an entry posted in between could be missing from one part or counted in another.
    db.readTxn([&] {
        // Both summaries must be ready. The amounts alone are not enough, since the table of
        // unreadable entries is what tells whether those amounts are complete.
        const bool summed = summaries::isReady(db, summaries::kEntryLines) &&
                            summaries::isReady(db, summaries::kEntriesUnreadable);
        db.withReadConnection([&](SqliteConnection& c) {
            // Without the summaries the whole period is read from the entries: slower, with the
            // same grouping, and add() still builds the rows.
            if (!summed) return readDocuments(c, start, end);
            const auto period = summaries::splitPeriod(start, end);
            // For a period from 3 March 14:00 to 6 March 10:00, the edges are the afternoon of the
            // 3rd and the morning of the 6th, and the summary answers for the 4th and the 5th.
            for (const auto& [from, to] : period.edges) readDocuments(c, from, to);
            // firstDay and lastDay are used only past this line; a period within a single day may
            // have none to give.
            if (!period.hasWholeDays) return;
            // Comes before the summary is read, so that a refused period adds nothing from it.
            adminRapportRefuserIllisibles(c, period.firstDay, period.lastDay);
            auto& st = c.prepare("SELECT \"compteId\", \"compteNumero\", MAX(\"compteLibelle\"), SUM(\"debit\"), "
                                 "SUM(\"credit\") FROM " + quoteIdentifier(summaries::kEntryLines) +
                                 " WHERE \"day\" BETWEEN ? AND ? GROUP BY 1, 2");
            st.bindAll({period.firstDay, period.lastDay});
            // The summary keeps amounts as whole numbers of a small unit. SUM adds them as
            // integers, without rounding drift, and the division to a decimal amount happens once
            // per group, after the sum.
            const double units = static_cast<double>(summaries::kSummaryUnits);
            while (st.step())
                add(st.columnText(0), st.columnText(1), st.columnText(2), static_cast<double>(st.columnInt(3)) / units,
                    static_cast<double>(st.columnInt(4)) / units);
            st.reset();
        });
    });
    return out;
}

std::vector<comptabilite::LigneCompteLue> IsarAdministrationOperations::getLignesPostees(
    const std::string& compteId, const std::string& compteNumero, const DateTime& start, const DateTime& end) {
    auto& s = service();
    std::vector<comptabilite::LigneCompteLue> out;
    if (!s.hasDatabase()) {
        auto ecritures = adminRapportEcritures(s.repository(), start, end);
        // Orders by date, then by entry number. The sort is stable, so entries equal on both keep
        // the repository's order, and the loop below keeps the lines of an entry in their stored
        // order.
        std::stable_sort(ecritures.begin(), ecritures.end(), [](const Ecriture& a, const Ecriture& b) {
            if (a.date != b.date) return a.date < b.date;
            return a.numero < b.numero;
        });
        // A line is taken when its account id or its number matches, as the OR in the SQL below
        // does, so a line that carries just one of the two is still found.
        for (const auto& e : ecritures)
            for (const auto& l : e.lignes)
                if (l.compteId == compteId || l.compteNumero == compteNumero)
                    out.push_back({.date = e.date, .journalCode = e.journalCode, .numeroEcriture = e.numero,
                                   .libelleEcriture = e.libelle, .compteId = l.compteId,
                                   .compteNumero = l.compteNumero, .libelle = l.libelle, .debit = l.debit,
                                   .credit = l.credit, .lettrage = l.lettrage});
        return out;
    }
    // The loop below reads the ten columns by position, 0 to 9, so a column added here shifts the
    // reads. rowid settles entries equal on date and number, and l.key, the line's index in its
    // array, keeps the lines of an entry in order.
    const std::string sql =
        "SELECT e.\"date\", e.\"journalCode\", e.\"numero\", e.\"libelle\", json_extract(l.value, '$.compteId'), "
        "json_extract(l.value, '$.compteNumero'), json_extract(l.value, '$.libelle'), "
        "IFNULL(json_extract(l.value, '$.debit'), 0.0), IFNULL(json_extract(l.value, '$.credit'), 0.0), "
        "json_extract(l.value, '$.lettrage') FROM " +
        quoteIdentifier(EcritureIsar::schema().name()) + adminRapportParDate() + ", json_each(e.\"lignes\") AS l WHERE " +
        kAdminRapportPostees +
        " AND (json_extract(l.value, '$.compteId') = ? OR json_extract(l.value, '$.compteNumero') = ?) "
        "ORDER BY e.\"date\", e.\"numero\", e.rowid, l.key";
    // No read transaction is opened here: a single statement already sees one state of the
    // database.
    s.isar().withReadConnection([&](SqliteConnection& c) {
        auto& st = c.prepare(sql);
        st.bindAll({start.microsecondsSinceEpoch(), end.microsecondsSinceEpoch(), compteId, compteNumero});
        auto texte = [&](int i) { return st.columnIsNull(i) ? std::string() : st.columnText(i); };
        while (st.step()) {
            comptabilite::LigneCompteLue l{.date = DateTime::fromMicrosecondsSinceEpoch(st.columnInt(0), false),
                                           .journalCode = texte(1),
                                           .numeroEcriture = texte(2),
                                           .libelleEcriture = texte(3),
                                           .compteId = texte(4),
                                           .compteNumero = texte(5),
                                           .libelle = texte(6),
                                           .debit = st.columnDouble(7),
                                           .credit = st.columnDouble(8)};
            // Left unset when the line has none, so that a line without lettering is not confused
            // with one whose lettering is an empty text.
            if (!st.columnIsNull(9)) l.lettrage = st.columnText(9);
            out.push_back(std::move(l));
        }
        st.reset();
    });
    return out;
}

std::optional<std::vector<comptabilite::LignesPosteesDuJour>> IsarAdministrationOperations::getLignesPosteesParJour(
    const std::string& compteId, const std::string& compteNumero, const DateTime& start, const DateTime& end) {
    auto& s = service();
    // No value means that daily totals are not available here, on a client or while a summary is
    // not ready. An empty list is a different answer: the totals were read and the account has no
    // lines in the period.
    if (!s.hasDatabase()) return std::nullopt;
    // The summary files a line with no number under ''; a ledger read for
    // an empty number must not take those for its own.
    const std::string numero = compteNumero.empty() ? std::string("\x01") : compteNumero;
    // Groups by id and number because either may match: lines under the same number but another id
    // come out as a row of their own. The marks take start, end, id and number, in that order.
    const std::string edgeSql =
        "SELECT json_extract(l.value, '$.compteId'), json_extract(l.value, '$.compteNumero'), "
        "TOTAL(json_extract(l.value, '$.debit')), TOTAL(json_extract(l.value, '$.credit')), COUNT(*) FROM " +
        quoteIdentifier(EcritureIsar::schema().name()) + adminRapportParDate() + ", json_each(e.\"lignes\") AS l WHERE " +
        kAdminRapportPostees +
        " AND (json_extract(l.value, '$.compteId') = ? OR json_extract(l.value, '$.compteNumero') = ?) GROUP BY 1, 2";
    std::optional<std::vector<comptabilite::LignesPosteesDuJour>> out;
    auto& db = s.isar();
    db.readTxn([&] {
        if (!summaries::isReady(db, summaries::kEntryLines) || !summaries::isReady(db, summaries::kEntriesUnreadable))
            return;
        // Set only once both summaries are known to be ready; from here on, an empty result truly
        // means no lines.
        out.emplace();
        const auto period = summaries::splitPeriod(start, end);
        db.withReadConnection([&](SqliteConnection& c) {
            // A row of a partial day carries the edge's own bounds and not those of the calendar
            // day. Asking getLignesPostees for debut to fin then gives just the lines that this
            // row counted.
            for (const auto& [from, to] : period.edges) {
                auto& st = c.prepare(edgeSql);
                st.bindAll({from.microsecondsSinceEpoch(), to.microsecondsSinceEpoch(), compteId, numero});
                auto texte = [&](int i) { return st.columnIsNull(i) ? std::string() : st.columnText(i); };
                while (st.step())
                    out->push_back({.debut = from, .fin = to, .compteId = texte(0), .compteNumero = texte(1),
                                    .debit = st.columnDouble(2), .credit = st.columnDouble(3),
                                    .nombre = st.columnInt(4)});
                st.reset();
            }
            if (!period.hasWholeDays) return;
            adminRapportRefuserIllisibles(c, period.firstDay, period.lastDay);
            auto& st = c.prepare("SELECT \"day\", \"compteId\", \"compteNumero\", SUM(\"debit\"), SUM(\"credit\"), "
                                 "SUM(\"n\") FROM " + quoteIdentifier(summaries::kEntryLines) +
                                 " WHERE \"day\" BETWEEN ? AND ? AND (\"compteId\" = ? OR \"compteNumero\" = ?) "
                                 "GROUP BY 1, 2, 3");
            st.bindAll({period.firstDay, period.lastDay, compteId, numero});
            const double units = static_cast<double>(summaries::kSummaryUnits);
            while (st.step()) {
                const std::int64_t day = st.columnInt(0);
                const DateTime debut = summaries::startOfLocalDay(day);
                // fin is the last microsecond of the day, because the periods here include both
                // ends. It is taken back from the next local midnight and not by adding 24 hours,
                // so a day of 23 or 25 hours also ends where the next begins.
                const DateTime fin = DateTime::fromMicrosecondsSinceEpoch(
                    summaries::startOfLocalDay(summaries::nextLocalDay(day)).microsecondsSinceEpoch() - 1);
                out->push_back({.debut = debut, .fin = fin, .compteId = st.columnText(1),
                                .compteNumero = st.columnText(2),
                                .debit = static_cast<double>(st.columnInt(3)) / units,
                                .credit = static_cast<double>(st.columnInt(4)) / units, .nombre = st.columnInt(5)});
            }
            st.reset();
        });
    });
    // The partial days were pushed before the whole ones: a period from the 3rd to the 6th arrives
    // as 3, 6, 4, 5. The sort puts the days in order, and being stable it leaves the rows of one
    // day as they were read.
    if (out)
        std::stable_sort(out->begin(), out->end(), [](const comptabilite::LignesPosteesDuJour& a,
                                                      const comptabilite::LignesPosteesDuJour& b) {
            return a.debut < b.debut;
        });
    return out;
}

Subscription IsarAdministrationOperations::watchExercices(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<ExerciceKind>(service(), std::move(fn), std::move(d));
}

std::vector<ExerciceComptable> IsarAdministrationOperations::getExercices() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getExercices();
    return family::list<ExerciceKind>(s);
}

std::int64_t IsarAdministrationOperations::countExercices() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getExercices().size());
    return family::count<ExerciceKind>(s);
}

void IsarAdministrationOperations::addExercice(const ExerciceComptable& e) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addExercice(e);
    family::add<ExerciceKind>(s, e);
}

void IsarAdministrationOperations::updateExercice(const ExerciceComptable& e) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateExercice(e);
    family::update<ExerciceKind>(s, e);
}

void IsarAdministrationOperations::deleteExercice(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteExercice(id);
    family::remove<ExerciceKind>(s, id);
}

// --- number counters ----------------------------------------------------------------

std::int64_t IsarAdministrationOperations::getSequenceCompta(const std::string& key) {
    auto& s = service();
    // A client gets 0, the same answer as for a counter that does not exist, so 0 must not be read
    // as proof that no number was ever given.
    if (!s.hasDatabase()) return 0;
    auto row = s.isar().collection<SequenceComptaIsar>().query().where(SequenceComptaIsar::businessIdEqualTo(key)).findFirst();
    // A missing row and a null value both read as 0. Reading reserves nothing: two callers may see
    // the same value, so a number for a document is taken through nextSequenceCompta.
    if (!row || row->valeur == store::kNullInt) return 0;
    return row->valeur;
}

void IsarAdministrationOperations::setSequenceCompta(const std::string& key, std::int64_t value) {
    auto& s = service();
    if (!s.hasDatabase()) adminRefuseOnClient();
    // The value is stored as given. Nothing here compares it with the numbers already in use, so
    // that is for the caller to make sure of.
    store::Store& db = s.isar();
    // The replacing index on the key keeps one row per counter.
    db.writeTxn([&] { db.collection<SequenceComptaIsar>().put(SequenceComptaIsar::fromValues(key, value)); });
}

std::int64_t IsarAdministrationOperations::nextSequenceCompta(const std::string& key) {
    auto& s = service();
    // A client takes its number from the server, so that all the machines of the site draw from
    // one counter. An answer below 1 is refused rather than printed on a document.
    if (!s.hasDatabase()) {
        const std::int64_t value = s.repository().nextSequence("compta", key);
        // A number the server did not give would be shared with another document.
        if (value < 1) throw std::runtime_error("Numéro non attribué par le serveur pour le compteur " + key);
        return value;
    }
    // The starting point is passed as a function and not as a value, because finding it reads all
    // the stored numbers of that form. If the highest stored for "OPT_2026" is 41, a counter
    // missing until now starts from 41.
    return SequenceComptaIsar::next(s.isar(), key, [&] { return adminHighestStoredNumber(s, key); });
}

void IsarAdministrationOperations::runInWriteTransaction(const std::function<void()>& write) {
    auto& s = service();
    // A client has no transaction to open: the calls inside write go to the server one by one, and
    // those already made stay made if a later one fails. With a database, a failure undoes them
    // together.
    if (!s.hasDatabase()) return write();
    s.isar().writeTxn(write);
}

// --- treasury accounts ----------------------------------------------------------------

Subscription IsarAdministrationOperations::watchComptesTresorerie(std::function<void()> fn,
                                                                  std::shared_ptr<Dispatcher> d) {
    return family::watch<CompteTresorerieKind>(service(), std::move(fn), std::move(d));
}

std::vector<CompteTresorerie> IsarAdministrationOperations::getComptesTresorerie() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getComptesTresorerie();
    return family::list<CompteTresorerieKind>(s);
}

std::int64_t IsarAdministrationOperations::countComptesTresorerie() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getComptesTresorerie().size());
    return family::count<CompteTresorerieKind>(s);
}

std::optional<CompteTresorerie> IsarAdministrationOperations::getCompteTresorerieById(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return adminFindById(s.repository().getComptesTresorerie(), id);
    return family::byId<CompteTresorerieKind>(s, id);
}

std::vector<CompteTresorerie> IsarAdministrationOperations::getComptesTresorerieByType(tresorerie::TypeCompte type) {
    auto& s = service();
    if (!s.hasDatabase())
        return adminKeep(s.repository().getComptesTresorerie(), [&](const CompteTresorerie& c) { return c.type == type; });
    return family::list<CompteTresorerieKind>(s, CompteTresorerieIsar::typeEqualTo(type));
}

std::int64_t IsarAdministrationOperations::countComptesTresorerieByType(tresorerie::TypeCompte type) {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getComptesTresorerieByType(type).size());
    // Counts in the store without converting a row, while a client has to fetch the accounts
    // first.
    return s.isar().collection<CompteTresorerieIsar>().query().where(CompteTresorerieIsar::typeEqualTo(type)).count();
}

void IsarAdministrationOperations::addCompteTresorerie(const CompteTresorerie& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addCompteTresorerie(c);
    family::add<CompteTresorerieKind>(s, c);
}

void IsarAdministrationOperations::updateCompteTresorerie(const CompteTresorerie& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateCompteTresorerie(c);
    family::update<CompteTresorerieKind>(s, c);
}

void IsarAdministrationOperations::deleteCompteTresorerie(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteCompteTresorerie(id);
    family::remove<CompteTresorerieKind>(s, id);
}

// --- treasury operations --------------------------------------------------------------

Subscription IsarAdministrationOperations::watchOperationsTresorerie(std::function<void()> fn,
                                                                     std::shared_ptr<Dispatcher> d) {
    return family::watch<OperationTresorerieKind>(service(), std::move(fn), std::move(d));
}

std::vector<OperationTresorerie> IsarAdministrationOperations::getOperationsTresorerie() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getOperationsTresorerie();
    return family::list<OperationTresorerieKind>(s);
}

std::int64_t IsarAdministrationOperations::countOperationsTresorerie() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getOperationsTresorerie().size());
    return family::count<OperationTresorerieKind>(s);
}

std::optional<OperationTresorerie> IsarAdministrationOperations::getOperationTresorerieById(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return adminFindById(s.repository().getOperationsTresorerie(), id);
    return family::byId<OperationTresorerieKind>(s, id);
}

std::vector<OperationTresorerie> IsarAdministrationOperations::getOperationsTresorerieByCompte(
    const std::string& compteId) {
    auto& s = service();
    if (!s.hasDatabase())
        return adminKeep(s.repository().getOperationsTresorerie(),
                         [&](const OperationTresorerie& o) { return o.compteId == compteId; });
    return family::list<OperationTresorerieKind>(s, OperationTresorerieIsar::compteIdEqualTo(compteId));
}

std::vector<OperationTresorerie> IsarAdministrationOperations::getOperationsTresorerieByDateRange(
    const DateTime& start, const DateTime& end) {
    auto& s = service();
    if (!s.hasDatabase()) {
        // The server reads the period through its date index: only the
        // period travels, and a refusal or an absent server is raised.
        const Json args{{"debut", start.toUtc().toIso8601String()}, {"fin", end.toUtc().toIso8601String()}};
        const Json answer = s.repository().runOperation(kReadOperationsTresorerieParPeriode,
                                                        newLanOperationKey(), args);
        // An answer without a list of operations is refused. Read as an empty list, it would tell
        // the user that the period has no movements.
        const Json* rows = answer.is_object() ? json::find(answer, "operations") : nullptr;
        if (!rows || !rows->is_array()) throw std::runtime_error("Réponse du serveur illisible");
        std::vector<OperationTresorerie> kept;
        kept.reserve(rows->size());
        for (const Json& row : *rows) kept.push_back(OperationTresorerie::fromJson(row));
        return kept;
    }
    return family::list<OperationTresorerieKind>(s, OperationTresorerieIsar::dateOperationBetween(start, end));
}

std::int64_t IsarAdministrationOperations::countOperationsTresorerieByYear(int year) {
    auto& s = service();
    if (!s.hasDatabase()) {
        // A client counts over the full list with adminInYear, whose bounds are the same as those
        // of the query below: the year's first instant is included, the next year's excluded.
        const auto all = s.repository().getOperationsTresorerie();
        return std::count_if(all.begin(), all.end(),
                             [&](const OperationTresorerie& o) { return adminInYear(o.dateOperation, year); });
    }
    // Up to the next year's first instant, excluded, so that nothing dated in
    // the last second of 31 December is lost.
    return s.isar()
        .collection<OperationTresorerieIsar>()
        .query()
        .where(store::Filter::between("dateOperation", DateTime::local(year), DateTime::local(year + 1), true, false))
        .count();
}

namespace {

std::optional<store::Filter> adminOperationsWhere(const OperationsTresorerieRequete& r) {
    std::optional<store::Filter> f;
    // The first condition becomes the filter and the later ones are joined to it with AND. A
    // request without any criterion leaves f empty, so no condition is made up for it.
    const auto add = [&f](store::Filter more) { f = f ? (*f && std::move(more)) : std::move(more); };
    if (r.compteId) add(OperationTresorerieIsar::compteIdEqualTo(*r.compteId));
    if (r.type) add(store::Filter::equalTo("type", *r.type));
    if (r.categorie) add(store::Filter::equalTo("categorie", *r.categorie));
    if (r.statut) add(store::Filter::equalTo("statut", *r.statut));
    // The period includes debut and excludes fin, so two periods that share a bound do not both
    // count an operation dated exactly on it.
    if (r.debut) add(store::Filter::greaterThan("dateOperation", *r.debut, /*include=*/true));
    if (r.fin) add(store::Filter::lessThan("dateOperation", *r.fin));
    if (!r.recherche.empty()) add(OperationTresorerieIsar::searchContains(r.recherche));
    // The result may still be empty, which callers must read as no WHERE clause; they test it
    // before using it.
    return family::withLive<OperationTresorerieKind>(std::move(f));
}

std::vector<store::Sort> adminOperationsOrder(OperationsTresorerieRequete::Tri tri) {
    using T = OperationsTresorerieRequete::Tri;
    // Equal keys keep the list's own order: latest first, then storage order.
    switch (tri) {
    case T::dateAsc: return {store::Sort::asc("dateOperation")};
    // Two operations of 5000 come out with the later date first. Without the second key their
    // order would be left to storage, and the latest would not lead.
    case T::montantDesc: return {store::Sort::desc("montant"), store::Sort::desc("dateOperation")};
    case T::montantAsc: return {store::Sort::asc("montant"), store::Sort::desc("dateOperation")};
    // Leaves the switch for the return below, which also answers for a value outside the
    // enumeration.
    case T::dateDesc: break;
    }
    return {store::Sort::desc("dateOperation")};
}

}  // namespace

OperationsTresoreriePage IsarAdministrationOperations::getOperationsTresoreriePage(const OperationsTresorerieRequete& r) {
    auto& s = service();
    if (!s.hasDatabase()) {
        // The server filters, sorts, cuts and sums: only the page travels.
        const Json answer =
            s.repository().runOperation(kReadOperationsTresoreriePage, newLanOperationKey(), operationsRequeteToJson(r));
        // Only the decoding is guarded. The call to the server stands outside, so its own refusals
        // reach the caller with their message, while a malformed answer is reported as unreadable.
        try {
            return operationsPageFromJson(answer);
        } catch (const std::exception&) {
            throw std::runtime_error("Réponse du serveur illisible");
        }
    }
    using store::Filter;
    store::Store& db = s.isar();
    const auto& schema = OperationTresorerieIsar::schema();
    // One filter serves the page, the count with its totals, and the totals of each day. Built
    // separately, they could drift apart and the totals would no longer match the list.
    const std::optional<store::Filter> where = adminOperationsWhere(r);
    OperationsTresoreriePage page;
    // The page, the count and the day totals take several statements. Inside one read transaction
    // they see the same state, so an operation added meanwhile cannot appear in one and be absent
    // from another.
    db.readTxn([&] {
        auto q = db.collection<OperationTresorerieIsar>().query();
        if (where) q.where(*where);
        for (auto& sort : adminOperationsOrder(r.tri)) q.sortBy(std::move(sort));
        if (r.decalage > 0) q.offset(r.decalage);
        // A negative limit means no cut. A limit of 0 is a real request: an empty page, with the
        // count and the totals still computed below.
        if (r.limite >= 0) q.limit(r.limite);
        page.operations = family::convertRows<OperationTresorerieKind>(q.findAll());

        // The count and the validated totals of every matching operation, in one
        // statement: a row reads as a sortie only when it says so, as it decodes.
        const std::string montant = quoteIdentifier("montant");
        std::vector<SqlValue> params;
        // Built step by step: the parameters follow the order of their marks.
        const Filter validee = Filter::equalTo("statut", tresorerie::StatutOperation::validee);
        const Filter sortie = Filter::equalTo("type", tresorerie::TypeOperation::sortie);
        // The count covers all matching operations, the totals only the validated ones. With a
        // validated income of 1000, a validated sortie of 300 and an income of 50 in another
        // state, the results are 3, 1000 and 300.
        std::string sql = "SELECT COUNT(*), TOTAL(CASE WHEN ";
        sql += validee.toSql(schema, params);
        sql += " AND NOT ";
        sql += sortie.toSql(schema, params);
        sql += " THEN " + montant + " END), TOTAL(CASE WHEN ";
        sql += validee.toSql(schema, params);
        sql += " AND ";
        sql += sortie.toSql(schema, params);
        sql += " THEN " + montant + " END) FROM " + schema.sql().table;
        // Added last because its marks come after those of the SELECT. toSql appends to params as
        // it writes, so the text and the values have to grow in the same order.
        if (where) {
            sql += " WHERE ";
            sql += where->toSql(schema, params);
        }
        db.withReadConnection([&](SqliteConnection& c) {
            auto& st = c.prepare(sql);
            st.bindAllStatic(params);  // params outlive the steps
            if (st.step()) {
                page.nombre = st.columnInt(0);
                page.entrees = st.columnDouble(1);
                page.sorties = st.columnDouble(2);
            }
            st.reset();
        });

        // The page's days, and the totals of each over every matching validated
        // operation of the day: one statement per day through the date index
        // (left to itself the planner may take the status index and walk
        // every validated operation of every day).
        std::vector<DateTime> debuts;
        // Collects the distinct local days in the order in which the page first shows them, which
        // is not by date when the page is sorted by amount. The linear search is enough for the
        // few days of a page.
        for (const auto& o : page.operations) {
            const DateTime l = o.dateOperation.toLocal();
            if (std::any_of(page.jours.begin(), page.jours.end(), [&](const OperationsTresoreriePage::Jour& j) {
                    return j.annee == l.year() && j.mois == l.month() && j.jour == l.day();
                }))
                continue;
            page.jours.push_back({.annee = l.year(), .mois = l.month(), .jour = l.day()});
            // Pushed together with the day above, so debuts[i] and page.jours[i] describe the same
            // day; the loop below relies on it.
            debuts.push_back(DateTime::local(l.year(), l.month(), l.day()));
        }
        for (std::size_t i = 0; i < debuts.size(); ++i) {
            auto& jour = page.jours[i];
            // Runs from local midnight to the next one, excluded. On the last day of a month jour
            // + 1 goes past its end, for example 32 March, and DateTime::local is relied on to
            // carry it to 1 April.
            const Filter duJour = validee && Filter::greaterThan("dateOperation", debuts[i], true) &&
                                  Filter::lessThan("dateOperation", DateTime::local(jour.annee, jour.mois, jour.jour + 1));
            // The values of the previous statement must go, or they would be bound to the first
            // marks of this one.
            params.clear();
            // The validated state is already in this statement's WHERE, so the two cases only
            // separate sorties from the rest.
            sql = "SELECT TOTAL(CASE WHEN NOT ";
            sql += sortie.toSql(schema, params);
            sql += " THEN " + montant + " END), TOTAL(CASE WHEN ";
            sql += sortie.toSql(schema, params);
            sql += " THEN " + montant + " END) FROM " + schema.sql().table + " INDEXED BY " +
                   quoteIdentifier(schema.name() + "_dateOperation") + " WHERE ";
            // The page's own filter applies too, but its offset and limit do not: a day cut in two
            // by the page shows the same totals on both pages. If the request asks for another
            // state than validated, the day totals are 0 while its operations are still listed.
            sql += (where ? *where && duJour : duJour).toSql(schema, params);
            db.withReadConnection([&](SqliteConnection& c) {
                auto& st = c.prepare(sql);
                st.bindAllStatic(params);  // params outlive the steps
                if (st.step()) {
                    jour.entrees = st.columnDouble(0);
                    jour.sorties = st.columnDouble(1);
                }
                st.reset();
            });
        }
    });
    return page;
}

namespace {

template <class E>
std::optional<E> adminEnumOf(const Json& j, const char* key) {
    // An absent key means no filter on it. A name that is not known is refused: treated as absent,
    // it would quietly widen the answer to operations the request meant to leave out.
    const auto t = json::optString(j, key);
    if (!t) return std::nullopt;
    const auto v = enumFromName<E>(*t);
    if (!v) throw std::invalid_argument(std::string("Valeur invalide : ") + key);
    return v;
}

std::optional<DateTime> adminDateOf(const Json& j, const char* key) {
    const auto t = json::optString(j, key);
    if (!t) return std::nullopt;
    auto d = DateTime::tryParse(*t);
    // Refused for the same reason as an unknown name: without its bound, the request would cover a
    // longer period than asked.
    if (!d) throw std::invalid_argument("Période invalide");
    return d;
}

// The position of a text is the numeric value of its sort order, and both converters cast on that
// basis. A new sort order needs its text here at the matching position, or writing a request would
// read past the array.
constexpr const char* kAdminTris[] = {"dateDesc", "dateAsc", "montantDesc", "montantAsc"};

}  // namespace

Json operationsRequeteToJson(const OperationsTresorerieRequete& r) {
    Json j = Json::object();
    // Criteria that are not set are left out of the object, which the reader takes as no filter.
    // The sort, the offset and the limit are written in all cases.
    if (r.compteId) j["compteId"] = *r.compteId;
    if (r.type) j["type"] = std::string(enumName(*r.type));
    if (r.categorie) j["categorie"] = std::string(enumName(*r.categorie));
    if (r.statut) j["statut"] = std::string(enumName(*r.statut));
    if (r.debut) j["debut"] = r.debut->toUtc().toIso8601String();
    if (r.fin) j["fin"] = r.fin->toUtc().toIso8601String();
    if (!r.recherche.empty()) j["recherche"] = r.recherche;
    j["tri"] = kAdminTris[static_cast<int>(r.tri)];
    j["decalage"] = r.decalage;
    j["limite"] = r.limite;
    return j;
}

OperationsTresorerieRequete operationsRequeteFromJson(const Json& j) {
    if (!j.is_object()) throw std::invalid_argument("Requête invalide");
    OperationsTresorerieRequete r{.compteId = json::optString(j, "compteId"),
                                  .type = adminEnumOf<tresorerie::TypeOperation>(j, "type"),
                                  .categorie = adminEnumOf<tresorerie::CategorieOperation>(j, "categorie"),
                                  .statut = adminEnumOf<tresorerie::StatutOperation>(j, "statut"),
                                  .debut = adminDateOf(j, "debut"),
                                  .fin = adminDateOf(j, "fin"),
                                  .recherche = json::optString(j, "recherche").value_or("")};
    // A request without a sort gets the latest first; one with an unknown sort is refused rather
    // than answered in another order.
    const std::string tri = json::optString(j, "tri").value_or("dateDesc");
    const auto it = std::find(std::begin(kAdminTris), std::end(kAdminTris), tri);
    if (it == std::end(kAdminTris)) throw std::invalid_argument("Tri invalide");
    r.tri = static_cast<OperationsTresorerieRequete::Tri>(it - std::begin(kAdminTris));
    // The pointers lead into r, so the loop fills both fields in place. A missing number leaves
    // the field's default, and a value that is not an integer is refused.
    for (auto [key, value] : {std::pair{"decalage", &r.decalage}, std::pair{"limite", &r.limite}}) {
        const Json* n = json::find(j, key);
        if (n && !n->is_number_integer()) throw std::invalid_argument("Page invalide");
        if (n) *value = n->get<std::int64_t>();
    }
    // A negative offset is brought back to 0. The limit is left alone, since a negative one has a
    // meaning: no cut.
    r.decalage = std::max<std::int64_t>(r.decalage, 0);
    return r;
}

Json operationsPageToJson(const OperationsTresoreriePage& p) {
    Json rows = Json::array();
    // o is a copy on purpose: its dates are changed for the journey, and the caller's page must
    // keep its own.
    for (OperationTresorerie o : p.operations) {
        // In UTC with their zone: a local text would be read back as UTC.
        for (DateTime* t : {&o.dateOperation, &o.createdAt, &o.updatedAt}) *t = t->toUtc();
        if (o.dateRapprochement) o.dateRapprochement = o.dateRapprochement->toUtc();
        rows.push_back(o.toJson());
    }
    // Each day travels as a bare array, such as [2026, 3, 5, 1000.0, 300.0] for 5 March with its
    // income and its sorties. The reader takes the values by position, so the order is part of the
    // exchange.
    Json jours = Json::array();
    for (const auto& d : p.jours)
        jours.push_back(Json::array({d.annee, d.mois, d.jour, d.entrees, d.sorties}));
    return Json{{"operations", std::move(rows)}, {"nombre", p.nombre}, {"entrees", p.entrees},
                {"sorties", p.sorties}, {"jours", std::move(jours)}};
}

OperationsTresoreriePage operationsPageFromJson(const Json& j) {
    const Json* rows = j.is_object() ? json::find(j, "operations") : nullptr;
    const Json* jours = j.is_object() ? json::find(j, "jours") : nullptr;
    if (!rows || !rows->is_array() || !jours || !jours->is_array()) throw std::invalid_argument("Page illisible");
    OperationsTresoreriePage p;
    p.operations.reserve(rows->size());
    for (const Json& row : *rows) p.operations.push_back(OperationTresorerie::fromJson(row));
    // at() throws when a total is missing, and so does get when it has the wrong type.
    // getOperationsTresoreriePage turns both into its message about an unreadable answer, so no
    // total is shown as 0 by default.
    p.nombre = j.at("nombre").get<std::int64_t>();
    p.entrees = j.at("entrees").get<double>();
    p.sorties = j.at("sorties").get<double>();
    for (const Json& d : *jours)
        p.jours.push_back({.annee = d.at(0).get<int>(), .mois = d.at(1).get<int>(), .jour = d.at(2).get<int>(),
                           .entrees = d.at(3).get<double>(), .sorties = d.at(4).get<double>()});
    return p;
}

std::vector<OperationTresorerie> IsarAdministrationOperations::getDernieresOperationsTresorerie(std::int64_t limit) {
    auto& s = service();
    if (!s.hasDatabase()) {
        auto all = s.repository().getOperationsTresorerie();
        // Cuts the front of the list, which counts on the repository giving the latest first. A
        // negative limit is raised to 0 before the cast; converted directly to an unsigned size,
        // it would become huge.
        if (static_cast<std::int64_t>(all.size()) > limit) all.resize(static_cast<std::size_t>(std::max<std::int64_t>(limit, 0)));
        return all;
    }
    auto q = s.isar().collection<OperationTresorerieIsar>().query();
    // This query does not go through family::list, so the condition on live rows is added by hand.
    // An empty result means that there is nothing to add.
    if (auto w = family::withLive<OperationTresorerieKind>(std::nullopt)) q.where(std::move(*w));
    q.sortBy(OperationTresorerieIsar::sortByDateOperationDesc()).limit(limit);
    return family::convertRows<OperationTresorerieKind>(q.findAll());
}

std::vector<OperationTresorerie> IsarAdministrationOperations::getOperationsTresorerieNonRapprochees() {
    auto& s = service();
    if (!s.hasDatabase())
        return adminKeep(s.repository().getOperationsTresorerie(), [](const OperationTresorerie& o) {
            return o.statut == tresorerie::StatutOperation::validee && !o.estRapprochee;
        });
    // Only validated operations wait for reconciliation; those in another state are left out, as
    // the client's filter above also does.
    return family::list<OperationTresorerieKind>(
        s, store::Filter::equalTo("estRapprochee", false) &&
               store::Filter::equalTo("statut", tresorerie::StatutOperation::validee));
}

std::vector<OperationTresorerie> IsarAdministrationOperations::getOperationsTresorerieRapprochees() {
    auto& s = service();
    if (!s.hasDatabase())
        return adminKeep(s.repository().getOperationsTresorerie(),
                         [](const OperationTresorerie& o) { return o.estRapprochee; });
    // No condition on the state here, unlike the list above. The two lists together therefore do
    // not make up all the operations.
    return family::list<OperationTresorerieKind>(s, store::Filter::equalTo("estRapprochee", true));
}

std::vector<OperationTresorerie> IsarAdministrationOperations::getOperationsTresorerieByReglementId(
    const std::string& reglementId) {
    auto& s = service();
    if (!s.hasDatabase())
        return adminKeep(s.repository().getOperationsTresorerie(),
                         [&](const OperationTresorerie& o) { return o.reglementId == reglementId; });
    return family::list<OperationTresorerieKind>(s, store::Filter::equalTo("reglementId", reglementId));
}

void IsarAdministrationOperations::addOperationTresorerie(const OperationTresorerie& o) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addOperationTresorerie(o);
    family::add<OperationTresorerieKind>(s, o);
}

void IsarAdministrationOperations::updateOperationTresorerie(const OperationTresorerie& o) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateOperationTresorerie(o);
    family::update<OperationTresorerieKind>(s, o);
}

void IsarAdministrationOperations::deleteOperationTresorerie(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteOperationTresorerie(id);
    family::remove<OperationTresorerieKind>(s, id);
}

// --- audit journal ----------------------------------------------------------------------

Subscription IsarAdministrationOperations::watchAuditLogs(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<AdminAuditLogKind>(service(), std::move(fn), std::move(d));
}

std::vector<AuditEntry> IsarAdministrationOperations::getAuditLogs(std::int64_t limit, const AuditLogFilters& f) {
    auto& s = service();
    if (!s.hasDatabase()) {
        // The server filters, orders and cuts the page: only the page travels.
        const Json answer = s.repository().runOperation(kReadJournalAudit, newLanOperationKey(), auditLogQueryToJson(limit, f));
        // An answer without its entries is refused, so that a failed read is not shown as an empty
        // journal.
        const Json* rows = answer.is_object() ? json::find(answer, "entries") : nullptr;
        if (!rows || !rows->is_array()) throw std::runtime_error("Réponse du serveur illisible");
        std::vector<AuditEntry> kept;
        kept.reserve(rows->size());
        for (const Json& row : *rows) kept.push_back(AuditEntry::fromJson(row));
        return kept;
    }
    // One query through the time-stamp index, newest first, cut to the page:
    // a keystroke never decodes the journal beyond what it shows.
    auto q = s.isar().collection<AuditLogIsar>().query();
    // Successive calls to where narrow the same query, so an entry must meet all the criteria
    // given. One that is blank is skipped and not searched for.
    if (adminGiven(f.module)) q.where(store::Filter::equalTo("module", *f.module));
    if (adminGiven(f.userId)) q.where(store::Filter::equalTo("userId", *f.userId));
    if (adminGiven(f.recordId)) q.where(store::Filter::equalTo("recordId", *f.recordId));
    if (f.dateDebut) q.where(store::Filter::greaterThan("timestamp", *f.dateDebut, /*include=*/true));
    if (f.dateFin) {
        // The whole local day of dateFin, up to the next local midnight excluded.
        const DateTime day = f.dateFin->toLocal();
        // A dateFin of 15 June 10:00 becomes before 16 June 00:00, so an entry of 15 June 23:59 is
        // shown. The day is taken in local time, because the same instant may fall on another date
        // in UTC.
        q.where(AuditLogIsar::timestampLessThan(DateTime::local(day.year(), day.month(), day.day() + 1)));
    }
    // Trimmed first, so a search made only of spaces counts as no search.
    const std::string search = f.search ? text::trim(*f.search) : std::string();
    if (!search.empty())
        q.where(AuditLogIsar::searchContains(search));
    q.sortBy(AuditLogIsar::sortByTimestampDesc());
    // A negative limit returns the whole journal; it is also what auditLogQueryFromJson gives when
    // the request carries no limit.
    if (limit >= 0) q.limit(limit);
    return family::convertRows<AdminAuditLogKind>(q.findAll());
}

Json auditLogQueryToJson(std::int64_t limit, const AuditLogFilters& f) {
    Json j = Json::object();
    j["limit"] = limit;
    if (f.dateDebut) j["dateDebut"] = f.dateDebut->toUtc().toIso8601String();
    if (f.dateFin) j["dateFin"] = f.dateFin->toUtc().toIso8601String();
    // The pairs point at the optionals to avoid copying them: *value tells whether the filter is
    // set, **value is its text. A text that is set but empty does travel, and getAuditLogs ignores
    // it on arrival.
    for (const auto& [key, value] : {std::pair{"module", &f.module}, std::pair{"recordId", &f.recordId},
                                     std::pair{"search", &f.search}, std::pair{"userId", &f.userId}})
        if (*value) j[key] = **value;
    return j;
}

std::pair<std::int64_t, AuditLogFilters> auditLogQueryFromJson(const Json& j) {
    const auto date = [&](const char* key) -> std::optional<DateTime> {
        const auto t = json::optString(j, key);
        if (!t) return std::nullopt;
        auto d = DateTime::tryParse(*t);
        // A date that cannot be read stops the request; dropping it would return entries outside
        // the period asked for.
        if (!d) throw std::invalid_argument("Période invalide");
        return d;
    };
    AuditLogFilters f{.dateDebut = date("dateDebut"), .dateFin = date("dateFin"), .module = json::optString(j, "module"),
                      .recordId = json::optString(j, "recordId"), .search = json::optString(j, "search"),
                      .userId = json::optString(j, "userId")};
    const Json* limit = json::find(j, "limit");
    // A limit that is not an integer is treated as missing, giving -1, whereas the treasury
    // request refuses such a value.
    return {limit && limit->is_number_integer() ? limit->get<std::int64_t>() : std::int64_t(-1), std::move(f)};
}

void IsarAdministrationOperations::addAuditLog(const AuditEntry& entry,
                                               const std::optional<DateTime>& originalCreatedAt) {
    auto& s = service();
    if (!s.hasDatabase()) {
        // The journal must not cost the user the action it records.
        try {
            // Only the entry is sent: originalCreatedAt has an effect on a machine with a database
            // and none here.
            s.repository().addAuditLog(entry);
        } catch (const std::exception& e) {
            log::warning(std::string("Entrée d'audit non transmise au serveur : ") + e.what());
        } catch (...) {
            // Catches what is thrown without deriving from std::exception, so that nothing from
            // this call reaches the user's action.
            log::warning("Entrée d'audit non transmise au serveur");
        }
        return;
    }
    // With a database there is no catch: a failed write reaches the caller. originalCreatedAt goes
    // into the row only, while the event carries the entry alone.
    family::write<AdminAuditLogKind>(
        s, entry.id, SyncEvent::kInsert,
        [&] {
            auto row = AuditLogIsar::fromAudit(entry, originalCreatedAt);
            family::putRow<AdminAuditLogKind>(s, row);
        },
        entry.toJson());
}

void IsarAdministrationOperations::deleteAuditLog(const std::string& id) {
    auto& s = service();
    // Refused with an exception, so that a client does not take the entry for deleted while the
    // server still holds it.
    if (!s.hasDatabase()) throw DatabaseStateError(IsarDatabaseService::kClientModeMessage);
    family::remove<AdminAuditLogKind>(s, id);
}

// --- comments ---------------------------------------------------------------------------

Subscription IsarAdministrationOperations::watchCommentaires(std::function<void()> fn,
                                                             std::shared_ptr<Dispatcher> d) {
    return family::watch<AdminCommentaireKind>(service(), std::move(fn), std::move(d));
}

std::vector<Commentaire> IsarAdministrationOperations::getCommentaires(const std::string& targetId,
                                                                       const std::string& targetType) {
    auto& s = service();
    // A client reads an empty list and is not refused, unlike in the two writes below, so code
    // that shows comments runs there without a special case.
    if (!s.hasDatabase()) return {};
    auto comments = family::list<AdminCommentaireKind>(
        s, CommentaireIsar::targetIdEqualTo(targetId) && CommentaireIsar::targetTypeEqualTo(targetType));
    // A deleted comment stays stored with its flag, see deleteCommentaire, so it has to be taken
    // out at each read.
    std::erase_if(comments, [](const Commentaire& c) { return c.deleted; });
    // Newest first; comments made at the same instant keep the order in which the store gave them.
    std::stable_sort(comments.begin(), comments.end(),
                     [](const Commentaire& a, const Commentaire& b) { return a.createdAt > b.createdAt; });
    return comments;
}

void IsarAdministrationOperations::addCommentaire(const Commentaire& c) {
    auto& s = service();
    if (!s.hasDatabase()) adminRefuseOnClient();
    family::add<AdminCommentaireKind>(s, c);
}

void IsarAdministrationOperations::deleteCommentaire(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) adminRefuseOnClient();
    store::Store& db = s.isar();
    db.writeTxn([&] {
        auto found = family::storedRow<AdminCommentaireKind>(db, id);
        // An unknown id or a comment already deleted ends here: nothing is written, no event is
        // recorded and the date of the first deletion stands. A row without the flag counts as not
        // deleted.
        if (!found || found->deleted.value_or(false)) return;
        auto comment = found->toDomain();
        comment.deleted = true;
        comment.updatedAt = DateTime::now();
        auto row = CommentaireIsar::fromDomain(comment);
        // The converted row needs the stored row's id, so that the put replaces it and does not
        // add a second copy of the comment.
        row.id = found->id;
        // The deletion is announced as an update carrying the whole comment with deleted set,
        // because the row still exists and only its flag and date have changed.
        family::write<AdminCommentaireKind>(s, id, SyncEvent::kUpdate, [&] { family::putRow<AdminCommentaireKind>(s, row); },
                                       comment.toJson());
    });
}

// --- settings rows ----------------------------------------------------------------------

Subscription IsarAdministrationOperations::watchParametres(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<AdminSettingsKind>(service(), std::move(fn), std::move(d));
}

std::optional<ParametresGeneraux> IsarAdministrationOperations::getParametres() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getParametres();
    auto row = adminSettingsRow(s, ParametresIsar::kParametresGeneraux);
    // Settings never saved give no value, and the choice of defaults is left to the caller.
    if (!row) return std::nullopt;
    return row->toDomain();
}

void IsarAdministrationOperations::saveParametres(const ParametresGeneraux& p) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().saveParametres(p);
    // The row and the event's document are both made from p, so what is stored and what is
    // announced cannot differ.
    adminSaveSettingsRow(s, ParametresIsar::kParametresGeneraux, ParametresIsar::fromDomain(p), p.toJson());
}

std::optional<ParametresModules> IsarAdministrationOperations::getParametresModules() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getParametresModules();
    auto row = adminSettingsRow(s, ParametresIsar::kParametresModules);
    if (!row) return std::nullopt;
    return row->toParametresModules();
}

void IsarAdministrationOperations::saveParametresModules(const ParametresModules& m) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().saveParametresModules(m);
    adminSaveSettingsRow(s, ParametresIsar::kParametresModules, ParametresIsar::fromParametresModules(m), m.toJson());
}

ModuleLabels IsarAdministrationOperations::getModuleLabels() {
    auto& s = service();
    // A client gets no renamed labels rather than an error, the same answer as when none were ever
    // saved.
    if (!s.hasDatabase()) return {};
    auto row = adminSettingsRow(s, ParametresIsar::kRenameModules);
    if (!row || row->parametresJson.empty()) return {};
    try {
        ModuleLabels labels;
        const Json stored = row->toJsonMap();
        for (const auto& [code, entries] : stored.items()) {
            // One entry of the wrong shape discards the whole set. The labels already read are not
            // returned, so the result is either the full document or nothing.
            if (!entries.is_object()) return {};
            auto& module = labels[code];
            for (const auto& [key, value] : entries.items()) {
                if (!value.is_string()) return {};
                module[key] = value.get<std::string>();
            }
        }
        return labels;
    } catch (const std::exception& e) {
        // Text that is not valid JSON ends here: it is logged and read as no labels, so a damaged
        // row does not stop the caller.
        log::warning(std::string("Libellés des modules illisibles : ") + e.what());
        return {};
    }
}

void IsarAdministrationOperations::saveModuleLabels(const ModuleLabels& labels) {
    auto& s = service();
    if (!s.hasDatabase()) adminRefuseOnClient();
    // Builds the shape that getModuleLabels accepts: an object per module code, holding texts by
    // key. The document replaces the previous one whole, so a module missing from labels loses its
    // stored names.
    Json doc = Json::object();
    for (const auto& [code, entries] : labels) {
        Json module = Json::object();
        for (const auto& [key, value] : entries) module[key] = value;
        doc[code] = std::move(module);
    }
    auto row = ParametresIsar::fromJsonMap(doc, ParametresIsar::kRenameModules);
    store::Store& db = s.isar();
    db.writeTxn([&] {
        // Taking over the stored id keeps a single row for this key. The lookup is inside the
        // transaction, so no other write can add the row between it and the put. Unlike
        // adminSaveSettingsRow, this method records no change event.
        if (auto found = adminSettingsRow(s, ParametresIsar::kRenameModules)) row.id = found->id;
        family::putRow<AdminSettingsKind>(s, row);
    });
}

}  // namespace tavrin
