/*
 * Checks how a cart is built and how a sale moves stock, by calling the sales service on a test
 * database. The cart calls take a sale and hand back a changed one, so the tests chain the results
 * and can still look at the sale they started from. The stock calls return nothing: their effect
 * is read back from the location rows, the article and variant counters and the set menu's
 * allotment. The expected timestamps assume a clock held at one fixed instant.
 */
#include "features/ventes/services/ventes_service.h"

#include <gtest/gtest.h>

#include <set>

#include "features/ventes/services/ventes_services_test_fixture.h"

namespace tavrin::testing {
namespace {

using ventes::LigneVente;
using ventes::Vente;

// Holds the cart tests. Every call to panier() asks the service for a new draft, so one test can
// work on several independent carts.
class VentesPanier : public VentesServicesTest {
protected:
    Vente panier() { return ventesService->creerNouvelleVente("u1", "Awa"); }
};

// The location comes from the session's active one, which therefore has to be set before the cart
// is created; a cart already made is not what changes afterwards.
TEST_F(VentesPanier, NewCartTakesTheClockAndTheWorkingLocation) {
    stocks::Emplacement e;
    e.id = "EMP-1";
    e.entrepotId = "ENT-1";
    e.nom = "Comptoir";
    session->setEmplacementActif("u1", e);
    const Vente v = panier();
    const auto ms = std::to_string(DateTime::utc(2026, 3, 5, 8, 7).millisecondsSinceEpoch());
    EXPECT_EQ(v.reference, "BR-" + ms);
    EXPECT_TRUE(v.id.starts_with("vente-"));
    EXPECT_EQ(v.emplacementId, "EMP-1");
    EXPECT_EQ(v.emplacementNom, "Comptoir");
    EXPECT_EQ(v.statut, ventes::StatutVente::brouillon);
    EXPECT_EQ(v.createdByName, "Awa");

    session->clear();
    // With no active location the field holds an empty string, not an empty optional: a nullopt
    // would fail this comparison. Code that reads it must treat both as no location, as
    // lieuRenseigne does for the stock moves.
    EXPECT_EQ(panier().emplacementId, "");
}

// With the clock held still, the timestamp part is the same in each id, so what follows it has to
// make the difference. Line and payment ids already differ by prefix; a clash could come only from
// two ids of the same kind, which would leave fewer than 6 in the set.
TEST_F(VentesPanier, IdsOfOneMillisecondStillDiffer) {
    const auto ms = std::to_string(DateTime::utc(2026, 3, 5, 8, 7).millisecondsSinceEpoch());
    std::set<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        const auto l = ventes::VentesService::generateLigneId();
        const auto p = ventes::VentesService::generatePaiementId();
        EXPECT_TRUE(l.starts_with("ligne_" + ms + "_")) << l;
        EXPECT_TRUE(p.starts_with("paiement_" + ms + "_")) << p;
        ids.insert(l);
        ids.insert(p);
    }
    EXPECT_EQ(ids.size(), 6u);
}

TEST_F(VentesPanier, ArticlesMergeByArticleAndLocation) {
    auto a = article("A");
    a.estDansZoneImpression = true;
    a.zoneImpressionId = "bar";
    struct Case {
        std::optional<std::string> premier, second;
        std::size_t lignes;
    };
    // A missing location and an empty one count as the same place, so the third case merges into
    // one line. An empty one and E1 are different places, so the fourth gives two lines.
    for (const Case& c : {Case{"E1", "E1", 1}, Case{"E1", "E2", 2}, Case{std::nullopt, "", 1}, Case{"", "E1", 2}}) {
        const Vente v0 = panier();
        const Vente v1 = ventesService->ajouterArticle(v0, a, 1500, c.premier);
        // The second price differs on purpose, so that the check on 1500 can tell a kept price
        // from an overwritten one.
        const Vente v2 = ventesService->ajouterArticle(v1, a, 9999, c.second);
        ASSERT_EQ(v2.lignes.size(), c.lignes);
        EXPECT_TRUE(v0.lignes.empty()) << "the argument is never changed";
        ASSERT_EQ(v1.lignes.size(), 1u);
        EXPECT_EQ(v1.lignes[0].quantite, 1);
        if (c.lignes == 1) {
            EXPECT_EQ(v2.lignes[0].quantite, 2);
            EXPECT_EQ(v2.lignes[0].prixUnitaireHT, 1500) << "a merge keeps the first price";
        }
        EXPECT_EQ(v1.lignes[0].zoneImpressionId, "bar");
        EXPECT_EQ(v1.lignes[0].tva, 18);
        EXPECT_EQ(v1.lignes[0].articleCode, "CA");
    }
}

TEST_F(VentesPanier, ArticlesWithVariantsAreRefusedDirectly) {
    auto a = article("V");
    // A blank variant is enough: the refusal depends on the list not being empty, not on what the
    // variant contains.
    a.variantes.push_back(catalogue::ArticleVariante{});
    const Vente v = panier();
    // A try block is used so that the text can be compared as well as the type. FAIL() returns
    // from the test, so a call that wrongly succeeds stops it here.
    try {
        ventesService->ajouterArticle(v, a, 100);
        FAIL();
    } catch (const ventes::VenteRefusee& e) {
        EXPECT_STREQ(e.what(),
                     "Impossible d'ajouter \"Article V\" directement. Cet article a des variantes. Veuillez en "
                     "sélectionner une.");
    }
    try {
        ventesService->ajouterArticleAvecPrestataire(v, a, 7, "Paul", 100);
        FAIL();
    } catch (const ventes::VenteRefusee& e) {
        EXPECT_STREQ(e.what(), "Impossible d'ajouter \"Article V\" directement. Cet article a des variantes.");
    }
}

// Without a provider, the same variant at the same location adds to its line. With one, each call
// opens a new line, even when the provider is the same both times.
TEST_F(VentesPanier, VariantsMergeUnlessAProviderIsGiven) {
    const auto a = article("A");
    auto va = variante("VA", "A", false);
    va.code = "VA-CODE";
    auto vb = variante("VB", "A", false);
    // Without a name the variant's label falls back to "Variante", and the line shows the
    // article's code CA where VA shows its own.
    vb.varianteNom.reset();

    Vente v = ventesService->ajouterArticleAvecVariante(panier(), a, va, "E1", "Salle", 100);
    v = ventesService->ajouterArticleAvecVariante(v, a, va, "E1", "Salle", 100);
    v = ventesService->ajouterArticleAvecVariante(v, a, vb, "E1", "Salle", 100);
    ASSERT_EQ(v.lignes.size(), 2u);
    EXPECT_EQ(v.lignes[0].quantite, 2);
    EXPECT_EQ(v.lignes[0].articleCode, "VA-CODE");
    EXPECT_EQ(v.lignes[0].articleNom, "Article A - Taille VA");
    EXPECT_EQ(v.lignes[1].articleNom, "Article A - Variante");
    EXPECT_EQ(v.lignes[1].articleCode, "CA");

    Vente p = ventesService->ajouterArticleAvecVariante(panier(), a, va, "E1", "Salle", 100, 4, "Paul");
    p = ventesService->ajouterArticleAvecVariante(p, a, va, "E1", "Salle", 100, 4, "Paul");
    ASSERT_EQ(p.lignes.size(), 2u);
    EXPECT_EQ(p.lignes[1].prestataireNom, "Paul");

    Vente s = ventesService->ajouterArticleAvecPrestataire(panier(), a, 4, "Paul", 100);
    s = ventesService->ajouterArticleAvecPrestataire(s, a, 4, "Paul", 100);
    ASSERT_EQ(s.lignes.size(), 2u);
    EXPECT_FALSE(s.lignes[0].emplacementId);
    EXPECT_EQ(s.lignes[0].prestataireId, 4);
}

// A set menu's line carries the menu's id as both formuleId and articleId. Pricing and stock code
// must therefore test formuleId first, or they would look for an article called F1.
TEST_F(VentesPanier, SetMenusMergeByLocation) {
    catalogue::Formule f;
    f.id = "F1";
    f.code = "MENU";
    f.nom = "Menu midi";
    f.prixVente = 5000;
    f.tva = 10;
    Vente v = ventesService->ajouterFormule(panier(), f, "E1", "Salle");
    v = ventesService->ajouterFormule(v, f, "E1", "Salle");
    v = ventesService->ajouterFormule(v, f, "E2", "Terrasse");
    ASSERT_EQ(v.lignes.size(), 2u);
    EXPECT_EQ(v.lignes[0].quantite, 2);
    EXPECT_EQ(v.lignes[0].formuleId, "F1");
    EXPECT_EQ(v.lignes[0].articleId, "F1");
    EXPECT_EQ(v.lignes[0].prixUnitaireHT, 5000);
    EXPECT_EQ(v.lignes[0].tva, 10);
}

TEST_F(VentesPanier, QuantitiesAndDiscounts) {
    const auto a = article("A");
    const Vente v = ventesService->ajouterArticle(panier(), a, 1000);
    const std::string id = v.lignes[0].id;
    struct Case {
        double quantite;
        std::size_t lignes;
    };
    // Zero or less removes the line, while a fraction such as 0.5 is a valid quantity and keeps
    // it.
    for (const Case& c : {Case{0, 0}, Case{-1, 0}, Case{0.5, 1}, Case{3, 1}}) {
        const Vente r = ventesService->modifierQuantite(v, id, c.quantite);
        ASSERT_EQ(r.lignes.size(), c.lignes) << c.quantite;
        if (c.lignes) {
            EXPECT_EQ(r.lignes[0].quantite, c.quantite);
        }
    }
    // An unknown line id leaves the cart as it was, even with a quantity of 0 that would remove a
    // matching line.
    EXPECT_EQ(ventesService->modifierQuantite(v, "autre", 0).lignes.size(), 1u);

    // Out-of-range discounts are brought back to the nearest bound here: 150 becomes 100 and -5
    // becomes 0. The server's pricing refuses such values instead, so a cart built through these
    // calls stays within what it accepts.
    for (auto [donnee, attendue] : {std::pair{150.0, 100.0}, {-5.0, 0.0}, {12.5, 12.5}}) {
        EXPECT_EQ(ventesService->appliquerRemiseLigne(v, id, donnee).lignes[0].remise, attendue);
        EXPECT_EQ(ventesService->appliquerRemiseGlobale(v, donnee).remiseGlobale, attendue);
    }
    EXPECT_TRUE(ventesService->supprimerLigne(v, id).lignes.empty());
}

TEST_F(VentesPanier, PayerFieldsFollowTheClient) {
    clients::Client couvert;
    couvert.id = "cli-1";
    couvert.nom = "Mabiala";
    couvert.tiersPayantId = "tp-1";
    couvert.couvertureTiers = 0.8;
    couvert.groupeTiersId = "g-1";
    clients::Client organisme;
    organisme.id = "cli-2";
    organisme.nom = "Mutuelle";
    // This client is itself a payer, so its own tiersPayantId must not be copied to the sale
    // although it is filled in.
    organisme.estTiersPayant = true;
    organisme.tiersPayantId = "tp-9";
    clients::Client seul;
    seul.id = "cli-3";
    seul.nom = "Ngoma";

    const auto a = article("A");
    Vente v = ventesService->ajouterArticle(panier(), a, 1000);
    v = ventesService->appliquerRemiseGlobale(v, 10);
    const Vente c = ventesService->associerClient(v, couvert);
    EXPECT_EQ(c.clientNom, "Mabiala");
    EXPECT_EQ(c.tiersPayantId, "tp-1");
    EXPECT_EQ(c.couvertureTiers, 0.8);
    EXPECT_EQ(c.groupeTiersId, "g-1");

    // Both start from c, which already carries the first client's payer, coverage and group.
    // Fields that were merely left alone would show up here as stale values.
    for (const auto& autre : {organisme, seul}) {
        const Vente r = ventesService->associerClient(c, autre);
        EXPECT_EQ(r.clientId, autre.id);
        EXPECT_FALSE(r.tiersPayantId);
        EXPECT_FALSE(r.couvertureTiers);
        EXPECT_FALSE(r.groupeTiersId);
    }

    const Vente sans = ventesService->retirerClient(c);
    EXPECT_FALSE(sans.clientId || sans.clientNom || sans.tiersPayantId || sans.couvertureTiers || sans.groupeTiersId);
    EXPECT_EQ(sans.lignes.size(), 1u);

    // Emptying the cart drops its lines and the 10 % discount but keeps the client, the payer, the
    // id and the reference, so the same sale can be filled again.
    const Vente vide = ventesService->viderPanier(c);
    EXPECT_TRUE(vide.lignes.empty());
    EXPECT_EQ(vide.remiseGlobale, 0);
    EXPECT_EQ(vide.clientId, "cli-1");
    EXPECT_EQ(vide.tiersPayantId, "tp-1");
    EXPECT_EQ(vide.reference, c.reference);
    EXPECT_EQ(vide.id, c.id);
}

// Holds the stock tests, which run with stock management on unless a test changes the settings.
class VentesStocks : public VentesServicesTest {
protected:
    void SetUp() override {
        // The override replaces the base version, so the base set-up runs only because it is
        // called here.
        VentesServicesTest::SetUp();
        settings(true, false);
    }
    // The optional location is the sale's own, used for article lines that have none. The id and
    // reference are fixed because the destocking test finds them again inside the request's id,
    // reference and reason.
    Vente vente(std::vector<LigneVente> lignes, std::optional<std::string> emp = std::nullopt) {
        Vente v;
        v.id = "vente-1";
        v.reference = "TKT26000001-PC0";
        v.lignes = std::move(lignes);
        v.emplacementId = std::move(emp);
        return v;
    }
};

TEST_F(VentesStocks, LinesLeaveTheirLocationOrTheSalesOrTheGlobalCounter) {
    article("A", catalogue::TypeArticle::bien, 0);
    article("S", catalogue::TypeArticle::service);
    stock("A", "E1", 10);
    stock("A", "E2", 10);
    const Vente v = vente({ligne("A", 2, "E1"), ligne("A", 3, std::nullopt), ligne("S", 1, "E1")}, "E2");
    ventesService->decrementerStocks(v);
    EXPECT_EQ(stockAt("A", "E1"), 8);
    EXPECT_EQ(stockAt("A", "E2"), 7);
    EXPECT_FALSE(service->getStockEmplacementByArticleAndEmplacement("S", "E1"));
    // The rows start at 10 + 10 = 20; 2 leave E1 and 3 leave E2 through the sale's location, so 15
    // remain. The service line moves nothing and creates no row.
    EXPECT_EQ(service->getArticleById("A")->stockActuel, 15) << "the global counter follows its locations, once";

    // Without any location the counter alone moves.
    ventesService->decrementerStocks(vente({ligne("A", 4, std::nullopt)}));
    // The counter drops from 15 to 11 while the rows still add up to 15: goods sold without a
    // location belong to no row.
    EXPECT_EQ(service->getArticleById("A")->stockActuel, 11);

    ventesService->restaurerStocks(v);
    EXPECT_EQ(stockAt("A", "E1"), 10);
    EXPECT_EQ(stockAt("A", "E2"), 10);
    // Restoring v brings back its 2 + 3 units, so 11 becomes 16. The 4 units of the other sale
    // stay out.
    EXPECT_EQ(service->getArticleById("A")->stockActuel, 16);
}

TEST_F(VentesStocks, TiedVariantsTakeTheirShareOfTheProduct) {
    article("A", catalogue::TypeArticle::bien, 0);
    variante("V5", "A", true, 0.5);
    variante("V0", "A", true, 0);
    variante("VP", "A", false);
    stock("A", "E1", 10);
    service->updateStockForEmplacementVariante("VP", "E1", 10);
    const double variantStockAvant = service->getArticleVarianteById("VP")->stockActuel;
    // Half a product per unit: 2 × 0.5 takes 1 from the article's row, 10 to 9.
    ventesService->decrementerStocks(vente({ligne("A", 2, "E1", "V5")}));
    EXPECT_EQ(stockAt("A", "E1"), 9);
    // A share of 0 is read as a whole unit, so 2 leave the row and 9 becomes 7.
    ventesService->decrementerStocks(vente({ligne("A", 2, "E1", "V0")}));
    EXPECT_EQ(stockAt("A", "E1"), 7);
    // VP is not tied to the product, so it draws on its own row and leaves the article's at 7. The
    // id "gone" matches no variant, and that line is skipped without an error.
    ventesService->decrementerStocks(vente({ligne("A", 2, "E1", "VP"), ligne("A", 1, "E1", "gone")}));
    EXPECT_EQ(stockAt("A", "E1"), 7);
    EXPECT_EQ(service->getStockEmplacementByVarianteAndEmplacement("VP", "E1")->quantite, 8);
    EXPECT_EQ(service->getArticleById("A")->stockActuel, 7) << "the tied variants' shares, through its row";
    EXPECT_EQ(service->getArticleVarianteById("VP")->stockActuel, variantStockAvant - 2);
}

TEST_F(VentesStocks, SetMenuMovesItsGoodsAndItsAllotment) {
    article("A", catalogue::TypeArticle::bien, 0);
    article("S", catalogue::TypeArticle::service);
    stock("A", "E1", 10);
    catalogue::Formule f;
    f.id = "F1";
    f.nom = "Menu";
    catalogue::FormuleLigne bien;
    bien.id = "fl1";
    bien.formuleId = "F1";
    bien.articleId = "A";
    bien.articleNom = "Article A";
    bien.quantite = 2;
    // Having a value here is what makes the sold count move; the stock code does not compare the
    // 20 with the quantity sold.
    bien.stockAlloue = 20;
    catalogue::FormuleLigne prestation = bien;
    prestation.id = "fl2";
    prestation.articleId = "S";
    prestation.typeArticle = catalogue::TypeArticle::service;
    prestation.stockAlloue.reset();
    f.lignes = {bien, prestation};
    service->addFormule(f);

    LigneVente menu = ligne("F1", 3, "E1");
    // Setting formuleId is what sends the line down the set menu path; otherwise F1 would be
    // looked up as an article.
    menu.formuleId = "F1";
    const Vente v = vente({menu});
    ventesService->decrementerStocks(v);
    // 3 menus × 2 units take 6 from the row, 10 to 4, and add the same 6 to the sold count.
    EXPECT_EQ(stockAt("A", "E1"), 4);
    EXPECT_EQ(service->getArticleById("A")->stockActuel, 4);
    EXPECT_EQ(service->getFormuleById("F1")->lignes[0].stockVendu, 6);

    ventesService->restaurerStocks(v);
    EXPECT_EQ(stockAt("A", "E1"), 10);
    EXPECT_EQ(service->getFormuleById("F1")->lignes[0].stockVendu, 0);
    // The sold count is held at 0, but the goods do enter the row a second time. That is why the
    // checks below compare with values read just before, not with fixed figures.
    ventesService->restaurerStocks(v);
    EXPECT_EQ(service->getFormuleById("F1")->lignes[0].stockVendu, 0) << "never below 0";

    // Without a location of its own the menu leaves the global counters and
    // comes back to them, not to the sale's location.
    LigneVente sansLieu = menu;
    sansLieu.emplacementId.reset();
    const double global = service->getArticleById("A")->stockActuel;
    const double avant = stockAt("A", "E1");
    ventesService->decrementerStocks(vente({sansLieu}, "E1"));
    EXPECT_EQ(service->getArticleById("A")->stockActuel, global - 6);
    EXPECT_EQ(stockAt("A", "E1"), avant);
    ventesService->restaurerStocks(vente({sansLieu}, "E1"));
    EXPECT_EQ(service->getArticleById("A")->stockActuel, global);
    EXPECT_EQ(stockAt("A", "E1"), avant);
}

TEST_F(VentesStocks, NothingMovesWithStockManagementOff) {
    // The setting is read at each stock call, so switching it off after the set-up is enough.
    settings(false, false);
    article("A");
    stock("A", "E1", 10);
    ventesService->decrementerStocks(vente({ligne("A", 2, "E1")}));
    // "ENT" has no locations, so with management on this call would fall back to the ordinary
    // removal and take 2 from E1; the unchanged 10 covers both calls.
    ventesService->decrementerStocksDepuisEntrepotSource(vente({ligne("A", 2, "E1")}), "ENT");
    EXPECT_EQ(stockAt("A", "E1"), 10);
}

TEST_F(VentesStocks, SourceWarehouseGivesTheFirstLocationHoldingTheArticle) {
    article("A");
    stocks::Entrepot ent;
    ent.id = "ENT-B";
    ent.nom = "Dépôt";
    ent.code = "B";
    service->addEntrepot(ent);
    for (const char* id : {"B1", "B2"}) {
        stocks::Emplacement e;
        e.id = id;
        e.entrepotId = "ENT-B";
        e.code = id;
        e.nom = id;
        service->addEmplacement(e);
    }
    stock("A", "B2", 5);
    // B1 has no row for the article, so the search goes on to B2 and 5 becomes 3. The line's own
    // location X is ignored. Had neither held any, the warehouse's first location would have been
    // charged.
    ventesService->decrementerStocksDepuisEntrepotSource(vente({ligne("A", 2, "X")}), "ENT-B");
    EXPECT_EQ(stockAt("A", "B2"), 3);
    EXPECT_EQ(stockAt("A", "X"), 0);
}

TEST_F(VentesStocks, DestockingRequestForLinesOutsideTheWorkingWarehouse) {
    stocks::Emplacement local;
    local.id = "L1";
    local.entrepotId = "ENT-A";
    local.code = "L1";
    local.nom = "Boutique";
    stocks::Entrepot ent;
    ent.id = "ENT-A";
    ent.nom = "Boutique";
    ent.code = "A";
    service->addEntrepot(ent);
    service->addEmplacement(local);
    session->setEmplacementActif("u1", local);

    Vente v = vente({ligne("A", 2, "L1"), ligne("B", 1, std::nullopt)});
    // A line at a local location needs no request, and neither does a line without a location, so
    // nothing is created and no id comes back.
    EXPECT_FALSE(ventesService->creerDemandeDestockage(v, "u1"));

    v = vente({ligne("A", 2, "L1"), ligne("B", 1, "D7"), ligne("C", 3, "D8")});
    const auto id = ventesService->creerDemandeDestockage(v, "u1");
    ASSERT_TRUE(id);
    const auto ms = std::to_string(DateTime::utc(2026, 3, 5, 8, 7).millisecondsSinceEpoch());
    EXPECT_EQ(*id, "dest_vente-1_" + ms);
    const auto m = service->getMouvementStockById(*id);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->reference, "DEST-TKT26000001-PC0");
    EXPECT_EQ(m->motif, "Demande de déstockage – vente POS TKT26000001-PC0");
    // One request covers both outside lines, and its source is the location of the first, D7, even
    // though C is held at D8.
    EXPECT_EQ(m->emplacementSourceId, "D7");
    EXPECT_EQ(m->emplacementDestinationId, service->getEmplacementsByEntrepot("ENT-A").front().id);
    EXPECT_EQ(m->statut, stocks::StatutDemande::demandeDestockageEnAttente);
    EXPECT_EQ(m->type, stocks::TypeMouvement::sortie);
    ASSERT_EQ(m->lignes.size(), 2u);
    EXPECT_EQ(m->lignes[1].quantite, 3);
    // The amount comes from the whole sale less its discount, not from the requested lines, so the
    // L1 line counts too. With the tax set to 0, montantTTC equals montantTotal.
    EXPECT_EQ(m->montantTTC, 6000);
}

}  // namespace
}  // namespace tavrin::testing
