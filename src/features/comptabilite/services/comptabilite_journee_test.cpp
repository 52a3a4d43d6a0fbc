// A day at one till kept in the books, as an accountant checks it: every
// road of the sales, their cancellations and the closing posts through the
// real services on a real file, and the accounts are read back.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <unistd.h>
#include <set>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "compte_tresorerie_ouvert.h"
#include "core/currency/app_constants.h"
#include "core/database/isar_models/comptabilite/ecriture_isar.h"
#include "core/database/isar_models/facturation/facture_isar.h"
#include "core/database/record_patch.h"
#include "features/catalogue/services/catalogue_ecritures.h"
#include "core/services/journal_operation_service.h"
#include "dev/film_seeder.h"
#include "features/catalogue/services/article_fiche_service.h"
#include "features/catalogue/services/article_save_service.h"
#include "features/catalogue/services/catalogue_import_rules.h"
#include "features/achats/services/achat_actions_service.h"
#include "features/catalogue/models/formule.h"
#include "features/catalogue/services/approvisionnement_service.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/fournisseurs/models/fournisseur.h"
#include "features/parametres/services/parametres_lan_operation.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/article_entrepot_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "features/stocks/screens/stock_screen_state.h"
#include "features/stocks/services/lieux_ecritures.h"
#include "features/stocks/services/stock_emplacement_ajout.h"
#include "features/stocks/services/stock_service.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/comptabilite/services/controle_des_livres.h"
#include "features/comptabilite/services/rapport_service.h"
#include "features/notifications/models/app_notification.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/mouvement_stock.h"
#include "features/facturation/services/facturation_service.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/clients/models/tiers_payant.h"
#include "features/tresorerie/services/depot_compte_client.h"
#include "features/analytiques/services/analytics_kpi_service.h"
#include "features/clients/screens/client_detail_transactions.h"
#include "features/home/screens/home_figures.h"
#include "features/stocks/services/stock_ecriture.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/users/services/user_service.h"
#include "features/ventes/services/caisse_notices.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/services/ventes_services_test_fixture.h"
#include "platform/sqlite.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;
using facturation::Reglement;
using facturation::TypeReglement;
using ventes::Paiement;
using ventes::TypePaiement;
using ventes::Vente;

constexpr const char* kCaissier = "caissier-1";

class LivresDuJourTest : public VentesServicesTest {
protected:
    void SetUp() override {
        VentesServicesTest::SetUp();
        settings(false, true);
        compta = std::make_unique<comptabilite::ComptabiliteService>(*service);
        treso = std::make_unique<tresorerie::TresorerieService>(
            *service, *compta, tresorerie::TresorerieDependances{.acteur = [this] { return std::optional(acteur); }});
        if (livresPrepares()) {
            compta->initialize();
            treso->creerCompteDefaut();
            tavrin::testing::ouvrirCompteTresorerie(*service, *compta, tresorerie::CompteTresorerie{
                .id = "bq-1", .numero = "BQ-001", .nom = "Banque", .type = tresorerie::TypeCompte::banque});
        }
        users = std::make_unique<users::UserService>(users::UserService::Options{.database = service.get()});
        users->setCurrentUser(users::User{.id = "admin", .username = "admin", .isAdmin = true});
        fs = std::make_unique<facturation::FacturationService>(facturation::FacturationService::Options{
            .database = service.get(), .compta = compta.get(), .users = users.get()});
        fs->initialize();
        notices = std::make_unique<ventes::CaisseNotices>(*service, messaging);
        caisse = std::make_unique<ventes::CaisseService>(*service, *treso, *compta, *notices,
                                                         [this] { return std::optional(acteur); });
        ventesService->setServicesAval({fs.get(), compta.get(), caisse.get()});
        ventesService->setActingUser([this] { return std::optional(acteur); });

        // Prices include VAT: 11 800 is 10 000 and 1 800 of VAT at 18 %.
        article("a18");
        auto a0 = article("a0");
        a0.tva = 0;
        service->updateArticle(a0);
        for (const std::string id : {"cli-1", "cli-2", "cli-3"}) {
            clients::Client c;
            c.id = id;
            c.code = "CODE-" + id;
            c.nom = "Client " + id;
            service->addClientModel(c);
        }
    }
    // False: a fresh install, no chart, no journal, no treasury account.
    virtual bool livresPrepares() const { return true; }
    // The treasury as an administrator's screens reach it (cash-ins,
    // transfers), beside the till's own.
    tresorerie::TresorerieService& ecransAdmin() {
        if (!ecrans_)
            ecrans_ = std::make_unique<tresorerie::TresorerieService>(
                *service, *compta,
                tresorerie::TresorerieDependances{.facturation = fs.get(), .acteur = [] {
                    return std::optional(users::User{.id = "admin", .username = "admin", .isAdmin = true});
                }});
        return *ecrans_;
    }
    void TearDown() override {
        ventesService->setServicesAval({});
        ecrans_.reset();
        caisse.reset();
        notices.reset();
        fs.reset();
        users.reset();
        treso.reset();
        compta.reset();
        VentesServicesTest::TearDown();
    }

    static ventes::LigneVente article18(double q) { return ligneA("a18", q, 11800, 18); }
    static ventes::LigneVente article0(double q) { return ligneA("a0", q, 5000, 0); }
    static ventes::LigneVente ligneA(const std::string& articleId, double q, double prix, double tva) {
        static int n = 0;
        ventes::LigneVente l;
        l.id = "l" + std::to_string(++n);
        l.articleId = articleId;
        l.articleNom = "Article " + articleId;
        l.quantite = q;
        l.prixUnitaireHT = prix;
        l.tva = tva;
        return l;
    }
    static Paiement paiement(TypePaiement type, double montant, std::optional<std::string> nomMode = std::nullopt) {
        static int n = 0;
        // The payer's share carries the payer as its reference, as the checkout makes it.
        const auto reference = nomMode ? std::optional<std::string>("tp-1") : std::nullopt;
        return Paiement{.id = "p" + std::to_string(++n),
                        .type = type,
                        .nomMode = nomMode,
                        .montant = montant,
                        .reference = reference,
                        .date = DateTime::now()};
    }
    static Paiement tiersPayant(double montant) { return paiement(TypePaiement::avoir, montant, "Tiers payant"); }

    // Validated at the counter and counted in the cashier's session, as the checkout does.
    Vente vendre(std::vector<ventes::LigneVente> lignes, std::vector<Paiement> paiements,
                 std::optional<std::string> clientId = std::nullopt, double remiseGlobale = 0,
                 std::optional<double> couverture = std::nullopt) {
        clock->advance(1min);
        Vente v = ventesService->creerNouvelleVente(kCaissier, "Awa");
        v.lignes = std::move(lignes);
        v.paiements = std::move(paiements);
        v.remiseGlobale = remiseGlobale;
        if (clientId) {
            v.clientId = clientId;
            v.clientNom = "Client " + *clientId;
        }
        if (couverture) {
            v.tiersPayantId = "tp-1";
            v.couvertureTiers = couverture;
            if (!service->getTiersPayantById("tp-1"))
                service->addTiersPayant(clients::TiersPayant{.id = "tp-1", .code = "TP1", .nom = "Mutuelle"});
        }
        // The payer and the rate are those of the stored client at the sale.
        if (clientId) {
            auto c = *service->getClientModelById(*clientId);
            c.tiersPayantId = couverture ? std::optional<std::string>("tp-1") : std::nullopt;
            c.couvertureTiers = couverture;
            service->updateClientModel(c);
        }
        const Vente validee = ventesService->validerVente(v, std::nullopt, kCaissier, "Awa");
        caisse->enregistrerVente(validee, kCaissier);
        return validee;
    }
    // The rest of a sale paid later (an order paid in two parts).
    Vente payerLeReste(const Vente& v, const Paiement& p) {
        clock->advance(1min);
        Vente suite = v;
        suite.paiements.push_back(p);
        std::vector<Paiement> nouveaux;
        const Vente validee = ventesService->validerVente(suite, std::nullopt, kCaissier, "Awa", &nouveaux);
        caisse->enregistrerPaiementsAjoutes(validee, nouveaux, kCaissier);
        return validee;
    }
    void annuler(const Vente& v, bool rembourse) {
        clock->advance(1min);
        ventesService->annulerVente(v, "Erreur", "admin", "Admin", rembourse);
    }

    // A validated 50 000 client invoice without VAT, with its entry, for cli-3.
    facturation::Facture factureService50000(const std::string& n = "1") {
        facturation::Facture f{.id = "fac-" + n, .numero = "FAC-" + n, .categorie = facturation::CategorieFacture::client,
                               .clientId = "cli-3", .clientNom = "Client cli-3", .dateFacture = DateTime::now(),
                               .dateEcheance = DateTime::now(),
                               .lignes = {facturation::LigneFacture{.id = "fl", .description = "Service", .quantite = 1,
                                                                    .prixUnitaireHT = 50000, .tauxTva = 0}},
                               .statut = facturation::StatutFacture::validee};
        stockerAvecEcriture(f);
        return f;
    }
    // A validated invoice and its entry, in one write as its validation makes them.
    void stockerAvecEcriture(const facturation::Facture& f) {
        service->runInWriteTransaction([&] {
            fs->addFacture(f);
            compta->genererEcritureFacture(f);
        });
    }

    // Debit less credit of an account over every entry.
    double solde(const std::string& numero) {
        double s = 0;
        for (const auto& e : service->getEcritures())
            for (const auto& l : e.lignes)
                if (l.compteNumero == numero) s += l.debit - l.credit;
        return std::round(s * 100) / 100;
    }
    // The refund settlement of a sale's cancellation and the entries posted for it.
    std::pair<Reglement, std::vector<comptabilite::Ecriture>> remboursement(const Vente& v) {
        std::optional<Reglement> trouve;
        for (const auto& r : fs->getReglements())
            if (r.type == TypeReglement::remboursement && r.notes &&
                *r.notes == "Remboursement lie a l'annulation de " + v.reference)
                trouve = r;
        EXPECT_TRUE(trouve) << v.reference;
        std::vector<comptabilite::Ecriture> ecritures;
        for (const auto& e : service->getEcritures())
            if (trouve && e.reglementId == trouve->id) ecritures.push_back(e);
        return {trouve.value_or(Reglement{}), ecritures};
    }
    static std::vector<std::string> lignes(const comptabilite::Ecriture& e) {
        std::vector<std::string> out;
        for (const auto& l : e.lignes)
            out.push_back(l.compteNumero + ":" + std::to_string(std::lround(l.debit)) + ":" +
                          std::to_string(std::lround(l.credit)));
        return out;
    }

    std::unique_ptr<comptabilite::ComptabiliteService> compta;
    std::unique_ptr<tresorerie::TresorerieService> treso;
    std::unique_ptr<tresorerie::TresorerieService> ecrans_;
    std::unique_ptr<users::UserService> users;
    std::unique_ptr<facturation::FacturationService> fs;
    MessagingService messaging{MessagingService::Options{"http://127.0.0.1:1", "X", std::chrono::seconds(1)}};
    std::unique_ptr<ventes::CaisseNotices> notices;
    std::unique_ptr<ventes::CaisseService> caisse;
};

TEST_F(LivresDuJourTest, ADayOfSalesCancellationsAndAClosingBalancesAndTheCashAccountFollowsTheDrawer) {
    // The float is brought into the drawer: the books take it in with the cash account.
    caisse->ouvrirCaisse(kCaissier, "Awa", 50000);
    double tiroir = 50000;  // the cash physically in the drawer

    // Walk-in sales: their entry debits the cash account with all the client paid.
    vendre({article18(2)}, {paiement(TypePaiement::especes, 23600)});
    tiroir += 23600;
    vendre({article0(1)}, {paiement(TypePaiement::cb, 5000)});  // on 512000, not in the drawer
    vendre({article18(1), article0(1)}, {paiement(TypePaiement::especes, 15120)}, std::nullopt, 10);
    tiroir += 15120;

    // Client sales: the entry debits 411000, each settlement credits it.
    vendre({article18(1)}, {paiement(TypePaiement::especes, 11800)}, "cli-1");
    tiroir += 11800;
    vendre({article0(2)}, {paiement(TypePaiement::especes, 4000)}, "cli-1");  // 6 000 left owed
    tiroir += 4000;
    // 80 % covered by the payer organisation, which owes 9 440.
    vendre({article18(1)}, {tiersPayant(9440), paiement(TypePaiement::especes, 2360)}, "cli-2", 0, 80);
    tiroir += 2360;

    // Cancellations.
    const Vente comptoirRembourse = vendre({article0(1)}, {paiement(TypePaiement::especes, 5000)});
    tiroir += 5000;
    annuler(comptoirRembourse, true);
    annuler(comptoirRembourse, true);  // retried: nothing twice
    tiroir -= 5000;
    // Rung up in error: the client left without paying, nothing reached the drawer.
    annuler(vendre({article0(1)}, {paiement(TypePaiement::especes, 5000)}), false);
    // Not paid back: the 5 000 stay in the drawer, to the client's credit.
    annuler(vendre({article0(1)}, {paiement(TypePaiement::especes, 5000)}, "cli-1"), false);
    tiroir += 5000;
    const Vente carteRemboursee = vendre({article18(1)}, {paiement(TypePaiement::cb, 11800)}, "cli-2");
    annuler(carteRemboursee, true);
    // Half covered: the client gets back the 5 000 paid in person, the payer's share leaves its account.
    const Vente tiersRembourse =
        vendre({article0(2)}, {tiersPayant(5000), paiement(TypePaiement::especes, 5000)}, "cli-3", 0, 50);
    tiroir += 5000;
    annuler(tiersRembourse, true);
    tiroir -= 5000;
    // Wholly covered: the client paid nothing in person, nothing is given back.
    const Vente toutCouvert = vendre({article0(1)}, {tiersPayant(5000)}, "cli-2", 0, 100);
    annuler(toutCouvert, true);
    // An order paid in two parts, cash then card, cancelled and paid back
    // whole: each part goes back the way it came.
    Vente commande = vendre({article18(1)}, {paiement(TypePaiement::especes, 3000)}, "cli-3");
    commande = payerLeReste(commande, paiement(TypePaiement::cb, 8800));
    tiroir += 3000;
    annuler(commande, true);
    tiroir -= 3000;

    // Closing: 1 500 missing from the drawer, 60 000 deposited at the bank.
    clock->advance(1min);
    const double manquant = 1500, verse = 60000;
    const double compte = tiroir - manquant;
    const auto fermee =
        caisse->fermerCaisse(kCaissier, "bq-1", "admin", "Chef", compte - verse, compte, verse);
    ASSERT_TRUE(fermee.ecartCaisse);
    EXPECT_DOUBLE_EQ(*fermee.ecartCaisse, -manquant);

    // Every entry balances, so the day does.
    const auto ecritures = service->getEcritures();
    double debits = 0, credits = 0;
    for (const auto& e : ecritures) {
        double d = 0, c = 0;
        for (const auto& l : e.lignes) {
            d += l.debit;
            c += l.credit;
        }
        EXPECT_NEAR(d, c, 0.01) << e.numero << " " << e.libelle;
        debits += d;
        credits += c;
    }
    EXPECT_NEAR(debits, credits, 0.01);

    // The cash account follows the drawer: the float brought in, takings less
    // refunds, the deposit and the shortage. The walk-in card takings of
    // 5 000 are on the bank account, as a client's card settlements and refunds are.
    const double especesRecues = 23600 + 15120 + 11800 + 4000 + 2360 + 5000 + 5000 + 5000 + 3000;
    const double especesRendues = 5000 + 5000 + 3000;
    EXPECT_DOUBLE_EQ(tiroir - 50000, especesRecues - especesRendues);
    EXPECT_DOUBLE_EQ(solde("530000"), 50000 + especesRecues - especesRendues - verse - manquant);
    EXPECT_DOUBLE_EQ(solde("512000"), verse + 5000);  // the client card takings came in and went back
    EXPECT_DOUBLE_EQ(solde("658000"), manquant);

    // 411000 is what clients and the payer organisation owe: cli-1 6 000 less
    // the 5 000 left to its credit, and the payer 9 440.
    double duParLesClients = 0;
    for (const std::string id : {"cli-1", "cli-2", "cli-3"}) duParLesClients -= service->getClientModelById(id)->solde;
    EXPECT_DOUBLE_EQ(duParLesClients, 1000);
    EXPECT_DOUBLE_EQ(solde("411000"), duParLesClients + 9440);

    // Revenue and VAT net of the cancellations.
    EXPECT_DOUBLE_EQ(-solde("707000"), 20000 + 5000 + 13500 + 10000 + 10000 + 10000);
    EXPECT_DOUBLE_EQ(-solde("445710"), 3600 + 1620 + 1800 + 1800);

    // The refunds: each stored whole, each posting only what the mirror of its sale's entry left.
    struct Cas {
        const Vente* vente;
        double stocke;
        std::vector<std::vector<std::string>> postees;
    };
    for (const Cas& cas : {Cas{&comptoirRembourse, -5000, {}},
                           Cas{&carteRemboursee, -11800, {{"411000:11800:0", "512000:0:11800"}}},
                           Cas{&tiersRembourse, -5000, {{"411000:5000:0", "530000:0:5000"}}},
                           Cas{&commande, -11800,
                               {{"411000:3000:0", "530000:0:3000"}, {"411000:8800:0", "512000:0:8800"}}}}) {
        SCOPED_TRACE(cas.vente->reference);
        const auto [r, postees] = remboursement(*cas.vente);
        EXPECT_DOUBLE_EQ(r.montant, cas.stocke);
        std::vector<std::vector<std::string>> vues;
        for (const auto& e : postees) vues.push_back(lignes(e));
        std::sort(vues.begin(), vues.end());
        EXPECT_EQ(vues, cas.postees);
    }

    // The client paid nothing in person: no refund at all.
    for (const auto& r : fs->getReglements())
        EXPECT_FALSE(r.notes && *r.notes == "Remboursement lie a l'annulation de " + toutCouvert.reference);

    // The cash desk's takings and deposit are stored as operations without
    // entries; the float brought in from outside posts its own.
    std::vector<std::string> operations;
    for (const auto& e : ecritures)
        if (e.operationTresorerieId) operations.push_back(e.libelle);
    ASSERT_EQ(operations.size(), 1u);
    EXPECT_NE(operations.front().find("Ouverture caisse POS"), std::string::npos);
    EXPECT_FALSE(treso->getOperationsByCompte("bq-1").empty());
}

TEST_F(LivresDuJourTest, RefundsGiveBackWhatTheClientPaidAndDepositsAreSettlementsInEveryFigure) {
    caisse->ouvrirCaisse(kCaissier, "Awa", 25000);
    const auto deposer = [&](const std::string& clientId, double montant) {
        clock->advance(1min);
        auto m = clients::MouvementCompteClient::nouveau({.clientId = clientId,
                                                         .type = clients::TypeMouvementCompte::credit,
                                                         .montant = montant,
                                                         .origine = clients::OrigineM::depot,
                                                         .createdBy = std::string(kCaissier)});
        const tresorerie::DepotCompteClient d{
            .mouvement = m, .mode = TypePaiement::especes, .nomMode = "Espèces", .caissierId = kCaissier};
        tresorerie::enregistrerDepotCompteClient(*service, d);
        tresorerie::enregistrerDepotCompteClient(*service, d);  // retried after a lost answer: once
    };

    vendre({article18(1)}, {paiement(TypePaiement::especes, 11800)});                   // walk-in, cash
    vendre({article0(1)}, {paiement(TypePaiement::mobileMoney, 5000)}, "cli-1");        // mobile money
    vendre({article0(2)}, {tiersPayant(8000), paiement(TypePaiement::especes, 2000)}, "cli-2", 0, 80);
    vendre({article0(1)}, {paiement(TypePaiement::credit, 5000)}, "cli-3");             // on account
    deposer("cli-3", 3000);   // part of the debt
    deposer("cli-1", 10000);  // an advance
    const Vente especes = vendre({article0(1)}, {paiement(TypePaiement::especes, 5000)}, "cli-1");
    annuler(especes, true);
    const Vente couverte = vendre({article0(1)}, {tiersPayant(4000), paiement(TypePaiement::especes, 1000)}, "cli-2", 0, 80);
    annuler(couverte, true);

    // The drawer: float, cash takings and deposits, less what went back.
    const double attendu = 25000 + 11800 + 2000 + 3000 + 10000 + (5000 - 5000) + (1000 - 1000);
    const auto session = caisse->getSessionActuelle(std::string(kCaissier));
    ASSERT_TRUE(session);
    EXPECT_DOUBLE_EQ(session->fondCaisseInitial + session->totalEspeces, attendu);
    EXPECT_EQ(session->nombreVentes, 4);

    // The covered sale's refund: what the client paid, and its credit note settled by it.
    const auto [rembourse, postees] = remboursement(couverte);
    EXPECT_DOUBLE_EQ(rembourse.montant, -1000);
    for (const auto& f : fs->getFacturesByOrigineId(couverte.id))
        if (f.totalTTC() < 0) {
            EXPECT_DOUBLE_EQ(f.montantRegle, f.totalTTC());
            EXPECT_DOUBLE_EQ(f.totalTTC(), -1000);
            EXPECT_EQ(f.statut, facturation::StatutFacture::remboursee);
        }

    // The clients' accounts: the payer's share left with each sale.
    struct Compte {
        const char* id;
        double solde;
    };
    for (const Compte& c : {Compte{"cli-1", -5000 + 5000 + 10000}, Compte{"cli-2", 0}, Compte{"cli-3", -5000 + 3000}})
        EXPECT_DOUBLE_EQ(service->getClientModelById(c.id)->solde, c.solde) << c.id;

    // Counted to the franc and 40 000 taken to the bank: no variance to book.
    clock->advance(1min);
    const auto fermee = caisse->fermerCaisse(kCaissier, "bq-1", "admin", "Chef", attendu - 40000, attendu, 40000);
    ASSERT_TRUE(fermee.ecartCaisse);
    EXPECT_DOUBLE_EQ(*fermee.ecartCaisse, 0);

    // The trial balance.
    EXPECT_DOUBLE_EQ(solde("411000"), (5000 - 3000) - 10000 + 8000);  // cli-3, cli-1's advance, the payer
    EXPECT_DOUBLE_EQ(solde("530000"), 25000 + 11800 + 2000 + 3000 + 10000 - 40000);
    EXPECT_DOUBLE_EQ(solde("512000"), 40000);
    EXPECT_DOUBLE_EQ(solde("552000"), 5000);  // the mobile-money settlement
    EXPECT_DOUBLE_EQ(-solde("707000"), 10000 + 5000 + 10000 + 5000);
    EXPECT_DOUBLE_EQ(-solde("445710"), 1800);
    EXPECT_DOUBLE_EQ(solde("758000"), 0);
    EXPECT_DOUBLE_EQ(solde("759000"), 0);

    // The treasury: the float, the deposits, the rest of the cash and the
    // mobile money came in; the bank deposit moved money between the shop's
    // own accounts, in on no side and out on none.
    const auto stats = treso->getTresorerieStats();
    EXPECT_DOUBLE_EQ(stats.at("entreeMois"), attendu + 5000);
    EXPECT_DOUBLE_EQ(stats.at("sortieMois"), 0);
    EXPECT_DOUBLE_EQ(stats.at("soldeTotal"), attendu + 5000);

    // Invoicing: the refunded money is out of the paid total, and the refunded invoices out of its count.
    double paye = 0;
    std::int64_t payees = 0;
    for (const auto& f : fs->getFactures()) {
        const bool rembourseeParAvoir = f.origineId == especes.id || f.origineId == couverte.id;
        if (!rembourseeParAvoir) paye += f.montantRegle;
        if (!rembourseeParAvoir && f.statut == facturation::StatutFacture::payee) ++payees;
    }
    const auto st = fs->getFacturationStats();
    EXPECT_DOUBLE_EQ(st.at("montantPaye"), paye);
    EXPECT_DOUBLE_EQ(st.at("facturesPayees"), static_cast<double>(payees));

    // No credit note waits for an entry it must never get.
    EXPECT_TRUE(compta->facturesSansEcriture().empty());
    EXPECT_EQ(compta->posterFacturesSansEcriture(), 0);

    // What each client bought is the client's own share, the same in the
    // client list, the client file's "Total achats" and analytics' clients:
    // cli-2 paid 2 000 of the 10 000 its payer covered at 80 %, and the
    // cancelled sales count nowhere.
    const std::map<std::string, double> achats{{"cli-1", 5000}, {"cli-2", 2000}, {"cli-3", 5000}};
    for (const auto& [id, montant] : achats) {
        EXPECT_DOUBLE_EQ(service->getClientModelById(id)->totalAchats, montant) << id;
        EXPECT_DOUBLE_EQ(clients::achatsDuClient(service->getVentesByClient(id), fs->getFacturesByClient(id)), montant)
            << id;
        EXPECT_DOUBLE_EQ(clients::achatsDesClients(*service).at(id), montant) << id;
    }
    analytiques::AnalyticsKpiService kpis(*service);
    const DateTime fin = DateTime::fromMicrosecondsSinceEpoch(clock->nowMicrosecondsUtc());
    const DateTime debut = DateTime::fromMicrosecondsSinceEpoch(fin.microsecondsSinceEpoch() - 86400000000LL);
    for (const auto& indicateurs :
         {kpis.getIndicateursForPeriod(debut, fin), kpis.getIndicateursFromDocuments(debut, fin)}) {
        ASSERT_EQ(indicateurs.topClients.size(), achats.size());
        for (const auto& c : indicateurs.topClients) EXPECT_DOUBLE_EQ(c.ca, achats.at(c.nom.substr(7))) << c.nom;
    }
}

// A month of a small shop: cash, card and mobile-money sales, an invoice
// paid in cash while the till is open, a closing 1 500 short with 100 000
// taken to the bank, then a bank-to-cash transfer. Each treasury account
// ends where its chart account does and where the month by hand says.
TEST_F(LivresDuJourTest, EachPaymentModeAndTheTransferReachTheirTreasuryAccountAndTheBooksOnce) {
    using tresorerie::CategorieOperation;
    using tresorerie::OperationTresorerie;
    using tresorerie::StatutOperation;
    using tresorerie::TypeCompte;
    using tresorerie::TypeOperation;
    // The treasury as the cash-in and transfer screens reach it.
    auto& ecrans = ecransAdmin();
    ASSERT_TRUE(treso->getComptesByType(TypeCompte::mobileMoney).empty());

    caisse->ouvrirCaisse(kCaissier, "Awa", 0);
    vendre({article0(20)}, {paiement(TypePaiement::especes, 100000)});
    vendre({article18(5)}, {paiement(TypePaiement::especes, 59000)});
    const Vente carte = vendre({article18(1)}, {paiement(TypePaiement::cb, 11800)});
    const Vente mobile = vendre({article0(2)}, {paiement(TypePaiement::mobileMoney, 10000)});
    vendre({article0(1)}, {paiement(TypePaiement::mobileMoney, 5000)}, "cli-1");
    vendre({article18(2)}, {paiement(TypePaiement::cb, 23600)}, "cli-2");

    // The walk-in card and mobile-money sales debit their own accounts.
    using Debit = std::tuple<const Vente*, const char*, double>;
    for (const auto& [v, numero, montant] : {Debit{&carte, "512000", 11800}, Debit{&mobile, "552000", 10000}}) {
        int ecritures = 0;
        for (const auto& e : service->getEcritures())
            if (e.venteId == v->id) {
                ++ecritures;
                EXPECT_EQ(lignes(e).front(), std::string(numero) + ":" + std::to_string(std::lround(montant)) + ":0");
            }
        EXPECT_EQ(ecritures, 1) << v->reference;
    }

    // A 50 000 invoice paid in cash from the treasury at this machine, while the till is open.
    clock->advance(1min);
    const facturation::Facture f = factureService50000();
    const auto caisseId = treso->getComptesByType(TypeCompte::caisse).front().id;
    ecrans.enregistrerEncaissement(caisseId, kCaissier, "Awa", f.id, facturation::ModeReglement::especes, 50000,
                                   std::nullopt, "paie-1");
    const double attendu = 100000 + 59000 + 50000;
    EXPECT_DOUBLE_EQ(service->getSessionCaisseOuverteParCaissier(kCaissier)->totalEspeces, attendu);

    // Closing: 1 500 short, 100 000 to the bank; retried, it moves nothing more.
    clock->advance(1min);
    const double compte = attendu - 1500;
    const auto fermee = caisse->fermerCaisse(kCaissier, "bq-1", "admin", "Chef", compte - 100000, compte, 100000);
    EXPECT_DOUBLE_EQ(fermee.ecartCaisse.value_or(0), -1500);
    EXPECT_DOUBLE_EQ(fermee.totalCB, 11800 + 10000 + 5000 + 23600);  // cards and mobile money together
    EXPECT_DOUBLE_EQ(fermee.totalMobileMoney, 15000);
    const auto nOperations = treso->getOperations().size();
    EXPECT_THROW(caisse->fermerCaisse(kCaissier, "bq-1", "admin", "Chef", compte - 100000, compte, 100000),
                 std::exception);
    EXPECT_EQ(treso->getOperations().size(), nOperations);

    // The closing made the shop's mobile-money account, and moved each mode once.
    const auto mobiles = treso->getComptesByType(TypeCompte::mobileMoney);
    ASSERT_EQ(mobiles.size(), 1u);
    EXPECT_EQ(mobiles.front().nom, "Mobile Money");
    const auto encaissements = [&](const std::string& compteId, const std::string& mode) {
        std::vector<double> out;
        for (const auto& o : treso->getOperationsByCompte(compteId))
            if (o.libelle == "Encaissement " + mode + " POS — " + fermee.reference) out.push_back(o.montant);
        return out;
    };
    EXPECT_EQ(encaissements("bq-1", "Carte bancaire"), std::vector<double>{11800 + 23600});
    EXPECT_EQ(encaissements(mobiles.front().id, "Mobile Money"), std::vector<double>{15000});
    EXPECT_TRUE(encaissements(caisseId, "Espèces").empty());

    // A 40 000 transfer from the bank to the cash desk, approved once.
    clock->advance(1min);
    const OperationTresorerie demande{.id = "vir-1", .type = TypeOperation::sortie,
                                      .categorie = CategorieOperation::virement, .compteId = "bq-1",
                                      .compteNom = "Banque", .dateOperation = DateTime::now(), .montant = 40000,
                                      .libelle = "Fonds de caisse", .compteDestinationId = caisseId,
                                      .statut = StatutOperation::brouillon};
    ecrans.saisirOperation(demande);
    ecrans.approuverDemandeVirement(*treso->getOperationById("vir-1"), "admin", "Admin");
    EXPECT_THROW(ecrans.approuverDemandeVirement(*treso->getOperationById("vir-1"), "admin", "Admin"), std::exception);
    std::vector<std::vector<std::string>> virement;
    for (const auto& e : service->getEcritures())
        if (e.operationTresorerieId) virement.push_back(lignes(e));
    std::sort(virement.begin(), virement.end());
    EXPECT_EQ(virement, (std::vector<std::vector<std::string>>{{"530000:40000:0", "585000:0:40000"},
                                                               {"585000:40000:0", "512000:0:40000"}}));

    // The month by hand: the drawer's cash, the bank's deposit, card takings
    // and transfer, the mobile-money takings.
    const double caisseMois = compte - 100000 + 40000;
    const double banqueMois = 100000 + 11800 + 23600 - 40000;
    const double mobileMois = 10000 + 5000;
    struct Tresor {
        std::string compteId;
        const char* numero;
        double mois;
    };
    for (const Tresor& t : {Tresor{caisseId, "530000", caisseMois}, Tresor{"bq-1", "512000", banqueMois},
                            Tresor{mobiles.front().id, "552000", mobileMois}}) {
        SCOPED_TRACE(t.numero);
        EXPECT_DOUBLE_EQ(treso->getCompteById(t.compteId)->soldeCourant, t.mois);
        EXPECT_DOUBLE_EQ(solde(t.numero), t.mois);
    }
    EXPECT_DOUBLE_EQ(solde("585000"), 0);
    EXPECT_DOUBLE_EQ(solde("658000"), 1500);
    // Class 5 of the books is the treasury's total.
    double classe5 = 0;
    for (const auto& e : service->getEcritures())
        for (const auto& l : e.lignes)
            if (l.compteNumero.starts_with("5")) classe5 += l.debit - l.credit;
    EXPECT_DOUBLE_EQ(classe5, caisseMois + banqueMois + mobileMois);
    EXPECT_DOUBLE_EQ(treso->getTresorerieStats().at("soldeTotal"), classe5);
}

// A bar's day and the morning after, by hand: a float brought from outside,
// cash, card and mobile-money sales, deposits by card and by mobile money
// (the shop has no mobile-money account yet), an invoice paid in cash into
// the shop's second cash account while the till is open, a closing that
// leaves everything in the drawer, card and mobile-money sales cancelled and
// paid back once the session is closed, then a larger float. Between
// sessions every treasury account stands where its chart account does.
TEST_F(LivresDuJourTest, EveryTreasuryAccountFollowsItsChartAccountThroughLateRefundsDepositsAndFloats) {
    using tresorerie::TypeCompte;
    auto& ecrans = ecransAdmin();
    const auto caisseId = treso->getComptesByType(TypeCompte::caisse).front().id;
    tavrin::testing::ouvrirCompteTresorerie(*service, *compta, tresorerie::CompteTresorerie{
        .id = "caisse-2", .numero = "CA-002", .nom = "Caisse du bar", .type = TypeCompte::caisse});
    ASSERT_TRUE(treso->getComptesByType(TypeCompte::mobileMoney).empty());

    const auto mobileId = [&] {
        const auto m = treso->getComptesByType(TypeCompte::mobileMoney);
        return m.empty() ? std::string() : m.front().id;
    };
    struct Attendu {
        double caisses, banque, mobile;
    };
    const auto verifier = [&](const char* etape, const Attendu& a) {
        SCOPED_TRACE(etape);
        const double caisses =
            treso->getCompteById(caisseId)->soldeCourant + treso->getCompteById("caisse-2")->soldeCourant;
        EXPECT_DOUBLE_EQ(caisses, a.caisses);
        EXPECT_DOUBLE_EQ(solde("530000"), a.caisses);
        EXPECT_DOUBLE_EQ(treso->getCompteById("bq-1")->soldeCourant, a.banque);
        EXPECT_DOUBLE_EQ(solde("512000"), a.banque);
        const double mobile = mobileId().empty() ? 0 : treso->getCompteById(mobileId())->soldeCourant;
        EXPECT_DOUBLE_EQ(mobile, a.mobile);
        EXPECT_DOUBLE_EQ(solde("552000"), a.mobile);
    };

    caisse->ouvrirCaisse(kCaissier, "Awa", 15000);
    verifier("le fond de caisse apporté", {15000, 0, 0});

    vendre({article18(1)}, {paiement(TypePaiement::especes, 11800)});
    const Vente carte = vendre({article0(1)}, {paiement(TypePaiement::cb, 5000)});
    const Vente mobile = vendre({article0(2)}, {paiement(TypePaiement::mobileMoney, 10000)});
    const Vente carteClient = vendre({article18(1)}, {paiement(TypePaiement::cb, 11800)}, "cli-1");
    const auto deposer = [&](TypePaiement mode, double montant) {
        clock->advance(1min);
        const auto m = clients::MouvementCompteClient::nouveau({.clientId = "cli-2",
                                                                .type = clients::TypeMouvementCompte::credit,
                                                                .montant = montant,
                                                                .origine = clients::OrigineM::depot,
                                                                .createdBy = std::string(kCaissier)});
        tresorerie::enregistrerDepotCompteClient(
            *service, {.mouvement = m, .mode = mode, .nomMode = "Dépôt", .caissierId = kCaissier});
    };
    deposer(TypePaiement::mobileMoney, 3000);
    deposer(TypePaiement::cb, 2000);
    // The mobile-money deposit made the shop's mobile-money account; neither
    // reached a cash account. (The sales' takings reach theirs at the closing.)
    ASSERT_FALSE(mobileId().empty());
    EXPECT_DOUBLE_EQ(treso->getCompteById(mobileId())->soldeCourant, 3000);
    EXPECT_DOUBLE_EQ(treso->getCompteById("bq-1")->soldeCourant, 2000);
    EXPECT_DOUBLE_EQ(treso->getCompteById(caisseId)->soldeCourant, 15000);

    clock->advance(1min);
    const facturation::Facture f = factureService50000();
    ecrans.enregistrerEncaissement("caisse-2", kCaissier, "Awa", f.id, facturation::ModeReglement::especes, 50000,
                                   "REC-0042", "paie-1");
    const auto encaissement = treso->getOperationsByCompte("caisse-2");
    ASSERT_EQ(encaissement.size(), 1u);
    EXPECT_EQ(encaissement.front().reference.value_or(""), "REC-0042");

    // Counted to the franc, everything left in the drawer: the cash-in is counted once.
    clock->advance(1min);
    const double compte = 15000 + 11800 + 50000;
    caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", compte, compte);
    const Attendu soir{compte, 5000 + 11800 + 2000, 10000 + 3000};
    verifier("la clôture", soir);

    // Handed back once the session is closed: out of the accounts they went into.
    annuler(carte, true);
    annuler(mobile, true);
    annuler(carteClient, true);
    annuler(carteClient, true);  // retried: nothing twice
    verifier("les remboursements tardifs", {soir.caisses, soir.banque - 5000 - 11800, soir.mobile - 10000});

    // The morning after: the float is what was left plus 3 200 brought in.
    clock->advance(1min);
    caisse->ouvrirCaisse(kCaissier, "Awa", compte + 3200);
    verifier("le fond de caisse complété", {compte + 3200, 2000, 3000});
}

// Each refund and each cash-in cancelled moves the drawer's expected cash
// and the books once: a cash-in handed back while the till is open, cash
// refunded between two sessions and out of the next open drawer, a card
// refund after a closing that moved the takings, and one after a closing
// whose move never happened. At each closing and between sessions every
// treasury account equals its chart account, and no closing books a
// variance that never was.
TEST_F(LivresDuJourTest, EachRefundAndCancelledCashInMovesTheDrawerAndTheBooksOnce) {
    using tresorerie::TypeCompte;
    auto& ecrans = ecransAdmin();
    const auto caisseId = treso->getComptesByType(TypeCompte::caisse).front().id;
    const auto verifier = [&](const char* etape, double caisses, double banque) {
        SCOPED_TRACE(etape);
        EXPECT_DOUBLE_EQ(treso->getCompteById(caisseId)->soldeCourant, caisses);
        EXPECT_DOUBLE_EQ(solde("530000"), caisses);
        EXPECT_DOUBLE_EQ(treso->getCompteById("bq-1")->soldeCourant, banque);
        EXPECT_DOUBLE_EQ(solde("512000"), banque);
        EXPECT_DOUBLE_EQ(solde("658000") + solde("659000"), 0) << "no shortage booked";
        EXPECT_DOUBLE_EQ(solde("758000") + solde("759000"), 0) << "no excess booked";
    };
    const auto fermer = [&](double compte) {
        clock->advance(1min);
        return caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", compte, compte);
    };

    caisse->ouvrirCaisse(kCaissier, "Awa", 10000);
    const Vente especes = vendre({article18(1)}, {paiement(TypePaiement::especes, 11800)});
    const Vente especes2 = vendre({article0(1)}, {paiement(TypePaiement::especes, 5000)});
    const Vente carte = vendre({article0(1)}, {paiement(TypePaiement::cb, 5000)});
    // A cash-in taken into the open drawer and cancelled before the closing.
    clock->advance(1min);
    const facturation::Facture f = factureService50000();
    ecrans.enregistrerEncaissement(caisseId, kCaissier, "Awa", f.id, facturation::ModeReglement::especes, 50000,
                                   std::nullopt, "paie-1");
    const auto tiroir = [&] { return service->getSessionCaisseOuverteParCaissier(kCaissier)->totalEspeces; };
    EXPECT_DOUBLE_EQ(tiroir(), 16800 + 50000);
    clock->advance(1min);
    fs->annulerReglement("reg_paie-1", "");
    EXPECT_DOUBLE_EQ(tiroir(), 16800) << "handed back, out of the drawer";
    const auto premiere = fermer(10000 + 16800);
    EXPECT_DOUBLE_EQ(premiere.ecartCaisse.value_or(-1), 0);
    verifier("la première clôture", 26800, 5000);

    // Cash handed back with no till open: out of what the closing left.
    annuler(especes, true);
    verifier("le remboursement entre deux sessions", 15000, 5000);
    for (const auto& lue : service->getSessionsCaisse())
        if (lue.id == premiere.id) EXPECT_DOUBLE_EQ(lue.ecartCaisse.value_or(-1), 0) << "its count was right";
    // The next float is what the drawer holds: nothing brought in, nothing taken out.
    clock->advance(1min);
    caisse->ouvrirCaisse(kCaissier, "Awa", 15000);
    verifier("l'ouverture suivante", 15000, 5000);

    const Vente carte2 = vendre({article0(1)}, {paiement(TypePaiement::cb, 5000)});
    vendre({article0(1)}, {paiement(TypePaiement::especes, 5000)});
    // A card refund after a closing that moved the takings to the bank, and
    // cash refunded out of the drawer open now.
    annuler(carte, true);
    annuler(especes2, true);
    EXPECT_DOUBLE_EQ(tiroir(), 0) << "5 000 sold, 5 000 handed back";
    const auto seconde = fermer(15000);
    EXPECT_DOUBLE_EQ(seconde.ecartCaisse.value_or(-1), 0);
    verifier("la seconde clôture", 15000, 5000);

    // A closing whose move of the card takings never happened (a step that
    // failed alone): the bank never held that money, the refund takes none from it.
    {
        // The bank's balance is set down by hand to what the lost move left,
        // the chart still holding the takings: the refund that takes them off
        // the chart alone mends books broken by hand.
        const comptabilite::LivresRompusAttendus aLaMain;
        for (const auto& o : treso->getOperationsByCompte("bq-1"))
            if (o.reference == std::optional(seconde.reference)) service->deleteOperationTresorerie(o.id);
        treso->recalculerSoldeCompte("bq-1");
        ASSERT_DOUBLE_EQ(treso->getCompteById("bq-1")->soldeCourant, 0);
        annuler(carte2, true);
    }
    verifier("le remboursement d'une clôture restée en chemin", 15000, 0);
}

// A client's card payment handed back while its till is still open: the
// session's card takings lose it with the entry the cancellation reverses, so
// that the closing carries into the bank only what stayed paid. Handed back
// after that closing, it leaves the bank the closing moved it to, once.
TEST_F(LivresDuJourTest, ASalesCardSettlementCancelledLeavesTheSessionsTakingsOrTheBankItReached) {
    caisse->ouvrirCaisse(kCaissier, "Awa", 10000);
    const double banque = treso->getCompteById("bq-1")->soldeCourant;
    const double banqueAuPlan = solde("512000");
    vendre({article0(2)}, {paiement(TypePaiement::cb, 4000), paiement(TypePaiement::cb, 3000)}, "cli-1");
    const auto cartes = [&] { return service->getSessionCaisseOuverteParCaissier(kCaissier)->totalCB; };
    ASSERT_DOUBLE_EQ(cartes(), 7000);
    const auto reglementDe = [&](double montant) {
        for (const auto& r : fs->getReglements())
            if (r.montant == montant) return r.id;
        return std::string();
    };
    ASSERT_FALSE(reglementDe(4000).empty());
    clock->advance(1min);
    fs->annulerReglement(reglementDe(4000), "");
    EXPECT_DOUBLE_EQ(cartes(), 3000) << "handed back, out of the takings";
    EXPECT_DOUBLE_EQ(solde("512000") - banqueAuPlan, 3000);
    clock->advance(1min);
    const auto cloture = caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", 10000, 10000);
    EXPECT_DOUBLE_EQ(cloture.ecartCaisse.value_or(-1), 0);
    EXPECT_DOUBLE_EQ(treso->getCompteById("bq-1")->soldeCourant - banque, 3000);
    EXPECT_DOUBLE_EQ(solde("512000") - banqueAuPlan, 3000);

    clock->advance(1min);
    fs->annulerReglement(reglementDe(3000), "");
    EXPECT_DOUBLE_EQ(treso->getCompteById("bq-1")->soldeCourant, banque);
    EXPECT_DOUBLE_EQ(solde("512000"), banqueAuPlan);
}

// A client's cash handed back by cancelling its settlement once the till has
// closed: it leaves the cash account the closing moved it to together with
// the cash account of the books, once. Between two sessions it comes out of
// what the closing left for the next opening; while the next drawer is open,
// out of that drawer, whose closing then finds no variance.
TEST_F(LivresDuJourTest, ASalesCashSettlementCancelledAfterItsClosingLeavesTheCashAccountOnce) {
    const auto caisseId = treso->getComptesByType(tresorerie::TypeCompte::caisse).front().id;
    double avant = 0;
    const auto verifier = [&](const char* etape, double rendu) {
        SCOPED_TRACE(etape);
        EXPECT_DOUBLE_EQ(treso->getCompteById(caisseId)->soldeCourant, avant - rendu);
        EXPECT_DOUBLE_EQ(solde("530000"), avant - rendu);
    };
    const auto annulerReglementDe = [&](double montant) {
        std::string id;
        for (const auto& r : fs->getReglements())
            if (r.montant == montant) id = r.id;
        ASSERT_FALSE(id.empty());
        clock->advance(1min);
        fs->annulerReglement(id, "");
    };
    caisse->ouvrirCaisse(kCaissier, "Awa", 10000);
    vendre({article0(2)}, {paiement(TypePaiement::especes, 4000), paiement(TypePaiement::especes, 3000)}, "cli-1");
    clock->advance(1min);
    const auto premiere = caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", 17000, 17000);
    ASSERT_DOUBLE_EQ(premiere.ecartCaisse.value_or(-1), 0);
    avant = treso->getCompteById(caisseId)->soldeCourant;
    ASSERT_DOUBLE_EQ(solde("530000"), avant);

    annulerReglementDe(4000);
    verifier("le règlement annulé entre deux sessions", 4000);
    // The next float is what the drawer holds: nothing brought in.
    clock->advance(1min);
    caisse->ouvrirCaisse(kCaissier, "Awa", 13000);
    verifier("l'ouverture suivante", 4000);

    annulerReglementDe(3000);
    verifier("le règlement annulé, tiroir suivant ouvert", 7000);
    EXPECT_DOUBLE_EQ(service->getSessionCaisseOuverteParCaissier(kCaissier)->totalEspeces, -3000)
        << "handed back out of the drawer open now";
    clock->advance(1min);
    const auto seconde = caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", 10000, 10000);
    EXPECT_DOUBLE_EQ(seconde.ecartCaisse.value_or(-1), 0);
    verifier("la clôture suivante", 7000);
}

// A cash-in and a cash deposit taken into a drawer and cancelled once its
// session has closed: the cancellation takes the money out of the cash
// account the closing left it in, once. Between two sessions it leaves what
// the closing left, so that the next opening takes no float back from the
// owner; with the cashier's next drawer open, it leaves that drawer, whose
// right count shows no shortage and moves nothing out again.
TEST_F(LivresDuJourTest, ACashInOrDepositCancelledAfterItsClosingLeavesTheCashAccountOnce) {
    using tresorerie::TypeCompte;
    auto& ecrans = ecransAdmin();
    const auto caisseId = treso->getComptesByType(TypeCompte::caisse).front().id;
    const auto verifier = [&](const char* etape, double caisses) {
        SCOPED_TRACE(etape);
        EXPECT_DOUBLE_EQ(treso->getCompteById(caisseId)->soldeCourant, caisses);
        EXPECT_DOUBLE_EQ(solde("530000"), caisses);
        EXPECT_DOUBLE_EQ(solde("658000") + solde("659000") + solde("758000") + solde("759000"), 0)
            << "no variance booked";
        EXPECT_DOUBLE_EQ(solde("108000"), 0) << "no float brought in nor taken back";
    };
    const auto fermer = [&](double compte) {
        clock->advance(1min);
        return caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", compte, compte);
    };

    caisse->ouvrirCaisse(kCaissier, "Awa", 0);
    clock->advance(1min);
    const facturation::Facture f = factureService50000();
    ecrans.enregistrerEncaissement(caisseId, kCaissier, "Awa", f.id, facturation::ModeReglement::especes, 50000,
                                   std::nullopt, "paie-1");
    clock->advance(1min);
    const auto depot = clients::MouvementCompteClient::nouveau({.clientId = "cli-2",
                                                                .type = clients::TypeMouvementCompte::credit,
                                                                .montant = 20000,
                                                                .origine = clients::OrigineM::depot,
                                                                .createdBy = std::string(kCaissier)});
    tresorerie::enregistrerDepotCompteClient(
        *service, {.mouvement = depot, .mode = TypePaiement::especes, .nomMode = "Dépôt", .caissierId = kCaissier});
    EXPECT_DOUBLE_EQ(fermer(70000).ecartCaisse.value_or(-1), 0);
    verifier("la clôture, tout laissé dans le tiroir", 70000);

    clock->advance(1min);
    fs->annulerReglement("reg_" + depot.id, "");
    verifier("le dépôt rendu entre deux sessions", 50000);
    clock->advance(1min);
    caisse->ouvrirCaisse(kCaissier, "Awa", 50000);
    verifier("l'ouverture sur ce que le tiroir tient", 50000);

    clock->advance(1min);
    fs->annulerReglement("reg_paie-1", "");
    EXPECT_DOUBLE_EQ(service->getSessionCaisseOuverteParCaissier(kCaissier)->totalEspeces, -50000)
        << "handed back out of the drawer open now";
    verifier("l'encaissement rendu du tiroir suivant", 0);
    const auto seconde = fermer(0);
    EXPECT_DOUBLE_EQ(seconde.ecartCaisse.value_or(-1), 0);
    verifier("la clôture suivante", 0);
}

// Records the previous version stored, met by this one: an order's sale
// numbered with its prefix twice and partly paid, read as a till reads it,
// has its rest paid against its own invoice, once; an Avoir sale whose
// validation credited the Avoir to the account as money (as that version
// did) gives the Avoir back once at its cancellation. And a sale paid with
// the client's credit and cash is no deposit sale.
TEST_F(LivresDuJourTest, OlderRecordsKeepMatchingWhatTheyWereStoredWith) {
    caisse->ouvrirCaisse(kCaissier, "Awa", 0);
    clock->advance(1min);
    const auto avance = clients::MouvementCompteClient::nouveau({.clientId = "cli-1",
                                                                 .type = clients::TypeMouvementCompte::credit,
                                                                 .montant = 10000,
                                                                 .origine = clients::OrigineM::depot,
                                                                 .createdBy = std::string(kCaissier)});
    tresorerie::enregistrerDepotCompteClient(
        *service, {.mouvement = avance, .mode = TypePaiement::especes, .nomMode = "Espèces", .caissierId = kCaissier});

    // The order's sale, 3 000 paid of 11 800.
    clock->advance(1min);
    Vente commande = ventesService->creerNouvelleVente(kCaissier, "Awa");
    commande.reference = "CMDCMD-26000001";
    commande.lignes = {article18(1)};
    commande.paiements = {paiement(TypePaiement::especes, 3000)};
    commande.clientId = "cli-3";
    commande.clientNom = "Client cli-3";
    commande = ventesService->validerVente(commande, std::nullopt, kCaissier, "Awa");
    // As the previous version stored it: the sale and its invoice under the
    // order's number with its prefix twice (this version numbers a new sale itself).
    commande.reference = "CMDCMD-26000001";
    service->updateVente(commande);
    for (auto f : fs->getFacturesByOrigineId(commande.id)) {
        f.numero = commande.reference;
        service->updateFacture(f);
    }
    const Vente lue = Vente::fromJson(service->getVenteById(commande.id)->toJson());
    EXPECT_EQ(lue.reference, "CMDCMD-26000001");
    payerLeReste(lue, paiement(TypePaiement::cb, 8800));
    std::vector<facturation::Facture> factures;
    for (const auto& f : fs->getFacturesByOrigineId(commande.id))
        if (f.totalTTC() > 0) factures.push_back(f);
    ASSERT_EQ(factures.size(), 1u) << "no second invoice";
    EXPECT_EQ(factures.front().numero, "CMDCMD-26000001");
    EXPECT_DOUBLE_EQ(factures.front().montantRegle, 11800);
    EXPECT_EQ(factures.front().statut, facturation::StatutFacture::payee);
    double regle = 0;
    for (const auto& r : fs->getReglements())
        if (r.clientId == "cli-3") regle += r.montant;
    EXPECT_DOUBLE_EQ(regle, 11800) << "each payment settled once";
    EXPECT_DOUBLE_EQ(service->getClientModelById("cli-3")->solde, 0);

    // 4 000 of the client's credit and 6 000 in cash: paid in full.
    const Vente mixte =
        vendre({article0(2)}, {paiement(TypePaiement::avoir, 4000), paiement(TypePaiement::especes, 6000)}, "cli-1");
    for (const auto& m : service->getMouvementsCompteClient("cli-1"))
        if (m.referenceId == mixte.id && m.type == clients::TypeMouvementCompte::debit)
            EXPECT_EQ(m.note.value_or(""), "Débit de la vente enregistrée au POS.");
    EXPECT_DOUBLE_EQ(service->getClientModelById("cli-1")->solde, 10000 - 4000);

    // The older Avoir sale: 2 000 of credit and 3 000 in cash, its Avoir
    // credited as the previous version stored it.
    const Vente ancienne =
        vendre({article0(1)}, {paiement(TypePaiement::avoir, 2000), paiement(TypePaiement::especes, 3000)}, "cli-1");
    double avant = 0;
    {
        // The previous version's credit of the Avoir, which no entry booked,
        // and the cancellation that gives the Avoir back: its entries book
        // that credit, which the account already holds, so the gap the old
        // movement opened closes there.
        const comptabilite::SoldesDesTiersRompusAttendus commeLaVersionPrecedente;
        service->enregistrerMouvement(clients::MouvementCompteClient::nouveau(
            {.clientId = "cli-1",
             .type = clients::TypeMouvementCompte::credit,
             .montant = 2000,
             .origine = clients::OrigineM::vente,
             .note = "Règlement client encaissé via Avoir.",
             .createdBy = std::string(kCaissier),
             .referenceId = ancienne.id,
             .referenceLabel = "Vente " + ancienne.reference + " — Avoir"}));
        avant = service->getClientModelById("cli-1")->solde;
        EXPECT_DOUBLE_EQ(avant, 10000 - 4000);
        annuler(ancienne, true);
        annuler(ancienne, true);
    }
    EXPECT_DOUBLE_EQ(service->getClientModelById("cli-1")->solde, avant) << "the Avoir given back once";
}

// Where a covered sale's payments and its coverage rate disagree, every
// figure follows the payments, the money actually taken: the client list,
// the client file and analytics' clients agree on the client's share.
TEST_F(LivresDuJourTest, ACoveredSaleIsSplitByItsPaymentsInEveryClientFigure) {
    caisse->ouvrirCaisse(kCaissier, "Awa", 0);
    struct Cas {
        const char* nom;
        const char* clientId;
        std::vector<Paiement> paiements;
        double partClient;
    };
    Paiement tiersEcritAutrement = tiersPayant(8000);
    tiersEcritAutrement.nomMode = " tiers PAYANT ";
    const std::vector<Cas> cas{
        // The payer's share was taken off at the counter: the client paid it all.
        {"a rate without the payer's payment", "cli-1", {paiement(TypePaiement::especes, 10000)}, 10000},
        {"the payer's mode written in another case", "cli-2",
         {tiersEcritAutrement, paiement(TypePaiement::especes, 2000)}, 2000},
        // Money is counted in whole francs: a payer's part below a franc is none.
        {"the payer's payment within a franc", "cli-3",
         {tiersPayant(0.005), paiement(TypePaiement::especes, 9999.995)}, 10000},
    };
    for (const Cas& c : cas) vendre({article0(2)}, c.paiements, c.clientId, 0, 80);

    analytiques::AnalyticsKpiService kpis(*service);
    const DateTime fin = DateTime::fromMicrosecondsSinceEpoch(clock->nowMicrosecondsUtc());
    const DateTime debut = DateTime::fromMicrosecondsSinceEpoch(fin.microsecondsSinceEpoch() - 86400000000LL);
    const auto resumes = kpis.getIndicateursForPeriod(debut, fin);
    const auto documents = kpis.getIndicateursFromDocuments(debut, fin);
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EXPECT_NEAR(service->getClientModelById(c.clientId)->totalAchats, c.partClient, 1e-9);
        const double fiche = clients::achatsDuClient(service->getVentesByClient(c.clientId),
                                                     fs->getFacturesByClient(c.clientId));
        EXPECT_NEAR(fiche, c.partClient, 1e-9);
        EXPECT_NEAR(clients::achatsDesClients(*service).at(c.clientId), c.partClient, 1e-9);
        for (const auto* indicateurs : {&resumes, &documents}) {
            const auto it = std::find_if(indicateurs->topClients.begin(), indicateurs->topClients.end(),
                                         [&](const auto& t) { return t.nom == std::string("Client ") + c.clientId; });
            ASSERT_NE(it, indicateurs->topClients.end());
            EXPECT_NEAR(it->ca, c.partClient, 1e-6);
        }
    }
}

// --- a shop's first month, from a fresh install -----------------------------------------

// The accounting screen never opened: no chart, no journal, no treasury
// account until the shop makes them.
class PremierMoisTest : public LivresDuJourTest {
protected:
    bool livresPrepares() const override { return false; }
    void SetUp() override {
        LivresDuJourTest::SetUp();
        settings(true, true);
        // The shop's warehouse, stored with its default location, and its shelf.
        service->addEntrepot(stocks::Entrepot{.id = "ent-1", .nom = "Magasin", .code = "MAG", .actif = true});
        service->addEmplacement(stocks::Emplacement{.id = "E1", .entrepotId = "ent-1", .code = "E1", .nom = "Rayon"});
        for (const auto& [id, prix] : {std::pair<std::string, double>{"a18", 6000}, {"a0", 2000}}) {
            auto a = *service->getArticleById(id);
            a.prixAchat = prix;
            a.stockActuel = 0;
            service->updateArticle(a);
        }
    }
    tresorerie::CompteTresorerie ouvrirCompte(const std::string& id, tresorerie::TypeCompte type, double solde) {
        const DateTime now = DateTime::now();
        return treso->creerCompte({.id = id, .nom = id, .type = type, .soldeInitial = solde, .createdAt = now,
                                   .updatedAt = now});
    }
    // Each kind of treasury account holds what its chart account holds.
    void tresorEgalAuxLivres(const char* etape) {
        SCOPED_TRACE(etape);
        using tresorerie::TypeCompte;
        for (const auto& [type, numero] : {std::pair{TypeCompte::banque, "512000"}, {TypeCompte::caisse, "530000"},
                                           {TypeCompte::mobileMoney, "552000"}}) {
            double tresor = 0;
            for (const auto& c : treso->getComptesByType(type)) tresor += c.soldeCourant;
            EXPECT_DOUBLE_EQ(tresor, solde(numero)) << numero;
        }
        // The stock account holds what the goods in stock cost.
        double stock = 0;
        for (const auto& a : service->getArticles()) stock += a.stockActuel * a.prixAchat;
        EXPECT_DOUBLE_EQ(stock, solde("370000"));
        const auto attente = compta->ecrituresEnAttente();
        EXPECT_TRUE(attente.empty()) << (attente.empty() ? std::string() : attente[0].id + " " + attente[0].libelle);
    }
    // A supplier's delivery of goods, owed to him, with its entry.
    void recevoir(const std::string& id, const std::string& articleId, double quantite, double prix) {
        stocks::MouvementStock m{.id = id, .type = stocks::TypeMouvement::entree, .reference = "REF-" + id,
                                 .date = DateTime::now(),
                                 .lignes = {{.articleId = articleId, .articleNom = "Article " + articleId,
                                             .quantite = quantite, .prixUnitaire = prix, .quantiteRecue = quantite}},
                                 .statut = stocks::StatutDemande::livree};
        m.montantTTC = quantite * prix;
        m.fournisseurCode = "F1";
        m.fournisseurNom = "Grossiste";
        // The goods and what the supplier is owed for them, in one transaction.
        service->runInWriteTransaction([&] {
            service->addMouvementStock(m);
            stocks::changerStock(*service, &*compta, {{.articleId = articleId, .quantite = quantite}},
                                 stocks::PosteStock::mouvement, &m);
        });
    }
    double classe(char c) {
        double s = 0;
        for (const auto& e : service->getEcritures())
            for (const auto& l : e.lignes)
                if (!l.compteNumero.empty() && l.compteNumero[0] == c) s += l.debit - l.credit;
        return std::round(s * 100) / 100;
    }
};

TEST_F(PremierMoisTest, TheMonthsBooksGiveTheShopsRealResultAndEveryAccountFollowsItsChartAccount) {
    using tresorerie::TypeCompte;
    ASSERT_EQ(service->getComptesCount(), 0);

    // Opening balances: the owner's money, never a result.
    ouvrirCompte("banque", TypeCompte::banque, 500000);
    ouvrirCompte("caisse", TypeCompte::caisse, 150000);
    ouvrirCompte("mobile", TypeCompte::mobileMoney, 25000);
    EXPECT_DOUBLE_EQ(solde("108000"), -675000);
    tresorEgalAuxLivres("les soldes d'ouverture");

    // Opening stock, at the article's creation and as the catalogue import
    // enters a new article: 10 x 6 000 and 30 x 2 000, the owner's goods.
    catalogue::entrerStockInitial(*service, {.articleId = "a18", .articleNom = "Article a18", .articleCode = "Ca18",
                                             .lignes = {{"E1", 10}}, .prixAchat = 6000});
    catalogue::entrerStockInitial(*service, {.articleId = "a0", .articleNom = "Article a0", .articleCode = "Ca0",
                                             .lignes = {{"E1", 30}}, .prixAchat = 2000});
    EXPECT_DOUBLE_EQ(solde("370000"), 120000);
    EXPECT_DOUBLE_EQ(solde("108000"), -795000);
    tresorEgalAuxLivres("le stock initial");

    // Day one: 50 000 brought into the drawer.
    caisse->ouvrirCaisse(kCaissier, "Awa", 50000);
    tresorEgalAuxLivres("le premier fond de caisse");
    vendre({article18(2)}, {paiement(TypePaiement::especes, 23600)});
    vendre({article0(1)}, {paiement(TypePaiement::cb, 5000)});
    vendre({article0(2)}, {paiement(TypePaiement::mobileMoney, 10000)});
    // A supplier delivers 10 x 2 000 of a0, owed to the supplier.
    recevoir("rec-1", "a0", 10, 2000);
    clock->advance(1min);
    // Counted to the franc: 30 000 kept for tomorrow, the rest to the bank.
    caisse->fermerCaisse(kCaissier, "banque", "admin", "Chef", 30000, 73600, 43600);
    tresorEgalAuxLivres("la première clôture");

    // Day two: the float lowered to 20 000, 10 000 taken back by the owner.
    clock->advance(1min);
    caisse->ouvrirCaisse(kCaissier, "Awa", 20000);
    tresorEgalAuxLivres("le fond de caisse diminué");
    vendre({article18(1)}, {paiement(TypePaiement::especes, 11800)});
    clock->advance(1min);
    caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", 31000, 31000);  // 800 short
    tresorEgalAuxLivres("la deuxième clôture");

    // Day three: the float raised to 40 000, 9 000 brought in.
    clock->advance(1min);
    caisse->ouvrirCaisse(kCaissier, "Awa", 40000);
    tresorEgalAuxLivres("le fond de caisse complété");

    // The trial balance is even and nothing waits.
    const DateTime debut = DateTime::local(2026, 1, 1), fin = DateTime::local(2026, 12, 31, 23, 59);
    comptabilite::RapportService rapports(*service);
    double debits = 0, credits = 0;
    for (const auto& r : rapports.getBalance(debut, fin)) {
        debits += r.totalDebit;
        credits += r.totalCredit;
    }
    EXPECT_NEAR(debits, credits, 0.01);

    // By hand: sales 20 000 + 5 000 + 10 000 + 10 000 (VAT apart); what they
    // cost 2 x 6 000 + 2 000 + 2 x 2 000 + 6 000; the 800 short.
    const double ventes = 45000, cout = 24000, charges = 800;
    EXPECT_DOUBLE_EQ(-classe('7'), ventes);
    EXPECT_DOUBLE_EQ(classe('6'), cout + charges);
    const auto resultat = rapports.getCompteResultat(debut, fin);
    EXPECT_NEAR(resultat.totalProduits, ventes, 0.01);
    EXPECT_NEAR(resultat.totalCharges, cout + charges, 0.01);
    EXPECT_NEAR(resultat.resultat, ventes - cout - charges, 0.01);
    // The owner's account: the opening balances, the opening stock and the floats.
    EXPECT_DOUBLE_EQ(solde("108000"), -(675000 + 120000 + 50000 - 10000 + 9000));
    EXPECT_DOUBLE_EQ(solde("401000"), -20000);
    const auto bilan = rapports.getBilan(fin);
    EXPECT_NEAR(bilan.totalActif(), bilan.totalPassif(), 0.01);
}

// March at the counter and at the invoicing desk: three paid sales (each
// with the invoice the till makes of it), a 50 000 invoice billed without a
// sale and two more of 7 000 and 8 000 falling due on 30 April. The
// analytics' tiles and curve, the home's card and chart and the books read
// the same month, worked out by hand; the two April dues are not yet within
// the invoicing hub's fifteen days and are once the clock nears them.
TEST_F(PremierMoisTest, AMonthOfSalesAndInvoicesReadsOneTurnoverAndOneMarginOnTheAnalyticsTheHomeAndTheBooks) {
    using tresorerie::TypeCompte;
    ouvrirCompte("caisse", TypeCompte::caisse, 0);
    catalogue::entrerStockInitial(*service, {.articleId = "a18", .articleNom = "Article a18", .articleCode = "Ca18",
                                             .lignes = {{"E1", 10}}, .prixAchat = 6000});
    catalogue::entrerStockInitial(*service, {.articleId = "a0", .articleNom = "Article a0", .articleCode = "Ca0",
                                             .lignes = {{"E1", 10}}, .prixAchat = 2000});
    caisse->ouvrirCaisse(kCaissier, "Awa", 0);
    // Each line carries its article's purchase price, as the counter makes it.
    const auto auCout = [](ventes::LigneVente l, double prixAchat) {
        l.prixAchat = prixAchat;
        return l;
    };
    vendre({auCout(article18(2), 6000)}, {paiement(TypePaiement::especes, 23600)});  // 20 000 + 3 600 of VAT
    vendre({auCout(article0(1), 2000)}, {paiement(TypePaiement::cb, 5000)});
    vendre({auCout(article0(2), 2000)}, {paiement(TypePaiement::mobileMoney, 10000)}, "cli-1");
    factureService50000();
    const DateTime finAvril = DateTime::local(2026, 4, 30, 12);
    for (const auto& [n, montant] : {std::pair<std::string, double>{"2", 7000}, {"3", 8000}}) {
        facturation::Facture f{.id = "fac-" + n, .numero = "FAC-" + n, .categorie = facturation::CategorieFacture::client,
                               .clientId = "cli-2", .clientNom = "Client cli-2", .dateFacture = DateTime::now(),
                               .dateEcheance = finAvril,
                               .lignes = {facturation::LigneFacture{.id = "fl", .description = "Pose", .quantite = 1,
                                                                    .prixUnitaireHT = montant, .tauxTva = 0}},
                               .statut = facturation::StatutFacture::validee};
        stockerAvecEcriture(f);
    }
    EXPECT_TRUE(compta->ecrituresEnAttente().empty());

    // By hand: 23 600 + 5 000 + 10 000 at the counter, 50 000 + 7 000 + 8 000
    // invoiced; the margin is the goods' 35 000 less their 18 000 cost.
    const double ca = 103600, marge = 17000, facturesHT = 65000;
    double tva = 0;
    for (const auto& e : service->getEcritures())
        for (const auto& l : e.lignes)
            if (l.compteNumero.rfind("4457", 0) == 0) tva += l.credit - l.debit;
    EXPECT_DOUBLE_EQ(-classe('7') + tva, ca) << "the books: sales and invoices, VAT included";
    EXPECT_DOUBLE_EQ(-classe('7') - facturesHT - classe('6'), marge) << "the books: the goods sold less their cost";

    const DateTime debut = DateTime::local(2026, 3, 1), fin = DateTime::local(2026, 3, 31, 23, 59, 59);
    analytiques::AnalyticsKpiService kpis(*service);
    for (const auto& [lecture, indicateurs] :
         {std::pair{"summaries", kpis.getIndicateursForPeriod(debut, fin)},
          std::pair{"documents", kpis.getIndicateursFromDocuments(debut, fin)}}) {
        SCOPED_TRACE(lecture);
        EXPECT_DOUBLE_EQ(indicateurs.totalCA, ca);
        EXPECT_DOUBLE_EQ(indicateurs.stats.ca, ca);
        double courbe = 0;
        for (const auto& j : indicateurs.caEvolution) courbe += j.ca;
        EXPECT_DOUBLE_EQ(courbe, ca) << "the daily curve";
        EXPECT_DOUBLE_EQ(indicateurs.margeBrute, marge);
        EXPECT_EQ(indicateurs.nombreVentes, 3);
    }
    home::FigureSources sources;
    sources.salesStats = [&] { return service->getVentesStats(); };
    const home::Figures accueil =
        home::loadFigures(*service, sources, {.admin = true, .dashboard = true, .now = DateTime::now()});
    ASSERT_TRUE(accueil.admin && accueil.admin->caMonth && !accueil.admin->caByMonth.empty()) << accueil.error;
    EXPECT_DOUBLE_EQ(*accueil.admin->caMonth, ca) << "the home's card";
    EXPECT_DOUBLE_EQ(accueil.admin->caByMonth.back(), ca) << "the home's six months, March";

    // The hub lists the dues of the next fifteen days: none on 5 March, both
    // from 16 April on, the earliest first.
    const auto aVenir = [&] {
        std::vector<std::string> numeros;
        for (const auto& e : fs->getEcheancesAVenir()) numeros.push_back(e.factureNumero);
        return numeros;
    };
    EXPECT_TRUE(aVenir().empty());
    clock->set(DateTime::local(2026, 4, 16, 12));
    EXPECT_EQ(aVenir(), (std::vector<std::string>{"FAC-2", "FAC-3"}));
}

// The shop's second month, by the roads next to the first month's: a
// float and a charge corrected, a supplier paid and a client's money taken
// by hand, a cash-in cancelled after its closing with the next drawer open
// and another with none open, an account that holds money kept from deletion. After each step every
// treasury account equals its chart account, the trial balance is even, the
// result is the one computed by hand and the balance sheet balances.
TEST_F(PremierMoisTest, TheSecondMonthsCorrectionsPaymentsAndCancellationsKeepTheBooksTrue) {
    using tresorerie::CategorieOperation;
    using tresorerie::TypeCompte;
    using tresorerie::TypeOperation;
    ouvrirCompte("banque", TypeCompte::banque, 500000);
    ouvrirCompte("caisse", TypeCompte::caisse, 150000);
    catalogue::entrerStockInitial(*service, {.articleId = "a0", .articleNom = "Article a0", .articleCode = "Ca0",
                                             .lignes = {{"E1", 10}}, .prixAchat = 2000});
    const DateTime debut = DateTime::local(2026, 1, 1), fin = DateTime::local(2026, 12, 31, 23, 59);
    comptabilite::RapportService rapports(*service);
    const auto livres = [&](const char* etape, double resultat, double exploitant) {
        SCOPED_TRACE(etape);
        tresorEgalAuxLivres(etape);
        double debits = 0, credits = 0;
        for (const auto& r : rapports.getBalance(debut, fin)) {
            debits += r.totalDebit;
            credits += r.totalCredit;
        }
        EXPECT_NEAR(debits, credits, 0.01);
        EXPECT_DOUBLE_EQ(-classe('7') - classe('6'), resultat);
        EXPECT_NEAR(rapports.getCompteResultat(debut, fin).resultat, resultat, 0.01);
        EXPECT_DOUBLE_EQ(-solde("108000"), exploitant);
        const auto bilan = rapports.getBilan(fin);
        EXPECT_NEAR(bilan.totalActif(), bilan.totalPassif(), 0.01);
    };
    // A draft entered on the operations screen, validated from its sheet.
    int n = 0;
    const auto saisir = [&](TypeOperation type, CategorieOperation categorie, const std::string& compte,
                            double montant) {
        clock->advance(1min);
        const tresorerie::OperationTresorerie brouillon{
            .id = "saisie-" + std::to_string(++n), .type = type, .categorie = categorie, .compteId = compte,
            .compteNom = compte, .dateOperation = DateTime::now(), .montant = montant,
            .libelle = "Saisie " + std::to_string(n)};
        treso->saisirOperation(brouillon);
        treso->validerOperation(brouillon.id);
        return *treso->getOperationById(brouillon.id);
    };
    // "Corriger" on its sheet, then the correction validated.
    const auto corriger = [&](const tresorerie::OperationTresorerie& op) {
        clock->advance(1min);
        const auto correction = tresorerie::TresorerieService::correctionDe(op, DateTime::now(), "admin", "Admin");
        treso->saisirOperation(correction);
        treso->validerOperation(correction.id);
    };
    const double apports = 650000 + 20000;
    livres("le début du mois", 0, apports);

    // A sale: 5 000 for goods that cost 2 000, everything left in the drawer.
    caisse->ouvrirCaisse(kCaissier, "Awa", 15000);
    livres("le fond de caisse", 0, apports + 15000);
    const Vente vente = vendre({article0(1)}, {paiement(TypePaiement::especes, 5000)});
    // Listed, the sale's entry reads as the sale, not with its cost beside it.
    for (const auto& e : service->getEcritures())
        if (e.venteId == std::optional(vente.id)) {
            EXPECT_DOUBLE_EQ(e.totalDebit(), 7000);
            EXPECT_DOUBLE_EQ(e.montant(), 5000);
        }
    clock->advance(1min);
    caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", 20000, 20000);
    livres("la vente et la clôture", 3000, apports + 15000);

    // The float was entered by mistake: its correction takes it back from the owner.
    tresorerie::OperationTresorerie fond;
    for (const auto& o : treso->getOperationsByCompte("caisse"))
        if (comptabilite::ComptabiliteService::estFondDeCaisse(o)) fond = o;
    ASSERT_FALSE(fond.id.empty());
    corriger(fond);
    livres("le fond corrigé", 3000, apports);
    EXPECT_DOUBLE_EQ(solde("628000") + solde("760000"), 0) << "no charge and no income for a float";

    // A charge paid from the bank, then corrected: no loss that never was.
    const auto frais = saisir(TypeOperation::sortie, CategorieOperation::fraisGeneraux, "banque", 12500);
    livres("les frais généraux", 3000 - 12500, apports);
    corriger(frais);
    livres("les frais corrigés", 3000, apports);

    // A supplier paid and a client's money taken, by hand.
    saisir(TypeOperation::sortie, CategorieOperation::paiementFournisseur, "banque", 12500);
    EXPECT_DOUBLE_EQ(solde("401000"), 12500);
    saisir(TypeOperation::entree, CategorieOperation::reglementClient, "banque", 7000);
    EXPECT_DOUBLE_EQ(solde("411000"), -7000);
    livres("le fournisseur et le client payés à la main", 3000, apports);

    // A 50 000 service invoiced and paid in cash at the till, the session
    // closed, the next one opened on what the drawer holds; the cash-in is
    // cancelled from that next drawer.
    clock->advance(1min);
    caisse->ouvrirCaisse(kCaissier, "Awa", 20000);
    livres("la réouverture sur ce que le tiroir tient", 3000, apports);
    clock->advance(1min);
    const facturation::Facture f = factureService50000();
    ecransAdmin().enregistrerEncaissement("caisse", kCaissier, "Awa", f.id, facturation::ModeReglement::especes,
                                          50000, std::nullopt, "paie-m2");
    clock->advance(1min);
    caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", 70000, 70000);
    livres("la clôture", 53000, apports);
    clock->advance(1min);
    caisse->ouvrirCaisse(kCaissier, "Awa", 70000);
    livres("l'ouverture suivante", 53000, apports);
    clock->advance(1min);
    fs->annulerReglement("reg_paie-m2", "");
    livres("l'encaissement annulé", 53000, apports);
    clock->advance(1min);
    const auto seconde = caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", 20000, 20000);
    EXPECT_DOUBLE_EQ(seconde.ecartCaisse.value_or(-1), 0);
    livres("la clôture suivante", 53000, apports);

    // Another 50 000 cashed in, its session closed on 70 000, cancelled while
    // no drawer is open: the next opening on the 20 000 left takes nothing
    // back from the owner and the closing after it finds no gap.
    clock->advance(1min);
    caisse->ouvrirCaisse(kCaissier, "Awa", 20000);
    clock->advance(1min);
    const facturation::Facture f2 = factureService50000("2");
    ecransAdmin().enregistrerEncaissement("caisse", kCaissier, "Awa", f2.id, facturation::ModeReglement::especes,
                                          50000, std::nullopt, "paie-m2b");
    clock->advance(1min);
    caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", 70000, 70000);
    livres("la clôture du second encaissement", 103000, apports);
    clock->advance(1min);
    fs->annulerReglement("reg_paie-m2b", "");
    livres("l'encaissement annulé entre deux sessions", 103000, apports);
    clock->advance(1min);
    caisse->ouvrirCaisse(kCaissier, "Awa", 20000);
    livres("l'ouverture sur ce qui reste", 103000, apports);
    clock->advance(1min);
    const auto troisieme = caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", 20000, 20000);
    EXPECT_DOUBLE_EQ(troisieme.ecartCaisse.value_or(-1), 0);
    livres("la clôture d'après", 103000, apports);

    // An account that holds its opening balance stays; an empty one goes.
    ouvrirCompte("coffre", TypeCompte::caisse, 500000);
    livres("le coffre ouvert", 103000, apports + 500000);
    EXPECT_THROW(treso->supprimerCompte("coffre"), std::runtime_error);
    ouvrirCompte("vide", TypeCompte::banque, 0);
    EXPECT_TRUE(treso->supprimerCompte("vide"));
    EXPECT_TRUE(treso->getCompteById("coffre"));
    livres("les suppressions", 103000, apports + 500000);
}

// A data folder as an earlier version left it, opened by this version: the
// rows are this version's roads with what that version wrote differently
// written back its way. The start-up step brings the books to this
// version's rules, once, and tells the administrators.
class MiseANiveauTest : public PremierMoisTest {
protected:
    // The sales' entries as the earlier versions posted them: no cost of goods.
    void ventesSansCout() {
        for (auto e : service->getEcritures()) {
            if (!e.venteId) continue;
            std::erase_if(e.lignes, [](const auto& l) { return l.libelle.starts_with("Coût des marchandises vendues"); });
            service->updateEcriture(e);
        }
    }
    // The entry's line on the owner's account posted on another account instead.
    void contrepartieAncienne(const std::string& ecritureId, const std::string& numero, const std::string& libelle,
                              bool memeId = false) {
        auto e = *service->getEcritureById(ecritureId);
        for (auto& l : e.lignes)
            if (l.compteNumero == "108000") {
                l.compteId = "compte_" + numero;
                l.compteNumero = numero;
                l.compteLibelle = libelle;
            }
        service->deleteEcriture(e.id);
        // A float's entry had an id of its time, not this version's fixed one.
        if (!memeId) e.id = "ecr_ancienne_" + e.id;
        service->addEcriture(e);
    }
    std::string stockInitial(const std::string& articleId, double quantite, double prix) {
        catalogue::entrerStockInitial(*service, {.articleId = articleId, .articleNom = "Article " + articleId,
                                                 .articleCode = "C" + articleId, .lignes = {{"E1", quantite}},
                                                 .prixAchat = prix});
        for (const auto& m : service->getMouvementsStock())
            if (!m.lignes.empty() && m.lignes[0].articleId == articleId) return m.id;
        return {};
    }
    // The float's entry of the session opened last.
    std::string ecritureDuDernierFond() {
        std::string id;
        for (const auto& e : service->getEcritures())
            if (e.id.starts_with("ecr_fond_")) id = e.id;
        return id;
    }
    static std::string fcfa(double v) { return AppConstants::formatCurrency(v); }
    // The upgrade's notices; one per active administrator, the same text.
    std::vector<notifications::AppNotification> avis() {
        std::vector<notifications::AppNotification> out;
        for (const auto& n : service->getNotifications())
            if (n.type == notifications::NotificationType::livresMisANiveau) out.push_back(n);
        std::size_t admins = 0;
        for (const auto& u : service->getUsers()) admins += u.isAdmin && u.isActive ? 1 : 0;
        EXPECT_TRUE(out.empty() || out.size() == admins) << out.size() << " avis pour " << admins;
        for (const auto& n : out) EXPECT_EQ(n.message, out[0].message);
        return out;
    }
    std::map<std::string, int> parPrefixe() {
        std::map<std::string, int> out;
        for (const auto& e : service->getEcritures())
            for (const char* p : {"ecr_cmv_", "ecr_rcl_", "ecr_fond_", "ecr_mvt_", "ecr_stock_"})
                if (e.id.starts_with(p)) ++out[p];
        return out;
    }
    // The result by hand, against the books and the accounting screen's figure.
    void resultat(double ventes, double charges) {
        EXPECT_DOUBLE_EQ(-classe('7'), ventes);
        EXPECT_DOUBLE_EQ(classe('6'), charges);
        comptabilite::RapportService rapports(*service);
        const auto r = rapports.getCompteResultat(DateTime::local(2026, 1, 1), DateTime::local(2026, 12, 31, 23, 59));
        EXPECT_NEAR(r.resultat, ventes - charges, 0.01);
    }
};

// The start's upgrade failing whole (the file refuses its mark): nothing of
// it stays, the administrators are told why, and the next start makes it.
TEST_F(MiseANiveauTest, AnUpgradeThatFailsWholeAtTheStartIsToldAndMadeAtTheNextStart) {
    compta->initialize();
    const std::string mvt = stockInitial("a18", 10, 6000);
    service->deleteEcriture("ecr_mvt_" + mvt);
    const auto entrees = service->getEcritures().size();
    service->isar().withWriteConnection([](SqliteConnection& sql) {
        sql.exec("CREATE TABLE IF NOT EXISTS \"_data_migrations\" (\"name\" TEXT PRIMARY KEY, \"doneAt\" INTEGER "
                 "NOT NULL) WITHOUT ROWID");
        sql.exec("CREATE TRIGGER refusEtape BEFORE INSERT ON \"_data_migrations\" BEGIN SELECT RAISE(ABORT, "
                 "'disque plein'); END;");
    });
    const auto echecs = [&] {
        std::vector<notifications::AppNotification> out;
        for (const auto& n : service->getNotifications())
            if (n.type == notifications::NotificationType::livresMisANiveau && n.title == "Comptabilité non mise à niveau")
                out.push_back(n);
        return out;
    };
    std::size_t admins = 0;
    for (const auto& u : service->getUsers()) admins += u.isAdmin && u.isActive ? 1 : 0;
    ASSERT_GT(admins, 0u);

    ASSERT_NO_THROW(caisse->mettreLesLivresANiveauAuDemarrage());
    EXPECT_EQ(service->getEcritures().size(), entrees) << "nothing of it stays";
    ASSERT_EQ(echecs().size(), admins);
    for (const auto& n : echecs()) {
        EXPECT_NE(n.message.find("disque plein"), std::string::npos) << n.message;
        EXPECT_NE(n.message.find("prochain démarrage"), std::string::npos) << n.message;
    }

    service->isar().withWriteConnection([](SqliteConnection& sql) { sql.exec("DROP TRIGGER refusEtape"); });
    clock->advance(1min);
    caisse->mettreLesLivresANiveauAuDemarrage();
    EXPECT_TRUE(service->getEcritureById("ecr_mvt_" + mvt)) << "the opening stock booked at the next start";
    EXPECT_EQ(echecs().size(), admins) << "the failure told once";
    EXPECT_EQ(caisse->mettreLesLivresANiveau().ecritures, 0) << "and done once";
}

// The release before the joined tills: the books set up by its first sale,
// one opening stock stored with no entry and one entered with no movement,
// a morning session opened before any treasury account existed (so no
// operation holds its float), sales without their cost of goods, and the
// session's row written before its mobile-money total existed.
TEST_F(MiseANiveauTest, TheReleaseBeforeTheJoinedTillsLeavesBooksEqualToThisVersionsOwnOnce) {
    compta->initialize();
    const std::string mvt = stockInitial("a18", 10, 6000);
    service->deleteEcriture("ecr_mvt_" + mvt);
    auto a0 = *service->getArticleById("a0");
    a0.stockActuel = 30;
    service->updateArticle(a0);
    caisse->ouvrirCaisse(kCaissier, "Awa", 10000);
    // That release stored no operation for a float where no treasury account
    // existed, nor the account this one makes for it: the session's row alone.
    for (const auto& o : service->getOperationsTresorerie()) {
        for (const auto& e : service->getEcritures())
            if (e.operationTresorerieId == o.id) service->deleteEcriture(e.id);
        service->deleteOperationTresorerie(o.id);
    }
    for (const auto& c : service->getComptesTresorerie()) service->deleteCompteTresorerie(c.id);
    ASSERT_TRUE(service->getOperationsTresorerie().empty()) << "no cash account held the float";
    ASSERT_DOUBLE_EQ(solde("530000"), 0);
    vendre({article18(2)}, {paiement(TypePaiement::especes, 23600)});
    vendre({article0(1)}, {paiement(TypePaiement::cb, 5000)});
    ventesSansCout();
    service->isar().withWriteConnection(
        [](SqliteConnection& c) { c.execute("UPDATE \"SessionCaisseIsar\" SET \"totalMobileMoney\" = NULL"); });
    ASSERT_EQ(service->getSessionsCaisse().at(0).totalMobileMoney, 0) << "a field the row lacks reads its default";
    EXPECT_DOUBLE_EQ(solde("370000"), 0);

    const auto fait = caisse->mettreLesLivresANiveau();
    EXPECT_EQ(fait.ecritures, 5) << "a18's opening stock, a0's stock, two costs of goods, the float";
    EXPECT_EQ(parPrefixe(), (std::map<std::string, int>{{"ecr_cmv_", 2}, {"ecr_fond_", 1}, {"ecr_mvt_", 1},
                                                        {"ecr_stock_", 1}}));
    for (const auto& e : service->getEcritures())
        if (e.id.starts_with("ecr_cmv_")) EXPECT_DOUBLE_EQ(e.montant(), e.totalDebit()) << "listed at its cost, not 0";
    // Closed by this version, counted to the franc: every figure follows.
    clock->advance(1min);
    const auto fermee = caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", 33600, 33600);
    EXPECT_EQ(fermee.ecartCaisse, 0);
    tresorEgalAuxLivres("la clôture après la mise à niveau");
    for (const auto& op : service->getOperationsTresorerie()) EXPECT_TRUE(std::isfinite(op.montant)) << op.libelle;
    // By hand: sales 20 000 + 5 000, what they cost 2 x 6 000 + 2 000.
    resultat(25000, 14000);
    EXPECT_DOUBLE_EQ(solde("370000"), 8 * 6000 + 29 * 2000);
    EXPECT_DOUBLE_EQ(solde("108000"), -(60000 + 60000 + 10000)) << "the opening stocks and the float";
    EXPECT_DOUBLE_EQ(solde("530000"), 33600);

    const auto dits = avis();
    ASSERT_FALSE(dits.empty());
    for (const std::string& texte :
         {"Ventes sans coût des marchandises, complétées : 2, " + fcfa(14000),
          "Stocks initiaux sans écriture, comptabilisés au compte de l'exploitant : 1, " + fcfa(60000),
          "ne tenait pas : " + fcfa(60000),
          "Fond de caisse de la session " + fermee.reference + " (aucune opération de trésorerie) : " + fcfa(10000)})
        EXPECT_NE(dits[0].message.find(texte), std::string::npos) << texte << "\n" << dits[0].message;

    // A second start books nothing and says nothing.
    const auto entrees = service->getEcritures().size();
    const auto encore = caisse->mettreLesLivresANiveau();
    EXPECT_EQ(encore.ecritures, 0);
    EXPECT_TRUE(encore.lignes.empty());
    EXPECT_EQ(service->getEcritures().size(), entrees);
    EXPECT_EQ(avis().size(), dits.size());
}

// The release just before this one: an opening stock against 603700, floats
// booked as income (760000) and as a charge (628000), one float left out of
// the books that the owner then posted by hand (530000 against 101000),
// sales without their cost of goods.
TEST_F(MiseANiveauTest, TheReleaseJustBeforeThisMovesItsResultsToTheOwnerAndLeavesWhatTheOwnerPosted) {
    compta->initialize();
    treso->creerCompteDefaut();
    const std::string mvt = stockInitial("a18", 10, 6000);
    contrepartieAncienne("ecr_mvt_" + mvt, "603700", "Variation des stocks de marchandises", /*memeId=*/true);
    caisse->ouvrirCaisse(kCaissier, "Awa", 50000);
    contrepartieAncienne(ecritureDuDernierFond(), "760000", "Produits financiers");
    vendre({article18(2)}, {paiement(TypePaiement::especes, 23600)});
    clock->advance(1min);
    caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", 73600, 73600);
    clock->advance(1min);
    caisse->ouvrirCaisse(kCaissier, "Awa", 60000);  // 13 600 taken back by the owner
    contrepartieAncienne(ecritureDuDernierFond(), "628000", "Autres charges");
    vendre({article18(1)}, {paiement(TypePaiement::especes, 11800)});
    clock->advance(1min);
    caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", 71800, 71800);
    clock->advance(1min);
    caisse->ouvrirCaisse(kCaissier, "Awa", 80000);  // 8 200 brought in, left out of the books...
    service->deleteEcriture(ecritureDuDernierFond());
    service->addCompte(comptabilite::Compte{.id = "compte_101000", .numero = "101000", .libelle = "Capital",
                                            .type = comptabilite::TypeCompte::detail});
    compta->clearCompteCache();
    // ...and posted by the owner himself.
    compta->enregistrerEcriture(comptabilite::Ecriture{
        .id = "saisie-apport", .journalId = service->getJournalByCode("OD")->id, .journalCode = "OD", .date = DateTime::now(),
        .libelle = "Apport fond de caisse",
        .lignes = {comptabilite::ligneEcriture(*service->getCompteByNumero("530000"), "Apport", 8200, 0),
                   comptabilite::ligneEcriture(*service->getCompteByNumero("101000"), "Apport", 0, 8200)},
        .statut = comptabilite::StatutEcriture::validee, .createdBy = "admin", .createdByName = "Admin"});
    ventesSansCout();
    EXPECT_DOUBLE_EQ(-solde("760000"), 50000) << "the earlier version's float counted as income";

    const auto fait = caisse->mettreLesLivresANiveau();
    EXPECT_EQ(fait.ecritures, 5) << "the opening stock, two floats, two costs of goods";
    EXPECT_EQ(parPrefixe(), (std::map<std::string, int>{{"ecr_cmv_", 2}, {"ecr_mvt_", 1}, {"ecr_rcl_", 3}}));
    tresorEgalAuxLivres("après la mise à niveau");
    EXPECT_DOUBLE_EQ(solde("760000"), 0);
    EXPECT_DOUBLE_EQ(solde("628000"), 0);
    // By hand: sales 20 000 + 10 000, what they cost 3 x 6 000.
    resultat(30000, 18000);
    EXPECT_DOUBLE_EQ(solde("108000"), -(60000 + 50000 - 13600));
    EXPECT_DOUBLE_EQ(solde("101000"), -8200) << "the owner's own entry, booked once";
    EXPECT_DOUBLE_EQ(solde("530000"), 80000);

    const auto dits = avis();
    ASSERT_FALSE(dits.empty());
    for (const std::string& texte :
         {"Fonds de caisse passés en produits ou en charges, reportés au compte de l'exploitant : 2, " + fcfa(63600),
          "Stocks initiaux passés en variation des stocks, reportés au compte de l'exploitant : 1, " + fcfa(60000),
          "Ventes sans coût des marchandises, complétées : 2, " + fcfa(18000),
          "(" + fcfa(8200) + ") : déjà passé à la main par l'écriture OD-"})
        EXPECT_NE(dits[0].message.find(texte), std::string::npos) << texte << "\n" << dits[0].message;

    EXPECT_EQ(caisse->mettreLesLivresANiveau().ecritures, 0);
    EXPECT_EQ(avis().size(), dits.size());
}

// The release just before this one booked a delivery at its price: 10 bags
// received at 2 800 whose stored cost is 3 000. The start books that
// difference of valuation against the change in stocks, never as goods the
// owner brought, and its notice names it.
TEST_F(MiseANiveauTest, TheLastReleasesDeliveryAtAnotherPriceIsADifferenceOfValuationNotTheOwnersGoods) {
    compta->initialize();
    auto sac = article("sac", catalogue::TypeArticle::bien, 0);
    sac.prixAchat = 3000;
    sac.tva = 0;
    service->updateArticle(sac);
    recevoir("rec-sac", "sac", 10, 2800);
    // As that release posted it: the goods at what they cost, nothing else.
    auto e = *service->getEcritureById("ecr_mvt_rec-sac");
    std::erase_if(e.lignes, [](const auto& l) { return l.libelle.starts_with("Écart de valorisation"); });
    service->updateEcriture(e);
    ASSERT_DOUBLE_EQ(solde("370000"), 28000);
    const double apports = solde("108000");

    const auto fait = caisse->mettreLesLivresANiveau();
    EXPECT_FALSE(service->getEcritureById("ecr_stock_mise_a_niveau")) << "no goods the owner brought";
    EXPECT_DOUBLE_EQ(solde("108000"), apports);
    EXPECT_DOUBLE_EQ(solde("370000"), 30000) << "the goods at their stored cost, as the stock screens show";
    EXPECT_DOUBLE_EQ(solde("603700"), -2000);
    EXPECT_DOUBLE_EQ(solde("401000"), -28000);
    const auto dits = avis();
    ASSERT_FALSE(dits.empty());
    EXPECT_NE(dits[0].message.find("autre valeur que leur coût enregistré : " + fcfa(2000)), std::string::npos)
        << dits[0].message;
    for (const auto& l : fait.lignes) EXPECT_NE(dits[0].message.find(l), std::string::npos) << l;
    EXPECT_EQ(caisse->mettreLesLivresANiveau().ecritures, 0);
}

// Every road that posts an entry, its entry failing (its journal gone): the
// record stands, the entry waits, named, and the administrators hear of it
// once; the journal back, the wait ends with the entry posted.
TEST_F(PremierMoisTest, AnEntryThatFailsIsKeptToldAndPostedAgainNeverDropped) {
    using tresorerie::TypeCompte;
    compta->initialize();
    ouvrirCompte("caisse", TypeCompte::caisse, 0);
    ouvrirCompte("banque", TypeCompte::banque, 0);
    catalogue::entrerStockInitial(*service, {.articleId = "a0", .articleNom = "Article a0", .articleCode = "Ca0",
                                             .lignes = {{"E1", 30}}, .prixAchat = 2000});
    struct Cas {
        const char* route;
        const char* journal;
        const char* nature;
        std::function<void()> faire;
        std::size_t attendues = 1;  // a transfer's two legs wait each
    };
    int n = 0;
    const std::vector<Cas> cas{
        {"vente", "VT", "vente",
         [&] {
             caisse->ouvrirCaisse(kCaissier, "Awa", 0);
             vendre({article0(1)}, {paiement(TypePaiement::especes, 5000)});
         }},
        {"fermeture", "OD", "fermeture",
         [&] { caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", 4000, 4000); }},
        {"fond de caisse", "CA", "operation", [&] { caisse->ouvrirCaisse(kCaissier, "Awa", 7000); }},
        {"solde d'ouverture", "BQ", "ouverture", [&] { ouvrirCompte("banque-2", TypeCompte::banque, 1000); }},
        {"virement", "BQ", "operation",
         [&] {
             tresorerie::OperationTresorerie demande{.id = "vir-" + std::to_string(++n), .numero = "OPT-V",
                                                     .type = tresorerie::TypeOperation::sortie,
                                                     .categorie = tresorerie::CategorieOperation::virement,
                                                     .compteId = "banque", .compteNom = "banque",
                                                     .dateOperation = DateTime::now(), .montant = 100,
                                                     .libelle = "Vers la caisse", .compteDestinationId = "caisse"};
             treso->addOperation(demande);
             treso->approuverDemandeVirement(demande, "admin", "Admin");
         },
         2},
        {"paiement fournisseur saisi", "BQ", "operation",
         [&] {
             // Entered by hand as a draft, validated from its sheet.
             const tresorerie::OperationTresorerie brouillon{
                 .id = "pf-" + std::to_string(++n), .type = tresorerie::TypeOperation::sortie,
                 .categorie = tresorerie::CategorieOperation::paiementFournisseur, .compteId = "banque",
                 .compteNom = "banque", .dateOperation = DateTime::now(), .montant = 300,
                 .libelle = "Grossiste, facture papier"};
             treso->saisirOperation(brouillon);
             treso->validerOperation(brouillon.id);
         }},
        {"stock initial", "OD", "entree",
         [&] {
             catalogue::entrerStockInitial(*service, {.articleId = "a18", .articleNom = "Article a18",
                                                      .lignes = {{"E1", 2}}, .prixAchat = 6000});
         }},
        {"inventaire au-dessus", "OD", "entree",
         [&] { catalogue::compterStock(*service, {.articleId = "a0", .emplacementId = "E1", .quantite = 35}); }},
        {"inventaire en dessous", "OD", "mouvement",
         [&] {
             catalogue::compterStock(*service,
                                     {.articleId = "a0", .emplacementId = "E1", .quantite = 33, .acteur = acteur});
         }},
        {"encaissement", "CA", "reglement",
         [&] {
             Reglement r{.id = "reg-" + std::to_string(++n), .numero = "REG-1",
                         .type = TypeReglement::encaissement,
                         .clientNom = "Client cli-1", .dateReglement = DateTime::now(),
                         .montant = 2500, .statut = facturation::StatutReglement::valide};
             r.modeReglement = facturation::ModeReglement::especes;
             fs->addReglement(r);
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.route);
        clock->advance(1min);
        const auto journal = *service->getJournalByCode(c.journal);
        service->deleteJournal(journal.id);
        compta->clearCompteCache();
        const auto notices = [&] {
            std::vector<notifications::AppNotification> out;
            for (const auto& x : service->getNotifications())
                if (x.type == notifications::NotificationType::ecritureEnAttente) out.push_back(x);
            return out;
        };
        const auto dejaDites = notices().size();
        const auto postees = [&] {
            std::size_t k = 0;
            for (const auto& e : service->getEcritures()) k += e.id.starts_with("ecr_attente_") ? 0 : 1;
            return k;
        };
        ASSERT_NO_THROW(c.faire());
        const auto avant = postees();
        const auto attente = compta->ecrituresEnAttente();
        ASSERT_EQ(attente.size(), c.attendues);
        for (const auto& a : attente) {
            EXPECT_TRUE(a.id.starts_with(std::string("ecr_attente_") + c.nature + "_")) << a.id;
            EXPECT_TRUE(a.lignes.empty());
            EXPECT_EQ(a.statut, comptabilite::StatutEcriture::brouillon);
            EXPECT_NE(a.libelle.find("Journal"), std::string::npos) << a.libelle;
        }
        const auto dites = notices();
        ASSERT_EQ(dites.size(), dejaDites + c.attendues);
        // To the administrators, naming the record.
        for (const auto& d : dites) {
            const auto users = service->getUsers();
            EXPECT_TRUE(std::any_of(users.begin(), users.end(),
                                    [&](const users::User& u) { return u.id == d.userId && u.isAdmin; }));
            EXPECT_FALSE(d.targetId.empty());
            EXPECT_NE(d.message.find("L'écriture comptable pour "), std::string::npos) << d.message;
        }

        // Still failing at a retry: kept, told no second time.
        EXPECT_EQ(compta->posterEcrituresEnAttente(), 0);
        EXPECT_EQ(compta->ecrituresEnAttente().size(), c.attendues);
        EXPECT_EQ(notices().size(), dejaDites + c.attendues);

        service->addJournal(journal);
        EXPECT_EQ(compta->posterEcrituresEnAttente(), static_cast<int>(c.attendues));
        EXPECT_TRUE(compta->ecrituresEnAttente().empty());
        EXPECT_EQ(postees(), avant + c.attendues);
        EXPECT_EQ(compta->posterEcrituresEnAttente(), 0);
    }
    double debits = 0, credits = 0;
    for (const auto& e : service->getEcritures())
        for (const auto& l : e.lignes) {
            debits += l.debit;
            credits += l.credit;
        }
    EXPECT_NEAR(debits, credits, 0.01);
}

// A till's float and its closing's moves, with no active cash account to
// take them: the session opens and closes all the same, the step waits,
// named, and the administrators hear of it; the account back, the step is
// made once from the session as stored, and the treasury meets the books.
TEST_F(PremierMoisTest, ATillsTreasuryStepThatCannotBeStoredIsKeptToldAndMadeAgainOnce) {
    compta->initialize();
    const auto caisseCompte = ouvrirCompte("caisse", tresorerie::TypeCompte::caisse, 0);
    catalogue::entrerStockInitial(*service, {.articleId = "a0", .articleNom = "Article a0", .articleCode = "Ca0",
                                             .lignes = {{"E1", 10}}, .prixAchat = 2000});
    const auto actif = [&](bool oui) {
        auto c = *service->getCompteTresorerieById(caisseCompte.id);
        c.estActif = oui;
        service->updateCompteTresorerie(c);
    };
    const auto attente = [&](const char* nature) {
        std::size_t k = 0;
        for (const auto& e : compta->ecrituresEnAttente())
            k += e.id.starts_with(std::string("ecr_attente_") + nature + "_") ? 1 : 0;
        return k;
    };
    const auto notices = [&] {
        std::size_t k = 0;
        for (const auto& x : service->getNotifications())
            k += x.type == notifications::NotificationType::ecritureEnAttente ? 1 : 0;
        return k;
    };
    const auto refaire = [&](const char* etape) {
        SCOPED_TRACE(etape);
        actif(true);
        EXPECT_EQ(compta->posterEcrituresEnAttente(), 1);
        EXPECT_EQ(compta->posterEcrituresEnAttente(), 0) << "made once";
        tresorEgalAuxLivres(etape);
    };

    actif(false);
    ASSERT_NO_THROW(caisse->ouvrirCaisse(kCaissier, "Awa", 8000));
    EXPECT_EQ(attente(ventes::CaisseService::kNatureFondCaisse), 1u);
    EXPECT_EQ(notices(), 1u);
    refaire("le fond de caisse");
    EXPECT_DOUBLE_EQ(solde("108000"), -(8000 + 20000));

    vendre({article0(1)}, {paiement(TypePaiement::especes, 5000)});
    actif(false);
    clock->advance(1min);
    ASSERT_NO_THROW(caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", 13000, 13000));
    EXPECT_EQ(attente(ventes::CaisseService::kNatureClotureCaisse), 1u);
    EXPECT_EQ(notices(), 2u);
    refaire("la clôture");
    EXPECT_DOUBLE_EQ(treso->getCompteById(caisseCompte.id)->soldeCourant, 13000);
}

// A fresh shop's first float comes before any treasury account: the
// drawer's account is made for it and the float booked to the owner.
TEST_F(PremierMoisTest, AFirstFloatBeforeAnyTreasuryAccountMakesTheDrawersAccountAndBooksIt) {
    compta->initialize();
    ASSERT_TRUE(treso->getComptesByType(tresorerie::TypeCompte::caisse).empty());
    caisse->ouvrirCaisse(kCaissier, "Awa", 10000);
    const auto comptes = treso->getComptesByType(tresorerie::TypeCompte::caisse);
    ASSERT_EQ(comptes.size(), 1u);
    EXPECT_DOUBLE_EQ(comptes[0].soldeCourant, 10000);
    EXPECT_DOUBLE_EQ(solde("108000"), -10000);
    tresorEgalAuxLivres("le premier fond");
}

// A sale whose invoice the store refuses at its validation: the sale
// stands, its invoice waits, named, and the administrators hear of it; the
// store taking it again, the invoice and its settlement are made once.
TEST_F(PremierMoisTest, ASalesInvoiceThatCannotBeStoredIsKeptToldAndMadeOnce) {
    compta->initialize();
    ouvrirCompte("caisse", tresorerie::TypeCompte::caisse, 0);
    caisse->ouvrirCaisse(kCaissier, "Awa", 0);
    const std::string factures = quoteIdentifier(FactureIsar::schema().name());
    service->isar().withWriteConnection([&](SqliteConnection& sql) {
        sql.exec("CREATE TRIGGER refusFacture BEFORE INSERT ON " + factures +
                 " BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    });
    const Vente v = vendre({article0(1)}, {paiement(TypePaiement::especes, 5000)});
    service->isar().withWriteConnection([&](SqliteConnection& sql) { sql.exec("DROP TRIGGER refusFacture"); });
    EXPECT_TRUE(service->getVenteById(v.id));
    EXPECT_TRUE(fs->getFacturesByOrigineId(v.id).empty());
    const auto attente = service->getEcritureById(
        comptabilite::ComptabiliteService::idEnAttente(facturation::kNatureFactureVente, v.id));
    ASSERT_TRUE(attente);
    EXPECT_NE(attente->libelle.find(v.reference), std::string::npos) << attente->libelle;
    std::size_t dites = 0;
    for (const auto& x : service->getNotifications())
        dites += x.type == notifications::NotificationType::ecritureEnAttente && x.targetId == v.id ? 1 : 0;
    EXPECT_EQ(dites, 1u);

    EXPECT_EQ(compta->posterEcrituresEnAttente(), 1);
    EXPECT_EQ(compta->posterEcrituresEnAttente(), 0);
    const auto faites = fs->getFacturesByOrigineId(v.id);
    ASSERT_EQ(faites.size(), 1u);
    EXPECT_EQ(faites.front().numero, v.reference);
    EXPECT_DOUBLE_EQ(faites.front().montantRegle, 5000);
    EXPECT_TRUE(compta->ecrituresEnAttente().empty());
}

// A sale whose entry waits, cancelled meanwhile, calls for no entry any more:
// the wait ends with nothing posted, neither the sale nor its reversal.
TEST_F(PremierMoisTest, AWaitingSaleCancelledMeanwhileIsLetGoWithoutAnEntry) {
    compta->initialize();
    ouvrirCompte("caisse", tresorerie::TypeCompte::caisse, 0);
    caisse->ouvrirCaisse(kCaissier, "Awa", 0);
    const auto vt = *service->getJournalByCode("VT");
    service->deleteJournal(vt.id);
    const Vente v = vendre({article0(1)}, {paiement(TypePaiement::especes, 5000)});
    ASSERT_EQ(compta->ecrituresEnAttente().size(), 1u);
    annuler(v, true);
    EXPECT_TRUE(compta->ecrituresEnAttente().empty()) << "let go with the goods and the cash given back";
    service->addJournal(vt);
    compta->posterEcrituresEnAttente();
    EXPECT_TRUE(compta->ecrituresEnAttente().empty());
    for (const auto& e : service->getEcritures()) EXPECT_NE(e.venteId, std::optional(v.id)) << e.libelle;
}

// A refund given back in cash and by card whose card part cannot be
// posted: neither part is posted alone, the refund waits once, named, and
// posted again each part goes back to the account it came from.
TEST_F(PremierMoisTest, ARefundInPartsThatCannotBePostedWaitsWholeAndIsPostedAgainPartByPart) {
    compta->initialize();
    ouvrirCompte("caisse", tresorerie::TypeCompte::caisse, 0);
    ouvrirCompte("banque", tresorerie::TypeCompte::banque, 0);
    catalogue::entrerStockInitial(*service, {.articleId = "a0", .articleNom = "Article a0", .articleCode = "Ca0",
                                             .lignes = {{"E1", 10}}, .prixAchat = 2000});
    caisse->ouvrirCaisse(kCaissier, "Awa", 0);
    const Vente v =
        vendre({article0(2)}, {paiement(TypePaiement::especes, 4000), paiement(TypePaiement::cb, 6000)}, "cli-1");
    const auto bq = *service->getJournalByCode("BQ");
    service->deleteJournal(bq.id);
    compta->clearCompteCache();
    annuler(v, true);

    const auto [rembourse, avant] = remboursement(v);
    EXPECT_TRUE(avant.empty()) << "the cash part is not posted without the card part";
    std::vector<comptabilite::Ecriture> gardees;
    for (const auto& e : compta->ecrituresEnAttente())
        if (e.id.starts_with(std::string("ecr_attente_") + facturation::kNatureRemboursementParts + "_"))
            gardees.push_back(e);
    ASSERT_EQ(gardees.size(), 1u);
    EXPECT_NE(gardees[0].libelle.find(rembourse.numero), std::string::npos) << gardees[0].libelle;

    service->addJournal(bq);
    compta->clearCompteCache();
    compta->posterEcrituresEnAttente();
    EXPECT_TRUE(compta->ecrituresEnAttente().empty());
    std::vector<std::vector<std::string>> vues;
    for (const auto& e : remboursement(v).second) vues.push_back(lignes(e));
    std::sort(vues.begin(), vues.end());
    EXPECT_EQ(vues, (std::vector<std::vector<std::string>>{{"411000:4000:0", "530000:0:4000"},
                                                          {"411000:6000:0", "512000:0:6000"}}));
    EXPECT_EQ(compta->posterEcrituresEnAttente(), 0) << "posted once";
}

// An account the chart lacks is made at the entry that needs it, of its class.
TEST_F(PremierMoisTest, AnAccountTheChartLacksIsMadeByTheEntryThatNeedsIt) {
    compta->initialize();
    ouvrirCompte("caisse", tresorerie::TypeCompte::caisse, 0);
    struct Cas {
        const char* route;
        const char* numero;
        comptabilite::ClasseCompte classe;
        std::function<void()> faire;
    };
    using comptabilite::ClasseCompte;
    const std::vector<Cas> cas{
        {"stock initial", "370000", ClasseCompte::classe3_stocks,
         [&] {
             catalogue::entrerStockInitial(*service, {.articleId = "a0", .articleNom = "Article a0",
                                                      .lignes = {{"E1", 30}}, .prixAchat = 2000});
         }},
        {"fond de caisse", "530000", ClasseCompte::classe5_tresorerie,
         [&] { caisse->ouvrirCaisse(kCaissier, "Awa", 5000); }},
        {"vente (coût des marchandises)", "603700", ClasseCompte::classe6_charges,
         [&] { vendre({article0(1)}, {paiement(TypePaiement::especes, 5000)}); }},
        {"clôture avec manquant", "658000", ClasseCompte::classe6_charges,
         [&] { caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", 9000, 9000); }},
        {"inventaire en dessous", "603700", ClasseCompte::classe6_charges,
         [&] {
             catalogue::compterStock(*service,
                                     {.articleId = "a0", .emplacementId = "E1", .quantite = 20, .acteur = acteur});
         }},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.route);
        clock->advance(1min);
        if (const auto compte = service->getCompteByNumero(c.numero)) service->deleteCompte(compte->id);
        compta->clearCompteCache();
        ASSERT_NO_THROW(c.faire());
        const auto fait = service->getCompteByNumero(c.numero);
        ASSERT_TRUE(fait);
        EXPECT_EQ(fait->classe, c.classe);
        EXPECT_TRUE(compta->ecrituresEnAttente().empty());
    }
}

// --- the roads that change a stock, and the shop's second month ---------------------------

// The stock of a fresh shop, its books set up, and what each road needs.
class RoutesDuStockTest : public PremierMoisTest {
protected:
    void SetUp() override {
        PremierMoisTest::SetUp();
        compta->initialize();
        ouvrirCompte("caisse", tresorerie::TypeCompte::caisse, 0);
        ouvrirCompte("banque", tresorerie::TypeCompte::banque, 500000);
        service->addFournisseur(fournisseurs::Fournisseur{.id = "frn-1", .code = "F1", .nom = "Grossiste"});
        expressions = std::make_unique<expression_besoin::ExpressionBesoinService>(
            *service, [this] { return std::optional(acteur); });
        stock = std::make_unique<stocks::StockService>(
            *service, *expressions, *session, [this] { return std::optional(acteur); },
            stocks::StockService::Aval{.comptabilite = compta.get(), .ventes = ventesService.get()});
    }
    void TearDown() override {
        stock.reset();
        expressions.reset();
        PremierMoisTest::TearDown();
    }
    // What the goods held cost, as the stock screens value them: each
    // article's figure at its price, each variant keeping its own stock at
    // its own price (else its article's).
    double valeurDuStock() {
        double v = 0;
        for (const auto& a : service->getArticles()) {
            v += a.stockActuel * a.prixAchat;
            for (const auto& av : service->getArticleVariantesByArticle(a.id))
                if (!av.stockLieAuProduit) v += av.stockActuel * (av.prixAchat > 0 ? av.prixAchat : a.prixAchat);
        }
        return std::round(v * 100) / 100;
    }
    catalogue::Article articleA(const std::string& id, double prixAchat) {
        auto a = article(id, catalogue::TypeArticle::bien, 0);
        a.prixAchat = prixAchat;
        service->updateArticle(a);
        return a;
    }
    catalogue::ArticleVariante varianteDe(const std::string& id, const std::string& articleId, double prixAchat) {
        auto v = variante(id, articleId, false, 1, 0);
        v.prixAchat = prixAchat;
        service->updateArticleVariante(v);
        return v;
    }
    catalogue::ResultatApprovisionnement approvisionner(const catalogue::Article& a,
                                                       std::optional<catalogue::ArticleVariante> v, double quantite,
                                                       double prix) {
        catalogue::ApprovisionnementService appro(*service, fs.get());
        return appro.enregistrer(catalogue::ApprovisionnementService::preparer(
            {.saveur = v ? catalogue::SaveurApprovisionnement::ficheVariante
                         : catalogue::SaveurApprovisionnement::ficheArticle,
             .article = a,
             .variante = std::move(v),
             .fournisseur = *service->getFournisseurById("frn-1"),
             .emplacementId = "E1",
             .emplacementNom = "Rayon",
             .quantite = quantite,
             .prixUnitaire = prix,
             .livre = true}));
    }
    // The journals the stock's entries post in, taken away and given back.
    std::vector<comptabilite::Journal> retirerJournaux() {
        std::vector<comptabilite::Journal> retires;
        for (const char* code : {"AC", "OD", "VT"}) {
            const auto j = *service->getJournalByCode(code);
            service->deleteJournal(j.id);
            retires.push_back(j);
        }
        compta->clearCompteCache();
        return retires;
    }
    void rendreJournaux(const std::vector<comptabilite::Journal>& journaux) {
        for (const auto& j : journaux) service->addJournal(j);
        compta->clearCompteCache();
    }
    void stockEgalAuxLivres(const std::string& etape) {
        SCOPED_TRACE(etape);
        EXPECT_DOUBLE_EQ(valeurDuStock(), solde("370000"));
        // The home and the stock screen value it so too.
        EXPECT_NEAR(stock->getStockStats()["valeurTotale"].get<double>(), solde("370000"), 0.01);
        EXPECT_TRUE(compta->ecrituresEnAttente().empty());
    }

    std::unique_ptr<expression_besoin::ExpressionBesoinService> expressions;
    std::unique_ptr<stocks::StockService> stock;
};

// The calls in the system's own sources that match motif, counted by file
// under src: tests, benchmarks, headers only they include and the data layer
// aside.
// mot: a text every match holds, read before the slower pattern.
std::map<std::string, int> appelsDansLesSources(const std::string& mot, const std::regex& motif,
                                                const std::set<std::string>& hors) {
    const auto src = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path().parent_path();
    std::map<std::string, std::string> sources;
    for (const auto& entree : std::filesystem::recursive_directory_iterator(src)) {
        if (!entree.is_regular_file()) continue;
        const auto chemin = std::filesystem::relative(entree.path(), src).generic_string();
        const auto ext = entree.path().extension();
        if ((ext != ".cpp" && ext != ".h") || chemin.find("_test") != std::string::npos ||
            chemin.ends_with("_bench.cpp"))
            continue;
        std::ifstream in(entree.path());
        sources[chemin] = std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    const auto inclus = [&](const std::string& entete) {
        const std::string directive = "#include \"" + entete + "\"";
        return std::any_of(sources.begin(), sources.end(),
                           [&](const auto& s) { return s.second.find(directive) != std::string::npos; });
    };
    std::map<std::string, int> out;
    for (const auto& [chemin, texte] : sources) {
        if (chemin.starts_with("core/database/") || chemin.starts_with("core/repository/") || hors.contains(chemin) ||
            texte.find(mot) == std::string::npos)
            continue;
        const auto n = std::distance(std::sregex_iterator(texte.begin(), texte.end(), motif), std::sregex_iterator());
        if (n > 0 && (!chemin.ends_with(".h") || inclus(chemin))) out[chemin] = static_cast<int>(n);
    }
    return out;
}

// Every road that changes the quantity of stock, found from the code: no
// source writes a stock row but through changerStock, and each caller of it
// is driven here, once with its journals and once without them. With them,
// the stock screens' value and the stock account agree; without them, the
// stock moves and its entry waits, told, then posts once the books are back.
// The books' check at each commit sees only the writes some test makes, and
// lets a kept posting's gap through: reading the sources finds a new writer
// no test drives yet, and driving each caller without its journals is what
// shows its posting kept, told and posted once.
TEST_F(RoutesDuStockTest, EveryRoadThatChangesAStockPostsItsEntryOrKeepsAndTellsIt) {
    const std::set<std::string> pointDePassage{"features/stocks/services/stock_ecriture.cpp",
                                               "features/stocks/services/stock_ecriture.h"};
    const auto directs = appelsDansLesSources(
        "Stock", std::regex(R"((\.|->)\s*(updateStockForEmplacement|updateStockForEmplacementVariante|updateStock|)"
                   R"(updateArticleVarianteStock|addStockEmplacement|updateStockEmplacement|)"
                   R"(deleteStockEmplacementById|saveStockEmplacement|deleteStockEmplacement)\s*\()"),
        pointDePassage);
    EXPECT_TRUE(directs.empty()) << "une ligne de stock écrite hors de changerStock : " << directs.begin()->first;

    catalogue::entrerStockInitial(*service, {.articleId = "a0", .articleNom = "Article a0", .articleCode = "Ca0",
                                             .lignes = {{"E1", 30}}, .prixAchat = 2000});
    caisse->ouvrirCaisse(kCaissier, "Awa", 0);
    int n = 0;
    const auto suivant = [&](const std::string& prefixe) { return prefixe + std::to_string(++n); };
    struct Route {
        std::string fichier;
        const char* nom;
        std::function<void()> faire;
        // What the road needs before it, with the books as they are.
        std::function<void()> preparer = [] {};
    };
    std::string ligneARetirer;
    const std::vector<Route> routes{
        {"features/stocks/services/stock_service.cpp", "sortie",
         [&] {
             stock->effectuerSortie({{.articleId = "a0", .nom = "Article a0", .code = "Ca0", .quantite = 2}},
                                    std::nullopt, "Magasin", "Casse", std::nullopt);
         }},
        {"features/stocks/services/stock_service_demandes.cpp", "réception",
         [&] {
             expression_besoin::ExpressionBesoin eb;
             eb.id = suivant("eb-");
             eb.numero = "EB-" + eb.id;
             eb.type = expression_besoin::TypeExpressionBesoin::articles;
             eb.statut = expression_besoin::StatutExpressionBesoin::enAttenteLivraison;
             eb.fournisseurId = "frn-1";
             eb.fournisseurNom = "Grossiste";
             eb.emplacementId = "E1";
             eb.lignes = {{.articleId = "a0", .articleCode = "Ca0", .articleNom = "Article a0", .quantite = 5,
                           .prixUnitaire = 2000}};
             service->addExpressionBesoin(eb);
             stock->enregistrerReceptionEB({{expression_besoin::ExpressionBesoin::ligneKey(eb.lignes[0]), 5}}, eb.id,
                                           std::nullopt, false, {}, {}, std::nullopt);
         }},
        {"features/ventes/services/ventes_service_stocks.cpp", "vente",
         [&] { vendre({article0(1)}, {paiement(TypePaiement::especes, 5000)}); }},
        {"features/catalogue/services/approvisionnement_service.cpp", "approvisionnement d'une variante",
         [&] {
             const auto a = articleA(suivant("art-"), 1000);
             approvisionner(a, varianteDe(suivant("var-"), a.id, 1200), 4, 1200);
         }},
        {"features/catalogue/services/approvisionnement_service.cpp", "approvisionnement d'un article",
         [&] { approvisionner(*service->getArticleById("a18"), std::nullopt, 10, 6000); }},
        {"features/catalogue/services/catalogue_ecritures.cpp", "stock initial d'une variante",
         [&] {
             const auto a = articleA(suivant("art-"), 1000);
             const auto v = varianteDe(suivant("var-"), a.id, 1800);
             catalogue::creerStocksInitiauxVariante(*service, a.id, v.id, {{"E1", 10}});
         }},
        {"features/catalogue/services/catalogue_ecritures.cpp", "import d'un stock",
         [&] {
             const auto a = articleA(suivant("art-"), 3000);
             catalogue::compterStock(*service, {.articleId = a.id, .emplacementId = "E1", .quantite = 20});
         }},
        {"features/stocks/services/stock_emplacement_ajout.cpp", "article placé dans un emplacement",
         [&] {
             const std::string lieu = suivant("E-");
             service->addEmplacement(
                 stocks::Emplacement{.id = lieu, .entrepotId = "ent-1", .code = lieu, .nom = "Rayon " + lieu});
             stocks::ajouterArticleEmplacement(*service, {.articleId = "a0", .emplacementId = lieu, .quantite = 3});
         }},
        {"features/stocks/services/lieux_ecritures.cpp", "ligne retirée",
         [&] { stocks::retirerLigneEmplacement(*service, ligneARetirer); },
         [&] {
             const auto a = articleA(suivant("art-"), 500);
             catalogue::entrerStockInitial(*service, {.articleId = a.id, .articleNom = a.nom, .lignes = {{"E1", 4}},
                                                      .prixAchat = 500});
             ligneARetirer = stocks::StockEmplacement::buildId(a.id, "E1");
         }},
    };
    std::map<std::string, int> conduites;
    for (const auto& r : routes) ++conduites[r.fichier];
    EXPECT_EQ(appelsDansLesSources("changerStock", std::regex(R"(\bchangerStock\s*\()"), pointDePassage), conduites)
        << "chaque appel de changerStock a sa route ici";

    stockEgalAuxLivres("le stock initial");
    for (const auto& r : routes) {
        SCOPED_TRACE(r.nom);
        clock->advance(1min);
        r.preparer();
        const double avant = valeurDuStock();
        ASSERT_NO_THROW(r.faire());
        EXPECT_NE(valeurDuStock(), avant);
        stockEgalAuxLivres("avec ses journaux");

        clock->advance(1min);
        r.preparer();
        const auto journaux = retirerJournaux();
        const double sansLivres = valeurDuStock();
        ASSERT_NO_THROW(r.faire());
        EXPECT_NE(valeurDuStock(), sansLivres) << "le stock bouge, les livres attendent";
        EXPECT_FALSE(compta->ecrituresEnAttente().empty());
        rendreJournaux(journaux);
        compta->posterEcrituresEnAttente();
        stockEgalAuxLivres("ses journaux rendus");
    }
}

// The roads that write an article or a variant whole, delete one, or move a
// row between locations, found from the code: none moves the value of the
// stock apart from the books. A figure the write carries is the stored one,
// a record holding goods is not deleted, goods given with a creation enter
// as the owner's, and a transfer moves no value. The books' check would
// break such a write only once a test made it: the sources name every
// caller, each is driven here, and a refused deletion is seen refused.
TEST_F(RoutesDuStockTest, NoWholeRecordWriteNorDeletionMovesTheStockApartFromTheBooks) {
    const auto ecrits = appelsDansLesSources(
        "Article", std::regex(R"((\.|->)\s*(addArticle|updateArticle|addArticleVariante|updateArticleVariante|)"
                             R"(deleteArticle|deleteArticleVariante)\s*\()"),
        {});
    catalogue::entrerStockInitial(*service, {.articleId = "a0", .articleNom = "Article a0", .articleCode = "Ca0",
                                             .lignes = {{"E1", 30}}, .prixAchat = 2000});
    // An article whose own-stock variant holds 6 at E1, as its sheet writes it back.
    catalogue::ArticleEcriture edition;
    const auto avecVariante = [&](const std::string& id) {
        articleA(id, 1000);
        const auto v = varianteDe(id + "-v", id, 1500);
        catalogue::creerStocksInitiauxVariante(*service, id, v.id, {{"E1", 6}});
        edition = catalogue::ArticleEcriture{.article = *service->getArticleById(id), .creation = false};
        edition.article.variantes = {*service->getArticleVarianteById(v.id)};
    };
    const auto journal = std::filesystem::temp_directory_path() / ("journal-" + std::to_string(::getpid()) + ".json");
    struct Route {
        std::string fichier;
        int appels;  // the calls of the file this road goes through
        const char* nom;
        std::function<void()> faire;
        std::function<void()> preparer = [] {};
        std::optional<double> ecart = 0;  // what the road adds to the stock's value
        bool refusee = false;
    };
    const std::vector<Route> routes{
        {"features/catalogue/services/article_save_service.cpp", 2, "article créé avec son stock",
         [&] {
             catalogue::ArticleEcriture e{.creation = true, .variantesActives = true};
             e.article = catalogue::Article{.id = "cree", .categorieId = "cat", .code = "CR", .nom = "Créé",
                                            .prixAchat = 500, .stockActuel = 999};
             e.variantes = {catalogue::ArticleVariante{.id = "cree-v", .articleId = "cree", .stockActuel = 999}};
             e.lignesStock = {stocks::StockEmplacement{.id = stocks::StockEmplacement::buildId("cree", "E1"),
                                                       .articleId = "cree", .emplacementId = "E1", .quantite = 5}};
             catalogue::appliquerEcritureArticle(*service, e);
         },
         [] {}, 2500},
        {"features/catalogue/services/article_save_service.cpp", 2, "article modifié avec un stock écrit",
         [&] {
             edition.variantesActives = true;
             edition.article.stockActuel = 999;
             edition.variantes = edition.article.variantes;
             edition.variantes[0].stockActuel = 999;
             catalogue::appliquerEcritureArticle(*service, edition);
         },
         [&] { avecVariante("modifie"); }},
        {"features/catalogue/services/article_save_service.cpp", 1, "variantes retirées avec leur stock",
         [&] {
             edition.article.variantes.clear();
             catalogue::appliquerEcritureArticle(*service, edition);
         },
         [&] { avecVariante("sansvar"); }, 0, true},
        {"features/catalogue/services/article_fiche_service.cpp", 2, "article supprimé avec son stock",
         [&] {
             JournalOperationService j(journal);
             catalogue::appliquerSuppressionArticle(*service, "supprime", {"supprime-v"}, j, {});
         },
         [&] { avecVariante("supprime"); }, 0, true},
        {"features/catalogue/services/catalogue_import_rules.cpp", 2, "import d'un article nouveau puis compté",
         [&] {
             catalogue::LigneCatalogue l;
             l.article = catalogue::Article{.id = "importe", .categorieId = "cat", .code = "IM", .nom = "Importé",
                                            .prixAchat = 700, .stockActuel = 999};
             l.stock = stocks::StockEmplacement{.articleId = "importe", .emplacementId = "E1", .quantite = 3};
             catalogue::ecrireLigneCatalogue(*service, l, acteur);
             l.nouvelArticle = false;
             l.stock->quantite = 5;
             catalogue::ecrireLigneCatalogue(*service, l, acteur);
         },
         [] {}, 3500},
        {"dev/film_seeder.cpp", 1, "le bar de démonstration", [&] { dev::FilmSeeder::run(*service); }, [] {},
         std::nullopt},
    };
    std::map<std::string, int> conduites;
    for (const auto& r : routes) conduites[r.fichier] += r.appels;
    EXPECT_EQ(ecrits, conduites) << "chaque écriture entière d'un article a sa route ici";

    for (const auto& r : routes) {
        SCOPED_TRACE(r.nom);
        clock->advance(1min);
        r.preparer();
        const double avant = valeurDuStock();
        if (r.refusee)
            EXPECT_ANY_THROW(r.faire());
        else
            ASSERT_NO_THROW(r.faire());
        if (r.ecart) EXPECT_NEAR(valeurDuStock(), avant + *r.ecart, 0.01);
        stockEgalAuxLivres("après la route");
    }
    EXPECT_TRUE(service->getArticleById("supprime"));

    // A transfer, whoever calls it, moves goods between two locations at
    // the same value.
    EXPECT_FALSE(appelsDansLesSources("transferStockEmplacements",
                                      std::regex(R"((\.|->)\s*transferStockEmplacements\s*\()"), {})
                     .empty());
    service->addEmplacement(stocks::Emplacement{.id = "E9", .entrepotId = "ent-1", .code = "E9", .nom = "Réserve"});
    const double avant = valeurDuStock();
    service->transferStockEmplacements(
        {{.sourceId = stocks::StockEmplacement::buildId("a0", "E1"), .emplacementDestinationId = "E9", .quantite = 10}});
    EXPECT_DOUBLE_EQ(valeurDuStock(), avant);
    EXPECT_DOUBLE_EQ(service->getStockEmplacementByArticleAndEmplacement("a0", "E9")->quantite, 10);
    stockEgalAuxLivres("un transfert");
}

// A second month on a fresh shop, by the roads next to the first month's:
// supplies from the article sheet, a set menu sold, an import that stocks
// an article made without any, a variant's opening stock and a charges
// invoice paid. The trial balance, the result by hand and the balance sheet
// at each step.
TEST_F(RoutesDuStockTest, TheSecondMonthsBooksFollowSuppliesSetMenusImportsAndCharges) {
    const DateTime debut = DateTime::local(2026, 1, 1), fin = DateTime::local(2026, 12, 31, 23, 59);
    comptabilite::RapportService rapports(*service);
    double produits = 0, cout = 0, charges = 0;
    const auto etape = [&](const std::string& nom) {
        SCOPED_TRACE(nom);
        stockEgalAuxLivres(nom);
        double debits = 0, credits = 0;
        for (const auto& r : rapports.getBalance(debut, fin)) {
            debits += r.totalDebit;
            credits += r.totalCredit;
        }
        EXPECT_NEAR(debits, credits, 0.01);
        const auto resultat = rapports.getCompteResultat(debut, fin);
        EXPECT_NEAR(resultat.totalProduits, produits, 0.01);
        EXPECT_NEAR(resultat.totalCharges, cout + charges, 0.01);
        const auto bilan = rapports.getBilan(fin);
        EXPECT_NEAR(bilan.totalActif(), bilan.totalPassif(), 0.01);
    };
    caisse->ouvrirCaisse(kCaissier, "Awa", 0);

    // "Approvisionner" from the sheet, delivered: 10 x 6 000 owed to the supplier.
    const auto r = approvisionner(*service->getArticleById("a18"), std::nullopt, 10, 6000);
    ASSERT_TRUE(r.mouvement);
    EXPECT_DOUBLE_EQ(solde("370000"), 60000);
    EXPECT_DOUBLE_EQ(solde("401000"), -60000);
    etape("l'approvisionnement");
    // Three sold: the stock account follows the stock screens, 42 000.
    vendre({article18(3)}, {paiement(TypePaiement::especes, 35400)});
    produits += 30000;
    cout += 18000;
    EXPECT_DOUBLE_EQ(solde("370000"), 42000);
    etape("trois vendus");

    // A 20 000 set menu of two a18: its goods cost 12 000.
    catalogue::Formule menu{.id = "menu-1", .code = "M1", .nom = "Menu", .prixVente = 20000, .tva = 0};
    menu.lignes = {{.id = "fl-1", .formuleId = "menu-1", .articleId = "a18", .articleNom = "Article a18",
                    .quantite = 2}};
    service->addFormule(menu);
    ventes::LigneVente ligneMenu = ligneA("menu-1", 1, 20000, 0);
    ligneMenu.formuleId = "menu-1";
    ligneMenu.emplacementId = "E1";
    vendre({ligneMenu}, {paiement(TypePaiement::especes, 20000)});
    produits += 20000;
    cout += 12000;
    EXPECT_DOUBLE_EQ(solde("603700"), 30000);
    EXPECT_DOUBLE_EQ(solde("370000"), 30000);
    etape("le menu vendu");

    // An article made without stock, stocked by an import: the owner's goods.
    articleA("c0", 3000);
    const double exploitant = solde("108000");
    catalogue::compterStock(*service, {.articleId = "c0", .emplacementId = "E1", .quantite = 20});
    EXPECT_DOUBLE_EQ(solde("108000"), exploitant - 60000);
    etape("l'import d'un stock");

    // Two glove sizes' opening stock, named and valued: 10 x 1 800 and 8 x 1 900.
    articleA("gants", 0);
    varianteDe("gants-L", "gants", 1800);
    varianteDe("gants-M", "gants", 1900);
    catalogue::creerStocksInitiauxVariante(*service, "gants", "gants-L", {{"E1", 10}},
                                           {.articleNom = "Gants", .varianteNom = "L", .prixAchat = 1800});
    catalogue::creerStocksInitiauxVariante(*service, "gants", "gants-M", {{"E1", 8}},
                                           {.articleNom = "Gants", .varianteNom = "M", .prixAchat = 1900});
    EXPECT_DOUBLE_EQ(solde("108000"), exploitant - 60000 - 33200);
    for (const auto& m : service->getMouvementsStockForArticle("gants")) {
        EXPECT_GT(m.montantTotal, 0);
        EXPECT_TRUE(m.lignes.front().articleNom.starts_with("Article gants — Taille gants-")) << m.lignes.front().articleNom;
    }
    etape("le stock initial des variantes");

    // An electricity bill of 25 000, sent to delivery then paid from the bank.
    expression_besoin::ExpressionBesoin eb;
    eb.id = "eb-elec";
    eb.numero = "EB-ELEC";
    eb.type = expression_besoin::TypeExpressionBesoin::charges;
    eb.statut = expression_besoin::StatutExpressionBesoin::commandee;
    eb.fournisseurId = "frn-1";
    eb.fournisseurNom = "Grossiste";
    eb.lignesCharges = {{.id = "ch-1", .libelle = "Électricité", .quantite = 1, .prixUnitaire = 25000}};
    service->addExpressionBesoin(eb);
    achats::AchatActionsService actions({.db = service.get(), .expressions = expressions.get(), .facturation = fs.get(),
                                         .utilisateur = [this] { return std::optional(acteur); }});
    const auto attente = actions.passerEnAttenteLivraison("eb-elec");
    ASSERT_TRUE(attente.facture) << attente.erreurFacture;
    charges += 25000;
    EXPECT_DOUBLE_EQ(classe('6'), cout + charges);
    EXPECT_DOUBLE_EQ(solde("401000"), -60000 - 25000);
    etape("la facture de charges");
    ecransAdmin().enregistrerDecaissement("banque", "admin", "Admin", attente.facture->id, std::nullopt, 25000);
    EXPECT_DOUBLE_EQ(solde("401000"), -60000);
    EXPECT_DOUBLE_EQ(solde("512000"), 500000 - 25000);
    etape("la facture de charges payée");

    EXPECT_NEAR(rapports.getCompteResultat(debut, fin).resultat, produits - cout - charges, 0.01);
}


// --- the shop's third month: variants, new prices and the drawer's payouts ----------------

class TroisiemeMoisTest : public RoutesDuStockTest {
protected:
    // Every figure of the shop against its chart account: each kind of
    // treasury account (once no till is open: a drawer's takings reach the
    // cash account at its closing), the goods at their stored cost (the
    // stock screens too), nothing waiting, and an even trial balance.
    void livres(const std::string& etape) {
        stockEgalAuxLivres(etape);
        SCOPED_TRACE(etape);
        using tresorerie::TypeCompte;
        if (!service->getSessionCaisseOuverte())
            for (const auto& [type, numero] :
                 {std::pair{TypeCompte::banque, "512000"}, {TypeCompte::caisse, "530000"}}) {
                double tresor = 0;
                for (const auto& c : treso->getComptesByType(type)) tresor += c.soldeCourant;
                EXPECT_NEAR(tresor, solde(numero), 0.005) << numero;
            }
        double debits = 0, credits = 0;
        for (const auto& e : service->getEcritures())
            for (const auto& l : e.lignes) {
                debits += l.debit;
                credits += l.credit;
            }
        EXPECT_NEAR(debits, credits, 0.01);
    }
    // The entries that moved the goods' worth, by hand: each change of a
    // stored cost, each supply at another price.
    double ecartsDeValorisation() {
        double s = 0;
        for (const auto& e : service->getEcritures())
            for (const auto& l : e.lignes)
                if (l.compteNumero == "603700" && l.libelle.starts_with("Écart de valorisation")) s += l.credit - l.debit;
        return std::round(s * 100) / 100;
    }
    // One line of the variant as the counter adds it.
    ventes::LigneVente ligneVariante(const std::string& articleId, const std::string& varianteId, double q,
                                     double prix) {
        const Vente vide = ventesService->creerNouvelleVente(kCaissier, "Awa");
        const Vente v = ventesService->ajouterArticleAvecVariante(vide, *service->getArticleById(articleId),
                                                                  *service->getArticleVarianteById(varianteId), "E1",
                                                                  "Rayon", prix);
        auto l = v.lignes.at(0);
        l.quantite = q;
        return l;
    }
    std::vector<Json> patcher(const std::string& collection, const std::string& id, const Json& avant,
                              const Json& apres) {
        RecordPatchSession session;
        return session.appliquer(*service, {session.vers(collection, id, avant, apres)});
    }
};

// Sizes M and L of a bag entered from the variant form before their article
// is stored, the article then saved; an edit that would drop a size still
// holding goods refused; a size's new price, a rice sold by halves, the
// rice's new price and a supply of it at another price: at every step the
// stock screens and the books agree, and the result is the sales less what
// they cost plus what the new costs added to the goods held.
TEST_F(TroisiemeMoisTest, VariantsTheirOpeningStockSalesAndNewPricesKeepTheStockScreensAndTheBooksTogether) {
    namespace pc = patch_collections;
    livres("le départ");
    const double apportsAvant = solde("108000");
    // The variant form of a new article: its sizes' opening stock, at 3 000.
    catalogue::creerStocksInitiauxVariante(*service, "", "sac-m", {{"E1", 8}},
                                           {.articleNom = "Sac", .varianteNom = "M", .prixAchat = 3000});
    catalogue::creerStocksInitiauxVariante(*service, "", "sac-l", {{"E1", 5}},
                                           {.articleNom = "Sac", .varianteNom = "L", .prixAchat = 3000});
    catalogue::ArticleEcriture e{.creation = true, .variantesActives = true};
    e.article = catalogue::Article{.id = "sac", .categorieId = "cat", .code = "SAC", .nom = "Sac", .prixAchat = 3000,
                                   .tva = 0};
    for (const auto& [id, nom] : {std::pair<std::string, std::string>{"sac-m", "M"}, {"sac-l", "L"}})
        e.variantes.push_back(catalogue::ArticleVariante{.id = id, .articleId = "sac", .varianteId = "var-" + nom,
                                                         .varianteNom = nom, .prixAchat = 3000, .prixVente = 6000});
    e.article.variantes = e.variantes;
    e.lignesStock = {stocks::StockEmplacement{.id = stocks::StockEmplacement::buildId("sac", "E1"), .articleId = "sac",
                                              .emplacementId = "E1", .quantite = 0}};
    catalogue::appliquerEcritureArticle(*service, e);
    EXPECT_DOUBLE_EQ(service->getArticleVarianteById("sac-m")->stockActuel, 8);
    EXPECT_DOUBLE_EQ(service->getArticleVarianteById("sac-l")->stockActuel, 5);
    EXPECT_DOUBLE_EQ(solde("370000"), 39000);
    EXPECT_DOUBLE_EQ(solde("108000"), apportsAvant - 39000) << "the owner's goods";
    livres("l'article créé avec le stock de ses variantes");

    // Dropping M from the article's list while it holds 8: refused, said.
    auto stocke = *service->getArticleById("sac");
    stocke.variantes = service->getArticleVariantesByArticle("sac");
    auto sansM = stocke;
    std::erase_if(sansM.variantes, [](const auto& v) { return v.id == "sac-m"; });
    try {
        patcher(pc::kArticles, "sac", stocke.toJson(), sansM.toJson());
        ADD_FAILURE() << "la variante M a été retirée avec son stock";
    } catch (const std::exception& refus) {
        EXPECT_EQ(std::string(refus.what()), "La variante M a encore du stock : sortez-la du stock avant de la retirer");
    }
    EXPECT_TRUE(service->getArticleVarianteById("sac-m"));
    livres("la variante qui détient du stock gardée");

    // L's purchase price goes to 3 200 with 5 held: 1 000 more in stock.
    const auto l = *service->getArticleVarianteById("sac-l");
    auto l3200 = l;
    l3200.prixAchat = 3200;
    patcher(pc::kArticleVariantes, "sac-l", l.toJson(), l3200.toJson());
    EXPECT_DOUBLE_EQ(ecartsDeValorisation(), 1000);
    livres("le nouveau prix d'achat d'une variante");

    // A rice of 10 at 2 000, sold by halves: three halves take out 1.5.
    auto rizA = articleA("riz", 2000);
    rizA.tva = 0;
    service->updateArticle(rizA);
    catalogue::entrerStockInitial(*service, {.articleId = "riz", .articleNom = "Riz", .lignes = {{"E1", 10}},
                                             .prixAchat = 2000});
    auto demi = variante("riz-demi", "riz", true, 0.5, 0);
    demi.prixVente = 1500;
    service->updateArticleVariante(demi);
    caisse->ouvrirCaisse(kCaissier, "Awa", 0);
    const Vente v1 = vendre({ligneVariante("sac", "sac-l", 2, 6000)}, {paiement(TypePaiement::especes, 12000)});
    const Vente v2 = vendre({ligneVariante("riz", "riz-demi", 3, 1500)}, {paiement(TypePaiement::especes, 4500)});
    EXPECT_DOUBLE_EQ(v1.lignes.at(0).prixAchat.value_or(0), 3200) << "the size's own cost";
    EXPECT_DOUBLE_EQ(v2.lignes.at(0).prixAchat.value_or(0), 1000) << "half the rice's unit";
    EXPECT_DOUBLE_EQ(service->getArticleById("riz")->stockActuel, 8.5);
    livres("les ventes des variantes");

    // The rice's "Prix d'achat" edited to 2 400 with 8.5 held, then 10 more
    // supplied at 2 200: the stock screens and the books move together.
    auto riz = *service->getArticleById("riz");
    riz.variantes = service->getArticleVariantesByArticle("riz");
    auto riz2400 = riz;
    riz2400.prixAchat = 2400;
    patcher(pc::kArticles, "riz", riz.toJson(), riz2400.toJson());
    EXPECT_DOUBLE_EQ(ecartsDeValorisation(), 1000 + 8.5 * 400);
    livres("le nouveau prix d'achat de l'article");
    approvisionner(*service->getArticleById("riz"), std::nullopt, 10, 2200);
    EXPECT_DOUBLE_EQ(solde("401000"), -22000) << "the supplier is owed what he charged";
    EXPECT_DOUBLE_EQ(ecartsDeValorisation(), 1000 + 3400 + 2000);
    livres("un approvisionnement à un autre prix");
    // An import's price column lowers it to 2 300 with 18.5 held.
    catalogue::LigneCatalogue ligne;
    ligne.article = *service->getArticleById("riz");
    ligne.article.prixAchat = 2300;
    ligne.nouvelArticle = false;
    catalogue::ecrireLigneCatalogue(*service, ligne, acteur);
    EXPECT_DOUBLE_EQ(ecartsDeValorisation(), 1000 + 3400 + 2000 - 18.5 * 100);
    livres("le prix d'achat d'un import");

    // By hand: sales 12 000 + 4 500; what they cost 2 x 3 200 + 3 x 1 000;
    // the goods held gained 6 400, then lost 1 850, from their new costs.
    const double ventes = 16500, cout = 9400, ecarts = 6400 - 1850;
    comptabilite::RapportService rapports(*service);
    const auto r = rapports.getCompteResultat(DateTime::local(2026, 1, 1), DateTime::local(2026, 12, 31, 23, 59));
    EXPECT_NEAR(r.totalProduits, ventes, 0.01);
    EXPECT_NEAR(r.resultat, ventes - cout + ecarts, 0.01);
}

// Money paid out of an open drawer: a charge of 2 000 and a supplier's
// invoice of 3 000 paid in cash at the cash-out screen. Counted as it holds,
// the drawer closes without a variance, the cash account moves once by each.
TEST_F(TroisiemeMoisTest, PayoutsFromAnOpenDrawerLeaveItOnceAndTheClosingFindsNoVariance) {
    catalogue::entrerStockInitial(*service, {.articleId = "a0", .articleNom = "Article a0", .lignes = {{"E1", 10}},
                                             .prixAchat = 2000});
    caisse->ouvrirCaisse(kCaissier, "Awa", 10000);
    vendre({article0(2)}, {paiement(TypePaiement::especes, 10000)});
    clock->advance(1min);
    const DateTime now = DateTime::now();
    treso->saisirOperation(tresorerie::OperationTresorerie{
        .id = "op-menage", .type = tresorerie::TypeOperation::sortie,
        .categorie = tresorerie::CategorieOperation::fraisGeneraux, .compteId = "caisse", .compteNom = "caisse",
        .dateOperation = now, .montant = 2000, .libelle = "Ménage", .statut = tresorerie::StatutOperation::validee,
        .createdBy = kCaissier, .createdByName = "Awa", .createdAt = now, .updatedAt = now});
    facturation::Facture f{.id = "ff-1", .numero = "FF-1", .categorie = facturation::CategorieFacture::fournisseur,
                           .clientId = "frn-1", .clientNom = "Grossiste", .dateFacture = now, .dateEcheance = now,
                           .lignes = {facturation::LigneFacture{.id = "fl", .description = "Sacs", .quantite = 1,
                                                                .prixUnitaireHT = 3000, .tauxTva = 0}},
                           .statut = facturation::StatutFacture::validee};
    stockerAvecEcriture(f);
    ecransAdmin().enregistrerDecaissement("caisse", kCaissier, "Awa", "ff-1", std::nullopt, 3000);
    EXPECT_DOUBLE_EQ(service->getSessionCaisseOuverteParCaissier(kCaissier)->totalEspeces, 10000 - 2000 - 3000);
    livres("les sorties du tiroir");

    clock->advance(1min);
    const auto fermee = caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", 15000, 15000);
    EXPECT_DOUBLE_EQ(fermee.ecartCaisse.value_or(-1), 0);
    EXPECT_DOUBLE_EQ(solde("658000"), 0) << "no shortage booked";
    EXPECT_DOUBLE_EQ(solde("530000"), 15000);
    EXPECT_DOUBLE_EQ(solde("401000"), 0);
    livres("la clôture");
}

// A sale left partly owing on the client's account, part of the rest paid
// at the treasury's cash-in screen, that payment then cancelled: the
// client's account says at each step what the books hold on 411000.
TEST_F(TroisiemeMoisTest, ASalesInvoicePaidInTheTreasuryMovesTheClientsAccountAndItsCancellationMovesItBack) {
    catalogue::entrerStockInitial(*service, {.articleId = "a0", .articleNom = "Article a0", .lignes = {{"E1", 10}},
                                             .prixAchat = 2000});
    caisse->ouvrirCaisse(kCaissier, "Awa", 0);
    const Vente v = vendre({article0(2)}, {paiement(TypePaiement::especes, 4000)}, "cli-1");
    const auto du = [&] { return -service->getClientModelById("cli-1")->solde; };
    EXPECT_DOUBLE_EQ(du(), 6000);
    EXPECT_DOUBLE_EQ(solde("411000"), 6000);
    std::string factureId;
    for (const auto& f : fs->getFacturesByOrigineId(v.id))
        if (f.numero == v.reference) factureId = f.id;
    ASSERT_FALSE(factureId.empty());

    clock->advance(1min);
    ecransAdmin().enregistrerEncaissement("caisse", kCaissier, "Awa", factureId, facturation::ModeReglement::especes,
                                          2500, std::nullopt, "paie-du-reste");
    EXPECT_DOUBLE_EQ(du(), 3500);
    EXPECT_DOUBLE_EQ(solde("411000"), 3500);
    clock->advance(1min);
    fs->annulerReglement("reg_paie-du-reste", "");
    EXPECT_DOUBLE_EQ(du(), 6000);
    EXPECT_DOUBLE_EQ(solde("411000"), 6000);
    livres("le paiement annulé");
}

// A payout entered as a draft and validated while its cashier's till is
// open leaves the drawer at its validation; one dated before the opening
// never was in that drawer. Counted as it holds (its float less the
// payout), the drawer closes even.
TEST_F(TroisiemeMoisTest, ADraftPayoutValidatedWhileTheTillIsOpenLeavesTheDrawer) {
    const DateTime avantOuverture = DateTime::now();
    clock->advance(1min);
    caisse->ouvrirCaisse(kCaissier, "Awa", 10000);
    clock->advance(1min);
    const auto brouillon = [&](const std::string& id, const DateTime& date, double montant) {
        const DateTime now = DateTime::now();
        treso->saisirOperation(tresorerie::OperationTresorerie{
            .id = id, .type = tresorerie::TypeOperation::sortie,
            .categorie = tresorerie::CategorieOperation::fraisGeneraux, .compteId = "caisse", .compteNom = "caisse",
            .dateOperation = date, .montant = montant, .libelle = "Ménage",
            .statut = tresorerie::StatutOperation::brouillon, .createdBy = kCaissier, .createdByName = "Awa",
            .createdAt = now, .updatedAt = now});
    };
    brouillon("op-menage", DateTime::now(), 2000);
    brouillon("op-hier", avantOuverture, 500);
    EXPECT_DOUBLE_EQ(service->getSessionCaisseOuverteParCaissier(kCaissier)->totalEspeces, 0) << "a draft moves nothing";
    treso->validerOperation("op-menage");
    treso->validerOperation("op-hier");
    EXPECT_DOUBLE_EQ(service->getSessionCaisseOuverteParCaissier(kCaissier)->totalEspeces, -2000);
    EXPECT_EQ(treso->getOperationById("op-menage")->modeReglement, facturation::ModeReglement::especes);
    EXPECT_FALSE(treso->getOperationById("op-hier")->modeReglement);
    livres("les brouillons validés");

    clock->advance(1min);
    const auto fermee = caisse->fermerCaisse(kCaissier, std::nullopt, "admin", "Chef", 8000, 8000);
    EXPECT_DOUBLE_EQ(fermee.ecartCaisse.value_or(-1), 0);
    EXPECT_DOUBLE_EQ(solde("658000"), 0) << "no shortage booked";
    livres("la clôture");
}

// Where prices are kept per warehouse, an article without a price of its
// own is valued at its first warehouse price: a new warehouse price, by the
// price screen or an edit, and its removal post what they change in the
// goods held, and the stock screen values them as the books hold them. A
// warehouse still holding goods is not made inactive.
TEST_F(TroisiemeMoisTest, AWarehousesNewPriceRevaluesTheGoodsItValues) {
    namespace pc = patch_collections;
    auto modules = service->getParametresModules().value_or(parametres::ParametresModules::defaut());
    auto pos = std::find_if(modules.modules.begin(), modules.modules.end(), [](const auto& m) { return m.id == "pos"; });
    if (pos == modules.modules.end()) pos = modules.modules.insert(modules.modules.end(), {.id = "pos"});
    pos->parametresSpecifiques["gestionPrixEntrepot"] = true;
    service->saveParametresModules(modules);
    articleA("seau", 0);
    catalogue::entrerStockInitial(*service, {.articleId = "seau", .articleNom = "Seau", .lignes = {{"E1", 10}},
                                             .prixAchat = 0});
    const double depart = solde("370000");
    const auto valeurDeLEcran = [&] { return stocks::computeStockStats(stocks::loadStockScreenData(*service))->at("value"); };
    EXPECT_NEAR(valeurDeLEcran(), depart, 0.01) << "no warehouse price yet: the goods are worth nothing";

    stocks::ArticleEntrepotService prix(*service);
    const stocks::ArticleEntrepot p2500{.id = stocks::ArticleEntrepot::buildId("seau", "ent-1"), .articleId = "seau",
                                        .entrepotId = "ent-1", .prixAchat = 2500};
    prix.savePrix(p2500);
    EXPECT_DOUBLE_EQ(solde("370000") - depart, 10 * 2500);
    EXPECT_NEAR(valeurDeLEcran(), solde("370000"), 0.01);
    auto p2000 = p2500;
    p2000.prixAchat = 2000;
    patcher(pc::kArticleEntrepots, p2500.id, p2500.toJson(), p2000.toJson());
    EXPECT_DOUBLE_EQ(solde("370000") - depart, 10 * 2000);
    EXPECT_NEAR(valeurDeLEcran(), solde("370000"), 0.01);
    prix.deletePrix("seau", "ent-1");
    EXPECT_DOUBLE_EQ(solde("370000"), depart);

    stocks::EntrepotService entrepots(*service);
    entrepots.initialize();
    EXPECT_ANY_THROW(entrepots.definirActif("ent-1", false));
    EXPECT_TRUE(service->getEntrepots().front().actif);
}

// Prices kept per warehouse switched on and off at the settings' save: an
// article without a price of its own is worth its first warehouse price
// while they are, nothing otherwise, and each switch posts what it changed
// in the goods held. Goods sold meanwhile leave the books at that price; a
// transfer to a warehouse of another price moves no worth (the article's
// goods are valued at one price), one into an inactive warehouse is refused,
// and a warehouse still holding goods is not removed until they have left it.
TEST_F(TroisiemeMoisTest, PricesPerWarehouseSwitchedOnAndOffRevalueTheGoodsAndTheirSalesLeaveAtThem) {
    const std::string doc = parametres::ParametresService::kModulesDocument;
    const auto basculer = [&](bool actif) {
        const auto avant = service->getParametresModules().value_or(parametres::ParametresModules::defaut());
        auto apres = avant;
        for (auto& m : apres.modules)
            if (m.id == "pos") m.parametresSpecifiques["gestionPrixEntrepot"] = actif;
        const auto forme = [&](const parametres::ParametresModules& m) {
            return parametres::parametresPourPatch(doc, parametres::parametresNormaliser(doc, m.toJson()));
        };
        const auto patch = RecordPatch::entre(doc, doc, forme(avant), forme(apres), parametres::parametresPatchSpec(doc));
        service->runBatchedSyncEvents(
            [&] { parametres::appliquerParametresIci(*service, doc, patch, {.id = "admin", .nom = "Admin"}); });
    };
    service->addEntrepot(stocks::Entrepot{.id = "ent-2", .nom = "Réserve", .code = "RES", .actif = true});
    service->addEntrepot(stocks::Entrepot{.id = "ent-3", .nom = "Ancien dépôt", .code = "ANC", .actif = false});
    service->addEmplacement(stocks::Emplacement{.id = "E2", .entrepotId = "ent-2", .code = "E2", .nom = "Étagère"});
    service->addEmplacement(stocks::Emplacement{.id = "E3", .entrepotId = "ent-3", .code = "E3", .nom = "Fond"});
    auto seau = articleA("seau", 0);
    seau.tva = 0;
    service->updateArticle(seau);
    catalogue::entrerStockInitial(*service, {.articleId = "seau", .articleNom = "Seau", .lignes = {{"E1", 10}},
                                             .prixAchat = 0});
    stocks::ArticleEntrepotService prix(*service);
    for (const auto& [entrepot, p] : {std::pair<std::string, double>{"ent-1", 2500}, {"ent-2", 4000}})
        prix.savePrix({.id = stocks::ArticleEntrepot::buildId("seau", entrepot), .articleId = "seau",
                       .entrepotId = entrepot, .prixAchat = p});
    const double depart = solde("370000");
    const auto valeurDeLEcran = [&] { return stocks::computeStockStats(stocks::loadStockScreenData(*service))->at("value"); };
    EXPECT_NEAR(valeurDeLEcran(), depart, 0.01) << "prices kept per warehouse off: the goods are worth nothing";

    basculer(true);
    EXPECT_DOUBLE_EQ(solde("370000") - depart, 10 * 2500) << "the first warehouse price";
    EXPECT_NEAR(valeurDeLEcran(), solde("370000"), 0.01);

    // Sold at the counter: the line keeps the article's own price, none.
    caisse->ouvrirCaisse(kCaissier, "Awa", 0);
    const Vente vide = ventesService->creerNouvelleVente(kCaissier, "Awa");
    auto ligne = ventesService->ajouterArticle(vide, *service->getArticleById("seau"), 5000, "E1", "Rayon").lignes.at(0);
    ligne.quantite = 3;
    vendre({ligne}, {paiement(TypePaiement::especes, 15000)});
    EXPECT_DOUBLE_EQ(solde("370000") - depart, 7 * 2500);
    EXPECT_NEAR(valeurDeLEcran(), solde("370000"), 0.01);

    stocks::StockService multi(*service, *expressions, *session, [this] { return std::optional(acteur); },
                               stocks::StockService::Aval{.comptabilite = compta.get(), .ventes = ventesService.get(),
                                                          .gestionEntrepots = [] { return true; }});
    const auto transfert = [&](const std::string& id, const std::string& entrepot, const std::string& lieu) {
        stocks::DemandeTransfert d{.mouvementId = id, .entrepotSourceId = "ent-1", .emplacementSourceId = "E1",
                                   .entrepotDestinationId = entrepot, .emplacementDestinationId = lieu};
        d.lignes = {{.articleId = "seau", .articleNom = "Seau", .articleCode = seau.code, .quantite = 4}};
        multi.effectuerTransfert(d);
    };
    transfert("trf-1", "ent-2", "E2");
    EXPECT_DOUBLE_EQ(solde("370000") - depart, 7 * 2500) << "no worth moved";
    EXPECT_NEAR(valeurDeLEcran(), solde("370000"), 0.01);
    try {
        transfert("trf-2", "ent-3", "E3");
        ADD_FAILURE() << "des marchandises sont entrées dans un entrepôt inactif";
    } catch (const stocks::StockRefusee& refus) {
        EXPECT_EQ(std::string(refus.what()), "L'entrepôt Ancien dépôt est inactif : activez-le avant le transfert");
    }
    EXPECT_DOUBLE_EQ(service->getStockEmplacementByArticleAndEmplacement("seau", "E1")->quantite, 3);

    stocks::EntrepotService entrepots(*service);
    entrepots.initialize();
    try {
        entrepots.supprimerEntrepot("ent-2");
        ADD_FAILURE() << "l'entrepôt a été supprimé avec son stock";
    } catch (const stocks::StockRefusee& refus) {
        EXPECT_EQ(std::string(refus.what()), "L'entrepôt Réserve a encore du stock : transférez-le avant de le supprimer");
    }
    EXPECT_TRUE(entrepots.getEntrepotById("ent-2"));
    EXPECT_EQ(service->getEntrepots().size(), 3u);
    // Its row taken out, its goods leave by an exit at the same price; empty, it goes.
    stocks::retirerLigneEmplacement(*service, stocks::StockEmplacement::buildId("seau", "E2"));
    EXPECT_DOUBLE_EQ(solde("370000") - depart, 3 * 2500);
    EXPECT_NEAR(valeurDeLEcran(), solde("370000"), 0.01);
    entrepots.supprimerEntrepot("ent-2");
    EXPECT_FALSE(entrepots.getEntrepotById("ent-2"));

    basculer(false);
    EXPECT_DOUBLE_EQ(solde("370000"), depart) << "worth nothing again";
    EXPECT_NEAR(valeurDeLEcran(), solde("370000"), 0.01);
    // By hand: the sale 15 000, what it cost 3 x 2 500, the exit 4 x 2 500;
    // the goods held gained 25 000 at the switch on and lost 7 500 at the
    // switch off.
    EXPECT_DOUBLE_EQ(ecartsDeValorisation(), 25000 - 7500);
    comptabilite::RapportService rapports(*service);
    const auto r = rapports.getCompteResultat(DateTime::local(2026, 1, 1), DateTime::local(2026, 12, 31, 23, 59));
    EXPECT_NEAR(r.totalProduits, 15000, 0.01);
    EXPECT_NEAR(r.resultat, 15000 - 7500 - 10000 + 25000 - 7500, 0.01);
}

// The walk-in supplier, paid at once from the bank: the bank account follows.
TEST_F(TroisiemeMoisTest, ASupplyFromTheWalkInSupplierMovesTheBankAccountItIsPaidFrom) {
    const auto a = articleA("pile", 500);
    catalogue::ApprovisionnementService appro(*service, fs.get());
    appro.enregistrer(catalogue::ApprovisionnementService::preparer(
        {.saveur = catalogue::SaveurApprovisionnement::ficheArticle, .article = a, .emplacementId = "E1",
         .emplacementNom = "Rayon", .quantite = 1, .prixUnitaire = 500, .livre = true}));
    EXPECT_DOUBLE_EQ(treso->getCompteById("banque")->soldeCourant, 500000 - 500);
    livres("l'achat comptant");
}

// A treasury operation whose entry can neither post nor be kept is not
// stored: the failure reaches whoever entered it.
TEST_F(TroisiemeMoisTest, AnOperationWhoseEntryCanNeitherPostNorBeKeptIsRefusedWhole) {
    const std::string ecritures = quoteIdentifier(EcritureIsar::schema().name());
    service->isar().withWriteConnection([&](SqliteConnection& sql) {
        sql.exec("CREATE TRIGGER refusEcriture BEFORE INSERT ON " + ecritures +
                 " BEGIN SELECT RAISE(ABORT, 'disque plein'); END;");
    });
    const DateTime now = DateTime::now();
    EXPECT_THROW(treso->saisirOperation(tresorerie::OperationTresorerie{
                     .id = "op-loyer", .type = tresorerie::TypeOperation::sortie,
                     .categorie = tresorerie::CategorieOperation::fraisGeneraux, .compteId = "banque",
                     .compteNom = "banque", .dateOperation = now, .montant = 1000, .libelle = "Loyer",
                     .statut = tresorerie::StatutOperation::validee, .createdBy = "admin", .createdAt = now,
                     .updatedAt = now}),
                 std::runtime_error);
    service->isar().withWriteConnection([&](SqliteConnection& sql) { sql.exec("DROP TRIGGER refusEcriture"); });
    EXPECT_FALSE(service->getOperationTresorerieById("op-loyer"));
    EXPECT_DOUBLE_EQ(treso->getCompteById("banque")->soldeCourant, 500000);
    livres("l'opération refusée");
}

// A shop whose only account is its bank, marked default: the first float
// makes the drawer's account without taking the mark; once that account is
// set inactive, a cash deposit is refused, said, and stores nothing.
TEST_F(PremierMoisTest, ACashAccountMadeForAFloatTakesNoDefaultMarkAndAnInactiveOneIsNotReplaced) {
    const DateTime now = DateTime::now();
    treso->creerCompte({.id = "banque", .nom = "Banque", .type = tresorerie::TypeCompte::banque, .soldeInitial = 1000,
                        .estParDefaut = true, .createdAt = now, .updatedAt = now});
    caisse->ouvrirCaisse(kCaissier, "Awa", 5000);
    const auto caisses = treso->getComptesByType(tresorerie::TypeCompte::caisse);
    ASSERT_EQ(caisses.size(), 1u);
    EXPECT_FALSE(caisses[0].estParDefaut);
    EXPECT_TRUE(treso->getCompteById("banque")->estParDefaut);
    tresorEgalAuxLivres("le premier fond de caisse");

    auto inactif = caisses[0];
    inactif.estActif = false;
    service->updateCompteTresorerie(inactif);
    const auto m = clients::MouvementCompteClient::nouveau({.clientId = "cli-1",
                                                            .type = clients::TypeMouvementCompte::credit,
                                                            .montant = 2000,
                                                            .origine = clients::OrigineM::depot,
                                                            .createdBy = std::string(kCaissier)});
    try {
        tresorerie::enregistrerDepotCompteClient(
            *service, {.mouvement = m, .mode = TypePaiement::especes, .nomMode = "Espèces", .caissierId = kCaissier});
        ADD_FAILURE() << "dépôt en espèces sans compte de caisse actif";
    } catch (const std::runtime_error& refus) {
        EXPECT_NE(std::string(refus.what()).find("est désactivé"), std::string::npos) << refus.what();
    }
    EXPECT_EQ(treso->getComptesByType(tresorerie::TypeCompte::caisse).size(), 1u);
    EXPECT_TRUE(fs->getReglements().empty());
    tresorEgalAuxLivres("le dépôt refusé");
}

}  // namespace
}  // namespace tavrin::testing
