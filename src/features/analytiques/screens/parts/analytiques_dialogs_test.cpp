/*
 * Checks the analytics dialogs, article lists and KPI tiles, from the pure functions that turn
 * records into shown text up to real pages and dialogs opened over a page stack. The plain tests
 * feed hand-built articles, movements and sales to the row builders and compare the text. The
 * fixture tests write sales, movements and articles through the database service, open a widget
 * that loads them in the background, call settle() and then read the widget. A widget has its
 * content only after settle(), so a check placed before it sees the loading state. The clock, the
 * time zone and the date picker's answer are replaced for a test and put back afterwards.
 */
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

#include <cstdlib>

#include "features/analytiques/screens/parts/analytiques_lists.h"
#include "core/screens/module_screen_registry.h"
#include "core/widgets/date_range_picker.h"
#include "core/widgets/page_stack.h"
#include "database_service_fixture.h"
#include "stock_entered.h"
#include "features/analytiques/screens/analytiques_screens_registration.h"
#include "features/analytiques/screens/parts/analytiques_dialogs.h"
#include "features/analytiques/screens/parts/analytiques_stock_pages.h"
#include "features/analytiques/screens/parts/analytiques_tables.h"
#include "features/analytiques/screens/parts/analytiques_widgets.h"
#include "features/analytiques/services/analytics_kpi_service.h"
#include "features/ventes/screens/cash_screen_support.h"
#include "platform/clock.h"
#include "scoped_time_zone.h"

namespace tavrin::analytiques {
namespace {

using TMv = stocks::TypeMouvement;
using testing::ScopedTimeZone;

// Without a time the result is local midnight, which is what makes a sale dated dlgAt(2026, 5, 1)
// fall exactly on the first instant of a May period.
DateTime dlgAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime::local(y, mo, d, h, mi, s); }

// The sale price is twice the purchase price, so an expected sale price can be read off the call:
// 50 gives 100.
KpiArticle dlgArticle(std::string id, double stock, double pa, std::vector<KpiArticle::Variante> variantes = {},
                      std::string categorie = {}) {
    return {.id = id, .nom = "Art " + id, .prixAchat = pa, .prixVente = pa * 2, .stockActuel = stock,
            .categorieId = std::move(categorie), .variantes = std::move(variantes)};
}

// A pa of 0 stands for a variant without a purchase price of its own. The variant's sale price is
// not set here; a test that needs a given value sets it afterwards.
KpiArticle::Variante dlgVariante(std::string id, std::optional<std::string> nom, double stock, double pa = 0,
                                 bool lie = false, bool actif = true) {
    return {.id = id, .varianteNom = std::move(nom), .prixAchat = pa, .stockActuel = stock, .stockLieAuProduit = lie,
            .actif = actif};
}

TEST(AnalytiquesDialogsArticles, EveryArticleAndOwnStockVariant) {
    // Just one id is known, so the checks further down can tell a resolved category from an
    // article without one and from an article whose id is missing in the map.
    const KpiMap<std::string, std::string> cats{{"c1", "Boissons"}};
    struct Case {
        const char* name;
        KpiArticle article;
        std::vector<std::string> noms;  // in order of value
    } cases[] = {
        {"two own-stock variants, no own stock",
         dlgArticle("a", 0, 10, {dlgVariante("v1", "Rouge", 3), dlgVariante("v2", std::nullopt, 1)}),
         {"Art a — Rouge", "Art a — Variante"}},
        {"own stock 5 comes too",
         dlgArticle("a", 5, 10, {dlgVariante("v1", "Rouge", 3), dlgVariante("v2", "", 1)}),
         {"Art a", "Art a — Rouge", "Art a — Variante"}},
        {"linked or inactive variants are the article's",
         dlgArticle("a", 0, 10, {dlgVariante("v1", "Lié", 3, 0, true), dlgVariante("v2", "Off", 4, 0, false, false)}),
         {"Art a"}},
    };
    // One article goes in per case, so the order of the names comes from the stock values alone.
    // At a price of 10, the second case has 5, 3 and 1 units worth 50, 30 and 10, which is the
    // order expected. In the third case the article is listed although its own stock is 0.
    for (const auto& c : cases) {
        const auto items = allArticlesItems({c.article}, cats);
        std::vector<std::string> noms;
        for (const auto& i : items) noms.push_back(i.nom);
        EXPECT_EQ(noms, c.noms) << c.name;
    }

    // A variant without a purchase price takes the article's; a negative
    // stock comes after every positive value; categories by id.
    auto withPrice = dlgArticle("b", 0, 50, {dlgVariante("vb", "X", 2, 0)}, "c1");
    // An explicit 0 must count as no sale price, so the variant falls back to its article's 100,
    // just as its purchase price falls back to 50.
    withPrice.variantes[0].prixVente = 0;
    // The input order differs from the expected one on purpose: the values are -4 x 10 = -40, 2 x
    // 50 = 100 and 1 x 30 = 30, so the result must be vb, s, n.
    const auto items = allArticlesItems({dlgArticle("n", -4, 10, {}, "zz"), withPrice, dlgArticle("s", 1, 30)}, cats);
    // A fatal check, since the lines below index the vector. Article b has no stock of its own and
    // is represented by its variant, hence three items and not four.
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, "vb");
    EXPECT_DOUBLE_EQ(items[0].prixAchat, 50);
    EXPECT_DOUBLE_EQ(items[0].prixVente, 100);
    EXPECT_DOUBLE_EQ(items[0].valeurStock, 100);
    // The variant carries no category; it shows the one of its article, c1, resolved to its name.
    EXPECT_EQ(items[0].categorie, std::optional<std::string>("Boissons"));
    EXPECT_EQ(items[1].id, "s");
    EXPECT_EQ(items[1].categorie, std::nullopt);
    EXPECT_EQ(items[2].id, "n");
    EXPECT_DOUBLE_EQ(items[2].valeurStock, -40);
    EXPECT_EQ(items[2].categorie, std::nullopt);  // unknown category
}

TEST(AnalytiquesDialogsMovements, LinesAndArticleRowsAsShown) {
    // A transfer is the interesting type here: it is neither named an entry nor an exit, and the
    // display has to pick a side.
    stocks::MouvementStock t{.id = "m1", .type = TMv::transfert, .reference = "TR-1", .date = dlgAt(2026, 3, 2, 14, 5)};
    // Article a appears twice, with 3.2 and 9, so that taking the first matching line can be told
    // apart from adding up the matches. Line b has no price, which covers the dash.
    t.lignes = {{.articleId = "a", .articleNom = "Riz", .quantite = 3.2, .prixUnitaire = 1500, .stockAvant = 12.6,
                 .stockApres = 15.8},
                {.articleId = "b", .articleNom = "Sel", .quantite = 2, .prixUnitaire = 0},
                {.articleId = "a", .articleNom = "Riz", .quantite = 9}};
    EXPECT_FALSE(mouvementIsEntree(t));
    const auto rows = mouvementLignesRows(t);
    ASSERT_EQ(rows.size(), 3u);
    // Quantities keep their decimals: 3,2 (kg) never reads 3.
    EXPECT_EQ(rows[0], (AnalytiquesRow{"Riz", "12,6", "3,2", "15,8", "1\u202F500 F"}));
    // A price of 0 is shown as a dash in the table, while articleMouvementLine leaves its price
    // text empty for the same line.
    EXPECT_EQ(rows[1][4], "—");

    ScopedTimeZone tz{"Africa/Douala"};
    // The first matching line gives quantity and price; a transfer is an exit.
    EXPECT_EQ(articleMouvementLine(t, "a"),
              (ArticleMouvementLine{false, "TR-1", QString::fromUtf8("02/03/2026 · Sortie"), "-3,2",
                                    QString::fromUtf8("1\u202F500 FCFA")}));
    // No matching line: all lines' quantity, no price.
    EXPECT_EQ(articleMouvementLine(t, "zz").quantite, "-14,2");
    // The -14,2 above is 3.2 + 2 + 9, the sum over the three lines. A price would have no single
    // line to come from, so it stays empty.
    EXPECT_TRUE(articleMouvementLine(t, "zz").prix.isEmpty());
    // The same movement turned into an entry flips the sign of the quantity to plus and changes
    // the word in the subtitle; the reason is appended as a third part.
    t.type = TMv::entree;
    t.motif = "Réassort";
    const auto e = articleMouvementLine(t, "b");
    EXPECT_EQ(e.quantite, "+2");
    EXPECT_TRUE(e.prix.isEmpty());  // priced 0
    EXPECT_EQ(e.subtitle, QString::fromUtf8("02/03/2026 · Entrée · Réassort"));
}

TEST(AnalytiquesDialogsSales, CellsOfASalesLine) {
    ScopedTimeZone tz{"Africa/Douala"};
    // The whole quantity 2 and the exact quantity 2.6 disagree on purpose. The unit price must
    // come from the exact one: 2600 / 2.6 = 1000, whereas 2600 / 2 would give 1300.
    DetailVenteArticle d{.date = dlgAt(2026, 5, 3, 9, 7), .montantTTC = 2600, .quantite = 2, .quantiteExacte = 2.6,
                         .vendeur = "Alice"};
    auto c = detailVenteCells(d);
    EXPECT_EQ(c, (DetailVenteCells{"03/05 09:07", "Alice", "2,6", "1 000 FCFA", "-", "2 600 FCFA", "", false}));
    // Below one unit the whole quantity is 0, so dividing by it is impossible; 500 / 0.5 still
    // gives 1000.
    d.quantiteExacte = 0.5;
    d.quantite = 0;
    d.montantTTC = 500;
    // The discount is in percent and only adds its own text and the discounted flag; the unit
    // price stays the amount divided by the exact quantity.
    d.remise = 10;
    d.motif = "Client fidèle";
    c = detailVenteCells(d);
    EXPECT_EQ(c.quantite, "0,5");
    EXPECT_EQ(c.prixUnitaire, "1 000 FCFA");
    EXPECT_EQ(c.remise, "10,0 %");
    EXPECT_TRUE(c.discounted);
    EXPECT_EQ(c.motif, QString::fromUtf8("Motif: Client fidèle"));
    // With no exact quantity there is nothing to divide by, and a dash takes the place of the
    // price.
    d.quantiteExacte = 0;
    EXPECT_EQ(detailVenteCells(d).prixUnitaire, QString::fromUtf8("—"));
}

TEST(AnalytiquesDialogsKpiCard, ArrowOnlyOnATappableTile) {
    // The second argument is the tap action. An empty one makes a tile that cannot be tapped, and
    // the arrow follows from that and not from the label or value.
    KpiCard still({.label = "CA", .value = "1", .icon = "payments", .color = Qt::blue}, {});
    EXPECT_FALSE(still.showsArrow());
    KpiCard tappable({.label = "CA", .value = "1", .icon = "payments", .color = Qt::blue}, [] {});
    EXPECT_TRUE(tappable.showsArrow());
}

// Gives each test a fresh database service, a KPI service on top of it and a visible page stack.
// Its helpers write records with predictable references and names, so an expectation can name the
// record it means.
class AnalytiquesDialogsTest : public testing::DatabaseServiceTest {
protected:
    // The base set-up comes first because the KPI service is built on the service it provides. The
    // clock is installed before anything that might ask for the time.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        Clock::setInstance(clock);
        kpi = std::make_unique<AnalyticsKpiService>(*service);
        first = new QWidget;
        stack = std::make_unique<PageStack>(first);
        // Expected dialog sizes depend on this window: 1152 x 640 is 90 % by 80 % of 1280 x 800,
        // and 1126 x 624 is 88 % by 78 %, cut to whole pixels.
        stack->resize(1280, 800);
        stack->show();
    }
    // Running loads are awaited and their results delivered while the widgets and services still
    // exist; only then does the stack go. The picker's answer and the clock are set for the whole
    // process, so leaving them in place would change later tests.
    void TearDown() override {
        ventes::LatestLoad::waitForTests();
        QApplication::processEvents();
        stack.reset();
        DateRangePicker::setAnswerForTests({});
        Clock::setInstance(nullptr);
        DatabaseServiceTest::TearDown();
    }
    // The period is May 2026 and ends at 23:59:59, so sales on the last day count. The dialogs are
    // attached last, to a context whose period, services and loaders are already filled in.
    DetailContext context() {
        DetailContext c;
        c.from = first;
        c.periodLabel = QStringLiteral("Ce mois");
        c.debut = dlgAt(2026, 5, 1);
        c.fin = dlgAt(2026, 5, 31, 23, 59, 59);
        c.kpi = kpi.get();
        c.loaders = std::make_shared<AnalytiquesLoaders>(*kpi, *service);
        attachDetailDialogs(c);
        return c;
    }
    // Pending events run first, then the background loads are awaited, then a second pass delivers
    // what they produced to the widgets. Without the second pass a dialog would still be loading
    // when the test reads it.
    void settle() {
        QApplication::processEvents();
        ventes::LatestLoad::waitForTests();
        QApplication::processEvents();
    }
    // The seller's name is derived from the id, which lets a test recognise the sale behind a
    // detail row: sale 2 reads "Vendeur 2". The notes later come back as the row's motif.
    void vente(std::string id, DateTime date, ventes::StatutVente statut, std::vector<ventes::LigneVente> lignes,
               std::optional<std::string> notes = std::nullopt) {
        ventes::Vente v;
        v.id = id;
        v.reference = "T-" + id;
        v.date = date;
        v.createdAt = date;
        v.statut = statut;
        v.createdByName = "Vendeur " + id;
        v.notes = std::move(notes);
        v.lignes = std::move(lignes);
        service->addVente(v);
    }
    // The line's id joins article and quantity, for example "a-3.000000". Two lines of one sale
    // with the same article must therefore differ in quantity, or their ids collide.
    static ventes::LigneVente ligne(std::string article, double q, double p, double remise = 0) {
        return {.id = article + "-" + std::to_string(q), .articleId = article, .articleNom = "N-" + article,
                .quantite = q, .prixUnitaireHT = p, .remise = remise};
    }
    // The reference is "R-" plus the id, which the movement tests compare. A ttc left at 0 and a
    // missing supplier are the cases in which the detail dialog creates no label for them.
    void mouvement(std::string id, TMv type, DateTime date, std::vector<stocks::LigneMouvement> lignes,
                   double ttc = 0, std::optional<std::string> fournisseur = std::nullopt) {
        stocks::MouvementStock m;
        m.id = id;
        m.type = type;
        m.reference = "R-" + id;
        m.date = date;
        m.createdAt = date;
        m.lignes = std::move(lignes);
        m.montantTTC = ttc;
        m.fournisseurNom = std::move(fournisseur);
        service->addMouvementStock(m);
    }

    // Must stay declared before the clock: members are initialised in order of declaration, and
    // the clock's start is built with dlgAt, which reads the local zone.
    ScopedTimeZone tz{"Africa/Douala"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(dlgAt(2026, 6, 15, 10, 30));
    std::unique_ptr<AnalyticsKpiService> kpi;
    QWidget* first = nullptr;
    std::unique_ptr<PageStack> stack;
};

TEST_F(AnalytiquesDialogsTest, PaidLinesOfTheArticleNewestFirst) {
    using S = ventes::StatutVente;
    // Dated on the very start of the period, so it also proves that the lower bound is included.
    // The line of article b must not show up in the result for a.
    vente("1", dlgAt(2026, 5, 1), S::payee, {ligne("a", 2.6, 1000), ligne("b", 1, 50)}, "Promo");
    // Two lines of one article in one sale stay two rows, in the order of the sale. The first is 1
    // x 500 less 10 % = 450.
    vente("2", dlgAt(2026, 5, 20, 18), S::payee, {ligne("a", 1, 500, 10), ligne("a", 3, 100)});
    // The next three sales differ from a counted one by their status alone: cancelled, validated
    // and draft sales lie within the period and are still left out.
    vente("3", dlgAt(2026, 5, 10), S::annulee, {ligne("a", 1, 999)});
    vente("4", dlgAt(2026, 5, 11), S::validee, {ligne("a", 1, 999)});
    vente("5", dlgAt(2026, 5, 12), S::brouillon, {ligne("a", 1, 999)});
    vente("6", dlgAt(2026, 6, 1), S::payee, {ligne("a", 1, 999)});  // after the period
    const auto d = kpi->getDetailArticleForPeriod("a", dlgAt(2026, 5, 1), dlgAt(2026, 5, 31, 23, 59, 59));
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].vendeur, "Vendeur 2");
    EXPECT_DOUBLE_EQ(d[0].montantTTC, 450);
    EXPECT_EQ(d[0].remise, std::optional<double>(10));
    EXPECT_EQ(d[1].quantite, 3);
    // A line's discount of 0 comes back as no discount, not as a discount of zero percent.
    EXPECT_EQ(d[1].remise, std::nullopt);
    // The whole quantity is cut, not rounded: 2.6 gives 2, and the exact value is kept beside it.
    EXPECT_EQ(d[2].quantite, 2);
    EXPECT_DOUBLE_EQ(d[2].quantiteExacte, 2.6);
    EXPECT_DOUBLE_EQ(d[2].prixUnitaire, 1000);
    EXPECT_EQ(d[2].motif, std::optional<std::string>("Promo"));
    EXPECT_EQ(d[2].date, dlgAt(2026, 5, 1));

    // The dialog shows them; another article shows the empty text.
    ArticleDetailDialog dialog(*kpi, "a", "N-a", dlgAt(2026, 5, 1), dlgAt(2026, 5, 31, 23, 59, 59), first);
    // The constructor returns before the data is there, which is why the table is looked at only
    // after settle().
    EXPECT_TRUE(dialog.isLoading());
    settle();
    ASSERT_NE(dialog.table(), nullptr);
    ASSERT_EQ(dialog.table()->model()->rowCount(), 3);
    // Row 2 is the oldest sale, 2.6 units for 2600, and the role read here holds its unit price as
    // text.
    EXPECT_EQ(dialog.table()->model()->index(2, 0).data(Qt::UserRole + 13).toString(), "1 000 FCFA");
    EXPECT_EQ(dialog.findChild<QLabel*>("dialogCaption")->text(), "Historique des ventes");
    EXPECT_EQ(dialog.size(), QSize(1152, 640));
    ArticleDetailDialog none(*kpi, "zz", "Rien", dlgAt(2026, 5, 1), dlgAt(2026, 5, 31), first);
    settle();
    // An empty result puts a message in place of the table, so the label has to exist before its
    // text is read.
    ASSERT_NE(none.message(), nullptr);
    EXPECT_EQ(none.message()->text(), "Aucune vente pour cet article");
}

TEST_F(AnalytiquesDialogsTest, ADialogClosedWhileLoadingDropsItsResult) {
    vente("1", dlgAt(2026, 5, 1), ventes::StatutVente::payee, {ligne("a", 1, 10)});
    mouvement("m", TMv::entree, dlgAt(2026, 5, 1), {{.articleId = "a", .articleNom = "A", .quantite = 1}});
    auto ctx = context();
    auto* sales = openArticleSalesDialog(ctx, "a", "A", dlgAt(2026, 5, 1), dlgAt(2026, 5, 31));
    // QPointer turns null when its object is deleted, which is how the test sees that the dialogs
    // are gone. The declarators are evaluated from left to right, so the article's movements are
    // opened last and lie on top.
    QPointer<QDialog> s(sales), m(openMouvementDialog(ctx, "m")), a(openArticleMouvementsDialog(ctx, "a", "A"));
    EXPECT_EQ(stack->topDialog(), a.data());
    for (QPointer<QDialog>* d : {&s, &m, &a}) (*d)->reject();
    // Deferred deletions wait for the event loop; sending them explicitly destroys the dialogs at
    // once, before the loads have been awaited.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(s || m || a);
    settle();  // the loads finish for nobody
}

TEST_F(AnalytiquesDialogsTest, AMovementByIdWithItsLines) {
    mouvement("t1", TMv::transfert, dlgAt(2026, 5, 4, 8, 30),
              {{.articleId = "a", .articleNom = "Riz", .quantite = 3.2, .prixUnitaire = 1500, .stockAvant = 12.6,
                .stockApres = 15.8},
               {.articleId = "b", .articleNom = "Sel", .quantite = 1},
               {.articleId = "c", .articleNom = "Thé", .quantite = 1}});
    mouvement("e1", TMv::entree, dlgAt(2026, 5, 5), {{.articleId = "a", .articleNom = "Riz", .quantite = 1}}, 2500,
              "Sodeco");
    MouvementDetailDialog t(*kpi, "t1", first);
    settle();
    ASSERT_TRUE(t.mouvement());
    EXPECT_EQ(t.findChild<QLabel*>("mouvementType")->text(), "SORTIE");
    EXPECT_EQ(t.findChild<QLabel*>("mouvementDate")->text(), "04/05/2026 08:30");
    // The label must not exist at all for a movement without an amount; a hidden label would fail
    // this check. The same goes for the supplier below.
    EXPECT_EQ(t.findChild<QLabel*>("mouvementTotal"), nullptr);
    EXPECT_EQ(t.findChild<QLabel*>("mouvementFournisseur"), nullptr);
    EXPECT_EQ(t.findChild<QLabel*>("sectionTitle")->text(), "Articles (3)");
    auto* table = t.findChild<QTableView*>("analyticsTable");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->model()->index(0, 1).data().toString(), "12,6");
    // The dialog may shrink to its content but not grow beyond 80 % of the 800 pixel window.
    EXPECT_LE(t.height(), 640);

    MouvementDetailDialog e(*kpi, "e1", first);
    settle();
    EXPECT_EQ(e.findChild<QLabel*>("mouvementType")->text(), QString::fromUtf8("ENTRÉE"));
    EXPECT_EQ(e.findChild<QLabel*>("mouvementTotal")->text(), QString::fromUtf8("Total : 2\u202F500 FCFA"));
    EXPECT_EQ(e.findChild<QLabel*>("mouvementFournisseur")->text(), "Fournisseur : Sodeco");

    // An id that matches nothing ends in a message as well, not in an empty movement.
    MouvementDetailDialog missing(*kpi, "nope", first);
    settle();
    ASSERT_NE(missing.message(), nullptr);
    EXPECT_EQ(missing.message()->text(), "Mouvement introuvable");
}

TEST_F(AnalytiquesDialogsTest, AnArticlesMovementsNewestFirstAndOnlyItsOwnId) {
    auto line = [](std::string id, double q) {
        return stocks::LigneMouvement{.articleId = id, .articleNom = "N-" + id, .quantite = q};
    };
    // In an SQL LIKE pattern "_" stands for one character and "%" for a run of them. The ids are
    // chosen so that a pattern match would confuse them: "a_b" would also find "axb", and "a_bc"
    // contains it as a beginning.
    mouvement("m1", TMv::entree, dlgAt(2026, 5, 1), {line("a_b", 1)});
    mouvement("m2", TMv::sortie, dlgAt(2026, 5, 3), {line("axb", 2), line("a_b", 3)});
    mouvement("m3", TMv::entree, dlgAt(2026, 5, 2), {line("a%b", 4)});
    mouvement("m4", TMv::entree, dlgAt(2026, 5, 4), {line("a_bc", 5)});
    // The id as a text elsewhere in the lines, not as an article: left out.
    mouvement("m5", TMv::entree, dlgAt(2026, 5, 5), {{.articleId = "z", .articleNom = "a_b", .quantite = 6}});
    auto refs = [&](const std::string& id) {
        std::vector<std::string> out;
        for (const auto& m : kpi->getMouvementsForArticle(id)) out.push_back(m.reference);
        return out;
    };
    EXPECT_EQ(refs("a_b"), (std::vector<std::string>{"R-m2", "R-m1"}));
    EXPECT_EQ(refs("a%b"), (std::vector<std::string>{"R-m3"}));
    // "a" begins several of the ids but is none of them, so a match on part of an id would show
    // here.
    EXPECT_TRUE(refs("a").empty());

    ArticleMouvementsDialog dialog(*kpi, "a_b", "N-a_b", first);
    settle();
    ASSERT_EQ(dialog.lines().size(), 2u);
    // Movement m2 lists axb with 2 before a_b with 3; the dialog must take the quantity of its own
    // article, hence -3.
    EXPECT_EQ(dialog.lines()[0].quantite, "-3");
    EXPECT_EQ(dialog.lines()[1].quantite, "+1");
    ASSERT_TRUE(dialog.list());
    EXPECT_EQ(dialog.list()->model()->rowCount(), 2);
    EXPECT_EQ(dialog.size(), QSize(1126, 624));
    ArticleMouvementsDialog none(*kpi, "rien", "Rien", first);
    settle();
    EXPECT_TRUE(none.findChild<QLabel*>("emptyChartMessage"));

    // A client machine filters the server's list, in the server's order.
    becomeClient();
    // c1 holds a similar id only and is dropped. c3 has the article as its second line, so a
    // search of first lines alone would miss it. The entries carry no dates, which leaves the
    // given order as the one to keep.
    repo.mouvementsStock = {{.id = "c1", .reference = "C-1", .lignes = {line("axb", 1)}},
                            {.id = "c2", .reference = "C-2", .lignes = {line("a_b", 1)}},
                            {.id = "c3", .reference = "C-3", .lignes = {line("b", 1), line("a_b", 2)}}};
    EXPECT_EQ(refs("a_b"), (std::vector<std::string>{"C-2", "C-3"}));
}

TEST_F(AnalytiquesDialogsTest, TheSearchableListFiltersAndOpensTheSalesForThePagePeriod) {
    std::vector<std::tuple<std::string, QString, DateTime, DateTime>> opened;
    auto* list = new SearchableArticleList(
        {.items = {{QString::fromUtf8("Café noir"), "3 000 FCFA", QString::fromUtf8("3 unités"), "a1"},
                   {"Eau", "2 000 FCFA", "", "a2"},
                   {QString::fromUtf8("café crème"), "1 000 FCFA", "", std::nullopt},
                   {QString::fromUtf8("Thé"), "500 FCFA", "", "a4"}},
         .color = Qt::green,
         .debut = dlgAt(2026, 3, 1),
         .fin = dlgAt(2026, 3, 31),
         .openSales = [&](const std::string& id, const QString& nom, const DateTime& a, const DateTime& b) {
             opened.emplace_back(id, nom, a, b);
         }});
    // The page takes over the list as a section and starts with the same March period that the
    // list was given.
    auto* page = AnalyticsDetailPage::open(first, {.title = "P", .color = Qt::blue, .sections = {list},
                                                   .debut = dlgAt(2026, 3, 1), .fin = dlgAt(2026, 3, 31)});
    settle();
    EXPECT_EQ(list->shownCount(), 4);
    // The badge is green for the first three positions of the unfiltered list and not for the
    // fourth.
    EXPECT_TRUE(list->greenBadge(2));
    EXPECT_FALSE(list->greenBadge(3));

    // Typed in capitals, the text still finds both coffees, so case is ignored; the matches keep
    // their order from the full list.
    QTest::keyClicks(list->searchField(), "CAF");
    ASSERT_EQ(list->shownCount(), 2);
    EXPECT_EQ(list->shownLabel(1), QString::fromUtf8("café crème"));
    EXPECT_FALSE(list->greenBadge(0));  // grey while searching
    list->searchField()->setText("cafe");  // no accent folding
    EXPECT_EQ(list->shownCount(), 0);
    EXPECT_TRUE(list->findChild<QLabel*>("emptyChartMessage")->isVisibleTo(list));
    list->searchField()->clear();
    EXPECT_EQ(list->shownCount(), 4);

    // A tap opens the sales over the page's period, picked meanwhile.
    DateRangePicker::setAnswerForTests(
        [](DateRangePicker&) { return std::optional(DateRange{QDate(2026, 5, 1), QDate(2026, 5, 31)}); });
    // The picker answers with May without being shown. The list was built with March, so the dates
    // received below prove that the page passed its new period on.
    page->pickPeriod();
    settle();
    list->tap(2);  // no id: nothing
    // A real click on the viewport covers the way from the view to the callback, which calling
    // tap() directly would skip.
    QTest::mouseClick(list->view()->viewport(), Qt::LeftButton, {},
                      list->view()->visualRect(list->view()->model()->index(0, 0)).center());
    // Exactly one entry also shows that the tap on the row without an id opened nothing.
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(std::get<0>(opened[0]), "a1");
    EXPECT_EQ(std::get<2>(opened[0]), dlgAt(2026, 5, 1));
    // The picker returns plain days; the end is extended to the last second of 31 May.
    EXPECT_EQ(std::get<3>(opened[0]), dlgAt(2026, 5, 31, 23, 59, 59));
}

TEST_F(AnalytiquesDialogsTest, SoldArticlesTileOpensTheSalesDialogOverTheStack) {
    auto ctx = context();
    // The list is filled from the context's data, which therefore has to be set before the page is
    // shown.
    ctx.data.topArticles = std::vector<TopArticle>{{.ca = 900, .id = "a", .nom = "Riz", .quantite = 3}};
    auto* page = showKpiDetail(ctx, {.label = "Articles Vendus", .value = "1", .icon = "sell", .color = Qt::darkCyan});
    settle();
    auto* list = page->findChild<SearchableArticleList*>("searchableArticleList");
    ASSERT_TRUE(list);
    // On its own detail page the tile leads nowhere further, so it must not show the arrow.
    EXPECT_FALSE(page->findChild<KpiCard*>("detailKpiCard")->showsArrow());
    list->tap(0);
    auto* dialog = qobject_cast<ArticleDetailDialog*>(stack->topDialog());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogCaption")->text(), "Historique des ventes");
}

TEST_F(AnalytiquesDialogsTest, AllArticlesPageListsByValueAndHandsTheTapBack) {
    service->addArticle({.id = "p", .categorieId = "", .code = "P", .nom = "Petit", .prixAchat = 10});
    service->addArticle({.id = "g", .categorieId = "", .code = "G", .nom = "Grand", .prixAchat = 100,
                         .typeArticle = catalogue::TypeArticle::service});
    // Stock enters through movements after the articles exist: 1 x 10 = 10 for p and 5 x 100 = 500
    // for g, so g comes first.
    testing::entrerAuStock(*service, "p", std::nullopt, 1);
    testing::entrerAuStock(*service, "g", std::nullopt, 5);
    std::vector<std::string> tapped;
    auto* page = openAllArticlesPage(context(), [&](const ArticleStockItem& a) { tapped.push_back(a.id); });
    EXPECT_EQ(stack->top(), page);
    EXPECT_TRUE(page->isLoading());
    settle();
    ASSERT_TRUE(page->list());
    ASSERT_EQ(page->items().size(), 2u);
    EXPECT_EQ(page->items()[0].id, "g");  // services too
    // The first nine characters are compared, including the space after the 5, so that 50 would
    // not pass while the unit behind it stays open.
    EXPECT_EQ(page->list()->model()->index(0, 0).data(Qt::UserRole).toString().left(9), "Stock: 5 ");
    QTest::mouseClick(page->list()->viewport(), Qt::LeftButton, {},
                      page->list()->visualRect(page->list()->model()->index(1, 0)).center());
    EXPECT_EQ(tapped, (std::vector<std::string>{"p"}));
    // Without an action of its own, a tap opens the article page.
    stack->pop();
    auto* plain = openAllArticlesPage(context());
    settle();
    QTest::mouseClick(plain->list()->viewport(), Qt::LeftButton, {},
                      plain->list()->visualRect(plain->list()->model()->index(0, 0)).center());
    EXPECT_TRUE(qobject_cast<ArticleDetailPage*>(stack->top()));

    // An empty catalogue.
    while (stack->depth() > 1) stack->pop();
    // Their goods leave first: an article holding goods is never deleted.
    testing::entrerAuStock(*service, "p", std::nullopt, -1);
    testing::entrerAuStock(*service, "g", std::nullopt, -5);
    service->deleteArticle("p");
    service->deleteArticle("g");
    auto* empty = openAllArticlesPage(context());
    settle();
    ASSERT_TRUE(empty->message());
    EXPECT_EQ(empty->message()->text(), QString::fromUtf8("Aucun article trouvé"));

    // The "Total Articles" tile reaches this page through the road the application installs.
    while (stack->depth() > 1) stack->pop();
    ModuleScreenRegistry registry;
    registerAnalytiquesScreens(registry);
    // Checked before the call below, which would otherwise go through a hook that nobody has set.
    ASSERT_TRUE(analyticsStockPagesHooks().openAllArticles);
    analyticsStockPagesHooks().openAllArticles(context());
    settle();
    EXPECT_TRUE(qobject_cast<AllArticlesListPage*>(stack->top()));
}

// Run by hand (--gtest_also_run_disabled_tests) to look at the dialogs.
TEST_F(AnalytiquesDialogsTest, DISABLED_DialogsForTheEye) {
    using S = ventes::StatutVente;
    // The fourteen sales vary by index: i = 3 sells 1 + 3 + 0.6 = 4.6 units, 0, 5 and 10 have a
    // discount, and 1, 5, 9 and 13 carry a note.
    for (int i = 0; i < 14; ++i)
        vente(std::to_string(i), dlgAt(2026, 5, 1 + i, 9 + i % 8, 5 * i), S::payee,
              {ligne("a", 1 + i % 4 + (i == 3 ? 0.6 : 0), 1500, i % 5 == 0 ? 10 : 0)},
              i % 4 == 1 ? std::optional<std::string>("Livraison à domicile") : std::nullopt);
    for (int i = 0; i < 12; ++i)
        service->addArticle({.id = "x" + std::to_string(i), .code = "X", .nom = "Article " + std::to_string(i),
                             .prixAchat = 250.0 * (i + 1), .stockActuel = 3.0 * i});
    mouvement("t1", TMv::entree, dlgAt(2026, 5, 4, 8, 30),
              {{.articleId = "a", .articleNom = "Riz parfumé 25 kg", .quantite = 3.2, .prixUnitaire = 1500,
                .stockAvant = 12.6, .stockApres = 15.8},
               {.articleId = "b", .articleNom = "Sel", .quantite = 1, .stockAvant = 4, .stockApres = 5}},
              6300, "Sodeco");
    mouvement("t2", TMv::sortie, dlgAt(2026, 5, 6, 10), {{.articleId = "a", .articleNom = "Riz", .quantite = 2}});
    // The pictures go to the folder named by this environment variable, or to /tmp without it; the
    // folder is not created here.
    const char* dir = std::getenv("ANA_SHOT_DIR");
    const QString out = dir ? QString::fromUtf8(dir) : QStringLiteral("/tmp");
    auto ctx = context();
    // Loads are awaited before the picture is taken, or it would show the loading state. The
    // dialog is then closed and its events handled before the next one opens.
    auto shoot = [&](QDialog* d, const QString& name) {
        settle();
        d->grab().save(out + "/" + name);
        d->reject();
        settle();
    };
    shoot(openArticleSalesDialog(ctx, "a", "Riz parfumé 25 kg", dlgAt(2026, 5, 1), dlgAt(2026, 5, 31)), "sales.png");
    shoot(openMouvementDialog(ctx, "t1"), "mouvement.png");
    shoot(openArticleMouvementsDialog(ctx, "a", "Riz parfumé 25 kg"), "mouvements.png");
    openAllArticlesPage(ctx);
    settle();
    stack->grab().save(out + "/all_articles.png");
    stack->pop();
    std::vector<TopArticle> sold;
    // Revenue falls from 9000 to 1300 and quantity from 12 to 1, so the list arrives already
    // ranked.
    for (int i = 0; i < 12; ++i)
        sold.push_back({.ca = 9000.0 - 700 * i, .id = "a", .nom = "Article vendu " + std::to_string(i),
                        .quantite = 12.0 - i});
    ctx.data.topArticles = sold;
    auto* page = showKpiDetail(ctx, {.label = "Articles Vendus", .value = "12", .icon = "sell",
                                     .color = QColor(0x14, 0xB8, 0xA6), .trend = "sur la période"});
    settle();
    auto* scroll = page->findChild<QScrollArea*>("detailScroll");
    // Scrolled to the end so that the lower part of the page is in the picture.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // The text occurs in the names numbered 1, 10 and 11, so the picture shows a filtered list.
    page->findChild<SearchableArticleList*>()->searchField()->setText("1");
    settle();
    stack->grab().save(out + "/sold_list.png");
}

}  // namespace
}  // namespace tavrin::analytiques
