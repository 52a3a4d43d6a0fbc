// Payroll from two client machines through the project's LAN server on
// loopback, whose database is a real file: payslips stored on the server
// under drawn identifiers, one per member and month whichever machine
// generates, status changes applied to the server's copy, and the server
// machine's screens told of a client's payslip.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <set>

#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/data_repository_feed.h"
#include "core/services/embedded_couch_server_native.h"
#include "database_service_fixture.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "features/personnel/services/paie_service.h"
#include "features/personnel/services/personnel_lan_operations.h"
#include "features/pointage/services/pointage_service.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/plugins/secure_key_store.h"
#include "scoped_time_zone.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"

namespace tavrin::personnel {
namespace {

using namespace std::chrono_literals;
using tavrin::testing::TempDir;

// Puts the test on a clock and a main loop that move only when told to. The members have default
// initialisers, so they exist before the constructor body installs them. In Douala, one hour ahead
// of UTC, the starting instant is 10:00 on 2 April 2025, just after the month being paid.
struct PaieLanClock {
    PaieLanClock() {
        Clock::setInstance(clock);
        Dispatcher::setMain(mainLoop);
    }
    // Uninstalls both while the shared pointers still hold them, so the globals never name a
    // destroyed object.
    ~PaieLanClock() {
        Dispatcher::setMain(nullptr);
        Clock::setInstance(nullptr);
    }
    testing::ScopedTimeZone tz{"Africa/Douala"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2025, 4, 2, 9, 0));
    std::shared_ptr<ManualDispatcher> mainLoop = std::make_shared<ManualDispatcher>();
};

// A client machine: no database of its own, the real data repository.
using PaieLanPoste = tavrin::testing::LanClientMachineInTempDir<>;

// One server and two client machines, all in this process. PaieLanClock is the first base, so the
// manual clock is in place before the database fixture is built and is removed only after it is
// destroyed.
class PaieLanTest : protected PaieLanClock, public tavrin::testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        // Registered before the server starts, so the payroll operations are known by the time a
        // client can call them.
        registerPersonnelLanOperations(LanOperationRegistry::instance());
        // Port 0 lets the system choose a free port, which is read back below to build the
        // clients' address.
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
        const std::string url = "http://127.0.0.1:" + std::to_string(server->port());
        un = std::make_unique<PaieLanPoste>(url, server->localCredential());
        deux = std::make_unique<PaieLanPoste>(url, server->localCredential());
        ASSERT_TRUE(un->connected);
        ASSERT_TRUE(deux->connected);
        for (int i = 1; i <= 3; ++i) {
            Personnel p;
            p.id = i;
            p.prenom = "P";
            p.nom = "M" + std::to_string(i);
            p.statut = "Actif";
            // Chosen for easy sums: 220 000 over 22 days makes each uncovered absence cost exactly
            // 10 000.
            p.salaireBase = 220000;
            service->addPersonnel(p);
            actifs.push_back(p);
        }
        // The single absence of the month, member 2 on 4 March, is written straight into the
        // server's database. Deductions computed from it show whose time clock was used.
        pointage::PointageService surServeur({}, *service);
        surServeur.addPointage(pointage::Pointage{.personnelId = 2, .date = DateTime::local(2025, 3, 4), .estAbsent = true});
    }
    // Takes things down from user to used: the subscription, the feed, the core the feed refers
    // to, the clients, then the server. The last drain runs what they left on the main loop while
    // the database still exists.
    void TearDown() override {
        counterWatch = {};
        feed.reset();
        serverCore.reset();
        un.reset();
        deux.reset();
        server.reset();
        mainLoop->drain();
        DatabaseServiceTest::TearDown();
    }
    // Generates March 2025 for the three members without leaves. On a client machine the records
    // loaded here do not enter the pay: the request carries only the month, the year and the
    // member ids.
    GenerationPaie generer(PaieLanPoste& poste, PaieService& paie) {
        pointage::PointageService clockRecords({}, poste.db);
        clockRecords.loadPointages();
        return genererFichesDuMois(paie, actifs, 3, 2025, clockRecords, {});
    }
    // Reads the server's database directly, so a check never depends on a client's cached copy.
    std::optional<FichePaie> onServer(std::int64_t id) {
        for (const auto& f : service->getFichesPaie())
            if (f.id == id) return f;
        return std::nullopt;
    }

    std::vector<Personnel> actifs;
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<PaieLanPoste> un;
    std::unique_ptr<PaieLanPoste> deux;
    InMemorySecureKeyStore serverSecrets;
    DadudService serverConnection{{.preferences = &prefs, .secrets = &serverSecrets}};
    std::unique_ptr<DataRepositoryCore> serverCore;
    DataRepositoryChannels serverChannels;
    std::unique_ptr<DataRepositoryFeed> feed;
    Subscription counterWatch;
    std::vector<int> seenCounter;
};

// The second machine loads its list before the first one generates, so its own copy shows an empty
// month. Only the server can tell it that the three payslips exist.
TEST_F(PaieLanTest, TwoClientsGenerateTheMonthOnceOnTheServer) {
    PaieService surUn({}, un->db);
    PaieService surDeux({}, deux->db);
    surUn.loadFichesPaie();
    surDeux.loadFichesPaie();  // stale once the first has generated
    const GenerationPaie premier = generer(*un, surUn);
    EXPECT_EQ(premier.creees, 3);
    const auto stored = service->getFichesPaie();
    ASSERT_EQ(stored.size(), 3u);
    std::set<std::int64_t> ids;
    for (const auto& f : stored) ids.insert(f.id);
    // The first draw on an empty database gives 1 to 3, which lets the other tests name payslips
    // by number.
    EXPECT_EQ(ids, (std::set<std::int64_t>{1, 2, 3}));
    for (const auto& f : stored)
        EXPECT_NEAR(f.deductions, f.personnelId == 2 ? 10000.0 : 0.0, 1e-9) << "the server's time clock, member " << f.personnelId;
    // Nothing is created and three are ignored, although surDeux lists no payslip at this point.
    const GenerationPaie second = generer(*deux, surDeux);
    EXPECT_EQ(second.creees, 0);
    EXPECT_EQ(second.ignorees, 3);
    EXPECT_EQ(service->getFichesPaie().size(), 3u);
    // The server's feed tells the second machine its copy went stale; none
    // runs here.
    deux->core.clearCache();
    surDeux.loadFichesPaie();
    EXPECT_EQ(surDeux.getResumeMensuel(3, 2025).nombreBrouillons, 3);
}

// Each status step is checked against the status stored on the server, not the one the pressing
// machine displays. Otherwise the second machine, still showing a draft, would turn a paid payslip
// back into a validated one.
TEST_F(PaieLanTest, APaymentIsNotUndoneByAnotherMachinesStaleValidation) {
    PaieService surUn({}, un->db);
    generer(*un, surUn);
    PaieService surDeux({}, deux->db);
    surDeux.loadFichesPaie();
    EXPECT_TRUE(surUn.validerFichePaie(1));
    // Separates the two stamps: validation must read 9:00 UTC and payment 10:00 UTC.
    clock->advance(1h);
    EXPECT_TRUE(surUn.marquerPayee(1));
    EXPECT_FALSE(surDeux.validerFichePaie(1)) << "its copy still reads brouillon";
    EXPECT_FALSE(surDeux.marquerPayee(1));
    const auto f = onServer(1);
    ASSERT_TRUE(f);
    EXPECT_EQ(f->statut, StatutPaie::paye);
    EXPECT_EQ(f->dateValidation->microsecondsSinceEpoch(), DateTime::utc(2025, 4, 2, 9, 0).microsecondsSinceEpoch());
    EXPECT_EQ(f->datePaiement->microsecondsSinceEpoch(), DateTime::utc(2025, 4, 2, 10, 0).microsecondsSinceEpoch());
    // The other drafts validate from the stale list all the same.
    EXPECT_EQ(surDeux.validerToutesFiches(3, 2025), 3);
    EXPECT_EQ(onServer(2)->statut, StatutPaie::valide);
    EXPECT_EQ(onServer(1)->statut, StatutPaie::paye);
}

// A step from a client machine that no longer applies to the payslip as the
// server stores it is refused with the reason, and nothing moves.
TEST_F(PaieLanTest, AStepThatNoLongerAppliesIsRefusedWithItsReason) {
    PaieService surUn({}, un->db);
    generer(*un, surUn);  // drafts 1, 2 and 3
    // Works on the server's own database, so surUn hears nothing of these steps and still lists
    // three drafts.
    PaieService ailleurs({}, *service);
    ailleurs.loadFichesPaie();
    ailleurs.validerFiche(2);
    ailleurs.validerFiche(3);
    ailleurs.payerFiche(3);
    service->deleteFichePaie(1);
    struct Cas {
        const char* nom;
        std::function<FichePaie()> presser;
        const char* raison;
    };
    // The stored statuses are validated for payslip 2, paid for payslip 3 and gone for payslip 1.
    // Validating 3 gets the general "changed status" reason because it is past validation, while
    // paying it again gets the more precise one.
    const std::vector<Cas> cas = {
        {"validated elsewhere", [&] { return surUn.validerFiche(2); },
         "Cette fiche de paie a déjà été validée sur un autre poste"},
        {"paid elsewhere", [&] { return surUn.validerFiche(3); },
         "Cette fiche de paie a changé de statut entre-temps sur un autre poste : elle n'a pas été validée"},
        {"paid twice", [&] { return surUn.payerFiche(3); }, "Cette fiche de paie a déjà été marquée payée sur un autre poste"},
        {"deleted", [&] { return surUn.validerFiche(1); }, "Cette fiche de paie a été supprimée entre-temps"},
    };
    for (const Cas& c : cas) {
        try {
            c.presser();
            ADD_FAILURE() << c.nom << ": not refused";
        } catch (const PaieRefusee& e) {
            // The full sentence is compared: the reason has to cross the network unchanged, since
            // it is what PaieRefusee carries on the client.
            EXPECT_STREQ(e.what(), c.raison) << c.nom;
        }
    }
    EXPECT_EQ(onServer(2)->statut, StatutPaie::valide);
    EXPECT_EQ(onServer(3)->statut, StatutPaie::paye);
    EXPECT_EQ(service->getFichesPaie().size(), 2u);
    // The bool form turns a refusal, here for a payslip that does not exist, into false instead of
    // an exception.
    EXPECT_FALSE(surUn.marquerPayee(99)) << "the answer of a refused step";
}

// The feed runs on the server machine and watches its database, while both changes come from a
// client.
TEST_F(PaieLanTest, AClientsPayslipMovesTheServerMachinesRefreshCounter) {
    // Built only in this test; in the others these pointers stay null and their reset in TearDown
    // does nothing.
    serverCore = std::make_unique<DataRepositoryCore>(
        DataRepositoryCore::Options{.connection = &serverConnection, .database = service.get()});
    feed = std::make_unique<DataRepositoryFeed>(*serverCore, serverChannels);
    counterWatch = feed->refreshCounter().listen([this](const int& v) { seenCounter.push_back(v); });
    feed->setupIsarWatchers();
    PaieService surUn({}, un->db);
    surUn.addFichePaie(PaieService::genererFichePaie(actifs[0], 3, 2025, {}, {}));
    // The notice is expected after a drain, 800 ms of manual clock and a second drain. No real
    // time passes, so the test neither waits nor depends on the machine's speed.
    mainLoop->drain();
    clock->advance(800ms);
    mainLoop->drain();
    // One payslip added moves the counter exactly once, and the validation below moves it once
    // more.
    EXPECT_EQ(seenCounter, std::vector<int>{1});
    surUn.validerFichePaie(1);
    mainLoop->drain();
    clock->advance(800ms);
    mainLoop->drain();
    EXPECT_EQ(seenCounter, (std::vector<int>{1, 2}));
}

// A month's run from a client machine whose answers were lost: the server
// made the payslips from its own records (the members it holds as active,
// their stored pay), and the press again under the action's key answers the
// payslips of the first run without making others; a single payslip asked
// for a member already paid that month is refused with the reason.
TEST_F(PaieLanTest, ALostGenerationAnswerIsMetByTheFirstRunsPayslips) {
    // Only the server's copy becomes inactive. The entry in actifs still says "Actif", so the
    // client goes on asking for member 3.
    Personnel parti = actifs[2];
    parti.statut = "Inactif";
    service->updatePersonnel(parti);
    tavrin::testing::LanLossyProxy proxy(server->port());
    PaieLanPoste perdu(proxy.url(), server->localCredential());
    ASSERT_TRUE(perdu.connected);
    PaieService paie({}, perdu.db);
    // Four members are asked for: 1 with a wrong salary, 2, 3 who is inactive on the server, and
    // 77 whom the server does not know. Only 1 and 2 can be paid.
    std::vector<Personnel> demandes = actifs;
    demandes[0].salaireBase = 999999;  // the screen's copy, never what is paid
    Personnel inconnu = actifs[0];
    inconnu.id = 77;
    demandes.push_back(inconnu);
    // Never loaded: on a client machine the run returns with the server's answer before reading
    // any record from it.
    pointage::PointageService aucun({}, perdu.db);
    // Lives across the presses, because it is what links the second press to the first.
    LanActionEnAttente action;
    GenerationPaie fait;
    const auto presser = [&] {
        action.executer({"paie/2025-3"}, [&] { fait = genererFichesDuMois(paie, demandes, 3, 2025, aucun, {}); });
    };
    // Requests still reach the server; only the answers are dropped. Three are listed, but the
    // check asks for at least one loss, so the test does not fix how often the client tries again.
    proxy.loseAnswers({1, 2, 3}, std::string("_operation/") + kOpGenererFichesPaie);
    EXPECT_THROW(presser(), std::exception);
    EXPECT_GE(proxy.lostSoFar(), 1);
    // The press failed for the user, yet the work is done on the server.
    ASSERT_EQ(service->getFichesPaie().size(), 2u) << "members 1 and 2, as the server holds them";

    proxy.loseAnswers({});
    presser();
    // The first run's answer comes back: 2 created, 0 ignored. A second run would have said 0 and
    // 2, as the later press does.
    EXPECT_EQ(fait.creees, 2);
    EXPECT_EQ(fait.ignorees, 0);
    EXPECT_EQ(service->getFichesPaie().size(), 2u);
    ASSERT_EQ(paie.fiches().size(), 2u);
    for (const auto& f : paie.fiches()) {
        EXPECT_EQ(f.salaireBase, 220000) << "member " << f.personnelId;
        EXPECT_EQ(onServer(f.id)->personnelId, f.personnelId);
    }

    presser();  // a new run: the month is done
    EXPECT_EQ(fait.creees, 0);
    // Two, not four: the inactive member and the unknown one are left out before anything is
    // counted.
    EXPECT_EQ(fait.ignorees, 2);
    try {
        paie.addFichePaie(PaieService::genererFichePaie(actifs[1], 3, 2025, {}, {}));
        ADD_FAILURE() << "a second payslip of the month";
    } catch (const FichePaieExistanteError& e) {
        EXPECT_STREQ(e.what(), "Une fiche de paie existe déjà pour cet employé et ce mois");
    }
    // Here the server neither creates nor ignores anything, which addFichePaie reports as an
    // inactive member and not as an existing payslip.
    EXPECT_THROW(paie.addFichePaie(PaieService::genererFichePaie(parti, 3, 2025, {}, {})), PaieRefusee);
    EXPECT_EQ(service->getFichesPaie().size(), 2u);
}

}  // namespace
}  // namespace tavrin::personnel
