// The payer's share and the client's account of a sale as the server machine
// keeps them, asked over HTTP by a cashier holding only the checkout right.
#include <gtest/gtest.h>

#include <cmath>

#include "core/services/lan_operations.h"
#include "features/clients/models/tiers_payant.h"
#include "features/parametres/models/parametres_generaux.h"
#include "features/ventes/services/ventes_lan_operations.h"
#include "features/ventes/services/ventes_service.h"
#include "lan_figures_site.h"

namespace tavrin::testing {
namespace {

using ventes::Paiement;
using ventes::TypePaiement;
using ventes::Vente;

// One article at 1 000 without tax, stocked; a payer covering 80 % by
// default and a client it covers at 50 %; a client without payer; the
// cashier's open session.
struct SiteDesVentes : FiguresSite {
    // The two accounts hold separate rights: caissier may only cash a sale, while u-serveur may
    // create an order and reload its cart. Neither holds a discount right, and the discount
    // refusals tested on orders depend on that.
    SiteDesVentes() {
        ventes::registerVentesLanOperations(LanOperationRegistry::instance());
        ventes::registerCommandesLanOperations(LanOperationRegistry::instance());
        account("caissier", "caissier", users::PermissionMap{{"pos", {"paiement_encaisser"}}});
        account("u-serveur", "serveur", users::PermissionMap{{"pos", {"commande_creer", "commande_charger_panier"}}});
        auto p = parametres::ParametresGeneraux::defaut();
        // The tests count the sales that were applied by what is left at E1, two units for each,
        // so stock management has to be on.
        p.stocks.gestionStocks = true;
        db.saveParametres(p);
        catalogue::Article a;
        a.id = "a1";
        a.code = "A1";
        a.nom = "Sirop";
        a.prixVente = 1000;
        a.categorieId = "cat-1";
        a.stockActuel = 100;
        db.addArticle(a);
        // The quantity at E1 is a record of its own beside the article's stockActuel, and it is
        // the one the assertions read.
        db.updateStockForEmplacement("a1", "E1", 100);
        clients::TiersPayant tp;
        tp.id = "tp-1";
        tp.nom = "Mutuelle";
        // The default differs from the client's own rate so that a test can tell which one was
        // applied: on 2 000, 0.8 would give 1 600 and 0.5 gives 1 000.
        tp.couvertureDefaut = 0.8;
        db.addTiersPayant(tp);
        clients::TiersPayant autre = tp;
        // No stored client points to tp-2. The carts name it at full coverage, so a payer taken
        // from the till would show at once in the stored sale.
        autre.id = "tp-2";
        autre.couvertureDefaut = 1;
        db.addTiersPayant(autre);
        for (const auto& [id, payeur] : {std::pair{"cli-tp", "tp-1"}, std::pair{"cli-sans", ""}}) {
            clients::Client c;
            c.id = id;
            c.code = id;
            c.nom = id;
            // This reads the first character of the payer's id: an id of no characters leaves both
            // the payer and the rate unset on the client.
            if (*payeur) {
                c.tiersPayantId = payeur;
                c.couvertureTiers = 0.5;
            }
            db.addClientModel(c);
        }
        ventes::SessionCaisse s;
        s.id = "session-1";
        s.reference = "POS-1";
        // The session belongs to the account the sales are asked under; a validation needs that
        // cashier's session to be open.
        s.caissierId = "caissier";
        s.caissierNom = "Caissier";
        s.dateOuverture = DateTime::now();
        db.addSessionCaisse(s);
    }

    // Sends the sale alone, as the cashier. Tests that cash an order call ask themselves, since
    // they must add the commandeId beside the sale.
    FiguresAnswer valider(const Vente& v) { return ask("caissier", ventes::kOpValiderVente, Json{{"vente", v.toJson()}}); }

    // Reads the balance afresh from the database at each call; the client must be stored. A
    // negative balance is what the client owes.
    double solde(const char* id) { return db.getClientModelById(id)->solde; }
};

// Only the mode name tells a payer's share from a client's own credit, as the tests send both
// kinds of payment with type avoir.
Paiement paye(const std::string& id, TypePaiement type, double montant, bool tiers = false) {
    Paiement p{.id = id, .type = type, .montant = montant};
    if (tiers) p.nomMode = "Tiers payant";
    return p;
}

// Two units of the article (2 000), as a till sends them; the payer and the
// rate are the till's, as it may send any.
Vente panierTiers(const std::string& id, std::optional<std::string> client, std::vector<Paiement> paiements) {
    Vente v{.id = id, .reference = "BR-" + id, .date = DateTime::now(), .emplacementId = "E1"};
    // The line's id derives from the sale's, so lines of different carts never share one. With no
    // discount the total is 2 x 1 000 = 2 000, the figure the payments in the tests are set
    // against.
    v.lignes.push_back({.id = id + "-l", .articleId = "a1", .articleNom = "Sirop", .quantite = 2,
                        .prixUnitaireHT = 1000, .emplacementId = "E1"});
    v.clientId = std::move(client);
    // These are wrong on purpose for every stored client: the right payer is tp-1 at 0.5 for
    // cli-tp and none for cli-sans, so the server has to replace or clear them.
    v.tiersPayantId = "tp-2";
    v.couvertureTiers = 1;
    v.paiements = std::move(paiements);
    return v;
}

TEST(VentesMontantsServeur, ThePayersShareIsBoundByTheStoredClientsCoverageAtEveryValidation) {
    SiteDesVentes site;
    // The client's own rate (50 %) of 2 000, whatever the till says of the payer.
    const auto ok = site.valider(panierTiers("v1", "cli-tp", {paye("t1", TypePaiement::avoir, 1000, true),
                                                              paye("e1", TypePaiement::especes, 1000)}));
    // The payer's 1 000 is exactly half of 2 000, so the limit itself is accepted, and the cash
    // covers the rest.
    ASSERT_EQ(ok.status, 200) << ok.body.dump();
    // The checks read the sale back from the database, because what counts is what was stored
    // rather than what was answered.
    const Vente stockee = *site.db.getVenteById("v1");
    EXPECT_EQ(stockee.tiersPayantId, std::optional<std::string>("tp-1"));
    EXPECT_EQ(stockee.couvertureTiers, std::optional<double>(0.5));
    EXPECT_DOUBLE_EQ(stockee.partTiersPayant(), 1000);
    // Debited 2 000, credited the cash and the payer's share.
    EXPECT_DOUBLE_EQ(site.solde("cli-tp"), 0);

    // Each case holds a whole sale built beforehand, its name for the failure message and the
    // reason expected with the refusal.
    struct Cas {
        const char* nom;
        Vente vente;
        const char* raison;
    };
    // A sale on account paid in part by the client, stored before the attempts.
    Vente aCredit = panierTiers("v2", "cli-tp", {paye("c2", TypePaiement::cb, 500)});
    // The card pays 500 of 2 000 and the other 1 500 go on the client's account, which is allowed
    // here because cli-tp is stored.
    ASSERT_EQ(site.valider(aCredit).status, 200);
    const double soldeAvant = site.solde("cli-tp");
    // The first sale left the account at 0; this one debits 2 000 and credits 500, hence -1 500.
    EXPECT_DOUBLE_EQ(soldeAvant, -1500);
    // The copy comes from the database with its first payment c2, so sending it again under the
    // same id is a revalidation in which only t2 is new.
    Vente revalidee = *site.db.getVenteById("v2");
    revalidee.paiements.push_back(paye("t2", TypePaiement::avoir, 1'000'000'000, true));
    // The stored share t1 already fills the 1 000 allowed. One franc more is refused only if
    // stored and new shares are counted together: 1 000 + 1 exceeds 1 000, while 1 alone would
    // not.
    Vente auDela = *site.db.getVenteById("v1");
    auDela.paiements.push_back(paye("t3", TypePaiement::avoir, 1, true));
    // Six cases are new carts, v3 to v8, and two send v1 and v2 again with a payment added. The
    // last three are refused over the client itself, with no payer's share among their payments.
    const std::vector<Cas> cas = {
        {"sans client", panierTiers("v3", std::nullopt, {paye("t", TypePaiement::avoir, 1000, true),
                                                         paye("e", TypePaiement::especes, 1000)}),
         "La part du tiers payant demande un client enregistré"},
        {"client sans tiers payant", panierTiers("v4", "cli-sans", {paye("t", TypePaiement::avoir, 1000, true),
                                                                   paye("e", TypePaiement::especes, 1000)}),
         "Ce client n'a pas de tiers payant"},
        {"au-delà de la couverture du client", panierTiers("v5", "cli-tp", {paye("t", TypePaiement::avoir, 2000, true)}),
         "La part du tiers payant ne peut dépasser 1"},
        {"une part ajoutée à la revalidation", revalidee, "La part du tiers payant ne peut dépasser 1"},
        {"un franc de plus sur une part pleine", auDela, "La part du tiers payant ne peut dépasser 1"},
        {"à crédit pour un client jamais enregistré", panierTiers("v6", "cli-fantome", {}), "Client introuvable"},
        {"payée pour un client jamais enregistré",
         panierTiers("v7", "cli-fantome", {paye("e", TypePaiement::especes, 2000)}), "Client introuvable"},
        {"crédit sans client", panierTiers("v8", std::nullopt, {paye("c", TypePaiement::credit, 2000)}),
         "Une vente à crédit demande un client enregistré"},
    };
    for (const auto& c : cas) {
        // Names the case in any failure raised inside the loop, as all of them share the same
        // assertion.
        SCOPED_TRACE(c.nom);
        expectRefused(site.valider(c.vente), c.raison);
    }
    // From here on the checks show that a refusal leaves nothing behind: neither a balance, nor a
    // sale, nor a payment, nor a stock move.
    EXPECT_DOUBLE_EQ(site.solde("cli-tp"), soldeAvant);
    EXPECT_EQ(site.db.getVentes().size(), 2u);
    // Only c2 is there: the share t2, refused at the revalidation, was not added to the stored
    // sale.
    EXPECT_EQ(site.db.getVenteById("v2")->paiements.size(), 1u);
    // Two sales of two units left 100 - 4 = 96. Neither the refused carts nor the refused
    // revalidations took goods out.
    EXPECT_DOUBLE_EQ(site.db.getStockEmplacementByArticleAndEmplacement("a1", "E1")->quantite, 96);
}

TEST(VentesMontantsServeur, ASalesNumberIsTheServersWhateverTheTillSends) {
    SiteDesVentes site;
    Vente v = panierTiers("v1", std::nullopt, {paye("e", TypePaiement::especes, 2000)});
    // Replaces the helper's "BR-" reference with one that reads like a final ticket number, which
    // the server must not keep either.
    v.reference = "TK-0001";
    ASSERT_EQ(site.valider(v).status, 200);
    const std::string numero = site.db.getVenteById("v1")->reference;
    EXPECT_NE(numero, "TK-0001");
    // The invoice must carry the same number as its sale. at(0) throws when the sale has no
    // invoice, so the test requires one as well.
    EXPECT_EQ(site.db.getFactureById(site.fs.getFacturesByOrigineId("v1").at(0).id)->numero, numero);
}

TEST(VentesMontantsServeur, ASaleWithoutPayerClearsThePayerATillSent) {
    SiteDesVentes site;
    // Cash pays both carts in full, so the payer named by the till is the only thing left for the
    // server to correct, once with a client and once without.
    ASSERT_EQ(site.valider(panierTiers("v1", "cli-sans", {paye("e", TypePaiement::especes, 2000)})).status, 200);
    ASSERT_EQ(site.valider(panierTiers("v2", std::nullopt, {paye("e2", TypePaiement::especes, 2000)})).status, 200);
    // No payer dues on either: the organisation named by the till covers
    // neither client.
    for (const char* id : {"v1", "v2"}) {
        const Vente v = *site.db.getVenteById(id);
        EXPECT_FALSE(v.tiersPayantId) << id;
        EXPECT_FALSE(v.couvertureTiers) << id;
    }
    // An invoice for the payer's dues would name tp-2 as its client.
    for (const auto& f : site.db.getAllFactures()) EXPECT_NE(f.clientId, "tp-2");
}

// A stored cart is carried on under its id: a parked one is validated in
// place; a cancelled one is never validated again.
TEST(VentesMontantsServeur, AParkedCartIsValidatedInPlaceAndACancelledSaleStaysCancelled) {
    SiteDesVentes site;
    // The parked cart is written straight to the database, without payment, to stand as a draft
    // stored before the cashier comes back to it.
    Vente parking = panierTiers("v-park", std::nullopt, {});
    parking.statut = ventes::StatutVente::brouillon;
    parking.enParking = true;
    site.db.addVente(parking);
    Vente payee = parking;
    // The id stays v-park, so the server finds the stored draft and carries it on; 2 000 in cash
    // covers the two units.
    payee.paiements = {paye("e1", TypePaiement::especes, 2000)};
    const auto ok = site.valider(payee);
    ASSERT_EQ(ok.status, 200) << ok.body.dump();
    const Vente v = *site.db.getVenteById("v-park");
    EXPECT_EQ(v.statut, ventes::StatutVente::payee);
    EXPECT_FALSE(v.enParking);
    // Still one sale: the validation replaced the draft instead of storing a second one beside it.
    EXPECT_EQ(site.db.getVentes().size(), 1u);
    // 100 - 2 = 98: the goods left once, at the validation, although the cart had been stored
    // before.
    EXPECT_DOUBLE_EQ(site.db.getStockEmplacementByArticleAndEmplacement("a1", "E1")->quantite, 98);

    // The cancelled sale is a copy of the paid one under a new id, so it already carries the
    // payment e1.
    Vente annulee = v;
    annulee.id = "v-annulee";
    annulee.statut = ventes::StatutVente::annulee;
    site.db.addVente(annulee);
    Vente copieDuPoste = parking;  // the till's copy still reads as a cart
    copieDuPoste.id = "v-annulee";
    copieDuPoste.paiements = {paye("e2", TypePaiement::especes, 2000)};
    // The cart sent reads as a draft, yet it is refused: the stored status decides, not the one
    // the till sends.
    expectRefused(site.valider(copieDuPoste), ventes::kVenteAnnulee);
    EXPECT_EQ(site.db.getVenteById("v-annulee")->statut, ventes::StatutVente::annulee);
    // The one payment is e1, copied with the sale; e2 would have made two.
    EXPECT_EQ(site.db.getVenteById("v-annulee")->paiements.size(), 1u) << "no payment added";
    EXPECT_DOUBLE_EQ(site.db.getStockEmplacementByArticleAndEmplacement("a1", "E1")->quantite, 98);
}

ventes::LigneVente ligneCommandee(const std::string& id, double prix, double remise = 0) {
    // The rate of 0 stands for the till's figure and differs from the article's 18 set by the
    // tests. The line has no location, so a test that cashes it must set one.
    return {.id = id, .articleId = "a1", .articleNom = "Sirop", .quantite = 2, .prixUnitaireHT = prix,
            .tva = 0, .remise = remise};
}

TEST(VentesMontantsServeur, AnOrdersPricesDiscountsAndTaxesAreTheServersAndItIsCashedAtThem) {
    SiteDesVentes site;
    auto article = *site.db.getArticleById("a1");
    // The rate is raised before any order is taken, so that a line stored at 18 can only have got
    // it from the article.
    article.tva = 18;
    site.db.updateArticle(article);
    const auto creer = [&](const std::string& id, std::vector<ventes::LigneVente> lignes, double remise = 0) {
        ventes::Commande c{.id = id, .lignes = std::move(lignes), .remiseGlobale = remise};
        return site.ask("serveur", ventes::kOpCommandeCreer, Json{{"commande", c.toJson()}});
    };
    // Always reloads cmd-1, so that order must have been created before an accepted reload.
    const auto recharger = [&](std::vector<ventes::LigneVente> lignes, double remise = 0) {
        ventes::PanierCommande p{.lignes = std::move(lignes), .remiseGlobale = remise};
        return site.ask("serveur", ventes::kOpCommandeModifierPanier, Json{{"commandeId", "cmd-1"}, {"panier", p.toJson()}});
    };
    // A waiter without the discount rights.
    expectRefused(creer("cmd-x", {ligneCommandee("l1", 1)}), "Le prix de Sirop a changé");
    expectRefused(creer("cmd-x", {ligneCommandee("l1", 1000, 100)}),
                  "Vous n'avez pas le droit d'appliquer une remise sur une ligne.");
    expectRefused(creer("cmd-x", {ligneCommandee("l1", 1000)}, 100),
                  "Vous n'avez pas le droit d'appliquer une remise globale.");
    // All three refusals used the same id, and none of them left an order under it.
    EXPECT_FALSE(site.db.getCommandeById("cmd-x"));

    ASSERT_EQ(creer("cmd-1", {ligneCommandee("l1", 1000)}).status, 200);
    auto stockee = *site.db.getCommandeById("cmd-1");
    ASSERT_EQ(stockee.lignes.size(), 1u);
    EXPECT_DOUBLE_EQ(stockee.lignes[0].prixUnitaireHT, 1000);
    EXPECT_DOUBLE_EQ(stockee.lignes[0].tva, 18) << "the article's rate, not the till's";

    // Reloaded: the agreed line stands at its price, a new line is priced as at the counter.
    expectRefused(recharger({ligneCommandee("l1", 1)}), "Le prix de Sirop a changé");
    expectRefused(recharger({ligneCommandee("l1", 1000), ligneCommandee("l2", 1000, 100)}),
                  "Vous n'avez pas le droit d'appliquer une remise sur une ligne.");
    expectRefused(recharger({ligneCommandee("l1", 1000)}, 50), "Vous n'avez pas le droit d'appliquer une remise globale.");
    ASSERT_EQ(recharger({ligneCommandee("l1", 1000), ligneCommandee("l2", 1000)}).status, 200);
    // The order is read again because the earlier copy still has one line; the lines cashed below
    // must be those of the reloaded order.
    stockee = *site.db.getCommandeById("cmd-1");
    ASSERT_EQ(stockee.lignes.size(), 2u);
    // Two lines of two units at 1 000: 2 x 2 x 1 000 = 4 000.
    EXPECT_DOUBLE_EQ(stockee.montantHT(), 4000);

    // Cashed at the counter at the till's price, then at the order's.
    Vente v = panierTiers("v-cmd", std::nullopt, {paye("e", TypePaiement::especes, 4)});
    // The helper names a payer, which this sale without client does not need.
    v.tiersPayantId.reset();
    v.couvertureTiers.reset();
    // The lines keep their ids l1 and l2 from the order, which ties the sale's lines to the agreed
    // ones.
    v.lignes = stockee.lignes;
    // At a price of 1 the four units come to 4, the very amount paid, so the payment matches the
    // till's total and the price is what gets the sale refused.
    for (auto& l : v.lignes) {
        l.prixUnitaireHT = 1;
        l.emplacementId = "E1";
    }
    expectRefused(site.ask("caissier", ventes::kOpValiderVente, Json{{"vente", v.toJson()}, {"commandeId", "cmd-1"}}),
                  "Le prix de Sirop a changé");
    // The same sale id serves again, since the refusal stored nothing under it.
    for (auto& l : v.lignes) l.prixUnitaireHT = 1000;
    v.paiements = {paye("e", TypePaiement::especes, 4000)};
    ASSERT_EQ(site.ask("caissier", ventes::kOpValiderVente, Json{{"vente", v.toJson()}, {"commandeId", "cmd-1"}}).status,
              200);
    const Vente vendue = *site.db.getVenteById("v-cmd");
    EXPECT_DOUBLE_EQ(vendue.montantHT(), 4000);
    // Prices include the tax: 4 000 holds 4 000 - 4 000 / 1.18 of it, in whole francs.
    EXPECT_EQ(vendue.montantTVA(), std::round(4000 - 4000 / 1.18));
    // Cashing the sale with the commandeId closes the order as well.
    EXPECT_EQ(site.db.getCommandeById("cmd-1")->statut, ventes::StatutCommande::facturee);
}

// A line's VAT rate is never the till's: a new line takes its article's
// rate, an order's line keeps the one it was taken at, through its reloads
// and its cashing, when the article's rate changes meanwhile.
TEST(VentesMontantsServeur, ALinesRateIsTheStoredArticlesOrTheStoredOrdersLine) {
    SiteDesVentes site;
    auto article = *site.db.getArticleById("a1");
    article.tva = 18;
    site.db.updateArticle(article);
    Vente v = panierTiers("v1", std::nullopt, {paye("e", TypePaiement::especes, 2000)});
    v.tiersPayantId.reset();
    v.couvertureTiers.reset();
    // 55 is a rate the article never has in this test, so finding it stored would mean the till's
    // figure was kept.
    v.lignes.at(0).tva = 55;
    ASSERT_EQ(site.valider(v).status, 200);
    const Vente vendue = *site.db.getVenteById("v1");
    EXPECT_DOUBLE_EQ(vendue.lignes.at(0).tva, 18);
    // 2 000 / 1.18 is about 1 694.92, which leaves 305.08 of tax, rounded to 305.
    EXPECT_EQ(vendue.montantTVA(), std::round(2000 - 2000 / 1.18));

    auto prise = ligneCommandee("l1", 1000);
    prise.tva = 55;
    ventes::Commande c{.id = "cmd-1", .lignes = {prise}};
    ASSERT_EQ(site.ask("serveur", ventes::kOpCommandeCreer, Json{{"commande", c.toJson()}}).status, 200);
    // The article's rate changes between the order and its reload: l1 was taken at 18 and l2 is
    // added at 10.
    article.tva = 10;
    site.db.updateArticle(article);
    auto ajoutee = ligneCommandee("l2", 1000);
    ajoutee.tva = 55;
    // Both lines come with 55, the agreed one included, so the server has to look up l1 in the
    // stored order and l2 in the catalogue.
    const ventes::PanierCommande p{.lignes = {prise, ajoutee}};
    ASSERT_EQ(site.ask("serveur", ventes::kOpCommandeModifierPanier,
                       Json{{"commandeId", "cmd-1"}, {"panier", p.toJson()}})
                  .status,
              200);
    // Gathers the rates in the order of the lines, so that two rates swapped between lines fail
    // the comparison too.
    const auto taux = [](const std::vector<ventes::LigneVente>& lignes) {
        std::vector<double> out;
        for (const auto& l : lignes) out.push_back(l.tva);
        return out;
    };
    const auto commande = *site.db.getCommandeById("cmd-1");
    EXPECT_EQ(taux(commande.lignes), (std::vector<double>{18, 10}));

    Vente encaissee = v;
    // A new id is needed: under v1 this would be a revalidation of the sale already stored.
    encaissee.id = "v-cmd";
    encaissee.lignes = commande.lignes;
    for (auto& l : encaissee.lignes) {
        // The article stands at 10 by now, so an 18 on l1 after the cashing can only come from the
        // order's line.
        l.tva = 55;
        l.emplacementId = "E1";
    }
    // Four units at 1 000 make 4 000, paid under an id other than the first sale's e.
    encaissee.paiements = {paye("e2", TypePaiement::especes, 4000)};
    ASSERT_EQ(site.ask("caissier", ventes::kOpValiderVente, Json{{"vente", encaissee.toJson()}, {"commandeId", "cmd-1"}})
                  .status,
              200);
    EXPECT_EQ(taux(site.db.getVenteById("v-cmd")->lignes), (std::vector<double>{18, 10}));
}

}  // namespace
}  // namespace tavrin::testing
