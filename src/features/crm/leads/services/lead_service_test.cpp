#include "features/crm/leads/services/lead_service.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "core/audit/audit_service.h"
#include "core/database/isar_models/crm/lead_isar.h"
#include "core/services/journal_operation_service.h"
#include "platform/sqlite.h"
#include "database_service_fixture.h"
#include "features/crm/services/crm_lan_test_fixture.h"
#include "features/notifications/services/notification_service.h"
#include "features/users/services/record_patch_lan_operation.h"

namespace tavrin::crm::lead_service_testing {
namespace {

Lead leadSvcSample(const std::string& id, const std::string& titre, int jour) {
    return Lead{.id = id,
                .titre = titre,
                .montantEstime = 1500,
                .status = LeadStatus::nouveau,
                .priorite = LeadPriority::haute,
                .dateCreation = DateTime::local(2026, 1, jour, 9, 0),
                .updatedAt = DateTime::local(2026, 1, jour, 9, 0)};
}

class LeadServices : public tavrin::testing::DatabaseServiceTest {
protected:
    LeadService make() {
        return LeadService({.database = service.get(),
                            .notifications = &notices,
                            .journal = &journal,
                            .currentUser = [this] { return user; },
                            .appClock = [] { return DateTime::fromMillisecondsSinceEpoch(1780000000000, true); }});
    }
    std::optional<users::User> user = users::User{.id = "u1", .isAdmin = true};
    notifications::NotificationService notices{{.database = service.get()}};
    JournalOperationService journal{dir.file("journal_operations.json")};
};

TEST_F(LeadServices, ListsWritesAndTheirFailures) {
    LeadService s = make();
    service->addLead(leadSvcSample("l1", "Ancien", 1));
    service->addLead(leadSvcSample("l2", "Récent", 5));
    s.loadLeads();
    ASSERT_EQ(s.leads().size(), 2u);
    EXPECT_EQ(s.leads()[0].id, "l2") << "newest creation first";
    s.addLead(leadSvcSample("l1", "Doublon", 9));
    EXPECT_EQ(s.leads().size(), 3u) << "an id already listed is appended all the same";
    EXPECT_EQ(s.getLeadById("l1")->titre, "Ancien") << "the first entry of the id answers";
    s.deleteLead("l1");
    EXPECT_FALSE(s.getLeadById("l1")) << "every entry of the id leaves";
    s.deleteLead("absent");
    std::ifstream in(journal.file());
    const Json entries = Json::parse(in);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].value("recordNom", ""), "Ancien");
    EXPECT_FALSE(entries[1].contains("recordNom") && !entries[1]["recordNom"].is_null());
    EXPECT_EQ(service->getLeads().size(), 1u);

    // A failing read empties the list silently; a failing store leaves it.
    db().withWriteConnection([&](SqliteConnection& c) { c.exec("DROP TABLE " + quoteIdentifier(LeadIsar::schema().name())); });
    const auto before = s.leads().size();
    EXPECT_THROW(s.addLead(leadSvcSample("l9", "x", 2)), std::exception);
    EXPECT_EQ(s.leads().size(), before);
    EXPECT_NO_THROW(s.loadLeads());
    EXPECT_TRUE(s.leads().empty());
}

TEST_F(LeadServices, UpdatesStampTheClockAndNotifyANewAgentOnce) {
    LeadService s = make();
    s.updateLead(leadSvcSample("l1", "Jamais chargé", 1));
    EXPECT_TRUE(service->getLeads().empty()) << "an empty list stores nothing";
    service->addLead(leadSvcSample("l1", "Boutique", 1));
    s.loadLeads();
    s.updateLead(leadSvcSample("autre", "x", 1));
    EXPECT_EQ(service->getLeads().size(), 1u);

    const auto avec = [&](std::optional<std::string> agent) {
        Lead l = *s.getLeadById("l1");
        l.agentId = std::move(agent);
        l.updatedAt = DateTime::local(2020, 1, 1, 0, 0);
        s.updateLead(l);
    };
    avec("agent_a");
    EXPECT_EQ(s.getLeadById("l1")->updatedAt.millisecondsSinceEpoch(), 1780000000000);
    EXPECT_EQ(service->getLeads()[0].updatedAt.millisecondsSinceEpoch(), 1780000000000);
    avec("agent_a");
    avec(std::nullopt);
    avec("agent_b");
    notices.loadNotifications();
    const auto all = notices.notifications();
    ASSERT_EQ(all.size(), 2u) << "same agent again and agent removed notify nobody";
    EXPECT_EQ(all[0].userId, "agent_b");
    EXPECT_EQ(all[1].userId, "agent_a");
    EXPECT_EQ(all[1].title, "Lead assigné");
    EXPECT_EQ(all[1].message, "Lead: Boutique");
    EXPECT_EQ(all[1].targetId, "l1");
    ASSERT_TRUE(all[1].metadata);
    EXPECT_EQ((*all[1].metadata)["leadStatus"], "nouveau");
    EXPECT_EQ((*all[1].metadata)["leadPriorite"], "haute");
    EXPECT_EQ((*all[1].metadata)["leadMontant"].get<double>(), 1500);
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
    Lead horloge = base.copyWith({.updatedAt = DateTime::local(2030, 1, 1, 0, 0)});
    auto evenement = base.history;
    evenement.push_back(LeadHistoryEvent{.id = "h1", .action = "status_changed"});
    Lead statutEtHistorique = base.copyWith({.status = LeadStatus::qualifie, .history = evenement});
    Lead historique = base.copyWith({.history = evenement});
    struct Cas {
        const Lead* lead;
        std::vector<std::string> features;
    };
    for (const Cas& c : {Cas{&statut, {"changer_statut"}}, Cas{&devis, {"changer_statut"}}, Cas{&agent, {"assigner"}},
                         Cas{&titre, {"modifier"}}, Cas{&horloge, {}},
                         Cas{&statutEtHistorique, {"changer_statut"}}, Cas{&historique, {"modifier"}}}) {
        std::vector<std::string> got;
        for (const auto& r : LeadService::rightsForUpdate(base, *c.lead)) got.push_back(r.feature);
        EXPECT_EQ(got, c.features) << c.lead->toJson().dump();
    }
    Lead deux = statut;
    deux.titre = "Autre";

    const auto refused = [&](auto&& f) {
        try {
            f();
            return false;
        } catch (const std::exception& e) {
            return std::string(e.what()) == kCrmPermissionRefusee;
        }
    };
    user = users::User{.id = "u2", .directPermissions = users::PermissionMap{{"crm_leads", {"changer_statut"}}}};
    EXPECT_TRUE(refused([&] { s.addLead(leadSvcSample("l2", "x", 2)); }));
    EXPECT_TRUE(refused([&] { s.deleteLead("l1"); }));
    EXPECT_TRUE(refused([&] { s.updateLead(deux); })) << "each difference needs its own key";
    EXPECT_TRUE(refused([&] { s.updateLead(agent); }));
    EXPECT_FALSE(refused([&] { s.updateLead(statut); }));
    EXPECT_EQ(service->getLeads()[0].status, LeadStatus::gagne);
    user = std::nullopt;
    EXPECT_TRUE(refused([&] { s.updateLead(titre); })) << "nobody logged in holds nothing";
    user = users::User{.id = "u3", .directPermissions = users::PermissionMap{{"crm_leads", {"creer", "supprimer"}}}};
    EXPECT_FALSE(refused([&] { s.addLead(leadSvcSample("l2", "x", 2)); }));
    EXPECT_FALSE(refused([&] { s.deleteLead("l2"); }));
    EXPECT_EQ(service->getLeads().size(), 1u);
}

TEST_F(LeadServices, IdentifiersKeepTheMillisecondsAndDifferWithinOne) {
    const DateTime at = DateTime::fromMillisecondsSinceEpoch(1780000000123, true);
    std::set<std::string> ids;
    for (int i = 0; i < 300; ++i) ids.insert(LeadService::generateNewId(at));
    EXPECT_EQ(ids.size(), 300u);
    EXPECT_TRUE(ids.begin()->starts_with("1780000000123_"));
    EXPECT_EQ(ids.begin()->size(), std::string("1780000000123_").size() + 8);
}

TEST(LeadServiceOnAClient, WritesLandOnTheServer) {
    tavrin::testing::crm_lan::CrmServeur serveur;
    tavrin::testing::crm_lan::CrmPosteClient poste(serveur);
    ASSERT_TRUE(poste.connected);
    tavrin::testing::TempDir dir;
    JournalOperationService journal{dir.file("journal.json")};
    notifications::NotificationService notices{{.database = &poste.db}};
    LeadService s({.database = &poste.db,
                   .notifications = &notices,
                   .journal = &journal,
                   .currentUser = [] { return users::User{.id = "a", .isAdmin = true}; }});
    s.addLead(leadSvcSample("l1", "Boutique", 1));
    ASSERT_EQ(serveur.db.getLeads().size(), 1u);
    s.loadLeads();
    ASSERT_EQ(s.leads().size(), 1u);
    s.updateLead(s.leads()[0].copyWith({.status = LeadStatus::negociation}));
    EXPECT_EQ(serveur.db.getLeads()[0].status, LeadStatus::negociation);
    s.deleteLead("l1");
    EXPECT_TRUE(serveur.db.getLeads().empty());
}

// An activity logged on a lead from a client machine whose copy of the lead
// is older than the stored one: only the new entry is written, and the
// status, title and history another machine saved meanwhile stay. Without
// the right to modify leads nothing is written.
TEST(LeadServiceOnAClient, AnActivityLoggedKeepsWhatAnotherMachineSavedMeanwhile) {
    tavrin::testing::crm_lan::CrmServeur serveur;
    users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
    tavrin::testing::crm_lan::CrmPosteClient poste(serveur);
    ASSERT_TRUE(poste.connected);
    tavrin::testing::TempDir dir;
    JournalOperationService journal{dir.file("journal.json")};
    notifications::NotificationService notices{{.database = &poste.db}};
    std::optional<users::User> user = users::User{.id = "a", .isAdmin = true};
    LeadService s({.database = &poste.db,
                   .notifications = &notices,
                   .journal = &journal,
                   .currentUser = [&user] { return user; }});
    serveur.db.addLead(leadSvcSample("l1", "Boutique", 1));
    s.loadLeads();
    ASSERT_EQ(s.leads().size(), 1u);

    Lead ailleurs = serveur.db.getLeads().at(0);
    ailleurs.status = LeadStatus::negociation;
    ailleurs.titre = "Boutique du port";
    ailleurs.history.push_back(LeadHistoryEvent{.id = "h1", .action = "status_changed", .description = "Négociation"});
    serveur.db.updateLead(ailleurs);

    const LeadActivity relance{.id = "act1", .type = ActivityType::appel, .titre = "Relance",
                               .date = DateTime::local(2026, 1, 5, 10, 0)};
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
    EXPECT_EQ(s.getLeadById("l1")->status, LeadStatus::negociation) << "the list holds the lead as written";
    EXPECT_THROW(s.ajouterActivite("absent", relance), std::exception);
}

}  // namespace
}  // namespace tavrin::crm::lead_service_testing
