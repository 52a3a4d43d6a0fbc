/*
 * Drives the article sheet against a real local database and checks what it shows and what it
 * stores. The fixture signs in an administrator, builds the services the sheet is given and
 * replaces the article form with a recorder. A test prepares records through the database service,
 * opens the sheet, and then reads its widgets by object name. Loads and actions finish
 * asynchronously, so settle() has to run between a change and the checks on its result. Changes
 * made behind an open sheet reach it through a tick of the shared refresh counter.
 */
#include "features/catalogue/screens/article_detail_screen.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <memory>

#include "core/currency/app_constants.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/posted_value_notifier.h"
#include "core/services/image_sync_service.h"
#include "core/services/journal_operation_service.h"
#include "core/theme/app_theme.h"
#include "core/widgets/commentaire_thread.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "core/widgets/message_bar.h"
#include "closed_mid_work_table.h"
#include "core/widgets/page_stack.h"
#include "features/catalogue/services/article_fiche_service.h"
#include "database_service_fixture.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/article_entrepot_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/users/services/user_service.h"
#include "platform/plugins/secure_key_store.h"
#include "scoped_time_zone.h"
#include "stock_entered.h"

namespace tavrin::catalogue::sheet_testing {
namespace {

using tavrin::testing::DatabaseServiceTest;
using tavrin::testing::ScopedTimeZone;

// A fixed instant in UTC, so the stored records depend neither on the machine's clock nor on its
// time zone.
const DateTime kFiche0 = DateTime::utc(2026, 3, 1, 10);

// Answers the next modal dialog of that name once it is on top.
void repondre(const QString& name, const char* bouton) {
    // Armed before the click that opens the dialog, since that click may not return until the
    // dialog closes. The timer fires from whichever event loop is running, one nested in the
    // dialog included.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, name, bouton] {
        QWidget* w = QApplication::activeModalWidget();
        // With no modal dialog yet, or another one on top, the timer keeps polling every 10 ms.
        if (!w || w->objectName() != name) return;
        // Stopped before the click, which may itself run events, so one call answers one dialog.
        // The timer is released with deleteLater because this code runs inside its own signal.
        timer->stop();
        timer->deleteLater();
        // The name in bouton must be that of a QPushButton inside the dialog, as the result of the
        // lookup is used directly.
        w->findChild<QPushButton*>(bouton)->click();
    });
    timer->start();
}

// Gives each test its own database, services and signed-in user. The sheet receives raw pointers
// to these members, so they must outlive it.
class ArticleDetailTest : public DatabaseServiceTest {
protected:
    // The base comes first because it provides the database service that everything here is built
    // on, and users must exist before connecter() signs somebody in.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        parametres = std::make_unique<parametres::ParametresService>(
            parametres::ParametresService::Options{.database = service.get(), .connection = &connection});
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        connecter(true);
        entrepots = std::make_unique<stocks::EntrepotService>(*service);
        emplacements = std::make_unique<stocks::EmplacementService>(*service);
        prix = std::make_unique<stocks::ArticleEntrepotService>(*service);
        session = std::make_unique<EmplacementSessionService>(*service);
        service->addCategorie(Categorie{.id = "cat1", .familleId = "f1", .code = "cat1", .nom = "Hygiène"});
        // Stands in for the real form: the article it was opened on is recorded and its callback
        // kept, so a test closes the form itself, with true for saved and false for left. Only the
        // latest callback is held.
        ArticleDetailScreen::setArticleFormOpener([this](QWidget*, const Article& a, std::function<void(bool)> done) {
            formulaires.push_back(a);
            fermerFormulaire = std::move(done);
        });
    }
    // The sheet goes first, while its services are alive. The opener is static and captures this
    // fixture, so it is cleared before the fixture disappears, and pending deletions run before
    // the base takes the database down.
    void TearDown() override {
        screen.reset();
        ArticleDetailScreen::setArticleFormOpener({});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        DatabaseServiceTest::TearDown();
    }
    // Signs in u1 in place of the current user. With both arguments false, somebody is signed in
    // but holds no right to manage articles, which differs from nobody being signed in.
    void connecter(bool admin, bool droit = false) {
        users::User u;
        u.id = "u1";
        u.firstName = "Awa";
        u.lastName = "Diallo";
        u.isAdmin = admin;
        if (droit) u.directPermissions.set("catalogue", {"gerer_articles"});
        users->setCurrentUser(u);
    }
    // Stores the article and returns the stored copy, so tests start from what the database kept.
    // The sale price of 1180 at 18% is 1000 before tax, equal to the purchase price, so the margin
    // is 0 until a test changes a figure.
    Article article(const std::string& id, TypeArticle type = TypeArticle::bien) {
        Article a{.id = id, .categorieId = "cat1", .code = "PDT000001", .codeBarre = "6001", .nom = "Savon",
                  .prixAchat = 1000, .prixVente = 1180, .tva = 18, .typeArticle = type, .createdAt = kFiche0,
                  .updatedAt = kFiche0, .createdBy = "u0", .createdByName = "Moussa"};
        service->addArticle(a);
        return *service->getArticleById(id);
    }
    // A location's id is the warehouse id, a dash and its name: entrepot("W1", {"A"}) makes
    // "W1-A", the id that tests pass to ligne().
    void entrepot(const std::string& id, const std::vector<std::string>& noms) {
        service->addEntrepot(stocks::Entrepot{.id = id, .nom = "Entrepôt " + id, .code = id});
        for (const auto& nom : noms) {
            stocks::Emplacement e;
            e.id = id + "-" + nom;
            e.entrepotId = id;
            e.nom = nom;
            e.createdAt = kFiche0;
            service->addEmplacement(e);
        }
    }
    // Goods entered at a location (or taken out, below zero) by the stock's road.
    void ligne(const std::string& art, const std::string& emp, double q, std::optional<std::string> var = {}) {
        // Without a variant the goods belong to the article itself; with one, to that variant's
        // own row.
        tavrin::testing::entrerAuStock(*service, art, emp, q, var);
    }
    // Goods left at a location deleted since: entered there while it stood
    // in warehouse W1, then the location removed from under them.
    void ligneSansLieu(const std::string& art, const std::string& emp, double q) {
        tavrin::testing::stockerLieu(*service, emp, "W1");
        ligne(art, emp, q);
        service->deleteEmplacement(emp);
    }
    void gestionEntrepots() {
        parametres::ParametresGeneraux g;
        g.stocks.gestionEntrepots = true;
        parametres->sauvegarderParametresGeneraux(g);
    }
    // Returns with the first load applied, so tests can check at once. The new sheet is built
    // before the previous one is destroyed, and references to the earlier sheet end with this
    // call. Settings and records the first load must see have to be stored beforehand.
    ArticleDetailScreen& open(const Article& a, QSize size = {1280, 800}) {
        screen = std::make_unique<ArticleDetailScreen>(
            a, ArticleDetailServices{.db = service.get(),
                                     .users = users.get(),
                                     .parametres = parametres.get(),
                                     .entrepots = entrepots.get(),
                                     .emplacements = emplacements.get(),
                                     .session = session.get(),
                                     .prixEntrepot = prix.get(),
                                     .images = images.get(),
                                     .journal = &journal,
                                     .refreshCounter = &refresh});
        screen->resize(size);
        screen->show();
        settle();
        return *screen;
    }
    // The first call applies the results of loads and actions; the second then lets Qt handle the
    // events these have queued.
    void settle() {
        ArticleDetailScreen::waitForTests();
        QApplication::processEvents();
    }
    template <class W = QWidget>
    W* find(const QString& name) {
        // Null when no widget has that name, which lets a test tell a widget that was never built
        // from one that is only hidden.
        return screen->findChild<W*>(name);
    }
    // The marker keeps a missing label apart from one that is there without text.
    QString texte(const QString& name) {
        auto* l = find<QLabel>(name);
        return l ? l->text() : QString("<absent>");
    }
    // False both for a widget that is absent and for one hidden within the sheet. Visibility is
    // taken relative to the sheet, so it does not depend on the window itself being on display.
    bool visible(const QString& name) {
        auto* w = find(name);
        return w && w->isVisibleTo(screen.get());
    }
    QString message() { return MessageBar::of(screen.get())->text(); }

    // Members are destroyed in reverse order, so those that others point to are declared first and
    // the sheet last.
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    std::unique_ptr<parametres::ParametresService> parametres;
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<stocks::EntrepotService> entrepots;
    std::unique_ptr<stocks::EmplacementService> emplacements;
    std::unique_ptr<stocks::ArticleEntrepotService> prix;
    std::unique_ptr<EmplacementSessionService> session;
    std::unique_ptr<ImageSyncService> images =
        std::make_unique<ImageSyncService>(ImageSyncService::Options{.preferences = &prefs, .connection = &connection,
                                                                     .documentsDirectory = dir.path()});
    JournalOperationService journal{dir.file("journal.json")};
    PostedValueNotifier<int> refresh{0};
    std::vector<Article> formulaires;
    // Empty until a form has been opened, and calling an empty std::function throws, so tests
    // first check that an opening was recorded.
    std::function<void(bool)> fermerFormulaire;
    std::unique_ptr<ArticleDetailScreen> screen;
};

TEST_F(ArticleDetailTest, ArrangementsAndRightsDecideTheCardsAndActions) {
    auto savon = article("a1");
    auto service1 = article("s1", TypeArticle::service);
    auto decline = article("v1");
    // An article with variants loses its price and stock cards and gets the variants card instead,
    // as the table below expects.
    decline.variantes = {ArticleVariante{.id = "av1", .articleId = "v1", .varianteId = "V1"}};
    service->updateArticle(decline);
    struct Cas {
        const char* nom;
        Article a;
        int largeur;
        // Three states: true for an administrator, false for a user without the right, and none
        // for a signed-out session. The last two must give the same actions.
        std::optional<bool> admin;  // none: nobody signed in
        bool prix, stock, variantes, etroit;
        QStringList actions;
    };
    const QStringList toutes{"Modifier l'article", "Faire un approvisionnement", "Dupliquer", "Supprimer"};
    for (const auto& c : {
             // The widths 600 and 599 stand on either side of the limit: narrow means strictly
             // below 600, so 600 is still wide.
             Cas{"wide good", savon, 600, true, true, true, false, false, toutes},
             Cas{"narrow good", savon, 599, true, true, true, false, true, toutes},
             Cas{"service", service1, 1280, true, true, false, false, false, {"Modifier l'article", "Dupliquer", "Supprimer"}},
             Cas{"variants narrow", decline, 599, true, false, false, true, true, toutes},
             Cas{"no right", savon, 1280, false, true, true, false, false, {"Faire un approvisionnement", "Dupliquer"}},
             Cas{"nobody", savon, 1280, std::nullopt, true, true, false, false, {"Faire un approvisionnement", "Dupliquer"}},
         }) {
        SCOPED_TRACE(c.nom);
        if (c.admin)
            connecter(*c.admin);
        else
            users->logout();
        open(c.a, {c.largeur, 800});
        EXPECT_EQ(screen->etroit(), c.etroit);
        EXPECT_EQ(visible("prixCard"), c.prix);
        EXPECT_EQ(visible("stockCard"), c.stock);
        EXPECT_EQ(visible("variantesCard"), c.variantes);
        // Compared as a list, so the order of the actions counts as well as their presence.
        EXPECT_EQ(screen->actionsRapides(), c.actions);
        EXPECT_EQ(visible("actionSupprimer"), c.actions.contains("Supprimer"));
        // Without the right, the header's edit button is not built at all, hence find() rather
        // than visible().
        EXPECT_EQ(bool(find("headerModifier")), c.admin.value_or(false));
        // No settings documents: accounting shown, no margin.
        EXPECT_TRUE(visible("comptaCard"));
        EXPECT_FALSE(find("prixMarge"));
        EXPECT_EQ(texte("infoCategorie"), QString::fromUtf8("Hygiène"));
    }
    // Without the right, "Dupliquer" refuses and stores nothing.
    connecter(false);
    open(savon);
    const auto avant = service->getArticles().size();
    // The button stays on offer without the right; the refusal comes when the action runs, so the
    // number of stored articles is compared before and after.
    find<QPushButton>("actionDupliquer")->click();
    settle();
    EXPECT_EQ(message(), "Vous n'avez pas le droit de créer des produits");
    EXPECT_EQ(MessageBar::of(screen.get())->kind(), MessageKind::failure);
    EXPECT_EQ(service->getArticles().size(), avant);
    screen->navigateToEditArticle();  // refused where it runs, not only hidden
    EXPECT_TRUE(formulaires.empty());
}

TEST_F(ArticleDetailTest, TheMarginFollowsTheCatalogueModuleInRedWhenNegative) {
    auto a = article("a1");
    a.prixAchat = 1100;  // 1180 at 18%: 1000 before tax, a margin of -100
    service->updateArticle(a);
    // The margin is off by default and depends on this setting of the module with id "catalogue".
    // It is saved before open() so that the first load reads it.
    parametres::ParametresModules m;
    m.modules.push_back(parametres::ParametreModule{.id = "catalogue", .parametresSpecifiques = Json{{"afficherMarge", true}}});
    parametres->sauvegarderParametresModules(m);
    open(a);
    ASSERT_TRUE(find("prixMarge"));
    // The trailing space ends the number, so "-1000" would not pass, while the currency after it
    // is left free.
    EXPECT_TRUE(texte("prixMargeMontant").startsWith("-100 "));
    EXPECT_EQ(find("prixMargeIcone")->property("icone").toString(), "trending_down");
}

TEST_F(ArticleDetailTest, AnEmptyImageShowsItsCardWithImageIntrouvable) {
    auto a = article("a1");
    a.image = "";
    service->updateArticle(a);
    open(a);
    EXPECT_TRUE(visible("imageCard"));
    EXPECT_TRUE(visible("imageIntrouvable"));
    EXPECT_EQ(find("headerImage")->property("fallback").toString(), "inventory");
    // This article's image is never set, and its card is then not built, rather than built and
    // hidden.
    auto b = article("a2");
    open(b);
    EXPECT_FALSE(find("imageCard"));
}

TEST_F(ArticleDetailTest, FiguresOfThePriceAndJournalCards) {
    // The process-wide display settings go back as they were.
    struct Remettre {
        // Takes the current values when constructed, before the lines below change them, and puts
        // them back when the scope ends, however the test leaves it. Otherwise later tests in the
        // same process would format amounts differently.
        bool decimales = AppConstants::showDecimals;
        std::string symbole = AppConstants::currencySymbol;
        ~Remettre() {
            AppConstants::showDecimals = decimales;
            AppConstants::currencySymbol = symbole;
        }
    } remettre;
    AppConstants::showDecimals = true;
    AppConstants::currencySymbol = "FCFA";
    // The thousands separator is U+202F, a narrow no-break space; an ordinary space would not
    // compare equal.
    EXPECT_EQ(ficheMontant(12500), QString::fromUtf8("12\u202f500,00 FCFA"));
    AppConstants::showDecimals = false;
    EXPECT_EQ(ficheMontant(12500), QString::fromUtf8("12\u202f500 FCFA"));
    struct Cas {
        double a, t, r, ht, marge;
        QString taux;
        bool favorable;
    };
    // A rate of 0 or below takes no tax off: 150 stays 150 at 0 and at -5. With a purchase price
    // of 0 there is nothing to divide by, so the rate is 0,0% although the margin is 1000. For the
    // loss, 1180 / 1.18 is 1000, less 1100 gives -100, and -100 / 1100 is -9,1%.
    for (const auto& c : {Cas{100, 150, 0, 150, 50, "50,0%", true}, Cas{100, 150, -5, 150, 50, "50,0%", true},
                          Cas{0, 1180, 18, 1000, 1000, "0,0%", true}, Cas{1100, 1180, 18, 1000, -100, "-9,1%", false}}) {
        const auto f = chiffresPrix(c.a, c.t, c.r);
        EXPECT_DOUBLE_EQ(f.ht, c.ht);
        EXPECT_DOUBLE_EQ(f.marge, c.marge);
        EXPECT_EQ(ficheTaux(f.taux), c.taux);
        EXPECT_EQ(f.favorable, c.favorable);
    }
    // A warehouse row counts its prices above 0 only, its rate always.
    Article art{.prixAchat = 900, .prixVente = 1500, .tva = 18};
    // The row's 800 replaces 900, its 0 leaves the article's 1500 in force, and its rate of 5
    // replaces 18. With no row at all, as checked last, the article's own rate stands.
    const auto p = prixEnVigueur(art, stocks::ArticleEntrepot{.prixAchat = 800, .prixVente = 0, .tva = 5});
    EXPECT_EQ(p.achat, 800);
    EXPECT_EQ(p.vente, 1500);
    EXPECT_EQ(p.tva, 5);
    EXPECT_EQ(prixEnVigueur(art, std::nullopt).tva, 18);

    EXPECT_EQ(zoneImpressionNom({{.id = "z1", .nom = "Cuisine"}}, "z9"), QString::fromUtf8("Zone non trouvée"));
    EXPECT_EQ(zoneImpressionNom({{.id = "z1", .nom = "Cuisine"}}, "z1"), "Cuisine");

    AuditEntry e;
    // Of the keys on both sides, "nom" is equal and left out, and "d" differs but comes fourth.
    // "seul" stands on one side only and is not in the expected list.
    e.payload = AuditPayload{Json{{"prix", 100}, {"nom", "a"}, {"b", 1}, {"c", 1}, {"d", 1}},
                             Json{{"prix", 100.0}, {"nom", "a"}, {"seul", 1}, {"b", 2}, {"c", 2}, {"d", 2}}};
    EXPECT_EQ(compactDiff(e), (QStringList{"prix", "b", "c"}));  // 100 and 100.0 differ; three at most
    e.payload = AuditPayload{Json{{"nom", "a"}}, Json{{"nom", "a"}}};
    EXPECT_TRUE(compactDiff(e).isEmpty());
    EXPECT_EQ(journalIcone("article_creer").first, std::string("add_circle"));
    // The upper-case key gets the same second value as an unknown key, so it is not recognised as
    // a deletion.
    EXPECT_EQ(journalIcone("DELETE").second, journalIcone("autre").second);  // case-sensitive

    const DateTime fin = DateTime::utc(2026, 3, 1, 12);
    const Prix jusquA{.libelle = "VIP", .prix = 900, .dateFin = fin};
    // The end instant is included: the price is still current exactly at fin, and no longer
    // current 1000 microseconds, one millisecond, later.
    EXPECT_TRUE(prixCourant(jusquA, fin));
    EXPECT_FALSE(prixCourant(jusquA, DateTime::fromMicrosecondsSinceEpoch(fin.microsecondsSinceEpoch() + 1000, true)));
}

TEST_F(ArticleDetailTest, TheJournalNewestFirstInLocalTimeAndTheCardTexts) {
    // Stored times are in UTC, so this zone makes the conversion visible: 09:30 is shown as 10:30.
    ScopedTimeZone tz("Africa/Lagos");  // UTC+1
    auto a = article("a1");
    a.createdByName = "";
    a.estDansZoneImpression = true;
    a.zoneImpressionId = "z9";
    // The second price is inactive, so the price group counts 1 and not 2.
    a.prix = {Prix{.libelle = "VIP", .prix = 900}, Prix{.libelle = "Off", .prix = 1, .actif = false}};
    service->updateArticle(a);
    for (int i = 0; i < 2; ++i) {
        AuditEntry e;
        e.id = "log" + std::to_string(i);
        e.module = "catalogue";
        e.actionKey = i ? "article_modifier" : "article_creer";
        e.actionLabel = i ? "Modification" : "Création";
        e.recordId = "a1";
        e.userName = "Awa";
        // The second entry is a day later than the first. The newest comes first, so row 0 must be
        // the modification of 3 March, with its edit icon.
        e.timestamp = DateTime::utc(2026, 3, 2 + i, 9, 30);
        service->addAuditLog(e);
    }
    open(a);
    EXPECT_EQ(texte("timelineAuteur"), QString::fromUtf8("—"));
    EXPECT_EQ(texte("timelineCount"), "2");
    EXPECT_EQ(texte("journal0Heure"), "03/03/2026 10:30");
    EXPECT_EQ(find("journal0Icone")->property("icone").toString(), "edit");
    EXPECT_EQ(texte("infoZone"), QString::fromUtf8("Zone non trouvée"));
    EXPECT_EQ(texte("groupePrixCount"), "1");
}

TEST_F(ArticleDetailTest, TheStockCardGroupsByWarehouseAndCountsLostRows) {
    gestionEntrepots();
    entrepot("W1", {"A", "B"});
    entrepot("W2", {"C"});
    auto a = article("a1");
    a.stockMinimum = 10;
    service->updateArticle(a);
    // W2's goods are entered between the two W1 rows, so the card has to gather W1 itself instead
    // of relying on the order of entry.
    ligne("a1", "W1-A", 4);
    ligne("a1", "W2-C", 3);
    ligne("a1", "W1-B", 2);
    {
        // On purpose: goods at a location since deleted, which no screen
        // values; the sheet counts them, not shown.
        const comptabilite::LivresRompusAttendus lieuSupprime;
        // The guard lives only in this inner scope, so the exception covers this one deliberate
        // break and nothing after it.
        ligneSansLieu("a1", "perdu", 1);
    }
    open(a);
    // The total is 4 + 3 + 2 in the known locations plus 1 in the deleted one. Stock equal to the
    // minimum already counts as low.
    EXPECT_TRUE(find("stockTotal")->property("bas").toBool());  // 10 at a minimum of 10
    EXPECT_TRUE(texte("stockTotal").endsWith("10 pièce"));
    QStringList noms, parts;
    for (auto* l : screen->findChildren<QLabel*>("stockEntrepot")) noms << l->text();
    for (auto* l : screen->findChildren<QLabel*>("stockPart")) parts << l->text();
    EXPECT_EQ(noms, (QStringList{QString::fromUtf8("Entrepôt W1"), QString::fromUtf8("Entrepôt W2")}));
    // Shares are taken on the full total of 10: W1 has 6 and W2 has 3. They add up to 90% because
    // the lost unit is in the total but has no row, which also explains the three location rows
    // below.
    EXPECT_EQ(parts, (QStringList{"(60%)", "(30%)"}));
    EXPECT_EQ(screen->findChildren<QWidget*>("ligneEmplacement").size(), 3);
    EXPECT_EQ(texte("stockSeuil"), QString::fromUtf8("Seuil minimum : 10 pièce"));

    // 10.4 is above the minimum; a deleted warehouse is "Entrepôt inconnu".
    {
        // On purpose: more of those goods, and a warehouse deleted with its
        // goods, which its screen refuses.
        const comptabilite::LivresRompusAttendus lieuxSupprimes;
        ligneSansLieu("a1", "perdu-encore", 0.4);
        // Called on the database service directly, which is how the warehouse can go while its
        // goods remain. Its group must stay on the card under the replacement name, last in the
        // list.
        service->deleteEntrepot("W2");
    }
    refresh.set(1);
    settle();
    EXPECT_FALSE(find("stockTotal")->property("bas").toBool());
    EXPECT_TRUE(screen->findChildren<QLabel*>("stockEntrepot").back()->text() == QString::fromUtf8("Entrepôt inconnu"));
}

TEST_F(ArticleDetailTest, TheVariantsCardReadsTheRecordsAndTheArticlesRows) {
    gestionEntrepots();
    entrepot("W1", {"A"});
    auto a = article("a1");
    a.stockMinimum = 8;
    a.variantes = {ArticleVariante{.id = "absente", .articleId = "a1"}};
    service->updateArticle(a);
    // The article still lists the variant "absente", but no record of it is left. The card must
    // therefore show 0 and its empty text, which proves that it reads the records and not the
    // article's own list.
    for (const auto& v : service->getArticleVariantesByArticle("a1")) service->deleteArticleVariante(v.id);
    open(a);
    EXPECT_EQ(texte("variantesCount"), "0");
    EXPECT_TRUE(visible("variantesVide"));

    // Its rate of 0 gives way to the article's 18, so 1180 is 1000 before tax and the margin
    // against 1100 is -100. Its stock is half of the article's own.
    const ArticleVariante lie{.id = "av1", .articleId = "a1", .varianteId = "V1", .varianteNom = "Demi",
                              .prixAchat = 1100, .prixVente = 1180, .tva = 0, .stockLieAuProduit = true,
                              .pourcentageStock = 0.5};
    service->addArticleVariante(lie);
    ligne("a1", "W1-A", 10);
    {
        // On purpose: goods at a location since deleted, which no screen values.
        const comptabilite::LivresRompusAttendus lieuSupprime;
        ligneSansLieu("a1", "autre", 6);
    }
    ligne("a1", "W1-A", 4, "av9");  // another variant's row does not count for the shared stock
    // The shared stock is (10 + 6) x 0.5 = 8, which is low at a minimum of 8. The 6 in the deleted
    // location count; adding the 4 of av9 would give 10 instead.
    refresh.set(1);
    settle();
    EXPECT_EQ(texte("variante0Tva"), "18,0%");
    EXPECT_EQ(texte("variante0Marge"), "-100 " + QString::fromStdString(AppConstants::currencySymbol));
    EXPECT_TRUE(find("variante0Stock")->property("bas").toBool());
    EXPECT_TRUE(texte("variante0Stock").startsWith("Stock : 8 "));

    // A service keeps no stock, so its variants show neither a quantity nor a supply button, even
    // when the variant listed on the article is tied to the stock.
    auto s = article("s1", TypeArticle::service);
    s.variantes = {lie};
    service->updateArticle(s);
    service->addArticleVariante(ArticleVariante{.id = "sv1", .articleId = "s1", .varianteId = "V1"});
    open(s);
    EXPECT_FALSE(find("variante0Stock"));
    EXPECT_FALSE(find("variante0Appro"));
}

TEST_F(ArticleDetailTest, ARefreshIsSilentAndASavedEditShowsTheIndicatorAndItsMessage) {
    auto a = article("a1");
    open(a);
    a.nom = "Savon noir";
    service->updateArticle(a);
    // The tick must not raise the loading state, so this is checked before settle(), while the
    // reload may still be under way.
    refresh.set(1);
    EXPECT_FALSE(screen->isLoading());
    settle();
    EXPECT_EQ(screen->donnees().article.nom, "Savon noir");

    find<QPushButton>("actionModifier")->click();
    ASSERT_EQ(formulaires.size(), 1u);
    fermerFormulaire(false);  // left without saving: nothing
    EXPECT_FALSE(screen->isLoading());
    find<QPushButton>("headerModifier")->click();
    // Unlike a refresh, a saved edit shows the loading state and its message at once, so both are
    // checked before settle(). This opening came from the header button, which leads to the same
    // form as the quick action.
    fermerFormulaire(true);
    EXPECT_TRUE(screen->isLoading());
    EXPECT_EQ(message(), QString::fromUtf8("Article modifié avec succès"));
    settle();
    EXPECT_FALSE(screen->isLoading());
}

TEST_F(ArticleDetailTest, DuplicatingTwiceQuicklyMakesOneCopyAndOpensTheFormOnIt) {
    entrepot("W1", {"A"});
    auto a = article("a1");
    ligne("a1", "W1-A", 5);
    open(a);
    find<QPushButton>("actionDupliquer")->click();
    // The second request arrives while the first is still running and must be ignored; otherwise
    // there would be three articles and two forms.
    screen->duplicateArticle();
    EXPECT_TRUE(screen->isDuplicating());
    settle();
    EXPECT_EQ(service->getArticles().size(), 2u);
    ASSERT_EQ(formulaires.size(), 1u);
    EXPECT_EQ(formulaires[0].nom, "Savon (copie)");
    // The copy carries no barcode, so the original's code is not repeated on a second article, but
    // it does get a stock row of its own.
    EXPECT_FALSE(formulaires[0].codeBarre);
    EXPECT_EQ(service->getStocksEmplacementByArticle(formulaires[0].id).size(), 1u);
    EXPECT_EQ(message(), QString::fromUtf8("Article dupliqué avec succès"));
    EXPECT_TRUE(screen->isDuplicating());  // until the form closes
    // Leaving the form without saving also ends the duplicating state; if only a save did, the
    // sheet could not copy again.
    fermerFormulaire(false);
    EXPECT_FALSE(screen->isDuplicating());
}

// An article holding goods is refused, the sheet open with the reason; once
// they are gone, its empty row stays behind it.
TEST_F(ArticleDetailTest, DeletionAsksThenRemovesTheArticleAndClosesTheSheet) {
    auto a = article("a1");
    a.variantes = {ArticleVariante{.id = "av1", .articleId = "a1", .varianteId = "V1"}};
    service->updateArticle(a);
    service->addArticleVariante(a.variantes[0]);
    tavrin::testing::stockerLieu(*service, "E1");
    ligne("a1", "E1", 3);
    open(a);
    // The answer is prepared before the click, because the dialog opens within it. Cancelling must
    // leave the article in place.
    repondre("supprimerArticleDialog", "annuler");
    find<QPushButton>("actionSupprimer")->click();
    settle();
    EXPECT_TRUE(service->getArticleById("a1"));

    repondre("supprimerArticleDialog", "supprimer");
    find<QPushButton>("actionSupprimer")->click();
    settle();
    // The refusal has to come before anything is removed: both the article and its variant record
    // are still there, and the sheet stays open to show why.
    EXPECT_TRUE(service->getArticleById("a1"));
    EXPECT_EQ(service->getArticleVariantesByArticle("a1").size(), 1u);
    EXPECT_TRUE(message().contains(QString::fromUtf8(kArticleAvecStock))) << message().toStdString();
    EXPECT_TRUE(screen->isVisible());

    // Taking out the 3 units brings the row to zero without removing it, which is enough for the
    // deletion to go through.
    ligne("a1", "E1", -3);
    repondre("supprimerArticleDialog", "supprimer");
    find<QPushButton>("actionSupprimer")->click();
    settle();
    EXPECT_FALSE(service->getArticleById("a1"));
    EXPECT_TRUE(service->getArticleVariantesByArticle("a1").empty());
    // The variant records go with the article, but the emptied stock row does not.
    EXPECT_EQ(service->getStocksEmplacementByArticle("a1").size(), 1u);
    // The sheet closes itself but is not destroyed, since the fixture still owns it and can query
    // it here.
    EXPECT_FALSE(screen->isVisible());
}

TEST_F(ArticleDetailTest, CommentsAreTheArticlesNewestFirstLoadedOnceAtOpening) {
    auto a = article("a1");
    for (int i = 0; i < 3; ++i) {
        Commentaire c;
        c.id = "c" + std::to_string(i);
        // The third comment has the same target id but belongs to an invoice, so matching on the
        // id alone would count three. It is also the latest, and would come first if let through;
        // c1 of 2 March is therefore expected ahead of c0.
        c.targetType = i == 2 ? "facture" : "article";
        c.targetId = "a1";
        c.userId = "u1";
        c.userName = "Awa";
        c.content = "note " + std::to_string(i);
        c.createdAt = DateTime::utc(2026, 3, 1 + i);
        service->addCommentaire(c);
    }
    open(a);
    ASSERT_EQ(screen->commentaires()->commentaires().size(), 2u);
    EXPECT_EQ(screen->commentaires()->commentaires()[0].id, "c1");
    Commentaire c;
    c.id = "c9";
    c.targetType = "article";
    c.targetId = "a1";
    c.userId = "u1";
    c.content = "plus tard";
    c.createdAt = DateTime::utc(2026, 3, 9);
    // Added straight to the database, not through the thread, so the open sheet could show it only
    // by reading the comments again.
    service->addCommentaire(c);
    refresh.set(1);
    settle();
    EXPECT_EQ(screen->commentaires()->commentaires().size(), 2u);  // a refresh leaves them
}

// The sheet deleted as it loads (its services initialised on a worker) and
// as refresh ticks reload it.
TEST_F(ArticleDetailTest, TheSheetClosedAsItsWorkStarts) {
    const Article a = article("a1");
    entrepot("W1", {"Rayon"});
    ligne("a1", "W1-Rayon", 4);
    PageStack pile(new QWidget);
    pile.resize(1280, 800);
    pile.show();
    // Each case gets a new sheet, held outside the fixture's screen member. The helpers find(),
    // texte() and visible() go through that member and have no use in this test.
    const auto make = [&] {
        return static_cast<QWidget*>(new ArticleDetailScreen(
            a, ArticleDetailServices{.db = service.get(),
                                     .users = users.get(),
                                     .parametres = parametres.get(),
                                     .entrepots = entrepots.get(),
                                     .emplacements = emplacements.get(),
                                     .session = session.get(),
                                     .prixEntrepot = prix.get(),
                                     .images = images.get(),
                                     .journal = &journal,
                                     .refreshCounter = &refresh}));
    };
    tavrin::testing::closedMidWorkRunTable(pile,
                                           {{"article sheet load", make},
                                            {"article sheet with refresh ticks", make,
                                             [this](QWidget*) {
                                                 // Counts up from the current value, because the
                                                 // counter is shared by all the cases: every tick is
                                                 // a new value whatever an earlier case left there.
                                                 for (int i = 1; i <= 3; ++i) refresh.set(refresh.value() + 1);
                                             },
                                             true}},
                                           [this] { settle(); });
}

TEST_F(ArticleDetailTest, Screenshots) {
    const QString out = qEnvironmentVariable("TAVRIN_SCREENSHOT_DIR");
    // Without the variable the test is skipped. With it, pictures are written for a person to look
    // at, and nothing about their content is checked.
    if (out.isEmpty()) GTEST_SKIP() << "TAVRIN_SCREENSHOT_DIR not set";
    QDir().mkpath(out);
    qApp->setStyleSheet(AppTheme::styleSheet());
    gestionEntrepots();
    entrepot("W1", {"Rayon 1", "Rayon 2"});
    entrepot("W2", {"Réserve"});
    auto a = article("a1");
    a.description = "Savon de Marseille, 200 g";
    a.stockMinimum = 5;
    a.prix = {Prix{.libelle = "Grossistes", .prix = 1000}};
    service->updateArticle(a);
    // The three rows add up to 36, well above the minimum of 5, so the wide picture shows a normal
    // stock split over two warehouses.
    ligne("a1", "W1-Rayon 1", 12);
    ligne("a1", "W1-Rayon 2", 4);
    ligne("a1", "W2-Réserve", 20);
    open(a);
    screen->grab().save(out + "/article_detail_wide.png");
    auto v = article("v1");
    v.nom = "T-shirt";
    v.variantes = {ArticleVariante{.id = "tv1", .articleId = "v1", .varianteId = "S"},
                   ArticleVariante{.id = "tv2", .articleId = "v1", .varianteId = "M"}};
    service->updateArticle(v);
    service->addArticleVariante(ArticleVariante{.id = "tv1", .articleId = "v1", .varianteId = "S", .varianteNom = "Taille S",
                                                .code = "TS-S", .prixAchat = 3000, .prixVente = 5900, .tva = 18});
    // This variant draws on the whole of the article's own stock, while the other has goods
    // entered for itself, so the picture shows both kinds side by side.
    service->addArticleVariante(ArticleVariante{.id = "tv2", .articleId = "v1", .varianteId = "M", .varianteNom = "Taille M",
                                                .prixAchat = 3000, .prixVente = 5900, .stockLieAuProduit = true,
                                                .pourcentageStock = 1});
    ligne("v1", "W1-Rayon 1", 6, "tv1");
    // A width of 420 is below the 600 limit, so this picture shows the cards in one column.
    open(v, {420, 800});
    screen->grab().save(out + "/article_detail_narrow.png");
}

}  // namespace
}  // namespace tavrin::catalogue::sheet_testing
