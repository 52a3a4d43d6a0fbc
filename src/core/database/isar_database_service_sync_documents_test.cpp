/*
 * Runs the document operations of the cloud sync against a real service and store, one behaviour
 * per test. Rows get in by two routes: through the service or the family functions, which stamp
 * and flag them as live writes, or through a direct put that leaves them bare. The tests then read
 * the rows back as JSON, as pending documents or from the store itself. Several count change
 * events before and after, because sync bookkeeping must record none. Expectations that index into
 * a list rely on storage order, so the order of the writes matters.
 */
#include "core/database/isar_models/sync/sync_change_log_isar.h"
#include "core/database/isar_database_service_sync_documents.h"

#include <gtest/gtest.h>

#include "core/database/isar_database_service_family.h"
#include "core/database/isar_models/audit/audit_log_isar.h"
#include "core/database/isar_models/catalogue/categorie_isar.h"
#include "core/database/isar_models/commentaires/commentaire_isar.h"
#include "core/database/isar_models/crm/lead_isar.h"
#include "core/database/isar_models/facturation/echeance_isar.h"
#include "core/database/isar_models/parametres/parametres_isar.h"
#include "core/database/isar_models/personnel/personnel_competence_isar.h"
#include "core/database/isar_models/personnel/poste_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "database_service_fixture.h"

namespace tavrin {
namespace {

// A flagged kind written through the same vocabulary as the service's own
// catalogue operations.
struct SyncTestCategorieKind {
    using Record = catalogue::Categorie;
    using Row = CategorieIsar;
    static constexpr std::string_view collection = "categories";
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    // Soft removal keeps the row stored, which is what lets a deleted category still be exported
    // and listed as pending.
    static constexpr family::Removal removal = family::Removal::soft;
    // Makes add, update and remove raise syncPending on the row, the flag that the pending list
    // and clearSyncFlags work on.
    static constexpr bool flagged = true;
    static std::vector<store::Sort> order() { return {}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

using SyncDocuments = testing::DatabaseServiceTest;

// The id doubles as the code, and only the name varies, so a second call with another name serves
// as an edit of the same category.
catalogue::Categorie syncCategorie(const std::string& id, const std::string& nom = "Boissons") {
    return catalogue::Categorie{.id = id, .familleId = "f1", .code = id, .nom = nom};
}

// Stores a row as it stands, in its own write transaction but past the service: it gets no
// modification stamp and leaves no change event. Use it for rows that must look as if they predate
// stamps.
template <class Row>
std::int64_t putPlain(store::Store& db, Row row) {
    return db.writeTxn([&] { return db.collection<Row>().put(row); });
}

// Ids are compared as JSON text, so a string id keeps its quotes (v1 gives "v1" with them) while a
// numeric one would have none. A document without an id shows as a dash.
std::vector<std::string> idsOf(const std::vector<Json>& docs) {
    std::vector<std::string> out;
    for (const auto& d : docs) out.push_back(d.contains("id") ? d["id"].dump() : "-");
    return out;
}

TEST_F(SyncDocuments, NamesOutsideTheRegistryAndClientMachinesGiveNothing) {
    EXPECT_EQ(IsarSyncDocumentsOperations::mirroredCollectionNames().size(), 66u);
    // With a sale stored, the empty answer for "Ventes" below proves that case counts, not that
    // the collection is empty.
    service->addVente(ventes::Vente{.id = "v1", .reference = "R1"});
    for (const char* name : {"nope", "Ventes", "sessions_caisse", "utilisateurs", "formule_familles"})
        EXPECT_TRUE(service->getAllDocumentsAsJsonList(name).empty()) << name;
    EXPECT_EQ(service->getAllDocumentsAsJsonList("ventes").size(), 1u);

    // The sale is already stored when the role changes, so the empty answers come from the role
    // and not from a lack of data.
    becomeClient();
    for (const char* name : {"ventes", "parametres", "tables_salle", "articles"}) {
        EXPECT_TRUE(service->getAllDocumentsAsJsonList(name).empty());
        EXPECT_FALSE(service->getDocumentAsMap(name, "v1"));
        EXPECT_FALSE(service->getLocalUpdatedAt(name, "v1"));
        EXPECT_TRUE(service->getPendingDocuments(name).empty());
        EXPECT_FALSE(service->hasPendingChanges(name, "v1"));
    }
    // A client must not fall back on the data repository for any of these calls.
    EXPECT_TRUE(repo.calls.empty());
}

TEST_F(SyncDocuments, ExportShapesOfTheSettingsTablesAuditCommentsAndSkillLinks) {
    // Settings never saved yield no document at all, rather than one filled with defaults.
    EXPECT_TRUE(service->getAllDocumentsAsJsonList("parametres").empty());
    EXPECT_TRUE(service->getAllDocumentsAsJsonList("tables_salle").empty());

    putPlain(db(), ParametresIsar::fromParametresModules(parametres::ParametresModules::defaut()));
    auto one = service->getAllDocumentsAsJsonList("parametres");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].begin().key(), "id");
    EXPECT_EQ(one[0]["id"], "parametres_modules");
    putPlain(db(), ParametresIsar::fromDomain(parametres::ParametresGeneraux::defaut()));
    // The modules row was stored first, yet the general settings come out first: this collection
    // does not follow the order of the writes.
    EXPECT_EQ(idsOf(service->getAllDocumentsAsJsonList("parametres")),
              (std::vector<std::string>{"\"parametres_generaux\"", "\"parametres_modules\""}));

    // Only timestamp is set, so the createdAt and updatedAt expected below have to be supplied by
    // the export.
    AuditEntry entry{.id = "a1", .module = "ventes", .actionKey = "create", .timestamp = DateTime::now()};
    putPlain(db(), AuditLogIsar::fromAudit(entry));
    auto audit = service->getAllDocumentsAsJsonList("audit_logs").at(0);
    EXPECT_TRUE(audit.contains("createdAt") && audit["createdAt"].is_string());
    EXPECT_TRUE(audit.contains("updatedAt") && audit["updatedAt"].is_string());
    EXPECT_FALSE(service->getDocumentAsMap("audit_logs", "a1"));  // no single read
    // The update time is still found for a kind that refuses a single read, so the two lookups
    // must not be assumed to cover the same collections.
    EXPECT_TRUE(service->getLocalUpdatedAt("audit_logs", "a1"));

    putPlain(db(), CommentaireIsar::fromDomain(Commentaire{.id = "c1", .content = "x",
                                                            .createdAt = DateTime::local(2026, 1, 2),
                                                            .deleted = true}));
    // Comments are the exception to exports without a mark: a deleted one says so even in the full
    // list.
    EXPECT_EQ(service->getAllDocumentsAsJsonList("commentaires").at(0)["_deleted"], true);

    // The link has no id of its own; the export joins both keys, 12 and 3, into "12_3", while
    // personnelId stays a number.
    putPlain(db(), PersonnelCompetenceIsar::fromDomain(personnel::PersonnelCompetence{.personnelId = 12, .competenceId = 3}));
    auto link = service->getAllDocumentsAsJsonList("personnel_competences").at(0);
    EXPECT_EQ(link.begin().key(), "id");
    EXPECT_EQ(link["id"], "12_3");
    EXPECT_EQ(link["personnelId"], 12);
}

TEST_F(SyncDocuments, SoftDeletedRowsAreExportedWithoutAMarkAndPendingWithOne) {
    family::add<SyncTestCategorieKind>(*service, syncCategorie("cat1"));
    family::add<SyncTestCategorieKind>(*service, syncCategorie("cat2"));
    family::remove<SyncTestCategorieKind>(*service, "cat2");

    auto all = service->getAllDocumentsAsJsonList("categories");
    ASSERT_EQ(all.size(), 2u);
    // Index 1 is cat2, the removed one. The full export gives no hint of the deletion; only the
    // pending list below carries it.
    EXPECT_FALSE(all[1].contains("_deleted"));
    EXPECT_TRUE(all[1].contains("_modifiedAt"));

    auto pending = service->getPendingDocuments("categories");
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_FALSE(pending[0].document.contains("_deleted"));
    EXPECT_EQ(pending[1].document["_deleted"], true);
    EXPECT_TRUE(service->hasPendingChanges("categories", "cat1"));
    EXPECT_TRUE(service->getPendingDocuments("variantes").empty());
    EXPECT_TRUE(service->getPendingDocuments("ventes").empty());
}

TEST_F(SyncDocuments, ClearingFlagsOnlyTouchesRowsStillAtThePushedVersion) {
    for (const char* id : {"same", "edited", "deleted", "deletedThenEdited", "unacknowledged"})
        family::add<SyncTestCategorieKind>(*service, syncCategorie(id));
    family::remove<SyncTestCategorieKind>(*service, "deleted");
    family::remove<SyncTestCategorieKind>(*service, "deletedThenEdited");
    // Taken after the adds and removals, so that only the two later edits and the clearing can
    // change the count.
    const auto eventsBefore = events().size();

    std::vector<IsarSyncDocumentsOperations::PushedDocument> accepted;
    // Versions are captured here, before the edits below. That gap is what the test is about:
    // "edited" is accepted at a version its row has already left.
    for (const auto& p : service->getPendingDocuments("categories")) {
        const auto id = p.document["id"].get<std::string>();
        if (id != "unacknowledged") accepted.push_back({id, p.version});
    }
    // Edits made while the push was on its way.
    family::update<SyncTestCategorieKind>(*service, syncCategorie("edited", "Vins"));
    // Updating a soft-deleted row moves its version on, so the accepted deletion no longer matches
    // and the row must survive, still pending.
    family::update<SyncTestCategorieKind>(*service, syncCategorie("deletedThenEdited", "Revenu"));

    service->clearSyncFlags("categories", accepted);
    // Queries the store on each call, so every check sees the row as the clearing left it.
    auto row = [&](const std::string& id) {
        return db().collection<CategorieIsar>().query().where(CategorieIsar::businessIdEqualTo(id)).findFirst();
    };
    ASSERT_TRUE(row("same"));
    EXPECT_FALSE(row("same")->syncPending);
    EXPECT_TRUE(row("edited")->syncPending);
    // Still at the pushed version and deleted here: once the cloud has the deletion, the row
    // itself goes instead of just losing its flag.
    EXPECT_FALSE(row("deleted"));
    ASSERT_TRUE(row("deletedThenEdited"));
    EXPECT_TRUE(row("deletedThenEdited")->syncPending);
    EXPECT_TRUE(row("unacknowledged")->syncPending);
    EXPECT_EQ(events().size(), eventsBefore + 2);  // the two edits; clearing records nothing

    // The cleared row kept its stamps: a later full export still carries them.
    EXPECT_TRUE(service->getDocumentAsMap("categories", "same")->contains("_modifiedAt"));
}

TEST_F(SyncDocuments, ChangeStampsSelectWhatThisServerStoredNotRecordDates) {
    const auto dayOld = DateTime::now() - std::chrono::hours(24);
    // One second of margin keeps the write that follows on the later side of the limit.
    const auto before = DateTime::now() - std::chrono::seconds(1);
    service->addVente(ventes::Vente{.id = "local", .date = dayOld, .createdAt = dayOld, .updatedAt = dayOld});
    {
        // Writes inside this scope count as a cloud pull and take 42 as their modification stamp.
        // The block ends the scope before anything else is written.
        IsarDatabaseService::OriginScope pull(*service, WriteOrigin::cloudPull, 42);
        service->addVente(ventes::Vente{.id = "pulled", .date = DateTime::now(), .createdAt = DateTime::now()});
    }
    putPlain(db(), VenteIsar::fromDomain(ventes::Vente{.id = "older"}));  // written before stamps existed

    // "local" is dated a day back but was stored just now, so it is selected; "pulled" is dated
    // now but came from the cloud, so sending it back would be pointless.
    EXPECT_EQ(idsOf(service->getDocumentsChangedSince("ventes", before)), (std::vector<std::string>{"\"local\""}));
    // The epoch asks for a full push, which also takes in the two rows without a change stamp.
    EXPECT_EQ(service->getDocumentsChangedSince("ventes", DateTime::fromMicrosecondsSinceEpoch(0, true)).size(), 3u);

    auto exported = service->getAllDocumentsAsJsonList("ventes");
    EXPECT_TRUE(exported[0].contains("_modifiedAt"));
    EXPECT_EQ(exported[1]["_modifiedAt"], 42);
    EXPECT_FALSE(exported[2].contains("_modifiedAt"));
    EXPECT_FALSE(service->getAllDocumentsAsJsonList("ventes")[0].is_null());
}

TEST_F(SyncDocuments, SingleReadsAndUpdateTimes) {
    const auto created = DateTime::local(2026, 2, 1, 9, 0);
    const auto updated = DateTime::local(2026, 2, 3, 9, 0);
    putPlain(db(), VenteIsar::fromDomain(ventes::Vente{.id = "v1", .createdAt = created, .updatedAt = updated}));
    putPlain(db(), CommentaireIsar::fromDomain(Commentaire{.id = "c1", .createdAt = created}));
    putPlain(db(), PosteIsar::fromDomain(personnel::Poste{.id = 7, .titre = "Chef"}));

    EXPECT_EQ(service->getLocalUpdatedAt("ventes", "v1"), updated);  // no stamp: the record's date
    // With neither a stamp nor an update date, the creation date is the answer.
    EXPECT_EQ(service->getLocalUpdatedAt("commentaires", "c1"), created);
    // Ids arrive as text even for kinds keyed by number: "7" is parsed to find the row, and the
    // document gives back the number 7.
    EXPECT_EQ((*service->getDocumentAsMap("postes", "7"))["id"], 7);
    EXPECT_FALSE(service->getDocumentAsMap("postes", "abc"));
    EXPECT_FALSE(service->getLocalUpdatedAt("postes", "abc"));  // never staff member 0
    EXPECT_FALSE(service->getDocumentAsMap("ventes", "V1"));

    // The dates are the same as before, so a later update time can only come from the stamp this
    // write sets.
    service->updateVente(ventes::Vente{.id = "v1", .createdAt = created, .updatedAt = updated});
    auto stamped = service->getLocalUpdatedAt("ventes", "v1");
    ASSERT_TRUE(stamped);
    EXPECT_GT(*stamped, updated);  // the modification stamp wins over the record's date
    EXPECT_EQ((*service->getDocumentAsMap("ventes", "v1"))["_modifiedAt"],
              stamped->microsecondsSinceEpoch());
}

TEST_F(SyncDocuments, RemoteDeletionsRemoveTheRowAsAPull) {
    putPlain(db(), EcheanceIsar::fromDomain(facturation::Echeance{.id = "e1", .factureId = "f1"}));
    putPlain(db(), PosteIsar::fromDomain(personnel::Poste{.id = 7, .titre = "Chef"}));
    putPlain(db(), ParametresIsar::fromDomain(parametres::ParametresGeneraux::defaut()));

    service->deleteDocumentFromSync("echeances", "e1");
    EXPECT_EQ(db().collection<EcheanceIsar>().count(), 0);
    // An id that is not a number matches no row, so the post with id 7 must remain.
    service->deleteDocumentFromSync("postes", "x");
    EXPECT_EQ(db().collection<PosteIsar>().count(), 1);
    service->deleteDocumentFromSync("postes", "7");
    EXPECT_EQ(db().collection<PosteIsar>().count(), 0);
    service->saveTablesSalle({clients::TableSalle{.id = "t1", .nom = "T1"}, clients::TableSalle{.id = "t2", .nom = "T2"}});
    // Tables are held together in one settings row, so removing t1 rewrites that list and keeps
    // t2.
    service->deleteDocumentFromSync("tables_salle", "t1");
    ASSERT_EQ(service->getTablesSalle().size(), 1u);
    EXPECT_EQ(service->getTablesSalle()[0].id, "t2");
    EXPECT_TRUE(events().empty());
    service->addCommentaire(Commentaire{.id = "c1", .content = "x", .createdAt = DateTime::now()});
    // Counted after the add, so the comparison below covers the deletion alone.
    const auto eventsBeforeComment = events().size();
    service->deleteDocumentFromSync("commentaires", "c1");
    // A comment deleted elsewhere stays stored and marked, unlike the other kinds here, whose rows
    // disappear.
    EXPECT_EQ(service->getAllDocumentsAsJsonList("commentaires").at(0)["_deleted"], true);
    EXPECT_EQ(events().size(), eventsBeforeComment);
    service->deleteDocumentFromSync("parametres", "parametres_generaux");
    EXPECT_EQ(db().collection<ParametresIsar>().count(), 2);  // the general settings and the tables
    // Checked last, so it covers every deletion above: none may be logged as a deletion of this
    // machine's.
    EXPECT_TRUE(db().collection<SyncChangeLogIsar>().findAll().empty());
}

TEST_F(SyncDocuments, AnUndecodableRowIsSkippedByListsAndFailsItsSingleRead) {
    crm::Lead good{.id = "good"};
    crm::Lead bad{.id = "bad"};
    putPlain(db(), LeadIsar::fromDomain(good));
    auto badRow = LeadIsar::fromDomain(bad);
    // Broken after the conversion, on the row itself, since the text has to fail when read back
    // and not when written.
    badRow.tagsJson = "{pas du json";
    putPlain(db(), badRow);

    // One unreadable row must not hold back the rest of the collection, whereas the single read
    // below has nothing else to return and throws.
    EXPECT_EQ(idsOf(service->getAllDocumentsAsJsonList("leads")), (std::vector<std::string>{"\"good\""}));
    EXPECT_THROW(service->getDocumentAsMap("leads", "bad"), JsonReadError);
    EXPECT_EQ(db().collection<LeadIsar>().count(), 2);  // nothing rewritten
}

}  // namespace
}  // namespace tavrin
