// Staff writes from a client machine through the project's LAN server on
// loopback, whose database is a real file: identifiers the server draws,
// the default seeding done once on the server, and the server machine's
// screens told of a client's staff write.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <functional>
#include <set>

#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/data_repository_feed.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "database_service_fixture.h"
#include "features/personnel/services/conge_service.h"
#include "features/personnel/services/department_service.h"
#include "features/personnel/services/personnel_lan_operations.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "features/personnel/services/personnel_service.h"
#include "features/personnel/services/staff_creation.h"
#include "features/pointage/services/pointage_service.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/plugins/secure_key_store.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"

namespace tavrin::personnel {
namespace {

using namespace std::chrono_literals;
using tavrin::testing::TempDir;

// The drivable clock and a main loop the test drains, set before anything else.
struct StaffLanClock {
    // The member initializers have run by the time this body does, so both pointers are set when
    // they are installed.
    StaffLanClock() {
        Clock::setInstance(clock);
        Dispatcher::setMain(mainLoop);
    }
    // Unhooks both instances before the members that own them are released.
    ~StaffLanClock() {
        Dispatcher::setMain(nullptr);
        Clock::setInstance(nullptr);
    }
    // The time stands still at 09:00 UTC on 2 June 2025 unless a test advances it, so a stored
    // creation date can be compared exactly.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2025, 6, 2, 9, 0));
    std::shared_ptr<ManualDispatcher> mainLoop = std::make_shared<ManualDispatcher>();
};

// A client machine: no database of its own, the real data repository.
using StaffLanPoste = tavrin::testing::LanClientMachineInTempDir<>;

users::User staffLanAdmin() {
    users::User u;
    u.id = "boss";
    u.username = "boss";
    u.isAdmin = true;
    return u;
}

Personnel staffLanMembre(const std::string& nom) {
    Personnel p;
    p.nom = nom;
    p.prenom = "P";
    p.email = nom + "@site.test";
    p.statut = "Actif";
    return p;
}

// Bases are built in the order written, so the clock and the main loop are installed before the
// database fixture is constructed, and removed after it is destroyed.
class StaffLanTest : protected StaffLanClock, public tavrin::testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        // The operations are registered before the server starts, so they are known by the time
        // the client sends its first request.
        registerPersonnelLanOperations(LanOperationRegistry::instance());
        users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
        // Port 0 lets the system pick a free port. The real one is known only after start, which
        // is why the client machine is made last, from server->port().
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        poste = std::make_unique<StaffLanPoste>("http://127.0.0.1:" + std::to_string(server->port()),
                                                server->localCredential());
        ASSERT_TRUE(poste->connected);
    }
    // Takes things down against their order of use: the subscription before the feed it listens
    // to, the feed before the core it was built on, the client before its server. The drain then
    // runs what is still queued on the main loop while the database fixture is up.
    void TearDown() override {
        counterWatch = {};
        feed.reset();
        serverCore.reset();
        poste.reset();
        server.reset();
        mainLoop->drain();
        DatabaseServiceTest::TearDown();
    }
    PersonnelService::Accounts admin() { return {.actor = [] { return std::optional(staffLanAdmin()); }, .deactivate = {}}; }
    // The server machine's own repository feed, following its database.
    void followServerDatabase() {
        // The core comes first because the feed is built on a reference to it.
        serverCore = std::make_unique<DataRepositoryCore>(
            DataRepositoryCore::Options{.connection = &serverConnection, .database = service.get()});
        feed = std::make_unique<DataRepositoryFeed>(*serverCore, serverChannels);
        // Listening starts before the watchers are set up, so the first step of the counter is
        // recorded too.
        counterWatch = feed->refreshCounter().listen([this](const int& v) { seenCounter.push_back(v); });
        feed->setupIsarWatchers();
    }
    // The first drain runs what a write has queued, the advance brings due what waits up to 800 ms
    // on the clock, and the second drain runs what that in turn queued.
    void settle() {
        mainLoop->drain();
        clock->advance(800ms);
        mainLoop->drain();
    }

    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<StaffLanPoste> poste;
    // Declared before serverConnection, whose initializer takes its address; members are built in
    // the order written and destroyed in reverse.
    InMemorySecureKeyStore serverSecrets;
    DadudService serverConnection{{.preferences = &prefs, .secrets = &serverSecrets}};
    std::unique_ptr<DataRepositoryCore> serverCore;
    DataRepositoryChannels serverChannels;
    std::unique_ptr<DataRepositoryFeed> feed;
    Subscription counterWatch;
    // The counter's values in the order they arrived, so a test sees extra or missing steps and
    // not just the last value.
    std::vector<int> seenCounter;
};

TEST_F(StaffLanTest, AClientAndTheServerNeverShareAnIdentifier) {
    PersonnelService onServer({}, *service, admin());
    PersonnelService onClient({}, poste->db, admin());
    // Both lists are loaded once, while the database is empty. Neither service reloads during the
    // loop, so an id worked out from its own list would collide with the other's.
    onServer.loadPersonnel();
    onClient.loadPersonnel();
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(onServer.addPersonnel(staffLanMembre("serveur" + std::to_string(i))).id);
        ids.push_back(onClient.addPersonnel(staffLanMembre("poste" + std::to_string(i))).id);
    }
    // A set drops duplicates: three ids from each side make six, and a single shared one would
    // leave five.
    EXPECT_EQ(std::set<std::int64_t>(ids.begin(), ids.end()).size(), 6u);
    EXPECT_EQ(service->getPersonnels().size(), 6u) << "no row replaced another";
    // The reload brings the server's own three members into the client's list.
    onClient.loadPersonnel();
    EXPECT_EQ(onClient.personnel().size(), 6u);
}

TEST_F(StaffLanTest, ClientsSeedTheDefaultsOnceOnTheServer) {
    DepartmentService first(poste->db);
    first.loadAll();
    EXPECT_EQ(first.totalDepartments(), 5);
    EXPECT_EQ(first.competences().size(), 12u);
    EXPECT_EQ(service->getDepartments().size(), 5u);
    EXPECT_EQ(service->getCompetences().size(), 12u);
    // A second client and a service on the server's own database both load after the first
    // seeding. The counts must stay at 5 and 12 where a repeated seeding would add to them.
    DepartmentService second(poste->db);
    second.loadAll();
    DepartmentService local(*service);
    local.loadAll();
    EXPECT_EQ(service->getDepartments().size(), 5u);
    EXPECT_EQ(service->getCompetences().size(), 12u);
    // A department made on the client takes the next identifier the server draws.
    EXPECT_EQ(second.addDepartment(Department{.nom = "Logistique"}).id, 6);
}

TEST_F(StaffLanTest, AClientsStaffWriteMovesTheServerMachinesRefreshCounter) {
    // The feed must follow the database before the first write, or that write's step would be
    // missed.
    followServerDatabase();
    PersonnelService onClient({}, poste->db, admin());
    onClient.loadPersonnel();
    onClient.addPersonnel(staffLanMembre("poste"));
    // Settling after each write gives each its own step: 1 after the member, 2 after the
    // department, 3 after the leave.
    settle();
    EXPECT_EQ(seenCounter, std::vector<int>{1});
    DepartmentService org(poste->db);
    org.addDepartment(Department{.nom = "Atelier"});
    settle();
    EXPECT_EQ(seenCounter, (std::vector<int>{1, 2}));
    CongeService conges({}, poste->db);
    conges.addConge(Conge{.personnelId = 1, .dateDebut = DateTime::local(2025, 6, 2), .dateFin = DateTime::local(2025, 6, 3)});
    settle();
    EXPECT_EQ(seenCounter, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(service->getConges().size(), 1u);
}

TEST_F(StaffLanTest, AClientsLeaveDepartmentAndPositionWritesAreStoredOnTheServer) {
    CongeService conges({}, poste->db);
    conges.loadConges();
    const Conge leave = conges.addConge(Conge{.personnelId = 1, .type = TypeConge::maladie,
                                              .dateDebut = DateTime::local(2025, 6, 10), .dateFin = DateTime::local(2025, 6, 12)});
    // The database held no leave, so the first id drawn is 1.
    EXPECT_EQ(leave.id, 1);
    conges.marquerNotificationEnvoyee(leave.id, "whatsapp");
    auto onServer = service->getConges();
    // Asserted because the lines below index the first row.
    ASSERT_EQ(onServer.size(), 1u);
    EXPECT_EQ(onServer[0].type, TypeConge::maladie);
    EXPECT_TRUE(onServer[0].notificationEnvoyee);
    EXPECT_EQ(onServer[0].notificationChannel, "whatsapp");
    conges.annulerConge(leave.id);
    EXPECT_EQ(service->getConges().at(0).statut, StatutConge::annule);

    DepartmentService org(poste->db);
    org.loadAll();
    const Department atelier = org.addDepartment(Department{.nom = "Atelier"});
    // The position refers to the id the server drew for the department, so the department has to
    // be added first.
    const Poste chef = org.addPoste(Poste{.titre = "Chef", .departementId = atelier.id});
    org.modifierPoste(chef, chef.copyWith({.statut = "inactif"}));
    const auto postes = service->getPostes();
    ASSERT_EQ(postes.size(), 1u);
    EXPECT_EQ(postes[0].titre, "Chef");
    EXPECT_EQ(postes[0].departementId, atelier.id);
    EXPECT_EQ(postes[0].statut, "inactif");
    // Five seeded by loadAll, plus Atelier.
    EXPECT_EQ(service->getDepartments().size(), 6u);
    // Another screen of the client reads back what the server holds.
    DepartmentService other(poste->db);
    other.loadAll();
    EXPECT_EQ(other.getPostesByDepartment(atelier.id).size(), 1u);

    // A cancelled leave stays: the leaves page deletes a running or planned one only.
    std::string refus;
    try {
        // The leave was cancelled above, so its stored status is no longer the one the server's
        // rule for this operation accepts. Had the deletion gone through, refus would stay empty
        // and the comparison below would fail.
        conges.deleteConge(leave.id);
    } catch (const std::runtime_error& e) {
        refus = e.what();
    }
    EXPECT_EQ(refus, "Un congé terminé ou annulé ne peut pas être supprimé");
    org.deletePoste(chef.id);
    // The refused leave is still stored, while the position, which carries no such state rule, is
    // gone.
    EXPECT_EQ(service->getConges().size(), 1u);
    EXPECT_TRUE(service->getPostes().empty());
}

// A creation from a client machine whose answers were lost keeps its
// identifier and key until a press goes through: the press again meets the
// leave the first one stored, answered as it is when nothing changed, told
// that the correction was not applied otherwise, the list holding the leave
// as stored; the server sets the status and the creation date itself; the
// next creation is a new action.
TEST_F(StaffLanTest, ACreationKeepsItsIdentifierUntilAPressGoesThrough) {
    // The client reaches the server through this proxy, which can drop answers on their way back;
    // the test itself reads the server's database directly.
    tavrin::testing::LanLossyProxy proxy(server->port());
    StaffLanPoste perdu(proxy.url(), server->localCredential());
    ASSERT_TRUE(perdu.connected);
    CongeService conges({}, perdu.db);
    // Passed to each press of the same creation, this object carries what makes them one action.
    CreationEnAttente creation;
    // The cancelled status and the 2020 date are there to be overridden: the stored leave must
    // show active and the clock's time instead.
    const Conge demande{.personnelId = 1, .type = TypeConge::maladie, .dateDebut = DateTime::local(2025, 6, 10),
                        .dateFin = DateTime::local(2025, 6, 12), .motif = "Grippe", .statut = StatutConge::annule,
                        .dateCreation = DateTime::utc(2020, 1, 1)};
    // Several answers are dropped so that an attempt repeated within one press can fail as well.
    // The check below asks for at least one loss and does not depend on how many attempts a press
    // makes.
    proxy.loseAnswers({1, 2, 3}, std::string("_operation/") + kOpCreerConge);
    EXPECT_THROW(conges.addConge(demande, creation), std::exception);
    EXPECT_GE(proxy.lostSoFar(), 1);
    // The press threw, yet the leave is stored: the request arrived and only its answer was lost.
    ASSERT_EQ(service->getConges().size(), 1u);
    const Conge stocke = service->getConges().at(0);
    EXPECT_EQ(stocke.statut, StatutConge::actif);
    EXPECT_EQ(stocke.dateCreation.microsecondsSinceEpoch(), DateTime::utc(2025, 6, 2, 9, 0).microsecondsSinceEpoch());

    // A second lost press, then an answered one, all with the same creation object. The answer
    // carries the first leave's id, and one leave remains on the server and in the client's list.
    proxy.loseAnswers({1, 2, 3}, std::string("_operation/") + kOpCreerConge);
    EXPECT_THROW(conges.addConge(demande, creation), std::exception);
    proxy.loseAnswers({});
    const Conge repondue = conges.addConge(demande, creation);
    EXPECT_EQ(repondue.id, stocke.id);
    EXPECT_EQ(service->getConges().size(), 1u);
    EXPECT_EQ(conges.conges().size(), 1u);

    // A fresh object makes a new action, so the same request now stores a second leave instead of
    // meeting the first.
    CreationEnAttente corrigeeApres;
    proxy.loseAnswers({1, 2, 3}, std::string("_operation/") + kOpCreerConge);
    EXPECT_THROW(conges.addConge(demande, corrigeeApres), std::exception);
    proxy.loseAnswers({});
    Conge corrigee = demande;
    corrigee.motif = "Grippe sévère";
    // The earlier press had already stored "Grippe" under this object, so the corrected text meets
    // that leave and is reported as not applied.
    EXPECT_THROW(conges.addConge(corrigee, corrigeeApres), LanOperationAppliedOtherwise);
    ASSERT_EQ(service->getConges().size(), 2u);
    EXPECT_EQ(service->getConges().at(1).motif, "Grippe");
    ASSERT_EQ(conges.conges().size(), 2u);
    EXPECT_EQ(conges.conges().at(1).motif, "Grippe") << "the list holds the leave as stored";
    // Under another key, the identifier alone still finds the stored leave.
    EXPECT_EQ(creerFicheIci(*service, creationConge(), corrigee.copyWith({.id = stocke.id})).motif, "Grippe");

    // The throw above settled the pending action, so the same object now starts another one. The
    // corrected leave gets an id of its own, the third after the two stored so far.
    const Conge nouvelle = conges.addConge(corrigee, corrigeeApres);
    EXPECT_NE(nouvelle.id, stocke.id);
    EXPECT_NE(nouvelle.id, service->getConges().at(1).id);
    EXPECT_EQ(service->getConges().size(), 3u);
}

// A deletion from a client machine whose answers were lost keeps the
// record's key until a press goes through: the press again meets the first
// deletion's success and deletes nothing else; a later, new press on the
// record gone is refused with its text and stores no key (the departments,
// positions and members stay stored, marked deleted, until the cloud has the
// deletion: gone all the same). The same for each kind of record.
TEST_F(StaffLanTest, ADeletionPressedAgainAfterALostAnswerDeletesOnce) {
    tavrin::testing::LanLossyProxy proxy(server->port());
    StaffLanPoste perdu(proxy.url(), server->localCredential());
    ASSERT_TRUE(perdu.connected);
    DepartmentService org(perdu.db);
    CongeService conges({}, perdu.db);
    PersonnelService staff({}, perdu.db, admin());
    // One row per kind: records are created straight in the server's database and deleted through
    // the client, and stockes reads the ids the server still lists.
    struct Cas {
        const char* nom;
        const char* operation;
        std::function<std::int64_t()> creerSurServeur;
        std::function<void(std::int64_t)> supprimerSurPoste;
        std::function<std::set<std::int64_t>()> stockes;
        std::string absent;
    };
    const auto ids = [](const auto& fiches) {
        std::set<std::int64_t> out;
        for (const auto& f : fiches) out.insert(f.id);
        return out;
    };
    // Shared by all the rows and raised before each use, so the departments ask for 101 and 102,
    // the positions for 103 and 104, and so on up to 108. No loadAll runs in this test, so no
    // default departments disturb the exact sets compared below.
    std::int64_t suivant = 100;
    const std::vector<Cas> cas = {
        {"department", kOpSupprimerDepartement,
         [&] { return creerFicheIci(*service, creationDepartement(), Department{.id = ++suivant, .nom = "Atelier"}).id; },
         [&](std::int64_t id) { org.deleteDepartment(id); }, [&] { return ids(service->getDepartments()); },
         "Ce département a été supprimé entre-temps"},
        {"position", kOpSupprimerPoste,
         [&] { return creerFicheIci(*service, creationPoste(), Poste{.id = ++suivant, .titre = "Chef"}).id; },
         [&](std::int64_t id) { org.deletePoste(id); }, [&] { return ids(service->getPostes()); },
         "Ce poste a été supprimé entre-temps"},
        {"member", kOpSupprimerPersonnel,
         [&] { return creerFicheIci(*service, creationPersonnel(), staffLanMembre("m").copyWith(++suivant)).id; },
         [&](std::int64_t id) { staff.deletePersonnel(id); }, [&] { return ids(service->getPersonnels()); },
         "Cet employé a été supprimé entre-temps"},
        {"leave", kOpSupprimerConge,
         [&] {
             // The leave runs from 10 to 12 June, after the clock's 2 June: a planned one, which
             // the server agrees to delete.
             return creerFicheIci(*service, creationConge(),
                                  Conge{.id = ++suivant, .personnelId = 1, .dateDebut = DateTime::local(2025, 6, 10),
                                        .dateFin = DateTime::local(2025, 6, 12)}).id;
         },
         [&](std::int64_t id) { conges.deleteConge(id); }, [&] { return ids(service->getConges()); },
         "Ce congé a été supprimé entre-temps"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::int64_t victime = c.creerSurServeur();
        // The neighbour is there to show that no press removes more than the record it names.
        const std::int64_t voisin = c.creerSurServeur();
        // Counted after both creations, so the checks below measure the deletions alone.
        const std::int64_t cles = AppliedOperations::count(*service);
        proxy.loseAnswers({1, 2, 3}, std::string("_operation/") + c.operation);
        EXPECT_THROW(c.supprimerSurPoste(victime), std::exception);
        EXPECT_GE(proxy.lostSoFar(), 1);
        // The press failed for the client, but the server had already deleted the record.
        EXPECT_EQ(c.stockes(), std::set<std::int64_t>{voisin});

        proxy.loseAnswers({});
        // This press is answered and ends the pending action. The count of applied operations
        // stands one above the start, although two presses were made.
        EXPECT_NO_THROW(c.supprimerSurPoste(victime));
        EXPECT_EQ(AppliedOperations::count(*service), cles + 1) << "the press again replays the first key";
        EXPECT_EQ(c.stockes(), std::set<std::int64_t>{voisin});
        std::string refus;
        try {
            // With the earlier action ended, this press counts as new and finds no record. An
            // empty refus would mean that it had been accepted.
            c.supprimerSurPoste(victime);
        } catch (const std::runtime_error& e) {
            refus = e.what();
        }
        EXPECT_EQ(refus, c.absent) << "a new press on a record already gone";
        EXPECT_EQ(AppliedOperations::count(*service), cles + 1);
        // The refusal just met leaves other records of the kind deletable, and the set ends empty.
        c.supprimerSurPoste(voisin);
        EXPECT_TRUE(c.stockes().empty());
    }
}

}  // namespace
}  // namespace tavrin::personnel
