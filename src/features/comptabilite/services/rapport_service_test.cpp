// The accounting statements over a real database file: the worked year of a
// small business, the report rules as a table, and seeded random books
// whose statements must agree with each other.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "comptabilite_fixture.h"
#include "features/catalogue/models/article.h"
#include "features/comptabilite/services/rapport_service.h"
#include "features/stocks/services/stock_ecriture.h"

namespace tavrin::comptabilite {
namespace {

using testing::ComptaTest;

// One posting line, written positionally in the tests: {"512000", 10, 0} debits 10 and leaves the
// label and account id to their defaults.
struct RsLigne {
    std::string numero;
    double debit = 0;
    double credit = 0;
    std::string libelle = "";
    std::string compteId = "";  // "compte_" + numero when empty
};

// NAN marks a heading the statement does not list. No comparison with NAN succeeds, so a check
// that a heading is worth 0 also proves that the heading is present.
double rsMontant(const Rubriques& r, const std::string& nom) {
    for (const auto& [n, v] : r)
        if (n == nom) return v;
    return NAN;
}

// The helpers are public, and two inherited ones are republished, because the case lambdas and
// rsLivresAleatoires work on the fixture from outside the class.
class RapportTest : public ComptaTest {
public:
    using ComptaTest::avecCompte;
    using ComptaTest::refus;

    // The base set-up comes first, since the seeding and the report service both use the service
    // it prepares.
    void SetUp() override {
        ComptaTest::SetUp();
        seed();
        rapports = std::make_unique<RapportService>(*service);
    }

    // Posts one entry through compta. An entry that moves a 370 account on balance takes a second
    // road, where goods move along with it; drafts never take that road.
    void poster(const DateTime& date, std::vector<RsLigne> lignes, StatutEcriture statut = StatutEcriture::validee,
                const std::string& libelle = "Pièce") {
        // Braced initialisers run left to right, so the id increments n_ before the number reads
        // it. Adding 100000 and dropping the first digit pads with zeros: 7 gives 100007, then
        // OD-2026-00007.
        Ecriture e{.id = "ecr_" + std::to_string(++n_),
                   .numero = "OD-2026-" + std::to_string(100000 + n_).substr(1),
                   .journalId = "journal_od",
                   .journalCode = "OD",
                   .date = date,
                   .libelle = libelle,
                   .statut = statut,
                   .createdAt = date,
                   .updatedAt = date};
        // Net movement of the 370 accounts, debits less credits: 100 debited and 30 credited leave
        // 70 to bring in, a lone credit of 30 gives -30.
        double stock = 0;
        for (const auto& l : lignes) {
            e.lignes.push_back(ligneEcriture(l.compteId.empty() ? "compte_" + l.numero : l.compteId, l.numero,
                                             "Compte " + l.numero, l.libelle, l.debit, l.credit));
            if (l.numero.starts_with("370")) stock += l.debit - l.credit;
        }
        // An entry that debits and credits the stock accounts equally nets to 0 and needs no
        // goods. The exact comparison holds for the random books too: a, then b, then minus (a +
        // b) cancels without a rounding remainder.
        if (statut == StatutEcriture::brouillon || stock == 0) {
            compta->addEcriture(e);
            return;
        }
        // The stock account moves only with the goods it holds: goods worth
        // what its lines move (at 1 each) come in or leave in the same write.
        if (!service->getArticleById("marchandises"))
            service->addArticle(catalogue::Article{.id = "marchandises", .nom = "Marchandises", .prixAchat = 1});
        // One transaction covers both writes, so a refusal of the goods movement does not leave
        // the entry posted alone. The quantity carries the sign of the net movement.
        service->runInWriteTransaction([&] {
            compta->addEcriture(e);
            stocks::changerStock(*service, compta.get(), {{.articleId = "marchandises", .quantite = stock}},
                                 stocks::PosteStock::vente);
        });
    }

    // Noon by default, well inside the day; tests that cut a period within a day give the hour.
    static DateTime jour(int m, int d, int h = 12) { return DateTime::local(2026, m, d, h, 0); }
    const DateTime debut = DateTime::local(2026, 1, 1);
    const DateTime fin = DateTime::local(2026, 12, 31, 23, 59, 59);

    // Trial balance even, every ledger ending at its row's balance, assets
    // equal to liabilities, one result everywhere.
    void verifierCoherence() {
        // The balance drives the check: each of its rows is compared with the ledger of the same
        // account over the same period, then the column totals, the balance sheet and the income
        // statement are compared with each other.
        const auto balance = rapports->getBalance(debut, fin);
        double d = 0, c = 0;
        for (const auto& s : balance) {
            d += s.totalDebit;
            c += s.totalCredit;
            // The emptiness assertion must precede back(), which is undefined on an empty ledger.
            // A failed ASSERT leaves this helper but does not stop the calling test.
            const auto gl = rapports->getGrandLivre(s.compteId, debut, fin);
            ASSERT_FALSE(gl.empty()) << s.numero;
            EXPECT_NEAR(gl.back().soldeCumule, s.totalDebit - s.totalCredit, 1e-6) << s.numero;
        }
        EXPECT_NEAR(d, c, 1e-6);
        const auto bilan = rapports->getBilan(fin);
        EXPECT_NEAR(bilan.totalActif(), bilan.totalPassif(), 1e-6);
        const auto cr = rapports->getCompteResultat(debut, fin);
        // A profit is listed among the liabilities, a loss among the assets as a positive amount.
        // The loss is negated to compare with the signed result: a listed loss of 800 reads as
        // -800.
        const double r = std::isnan(rsMontant(bilan.passif, "Résultat de l'exercice"))
                             ? -rsMontant(bilan.actif, "Perte de l'exercice")
                             : rsMontant(bilan.passif, "Résultat de l'exercice");
        EXPECT_NEAR(r, cr.resultat, 1e-6);
    }

    std::unique_ptr<RapportService> rapports;
    // Grows with each posting and is not reset between the cases of ReportRules, so entry ids stay
    // distinct within a test.
    int n_ = 0;
};

// The expected figures below are worked by hand from these postings, and the same checks run
// twice: before and after the cash account is made inactive.
TEST_F(RapportTest, WorkedYearAddsUpAndSurvivesAnAccountMadeInactive) {
    poster(jour(1, 5), {{"512000", 1000000, 0}, {"101000", 0, 1000000}});
    poster(jour(2, 1), {{"607000", 200000, 0}, {"445660", 36000, 0}, {"401000", 0, 236000}});
    poster(jour(2, 10), {{"411000", 354000, 0}, {"707000", 0, 300000}, {"445710", 0, 54000}});
    poster(jour(3, 1), {{"512000", 354000, 0}, {"411000", 0, 354000}});
    poster(jour(3, 2), {{"401000", 236000, 0}, {"512000", 0, 236000}});
    // A refund credited to the purchases account: it lowers the heading to 200000 - 10000 = 190000
    // instead of counting as income.
    poster(jour(3, 3), {{"512000", 10000, 0}, {"607000", 0, 10000}});
    // A draft, so 628000 must be absent from the ten balance rows and the cash must not drop by
    // 5000.
    poster(jour(3, 4), {{"628000", 5000, 0}, {"530000", 0, 5000}}, StatutEcriture::brouillon);
    poster(jour(3, 5), {{"530000", 50000, 0}, {"706500", 0, 50000, "", "compte_706500"}});

    auto verifier = [&] {
        const auto balance = rapports->getBalance(debut, fin);
        ASSERT_EQ(balance.size(), 10u);
        double d = 0, c = 0;
        for (const auto& s : balance) d += s.totalDebit, c += s.totalCredit;
        // The seven validated entries: 1000000 + 236000 + 354000 + 354000 + 236000 + 10000 +
        // 50000.
        EXPECT_DOUBLE_EQ(d, 2240000);
        EXPECT_DOUBLE_EQ(c, 2240000);
        // Rows come in account number order, which puts 706500 ninth, just before 707000. Its
        // class is expected although the chart has no such account.
        EXPECT_EQ(balance[8].numero, "706500");
        EXPECT_EQ(balance[8].classe, ClasseCompte::classe7_produits);

        const auto gl = rapports->getGrandLivre("compte_512000", debut, fin);
        ASSERT_EQ(gl.size(), 4u);
        // 1000000 + 354000 - 236000 + 10000, the four bank lines in date order.
        EXPECT_DOUBLE_EQ(gl.back().soldeCumule, 1128000);

        const auto cr = rapports->getCompteResultat(debut, fin);
        EXPECT_DOUBLE_EQ(rsMontant(cr.charges, "Achats"), 190000);
        EXPECT_DOUBLE_EQ(rsMontant(cr.produits, "Ventes de produits/marchandises"), 350000);
        EXPECT_DOUBLE_EQ(cr.resultat, 160000);

        const auto bilan = rapports->getBilan(fin);
        // Assets: 1178000 of bank and cash plus 36000 of deductible tax. Liabilities: 1000000 of
        // capital, 160000 of result and 54000 of collected tax.
        EXPECT_DOUBLE_EQ(bilan.totalActif(), 1214000);
        EXPECT_DOUBLE_EQ(bilan.totalPassif(), 1214000);
        // The customer paid in full, yet the heading stays listed at 0, as does the supplier one.
        EXPECT_DOUBLE_EQ(rsMontant(bilan.actif, "Créances clients"), 0);
        EXPECT_DOUBLE_EQ(rsMontant(bilan.passif, "Dettes fournisseurs"), 0);
        EXPECT_DOUBLE_EQ(rsMontant(bilan.actif, "Trésorerie"), 1178000);
        // The sale credited to an account the chart lacks has its own ledger.
        EXPECT_EQ(rapports->getGrandLivre("compte_706500", debut, fin).size(), 1u);
    };
    verifier();
    const auto ouvert = *compta->getCompteById("compte_530000");
    auto caisse = ouvert;
    caisse.actif = false;
    // Both the record as read and the changed copy are passed, hence the copy made above. The
    // second run must find the 50000 still in the cash account.
    compta->modifierCompte(ouvert, caisse);
    verifier();
}

TEST_F(RapportTest, ReportRules) {
    // Each case posts its own entries, then reads the statements. Both steps receive the fixture,
    // so the table can be built before any of them runs.
    struct Case {
        const char* name;
        std::function<void(RapportTest&)> post;
        std::function<void(RapportTest&)> check;
    };
    const std::vector<Case> cases = {
        {"un brouillon ne change rien",
         [](RapportTest& t) { t.poster(jour(2, 1), {{"512000", 10, 0}, {"101000", 0, 10}}, StatutEcriture::brouillon); },
         [](RapportTest& t) {
             EXPECT_TRUE(t.rapports->getBalance(t.debut, t.fin).empty());
             EXPECT_TRUE(t.rapports->getGrandLivre("compte_512000", t.debut, t.fin).empty());
         }},
        {"la fin est incluse, une seconde après non",
         [](RapportTest& t) {
             t.poster(DateTime::local(2026, 6, 30, 18, 0, 0), {{"512000", 10, 0}, {"101000", 0, 10}});
             t.poster(DateTime::local(2026, 6, 30, 18, 0, 1), {{"512000", 5, 0}, {"101000", 0, 5}});
         },
         [](RapportTest& t) {
             const auto b = t.rapports->getBalance(t.debut, DateTime::local(2026, 6, 30, 18, 0, 0));
             ASSERT_EQ(b.size(), 2u);
             // Row 1 is the bank, since 101000 sorts first. Its debit is 10; a bound reaching one
             // second further would give 15.
             EXPECT_DOUBLE_EQ(b[1].totalDebit, 10);
         }},
        {"filtre de classe",
         [](RapportTest& t) {
             t.poster(jour(2, 1), {{"512000", 10, 0}, {"530000", 5, 0}, {"101000", 0, 15}});
         },
         [](RapportTest& t) {
             const auto b = t.rapports->getBalance(t.debut, t.fin, ClasseCompte::classe5_tresorerie);
             ASSERT_EQ(b.size(), 2u);
             EXPECT_EQ(b[0].numero, "512000");
             EXPECT_EQ(b[1].numero, "530000");
         }},
        {"solde cumulé, reprise à 0 sur une période plus tardive, libellé de la pièce",
         [](RapportTest& t) {
             t.poster(jour(2, 1), {{"512000", 1000, 0, "Apport"}, {"101000", 0, 1000}});
             t.poster(jour(3, 1), {{"512000", 0, 400}, {"607000", 400, 0}}, StatutEcriture::validee, "Achat");
             t.poster(jour(4, 1), {{"512000", 0, 100}, {"607000", 100, 0}});
         },
         [](RapportTest& t) {
             const auto gl = t.rapports->getGrandLivre("compte_512000", t.debut, t.fin);
             ASSERT_EQ(gl.size(), 3u);
             EXPECT_DOUBLE_EQ(gl[0].soldeCumule, 1000);
             EXPECT_DOUBLE_EQ(gl[1].soldeCumule, 600);
             // The line's own label wins; the next line has none and shows the label of its entry.
             EXPECT_EQ(gl[0].libelle, "Apport");
             EXPECT_EQ(gl[1].libelle, "Achat");
             const auto tard = t.rapports->getGrandLivre("compte_512000", jour(3, 15), t.fin);
             ASSERT_EQ(tard.size(), 1u);
             // The running balance ignores what precedes the period: the April credit alone gives
             // -100, where the whole year would end at 500.
             EXPECT_DOUBLE_EQ(tard[0].soldeCumule, -100);
             EXPECT_EQ(t.refus([&] { t.rapports->getGrandLivre("compte_999999", t.debut, t.fin); }),
                       "Compte non trouvé");
         }},
        {"une charge remboursée compte son net, la classe 6 passe au bilan par le résultat",
         [](RapportTest& t) {
             t.poster(jour(2, 1), {{"607000", 1000, 0}, {"512000", 0, 1000}});
             t.poster(jour(2, 2), {{"512000", 200, 0}, {"607000", 0, 200}});
         },
         [](RapportTest& t) {
             const auto cr = t.rapports->getCompteResultat(t.debut, t.fin);
             EXPECT_DOUBLE_EQ(rsMontant(cr.charges, "Achats"), 800);
             EXPECT_DOUBLE_EQ(cr.resultat, -800);
             const auto bilan = t.rapports->getBilan(t.fin);
             // The loss of 800 and the overdrawn bank of -800 cancel out, so both sides total 0.
             EXPECT_DOUBLE_EQ(rsMontant(bilan.actif, "Perte de l'exercice"), 800);
             EXPECT_DOUBLE_EQ(rsMontant(bilan.actif, "Trésorerie"), -800);
             EXPECT_DOUBLE_EQ(bilan.totalActif(), bilan.totalPassif());
         }},
        {"un client créditeur diminue les créances, la TVA créditrice va aux dettes",
         [](RapportTest& t) {
             t.poster(jour(2, 1), {{"512000", 500, 0}, {"411000", 0, 500}});
             t.poster(jour(2, 2), {{"512000", 54, 0}, {"445710", 0, 54}});
         },
         [](RapportTest& t) {
             const auto bilan = t.rapports->getBilan(t.fin);
             // A customer in credit stays among the assets as a negative amount, while the tax
             // account in credit moves to the liabilities.
             EXPECT_DOUBLE_EQ(rsMontant(bilan.actif, "Créances clients"), -500);
             EXPECT_DOUBLE_EQ(rsMontant(bilan.passif, "Dettes État"), 54);
         }},
        {"TVA soldée: Dettes État listé à 0; comptes de tiers hors 40-44",
         [&](RapportTest& t) {
             // The account is created before the posting and outlives the case, because the loop
             // below clears entries, not accounts.
             t.avecCompte("467000", "Débiteurs divers");
             t.poster(jour(2, 1), {{"445710", 54, 0}, {"512000", 0, 54}});
             t.poster(jour(2, 2), {{"512000", 54, 0}, {"445710", 0, 54}});
             t.poster(jour(2, 3), {{"467000", 70, 0}, {"512000", 0, 70}});
         },
         [](RapportTest& t) {
             const auto bilan = t.rapports->getBilan(t.fin);
             // 54 debited then 54 credited: the account moved, so its heading is listed even at 0.
             EXPECT_DOUBLE_EQ(rsMontant(bilan.passif, "Dettes État"), 0);
             EXPECT_DOUBLE_EQ(rsMontant(bilan.actif, "Autres créances"), 70);
             EXPECT_DOUBLE_EQ(bilan.totalActif(), bilan.totalPassif());
         }},
        {"sans mouvement: le seul résultat à 0",
         [](RapportTest&) {},
         [](RapportTest& t) {
             const auto bilan = t.rapports->getBilan(t.fin);
             EXPECT_TRUE(bilan.actif.empty());
             ASSERT_EQ(bilan.passif.size(), 1u);
             EXPECT_EQ(bilan.passif[0].first, "Résultat de l'exercice");
             EXPECT_DOUBLE_EQ(bilan.passif[0].second, 0);
             const auto cr = t.rapports->getCompteResultat(t.debut, t.fin);
             EXPECT_TRUE(cr.charges.empty());
             EXPECT_TRUE(cr.produits.empty());
             EXPECT_DOUBLE_EQ(cr.resultat, 0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one database, so entries left by the previous case would add to the next
        // one's figures.
        for (const auto& e : service->getEcritures()) service->deleteEcriture(e.id);
        c.post(*this);
        c.check(*this);
    }
}

// Random balanced books over the chart's accounts, plus lines on ids no
// account bears (fixed ids of another chart) and on a class-8 account.
void rsLivresAleatoires(RapportTest& t, const std::vector<std::string>& numeros, unsigned graine) {
    // A fixed seed repeats the same books on a given standard library. The distributions may draw
    // differently on another one, so callers check relations between statements, not amounts.
    std::mt19937 gen(graine);
    std::uniform_int_distribution<int> compte(0, static_cast<int>(numeros.size()) - 1);
    std::uniform_int_distribution<int> montant(1, 100000);
    // Days stop at 28 so that every month has them; one status draw in twenty makes a draft.
    std::uniform_int_distribution<int> jourDist(1, 28), moisDist(1, 12), statut(0, 19);
    for (int i = 0; i < 200; ++i) {
        const double a = montant(gen) / 100.0, b = montant(gen) / 100.0;
        // Two debits and one credit of their sum, so the entry balances whichever accounts are
        // drawn, even the same one twice.
        std::vector<RsLigne> lignes = {{numeros[compte(gen)], a, 0},
                                       {numeros[compte(gen)], b, 0},
                                       {numeros[compte(gen)], 0, a + b}};
        // The replaced lines keep their amounts b and a, so the entry still balances. Both
        // replacements meet at i = 0 alone, 17 * 23 being beyond 200.
        if (i % 17 == 0) lignes[1] = {"706500", b, 0, "", "compte_706500"};
        if (i % 23 == 0) lignes[0] = {"571000", a, 0, "", "compte_571000"};
        t.poster(DateTime::local(2026, moisDist(gen), jourDist(gen), 10, 0), lignes,
                 statut(gen) == 0 ? StatutEcriture::brouillon : StatutEcriture::validee);
    }
}

TEST_F(RapportTest, RandomBooksAgreeOnTheDefaultChart) {
    // Created before the chart is listed, otherwise the draw would never pick this class 8
    // account.
    avecCompte("810000", "Valeur comptable des cessions");
    std::vector<std::string> numeros;
    for (const auto& c : compta->getComptes()) numeros.push_back(c.numero);
    rsLivresAleatoires(*this, numeros, 42);
    verifierCoherence();
}

// A ledger read a page at a time gives the whole read's lines, running
// balances and totals, whatever the page size and however the period cuts
// its first and last days (the lines before a page come from the day
// summaries, the page's own days from the entries).
TEST_F(RapportTest, LedgerPagesAreSlicesOfTheWholeLedger) {
    std::vector<std::string> numeros;
    for (const auto& c : compta->getComptes()) numeros.push_back(c.numero);
    rsLivresAleatoires(*this, numeros, 7);
    // Several lines of one account on one day, one of them in a draft.
    for (int h = 8; h < 14; ++h) poster(jour(6, 15, h), {{"512000", 10.0 * h, 0}, {"701000", 0, 10.0 * h}});
    // This draft falls between the lines of the same day; counting it would shift the later
    // positions as well as the totals.
    poster(jour(6, 15, 9), {{"512000", 999, 0}, {"701000", 0, 999}}, StatutEcriture::brouillon);
    struct Periode {
        DateTime debut;
        DateTime fin;
    };
    // The whole year, a period cut inside its first and last days, one full day, and two hours
    // within a day, where both ends fall in the same day.
    const std::vector<Periode> periodes = {{debut, fin},
                                           {DateTime::local(2026, 3, 15, 10, 30), DateTime::local(2026, 9, 2, 15, 0)},
                                           {jour(6, 15, 0), DateTime::local(2026, 6, 15, 23, 59, 59)},
                                           {jour(6, 15, 9), jour(6, 15, 11)}};
    for (const std::string compte : {"compte_512000", "compte_701000", "compte_411000"})
        for (const auto& p : periodes) {
            // The whole read is the reference for the pages: its size, its summed amounts and its
            // line at each position.
            const auto tout = rapports->getGrandLivre(compte, p.debut, p.fin);
            double d = 0, c = 0;
            for (const auto& l : tout) d += l.debit, c += l.credit;
            // Size 1 puts a page border before each line it visits, 7 puts borders at uneven
            // places, and 500 reads one large page from the start.
            for (const std::size_t taille : {std::size_t{1}, std::size_t{7}, std::size_t{500}}) {
                const std::string cas = compte + " " + p.debut.toIso8601String() + " par " + std::to_string(taille);
                std::size_t premier = 0;
                // The body runs once even for an empty ledger, which must give a page with no line
                // and zero totals.
                do {
                    const auto page = rapports->getGrandLivrePage(compte, p.debut, p.fin, premier, taille);
                    ASSERT_EQ(page.totalLignes, tout.size()) << cas;
                    EXPECT_NEAR(page.totalDebit, d, 1e-6) << cas;
                    EXPECT_NEAR(page.totalCredit, c, 1e-6) << cas;
                    EXPECT_NEAR(page.soldeFinal, d - c, 1e-6) << cas;
                    // The last page may be short: with 17 lines read by 7, the page at 14 holds
                    // min(7, 3) = 3. The unsigned difference cannot wrap, as premier is 0 or below
                    // the size here.
                    ASSERT_EQ(page.lignes.size(), std::min(taille, tout.size() - premier)) << cas << " @" << premier;
                    for (std::size_t i = 0; i < page.lignes.size(); ++i) {
                        const auto& a = page.lignes[i];
                        const auto& b = tout[premier + i];
                        ASSERT_EQ(a.numeroEcriture, b.numeroEcriture) << cas << " @" << premier + i;
                        EXPECT_EQ(a.date, b.date);
                        EXPECT_DOUBLE_EQ(a.debit, b.debit);
                        EXPECT_DOUBLE_EQ(a.credit, b.credit);
                        // The balance of a page's first line must include the lines before the
                        // page. A tolerance is used because those amounts may be added in another
                        // order than in the whole read.
                        EXPECT_NEAR(a.soldeCumule, b.soldeCumule, 1e-6) << cas << " @" << premier + i;
                    }
                    // Moves by the page size even after a short page. By 7, the walk reads at 0 to
                    // 56 and stops at 63, past the limit of 60.
                    premier += taille;
                    // The small pages are walked over the first lines only.
                } while (premier < tout.size() && premier < 60);
            }
            // Past the end: the period's figures and no line.
            const auto apres = rapports->getGrandLivrePage(compte, p.debut, p.fin, tout.size(), 10);
            EXPECT_TRUE(apres.lignes.empty());
            EXPECT_EQ(apres.totalLignes, tout.size());
        }
    // An unknown account is refused by the paged read too, rather than answered with an empty
    // page.
    EXPECT_THROW(rapports->getGrandLivrePage("compte_999999", debut, fin, 0, 10), std::runtime_error);
}

}  // namespace
}  // namespace tavrin::comptabilite
