/*
 * Seeds a test database with sales and checks what loadFigures makes of them: monthly turnover,
 * payment split, rankings, point-of-sale counts and module sections. The fixture holds the local
 * time zone and a set of figure sources that starts empty, so a figure fed by a source is absent
 * until a test plugs one in. A test stores its sales through the service, loads with a fixed "now"
 * and compares with amounts worked out by hand. Two tests load twice, from the summaries and with
 * fromDocuments from the sales, and expect the same answer from both paths.
 */
#include <algorithm>
#include <optional>
#include <gtest/gtest.h>

#include "core/currency/app_constants.h"
#include "database_service_fixture.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "features/home/screens/home_figures.h"
#include "scoped_time_zone.h"

namespace tavrin::home {
namespace {

using ventes::LigneVente;
using ventes::Paiement;
using ventes::StatutVente;
using ventes::TypePaiement;
using ventes::Vente;

// Builds a sale with one line. The line's articleId is "a" for every sale while its name follows
// the sale's id, so articles are told apart here by name only. The line discount is a percentage:
// 1000 x 2 with a discount of 10 comes to 1800.
Vente sale(const std::string& id, DateTime date, StatutVente statut, double prix, double quantite = 1,
           std::vector<Paiement> paiements = {}, double remise = 0) {
    Vente v;
    v.id = id;
    v.reference = "T-" + id;
    v.date = date;
    v.createdAt = date;
    v.statut = statut;
    v.lignes.push_back(LigneVente{.id = id + "-l", .articleId = "a", .articleNom = "Article " + id,
                                  .quantite = quantite, .prixUnitaireHT = prix, .remise = remise});
    v.paiements = std::move(paiements);
    return v;
}

// Every payment gets the id "p", even two on one sale; the amounts must be summed by mode and not
// by payment id.
Paiement pay(TypePaiement t, double montant) { return Paiement{.id = "p", .type = t, .montant = montant}; }

class HomeFiguresTest : public tavrin::testing::DatabaseServiceTest {
protected:
    void SetUp() override {
        // The base fixture goes first, as it prepares the service the tests use; the constants are
        // then put back to their defaults before the test body runs.
        DatabaseServiceTest::SetUp();
        AppConstants::resetToDefaults();
    }
    // Leaves fromDocuments at its default; tests that need the read from the sales themselves
    // build their request by hand.
    Figures load(bool admin, bool pos, ModuleFlags flags, bool dashboard, DateTime now) {
        return loadFigures(*service, sources, {.admin = admin, .pos = pos, .flags = flags, .dashboard = dashboard, .now = now});
    }
    // Built with the fixture, so the zone is in place before SetUp and before a test makes its
    // first DateTime::local.
    tavrin::testing::ScopedTimeZone tz{"Europe/Paris"};
    // Googletest builds a new fixture for each test, so a source plugged in by one test is not
    // there in the next.
    FigureSources sources;
};

TEST_F(HomeFiguresTest, SixMonthLabelsCrossTheYear) {
    // The current month comes last: February 2026 is the sixth label and the window opens in
    // September 2025.
    EXPECT_EQ(sixMonthLabels(DateTime::local(2026, 2, 10)),
              (std::vector<std::string>{"Sep", "Oct", "Nov", "Déc", "Jan", "Fév"}));
    // The 31st is the awkward day for month arithmetic, since November and September have no 31st;
    // each month must still appear once.
    EXPECT_EQ(sixMonthLabels(DateTime::local(2026, 1, 31, 23)),
              (std::vector<std::string>{"Aoû", "Sep", "Oct", "Nov", "Déc", "Jan"}));
    const auto months = sixMonths(DateTime::local(2026, 2, 10));
    EXPECT_EQ(months.front().start, DateTime::local(2025, 9, 1));
    // A month's end is inclusive and is its last microsecond, not the first instant of the next
    // month.
    EXPECT_EQ(months.back().end, DateTime::local(2026, 2, 28, 23, 59, 59, 999, 999));
}

TEST_F(HomeFiguresTest, ASaleInTheLastSecondBelongsToItsDayAndMonth) {
    // 31 January at 23:59:59.4: the day and the month used to end at 23:59:59.
    service->addVente(sale("late", DateTime::local(2026, 1, 31, 23, 59, 59, 400), StatutVente::payee, 500, 1,
                           {pay(TypePaiement::especes, 500)}));
    service->addVente(sale("feb", DateTime::local(2026, 2, 1, 0, 0, 0), StatutVente::payee, 70, 1,
                           {pay(TypePaiement::cb, 70)}));
    // Noon, hours before the "late" sale: the day and month windows run to their own end and do
    // not stop at "now".
    const DateTime now = DateTime::local(2026, 1, 31, 12);
    const Figures a = load(true, false, {}, true, now);
    ASSERT_TRUE(a.complete) << a.error;
    // 500 and not 570: the February sale, made one second after 23:59:59, stays out of January.
    EXPECT_EQ(a.admin->caByMonth.back(), 500);
    EXPECT_EQ(a.admin->paymentTotals.at(TypePaiement::especes), 500);
    EXPECT_FALSE(a.admin->paymentTotals.contains(TypePaiement::cb));
    const Figures p = load(false, true, {}, false, now);
    EXPECT_EQ(p.pos->payees, 1);
    EXPECT_EQ(p.pos->ventesByMonth.back(), 1);
}

TEST_F(HomeFiguresTest, CancelledSalesCountInNeitherTheAdminSplitNorThePointOfSaleCounts) {
    const DateTime now = DateTime::local(2026, 3, 12, 15);
    // Two cash payments on one sale, 60 and 40, are expected as one entry of 100 in the split.
    service->addVente(sale("v1", DateTime::local(2026, 3, 12, 9), StatutVente::payee, 100, 1,
                           {pay(TypePaiement::especes, 60), pay(TypePaiement::especes, 40)}));
    service->addVente(sale("v2", DateTime::local(2026, 3, 12, 10), StatutVente::annulee, 300, 1,
                           {pay(TypePaiement::cb, 300)}));
    // Validated but not paid, and without payments: it counts in the day's sales, yet adds nothing
    // to the split, the turnover or the monthly count.
    service->addVente(sale("v3", DateTime::local(2026, 3, 12, 11), StatutVente::validee, 50));
    service->addVente(sale("old", DateTime::local(2026, 1, 5, 11), StatutVente::payee, 900, 1,
                           {pay(TypePaiement::cheque, 900)}));

    const Figures a = load(true, false, {}, false, now);
    // The split shares out the day's turnover: the cancelled sale's card payment is in neither.
    EXPECT_EQ(a.admin->paymentTotals, (std::map<PaymentMode, double>{{TypePaiement::especes, 100}}));
    // The window is October to March, so the January sale sits at index 3. March holds only the
    // 100 of v1, without the cancelled 300 or the unpaid 50.
    EXPECT_EQ(a.admin->caByMonth, (std::vector<double>{0, 0, 0, 900, 0, 100}));

    const Figures p = load(false, true, {}, false, now);
    EXPECT_EQ(p.pos->payees, 1);
    EXPECT_EQ(p.pos->annulees, 1);
    // The paid v1 and the validated v3; the cancelled v2 is counted apart in annulees.
    EXPECT_EQ(p.pos->jour, 2);
    // The point-of-sale home splits the same amounts as the administrator's.
    EXPECT_EQ(p.pos->paymentTotals, a.admin->paymentTotals);
    // The monthly counts take paid sales only, so March shows 1 although the day shows 2.
    EXPECT_EQ(p.pos->ventesByMonth, (std::vector<std::int64_t>{0, 0, 0, 1, 0, 1}));
}

TEST_F(HomeFiguresTest, APayersShareIsSplitOutAsTiersPayantNotAsACreditNote) {
    const DateTime now = DateTime::local(2026, 3, 12, 15);
    // Both this payment and the next have the type avoir; the mode's name alone tells the payer's
    // share from a credit note.
    ventes::Paiement tiers = pay(TypePaiement::avoir, 8000);
    tiers.nomMode = "Tiers payant";
    ventes::Paiement avoir = pay(TypePaiement::avoir, 500);
    avoir.nomMode = "Avoir";
    {
        // A walk-in sale partly paid by an "Avoir", which a validation now
        // refuses: the row as an earlier release stored it, the payer's share
        // without its entry.
        comptabilite::SoldesDesTiersRompusAttendus venteAncienne;
        service->addVente(sale("v1", DateTime::local(2026, 3, 12, 9), StatutVente::payee, 10500, 1,
                               {tiers, avoir, pay(TypePaiement::especes, 2000)}));
    }
    const Figures a = load(true, false, {}, false, now);
    // The flag is part of the map key, so 8000 and 500 stay two entries instead of merging into
    // 8500 under avoir.
    const PaymentMode tiersPayant{TypePaiement::avoir, true};
    EXPECT_EQ(a.admin->paymentTotals, (std::map<PaymentMode, double>{
                                          {TypePaiement::especes, 2000}, {TypePaiement::avoir, 500}, {tiersPayant, 8000}}));
    EXPECT_EQ(paymentLabel(tiersPayant), "Tiers payant");
    EXPECT_EQ(paymentLabel(TypePaiement::avoir), "Avoir");
    // The two modes share a type, so a colour chosen by type alone would make them look the same.
    EXPECT_NE(homePaymentColor(tiersPayant), homePaymentColor(TypePaiement::avoir));
    const Figures p = load(false, true, {}, false, now);
    EXPECT_EQ(p.pos->paymentTotals, a.admin->paymentTotals);
}

TEST_F(HomeFiguresTest, TopClientsAndArticlesOfTheYear) {
    const DateTime now = DateTime::local(2026, 6, 15);
    // 1000 x 2 less 10 % is 1800; with the 100 of a2 the client c1 reaches 1900.
    Vente a1 = sale("a1", DateTime::local(2026, 2, 1), StatutVente::payee, 1000, 2, {}, 10);
    a1.clientId = "c1";
    a1.clientNom = "Awa";
    Vente a2 = sale("a2", DateTime::local(2026, 3, 1), StatutVente::payee, 100);
    a2.clientId = "c1";
    a2.clientNom = "Awa Diop";
    // Given the name of the first sale's article, so that both lines fall in one group of quantity
    // 2 + 1 = 3.
    a2.lignes[0].articleNom = "Article a1";
    Vente b = sale("b", DateTime::local(2026, 4, 1), StatutVente::payee, 500);
    // A name without a client id still makes a client of the ranking.
    b.clientNom = "Bintou";
    // With neither id nor name it is left out of the clients, though its 5000 would put it first;
    // its article is still ranked.
    Vente anon = sale("anon", DateTime::local(2026, 4, 2), StatutVente::payee, 5000);
    // Nine pieces at 9000 would lead both rankings if cancelled sales counted.
    Vente cancelled = sale("x", DateTime::local(2026, 4, 3), StatutVente::annulee, 9000, 9);
    cancelled.clientNom = "Zoé";
    Vente lastYear = sale("ly", DateTime::local(2025, 12, 31, 23), StatutVente::payee, 7000);
    lastYear.clientNom = "Ancien";
    for (const Vente& v : {a1, a2, b, anon, cancelled, lastYear}) service->addVente(v);

    const Figures f = load(true, false, {}, true, now);
    ASSERT_TRUE(f.complete) << f.error;
    const auto& c = f.admin->topClients;
    ASSERT_EQ(c.size(), 2u);
    // Sales are read newest first: the March name is the group's.
    EXPECT_EQ(c[0].name, "Awa Diop");
    EXPECT_DOUBLE_EQ(c[0].revenue, 1900);
    EXPECT_EQ(c[0].sales, 2);
    EXPECT_EQ(c[1].name, "Bintou");
    const auto& t = f.admin->topArticles;
    ASSERT_EQ(t.size(), 3u);
    // First by quantity, 3 against 1, and not by revenue: the anonymous sale's article brought in
    // 5000 against 1900.
    EXPECT_EQ(t[0].name, "Article a1");
    EXPECT_DOUBLE_EQ(t[0].quantity, 3);
    EXPECT_DOUBLE_EQ(t[0].revenue, 1800 + 100);
}

// The months and the year's rankings read from the summaries equal the ones
// computed from the sales (paid, cancelled and pending sales, clients by id
// or by name, discounts, a payer organisation's share, a sale of last year
// and one of next month); a cancellation moves them in its own transaction.
TEST_F(HomeFiguresTest, TheYearFromTheSummariesEqualsTheYearFromTheSales) {
    // The six months run from April to September, so index 0 of caByMonth is April.
    const DateTime now = DateTime::local(2026, 9, 20, 10);
    const StatutVente statuts[] = {StatutVente::payee, StatutVente::payee, StatutVente::annulee, StatutVente::payee,
                                   StatutVente::validee};
    // Sale rows of every shape the summaries read, most of which no
    // validation makes (walk-in sales left unpaid, a payer's share taken as
    // credit under its name): stored as rows, the payers' shares without
    // their entries.
    std::optional<comptabilite::SoldesDesTiersRompusAttendus> lignesBrutes(std::in_place);
    service->isar().writeTxn([&] {
        for (int i = 0; i < 120; ++i) {
            // The moduli spread the cases: 3 in 5 sales are paid, and days stop at 27 so that they
            // exist in February too. For i = 3 this gives a paid sale on 4 April at 11:00, 4
            // pieces at 121.
            Vente v = sale("s" + std::to_string(i), DateTime::local(2026, 1 + i % 9, 1 + i % 27, 8 + i % 12),
                           statuts[i % 5], 100.0 + i * 7, 1 + i % 4, {pay(TypePaiement::especes, 50)}, i % 3 * 5.0);
            v.lignes[0].articleNom = "Article " + std::to_string(i % 11);
            // Added before the payer's share is worked out below, as that share is 80 % of the
            // sale's whole total.
            v.lignes.push_back(LigneVente{.id = v.id + "-m", .articleId = "b", .articleNom = "Sac",
                                          .quantite = 0.5, .prixUnitaireHT = 30});
            v.remiseGlobale = i % 7 == 0 ? 2.5 : 0;
            if (i % 4 != 0) v.clientId = "c" + std::to_string(i % 13);
            // A sale without a name has i % 6 == 5, hence an odd i and always a client id. The
            // rows are thus of three kinds: id and name, name only, id only.
            if (i % 6 != 5) v.clientNom = (v.clientId ? "Client " : "Passant ") + std::to_string(i % 13);
            if (i % 8 == 1) {
                // 80 % covered by the payer organisation: only the rest is the client's.
                Paiement tiers = pay(TypePaiement::credit, 0.8 * (v.sousTotal() - v.remiseMontant()));
                tiers.nomMode = "Tiers payant";
                v.paiements.push_back(tiers);
            }
            service->addVente(v);
        }
    });
    // Carries the id and name of a client of this year, so a leak across the year's start would
    // show in that client's revenue.
    Vente ancienne = sale("ly", DateTime::local(2025, 12, 31, 23, 30), StatutVente::payee, 7000);
    ancienne.clientNom = "Client 1";
    ancienne.clientId = "c1";
    service->addVente(ancienne);
    service->addVente(sale("next", DateTime::local(2026, 10, 1, 0, 0, 1), StatutVente::payee, 6000));
    // 160000 of the 200000 is the payer's, which leaves 40000 to the client c1: large enough to
    // make a wrongly counted share obvious.
    Vente couverte = sale("big", DateTime::local(2026, 7, 3, 11), StatutVente::payee, 200000);
    couverte.clientId = "c1";
    couverte.clientNom = "Client 1";
    Paiement tiers = pay(TypePaiement::credit, 160000);
    tiers.nomMode = "Tiers payant";
    couverte.paiements = {pay(TypePaiement::especes, 40000), tiers};
    service->addVente(couverte);
    // Ended before any figure is loaded and before the cancellation below, which is an ordinary
    // update.
    lignesBrutes.reset();

    // Loads the same request by both paths and hands the summaries' figures back through s,
    // because a function using ASSERT must return void. Names and counts must match exactly;
    // amounts are sums of doubles reached by two routes and get a small tolerance.
    const auto expectSame = [&](const char* step, Figures& s) {
        SCOPED_TRACE(step);
        const FigureRequest admin{.admin = true, .dashboard = true, .now = now};
        FigureRequest adminDocs = admin;
        adminDocs.fromDocuments = true;
        s = loadFigures(*service, sources, admin);
        const Figures d = loadFigures(*service, sources, adminDocs);
        ASSERT_TRUE(s.complete && d.complete) << s.error << d.error;
        ASSERT_EQ(s.admin->caByMonth.size(), d.admin->caByMonth.size());
        for (std::size_t i = 0; i < s.admin->caByMonth.size(); ++i)
            EXPECT_NEAR(s.admin->caByMonth[i], d.admin->caByMonth[i], 1e-6) << i;
        ASSERT_EQ(s.admin->topClients.size(), d.admin->topClients.size());
        for (std::size_t i = 0; i < s.admin->topClients.size(); ++i) {
            EXPECT_EQ(s.admin->topClients[i].name, d.admin->topClients[i].name) << i;
            EXPECT_EQ(s.admin->topClients[i].sales, d.admin->topClients[i].sales) << i;
            EXPECT_NEAR(s.admin->topClients[i].revenue, d.admin->topClients[i].revenue, 1e-6) << i;
        }
        ASSERT_EQ(s.admin->topArticles.size(), d.admin->topArticles.size());
        for (std::size_t i = 0; i < s.admin->topArticles.size(); ++i) {
            EXPECT_EQ(s.admin->topArticles[i].name, d.admin->topArticles[i].name) << i;
            EXPECT_NEAR(s.admin->topArticles[i].quantity, d.admin->topArticles[i].quantity, 1e-9) << i;
            EXPECT_NEAR(s.admin->topArticles[i].revenue, d.admin->topArticles[i].revenue, 1e-6) << i;
        }
        const FigureRequest pos{.pos = true, .now = now};
        FigureRequest posDocs = pos;
        posDocs.fromDocuments = true;
        EXPECT_EQ(loadFigures(*service, sources, pos).pos->ventesByMonth,
                  loadFigures(*service, sources, posDocs).pos->ventesByMonth);
    };
    Figures before;
    expectSame("the year", before);
    // A failed ASSERT inside the lambda leaves only the lambda, so the test checks for itself that
    // there are figures to read.
    ASSERT_TRUE(before.admin);
    // Of the covered sales only the client's 20 % is the client's revenue.
    const auto c1 = std::find_if(before.admin->topClients.begin(), before.admin->topClients.end(),
                                 [](const TopClient& c) { return c.name == "Client 1"; });
    ASSERT_NE(c1, before.admin->topClients.end());
    double attendu = 0;
    for (const auto& v : service->getVentes()) {
        // The name is required as well as the id: s53 is a paid sale of c1 without a name, and its
        // amount is not in the client's ranked revenue.
        if (v.statut != StatutVente::payee || v.clientId != "c1" || !v.clientNom || v.date.year() != 2026) continue;
        const bool tiersPayant = std::any_of(v.paiements.begin(), v.paiements.end(),
                                             [](const Paiement& p) { return p.nomMode == "Tiers payant"; });
        attendu += (v.sousTotal() - v.remiseMontant()) * (tiersPayant ? 0.2 : 1.0);
    }
    // The large covered sale gives exactly 40000 (20 % of 200000); anything above proves that
    // other sales of c1 are in the sum too.
    EXPECT_GT(attendu, 40000);
    EXPECT_NEAR(c1->revenue, attendu, 1e-6);

    // A cancellation rolled back leaves the summaries as they were; one
    // that ends takes the sale out of them in its own write.
    Vente s3 = *service->getVenteById("s3");
    // s3 is dated in April, the first of the six months. Its amount is 4 x 121 + 0.5 x 30 = 499,
    // with no discount.
    const double avril = before.admin->caByMonth[0];
    const double montant = s3.sousTotal() - s3.remiseMontant();
    s3.statut = StatutVente::annulee;
    // The exception comes after the update, so both the sale's row and the change to the summaries
    // must be undone with the transaction.
    EXPECT_THROW(service->isar().writeTxn([&] {
        service->updateVente(s3);
        throw std::runtime_error("interrompue");
    }),
                 std::runtime_error);
    EXPECT_DOUBLE_EQ(loadFigures(*service, sources, {.admin = true, .dashboard = true, .now = now}).admin->caByMonth[0],
                     avril);
    // The same cancelled copy, now written for good.
    service->updateVente(s3);
    Figures after;
    expectSame("after a cancellation", after);
    ASSERT_TRUE(after.admin);
    // April loses the 499 of s3 once; a rolled back attempt that had left a trace would take it
    // off twice.
    EXPECT_NEAR(after.admin->caByMonth[0], avril - montant, 1e-6);
}

// A covered sale is split by its payments, the money actually taken, in the
// summaries and in the sales alike, whatever its coverage rate says.
TEST_F(HomeFiguresTest, ACoveredClientsRevenueFollowsThePaymentsNotTheRate) {
    const DateTime now = DateTime::local(2026, 5, 20, 10);
    struct Cas {
        const char* client;
        std::vector<Paiement> paiements;
        double revenue;
    };
    const auto tiers = [](double montant, const char* nom) {
        Paiement p = pay(TypePaiement::avoir, montant);
        p.nomMode = nom;
        return p;
    };
    // All three sales are of 1000 with a rate of 80 %, which alone would give 200 each. Without a
    // payer's payment the client keeps 1000; a mode in capitals with a tab and a space around it
    // is still recognised and leaves 200; a share of 5000 leaves 0, not -4000.
    const std::vector<Cas> cas{
        {"Sans paiement du tiers", {pay(TypePaiement::especes, 1000)}, 1000},
        {"Mode en capitales", {tiers(800, "\tTIERS PAYANT "), pay(TypePaiement::especes, 200)}, 200},
        {"Tiers au-delà du total", {tiers(5000, "Tiers payant")}, 0},
    };
    int n = 0;
    for (const Cas& c : cas) {
        ++n;
        Vente v = sale("v" + std::to_string(n), DateTime::local(2026, 5, 2, 9 + n), StatutVente::payee, 1000, 1,
                       c.paiements);
        // One client per case, so that their revenues are not added together.
        v.clientId = "c" + std::to_string(n);
        v.clientNom = c.client;
        v.tiersPayantId = "tp";
        v.couvertureTiers = 80;
        // The payer's modes as earlier releases wrote them, one beyond the
        // sale, which no validation makes: rows without the share's entry.
        comptabilite::SoldesDesTiersRompusAttendus venteAncienne;
        service->addVente(v);
    }
    for (const bool fromDocuments : {false, true}) {
        SCOPED_TRACE(fromDocuments ? "sales" : "summaries");
        const Figures f =
            loadFigures(*service, sources, {.admin = true, .dashboard = true, .now = now, .fromDocuments = fromDocuments});
        ASSERT_TRUE(f.complete) << f.error;
        for (const Cas& c : cas) {
            const auto it = std::find_if(f.admin->topClients.begin(), f.admin->topClients.end(),
                                         [&](const TopClient& t) { return t.name == c.client; });
            // A client whose revenue is 0 may be missing from the ranking or be listed with 0;
            // both are accepted.
            if (c.revenue == 0 && it == f.admin->topClients.end()) continue;
            ASSERT_NE(it, f.admin->topClients.end()) << c.client;
            EXPECT_NEAR(it->revenue, c.revenue, 1e-9) << c.client;
        }
    }
}

TEST(HomeTrend, ThisMonthAgainstThePreviousOne) {
    // Only the last two months matter: (1120 - 1000) / 1000 is +12 %.
    EXPECT_EQ(monthTrend({0, 0, 0, 0, 1000, 1120}), "+12%");
    EXPECT_EQ(monthTrend({0, 0, 0, 0, 1000, 500}), "-50%");
    EXPECT_EQ(monthTrend({0, 0, 0, 0, 1000, 1000}), "+0%");
    // From a month at zero there is no percentage to give, and the same goes for an empty list.
    EXPECT_EQ(monthTrend({0, 0, 0, 0, 0, 800}), std::nullopt);
    EXPECT_EQ(monthTrend({}), std::nullopt);
}

TEST_F(HomeFiguresTest, AbsentSourcesHideTheirFiguresAndSections) {
    catalogue::Article art;
    art.id = "a1";
    art.nom = "Riz";
    // Inactive on purpose: the first catalogue figure below still reads 1.
    art.actif = false;
    service->addArticle(art);
    const ModuleFlags flags{.catalogue = true, .stocks = true, .tresorerie = true, .clients = true};
    const DateTime now = DateTime::local(2026, 3, 12, 15);

    Figures f = load(false, false, flags, false, now);
    ASSERT_TRUE(f.complete) << f.error;
    auto sections = homeModuleSections(flags, f.modules);
    // Four modules are switched on, but stocks and treasury have no source yet and bring no
    // section.
    ASSERT_EQ(sections.size(), 2u);
    EXPECT_EQ(sections[0].title, "Catalogue");
    ASSERT_EQ(sections[0].items.size(), 2u);  // no promotions source
    EXPECT_EQ(sections[0].items[0].value, "1");
    EXPECT_EQ(sections[0].items[1].value, "0");
    EXPECT_EQ(sections[1].title, "Clients");

    // Plugged in, the stock movements are asked for the day from its start.
    std::optional<std::pair<DateTime, DateTime>> asked;
    // Notes the period it is asked for and answers with an empty object, which must read as 0
    // movements and not hide the figure.
    sources.stockMovementStats = [&](const DateTime& debut, const DateTime& fin) {
        asked = std::pair(debut, fin);
        return Json::object();
    };
    sources.treasuryStats = [] { return Json{{"soldeTotal", 1500}}; };
    // Sources are asked during a load, so the figures must be loaded again to see the new ones.
    f = load(false, false, flags, false, now);
    ASSERT_TRUE(asked);
    EXPECT_TRUE(asked->first.isBefore(asked->second));
    sections = dashboardModuleSections(flags, f.modules);
    ASSERT_EQ(sections.size(), 4u);
    EXPECT_EQ(sections[1].title, "Stocks");
    ASSERT_EQ(sections[1].items.size(), 1u);
    EXPECT_EQ(sections[1].items[0].label, "Mouvements/j");
    EXPECT_EQ(sections[1].items[0].value, "0");
    // The treasury source gave only soldeTotal; an amount it does not mention is shown as zero.
    EXPECT_EQ(sections[2].items[2].value, formatAmount(0));

    // The administrator's banner figures wait for the sales statistics.
    EXPECT_FALSE(load(true, false, {}, true, now).admin->caToday);
    sources.salesStats = [] { return Json{{"caToday", 250.0}, {"caMonth", 900}}; };
    const Figures a = load(true, false, {}, true, now);
    EXPECT_EQ(a.admin->caToday, 250.0);
    // ventesMonth is not in the statistics: once the source exists, a missing key is 0 and not an
    // absent figure.
    EXPECT_EQ(a.admin->ventesMonth, 0);
    EXPECT_EQ(a.admin->soldeTresorerie, 1500.0);
    // This load was made with no module flags, so passing flags at display time is not enough to
    // bring up a section.
    EXPECT_TRUE(homeModuleSections(flags, a.modules).empty());
}

// The load runs in order and stops at the first exception: the point-of-sale and catalogue figures
// come before the treasury and are kept, the clients come after and are never read. The exception
// does not leave loadFigures; its text ends up in error.
TEST_F(HomeFiguresTest, AFailingSourceEndsTheLoadKeepingWhatItFinished) {
    sources.treasuryStats = []() -> Json { throw std::runtime_error("trésorerie injoignable"); };
    const Figures f = load(false, true, {.catalogue = true, .tresorerie = true, .clients = true}, false,
                           DateTime::local(2026, 3, 12));
    EXPECT_FALSE(f.complete);
    EXPECT_EQ(f.error, "trésorerie injoignable");
    EXPECT_TRUE(f.pos);
    EXPECT_TRUE(f.modules.catalogue);
    EXPECT_FALSE(f.modules.clients);
}

TEST(HomeFormats, CountsAndPaymentLabels) {
    EXPECT_EQ(ventesCountLabel(0), "0 vente");
    EXPECT_EQ(ventesCountLabel(1), "1 vente");
    // The count is cut to a whole number, not rounded: 2.7 gives 2. Zero takes the singular, as in
    // French.
    EXPECT_EQ(ventesCountLabel(2.7), "2 ventes");
    EXPECT_EQ(paymentLabel(TypePaiement::mobileMoney), "Mobile Money");
    EXPECT_EQ(paymentLabel(TypePaiement::credit), "Crédit");
    EXPECT_EQ(paymentLabel(TypePaiement::cheque), "Chèque");
}

}  // namespace
}  // namespace tavrin::home
