// What a sales agent's till creates through the server names its maker as
// the server says: the account signed in at that till, whatever the till
// sent as the maker; an honest request is stored as it was sent.

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "core/repository/lan_http.h"
#include "core/services/lan_operations.h"
#include "features/crm/leads/models/lead.h"
#include "features/crm/leads/services/lead_service.h"
#include "features/crm/models/activite.h"
#include "features/crm/services/crm_activity_service.h"
#include "features/devis/models/devis.h"
#include "features/devis/services/devis_creation_lan_operation.h"
#include "features/lan_operations_registration.h"
#include "platform/password_hash.h"
#include "lan_site_machines.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;

class TillRecordMakersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { registerApplicationLanOperations(LanOperationRegistry::instance()); }

    void SetUp() override {
        const auto account = [](const char* id, const char* username, const char* first, bool admin,
                                users::PermissionMap rights) {
            return users::User{.id = id, .username = username, .passwordHash = hashPassword("secret"),
                               .firstName = first, .lastName = "Diop", .directPermissions = std::move(rights),
                               .isAdmin = admin};
        };
        site.db.addUser(account("u_gerant", "gerant", "Gérant", true, {}));
        site.db.addUser(account("u_agent", "agent", "Agent", false,
                                users::PermissionMap{{"facturation_devis", {"creer_devis"}},
                                                     {"crm_calendrier", {"creer_rdv"}},
                                                     {"crm_leads", {"creer"}}}));
        const Json joined = post(LanEndpoint{site.url(), "gerant", "secret"}, "/tavrin_erp/_machines",
                                 Json{{"name", "caisse 1"}});
        till = LanEndpoint{site.url(), joined.value("user", ""), joined.value("secret", "")};
        till.session = post(till, "/tavrin_erp/_session", Json{{"username", "agent"}, {"password", "secret"}})
                           .value("token", "");
        ASSERT_FALSE(till.session.empty());
    }

    static Json post(const LanEndpoint& e, const std::string& path, const Json& body) {
        const LanResponse r = lanRequest(e, "POST", path, body.dump(), 60000ms);
        EXPECT_EQ(r.status, 200) << path << " " << r.body;
        return r.status == 200 ? Json::parse(r.body) : Json::object();
    }
    void ask(const std::string& operation, const Json& args) {
        post(till, "/tavrin_erp/_operation/" + operation, Json{{"key", "k-" + std::to_string(++n_)}, {"args", args}});
    }

    LanSiteServer site;
    LanEndpoint till;
    int n_ = 0;
};

TEST_F(TillRecordMakersTest, AQuoteAnActivityAndALeadAreMadeByTheAccountSignedInAtTheTill) {
    const DateTime old = DateTime::utc(2020, 1, 15, 10);
    const DateTime start = DateTime::nowUtc().add(-5s);
    struct Maker {
        std::string id, name;
    };
    const Maker forged{"u_gerant", "Administrateur"}, honest{"u_agent", "Agent Diop"};
    for (const auto& sent : {forged, honest}) {
        SCOPED_TRACE(sent.name);
        const std::string suffix = sent.id;

        devis::Devis d{.id = "d-" + suffix, .clientId = "c1", .clientNom = "Client", .dateDevis = old,
                       .dateValidite = old};
        d.createdBy = sent.id;
        d.createdByName = sent.name;
        ask(devis::kOpCreerDevis, Json{{"devis", d.toJson()}});
        const auto quote = site.db.getDevisById(d.id);
        ASSERT_TRUE(quote);
        EXPECT_EQ(quote->createdBy, "u_agent");
        EXPECT_EQ(quote->createdByName, "Agent Diop");

        // Assigned to the manager under a name of the till's choosing; an
        // honest one is assigned to nobody.
        const bool assigned = sent.id != "u_agent";
        crm::Activite a{.id = "a-" + suffix, .titre = "Rendez-vous", .dateDebut = old, .dateFin = old,
                        .assigneA = assigned ? std::optional<std::string>("u_gerant") : std::nullopt,
                        .assigneParNom = assigned ? std::optional<std::string>("Quelqu'un d'autre") : std::nullopt,
                        .dateCreation = old, .creePar = sent.name};
        ask(crm::kOpCreerActivite, Json{{"activite", a.toJson()}});
        const auto activity = site.db.getActiviteById(a.id);
        ASSERT_TRUE(activity);
        EXPECT_EQ(activity->creePar, "Agent Diop");
        EXPECT_EQ(activity->assigneParNom, assigned ? std::optional<std::string>("Gérant Diop") : std::nullopt);
        EXPECT_FALSE(activity->dateCreation.isBefore(start));
        EXPECT_EQ(activity->dateDebut.microsecondsSinceEpoch(), old.microsecondsSinceEpoch())
            << "the appointment's own date is the user's";

        crm::Lead l{.id = "l-" + suffix, .titre = "Stand", .dateCreation = old,
                    .history = {crm::LeadHistoryEvent{.id = "h1", .action = "created", .description = "Lead créé",
                                                      .date = old, .userId = sent.id, .userName = sent.name}},
                    .updatedAt = old};
        ask(crm::kOpCreerLead, Json{{"lead", l.toJson()}});
        std::optional<crm::Lead> lead;
        for (auto& s : site.db.getLeads())
            if (s.id == l.id) lead = std::move(s);
        ASSERT_TRUE(lead);
        ASSERT_EQ(lead->history.size(), 1u);
        EXPECT_EQ(lead->history[0].userId, "u_agent");
        EXPECT_EQ(lead->history[0].userName, "Agent Diop");
        EXPECT_FALSE(lead->history[0].date.isBefore(start)) << lead->history[0].date.toIso8601String();
        EXPECT_EQ(lead->history[0].description, "Lead créé");
    }
}

}  // namespace
}  // namespace tavrin::testing
