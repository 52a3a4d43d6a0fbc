/*
 * Checks the stock screen at three levels: the functions that turn loaded data into figures and
 * lists, the load that builds that data from the database, and the widgets driven by taps and
 * clicks. The function tests fill a StockScreenData by hand and need no database. The load tests
 * compute the same data a second way, from the whole reads, and compare the two exactly, so a
 * change to the load's query must keep the row order and the sums. The widget tests open a screen
 * over the fixture's services and let the event loop run before looking at it.
 * StockScreen::openers() is shared by the whole process, so the tests that fill it empty it again
 * at their end.
 */
#include "features/stocks/screens/stock_screen.h"

#include <algorithm>
#include <random>
#include <thread>
#include <tuple>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <QToolButton>

#include "core/currency/app_constants.h"
#include "core/screens/module_screen_registry.h"
#include "core/widgets/page_stack.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "features/home/screens/home_registry.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/screens/demandes_destockage_screen.h"
#include "features/stocks/screens/stock_article_texts.h"
#include "features/stocks/screens/stock_screen_test_fixture.h"
#include "features/stocks/screens/stocks_screens_registration.h"
#include "features/stocks/services/stock_ecriture.h"
#include "features/stocks/widgets/quantite_stepper.h"
#include "features/stocks/widgets/sel_item.h"

namespace tavrin::stocks::stockscreen_testing {
namespace {

using catalogue::Article;

// Builds an article in memory, with no database behind it. The code is derived from the id ("a"
// gives "Ca"), the default category is the empty id, which matches no category in these tests, and
// the fields not set here keep the model's defaults.
Article plain(const std::string& id, const std::string& nom, const std::string& cat = "", double minimum = 0,
              catalogue::TypeArticle type = catalogue::TypeArticle::bien) {
    Article a;
    a.id = id;
    a.nom = nom;
    a.code = "C" + id;
    a.categorieId = cat;
    a.stockMinimum = minimum;
    a.typeArticle = type;
    return a;
}

// Keeps the order of the list, so comparing two results checks the sort as well as the content.
// Comparing ids rather than pointers also lets lists taken from two separate loads be compared.
std::vector<std::string> ids(const std::vector<const Article*>& v) {
    std::vector<std::string> out;
    for (const auto* a : v) out.push_back(a->id);
    return out;
}

// The expected texts depend on the process-wide amount format, hence the reset before the first
// check.
TEST(StockScreenNumbers, ShortFullAndTruncatedForms) {
    AppConstants::resetToDefaults();
    // In thousands with one decimal, 999 999 would round up to 1000, so the value has to move to
    // the millions, where it rounds to 1.
    EXPECT_EQ(fmtNum(999999), "1M");  // never "1000K"
    EXPECT_EQ(fmtNum(2500), "2,5K");  // never "3K"
    EXPECT_EQ(fmtNum(1500000), "1,5M");
    EXPECT_EQ(fmtNum(1000), "1K");
    // A negative amount is not shortened, whatever its size: it takes the plain amount format.
    EXPECT_EQ(fmtNum(-2500), QString::fromStdString(AppConstants::montantFormat().format(-2500)));
    // The rounding comes first (1 234 567,8 becomes 1 234 568), then one blank is put before the
    // last three digits. The millions get no blank of their own, which is why 1 000 000 reads
    // "1000 000" below.
    EXPECT_EQ(fmtFull(1234567.8), "1234 568");
    EXPECT_EQ(fmtFull(103183.5), "103 184") << "rounded as the home and the analytics read it, not cut";
    EXPECT_EQ(fmtFull(1005), "1 005");
    EXPECT_EQ(fmtFull(1000000), "1000 000");
    // The cut goes towards zero, so -0.7 loses its sign as well and -3.2 gives -3, not -4.
    EXPECT_EQ(fmtN(-0.7), "0");
    EXPECT_EQ(fmtN(12500.7), "12500");
    EXPECT_EQ(fmtN(-3.2), "-3");
    EXPECT_EQ(wholeText(2.5), "2,5") << "a quantity keeps its decimals";
}

TEST(StockScreenChips, OnePerWarehouseHoldingTheArticleAndNoneForASingleWarehouse) {
    StockScreenData d;
    d.entrepots = {{.id = "W1", .nom = "Dépôt"}};
    // 4.8 is chosen to tell truncation from rounding: the chip must read 4, where rounding would
    // give 5.
    addStockRows(d, "W1", {{.id = "r1", .articleId = "a", .emplacementId = "E1", .quantite = 4.8}});
    const Article bien = plain("a", "Vis");
    Article service = plain("s", "Pose", "", 0, catalogue::TypeArticle::service);
    EXPECT_TRUE(warehouseChips(d, bien, false).empty()) << "a single warehouse shows no chip";
    // Chips are worked out at the call from the list of warehouses, so adding warehouses here is
    // enough to make the row already added for W1 show up in one.
    d.entrepots.push_back({.id = "W2", .nom = "Boutique", .type = TypeEmplacement::pointVente});
    d.entrepots.push_back({.id = "W3", .nom = "Annexe"});
    // The row r2 belongs to a variant, yet it must count for the article "a" in W2. The row r3
    // gives the service a quantity, so that its missing chips further down can only come from the
    // goods-only flag.
    addStockRows(d, "W2", {{.id = "r2", .articleId = "a", .varianteId = "v", .emplacementId = "E2", .quantite = 2},
                           {.id = "r3", .articleId = "s", .emplacementId = "E2", .quantite = 1}});
    // A row exists but holds nothing: the article is known to W3 and must still get no chip there.
    addStockRows(d, "W3", {{.id = "r4", .articleId = "a", .emplacementId = "E3", .quantite = 0}});
    EXPECT_EQ(warehouseChips(d, bien, true),
              (std::vector<WarehouseChip>{{QString::fromUtf8("Dépôt: 4"), false}, {"Boutique: 2", true}}))
        << "a variant row adds to its article; a warehouse at 0 has no chip";
    // The service has stock in one warehouse out of three, hence a single chip.
    EXPECT_EQ(warehouseChips(d, service, false).size(), 1u) << "grid cards show a service's chips";
    EXPECT_TRUE(warehouseChips(d, service, true).empty()) << "rows and board cards do not";
}

// Both breakdowns are made from the same six articles, so each article has to land in one family
// share and one price band.
TEST(StockScreenDashboard, FamilySharesAndPriceBands) {
    StockScreenData d;
    d.familles = {{.id = "F1", .nom = "Fruits"}, {.id = "F2", .nom = "Fruits"}, {.id = "F3", .nom = "Outils"}};
    // K4 exists but points to a family that does not, which is a different path to "Autre" than a
    // category that is itself unknown, such as K9 below.
    d.categories = {{.id = "K1", .familleId = "F1"}, {.id = "K2", .familleId = "F2"}, {.id = "K3", .familleId = "F3"},
                    {.id = "K4", .familleId = "gone"}};
    // The order matters: the first article is in K3, so "Outils" must come out before "Fruits"
    // although F1 and F2 come first among the families. The prices sit on or just beside the
    // bounds: 999.99 and 1000 fall in different bands, as do 99999.99 and 100000, and -4 has to
    // fall in the lowest band.
    const std::pair<const char*, double> articles[] = {{"K3", 5000},  {"K1", 99999.99}, {"K2", -4},
                                                       {"K4", 999.99}, {"", 100000},    {"K9", 1000}};
    int i = 0;
    for (const auto& [cat, prix] : articles) {
        // The last one a service: the shares and bands count services too.
        const auto type = i == 5 ? catalogue::TypeArticle::service : catalogue::TypeArticle::bien;
        // The type above has to be chosen before this line, because i++ moves the index on: at i
        // == 5 the article is "a5", in the unknown category K9.
        Article a = plain("a" + std::to_string(i++), "A", cat, 0, type);
        a.prixVente = prix;
        d.articles.push_back(a);
    }
    // Families sharing a name share one count; unknown categories and families read "Autre".
    EXPECT_EQ(articlesParFamille(d, true),
              (std::vector<std::pair<QString, int>>{{"Outils", 1}, {"Fruits", 2}, {"Autre", 3}}));
    EXPECT_TRUE(articlesParFamille(d, false).empty());
    const auto bands = articlesParPrix(d);
    // Stops the test here on a wrong size, since the next lines index up to bands[5].
    ASSERT_EQ(bands.size(), 6u);
    EXPECT_EQ(bands[1].first, QString::fromUtf8("1–5 K"));
    EXPECT_EQ(bands[5].first, QString::fromUtf8("≥ 100 K"));
    std::vector<int> counts;
    for (const auto& b : bands) counts.push_back(b.second);
    // Under 1000: -4 and 999.99. Then 1000 alone, 5000 alone, an empty fourth band, 99999.99 alone
    // and 100000 alone, which makes six articles in all.
    EXPECT_EQ(counts, (std::vector<int>{2, 1, 1, 0, 1, 1})) << "each bound counts in the upper band";
    // The bands are a fixed scale, so an empty catalogue still gives the six of them and a chart
    // keeps its shape.
    EXPECT_EQ(articlesParPrix({}).size(), 6u);
}

// Covers the ways an article can fail to reach a column: x has an unknown category, y a known
// category whose family is unknown. F3 has no category at all, so nothing can lead to it.
TEST(StockScreenBoard, ColumnsByFamilyWithTheirCounts) {
    StockScreenData d;
    d.familles = {{.id = "F1", .nom = "Fruits"}, {.id = "F2", .nom = "Outils"}, {.id = "F3", .nom = "Vide"}};
    d.categories = {{.id = "K1", .familleId = "F1", .nom = "Agrumes"}, {.id = "K2", .familleId = "F2", .nom = "Marteaux"},
                    {.id = "K9", .familleId = "gone", .nom = "Orpheline"}};
    d.articles = {plain("o", "Orange", "K1", 5), plain("c", "Citron", "K1", 5), plain("m", "Masse", "K2"),
                  plain("x", "Sans", "K0"), plain("y", "Perdu", "K9")};
    // A load would fill the minimums. Here they are copied by hand, because the rows below carry
    // no threshold and the status then rests on the article's own minimum.
    for (const auto& a : d.articles) d.minMap[a.id] = a.stockMinimum;
    addStockRows(d, "W1", {{.id = "r1", .articleId = "o", .emplacementId = "E", .quantite = 3},
                           {.id = "r2", .articleId = "m", .emplacementId = "E", .quantite = 9}});
    // These pointers, like those in the columns, point into d.articles, so that vector must not
    // grow or move while they are in use.
    std::vector<const Article*> shown;
    for (const auto& a : d.articles) shown.push_back(&a);
    const auto cols = kanbanColumns(d, shown, true);
    ASSERT_EQ(cols.size(), 2u) << "an empty family and unknown categories or families make no column";
    EXPECT_EQ(cols[0].famille->id, "F1");
    // The column keeps the order of the list it was given (Orange, then Citron) and does not sort
    // it again.
    EXPECT_EQ(ids(cols[0].articles), (std::vector<std::string>{"o", "c"}));
    // Citron has no row, which reads as a quantity of 0 and so as out of stock. Its minimum of 5
    // does not make it low as well.
    EXPECT_EQ(cols[0].out, 1);
    // Orange holds 3 for a minimum of 5, so it is low.
    EXPECT_EQ(cols[0].low, 1);
    // Masse holds 9 with a minimum of 0, so it is neither out nor low.
    EXPECT_EQ(cols[1].out + cols[1].low, 0);
    EXPECT_TRUE(kanbanColumns(d, shown, false).empty());
}

// One small catalogue serves the whole table of cases. Its names mix a leading blank, capitals and
// an accent, so that the sort and the search both depend on the lower-cased keys.
TEST(StockScreenFilters, FamiliesCategoriesSearchStockAndSort) {
    StockScreenData d;
    d.familles = {{.id = "F1", .nom = "Fruits"}, {.id = "F2", .nom = "Outils"}};
    d.categories = {{.id = "K1", .familleId = "F1", .nom = "Agrumes"},
                    {.id = "K2", .familleId = "F1", .nom = "Baies"},
                    {.id = "K3", .familleId = "F2", .nom = "Marteaux"}};
    d.articles = {plain("a", "zeste", "K1"),      plain("b", "Érable", "K2", 5), plain("c", "Marteau", "K3"),
                  plain("d", "Ananas", "K1"),     plain("s", "Livraison", "K1", 0, catalogue::TypeArticle::service),
                  plain("e", "  citron", "K2")};
    // The barcode has to be set before indexArticles runs, since the search reads the keys made
    // there and not the article. The "370" case below would otherwise find nothing.
    d.articles[1].codeBarre = "3700";
    // The stock is written directly instead of through addStockRows, which lets each article have
    // the exact quantity its case needs: -1 and 0 for out of stock, 5 on the minimum, 0.5 above a
    // minimum of 0, and 3 above a threshold of 2.
    d.stock = {{"a", {.quantite = 3, .seuil = 2.0}}, {"b", {.quantite = 5}}, {"c", {.quantite = 0}},
               {"d", {.quantite = -1}}, {"e", {.quantite = 0.5}}};
    for (const auto& a : d.articles) d.minMap[a.id] = a.stockMinimum;
    // Must come after the last change to the articles: the keys are held in vectors beside them,
    // matched by position.
    indexArticles(d);
    struct Case {
        const char* name;
        StockFilters f;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        // Lower-cased code units: the blank first, "é" after "z"; services left out.
        {"all, ascending", {}, {"e", "d", "c", "a", "b"}},
        {"descending", {.sortAsc = false}, {"b", "a", "c", "d", "e"}},
        {"family", {.familleId = "F1"}, {"e", "d", "a", "b"}},
        {"family and category", {.familleId = "F1", .categorieId = "K2"}, {"e", "b"}},
        {"families off: the family is ignored", {.familleId = "F2", .gestionFamilles = false}, {"e", "d", "c", "a", "b"}},
        {"search lower-cases by Unicode", {.search = "éra"}, {"b"}},
        {"search by barcode", {.search = "370"}, {"b"}},
        {"search is not trimmed", {.search = "  c"}, {"e"}},
        {"out of stock: at or below zero", {.outOfStock = true}, {"d", "c"}},
        // b equals its minimum (5); a at 3 is above its location threshold 2.
        {"low: above zero and at most the threshold", {.lowStock = true}, {"b"}},
        {"out of stock wins over low", {.lowStock = true, .outOfStock = true}, {"d", "c"}},
    };
    // The comparison is made on ordered ids, so a case fails on a wrong order as well as on a
    // wrong set. The case's name is printed to tell which one.
    for (const auto& c : cases) EXPECT_EQ(ids(filteredArticles(d, c.f)), c.expected) << c.name;
    // F2 owns K3 alone. With family management off, in the next check, the family is ignored and
    // all three categories are offered.
    EXPECT_EQ(filteredCategories(d, {.familleId = "F2"}).size(), 1u);
    EXPECT_EQ(filteredCategories(d, {.familleId = "F2", .gestionFamilles = false}).size(), 3u);
    // The arguments are the quantity, then the threshold: a quantity equal to its threshold is
    // already low.
    EXPECT_EQ(stockStatus(5, 5), StockStatus::bas);
    // Zero is also at its threshold of 0 here, so out of stock has to be tested before low.
    EXPECT_EQ(stockStatus(0, 0), StockStatus::rupture);
    EXPECT_EQ(stockStatus(0.5, 0), StockStatus::enStock);
}

// The rows of the warehouses not active, by the whole reads.
void horsStockDesLecturesEntieres(IsarDatabaseService& db, StockScreenData& whole) {
    // The square brackets create an entry for an article not met before, and the map must hold
    // only articles with such goods. The test on the quantity therefore comes first: a row at 0
    // leaves no trace.
    for (const Entrepot& e : db.getEntrepots())
        if (!e.actif)
            for (const auto& r : db.getStocksEmplacementByEntrepot(e.id))
                if (r.quantite != 0) ajouterHorsStock(whole.horsStock[r.articleId], r.varianteId, r.quantite);
}

// Follows one shop through successive states: rows plus goods without a location, variants with
// prices of their own, then no active warehouse at all. At several stages the screen's value is
// also checked against the one the stock service gives the home.
TEST_F(StockScreensTest, AggregatesTheActiveWarehousesRowsAndFiguresFallBackOnTheArticle) {
    good("v", "Variantes", 100);
    good("n", "Sans ligne", 10);
    good("i", "Inactifs", 1);
    good("t", "Seuil", 1);
    // Each but t holds 100 of its own without a location, the rows then
    // adding theirs: those 100 still count once rows arrive, as the books
    // hold them.
    for (const char* id : {"v", "n", "i"}) entrer(id, std::nullopt, 100);
    // The article "v" has no row of its own, only those of two variants, so its quantity of 5
    // comes entirely from them.
    row("v", "E1", 3, "v1");
    row("v", "E1", 2, "v2");
    rowInTheInactiveWarehouse("i", 7);  // counts nowhere
    row("i", "E2", 4);                  // inactive location of an active warehouse: counts
    row("t", "E1", 5, std::nullopt, 5.0);
    // The data is a snapshot: nothing written later shows in d until it is loaded again, which is
    // why the test reloads after its later writes.
    StockScreenData d = loadStockScreenData(*service);
    EXPECT_DOUBLE_EQ(stockQ(d, "v"), 5);
    EXPECT_DOUBLE_EQ(stockQ(d, "n"), 0);
    EXPECT_DOUBLE_EQ(stockQ(d, "i"), 4);
    // A single entry proves that the inactive warehouse's row was left out altogether, where a
    // total of 4 alone would not show an entry kept at 0.
    EXPECT_EQ(d.stock["i"].parEntrepot.size(), 1u);
    // The threshold comes from the row, the fifth argument given to row above.
    EXPECT_DOUBLE_EQ(stockS(d, "t"), 5);
    ASSERT_EQ(d.entrepots.size(), 1u);
    const auto stats = computeStockStats(d);
    ASSERT_TRUE(stats);
    EXPECT_EQ(stats->at("total"), 4);
    EXPECT_EQ(stats->at("low"), 1);  // t: equal to its threshold
    EXPECT_EQ(stats->at("out"), 0);  // n has no row: its own stock (100) values it
    // Rows and goods without a location are added before the price applies: 10 500 for v, 1000 for
    // n, 104 for i and 5 for t, 11 609 in all. The 7 in the inactive warehouse are not in the 104.
    EXPECT_DOUBLE_EQ(stats->at("valAchat"), 100 * (5 + 100) + 10 * 100 + 1 * (4 + 100) + 1 * 5);
    EXPECT_DOUBLE_EQ(stats->at("margePercent"), 100);
    EXPECT_DOUBLE_EQ(stockService->getStockStats()["valeurTotale"].get<double>(), stats->at("value"))
        << "the home's stock value is the stock screen's";
    // A variant holding its own goods at a price of its own: they are worth
    // that price, on both screens as in the books; one sharing the article's
    // stock takes the article's.
    // The variants' records written as their form's save writes them, each
    // own-stock one holding what its rows hold, the goods held revalued in
    // the books too.
    ecrireAuCoutDuStock(*service, "v", "Variantes", [&] {
        // The stock of 3 given to v1 equals what its row holds. The record and the rows have to
        // agree, or the variant would seem to hold goods beyond its rows.
        service->addArticleVariante(
            catalogue::ArticleVariante{.id = "v1", .articleId = "v", .prixAchat = 150, .stockActuel = 3});
        // The price of 900 must not count: v2 shares the article's stock, so its 2 pieces stay at
        // the article's 100.
        service->addArticleVariante(
            catalogue::ArticleVariante{.id = "v2", .articleId = "v", .prixAchat = 900, .stockLieAuProduit = true});
    });
    const auto avecVariante = computeStockStats(loadStockScreenData(*service));
    // Only the 3 pieces of v1 change price, from 100 to 150 each, so the value rises by 150.
    EXPECT_DOUBLE_EQ(avecVariante->at("valAchat"), stats->at("valAchat") + (150 - 100) * 3);
    EXPECT_DOUBLE_EQ(stockService->getStockStats()["valeurTotale"].get<double>(), avecVariante->at("value"));

    // No active warehouse: every row counts nowhere, the goods held without
    // a location still count (t holds none).
    Entrepot w1 = service->getEntrepots().front().id == "W1" ? service->getEntrepots().front() : service->getEntrepots().back();
    w1.actif = false;
    {
        // On purpose: a warehouse holding goods made inactive, which its
        // screen refuses.
        const comptabilite::LivresRompusAttendus entrepotPleinDesactive;
        // The object declared above ends with this block, so the exception it announces does not
        // reach the writes that follow.
        service->updateEntrepot(w1);
    }
    d = loadStockScreenData(*service);
    EXPECT_TRUE(d.entrepots.empty());
    // The list judges by the rows of the active warehouses. With none left, every quantity reads 0
    // and all four articles pass the filter.
    EXPECT_EQ(ids(filteredArticles(d, {.outOfStock = true})).size(), 4u);
    // The dashboard also takes the goods without a location into account, so it counts fewer than
    // the list: v, n and i still have their 100, and t alone is out.
    EXPECT_EQ(computeStockStats(d)->at("out"), 1);
    // Without a row, a variant holding its own goods holds its own figure
    // beside its article's, at its own price, on both screens.
    ecrireAuCoutDuStock(*service, "v", "Variante", [&] {
        service->addArticleVariante(catalogue::ArticleVariante{.id = "v3", .articleId = "v", .prixAchat = 150});
    });
    // Taken after v3 exists but before it holds anything, so the difference measured next comes
    // from its goods and not from the new record.
    const double sansVariante = computeStockStats(loadStockScreenData(*service))->at("valAchat");
    // With no location given, the entry makes no row: the 3 pieces count through the variant's own
    // figure, at 150 each, which adds 450.
    entrer("v", std::nullopt, 3, "v3");
    d = loadStockScreenData(*service);
    EXPECT_DOUBLE_EQ(computeStockStats(d)->at("valAchat"), sansVariante + 150 * 3);
    EXPECT_DOUBLE_EQ(stockService->getStockStats()["valeurTotale"].get<double>(), computeStockStats(d)->at("value"));
    // An empty catalogue leaves the figures as they were.
    EXPECT_FALSE(computeStockStats(StockScreenData{}));
}

// The screen reads only the columns it shows; every figure, text and filter
// must come out as from the whole articles and rows.
TEST_F(StockScreensTest, TheProjectedLoadShowsWhatTheWholeArticlesShow) {
    // A row below zero on purpose: the shop allows negative stocks.
    settings(true, true);
    service->addFamille(catalogue::Famille{.id = "F1", .code = "F1", .nom = "Epicerie"});
    service->addCategorie(catalogue::Categorie{.id = "K1", .familleId = "F1", .code = "K1", .nom = "Riz"});
    // The helper returns a copy of the article. The fields set on it below reach the database only
    // through updateArticle.
    Article riche = good("r", "Riz parfumé", 2500, "K1", 4);
    riche.code = "RZ";
    riche.codeBarre = "3700001";
    riche.unite = "sac";
    riche.image = "riz.png";
    // From here to the variants, these are fields the projected load leaves empty. Filling them
    // makes the comparison mean something: a figure that secretly depended on one of them would
    // differ between the two loads.
    riche.description = "Sac de 5 kg";
    riche.tva = 18;
    riche.prix = {catalogue::Prix{.libelle = "Gros", .prix = 2200, .groupeId = "G1"}};
    riche.variantes = {catalogue::ArticleVariante{.id = "av1", .articleId = "r", .varianteId = "v1", .prixVente = 5100}};
    service->updateArticle(riche);
    // K9 is never created, so both loads have to show the same text for an article without a known
    // category.
    good("s", "Sans ligne", 300, "K9");  // unknown category
    Article svc = good("x", "Livraison", 0);
    svc.typeArticle = catalogue::TypeArticle::service;
    service->updateArticle(svc);
    good("gone", "Supprimé", 10);
    // The row is written while the article still exists. The deletion further down then leaves a
    // row whose article is gone, and the load must list neither.
    row("gone", "E1", 3);
    row("r", "E1", 3);
    // Gives r a threshold of 6 through a variant's row. With 3, 2 and 1 its quantity is also 6, so
    // r is low, which its own minimum of 4 would not make it.
    row("r", "E1", 2, "v1", 6.0);
    row("r", "E2", 1);   // inactive location of an active warehouse
    row("s", "E1", -1, std::nullopt, 2.0);
    {
        // On purpose: an article deleted with its goods, which its sheet
        // refuses, and goods in an inactive warehouse: no screen counts them.
        const comptabilite::LivresRompusAttendus horsDesEcrans;
        service->deleteArticle("gone");
    }
    rowInTheInactiveWarehouse("r", 50);

    const StockScreenData seen = loadStockScreenData(*service);
    // The reference is built step by step from the whole reads, with the same shared functions
    // adding the rows and making the keys. What differs between the two sides is thus the reading
    // alone.
    StockScreenData whole;
    whole.familles = service->getFamilles();
    whole.categories = service->getCategories();
    whole.articles = service->getArticles();
    for (const Article& a : whole.articles) whole.minMap[a.id] = a.stockMinimum;
    whole.entrepots = service->getEntrepotsActifs();
    // The warehouses are taken in the order the service returns them, because both the
    // per-warehouse entries and the threshold kept depend on the order in which rows are added.
    for (const Entrepot& e : whole.entrepots) addStockRows(whole, e.id, service->getStocksEmplacementByEntrepot(e.id));
    horsStockDesLecturesEntieres(*service, whole);
    indexArticles(whole);

    // An assertion and not a mere expectation: if the two sides do not even list the same goods,
    // comparing them one by one would say nothing useful.
    ASSERT_EQ(ids(filteredArticles(seen, {})), ids(filteredArticles(whole, {})));
    ASSERT_EQ(seen.articles.size(), 3u);
    EXPECT_TRUE(seen.articles.front().variantes.empty()) << "variants are the sheet's to read";
    for (std::size_t i = 0; i < seen.articles.size(); ++i) {
        const Article& p = seen.articles[i];
        const Article& w = whole.articles[i];
        const auto& id = w.id;
        // The id is part of the comparison, which proves that position i is the same article on
        // both sides.
        EXPECT_EQ(std::tie(p.id, p.nom, p.code, p.codeBarre, p.categorieId, p.unite, p.image),
                  std::tie(w.id, w.nom, w.code, w.codeBarre, w.categorieId, w.unite, w.image));
        EXPECT_EQ(std::tie(p.prixAchat, p.prixVente, p.stockMinimum, p.stockActuel, p.typeArticle, p.actif),
                  std::tie(w.prixAchat, w.prixVente, w.stockMinimum, w.stockActuel, w.typeArticle, w.actif)) << id;
        // Plain equality, not a comparison within a tolerance: the projected load has to add the
        // same numbers in the same order.
        EXPECT_EQ(stockQ(seen, id), stockQ(whole, id)) << id;
        EXPECT_EQ(stockS(seen, id), stockS(whole, id)) << id;
        EXPECT_EQ(stockSortie(seen, id, std::nullopt), stockSortie(whole, id, std::nullopt)) << id;
        EXPECT_EQ(warehouseChips(seen, p, true), warehouseChips(whole, w, true)) << id;
        const auto card = stockCardTexts(seen, p, stockQ(seen, id), stockS(seen, id), false);
        const auto wcard = stockCardTexts(whole, w, stockQ(whole, id), stockS(whole, id), false);
        EXPECT_EQ(std::tie(card.name, card.code, card.category, card.quantity, card.status, card.value),
                  std::tie(wcard.name, wcard.code, wcard.category, wcard.quantity, wcard.status, wcard.value)) << id;
        const auto line = stockRowTexts(seen, p, stockQ(seen, id));
        const auto wline = stockRowTexts(whole, w, stockQ(whole, id));
        EXPECT_EQ(std::tie(line.name, line.code, line.category, line.price, line.purchase, line.badge),
                  std::tie(wline.name, wline.code, wline.category, wline.price, wline.purchase, wline.badge)) << id;
    }
    // Uses the structure's own comparison, so the per-warehouse, per-location and per-variant
    // lists must match in order too.
    EXPECT_TRUE(seen.stock == whole.stock);
    EXPECT_EQ(computeStockStats(seen), computeStockStats(whole));
    EXPECT_EQ(articlesParFamille(seen, true), articlesParFamille(whole, true));
    EXPECT_EQ(articlesParPrix(seen), articlesParPrix(whole));
    // Every filter here has something to find: r by its barcode, its family and its threshold, and
    // s, at -1, as out of stock.
    for (const StockFilters& f : {StockFilters{.search = "3700"}, StockFilters{.familleId = "F1"},
                                  StockFilters{.lowStock = true}, StockFilters{.outOfStock = true, .sortAsc = false}})
        EXPECT_EQ(ids(filteredArticles(seen, f)), ids(filteredArticles(whole, f)));
}

// The stock screen's data as the whole reads give it: every article whole,
// and each active warehouse's rows in the order its read returns them.
StockScreenData wholeReadsLoad(IsarDatabaseService& db) {
    // The steps run in the order a load needs: the articles before their minimums and keys, the
    // active warehouses before their rows.
    StockScreenData whole;
    whole.familles = db.getFamilles();
    whole.categories = db.getCategories();
    whole.articles = db.getArticles();
    for (const Article& a : whole.articles) whole.minMap[a.id] = a.stockMinimum;
    whole.entrepots = db.getEntrepotsActifs();
    // Rows are added in the order of the read and not sorted, because the sum of fractions such as
    // 0.1 and 0.2 can change in its last bit with the order.
    for (const Entrepot& e : whole.entrepots) addStockRows(whole, e.id, db.getStocksEmplacementByEntrepot(e.id));
    horsStockDesLecturesEntieres(db, whole);
    indexArticles(whole);
    return whole;
}

// A generated shop whose rows came from entries, exits and transfers, and
// rows stored in no article order: variants, several thresholds for one
// article at one location, fractional quantities (whose sums depend on
// their order), two rows of an article at one location, a row removed and
// one awaiting its removal's push, an inactive location and warehouse, and a
// second active warehouse. Every figure must be the whole reads' to the bit.
TEST_F(StockScreensTest, TheLoadSumsEveryRowAsTheWholeReadsDoAfterEveryMovementType) {
    const DateTime t = DateTime::now();
    // With a second active warehouse the chips appear and a transfer can cross warehouses without
    // leaving the stock that counts.
    service->addEntrepot(Entrepot{.id = "W2", .nom = "Annexe", .code = "N", .actif = true, .createdAt = t});
    for (const char* e : {"E3", "E4"})
        service->addEmplacement(Emplacement{.id = e, .entrepotId = "W2", .code = e, .nom = e, .createdAt = t});
    // The seed is fixed, so every run generates the same shop and a failure can be reproduced.
    std::mt19937 rng(20261219);
    // The remainder is used instead of a standard distribution, whose results differ from one
    // library to another, while the engine's own numbers are set by the standard. The slight
    // unevenness does not matter here.
    const auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    // The minimums run from 0 to 3, which spreads the articles over the low-stock filter.
    for (int i = 0; i < 30; ++i) good("g" + std::to_string(i), "Article " + std::to_string(i), 100 + 7 * i, "", i % 4);
    const char* lieux[] = {"E0", "E1", "E2", "E3", "E4"};
    const std::optional<std::string> variantes[] = {std::nullopt, "v1", "v2"};
    // On purpose: rows typed straight in, as no road stores them (two rows
    // of one article at one location, rows below zero, rows in the inactive
    // warehouse), for the load to sum as the whole reads do.
    std::optional<comptabilite::LivresRompusAttendus> lignesTapees(std::in_place);
    // 600 rows over 30 articles and 5 locations make 150 pairs, so several rows for one article at
    // one location are certain and not left to luck.
    for (int n = 0; n < 600; ++n) {
        const std::string a = "g" + std::to_string(pick(30));
        // The random number comes first in the id, so sorting by id does not give the order of
        // insertion, and the loop's number at the end keeps ids unique. Quantities run from -1 to
        // 4.9 and thresholds, when drawn, from 0.5 to 8.5. The members of a braced list are
        // evaluated in order, which keeps the draws in a fixed sequence.
        service->addStockEmplacement(StockEmplacement{
            .id = "se" + std::to_string(pick(1000000)) + "_" + std::to_string(n),
            .articleId = a,
            .varianteId = variantes[pick(3)],
            .emplacementId = lieux[pick(5)],
            .quantite = (pick(60) - 10) * 0.1,
            .seuilAlerte = pick(3) ? std::nullopt : std::optional<double>(pick(9) + 0.5),
            .createdAt = t});
    }
    // Ends the announced exception before the movements, which have to run without it. The
    // optional allows this without putting the loop in a block of its own.
    lignesTapees.reset();
    // The three kinds of movement through the service.
    StockService mouvements(*service, *expressions, *session, [this] { return magasinier; },
                            StockService::Aval{.ventes = ventesService.get(), .gestionEntrepots = [] { return true; }});
    for (const char* a : {"m1", "m2"}) {
        good(a, std::string("Mouvement ") + a, 500);
        row(a, "E1", 10.5);
    }
    // The exit takes from the working location, so this has to be E1, where the two rows were just
    // written.
    travaillerA("E1");
    mouvements.effectuerSortie({choix("m1", 1.2, 500, 10.5), choix("m2", 3, 500, 10.5)}, std::nullopt, "M", "Casse", {});
    expression_besoin::ExpressionBesoin besoin;
    besoin.id = "eb1";
    besoin.numero = "EB-1";
    besoin.dateCreation = besoin.createdAt = besoin.updatedAt = t;
    besoin.statut = expression_besoin::StatutExpressionBesoin::enAttenteLivraison;
    // E3 belongs to W2, so the reception puts m2 in the second warehouse while the exit took it
    // from the first.
    besoin.emplacementId = "E3";
    besoin.lignes = {{.articleId = "m2", .articleCode = "Cm2", .articleNom = "Mouvement m2", .quantite = 4,
                      .prixUnitaire = 500}};
    expressions->create(besoin);
    // Receives the whole quantity of the line, 4 out of 4.
    mouvements.enregistrerReceptionEB({{"m2_", 4}}, "eb1", std::nullopt, false, {}, {}, std::nullopt);
    // Moves 2.7 of m1 from W1 to W2, both active: the parts by warehouse change but the article's
    // total must not.
    mouvements.effectuerTransfert({.mouvementId = StockService::generateTransfertId(),
                                   .entrepotSourceId = "W1",
                                   .entrepotSourceNom = "Principal",
                                   .emplacementSourceId = "E1",
                                   .emplacementSourceChemin = "Rayon 1",
                                   .entrepotDestinationId = "W2",
                                   .entrepotDestinationNom = "Annexe",
                                   .emplacementDestinationId = "E4",
                                   .emplacementDestinationChemin = "E4",
                                   .lignes = {{.articleId = "m1", .articleNom = "Mouvement m1", .articleCode = "Cm1",
                                               .quantite = 2.7}}});
    // A quantity of 1000 is far above the others, at most 4.9 a row, so counting one of these two
    // rows by mistake could not go unnoticed.
    row("g3", "E1", 1000);
    row("g4", "E3", 1000);
    // On purpose: a row removed with its goods and one awaiting its
    // removal's push, which no road leaves holding goods.
    const comptabilite::LivresRompusAttendus lignesRetirees;
    // The first case is a row really removed. The second, below, stays in the table with its mark
    // set, and the load has to skip it all the same.
    service->deleteStockEmplacementById("se_g3_E1");
    service->isar().writeTxn([&] {
        service->isar().withWriteConnection([](SqliteConnection& c) {
            c.exec("UPDATE \"StockEmplacementIsar\" SET \"deletePending\" = 1 WHERE \"businessId\" = 'se_g4_E3'");
        });
    });

    const StockScreenData seen = loadStockScreenData(*service);
    const StockScreenData whole = wholeReadsLoad(*service);
    ASSERT_EQ(seen.entrepots.size(), 2u);
    // There are 30 generated articles, so more than 30 entries means that at least one of the
    // articles moved through the service is among them.
    EXPECT_GT(whole.stock.size(), 30u);
    EXPECT_DOUBLE_EQ(stockQ(seen, "m1"), 10.5 - 1.2) << "the transfer moved it within the active warehouses";
    // 10.5 less the 3 taken out, plus the 4 received: 11.5 over the two warehouses.
    EXPECT_DOUBLE_EQ(stockQ(seen, "m2"), 10.5 - 3 + 4);
    // This loop proves that every entry of the reference is in the load. The equal sizes checked
    // after it prove that the load holds no entry beyond those.
    for (const auto& [id, w] : whole.stock) {
        const auto it = seen.stock.find(id);
        ASSERT_NE(it, seen.stock.end()) << id;
        // The comparison is exact to the last bit, so the message prints both quantities, which
        // may look alike when the difference lies in another field.
        EXPECT_TRUE(it->second == w) << id << ": " << it->second.quantite << " against " << w.quantite;
    }
    EXPECT_EQ(seen.stock.size(), whole.stock.size());
    EXPECT_EQ(computeStockStats(seen), computeStockStats(whole));
    for (const StockFilters& f : {StockFilters{}, StockFilters{.lowStock = true}, StockFilters{.outOfStock = true}})
        EXPECT_EQ(ids(filteredArticles(seen, f)), ids(filteredArticles(whole, f)));
    for (const Article& a : whole.articles) {
        EXPECT_EQ(stockSortie(seen, a.id, std::nullopt), stockSortie(whole, a.id, std::nullopt)) << a.id;
        // With a location named, the exit's bound must come from that location. The line before
        // covers the other branch, the largest row.
        EXPECT_EQ(stockSortie(seen, a.id, std::string("E3")), stockSortie(whole, a.id, std::string("E3"))) << a.id;
        EXPECT_EQ(warehouseChips(seen, a, true), warehouseChips(whole, a, true)) << a.id;
    }

    // The read walks the index that holds the rows by article, and sorts nothing.
    std::vector<SqlValue> params;
    // The plan is asked for the very text the load runs, so a change to the query is checked here
    // without editing the test.
    const std::string sql = stockScreenRowsQuery({"E1", "E2", "E3"}, params);
    std::string plan;
    service->isar().withReadConnection([&](SqliteConnection& c) {
        // In SQLite's answer to EXPLAIN QUERY PLAN the fourth column, index 3, holds the readable
        // text of each step. The steps are joined so that both checks can search the whole plan.
        auto& st = c.prepare("EXPLAIN QUERY PLAN " + sql);
        st.bindAll(params);
        while (st.step()) plan += st.columnText(3) + "\n";
        // Ends the read before the connection is handed back, as a statement left in progress
        // would keep its read transaction open.
        st.reset();
    });
    // A covering index holds every column the query needs, so the table itself is not visited.
    // Adding a column to the query without adding it to the index would fail here.
    EXPECT_NE(plan.find("COVERING INDEX StockEmplacementIsar_articleId_lignes"), std::string::npos) << plan;
    // SQLite names a temporary B-tree in the plan when it has to sort or group by itself, so its
    // absence shows that the index already gives the order wanted.
    EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;
}

// The exit subtracts from one row: the working location's, else the largest.
// Its bound is that row, not the stock summed over the locations.
TEST_F(StockScreensTest, AnExitIsBoundByWhatItsLocationHolds) {
    good("p", "Pomme", 1000);
    row("p", "E1", 1);
    row("p", "E2", 5);
    travaillerA("E1");
    auto screen = openScreen();
    EXPECT_DOUBLE_EQ(screen->q("p"), 6) << "the list shows the summed stock";
    screen->startMode();
    const Article pomme = *service->getArticleById("p");
    screen->tap(pomme);
    // The second tap asks for 2 where E1 holds 1. It is refused and the line stays at 1, even
    // though the 6 shown in the list would allow it.
    screen->tap(pomme);
    ASSERT_EQ(screen->selection().size(), 1u);
    EXPECT_DOUBLE_EQ(screen->selection()[0]->quantite, 1);
    EXPECT_DOUBLE_EQ(screen->selection()[0]->stockDisponible, 1);
    EXPECT_EQ(toastOf(screen.get()), "Stock insuffisant (max: 1)");

    // Without this the line picked at E1, with its bound of 1, would still be there when the
    // working location changes.
    screen->clearSelection();
    travaillerA("E0");  // nothing of it there
    screen->tap(pomme);
    EXPECT_EQ(toastOf(screen.get()), "Stock insuffisant pour Pomme");
    EXPECT_TRUE(screen->selection().empty());

    session->clear();  // no working location: the largest row
    screen->selAll();
    ASSERT_EQ(screen->selection().size(), 1u);
    // The bound is the row at E2 with its 5 pieces, not the total of 6, because the exit subtracts
    // from a single row.
    EXPECT_DOUBLE_EQ(screen->selection()[0]->stockDisponible, 5);
}

// Goes through a whole exit: picking, changing the quantity in the panel and on the page, a write
// that fails, then the one that succeeds.
TEST_F(StockScreensTest, AnExitIsPickedValidatedAndTheScreenReturnsToBrowsing) {
    good("p", "Pomme", 1000);
    good("b", "Banane", 500);
    row("p", "E1", 2.5);
    auto screen = openScreen();
    EXPECT_FALSE(screen->isLoading());
    screen->startMode();
    const Article pomme = *service->getArticleById("p");
    const Article banane = *service->getArticleById("b");
    screen->tap(pomme);
    screen->tap(pomme);
    ASSERT_EQ(screen->selection().size(), 1u);
    EXPECT_DOUBLE_EQ(screen->selection()[0]->quantite, 2);
    // A third piece would make 3 for a stock of 2.5, so the quantity stays at 2. The message gives
    // the real bound with its decimals, not the whole number reached.
    screen->tap(pomme);
    EXPECT_DOUBLE_EQ(screen->selection()[0]->quantite, 2);
    EXPECT_EQ(toastOf(screen.get()), "Stock insuffisant (max: 2,5)");
    screen->tap(banane);
    EXPECT_EQ(toastOf(screen.get()), "Stock insuffisant pour Banane");
    EXPECT_EQ(screen->selection().size(), 1u);
    // The panel's minus lowers the shared record in place.
    auto* item = screen->findChild<SelItem*>("selItem");
    ASSERT_TRUE(item);
    // The panel and the screen share the same record, so the click has to show in the screen's
    // selection with no copy back.
    QTest::mouseClick(item->stepper()->minus(), Qt::LeftButton);
    EXPECT_DOUBLE_EQ(screen->selection()[0]->quantite, 1);
    // One piece is left at 1000, and the total is written with two blanks before the currency
    // symbol.
    EXPECT_EQ(screen->findChild<QLabel*>("selTotal")->text(), fmtFull(1000) + "  " + QString::fromStdString(AppConstants::currencySymbol));

    // Going back from the page keeps the selection with the quantity changed there.
    screen->validate();
    // The page is a window of its own, so it is looked for among the top-level widgets and not
    // among the screen's children.
    auto* page = qobject_cast<ValidationMouvementScreen*>(
        [] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == "validationMouvementScreen" && w->isVisible()) return w;
            // The cast gives both returns of the lambda the same type, which the deduction of its
            // result requires.
            return static_cast<QWidget*>(nullptr);
        }());
    ASSERT_TRUE(page);
    QTest::mouseClick(page->findChild<QuantiteStepper*>()->plus(), Qt::LeftButton);
    QTest::mouseClick(page->findChild<QToolButton*>("backBtn"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(screen->inExitMode());
    ASSERT_EQ(screen->selection().size(), 1u);
    EXPECT_DOUBLE_EQ(screen->selection()[0]->quantite, 2);

    // A failing service keeps the page open; the next press records one exit.
    screen->validate();
    // Cleared first, so that the assertion after the loop cannot pass on the pointer to the page
    // already left.
    page = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<ValidationMouvementScreen*>(w); p && p->isVisible()) page = p;
    ASSERT_TRUE(page);
    // Makes the update of the stock rows fail inside the service, after the page has accepted the
    // exit, which is the only way to see how the page recovers.
    refuserEcrituresDe("%StockEmplacement%", "UPDATE");
    // A QPointer becomes null when its widget is destroyed. It can therefore be tested safely both
    // now, when the page must still exist, and after the second press, when it may be gone.
    QPointer<ValidationMouvementScreen> guard(page);
    QTest::mouseClick(page->findChild<QPushButton*>("validerBtn"), Qt::LeftButton);
    settle();
    ASSERT_TRUE(guard);
    EXPECT_TRUE(toastOf(page).startsWith("Erreur lors de la validation: ")) << toastOf(page).toStdString();
    EXPECT_TRUE(page->findChild<QPushButton*>("validerBtn")->isEnabled());
    {
        // Removes the trigger through a second connection to the same file. The block closes that
        // connection before the next press writes.
        SqliteConnection c((dir.path() / "tavrin_erp.sqlite").string(), SqliteConnection::Mode::readWrite);
        c.exec("DROP TRIGGER refus_UPDATE");
    }
    // Read before the press, because the page may be destroyed by it. The recorded exit must have
    // this id, which ties the retry to the page's first attempt.
    const std::string id = page->mouvementId();
    const int loads = screen->visibleLoads();
    QTest::mouseClick(page->findChild<QPushButton*>("validerBtn"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(guard && guard->isVisible());
    const auto sorties = stockService->getSorties();
    // Two presses, one of which failed, must leave a single exit: nothing of the failed attempt
    // may remain.
    ASSERT_EQ(sorties.size(), 1u);
    EXPECT_EQ(sorties[0].id, id);
    EXPECT_EQ(sorties[0].magasin, "Magasin Central");
    EXPECT_EQ(sorties[0].motif, "Sortie de stock");
    EXPECT_FALSE(sorties[0].beneficiaire);
    // 2.5 less the 2 picked leaves 0.5, in the stored row here and in the list after its reload
    // further down.
    EXPECT_DOUBLE_EQ(service->getStockEmplacementByArticleAndEmplacement("p", "E1")->quantite, 0.5);
    EXPECT_FALSE(screen->inExitMode());
    EXPECT_TRUE(screen->selection().empty());
    EXPECT_DOUBLE_EQ(screen->q("p"), 0.5);
    EXPECT_EQ(screen->visibleLoads(), loads + 1);
}

TEST_F(StockScreensTest, LayoutTopBarAndReloadsInExitMode) {
    good("p", "Pomme");
    row("p", "E1", 3);
    // Set before the screen opens, and with no opener for the catalogue, which the empty search
    // checked at the end relies on.
    StockScreen::openers() = {.historique = [] { return new QWidget; }, .transfert = [] { return new QWidget; }};
    // 599 is the last width of the mobile layout and 600 the first of the wide one, so the pair
    // fixes the bound itself.
    auto screen = openScreen(599, 800);
    EXPECT_TRUE(screen->isMobileLayout());
    screen->resize(600, 800);
    QApplication::processEvents();
    EXPECT_FALSE(screen->isMobileLayout());
    screen->resize(1280, 800);
    QApplication::processEvents();
    // isVisibleTo asks whether the widget would show if the screen did. It does not depend on the
    // window really being on display.
    const auto shown = [&](const char* name) { return screen->findChild<QWidget*>(name)->isVisibleTo(screen.get()); };
    // An administrator without warehouse management: no transfer.
    entrepotsOn = false;
    // Changing the flag does nothing by itself: the screen reads it again in onParams.
    screen->onParams();
    EXPECT_TRUE(shown("sortieBtn"));
    EXPECT_FALSE(shown("transfertBtn"));
    entrepotsOn = true;
    screen->onParams();
    EXPECT_TRUE(shown("transfertBtn"));
    // No stock right at all: the journal and the refresh only.
    magasinier.isAdmin = false;
    entrepotsOn = false;
    screen->loadPerms();
    for (const char* hidden : {"sortieBtn", "transfertBtn", "nouveauBtn", "receptionsBtn", "livraisonBtn"})
        EXPECT_FALSE(shown(hidden)) << hidden;
    EXPECT_TRUE(shown("historiqueBtn"));
    EXPECT_TRUE(shown("actualiserBtn"));

    // A stock change and a refresh tick make one visible reload; the mode stays.
    magasinier.isAdmin = true;
    screen->loadPerms();
    screen->startMode();
    screen->tap(*service->getArticleById("p"));
    const int before = screen->visibleLoads();
    // Both signals are raised before the loop runs, so they have to be merged: a reload for each
    // would make the count rise by 2.
    stockCounter.set(1);
    refresh.set(1);
    settle();
    EXPECT_EQ(screen->visibleLoads(), before + 1);
    EXPECT_TRUE(screen->inExitMode());
    // The reload replaces the articles, yet the line being picked has to survive it.
    EXPECT_EQ(screen->selection().size(), 1u);

    // A search matching nothing in exit mode: the empty state alone, no catalogue offer without its screen.
    screen->setSearch("zzz");
    EXPECT_FALSE(shown("headerCard"));
    EXPECT_TRUE(shown("emptySearchText"));
    EXPECT_EQ(screen->findChild<QLabel*>("emptySearchText")->text(), "\"zzz\" n'existe pas dans le catalogue");
    EXPECT_FALSE(shown("ajouterAuCatalogue"));
    EXPECT_EQ(screen->findChild<QLabel*>("emptyText")->text(), "Aucun article trouve");
    StockScreen::openers() = {};
}

TEST_F(StockScreensTest, StateOperations) {
    service->addFamille({.id = "F1", .code = "F1", .nom = "Fruits", .createdAt = DateTime::now(), .updatedAt = DateTime::now()});
    good("p", "Pomme");
    good("b", "Banane");
    good("z", "Zero");
    row("p", "E1", 3);
    row("b", "E1", 1);
    auto screen = openScreen();
    // The two stock filters exclude each other, and switching one on has to switch the other off.
    // It is tried in both directions.
    screen->toggleOutOfStockFilter();
    screen->toggleLowStockFilter();
    EXPECT_FALSE(screen->filters().outOfStock);
    screen->toggleOutOfStockFilter();
    EXPECT_FALSE(screen->filters().lowStock);
    EXPECT_EQ(screen->findChild<QPushButton*>("stockChip")->text(), "Rupture");
    screen->clearFilters();
    screen->chooseFamille("F1");
    screen->chooseCategorie("K");
    EXPECT_EQ(screen->filters().familleId, "F1");
    // Choosing a family drops the category, even when the family is the one already chosen.
    screen->chooseFamille("F1");
    EXPECT_FALSE(screen->filters().categorieId);
    // Families management switched off clears the family filter at once.
    familles = false;
    screen->onParams();
    EXPECT_FALSE(screen->filters().familleId);
    screen->clearFilters();
    // Select-all skips goods without stock and keeps existing entries.
    screen->startMode();
    screen->tap(*service->getArticleById("p"));
    screen->tap(*service->getArticleById("p"));
    // p is already at 2 out of 3: it keeps its 2 and its place at the head, b is added after it,
    // and z, which has no row, is left out.
    screen->selAll();
    ASSERT_EQ(screen->selection().size(), 2u);
    EXPECT_DOUBLE_EQ(screen->selection()[0]->quantite, 2);
    EXPECT_EQ(screen->selection()[1]->articleId, "b");
    EXPECT_EQ(screen->selection()[1]->key(), "a_b");
    screen->clearSelection();
    EXPECT_FALSE(screen->findChild<QPushButton*>("validerBtn")->isEnabled());
    // The disabled button is not the only barrier: called directly, the validation also refuses an
    // empty selection.
    screen->validate();
    EXPECT_EQ(toastOf(screen.get()), QString::fromUtf8("Sélectionnez au moins un produit"));
}

TEST_F(StockScreensTest, TheTopBarAndABrowsingTapOpenTheirPagesThroughTheHooks) {
    good("p", "Pomme");
    std::vector<std::string> opened;
    const auto page = [&](const char* name) {
        // The name is captured by value because the parameter is gone once the outer lambda
        // returns. The list is captured by reference, so all the openers write to the one list the
        // test reads.
        return [&opened, name] {
            opened.push_back(name);
            auto* w = new QWidget;
            w->setObjectName(name);
            return w;
        };
    };
    StockScreen::openers() = {.receptions = page("receptions"),
                              .livraisons = page("livraisons"),
                              .historique = page("historique"),
                              .transfert = page("transfert"),
                              .articleFile = [&opened](const Article& a) {
                                  opened.push_back("fiche " + a.id);
                                  return new QWidget;
                              }};
    auto screen = openScreen();
    for (const char* b : {"receptionsBtn", "livraisonBtn", "historiqueBtn", "transfertBtn"})
        QTest::mouseClick(screen->findChild<QToolButton*>(b), Qt::LeftButton);
    // Outside exit mode a tap opens the article instead of picking it, hence the last entry,
    // "fiche p".
    screen->tap(*service->getArticleById("p"));
    EXPECT_EQ(opened, (std::vector<std::string>{"receptions", "livraisons", "historique", "transfert", "fiche p"}));
    // Closing the receptions page reloads visibly.
    const int loads = screen->visibleLoads();
    // topLevelWidgets returns a list by value, so closing a window inside the loop does not
    // disturb the iteration.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "receptions") w->close();
    settle();
    EXPECT_EQ(screen->visibleLoads(), loads + 1);
    // The openers hold references to a list local to this test, so they must not outlive it.
    StockScreen::openers() = {};
}

// Stocks -> "Livraison" -> back -> the point of sale, in the shell's page
// stack: the point of sale loads the settings on a worker as it opens, and
// the stock screen, which follows the settings, redraws on the main thread
// only, once the loop runs.
TEST_F(StockScreensTest, BackFromTheDeliveriesThenAWorkersSettingsLoad) {
    good("p", "Pomme");
    StockScreen::openers() = {.livraisons = [this]() -> QWidget* {
        return new DemandesDestockageScreen({.stock = stockService.get(), .refreshCounter = &refresh});
    }};
    auto services = screenServices();
    services.gestionEntrepots = {};  // the settings' own answer: the screen follows them
    auto* stock = new StockScreen(services);
    PageStack stack(stock);
    stack.resize(1280, 800);
    stack.show();
    settle();
    // The first pass goes back at once, before the deliveries page has had time to settle, and the
    // next two after it has. The same page is thus left in both states.
    for (int fois = 0; fois < 3; ++fois) {
        QTest::mouseClick(stock->findChild<QToolButton*>("livraisonBtn"), Qt::LeftButton);
        ASSERT_EQ(stack.depth(), 2);
        if (fois > 0) settle();
        QTest::mouseClick(stack.top()->findChild<QPushButton*>("destockageBack"), Qt::LeftButton);
        EXPECT_EQ(stack.depth(), 1);
        // The notice is sent from another thread and the thread joined at once, so any effect on
        // the widgets has to wait for the main loop, run below.
        std::thread posLoad([] { parametres::ParametresService::instance().notifyListeners(); });
        posLoad.join();
        // Deletions asked for with deleteLater are forced here, so the page just left is destroyed
        // before the loop handles the redraw.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        settle();
        EXPECT_TRUE(stock->isVisible());
    }
    StockScreen::openers() = {};
}

TEST_F(StockScreensTest, TheBoardShowsOneColumnPerFamilyAndTapsPickFromIt) {
    service->addFamille({.id = "F1", .code = "F1", .nom = "Boissons", .createdAt = DateTime::now(), .updatedAt = DateTime::now()});
    service->addCategorie(
        {.id = "K1", .familleId = "F1", .code = "K1", .nom = "Jus", .createdAt = DateTime::now(), .updatedAt = DateTime::now()});
    good("j", "Jus d'orange", 500, "K1");
    // Created without a category, so it must be on no column: one column with one card is what is
    // expected.
    good("s", "Sans famille", 500);
    row("j", "E1", 4);
    auto screen = openScreen();
    QTest::mouseClick(screen->findChild<QToolButton*>("viewKanban"), Qt::LeftButton);
    settle();
    const auto columns = screen->findChildren<QFrame*>("kanbanColumn");
    ASSERT_EQ(columns.size(), 1);
    EXPECT_EQ(columns[0]->findChild<QLabel*>("kanbanTitle")->text(), "Boissons");
    EXPECT_EQ(columns[0]->findChild<QLabel*>("kanbanCount")->text(), "1");
    auto* cards = columns[0]->findChild<QListView*>("kanbanCards");
    ASSERT_EQ(cards->model()->rowCount(), 1);
    screen->startMode();
    settle();
    // Looked up again after the change of mode, since the board may have been rebuilt and the
    // earlier pointer be out of date.
    cards = screen->findChildren<QFrame*>("kanbanColumn").at(0)->findChild<QListView*>("kanbanCards");
    // An item view receives its clicks on its viewport, and visualRect gives the card's place in
    // that viewport's coordinates.
    QTest::mouseClick(cards->viewport(), Qt::LeftButton, {}, cards->visualRect(cards->model()->index(0, 0)).center());
    settle();
    EXPECT_TRUE(screen->isSelected("j")) << "a card of the board picks its article";
}

// Needs no database: it checks that the registration makes the screens known by name and fills the
// openers.
TEST(StockScreensRegistration, TheStockScreenOpensFromTheStocksModule) {
    ModuleScreenRegistry registry;
    registerStocksScreens(registry);
    EXPECT_TRUE(registry.contains("StockScreen"));
    EXPECT_EQ(registry.settingsModuleCode("StockScreen"), "stocks");
    // The shells' "Stocks" entry now shows.
    const auto shown = registry.registeredOnly(home::homeRegistry());
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const auto& e) { return e.title == "Stocks"; }));
    EXPECT_TRUE(registry.contains("EntrepotsScreen"));
    // Every page of the top bar has its opener.
    const auto& o = StockScreen::openers();
    EXPECT_TRUE(o.receptions && o.livraisons && o.historique && o.transfert && o.articleFile);
    // The registration filled the process-wide openers, and a test run after this one would
    // otherwise find them set.
    StockScreen::openers() = {};
}

}  // namespace
}  // namespace tavrin::stocks::stockscreen_testing
