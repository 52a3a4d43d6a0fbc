/*
 * Checks the prospect service first on a local database, then between a server machine and a
 * client machine on loopback. The local tests share a fixture whose current user can be changed in
 * mid-test, and they compare the owner's list with what the database holds. The LAN tests act from
 * the client side and read the result in the server's own database, which shows where the work was
 * done. The last one sends the conversion request by hand, so that only the server's check of the
 * account is in play.
 */
#include "features/crm/services/prospect_service.h"

#include <gtest/gtest.h>

#include <set>

#include "core/database/isar_models/crm/prospect_isar.h"
#include "database_service_fixture.h"
#include "features/crm/services/crm_lan_test_fixture.h"
#include "features/users/services/user_service.h"
#include "platform/sqlite.h"

namespace tavrin::crm::prospect_service_testing {
namespace {

// The day sets both dates, so it also decides the place in a loaded list: day 5 was last active on
// 5 February and comes before day 1.
Prospect prospectSvcSample(const std::string& id, const std::string& prenom, const std::string& nom, int jour) {
    return Prospect{.id = id,
                    .nom = nom,
                    .prenom = prenom,
                    .entreprise = "Sahel SARL",
                    .email = prenom + "@sahel.sn",
                    .telephone = "690123456",
                    .source = "Web",
                    .dateCreation = DateTime::local(2026, 1, jour, 9, 0),
                    .derniereActivite = DateTime::local(2026, 2, jour, 9, 0),
                    .adresse = "12 rue du Port",
                    .ville = "Dakar"};
}

std::vector<std::string> prospectSvcIds(const std::vector<Prospect>& list) {
    std::vector<std::string> out;
    for (const auto& p : list) out.push_back(p.id);
    return out;
}

class ProspectServices : public tavrin::testing::DatabaseServiceTest {
protected:
    // The callable reads the fixture's user at each check, so assigning to it changes the rights
    // of a service that is already built.
    ProspectService make() {
        return ProspectService({.database = service.get(), .currentUser = [this] { return user; }});
    }
    std::optional<users::User> user = users::User{.id = "u1", .isAdmin = true};
};

TEST_F(ProspectServices, LoadsAndAddsLandInTheOwnersList) {
    ProspectService s = make();
    s.loadProspects();
    EXPECT_TRUE(s.prospects().empty());
    // Written straight to the database, past the service under test, so its list learns of these
    // two only from the next load.
    service->addProspect(prospectSvcSample("p1", "Awa", "Diallo", 1));
    service->addProspect(prospectSvcSample("p2", "Moussa", "Ba", 5));
    s.loadProspects();
    s.addProspect(prospectSvcSample("p3", "Fatou", "Sow", 20));
    // A load sorts p2 (5 February) before p1 (1 February). By date p3 (20 February) would come
    // first, but an add appends without sorting.
    EXPECT_EQ(prospectSvcIds(s.prospects()), (std::vector<std::string>{"p2", "p1", "p3"}))
        << "latest activity first, the added one last whatever its date";
    s.addProspects({});
    EXPECT_EQ(s.prospects().size(), 3u);
    // A failing read empties the list without failing; a failing store leaves it.
    db().withWriteConnection(
        [&](SqliteConnection& c) { c.exec("DROP TABLE " + quoteIdentifier(ProspectIsar::schema().name())); });
    // With the table gone the store throws before the append, so the three entries remain. The
    // load that follows swallows its own failure and replaces them with an empty list.
    EXPECT_THROW(s.addProspect(prospectSvcSample("p4", "A", "B", 2)), std::exception);
    EXPECT_EQ(s.prospects().size(), 3u);
    EXPECT_NO_THROW(s.loadProspects());
    EXPECT_TRUE(s.prospects().empty());
}

TEST_F(ProspectServices, IdentifiersOfOneMillisecondDiffer) {
    ProspectService s = make();
    std::set<std::string> ids;
    for (int i = 0; i < 500; ++i) ids.insert(s.generateNewId());
    // A set drops repeats, so 500 entries mean that no two identifiers were equal.
    EXPECT_EQ(ids.size(), 500u);
    EXPECT_TRUE(ids.begin()->starts_with("pros_"));
}

TEST_F(ProspectServices, RightsByRoad) {
    // Two accounts with no right in common: one may create prospects, the other may create leads
    // and change their status. Neither holds the conversion right itself.
    users::User vendeur{.id = "u2", .directPermissions = users::PermissionMap{{"crm_prospects", {"creer"}}}};
    users::User commercial{.id = "u3",
                           .directPermissions = users::PermissionMap{{"crm_leads", {"creer", "changer_statut"}}}};
    ProspectService s = make();
    // True only for a runtime_error, whose text must be the refusal; an exception of another kind
    // escapes and fails the test.
    auto refuse = [&](auto&& f) {
        try {
            f();
            return false;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Vous n'avez pas la permission d'effectuer cette action");
            return true;
        }
    };
    user = std::nullopt;
    EXPECT_TRUE(refuse([&] { s.addProspect(prospectSvcSample("p1", "A", "B", 1)); }));
    user = vendeur;
    EXPECT_FALSE(refuse([&] { s.addProspect(prospectSvcSample("p1", "A", "B", 1)); }));
    EXPECT_TRUE(refuse([&] { s.addProspects({prospectSvcSample("p2", "A", "B", 1)}, crmRightLeadCreer()); }));
    EXPECT_TRUE(refuse([&] { s.convertirEnClient(prospectSvcSample("p1", "A", "B", 1)); }));
    user = commercial;
    EXPECT_TRUE(refuse([&] { s.addProspect(prospectSvcSample("p3", "A", "B", 1)); }));
    // The same add that was just refused passes once the caller names the lead road: the right
    // depends on the road, not on the method alone.
    EXPECT_FALSE(refuse([&] { s.addProspect(prospectSvcSample("p3", "A", "B", 1), crmRightLeadCreer()); }));
    EXPECT_FALSE(refuse([&] { s.convertirEnClient(prospectSvcSample("p1", "A", "B", 1), crmRightLeadChangerStatut()); }));
    // The refused calls left no trace. p1 is still listed although it has been converted, because
    // a conversion does not change the list.
    EXPECT_EQ(prospectSvcIds(s.prospects()), (std::vector<std::string>{"p1", "p3"}));
    EXPECT_TRUE(service->getClientModelById("p1"));
}

TEST(ProspectServicesLan, AClientMachineAddsImportsAndConvertsOnTheServer) {
    tavrin::testing::crm_lan::CrmServeur serveur;
    tavrin::testing::crm_lan::CrmPosteClient poste(serveur);
    ASSERT_TRUE(poste.connected);
    // The client machine's own user is an administrator, so the local check lets every call
    // through and the test is about the transport.
    ProspectService s({.database = &poste.db, .currentUser = [] { return users::User{.id = "a", .isAdmin = true}; }});
    s.addProspect(prospectSvcSample("p1", "Awa", "Diallo", 1));
    s.addProspects({prospectSvcSample("p2", "Moussa", "Ba", 2), prospectSvcSample("p3", "", "Sow", 3)});
    // Counted in the server's database: one prospect from the single add and two from the batch.
    EXPECT_EQ(serveur.db.getProspects().size(), 3u);
    s.convertirEnClient(prospectSvcSample("p1", "Awa", "Diallo", 1));
    s.convertirEnClient(prospectSvcSample("p3", "", "Sow", 3));
    EXPECT_FALSE(serveur.db.getProspectById("p1")) << "the server machine removes the prospect";
    const auto client = serveur.db.getClientModelById("p1");
    ASSERT_TRUE(client);
    EXPECT_EQ(client->nom, "Awa Diallo");
    EXPECT_TRUE(client->code.starts_with("CLI_"));
    EXPECT_EQ(client->emailEffectif(), "Awa@sahel.sn");
    EXPECT_EQ(client->telephoneEffectif(), "690123456");
    // With an empty first name the client is called "Sow", without a leading space.
    EXPECT_EQ(serveur.db.getClientModelById("p3")->nom, "Sow");
    s.loadProspects();
    // Only p2 is left, since the other two became clients and the list was read again.
    EXPECT_EQ(prospectSvcIds(s.prospects()), (std::vector<std::string>{"p2"}));
}

// The server checks the asking account, whatever the client machine's own
// user holds: a seller without a conversion right is refused and the
// prospect stays; the lead pipeline's status right is enough.
TEST(ProspectServicesLan, TheServerChecksTheAskingAccountsConversionRight) {
    tavrin::testing::crm_lan::CrmServeur serveur;
    // The account is stored with the hash of its password, while the requests below sign in with
    // the password itself.
    const auto compte = [&](const std::string& id, users::PermissionMap droits) {
        users::User u{.id = id, .username = id, .directPermissions = std::move(droits)};
        u.passwordHash = users::UserService::hashPassword("secret-1");
        serveur.db.addUser(u);
    };
    compte("vendeur", users::PermissionMap{{"crm_prospects", {"creer"}}});
    compte("commercial", users::PermissionMap{{"crm_leads", {"changer_statut"}}});
    serveur.db.addProspect(prospectSvcSample("p1", "Awa", "Diallo", 1));
    // Neither account is a machine's: no client machine connects with them,
    // and the operation each asks itself is checked on its own rights.
    tavrin::testing::crm_lan::CrmPosteClient vendeur(serveur, std::pair<std::string, std::string>{"vendeur", "secret-1"});
    EXPECT_FALSE(vendeur.connected);
    // Posts the operation directly under the given account, without a ProspectService, so no check
    // on the client side can refuse first. The path ends with the operation's name, and the body
    // carries the key and the arguments.
    const auto convertir = [&](const std::string& compte, const std::string& key) {
        const Json body{{"key", key}, {"args", Json{{"prospect", prospectSvcSample("p1", "Awa", "Diallo", 1).toJson()}}}};
        return lanRequest(LanEndpoint{serveur.url(), compte, "secret-1"}, "POST",
                          std::string("/tavrin_erp/_operation/") + kOpConvertProspectToClient, body.dump(),
                          std::chrono::milliseconds(5000));
    };
    // Each call uses its own key, because an operation runs once for its key and the second
    // request must count as a new one.
    const LanResponse refus = convertir("vendeur", "k1");
    EXPECT_EQ(refus.status, 403);
    EXPECT_NE(refus.body.find(kCrmPermissionRefusee), std::string::npos) << refus.body;
    // The refusal must come before any change: the prospect is still there and no client was
    // created, which also leaves p1 ready for the second account.
    EXPECT_TRUE(serveur.db.getProspectById("p1"));
    EXPECT_FALSE(serveur.db.getClientModelById("p1"));

    EXPECT_EQ(convertir("commercial", "k2").status, 200);
    EXPECT_TRUE(serveur.db.getClientModelById("p1"));
}

}  // namespace
}  // namespace tavrin::crm::prospect_service_testing
