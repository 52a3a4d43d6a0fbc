/*
 * Exercises the administration side of the database service: accounts, permission groups,
 * accounting, treasury, audit journal, comments, settings and module labels. Small makers build
 * records with fixed dates, and each test passes them to the fixture's service, then checks three
 * things: what the service reads back, which sync events it queued, and what the store's rows
 * hold. After becomeClient() the same service must forward to the fixture's repo instead, so those
 * tests inspect the calls recorded there. Events pile up within a test, which is why many checks
 * note a count first and compare only what follows.
 */
#include "core/database/isar_database_service_native.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "core/database/isar_models/audit/audit_log_isar.h"
#include "core/database/isar_models/commentaires/commentaire_isar.h"
#include "core/database/isar_models/comptabilite/compte_isar.h"
#include "core/database/isar_models/comptabilite/sequence_compta_isar.h"
#include "core/database/isar_models/parametres/parametres_isar.h"
#include "core/database/isar_models/sync/sync_change_log_isar.h"
#include "core/database/isar_models/tresorerie/operation_tresorerie_isar.h"
#include "core/database/isar_models/users/user_isar.h"
#include "core/database/store/schema.h"
#include "platform/sqlite.h"
#include "database_service_fixture.h"

namespace tavrin {
namespace {

using testing::DatabaseServiceTest;
using Service = IsarDatabaseService;

// Fills both a password hash and a reset token, so the event test has real secrets to look for.
// The last name stays unset; the pulled-copy test relies on that to see "Sow" replaced by an empty
// string. The fixed date makes two calls with the same arguments yield equal JSON, which the
// forwarding test compares.
users::User adminAccount(const std::string& id, const std::string& username) {
    return users::User{.id = id, .username = username, .email = username + "@example.com",
                       .passwordHash = "$argon2id$v=19$secret", .firstName = "Awa",
                       .createdAt = DateTime::local(2026, 1, 2), .resetToken = "reset-secret"};
}
users::PermissionGroup adminGroup(const std::string& id) {
    return users::PermissionGroup{.id = id, .name = "Caisse", .createdAt = DateTime::local(2026, 1, 2)};
}
// The default number is the same for every id, and the table of kinds stores "a" and "b" together
// with it. Chart numbers may therefore repeat across ids, unlike treasury account numbers.
comptabilite::Compte adminCompte(const std::string& id, const std::string& numero = "411000", bool actif = true) {
    return comptabilite::Compte{.id = id, .numero = numero, .libelle = "Clients", .actif = actif,
                                .createdAt = DateTime::local(2026, 1, 2), .updatedAt = DateTime::local(2026, 1, 2)};
}
comptabilite::Journal adminJournal(const std::string& id) {
    return comptabilite::Journal{.id = id, .code = "VT", .libelle = "Ventes", .createdAt = DateTime::local(2026, 1, 2)};
}
// Every id gets the same entry number, and the table of kinds has "b" inserted while "a" is still
// stored, so a repeated number must not be refused here.
comptabilite::Ecriture adminEcriture(const std::string& id) {
    return comptabilite::Ecriture{.id = id, .numero = "VT-2026-00001", .journalId = "j1", .journalCode = "VT",
                                  .date = DateTime::local(2026, 2, 3), .libelle = "Vente",
                                  .createdAt = DateTime::local(2026, 2, 3)};
}
comptabilite::ExerciceComptable adminExercice(const std::string& id) {
    return comptabilite::ExerciceComptable{.id = id, .libelle = "2026", .dateDebut = DateTime::local(2026, 1, 1),
                                           .dateFin = DateTime::local(2026, 12, 31),
                                           .createdAt = DateTime::local(2026, 1, 1)};
}
// The type defaults to caisse, so a test names a type only where it needs a banque account to be
// filtered out.
tresorerie::CompteTresorerie adminCompteTresorerie(const std::string& id, const std::string& numero,
                                              tresorerie::TypeCompte type = tresorerie::TypeCompte::caisse) {
    return tresorerie::CompteTresorerie{.id = id, .numero = numero, .nom = "Caisse principale", .type = type};
}
// The account id is only text on the operation: tests store operations for "ct1" before, or
// without, storing such an account.
tresorerie::OperationTresorerie adminOperation(const std::string& id, const std::string& numero, DateTime date,
                                          const std::string& compteId = "ct1") {
    return tresorerie::OperationTresorerie{.id = id, .numero = numero, .compteId = compteId, .compteNom = "Caisse",
                                           .dateOperation = date, .montant = 10, .libelle = "Vente"};
}
// The record id derives from the entry id, so entry "late" carries "v-late", the value the record
// filter looks for.
AuditEntry adminAuditEntry(const std::string& id, DateTime at, const std::string& module = "ventes",
                      const std::string& label = "Vente validée") {
    return AuditEntry{.id = id, .module = module, .actionKey = "valider", .actionLabel = label,
                      .collection = "ventes", .recordId = "v-" + id, .userId = "u1", .userName = "Awa",
                      .timestamp = at};
}
Commentaire adminComment(const std::string& id, DateTime at, const std::string& targetId = "cli-1") {
    return Commentaire{.id = id, .targetId = targetId, .targetType = "client", .userId = "u1", .userName = "Awa",
                       .content = "À rappeler", .createdAt = at};
}

// Flattens each event to one comparable string, for example "users:a:insert". Comparing whole
// vectors then checks number, order and content at once, but not the payload.
std::vector<std::string> adminEventLines(const std::vector<SyncEvent>& events) {
    std::vector<std::string> out;
    for (const auto& e : events) out.push_back(e.collection + ":" + e.documentId + ":" + e.operation);
    return out;
}

// Accepts any iterable whose elements have a string id. The order is kept, so comparing the result
// also checks the sorting.
std::vector<std::string> adminIdsOf(const auto& records) {
    std::vector<std::string> out;
    for (const auto& r : records) out.push_back(r.id);
    return out;
}

// One row per administration kind with the plain family of operations; the
// record maker takes the identifier (and numbers unique per identifier).
struct AdminKindCase {
    // Serves as the trace label and as the prefix expected in the event lines, so it must equal
    // the collection name the service writes into its events.
    std::string collection;
    // The service comes in as an argument rather than a capture, so the table can be built outside
    // the fixture.
    std::function<void(Service&, const std::string&)> add, update, remove;
    // Counts through the public list of the kind, so a row counts only if the service shows it.
    std::function<std::size_t(Service&)> listed;
};

// Usernames and treasury numbers are built from the id ("user_a", "CA-a", "OPT-a") because those
// must be unique while "a" and "b" coexist. A new kind with a unique field needs the same
// treatment.
std::vector<AdminKindCase> adminKinds() {
    return {
        {"users", [](Service& s, const std::string& id) { s.addUser(adminAccount(id, "user_" + id)); },
         [](Service& s, const std::string& id) { s.updateUser(adminAccount(id, "user_" + id)); },
         [](Service& s, const std::string& id) { s.deleteUser(id); }, [](Service& s) { return s.getUsers().size(); }},
        {"permission_groups", [](Service& s, const std::string& id) { s.addPermissionGroup(adminGroup(id)); },
         [](Service& s, const std::string& id) { s.updatePermissionGroup(adminGroup(id)); },
         [](Service& s, const std::string& id) { s.deletePermissionGroup(id); },
         [](Service& s) { return s.getPermissionGroups().size(); }},
        {"comptes", [](Service& s, const std::string& id) { s.addCompte(adminCompte(id)); },
         [](Service& s, const std::string& id) { s.updateCompte(adminCompte(id)); },
         [](Service& s, const std::string& id) { s.deleteCompte(id); },
         [](Service& s) { return s.getComptes().size(); }},
        {"journaux", [](Service& s, const std::string& id) { s.addJournal(adminJournal(id)); },
         [](Service& s, const std::string& id) { s.updateJournal(adminJournal(id)); },
         [](Service& s, const std::string& id) { s.deleteJournal(id); },
         [](Service& s) { return s.getJournaux().size(); }},
        {"ecritures", [](Service& s, const std::string& id) { s.addEcriture(adminEcriture(id)); },
         [](Service& s, const std::string& id) { s.updateEcriture(adminEcriture(id)); },
         [](Service& s, const std::string& id) { s.deleteEcriture(id); },
         [](Service& s) { return s.getEcritures().size(); }},
        {"exercices_comptables", [](Service& s, const std::string& id) { s.addExercice(adminExercice(id)); },
         [](Service& s, const std::string& id) { s.updateExercice(adminExercice(id)); },
         [](Service& s, const std::string& id) { s.deleteExercice(id); },
         [](Service& s) { return s.getExercices().size(); }},
        {"comptes_tresorerie",
         [](Service& s, const std::string& id) { s.addCompteTresorerie(adminCompteTresorerie(id, "CA-" + id)); },
         [](Service& s, const std::string& id) { s.updateCompteTresorerie(adminCompteTresorerie(id, "CA-" + id)); },
         [](Service& s, const std::string& id) { s.deleteCompteTresorerie(id); },
         [](Service& s) { return s.getComptesTresorerie().size(); }},
        {"operations_tresorerie",
         [](Service& s, const std::string& id) {
             s.addOperationTresorerie(adminOperation(id, "OPT-" + id, DateTime::local(2026, 3, 3)));
         },
         [](Service& s, const std::string& id) {
             // Reuses the number stored by the add for this id; a record does not clash with its
             // own number.
             s.updateOperationTresorerie(adminOperation(id, "OPT-" + id, DateTime::local(2026, 3, 3)));
         },
         [](Service& s, const std::string& id) { s.deleteOperationTresorerie(id); },
         [](Service& s) { return s.getOperationsTresorerie().size(); }},
    };
}

using AdminCollections = DatabaseServiceTest;

// Runs the same five calls on each kind against one shared database, so every expectation is
// relative to the state left by the kinds before it.
TEST_F(AdminCollections, EveryKindStoresItsWritesWithTheirEventsAndNoDeletionLog) {
    for (const auto& k : adminKinds()) {
        SCOPED_TRACE(k.collection);
        // Marks where this kind's events start; the slice taken from here leaves out those of
        // earlier kinds.
        const auto before = events().size();
        // A difference is checked rather than a total, so rows a list already shows do not matter.
        const auto listedBefore = k.listed(*service);
        k.add(*service, "a");
        k.update(*service, "a");
        k.update(*service, "b");  // not stored: an add
        k.remove(*service, "a");
        // Deleting an unknown id must be silent: five calls are made but only four events are
        // expected.
        k.remove(*service, "absent");
        const auto all = events();
        const std::vector<SyncEvent> mine(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        EXPECT_EQ(adminEventLines(mine), (std::vector<std::string>{k.collection + ":a:insert", k.collection + ":a:update",
                                                              k.collection + ":b:insert", k.collection + ":a:delete"}));
        // The last event is the deletion of "a", which carries an empty object instead of the old
        // record.
        EXPECT_EQ(mine.back().payload, "{}");
        // Both "a" and "b" were inserted and only "a" was removed, which leaves one more row than
        // before.
        EXPECT_EQ(k.listed(*service), listedBefore + 1);
    }
    // Checked after the loop, when every kind has deleted a stored row: none of these deletions
    // may add to the change log.
    EXPECT_TRUE(db().collection<SyncChangeLogIsar>().findAll().empty());
}

TEST_F(AdminCollections, UserEventsNeverCarryTheSecrets) {
    service->addUser(adminAccount("u1", "awa"));
    auto withPhone = adminAccount("u1", "awa");
    withPhone.phone = "+221 77 000 00 00";
    service->updateUser(withPhone);
    // Covers the insert and the update alike, since both events carry the account as payload.
    for (const auto& e : events()) {
        const auto payload = Json::parse(e.payload);
        EXPECT_EQ(payload["username"], "awa");
        // The key itself must be missing; a secret blanked to an empty string or null would still
        // fail.
        for (auto key : users::kUserSecretKeys) EXPECT_FALSE(payload.contains(std::string(key))) << key;
    }
    // Looks the account up by id because the list may hold other accounts.
    for (const auto& u : service->getUsers())
        if (u.id == "u1") {
            EXPECT_EQ(u.passwordHash, "$argon2id$v=19$secret");  // the row keeps it
        }
}

TEST_F(AdminCollections, StoringAnAccountAgainKeepsTheWorkingLocationHeldInTheRow) {
    service->addUser(adminAccount("u1", "awa"));
    // The working location is set on the row directly, since the account handed to the service
    // does not carry it. Storing an account must therefore merge into the existing row: building a
    // fresh row from the record would drop "emp-3".
    auto row = *db().collection<UserIsar>().query().where(UserIsar::businessIdEqualTo("u1")).findFirst();
    row.emplacementDeTravailId = "emp-3";
    db().writeTxn([&] { db().collection<UserIsar>().put(row); });

    auto renamed = adminAccount("u1", "awa");
    renamed.lastName = "Sow";
    service->updateUser(renamed);
    const auto rows = db().collection<UserIsar>().query().where(UserIsar::businessIdEqualTo("u1")).findAll();
    ASSERT_EQ(rows.size(), 1u);
    // The store's own row id must survive too, so the update reuses the row rather than replacing
    // it with a new one under the same business id.
    EXPECT_EQ(rows[0].id, row.id);
    EXPECT_EQ(rows[0].lastName, "Sow");
    EXPECT_EQ(rows[0].emplacementDeTravailId, "emp-3");

    {
        // The origin applies for the lifetime of this object, so the braces confine the cloudPull
        // origin to the single write below.
        Service::OriginScope pull(*service, WriteOrigin::cloudPull);
        service->addUser(adminAccount("u1", "awa"));  // a pulled copy replaces the record, not the location
    }
    const auto pulled = db().collection<UserIsar>().query().where(UserIsar::businessIdEqualTo("u1")).findFirst();
    // The pulled record has no last name, and that emptiness overwrites "Sow". This shows the
    // record really was replaced while the location stayed.
    EXPECT_EQ(pulled->lastName, "");
    EXPECT_EQ(pulled->emplacementDeTravailId, "emp-3");
}

// Row and event must stand or fall together: an event left behind by a refused write would
// announce a record that is not stored.
TEST_F(AdminCollections, ARefusedNumberOrUsernameStoresNeitherRowNorEvent) {
    service->addUser(adminAccount("u1", "awa"));
    service->addCompteTresorerie(adminCompteTresorerie("ct1", "CA-001"));
    service->addOperationTresorerie(adminOperation("op1", "OPT-2026-00001", DateTime::local(2026, 3, 1)));
    const auto eventsBefore = events().size();

    EXPECT_THROW(service->addUser(adminAccount("u2", "awa")), store::UniqueViolationError);
    EXPECT_THROW(service->addCompteTresorerie(adminCompteTresorerie("ct2", "CA-001")), store::UniqueViolationError);
    // Updating an id that is not stored acts as an add, so "op2" meets the same uniqueness check
    // as an insert and fails on the number held by "op1".
    EXPECT_THROW(service->updateOperationTresorerie(adminOperation("op2", "OPT-2026-00001", DateTime::local(2026, 3, 2))),
                 store::UniqueViolationError);
    EXPECT_EQ(events().size(), eventsBefore);
    EXPECT_EQ(service->getComptesTresorerie().size(), 1u);
    EXPECT_EQ(service->getOperationsTresorerie().size(), 1u);
    // Asks the store for the id itself instead of counting accounts, which would depend on what
    // else the list holds.
    EXPECT_FALSE(db().collection<UserIsar>().query().where(UserIsar::businessIdEqualTo("u2")).findFirst());

    service->addUser(adminAccount("u3", "Awa"));         // another case is another name
    service->updateUser(adminAccount("u1", "awa"));      // its own name is no clash
    // One insert for "u3" and one update for "u1".
    EXPECT_EQ(events().size(), eventsBefore + 2);
}

// Each service method on a client must make exactly one call to the repo with the right name and
// arguments, and still return the right result.
TEST_F(AdminCollections, ClientMachineForwardsReadsAndWritesAndFiltersTheLists) {
    becomeClient();
    repo.comptes = {adminCompte("c1", "512000"), adminCompte("c2", "411000", false)};
    repo.comptesTresorerie = {adminCompteTresorerie("ct1", "BQ-001", tresorerie::TypeCompte::banque),
                              adminCompteTresorerie("ct2", "CA-001"), adminCompteTresorerie("ct3", "CA-002")};
    // The first operation lies half a second before 2026. It counts for 2025 and sits exactly on
    // the start of the period requested below.
    repo.operationsTresorerie = {
        adminOperation("o1", "OPT-1", DateTime::local(2025, 12, 31, 23, 59, 59, 500), "ct2"),
        adminOperation("o2", "OPT-2", DateTime::local(2026, 1, 1), "ct1"),
        adminOperation("o3", "OPT-3", DateTime::local(2026, 6, 1), "ct2"),
    };
    // The canned answer differs on purpose from what filtering the list above would give: it omits
    // "o1", which lies on the start bound, and puts "o3" before "o2". Getting exactly "o3", "o2"
    // back proves the answer is passed through without local filtering or sorting.
    repo.operationAnswers[kReadOperationsTresorerieParPeriode] =
        Json{{"operations", Json::array({repo.operationsTresorerie[2].toJson(), repo.operationsTresorerie[1].toJson()})}};
    struct Case {
        std::function<void()> call;
        // The name recorded by the repo, which can differ from the method called: lookups by id
        // and counts over treasury records go through the full list, and the period query goes
        // through "runOperation".
        std::string operation;
        // Positional arguments as a JSON array; a call without arguments records an empty array,
        // not null.
        Json arguments;
    };
    // Expectations on the returned value sit inside the lambda, so each row checks both the
    // forwarded call and its result. With the data above, caisse keeps "ct2" and "ct3", and the
    // year 2025 keeps only "o1".
    const std::vector<Case> cases{
        {[&] { service->getUsers(); }, "getUsers", Json::array()},
        {[&] { service->addUser(adminAccount("u1", "awa")); }, "addUser", Json::array({adminAccount("u1", "awa").toJson()})},
        {[&] { service->updateUser(adminAccount("u1", "awa")); }, "updateUser",
         Json::array({adminAccount("u1", "awa").toJson()})},
        {[&] { service->deleteUser("u1"); }, "deleteUser", Json::array({"u1"})},
        {[&] { service->addPermissionGroup(adminGroup("g1")); }, "addPermissionGroup", Json::array({adminGroup("g1").toJson()})},
        {[&] { service->deletePermissionGroup("g1"); }, "deletePermissionGroup", Json::array({"g1"})},
        {[&] { EXPECT_EQ(service->getCompteById("c2")->numero, "411000"); }, "getCompteById", Json::array({"c2"})},
        {[&] { EXPECT_EQ(service->getComptesActifs().size(), 1u); }, "getComptesActifs", Json::array()},
        {[&] { EXPECT_EQ(service->getComptesCount(), 2); }, "getComptes", Json::array()},
        {[&] { service->updateCompte(adminCompte("c1")); }, "updateCompte", Json::array({adminCompte("c1").toJson()})},
        {[&] { service->addJournal(adminJournal("j1")); }, "addJournal", Json::array({adminJournal("j1").toJson()})},
        {[&] { service->addEcriture(adminEcriture("e1")); }, "addEcriture", Json::array({adminEcriture("e1").toJson()})},
        {[&] { service->deleteEcriture("e1"); }, "deleteEcriture", Json::array({"e1"})},
        {[&] { service->addExercice(adminExercice("x1")); }, "addExercice", Json::array({adminExercice("x1").toJson()})},
        {[&] { EXPECT_EQ(service->getCompteTresorerieById("ct3")->numero, "CA-002"); }, "getComptesTresorerie",
         Json::array()},
        {[&] { EXPECT_EQ(adminIdsOf(service->getComptesTresorerieByType(tresorerie::TypeCompte::caisse)),
                         (std::vector<std::string>{"ct2", "ct3"})); },
         "getComptesTresorerie", Json::array()},
        {[&] { EXPECT_EQ(service->countComptesTresorerieByType(tresorerie::TypeCompte::caisse), 2); },
         "getComptesTresorerie", Json::array()},
        {[&] { service->addCompteTresorerie(adminCompteTresorerie("ct9", "CA-009")); }, "addCompteTresorerie",
         Json::array({adminCompteTresorerie("ct9", "CA-009").toJson()})},
        {[&] { service->deleteCompteTresorerie("ct9"); }, "deleteCompteTresorerie", Json::array({"ct9"})},
        {[&] { EXPECT_EQ(service->getOperationTresorerieById("o2")->numero, "OPT-2"); }, "getOperationsTresorerie",
         Json::array()},
        {[&] { EXPECT_EQ(adminIdsOf(service->getOperationsTresorerieByCompte("ct2")),
                         (std::vector<std::string>{"o1", "o3"})); },
         "getOperationsTresorerie", Json::array()},
        // The period is the server's query: only what it answers comes back.
        {[&] { EXPECT_EQ(adminIdsOf(service->getOperationsTresorerieByDateRange(DateTime::local(2025, 12, 31, 23, 59, 59, 500),
                                                                           DateTime::local(2026, 6, 1))),
                         (std::vector<std::string>{"o3", "o2"})); },
         "runOperation",
         Json::array({kReadOperationsTresorerieParPeriode,
                      Json{{"debut", DateTime::local(2025, 12, 31, 23, 59, 59, 500).toUtc().toIso8601String()},
                           {"fin", DateTime::local(2026, 6, 1).toUtc().toIso8601String()}}})},
        {[&] { EXPECT_EQ(service->countOperationsTresorerieByYear(2025), 1); }, "getOperationsTresorerie",
         Json::array()},
        {[&] { service->updateOperationTresorerie(adminOperation("o9", "OPT-9", DateTime::local(2026, 1, 1))); },
         "updateOperationTresorerie",
         Json::array({adminOperation("o9", "OPT-9", DateTime::local(2026, 1, 1)).toJson()})},
        {[&] { EXPECT_EQ(service->nextSequenceCompta("VT_2026"), 1); }, "nextSequence",
         Json::array({"compta", "VT_2026"})},
        {[&] { service->getParametres(); }, "getParametres", Json::array()},
        {[&] { service->saveParametresModules(parametres::ParametresModules{}); }, "saveParametresModules",
         Json::array({parametres::ParametresModules{}.toJson()})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.operation);
        const auto before = repo.calls.size();
        c.call();
        // Exactly one call: none would mean a local answer, two a redundant round trip. The
        // assertion stops the test on a mismatch, so last() below is read only when this case has
        // recorded a call.
        ASSERT_EQ(repo.calls.size(), before + 1);
        EXPECT_EQ(repo.last()->operation, c.operation);
        EXPECT_EQ(repo.last()->arguments, c.arguments);
    }
    // Watching does not take hold on a client; the returned handle must report itself inactive.
    EXPECT_FALSE(service->watchUsers([] {}).active());
    EXPECT_FALSE(service->watchParametres([] {}).active());
}

// Two behaviours are kept apart: writes that cannot be forwarded throw a precise message, while
// most local reads answer as if nothing were stored.
TEST_F(AdminCollections, ClientMachineRefusesWhatOnlyTheServerHoldsAndReadsNothingLocal) {
    becomeClient();
    const std::vector<std::pair<std::string, std::function<void()>>> refused{
        {"addCommentaire", [&] { service->addCommentaire(adminComment("cmt_1", DateTime::local(2026, 1, 1))); }},
        {"deleteCommentaire", [&] { service->deleteCommentaire("cmt_1"); }},
        {"saveModuleLabels", [&] { service->saveModuleLabels({{"crm_clients", {{"title", "Patients"}}}}); }},
        {"clearAllComptes", [&] { service->clearAllComptes(); }},
        {"setSequenceCompta", [&] { service->setSequenceCompta("VT_2026", 4); }},
    };
    for (const auto& [name, call] : refused) {
        SCOPED_TRACE(name);
        // A plain try block instead of EXPECT_THROW, because the message text has to match as well
        // as the type.
        try {
            call();
            ADD_FAILURE() << "accepted on a client machine";
        } catch (const DatabaseStateError& e) {
            EXPECT_STREQ(e.what(), Service::kClientModeUnavailable);
        }
    }
    // Kept out of the table because deleting from the journal is refused with a different message
    // constant.
    try {
        service->deleteAuditLog("a1");
        ADD_FAILURE() << "deleteAuditLog accepted on a client machine";
    } catch (const DatabaseStateError& e) {
        EXPECT_STREQ(e.what(), Service::kClientModeMessage);
    }
    // The refusals happen before anything is forwarded, so the repo has recorded no call at this
    // point.
    EXPECT_TRUE(repo.calls.empty());
    // These three reads give zero or empty results instead of throwing, unlike the journal read
    // below.
    EXPECT_EQ(service->getSequenceCompta("VT_2026"), 0);
    EXPECT_TRUE(service->getCommentaires("cli-1", "client").empty());
    EXPECT_TRUE(service->getModuleLabels().empty());
    // The journal is the server's: without it, a failure, never an empty journal.
    EXPECT_THROW(service->getAuditLogs(100), std::runtime_error);

    // A failed draw has to surface as an exception; falling back to a local counter could hand out
    // a number the server gives to someone else.
    repo.failNextSequence = true;
    EXPECT_THROW(service->nextSequenceCompta("VT_2026"), std::runtime_error);  // never a made-up number
}

TEST_F(AdminCollections, ClientAuditEntryReachesTheServerAndAFailureNeverReachesTheAction) {
    becomeClient();
    const auto entry = adminAuditEntry("a1", DateTime::utc(2026, 3, 1, 10, 0));
    service->addAuditLog(entry);
    // Stops the test here if nothing was recorded, since the next lines dereference the pointer.
    ASSERT_NE(repo.last(), nullptr);
    EXPECT_EQ(repo.last()->operation, "addAuditLog");
    EXPECT_EQ(repo.last()->arguments, Json::array({entry.toJson()}));

    // With the repo set to fail, the entry is lost quietly: a user's action must not fail because
    // its audit trace could not be sent.
    repo.failAuditLog = true;
    EXPECT_NO_THROW(service->addAuditLog(adminAuditEntry("a2", DateTime::utc(2026, 3, 1, 11, 0))));
    EXPECT_EQ(repo.last()->operation, "addAuditLog");
}

TEST_F(AdminCollections, AuditQueryFiltersNewestFirstAndKeepsTheWholeLastDay) {
    // Local midnight opening 10 March. Used as dateFin it must still admit "late" at 23:59:59.500
    // that day and exclude "next" at midnight on the 11th.
    const auto day = DateTime::local(2026, 3, 10);
    service->addAuditLog(adminAuditEntry("early", DateTime::local(2026, 3, 9, 8, 0), "stocks", "Entrée en stock"));
    service->addAuditLog(adminAuditEntry("late", DateTime::local(2026, 3, 10, 23, 59, 59, 500)));
    service->addAuditLog(adminAuditEntry("next", DateTime::local(2026, 3, 11)));
    // The second argument becomes the row's createdAt, separate from the entry's timestamp.
    // Sorting uses the timestamp, so "pulled" ranks by 10 March at noon and not by 2020.
    service->addAuditLog(adminAuditEntry("pulled", DateTime::local(2026, 3, 10, 12, 0)), DateTime::utc(2020, 5, 5));
    // An entry stored with an explicit creation date queues its event like the others.
    EXPECT_EQ(events().size(), 4u);
    EXPECT_EQ(db().collection<AuditLogIsar>().query().where(AuditLogIsar::businessIdEqualTo("pulled")).findFirst()->createdAt.microsecondsSinceEpoch(),
              DateTime::utc(2020, 5, 5).microsecondsSinceEpoch());

    struct Case {
        const char* name;
        std::int64_t limit;
        AuditLogFilters filters;
        std::vector<std::string> expected;
    };
    // The expected lists follow from the four timestamps: next, late, pulled, early. The dateDebut
    // case equals the timestamp of "pulled", so it fails if the lower bound is exclusive. Searches
    // are trimmed and ignore case, accents included, so "  ENTRÉE " finds "Entrée en stock". The
    // limits of 3 and 1 in the blank cases show that the filter was ignored and the cut still
    // applied.
    const std::vector<Case> cases{
        {"all, newest first", 1000, {}, {"next", "late", "pulled", "early"}},
        {"limit", 2, {}, {"next", "late"}},
        {"dateFin keeps its whole day", 1000, {.dateFin = day}, {"late", "pulled", "early"}},
        {"dateDebut included", 1000, {.dateDebut = DateTime::local(2026, 3, 10, 12, 0)}, {"next", "late", "pulled"}},
        {"module", 1000, {.module = "stocks"}, {"early"}},
        {"empty module filters nothing", 3, {.module = ""}, {"next", "late", "pulled"}},
        {"record id", 1000, {.recordId = "v-late"}, {"late"}},
        {"search ignores case", 1000, {.search = "  ENTRÉE "}, {"early"}},
        {"blank search filters nothing", 1, {.search = "   "}, {"next"}},
        {"nothing matches", 1000, {.userId = "someone"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(adminIdsOf(service->getAuditLogs(c.limit, c.filters)), c.expected);
    }
    // Journal entries are really removed, with a delete event, leaving three of the four.
    service->deleteAuditLog("next");
    EXPECT_EQ(events().back().operation, "delete");
    EXPECT_EQ(service->getAuditLogs(1000).size(), 3u);
}

// The journal's search reads the folded texts kept with each row: it must
// find exactly what folding the four fields of every row finds, rows written
// before the kept form existed included.
TEST_F(AdminCollections, AuditSearchFindsWhatSearchingEachFieldFinds) {
    struct Row {
        const char* id;
        const char* module;
        const char* label;
        const char* user;
        const char* record;
    };
    // The rows mix letters whose case folding goes beyond ASCII (É, Ω, ß, Ç) with characters
    // special to SQL patterns (%, _ and backslash), so that folding and escaping are both put to
    // the test.
    const Row rows[] = {
        {"a1", "ventes", "Vente validée", "Awa Ndiaye", "rec-9876"},
        {"a2", "stocks", "ENTRÉE EN STOCK", "Élodie", "REC-98760"},
        {"a3", "achats", "Commande envoyée", "Straße Müller", "bon_50%"},
        {"a4", "tresorerie", "", "Ωmega", "x\\y"},  // empty label: the module's own label is stored
        {"a5", "clients", "Client modifié", "Ça va", "rec-1234"},
        {"old", "personnel", "Employé ÉCOLE", "Zoé", "rec-9876-old"},
    };
    for (int i = 0; i < static_cast<int>(std::size(rows)); ++i) {
        const Row& r = rows[i];
        // Hours run from 8 to 13 in table order, which makes "old" the newest row and fixes the
        // expected order.
        AuditEntry e = adminAuditEntry(r.id, DateTime::local(2026, 3, 1, 8 + i), r.module, r.label);
        e.actionKey = "modifier";
        e.userName = r.user;
        e.recordId = r.record;
        service->addAuditLog(e);
    }
    // A row as an older program wrote it, without the kept form.
    db().withWriteConnection([](SqliteConnection& c) {
        // Goes straight to the table, past the service, because an entry stored normally gets its
        // search text. A NULL there must send the search back to the row's own fields.
        c.execute("UPDATE \"AuditLogIsar\" SET \"searchText\" = NULL WHERE \"businessId\" = 'old'", {});
    });
    // The reference answer: a case-insensitive contains on each of the four fields, joined by "or"
    // and sorted newest first like the service's list.
    const auto fieldByField = [&](const std::string& text) {
        using store::Filter;
        auto q = db().collection<AuditLogIsar>().query().where(
            Filter::contains("actionLabel", text, false) || Filter::contains("userName", text, false) ||
            Filter::contains("recordId", text, false) || Filter::contains("module", text, false));
        std::vector<std::string> ids;
        for (const auto& row : q.sortBy(AuditLogIsar::sortByTimestampDesc()).findAll()) ids.push_back(row.businessId);
        return ids;
    };
    // "%", "_" and the backslash must match only themselves; taken as wildcards, "%" would return
    // every row. "STRASSE" and "straße" probe a folding that changes the length of the text. The
    // \x1f entries join the end of one field to the start of another, which could match if the
    // kept text were searched as one string.
    for (const char* text : {"rec-9876", "REC-9876", "entrée", "ÉCOLE", "école", "élodie", "STRASSE", "straße",
                             "müller", "ωMEGA", "ça", "50%", "_5", "%", "_", "x\\y", "\\", "ventes", "VALIDÉE",
                             "a n", "awa\x1fvente", "ndiaye\x1frec", "é", "zzz"}) {
        SCOPED_TRACE(text);
        // A limit of -1 must not cut the list, or it would fall short of the unlimited reference
        // query.
        EXPECT_EQ(adminIdsOf(service->getAuditLogs(-1, {.search = text})), fieldByField(text));
    }
    // Written out by hand so that the check does not rest on the reference query alone.
    // "REC-98760" matches because the search finds parts of a field, and the hours give old (13),
    // a2 (9), a1 (8).
    EXPECT_EQ(adminIdsOf(service->getAuditLogs(-1, {.search = "rec-9876"})),
              (std::vector<std::string>{"old", "a2", "a1"}))
        << "case ignored, the row without the kept form found by its fields";
    // In "a1" the user ends in "Ndiaye" and the record id starts with "rec", so a match here could
    // only come from running the two fields together.
    EXPECT_TRUE(service->getAuditLogs(-1, {.search = "ndiaye\x1frec"}).empty()) << "never across two fields";
}

TEST_F(AdminCollections, CommentsOfOneTargetAreSoftDeletedOnce) {
    service->addCommentaire(adminComment("cmt_1", DateTime::local(2026, 1, 1)));
    service->addCommentaire(adminComment("cmt_2", DateTime::local(2026, 1, 3)));
    service->addCommentaire(adminComment("cmt_3", DateTime::local(2026, 1, 2), "CLI-1"));  // another target
    // Newest first, and the target id is compared with case: "CLI-1" does not bring in "cmt_3".
    // The target type must match as well, as the next check shows.
    EXPECT_EQ(adminIdsOf(service->getCommentaires("cli-1", "client")), (std::vector<std::string>{"cmt_2", "cmt_1"}));
    EXPECT_TRUE(service->getCommentaires("cli-1", "article").empty());

    const auto before = events().size();
    // Only the first of these three calls changes anything. Repeating a deletion or naming an
    // unknown comment must not queue another event.
    service->deleteCommentaire("cmt_2");
    service->deleteCommentaire("cmt_2");
    service->deleteCommentaire("absent");
    const auto all = events();
    ASSERT_EQ(all.size(), before + 1);
    // A soft deletion travels as an update whose payload has _deleted set, so the receiver gets
    // the marked comment and not a bare removal.
    EXPECT_EQ(all.back().operation, "update");
    EXPECT_EQ(Json::parse(all.back().payload)["_deleted"], true);
    EXPECT_EQ(adminIdsOf(service->getCommentaires("cli-1", "client")), (std::vector<std::string>{"cmt_1"}));
    const auto row = db().collection<CommentaireIsar>().query().where(CommentaireIsar::businessIdEqualTo("cmt_2")).findFirst();
    // The row must still exist although the list hides it; the assertion also protects the
    // dereferences below.
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->deleted.value_or(false));
    EXPECT_TRUE(row->updatedAt.has_value());
}

TEST_F(AdminCollections, AccountingCountersAndTheChart) {
    // A key that was never set reads as 0, so the first number drawn from it is 1.
    EXPECT_EQ(service->getSequenceCompta("VT_2026"), 0);
    service->setSequenceCompta("VT_2026", 5);
    EXPECT_EQ(service->getSequenceCompta("VT_2026"), 5);
    service->setSequenceCompta("VT_2026", 6);
    // Setting the key twice must overwrite its row; two rows for one key would make the current
    // value ambiguous.
    EXPECT_EQ(db().collection<SequenceComptaIsar>().count(), 1);
    // Drawing adds one to the stored 6 and returns the new value, not the old one.
    EXPECT_EQ(service->nextSequenceCompta("VT_2026"), 7);
    EXPECT_TRUE(events().empty());  // counters never leave events

    service->addCompte(adminCompte("c1", "512000"));
    service->addCompte(adminCompte("c2", "411000"));
    service->addCompte(adminCompte("c3", "401000", false));
    // The inactive "c3" is left out, and 411000 comes before 512000 although it was added later.
    EXPECT_EQ(adminIdsOf(service->getComptesActifs()), (std::vector<std::string>{"c2", "c1"}));
    EXPECT_EQ(service->getCompteById("c3")->numero, "401000");
    // A missing account gives an empty result rather than an exception.
    EXPECT_FALSE(service->getCompteById("c9"));
    const auto before = events().size();
    service->clearAllComptes();
    EXPECT_EQ(service->getComptesCount(), 0);
    // Clearing the chart queues nothing, in contrast to deleteCompte, which queues one event per
    // stored account.
    EXPECT_EQ(events().size(), before);
}

// Reading the counter and writing it back must form one indivisible step; otherwise both threads
// could read the same value and return the same number.
TEST_F(AdminCollections, TwoThreadsDrawingOneKeyNeverShareANumber) {
    constexpr int kPerThread = 50;
    // Each thread fills its own vector, and both are read only after the joins, so the test needs
    // no lock of its own.
    std::vector<std::int64_t> a, b;
    std::thread ta([&] {
        for (int i = 0; i < kPerThread; ++i) a.push_back(service->nextSequenceCompta("DEV_2026"));
    });
    std::thread tb([&] {
        for (int i = 0; i < kPerThread; ++i) b.push_back(service->nextSequenceCompta("DEV_2026"));
    });
    ta.join();
    tb.join();
    std::set<std::int64_t> all(a.begin(), a.end());
    all.insert(b.begin(), b.end());
    // The set drops duplicates, so 100 entries mean that all 100 draws differ.
    EXPECT_EQ(all.size(), 2u * kPerThread);
    // The highest number is 100 as well. With 100 distinct draws from a counter starting at 0, no
    // number was skipped either.
    EXPECT_EQ(*all.rbegin(), 2 * kPerThread);
}

TEST_F(AdminCollections, TreasuryYearAndRangeBoundsKeepTheirLastInstant) {
    // Half a second before the new year: an upper bound built as 23:59:59 exactly would lose this
    // operation from 2025.
    service->addOperationTresorerie(adminOperation("o1", "OPT-1", DateTime::local(2025, 12, 31, 23, 59, 59, 500)));
    service->addOperationTresorerie(adminOperation("o2", "OPT-2", DateTime::local(2026, 1, 1)));
    service->addOperationTresorerie(adminOperation("o3", "OPT-3", DateTime::local(2025, 1, 1)));
    service->addOperationTresorerie(adminOperation("o4", "OPT-4", DateTime::local(2025, 6, 1), "ct2"));
    // Counts "o1", "o3" at the very first instant of the year, and "o4", whatever account they
    // belong to.
    EXPECT_EQ(service->countOperationsTresorerieByYear(2025), 3);
    EXPECT_EQ(service->countOperationsTresorerieByYear(2026), 1);
    // Both bounds are included: "o4" lies exactly on the start and "o2" exactly on the end, while
    // "o3" falls before. The list runs newest first.
    EXPECT_EQ(adminIdsOf(service->getOperationsTresorerieByDateRange(DateTime::local(2025, 6, 1),
                                                                DateTime::local(2026, 1, 1))),
              (std::vector<std::string>{"o2", "o1", "o4"}));
    EXPECT_EQ(adminIdsOf(service->getOperationsTresorerieByCompte("ct1")), (std::vector<std::string>{"o2", "o1", "o3"}));
    EXPECT_EQ(service->getOperationTresorerieById("o4")->compteId, "ct2");

    service->addCompteTresorerie(adminCompteTresorerie("ct1", "BQ-001", tresorerie::TypeCompte::banque));
    service->addCompteTresorerie(adminCompteTresorerie("ct2", "CA-001"));
    service->addCompteTresorerie(adminCompteTresorerie("ct3", "CA-002"));
    EXPECT_EQ(service->countComptesTresorerieByType(tresorerie::TypeCompte::caisse), 2);
    EXPECT_EQ(adminIdsOf(service->getComptesTresorerieByType(tresorerie::TypeCompte::caisse)),
              (std::vector<std::string>{"ct2", "ct3"}));
    EXPECT_EQ(service->getCompteTresorerieById("ct1")->numero, "BQ-001");
}

TEST_F(AdminCollections, SettingsDocumentsKeepOneRowAndTellInsertFromUpdate) {
    // Before the first save there is no document at all, and the service says so rather than
    // returning defaults.
    EXPECT_FALSE(service->getParametres());
    EXPECT_FALSE(service->getParametresModules());
    parametres::ParametresGeneraux p;
    service->saveParametres(p);
    // Saving identical content still counts as a write and queues an update, so callers should not
    // expect unchanged settings to be filtered out.
    service->saveParametres(p);
    parametres::ParametresModules m;
    m.hiddenModuleCodes = {"crm_clients"};
    service->saveParametresModules(m);
    EXPECT_EQ(adminEventLines(events()),
              (std::vector<std::string>{"parametres:parametres_generaux:insert", "parametres:parametres_generaux:update",
                                        "parametres:parametres_modules:insert"}));
    const auto payload = Json::parse(events().back().payload);
    // The id must be the first key. Sorted by name, hiddenModuleCodes would precede it, so this
    // also checks that the payload keeps its written order.
    EXPECT_EQ(payload.begin().key(), "id");
    EXPECT_EQ(payload["id"], "parametres_modules");
    EXPECT_EQ(payload["hiddenModuleCodes"], Json::array({"crm_clients"}));
    // The fixed business id identifies the document, so the second save lands on the same row.
    EXPECT_EQ(db().collection<ParametresIsar>().query().where(ParametresIsar::businessIdEqualTo("parametres_generaux")).count(), 1);
    EXPECT_EQ(service->getParametres(), p);
    EXPECT_EQ(service->getParametresModules(), m);
}

TEST_F(AdminCollections, ModuleLabelsRoundTripWithoutEventsAndUnreadableTextGivesNone) {
    const ModuleLabels labels{{"crm_clients", {{"title", "Patients"}, {"singular", "Patient"}}}};
    // Labels live in the settings collection under "rename_modules" but, unlike the other two
    // documents, saving them queues no event.
    service->saveModuleLabels(labels);
    service->saveModuleLabels(labels);
    EXPECT_EQ(service->getModuleLabels(), labels);
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(db().collection<ParametresIsar>().query().where(ParametresIsar::businessIdEqualTo("rename_modules")).count(), 1);

    // Four ways for the stored text to be unusable: an array at the top, a title that is not a
    // string, a module that is not an object, and text that is not JSON.
    for (const char* stored : {"[1, 2]", "{\"crm_clients\": {\"title\": 3}}", "{\"crm_clients\": \"x\"}", "pas du json"}) {
        SCOPED_TRACE(stored);
        auto row = *db().collection<ParametresIsar>().query().where(ParametresIsar::businessIdEqualTo("rename_modules")).findFirst();
        row.parametresJson = stored;
        // Written through the store because the service itself would only save well-formed labels.
        db().writeTxn([&] { db().collection<ParametresIsar>().put(row); });
        // Bad text must read as no labels, without an exception reaching the caller.
        EXPECT_TRUE(service->getModuleLabels().empty());
    }
}

}  // namespace
}  // namespace tavrin
