// The reports over the entry summaries: the summary stays equal to its
// recomputation from the entries whatever road a write takes, and the
// statements read from it equal, to the unit, the ones read from the entries.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comptabilite_fixture.h"
#include "core/database/isar_database_summaries.h"
#include "core/database/isar_models/comptabilite/ecriture_isar.h"
#include "features/comptabilite/services/rapport_service.h"

namespace tavrin::comptabilite::summaries_testing {
namespace {

using testing::ComptaTest;

class SummaryTest : public ComptaTest {
protected:
    void expectExact(const std::string& step) {
        EXPECT_EQ(summaries::differingFromDocuments(db()), std::vector<std::string>{}) << step;
    }
    std::int64_t sql(const std::string& q) {
        std::int64_t v = 0;
        db().withReadConnection([&](SqliteConnection& c) {
            auto& st = c.prepare(q);
            if (st.step()) v = st.columnInt(0);
            st.reset();
        });
        return v;
    }
    // The reports read the entries instead, as before the summary was built.
    void forgetSummaries() {
        db().withWriteConnection([&](SqliteConnection& c) { c.exec("UPDATE \"_summary_versions\" SET \"version\" = 0"); });
    }

    static LigneEcriture ligne(const std::string& numero, double debit, double credit, std::string compteId = "") {
        return LigneEcriture{.id = "",
                             .compteId = compteId.empty() ? "compte_" + numero : compteId,
                             .compteNumero = numero,
                             .compteLibelle = "Compte " + numero,
                             .libelle = "",
                             .debit = debit,
                             .credit = credit};
    }
    Ecriture ecriture(const std::string& id, DateTime date, std::vector<LigneEcriture> lignes,
                      StatutEcriture statut = StatutEcriture::validee) {
        return Ecriture{.id = id,
                        .numero = "OD-" + id,
                        .journalId = "journal_od",
                        .journalCode = "OD",
                        .date = date,
                        .libelle = "Pièce " + id,
                        .lignes = std::move(lignes),
                        .statut = statut};
    }
};

// Adds, corrections, cancellations, deletions, re-puts, rollbacks of a
// savepoint and of a transaction, the store's own put (the pull's road) and
// a clear: after each, the summary is its recomputation.
TEST_F(SummaryTest, EveryRoadKeepsTheSummaryExact) {
    ASSERT_TRUE(summaries::allReady(db())) << "a new file is ready at once";
    const DateTime d1 = DateTime::local(2026, 3, 29, 1, 30);  // the night the clocks go forward
    const DateTime d2 = DateTime::local(2026, 10, 25, 2, 30);  // and back
    service->addEcriture(ecriture("e1", d1, {ligne("512000", 100.255, 0), ligne("701000", 0, 100.255)}));
    service->addEcriture(ecriture("e2", d2, {ligne("512000", 40, 0), ligne("512000", 2, 0), ligne("701000", 0, 42)}));
    service->addEcriture(ecriture("e3", d2, {ligne("601000", 5, 0), ligne("401000", 0, 5)}, StatutEcriture::brouillon));
    expectExact("adds");
    EXPECT_EQ(sql("SELECT SUM(\"n\") FROM \"_sum_entry_lines\""), 5) << "drafts count for nothing";

    auto e2 = *service->getEcritureById("e2");
    e2.lignes[0].debit = 41;
    e2.lignes[2].credit = 43;
    service->updateEcriture(e2);
    expectExact("a corrected entry");

    auto e3 = *service->getEcritureById("e3");
    e3.statut = StatutEcriture::validee;
    service->updateEcriture(e3);
    e2.statut = StatutEcriture::brouillon;  // taken back out of the books
    service->updateEcriture(e2);
    expectExact("status changes");

    // A re-put of an unchanged row (a push acknowledgement) touches no bucket.
    db().withWriteConnection([&](SqliteConnection& c) {
        c.exec("CREATE TEMP TABLE touched (n INTEGER)");
        for (const char* op : {"INSERT", "UPDATE", "DELETE"})
            c.exec(std::string("CREATE TEMP TRIGGER touched_") + op + " AFTER " + op +
                   " ON main.\"_sum_entry_lines\" BEGIN INSERT INTO touched VALUES (1); END");
    });
    auto row = *db().collection<EcritureIsar>().getBy("businessId", "e1");
    db().collection<EcritureIsar>().put(row);
    db().withWriteConnection([&](SqliteConnection& c) {
        auto& st = c.prepare("SELECT COUNT(*) FROM temp.touched");
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.columnInt(0), 0);
        st.reset();
        for (const char* op : {"INSERT", "UPDATE", "DELETE"}) c.exec(std::string("DROP TRIGGER temp.touched_") + op);
    });

    try {
        db().writeTxn([&] {
            service->addEcriture(ecriture("e4", d1, {ligne("512000", 9, 0), ligne("701000", 0, 9)}));
            db().writeTxn([&] {
                auto r = *db().collection<EcritureIsar>().getBy("businessId", "e1");
                r.statut = "brouillon";
                db().collection<EcritureIsar>().put(r);
                throw std::runtime_error("savepoint refusé");
            });
        });
    } catch (const std::runtime_error&) {
    }
    expectExact("a savepoint rolled back inside a rolled-back transaction");
    db().writeTxn([&] {
        try {
            db().writeTxn([&] {
                db().collection<EcritureIsar>().deleteByKey(row.id);
                throw std::runtime_error("document refusé");
            });
        } catch (const std::runtime_error&) {
        }
        service->addEcriture(ecriture("e5", d1, {ligne("512000", 7, 0), ligne("758000", 0, 7, "compte_inconnu")}));
    });
    expectExact("a savepoint rolled back in a committed transaction");
    EXPECT_TRUE(service->getEcritureById("e1"));

    service->deleteEcriture("e3");
    expectExact("a deletion");
    db().collection<EcritureIsar>().clear();
    expectExact("a clear");
    EXPECT_EQ(sql("SELECT COUNT(*) FROM \"_sum_entry_lines\""), 0) << "emptied buckets go";
}

// A year of entries of every kind of line (sub-cent amounts, lines naming
// no account, several lines of one account), read over periods that begin
// and end inside days, on both sides of the clock changes: the statements
// from the summary equal the ones from the entries to the unit.
TEST_F(SummaryTest, TheStatementsEqualTheOnesReadFromTheEntries) {
    seed();
    std::mt19937 rng(7);
    // No account of the goods (their entries move the goods with them): a
    // class 3 account of raw materials stands for the stocks.
    const std::vector<std::string> numeros = {"101000", "211000", "310000", "401000", "411000", "421000", "445710",
                                              "445660", "512000", "530000", "601000", "641000", "701000", "706000",
                                              "758000", "801000", "999999"};
    db().writeTxn([&] {
        for (int i = 0; i < 1500; ++i) {
            const DateTime date = DateTime::local(2026, 1, 1).add(std::chrono::minutes(i * 349 + (i % 7) * 13));
            const std::string a = numeros[rng() % numeros.size()];
            const std::string b = numeros[rng() % numeros.size()];
            const double m = (rng() % 100000) / 7.0;  // sub-cent amounts
            const double tva = std::round(m * 18) / 100;
            std::vector<LigneEcriture> lignes = {ligne(a, m + tva, 0), ligne(b, 0, m), ligne("445710", 0, tva)};
            if (i % 11 == 0) lignes.push_back(ligne("471000", 3, 0, "compte_sans_fiche"));
            if (i % 11 == 0) lignes.push_back(ligne("471000", 0, 3, "compte_sans_fiche"));
            const auto statut = i % 17 == 0 ? StatutEcriture::brouillon
                                : i % 5 == 0 ? StatutEcriture::cloturee
                                             : StatutEcriture::validee;
            service->addEcriture(ecriture("g" + std::to_string(i), date, std::move(lignes), statut));
        }
    });
    expectExact("a generated year");
    ASSERT_TRUE(summaries::allReady(db())) << "the statements below first read the summary";

    RapportService rapports(*service);
    struct Periode {
        DateTime debut, fin;
    };
    const std::vector<Periode> periodes = {
        {DateTime::local(2026, 1, 1), DateTime::local(2026, 12, 31, 23, 59, 59, 999, 999)},
        {DateTime::local(2026, 3, 28, 14, 5), DateTime::local(2026, 10, 25, 2, 30)},
        {DateTime::local(2026, 3, 29), DateTime::local(2026, 3, 29, 23, 0)},
        {DateTime::local(2026, 6, 1, 12), DateTime::local(2026, 6, 2, 11)},
        {DateTime::local(2026, 7, 1), DateTime::local(2026, 6, 1)},
    };
    auto statements = [&] {
        std::vector<std::vector<SoldeCompte>> balances;
        std::vector<double> figures;
        for (const auto& p : periodes) {
            balances.push_back(rapports.getBalance(p.debut, p.fin));
            const auto cr = rapports.getCompteResultat(p.debut, p.fin);
            figures.insert(figures.end(), {cr.totalCharges, cr.totalProduits, cr.resultat});
        }
        const auto bilan = rapports.getBilan(DateTime::local(2026, 9, 30, 18));
        figures.insert(figures.end(), {bilan.totalActif(), bilan.totalPassif()});
        return std::pair(balances, figures);
    };
    const auto [summed, summedFigures] = statements();
    forgetSummaries();
    const auto [read, readFigures] = statements();
    ASSERT_EQ(summed.size(), read.size());
    for (std::size_t p = 0; p < read.size(); ++p) {
        ASSERT_EQ(summed[p].size(), read[p].size()) << "période " << p;
        for (std::size_t i = 0; i < read[p].size(); ++i) {
            EXPECT_EQ(summed[p][i].compteId, read[p][i].compteId);
            EXPECT_EQ(summed[p][i].libelle, read[p][i].libelle);
            EXPECT_NEAR(summed[p][i].totalDebit, read[p][i].totalDebit, 0.01) << read[p][i].numero;
            EXPECT_NEAR(summed[p][i].totalCredit, read[p][i].totalCredit, 0.01) << read[p][i].numero;
        }
    }
    ASSERT_EQ(summedFigures.size(), readFigures.size());
    for (std::size_t i = 0; i < readFigures.size(); ++i) EXPECT_NEAR(summedFigures[i], readFigures[i], 0.01) << i;
}

// A file from before the summary (or from an older one) reads the entries
// until the rebuild, which makes the summary exact.
TEST_F(SummaryTest, AnOlderFileIsRebuiltFromItsEntries) {
    service->addEcriture(ecriture("e1", DateTime::local(2026, 2, 3, 10), {ligne("512000", 10, 0), ligne("701000", 0, 10)}));
    db().withWriteConnection([&](SqliteConnection& c) {
        c.exec("DROP TABLE \"_sum_entry_lines\"");
        c.exec("DELETE FROM \"_summary_versions\"");
    });
    reopen();
    EXPECT_FALSE(summaries::isReady(db(), summaries::kEntryLines));
    RapportService rapports(*service);
    const DateTime debut = DateTime::local(2026, 1, 1), fin = DateTime::local(2026, 12, 31, 23, 59, 59);
    ASSERT_EQ(rapports.getBalance(debut, fin).size(), 2u) << "read from the entries meanwhile";
    service->addEcriture(ecriture("e2", DateTime::local(2026, 2, 4, 10), {ligne("512000", 5, 0), ligne("701000", 0, 5)}));
    summaries::rebuild(db());
    EXPECT_TRUE(summaries::allReady(db()));
    expectExact("rebuilt");
    const auto balance = rapports.getBalance(debut, fin);
    ASSERT_EQ(balance.size(), 2u);
    EXPECT_DOUBLE_EQ(balance[0].totalDebit, 15);
}

// Days are filed in the local zone: under another zone the summary is stale
// (the reports read the entries) until it is rebuilt under it.
TEST_F(SummaryTest, AnotherTimeZoneMakesTheSummaryStale) {
    service->addEcriture(ecriture("e1", DateTime::local(2026, 2, 3, 23, 30), {ligne("512000", 10, 0), ligne("701000", 0, 10)}));
    ASSERT_TRUE(summaries::allReady(db()));
    testing::ScopedTimeZone ailleurs("America/New_York");
    EXPECT_FALSE(summaries::isReady(db(), summaries::kEntryLines));
    summaries::rebuild(db());
    EXPECT_TRUE(summaries::allReady(db()));
    expectExact("rebuilt under the new zone");
}

// Article counts per category: a deleted article (kept stored until the
// cloud has its deletion) counts no more, a moved one counts in its new
// category, and a category's family is applied at read time.
TEST_F(SummaryTest, ArticleCountsFollowTheServedArticles) {
    for (int i = 0; i < 6; ++i)
        service->addArticle(catalogue::Article{.id = "a" + std::to_string(i), .categorieId = i < 4 ? "c1" : "c2",
                                               .code = "A" + std::to_string(i), .nom = "Article " + std::to_string(i)});
    service->deleteArticle("a0");
    auto a4 = *service->getArticleById("a4");
    a4.categorieId = "c1";
    service->updateArticle(a4);
    expectExact("articles");
    const auto counts = summaries::articlesByCategory(*service);
    EXPECT_EQ(counts.at("c1"), 4);
    EXPECT_EQ(counts.at("c2"), 1);
    forgetSummaries();
    EXPECT_EQ(summaries::articlesByCategory(*service), counts) << "the same from the articles themselves";
}

}  // namespace
}  // namespace tavrin::comptabilite::summaries_testing
