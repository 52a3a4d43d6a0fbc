// The catalogue screen on a client machine of the site's real LAN server on
// loopback, whose database is a real file: a write made from another
// machine reaches the open screen through a silent reload.
#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/sync_change_log_service.h"
#include "core/services/lan_operations.h"
#include "core/widgets/message_bar.h"
#include "core/widgets/page_stack.h"
#include "features/catalogue/screens/catalogue_screen.h"
#include "features/catalogue/screens/familles_categories_test_fixture.h"
#include "features/catalogue/screens/formules_screen.h"
#include "features/catalogue/services/catalogue_lan_operations.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "lan_lossy_proxy.h"
#include "lan_site_machines.h"
#include "when_modal.h"

namespace tavrin::catalogue {
namespace {

// One client machine: no database of its own; the data repository over the
// LAN client core and the local database service in client mode.
struct CatScreenPoste : tavrin::testing::LanClientMachine<> {
    using LanClientMachine::LanClientMachine;
    EmplacementSessionService session{db};
    PostedValueNotifier<int> refresh{0};
};

class CatalogueScreenLanTest : public famcat_testing::FamillesCategoriesServedTest<CatScreenPoste> {
protected:
    void SetUp() override {
        FamillesCategoriesServedTest::SetUp();
        if (HasFatalFailure()) return;
        settings = std::make_unique<parametres::ParametresService>(parametres::ParametresService::Options{.database = service.get()});
        settings->makeCurrent(parametres::ParametresModules::defaut());
        registerCatalogueLanOperations(LanOperationRegistry::instance());
    }
    void TearDown() override {
        windows.clear();
        settle();
        postes.clear();
        settings.reset();
        FamillesCategoriesServedTest::TearDown();
    }
    CatalogueScreen* catalogueOn(CatScreenPoste& p) {
        auto* s = new CatalogueScreen({.database = &p.db, .repository = &p.repository, .channels = &p.channels,
                                       .users = users.get(), .journal = &journal, .session = &p.session,
                                       .parametres = settings.get(), .preferences = &p.prefs, .refreshCounter = &p.refresh});
        return shown(s);
    }
    static QStringList ids(const CatalogueScreen* s) {
        QStringList l;
        for (const auto& i : s->filteredIds()) l << QString::fromStdString(i);
        return l;
    }

    // The page shown, as the application pushes it.
    template <class Screen>
    Screen* shown(Screen* s) {
        auto* stack = new PageStack(s);
        stack->resize(1280, 800);
        stack->show();
        windows.emplace_back(stack);
        settle();
        return s;
    }
    static QString shownMessage(QWidget* w) { return MessageBar::of(w)->isShowing() ? MessageBar::of(w)->text() : QString(); }
    // The deletion's confirmation accepted once it shows, then the press.
    void confirmedPress(const char* button, const std::function<void()>& press) {
        tavrin::testing::quandDialogue("confirmDeleteDialog",
                                       [button](QWidget* d) { d->findChild<QPushButton*>(button)->click(); });
        press();
        settle();
        settle();
    }
    // The same with every answer of the server's operations lost on the way
    // back: the server applied it, the screen heard nothing.
    void confirmedPressLosingAnswers(const char* button, const std::function<void()>& press) {
        proxy->loseAnswers({1, 2, 3}, "_operation");
        confirmedPress(button, press);
        EXPECT_GE(proxy->lostSoFar(), 1);
        proxy->loseAnswers({});
    }

    std::unique_ptr<parametres::ParametresService> settings;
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

// A card deleted from a client machine whose answers are lost: the server
// applied the first press, the screen says it failed; pressed again, the
// same key answers success, and neither the card's variant nor any other
// article goes.
TEST_F(CatalogueScreenLanTest, ACardDeletedAfterALostAnswerGoesOnceAndThePressAgainSucceeds) {
    categorie("c1", "Chaudes");
    service->addArticle(Article{.id = "a1", .categorieId = "c1", .code = "A1", .nom = "Café", .prixVente = 500});
    service->addArticle(Article{.id = "a2", .categorieId = "c1", .code = "A2", .nom = "Thé", .prixVente = 400});
    service->addArticleVariante(ArticleVariante{.id = "av1", .articleId = "a1", .varianteId = "v1", .varianteNom = "Grand"});
    CatScreenPoste& a = poste();
    auto* screen = catalogueOn(a);
    const Article cafe = *service->getArticleById("a1");
    const auto appliquees = AppliedOperations::count(*service);

    confirmedPressLosingAnswers("confirmDelete", [&] { screen->deleteArticle(cafe); });
    EXPECT_TRUE(shownMessage(screen).startsWith("Erreur lors de la suppression")) << shownMessage(screen).toStdString();
    EXPECT_FALSE(service->getArticleById("a1")) << "the server applied the first try";

    confirmedPress("confirmDelete", [&] { screen->deleteArticle(cafe); });
    EXPECT_EQ(shownMessage(screen), QString::fromUtf8("Article supprimé"));
    EXPECT_EQ(AppliedOperations::count(*service), appliquees + 1) << "the second press was the first one's key";
    EXPECT_TRUE(service->getArticleById("a2"));
    EXPECT_TRUE(service->getArticleVarianteById("av1")) << "a card's deletion takes the article alone";
}

// The same for a set menu deleted from the list, then from its form: each
// press after a lost answer meets its first result; the other set menu stays.
TEST_F(CatalogueScreenLanTest, ASetMenuDeletedAfterALostAnswerGoesOnceAndThePressAgainSucceeds) {
    const DateTime t = DateTime::now();
    for (const auto& [id, nom] : {std::pair{"f1", "Midi"}, std::pair{"f2", "Soir"}, std::pair{"f3", "Brunch"}})
        service->addFormule(Formule{.id = id, .code = id, .nom = nom, .prixVente = 5000, .createdAt = t, .updatedAt = t});
    CatScreenPoste& a = poste();
    const FormuleScreenServices fs{.database = &a.db, .users = users.get()};
    auto* liste = shown(new FormulesScreen(false, fs));
    const Formule midi = *service->getFormuleById("f1");
    const auto appliquees = AppliedOperations::count(*service);

    confirmedPressLosingAnswers("confirmButton", [&] { liste->deleteFormule(midi); });
    EXPECT_TRUE(shownMessage(liste).startsWith("Erreur lors de la suppression")) << shownMessage(liste).toStdString();
    EXPECT_FALSE(service->getFormuleById("f1"));

    confirmedPress("confirmButton", [&] { liste->deleteFormule(midi); });
    EXPECT_EQ(shownMessage(liste), QString::fromUtf8("Formule \"Midi\" supprimée"));
    EXPECT_EQ(AppliedOperations::count(*service), appliquees + 1);

    auto* form = shown(new FormuleFormScreen(service->getFormuleById("f2"), false, {}, {}, fs));
    confirmedPressLosingAnswers("confirmButton", [&] { form->deleteFormule(); });
    EXPECT_TRUE(shownMessage(form).startsWith("Erreur lors de la suppression")) << shownMessage(form).toStdString();
    bool fini = false;
    QObject::connect(form, &FormuleFormScreen::finished, [&](bool) { fini = true; });
    confirmedPress("confirmButton", [&] { form->deleteFormule(); });
    EXPECT_TRUE(fini) << "the form closes on the success";
    EXPECT_EQ(AppliedOperations::count(*service), appliquees + 2);
    EXPECT_FALSE(service->getFormuleById("f2"));
    EXPECT_TRUE(service->getFormuleById("f3"));
}

}  // namespace
}  // namespace tavrin::catalogue
