// A client machine's badge import, written by the real LAN server on
// loopback lot by lot under keys of the import's action, behind a proxy
// that can throw the server's answers away after it applied them.
#include <gtest/gtest.h>

#include <memory>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/services/sync_change_log_service.h"
#include "features/pointage/services/pointage_import_operation.h"
#include "features/pointage/services/pointage_lan_operations.h"
#include "lan_lossy_proxy.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "recording_data_repository.h"
#include "scoped_time_zone.h"
#include "temp_dir.h"
#include "lan_site_machines.h"

namespace tavrin::pointage {
namespace {

using tavrin::testing::TempDir;

// The badge code is 100 + id, the same rule by which pilLignes fills codeBarre.
personnel::Personnel pilMembre(std::int64_t id) {
    personnel::Personnel p;
    p.id = id;
    p.nom = "N";
    p.prenom = "P";
    p.email = "n@site.test";
    p.statut = "Actif";
    p.codeBarre = std::to_string(100 + id);
    return p;
}

// The server machine: its database, the LAN server over it and the proxy in front. The constructor
// builds them in that order, since the proxy needs the port of a started server. The destructor
// goes the other way, so that no request can reach the database once it is being closed.
struct PilServeur {
    PilServeur() {
        db.initialize(true, false);
        for (std::int64_t id = 1; id <= 2; ++id) db.addPersonnel(pilMembre(id));
        // Port 0 lets the system choose a free port, so tests do not compete for a fixed one; the
        // real number is known only after start, through port().
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = &db, .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        if (!server->start(false)) throw std::runtime_error("serveur LAN non démarré");
        proxy = std::make_unique<tavrin::testing::LanLossyProxy>(server->port());
    }
    ~PilServeur() {
        proxy.reset();
        server.reset();
        db.switchToClientMode();
    }
    // The folder, preferences, repository and change log precede the database because it is built
    // from them, and are thereby destroyed after it.
    TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    tavrin::testing::RecordingDataRepository repo;
    SyncChangeLogService changeLog;
    IsarDatabaseService db{{.directory = dir.path(),
                            .preferences = &prefs,
                            .repository = &repo,
                            .changeLog = &changeLog,
                            .relaxedDurabilityForTests = true}};
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<tavrin::testing::LanLossyProxy> proxy;
};

struct PilPoste : tavrin::testing::LanClientMachineInTempDir<> {
    PilPoste(const std::string& url, const std::pair<std::string, std::string>& credential)
        : LanClientMachineInTempDir(url, credential, tavrin::testing::lanClientShortTimeouts()) {}
};

// Two members over 130 days: 260 lines, two lots.
std::vector<PointageImportLine> pilLignes() {
    // Two lines per day, in day order. The first lot of 250 covers days 1 to 125 and the second
    // holds the last 10 lines, days 126 to 130, which end on 9 May 2024.
    std::vector<PointageImportLine> lines;
    for (int d = 0; d < 130; ++d)
        for (std::int64_t s = 1; s <= 2; ++s) {
            PointageImportLine l;
            l.codeBarre = std::to_string(100 + s);
            l.date = DateTime::local(2024, 1, 1 + d);
            l.arrivee = DateTime::local(2024, 1, 1 + d, 8, 0);
            l.depart = DateTime::local(2024, 1, 1 + d, 17, 0);
            l.personnel = pilMembre(s);
            lines.push_back(std::move(l));
        }
    return lines;
}

users::User pilAdmin() { return users::User{.id = "admin", .username = "admin", .isAdmin = true}; }

class PointageImportLanTest : public ::testing::Test {
protected:
    // The handlers go into the one registry of the process, once before the first test, so that
    // the server finds the operation the client asks for.
    static void SetUpTestSuite() { registerPointageLanOperations(LanOperationRegistry::instance()); }
    tavrin::testing::ScopedTimeZone paris{"Europe/Paris"};
    PilServeur serveur;
};

TEST_F(PointageImportLanTest, LotsWhoseAnswersAreLostAreWrittenOnceAtTheRetryAndMergeIntoServerDays) {
    // A day already on the server, with an arrival and no departure. It has the member and date of
    // the very first line, so the first lot must merge into it rather than add a second record.
    Pointage matin;
    matin.id = 1;
    matin.personnelId = 1;
    matin.date = DateTime::local(2024, 1, 1);
    matin.heureArrivee = DateTime::local(2024, 1, 1, 7, 30);
    serveur.db.addPointage(matin);
    // The address is the proxy's but the credential is the server's: requests pass through the
    // proxy, which can then withhold the answers.
    PilPoste poste(serveur.proxy->url(), serveur.server->localCredential());
    ASSERT_TRUE(poste.connected);
    const auto lines = pilLignes();
    // Guards the test's own premise: with a single lot there would be no second answer to lose.
    ASSERT_GT(lines.size(), PointageImportOperation::kLot);

    // Must span both calls to importer. Each lot's key is derived from this action and the lot's
    // number, so the retry sends the same keys and the server recognises the lots it has written.
    // A new scope for the retry would make them new operations.
    const LanOperationKeyScope action(newLanOperationKey());
    // The second lot's answers are lost after the server wrote it.
    serveur.proxy->loseAnswers({2, 3, 4, 5, 6, 7, 8}, "_operation");
    EXPECT_ANY_THROW(PointageImportOperation(poste.db).importer(lines, pilAdmin()));
    // Makes sure that an answer was really lost, so the exception above is not taken for proof
    // when it had another cause.
    EXPECT_GE(serveur.proxy->lostSoFar(), 1);
    serveur.proxy->loseAnswers({});
    // The retry starts again from the first lot and still counts 250 + 10 = 260: lots written
    // earlier are reported with their counts, not as zero.
    const auto r = PointageImportOperation(poste.db).importer(lines, pilAdmin());
    EXPECT_EQ(r.importes, 260);
    EXPECT_EQ(r.erreurs, 0);

    // Read from the server's database, which does the writing: 259 new records and the one that
    // was there before.
    auto stored = serveur.db.getPointages();
    ASSERT_EQ(stored.size(), 260u) << "each lot written once, the stored day merged into";
    std::set<std::int64_t> ids;
    for (const auto& p : stored) ids.insert(p.id);
    EXPECT_EQ(ids.size(), 260u);
    // Looked up by id 1 because a merge keeps the stored record's identifier.
    const auto premier = std::find_if(stored.begin(), stored.end(), [](const Pointage& p) { return p.id == 1; });
    ASSERT_NE(premier, stored.end());
    EXPECT_EQ(premier->heureArrivee, DateTime::local(2024, 1, 1, 8, 0)) << "imported times win";
    EXPECT_EQ(premier->heureDepart, DateTime::local(2024, 1, 1, 17, 0));
    EXPECT_EQ(premier->note, "Import badgeuse");
}

// The server writes nothing of a lot it refuses: an account without the
// right, more records than a lot holds, or a record it cannot read.
TEST_F(PointageImportLanTest, TheServerRefusesALotWithItsReasonAndWritesNothing) {
    // The handler is called directly, without the network. The first caller has no right to
    // import; the second is the machine itself, which passes that check, so the later cases reach
    // the checks on the lot's content.
    const LanOperationCaller inconnu{.account = "personne"};
    const LanOperationCaller serveurLuiMeme{.account = "serveur", .machine = true};
    Pointage jour;
    jour.personnelId = 1;
    jour.date = DateTime::local(2024, 1, 1);
    Json tropGrand = Json::array();
    // The bound is inclusive, so the list holds kLot + 1 records: the smallest lot that is too
    // large.
    for (std::size_t i = 0; i <= PointageImportOperation::kLot; ++i) tropGrand.push_back(jour.toJson());
    struct Cas {
        const char* nom;
        LanOperationCaller appelant;
        Json args;
        std::string raison;
    };
    const std::vector<Cas> cas = {
        {"no right", inconnu, Json{{"pointages", Json::array({jour.toJson()})}},
         PointageImportOperation::kPermissionRefusee},
        {"too many", serveurLuiMeme, Json{{"pointages", tropGrand}}, "Lot de pointages trop grand"},
        {"no list", serveurLuiMeme, Json{{"pointages", jour.toJson()}}, "Lot de pointages illisible"},
        {"unreadable record", serveurLuiMeme, Json{{"pointages", Json::array({Json{{"date", 3}}})}},
         "Lot de pointages illisible"},
    };
    const auto handler = LanOperationRegistry::instance().find(kOpImporterPointagesLot);
    ASSERT_TRUE(handler);
    for (const Cas& c : cas) {
        // Only LanOperationRefused is caught. A handler that returns is reported by ADD_FAILURE,
        // and any other exception fails the test.
        try {
            (*handler)(serveur.db, c.appelant, c.args);
            ADD_FAILURE() << c.nom << ": written";
        } catch (const LanOperationRefused& e) {
            EXPECT_EQ(std::string(e.what()), c.raison) << c.nom;
        }
    }
    // Checked once after all four cases, so a record written by any of them would show.
    EXPECT_TRUE(serveur.db.getPointages().empty());
}

}  // namespace
}  // namespace tavrin::pointage
