/*
 * Exercises LeadService on a database of the same machine, then from a client machine whose writes
 * land on a server over the LAN. The local cases share one fixture whose user is read through a
 * lambda, so a test can change the rights of a service already built. The client cases set the
 * server's stored leads against the service's list, after another machine's edit or after answers
 * lost in a proxy. The retry cases rest on their order: lose the answers, press, let answers
 * through, press again, then count what is stored. Two of them go through LeadPipeline instead of
 * calling the service.
 */
#include "features/crm/leads/services/lead_service.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <set>

#include "core/audit/audit_service.h"
#include "core/database/isar_models/crm/lead_isar.h"
#include "core/database/record_patch.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/journal_operation_service.h"
#include "platform/sqlite.h"
#include "database_service_fixture.h"
#include "features/crm/services/crm_lan_test_fixture.h"
#include "features/notifications/services/notification_service.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "features/crm/leads/services/lead_pipeline.h"
#include "features/devis/services/devis_service.h"
#include "lan_lossy_proxy.h"
#include "server_journal_since.h"

namespace tavrin::crm::lead_service_testing {
namespace {

// jour is the day of January 2026, used for both dates at 9:00, so a higher jour sorts as a newer
// lead. The stage starts at nouveau, which the stage moves below pass as the stage the user saw.
Lead leadSvcSample(const std::string& id, const std::string& titre, int jour) {
    return Lead{.id = id,
                .titre = titre,
                .montantEstime = 1500,
                .status = LeadStatus::nouveau,
                .priorite = LeadPriority::haute,
                .dateCreation = DateTime::local(2026, 1, jour, 9, 0),
                .updatedAt = DateTime::local(2026, 1, jour, 9, 0)};
}

// The service that make() returns keeps pointers to the fixture's members and a lambda over this,
// so it must not outlive the test body.
class LeadServices : public tavrin::testing::DatabaseServiceTest {
protected:
    // The clock is fixed at 1780000000000 ms so that a stamped date can be compared exactly. The
    // user lambda copies the member at each call, so assigning user afterwards changes the rights
    // of services already made.
    LeadService make() {
        return LeadService({.database = service.get(),
                            .notifications = &notices,
                            .journal = &journal,
                            .currentUser = [this] { return user; },
                            .appClock = [] { return DateTime::fromMillisecondsSinceEpoch(1780000000000, true); }});
    }
    // An administrator by default, so that only the rights test has to deal with permissions;
    // nullopt stands for nobody logged in.
    std::optional<users::User> user = users::User{.id = "u1", .isAdmin = true};
    notifications::NotificationService notices{{.database = service.get()}};
    // Kept in the fixture's own directory, where a test can parse the file back and count its
    // entries.
    JournalOperationService journal{dir.file("journal_operations.json")};
};

TEST_F(LeadServices, ListsWritesAndTheirFailures) {
    LeadService s = make();
    // Written straight to the database, past the LeadService, so the two leads reach its list only
    // through loadLeads.
    service->addLead(leadSvcSample("l1", "Ancien", 1));
    service->addLead(leadSvcSample("l2", "Récent", 5));
    s.loadLeads();
    ASSERT_EQ(s.leads().size(), 2u);
    EXPECT_EQ(s.leads()[0].id, "l2") << "newest creation first";
    // The second l1 has another title and a later day, so an overwrite would show in the title and
    // an addition in the counts.
    s.addLead(leadSvcSample("l1", "Doublon", 9));
    EXPECT_EQ(s.leads().size(), 2u) << "an id already stored is a creation that went through: nothing added";
    EXPECT_EQ(s.getLeadById("l1")->titre, "Ancien");
    EXPECT_EQ(service->getLeads().size(), 2u);
    s.deleteLead("l1");
    EXPECT_FALSE(s.getLeadById("l1")) << "every entry of the id leaves";
    // Runs before the journal is read, so the single entry expected there covers both deletions:
    // l1 was stored and is told of, "absent" was not.
    s.deleteLead("absent");
    std::ifstream in(journal.file());
    const Json entries = Json::parse(in);
    ASSERT_EQ(entries.size(), 1u) << "a lead that was not stored tells of no deletion";
    EXPECT_EQ(entries[0].value("recordNom", ""), "Ancien");
    EXPECT_EQ(service->getLeads().size(), 1u);

    // A failing read empties the list silently; a failing store leaves it.
    db().withWriteConnection([&](SqliteConnection& c) { c.exec("DROP TABLE " + quoteIdentifier(LeadIsar::schema().name())); });
    // The store is tried while l2 is still listed, so before is 1. After the failing loadLeads the
    // list is empty, and an untouched list could no longer be told from a cleared one.
    const auto before = s.leads().size();
    EXPECT_THROW(s.addLead(leadSvcSample("l9", "x", 2)), std::exception);
    EXPECT_EQ(s.leads().size(), before);
    EXPECT_NO_THROW(s.loadLeads());
    EXPECT_TRUE(s.leads().empty());
}

TEST_F(LeadServices, PatchesStampTheClockAndNeverMoveTheStage) {
    LeadService s = make();
    service->addLead(leadSvcSample("l1", "Boutique", 1));
    s.loadLeads();
    RecordPatch p{.collection = patch_collections::kLeads, .id = "l1"};
    p.champs["titre"] = Json{{"avant", "Boutique"}, {"apres", "Boutique du port"}};
    // The "avant" value matches the stored stage, so no conflict can explain why the stage stays.
    // The title in the same patch is still written: the stage is left out without refusing the
    // rest.
    p.champs["status"] = Json{{"avant", "nouveau"}, {"apres", "gagne"}};
    const Lead ecrit = s.modifierLead(p);
    const Lead stocke = service->getLeads().at(0);
    EXPECT_EQ(stocke.titre, "Boutique du port");
    EXPECT_EQ(stocke.status, LeadStatus::nouveau) << "the stage moves only by its operation";
    // The sample was dated 1 January 2026, so this value can only come from the clock given in
    // make().
    EXPECT_EQ(stocke.updatedAt.millisecondsSinceEpoch(), 1780000000000);
    EXPECT_EQ(s.getLeadById("l1")->titre, "Boutique du port") << "the list holds the lead as written";
    EXPECT_EQ(ecrit.titre, stocke.titre);
    // A patch for an identifier that is not stored has to throw rather than create a lead.
    RecordPatch absent{.collection = patch_collections::kLeads, .id = "absent"};
    absent.champs["titre"] = Json{{"avant", "x"}, {"apres", "y"}};
    EXPECT_THROW(s.modifierLead(absent), std::exception);
}

TEST_F(LeadServices, RightsByOperationAndDifference) {
    service->addLead(leadSvcSample("l1", "Boutique", 1));
    LeadService s = make();
    s.loadLeads();
    const Lead base = *s.getLeadById("l1");
    Lead statut = base.copyWith({.status = LeadStatus::gagne});
    Lead devis = base.copyWith({.devisId = "dev_1"});
    Lead agent = base.copyWith({.agentId = "a1", .agentNom = "Awa"});
    Lead titre = base;
    titre.titre = "Autre";
    // The update date alone asks for no right, since it is a stamp and not something the user
    // changed.
    Lead horloge = base.copyWith({.updatedAt = DateTime::local(2030, 1, 1, 0, 0)});
    auto evenement = base.history;
    evenement.push_back(LeadHistoryEvent{.id = "h1", .action = "status_changed"});
    // The same history entry is tried twice: with a stage change it belongs to the move and adds
    // no right, while alone, in the next lead, it counts as a modification.
    Lead statutEtHistorique = base.copyWith({.status = LeadStatus::qualifie, .history = evenement});
    Lead historique = base.copyWith({.history = evenement});
    // Holds a pointer to one of the leads above, which must stay alive until the loop ends.
    struct Cas {
        const Lead* lead;
        std::vector<std::string> features;
    };
    for (const Cas& c : {Cas{&statut, {"changer_statut"}}, Cas{&devis, {"changer_statut"}}, Cas{&agent, {"assigner"}},
                         Cas{&titre, {"modifier"}}, Cas{&horloge, {}},
                         Cas{&statutEtHistorique, {"changer_statut"}}, Cas{&historique, {"modifier"}}}) {
        std::vector<std::string> got;
        for (const auto& r : LeadService::rightsForUpdate(base, *c.lead)) got.push_back(r.feature);
        // The whole vectors are compared, so a right too many fails as surely as one missing.
        EXPECT_EQ(got, c.features) << c.lead->toJson().dump();
    }
    // Builds a patch from what differs between base and apres. base stays as loaded, at nouveau,
    // even after the stored lead moves to gagne further down.
    const auto patchDe = [&](const Lead& apres) {
        return RecordPatch::entre(patch_collections::kLeads, "l1", base.toJson(), apres.toJson(),
                                  RecordPatchKinds::instance().spec(patch_collections::kLeads));
    };
    // Differs from base by its quote and its title, so it needs "changer_statut" and "modifier"
    // together; the user below holds only the first.
    Lead deux = devis;
    deux.titre = "Autre";
    const LeadHistoryEvent gagne{.id = "h-gagne", .action = "status_changed"};

    // True only when the message is the permission refusal. No exception and an exception with
    // another message both give false, which is why the stored stage or the lead count is checked
    // after the calls expected to pass.
    const auto refused = [&](auto&& f) {
        try {
            f();
            return false;
        } catch (const std::exception& e) {
            return std::string(e.what()) == kCrmPermissionRefusee;
        }
    };
    // Changes the rights under the service s built earlier, which asks for its user again through
    // the lambda.
    user = users::User{.id = "u2", .directPermissions = users::PermissionMap{{"crm_leads", {"changer_statut"}}}};
    EXPECT_TRUE(refused([&] { s.addLead(leadSvcSample("l2", "x", 2)); }));
    EXPECT_TRUE(refused([&] { s.deleteLead("l1"); }));
    EXPECT_TRUE(refused([&] { s.modifierLead(patchDe(deux)); })) << "each difference needs its own key";
    EXPECT_TRUE(refused([&] { s.modifierLead(patchDe(agent)); }));
    EXPECT_FALSE(refused([&] { s.changerStatut("l1", LeadStatus::nouveau, LeadStatus::gagne, gagne); }));
    EXPECT_EQ(service->getLeads()[0].status, LeadStatus::gagne);
    user = std::nullopt;
    EXPECT_TRUE(refused([&] { s.modifierLead(patchDe(titre)); })) << "nobody logged in holds nothing";
    // The event h-gagne went into the stored history with the move above, yet that does not answer
    // the call: the missing right refuses it.
    EXPECT_TRUE(refused([&] { s.changerStatut("l1", LeadStatus::gagne, LeadStatus::perdu, gagne); }));
    // Holds creation and removal but neither "modifier" nor "changer_statut", so each of the two
    // calls below passes on its own key.
    user = users::User{.id = "u3", .directPermissions = users::PermissionMap{{"crm_leads", {"creer", "supprimer"}}}};
    EXPECT_FALSE(refused([&] { s.addLead(leadSvcSample("l2", "x", 2)); }));
    EXPECT_FALSE(refused([&] { s.deleteLead("l2"); }));
    // l2 was added and removed again, which leaves l1 alone.
    EXPECT_EQ(service->getLeads().size(), 1u);
}

TEST_F(LeadServices, IdentifiersKeepTheMillisecondsAndDifferWithinOne) {
    const DateTime at = DateTime::fromMillisecondsSinceEpoch(1780000000123, true);
    std::set<std::string> ids;
    // All the draws share one millisecond, so only the random digits tell them apart. Eight
    // hexadecimal digits give 4,294,967,296 values; if drawn evenly, 300 of them hold a repeat
    // about once in 96,000 runs.
    for (int i = 0; i < 300; ++i) ids.insert(LeadService::generateNewId(at));
    EXPECT_EQ(ids.size(), 300u);
    EXPECT_TRUE(ids.begin()->starts_with("1780000000123_"));
    // 13 digits of milliseconds, the underscore and 8 random digits make 22 characters.
    EXPECT_EQ(ids.begin()->size(), std::string("1780000000123_").size() + 8);
}

// A client machine of the CRM server, with the lead service's companions
// over its database.
struct LeadClientStand {
    // The returned service points into this stand, so the stand must be declared before it and
    // outlive it. No clock is given, so the application clock stamps the writes.
    LeadService service(CrmCurrentUser currentUser) {
        return LeadService({.database = &poste.db,
                            .notifications = &notices,
                            .journal = &journal,
                            .currentUser = std::move(currentUser)});
    }
    // Declared before poste, which is built from it; members are destroyed in reverse order, so
    // the client machine goes before its server.
    tavrin::testing::crm_lan::CrmServeur serveur;
    tavrin::testing::crm_lan::CrmPosteClient poste{serveur};
    // Must come before journal, whose initialiser takes a path from it.
    tavrin::testing::TempDir dir;
    JournalOperationService journal{dir.file("journal.json")};
    notifications::NotificationService notices{{.database = &poste.db}};
};

TEST(LeadServiceOnAClient, WritesLandOnTheServer) {
    LeadClientStand stand;
    auto& serveur = stand.serveur;
    ASSERT_TRUE(stand.poste.connected);
    LeadService s = stand.service([] { return users::User{.id = "a", .isAdmin = true}; });
    s.addLead(leadSvcSample("l1", "Boutique", 1));
    ASSERT_EQ(serveur.db.getLeads().size(), 1u);
    s.loadLeads();
    ASSERT_EQ(s.leads().size(), 1u);
    s.changerStatut("l1", LeadStatus::nouveau, LeadStatus::negociation,
                    LeadHistoryEvent{.id = "h1", .action = "status_changed"});
    EXPECT_EQ(serveur.db.getLeads()[0].status, LeadStatus::negociation);
    s.deleteLead("l1");
    EXPECT_TRUE(serveur.db.getLeads().empty());
}

// A creation or a deletion whose answers were all lost, pressed again under
// the action's key as the lead screen keeps it: the server applied the first
// press, the second meets it and goes through; one lead, and one journal
// entry for the deletion, written by the server. A new deletion of the lead
// gone is refused.
TEST(LeadServiceOnAClient, ACreationOrADeletionPressedAgainAfterLostAnswersAppliesOnce) {
    tavrin::testing::crm_lan::CrmServeur serveur;
    // The client machine is given the proxy's address instead of the server's, so requests reach
    // the server while chosen answers can be dropped on the way back.
    tavrin::testing::LanLossyProxy proxy(serveur.server->port());
    tavrin::testing::LanClientMachineInTempDir<> poste(proxy.url(), serveur.server->localCredential(),
                                                       tavrin::testing::lanClientShortTimeouts());
    ASSERT_TRUE(poste.connected);
    tavrin::testing::TempDir dir;
    JournalOperationService journal{dir.file("journal.json")};
    const tavrin::testing::ServerJournalSince journalServeur;
    LeadService s({.database = &poste.db,
                   .journal = &journal,
                   .currentUser = [] { return users::User{.id = "a", .isAdmin = true}; }});
    struct Cas {
        const char* nom;
        std::function<void()> presser;
        std::function<void()> verifier;
    };
    // The order counts: the creation leaves l1 on the server, and the deletion then removes that
    // same lead.
    const std::vector<Cas> cas{
        {"creation", [&] { s.addLead(leadSvcSample("l1", "Boutique", 1)); },
         [&] {
             ASSERT_EQ(serveur.db.getLeads().size(), 1u);
             EXPECT_EQ(s.leads().size(), 1u);
         }},
        {"deletion", [&] { s.deleteLead("l1"); },
         [&] {
             EXPECT_TRUE(serveur.db.getLeads().empty());
             const auto entrees = journalServeur.entries("l1");
             ASSERT_EQ(entrees.size(), 1u) << "journalled once, by the server";
             EXPECT_EQ(entrees[0].value("recordNom", ""), "Boutique");
             // The directory is new to this test, so a file there could only come from an entry
             // journalled by the client machine.
             EXPECT_FALSE(std::filesystem::exists(journal.file())) << "nothing in the client machine's own journal";
         }},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        // Each press of the one action under its key, as the screen's pending action runs it.
        const std::string cle = newLanOperationKey();
        const auto presser = [&] {
            const LanOperationKeyScope action(cle);
            c.presser();
        };
        proxy.loseAnswers({1, 2, 3}, "_operation");
        EXPECT_THROW(presser(), std::exception);
        // At least one, not exactly three: the test does not depend on how many times the client
        // machine tries again within one press.
        EXPECT_GE(proxy.lostSoFar(), 1);
        proxy.loseAnswers({});
        EXPECT_NO_THROW(presser());
        c.verifier();
    }
    std::string refus;
    try {
        // Called outside any key scope, so it does not pass for a repeat of the deletion above. It
        // is refused, and the server's journal stays at one entry.
        s.deleteLead("l1");
    } catch (const std::runtime_error& e) {
        refus = e.what();
    }
    EXPECT_EQ(refus, "Ce lead a été supprimé entre-temps");
    EXPECT_EQ(journalServeur.entries("l1").size(), 1u);
}

// An activity logged on a lead from a client machine whose copy of the lead
// is older than the stored one: only the new entry is written, and the
// status, title and history another machine saved meanwhile stay. Without
// the right to modify leads nothing is written.
TEST(LeadServiceOnAClient, AnActivityLoggedKeepsWhatAnotherMachineSavedMeanwhile) {
    // The server's side of a record patch has to be in the registry before the client machine asks
    // for it.
    users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
    LeadClientStand stand;
    auto& serveur = stand.serveur;
    ASSERT_TRUE(stand.poste.connected);
    std::optional<users::User> user = users::User{.id = "a", .isAdmin = true};
    // The lambda captures user by reference, so the assignments below change who presses; user is
    // declared before s and outlives it.
    LeadService s = stand.service([&user] { return user; });
    serveur.db.addLead(leadSvcSample("l1", "Boutique", 1));
    s.loadLeads();
    ASSERT_EQ(s.leads().size(), 1u);

    // Saved on the server after s loaded its list, so s still holds the old title, the stage
    // nouveau and an empty history when it logs the activity.
    Lead ailleurs = serveur.db.getLeads().at(0);
    ailleurs.status = LeadStatus::negociation;
    ailleurs.titre = "Boutique du port";
    ailleurs.history.push_back(LeadHistoryEvent{.id = "h1", .action = "status_changed", .description = "Négociation"});
    serveur.db.updateLead(ailleurs);

    const LeadActivity relance{.id = "act1", .type = ActivityType::appel, .titre = "Relance",
                               .date = DateTime::local(2026, 1, 5, 10, 0)};
    // Holds only "changer_statut", which does not cover an activity. This press comes before the
    // administrator's, so an empty activity list shows that it wrote nothing.
    user = users::User{.id = "u2", .directPermissions = users::PermissionMap{{"crm_leads", {"changer_statut"}}}};
    EXPECT_THROW(s.ajouterActivite("l1", relance), std::exception);
    EXPECT_TRUE(serveur.db.getLeads().at(0).activites.empty());

    user = users::User{.id = "a", .isAdmin = true};
    s.ajouterActivite("l1", relance);
    const Lead stocke = serveur.db.getLeads().at(0);
    EXPECT_EQ(stocke.status, LeadStatus::negociation);
    EXPECT_EQ(stocke.titre, "Boutique du port");
    ASSERT_EQ(stocke.history.size(), 1u);
    ASSERT_EQ(stocke.activites.size(), 1u);
    EXPECT_EQ(stocke.activites[0].id, "act1");
    EXPECT_EQ(stocke.activites[0].titre, "Relance");
    // There was no reload since the other machine's edit: the list went from nouveau to
    // negociation because the written lead replaced the old entry.
    EXPECT_EQ(s.getLeadById("l1")->status, LeadStatus::negociation) << "the list holds the lead as written";
    EXPECT_THROW(s.ajouterActivite("absent", relance), std::exception);
}

// A stage move from a client machine reads the lead as the server stores it:
// what another machine changed meanwhile stays, a lead moved meanwhile is
// refused with the stage it stands at, and the same move pressed again once
// it went through answers the lead as it stands.
TEST(LeadServiceOnAClient, AStageMoveReadsTheStoredLead) {
    LeadClientStand stand;
    auto& serveur = stand.serveur;
    ASSERT_TRUE(stand.poste.connected);
    LeadService s = stand.service([] { return users::User{.id = "a", .isAdmin = true}; });
    serveur.db.addLead(leadSvcSample("l1", "Boutique", 1));
    s.loadLeads();

    // Changes the title and the priority but not the stage, so the stage s saw, nouveau, is still
    // the stored one and the move may go through.
    Lead ailleurs = serveur.db.getLeads().at(0);
    ailleurs.titre = "Boutique du port";
    ailleurs.priorite = LeadPriority::urgente;
    serveur.db.updateLead(ailleurs);

    const LeadHistoryEvent versNegociation{.id = "h1", .action = "status_changed", .description = "Négociation"};
    {
        // The scope ends with this block, so the repeated move further down does not run under
        // this key.
        LanOperationKeyScope action(newLanOperationKey());
        s.changerStatut("l1", LeadStatus::nouveau, LeadStatus::negociation, versNegociation);
    }
    Lead stocke = serveur.db.getLeads().at(0);
    EXPECT_EQ(stocke.status, LeadStatus::negociation);
    EXPECT_EQ(stocke.titre, "Boutique du port");
    EXPECT_EQ(stocke.priorite, LeadPriority::urgente);
    ASSERT_EQ(stocke.history.size(), 1u);
    // The seen stage nouveau no longer matches the stored negociation, which alone would mean a
    // refusal. The event h1 already in the stored history is what marks the move as done.
    EXPECT_NO_THROW(s.changerStatut("l1", LeadStatus::nouveau, LeadStatus::negociation, versNegociation))
        << "the same move again, under a new key: it went through, it stands";
    EXPECT_EQ(serveur.db.getLeads().at(0).history.size(), 1u);

    stocke.status = LeadStatus::perdu;
    serveur.db.updateLead(stocke);
    std::string refus;
    try {
        // h2 is not in the stored history, so this is a new move. The user saw negociation while
        // the lead stands at perdu, and the move to gagne is refused.
        s.changerStatut("l1", LeadStatus::negociation, LeadStatus::gagne,
                        LeadHistoryEvent{.id = "h2", .action = "status_changed"});
    } catch (const std::exception& e) {
        refus = e.what();
    }
    // The message names the stored stage first, then the one asked for; the stage the user saw
    // does not appear in it.
    EXPECT_EQ(refus, "Ce lead est passé au statut « " + std::string(leadStatusLabel(LeadStatus::perdu)) +
                         " » entre-temps : le passage à « " + std::string(leadStatusLabel(LeadStatus::gagne)) +
                         " » n'est plus possible");
    EXPECT_EQ(serveur.db.getLeads().at(0).status, LeadStatus::perdu);
    EXPECT_EQ(serveur.db.getLeads().at(0).history.size(), 1u);
}

// The detail page's stage move whose answers were all lost, pressed again:
// the server moved the lead at the first press; the second meets that move
// (its key and its event) and goes through, with one event in the history.
TEST(LeadServiceOnAClient, AStageMovePressedAgainAfterLostAnswersAppliesOnce) {
    tavrin::testing::crm_lan::CrmServeur serveur;
    tavrin::testing::LanLossyProxy proxy(serveur.server->port());
    tavrin::testing::LanClientMachineInTempDir<> poste(proxy.url(), serveur.server->localCredential(),
                                                       tavrin::testing::lanClientShortTimeouts());
    ASSERT_TRUE(poste.connected);
    serveur.db.addLead(leadSvcSample("l1", "Boutique", 1));
    std::vector<Lead> montres;
    // The callback gathers each lead the pipeline hands back. One entry is expected after both
    // presses, so the press that throws must not call it.
    LeadPipeline pipeline(serveur.db.getLeads().at(0), [&](const Lead& l) { montres.push_back(l); },
                          {.database = &poste.db, .currentUser = [] { return users::User{.id = "a", .isAdmin = true}; }});
    proxy.loseAnswers({1, 2, 3}, "_operation");
    EXPECT_THROW(pipeline.changeStatus(LeadStatus::gagne), std::exception);
    EXPECT_GE(proxy.lostSoFar(), 1);
    EXPECT_EQ(serveur.db.getLeads().at(0).status, LeadStatus::gagne) << "the server applied the first press";

    proxy.loseAnswers({});
    // Neither call passes a key or an event, so both presses must go to the same pipeline object,
    // which has to carry them from the first to the second.
    EXPECT_NO_THROW(pipeline.changeStatus(LeadStatus::gagne));
    const Lead stocke = serveur.db.getLeads().at(0);
    EXPECT_EQ(stocke.status, LeadStatus::gagne);
    EXPECT_EQ(stocke.history.size(), 1u);
    ASSERT_EQ(montres.size(), 1u);
    EXPECT_EQ(montres[0].status, LeadStatus::gagne);
}

// A qualification's conversion or its quote whose answers were all lost,
// pressed again: each step runs under its key within the move's action, so
// the server meets the step it already ran and the prospect becomes one
// client with one quote, linked to the lead, the move recorded once.
TEST(LeadServiceOnAClient, AQualificationPressedAgainAfterAStepsLostAnswersConvertsAndQuotesOnce) {
    // Each round loses the answers of one step only, with a new server, proxy and client machine,
    // so the counts below start from nothing.
    for (const std::string etape : {"convertProspectToClient", "crm.devisAutomatiqueLead"}) {
        SCOPED_TRACE(etape);
        tavrin::testing::crm_lan::CrmServeur serveur;
        tavrin::testing::LanLossyProxy proxy(serveur.server->port());
        tavrin::testing::LanClientMachineInTempDir<> poste(proxy.url(), serveur.server->localCredential(),
                                                           tavrin::testing::lanClientShortTimeouts());
        ASSERT_TRUE(poste.connected);
        serveur.db.addProspect(Prospect{.id = "pros_1", .nom = "Diallo", .prenom = "Awa", .email = "awa@sahel.sn",
                                        .dateCreation = DateTime::local(2026, 1, 2, 9, 0),
                                        .derniereActivite = DateTime::local(2026, 1, 2, 9, 0)});
        Lead lead = leadSvcSample("l1", "Boutique", 1);
        // The link to the stored prospect is what gives the qualification someone to convert.
        lead.prospectId = "pros_1";
        serveur.db.addLead(lead);
        devis::DevisService devisPoste(devis::DevisService::Options{.database = &poste.db});
        std::vector<Lead> montres;
        LeadPipeline pipeline(serveur.db.getLeads().at(0), [&](const Lead& l) { montres.push_back(l); },
                              {.database = &poste.db,
                               .devis = &devisPoste,
                               .currentUser = [] { return users::User{.id = "a", .isAdmin = true}; }});

        // The filter names the step, so the answers to the stage move itself still arrive. That is
        // why changeStatus returns a message here, where the test above expects it to throw.
        proxy.loseAnswers({1, 2, 3}, "_operation/" + etape);
        const auto premier = pipeline.changeStatus(LeadStatus::qualifie);
        ASSERT_TRUE(premier);
        EXPECT_GE(proxy.lostSoFar(), 1);
        EXPECT_NE(premier->text, "Prospect converti en client et devis créé avec succès");
        // Holds in both rounds: in the first the conversion ran and only its answers were lost, in
        // the second it went through before the quote's answers were lost.
        EXPECT_FALSE(serveur.db.getProspectById("pros_1")) << "the server converted at the first press";

        proxy.loseAnswers({});
        const auto second = pipeline.changeStatus(LeadStatus::qualifie);
        ASSERT_TRUE(second);
        EXPECT_EQ(second->text, "Prospect converti en client et devis créé avec succès");
        EXPECT_FALSE(second->erreur);
        EXPECT_EQ(serveur.db.getClients().size(), 1u);
        const auto devis = serveur.db.getDevis();
        ASSERT_EQ(devis.size(), 1u) << "one quote for the two presses";
        // The client made from the prospect keeps the identifier pros_1, so the quote points to it
        // by that value.
        EXPECT_EQ(devis[0].clientId, "pros_1");
        const Lead stocke = serveur.db.getLeads().at(0);
        EXPECT_EQ(stocke.status, LeadStatus::qualifie);
        EXPECT_EQ(stocke.devisId, devis[0].id);
        EXPECT_EQ(stocke.history.size(), 1u) << "the move pressed twice is recorded once";
        // The pipeline's own copy must carry the quote's link too, not just the lead stored on the
        // server.
        EXPECT_EQ(pipeline.lead().devisId, devis[0].id);
    }
}

}  // namespace
}  // namespace tavrin::crm::lead_service_testing
