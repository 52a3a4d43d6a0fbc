/*
 * Checks the invoicing operations of the database service from both sides: on a server machine,
 * where calls change the local store and its change events, and on a client machine, where they
 * reach a recording repository. One table of seven kinds feeds two shared checks, so the common
 * add, update and delete rules are tested without a test per kind. The remaining tests cover what
 * the table leaves out: list order, exact lookups, the grouped removal of due dates and the number
 * counters. A test works on the server side until it calls becomeClient(), after which assertions
 * read the repository's last call.
 */
#include "core/database/isar_database_service_facturation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/facturation/avoir_isar.h"
#include "core/database/isar_models/facturation/condition_paiement_isar.h"
#include "core/database/isar_models/facturation/devis_facturation_isar.h"
#include "core/database/isar_models/facturation/echeance_isar.h"
#include "core/database/isar_models/facturation/facture_isar.h"
#include "core/database/isar_models/facturation/reglement_isar.h"
#include "core/database/isar_models/facturation/sequence_facturation_isar.h"
#include "core/database/isar_models/facturation/taxe_isar.h"
#include "database_service_fixture.h"
#include "typed_family_cases.h"

namespace tavrin {
namespace {

using testing::DatabaseServiceTest;
using testing::FamilyCase;
using testing::familyCase;
namespace f = facturation;

// The invoice identifier is what the grouped delete matches on; the number is only derived from
// it, so "F1" gives "FAC-F1".
f::Echeance echeanceSample(const std::string& id, const std::string& factureId) {
    f::Echeance e;
    e.id = id;
    e.factureId = factureId;
    e.factureNumero = "FAC-" + factureId;
    return e;
}

// Every invoicing kind follows one row of the family table: an update of a
// missing identifier stores it and says "update"; no deletion log.
template <class Row, class Record, class CA, class CU, class CD>
FamilyCase facturationCase(std::string kind, std::string collection, std::string name,
                           std::function<Record(const std::string&, int)> make, void (CA::*add)(const Record&),
                           void (CU::*update)(const Record&), void (CD::*remove)(const std::string&)) {
    // Row and Record are named by the caller, while CA, CU and CD are deduced: a pointer written
    // &S::addFacture has the type of the base class that declares the method, not of S. The
    // operation names come from one suffix, so "Taxe" gives addTaxe, updateTaxe and deleteTaxe.
    return familyCase<Row, Record>({.kind = kind, .collection = collection, .updateOfMissingOperation = "update",
                                    .addName = "add" + name, .updateName = "update" + name,
                                    .deleteName = "delete" + name},
                                   std::move(make), add, update, remove);
}

// Makes a record builder that fills the identifier and one text field, chosen by member pointer,
// so kinds with different fields share it. The version ends up in the text: ("t1", 1) gives
// "N-t1-1" and ("t1", 2) gives "N-t1-2", which tells an updated record from the one first added.
template <class Record>
std::function<Record(const std::string&, int)> numbered(std::string Record::*field) {
    // The member pointer is captured by value because the builder outlives this call.
    return [field](const std::string& id, int v) {
        Record r;
        r.id = id;
        r.*field = "N-" + id + "-" + std::to_string(v);
        return r;
    };
}

// A kind missing from this table gets neither the server check nor the client check, so a new
// invoicing kind needs its row here.
std::vector<FamilyCase> facturationFamilyCases() {
    using S = IsarDatabaseService;
    return {
        facturationCase<FactureIsar, f::Facture>("facture", "factures", "Facture", numbered(&f::Facture::numero),
                                                 &S::addFacture, &S::updateFacture, &S::deleteFacture),
        facturationCase<DevisFacturationIsar, f::Devis>("devis_facturation", "devis_facturation", "DevisFacturation",
                                                        numbered(&f::Devis::numero), &S::addDevisFacturation,
                                                        &S::updateDevisFacturation, &S::deleteDevisFacturation),
        facturationCase<TaxeIsar, f::Taxe>("taxe", "taxes", "Taxe", numbered(&f::Taxe::nom), &S::addTaxe,
                                           &S::updateTaxe, &S::deleteTaxe),
        facturationCase<ConditionPaiementIsar, f::ConditionPaiement>(
            "condition", "conditions_paiement", "ConditionPaiement", numbered(&f::ConditionPaiement::nom),
            &S::addConditionPaiement, &S::updateConditionPaiement, &S::deleteConditionPaiement),
        facturationCase<EcheanceIsar, f::Echeance>("echeance", "echeances", "Echeance",
                                                   numbered(&f::Echeance::factureNumero), &S::addEcheance,
                                                   &S::updateEcheance, &S::deleteEcheance),
        facturationCase<ReglementIsar, f::Reglement>("reglement", "reglements", "Reglement",
                                                     numbered(&f::Reglement::numero), &S::addReglement,
                                                     &S::updateReglement, &S::deleteReglement),
        facturationCase<AvoirIsar, f::Avoir>("avoir", "avoirs", "Avoir", numbered(&f::Avoir::numero), &S::addAvoir,
                                             &S::updateAvoir, &S::deleteAvoir),
    };
}

using FacturationFamily = DatabaseServiceTest;

TEST_F(FacturationFamily, EachKindStoresRecordsAndDeletesAsItsRowSays) {
    for (const auto& c : facturationFamilyCases()) testing::expectServerFamilyBehaviour(c, *service);
}

TEST_F(FacturationFamily, EachKindForwardsOnAClientMachine) {
    becomeClient();
    for (const auto& c : facturationFamilyCases()) testing::expectClientForwarding(c, *service, repo);

    // The list is seeded in the repository alone, so the one record returned can only have come
    // from there.
    repo.taxes = {numbered(&f::Taxe::nom)("t1", 1)};
    ASSERT_EQ(service->getAllTaxes().size(), 1u);
    EXPECT_EQ(repo.last()->operation, "getAllTaxes");
    // The grouped delete travels as one call carrying the invoice identifier, not as one delete
    // per due date.
    service->deleteEcheancesByFactureId("F1");
    EXPECT_EQ(repo.last()->operation, "deleteEcheancesByFactureId");
    EXPECT_EQ(repo.last()->arguments, Json::array({"F1"}));
    EXPECT_FALSE(service->getFactureById("none").has_value());
    EXPECT_EQ(repo.last()->operation, "getFactureById");
    // The local store is not what a client machine watches, so the subscription comes back
    // inactive.
    EXPECT_FALSE(service->watchFactures([] {}).active());
}

TEST_F(FacturationFamily, ListsKeepStorageOrderAndLookupsFindByIdentifier) {
    // The identifiers go in unsorted, so a list sorted by identifier would fail the comparison
    // below.
    for (const char* id : {"f2", "f1", "f3"}) service->addFacture(numbered(&f::Facture::numero)(id, 1));
    std::vector<std::string> ids;
    for (const auto& x : service->getAllFactures()) ids.push_back(x.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"f2", "f1", "f3"}));
    EXPECT_EQ(service->getFactureById("f1")->numero, "N-f1-1");
    // Identifiers match by exact case: "f1" is stored, "F1" is not found.
    EXPECT_FALSE(service->getFactureById("F1").has_value());

    service->addConditionPaiement(numbered(&f::ConditionPaiement::nom)("cp", 1));
    EXPECT_EQ(service->getConditionPaiementById("cp")->nom, "N-cp-1");
    EXPECT_FALSE(service->getConditionPaiementById("absent").has_value());
}

TEST_F(FacturationFamily, DueDatesOfAnInvoiceGoTogetherWithOneEventEach) {
    // "other" sits among the F1 rows and "case" belongs to "f1", so a delete that ignored case or
    // removed a run of neighbouring rows would show.
    for (const auto& [id, facture] : std::vector<std::pair<std::string, std::string>>{
             {"e1", "F1"}, {"e2", "F1"}, {"other", "F2"}, {"e3", "F1"}, {"case", "f1"}})
        service->addEcheance(echeanceSample(id, facture));
    // The adds above have already recorded events, so later counts are taken from this point.
    const auto eventsBefore = events().size();

    int notified = 0;
    // The immediate dispatcher runs the callback without queueing it, so the counter can be read
    // right after the delete.
    auto sub = service->watchEcheances([&] { ++notified; }, Dispatcher::immediate());
    service->deleteEcheancesByFactureId("F1");

    std::vector<std::string> left, deleted;
    for (const auto& e : service->getAllEcheances()) left.push_back(e.id);
    EXPECT_EQ(left, (std::vector<std::string>{"other", "case"}));
    for (const auto& e : events())
        if (e.operation == "delete") deleted.push_back(e.collection + ":" + e.documentId + ":" + e.payload);
    EXPECT_EQ(deleted, (std::vector<std::string>{"echeances:e1:{}", "echeances:e2:{}", "echeances:e3:{}"}));
    EXPECT_EQ(notified, 1);  // one transaction

    // An invoice without due dates leaves both totals as they were: still three events past the
    // baseline and one notification.
    service->deleteEcheancesByFactureId("F9");
    EXPECT_EQ(events().size(), eventsBefore + 3);
    EXPECT_EQ(notified, 1);
}

// --- number counters --------------------------------------------------------------------

TEST_F(FacturationFamily, CountersReadSetAndDrawOnTheServer) {
    EXPECT_EQ(service->getSequenceFacturation("FAC_2026"), 0);
    service->setSequenceFacturation("FAC_2026", 5);
    EXPECT_EQ(service->getSequenceFacturation("FAC_2026"), 5);
    service->setSequenceFacturation("FAC_2026", 6);
    // Two sets of one key leave one row, and reading the key before it existed stored none.
    EXPECT_EQ(db().collection<SequenceFacturationIsar>().count(), 1u);

    EXPECT_EQ(service->nextSequenceFacturation("FAC_2026"), 7);
    EXPECT_EQ(service->nextSequenceFacturation("REG_2026"), 1);  // a new key starts at 1
    EXPECT_EQ(service->nextSequenceFacturation("REG_2026"), 2);
    // The two draws on the other key left this counter at 7.
    EXPECT_EQ(service->getSequenceFacturation("FAC_2026"), 7);
    EXPECT_TRUE(events().empty());  // counters never travel
}

// Eighty draws on a new key must give exactly 1 to 80: a read followed by a separate write could
// hand both threads the same number, which would show as a duplicate here.
TEST_F(FacturationFamily, TwoThreadsDrawingOneKeyGetDistinctConsecutiveNumbers) {
    constexpr int kPerThread = 40;
    // Each thread fills its own vector, so the service is the only thing they share.
    std::vector<std::int64_t> a, b;
    std::thread first([&] {
        for (int i = 0; i < kPerThread; ++i) a.push_back(service->nextSequenceFacturation("TKT_26"));
    });
    std::thread second([&] {
        for (int i = 0; i < kPerThread; ++i) b.push_back(service->nextSequenceFacturation("TKT_26"));
    });
    // Both joins must come before the vectors are read.
    first.join();
    second.join();
    std::vector<std::int64_t> all = a;
    all.insert(all.end(), b.begin(), b.end());
    std::sort(all.begin(), all.end());
    std::vector<std::int64_t> expected(2 * kPerThread);
    for (int i = 0; i < 2 * kPerThread; ++i) expected[i] = i + 1;
    EXPECT_EQ(all, expected);
}

TEST_F(FacturationFamily, ClientMachineDrawsFromTheServerAndNeverSetsOrMakesUpANumber) {
    becomeClient();
    EXPECT_EQ(service->nextSequenceFacturation("FAC_2026"), 1);
    EXPECT_EQ(repo.last()->operation, "nextSequence");
    EXPECT_EQ(repo.last()->arguments, Json::array({"facturation", "FAC_2026"}));
    EXPECT_EQ(service->nextSequenceFacturation("FAC_2026"), 2);
    // Two numbers were drawn through the server, yet the local read stays at 0, so it cannot serve
    // to work out the next number.
    EXPECT_EQ(service->getSequenceFacturation("FAC_2026"), 0);  // no counters here

    repo.failNextSequence = true;
    EXPECT_THROW(service->nextSequenceFacturation("FAC_2026"), std::runtime_error);
    // The repository adds one before answering, so a seed of -1 yields 0.
    repo.sequences["facturation|ZERO"] = -1;  // a server answering 0 is no number
    EXPECT_THROW(service->nextSequenceFacturation("ZERO"), std::runtime_error);

    // The count is taken before the refused set to show that nothing is forwarded either.
    const auto calls = repo.calls.size();
    // A try block is used instead of EXPECT_THROW because the message is checked as well as the
    // type.
    try {
        service->setSequenceFacturation("FAC_2026", 9);
        ADD_FAILURE() << "a counter was set on a client machine";
    } catch (const DatabaseStateError& e) {
        EXPECT_STREQ(e.what(), IsarDatabaseService::kClientModeUnavailable);
    }
    EXPECT_EQ(repo.calls.size(), calls);
}

}  // namespace
}  // namespace tavrin
