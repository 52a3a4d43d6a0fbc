#include "features/stocks/services/stock_service.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <thread>

#include "features/comptabilite/services/comptabilite_service.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "features/stocks/services/bon_stock_service.h"
#include "features/stocks/services/stock_ecriture.h"
#include "features/stocks/services/stock_service_test_fixture.h"

namespace tavrin::testing {
namespace {

using stocks::StatutDemande;
using stocks::StockService;
using stocks::TypeMouvement;

std::string refusDe(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "aucun refus";
}

// Sets TZ for one test and puts back what was there.
class StockZoneScope {
public:
    explicit StockZoneScope(const char* tz) {
        if (const char* old = std::getenv("TZ")) old_ = old;
        setenv("TZ", tz, 1);
        tzset();
    }
    ~StockZoneScope() {
        if (old_)
            setenv("TZ", old_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> old_;
};

using StockExits = StockServiceTest;

TEST_F(StockExits, AnExitLowersOneRowAndTheFigureWithItWithNoLowerBound) {
    struct Cas {
        std::string nom;
        std::optional<std::string> lieu;  // the working location
        std::vector<std::pair<std::string, double>> rangs;
        double quantite;
        std::vector<std::pair<std::string, std::optional<double>>> attendus;  // by location
        double figure;                                                        // the article's, after
        double avant;  // the line's stock before: what the row taken from held, as stored
    };
    const std::vector<Cas> cas = {
        {"5 from 3 at the working location", "E1", {{"E1", 3}}, 5, {{"E1", -2}}, -2, 3},
        {"no working location: the largest positive row", std::nullopt, {{"E1", 2}, {"E2", 7}, {"E3", 7}}, 3,
         {{"E1", 2}, {"E2", 4}, {"E3", 7}}, 13, 7},
        {"no positive row: rows unchanged, the figure alone", std::nullopt, {{"E1", 0}, {"E2", -1}}, 2,
         {{"E1", 0}, {"E2", -1}}, -3, -1},
        {"a working location without a row leaves one below zero", "E9", {{"E1", 4}}, 2, {{"E1", 4}, {"E9", -2}},
         2, 0},
    };
    // The shop allows negative stocks: an exit then has no lower bound.
    settings(true, true);
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        const std::string id = "c" + std::to_string(++n);
        prixAchatStocke(article(id, catalogue::TypeArticle::bien, 0), 1000);
        for (const auto& [lieu, q] : c.rangs) entrer(id, lieu, q);
        session->clear();
        if (c.lieu) travaillerA(*c.lieu);
        const double valeurAvant = stockService->getStockStats()["valeurTotale"].get<double>();
        // The selection's price and stock are the screen's copies (a till's
        // figures): the line takes the stored ones.
        const std::string mid = stockService->effectuerSortie({choix(id, c.quantite, 1, 99)}, std::string("Awa"),
                                                              "Magasin", "Casse", std::nullopt);
        EXPECT_DOUBLE_EQ(stockActuel(id), c.figure);
        // The stock's value leaves with the goods, whichever row (or none) they left.
        EXPECT_DOUBLE_EQ(stockService->getStockStats()["valeurTotale"].get<double>(), valeurAvant - c.quantite * 1000);
        for (const auto& [lieu, q] : c.attendus) EXPECT_EQ(rang("se_" + id + "_" + lieu), q) << lieu;
        const auto m = service->getMouvementStockById(mid);
        ASSERT_TRUE(m);
        EXPECT_EQ(m->type, TypeMouvement::sortie);
        EXPECT_EQ(m->statut, StatutDemande::livree);
        EXPECT_EQ(m->emplacementSourceId, c.lieu);
        EXPECT_DOUBLE_EQ(m->montantTTC, c.quantite * 1000);
        EXPECT_DOUBLE_EQ(m->lignes.at(0).prixUnitaire, 1000);
        EXPECT_DOUBLE_EQ(m->lignes.at(0).stockAvant, c.avant);
        EXPECT_DOUBLE_EQ(m->lignes.at(0).stockApres, c.avant - c.quantite);
        EXPECT_TRUE(mid.starts_with("SOR_")) << mid;
    }
}

// Goods leaving a variant at no location (another machine's exit) leave its
// row as it was: the stock's value follows the variant's figure down, to
// nothing, as the stock account does at each exit.
TEST_F(StockExits, AVariantsGoodsLeavingWithoutARowLowerTheStockValueDownToNothing) {
    prixAchatStocke(article("a1", catalogue::TypeArticle::bien, 0), 1000);
    variante("v1", "a1", false, 1, 0);
    const auto valeur = [&] { return stockService->getStockStats()["valeurTotale"].get<double>(); };
    entrer("a1", "E1", 3, "v1");
    EXPECT_DOUBLE_EQ(valeur(), 3000);
    entrer("a1", std::nullopt, -2, "v1");
    EXPECT_DOUBLE_EQ(valeur(), 1000);
    entrer("a1", std::nullopt, -1, "v1");
    EXPECT_DOUBLE_EQ(valeur(), 0);
    EXPECT_DOUBLE_EQ(service->getArticleVarianteById("v1")->stockActuel, 0);
    EXPECT_DOUBLE_EQ(service->getStockEmplacementByVarianteAndEmplacement("v1", "E1")->quantite, 3);
}

// Without negative stocks, an exit taking a row below what it holds is
// refused whole, its text naming the goods, the location and what is there;
// a row already below zero (stored while they were allowed) may still give
// what the figure holds, and the figure alone has no row to bound it.
TEST_F(StockExits, WithoutNegativeStocksAnExitBeyondWhatItsRowHoldsIsRefusedWhole) {
    settings(true, false);
    service->addEmplacement(stocks::Emplacement{.id = "E1", .entrepotId = "W", .code = "R1", .nom = "Rayon 1"});
    article("a1", catalogue::TypeArticle::bien, 0);
    article("a2", catalogue::TypeArticle::bien, 0);
    stock("a1", "E1", 3);
    stock("a2", "E1", 10);
    travaillerA("E1");
    const auto avant = stockService->getMouvements().size();
    EXPECT_EQ(refusDe([&] {
                  stockService->effectuerSortie({choix("a2", 4), choix("a1", 5)}, std::nullopt, "Magasin", "Casse",
                                                std::nullopt);
              }),
              "Stock insuffisant pour « Article a1 » à l'emplacement « Rayon 1 » (disponible : 3,0) : les stocks "
              "négatifs ne sont pas autorisés");
    EXPECT_EQ(rang("se_a1_E1"), 3);
    EXPECT_EQ(rang("se_a2_E1"), 10) << "the whole exit is refused";
    EXPECT_EQ(stockService->getMouvements().size(), avant);
    // Exactly what the row holds leaves it at zero.
    stockService->effectuerSortie({choix("a1", 3)}, std::nullopt, "Magasin", "Casse", std::nullopt);
    EXPECT_EQ(rang("se_a1_E1"), 0);
    // A location without the article's row holds none of it.
    travaillerA("E9");
    EXPECT_NE(refusDe([&] {
                  stockService->effectuerSortie({choix("a2", 1)}, std::nullopt, "Magasin", "Casse", std::nullopt);
              }).find("Stock insuffisant pour « Article a2 »"),
              std::string::npos);
    EXPECT_FALSE(rang("se_a2_E9"));
}

TEST_F(StockExits, AVariantLineLowersTheVariantAndItsOwnRowAndKeepsItsName) {
    // Rows taken below zero on purpose: the shop allows negative stocks.
    settings(true, true);
    article("a1");
    variante("v1", "a1", false);
    variante("v2", "a1", true);
    travaillerA("E1");
    stockService->effectuerSortie({choix("a1", 4, 1000, 50, "v1"), choix("a1", 1, 1000, 100, "v2")}, std::nullopt,
                                  "Magasin", "Casse", std::nullopt);
    EXPECT_DOUBLE_EQ(service->getArticleVarianteById("v1")->stockActuel, 46);
    EXPECT_EQ(rang("se_v_v1_E1"), -4);
    // A variant drawing on the article's stock lowers the article.
    EXPECT_DOUBLE_EQ(stockActuel("a1"), 99);
    EXPECT_EQ(rang("se_a1_E1"), -1);
    const auto m = stockService->getSorties().at(0);
    EXPECT_EQ(m.lignes.at(0).varianteId, "v1");
    EXPECT_EQ(m.lignes.at(0).varianteNom, "Taille v1");
}

TEST_F(StockExits, TheAccountingEntryJoinsTheExitAndItsFailureIsKeptAndPostedAgain) {
    prixAchatStocke(article("a1", catalogue::TypeArticle::bien, 0), 500);
    entrer("a1", "E1", 100);
    travaillerA("E1");
    // The entries the exits make, beside the opening stock's.
    std::set<std::string> ouverture;
    for (const auto& e : service->getEcritures()) ouverture.insert(e.id);
    const auto ecritures = [&] {
        std::vector<comptabilite::Ecriture> out;
        for (const auto& e : service->getEcritures())
            if (!ouverture.contains(e.id)) out.push_back(e);
        return out;
    };
    comptabilite::ComptabiliteService compta(*service);
    StockService avecCompta(*service, *expressions, *session, [this] { return magasinier; },
                            StockService::Aval{.comptabilite = &compta});
    // The books set up, but without their OD journal: the entry fails, the
    // exit stands, and the entry waits, named for the exit, without a line.
    compta.initialize();
    for (const auto& j : service->getJournaux())
        if (j.code == "OD") service->deleteJournal(j.id);
    const std::string premiere = avecCompta.effectuerSortie({choix("a1", 2, 500)}, std::nullopt, "M", "Casse", {});
    EXPECT_DOUBLE_EQ(stockActuel("a1"), 98);
    const auto attente = ecritures();
    ASSERT_EQ(attente.size(), 1u);
    EXPECT_EQ(attente[0].id, comptabilite::ComptabiliteService::idEnAttente("mouvement", premiere));
    EXPECT_TRUE(attente[0].lignes.empty());
    for (const auto& j : service->getJournaux()) service->deleteJournal(j.id);
    // No journal at all (a fresh store): the first entry sets the books up and posts.
    avecCompta.effectuerSortie({choix("a1", 3, 500)}, std::nullopt, "M", "Casse", {});
    const auto postees = [&] {
        std::vector<comptabilite::Ecriture> out;
        for (const auto& e : ecritures())
            if (!e.lignes.empty()) out.push_back(e);
        return out;
    };
    ASSERT_EQ(postees().size(), 1u);
    EXPECT_EQ(postees()[0].journalCode, "OD");
    // The waiting one posts in its turn.
    EXPECT_EQ(compta.posterEcrituresEnAttente(), 1);
    double debit = 0;
    for (const auto& e : postees())
        for (const auto& l : e.lignes) debit += l.debit;
    EXPECT_DOUBLE_EQ(debit, 2500);
    EXPECT_EQ(ecritures().size(), 2u);
    EXPECT_EQ(stockService->getSorties().size(), 2u);
}

TEST_F(StockExits, AnExitRetriedWithItsIdIsStoredAndAppliedOnce) {
    article("a1", catalogue::TypeArticle::bien, 0);
    travaillerA("E1");
    stock("a1", "E1", 10);
    const auto avant = changements();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(stockService->effectuerSortie({choix("a1", 2)}, std::nullopt, "M", "Casse", std::nullopt,
                                                std::string("SOR_ecran_1")),
                  "SOR_ecran_1");
    EXPECT_EQ(stockService->getSorties().size(), 1u);
    EXPECT_DOUBLE_EQ(stockActuel("a1"), 8);
    EXPECT_EQ(rang("se_a1_E1"), 8);
    EXPECT_EQ(changements(), avant + 1);
}

TEST_F(StockExits, TwoThreadsOfOneUnitExitsLoseNoDecrement) {
    article("a1", catalogue::TypeArticle::bien, 0);
    stock("a1", "E1", 500);
    // No working location: each exit picks its row inside its write.
    auto sorties = [&] {
        for (int i = 0; i < 100; ++i) stockService->effectuerSortie({choix("a1", 1)}, std::nullopt, "M", "Vente", {});
    };
    std::thread t1(sorties), t2(sorties);
    t1.join();
    t2.join();
    EXPECT_DOUBLE_EQ(stockActuel("a1"), 300);
    EXPECT_EQ(rang("se_a1_E1"), 300);
    EXPECT_EQ(stockService->getSorties().size(), 200u);
}

TEST_F(StockExits, AFailedRowWriteLeavesNothingOfTheExit) {
    article("a1", catalogue::TypeArticle::bien, 0);
    travaillerA("E1");
    stock("a1", "E1", 10);
    // The movement is written first, then the row, which carries the article's figure.
    refuserEcrituresDe("%StockEmplacement%", "UPDATE");
    EXPECT_NE(refusDe([&] { stockService->effectuerSortie({choix("a1", 2)}, std::nullopt, "M", "Casse", {}); }),
              "aucun refus");
    EXPECT_TRUE(stockService->getMouvements().empty());
    EXPECT_DOUBLE_EQ(stockActuel("a1"), 10);
    EXPECT_EQ(rang("se_a1_E1"), 10);
}

TEST_F(StockExits, RightsAreTheActingUsersOnModuleStocks) {
    article("a1");
    const std::string refus = stocks::kStockPermissionRefusee;
    magasinier.isAdmin = false;
    auto sortie = [&] { stockService->effectuerSortie({choix("a1", 1)}, std::nullopt, "M", "Casse", {}); };
    auto reception = [&] { stockService->enregistrerReceptionEB({{"a1_", 1}}, "eb-x", {}, false, {}, {}, {}); };
    auto decision = [&] { stockService->validerDemandeDestockage("dd-x", "mag", "Kofi"); };
    EXPECT_EQ(refusDe(sortie), refus);
    EXPECT_EQ(refusDe(reception), refus);
    EXPECT_EQ(refusDe(decision), refus);
    magasinier.directPermissions = users::PermissionMap{{"stocks", {"sortie_stock"}}, {"pos", {"reception_livraison"}}};
    EXPECT_EQ(refusDe(sortie), "aucun refus");
    EXPECT_EQ(refusDe(reception), refus) << "the right of another module does not serve";
    magasinier.directPermissions = users::PermissionMap{{"stocks", {"reception_livraison"}}};
    EXPECT_EQ(refusDe(reception), "Expression de besoin non trouvée");
    EXPECT_EQ(refusDe(decision), "Demande introuvable : dd-x");
    EXPECT_EQ(refusDe(sortie), refus);
    auto personne = StockService(*service, *expressions, *session, [] { return std::optional<users::User>(); });
    EXPECT_EQ(refusDe([&] { personne.effectuerSortie({choix("a1", 1)}, std::nullopt, "M", "Casse", {}); }), refus);
}

using StockRequests = StockServiceTest;

TEST_F(StockRequests, ASupplyRequestIsADraftEntryWithItsTaxedAmount) {
    const std::string id = stockService->creerDemandeApprovisionnement(
        {choix("a1", 2, 1000, 7), choix("a2", 1, 500, 3)}, "Dépôt", std::string("urgent"), 18);
    const auto m = *service->getMouvementStockById(id);
    EXPECT_TRUE(id.starts_with("DA_"));
    EXPECT_TRUE(m.reference.starts_with("DA-20260305-")) << m.reference;
    EXPECT_EQ(m.type, TypeMouvement::entree);
    EXPECT_EQ(m.statut, StatutDemande::brouillon);
    EXPECT_DOUBLE_EQ(m.montantTotal, 2500);
    EXPECT_DOUBLE_EQ(m.montantTTC, 2950);
    EXPECT_DOUBLE_EQ(m.lignes.at(0).stockApres, 7);
    EXPECT_EQ(stockService->getDemandesEnBrouillon().size(), 1u);
    EXPECT_TRUE(stockService->getDemandesSoumises().empty());
}

TEST_F(StockRequests, ReferencesTakeTheUtcDayOfTheApplicationClock) {
    const StockZoneScope zone("CET-1");
    // 00:30 on the 11th one hour east of UTC is still the 10th in UTC.
    clock->set(DateTime::utc(2026, 3, 10, 23, 30));
    const std::regex sortie("SOR-20260310-[0-9]{6}"), bon("BS-20260310-[0-9]{4}");
    EXPECT_TRUE(std::regex_match(stocks::StockService::generateSortieReference(), sortie));
    EXPECT_TRUE(stocks::StockService::generateMouvementReference(TypeMouvement::transfert).starts_with("TRF-20260310-"));
    EXPECT_TRUE(std::regex_match(stocks::BonStockService::generateReference(stocks::TypeBon::sortie), bon));
    EXPECT_NE(stocks::StockService::generateId("SOR"), stocks::StockService::generateId("SOR"))
        << "two ids of one millisecond differ";
}

using StockEntryValue = StockServiceTest;

// Goods received take the stock account to what the stock screens value them
// at, their stored cost, whatever the delivery priced them at (the difference
// goes to the change in stocks); goods the catalogue does not hold are worth
// nothing there, so the stock account ends where it was.
TEST_F(StockEntryValue, AReceivedLineEntersAtTheStoredCostWhateverItsPrice) {
    prixAchatStocke(article("a1", catalogue::TypeArticle::bien, 0), 500);
    comptabilite::ComptabiliteService compta(*service);
    const auto stockAccount = [&] {
        double solde = 0;
        for (const auto& e : service->getEcritures())
            for (const auto& l : e.lignes)
                if (l.compteNumero.starts_with("370")) solde += l.debit - l.credit;
        return solde;
    };
    struct Cas {
        const char* nom;
        std::string article;
        double prix;
        double compteDeStock;  // what the stock account moves by
    };
    const std::vector<Cas> cas = {
        {"delivered at no price", "a1", 0, 1500},
        {"delivered above its cost", "a1", 700, 1500},
        {"delivered below its cost", "a1", 200, 1500},
        {"outside the catalogue", "absent", 700, 0},
    };
    int n = 0;
    for (const auto& c : cas) {
        SCOPED_TRACE(c.nom);
        stocks::MouvementStock m{.id = "rec-" + std::to_string(++n), .type = TypeMouvement::entree,
                                 .reference = "REC-" + std::to_string(n), .date = DateTime::now(),
                                 .lignes = {{.articleId = c.article, .articleNom = "Riz", .quantite = 3,
                                             .prixUnitaire = c.prix, .quantiteRecue = 3}},
                                 .montantTTC = 3 * c.prix, .statut = StatutDemande::livree};
        m.fournisseurCode = "F1";
        const double avant = stockAccount();
        service->runInWriteTransaction([&] {
            service->addMouvementStock(m);
            stocks::changerStock(*service, &compta, {{.articleId = c.article, .quantite = 3}},
                                 stocks::PosteStock::mouvement, &m);
        });
        EXPECT_NEAR(stockAccount() - avant, c.compteDeStock, 0.001);
    }
}

using StockQueries = StockServiceTest;

TEST_F(StockQueries, LowAndOutOfStockAndTheIndicators) {
    // The figures typed in, as the queries read them: no entry for them.
    std::optional<comptabilite::LivresRompusAttendus> figuresTapees;
    figuresTapees.emplace();
    auto a = article("a1");
    service->updateArticle(a.copyWith({.stockActuel = 0}));  // 0 and minimum 0: low and out
    auto b = article("a2");
    service->updateArticle(b.copyWith({.stockActuel = -2}));
    auto c = article("a3");
    c.prixAchat = 0;
    c.stockMinimum = 5;
    service->updateArticle(c.copyWith({.stockActuel = 10}));
    auto d = article("a4");
    d.prixAchat = 250;
    d.stockMinimum = 5;
    service->updateArticle(d.copyWith({.stockActuel = 4}));
    // A service keeps no stock: under its minimum, it is not low.
    auto e = article("a5", catalogue::TypeArticle::service);
    e.stockMinimum = 5;
    service->updateArticle(e.copyWith({.stockActuel = 2}));
    figuresTapees.reset();
    service->saveArticleEntrepot({.id = "ae_a3_W1", .articleId = "a3", .entrepotId = "W1", .prixAchat = 0});
    service->saveArticleEntrepot({.id = "ae_a3_W2", .articleId = "a3", .entrepotId = "W2", .prixAchat = 30});
    stockService->creerDemandeApprovisionnement({choix("a1", 1)}, "M", {}, 0);
    stockService->effectuerSortie({choix("a4", 1)}, std::nullopt, "M", "Casse", {});

    auto ids = [](const std::vector<catalogue::Article>& v) {
        std::vector<std::string> out;
        for (const auto& x : v) out.push_back(x.id);
        std::sort(out.begin(), out.end());
        return out;
    };
    // Low: goods still in stock at or under their minimum; out of stock is not low.
    EXPECT_EQ(ids(stockService->getArticlesStockBas()), (std::vector<std::string>{"a4"}));
    EXPECT_EQ(ids(stockService->getArticlesEnRupture()), (std::vector<std::string>{"a1", "a2"}));
    const Json sansPrixEntrepot = stockService->getStockStats();
    EXPECT_EQ(sansPrixEntrepot.dump(),
              Json({{"totalArticles", 5}, {"articlesStockBas", 1}, {"articlesEnRupture", 2}, {"valeurTotale", 750.0},
                    {"totalMouvements", 2}, {"demandesEnBrouillon", 1}, {"demandesSoumises", 0},
                    {"sortiesEffectuees", 1}})
                  .dump());
    StockService avecPrix(*service, *expressions, *session, [this] { return magasinier; },
                          StockService::Aval{.prixParEntrepot = [] { return true; }});
    EXPECT_DOUBLE_EQ(avecPrix.getStockStats()["valeurTotale"].get<double>(), 750 + 300);
}

TEST_F(StockQueries, PeriodsLeaveTheBoundsOutAndSumAmountsWithTax) {
    const DateTime debut = DateTime::utc(2026, 3, 1), fin = DateTime::utc(2026, 3, 31);
    auto mouvement = [&](const std::string& id, TypeMouvement type, const DateTime& date, double ttc) {
        service->addMouvementStock({.id = id, .type = type, .date = date, .montantTotal = 1, .montantTTC = ttc});
    };
    mouvement("au-debut", TypeMouvement::entree, debut, 1000);
    mouvement("e1", TypeMouvement::entree, DateTime::utc(2026, 3, 2), 118);
    mouvement("s1", TypeMouvement::sortie, DateTime::utc(2026, 3, 3), 50);
    mouvement("t1", TypeMouvement::transfert, DateTime::utc(2026, 3, 4), 7);
    mouvement("veille", TypeMouvement::sortie, DateTime::utc(2026, 2, 28, 12), 9);
    const Json s = stockService->getMouvementStatsByPeriod(debut, fin);
    EXPECT_EQ(s["totalMouvements"], 3);
    EXPECT_EQ(s["entrees"].dump(), Json({{"count", 1}, {"montantTotal", 118.0}}).dump());
    EXPECT_EQ(s["sorties"].dump(), Json({{"count", 1}, {"montantTotal", 50.0}}).dump());
    EXPECT_DOUBLE_EQ(s["balance"].get<double>(), 68);
    // The widened period takes the day before, newest first.
    const auto large = stockService->getMouvementsForPeriod(debut, debut);
    ASSERT_EQ(large.size(), 2u);
    EXPECT_EQ(large[0].id, "au-debut");
    EXPECT_EQ(large[1].id, "veille");
}

TEST_F(StockQueries, VouchersAreLoadedOnceAndTransferVouchersAppended) {
    stocks::BonStockService bons(*service);
    service->addBonStock({.id = "BE-ancien", .reference = "BE-1", .type = stocks::TypeBon::entree});
    bons.initialize();
    service->addBonStock({.id = "BE-autre-machine", .reference = "BE-2", .type = stocks::TypeBon::entree});
    bons.initialize();
    const auto b = bons.creerBon(DateTime::utc(2026, 3, 5), "W2", "Dépôt", "W1", "Boutique",
                                 {{.articleId = "a1", .quantite = 3, .prixUnitaire = 200}}, std::string("Réassort"), {});
    EXPECT_EQ(b.type, stocks::TypeBon::transfert);
    EXPECT_DOUBLE_EQ(b.montantTotal, 600);
    EXPECT_TRUE(b.id.starts_with("BT-"));
    EXPECT_TRUE(b.reference.starts_with("BT-20260305-"));
    const auto liste = bons.bons();
    ASSERT_EQ(liste.size(), 2u);
    EXPECT_EQ(liste[0].id, "BE-ancien");
    EXPECT_EQ(liste[1].id, b.id);
    EXPECT_EQ(service->getBonsStock().size(), 3u);
}

// The reference an exit form shows is kept when it has an exit's form; any
// other text a caller sends is replaced by one drawn where the exit is stored.
TEST(StockExitReferences, OnlyAnExitsFormIsKept) {
    const std::pair<const char*, bool> cas[] = {
        {"SOR-20261230-004217", true}, {"SOR-x", true},          {"DA-20261230-000001", false},
        {"SOR-20261230 004217", false}, {"", false},              {"sor-20261230-1", false},
        {"SOR-<script>", false},        {"SOR-0123456789012345678901234567890123456", false},
    };
    for (const auto& [reference, garde] : cas) EXPECT_EQ(StockService::referenceDeSortieRecevable(reference), garde) << reference;
}

}  // namespace
}  // namespace tavrin::testing
