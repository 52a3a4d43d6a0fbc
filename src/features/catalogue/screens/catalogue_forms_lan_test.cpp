// The article and variant forms on a client machine of the site's real LAN
// server on loopback: every button that reads or writes through the server
// runs its call on a worker (the tests' guard fails any LAN call made on the
// GUI thread while a window shows), and what it writes reaches the server's
// file.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <filesystem>
#include <functional>
#include <memory>

#include "core/services/image_sync_service.h"
#include "features/stocks/models/emplacement.h"
#include "features/catalogue/screens/article_form_screen.h"
#include "features/catalogue/screens/catalogue_import_export_flow.h"
#include "features/catalogue/screens/groupes_prix_screen.h"
#include "features/catalogue/services/article_save_service.h"
#include "features/catalogue/services/catalogue_csv_service.h"
#include "features/catalogue/services/catalogue_ecritures.h"
#include "features/catalogue/services/catalogue_lan_operations.h"
#include "features/catalogue/screens/variante_form_screen.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/article_entrepot_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "lan_served_database_fixture.h"
#include "lan_site_machines.h"
#include "platform/csv.h"
#include "when_modal.h"
#include "stock_entered.h"

namespace tavrin::testing {
namespace {

using namespace catalogue;

// The client machine and the services its forms use, all over its database
// in client mode.
struct PosteFormulaires : LanClientMachine<> {
    using LanClientMachine::LanClientMachine;
    parametres::ParametresService parametres{{.database = &db}};
    stocks::EntrepotService entrepots{db};
    stocks::EmplacementService emplacements{db};
    stocks::ArticleEntrepotService prix{db};
    comptabilite::ComptabiliteService compta{db};
    EmplacementSessionService session{db};
    ImageSyncService images{{.preferences = &prefs, .connection = &connection}};
    PostedValueNotifier<int> refresh{0};
};

class CatalogueFormsLanTest : public LanServedDatabaseTest {
protected:
    void SetUp() override {
        LanServedDatabaseTest::SetUp();
        if (HasFatalFailure()) return;
        catalogue::registerCatalogueLanOperations(LanOperationRegistry::instance());
        std::filesystem::create_directories(dir.path() / "poste");
        poste = std::make_unique<PosteFormulaires>(proxy->url(), server->localCredential(), dir.path() / "poste");
        ASSERT_TRUE(poste->connected);
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        users->setCurrentUser(users::User{.id = "u1", .firstName = "Awa", .lastName = "Diallo", .isAdmin = true});

        service->addCategorie(Categorie{.id = "cat1", .familleId = "f1", .code = "FRU", .nom = "Fruits"});
        service->addArticle(Article{.id = "A1", .categorieId = "cat1", .code = "PDT000001", .nom = "Pomme",
                                    .prixAchat = 1000, .prixVente = 1500, .createdAt = DateTime::now(),
                                    .updatedAt = DateTime::now(), .createdBy = "u0", .createdByName = "X"});
        service->addVariante(Variante{.id = "V1", .nom = "Rouge", .createdAt = DateTime::now(), .updatedAt = DateTime::now()});
        service->addVariante(Variante{.id = "V2", .nom = "Verte", .createdAt = DateTime::now(), .updatedAt = DateTime::now()});
        service->addArticleVariante(ArticleVariante{.id = "AV1", .articleId = "A1", .varianteId = "V1",
                                                    .varianteNom = "Rouge", .prixAchat = 1000, .prixVente = 1600,
                                                    .createdAt = DateTime::now(), .updatedAt = DateTime::now()});
        // The services read the server once, as the application does at start, before any window shows.
        offGuiThread([this] {
            poste->parametres.initialize();
            poste->entrepots.initialize();
            poste->emplacements.initialize();
        });
    }
    void TearDown() override {
        form.reset();
        variante.reset();
        ArticleFormScreen::setVarianteFormOpener({});
        ArticleFormScreen::setCategorieFormOpener({});
        settle();
        poste.reset();
        LanServedDatabaseTest::TearDown();
    }
    static void settle() {
        for (int i = 0; i < 3; ++i) {
            ventes::LatestLoad::waitForTests();
            QCoreApplication::processEvents();
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ArticleFormScreen& articleForm(std::optional<Article> a) {
        form = std::make_unique<ArticleFormScreen>(
            a, std::nullopt,
            ArticleFormServices{.db = &poste->db, .users = users.get(), .parametres = &poste->parametres,
                                .entrepots = &poste->entrepots, .emplacements = &poste->emplacements,
                                .session = &poste->session, .prixEntrepot = &poste->prix, .compta = &poste->compta,
                                .images = &poste->images, .refreshCounter = &poste->refresh});
        form->resize(1280, 800);
        form->show();
        settle();
        return *form;
    }
    VarianteFormServices varianteServices() {
        return {.database = &poste->db, .users = users.get(), .entrepots = &poste->entrepots,
                .emplacements = &poste->emplacements, .session = &poste->session, .parametres = &poste->parametres,
                .images = &poste->images, .fournisseursActifs = [] { return std::vector<fournisseurs::Fournisseur>{}; }};
    }
    static void click(QWidget* in, const char* name) {
        auto* b = in->findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        b->click();
    }
    std::vector<std::string> groupesDuServeur() {
        std::vector<std::string> noms;
        for (const auto& g : service->getGroupes()) noms.push_back(g.nom);
        return noms;
    }

    std::unique_ptr<PosteFormulaires> poste;
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<ArticleFormScreen> form;
    std::unique_ptr<VarianteFormScreen> variante;
};

TEST_F(CatalogueFormsLanTest, TheArticleFormsSideCallsAndSaveRunOffTheGuiThread) {
    auto a = *service->getArticleById("A1");
    a.variantes = service->getArticleVariantesByArticle("A1");
    auto& s = articleForm(a);
    ASSERT_EQ(s.variantes().size(), 1u) << "the variants were read on the worker";

    // A new client group, made from the form.
    quandDialogue("nouveauGroupeDialog", [](QWidget* d) {
        d->findChild<QLineEdit*>("groupeNomField")->setText("Grossistes");
        click(d, "creerGroupeButton");
    });
    click(&s, "creerGroupeButton");
    settle();
    EXPECT_EQ(groupesDuServeur(), std::vector<std::string>{"Grossistes"});

    // The picker of shared definitions offers the unused one, read on the worker.
    std::vector<QString> offerts;
    quandDialogue("varianteSelectorDialog", [&](QWidget* d) {
        for (auto* b : d->findChildren<QPushButton*>())
            if (b->objectName().startsWith("use_")) offerts.push_back(b->objectName());
        d->findChild<QPushButton*>("use_V2")->click();
    });
    s.showVarianteSelectorDialog();
    settle();
    EXPECT_EQ(offerts, std::vector<QString>{"use_V2"});
    ASSERT_EQ(s.variantes().size(), 2u);

    // A variant's price opens the variant form with the definition read on the worker.
    std::optional<std::string> definition;
    ArticleFormScreen::setVarianteFormOpener([&](QWidget*, const VarianteFormRequest& r) -> std::optional<ArticleVariante> {
        if (r.variante) definition = r.variante->nom;
        return std::nullopt;
    });
    s.editVariantePrice(0);
    settle();
    EXPECT_EQ(definition, "Rouge");

    // A category made from the form is read back on the worker and selected.
    ArticleFormScreen::setCategorieFormOpener([this](QWidget*) {
        // As the category form makes one: a keyed creation on the server.
        offGuiThread([this] {
            const Categorie c{.id = "cat2", .familleId = "f1", .code = "LEG", .nom = "Légumes"};
            appliquerModifications(poste->db, {RecordPatch::creation(patch_collections::kCategories, c.id, c.toJson())});
        });
        return true;
    });
    s.selectCategorie("__create_categorie__");
    settle();
    EXPECT_EQ(s.selectedCategorieId(), "cat2");

    click(&s, "saveButton");
    settle();
    const auto stocke = service->getArticleById("A1");
    ASSERT_TRUE(stocke.has_value());
    EXPECT_EQ(stocke->categorieId, "cat2") << "the save reached the server";
    EXPECT_EQ(service->getArticleVariantesByArticle("A1").size(), 2u);
}

TEST_F(CatalogueFormsLanTest, TheVariantFormLoadsMakesAGroupAndSavesOffTheGuiThread) {
    const auto article = service->getArticleById("A1");
    variante = std::make_unique<VarianteFormScreen>(
        VarianteFormParams{.variante = service->getVarianteById("V1"),
                           .articleVariante = service->getArticleVarianteById("AV1"),
                           .article = article,
                           .prixVenteArticle = 1500},
        varianteServices());
    variante->resize(1024, 720);
    variante->show();
    settle();
    // The group dialog opens without waiting: answered once it shows.
    click(variante.get(), "creerGroupeButton");
    auto* groupe = variante->findChild<QDialog*>("groupeDialog");
    ASSERT_NE(groupe, nullptr);
    groupe->findChild<QLineEdit*>("nomField")->setText("VIP");
    click(groupe, "creerButton");
    settle();
    EXPECT_EQ(groupesDuServeur(), std::vector<std::string>{"VIP"});

    variante->findChild<QLineEdit*>("prixVenteController")->setText("1700");
    click(variante.get(), "saveButton");
    settle();
    ASSERT_TRUE(variante->resultat().has_value()) << "the save went through";
    EXPECT_DOUBLE_EQ(service->getArticleVarianteById("AV1")->prixVente, 1700);
}

TEST_F(CatalogueFormsLanTest, TheExportReadsTheCatalogueOffTheGuiThread) {
    QWidget screen;
    screen.resize(800, 600);
    screen.show();
    std::vector<std::pair<QString, bool>> messages;
    const auto chemin = dir.file("export.csv");
    auto* flow = new CatalogueImportExportFlow(
        &screen, {.database = &poste->db,
                  .entrepots = &poste->entrepots,
                  .emplacements = &poste->emplacements,
                  .session = &poste->session,
                  .showSnackBar = [&](const QString& t, bool e) { messages.emplace_back(t, e); },
                  .saveFile = [&](const QString&, const QString&) { return std::optional(QString::fromStdString(chemin.string())); }});
    flow->setPermissions(true, true);
    quandDialogue("formatExportDialog", [](QWidget* d) { click(d, "formatCsv"); });
    flow->exportCatalogue();
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), (std::pair<QString, bool>{QString::fromUtf8("Catalogue exporté avec succès"), false}));
    EXPECT_EQ(csv::readFileBytes(chemin), CatalogueCsvService(*service).buildCsvContent());
}

// A new price grid whose answers are lost: the dialog stays open with the
// failure; pressed again after a correction, the grid drawn at the first
// press is stored once, with the corrected name.
TEST_F(CatalogueFormsLanTest, ANewPriceGridSavedAgainAfterALostAnswerIsStoredOnce) {
    GroupePrixDialog d(std::nullopt, nullptr, 0, {.database = &poste->db, .users = users.get()});
    d.show();
    d.findChild<QLineEdit*>("nomField")->setText("Grossites");
    proxy->loseAnswers({1, 2, 3}, "_operation");
    d.save();
    settle();
    EXPECT_GE(proxy->lostSoFar(), 1);
    EXPECT_TRUE(d.isVisible()) << "a failure leaves the dialog open";
    ASSERT_EQ(service->getGroupes().size(), 1u) << "the server stored the first try";
    const std::string id = service->getGroupes()[0].id;

    proxy->loseAnswers({});
    d.findChild<QLineEdit*>("nomField")->setText("Grossistes");
    d.save();
    settle();
    EXPECT_FALSE(d.isVisible()) << "the success closes it";
    ASSERT_EQ(service->getGroupes().size(), 1u) << "one grid, not two";
    EXPECT_EQ(service->getGroupes()[0].id, id);
    EXPECT_EQ(groupesDuServeur(), std::vector<std::string>{"Grossistes"});
}

// A new variant's opening stock is the server's to write, once per location:
// asked again (the same creation pressed again) it leaves a stock that moved
// meanwhile as it is.
TEST_F(CatalogueFormsLanTest, ANewVariantsOpeningStockIsWrittenOnceByTheServer) {
    // Shelves of the shop's warehouse: the goods on them are in its stock.
    service->addEntrepot(stocks::Entrepot{.id = "W1", .nom = "Dépôt", .code = "W1"});
    for (const char* id : {"E1", "E2"})
        service->addEmplacement(stocks::Emplacement{.id = id, .entrepotId = "W1", .code = id, .nom = id});
    const std::vector<StockInitialVariante> lignes{{"E1", 12}, {"E2", 3}};
    offGuiThread([&] { creerStocksInitiauxVariante(poste->db, "A1", "AV9", lignes); });
    ASSERT_TRUE(service->getStockEmplacementByVarianteAndEmplacement("AV9", "E1"));
    EXPECT_EQ(service->getStockEmplacementByVarianteAndEmplacement("AV9", "E1")->quantite, 12);
    EXPECT_EQ(service->getStockEmplacementByVarianteAndEmplacement("AV9", "E2")->articleId, "A1");

    entrerAuStock(*service, "A1", "E1", -2.0, "AV9");
    EXPECT_THROW(offGuiThread([&] { creerStocksInitiauxVariante(poste->db, "A1", "AV9", lignes); }),
                 std::runtime_error);
    EXPECT_EQ(service->getStockEmplacementByVarianteAndEmplacement("AV9", "E1")->quantite, 10)
        << "a stock that moved since stays";

    // The server bounds what it is asked: refused, nothing stored.
    const auto handler = LanOperationRegistry::instance().find(kOpStocksInitiauxVariante);
    ASSERT_TRUE(handler);
    const LanOperationCaller machine{.account = "machine", .machine = true};
    for (const Json& args : {Json{{"varianteId", "AV8"}, {"lignes", Json::array({Json{{"emplacementId", "E1"}}})}},
                             Json{{"varianteId", "AV8"}, {"lignes", Json::array({Json{{"quantite", 1}}})}},
                             Json{{"varianteId", ""}, {"lignes", Json::array()}},
                             Json{{"varianteId", "AV8"}, {"lignes", "E1"}}})
        EXPECT_THROW((*handler)(*service, machine, args), LanOperationRefused) << args.dump();
    EXPECT_FALSE(service->getStockEmplacementByVarianteAndEmplacement("AV8", "E1"));
    EXPECT_THROW((*handler)(*service, LanOperationCaller{.account = "inconnu"},
                            Json{{"varianteId", "AV8"}, {"lignes", Json::array()}}),
                 LanOperationRefused)
        << "an unknown account holds no right";
}

// Two stock entries of the variant form at one location leave one row with
// the later quantity, entered by one movement: never a refusal that stores
// nothing.
TEST_F(CatalogueFormsLanTest, TwoEntriesAtOneLocationKeepTheLaterQuantity) {
    // Shelves of the shop's warehouse: the goods on them are in its stock.
    service->addEntrepot(stocks::Entrepot{.id = "W1", .nom = "Dépôt", .code = "W1"});
    for (const char* id : {"E1", "E2"})
        service->addEmplacement(stocks::Emplacement{.id = id, .entrepotId = "W1", .code = id, .nom = id});
    offGuiThread([&] { creerStocksInitiauxVariante(poste->db, "A1", "AV7", {{"E1", 12}, {"E2", 3}, {"E1", 5}}); });
    ASSERT_TRUE(service->getStockEmplacementByVarianteAndEmplacement("AV7", "E1"));
    EXPECT_EQ(service->getStockEmplacementByVarianteAndEmplacement("AV7", "E1")->quantite, 5);
    EXPECT_EQ(service->getStockEmplacementByVarianteAndEmplacement("AV7", "E2")->quantite, 3);
    int entreesE1 = 0;
    for (const auto& m : service->getMouvementsStock())
        if (m.emplacementDestinationId == std::optional<std::string>("E1") && !m.lignes.empty() &&
            m.lignes[0].varianteId == std::optional<std::string>("AV7"))
            ++entreesE1;
    EXPECT_EQ(entreesE1, 1);
}

// A client's variant of an article not stored yet: the server names its
// opening stock after the form's article and variant and values it at the
// form's price; the article's save makes them the shop's goods, booked
// then as the owner's.
TEST_F(CatalogueFormsLanTest, AVariantsOpeningStockIsNamedValuedAndBookedAgainstTheOwner) {
    stockerLieu(*service, "E1", "W1");
    offGuiThread([&] {
        creerStocksInitiauxVariante(poste->db, "", "AV5", {{"E1", 10}},
                                    {.articleNom = "Gants", .varianteNom = "L", .prixAchat = 1800});
    });
    std::optional<stocks::MouvementStock> entree;
    for (const auto& m : service->getMouvementsStock())
        if (!m.lignes.empty() && m.lignes[0].varianteId == std::optional<std::string>("AV5")) entree = m;
    ASSERT_TRUE(entree);
    EXPECT_EQ(entree->lignes[0].articleNom, "Gants — L");
    EXPECT_DOUBLE_EQ(entree->montantTotal, 18000);
    EXPECT_FALSE(service->getEcritureById("ecr_mvt_" + entree->id)) << "goods of no article yet";
    catalogue::ArticleEcriture e{.creation = true, .variantesActives = true};
    e.article = catalogue::Article{.id = "gants", .code = "GANTS", .nom = "Gants", .prixAchat = 1800};
    e.variantes = {catalogue::ArticleVariante{.id = "AV5", .articleId = "gants", .varianteId = "var-L",
                                              .varianteNom = "L", .prixAchat = 1800}};
    e.article.variantes = e.variantes;
    catalogue::appliquerEcritureArticle(*service, e);
    const auto ecriture = service->getEcritureById("ecr_mvt_" + entree->id);
    ASSERT_TRUE(ecriture);
    double exploitant = 0;
    for (const auto& l : ecriture->lignes)
        if (l.compteNumero == "108000") exploitant += l.credit - l.debit;
    EXPECT_DOUBLE_EQ(exploitant, 18000);
}

}  // namespace
}  // namespace tavrin::testing
