/*
 * Runs the campaign service against a real database file and a loopback gateway, then checks both
 * ends: the requests the gateway received and the campaign, history and journal left in storage.
 * The fixture gives each test three clients who differ in consent and contact details, so the
 * expected counts follow from who is reachable on the channel. Sends start from a copy of the
 * campaign, and that copy must match the stored one, which is why several tests read it back
 * before sending again. Plain tests cover recipient selection, placeholders and contact import
 * without a database. The last test repeats the writes from a client machine and looks for their
 * effect on the server.
 */
#include "features/messagerie/services/campagne_service.h"

#include <gtest/gtest.h>

#include <fstream>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/journal_operation_service.h"
#include "core/services/lan_operations.h"
#include "database_service_fixture.h"
#include "features/messagerie/services/campagne_import.h"
#include "features/messagerie/services/messaging_service.h"
#include "gateway_stand_in.h"
#include "platform/plugins/secure_key_store.h"
#include "temp_dir.h"
#include "lan_site_machines.h"

namespace tavrin::testing {
namespace {

using messagerie::Campagne;
using messagerie::CampagneService;
using messagerie::CanalDiffusion;

// Injected as the service's clock, so the stored updatedAt can be compared to the microsecond.
const DateTime kCampagneMongoNow = DateTime::utc(2026, 3, 1, 9, 0, 0);

// An empty phone, e-mail or town leaves its map out altogether, so the client lacks the field and
// does not hold a blank value. Every consent starts granted and the group is "grp-1"; a test
// withdraws or changes what it needs. prenom is never set, which makes {{prenom}} expand to
// nothing.
clients::Client campagneClient(std::string id, std::string nom, std::string tel, std::string email = {},
                               std::string ville = {}) {
    clients::Client c;
    c.id = std::move(id);
    c.nom = std::move(nom);
    c.groupeId = "grp-1";
    c.accepteWhatsApp = c.accepteSMS = c.accepteMail = true;
    if (!tel.empty()) c.champsPersonnalises.set("telephones", clients::MapChamps{{"mobile", tel}});
    if (!email.empty()) c.champsPersonnalises.set("emails", clients::MapChamps{{"pro", email}});
    if (!ville.empty())
        c.champsPersonnalises.set(
            "adresses", clients::MapChamps{{"principale", clients::MapChamps{{"ville", ville},
                                                                            {"pays", "Congo"},
                                                                            {"complete", "12 rue " + ville}}}});
    return c;
}

// The features are granted under the messaging module only. With admin set the list can stay
// empty, as an administrator holds every right.
users::User campagneUser(std::vector<std::string> features, bool admin = false) {
    users::User u;
    u.id = "u-1";
    u.username = "awa";
    u.firstName = "Awa";
    u.lastName = "Ngoma";
    u.isAdmin = admin;
    u.directPermissions.set(messagerie::kMessagerieModule, std::move(features));
    return u;
}

// The id is fixed, so a test that stores a second campaign must change the id or delete the first.
// The dates lie before the injected clock, which makes a rewritten updatedAt distinguishable from
// an untouched createdAt.
Campagne campagneDe(CanalDiffusion canal, std::string message = "Bonjour {{nom}} de {{ville}}") {
    return Campagne{.id = "camp_1",
                    .nom = "Soldes",
                    .objet = "Promo",
                    .message = std::move(message),
                    .canal = canal,
                    .groupeId = "grp-1",
                    .createdAt = DateTime::utc(2026, 1, 1, 0, 0, 0),
                    .updatedAt = DateTime::utc(2026, 1, 1, 0, 0, 0)};
}

class CampagneServiceTest : public DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        // Built here and not as a member initializer because it needs the database service, which
        // is used once the base SetUp has run.
        messaging = std::make_unique<MessagingService>(MessagingService::Options{
            .baseUrl = gateway.url(), .timeout = std::chrono::seconds(5), .database = service.get()});
        // The group of three: one declines WhatsApp, one has no phone.
        groupe = {campagneClient("c1", "Alpha", "061", "alpha@x.cg", "Brazzaville"),
                  campagneClient("c2", "Beta", "062", "beta@x.cg"), campagneClient("c3", "Gamma", "", "gamma@x.cg")};
        // Beta keeps only SMS and notifications. Reachable clients are therefore Alpha alone on
        // WhatsApp, Alpha and Beta by SMS, Alpha and Gamma by e-mail, while a notification is
        // tried for all three.
        groupe[1].accepteWhatsApp = false;
        groupe[1].accepteMail = false;
    }
    CampagneService campagnes(IsarDatabaseService* db = nullptr) {
        return CampagneService({.database = db ? db : service.get(), .messaging = messaging.get(), .journal = &journal,
                                .nowMongo = [] { return kCampagneMongoNow; }});
    }
    // Sends as the administrator with a stop that is never raised; tests about rights or stopping
    // call the service directly.
    messagerie::EnvoiCampagneResultat envoyer(const Campagne& c, const std::vector<clients::Client>& dest,
                                              std::function<void(int, int)> progress = {}) {
        std::atomic<bool> stop{false};
        return campagnes().envoyer(&admin, c, dest, progress, stop);
    }
    GatewayStandIn gateway;
    // dir belongs to the base class, so it is already constructed when this initializer uses it.
    JournalOperationService journal{dir.file("journal.json")};
    std::unique_ptr<MessagingService> messaging;
    users::User admin = campagneUser({}, true);
    std::vector<clients::Client> groupe;
};

TEST_F(CampagneServiceTest, AWhatsAppCampaignSkipsTheUnreachableAndStoresItsCountsOnce) {
    const Campagne c = campagneDe(CanalDiffusion::whatsapp);
    service->addCampagne(c);
    const auto dest = messagerie::destinatairesCampagne(c, groupe);
    ASSERT_EQ(dest.size(), 3u);
    std::vector<std::pair<int, int>> steps;
    const auto r = envoyer(c, dest, [&](int i, int n) { steps.emplace_back(i, n); });
    // Progress counts recipients gone through, not requests: it reaches 3 of 3 although two of
    // them are skipped.
    EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    const auto requests = gateway.requests();
    ASSERT_EQ(requests.size(), 1u);
    // The WhatsApp request carries the subject in bold above the text, while the history record
    // checked below holds the text alone.
    EXPECT_EQ(requests[0].rawBody, R"({"tel":"061","sms":"*[Promo]*\n\nBonjour Alpha de Brazzaville"})");
    EXPECT_EQ(r.succes, 1);
    // Beta without consent and Gamma without a phone are skipped, and a skipped recipient is
    // neither a success nor an error.
    EXPECT_EQ(r.erreurs, 0);
    EXPECT_FALSE(r.interrompu);
    ASSERT_EQ(service->getMessages().size(), 1u);
    EXPECT_EQ(service->getMessages()[0].contenu, "Bonjour Alpha de Brazzaville");
    const auto stored = service->getCampagnes();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].statut, messagerie::StatutCampagne::envoyee);
    EXPECT_EQ(stored[0].envoyesCount, 1);
    EXPECT_EQ(stored[0].erreursCount, 0);
    EXPECT_EQ(stored[0].updatedAt.microsecondsSinceEpoch(), kCampagneMongoNow.microsecondsSinceEpoch());
    EXPECT_TRUE(stored[0].dateEnvoi);
    EXPECT_EQ(stored[0].createdAt.microsecondsSinceEpoch(), c.createdAt.microsecondsSinceEpoch());
}

// A stopped campaign, as stored data brings one, is sent like the others; a
// stop stored after the user read the campaign refuses the send and stores
// nothing.
TEST_F(CampagneServiceTest, AStoppedCampaignIsSentAndAStopSinceTheReadingRefusesTheSend) {
    // The copy passed to the send is stopped exactly as the stored one is. Nothing changed since
    // it was read, so the status alone does not block the send.
    Campagne stoppee = campagneDe(CanalDiffusion::whatsapp);
    stoppee.statut = messagerie::StatutCampagne::annulee;
    service->addCampagne(stoppee);
    const auto r = envoyer(stoppee, messagerie::destinatairesCampagne(stoppee, groupe));
    EXPECT_EQ(r.succes, 1);
    auto stored = service->getCampagnes();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].statut, messagerie::StatutCampagne::envoyee);
    EXPECT_EQ(stored[0].envoyesCount, 1);

    Campagne lue = campagneDe(CanalDiffusion::whatsapp);
    lue.id = "camp_2";
    service->addCampagne(lue);
    // Only the stored campaign becomes stopped; lue still holds the earlier status, and that
    // difference is what gets the send refused.
    Campagne arretee = lue;
    arretee.statut = messagerie::StatutCampagne::annulee;
    service->updateCampagne(arretee);
    // The first campaign already posted a request, so the check below compares with this count and
    // not with zero.
    const auto avant = gateway.requests().size();
    try {
        envoyer(lue, messagerie::destinatairesCampagne(lue, groupe));
        ADD_FAILURE() << "a campaign stopped since it was read is sent";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cette campagne a été arrêtée entre-temps : elle ne peut plus être envoyée");
    }
    EXPECT_EQ(gateway.requests().size(), avant);
    // camp_1 is stored as well, so the campaign is looked up by id and not by position.
    for (const auto& c : service->getCampagnes())
        if (c.id == "camp_2") EXPECT_EQ(c.statut, messagerie::StatutCampagne::annulee);
}

TEST_F(CampagneServiceTest, EachChannelHasItsOwnPreconditionsAndAResendReplacesTheCounts) {
    struct Case {
        CanalDiffusion canal;
        std::vector<std::string> paths;
        int succes, erreurs;
    };
    // SMS: Gamma has no phone (skipped); e-mail: Beta declines mails;
    // notification: everyone is tried, Gamma fails without a number.
    for (const Case& k : {Case{CanalDiffusion::sms, {"/send_sms", "/send_sms"}, 2, 0},
                          Case{CanalDiffusion::email, {"/send_email", "/send_email"}, 2, 0},
                          Case{CanalDiffusion::notification,
                               {"/create_notifications_number", "/create_notifications_number"}, 2, 1}}) {
        SCOPED_TRACE(std::string(messagerie::canalDiffusionLabel(k.canal)));
        // The gateway keeps its requests across rounds; without this the paths of one channel
        // would be added to those of the next.
        gateway.clear();
        const Campagne c = campagneDe(k.canal, "Salut {{nom}} {{prenom}}{{inconnu}}");
        service->addCampagne(c);
        const auto r = envoyer(c, groupe);
        std::vector<std::string> paths;
        for (const auto& q : gateway.requests()) paths.push_back(q.path);
        EXPECT_EQ(paths, k.paths);
        EXPECT_EQ(r.succes, k.succes);
        // For the notification, Gamma counts as an error though only two requests reach the
        // gateway: the failure comes before any request is posted.
        EXPECT_EQ(r.erreurs, k.erreurs);
        EXPECT_EQ(service->getCampagnes()[0].envoyesCount, k.succes);
        EXPECT_EQ(service->getCampagnes()[0].erreursCount, k.erreurs);
        // Each round stores a campaign of the same id, so the previous one has to go first; it
        // also keeps index 0 the campaign under test.
        service->deleteCampagne(c.id);
    }
    // The gateway still holds the last round, the notification. The empty prenom is replaced by
    // nothing, and the unknown {{inconnu}} stays as written.
    EXPECT_EQ(gateway.requests()[0].body["contenu"], "Salut Alpha {{inconnu}}");

    // A resend of a sent campaign replaces its counts, never adds to them.
    Campagne c = campagneDe(CanalDiffusion::sms);
    service->addCampagne(c);
    envoyer(c, groupe);
    // The first send changed the stored campaign, so the resend must start from a fresh copy; the
    // old one would be refused as sent meanwhile.
    c = service->getCampagnes()[0];
    // Both SMS sends now fail. The counts go from 2 and 0 to 0 and 2; adding to them would have
    // left 2 and 2.
    gateway.answer("/send_sms", {500, "panne", "text/plain"});
    envoyer(c, groupe);
    EXPECT_EQ(service->getCampagnes()[0].envoyesCount, 0);
    EXPECT_EQ(service->getCampagnes()[0].erreursCount, 2);
}

TEST_F(CampagneServiceTest, AStopEndsAfterTheSendInFlightAndAStopBeforeTheFirstStoresNothing) {
    std::vector<clients::Client> cinq;
    for (int i = 1; i <= 5; ++i) cinq.push_back(campagneClient("k" + std::to_string(i), "K", "06" + std::to_string(i)));
    const Campagne c = campagneDe(CanalDiffusion::sms);
    service->addCampagne(c);
    std::atomic<bool> stop{false};
    // The stop is raised in the progress call of the second send, after the stop was read for that
    // send, so it still goes out and the third does not. With 5 recipients and 2 gone through,
    // nonTraites is 3.
    const auto r = campagnes().envoyer(&admin, c, cinq, [&](int i, int) { stop = i == 2; }, stop);
    EXPECT_TRUE(r.interrompu);
    EXPECT_EQ(r.succes, 2);
    EXPECT_EQ(r.nonTraites(), 3);
    EXPECT_EQ(gateway.requests().size(), 2u);
    // An interrupted run still stores its outcome, with the counts reached.
    EXPECT_EQ(service->getCampagnes()[0].envoyesCount, 2);

    std::atomic<bool> stopAtOnce{true};
    // The campaign is read back so that the run is not refused as outdated, leaving the early stop
    // as the reason nothing is sent.
    const auto none = campagnes().envoyer(&admin, service->getCampagnes()[0], cinq, {}, stopAtOnce);
    EXPECT_FALSE(none.enregistree);
    EXPECT_EQ(none.nonTraites(), 5);
    EXPECT_EQ(gateway.requests().size(), 2u);
}

TEST_F(CampagneServiceTest, RightsAreCheckedWhereTheOperationRunsAndADeletionIsJournaled) {
    const Campagne c = campagneDe(CanalDiffusion::sms);
    // Holds the right to create and no other, so creer passes and the other three operations are
    // refused.
    const users::User vendeur = campagneUser({"creer_campagne"});
    std::atomic<bool> stop{false};
    auto s = campagnes();
    s.creer(&vendeur, c);
    EXPECT_EQ(service->getCampagnes().size(), 1u);
    // Turns a call into the message of its refusal. A call that goes through gives "accepté",
    // which matches no expected message, so a missing check shows up as a plain text difference.
    const auto refus = [](auto&& f) {
        try {
            f();
        } catch (const std::runtime_error& e) {
            return std::string(e.what());
        }
        return std::string("accepté");
    };
    const std::string attendu = "Vous n'avez pas la permission d'effectuer cette action";
    // base and edited are the same campaign: even a save that changes nothing needs the right.
    EXPECT_EQ(refus([&] { s.modifier(&vendeur, c, c); }), attendu);
    EXPECT_EQ(refus([&] { s.supprimer(&vendeur, c); }), attendu);
    EXPECT_EQ(refus([&] { s.envoyer(&vendeur, c, groupe, {}, stop); }), attendu);
    EXPECT_EQ(refus([&] { s.creer(nullptr, c); }), attendu);
    EXPECT_TRUE(gateway.requests().empty());
    // Sent as the administrator, so the rights pass and the empty recipient list is what gets
    // refused.
    EXPECT_EQ(refus([&] { s.envoyer(&admin, c, {}, {}, stop); }), "Aucun destinataire pour cette campagne");

    s.supprimer(&admin, c);
    EXPECT_TRUE(service->getCampagnes().empty());
    // Read from the file and not through the journal object, which proves the entry was written to
    // disk. It must carry the campaign's name and the user's full name.
    std::ifstream in(dir.file("journal.json"));
    const Json j = Json::parse(in);
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].value("collection", ""), "campagnes");
    EXPECT_EQ(j[0].value("recordId", ""), "camp_1");
    EXPECT_NE(j[0].dump().find("Soldes"), std::string::npos);
    EXPECT_NE(j[0].dump().find("Awa Ngoma"), std::string::npos);
}

TEST(CampagneRecipients, GroupThenNamedThenEveryClientAndPlaceholdersFromTheFirstAddress) {
    auto a = campagneClient("a", "A", "061", "", "Pointe-Noire");
    auto b = campagneClient("b", "B", "062");
    b.groupeId = "grp-2";
    const std::vector<clients::Client> all{a, b};
    Campagne c = campagneDe(CanalDiffusion::sms);
    // A group no client belongs to gives no recipients, even with a loaded client named: there is
    // no fallback from the group to the names.
    c.groupeId = "grp-inconnu";
    c.clientIds = {"a"};
    EXPECT_TRUE(messagerie::destinatairesCampagne(c, all).empty()) << "the group wins over the named clients";
    c.groupeId.reset();
    EXPECT_EQ(messagerie::destinatairesCampagne(c, all).size(), 1u);
    // A named client that is not loaded is dropped without an error, so "b" comes first.
    c.clientIds = {"b", "absent"};
    EXPECT_EQ(messagerie::destinatairesCampagne(c, all)[0].id, "b");
    c.clientIds.clear();
    EXPECT_EQ(messagerie::destinatairesCampagne(c, all).size(), 2u);

    const std::string m = "{{nom}}|{{prenom}}|{{telephone1}}|{{email}}|{{adresse}}|{{ville}}|{{pays}}|{{nom}}|{{x}}";
    EXPECT_EQ(messagerie::remplacerParametres(m, a), "A||061||12 rue Pointe-Noire|Pointe-Noire|Congo|A|{{x}}");
    // b has no e-mail and no address, so {{email}}, {{adresse}}, {{ville}} and {{pays}} all become
    // empty, leaving five bars between the phone and the repeated name.
    EXPECT_EQ(messagerie::remplacerParametres(m, b), "B||062|||||B|{{x}}");
}

// Contacts of a file match clients by first phone or first e-mail.
TEST(CampagneImport, CsvAndJsonContactsMatchClientsInFileOrder) {
    // Spaces and dashes in a phone do not count: "06 123-45" matches the file's "0612345". The
    // second client's e-mail differs from the file's by case alone and matches too.
    auto a = campagneClient("a", "A", "06 123-45", "a@x.cg");
    auto b = campagneClient("b", "B", "", "Bee@X.cg");
    const std::vector<clients::Client> clients{a, b};
    // One text covers an upper-case extension, a byte order mark, semicolons, CRLF line ends and
    // headers in mixed case and another order. The literal is split after \xBF because the E of
    // "Email" is a hex digit and would be read as part of the escape.
    const auto csvContacts = messagerie::lireContacts(
        "contacts.CSV", "\xEF\xBB\xBF" "Email;NOM;Telephone\r\nbee@x.cg;Bea;\r\n;Inconnu;099\r\n;Ali;0612345\r\n");
    ASSERT_EQ(csvContacts.size(), 3u);
    EXPECT_EQ(csvContacts[0].nom, "Bea");
    const auto matched = messagerie::rapprocherContacts(csvContacts, clients);
    EXPECT_EQ(matched[0].clientId, "b");
    // A contact that matches no client stays in the list without a client id, and is left out of
    // the ids collected below.
    EXPECT_FALSE(matched[1].clientId);
    EXPECT_EQ(matched[2].clientId, "a");
    // The ids follow the file's order, b before a, not that of the clients.
    EXPECT_EQ(messagerie::clientIdsImportes(matched), (std::vector<std::string>{"b", "a"}));

    const auto json = messagerie::lireContacts(
        "c.json", R"([{"nom":"Ali","telephone":"0612345"},{"Nom":"Quote, \"x\"","email":"A@x.cg"}])");
    ASSERT_EQ(json.size(), 2u);
    EXPECT_EQ(json[1].nom, "Quote, \"x\"");
    // The first contact matches a by phone and the second by e-mail, yet a is listed once.
    EXPECT_EQ(messagerie::clientIdsImportes(messagerie::rapprocherContacts(json, clients)),
              (std::vector<std::string>{"a"}));
    // Here the separator is a comma, and the quotes keep the one inside the name from splitting
    // the field.
    EXPECT_EQ(messagerie::lireContacts("q.csv", "nom,telephone\n\"Dupont, Jean\",061\n")[0].nom, "Dupont, Jean");

    // In turn: broken JSON, an object where an array is expected, an empty file, a header with no
    // known column, and a header without rows. All end in the same message.
    for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
             {"x.json", "{pas du json"}, {"x.json", "{\"nom\":\"A\"}"}, {"x.csv", ""}, {"x.csv", "prenom;ville\nA;B\n"},
             {"x.csv", "nom;telephone\n"}}) {
        SCOPED_TRACE(text);
        try {
            messagerie::lireContacts(name, text);
            ADD_FAILURE() << "read";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), "Impossible de lire le fichier");
        }
    }
}

// A client machine of a real LAN server: its campaign writes land on the server.
using CampagnePoste = tavrin::testing::LanClientMachineInTempDir<>;

TEST_F(CampagneServiceTest, AClientMachineCreatesSendsAndDeletesOnTheServer) {
    // The client machine's writes reach the server as named operations, so these must be
    // registered before the first one is sent.
    messagerie::registerCampagneLanOperations(LanOperationRegistry::instance());
    // Port 0 lets the system choose a free port, which is read back from the server once it has
    // started.
    EmbeddedCouchServer server({.service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
    ASSERT_TRUE(server.start(false));
    CampagnePoste poste("http://127.0.0.1:" + std::to_string(server.port()), server.localCredential());
    ASSERT_TRUE(poste.connected);
    // Bound to the client machine's database, so the history records of the send take the same way
    // to the server as the campaign's writes.
    MessagingService posteMessaging{{.baseUrl = gateway.url(), .timeout = std::chrono::seconds(5), .database = &poste.db}};
    CampagneService s({.database = &poste.db, .messaging = &posteMessaging, .journal = &journal,
                       .nowMongo = [] { return kCampagneMongoNow; }});
    const Campagne c = campagneDe(CanalDiffusion::whatsapp);
    s.creer(&admin, c);
    // service is the server's database: the campaign created through poste.db must be found here.
    ASSERT_EQ(service->getCampagnes().size(), 1u);
    std::atomic<bool> stop{false};
    s.envoyer(&admin, c, groupe, {}, stop);
    EXPECT_EQ(service->getCampagnes()[0].statut, messagerie::StatutCampagne::envoyee);
    // Only Alpha is reachable on WhatsApp, so the count and the history each show one message, as
    // in a send made on the server itself.
    EXPECT_EQ(service->getCampagnes()[0].envoyesCount, 1);
    EXPECT_EQ(service->getMessages().size(), 1u) << "the history is kept on the server";
    s.supprimer(&admin, service->getCampagnes()[0]);
    EXPECT_TRUE(service->getCampagnes().empty());
}

}  // namespace
}  // namespace tavrin::testing
