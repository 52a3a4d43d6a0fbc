/*
 * Checks the stock, supplier and catalogue figures, and the table rows made from them, against
 * values worked by hand on one small shop. The stk helpers write single records through the
 * database service, and stkFill combines them into the shop that most of the larger tests read
 * back through AnalyticsKpiService and AnalytiquesLoaders. The one-read load is also compared with
 * the separate getters, with the stock screens' own total and, at the end, with what a client
 * machine gets from a server. Dates are mostly local, so a test that depends on them sets its time
 * zone before it fills or reads anything.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/database/isar_models/stocks/mouvement_stock_isar.h"
#include "database_service_fixture.h"
#include "features/analytiques/screens/parts/analytiques_loaders_mixin.h"
#include "features/analytiques/services/analytics_formats.h"
#include "features/analytiques/services/analytics_kpi_lan.h"
#include "features/analytiques/services/analytics_kpi_service.h"
#include "features/analytiques/services/analytics_kpi_stock_sql.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "features/crm/services/crm_lan_test_fixture.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/stocks/services/emplacement_session_service.h"
#include "features/stocks/services/stock_service.h"
#include "platform/clock.h"
#include "platform/number_format.h"
#include "platform/sqlite.h"
#include "scoped_time_zone.h"
#include "stock_entered.h"

namespace tavrin::analytiques {
namespace {

using testing::ScopedTimeZone;
using TM = stocks::TypeMouvement;
using V = ventes::StatutVente;
using Rows = AnalytiquesRows;

// The result depends on the zone in force at the time of the call, so it must be called after the
// test's ScopedTimeZone is set. A date built at namespace scope would take the machine's zone
// instead.
DateTime stkAt(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) { return DateTime::local(y, mo, d, h, mi, s); }

// An absent reel and a reel of 0 are different cases: the first means no paid price is known, the
// second that the goods were paid nothing. In stkFill, Gamma's lines have a unit price of 50 and a
// paid price of 0, so they weigh 50 each in the purchase volume but give no cost to the supplier
// revenue.
stocks::LigneMouvement stkLigne(std::string article, double q, double pu, std::optional<std::string> variante = std::nullopt,
                                std::optional<double> reel = std::nullopt) {
    return {.articleId = article, .articleNom = "N-" + article, .quantite = q, .prixUnitaire = pu,
            .prixUnitaireReel = reel, .varianteId = variante};
}

// Records the document alone: the figures held by the articles stay as stkStocker left them, which
// is why the present value is still 5890 after all the movements of the fixture. The amount ttc is
// 0 unless given and is not worked out from the lines.
void stkMouvement(IsarDatabaseService& db, std::string id, TM type, DateTime date,
                  std::optional<std::string> fournisseur, std::vector<stocks::LigneMouvement> lignes,
                  std::optional<std::string> userId = std::nullopt, std::optional<std::string> motif = std::nullopt,
                  double ttc = 0) {
    stocks::MouvementStock m;
    m.id = id;
    m.type = type;
    m.reference = "R-" + id;
    m.date = date;
    m.createdAt = date;
    m.fournisseurNom = fournisseur;
    m.lignes = std::move(lignes);
    m.userId = userId;
    m.motif = motif;
    m.montantTTC = ttc;
    db.addMouvementStock(m);
}

// The discount remise is a percentage of the whole sale: 10 on a line of 10 000 gives 9 000 in the
// sales table. The sale raises no exit here, so the exits counted by the tests are the ones
// written by stkMouvement.
void stkVente(IsarDatabaseService& db, std::string id, DateTime date, V statut, std::vector<ventes::LigneVente> lignes,
              std::optional<std::string> client = std::nullopt, std::string vendeur = "Alice", double remise = 0) {
    ventes::Vente v;
    v.id = id;
    v.reference = "T-" + id;
    v.date = date;
    v.createdAt = date;
    v.statut = statut;
    v.createdByName = vendeur;
    v.clientNom = client;
    v.lignes = std::move(lignes);
    v.remiseGlobale = remise;
    db.addVente(v);
}

// The line's identifier comes from the article, so two lines of one sale should not name the same
// article. No purchase price is set; the supplier figures take their costs from the restockings.
ventes::LigneVente stkLv(std::string article, double q, double p = 100) {
    return {.id = article + "-lv", .articleId = article, .articleNom = "N-" + article, .quantite = q, .prixUnitaireHT = p};
}

// A price or a minimum left at 0 falls back on the article's own in the stock lines. With lie set,
// the variant shares its article's stock and gets no line.
catalogue::ArticleVariante stkVariante(std::string id, std::optional<std::string> nom, double stock, double pa = 0,
                                       double min = 0, bool lie = false, bool actif = true) {
    catalogue::ArticleVariante v;
    v.id = id;
    v.varianteNom = std::move(nom);
    v.stockActuel = stock;
    v.prixAchat = pa;
    v.stockMinimum = min;
    v.stockLieAuProduit = lie;
    v.actif = actif;
    return v;
}

catalogue::Article stkArticle(std::string id, std::string nom, std::string cat, double pa, double pv, double stock,
                              double min, std::vector<catalogue::ArticleVariante> variantes = {}) {
    catalogue::Article a;
    a.id = id;
    a.nom = nom;
    a.categorieId = cat;
    a.prixAchat = pa;
    a.prixVente = pv;
    a.stockActuel = stock;
    a.stockMinimum = min;
    a.variantes = std::move(variantes);
    return a;
}

// A row of goods an article holds at a location (of its own, or a variant's).
struct StkLigneLieu {
    std::string emplacement;
    double quantite;
    std::optional<std::string> variante = std::nullopt;
};

// Stores the article holding nothing, then brings in what it holds through
// the road every stock change takes, as its opening stock: the rows given
// first, then what its own figure and each own-stock variant's hold beyond
// them at no location (less than its rows: the difference leaves as an
// exit). The goods come in on 15 January 2025, before every movement the
// figures read; a linked variant's figure is its article's and stays as
// stored.
void stkStocker(IsarDatabaseService& db, catalogue::Article a, const std::vector<StkLigneLieu>& lignes = {}) {
    // The figures are taken out of the copy before it is stored, because the entries below bring
    // the same goods in; leaving them would count the goods twice. Linked variants are skipped and
    // keep their stored figure.
    const double stock = std::exchange(a.stockActuel, 0);
    std::vector<std::pair<std::string, double>> variantes;
    for (auto& v : a.variantes)
        if (!v.stockLieAuProduit) variantes.emplace_back(v.id, std::exchange(v.stockActuel, 0));
    db.addArticle(a);
    // The entries are dated by the clock, so it is held at 15 January 2025 while they are made.
    // The rows of the tables show this date as the last restocking of goods that had no later one.
    // The clock is put back at the end.
    Clock::setInstance(std::make_shared<ManualClock>(stkAt(2025, 1, 15, 10)));
    // Brings in the rows of one holder, the article itself or one variant, then whatever its
    // figure holds beyond them. Stylo: 8 - 3 - 2 leaves 3 at no location. Tshirt — Rouge: a figure
    // of 3 less a row of 4 leaves -1, which goes out as an exit.
    const auto entrer = [&](const std::optional<std::string>& variante, double figure) {
        for (const auto& l : lignes)
            if (l.variante == variante) {
                testing::stockerLieu(db, l.emplacement, "w1");
                testing::entrerAuStock(db, a.id, l.emplacement, l.quantite, variante);
                figure -= l.quantite;
            }
        // A figure of 0 makes no movement, so Pull — S has no restocking at all and shows a dash
        // for its date. A negative one is an exit: Cahier's -2 is not a restocking either.
        if (figure != 0) testing::entrerAuStock(db, a.id, std::nullopt, figure, variante);
    };
    entrer(std::nullopt, stock);
    for (const auto& [id, q] : variantes) entrer(id, q);
    Clock::setInstance(nullptr);
}

// The worked fixture: a small shop's catalogue, stock, restockings and
// exits around March 2026. With perLocation, stock rows by location too.
void stkFill(IsarDatabaseService& db, bool perLocation = true) {
    db.addFamille({.id = "f1", .nom = "Bureau"});
    db.addFamille({.id = "f2", .nom = "Vide", .actif = false});
    db.addCategorie({.id = "k1", .familleId = "f1", .nom = "Papeterie"});
    db.addCategorie({.id = "k2", .nom = "Boissons"});  // no family
    db.addCategorie({.id = "k3", .familleId = "f1", .nom = "Ancienne", .actif = false});

    db.addEntrepot({.id = "w1", .nom = "Central", .code = "W1", .capacite = 100});
    db.addEntrepot({.id = "w2", .nom = "Annexe", .code = "W2", .actif = false});

    // With perLocation, stock rows by location too, at locations of Central:
    // Stylo's 3 and 2 of its 8, Tshirt — Rouge's 4 of which 1 left at no
    // location (its figure 3), and an empty row of Pull's.
    const auto lieux = [&](std::vector<StkLigneLieu> l) { return perLocation ? l : std::vector<StkLigneLieu>{}; };
    stkStocker(db, stkArticle("a1", "Stylo", "k1", 100, 150, 8, 5), lieux({{"e1", 3}, {"e2", 2}}));
    // Two more sold than held, at no location.
    stkStocker(db, stkArticle("a2", "Cahier", "k2", 50, 80, -2, 0));
    stkStocker(db, stkArticle("a3", "Gomme", "", 10, 20, 0, 0));
    // Own-stock variants (one priced 0, one without name), one linked, one inactive; no own stock.
    stkStocker(db,
               stkArticle("a4", "Tshirt", "k1", 200, 500, 0, 2,
                          {stkVariante("v1", "Rouge", 3, 0, 0), stkVariante("v2", std::nullopt, 1, 250, 5),
                           stkVariante("v3", "Lié", 9, 0, 0, true), stkVariante("v4", "Inactif", 9, 0, 0, false, false)}),
               lieux({{"e1", 4, "v1"}}));
    // Own stock 5 and two own-stock variants, stored 0 and 2. The article's own line, beside
    // own-stock variants, keeps its stored stock (its 5 held without a location), not the
    // total of its rows (an empty row here).
    stkStocker(db, stkArticle("a5", "Pull", "k1", 300, 600, 5, 1, {stkVariante("u1", "S", 0), stkVariante("u2", "M", 2, 320)}),
               lieux({{"e1", 0}}));
    // A service holds no stock: it gives no stock line and is left out of the article counts,
    // although it is active and in category k1.
    auto service = stkArticle("a6", "Livraison", "k1", 0, 1000, 0, 0);
    service.typeArticle = catalogue::TypeArticle::service;
    db.addArticle(service);
    // An inactive article stays in the value of the stock, with 10 × 40 = 400, but is not counted
    // among the articles nor among those low or out of stock.
    auto inactif = stkArticle("a7", "Vieux", "k1", 40, 60, 10, 0);
    inactif.actif = false;
    stkStocker(db, inactif);
    // Only a linked variant: flattened as an article without variants.
    stkStocker(db, stkArticle("a8", "Carte", "k3", 0, 100, 4, 1, {stkVariante("w1", "Liée", 7, 0, 0, true)}));
    // An article an earlier release deleted while it held goods (deleting one
    // is refused now): the stock account still holds them.
    stkStocker(db, stkArticle("a9", "Supprimé", "k1", 1000, 2000, 100, 0));
    {
        // Declared in a block of its own, so the mismatch in the books is expected for this one
        // deletion and the rest of the fixture is held to the usual check.
        const comptabilite::LivresRompusAttendus supprimeAvecSesMarchandises;
        db.deleteArticle("a9");
    }

    auto fournisseur = [&](std::string id, std::string nom, std::string cat, bool actif) {
        fournisseurs::Fournisseur f;
        f.id = id;
        f.code = id;
        f.nom = nom;
        f.categorieId = cat;
        f.actif = actif;
        db.addFournisseur(f);
    };
    fournisseur("frn_1", "Alpha", "materiel", true);
    fournisseur("frn_2", "Beta", "materiel", false);
    fournisseur("frn_3", "Delta", "", true);  // its movements write "delta"
    fournisseur("frn_4", "Gamma", "services", true);
    fournisseur("frn_5", "Beta", "autre", true);  // same name: the last read wins

    // Restockings; at exactly debut and fin of March, and outside it.
    stkMouvement(db, "e1", TM::entree, stkAt(2026, 3, 1), "Alpha", {stkLigne("a1", 10, 100), stkLigne("a4", 2, 180, "v1")});
    stkMouvement(db, "e2", TM::entree, stkAt(2026, 3, 10, 12), "delta", {stkLigne("a2", 5, 40)});
    stkMouvement(db, "e3", TM::entree, stkAt(2026, 3, 31, 23, 59, 59), "Alpha", {stkLigne("a1", 4, 200)});
    stkMouvement(db, "e4", TM::entree, stkAt(2026, 2, 15), "Beta", {stkLigne("a3", 3, 10)});
    stkMouvement(db, "e5", TM::entree, stkAt(2026, 3, 5), "Sans fournisseur", {stkLigne("a7", 1, 40)});
    stkMouvement(db, "e6", TM::entree, stkAt(2026, 3, 6), std::nullopt, {stkLigne("a3", 2, 10)});
    stkMouvement(db, "e7", TM::entree, stkAt(2026, 3, 12), "Gamma", {stkLigne("a2", 1, 50, std::nullopt, 0.0)});
    stkMouvement(db, "e8", TM::entree, stkAt(2026, 4, 1), "Alpha", {stkLigne("a3", 1, 100)});
    stkMouvement(db, "e9", TM::entree, stkAt(2026, 3, 13), "Gamma", {stkLigne("a8", 1, 50, std::nullopt, 0.0)});
    // The only movement between 29 December and 2 January, so the period that crosses the year has
    // exactly one entry.
    stkMouvement(db, "e10", TM::entree, stkAt(2025, 12, 31, 10), "Alpha", {stkLigne("a5", 1, 300)});
    // Exits and a transfer; one exit the evening before March.
    stkMouvement(db, "s1", TM::sortie, stkAt(2026, 3, 10, 9), std::nullopt, {stkLigne("a1", 3, 0), stkLigne("a2", 1, 0)},
                 "u1", "Vente");
    stkMouvement(db, "s2", TM::sortie, stkAt(2026, 3, 20), std::nullopt, {stkLigne("a5", 1, 0)}, "u-gone");
    stkMouvement(db, "t1", TM::transfert, stkAt(2026, 3, 15), std::nullopt, {stkLigne("a1", 2, 0)});
    stkMouvement(db, "s0", TM::sortie, stkAt(2026, 2, 28, 23), std::nullopt, {stkLigne("a1", 1, 0)});

    // Sales of March: paid, a draft (counted), a cancelled one (not).
    stkVente(db, "v1", stkAt(2026, 3, 10, 9, 30), V::payee, {stkLv("a1", 3)});
    // The draft counts in the supplier revenue, with 2 Cahier at a cost of 40, while the cancelled
    // sale of ten Stylo adds nothing.
    stkVente(db, "v2", stkAt(2026, 3, 11), V::brouillon, {stkLv("a2", 2)});
    stkVente(db, "v3", stkAt(2026, 3, 12), V::annulee, {stkLv("a1", 10)});
    stkVente(db, "v4", stkAt(2026, 3, 15), V::payee, {stkLv("a4", 1), stkLv("a7", 1), stkLv("a3", 1), stkLv("a8", 1)});
}

// The value of the goods held as the stock screens and the home show it.
double stkValeurDesEcrans(IsarDatabaseService& db) {
    expression_besoin::ExpressionBesoinService expressions(db);
    EmplacementSessionService session(db);
    stocks::StockService stock(db, expressions, session, [] { return std::optional<users::User>(); });
    return stock.getStockStats()["valeurTotale"].get<double>();
}

// Fills the same structure with one getter per field, so that == against the one-read load
// compares all of it. A field added to AnalyticsStockIndicateurs has to be filled here too, or it
// keeps its default and the comparison fails as soon as the load gives it a value. The getters
// called without dates describe the present state, whatever the period.
AnalyticsStockIndicateurs stkSeparate(const AnalyticsKpiService& k, const DateTime& a, const DateTime& b) {
    AnalyticsStockIndicateurs r;
    r.valeurTotalStock = k.getValeurTotaleStockForPeriod();
    r.articlesBasStock = k.getArticlesBasStockCount();
    r.articlesEnRupture = k.getArticlesEnRuptureCount();
    r.stockValueEvolution = k.getStockValueEvolutionForPeriod(a, b);
    r.stockMovementEvolution = k.getStockMovementEvolutionForPeriod(a, b);
    r.stockMovementStats = k.getStockMovementStatsForPeriod(a, b);
    r.nbApprovisionnements = k.getNombreApprovisForPeriod(a, b);
    r.nbDestockages = k.getNombreDestockForPeriod(a, b);
    r.entrepotStats = k.getEntrepotStats();
    r.nombreTotalArticles = k.getNombreTotalArticles();
    r.nombreFamilles = k.getNombreFamilles();
    r.nombreCategories = k.getNombreCategories();
    r.articlesCountParFamille = k.getArticlesCountParFamille();
    r.articlesCountParCategorie = k.getArticlesCountParCategorie();
    r.fournisseurStats = k.getFournisseurStats();
    r.topFournisseurs = k.getTopFournisseursByAchat();
    r.nombreCategoriesFournisseurs = k.getNombreCategoriesFournisseurs();
    r.articlesParFournisseur = k.getArticlesParFournisseur();
    r.articlesDistributionFournisseurs = k.getArticlesDistributionParFournisseur(a, b);
    r.topFournisseursVolume = k.getTopFournisseursByVolumeForPeriod(a, b);
    r.repartitionAchatsFournisseurs = k.getRepartitionAchatsFournisseurs(a, b);
    r.fournisseursAvecStats = k.getFournisseursAvecStats(a, b);
    r.revenusParFournisseur = k.getRevenusParFournisseurForPeriod(a, b);
    r.revenuFournisseurs = k.getRevenuFournisseursForPeriod(a, b);
    return r;
}

// One period and its expected figures: the restockings and exits counted, the quantities in and
// out, the number of daily points, the supplier revenue and the number of suppliers in the volume
// ranking.
struct StkPeriodCase {
    const char* name;
    DateTime debut, fin;
    std::int64_t appros, destock;
    double entrees, sorties;
    std::size_t points;
    double revenu;
    std::size_t volumes;
};

// A function rather than a constant, so that the dates are built in the zone the calling test has
// set. The day of 10 March has delta's entry of 5, an exit of 3 + 1 = 4 and the sale of 3 Stylo at
// a mean cost of 150, hence 450. From 29 December to 2 January there are five points, the change
// of year included.
std::vector<StkPeriodCase> stkPeriods() {
    return {
        {"vide", stkAt(2025, 6, 1), stkAt(2025, 6, 30, 23, 59, 59), 0, 0, 0, 0, 30, 0, 0},
        {"un jour", stkAt(2026, 3, 10), stkAt(2026, 3, 10, 23, 59, 59), 1, 1, 5, 4, 1, 450, 1},
        {"mois", stkAt(2026, 3, 1), stkAt(2026, 3, 31, 23, 59, 59), 7, 2, 26, 5, 31, 760, 4},
        {"29 déc - 2 jan", stkAt(2025, 12, 29), stkAt(2026, 1, 2, 23, 59, 59), 1, 0, 1, 0, 5, 0, 1},
    };
}

// The parameter is the name of the time zone. The hand-worked figures hold in each of them, since
// the fixture's dates and the periods are both local.
class AnalyticsStockTest : public tavrin::testing::DatabaseServiceTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(AnalyticsStockTest, TheWorkedMonthAndEveryPeriodGiveTheHandWorkedFiguresTheSameBothWays) {
    // Set before stkFill, because the fixture turns local times into instants as it writes them.
    ScopedTimeZone tz(GetParam());
    stkFill(*service);
    AnalyticsKpiService kpis(*service);
    const DateTime debut = stkAt(2026, 3, 1), fin = stkAt(2026, 3, 31, 23, 59, 59);
    const auto m = kpis.getStockIndicateursForPeriod(debut, fin);

    // The goods held, valued as the stock screens value them: the rows and what each figure
    // holds beyond them. Stylo 8 × 100 (rows 3 and 2, 3 held at no location), Cahier −2 × 50,
    // Gomme 0, Tshirt — Rouge 3 × 200 (a row of 4 of which 1 left at no location; priced 0: the
    // article's price), Tshirt — Variante 1 × 250, Tshirt — Inactif 9 × 200 (an inactive variant
    // still holds its goods), Pull 5 × 300, Pull — S 0, Pull — M 2 × 320, Vieux 10 × 40, Carte
    // 4 × 0: 800 − 100 + 600 + 250 + 1800 + 1500 + 640 + 400 = 5890.
    EXPECT_DOUBLE_EQ(m.valeurTotalStock, 5890);
    EXPECT_DOUBLE_EQ(m.valeurTotalStock, stkValeurDesEcrans(*service));
    // The lines behind these counts take the total of the rows by location where there is one, not
    // the figure: Stylo counts as 5 here and as 8 in the value above.
    EXPECT_EQ(m.articlesBasStock, 2);   // Stylo 5 of 5, Tshirt — Variante 1 of 5
    EXPECT_EQ(m.articlesEnRupture, 3);  // Cahier −2, Gomme 0 of 0, Pull — S
    ASSERT_EQ(m.stockValueEvolution.size(), 31u);
    // From 5890 on the 31st, each day's movements undone at the current prices.
    const std::vector<std::pair<int, double>> valeurs{{1, 5780}, {5, 5820}, {6, 5840}, {9, 5840}, {10, 5740},
                                                      {11, 5740}, {12, 5790}, {13, 5790}, {20, 5490}, {30, 5490}, {31, 5890}};
    // The 30th is 5890 less the 4 Stylo received on the 31st at 100: 5490. The exit of a Pull on
    // the 20th is undone for the days before it, giving 5790. Before the 10th, 5 Cahier at 50 come
    // off and 3 Stylo and 1 Cahier go back on: 5740 - 250 + 350 = 5840. The transfer of the 15th
    // changes nothing, and the restocking of 1 April, after the period, is not undone.
    for (const auto& [jour, valeur] : valeurs) {
        SCOPED_TRACE(jour);
        EXPECT_EQ(m.stockValueEvolution[jour - 1].date, stkAt(2026, 3, jour));
        EXPECT_DOUBLE_EQ(m.stockValueEvolution[jour - 1].valeur, valeur);
    }
    ASSERT_EQ(m.stockMovementEvolution.size(), 31u);
    EXPECT_EQ(m.stockMovementEvolution.front(), (StockMovementPoint{stkAt(2026, 3, 1), 12, 0}));
    EXPECT_EQ(m.stockMovementEvolution[9], (StockMovementPoint{stkAt(2026, 3, 10), 5, 4}));
    EXPECT_EQ(m.stockMovementEvolution[14], (StockMovementPoint{stkAt(2026, 3, 15), 0, 2}));  // the transfer
    EXPECT_EQ(m.stockMovementEvolution.back(), (StockMovementPoint{stkAt(2026, 3, 31), 4, 0}));
    // Entries are 12 + 5 + 4 + 1 + 2 + 1 + 1 = 26 and exits 4 + 1 = 5. The transfer of 2 stays out
    // of these totals, although the daily series above shows it on the outgoing side.
    EXPECT_EQ(m.stockMovementStats, (StockMovementStats{26, 5, 21}));
    EXPECT_EQ(m.entrepotStats, (EntrepotStats{2, 1, 100}));
    // The active articles that are not services: Stylo, Cahier, Gomme, Tshirt, Pull and Carte.
    // Livraison, Vieux and the deleted article are left out.
    EXPECT_EQ(m.nombreTotalArticles, 6);
    EXPECT_EQ(m.nombreFamilles, 1);
    EXPECT_EQ(m.nombreCategories, 2);
    // The counts add up to the same six articles. Ancienne keeps its Carte although the category
    // is inactive and not counted just above. By family, Bureau has the three of Papeterie and
    // that one, while Cahier's category has no family and Gomme has no category, so both fall
    // under Sans famille.
    EXPECT_EQ(m.articlesCountParCategorie, (KpiMap<std::string, std::int64_t>{
                                               {"Papeterie", 3}, {"Boissons", 1}, {"Non catégorisé", 1}, {"Ancienne", 1}}));
    EXPECT_EQ(m.articlesCountParFamille, (KpiMap<std::string, std::int64_t>{{"Bureau", 4}, {"Sans famille", 2}}));
    EXPECT_EQ(kpis.getCategoryMap(),
              (KpiMap<std::string, std::string>{{"k1", "Papeterie"}, {"k2", "Boissons"}, {"k3", "Ancienne"}}));

    // Suppliers.
    EXPECT_EQ(m.fournisseurStats, (FournisseurStats{5, 4}));
    ASSERT_EQ(m.topFournisseurs.size(), 5u);
    EXPECT_EQ(m.topFournisseurs[2].id, "frn_3");
    // The distinct categories are materiel, services and autre; Delta's empty one does not count.
    EXPECT_EQ(m.nombreCategoriesFournisseurs, 3);
    // Counts distinct articles over all dates, not only March: Alpha's four include Gomme from
    // April and Pull from December. The restocking recorded under the name Sans fournisseur has no
    // entry in this map.
    EXPECT_EQ(m.articlesParFournisseur,
              (KpiMap<std::string, std::int64_t>{{"Alpha", 4}, {"Gamma", 2}, {"delta", 1}, {"Beta", 1}}));
    // The shares are of the five distinct articles restocked under a name in March (a1, a4, a2,
    // a8, a7), so 2 of 5 is 40. They add up to 120 because Cahier came from both delta and Gamma.
    // The restocking with no supplier name at all is left out and not merged with the one named
    // Sans fournisseur.
    EXPECT_EQ(m.articlesDistributionFournisseurs,
              (std::vector<DistributionFournisseur>{
                  {"Alpha", 2, 40}, {"Gamma", 2, 40}, {"delta", 1, 20}, {"Sans fournisseur", 1, 20}}));
    // Quantities times unit prices: Alpha has 10 × 100 + 2 × 180 + 4 × 200 = 2160. Gamma reaches
    // 100 with its two lines at 50, the paid price of 0 being ignored here.
    EXPECT_EQ(m.topFournisseursVolume, (std::vector<VolumeFournisseur>{{2, 2, "Alpha", 2160},
                                                                       {1, 1, "delta", 200},
                                                                       {2, 2, "Gamma", 100},
                                                                       {1, 1, "Sans fournisseur", 40}}));
    EXPECT_DOUBLE_EQ(m.repartitionAchatsFournisseurs.totalVolume, 2500);
    ASSERT_EQ(m.repartitionAchatsFournisseurs.top5.size(), 4u);  // fewer than five: all of them
    EXPECT_DOUBLE_EQ(m.repartitionAchatsFournisseurs.top5[0].pourcentage, 2160.0 / 2500 * 100);
    EXPECT_EQ(m.repartitionAchatsFournisseurs.top5[3].nom, "Sans fournisseur");
    // The leading flag is true for the names restocked within March, but the totals and the last
    // date cover all dates. Alpha's 2560 is March's 2160 plus 100 from April and 300 from
    // December, and its last date is 1 April, after the end of the period. Names that match no
    // supplier record have no identifier.
    const std::vector<FournisseurActivite> activite{
        {true, "frn_1", stkAt(2026, 4, 1), 4, 4, "Alpha", 2560},
        {true, std::nullopt, stkAt(2026, 3, 10, 12), 1, 1, "delta", 200},
        {true, "frn_4", stkAt(2026, 3, 13), 2, 2, "Gamma", 100},
        {true, std::nullopt, stkAt(2026, 3, 5), 1, 1, "Sans fournisseur", 40},
        {false, "frn_5", stkAt(2026, 2, 15), 1, 1, "Beta", 30},  // only older restockings
        {false, "frn_3", std::nullopt, 0, 0, "Delta", 0},         // its name only in another case
    };
    EXPECT_EQ(m.fournisseursAvecStats, activite);
    // Stylo: costs 100 and 200, 3 sold: 450; Tshirt 180; Cahier from delta (its oldest entry) 2 × 40 in a
    // draft; Vieux 40; Gomme from Beta (its oldest entry) 10; Carte's only cost is a paid price of 0.
    EXPECT_EQ(m.revenusParFournisseur, (std::vector<RevenuFournisseur>{{"frn_1", 2, "Alpha", 630},
                                                                       {std::nullopt, 1, "delta", 80},
                                                                       {std::nullopt, 1, "Sans fournisseur", 40},
                                                                       {"frn_5", 1, "Beta", 10}}));
    EXPECT_DOUBLE_EQ(m.revenuFournisseurs, 760);

    for (const auto& c : stkPeriods()) {
        SCOPED_TRACE(c.name);
        const auto all = kpis.getStockIndicateursForPeriod(c.debut, c.fin);
        EXPECT_EQ(all.nbApprovisionnements, c.appros);
        EXPECT_EQ(all.nbDestockages, c.destock);
        EXPECT_DOUBLE_EQ(all.stockMovementStats.totalEntrees, c.entrees);
        EXPECT_DOUBLE_EQ(all.stockMovementStats.totalSorties, c.sorties);
        EXPECT_EQ(all.stockValueEvolution.size(), c.points);
        EXPECT_EQ(all.stockMovementEvolution.size(), c.points);
        EXPECT_DOUBLE_EQ(all.revenuFournisseurs, c.revenu);
        EXPECT_EQ(all.topFournisseursVolume.size(), c.volumes);
        // The last point is the present value whatever the period, June 2025 included, because the
        // series is worked backwards from today's stock.
        EXPECT_DOUBLE_EQ(all.stockValueEvolution.back().valeur, 5890);
        EXPECT_EQ(all, stkSeparate(kpis, c.debut, c.fin));
    }
}

// In Paris the clocks change on 29 March 2026, so the month has a day of 23 hours; stepping by 24
// hours instead of by calendar day would move the points after it.
INSTANTIATE_TEST_SUITE_P(Zones, AnalyticsStockTest, ::testing::Values("UTC", "Europe/Paris"));

class AnalyticsStockFileTest : public tavrin::testing::DatabaseServiceTest {};

TEST_F(AnalyticsStockFileTest, WithoutPerLocationRowsEveryLineTakesItsStoredStock) {
    ScopedTimeZone tz("UTC");
    stkFill(*service, false);
    AnalyticsKpiService kpis(*service);
    // An empty result stands for a file with no rows by location, and it is what makes the lines
    // fall back on their stored figures.
    EXPECT_FALSE(kpis.buildStockParEmplacement());
    // Stylo 8 instead of 5 (no longer low), Tshirt — Rouge 3 instead of 4: the lines, not the
    // value, which counts the figures with their rows or without.
    EXPECT_DOUBLE_EQ(kpis.getValeurTotaleStockForPeriod(), 5890);
    EXPECT_EQ(kpis.getArticlesBasStockCount(), 1);
    // The linked variant, the inactive variant and the service have no line. Tshirt itself has
    // none either, as it holds nothing outside its variants, whereas Pull has one for its own 5
    // beside those of its two variants.
    const auto lignes = kpis.stockEntries();
    std::vector<std::string> noms;
    for (const auto& l : lignes) noms.push_back(l.nom);
    EXPECT_EQ(noms, (std::vector<std::string>{"Stylo", "Cahier", "Gomme", "Tshirt — Rouge", "Tshirt — Variante", "Pull",
                                              "Pull — S", "Pull — M", "Vieux", "Carte"}));
    // Rouge has neither price nor minimum of its own and takes the article's 200 and 2. The
    // variant without a name keeps its 250 and 5 and is shown as Variante.
    EXPECT_EQ(lignes[3], (StockEntry{"a4", "v1", "Tshirt — Rouge", 200, 3, 2}));
    EXPECT_EQ(lignes[4], (StockEntry{"a4", "v2", "Tshirt — Variante", 250, 1, 5}));
}

// A variant's stock moves on its own record after its article's save (one
// sold here): the figures count what the record holds, on every machine.
TEST_F(AnalyticsStockFileTest, AVariantsStockMovedSinceItsArticlesSaveCountsAsItsRecordHoldsIt) {
    ScopedTimeZone tz("UTC");
    stkStocker(*service, stkArticle("t", "Tshirt", "", 200, 500, 0, 0, {stkVariante("r", "Rouge", 3, 250, 2)}));
    // A negative entry takes one unit out of the variant, after the article has been saved with it
    // at 3. The record then holds 2, worth 2 × 250 = 500, and 2 against a minimum of 2 counts as
    // low.
    testing::entrerAuStock(*service, "t", std::nullopt, -1, "r");
    AnalyticsKpiService kpis(*service);
    EXPECT_EQ(kpis.stockEntries(), (std::vector<StockEntry>{{"t", "r", "Tshirt — Rouge", 250, 2, 2}}));
    EXPECT_DOUBLE_EQ(kpis.getValeurTotaleStockForPeriod(), 500);
    EXPECT_EQ(kpis.getArticlesBasStockCount(), 1);
}

// Three days, one restocking of 10 × 100 on the second, and a transfer.
// The present value is the stock screens' own, the goods its figure holds
// beyond its rows at a location included.
TEST_F(AnalyticsStockFileTest, ValuePointsUndoLaterDaysAndNeverGoBelowZero) {
    ScopedTimeZone tz("Europe/Paris");
    struct Case {
        double stock;
        std::vector<double> points;
        double enLieu = 0;  // of the stock, at a location
    };
    // The entry of the 28th is undone for the 27th only. With 50 in stock, 5000 - 10 × 100 = 4000;
    // with 5 in stock, 500 - 1000 would be negative and is held at 0. The transfer of the 29th
    // moves no value in any case.
    for (const Case& c : {Case{50, {4000, 5000, 5000}}, Case{5, {0, 500, 500}},
                          // 20 at a location and 31 at none: 51 × 100 today, not the row's 20 × 100.
                          Case{51, {4100, 5100, 5100}, 20}}) {
        SCOPED_TRACE(c.stock);
        std::vector<StkLigneLieu> lignes;
        if (c.enLieu != 0) lignes.push_back({"r1", c.enLieu});
        stkStocker(*service, stkArticle("p" + std::to_string(int(c.stock)), "P", "", 100, 0, c.stock, 0), lignes);
        stkMouvement(*service, "m" + std::to_string(int(c.stock)), TM::entree, stkAt(2026, 3, 28, 15), "X",
                     {stkLigne("p" + std::to_string(int(c.stock)), 10, 100)});
        stkMouvement(*service, "t" + std::to_string(int(c.stock)), TM::transfert, stkAt(2026, 3, 29, 10), std::nullopt,
                     {stkLigne("p" + std::to_string(int(c.stock)), 3, 100)});
        AnalyticsKpiService kpis(*service);
        const auto points = kpis.getStockValueEvolutionForPeriod(stkAt(2026, 3, 27), stkAt(2026, 3, 29, 23, 59, 59));
        std::vector<double> got;
        for (const auto& p : points) got.push_back(p.valeur);
        EXPECT_EQ(got, c.points);
        EXPECT_DOUBLE_EQ(kpis.getValeurTotaleStockForPeriod(), stkValeurDesEcrans(*service));
        EXPECT_EQ(points.back().date, stkAt(2026, 3, 29));  // the day the clocks change
        EXPECT_EQ(kpis.getStockMovementStatsForPeriod(stkAt(2026, 3, 27), stkAt(2026, 3, 29, 23, 59, 59)),
                  (StockMovementStats{10, 0, 10}));
        // The cases share one database, so each removes its movements and its goods before the
        // next begins; what stayed behind would be added to the next case's value.
        service->deleteMouvementStock("m" + std::to_string(int(c.stock)));
        service->deleteMouvementStock("t" + std::to_string(int(c.stock)));
        // Its goods leave before it goes, as a deletion asks.
        if (c.enLieu != 0) testing::entrerAuStock(*service, "p" + std::to_string(int(c.stock)), "r1", -c.enLieu);
        testing::entrerAuStock(*service, "p" + std::to_string(int(c.stock)), std::nullopt, -(c.stock - c.enLieu));
        service->deleteArticle("p" + std::to_string(int(c.stock)));
    }
    AnalyticsKpiService kpis(*service);
    // A period that ends before it begins gives no points and no error.
    EXPECT_TRUE(kpis.getStockValueEvolutionForPeriod(stkAt(2026, 3, 29), stkAt(2026, 3, 27)).empty());
}

TEST_F(AnalyticsStockFileTest, SupplierQueriesByNameAndIdentifier) {
    ScopedTimeZone tz("UTC");
    stkFill(*service);
    AnalyticsKpiService kpis(*service);
    const DateTime a = stkAt(2026, 3, 1), b = stkAt(2026, 3, 31, 23, 59, 59);
    // The unit price here is weighted, unlike the cost used for the revenue: 1800 / 14 for the
    // Stylo, from 10 at 100 and 4 at 200. The date is that of the latest restocking in the period.
    EXPECT_EQ(kpis.getArticlesApprovisParFournisseur("Alpha", a, b),
              (std::vector<ArticleApprovisionne>{{"a1", "N-a1", stkAt(2026, 3, 31, 23, 59, 59), 1800, 2, 1800.0 / 14, 14},
                                                 {"a4", "N-a4", stkAt(2026, 3, 1), 360, 1, 180, 2}}));
    std::vector<std::string> ids;
    for (const auto& m : kpis.getApprovisParFournisseur("Alpha", a, b)) ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"e3", "e1"}));
    // A missing name compares as "".
    ids.clear();
    // The empty name finds e6, whose supplier is missing, but not e5, which has the text Sans
    // fournisseur.
    for (const auto& m : kpis.getApprovisParFournisseur("", a, b)) ids.push_back(m.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"e6"}));
    EXPECT_TRUE(kpis.getApprovisParFournisseur("alpha", a, b).empty());  // names compare exactly

    // The sales are those of the period, but the costs come from restockings of any date: Gomme's
    // 100 is Alpha's entry of 1 April. The result is a view by supplier and may count one sale
    // under several of them, so these amounts do not add up to the supplier revenue.
    EXPECT_EQ(kpis.getArticlesVendusParFournisseurForPeriod("frn_1", a, b),
              (std::vector<ArticleVenduFournisseur>{
                  {"a1", "N-a1", 150, 3, 450}, {"a4", "N-a4", 180, 1, 180}, {"a3", "N-a3", 100, 1, 100}}));
    // Gomme from Beta and from Alpha: counted for each with all its sales here.
    EXPECT_EQ(kpis.getArticlesVendusParFournisseurForPeriod("frn_5", a, b),
              (std::vector<ArticleVenduFournisseur>{{"a3", "N-a3", 10, 1, 10}}));
    EXPECT_TRUE(kpis.getArticlesVendusParFournisseurForPeriod("frn_4", a, b).empty());  // only costs of 0
    EXPECT_TRUE(kpis.getArticlesVendusParFournisseurForPeriod("nobody", a, b).empty());
    EXPECT_TRUE(kpis.getArticlesVendusParFournisseurForPeriod(std::nullopt, a, b).empty());
}

TEST_F(AnalyticsStockFileTest, SuppliersOfOneArticleAndPricesOfZero) {
    ScopedTimeZone tz("UTC");
    stkMouvement(*service, "x1", TM::entree, stkAt(2026, 3, 2), "Un", {stkLigne("a1", 1, 0)});
    stkMouvement(*service, "x2", TM::entree, stkAt(2026, 3, 3), "Deux", {stkLigne("a1", 2, 0)});
    AnalyticsKpiService kpis(*service);
    const auto m = kpis.getStockIndicateursForPeriod(stkAt(2026, 3, 1), stkAt(2026, 3, 31, 23, 59, 59));
    // One article bought from two suppliers gives each of them 100 %, since the share is of
    // distinct articles.
    EXPECT_EQ(m.articlesDistributionFournisseurs,
              (std::vector<DistributionFournisseur>{{"Deux", 1, 100}, {"Un", 1, 100}}));
    // With prices of 0 the total volume is 0, and the shares must come out as 0 and not as the
    // result of a division by zero.
    EXPECT_EQ(m.repartitionAchatsFournisseurs,
              (RepartitionAchats{{{"Deux", 0, 0}, {"Un", 0, 0}}, 0}));
    EXPECT_TRUE(m.revenusParFournisseur.empty());
    EXPECT_EQ(m.entrepotStats, EntrepotStats{});
    EXPECT_FALSE(kpis.buildStockParEmplacement());
}

// A movement whose stored lines are broken text is left out, as the full
// read leaves it out; lines the scan is unsure of are read the store's way.
TEST_F(AnalyticsStockFileTest, BrokenOrUnusualStoredLines) {
    ScopedTimeZone tz("UTC");
    stkMouvement(*service, "ok", TM::entree, stkAt(2026, 3, 2), "A", {stkLigne("a1", 2, 10)});
    stkMouvement(*service, "bad", TM::entree, stkAt(2026, 3, 3), "A", {stkLigne("a1", 5, 10)});
    stkMouvement(*service, "odd", TM::sortie, stkAt(2026, 3, 4), std::nullopt, {stkLigne("a1", 1, 10)});
    {
        // A second connection writes the texts straight into the file, since a movement added
        // through the service could not have such lines. The scope closes it before the figures
        // are read.
        SqliteConnection c(service->isar().path().string(), SqliteConnection::Mode::readWrite);
        const std::string table = MouvementStockIsar::schema().sql().table;
        c.exec("UPDATE " + table + R"( SET "lignesJson" = '[{"articleId": "a1", ' WHERE "businessId" = 'bad')");
        // Valid text in an unusual shape: a null price, which must read as 0, an unknown key
        // holding nested values, and no article name. The quantity of 3 differs from the 1 first
        // stored, so the result shows that the new text was read.
        c.exec("UPDATE " + table +
               R"( SET "lignesJson" = '[{"articleId": "a1", "quantite": 3, "prixUnitaire": null, "extra": [1, {"x": 2}]}]' WHERE "businessId" = 'odd')");
    }
    AnalyticsKpiService kpis(*service);
    const auto all = kpis.mouvementsPeriod(stkAt(2026, 3, 1), stkAt(2026, 3, 31));
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].id, "odd");
    ASSERT_EQ(all[0].lignes.size(), 1u);
    EXPECT_EQ(all[0].lignes[0].quantite, 3);
    EXPECT_EQ(all[0].lignes[0].prixUnitaire, 0);
    EXPECT_EQ(all[1].id, "ok");
    // The broken movement's 5 is absent from the totals: 2 came in and 3 went out, leaving -1.
    EXPECT_EQ(kpis.getStockMovementStatsForPeriod(stkAt(2026, 3, 1), stkAt(2026, 3, 31)), (StockMovementStats{2, 3, -1}));
}

// Each movement read names an index: the date's for the period, the type's for the entries.
TEST_F(AnalyticsStockFileTest, EachMovementReadUsesAnIndex) {
    // Returns SQLite's plan as one text. EXPLAIN QUERY PLAN describes the statement without
    // running it and gives the readable part of each step in its fourth column, number 3. The
    // statement is reset before the connection is given back.
    auto plan = [&](const std::string& sql, const std::vector<SqlValue>& params) {
        std::string details;
        service->isar().withReadConnection([&](SqliteConnection& c) {
            auto& st = c.prepare("EXPLAIN QUERY PLAN " + sql);
            st.bindAllStatic(params);
            while (st.step()) {
                const SqlValue detail = st.column(3);
                if (const auto* t = std::get_if<std::string>(&detail)) details += *t + "; ";
            }
            st.reset();
        });
        return details;
    };
    std::vector<SqlValue> p1, p2;
    const auto s1 = kpi::stockMouvementsPeriodSql(DateTime::utc(2026, 3, 1), DateTime::utc(2026, 3, 31), p1);
    const auto s2 = kpi::stockMouvementsEntreeSql(p2);
    for (const auto& details : {plan(s1, p1), plan(s2, p2)}) {
        SCOPED_TRACE(details);
        // A full pass over the table is described without these words, so the check fails if a
        // statement stops matching its index. It does not tell which index was chosen; the trace
        // shows the plan.
        EXPECT_NE(details.find("USING INDEX"), std::string::npos);
    }
}

// --- formats ---------------------------------------------------------------------------------

TEST(AnalyticsFormats, TheSharedTextsOfNumbersAmountsAndDates) {
    ScopedTimeZone tz("Europe/Paris");
    struct Case {
        double v;
        const char* text;
    };
    // The unit is chosen before rounding, so 999999 stays in thousands and gives 1000k. Halves
    // round up, 2500 giving 3k, and negative amounts are not shortened.
    for (const Case& c : {Case{2500000, "2,5M"}, Case{15400, "15k"}, Case{2500, "3k"}, Case{999999, "1000k"},
                          Case{950, "950"}, Case{1000000, "1,0M"}, Case{-2500000, "-2500000"}, Case{0, "0"}})
        EXPECT_EQ(fmtCompact(c.v), c.text) << c.v;
    for (const Case& c : {Case{1234567.4, "1 234 567 FCFA"}, Case{999, "999 FCFA"}, Case{-123, "-123 FCFA"},
                          Case{0.5, "1 FCFA"}})
        EXPECT_EQ(formatCFA(c.v), c.text) << c.v;
    // This formatter groups thousands with the narrow no-break space U+202F, written as an escape
    // because it looks like an ordinary space in the source.
    for (const Case& c : {Case{0, "0 FCFA"}, Case{-1500, "-1\u202F500 FCFA"}, Case{1234567.5, "1\u202F234\u202F568 FCFA"}})
        EXPECT_EQ(fmt(c.v), c.text) << c.v;
    EXPECT_EQ(fmtDate(DateTime::local(2024, 3, 5, 23, 30)), "05/03/2024");
    // At 23:30 UTC it is already 00:30 on the 6th in Paris, so the date shown is the next one.
    EXPECT_EQ(fmtDate(DateTime::utc(2024, 3, 5, 23, 30)), "06/03/2024");  // the local day
}

// --- loaders -----------------------------------------------------------------------------------

TEST_F(AnalyticsStockFileTest, TheWorkedFixtureGivesTheRowsOfEveryTable) {
    ScopedTimeZone tz("Europe/Paris");
    stkFill(*service);
    service->addUser({.id = "u1", .username = "alice", .firstName = "", .lastName = ""});
    AnalyticsKpiService kpis(*service);
    AnalytiquesLoaders loaders(kpis, *service);
    const DateTime a = stkAt(2026, 3, 1), b = stkAt(2026, 3, 31, 23, 59, 59);

    // The columns are the name, the minimum, the date and quantity of the last restocking, and the
    // article's identifier. A variant's row has its article's identifier, and Stylo's last 4 are
    // from the restocking at the very end of March.
    EXPECT_EQ(loaders.loadBasStockArticlesRows(), (Rows{{"Tshirt — Variante", "5", "15/01/2025", "1", "a4"},
                                                        {"Stylo", "5", "31/03/2026", "4", "a1"}}));
    // The last restocking is looked for at any date, hence Gomme's 1 April. Pull was restocked in
    // December on the article's own line, which does not count for its variant S. The minimum of 1
    // shown for that variant is the article's.
    EXPECT_EQ(loaders.loadRuptureArticlesRows(), (Rows{{"Cahier", "0", "12/03/2026", "1", "a2"},
                                                       {"Gomme", "0", "01/04/2026", "1", "a3"},
                                                       {"Pull — S", "1", "—", "—", "a5"}}));
    // The rows come by falling value: 1500, 800, 640, 500, 400, 250, the zeros, then Cahier below
    // zero. Rouge shows 4 and 800, from its row at a location, where the stock value counts its
    // figure of 3.
    const Rows all = loaders.loadAllArticlesStockRows();
    ASSERT_EQ(all.size(), 10u);
    EXPECT_EQ(all[0], (AnalytiquesRow{"Pull", "300 FCFA", "5", "1\u202F500 FCFA", "31/12/2025", "1", "Alpha"}));
    EXPECT_EQ(all[1], (AnalytiquesRow{"Tshirt — Rouge", "200 FCFA", "4", "800 FCFA", "01/03/2026", "2", "Alpha"}));
    EXPECT_EQ(all[3], (AnalytiquesRow{"Stylo", "100 FCFA", "5", "500 FCFA", "31/03/2026", "4", "Alpha"}));
    // Its opening stock is its only restocking, from no supplier.
    EXPECT_EQ(all[5], (AnalytiquesRow{"Tshirt — Variante", "250 FCFA", "1", "250 FCFA", "15/01/2025", "1", "—"}));
    EXPECT_EQ(all[9][0], "Cahier");  // −100: the lowest value

    // These amounts are worked out from the lines, 4 × 200 = 800 and 10 × 100 + 2 × 180 = 1 360.
    // The table of all restockings further down shows the movement's stored amount instead, which
    // is 0 in this fixture.
    EXPECT_EQ(loaders.loadFournisseurApprovisRows("Alpha", a, b),
              (Rows{{"31/03/2026", "R-e3", "1 article", "4", "800 FCFA", "e3"},
                    {"01/03/2026", "R-e1", "2 articles", "12", "1 360 FCFA", "e1"}}));
    EXPECT_EQ(loaders.loadArticlesApprovisParFournisseurRows("Alpha", a, b),
              (Rows{{"N-a1", "14", "129 FCFA", "1 800 FCFA", "2", "31/03/2026", "a1"},
                    {"N-a4", "2", "180 FCFA", "360 FCFA", "1", "01/03/2026", "a4"}}));
    EXPECT_EQ(loaders.loadArticlesVendusParFournisseurRows("frn_1", a, b),
              (Rows{{"N-a1", "3", "150 FCFA", "450 FCFA", "a1"},
                    {"N-a4", "1", "180 FCFA", "180 FCFA", "a4"},
                    {"N-a3", "1", "100 FCFA", "100 FCFA", "a3"}}));
    EXPECT_TRUE(loaders.loadFournisseurApprovisRows("Beta", a, b).empty());  // none in the period

    // Exits: by an account with empty names (its username), by a deleted one (its id).
    EXPECT_EQ(loaders.loadDestockRows(a, b), (Rows{{"20/03/2026", "R-s2", "u-gone", "—", "1", "1", "s2"},
                                                   {"10/03/2026", "R-s1", "alice", "Vente", "2", "4", "s1"}}));
    const Rows approvis = loaders.loadApprovisRows(a, b);
    ASSERT_EQ(approvis.size(), 7u);
    EXPECT_EQ(approvis.front()[0], "31/03/2026");
    EXPECT_EQ(approvis[4], (AnalytiquesRow{"06/03/2026", "R-e6", "—", "1", "2", "0 FCFA", "e6"}));
    EXPECT_EQ(approvis.back()[1], "R-e1");
}

TEST_F(AnalyticsStockFileTest, StockRowsOrderAndLastRestockingEdgeCases) {
    ScopedTimeZone tz("UTC");
    // Trois and Fraction last came in as their opening stock.
    stkStocker(*service, stkArticle("b1", "Trois", "", 10, 0, 3, 6));
    stkStocker(*service, stkArticle("b2", "Fraction", "", 10, 0, 0.4, 0.5));
    stkStocker(*service, stkArticle("b3", "zinc", "", 10, 0, -1, 0));
    // Added directly, as there are no goods to bring in. These articles have no opening movement,
    // so a date in their row can only come from the restockings below.
    service->addArticle(stkArticle("b4", "Étain", "", 10, 0, 0, 0));
    service->addArticle(stkArticle("b5", "Zinc", "", 10, 0, 0, 0));
    service->addArticle(stkArticle("b6", "Var", "", 10, 0, 0, 0, {stkVariante("bv", "X", 0)}));
    // Same date and time: the first met stays; a variant's own line only counts for the variant.
    stkMouvement(*service, "r1", TM::entree, stkAt(2026, 3, 2, 10), "A", {stkLigne("b5", 7, 1)});
    stkMouvement(*service, "r2", TM::entree, stkAt(2026, 3, 2, 10), "B", {stkLigne("b5", 9, 1)});
    stkMouvement(*service, "r3", TM::entree, stkAt(2026, 3, 3), "A", {stkLigne("b6", 2, 1, "bv")});
    stkMouvement(*service, "r4", TM::entree, stkAt(2026, 3, 4), "A", {});
    AnalyticsKpiService kpis(*service);
    AnalytiquesLoaders loaders(kpis, *service);
    // The smaller stock comes first: 0,4 against a minimum of 0,5 stands before 3 against 6,
    // although the second is further below its minimum in proportion.
    EXPECT_EQ(loaders.loadBasStockArticlesRows(),
              (Rows{{"Fraction", "0,5", "15/01/2025", "0,4", "b2"}, {"Trois", "6", "15/01/2025", "3", "b1"}}));
    // At equal standing the names are sorted by character code and not by dictionary order:
    // capitals before small letters, and the accented É after both. The article zinc, held at -1,
    // came in by no restocking and shows dashes.
    EXPECT_EQ(loaders.loadRuptureArticlesRows(), (Rows{{"Var — X", "0", "03/03/2026", "2", "b6"},
                                                       {"Zinc", "0", "02/03/2026", "7", "b5"},
                                                       {"zinc", "0", "—", "—", "b3"},
                                                       {"Étain", "0", "—", "—", "b4"}}));
    // A restocking without lines still has its row, with a count and an amount of 0.
    EXPECT_EQ(loaders.loadFournisseurApprovisRows("A", stkAt(2026, 3, 4), stkAt(2026, 3, 4, 23)),
              (Rows{{"04/03/2026", "R-r4", "0 article", "0", "0 FCFA", "r4"}}));
}

TEST_F(AnalyticsStockFileTest, SalesAndCatalogueRows) {
    ScopedTimeZone tz("UTC");
    service->addFamille({.id = "f1", .nom = "Bureau"});
    service->addCategorie({.id = "k1", .familleId = "f1", .nom = "Papeterie"});
    service->addCategorie({.id = "k2", .nom = "Boissons"});
    service->addCategorie({.id = "k3", .familleId = "f1", .nom = "Papeterie"});  // same name: one row
    AnalyticsKpiService kpis(*service);
    AnalytiquesLoaders loaders(kpis, *service);
    // With an empty catalogue the tables are empty even though families and categories exist, so
    // no share is divided by a total of zero.
    EXPECT_TRUE(loaders.loadArticlesParFamilleRows().empty());
    EXPECT_TRUE(loaders.loadArticlesParCategorieCountRows().empty());

    stkStocker(*service, stkArticle("c1", "Stylo", "k1", 60, 100, 1, 0));
    stkStocker(*service, stkArticle("c2", "Eau", "k2", 0, 50, 1, 0));
    stkStocker(*service, stkArticle("c3", "Cahier", "k3", 150, 200, 1, 0));
    stkStocker(*service, stkArticle("c4", "Sans", "kx", 10, 40, 1, 0));
    auto service4 = stkArticle("c5", "Pose", "k1", 10, 500, 0, 0);
    // The service costs 500, more than any goods here, and would head the price ranking if
    // services were not left out of it.
    service4.typeArticle = catalogue::TypeArticle::service;
    service->addArticle(service4);
    stkVente(*service, "s1", stkAt(2026, 3, 2), V::payee, {stkLv("c1", 2.5, 100), stkLv("gone", 1, 1000)}, "Client",
             "Alice");
    stkVente(*service, "s2", stkAt(2026, 3, 3), V::brouillon, {stkLv("c1", 1, 10000)}, std::nullopt, "Bob", 10);
    stkVente(*service, "s3", stkAt(2026, 3, 4), V::annulee, {stkLv("c1", 1, 300)}, std::nullopt, "Bob");
    stkVente(*service, "s4", stkAt(2026, 3, 5), V::annulee, {stkLv("c1", 1, 400)}, std::nullopt, "Alice");
    const DateTime a = stkAt(2026, 3, 1), b = stkAt(2026, 3, 31, 23, 59, 59);

    // Newest first, cancelled sales and drafts included. The draft shows 10 000 less its discount
    // of 10 %, and the oldest sale 2.5 × 100 + 1000 = 1 250.
    EXPECT_EQ(loaders.loadVentesRows(a, b), (Rows{{"05/03/2026", "T-s4", "—", "Alice", "400 FCFA", "Annulée"},
                                                  {"04/03/2026", "T-s3", "—", "Bob", "300 FCFA", "Annulée"},
                                                  {"03/03/2026", "T-s2", "—", "Bob", "9\u202F000 FCFA", "brouillon"},
                                                  {"02/03/2026", "T-s1", "Client", "Alice", "1\u202F250 FCFA", "Payée"}}));
    // Both filters must hold: Bob's draft is dropped for its status, and Alice's cancelled sale
    // for its seller.
    EXPECT_EQ(loaders.loadVentesRows(a, b, std::string("Bob"), true),
              (Rows{{"04/03/2026", "T-s3", "—", "Bob", "300 FCFA", "Annulée"}}));
    // The period's top articles, as the sales indicators give them, with their category.
    auto top = kpis.getTopArticlesForPeriod(a, b);
    ASSERT_EQ(top.size(), 2u);
    // Sorted here by falling revenue, the order expected of the rows. The article that left the
    // catalogue leads with 1000 and Stylo follows with 250. Neither the draft nor the cancelled
    // sales count in this ranking, otherwise Stylo would have 3,5 units and come first.
    std::stable_sort(top.begin(), top.end(), [](const TopArticle& x, const TopArticle& y) { return x.ca > y.ca; });
    Rows parCategorie;
    for (const auto& t : top)
        parCategorie.push_back({t.nom, t.id == "c1" ? "Papeterie" : "—", formatInput(t.quantite, 3), fmt(t.ca)});
    EXPECT_EQ(loaders.loadArticlesByCategorieRows(a, b), parCategorie);
    EXPECT_EQ(parCategorie[0][1], "—");  // an article no longer in the catalogue
    EXPECT_EQ(parCategorie[1][2], "2,5");  // sold by weight: never cut to 2
    // Ordered by sale price. The margin is a share of the sale price, (200 - 150) / 200 = 25 % for
    // Cahier, and is replaced by a dash when the purchase price is 0.
    EXPECT_EQ(loaders.loadClassementPrixRows(), (Rows{{"Cahier", "Papeterie", "200 FCFA", "150 FCFA", "25,0 %", "c3"},
                                                      {"Stylo", "Papeterie", "100 FCFA", "60 FCFA", "40,0 %", "c1"},
                                                      {"Eau", "Boissons", "50 FCFA", "0 FCFA", "—", "c2"},
                                                      {"Sans", "—", "40 FCFA", "10 FCFA", "75,0 %", "c4"}}));
    // Ordered by margin rate, with the purchase price before the sale price, the reverse of the
    // table above. Eau has no purchase price, so it has no margin to rank and is missing.
    EXPECT_EQ(loaders.loadClassementMargeRows(), (Rows{{"Sans", "—", "10 FCFA", "40 FCFA", "75,0 %", "c4"},
                                                       {"Stylo", "Papeterie", "60 FCFA", "100 FCFA", "40,0 %", "c1"},
                                                       {"Cahier", "Papeterie", "150 FCFA", "200 FCFA", "25,0 %", "c3"}}));
    // The columns are the family, its categories, its articles and their share of the four goods.
    // The two categories called Papeterie count as one. Sans famille groups Boissons and the
    // article whose category kx does not exist.
    EXPECT_EQ(loaders.loadArticlesParFamilleRows(),
              (Rows{{"Bureau", "1", "2", "50,0 %"}, {"Sans famille", "2", "2", "50,0 %"}}));
    EXPECT_EQ(loaders.loadArticlesParCategorieCountRows(), (Rows{{"Papeterie", "Bureau", "2", "50,0 %"},
                                                                 {"Boissons", "—", "1", "25,0 %"},
                                                                 {"Non catégorisé", "—", "1", "25,0 %"}}));
}

// Lines of 2,5 and 1,25 (kg) make a quantity of 3,75; a restocking without supplier shows "—".
TEST_F(AnalyticsStockFileTest, RestockingRowsKeepTheDecimalsOfTheirQuantity) {
    ScopedTimeZone tz("UTC");
    stkMouvement(*service, "q1", TM::entree, stkAt(2026, 3, 2), std::nullopt, {stkLigne("a", 2.5, 1), stkLigne("b", 1.25, 1)},
                 std::nullopt, std::nullopt, 1234.5);
    AnalyticsKpiService kpis(*service);
    AnalytiquesLoaders loaders(kpis, *service);
    // The amount is the stored 1234.5, rounded to 1 235 for display, and not the 3.75 that the
    // lines would give at a price of 1.
    EXPECT_EQ(loaders.loadApprovisRows(stkAt(2026, 3, 1), stkAt(2026, 3, 31)),
              (Rows{{"02/03/2026", "R-q1", "—", "2", "3,75", "1\u202F235 FCFA", "q1"}}));
}

// A client machine, over the real LAN server serving the fixture file, gives
// the same figures (the server's own, through its route) and rows.
TEST(AnalyticsStockClient, AClientMachineGivesTheServersFiguresAndRows) {
    ScopedTimeZone tz("Europe/Paris");
    // The reads are registered before the server is created and the client connects, so that the
    // routes exist when the first request comes in.
    registerAnalytiquesLanReads(LanOperationRegistry::instance());
    testing::crm_lan::CrmServeur serveur;
    stkFill(serveur.db);
    serveur.db.addUser({.id = "u1", .username = "alice", .firstName = "Alice", .lastName = "Martin"});
    // Connected only after the shop is filled, so what the client reads is the finished fixture.
    testing::crm_lan::CrmPosteClient poste(serveur);
    ASSERT_TRUE(poste.connected);
    AnalyticsKpiService onServer(serveur.db), onClient(poste.db);
    for (const auto& c : stkPeriods()) {
        SCOPED_TRACE(c.name);
        const auto expected = onServer.getStockIndicateursForPeriod(c.debut, c.fin);
        const auto got = onClient.getStockIndicateursForPeriod(c.debut, c.fin);
        // Checked against the hand-worked value as well as the server's answer, so the two
        // machines cannot agree on a wrong figure unnoticed.
        EXPECT_DOUBLE_EQ(got.valeurTotalStock, 5890);
        EXPECT_EQ(got.stockValueEvolution, expected.stockValueEvolution);
        EXPECT_EQ(got.fournisseursAvecStats, expected.fournisseursAvecStats);
        EXPECT_EQ(got.revenusParFournisseur, expected.revenusParFournisseur);
        EXPECT_EQ(got, expected);
    }
    // Read on the client through the server's records, valued the same way.
    EXPECT_DOUBLE_EQ(onClient.getValeurTotaleStockForPeriod(), 5890);
    // The same loaders run on both machines, each over its own service and database, and the rows
    // must be equal in content and in order.
    AnalytiquesLoaders serverRows(onServer, serveur.db), clientRows(onClient, poste.db);
    const DateTime a = stkAt(2026, 3, 1), b = stkAt(2026, 3, 31, 23, 59, 59);
    EXPECT_EQ(clientRows.loadAllArticlesStockRows(), serverRows.loadAllArticlesStockRows());
    EXPECT_EQ(clientRows.loadBasStockArticlesRows(), serverRows.loadBasStockArticlesRows());
    EXPECT_EQ(clientRows.loadDestockRows(a, b), serverRows.loadDestockRows(a, b));
    EXPECT_EQ(clientRows.loadArticlesApprovisParFournisseurRows("Alpha", a, b),
              serverRows.loadArticlesApprovisParFournisseurRows("Alpha", a, b));
    EXPECT_EQ(clientRows.loadVentesRows(a, b), serverRows.loadVentesRows(a, b));
    EXPECT_EQ(clientRows.loadArticlesParCategorieCountRows(), serverRows.loadArticlesParCategorieCountRows());
}

}  // namespace
}  // namespace tavrin::analytiques
