/*
 * Checks promotions over a real database file with the device clock held still, so that periods
 * can be tested to the microsecond. Most tests store promotions directly through the database
 * service, then act through PromotionService and read both sides. The last one adds a LAN server
 * and a client database in the same process, and checks that reads and writes of the client end up
 * in the server's data.
 */
#include "features/catalogue/services/promotion_service.h"

#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/journal_operation_service.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "database_service_fixture.h"
#include "features/catalogue/services/catalogue_ecritures.h"
#include "features/home/screens/home_figures.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "features/users/services/user_service.h"
#include "platform/clock.h"
#include "platform/plugins/secure_key_store.h"
#include "scoped_time_zone.h"

namespace tavrin::catalogue {
namespace {

using namespace std::chrono_literals;

// The creation and update stamps are set to the start of the period, so a test can tell a kept
// stamp from a renewed one.
Promotion promo(const std::string& id, DateTime debut, DateTime fin, bool actif = true) {
    return Promotion{.id = id, .nom = "Promo " + id, .dateDebut = debut, .dateFin = fin, .actif = actif,
                     .valeurRemise = 10, .articleIds = {"art-1"}, .createdAt = debut, .updatedAt = debut,
                     .createdBy = "u", .createdByName = "U"};
}

// Keeps the order of the list, so comparing ids checks the order as well as the content.
std::vector<std::string> ids(const std::vector<Promotion>& list) {
    std::vector<std::string> out;
    for (const auto& p : list) out.push_back(p.id);
    return out;
}

// The service over a real database file, the device clock held at a local
// time, a user of the test's own signed in.
class PromotionServiceTest : public testing::DatabaseServiceTest {
protected:
    // The clock is installed before the base opens the database, so nothing there sees the real
    // time. The user service needs the database, and the promotion service needs both, which fixes
    // the rest of the order.
    void SetUp() override {
        Clock::setInstance(clock);
        DatabaseServiceTest::SetUp();
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        users->setCurrentUser(admin);
        promotions = std::make_unique<PromotionService>(*service, users.get());
    }
    // Undoes SetUp backwards: promotions points to users, and users to the database, so each goes
    // before what it uses. The real clock returns last.
    void TearDown() override {
        promotions.reset();
        users.reset();
        DatabaseServiceTest::TearDown();
        Clock::setInstance(nullptr);
    }
    // Stands still between calls until a test advances the clock.
    DateTime now() const { return DateTime::now(); }

    // Must stay declared above clock: members are built in this order, and DateTime::local reads
    // the zone in force. With Brazzaville one hour ahead of UTC, 14:30 here is 13:30 UTC.
    testing::ScopedTimeZone tz{"Africa/Brazzaville"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::local(2026, 3, 10, 14, 30));
    users::User admin{.id = "u-admin", .username = "admin", .firstName = "Ada", .lastName = "Admin", .isAdmin = true};
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<PromotionService> promotions;
    // Written inside the test's own directory, so entries of other tests cannot appear in it.
    JournalOperationService journal{dir.file("journal_operations.json")};
    std::string journalText() {
        std::ifstream in(journal.file());
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

// The cases sit on the bounds or one microsecond off them. A period that starts and ends at the
// same instant is in force for exactly that instant.
TEST_F(PromotionServiceTest, InForceMeansSwitchedOnWithBothBoundsIncluded) {
    const DateTime t = now();
    service->savePromotion(promo("ends-now", t - 24h, t));
    service->savePromotion(promo("starts-now", t, t + 24h));
    service->savePromotion(promo("one-instant", t, t));
    service->savePromotion(promo("ended", t - 24h, t - 1us));
    service->savePromotion(promo("future", t + 1us, t + 24h));
    service->savePromotion(promo("off", t - 24h, t + 24h, false));

    EXPECT_EQ(ids(promotions->getPromotionsActives()), (std::vector<std::string>{"ends-now", "starts-now", "one-instant"}));

    // Read afresh: a microsecond later those ending now are over and the next one starts.
    clock->advance(1us);
    // At t + 1us, "ends-now" and "one-instant" have passed their end, "starts-now" goes on, and
    // "future" reaches its start.
    EXPECT_EQ(ids(promotions->getPromotionsActives()), (std::vector<std::string>{"starts-now", "future"}));
}

// The promotions are saved as b, c, a, with starts 48, 1 and 240 hours ago. That order is neither
// the one of the ids nor the one of the starts, so a sort by either would show.
TEST_F(PromotionServiceTest, InForceComeInStorageOrderWhateverTheirStarts) {
    const DateTime t = now();
    service->savePromotion(promo("b-middle", t - 48h, t + 24h));
    service->savePromotion(promo("c-latest", t - 1h, t + 24h));
    service->savePromotion(promo("a-oldest", t - 240h, t + 24h));

    EXPECT_EQ(ids(promotions->getPromotionsActives()), (std::vector<std::string>{"b-middle", "c-latest", "a-oldest"}));
    // The full list is sorted for the screens: latest start first.
    EXPECT_EQ(ids(promotions->getPromotions()), (std::vector<std::string>{"c-latest", "b-middle", "a-oldest"}));

    // Replacing one keeps its place among those in force.
    const auto ouverte = *promotions->getPromotionById("b-middle");
    auto edited = ouverte;
    edited.nom = "Renommée";
    RecordPatchSession session;
    promotions->enregistrer(ouverte, edited, session);
    EXPECT_EQ(ids(promotions->getPromotionsActives()), (std::vector<std::string>{"b-middle", "c-latest", "a-oldest"}));
    EXPECT_EQ(promotions->getPromotionById("b-middle")->nom, "Renommée");
    EXPECT_FALSE(promotions->getPromotionById("absent"));
}

TEST_F(PromotionServiceTest, ToggleStampsTheApplicationClockAndRefusesAMissingPromotion) {
    const DateTime t = now();
    service->savePromotion(promo("p1", t - 24h, t + 24h));
    // Moves the clock away from t, so the new stamp cannot be mistaken for a time used when the
    // promotion was made.
    clock->advance(5min);

    const Promotion off = promotions->togglePromotion("p1", false);
    EXPECT_FALSE(off.actif);
    // Both sides can be compared exactly because the clock does not move between the switch and
    // this line.
    EXPECT_EQ(off.updatedAt.microsecondsSinceEpoch(), MongoSyncService::now().microsecondsSinceEpoch());
    const auto stored = promotions->getPromotionById("p1");
    ASSERT_TRUE(stored);
    EXPECT_FALSE(stored->actif);
    EXPECT_EQ(stored->nom, "Promo p1");
    EXPECT_EQ(stored->createdAt, t - 24h);
    EXPECT_TRUE(promotions->getPromotionsActives().empty());

    try {
        promotions->togglePromotion("gone", true);
        // Reached only when no exception was thrown.
        ADD_FAILURE() << "a missing promotion was switched";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Promotion non trouvée");
    }

    promotions->deletePromotion("p1", journal);
    promotions->deletePromotion("p1", journal);  // already gone: nothing happens
    EXPECT_TRUE(promotions->getPromotions().empty());
    // Needed besides the next check: if the name were absent, find and rfind would both give npos
    // and be equal. Together the two lines say that the name appears exactly once.
    EXPECT_NE(journalText().find("Promo p1"), std::string::npos);
    EXPECT_EQ(journalText().find("Promo p1"), journalText().rfind("Promo p1")) << "journalled once";
}

TEST_F(PromotionServiceTest, WritesNeedTheRightToManagePromotions) {
    const DateTime t = now();
    // Stored through the database service, which is how a promotion can be there before any right
    // is checked.
    service->savePromotion(promo("p1", t - 24h, t + 24h));

    users::User vendeur{.id = "u-v", .username = "v", .firstName = "Vic", .lastName = "Vente"};
    users->setCurrentUser(vendeur);
    EXPECT_FALSE(promotions->peutGerer());
    // Gives the text of the error, or "accepted" when the write went through, so a missing check
    // fails the comparison instead of passing unnoticed.
    const auto refused = [](auto&& write) {
        try {
            write();
            return std::string("accepted");
        } catch (const std::exception& e) {
            return std::string(e.what());
        }
    };
    const std::string refusal = "Vous n'avez pas la permission d'effectuer cette action";
    RecordPatchSession session;
    EXPECT_EQ(refused([&] { promotions->enregistrer(std::nullopt, promo("p2", t, t + 24h), session); }), refusal);
    EXPECT_EQ(refused([&] { promotions->togglePromotion("p1", false); }), refusal);
    EXPECT_EQ(refused([&] { promotions->deletePromotion("p1", journal); }), refusal);
    // The refused writes must leave no trace: p2 was not stored, p1 was not deleted, and the next
    // line checks that it is still switched on.
    EXPECT_EQ(ids(promotions->getPromotions()), (std::vector<std::string>{"p1"}));
    EXPECT_TRUE(promotions->getPromotionById("p1")->actif);
    EXPECT_EQ(promotions->getPromotionsActives().size(), 1u) << "reading stays open to the counter";

    // The right alone is enough; the user is still no administrator.
    vendeur.directPermissions.set("catalogue", {"gerer_promotions"});
    users->setCurrentUser(vendeur);
    EXPECT_TRUE(promotions->peutGerer());
    EXPECT_FALSE(promotions->togglePromotion("p1", false).actif);

    // With nobody signed in there is no user to ask, and the answer is no.
    users->logout();
    EXPECT_FALSE(promotions->peutGerer());
}

TEST_F(PromotionServiceTest, TheHomeCountsThePromotionsInForce) {
    const DateTime t = now();
    service->savePromotion(promo("a", t - 24h, t + 24h));
    service->savePromotion(promo("b", t, t + 24h));
    service->savePromotion(promo("off", t - 24h, t + 24h, false));
    home::FigureSources sources;
    // The home asks for the figure through this function, so the count follows the same rule as
    // the counter. Here "b" starts exactly at t and counts, while "off" does not, which gives 2.
    sources.activePromotions = [&] { return static_cast<std::int64_t>(promotions->getPromotionsActives().size()); };
    const auto figures = home::loadFigures(*service, sources, {.pos = true, .flags = {.catalogue = true}, .now = t});
    ASSERT_TRUE(figures.modules.catalogue);
    EXPECT_EQ(figures.modules.catalogue->promos, 2);
}

// A client machine: no database of its own, the real LAN server of the
// server machine on loopback.
TEST_F(PromotionServiceTest, AClientReadsTheServersPromotionsAndNoneOnceItStops) {
    const DateTime t = now();
    service->savePromotion(promo("b", t - 48h, t + 24h));
    service->savePromotion(promo("a", t - 1h, t + 24h));
    service->savePromotion(promo("off", t - 1h, t + 24h, false));
    // The switch is a patch the server applies, the removal its own operation.
    users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
    // Both kinds of operation are registered before the server starts, so they are known when the
    // client's first write arrives.
    registerCatalogueEcrituresLanOperations(LanOperationRegistry::instance());
    // Port 0 lets the system choose a free port; the client asks the server for the number it got.
    auto server = std::make_unique<EmbeddedCouchServer>(
        EmbeddedCouchServer::Options{.service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
    ASSERT_TRUE(server->start(false));

    // The client has preferences of its own. The objects that follow point to those declared
    // before them, and being destroyed in reverse order they never outlive what they use.
    testing::TempDir clientDir;
    Preferences clientPrefs{clientDir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &clientPrefs, .secrets = &secrets}};
    const auto [user, password] = server->localCredential();
    ASSERT_TRUE(connection.connect("http://127.0.0.1:" + std::to_string(server->port()), user, password));
    DataRepositoryCore core{{.connection = &connection}};
    DataRepositoryChannels channels;
    DataRepository repository{core, channels};
    SyncChangeLogService clientLog;
    IsarDatabaseService clientDb{{.preferences = &clientPrefs, .repository = &repository, .changeLog = &clientLog}};
    clientDb.initializeClientMode();
    // Shares the user service of the fixture, so the administrator's rights apply to the client's
    // writes too.
    PromotionService onClient(clientDb, users.get());

    // The server's document lists them latest start first.
    EXPECT_EQ(ids(onClient.getPromotionsActives()), (std::vector<std::string>{"a", "b"}));
    onClient.togglePromotion("a", false);
    EXPECT_FALSE(service->getPromotionById("a")->actif) << "the switch reached the server's file";
    EXPECT_EQ(ids(onClient.getPromotionsActives()), (std::vector<std::string>{"b"}));
    onClient.deletePromotion("off", journal);
    EXPECT_FALSE(service->getPromotionById("off")) << "the removal reached the server's file";
    // On the server machine a second deletion does nothing. Here it is a new operation, and the
    // server answers it with a refusal that the client throws.
    std::string refus;  // a new deletion of the promotion gone
    try {
        onClient.deletePromotion("off", journal);
    } catch (const std::exception& e) {
        refus = e.what();
    }
    EXPECT_EQ(refus, "Cette promotion a été supprimée entre-temps");

    server->stop();
    core.clearCache();  // nothing held from before: the server alone could answer
    // An unreachable server gives empty lists and no exception, so the counter goes on without
    // promotions.
    EXPECT_TRUE(onClient.getPromotionsActives().empty());
    EXPECT_TRUE(onClient.getPromotions().empty());
}

}  // namespace
}  // namespace tavrin::catalogue
