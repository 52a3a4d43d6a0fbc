// The stock movement summaries: every road of a write keeps them equal to
// their recomputation from the movements, and the stock indicators read from
// them equal, to the unit, the ones computed from the movements and sales.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "core/database/isar_database_summaries.h"
#include "core/database/isar_models/stocks/mouvement_stock_isar.h"
#include "features/analytiques/services/analytics_summaries_test_fixture.h"
#include "features/analytiques/services/analytics_kpi_service.h"
#include "features/stocks/services/stock_ecriture.h"
#include "platform/sqlite.h"
#include "stock_entered.h"

namespace tavrin::analytiques {
namespace {

using TM = stocks::TypeMouvement;

// Adds short builders for movements to the summaries fixture. The tests change the file in some
// way, then call expectExact with a text saying which change was just made.
class StockSummaryTest : public SummariesTest {
protected:
    // The identifier is moved into m first, so the reference has to be built from m.id: the
    // parameter id no longer holds the text at that point.
    static stocks::MouvementStock move(std::string id, TM type, DateTime date, std::vector<stocks::LigneMouvement> lignes,
                                       std::optional<std::string> fournisseur = std::nullopt) {
        stocks::MouvementStock m;
        m.id = std::move(id);
        m.reference = "MV-" + m.id;
        m.type = type;
        m.date = date;
        m.fournisseurNom = std::move(fournisseur);
        m.lignes = std::move(lignes);
        return m;
    }
    // Leaves quantiteRecue unset, so the whole quantity counts as received; the test on partial
    // deliveries sets it afterwards on the returned line.
    static stocks::LigneMouvement line(std::string article, double q, double prix) {
        return {.articleId = article, .articleNom = "Nom " + article, .quantite = q, .prixUnitaire = prix};
    }
};

// Runs one file through a chain of writes and checks the summaries after each group. The steps
// depend on each other: m1 must survive the rolled back deletion to be deleted later, and m3 and
// m4 must exist for their lines to be overwritten.
TEST_F(StockSummaryTest, EveryRoadKeepsTheMovementSummariesExact) {
    const DateTime d1 = springForward;
    const DateTime d2 = fallBack;
    service->addMouvementStock(move("m1", TM::entree, d1, {line("a1", 2.5, 100.05), line("a2", 1, 200)}, "Frn"));
    service->addMouvementStock(move("m2", TM::sortie, d2, {line("a1", 0.333, 99.99)}));
    service->addMouvementStock(move("m3", TM::transfert, d2, {line("a2", 4, 10)}));
    // A movement with an empty list of lines, so the summaries also meet a document that has a
    // type and a date but nothing to total.
    service->addMouvementStock(move("m4", TM::sortie, d2, {}));
    expectExact("adds");

    // The correction turns an exit into an entry, moves it from d2 to d1, changes the quantity of
    // a1 and adds a3. The old share has to leave the totals it was in as the new one joins others;
    // adding the new lines alone would leave 0.333 of a1 behind.
    auto m2 = move("m2", TM::entree, d1, {line("a1", 3, 99.99), line("a3", 1, 5)});
    service->updateMouvementStock(m2);
    auto row = *db().collection<MouvementStockIsar>().getBy("businessId", "m1");
    // Writing the same row again must leave the totals where they were: a write that added its
    // share without first taking the old one away would count m1 twice.
    db().collection<MouvementStockIsar>().put(row);
    expectExact("a correction of type, date and lines; a re-put of an unchanged row");

    // The inner transaction fails and is caught inside the outer one, so only the deletion of m1
    // is undone and the outer transaction still commits. Whatever the deletion did to the
    // summaries must be undone with it. Catching outside the outer transaction would also lose the
    // pulled movement and miss the case.
    db().writeTxn([&] {
        try {
            db().writeTxn([&] {
                db().collection<MouvementStockIsar>().deleteByKey(row.id);
                throw std::runtime_error("document refusé");
            });
        } catch (const std::runtime_error&) {
        }
        auto pulled = MouvementStockIsar::fromDomain(move("site2-m1", TM::sortie, d2, {line("a9", 1, 7)}));
        db().collection<MouvementStockIsar>().put(pulled);
    });
    expectExact("a savepoint rolled back in a committed transaction, a pulled movement");

    // Plain SQL puts in texts that the store would not write itself: a list cut off in the middle
    // for m3, and an object in place of a list for m4. The summaries have to treat them as the
    // recomputation does, and the update must not fail on them.
    db().withWriteConnection([&](SqliteConnection& c) {
        c.exec(R"(UPDATE "MouvementStockIsar" SET "lignesJson" = '[{"articleId": ' WHERE "businessId" = 'm3')");
        c.exec(R"(UPDATE "MouvementStockIsar" SET "lignesJson" = '{}' WHERE "businessId" = 'm4')");
    });
    expectExact("lines that are not a list");
    service->deleteMouvementStock("m1");
    expectExact("a deletion");
    db().collection<MouvementStockIsar>().clear();
    expectExact("a clear");
    // Asks for no row at all in either table after the clear, which is stricter than asking for
    // totals of zero.
    for (const char* t : {summaries::kStockMoves, summaries::kStockMoveLines}) {
        db().withReadConnection([&](SqliteConnection& c) {
            auto& st = c.prepare(std::string("SELECT COUNT(*) FROM ") + quoteIdentifier(t));
            ASSERT_TRUE(st.step());
            EXPECT_EQ(st.columnInt(0), 0) << t << ": emptied buckets go";
            st.reset();
        });
    }
}

// Two generated years of movements of every type (fractional and missing
// articles among the lines, restockings from suppliers), sales to give the
// suppliers' revenue, and a purchase price changed after the movements: the
// figures read from the summaries equal the documents' over periods of
// every shape.
TEST_F(StockSummaryTest, TheStockIndicatorsEqualTheOnesComputedFromTheDocuments) {
    for (int a = 0; a < 12; ++a) {
        service->addArticle({.id = "a" + std::to_string(a), .nom = "Article " + std::to_string(a),
                             .prixAchat = 100.0 + a * 7.25});
        testing::entrerAuStock(*service, "a" + std::to_string(a), std::nullopt, 40.0 + a);
    }
    // The seed is fixed, so a build draws the same movements and sales at each run and a failing
    // period can be reproduced.
    std::mt19937 rng(1071);
    const DateTime start = DateTime::local(2025, 1, 1);
    // A whole number of minutes within 2 × 365 days, that is 1 051 200 of them, counted from the
    // start of 2025.
    const auto when = [&] { return start + std::chrono::minutes(static_cast<std::int64_t>(rng() % (2 * 365 * 24 * 60))); };
    // Exits are listed twice, so about half of the movements are exits and a quarter each are
    // entries and transfers.
    const TM types[] = {TM::entree, TM::sortie, TM::sortie, TM::transfert};
    db().writeTxn([&] {
        for (int i = 0; i < 900; ++i) {
            std::vector<stocks::LigneMouvement> lignes;
            const int n = static_cast<int>(rng() % 4);
            // Articles are drawn from a0 to a13 while the catalogue stops at a11, so some lines
            // name an article that does not exist. Quantities go from 0.25 to 3 in quarters, which
            // binary floating point holds exactly, and prices from 0 to 399.99. With n = 0 the
            // movement has no lines.
            for (int l = 0; l < n; ++l)
                lignes.push_back(line("a" + std::to_string(rng() % 14), static_cast<double>(rng() % 12 + 1) / 4,
                                      static_cast<double>(rng() % 40000) / 100));
            const TM type = types[rng() % 4];
            service->addMouvementStock(move("m" + std::to_string(i), type, when(), std::move(lignes),
                                            type == TM::entree ? std::optional<std::string>("Frn " + std::to_string(rng() % 5))
                                                               : std::nullopt));
        }
        for (int i = 0; i < 600; ++i) {
            ventes::Vente v;
            v.id = "s" + std::to_string(i);
            v.reference = "T-" + v.id;
            v.date = v.createdAt = when();
            v.statut = rng() % 5 == 0 ? ventes::StatutVente::annulee : ventes::StatutVente::payee;
            v.lignes = {{.id = v.id + "-l", .articleId = "a" + std::to_string(rng() % 14), .articleNom = "x",
                         .quantite = static_cast<double>(rng() % 6 + 1) / 2, .prixUnitaireHT = 300}};
            service->addVente(v);
        }
        // An article met only by a sale of September outside the period
        // ending on the 25th at 20:00, its supplier met by nothing else: it
        // must not count; and sales in the parts of the edge days and months
        // that lie outside the periods below.
        service->addMouvementStock(move("m-a20", TM::entree, DateTime::local(2025, 1, 8, 10),
                                        {line("a20", 5, 250)}, "Frn soir"));
        // The last date lies half a second after 23:59:59, so it is outside a period ending on
        // that second although it is on the same day. The article also makes the sale's
        // identifier, so it may appear only once in this list.
        const std::pair<const char*, DateTime> outside[] = {
            {"a20", DateTime::local(2025, 9, 28, 11)},
            {"a1", DateTime::local(2025, 9, 25, 22)},
            {"a2", DateTime::local(2025, 2, 3, 1, 30)},
            {"a4", DateTime::fromMicrosecondsSinceEpoch(DateTime::local(2025, 12, 31, 23, 59, 59).microsecondsSinceEpoch() +
                                                        500000)},
        };
        for (const auto& [article, date] : outside) {
            ventes::Vente v;
            v.id = std::string("hors-") + article;
            v.reference = "T-" + v.id;
            v.date = v.createdAt = date;
            v.statut = ventes::StatutVente::payee;
            v.lignes = {{.id = v.id + "-l", .articleId = article, .articleNom = "x", .quantite = 3, .prixUnitaireHT = 300}};
            service->addVente(v);
        }
    });
    // The new price values the goods held: their difference is posted with it.
    auto a3 = *service->getArticleById("a3");
    // The price goes from 100 + 3 × 7.25 = 121.75 to 999.5 once the movements are in. A summary
    // that had kept values at the former price would now differ from the figures computed from the
    // documents.
    a3.prixAchat = 999.5;
    stocks::ecrireAuCoutDuStock(*service, "a3", a3.nom, [&] { service->updateArticle(a3); });
    // Without ready summaries the first computation below could fall back on the documents, and
    // the test would compare that way with itself.
    ASSERT_TRUE(summaries::allReady(db()));
    expectExact("the generated years");

    AnalyticsKpiService kpis(*service);
    const auto periods = periodsOfEveryShape();
    for (const auto& p : periods) {
        SCOPED_TRACE(p.name);
        // The two results are compared field by field rather than with ==, because sums added up
        // in a different order may differ in their last bits. Quantities are allowed 1e-6 and
        // amounts computed from prices 0.01, while counts, dates and supplier names must match
        // exactly, in the same order.
        const auto got = kpis.getStockIndicateursForPeriod(p.debut, p.fin);
        const auto want = kpis.getStockIndicateursFromDocuments(p.debut, p.fin);
        EXPECT_EQ(got.nbApprovisionnements, want.nbApprovisionnements);
        EXPECT_EQ(got.nbDestockages, want.nbDestockages);
        EXPECT_NEAR(got.stockMovementStats.totalEntrees, want.stockMovementStats.totalEntrees, 1e-6);
        EXPECT_NEAR(got.stockMovementStats.totalSorties, want.stockMovementStats.totalSorties, 1e-6);
        EXPECT_NEAR(got.stockMovementStats.balance, want.stockMovementStats.balance, 1e-6);
        ASSERT_EQ(got.stockValueEvolution.size(), want.stockValueEvolution.size());
        for (std::size_t i = 0; i < got.stockValueEvolution.size(); ++i) {
            EXPECT_EQ(got.stockValueEvolution[i].date, want.stockValueEvolution[i].date);
            EXPECT_NEAR(got.stockValueEvolution[i].valeur, want.stockValueEvolution[i].valeur, 0.01) << i;
        }
        ASSERT_EQ(got.stockMovementEvolution.size(), want.stockMovementEvolution.size());
        for (std::size_t i = 0; i < got.stockMovementEvolution.size(); ++i) {
            EXPECT_EQ(got.stockMovementEvolution[i].date, want.stockMovementEvolution[i].date);
            EXPECT_NEAR(got.stockMovementEvolution[i].entrees, want.stockMovementEvolution[i].entrees, 1e-6) << i;
            EXPECT_NEAR(got.stockMovementEvolution[i].sorties, want.stockMovementEvolution[i].sorties, 1e-6) << i;
        }
        ASSERT_EQ(got.revenusParFournisseur.size(), want.revenusParFournisseur.size());
        for (std::size_t i = 0; i < got.revenusParFournisseur.size(); ++i) {
            EXPECT_EQ(got.revenusParFournisseur[i].nom, want.revenusParFournisseur[i].nom);
            EXPECT_EQ(got.revenusParFournisseur[i].nbArticlesVendus, want.revenusParFournisseur[i].nbArticlesVendus);
            EXPECT_NEAR(got.revenusParFournisseur[i].revenu, want.revenusParFournisseur[i].revenu, 0.01);
        }
        EXPECT_NEAR(got.revenuFournisseurs, want.revenuFournisseurs, 0.01);
        EXPECT_EQ(got.nombreTotalArticles, want.nombreTotalArticles);
        EXPECT_NEAR(got.valeurTotalStock, want.valeurTotalStock, 1e-6);
        // Guards against an empty agreement. About 450 of the 900 movements are exits spread over
        // 730 days, so a period of more than 300 days should hold some 185, well above 100.
        if (p.fin - p.debut > std::chrono::hours(24 * 300)) {
            EXPECT_GT(want.nbDestockages, 100) << "the data meets every figure";
            EXPECT_GT(want.revenusParFournisseur.size(), 2u);
        }
    }
}

// A delivery of 22 of the 30 ordered and a plain entry of 5: the entries
// count what came in, 27, by the summaries and by the movements alike.
TEST_F(StockSummaryTest, EntriesCountTheReceivedQuantityNotTheOrderedOne) {
    service->addArticle({.id = "a1", .nom = "Ciment", .prixAchat = 500});
    const DateTime jour = DateTime::local(2026, 3, 10, 9);
    auto livraison = line("a1", 30, 500);
    // Only this line has a received quantity: 22 count instead of the 30 ordered, while the plain
    // entry, which has none, counts its full 5.
    livraison.quantiteRecue = 22;
    service->addMouvementStock(move("reb", TM::entree, jour, {livraison}, "Frn"));
    service->addMouvementStock(move("ent", TM::entree, jour, {line("a1", 5, 500)}));
    service->addMouvementStock(move("sor", TM::sortie, jour, {line("a1", 3, 500)}));
    expectExact("a partial delivery");
    AnalyticsKpiService kpis(*service);
    const DateTime debut = DateTime::local(2026, 3, 1), fin = DateTime::local(2026, 3, 31, 23, 59, 59);
    for (const auto& [voie, m] : {std::pair{"résumés", kpis.getStockIndicateursForPeriod(debut, fin)},
                                  std::pair{"mouvements", kpis.getStockIndicateursFromDocuments(debut, fin)}}) {
        SCOPED_TRACE(voie);
        EXPECT_DOUBLE_EQ(m.stockMovementStats.totalEntrees, 22 + 5);
        EXPECT_DOUBLE_EQ(m.stockMovementStats.totalSorties, 3);
        // The series starts on 1 March, so index 9 is 10 March: 22 + 5 = 27 on the day of the two
        // entries.
        EXPECT_DOUBLE_EQ(m.stockMovementEvolution[9].entrees, 27);
    }
}

}  // namespace
}  // namespace tavrin::analytiques
