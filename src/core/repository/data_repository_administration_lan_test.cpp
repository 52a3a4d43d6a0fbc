/*
 * Runs the administration operations against the fixture's server and checks both what they return
 * and which requests leave the client. The audit test follows the waiting list through refusals,
 * recovery and disconnection by reading the PUT bodies. The others cover the settings documents,
 * the adds and reads of accounts and treasury, the writes that must be refused before any request,
 * and the behaviour without a connection.
 */
#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "core/repository/data_repository_administration_lan.h"
#include "lan_operations_fixture.h"
#include "lan_whole_writes_refused.h"

namespace tavrin {
namespace {

using AdministrationLanTest = testing::LanOperationsTest<LanAdministrationOperations>;

// Entries differ only by id, so the ids found in a request body are enough to tell which ones were
// sent.
AuditEntry auditEntry(const std::string& id) {
    return AuditEntry{.id = id, .module = "ventes", .actionKey = "vente_creee", .collection = "ventes",
                      .recordId = "v1", .userId = "u1", .userName = "Awa", .timestamp = DateTime::utc(2025, 2, 1)};
}

TEST_F(AdministrationLanTest, AnAuditEntryIsSentWithThoseNotTakenYetAndNeverRaises) {
    ops.addAuditLog(auditEntry("e1"));
    ops.addAuditLog(auditEntry("e2"));
    const auto puts = server.requests("PUT");
    ASSERT_EQ(puts.size(), 2u);
    // The first send succeeded and emptied the waiting list, so the second body holds e2 alone
    // instead of e1 and e2.
    for (std::size_t i = 0; i < puts.size(); ++i) {
        EXPECT_EQ(puts[i].path, "/tavrin_erp/col:audit_logs.json");
        const Json sent = Json::parse(puts[i].body).at("audit_logs");
        ASSERT_EQ(sent.size(), 1u) << "the server keeps the journal; only the new entry travels";
        EXPECT_EQ(sent[0].at("id"), i == 0 ? "e1" : "e2");
    }
    // The send goes through the core's list code, so this checks that the document was forgotten
    // afterwards.
    EXPECT_FALSE(core.cachedBody("audit_logs.json"));

    // Refused, then not connected: each entry is kept and goes with the
    // next one the server takes, once.
    const auto envoyes = [&] {
        std::vector<std::string> ids;
        // Looks at the last PUT only, and a refused PUT is recorded too, so this shows what was
        // attempted, not what was accepted.
        const Json corps = Json::parse(server.requests("PUT").back().body);
        for (const auto& e : corps.at("audit_logs")) ids.push_back(e.at("id"));
        return ids;
    };
    server.failPuts(500);
    EXPECT_NO_THROW(ops.addAuditLog(auditEntry("e3")));
    // e3 was attempted and refused, so it is still waiting when e4 is added.
    EXPECT_EQ(envoyes(), (std::vector<std::string>{"e3"}));
    server.failPuts(0);
    ops.addAuditLog(auditEntry("e4"));
    // Oldest first: the kept entry comes before the new one.
    EXPECT_EQ(envoyes(), (std::vector<std::string>{"e3", "e4"}));
    ops.addAuditLog(auditEntry("e5"));
    // The previous success cleared e3 and e4, so neither travels again.
    EXPECT_EQ(envoyes(), (std::vector<std::string>{"e5"}));
    // Kept, then sent by itself once the server answers again, and only then.
    server.failPuts(500);
    ops.addAuditLog(auditEntry("e5b"));
    server.failPuts(0);
    // Counted after the refused e5b, so the resend must add exactly one PUT and the second call
    // none.
    const auto envoisAvant = server.requests("PUT").size();
    ops.resendPendingAuditLogs();
    EXPECT_EQ(server.requests("PUT").size(), envoisAvant + 1);
    EXPECT_EQ(envoyes(), (std::vector<std::string>{"e5b"}));
    ops.resendPendingAuditLogs();
    EXPECT_EQ(server.requests("PUT").size(), envoisAvant + 1) << "nothing left to send";
    connection.disconnect();
    // Being disconnected takes the same path as a refusal: the entry is kept and nothing is
    // raised.
    EXPECT_NO_THROW(ops.addAuditLog(auditEntry("e6")));
}

TEST_F(AdministrationLanTest, SettingsTravelUnderParametresAndAreNotCached) {
    // A missing document reads as no settings, not as an error.
    server.failGet("parametres_generaux.json", 404);
    EXPECT_FALSE(ops.getParametres());
    server.failGet("parametres_generaux.json", 0);
    // The document exists but has no "parametres" member, which must also read as no settings.
    server.setDocument("parametres_modules.json", Json{{"autre", 1}});
    EXPECT_FALSE(ops.getParametresModules());

    parametres::ParametresGeneraux p;
    p.identite.raisonSociale = "Boutique Awa";
    ops.saveParametres(p);
    const Json body = Json::parse(server.requests("PUT").back().body);
    EXPECT_TRUE(body.contains("parametres"));
    EXPECT_TRUE(body.contains("_rev"));
    // The size check rules out a third member next to the settings and the revision.
    EXPECT_EQ(body.size(), 2u);
    // The value comes back through the server, since the next line shows that no cached body could
    // have supplied it.
    EXPECT_EQ(ops.getParametres()->identite.raisonSociale, "Boutique Awa");
    EXPECT_FALSE(core.cachedBody("parametres_generaux.json"));
}

TEST_F(AdministrationLanTest, AccountsAndTreasuryReachTheServer) {
    ops.addCompte({.id = "c1", .actif = true});
    // The inactive account sits between two active ones, so the expected list checks the filter
    // and the order together.
    ops.addCompte({.id = "c2", .actif = false});
    ops.addCompte({.id = "c3", .actif = true});
    std::vector<std::string> actifs;
    for (const auto& c : ops.getComptesActifs()) actifs.push_back(c.id);
    EXPECT_EQ(actifs, (std::vector<std::string>{"c1", "c3"}));
    EXPECT_FALSE(ops.getCompteById("c9"));

    ops.addCompteTresorerie({.id = "bq1", .numero = "BQ-001"});
    ops.addOperationTresorerie({.id = "op1"});
    EXPECT_EQ(ops.getComptesTresorerie().at(0).numero, "BQ-001");
    EXPECT_EQ(ops.getOperationsTresorerie().size(), 1u);
}

// A change or deletion of a stored record sent from a client's copy is
// refused before anything travels: the server's operations make them.
TEST_F(AdministrationLanTest, WholeRecordChangesOfTheBooksAndTheTreasuryAreRefused) {
    ops.addCompte({.id = "c1", .actif = true});
    ops.addJournal({.id = "j1", .code = "VT"});
    ops.addEcriture({.id = "e1"});
    ops.addExercice({.id = "x1"});
    ops.addCompteTresorerie({.id = "bq1", .numero = "BQ-001"});
    ops.addOperationTresorerie({.id = "op1"});
    // Counted after the adds, which make requests of their own, so a difference can only come from
    // the refused writes.
    const auto avant = server.requests().size();
    // Each update carries a value different from the stored one where the reads below check it, so
    // a write that slipped through would show.
    const tavrin::testing::LanWholeWrites refusees{
        {"updateCompte", [&] { ops.updateCompte({.id = "c1", .actif = false}); }},
        {"deleteCompte", [&] { ops.deleteCompte("c1"); }},
        {"updateJournal", [&] { ops.updateJournal({.id = "j1", .code = "AC"}); }},
        {"deleteJournal", [&] { ops.deleteJournal("j1"); }},
        {"updateEcriture", [&] { ops.updateEcriture({.id = "e1", .libelle = "copie"}); }},
        {"deleteEcriture", [&] { ops.deleteEcriture("e1"); }},
        {"updateExercice", [&] { ops.updateExercice({.id = "x1", .statut = comptabilite::StatutExercice::cloture}); }},
        {"deleteExercice", [&] { ops.deleteExercice("x1"); }},
        {"updateCompteTresorerie", [&] { ops.updateCompteTresorerie({.id = "bq1", .numero = "BQ-002"}); }},
        {"deleteCompteTresorerie", [&] { ops.deleteCompteTresorerie("bq1"); }},
        {"updateOperationTresorerie", [&] { ops.updateOperationTresorerie({.id = "op1", .montant = 9}); }},
        {"deleteOperationTresorerie", [&] { ops.deleteOperationTresorerie("op1"); }},
    };
    tavrin::testing::expectWholeWritesRefused(refusees);
    // Compared before the reads below, which may send requests themselves.
    EXPECT_EQ(server.requests().size(), avant) << "nothing travelled";
    EXPECT_EQ(ops.getComptesTresorerie().at(0).numero, "BQ-001");
    EXPECT_TRUE(ops.getCompteById("c1")->actif);
    EXPECT_EQ(ops.getJournaux().at(0).code, "VT");
    EXPECT_EQ(ops.getOperationsTresorerie().size(), 1u);
}

// Reads fall back to empty results while writes raise, so a lost write cannot pass for a saved
// one. Only the audit journal departs from this, as the first test shows.
TEST_F(AdministrationLanTest, WithoutAConnectionReadsAreEmptyAndWritesRaise) {
    connection.disconnect();
    EXPECT_TRUE(ops.getUsers().empty());
    EXPECT_FALSE(ops.getParametres());
    EXPECT_THROW(ops.saveParametres({}), LanWriteError);
    EXPECT_THROW(ops.addUser({.id = "u1"}), LanWriteError);
    EXPECT_THROW(ops.addOperationTresorerie({.id = "op1"}), LanWriteError);
    // The writes must fail before anything is sent, so not even an attempt is recorded.
    EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace tavrin
