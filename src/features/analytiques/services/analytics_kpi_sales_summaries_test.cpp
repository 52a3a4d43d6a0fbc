// The sales summaries: every road of a write keeps them equal to their
// recomputation from the sales, and the indicators read from them equal, to
// the unit, the ones computed from the sales themselves.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "core/currency/app_constants.h"
#include "core/currency/montant.h"
#include "core/database/isar_database_summaries.h"
#include "core/database/isar_models/clients/client_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "features/analytiques/services/analytics_summaries_test_fixture.h"
#include "features/analytiques/services/analytics_kpi_service.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "features/catalogue/models/formule.h"
#include "features/ventes/models/lignes_totaux.h"
#include "platform/sqlite.h"

namespace tavrin::analytiques {
namespace {

using VS = ventes::StatutVente;

class SalesSummaryTest : public SummariesTest {
protected:
    static ventes::Vente sale(std::string id, DateTime date, VS statut, std::string vendeur,
                              std::optional<std::string> clientId, std::optional<std::string> clientNom,
                              std::vector<ventes::LigneVente> lignes, double remiseGlobale = 0) {
        ventes::Vente v;
        v.id = std::move(id);
        v.reference = "T-" + v.id;
        v.date = date;
        v.createdAt = date;
        v.statut = statut;
        v.createdByName = std::move(vendeur);
        v.clientId = std::move(clientId);
        v.clientNom = std::move(clientNom);
        v.lignes = std::move(lignes);
        v.remiseGlobale = remiseGlobale;
        return v;
    }
    static ventes::LigneVente line(std::string article, double q, double p, double remise = 0,
                                   std::optional<double> achat = std::nullopt) {
        return {.id = article + "-l", .articleId = article, .articleNom = "Nom " + article, .quantite = q,
                .prixUnitaireHT = p, .prixAchat = achat, .remise = remise};
    }
};

// Adds, cancellations, corrections, deletions, a re-put, savepoint rollbacks,
// the store's own put (the pull's road, as a second site's sale arrives) and
// a clear: after each, every summary is its recomputation.
TEST_F(SalesSummaryTest, EveryRoadKeepsTheSalesSummariesExact) {
    const DateTime d1 = springForward;
    const DateTime d2 = fallBack;
    service->addVente(sale("s1", d1, VS::payee, "Alice", "c1", "Client Un",
                           {line("a1", 2.5, 100.05, 0, 60), line("a2", 1, 200, 12.5)}, 7));
    service->addVente(sale("s2", d2, VS::payee, "Bob", std::nullopt, "Passant", {line("a1", 0.333, 99.99)}));
    service->addVente(sale("s3", d2, VS::brouillon, "Bob", "c2", std::nullopt, {line("a2", 1, 10)}));
    expectExact("adds");

    auto s1 = *service->getVenteById("s1");
    s1.statut = VS::annulee;  // a cancellation
    service->updateVente(s1);
    auto s2 = *service->getVenteById("s2");
    s2.lignes.push_back(line("a3", -1, 99.99));  // a returned article
    s2.createdByName = "Carl";
    service->updateVente(s2);
    expectExact("a cancellation and a correction");
    s2 = *service->getVenteById("s2");
    s2.paiements.push_back({.id = "s2-t", .type = ventes::TypePaiement::avoir, .nomMode = "Tiers payant", .montant = 20});
    service->updateVente(s2);  // only the payments change: the client's share does
    expectExact("a payer organisation's payment added");

    auto row = *db().collection<VenteIsar>().getBy("businessId", "s2");
    db().collection<VenteIsar>().put(row);
    expectExact("a re-put of an unchanged row");

    try {
        db().writeTxn([&] {
            service->addVente(sale("s4", d1, VS::payee, "Alice", std::nullopt, std::nullopt, {line("a1", 1, 5)}));
            db().writeTxn([&] {
                db().collection<VenteIsar>().deleteByKey(row.id);
                throw std::runtime_error("savepoint refusé");
            });
        });
    } catch (const std::runtime_error&) {
    }
    expectExact("a savepoint rolled back inside a rolled-back transaction");
    db().writeTxn([&] {
        try {
            db().writeTxn([&] {
                auto r = *db().collection<VenteIsar>().getBy("businessId", "s3");
                r.statut = VS::payee;
                db().collection<VenteIsar>().put(r);
                throw std::runtime_error("document refusé");
            });
        } catch (const std::runtime_error&) {
        }
        auto pulled = VenteIsar::fromDomain(sale("site2-s1", d2, VS::payee, "Dina", "c9", "Client Neuf",
                                                 {line("a9", 3, 1.1, 5, 0.5)}, 2.5));
        db().collection<VenteIsar>().put(pulled);
    });
    expectExact("a savepoint rolled back in a committed transaction, a pulled sale");

    db().withWriteConnection([&](SqliteConnection& c) {
        c.exec(R"(UPDATE "VenteIsar" SET "lignes" = '[{"articleId": ' WHERE "businessId" = 's2')");
    });
    expectExact("lines that are not JSON");
    db().withWriteConnection([&](SqliteConnection& c) {
        c.exec(R"(UPDATE "VenteIsar" SET "lignes" = '[1,"x",null,{"articleNom":"B","quantite":2},[]]' WHERE "businessId" = 'site2-s1')");
    });
    expectExact("lines that are not all objects");
    service->deleteVente("s1");
    expectExact("a deletion");
    db().collection<VenteIsar>().clear();
    expectExact("a clear");
    for (const char* t : {summaries::kSalesByHour, summaries::kSalesBySeller, summaries::kSalesByClient,
                          summaries::kSalesByArticle}) {
        db().withReadConnection([&](SqliteConnection& c) {
            auto& st = c.prepare(std::string("SELECT COUNT(*) FROM ") + quoteIdentifier(t));
            ASSERT_TRUE(st.step());
            EXPECT_EQ(st.columnInt(0), 0) << t << ": emptied buckets go";
            st.reset();
        });
    }
}

void expectSameMap(KpiMap<std::string, double> a, KpiMap<std::string, double> b, const char* what) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].first, b[i].first) << what;
        EXPECT_NEAR(a[i].second, b[i].second, 0.01) << what << " " << a[i].first;
    }
}

template <class V>
void expectSameCounts(KpiMap<std::string, V> a, KpiMap<std::string, V> b, const char* what) {
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b) << what;
}

void expectSameIndicators(const AnalyticsIndicateurs& s, const AnalyticsIndicateurs& d) {
    // Counts exactly; amounts to the hundredth of a unit (the summaries keep
    // each sale in ten-thousandths, the documents' sums are not rounded);
    // keyed figures in any order.
    constexpr double eps = 0.01;
    EXPECT_EQ(s.nombreVentes, d.nombreVentes);
    EXPECT_NEAR(s.totalCA, d.totalCA, eps);
    EXPECT_NEAR(s.caCroissance, d.caCroissance, eps);
    EXPECT_NEAR(s.mrr, d.mrr, eps);
    EXPECT_NEAR(s.nombreVentesParJour, d.nombreVentesParJour, eps);
    EXPECT_EQ(s.ventesParHeure, d.ventesParHeure);
    EXPECT_NEAR(s.lignesMoyenParVente, d.lignesMoyenParVente, eps);
    EXPECT_NEAR(s.margeBrute, d.margeBrute, eps);
    EXPECT_NEAR(s.tauxMargeBrute, d.tauxMargeBrute, eps);
    EXPECT_EQ(s.nombreAnnulations, d.nombreAnnulations);
    EXPECT_NEAR(s.montantAnnulations, d.montantAnnulations, eps);
    EXPECT_NEAR(s.tauxAnnulation, d.tauxAnnulation, eps);
    EXPECT_EQ(s.stats.nbVentes, d.stats.nbVentes);
    EXPECT_EQ(s.stats.nbAnnulations, d.stats.nbAnnulations);
    EXPECT_NEAR(s.stats.ca, d.stats.ca, eps);
    EXPECT_NEAR(s.stats.ticketMoyen, d.stats.ticketMoyen, eps);
    EXPECT_NEAR(s.tauxUtilisationCaisse, d.tauxUtilisationCaisse, eps);
    expectSameMap(s.caComparaisonSemaines, d.caComparaisonSemaines, "caComparaisonSemaines");
    expectSameMap(s.caByCategory, d.caByCategory, "caByCategory");
    expectSameMap(s.caByPersonnel, d.caByPersonnel, "caByPersonnel");
    expectSameMap(s.caMoyenByPersonnel, d.caMoyenByPersonnel, "caMoyenByPersonnel");
    expectSameMap(s.clientSegmentation, d.clientSegmentation, "clientSegmentation");
    expectSameCounts(s.nbVentesByPersonnel, d.nbVentesByPersonnel, "nbVentesByPersonnel");
    expectSameCounts(s.annulationsParAgent, d.annulationsParAgent, "annulationsParAgent");
    ASSERT_EQ(s.caEvolution.size(), d.caEvolution.size());
    for (std::size_t i = 0; i < s.caEvolution.size(); ++i) {
        EXPECT_EQ(s.caEvolution[i].date, d.caEvolution[i].date);
        EXPECT_NEAR(s.caEvolution[i].ca, d.caEvolution[i].ca, eps);
    }
    auto byId = [](std::vector<TopArticle> v) {
        std::sort(v.begin(), v.end(), [](const TopArticle& a, const TopArticle& b) { return a.id < b.id; });
        return v;
    };
    const auto sa = byId(s.topArticles), da = byId(d.topArticles);
    ASSERT_EQ(sa.size(), da.size());
    for (std::size_t i = 0; i < sa.size(); ++i) {
        EXPECT_EQ(sa[i].id, da[i].id);
        EXPECT_EQ(sa[i].nom, da[i].nom);
        EXPECT_EQ(sa[i].quantite, da[i].quantite) << sa[i].id;
        EXPECT_NEAR(sa[i].ca, da[i].ca, eps) << sa[i].id;
    }
    auto byNom = [](std::vector<TopClient> v) {
        std::sort(v.begin(), v.end(), [](const TopClient& a, const TopClient& b) { return a.nom < b.nom; });
        return v;
    };
    const auto sc = byNom(s.topClients), dc = byNom(d.topClients);
    ASSERT_EQ(sc.size(), dc.size());
    for (std::size_t i = 0; i < sc.size(); ++i) {
        EXPECT_EQ(sc[i].nom, dc[i].nom);
        EXPECT_EQ(sc[i].nbVentes, dc[i].nbVentes);
        EXPECT_NEAR(sc[i].ca, dc[i].ca, eps);
    }
    EXPECT_NEAR(s.tauxFidelite, d.tauxFidelite, eps);
    EXPECT_NEAR(s.montantMoyenParClient, d.montantMoyenParClient, eps);
    EXPECT_EQ(s.nombreClientsUniques, d.nombreClientsUniques);
    // What the summaries do not hold is read the same way by both.
    EXPECT_EQ(s.ouverturesParAgent, d.ouverturesParAgent);
    EXPECT_EQ(s.leadStatusDistribution, d.leadStatusDistribution);
    EXPECT_EQ(s.devisParAgent, d.devisParAgent);
}

// Two years of a small shop (every status, clients by id, by name or none,
// line and global discounts, half units, returns, a broken row), read over
// periods that begin and end inside days and months, across the clock changes.
TEST_F(SalesSummaryTest, TheIndicatorsEqualTheOnesComputedFromTheSales) {
    service->addCategorie({.id = "k1", .nom = "Papeterie"});
    service->addCategorie({.id = "k2", .nom = "Livres"});
    for (int a = 0; a < 12; ++a)
        service->addArticle({.id = "a" + std::to_string(a), .categorieId = a % 3 == 0 ? "k1" : a % 3 == 1 ? "k2" : "kx",
                             .nom = "Article " + std::to_string(a)});
    service->addSessionCaisse({.id = "x1", .reference = "POS-x1", .dateOuverture = DateTime::local(2025, 3, 2, 9),
                               .fondCaisseInitial = 5000, .caissierNom = "Alice"});
    std::mt19937 rng(107);
    const VS statuts[] = {VS::payee, VS::payee, VS::payee, VS::payee, VS::annulee, VS::brouillon, VS::validee,
                          VS::enAttenteDestockage};
    const DateTime start = DateTime::local(2025, 1, 1);
    // Sale rows of every shape the summaries read, some of which no
    // validation makes (a payer's share beyond the sale, a negative line):
    // stored as rows, the payers' shares without their entries.
    std::optional<comptabilite::SoldesDesTiersRompusAttendus> lignesBrutes(std::in_place);
    db().writeTxn([&] {
        for (int i = 0; i < 1500; ++i) {
            const DateTime date = start + std::chrono::minutes(static_cast<std::int64_t>(rng() % (2 * 365 * 24 * 60)));
            std::vector<ventes::LigneVente> lignes;
            const int n = static_cast<int>(rng() % 4);
            for (int l = 0; l < n; ++l) {
                const double q = (rng() % 7 == 0) ? -1 : static_cast<double>(rng() % 8 + 1) / 2;
                lignes.push_back(line("a" + std::to_string(rng() % 14), q, static_cast<double>(rng() % 50000) / 100,
                                      static_cast<double>(rng() % 4 * 5),
                                      rng() % 3 == 0 ? std::nullopt : std::optional<double>(rng() % 300)));
            }
            const int c = static_cast<int>(rng() % 40);
            std::optional<std::string> clientId, clientNom;
            if (c % 4 != 0) clientId = "c" + std::to_string(c);
            if (c % 5 != 0) clientNom = "Client " + std::to_string(c);
            auto v = sale("s" + std::to_string(i), date, statuts[rng() % 8], "Vendeur " + std::to_string(rng() % 6),
                          clientId, clientNom, std::move(lignes), rng() % 5 == 0 ? 2.5 : 0);
            // Some covered by a payer organisation, its mode written in any
            // case, once for more than the sale: the client keeps only the rest.
            if (i % 9 == 2) {
                const char* modes[] = {"Tiers payant", " tiers PAYANT ", "Tiers payant"};
                const double part = i % 27 == 20 ? 1e6 : 0.8 * std::max(0.0, v.sousTotal() - v.remiseMontant());
                v.paiements.push_back({.id = v.id + "-t", .type = ventes::TypePaiement::avoir,
                                       .nomMode = modes[i / 9 % 3], .montant = part});
                v.paiements.push_back({.id = v.id + "-e", .type = ventes::TypePaiement::especes, .montant = 10});
            }
            service->addVente(v);
        }
    });
    lignesBrutes.reset();
    // Sales in the parts of the edge days and months that lie outside the
    // periods below, one by a seller and a client met nowhere else.
    service->addVente(sale("hors-1", DateTime::local(2025, 9, 25, 22), VS::payee, "Vendeur du soir", "c-soir",
                           "Client du soir", {line("a1", 2, 120, 10, 40.0)}, 0));
    service->addVente(sale("hors-2", DateTime::local(2025, 2, 3, 1, 30), VS::annulee, "Vendeur 1", "c1", "Client 1",
                           {line("a2", 1, 80)}, 0));
    service->addVente(sale("hors-3", DateTime::local(2025, 9, 28, 9), VS::payee, "Vendeur 2", "c2", "Client 2",
                           {line("a13", 4, 55.5)}, 0));
    service->addVente(sale("hors-4",
                           DateTime::fromMicrosecondsSinceEpoch(
                               DateTime::local(2025, 12, 31, 23, 59, 59).microsecondsSinceEpoch() + 500000),
                           VS::payee, "Vendeur 3", "c3", "Client 3", {line("a3", 1, 999)}, 0));
    db().withWriteConnection([&](SqliteConnection& c) {
        c.exec(R"(UPDATE "VenteIsar" SET "lignes" = 'pas du JSON' WHERE "businessId" = 's7')");
    });
    ASSERT_TRUE(summaries::allReady(db()));
    expectExact("the generated years");

    AnalyticsKpiService kpis(*service);
    auto periods = periodsOfEveryShape();
    periods.push_back({"une semaine", DateTime::local(2026, 3, 23), DateTime::local(2026, 3, 29, 23, 59, 59)});
    for (const auto& p : periods) {
        SCOPED_TRACE(p.name);
        expectSameIndicators(kpis.getIndicateursForPeriod(p.debut, p.fin), kpis.getIndicateursFromDocuments(p.debut, p.fin));
    }
}

// The sales count in whole francs, or in hundredths when decimals are shown:
// the summaries count on the same grid, the setting read after the file
// opened or switched later, and the sales stored before a switch follow it.
TEST_F(SalesSummaryTest, TheSummariesCountOnTheGridTheSalesCountOn) {
    struct Remis {
        ~Remis() { AppConstants::setShowDecimals(false); }
    } remis;
    AnalyticsKpiService kpis(*service);
    const DateTime debut = DateTime::local(2025, 5, 1), fin = DateTime::local(2025, 5, 31, 23, 59, 59);
    int n = 0;
    for (const bool decimales : {true, false, true}) {
        SCOPED_TRACE(decimales ? "centimes" : "francs entiers");
        AppConstants::setShowDecimals(decimales);
        EXPECT_TRUE(summaries::allReady(db()));
        const std::string id = "g" + std::to_string(++n);
        service->addVente(sale(id, DateTime::local(2025, 5, 10 + n, 11), VS::payee, "Alice", "c1", "Client Un",
                               {line("a1", 3, 1250.4), line("a2", 1, 99.99, 12.5)}, 2.5));
        expectExact("after a sale");
        const auto lu = kpis.getIndicateursForPeriod(debut, fin);
        expectSameIndicators(lu, kpis.getIndicateursFromDocuments(debut, fin));
        // Each sale: 3 x 1 250,40 and 99,99 less 12,5 %, then 2,5 % off the whole:
        // 3 751,20 + 87,49 - 95,97 in hundredths; 3 750 + 88 - 96 in whole francs.
        EXPECT_NEAR(lu.totalCA, n * (decimales ? 3742.72 : 3742.0), 0.005);
    }
}

// Sales stored before the lines kept their purchase price: the start-up
// migration gives each empty one its article's current price (a price kept
// at the time of sale stays, a line of an article gone stays empty), the
// margin follows in the summaries and in the documents' reading alike, the
// rows keep their stamps (nothing goes to the cloud) and a second run writes
// nothing.
TEST_F(SalesSummaryTest, OldSalesGetTheirArticlesPurchasePriceOnceAndTheMarginFollows) {
    service->addArticle({.id = "a1", .nom = "Cahier", .prixAchat = 60});
    service->addArticle({.id = "a3", .nom = "Stylo", .prixAchat = 150});
    const DateTime jour = DateTime::local(2025, 4, 10, 10);
    service->addVente(sale("s1", jour, VS::payee, "Alice", "c1", "Client Un",
                           {line("a1", 2, 100), line("a3", 1, 200, 0, 120.0)}));
    service->addVente(sale("s2", jour, VS::payee, "Alice", std::nullopt, std::nullopt, {line("gone", 1, 50)}));
    service->addVente(sale("s3", jour, VS::annulee, "Bob", std::nullopt, std::nullopt, {line("a1", 1, 100)}));
    // The old shape: no purchase price member at all on the lines that had none.
    db().withWriteConnection([&](SqliteConnection& c) {
        c.exec(R"(UPDATE "VenteIsar" SET "lignes" = (SELECT json_group_array(CASE WHEN json_extract(value, '$.prixAchat')
                  IS NULL THEN json_remove(value, '$.prixAchat') ELSE json(value) END) FROM json_each("lignes")))");
    });
    ASSERT_EQ(service->getVenteById("s1")->lignes.size(), 2u);
    const auto stampsBefore = service->rowStamps(VenteIsar::schema(), db().collection<VenteIsar>().findAll()[0].id);
    const std::size_t eventsBefore = events().size();
    AnalyticsKpiService kpis(*service);
    const DateTime debut = DateTime::local(2025, 4, 1), fin = DateTime::local(2025, 4, 30, 23, 59, 59);
    EXPECT_DOUBLE_EQ(kpis.getIndicateursForPeriod(debut, fin).margeBrute, (100.0 * 2 + 80) + 50);

    service->migrateVenteLignesPrixAchat();

    const auto s1 = *service->getVenteById("s1");
    EXPECT_EQ(s1.lignes[0].prixAchat, 60);
    EXPECT_EQ(s1.lignes[1].prixAchat, 120);
    EXPECT_FALSE(service->getVenteById("s2")->lignes[0].prixAchat);
    EXPECT_EQ(service->getVenteById("s3")->lignes[0].prixAchat, 60);
    const double marge = (100.0 - 60) * 2 + (200 - 120) + 50;
    EXPECT_DOUBLE_EQ(kpis.getIndicateursForPeriod(debut, fin).margeBrute, marge);
    EXPECT_DOUBLE_EQ(kpis.getIndicateursFromDocuments(debut, fin).margeBrute, marge);
    ASSERT_TRUE(summaries::allReady(db()));
    expectExact("after the migration");
    const auto stampsAfter = service->rowStamps(VenteIsar::schema(), db().collection<VenteIsar>().findAll()[0].id);
    ASSERT_TRUE(stampsBefore && stampsAfter);
    EXPECT_EQ(stampsAfter->modifiedAt, stampsBefore->modifiedAt);
    EXPECT_EQ(stampsAfter->changedAt, stampsBefore->changedAt);
    EXPECT_EQ(events().size(), eventsBefore);

    const auto revision = service->collectionRevision(VenteIsar::schema());
    service->migrateVenteLignesPrixAchat();
    EXPECT_EQ(service->collectionRevision(VenteIsar::schema()), revision);
}

// Clients' purchase totals stored while a payer's share still counted as the
// client's: the start-up migration sets each covered client's total to the
// client's share of its paid sales, as an absolute figure (a copy of the file
// migrated again, or another site, finds the same), so the list agrees with
// analytics; a client without covered sales keeps its stored total.
// A bar's day worked by hand: beers sold 1 180 VAT included (1 000 before
// the 18 % VAT) bought 500, a set menu sold 5 900 (5 000 before VAT)
// whose dish (2 000) and beer (500) were bought, and a beer sold with a 10 %
// discount on the whole sale. The margin is the sales without tax less what
// was sold at its cost, the set menu at its components' cost.
TEST_F(SalesSummaryTest, TheMarginLeavesOutTheTaxAndCountsASetMenuAtItsComponentsCost) {
    service->addArticle({.id = "biere", .nom = "Bière", .prixAchat = 500});
    service->addArticle({.id = "plat", .nom = "Plat du jour", .prixAchat = 2000});
    const DateTime t = DateTime::local(2026, 5, 1);
    service->addFormule(catalogue::Formule{
        .id = "menu", .code = "M1", .nom = "Menu", .prixVente = 5900, .tva = 18,
        .lignes = {catalogue::FormuleLigne{.id = "fl1", .formuleId = "menu", .articleId = "plat", .articleNom = "Plat"},
                   catalogue::FormuleLigne{.id = "fl2", .formuleId = "menu", .articleId = "biere", .articleNom = "Bière"}},
        .createdAt = t, .updatedAt = t});
    auto taxed = [](ventes::LigneVente l) {
        l.tva = 18;
        return l;
    };
    ventes::LigneVente menu = taxed(line("menu", 1, 5900));
    menu.formuleId = "menu";
    const DateTime jour = DateTime::local(2026, 5, 6, 20);
    service->addVente(sale("b1", jour, VS::payee, "Alice", std::nullopt, std::nullopt,
                           {taxed(line("biere", 4, 1180, 0, 500.0)), menu}));
    service->addVente(sale("b2", jour + std::chrono::hours(1), VS::payee, "Alice", std::nullopt, std::nullopt,
                           {taxed(line("biere", 1, 1180, 0, 500.0))}, 10));
    service->addVente(sale("b3", jour, VS::annulee, "Alice", std::nullopt, std::nullopt,
                           {taxed(line("biere", 9, 1180, 0, 500.0))}));
    expectExact("a day with a set menu");

    const double ht = 4 * 1000 + 5000 + 900;
    const double marge = (4 * 1000 - 4 * 500) + (5000 - 2000 - 500) + (900 - 500);  // 4 900
    AnalyticsKpiService kpis(*service);
    const DateTime debut = DateTime::local(2026, 5, 6), fin = DateTime::local(2026, 5, 6, 23, 59, 59);
    for (const auto& [nom, r] : {std::pair{"summaries", kpis.getIndicateursForPeriod(debut, fin)},
                                 std::pair{"documents", kpis.getIndicateursFromDocuments(debut, fin)}}) {
        SCOPED_TRACE(nom);
        EXPECT_NEAR(r.totalCA, 4 * 1180 + 5900 + 1180 * 0.9, 1e-6) << "the turnover keeps its tax";
        EXPECT_NEAR(r.margeBrute, marge, 1e-6);
        EXPECT_NEAR(r.tauxMargeBrute, marge / ht * 100, 1e-6);
    }
    // A period cutting into the day reads part of it from the documents.
    EXPECT_NEAR(kpis.getIndicateursForPeriod(debut, jour + std::chrono::minutes(30)).margeBrute, marge - 400, 1e-6);
    EXPECT_NEAR(kpis.getMargeBruteForPeriod(debut, fin), marge, 1e-6);
    EXPECT_NEAR(kpis.getTauxMargeBruteForPeriod(debut, fin), marge / ht * 100, 1e-6);

    // A file whose day summary was kept by the former rule rebuilds it once.
    db().withWriteConnection([&](SqliteConnection& c) {
        c.execute("UPDATE \"_summary_versions\" SET \"version\" = 1 WHERE \"name\" = ?", {summaries::kSalesByHour});
    });
    summaries::install(db());
    EXPECT_FALSE(summaries::isReady(db(), summaries::kSalesByHour));
    summaries::rebuild(db());
    ASSERT_TRUE(summaries::allReady(db()));
    EXPECT_NEAR(kpis.getIndicateursForPeriod(debut, fin).margeBrute, marge, 1e-6);
}

// A day of sales with discounts on the whole cart, worked by hand: the
// amount without tax the screens read (here the margin, nothing having a
// purchase price) is the one the sale's parts make and the books credit to
// the sales: the cart discount split over the lines to the franc, then the
// VAT each net holds. Milk x 2 at 3 975, 10 % off: 7 155 holding 1 155 of
// VAT, 6 000. Rice 8 000 less 10 %, ten books at 150 and four loaves at 250,
// 5 % off: 485 split 360, 75 and 50, 5 736 + 1 425 + 797. Three lines of
// 100, 3,5 % off: 11 split 4, 4 and 3, 81 each.
TEST_F(SalesSummaryTest, TheAmountWithoutTaxIsTheOneTheSalesPartsMake) {
    auto taxee = [](ventes::LigneVente l, double tva) {
        l.tva = tva;
        return l;
    };
    const DateTime jour = DateTime::local(2026, 6, 3, 10);
    const std::vector<ventes::Vente> ventes = {
        sale("r1", jour, VS::payee, "Alice", std::nullopt, std::nullopt, {taxee(line("lait", 2, 3975), 19.25)}, 10),
        sale("r2", jour, VS::payee, "Alice", std::nullopt, std::nullopt,
             {taxee(line("riz", 1, 8000, 10), 19.25), taxee(line("cahier", 10, 150), 0),
              taxee(line("pain", 4, 250), 19.25)},
             5),
        sale("r3", jour, VS::payee, "Alice", std::nullopt, std::nullopt,
             {taxee(line("a", 1, 100), 19.25), taxee(line("b", 1, 100), 19.25), taxee(line("c", 1, 100), 19.25)},
             3.5),
    };
    Montant parts;
    for (const auto& v : ventes) {
        service->addVente(v);
        for (const auto& p : ventes::partsDesLignes(v.lignes, v.remiseGlobale)) parts += p.ht;
    }
    expectExact("sales with a cart discount");
    const double ht = 6000 + (5736 + 1425 + 797) + 3 * 81;
    EXPECT_DOUBLE_EQ(parts.valeur(), ht);
    AnalyticsKpiService kpis(*service);
    const DateTime debut = DateTime::local(2026, 6, 3), fin = DateTime::local(2026, 6, 3, 23, 59, 59);
    for (const auto& [nom, r] : {std::pair{"summaries", kpis.getIndicateursForPeriod(debut, fin)},
                                 std::pair{"documents", kpis.getIndicateursFromDocuments(debut, fin)}}) {
        SCOPED_TRACE(nom);
        EXPECT_DOUBLE_EQ(r.margeBrute, ht);
    }
}

TEST_F(SalesSummaryTest, CoveredClientsGetTheirPurchaseTotalFromTheirOwnShareOnce) {
    const DateTime jour = DateTime::local(2025, 4, 10, 10);
    const auto client = [&](const std::string& id, const std::string& nom, double totalAchats) {
        clients::Client c;
        c.id = id;
        c.code = "C-" + id;
        c.nom = nom;
        c.totalAchats = totalAchats;
        service->addClientModel(c);
    };
    // The old figures: every covered sale counted whole, a cancellation left a residue.
    client("c1", "Client Un", 10000 + 3000 + 1000 + 500);
    client("c2", "Client Deux", 777);  // brought in by the import, no covered sale
    client("c3", "Client Trois", 400);
    const auto couverte = [&](ventes::Vente v, std::vector<ventes::Paiement> paiements) {
        v.tiersPayantId = "tp";
        v.couvertureTiers = 0.8;
        v.paiements = std::move(paiements);
        return v;
    };
    using ventes::TypePaiement;
    const ventes::Paiement tiers{.id = "t", .type = TypePaiement::avoir, .nomMode = "Tiers payant", .montant = 8000};
    // The covered sales as the previous release stored them, for the
    // migration to read: rows without the payer's share on its account.
    std::optional<comptabilite::SoldesDesTiersRompusAttendus> ventesAnciennes(std::in_place);
    service->addVente(couverte(sale("s1", jour, VS::payee, "Alice", "c1", "Client Un", {line("a1", 1, 10000)}),
                               {tiers, {.id = "e", .type = TypePaiement::especes, .montant = 2000}}));
    service->addVente(sale("s2", jour, VS::payee, "Alice", "c1", "Client Un", {line("a1", 1, 3000)}));
    // Covered by rate, the payer's payment taken off: the client paid it all.
    service->addVente(couverte(sale("s3", jour, VS::payee, "Alice", "c1", "Client Un", {line("a1", 1, 1000)}),
                               {{.id = "e", .type = TypePaiement::especes, .montant = 1000}}));
    service->addVente(couverte(sale("s4", jour, VS::annulee, "Alice", "c1", "Client Un", {line("a1", 1, 500)}), {}));
    service->addVente(sale("s5", jour, VS::payee, "Bob", "c2", "Client Deux", {line("a1", 1, 500)}));
    service->addVente(couverte(sale("s6", jour, VS::annulee, "Bob", "c3", "Client Trois", {line("a1", 1, 2000)}),
                               {tiers}));
    service->addVente(couverte(sale("s7", jour, VS::brouillon, "Bob", "c3", "Client Trois", {line("a1", 1, 90)}), {}));
    ventesAnciennes.reset();
    const auto cleC1 = db().collection<ClientIsar>().getBy("businessId", "c1")->id;
    const auto stampsBefore = service->rowStamps(ClientIsar::schema(), cleC1);
    const std::size_t eventsBefore = events().size();

    service->migrateClientsTotalAchats();

    const std::map<std::string, double> attendus{{"c1", 2000 + 3000 + 1000}, {"c2", 777}, {"c3", 0}};
    const auto verifier = [&](const char* etape) {
        SCOPED_TRACE(etape);
        for (const auto& [id, total] : attendus) EXPECT_DOUBLE_EQ(service->getClientModelById(id)->totalAchats, total) << id;
    };
    verifier("migrated");
    AnalyticsKpiService kpis(*service);
    const auto indicateurs = kpis.getIndicateursForPeriod(DateTime::local(2025, 4, 1), DateTime::local(2025, 4, 30));
    const auto un = std::find_if(indicateurs.topClients.begin(), indicateurs.topClients.end(),
                                 [](const auto& c) { return c.nom == "Client Un"; });
    ASSERT_NE(un, indicateurs.topClients.end());
    EXPECT_DOUBLE_EQ(un->ca, attendus.at("c1"));
    const auto stampsAfter = service->rowStamps(ClientIsar::schema(), cleC1);
    ASSERT_TRUE(stampsBefore && stampsAfter);
    EXPECT_EQ(stampsAfter->modifiedAt, stampsBefore->modifiedAt);
    EXPECT_EQ(stampsAfter->changedAt, stampsBefore->changedAt);
    EXPECT_EQ(events().size(), eventsBefore);

    const auto revision = service->collectionRevision(ClientIsar::schema());
    service->migrateClientsTotalAchats();
    EXPECT_EQ(service->collectionRevision(ClientIsar::schema()), revision);
    // The file copied to a site that has not recorded the migration: the same figures, nothing taken off twice.
    db().withWriteConnection([&](SqliteConnection& c) { c.exec(R"(DELETE FROM "_data_migrations")"); });
    service->migrateClientsTotalAchats();
    verifier("migrated again");
}

}  // namespace
}  // namespace tavrin::analytiques
