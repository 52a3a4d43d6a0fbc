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
#include "core/database/record_patch.h"
#include "core/database/record_patch_collections.h"
#include "features/clients/models/client.h"
#include "features/clients/services/client_directory_lan_operations.h"
#include "features/lan_operations_registration.h"
#include "features/parametres/models/parametres_modules.h"
#include "features/personnel/models/conge.h"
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
                                                     {"crm_leads", {"creer", "assigner"}},
                                                     {"personnel", {"notifier_conge"}},
                                                     {"clients", {"creer", "modifier"}}}));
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
    void patch(const RecordPatch& p) { ask(kOpAppliquerModifications, Json{{"patches", Json::array({p.toJson()})}}); }
    std::optional<crm::Lead> lead(const std::string& id) {
        for (auto& s : site.db.getLeads())
            if (s.id == id) return s;
        return std::nullopt;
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

// A till of the previous release still sends the figures and the names the
// server derives: it is not refused, and what it sent there is not stored.
TEST_F(TillRecordMakersTest, WhatTheServerDerivesIsNotTakenFromTheTill) {
    const DateTime old = DateTime::utc(2020, 1, 15, 10);
    const DateTime start = DateTime::nowUtc().add(-5s);
    // A quote's number is drawn by the server.
    devis::Devis d{.id = "d-num", .numero = "DV-FAUX", .clientId = "c1", .clientNom = "Client", .dateDevis = old,
                   .dateValidite = old};
    ask(devis::kOpCreerDevis, Json{{"devis", d.toJson()}});
    const auto quote = site.db.getDevisById(d.id);
    ASSERT_TRUE(quote);
    EXPECT_NE(quote->numero, "DV-FAUX");
    EXPECT_FALSE(quote->numero.empty());

    // A lead: its agent shown by the account's own name, its closing date none.
    crm::Lead l{.id = "l-agent", .titre = "Stand", .agentId = "u_gerant", .agentNom = "Quelqu'un d'autre",
                .dateCreation = old, .dateCloture = old, .updatedAt = old};
    ask(crm::kOpCreerLead, Json{{"lead", l.toJson()}});
    ASSERT_TRUE(lead(l.id));
    EXPECT_EQ(lead(l.id)->agentNom, std::optional<std::string>("Gérant Diop"));
    EXPECT_FALSE(lead(l.id)->dateCloture);

    // A form's patch naming another agent under a name of its own: the name
    // is the new agent's; one sending only a name keeps the stored one.
    RecordPatch assign{.collection = patch_collections::kLeads, .id = l.id};
    assign.champs["agentId"] = Json{{"avant", "u_gerant"}, {"apres", "u_agent"}};
    assign.champs["agentNom"] = Json{{"avant", "Gérant Diop"}, {"apres", "Administrateur"}};
    patch(assign);
    EXPECT_EQ(lead(l.id)->agentId, std::optional<std::string>("u_agent"));
    EXPECT_EQ(lead(l.id)->agentNom, std::optional<std::string>("Agent Diop"));
    RecordPatch rename{.collection = patch_collections::kLeads, .id = l.id};
    rename.champs["agentNom"] = Json{{"avant", "Agent Diop"}, {"apres", "Administrateur"}};
    patch(rename);
    EXPECT_EQ(lead(l.id)->agentNom, std::optional<std::string>("Agent Diop"));

    // A leave's notice went out when the server stored its sending.
    site.db.addConge(personnel::Conge{.id = 7, .personnelId = 1, .dateDebut = old, .dateFin = old});
    RecordPatch notice{.collection = patch_collections::kConges, .id = "7"};
    notice.champs["notificationEnvoyee"] = Json{{"avant", false}, {"apres", true}};
    notice.champs["notificationChannel"] = Json{{"avant", nullptr}, {"apres", "whatsapp"}};
    notice.champs["notificationDate"] = Json{{"avant", nullptr}, {"apres", json::value(old)}};
    patch(notice);
    std::optional<personnel::Conge> leave;
    for (auto& c : site.db.getConges())
        if (c.id == 7) leave = c;
    ASSERT_TRUE(leave && leave->notificationDate);
    EXPECT_TRUE(leave->notificationEnvoyee);
    EXPECT_FALSE(leave->notificationDate->isBefore(start)) << leave->notificationDate->toIso8601String();
}

// A client's custom fields of the number kinds hold what the client form
// reads of them; a value it would refuse is refused with its reason.
TEST_F(TillRecordMakersTest, AClientsNumberFieldsAreReadAsTheFormReadsThem) {
    auto modules = parametres::ParametresModules::defaut();
    for (auto& m : modules.modules)
        if (m.id == "clients")
            m.parametresSpecifiques["champsPersonnalises"] = Json::array(
                {Json{{"id", "f1"}, {"label", "Remise"}, {"type", "pourcentage"}},
                 Json{{"id", "f2"}, {"label", "Plafond"}, {"type", "montant"}},
                 Json{{"id", "f3"}, {"label", "Enfants"}, {"type", "nombre"}},
                 Json{{"id", "f4"}, {"label", "Note"}, {"type", "texte"}}});
    site.db.saveParametresModules(modules);
    const auto send = [&](const std::string& operation, const Json& args) {
        return lanRequest(till, "POST", "/tavrin_erp/_operation/" + operation,
                          Json{{"key", "k-" + std::to_string(++n_)}, {"args", args}}.dump(), 60000ms);
    };
    const auto create = [&](const std::string& id, const Json& fields) {
        Json c = clients::Client{.id = id, .nom = "CLIENT"}.toJson();
        c["champsPersonnalises"] = fields;
        return send(clients::kOpCreerClientAnnuaire, Json{{"client", c}});
    };
    const auto storedFields = [&](const std::string& id) {
        const auto c = site.db.getClientModelById(id);
        return c ? c->toJson().value("champsPersonnalises", Json::object()) : Json();
    };

    // As a till of the previous release sends them, typed: stored as numbers.
    const LanResponse ok =
        create("c-ok", Json{{"Remise", "12,5"}, {"Plafond", "1 500 000"}, {"Enfants", 3}, {"Note", "12,5"}});
    ASSERT_EQ(ok.status, 200) << ok.body;
    const Json stored = storedFields("c-ok");
    EXPECT_EQ(stored.value("Remise", Json()), Json(12.5));
    EXPECT_EQ(stored.value("Plafond", Json()), Json(1500000.0));
    EXPECT_EQ(stored.value("Enfants", Json()), Json(3.0));
    EXPECT_EQ(stored.value("Note", Json()), Json("12,5")) << "a text field keeps its text";

    const struct {
        const char* label;
        Json value;
    } refused[] = {{"Remise", "150"}, {"Plafond", "12,555"}, {"Enfants", "trois"}, {"Plafond", true}, {"Remise", -2}};
    int i = 0;
    for (const auto& r : refused) {
        SCOPED_TRACE(std::string(r.label) + " " + r.value.dump());
        const std::string id = "c-bad-" + std::to_string(++i);
        const LanResponse answer = create(id, Json{{r.label, r.value}});
        EXPECT_NE(answer.status, 200);
        EXPECT_NE(answer.body.find(std::string("« ") + r.label + " »"), std::string::npos) << answer.body;
        EXPECT_FALSE(site.db.getClientModelById(id));
    }

    // A form's edit of one: read the same way, refused the same way.
    const auto edit = [&](const Json& after) {
        RecordPatch p{.collection = patch_collections::kClients, .id = "c-ok"};
        p.champs["champsPersonnalises.Remise"] = Json{{"avant", 12.5}, {"apres", after}};
        return send(kOpAppliquerModifications, Json{{"patches", Json::array({p.toJson()})}});
    };
    EXPECT_EQ(edit("7,5").status, 200);
    EXPECT_EQ(storedFields("c-ok").value("Remise", Json()), Json(7.5));
    const LanResponse bad = edit("cent");
    EXPECT_NE(bad.status, 200);
    EXPECT_NE(bad.body.find("« Remise »"), std::string::npos) << bad.body;
    EXPECT_EQ(storedFields("c-ok").value("Remise", Json()), Json(7.5));
}

}  // namespace
}  // namespace tavrin::testing
