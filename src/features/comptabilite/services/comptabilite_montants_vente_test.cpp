// Carts taken to the end of their road (validated, invoiced, paid, some
// cancelled and paid back, the session closed) on a real file, with the
// amounts read back: every entry balances and posts at once, every figure is
// on the file's grid, and the books say what the sale, its invoice and its
// ticket say, to the unit.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/currency/app_constants.h"
#include "core/currency/montant.h"
#include "features/catalogue/models/formule.h"
#include "features/clients/models/tiers_payant.h"
#include "features/comptabilite/services/comptabilite_service.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/tresorerie/services/tresorerie_service.h"
#include "features/ventes/models/lignes_totaux.h"
#include "features/ventes/services/caisse_notices.h"
#include "features/ventes/services/caisse_service.h"
#include "features/ventes/services/ventes_factures_test_fixture.h"

namespace tavrin::testing {
namespace {

using namespace std::chrono_literals;
using ventes::LigneVente;
using ventes::Paiement;
using ventes::TypePaiement;
using ventes::Vente;

constexpr const char* kCaissierMontants = "caissier-1";

// Whether a figure is a whole number of the grid's steps.
bool surLaGrille(double figure) {
    // The grid is read from the global setting at the time of the call: hundredths with decimals
    // shown, whole units without. A test therefore sets showDecimals before it asks. With decimals
    // 180.62 gives 18062 and passes; without them it is 0.38 away from 181 and fails.
    const double unites = AppConstants::showDecimals ? 100.0 : 1.0;
    const double x = figure * unites;
    return std::abs(x - std::round(x)) < 1e-6;
}

// Adds a treasury, a till with its notices and an open session to the invoicing fixture. vendre
// takes a cart through the counter and returns the validated sale; verifierEcriture and
// verifierFacture then read the stored entry and invoice back and compare them with that sale.
class MontantsVenteTest : public VentesFactureesTest {
protected:
    void SetUp() override {
        VentesFactureesTest::SetUp();
        // The stock managed, below zero allowed: the goods sold leave it, and
        // their cost the books (none held: the books start even).
        settings(true, true);
        treso = std::make_unique<tresorerie::TresorerieService>(*service, *compta);
        treso->creerCompteDefaut();
        service->addCompteTresorerie(tresorerie::CompteTresorerie{
            .id = "bq-1", .numero = "BQ-001", .nom = "Banque", .type = tresorerie::TypeCompte::banque});
        notices = std::make_unique<ventes::CaisseNotices>(*service, messaging);
        caisse = std::make_unique<ventes::CaisseService>(*service, *treso, *compta, *notices,
                                                         [this] { return std::optional(acteur); });
        brancherAval(caisse.get());
        for (const auto& [id, tva, achat] : std::vector<std::tuple<std::string, double, double>>{
                 {"lait", 19.25, 2500}, {"riz", 19.25, 11225}, {"cahier", 0, 150}, {"pain", 19.25, 180}}) {
            auto a = article(id, catalogue::TypeArticle::bien, 0);
            a.tva = tva;
            a.prixAchat = achat;
            service->updateArticle(a);
        }
        catalogue::Formule menu{.id = "menu", .code = "M1", .nom = "Menu", .prixVente = 4550, .tva = 19.25};
        // One menu takes three pains out of the stock, so two menus cost 2 x 3 x 180 = 1080.
        menu.lignes = {{.id = "fl-1", .formuleId = "menu", .articleId = "pain", .articleNom = "Pain", .quantite = 3}};
        service->addFormule(menu);
        service->addTiersPayant(clients::TiersPayant{.id = "tp-1", .code = "TP1", .nom = "Mutuelle"});
        ajouterClients({"cli-1"});
        // The session has to be open before the first cart, since vendre counts each sale in it.
        caisse->ouvrirCaisse(kCaissierMontants, "Awa", 0);
    }
    // Undoes SetUp from the end: brancherAval() without argument lets go of the raw till pointer
    // before the till is destroyed, and the till goes before the notices and the treasury it was
    // built from.
    void TearDown() override {
        brancherAval();
        caisse.reset();
        notices.reset();
        treso.reset();
        VentesFactureesTest::TearDown();
        // showDecimals is shared by the whole process; left as a cart set it, the next test would
        // start on that grid.
        AppConstants::resetToDefaults();
    }

    // The price goes into prixUnitaireHT, yet the expected figures take it as holding the tax:
    // 3975 at 19.25 % gives 3975 / 1.1925 = 3333.33 without tax, hence the VAT of 642 in the table
    // below. q may be a weight, and remise is a percentage of the line.
    static LigneVente ligne(const std::string& articleId, double q, double prix, double tva, double remise = 0) {
        static int n = 0;
        LigneVente l;
        l.id = "l" + std::to_string(++n);
        l.articleId = articleId;
        l.articleNom = articleId;
        l.articleCode = articleId;
        l.quantite = q;
        l.prixUnitaireHT = prix;
        l.tva = tva;
        l.remise = remise;
        if (articleId == "menu") l.formuleId = "menu";
        return l;
    }

    // The cart validated at the counter and counted in the session: the
    // payer's share as the counter computes it, the client's part split
    // over the modes given.
    Vente vendre(std::vector<LigneVente> lignes, double remiseGlobale, std::optional<double> couverture,
                 const std::vector<TypePaiement>& modes) {
        clock->advance(1min);
        Vente v = ventesService->creerNouvelleVente(kCaissierMontants, "Awa");
        v.lignes = std::move(lignes);
        v.remiseGlobale = remiseGlobale;
        auto c = *service->getClientModelById("cli-1");
        // The same client record serves all the carts, so its payer and cover are rewritten each
        // time, to nothing for a cart without cover; otherwise the share of an earlier cart would
        // stay on the record.
        c.tiersPayantId = couverture ? std::optional<std::string>("tp-1") : std::nullopt;
        c.couvertureTiers = couverture;
        service->updateClientModel(c);
        if (couverture) {
            v.clientId = "cli-1";
            v.clientNom = "Client cli-1";
            v.tiersPayantId = "tp-1";
            v.couvertureTiers = couverture;
        }
        const Montant net = Montant::lu(v.sousTotal() - v.remiseMontant());
        const Montant part = Montant::lu(facturation::FacturationService::partTiersPayantVente(v));
        // A share of zero adds no payment. Otherwise the payer's part is booked as an avoir whose
        // reference is the payer's id, and verifierFacture sets it apart with estTiersPayant().
        if (!part.estNul())
            v.paiements.push_back(Paiement{.id = "tp" + v.id, .type = TypePaiement::avoir, .nomMode = "Tiers payant",
                                           .montant = part.valeur(), .reference = "tp-1"});
        // Equal weights, one for each mode, and parts[i] goes with modes[i]. An empty list would
        // leave the client's part unpaid, so callers pass at least one mode. For 16838 in cash and
        // card, each gets 8419.
        const auto parts = Montant::repartir(net - part, std::vector<double>(modes.size(), 1));
        for (std::size_t i = 0; i < modes.size(); ++i)
            v.paiements.push_back(Paiement{.id = "p" + std::to_string(i) + v.id, .type = modes[i],
                                           .montant = parts[i].valeur()});
        // validerVente returns the sale as validated, and it is this one, not `v`, that is counted
        // in the session and handed to the checks.
        const Vente validee = ventesService->validerVente(v, std::nullopt, kCaissierMontants, "Awa");
        caisse->enregistrerVente(validee, kCaissierMontants);
        return validee;
    }

    // The sale's entry, posted (never kept waiting), balanced to the last
    // hundredth, every line on the grid, and its accounts the sale's figures.
    void verifierEcriture(const Vente& v, const std::string& nom) {
        std::optional<comptabilite::Ecriture> trouvee;
        // Every stored entry is walked, not just this sale's, so an entry left waiting by an
        // earlier cart fails here too.
        for (const auto& e : service->getEcritures()) {
            EXPECT_FALSE(e.libelle.starts_with("En attente")) << nom << ": " << e.libelle;
            // genererEcritureAnnulation copies the source with its venteId, so a cancelled sale
            // has two entries under one sale id; the suffix keeps the reversal out.
            if (e.venteId == std::optional(v.id) && !e.id.ends_with("_annulation")) trouvee = e;
        }
        // ASSERT leaves this helper only, not the test that called it; it guards the dereferences
        // that follow.
        ASSERT_TRUE(trouvee) << nom;
        EXPECT_EQ(trouvee->statut, comptabilite::StatutEcriture::validee) << nom;
        Montant debit, credit, ventes, tva, cout;
        for (const auto& l : trouvee->lignes) {
            EXPECT_TRUE(surLaGrille(l.debit) && surLaGrille(l.credit)) << nom << " " << l.compteNumero;
            debit += Montant::lu(l.debit);
            credit += Montant::lu(l.credit);
            if (l.compteNumero.starts_with("70")) ventes += Montant::lu(l.credit);
            if (l.compteNumero == "445710") tva += Montant::lu(l.credit);
            if (l.compteNumero == "603700") cout += Montant::lu(l.debit);
        }
        EXPECT_EQ(debit, credit) << nom;
        EXPECT_DOUBLE_EQ(tva.valeur(), v.montantTVA()) << nom;
        // montantHT() of a sale includes its tax: for two laits less 10 %, 6000 of sales and 1155
        // of VAT make 7155.
        EXPECT_DOUBLE_EQ((ventes + tva).valeur(), v.montantHT()) << nom;
        EXPECT_TRUE(surLaGrille(cout.valeur())) << nom;
    }

    // The sale's invoice: what the client paid, the sale's VAT when no payer
    // shares it, each line on the grid, its amount without tax and its VAT
    // adding up to its amount.
    void verifierFacture(const Vente& v, const std::string& nom) {
        // One sale, one invoice: a second one would fail here, and the ASSERT keeps front() off an
        // empty list.
        const auto factures = fs->getFacturesByOrigineId(v.id);
        ASSERT_EQ(factures.size(), 1u) << nom;
        const auto& f = factures.front();
        double paye = 0;
        for (const auto& p : v.paiements)
            if (!p.estTiersPayant()) paye += p.montant;
        EXPECT_NEAR(f.totalTTC(), paye, 1e-6) << nom;
        if (v.partTiersPayant() == 0) EXPECT_NEAR(f.totalTVA(), v.montantTVA(), 1e-6) << nom;
        for (const auto& l : f.lignes) {
            EXPECT_TRUE(surLaGrille(l.montantHT()) && surLaGrille(l.montantTVA())) << nom << " " << l.description;
            EXPECT_NEAR(l.montantHT() + l.montantTVA(), l.montantTTC(), 1e-6) << nom;
        }
        EXPECT_TRUE(f.estPayee()) << nom;
    }

    // Its address is the machine's own, so what the notices send does not leave it. Declared ahead
    // of the pointers, it is destroyed after the services built on it.
    MessagingService messaging{MessagingService::Options{"http://127.0.0.1:1", "X", std::chrono::seconds(1)}};
    std::unique_ptr<tresorerie::TresorerieService> treso;
    std::unique_ptr<ventes::CaisseNotices> notices;
    std::unique_ptr<ventes::CaisseService> caisse;
};

TEST_F(MontantsVenteTest, EveryCartPostsAtOnceBalancedAndItsInvoiceSaysWhatTheClientPaid) {
    struct Cas {
        std::string nom;
        bool centimes;
        std::vector<LigneVente> lignes;
        double remiseGlobale;
        std::optional<double> couverture;
        std::vector<TypePaiement> modes;
        bool rembourse;
        double net;  // what the client and the payer owe together
        double tva;
    };
    const auto E = TypePaiement::especes;
    const auto CB = TypePaiement::cb;
    // Worked rows: 3 x 250 less 15 % is 637.5, rounded to 638, with 638 - 638 / 1.1925 = 103 of
    // VAT; 1.5 x 11225 is 16837.5, rounded to 16838. In hundredths, 250 less 15 % is 212.50; the
    // basket discount of 31.875 counts as 31.88, which leaves 180.62, where rounding 180.625
    // itself would give 180.63.
    const std::vector<Cas> cas = {
        {"lait x2, 10 % sur le panier", false, {ligne("lait", 2, 3975, 19.25)}, 10, {}, {E}, false, 7155, 1155},
        {"remise de ligne et de panier", false,
         {ligne("riz", 1.5, 11225, 19.25, 10), ligne("cahier", 10, 150, 0), ligne("pain", 4, 250, 19.25)},
         5, {}, {E}, false, 0, 0},
        {"remise de ligne seule", false, {ligne("pain", 3, 250, 19.25, 15)}, 0, {}, {E}, false, 638, 103},
        {"TVA 0 %", false, {ligne("cahier", 7, 150, 0)}, 2, {}, {E}, false, 1029, 0},
        {"tiers payant 70 %", false, {ligne("lait", 1, 3975, 19.25)}, 0, 70, {E}, false, 3975, 642},
        {"tiers payant 33 %", false, {ligne("lait", 1, 3975, 19.25), ligne("pain", 1, 250, 19.25)}, 10, 33, {E},
         false, 0, 0},
        {"1,5 kg remboursé en deux modes", false, {ligne("riz", 1.5, 11225, 19.25)}, 0, {}, {E, CB}, true,
         16838, 2718},
        {"menu", false, {ligne("menu", 2, 4550, 19.25)}, 0, {}, {E}, false, 9100, 1469},
        {"centimes : pain, 15 % et 15 %", true, {ligne("pain", 1, 250, 19.25, 15)}, 15, {}, {E, CB}, true,
         180.62, 29.16},
        {"centimes : tiers payant 33 %", true, {ligne("lait", 1, 3975.55, 19.25)}, 0, 33, {E}, false, 3975.55, 641.76},
    };
    for (const auto& c : cas) {
        // The grid is set before the cart is sold, because the amounts are rounded on it and
        // surLaGrille reads it.
        AppConstants::showDecimals = c.centimes;
        const Vente v = vendre(c.lignes, c.remiseGlobale, c.couverture, c.modes);
        // A net of 0 in the table means that no figure is given; such a cart is held to the
        // relations between its amounts alone.
        if (c.net != 0) {
            EXPECT_DOUBLE_EQ(v.montantHT(), c.net) << c.nom;
            EXPECT_DOUBLE_EQ(v.montantTVA(), c.tva) << c.nom;
        }
        // The lines' parts add up to the sale, each line's VAT and amount
        // without tax to the line.
        Montant net, tva;
        for (const auto& p : ventes::partsDesLignes(v.lignes, v.remiseGlobale)) {
            // These are Montant values, so the sums are compared exactly; a unit lost in sharing
            // the basket discount between the lines would show here or in the totals below.
            EXPECT_EQ(p.ht + p.tva, p.net) << c.nom;
            net += p.net;
            tva += p.tva;
        }
        EXPECT_DOUBLE_EQ(net.valeur(), v.montantHT()) << c.nom;
        EXPECT_DOUBLE_EQ(tva.valeur(), v.montantTVA()) << c.nom;
        EXPECT_DOUBLE_EQ(v.partTiersPayant() + v.partClient(), v.montantHT()) << c.nom;
        EXPECT_TRUE(surLaGrille(v.partTiersPayant())) << c.nom;
        verifierEcriture(v, c.nom);
        verifierFacture(v, c.nom);
        if (c.rembourse) {
            clock->advance(1min);
            ventesService->annulerVente(v, "Erreur", "admin", "Admin", true);
            for (const auto& e : service->getEcritures()) EXPECT_TRUE(e.estEquilibree()) << c.nom << " " << e.libelle;
        }
    }

    // The closing: its figures are amounts on the grid, and every entry of
    // the day balances and has its number.
    AppConstants::showDecimals = false;
    clock->advance(1min);
    const auto s = service->getSessionCaisseOuverteParCaissier(kCaissierMontants);
    ASSERT_TRUE(s);
    // The count is declared in whole units while the session has seen carts in hundredths, so it
    // can differ from the expected cash by up to half a unit.
    const double compte = std::round(s->fondCaisseInitial + s->totalEspeces);
    const auto fermee = caisse->fermerCaisse(kCaissierMontants, std::nullopt, "admin", "Chef", compte, compte);
    // The session has seen the cart of 3975.55, so its totals are read on the grid of hundredths;
    // on units the check would refuse a right total.
    AppConstants::showDecimals = true;
    for (double x : {fermee.totalVentesTTC, fermee.totalEspeces, fermee.totalCB, fermee.totalAvoirs,
                     fermee.ecartCaisse.value_or(0)})
        EXPECT_TRUE(surLaGrille(x)) << x;
    for (const auto& e : service->getEcritures()) {
        EXPECT_TRUE(e.estEquilibree()) << e.libelle;
        EXPECT_FALSE(e.numero.empty()) << e.libelle;
    }
}

TEST_F(MontantsVenteTest, RandomCartsAlwaysSplitIntoTheirWholeAndPostBalanced) {
    // A fixed seed gives the same carts at each run with one standard library; another library may
    // draw others, since the standard leaves the distributions' method open.
    std::mt19937 alea(160);
    const std::vector<std::string> articles = {"lait", "riz", "cahier", "pain"};
    const std::vector<double> taux = {19.25, 19.25, 0, 19.25};
    for (int essai = 0; essai < 40; ++essai) {
        // Trials 2, 5, 8 and so on to 38 run in hundredths, 13 of the 40.
        AppConstants::showDecimals = essai % 3 == 2;
        std::vector<LigneVente> lignes;
        const int n = std::uniform_int_distribution<int>(1, 4)(alea);
        for (int i = 0; i < n; ++i) {
            const auto k = static_cast<std::size_t>(std::uniform_int_distribution<int>(0, 3)(alea));
            const double prix = std::uniform_int_distribution<int>(5, 200000)(alea) / (AppConstants::showDecimals ? 100.0 : 1.0);
            // Index 1 is riz, sold by weight: 0.1 to 5 in thousandths. The others go by whole
            // pieces, 1 to 12.
            const double q = k == 1 ? std::uniform_int_distribution<int>(100, 5000)(alea) / 1000.0
                                    : std::uniform_int_distribution<int>(1, 12)(alea);
            const double remise = std::uniform_int_distribution<int>(0, 3)(alea) == 0
                                      ? std::uniform_int_distribution<int>(1, 60)(alea) / 2.0
                                      : 0;
            lignes.push_back(ligne(articles[k], q, prix, taux[k], remise));
        }
        const double remiseGlobale =
            std::uniform_int_distribution<int>(0, 1)(alea) ? std::uniform_int_distribution<int>(1, 50)(alea) / 2.0 : 0;
        std::optional<double> couverture;
        if (std::uniform_int_distribution<int>(0, 3)(alea) == 0)
            couverture = std::uniform_int_distribution<int>(5, 95)(alea);
        const std::vector<TypePaiement> modes =
            std::uniform_int_distribution<int>(0, 1)(alea) ? std::vector{TypePaiement::especes}
                                                           : std::vector{TypePaiement::especes, TypePaiement::cb};
        const Vente v = vendre(lignes, remiseGlobale, couverture, modes);
        const std::string nom = "essai " + std::to_string(essai);
        EXPECT_DOUBLE_EQ(v.partTiersPayant() + v.partClient(), v.montantHT()) << nom;
        verifierEcriture(v, nom);
        verifierFacture(v, nom);
        // Stops at the first failing cart: verifierEcriture rereads the whole store, so an entry
        // left waiting would be reported again with each later cart.
        if (HasFailure()) return;
    }
}

TEST_F(MontantsVenteTest, EntriesKeptWaitingEachHaveANumberOfTheirOwnInTheirJournal) {
    for (const std::string id : {"v1", "v2", "v3"})
        EXPECT_FALSE(compta->posterOuGarder("vente", id, "la vente " + id,
                                            [] { throw std::runtime_error("Écriture non équilibrée"); }));
    std::set<std::string> numeros;
    for (const auto& e : compta->ecrituresEnAttente()) {
        EXPECT_TRUE(e.numero.starts_with("OD-")) << e.numero;
        // The set drops repeats, so two entries with the same number would leave two where three
        // are expected.
        numeros.insert(e.numero);
    }
    EXPECT_EQ(numeros.size(), 3u);
}

// The stock account gives up the goods' cost for what the sale takes out of
// the stock rows, and only that: nothing while the stock is not managed,
// nothing for a service even when its line kept a purchase price; a set
// menu costs the goods its rows give up. The cancellation gives both back.
TEST_F(MontantsVenteTest, TheEntryTakesOutOfTheStockAccountWhatTheSaleTakesOutOfTheRows) {
    auto srv = article("srv", catalogue::TypeArticle::service, 0);
    srv.prixAchat = 500;
    service->updateArticle(srv);
    struct Cas {
        std::string nom;
        bool geres;
        std::string vendu;
        std::string stocke;  // the article whose rows move
        double cout;         // 2 sold
    };
    const std::vector<Cas> cas = {
        {"stock géré", true, "lait", "lait", 2 * 2500},
        {"stock non géré", false, "lait", "lait", 0},
        {"service au prix d'achat gardé", true, "srv", "srv", 0},
        {"menu de 3 pains", true, "menu", "pain", 2 * 3 * 180},
        {"menu, stock non géré", false, "menu", "pain", 0},
    };
    // Debit less credit on the stock account, over the sale's own entries or over its reversals. A
    // sale that gives up goods comes out negative: 2 laits give -5000, and the reversal +5000.
    const auto auStock = [&](const std::optional<std::string>& venteId, bool annulation) {
        Montant m;
        for (const auto& e : service->getEcritures())
            if (e.venteId == venteId && e.id.ends_with("_annulation") == annulation)
                for (const auto& l : e.lignes)
                    if (l.compteNumero == "370000") m += Montant::lu(l.debit - l.credit);
        return m.valeur();
    };
    for (const auto& c : cas) {
        settings(c.geres, true);
        const double avant = service->getArticleById(c.stocke)->stockActuel;
        auto l = ligne(c.vendu, 2, c.vendu == "menu" ? 4550 : 3975, 19.25);
        if (c.vendu == "srv") l.prixAchat = 500;
        const Vente v = vendre({l}, 0, {}, {TypePaiement::especes});
        const double sorti = avant - service->getArticleById(c.stocke)->stockActuel;
        const double prix = service->getArticleById(c.stocke)->prixAchat;
        EXPECT_DOUBLE_EQ(auStock(v.id, false), -c.cout) << c.nom;
        // Ties the books to the rows: 6 pains x 180 = 1080 for the menu. A service is taken at
        // price 0, so its kept price of 500 cannot enter the cost whatever its row does.
        EXPECT_DOUBLE_EQ(sorti * (c.stocke == "srv" ? 0 : prix), c.cout) << c.nom;
        clock->advance(1min);
        ventesService->annulerVente(v, "Erreur", "admin", "Admin", true);
        EXPECT_DOUBLE_EQ(auStock(v.id, true), c.cout) << c.nom;
        EXPECT_DOUBLE_EQ(service->getArticleById(c.stocke)->stockActuel, avant) << c.nom;
    }
}

}  // namespace
}  // namespace tavrin::testing
