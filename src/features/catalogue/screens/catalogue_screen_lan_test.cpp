// The catalogue screen on a client machine of the site's real LAN server on
// loopback, whose database is a real file: a write made from another
// machine reaches the open screen through a silent reload.
#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/sync_change_log_service.h"
#include "core/widgets/page_stack.h"
#include "features/catalogue/screens/catalogue_screen.h"
#include "features/catalogue/screens/familles_categories_test_fixture.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "lan_site_machines.h"

namespace tavrin::catalogue {
namespace {

// One client machine: no database of its own; the data repository over the
// LAN client core and the local database service in client mode.
struct CatScreenPoste : tavrin::testing::LanClientMachine<> {
    using LanClientMachine::LanClientMachine;
    EmplacementSessionService session{db};
    PostedValueNotifier<int> refresh{0};
};

class CatalogueScreenLanTest : public famcat_testing::FamillesCategoriesTest {
protected:
    void SetUp() override {
        FamillesCategoriesTest::SetUp();
        settings = std::make_unique<parametres::ParametresService>(parametres::ParametresService::Options{.database = service.get()});
        settings->makeCurrent(parametres::ParametresModules::defaut());
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
    }
    void TearDown() override {
        windows.clear();
        settle();
        postes.clear();
        server.reset();
        settings.reset();
        FamillesCategoriesTest::TearDown();
    }
    CatScreenPoste& poste() {
        const auto folder = dir.path() / ("poste" + std::to_string(postes.size()));
        std::filesystem::create_directories(folder);
        postes.push_back(std::make_unique<CatScreenPoste>("http://127.0.0.1:" + std::to_string(server->port()),
                                                          server->localCredential(), folder));
        EXPECT_TRUE(postes.back()->connected);
        return *postes.back();
    }
    CatalogueScreen* catalogueOn(CatScreenPoste& p) {
        auto* s = new CatalogueScreen({.database = &p.db, .repository = &p.repository, .channels = &p.channels,
                                       .users = users.get(), .journal = &journal, .session = &p.session,
                                       .parametres = settings.get(), .preferences = &p.prefs, .refreshCounter = &p.refresh});
        auto* stack = new PageStack(s);
        stack->resize(1280, 800);
        stack->show();
        windows.emplace_back(stack);
        settle();
        return s;
    }
    static QStringList ids(const CatalogueScreen* s) {
        QStringList l;
        for (const auto& i : s->filteredIds()) l << QString::fromStdString(i);
        return l;
    }

    std::unique_ptr<parametres::ParametresService> settings;
    std::unique_ptr<EmbeddedCouchServer> server;
    std::vector<std::unique_ptr<CatScreenPoste>> postes;
};

TEST_F(CatalogueScreenLanTest, AWriteFromAnotherMachineRefreshesTheOpenScreenSilently) {
    categorie("c1", "Chaudes");
    service->addArticle(Article{.id = "a1", .categorieId = "c1", .code = "A1", .nom = "Café", .prixVente = 500});
    CatScreenPoste& a = poste();
    CatScreenPoste& b = poste();
    auto* screen = catalogueOn(a);
    EXPECT_EQ(ids(screen), QStringList{"a1"});
    const int before = screen->loadsStarted();

    // The other machine's write, off this machine's GUI thread.
    std::thread([&b] {
        b.repository.addArticle(Article{.id = "a2", .categorieId = "c1", .code = "A2", .nom = "Bière", .prixVente = 800});
    }).join();
    ASSERT_TRUE(service->getArticleById("a2")) << "the write reached the server's file";

    // The change feed of the first machine drops its copy, then ticks the counter.
    a.core.forget("articles.json");
    a.refresh.set(1);
    EXPECT_FALSE(screen->isLoading()) << "a silent reload keeps the page shown";
    settle();
    settle();
    EXPECT_EQ(screen->loadsStarted(), before + 1);
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(ids(screen), (QStringList{"a2", "a1"}));
}

TEST_F(CatalogueScreenLanTest, OpeningAndReloadingShowsColoursWithoutWritingTheCategories) {
    categorie("c1", "Chaudes");
    categorie("c2", "Froides");
    const auto avant = service->getCategories();
    CatScreenPoste& a = poste();
    auto* screen = catalogueOn(a);
    ASSERT_EQ(screen->lists().categories.size(), 2u);
    EXPECT_EQ(screen->lists().categories[1].couleur.value_or(""), "0xFF0F7B0F");
    screen->loadData(true);
    settle();
    EXPECT_EQ(service->getCategories(), avant) << "a screen that reads writes nothing";
}

}  // namespace
}  // namespace tavrin::catalogue
