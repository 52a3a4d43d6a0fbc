// The article sheet on a client machine of the site's real LAN server on
// loopback, whose database is a real file.
#include <QApplication>

#include <filesystem>
#include <memory>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/commentaire_service.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/services/sync_change_log_service.h"
#include "core/widgets/commentaire_thread.h"
#include "database_service_fixture.h"
#include "features/catalogue/screens/article_detail_screen.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/article_entrepot_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/users/services/user_service.h"
#include "platform/plugins/secure_key_store.h"
#include "lan_site_machines.h"

namespace tavrin::catalogue::sheet_testing {
namespace {

using tavrin::testing::DatabaseServiceTest;

// One client machine: the data repository over the LAN client core and the
// local database service in client mode forwarding to it.
struct PosteFiche : tavrin::testing::LanClientMachine<> {
    using LanClientMachine::LanClientMachine;
    // The base class supplies db, so it exists before these members and outlives them. Each
    // service reads through the client machine's database, and refresh is this machine's own
    // counter, ticked by hand in the test.
    PostedValueNotifier<int> refresh{0};
    stocks::EntrepotService entrepots{db};
    stocks::EmplacementService emplacements{db};
    stocks::ArticleEntrepotService prix{db};
    EmplacementSessionService session{db};
};

class ArticleDetailLanTest : public DatabaseServiceTest {
protected:
    // The order matters: the sheet holds raw pointers into poste, so it goes first, and its
    // deferred deletions run while poste still stands. The client goes before the server it talks
    // to, and the base fixture's database last.
    void TearDown() override {
        sheet.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        poste.reset();
        server.reset();
        DatabaseServiceTest::TearDown();
    }

    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<PosteFiche> poste;
    std::unique_ptr<ArticleDetailScreen> sheet;
};

TEST_F(ArticleDetailLanTest, AnEditOnTheServerRefreshesTheOpenSheetSilently) {
    // The client is never told of the edit directly: it is made on the server's service, and the
    // sheet can learn of it only by reading again after the tick.
    const DateTime t0 = DateTime::utc(2026, 3, 1, 10);
    service->addCategorie(Categorie{.id = "cat1", .familleId = "f1", .code = "cat1", .nom = "Hygiène"});
    Article a{.id = "a1", .categorieId = "cat1", .code = "PDT000001", .nom = "Savon", .prixVente = 500,
              .createdAt = t0, .updatedAt = t0};
    service->addArticle(a);
    Commentaire c{.id = "c1", .targetId = "a1", .targetType = "article", .userId = "u1", .content = "x", .createdAt = t0};
    service->addCommentaire(c);

    // The sheet's comment thread is read through the server, so the comment operations are
    // registered before it starts.
    commentaires::registerCommentaireLanOperations(LanOperationRegistry::instance());
    // Port 0 lets the system pick a free port, which is why the client's address is built from
    // server->port() only after start() has succeeded.
    server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
        .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
    ASSERT_TRUE(server->start(false));
    const auto folder = dir.path() / "poste";
    std::filesystem::create_directories(folder);
    poste = std::make_unique<PosteFiche>("http://127.0.0.1:" + std::to_string(server->port()),
                                         server->localCredential(), folder);
    ASSERT_TRUE(poste->connected);
    // These two services are locals while the sheet is a fixture member, so the sheet has to be
    // destroyed before this function returns.
    parametres::ParametresService parametres({.database = &poste->db, .connection = &poste->connection});
    users::UserService users({.database = &poste->db});
    sheet = std::make_unique<ArticleDetailScreen>(
        a, ArticleDetailServices{.db = &poste->db,
                                 .users = &users,
                                 .parametres = &parametres,
                                 .entrepots = &poste->entrepots,
                                 .emplacements = &poste->emplacements,
                                 .session = &poste->session,
                                 .prixEntrepot = &poste->prix,
                                 .refreshCounter = &poste->refresh});
    sheet->resize(1280, 800);
    sheet->show();
    ArticleDetailScreen::waitForTests();
    EXPECT_EQ(sheet->donnees().categorieNom, "Hygiène");
    // The server machine's comments, read through it.
    const auto& lus = sheet->commentaires()->commentaires();
    // The size is tested first, so that lus[0] is not read from an empty list.
    EXPECT_TRUE(lus.size() == 1 && lus[0].id == "c1") << lus.size();

    a.nom = "Savon noir";
    a.prixVente = 650;
    service->updateArticle(a);
    // The change feed drops the changed documents' copies, then ticks the counter.
    poste->core.forget("articles.json");
    // The cached list has to be forgotten before this tick, or the reload could be answered from
    // the old copy and still show "Savon" at 500.
    poste->refresh.set(1);
    // Checked between the tick and the wait: a reload that was not silent would raise the loading
    // state here.
    EXPECT_FALSE(sheet->isLoading());
    ArticleDetailScreen::waitForTests();
    EXPECT_FALSE(sheet->isLoading());
    EXPECT_EQ(sheet->donnees().article.nom, "Savon noir");
    EXPECT_EQ(sheet->donnees().article.prixVente, 650);
    // Destroyed here rather than in TearDown, because parametres and users, which it points to,
    // end with this scope.
    sheet.reset();
}

}  // namespace
}  // namespace tavrin::catalogue::sheet_testing
