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
#include "features/catalogue/screens/groupes_prix_screen.h"
#include "features/catalogue/screens/promotions_screen.h"
#include "features/catalogue/services/promotion_service.h"
#include "features/catalogue/services/article_save_service.h"
#include "features/catalogue/services/catalogue_lan_operations.h"
#include "core/repository/lan_operation_key.h"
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
    // Each machine builds its own session and counter, so a tick of one machine's counter reaches
    // only the screens that were handed that counter.
    EmplacementSessionService session{db};
    PostedValueNotifier<int> refresh{0};
};

// The tests hold both ends of the LAN in one process: `service` is the server's database and each
// `poste()` is a client machine. A test acts through a screen on a client, then compares what that
// screen shows with what `service` holds.
class CatalogueScreenLanTest : public famcat_testing::FamillesCategoriesServedTest<CatScreenPoste> {
protected:
    // A fatal failure inside the base SetUp only returns from that function, so it has to be
    // tested here before `service` is used to build the settings.
    void SetUp() override {
        FamillesCategoriesServedTest::SetUp();
        if (HasFatalFailure()) return;
        settings = std::make_unique<parametres::ParametresService>(parametres::ParametresService::Options{.database = service.get()});
        settings->makeCurrent(parametres::ParametresModules::defaut());
        // The registry is a process-wide instance. The operations must be registered before a test
        // sends one by name, as the article write below does with kOpEnregistrerArticle.
        registerCatalogueLanOperations(LanOperationRegistry::instance());
    }
    // The order matters. The screens hold raw pointers into the client machines and the settings,
    // so the windows go first, and settle() lets work already posted run while those objects still
    // exist. The settings go before the base teardown because they were built over `service`.
    void TearDown() override {
        windows.clear();
        settle();
        postes.clear();
        settings.reset();
        FamillesCategoriesServedTest::TearDown();
    }
    CatalogueScreen* catalogueOn(CatScreenPoste& p) {
        // Reads, writes and saved searches go through the client machine, while users, journal and
        // settings come from the fixture and are shared by every machine. The services not named
        // here stay null, which means the process-wide ones.
        auto* s = new CatalogueScreen({.database = &p.db, .repository = &p.repository, .channels = &p.channels,
                                       .users = users.get(), .journal = &journal, .session = &p.session,
                                       .parametres = settings.get(), .preferences = &p.prefs, .refreshCounter = &p.refresh});
        return shown(s);
    }
    // Keeps the order of filteredIds(), so comparing with a list checks the sort as well as the
    // content.
    static QStringList ids(const CatalogueScreen* s) {
        QStringList l;
        for (const auto& i : s->filteredIds()) l << QString::fromStdString(i);
        return l;
    }

    // The page shown, as the application pushes it.
    template <class Screen>
    Screen* shown(Screen* s) {
        // The stack receives the screen as its page and is kept in `windows`. The pointer returned
        // is therefore only borrowed, and is good until TearDown clears that list. The settle()
        // before returning lets the opening load finish, so callers can read the lists at once.
        auto* stack = new PageStack(s);
        stack->resize(1280, 800);
        stack->show();
        windows.emplace_back(stack);
        settle();
        return s;
    }
    // Gives an empty string when the bar is not showing, so the text of an earlier message is not
    // taken for a current one.
    static QString shownMessage(QWidget* w) { return MessageBar::of(w)->isShowing() ? MessageBar::of(w)->text() : QString(); }
    // The deletion's confirmation accepted once it shows, then the press.
    void confirmedPress(const char* button, const std::function<void()>& press, const char* dialog = "confirmDeleteDialog") {
        // The answer is set up before the press because the confirmation may hold control inside
        // press() until it is closed. `button` is the object name of a child of that dialog; the
        // result of findChild is used unchecked, so a wrong name crashes the test rather than
        // failing it.
        tavrin::testing::quandDialogue(dialog, [button](QWidget* d) { d->findChild<QAbstractButton*>(button)->click(); });
        press();
        // Settled twice, since work completed in the first pass can post more, such as the message
        // shown after an answer.
        settle();
        settle();
    }
    // The same with every answer of the server's operations lost on the way
    // back: the server applied it, the screen heard nothing.
    void confirmedPressLosingAnswers(const char* button, const std::function<void()>& press,
                                     const char* dialog = "confirmDeleteDialog") {
        // Only traffic matching "_operation" is concerned, so the reads a screen makes are not
        // cut. Three answers are listed to cover a press that sends its operation more than once.
        proxy->loseAnswers({1, 2, 3}, "_operation");
        confirmedPress(button, press, dialog);
        // Proves the loss took place; without it a test could pass on an ordinary successful
        // press. The bound is one rather than three because the number of sends per press is not
        // fixed here.
        EXPECT_GE(proxy->lostSoFar(), 1);
        // An empty set lets answers through again, which the second press of each test depends on.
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
    // Read after catalogueOn has settled, so the opening load is already counted and the
    // difference below belongs to the refresh alone.
    const int before = screen->loadsStarted();

    // The other machine's write, off this machine's GUI thread.
    std::thread([&b] {
        const ArticleEcriture creation{
            .article = Article{.id = "a2", .categorieId = "c1", .code = "A2", .nom = "Bière", .prixVente = 800}};
        // The join right after this block means the write has ended, well or badly, before
        // anything is checked.
        b.repository.runOperation(kOpEnregistrerArticle, newLanOperationKey(), Json{{"ecriture", creation.toJson()}});
    }).join();
    // Fatal, so that a write that never arrived is not reported as a refresh that did not work.
    ASSERT_TRUE(service->getArticleById("a2")) << "the write reached the server's file";

    // The change feed of the first machine drops its copy, then ticks the counter.
    a.core.forget("articles.json");
    // The counter starts at 0, so 1 is a real change of value.
    a.refresh.set(1);
    EXPECT_FALSE(screen->isLoading()) << "a silent reload keeps the page shown";
    settle();
    settle();
    EXPECT_EQ(screen->loadsStarted(), before + 1);
    EXPECT_FALSE(screen->isLoading());
    // The default sort is by name, ascending: "Bière" comes before "Café", so a2 is listed ahead
    // of a1 although it was added later.
    EXPECT_EQ(ids(screen), (QStringList{"a2", "a1"}));
}

TEST_F(CatalogueScreenLanTest, OpeningAndReloadingShowsColoursWithoutWritingTheCategories) {
    categorie("c1", "Chaudes");
    categorie("c2", "Froides");
    // Whole records are kept, so a colour written back to any category would make the final
    // comparison fail.
    const auto avant = service->getCategories();
    CatScreenPoste& a = poste();
    auto* screen = catalogueOn(a);
    ASSERT_EQ(screen->lists().categories.size(), 2u);
    EXPECT_EQ(screen->lists().categories[1].couleur.value_or(""), "0xFF0F7B0F");
    // The reload brings in fresh lists and colours them again, giving a second occasion on which a
    // write could have happened.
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
    // Copied before the first press, because the second press needs the article after its record
    // has gone.
    const Article cafe = *service->getArticleById("a1");
    const auto appliquees = AppliedOperations::count(*service);

    confirmedPressLosingAnswers("confirmDelete", [&] { screen->deleteArticle(cafe); });
    // Only the start of the text is compared, as what follows depends on the error met.
    EXPECT_TRUE(shownMessage(screen).startsWith("Erreur lors de la suppression")) << shownMessage(screen).toStdString();
    EXPECT_FALSE(service->getArticleById("a1")) << "the server applied the first try";

    // The screen kept the key of the deletion it believes failed, so this press sends the same
    // one. The server recognises it and answers with the first result, and the count of applied
    // operations rises by 1 over both presses.
    confirmedPress("confirmDelete", [&] { screen->deleteArticle(cafe); });
    EXPECT_EQ(shownMessage(screen), QString::fromUtf8("Article supprimé"));
    EXPECT_EQ(AppliedOperations::count(*service), appliquees + 1) << "the second press was the first one's key";
    EXPECT_TRUE(service->getArticleById("a2"));
    EXPECT_TRUE(service->getArticleVarianteById("av1")) << "a card's deletion takes the article alone";
    const auto entrees = serverJournalFor("a1");
    // Fatal because the first entry is read just below, which an empty list would not allow.
    ASSERT_EQ(entrees.size(), 1u) << "the server journals the deletion it applied, once";
    EXPECT_EQ(entrees[0].value("userName", std::string()), admin.fullName());
    EXPECT_EQ(entrees[0].value("recordNom", std::string()), "Café");
    EXPECT_EQ(journalEntries().size(), 0u) << "the client machine journals nothing of its own";
}

// The deletions of the families page, the promotions and the price grids
// pressed from a client machine whose answers are lost: the server applied
// the first press and the screen said it failed; pressed again, the same key
// answers success, the record went once and its journal entry, written by
// the server for the user, is there once. The record's neighbour stays.
TEST_F(CatalogueScreenLanTest, DeletionsPressedAgainAfterLostAnswersGoOnceJournalledByTheServer) {
    const DateTime t = DateTime::now();
    // f2 has no category, while f1 owns both; f2 is the family deleted below and f1 the neighbour
    // that has to stay.
    famille("f1", "Boissons");
    famille("f2", "Desserts");
    categorie("c1", "Chaudes", "f1");
    categorie("c2", "Froides", "f1");
    for (const char* id : {"p1", "p2"})
        service->savePromotion(Promotion{.id = id, .nom = std::string("Promo ") + id, .dateDebut = t, .dateFin = t,
                                         .createdAt = t, .updatedAt = t});
    for (const char* id : {"g1", "g2"})
        service->addGroupe(clients::Groupe{.id = id, .nom = std::string("Grille ") + id, .createdAt = t, .updatedAt = t});
    // The client and the first price line refer to g1, the grid deleted below, and the second
    // price line to g2. They are read again at the end to show that the deletion does not spread
    // to records naming the grid.
    service->addClientModel(clients::Client{.id = "cl1", .nom = "Awa", .groupeId = "g1", .createdAt = t, .updatedAt = t});
    service->upsertArticleGroupePrix(ArticleGroupePrix{.id = "agp1", .articleId = "a1", .groupePrixId = "g1", .prixVente = 900});
    service->upsertArticleGroupePrix(ArticleGroupePrix{.id = "agp2", .articleId = "a1", .groupePrixId = "g2", .prixVente = 800});

    CatScreenPoste& a = poste();
    // Built over the client machine's database service, so promotions and grids are deleted across
    // the LAN like the rest.
    PromotionService promotions(a.db, users.get());
    const PromotionScreenServices ps{.database = &a.db, .promotions = &promotions, .users = users.get(), .journal = &journal};
    // The three screens stay open together, each in its own stack, so a message is looked up from
    // the screen that was pressed.
    auto* page = shown(new GestionFamillesCategoriesScreen(
        true, true, {.database = &a.db, .repository = &a.repository, .users = users.get(), .journal = &journal,
                     .refreshCounter = &a.refresh}));
    auto* promos = shown(new PromotionsScreen(ps));
    auto* grilles = shown(new GroupesPrixScreen(ps));

    // Searches categories, families, grids and then promotions by id alone. This works because the
    // ids used in this test differ from one kind to another.
    const auto stocke = [&](const std::string& id) {
        for (const auto& c : service->getCategories())
            if (c.id == id) return true;
        for (const auto& f : service->getFamilles())
            if (f.id == id) return true;
        for (const auto& g : service->getGroupes())
            if (g.id == id) return true;
        return service->getPromotionById(id).has_value();
    };
    // One deletion to try: the record and a neighbour that must survive, the screen with its
    // dialog and button names, the press, the success text, and whether the server is expected to
    // journal it.
    struct Cas {
        const char* id;
        const char* voisin;
        QWidget* ecran;
        const char* dialogue;
        const char* bouton;
        std::function<void()> presser;
        QString succes;
        bool journalise;
    };
    const Categorie chaudes = *service->getCategorieById("c1");
    // The record is picked by id, so the test does not rely on the order in which the two families
    // come back.
    const Famille desserts = service->getFamilles()[1].id == "f2" ? service->getFamilles()[1] : service->getFamilles()[0];
    const Promotion promo = *service->getPromotionById("p1");
    const clients::Groupe grille = service->getGroupes()[0].id == "g1" ? service->getGroupes()[0] : service->getGroupes()[1];
    const std::vector<Cas> cas = {
        {"c1", "c2", page, "confirmDeleteDialog", "confirmDelete", [&] { page->deleteCategorie(chaudes); }, QString::fromUtf8("Catégorie supprimée"), true},
        {"f2", "f1", page, "confirmDeleteDialog", "confirmDelete", [&] { page->deleteFamille(desserts); }, QString::fromUtf8("Famille supprimée"), true},
        {"p1", "p2", promos, "deleteConfirmDialog", "deleteButton", [&] { promos->deletePromotion(promo); }, QString::fromUtf8("Promotion supprimée"), true},
        {"g1", "g2", grilles, "confirmDeleteDialog", "supprimerButton", [&] { grilles->deleteGroupe(grille); },
         QString::fromUtf8("Grille tarifaire supprimée"), false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.id);
        // Read again for each case, since every case before it has already added one operation.
        const auto appliquees = AppliedOperations::count(*service);
        confirmedPressLosingAnswers(c.bouton, c.presser, c.dialogue);
        EXPECT_FALSE(shownMessage(c.ecran).isEmpty());
        // The failure wording is not compared, as it may differ between these screens; the message
        // must exist and must not announce success.
        EXPECT_NE(shownMessage(c.ecran), c.succes) << "the screen heard nothing back";
        EXPECT_FALSE(stocke(c.id)) << "the server applied the first try";

        confirmedPress(c.bouton, c.presser, c.dialogue);
        EXPECT_EQ(shownMessage(c.ecran), c.succes);
        EXPECT_EQ(AppliedOperations::count(*service), appliquees + 1) << "the second press was the first one's key";
        EXPECT_TRUE(stocke(c.voisin));
        const auto entrees = serverJournalFor(c.id);
        ASSERT_EQ(entrees.size(), c.journalise ? 1u : 0u);
        // The condition is needed: the grid's case expects no entry, so there is no first element
        // to read.
        if (c.journalise) EXPECT_EQ(entrees[0].value("userName", std::string()), admin.fullName());
    }
    EXPECT_EQ(journalEntries().size(), 0u) << "the client machine journals nothing of its own";
    // The grid alone went: what names it is left as it was.
    EXPECT_EQ(service->getClientModelById("cl1")->groupeId, std::optional<std::string>("g1"));
    EXPECT_TRUE(service->getArticleGroupePrixById("agp1"));
    EXPECT_TRUE(service->getArticleGroupePrixById("agp2"));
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
    // Taken once for both deletions: the list brings the count to one more, and the form, further
    // down, to two more.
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
    // Connected after the failed press, so only the second press can set the flag.
    QObject::connect(form, &FormuleFormScreen::finished, [&](bool) { fini = true; });
    confirmedPress("confirmButton", [&] { form->deleteFormule(); });
    EXPECT_TRUE(fini) << "the form closes on the success";
    EXPECT_EQ(AppliedOperations::count(*service), appliquees + 2);
    EXPECT_FALSE(service->getFormuleById("f2"));
    EXPECT_TRUE(service->getFormuleById("f3"));
}

}  // namespace
}  // namespace tavrin::catalogue
