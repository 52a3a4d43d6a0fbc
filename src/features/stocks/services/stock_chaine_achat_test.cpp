// A purchase followed from its receptions to the supplier's payment, on a
// real database: a delivery counts once and the books show the debt and the
// stock held.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include <QCoreApplication>
#include <QLabel>

#include "compte_tresorerie_ouvert.h"
#include "stock_entered.h"
#include "core/currency/app_constants.h"
#include "core/repository/posted_value_notifier.h"
#include "features/catalogue/services/article_save_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "features/facturation/models/reglement.h"
#include "features/facturation/services/facturation_service.h"
#include "features/fournisseurs/screens/historique_fournisseur_screen.h"
#include "features/stocks/screens/journal_mouvements.h"
#include "features/stocks/screens/stock_screen_state.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/stocks/services/lieux_ecritures.h"
#include "features/stocks/services/stock_service.h"
#include "features/catalogue/services/catalogue_ecritures.h"
#include "features/stocks/services/stock_service_test_fixture.h"
#include "features/tresorerie/screens/decaissement_screen.h"
#include "features/tresorerie/screens/tresorerie_screen_support.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/screens/cash_screen_support.h"

namespace tavrin::testing {
namespace {

using expression_besoin::ExpressionBesoin;
using expression_besoin::StatutExpressionBesoin;

std::string refusDeChaine(const std::function<void()>& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "aucun refus";
}

class StockChaineAchat : public StockServiceTest {
protected:
    void SetUp() override {
        StockServiceTest::SetUp();
        compta = std::make_unique<comptabilite::ComptabiliteService>(*service);
        compta->initialize();
        livre = std::make_unique<stocks::StockService>(
            *service, *expressions, *session, [this] { return magasinier; },
            stocks::StockService::Aval{.comptabilite = compta.get(), .ventes = ventesService.get()});
        for (const auto& [id, prix] : {std::pair{"b1", 300.0}, std::pair{"b2", 500.0}})
            service->addArticle(catalogue::Article{.id = id, .code = std::string("C") + id,
                                                   .nom = std::string("Article ") + id, .prixAchat = prix});
        service->addFournisseur(fournisseurs::Fournisseur{.id = "frn_1", .code = "F001", .nom = "Sodeco"});
        // The depot the goods are received at.
        service->addEntrepot(stocks::Entrepot{.id = "W", .nom = "Dépôt", .code = "W", .createdAt = DateTime::now()});
        for (const char* e : {"E1", "E2"})
            service->addEmplacement(stocks::Emplacement{.id = e, .entrepotId = "W", .code = e,
                                                        .nom = std::string("Rayon ") + e, .createdAt = DateTime::now()});
        ExpressionBesoin e;
        e.id = "eb1";
        e.numero = "EB-1";
        e.dateCreation = DateTime::now();
        e.statut = StatutExpressionBesoin::enAttenteLivraison;
        e.fournisseurId = "frn_1";
        e.fournisseurNom = "Sodeco";
        e.emplacementId = "E1";
        e.emplacementNom = "Rayon E1";
        e.lignes = {{.articleId = "b1", .articleCode = "Cb1", .articleNom = "Article b1", .quantite = 10,
                     .prixUnitaire = 300},
                    {.articleId = "b2", .articleCode = "Cb2", .articleNom = "Article b2", .quantite = 6,
                     .prixUnitaire = 500}};
        e.createdAt = e.updatedAt = DateTime::now();
        expressions->create(e);
        ouverte = e;
    }
    void TearDown() override {
        treso.reset();
        factures.reset();
        livre.reset();
        compta.reset();
        StockServiceTest::TearDown();
    }
    stocks::MouvementStock recevoir(std::map<std::string, double> q, bool partielle,
                                    std::optional<DateTime> date = std::nullopt,
                                    std::optional<std::string> mouvementId = std::nullopt) {
        return livre->enregistrerReceptionEB(q, "eb1", std::nullopt, partielle, {}, {}, date, mouvementId);
    }
    // Debit minus credit of the account over every entry.
    double solde(const std::string& numero) {
        double s = 0;
        for (const auto& e : service->getEcritures())
            for (const auto& l : e.lignes)
                if (l.compteNumero == numero) s += l.debit - l.credit;
        return s;
    }
    // The invoicing and the treasury that pays the supplier, from a bank
    // account holding 50 000.
    void ouvrirLesPaiements() {
        factures = std::make_unique<facturation::FacturationService>(
            facturation::FacturationService::Options{.database = service.get(), .compta = compta.get()});
        treso = std::make_unique<tresorerie::TresorerieService>(
            *service, *compta,
            tresorerie::TresorerieDependances{
                .facturation = factures.get(),
                .acteur = [this] { return std::optional<users::User>(magasinier); },
                .parametres = [] { return std::optional(parametres::ParametresGeneraux::defaut()); }});
        tavrin::testing::ouvrirCompteTresorerie(
            *service, *compta,
            tresorerie::CompteTresorerie{.id = "bq", .numero = "BQ-001", .nom = "Banque",
                                         .type = tresorerie::TypeCompte::banque, .soldeInitial = 50000,
                                         .soldeCourant = 50000, .devise = "FCFA"});
    }

    std::unique_ptr<comptabilite::ComptabiliteService> compta;
    std::unique_ptr<stocks::StockService> livre;
    std::unique_ptr<facturation::FacturationService> factures;
    std::unique_ptr<tresorerie::TresorerieService> treso;
    ExpressionBesoin ouverte;  // the requisition as two screens opened it
};

TEST_F(StockChaineAchat, ADeliveryBookedFromTwoScreensCountsOnceAndTheCallerNeverDecidesTotal) {
    const DateTime date = DateTime::utc(2026, 3, 20);
    const auto premier = recevoir({{"b1_", 4}, {"b2_", 6}}, true, date, std::string("REB_ecran_1"));
    EXPECT_EQ(premier.fournisseurCode, std::optional<std::string>("F001"));
    // A delivery that leaves goods to come is stored as partly delivered.
    EXPECT_EQ(premier.statut, stocks::StatutDemande::partiellementLivree);
    EXPECT_EQ(service->getMouvementStockById("REB_ecran_1")->statut, stocks::StatutDemande::partiellementLivree);

    // The second screen, opened before, books the same delivery note.
    EXPECT_EQ(refusDeChaine([&] { recevoir({{"b1_", 4}, {"b2_", 6}}, true, date, std::string("REB_ecran_2")); }),
              "Cette livraison a déjà été enregistrée : il reste 0 sur 6 de « Article b2 » à recevoir");
    // A stale "Tout recevoir" of the first screen's copy, said total.
    EXPECT_EQ(refusDeChaine([&] { recevoir({{"b1_", 10}, {"b2_", 6}}, false, std::nullopt, std::string("REB_3")); }),
              "Cette livraison a déjà été enregistrée : il reste 6 sur 10 de « Article b1 », 0 sur 6 de « Article b2 » "
              "à recevoir");
    // What remains on one line only, said total by the caller: still partial.
    EXPECT_EQ(refusDeChaine([&] { recevoir({{"b1_", 5}}, false); }),
              "La date de prochaine livraison est requise pour une réception partielle");
    auto eb = *expressions->getById("eb1");
    EXPECT_EQ(eb.statut, StatutExpressionBesoin::partiellementLivree);
    EXPECT_EQ(eb.receptions.size(), 1u);
    EXPECT_DOUBLE_EQ(eb.getQuantiteRecuePourArticle("b2_"), 6);
    EXPECT_EQ(rang("se_b2_E1"), 6);
    EXPECT_EQ(rang("se_b1_E1"), 4);

    // A retry of the first press changes nothing and posts nothing again.
    EXPECT_EQ(recevoir({{"b1_", 4}, {"b2_", 6}}, true, date, std::string("REB_ecran_1")).reference, premier.reference);
    EXPECT_EQ(service->getEcritures().size(), 1u);

    // The rest, said partial by a caller that believed more remained: total.
    const auto dernier = recevoir({{"b1_", 6}}, true);
    EXPECT_EQ(dernier.notes, "Réception totale - EB: EB-1");
    EXPECT_EQ(dernier.statut, stocks::StatutDemande::livree);
    eb = *expressions->getById("eb1");
    EXPECT_EQ(eb.statut, StatutExpressionBesoin::livree);
    EXPECT_DOUBLE_EQ(eb.getQuantiteRecuePourArticle("b1_"), 10);
    EXPECT_EQ(rang("se_b1_E1"), 10);
}

TEST_F(StockChaineAchat, TheBooksOweTheSupplierWhatWasReceivedAndHoldTheStockLeft) {
    ouvrirLesPaiements();
    // The purchase's invoice, made when the goods are ordered, is no second debt.
    const auto facture = factures->creerFactureDepuisAchat(*expressions->getById("eb1"));
    const auto ecritures = [&] { return service->getEcritures().size(); };
    const auto avant = ecritures();  // the bank account's opening
    recevoir({{"b1_", 4}, {"b2_", 6}}, true, DateTime::utc(2026, 3, 20), std::string("REB_a"));
    const auto entree = *service->getEcritureById("ecr_mvt_REB_a");
    EXPECT_EQ(entree.journalCode, "AC");
    double debit370 = 0;
    for (const auto& l : entree.lignes) {
        if (l.compteNumero == "370000") debit370 += l.debit;
        if (l.compteNumero == "401000") {
            EXPECT_DOUBLE_EQ(l.credit, 4200);
            EXPECT_EQ(l.libelle, "Achat - Sodeco");
        }
    }
    EXPECT_DOUBLE_EQ(debit370, 4200);
    recevoir({{"b1_", 6}}, false, std::nullopt, std::string("REB_b"));
    recevoir({{"b1_", 6}}, false, std::nullopt, std::string("REB_b"));  // a retry after a lost answer
    EXPECT_EQ(ecritures(), avant + 2);
    compta->posterFacturesSansEcriture();
    EXPECT_EQ(ecritures(), avant + 2);
    travaillerA("E1");
    livre->effectuerSortie({choix("b1", 2, 300)}, std::nullopt, "M", "Casse", {});

    treso->enregistrerDecaissement("bq", "mag", "Kofi", facture.id, "VIR-1", 4000);
    treso->enregistrerDecaissement("bq", "mag", "Kofi", facture.id, "VIR-2", 2000);
    EXPECT_NEAR(solde("401000"), 0, 0.01);
    EXPECT_NEAR(solde("370000"), 8 * 300 + 6 * 500, 0.01) << "the value of the stock still there";
    double debits = 0, credits = 0;
    for (const auto& e : service->getEcritures()) {
        EXPECT_TRUE(e.estEquilibree()) << e.libelle;
        for (const auto& l : e.lignes) {
            debits += l.debit;
            credits += l.credit;
        }
    }
    EXPECT_NEAR(debits, credits, 0.01);
}

// Goods are never received into a warehouse made inactive: the stock
// screens would leave them out while their entry puts them in the stock
// account. The delivery is refused whole, said, and nothing of it is written.
TEST_F(StockChaineAchat, GoodsAreNeverReceivedIntoAnInactiveWarehouse) {
    service->updateEntrepot(
        stocks::Entrepot{.id = "W", .nom = "Dépôt", .code = "W", .actif = false, .createdAt = DateTime::now()});
    EXPECT_EQ(refusDeChaine([&] { recevoir({{"b1_", 4}, {"b2_", 6}}, true, DateTime::utc(2026, 3, 20)); }),
              "L'entrepôt Dépôt est inactif : activez-le avant d'y entrer des marchandises");
    EXPECT_TRUE(service->getAllStocksEmplacement().empty());
    EXPECT_TRUE(service->getEcritures().empty());
    EXPECT_TRUE(service->getMouvementsStock().empty());
    EXPECT_TRUE(expressions->getById("eb1")->receptions.empty());
    EXPECT_DOUBLE_EQ(stockActuel("b1"), 0);
}

// Goods are never received at a location the stock does not hold (named by
// another machine, an import or a stale till): no stock screen nor the
// books' valuation would count them. Refused whole, said, nothing written;
// goods entered without a location still stay on the article's figure.
TEST_F(StockChaineAchat, GoodsAreNeverReceivedAtALocationTheStockDoesNotHold) {
    service->addEmplacement(
        stocks::Emplacement{.id = "ORPH", .entrepotId = "PARTI", .code = "ORPH", .nom = "Rayon orphelin",
                            .createdAt = DateTime::now()});
    for (const auto& [lieuNomme, refus] :
         {std::pair{"X9", "L'emplacement X9 n'existe pas : choisissez un emplacement du stock"},
          std::pair{"ORPH", "L'emplacement Rayon orphelin n'appartient à aucun entrepôt : choisissez un emplacement "
                            "du stock"}}) {
        const std::string lieu = lieuNomme;
        EXPECT_EQ(refusDeChaine([&] {
                      livre->enregistrerReceptionEB({{"b1_", 4}}, "eb1", std::nullopt, true, {{"b1_", lieu}}, {},
                                                    DateTime::utc(2026, 3, 20));
                  }),
                  refus)
            << lieu;
        EXPECT_EQ(refusDeChaine([&] { entrerAuStock(*service, "b2", lieu, 3); }), refus) << lieu;
    }
    EXPECT_TRUE(service->getAllStocksEmplacement().empty());
    EXPECT_TRUE(service->getEcritures().empty());
    EXPECT_TRUE(service->getMouvementsStock().empty());
    EXPECT_TRUE(expressions->getById("eb1")->receptions.empty());
    EXPECT_DOUBLE_EQ(stockActuel("b1"), 0);

    entrerAuStock(*service, "b2", std::nullopt, 3);
    EXPECT_DOUBLE_EQ(stockActuel("b2"), 3);
}

// Goods the shop held on an article's own figure, without any location,
// still count once a row arrives: the stock screens, the home's figures and
// the stock account hold the same value at each step.
TEST_F(StockChaineAchat, GoodsHeldWithoutALocationStillCountOnceARowArrives) {
    const auto valeurs = [&](const char* etape, double attendu) {
        SCOPED_TRACE(etape);
        EXPECT_NEAR(solde("370000"), attendu, 0.01);
        EXPECT_NEAR(livre->getStockStats()["valeurTotale"].get<double>(), attendu, 0.01);
        const auto ecran = stocks::computeStockStats(stocks::loadStockScreenData(*service));
        ASSERT_TRUE(ecran);
        EXPECT_NEAR(ecran->at("value"), attendu, 0.01);
    };
    entrerAuStock(*service, "b1", std::nullopt, 5);
    valeurs("held without a location", 5 * 300);
    recevoir({{"b1_", 4}, {"b2_", 6}}, true, DateTime::utc(2026, 3, 20));
    valeurs("a row arrives", 9 * 300 + 6 * 500);
    travaillerA("E1");
    livre->effectuerSortie({choix("b1", 3, 300)}, std::nullopt, "M", "Casse", {});
    valeurs("goods leave the row", 6 * 300 + 6 * 500);
}

// A cash sale cancelled after the location its goods left was removed, or
// its warehouse removed or made inactive, still stands: the goods, which can
// no longer enter there, come back onto the article's own figure, held
// without a location, and their value into the stock screens as into the
// stock account. A location still open takes them back at its row.
TEST_F(StockChaineAchat, ASaleCancelledAfterItsLocationClosedBringsItsGoodsBackWithoutALocation) {
    settings(true, false);
    travaillerA("E1");
    facturation::FacturationService ventesFacturees{{.database = service.get(), .compta = compta.get()}};
    ventesFacturees.initialize();
    ventesService->setServicesAval({.facturation = &ventesFacturees, .comptabilite = compta.get()});
    ventesService->setActingUser([this] { return std::optional(acteur); });
    stocks::EntrepotService entrepots(*service);
    struct Cas {
        const char* quoi;
        std::function<void(const std::string& entrepot, const std::string& lieu)> fermer;
        double aLaLigne;  // what the sale's location row holds back
    };
    const std::vector<Cas> cas = {
        {"location still open", [](const std::string&, const std::string&) {}, 2},
        {"location removed", [&](const std::string&, const std::string& lieu) {
             stocks::retirerEmplacement(*service, lieu, false);
         }, 0},
        {"warehouse made inactive", [&](const std::string& entrepot, const std::string&) {
             entrepots.initialize();
             entrepots.definirActif(entrepot, false);
         }, 0},
        {"warehouse removed", [&](const std::string& entrepot, const std::string&) {
             entrepots.initialize();
             entrepots.supprimerEntrepot(entrepot);
         }, 0},
    };
    double attendu = 0;
    for (std::size_t i = 0; i < cas.size(); ++i) {
        SCOPED_TRACE(cas[i].quoi);
        const std::string n = std::to_string(i), article = "r" + n, entrepot = "W" + n, lieu = "L" + n;
        service->addArticle(catalogue::Article{.id = article, .code = "C" + article, .nom = "Article " + article,
                                               .prixAchat = 300});
        stockerLieu(*service, lieu, entrepot);
        entrerAuStock(*service, article, lieu, 2);
        ventes::Vente v = ventesService->creerNouvelleVente("admin", "Admin");
        v.lignes = {ligne(article, 2, lieu)};
        v.paiements = {ventes::Paiement{.id = "p" + n, .type = ventes::TypePaiement::especes, .montant = v.montantHT()}};
        v = ventesService->validerVente(v, std::nullopt, "admin", "Admin");
        ASSERT_EQ(rang(stocks::StockEmplacement::buildId(article, lieu)).value_or(0), 0);

        cas[i].fermer(entrepot, lieu);
        EXPECT_EQ(ventesService->annulerVente(v, "Retour", "admin", "Admin", true).statut, ventes::StatutVente::annulee);
        EXPECT_EQ(service->getVenteById(v.id)->statut, ventes::StatutVente::annulee);
        EXPECT_DOUBLE_EQ(stockActuel(article), 2);
        EXPECT_DOUBLE_EQ(rang(stocks::StockEmplacement::buildId(article, lieu)).value_or(0), cas[i].aLaLigne);
        attendu += 2 * 300;
        EXPECT_NEAR(solde("370000"), attendu, 0.01);
        EXPECT_NEAR(livre->getStockStats()["valeurTotale"].get<double>(), attendu, 0.01);
        const auto ecran = stocks::computeStockStats(stocks::loadStockScreenData(*service));
        ASSERT_TRUE(ecran);
        EXPECT_NEAR(ecran->at("value"), attendu, 0.01);
    }
}

// What the shop owes its supplier is one figure, read in three places: the
// books' supplier account, what the payment screen lets pay, and the
// supplier's file. 6 000 ordered, 4 200 received, 1 000 paid: 3 200 owed.
TEST_F(StockChaineAchat, WhatTheSupplierIsOwedReadsTheSameInTheBooksThePaymentScreenAndItsFile) {
    magasinier.lastName = "Mensah";
    ouvrirLesPaiements();
    auto& fs = *factures;
    // The invoice is made when the goods are ordered, before any arrives.
    const auto facture = fs.creerFactureDepuisAchat(*expressions->getById("eb1"));
    ASSERT_NEAR(facture.totalTTC(), 6000, 1e-9);
    const auto reception = recevoir({{"b1_", 4}, {"b2_", 6}}, true, DateTime::utc(2026, 3, 20), std::string("REB_a"));
    EXPECT_EQ(refusDeChaine([&] { treso->enregistrerDecaissement("bq", "mag", "Kofi", facture.id, "VIR-1", 5000); }),
              "Le montant dépasse la valeur des marchandises reçues (4\u202F200 FCFA)");
    treso->enregistrerDecaissement("bq", "mag", "Kofi", facture.id, "VIR-1", 1000);

    // The payment screen: the invoice chosen, what is left to pay now.
    users::UserService comptes{users::UserService::Options{.database = service.get()}};
    comptes.setCurrentUser(magasinier);
    PostedValueNotifier<int> rafraichir{0};
    tresorerie::DecaissementScreen paiement({.tresorerie = treso.get(), .users = &comptes, .refreshCounter = &rafraichir});
    paiement.resize(1280, 800);
    paiement.show();
    for (int i = 0; i < 5 && paiement.loading(); ++i) {
        ventes::LatestLoad::waitForTests();
        QCoreApplication::processEvents();
    }
    ASSERT_EQ(paiement.factures().size(), 1u);
    paiement.selectionnerFacture(paiement.factures()[0]);
    const auto ligne = [&](const char* nom) {
        auto* row = paiement.findChild<QWidget*>(nom);
        return row ? row->findChild<QLabel*>("value")->text().replace(QChar(0x00A0), ' ').toStdString()
                   : std::string("(absent)");
    };
    fournisseurs::HistoriqueFournisseurScreen fiche(fournisseurs::Fournisseur{.id = "frn_1", .code = "F001", .nom = "Sodeco"},
                                                    {.stock = livre.get(), .facturation = &fs});
    fiche.resize(1280, 800);
    fiche.show();
    for (int i = 0; i < 5 && fiche.loading(); ++i) {
        ventes::LatestLoad::waitForTests();
        QCoreApplication::processEvents();
    }
    ASSERT_FALSE(fiche.loading());
    const auto lu = [&](const char* nom) { return fiche.findChild<QLabel*>(nom)->text().toStdString(); };
    struct Figure {
        const char* ou;
        std::string lu;
        std::string attendu;
    };
    const Figure figures[] = {
        {"the books: the supplier account's credit balance",
         AppConstants::montantFormat().format(-solde("401000")), "3\u202F200"},
        {"the payment screen: left to pay now", ligne("rowReste"), "3\u202F200 FCFA"},
        {"the payment screen: ordered, not yet delivered", ligne("rowNonLivre"), "1\u202F800 FCFA"},
        {"the file: owed", lu("statDu"), "3\u202F200 FCFA"},
        {"the file: paid", lu("statPaye"), "1\u202F000 FCFA"},
        {"the file: the purchases received", lu("statTotal"), "4\u202F200 FCFA"},
        {"the file: a part delivery is not delivered", lu("statLivrees"), "0"},
        {"the file: its rest is still awaited", lu("statEnAttente"), "1"},
        {"the stock journal: who received the goods",
         stocks::journal::creatorName(*service->getMouvementStockById(reception.id), {magasinier}).toStdString(), "Kofi Mensah"},
        {"the stock journal: the reception's amount",
         stocks::journal::formatMontant(service->getMouvementStockById(reception.id)->montantTTC).toStdString(),
         "4\u202F200"},
    };
    for (const auto& f : figures) EXPECT_EQ(f.lu, f.attendu) << f.ou;
}

// Every movement keeps each article's own figure equal to the sum of its
// rows, and the lists and the value read from it follow.
TEST_F(StockChaineAchat, EveryMovementKeepsTheArticleFigureTheSumOfItsRows) {
    settings(true, false);
    stocks::StockService multi(*service, *expressions, *session, [this] { return magasinier; },
                               stocks::StockService::Aval{.comptabilite = compta.get(), .ventes = ventesService.get(),
                                                          .gestionEntrepots = [] { return true; }});
    travaillerA("E1");
    // Sales validated and cancelled with their entries, as the counter makes them.
    facturation::FacturationService factures{{.database = service.get(), .compta = compta.get()}};
    factures.initialize();
    ventesService->setServicesAval({.facturation = &factures, .comptabilite = compta.get()});
    ventesService->setActingUser([this] { return std::optional(acteur); });
    std::map<std::string, ventes::Vente> ventesFaites;
    const auto vendre = [&](const std::string& id, double q) {
        ventes::Vente v = ventesService->creerNouvelleVente("admin", "Admin");
        v.lignes = {ligne("b1", q, std::string("E2"))};
        v.paiements = {ventes::Paiement{.id = "p" + id, .type = ventes::TypePaiement::especes, .montant = v.montantHT()}};
        ventesFaites[id] = ventesService->validerVente(v, std::nullopt, "admin", "Admin");
    };
    const auto transfert = [&](double q) {
        stocks::DemandeTransfert d{.mouvementId = "mvt-t1", .entrepotSourceId = "W", .emplacementSourceId = "E1",
                                   .entrepotDestinationId = "W", .emplacementDestinationId = "E2"};
        d.lignes = {{.articleId = "b1", .articleNom = "Article b1", .articleCode = "Cb1", .quantite = q}};
        multi.effectuerTransfert(d);
    };
    const auto compter = [&](double q) {
        catalogue::compterStock(*service, {.articleId = "b1", .emplacementId = "E2", .quantite = q,
                                           .acteur = magasinier});
    };
    const auto creer = [&] {
        catalogue::ArticleEcriture e{.article = catalogue::Article{.id = "b3", .code = "Cb3", .nom = "Article b3",
                                                                    .prixAchat = 100}};
        e.lignesStock = {stocks::StockEmplacement{.id = "se_b3_E1", .articleId = "b3", .emplacementId = "E1",
                                                  .quantite = 5}};
        catalogue::appliquerEcritureArticle(*service, e);
        catalogue::appliquerEcritureArticle(*service, e);  // the same creation written again
    };
    struct Pas {
        const char* quoi;
        std::function<void()> faire;
        double b1;  // what article b1 then holds over its rows
    };
    const std::vector<Pas> pas = {
        {"reception", [&] { recevoir({{"b1_", 4}, {"b2_", 6}}, true, DateTime::utc(2026, 3, 20)); }, 4},
        {"transfer", [&] { transfert(3); }, 4},
        {"exit", [&] { multi.effectuerSortie({choix("b1", 1, 300)}, std::nullopt, "M", "Casse", {}); }, 3},
        {"sale", [&] { vendre("v1", 2); }, 1},
        {"return", [&] { ventesService->annulerVente(ventesFaites["v1"], "Retour", "admin", "Admin", true); }, 3},
        {"count", [&] { compter(2); }, 2},
        {"creation with initial stock", creer, 2},
        {"sale of the rest", [&] { vendre("v2", 2); }, 0},
        {"row removed",
         [&] {
             // On purpose: a row removed with its goods, which no road does.
             const comptabilite::LivresRompusAttendus ligneRetiree;
             service->deleteStockEmplacementById("se_b3_E1");
         },
         0},
    };
    for (const auto& p : pas) {
        SCOPED_TRACE(p.quoi);
        p.faire();
        std::map<std::string, double> lignes;
        for (const auto& r : service->getAllStocksEmplacement()) lignes[r.articleId] += r.quantite;
        double valeur = 0;
        for (const auto& a : service->getArticles()) {
            EXPECT_NEAR(a.stockActuel, lignes[a.id], 1e-9) << a.id;
            valeur += a.prixAchat * lignes[a.id];
        }
        EXPECT_NEAR(lignes["b1"], p.b1, 1e-9);
        std::set<std::string> rupture;
        for (const auto& a : multi.getArticlesEnRupture()) rupture.insert(a.id);
        EXPECT_EQ(rupture.count("b1"), p.b1 <= 0 ? 1u : 0u);
        const Json stats = multi.getStockStats();
        EXPECT_EQ(stats["articlesEnRupture"].get<std::int64_t>(), static_cast<std::int64_t>(rupture.size()));
        EXPECT_NEAR(stats["valeurTotale"].get<double>(), valeur, 0.01);
    }
}

}  // namespace
}  // namespace tavrin::testing
