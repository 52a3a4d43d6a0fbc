// Client machines managing families and categories through the site's real
// LAN server on loopback, whose database is a real file.
#include <QLineEdit>

#include "core/repository/dadud_service.h"
#include "core/services/embedded_couch_server_native.h"
#include "features/catalogue/screens/familles_categories_test_fixture.h"
#include "features/catalogue/widgets/categorie_form_dialog.h"
#include "features/catalogue/widgets/famille_form_dialog.h"
#include "platform/plugins/secure_key_store.h"
#include "lan_site_machines.h"

namespace tavrin::catalogue {
namespace {

// One client machine: no database of its own; the real data repository over
// the LAN client core, and the local database service in client mode
// forwarding to it.
struct PosteCatalogue : tavrin::testing::LanClientMachine<> {
    using LanClientMachine::LanClientMachine;
    PostedValueNotifier<int> refresh{0};
};

class FamillesCategoriesLanTest : public famcat_testing::FamillesCategoriesTest {
protected:
    void SetUp() override {
        FamillesCategoriesTest::SetUp();
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
        ASSERT_TRUE(server->start(false));
    }
    void TearDown() override {
        windows.clear();
        settle();
        postes.clear();
        server.reset();
        FamillesCategoriesTest::TearDown();
    }
    PosteCatalogue& poste() {
        const auto folder = dir.path() / ("poste" + std::to_string(postes.size()));
        std::filesystem::create_directories(folder);
        postes.push_back(std::make_unique<PosteCatalogue>("http://127.0.0.1:" + std::to_string(server->port()),
                                                          server->localCredential(), folder));
        EXPECT_TRUE(postes.back()->connected);
        return *postes.back();
    }
    GestionFamillesCategoriesScreen* pageOn(PosteCatalogue& p) {
        return screen(true, true, 1280, 800,
                      {.database = &p.db, .repository = &p.repository, .users = users.get(), .journal = &journal,
                       .refreshCounter = &p.refresh});
    }

    std::unique_ptr<EmbeddedCouchServer> server;
    std::vector<std::unique_ptr<PosteCatalogue>> postes;
};

TEST_F(FamillesCategoriesLanTest, DialogWritesAndPageDeletionsReachTheServerAndAnotherPageFollows) {
    PosteCatalogue& a = poste();
    PosteCatalogue& b = poste();
    auto* pageA = pageOn(a);
    auto* pageB = pageOn(b);
    EXPECT_TRUE(pageB->familles().empty());

    whenDialog("familleFormDialog", [](QDialog* d) {
        d->findChild<QLineEdit*>("nomField")->setText("BOISSONS");
        click(d, "saveButton");
    });
    pageA->openFamilleDialog();
    settle();
    ASSERT_EQ(service->getFamilles().size(), 1u) << "the server's file holds the new family";
    const std::string familleId = service->getFamilles()[0].id;
    EXPECT_EQ(bar(pageA), QString::fromUtf8("Famille créée"));
    ASSERT_EQ(pageA->familles().size(), 1u);

    pageA->selectFamille(familleId);
    settle();
    whenDialog("categorieFormDialog", [](QDialog* d) {
        d->findChild<QLineEdit*>("nomField")->setText("JUS");
        click(d, "saveButton");
    });
    pageA->openCategorieDialog();
    settle();
    ASSERT_EQ(service->getCategories().size(), 1u);
    EXPECT_EQ(service->getCategories()[0].familleId, familleId);

    // The other machine's page follows a change silently: its change feed
    // drops the changed documents' copies, then ticks the counter.
    b.core.forget("familles.json");
    b.core.forget("categories.json");
    b.refresh.set(1);
    settle();
    EXPECT_FALSE(pageB->isLoading());
    EXPECT_EQ(pageB->familles().size(), 1u);
    EXPECT_EQ(pageB->categorieRows().size(), 1u);

    whenDialog("confirmDeleteDialog", [](QDialog* d) { click(d, "confirmDelete"); });
    pageB->deleteCategorie(pageB->categories().front());
    settle();
    EXPECT_TRUE(service->getCategories().empty()) << "the deletion reached the server";
    EXPECT_EQ(bar(pageB), QString::fromUtf8("Catégorie supprimée"));
    whenDialog("confirmDeleteDialog", [](QDialog* d) { click(d, "confirmDelete"); });
    pageB->deleteFamille(pageB->familles().front());
    settle();
    EXPECT_TRUE(service->getFamilles().empty());
    EXPECT_EQ(journalEntries().size(), 2u);
}

}  // namespace
}  // namespace tavrin::catalogue
