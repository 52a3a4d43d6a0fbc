#include "features/ventes/screens/pos_state.h"

#include <gtest/gtest.h>

#include "core/database/isar_database_service_native.h"
#include "features/ventes/screens/pos_test_fixture.h"

namespace tavrin::testing {
namespace {

using ventes::pos::ClientChoix;
using ventes::pos::PosMessage;

TEST_F(PosTest, SansEmplacementDeTravailRienNestRetireEtToutEstEnRupture) {
    article("a1", 1000, 7);
    auto& s = demarrer();
    ASSERT_FALSE(s.isLoading());
    ASSERT_EQ(s.articles().size(), 1u);
    EXPECT_TRUE(s.stockMap().empty());
    EXPECT_EQ(s.articles()[0].stockActuel, 7);  // the stored figure
    EXPECT_TRUE(s.isArticleOutOfStock(s.articles()[0]));
    EXPECT_EQ(s.stockSubtitle(s.articles()[0]), "Ca1 · Rupture totale");
}

TEST_F(PosTest, AvecEmplacementLesProduitsSansLigneDeStockSontRetires) {
    pointDeVente({"e1", "e2"});
    article("a1", 1000);
    article("a2", 500);  // no product-level row anywhere
    article("s1", 300, 0, catalogue::TypeArticle::service);
    stock("a1", "e1", 4);
    stock("a1", "e2", 3);
    auto& s = demarrer();
    std::vector<std::string> ids;
    for (const auto& a : s.articles()) ids.push_back(a.id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{"a1", "s1"}));
    EXPECT_EQ(art("a1").stockActuel, 7);
    EXPECT_EQ(s.getStock("a1"), 7);
    EXPECT_EQ(s.stockSubtitle(art("a1")), "Ca1 · Stock: 7");
    EXPECT_EQ(s.emplacementsPdv().size(), 3u);  // with the warehouse's default location
}

TEST_F(PosTest, SansCaisseOuverteAucuneVoieNajoute) {
    pointDeVente({"e1"});
    article("a1", 1000);
    stock("a1", "e1", 5);
    auto& s = demarrer();
    s.ajouterArticle(art("a1"));
    EXPECT_EQ(dialogs.dernierMessage(), "Veuillez ouvrir la caisse");
    s.scanCaractere("EANa1");
    s.scanEntree();
    EXPECT_EQ(dialogs.dernierMessage(), "Veuillez ouvrir la caisse");
    s.filterArticles("article a1");
    s.onSearchSubmitted("article a1");
    EXPECT_EQ(dialogs.dernierMessage(), "Veuillez ouvrir la caisse");
    EXPECT_TRUE(lignes().empty());
}

TEST_F(PosTest, EncaissementAuClavierEtEmplacements) {
    pointDeVente({"e1", "e2"});
    article("a1", 1000);
    article("a2", 2000);
    article("libre", 0);
    stock("a1", "e1", 4);
    stock("a1", "e2", 3);
    stock("a2", "e2", 2);
    stock("libre", "e1", 1);
    ouvrirCaisse();
    auto& s = demarrer();
    // Stock in two locations: the dialog offers just those two.
    dialogs.emplacements = {"e2"};
    s.ajouterArticle(art("a1"));
    ASSERT_EQ(dialogs.emplacementsProposes.size(), 1u);
    EXPECT_EQ(dialogs.emplacementsProposes[0], (std::vector<std::string>{"e1", "e2"}));
    dialogs.emplacements = {"e2"};
    s.ajouterArticle(art("a1"));
    // One location holds a2: no dialog.
    s.ajouterArticle(art("a2"));
    EXPECT_EQ(dialogs.emplacementsProposes.size(), 2u);
    EXPECT_EQ(lignes(), (std::vector<std::string>{"a1x2@1000/e2", "a2x1@2000/e2"}));
    // A price of 0 asks; 0 is refused by the prompt, here the cashier types 750.
    dialogs.prix = {750};
    s.ajouterArticle(art("libre"));
    EXPECT_EQ(dialogs.prixDemandes, 1);
    EXPECT_EQ(lignes().back(), "librex1@750/e1");
    // A cancelled location choice adds nothing and says nothing.
    const auto avant = dialogs.messages.size();
    s.ajouterArticle(art("a1"));
    EXPECT_EQ(lignes().size(), 3u);
    EXPECT_EQ(dialogs.messages.size(), avant);
}

TEST_F(PosTest, SansDroitDAjoutLesTroisVoiesRefusent) {
    pointDeVente({"e1"});
    article("a1", 1000);
    stock("a1", "e1", 5);
    ouvrirCaisse();
    user->isAdmin = false;
    auto& s = demarrer();
    const std::string refus = "Vous n'avez pas le droit d'ajouter des articles au panier.";
    s.ajouterArticle(art("a1"));
    EXPECT_EQ(dialogs.dernierMessage(), refus);
    s.onBarcodeScanned("EANa1");
    EXPECT_EQ(dialogs.dernierMessage(), refus);
    s.filterArticles("ca1");
    s.onSearchSubmitted("ca1");
    EXPECT_EQ(dialogs.dernierMessage(), refus);
    EXPECT_TRUE(lignes().empty());
    // Escape empties only with "panier_vider".
    s.viderPanier();
    EXPECT_EQ(dialogs.dernierMessage(), "Vous n'avez pas le droit de vider le panier.");
}

// An article without a price asks for one only of a cashier allowed to set
// prices; any other is told so and nothing is added.
TEST_F(PosTest, UnArticleSansPrixNeSeVendQuAvecLeDroitDeSaisirLePrix) {
    pointDeVente({"e1"});
    article("libre", 0);
    stock("libre", "e1", 5);
    ouvrirCaisse();
    user->isAdmin = false;
    user->directPermissions.set("pos", {"panier_ajouter_article"});
    auto& s = demarrer();
    dialogs.prix = {750};
    s.ajouterArticle(art("libre"));
    EXPECT_EQ(dialogs.prixDemandes, 0);
    EXPECT_EQ(dialogs.dernierMessage(),
              "\"Article libre\" n'a pas de prix : seul un compte autorisé à saisir les prix peut le vendre.");
    EXPECT_TRUE(lignes().empty());
}

TEST_F(PosTest, ScannerUneFoisALEntreeOuApres80ms) {
    pointDeVente({"e1"});
    article("a1", 1000);
    auto b = article("b1", 500);
    stock("a1", "e1", 5);
    stock("b1", "e1", 5);
    // An article whose code equals another's barcode, earlier in the list, wins.
    b.code = "EANa1";
    service->updateArticle(b);
    ouvrirCaisse();
    auto& s = demarrer();
    ASSERT_EQ(s.articles()[0].id, "a1");
    for (char c : std::string("EANa1")) s.scanCaractere(std::string(1, c));
    EXPECT_TRUE(s.scanEntree());
    clock->advance(std::chrono::milliseconds(100));  // the cancelled timer does not look up again
    ASSERT_EQ(lignes().size(), 1u);
    EXPECT_EQ(lignes()[0].substr(0, 4), "a1x1");
    EXPECT_EQ(dialogs.dernierMessage(), "✓ Article a1 ajouté");
    // Without Enter, 80 ms after the last character.
    for (char c : std::string("EANb1")) s.scanCaractere(std::string(1, c));
    clock->advance(std::chrono::milliseconds(79));
    EXPECT_EQ(lignes().size(), 1u);
    clock->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(lignes().size(), 2u);
    // Two characters are dropped.
    s.scanCaractere("1");
    s.scanCaractere("2");
    clock->advance(std::chrono::milliseconds(80));
    EXPECT_EQ(dialogs.dernierMessage(), "✓ Article b1 ajouté");
    s.onBarcodeScanned("inconnu\n");
    EXPECT_EQ(dialogs.dernierMessage(), "Article non trouvé: inconnu");
}

TEST_F(PosTest, UnPanierAvecLignesSurvitAuRechargementEtLesPrixDeGroupeRestent) {
    pointDeVente({"e1"});
    article("a1", 1000);
    stock("a1", "e1", 5);
    service->addArticleGroupePrix(catalogue::ArticleGroupePrix{
        .id = "gp1", .articleId = "a1", .groupePrixId = "g1", .groupePrixNom = "Grossistes", .prixVente = 700});
    ouvrirCaisse();
    auto& s = demarrer();
    ASSERT_EQ(art("a1").prix.size(), 1u);
    s.ajouterArticle(art("a1"));
    const auto venteId = s.venteEnCours()->id;
    s.loadData(true);
    main->drain();
    EXPECT_EQ(s.venteEnCours()->id, venteId);
    EXPECT_EQ(lignes().size(), 1u);
    // After a sale the reload keeps the group prices and counts what sold,
    // whatever the sale's status.
    for (int k = 0; k < 2; ++k)
        service->addVente(ventes::Vente{.id = "v" + std::to_string(k), .reference = "T" + std::to_string(k),
                                        .date = DateTime::now(),
                                        .lignes = {{.id = "l", .articleId = "a1", .quantite = 1.5 + k},
                                                   {.id = "m", .articleId = "a9", .quantite = 1}},
                                        .statut = k ? ventes::StatutVente::annulee : ventes::StatutVente::payee});
    s.refreshArticles();
    main->drain();
    ASSERT_EQ(s.refreshesApplied(), 1);
    EXPECT_EQ(s.resoudrePrixAvecGroupe(art("a1"), "g1"), 700);
    EXPECT_DOUBLE_EQ(s.quantitesVendues().at("a1"), 4);
    EXPECT_DOUBLE_EQ(s.quantitesVendues().at("a9"), 2);
    // An empty cart is replaced by the new draft.
    s.supprimerLigne(s.venteEnCours()->lignes[0].id);
    s.loadData();
    main->drain();
    EXPECT_NE(s.venteEnCours()->id, venteId);
}

TEST_F(PosTest, LeComptoirOuvertSuitLeCompteurDeRafraichissementEtLeFluxDArticles) {
    pointDeVente({"e1"});
    article("a1", 4000);
    stock("a1", "e1", 5);
    ouvrirCaisse();
    auto& s = demarrer();
    s.ajouterArticle(art("a1"));
    const auto venteId = s.venteEnCours()->id;

    // A price and a stock figure changed elsewhere reach the open counter at the next refresh tick.
    auto a = *service->getArticleById("a1");
    a.prixVente = 4200;
    service->updateArticle(a);
    stock("a1", "e1", -3);  // a sale at another till
    compteurRafraichi.set(1);
    main->drain();
    EXPECT_EQ(s.refreshesApplied(), 1);
    EXPECT_EQ(s.resoudrePrix(art("a1")), 4200);
    EXPECT_EQ(s.getStock("a1"), 2);
    EXPECT_EQ(s.venteEnCours()->id, venteId) << "the cart stays";
    EXPECT_EQ(lignes().size(), 1u);

    // A new article list on the stream reloads too.
    article("a2", 300);
    stock("a2", "e1", 1);
    fluxArticles.publish({});
    main->drain();
    EXPECT_EQ(s.refreshesApplied(), 2);
    EXPECT_NE(s.articleById("a2"), nullptr);

    // Once left, the counter follows nothing.
    state.reset();
    courant = nullptr;
    compteurRafraichi.set(2);
    main->drain();
}

TEST_F(PosTest, LesRechargementsDemandesPendantUnAutreSontRegroupes) {
    pointDeVente({"e1"});
    article("a1", 1000);
    stock("a1", "e1", 5);
    auto& s = demarrer();
    // Queue the work instead of running it: three requests while one runs give two reloads.
    std::vector<std::function<void()>> travaux;
    state.reset();
    state = std::make_unique<ventes::pos::PosState>(
        ventes::pos::PosState::Services{
            .db = *service, .ventes = *ventesService, .caisse = *caisse, .emplacementSession = *session,
            .parametres = *parametres, .promotions = *promotions, .articleEntrepot = *prixEntrepot,
            .entrepots = *entrepots, .emplacements = *emplacements, .preferences = prefs,
            .currentUser = [this] { return user; },
            .worker = [&](std::function<void()> f) { travaux.push_back(std::move(f)); }, .main = main},
        dialogs);
    (void)s;
    courant = state.get();
    state->refreshArticles();
    state->refreshArticles();
    state->refreshArticles();
    ASSERT_EQ(travaux.size(), 1u);
    travaux[0]();
    main->drain();
    ASSERT_EQ(travaux.size(), 2u);
    travaux[1]();
    main->drain();
    EXPECT_EQ(travaux.size(), 2u);
    EXPECT_EQ(state->refreshesApplied(), 2);
}

TEST_F(PosTest, LaSessionDHierBloqueLeComptoir) {
    ouvrirCaisse();
    clock->advance(std::chrono::hours(24));
    auto& s = demarrer();
    EXPECT_TRUE(s.sessionExpiree());
}

TEST_F(PosTest, ClientCouvertAppliqueSurLePanierTelQuIlEstALaFinDesLectures) {
    pointDeVente({"e1"});
    article("a1", 1000);
    article("a2", 500);
    article("libre", 0);
    stock("a1", "e1", 5);
    stock("a2", "e1", 5);
    stock("libre", "e1", 5);
    service->addArticleGroupePrix(catalogue::ArticleGroupePrix{
        .id = "gp1", .articleId = "a1", .groupePrixId = "g1", .groupePrixNom = "Assurés", .prixVente = 800});
    clients::TiersPayant tp{.id = "tp1", .code = "TP", .nom = "Mutuelle", .couvertureDefaut = 80, .groupeId = "g1"};
    service->addTiersPayant(tp);
    clients::Client c{.id = "c1", .code = "C1", .nom = "Kofi"};
    c.tiersPayantId = "tp1";
    service->addClientModel(c);
    ouvrirCaisse();
    // The client flow's reads run on a worker that the test holds back.
    retenir = true;
    demarrer();
    toutExecuter();
    travaux.clear();
    dialogs.prix = {450};
    state->ajouterArticle(art("libre"));
    state->ajouterArticle(art("a1"));
    state->appliquerClientSelection(c);
    ASSERT_EQ(enAttente(), 1u);
    state->ajouterArticle(art("a2"));  // scanned while the reads run
    executer(0);
    EXPECT_EQ(lignes(), (std::vector<std::string>{"librex1@450/e1", "a1x1@800/e1", "a2x1@500/e1"}));
    EXPECT_EQ(state->tiersPayantNom(), "Mutuelle");
    EXPECT_EQ(state->clientSelectionne()->couvertureTiers, 80);
    // Net 1 750 covered at 80 %.
    EXPECT_DOUBLE_EQ(state->montantTiersCalcule(), 1400);
    // Back to the walk-in customer: no payer, prices without group, the typed price kept.
    dialogs.clients = {ClientChoix{.passage = true}};
    state->selectClient();
    EXPECT_EQ(lignes(), (std::vector<std::string>{"librex1@450/e1", "a1x1@1000/e1", "a2x1@500/e1"}));
    EXPECT_EQ(state->montantTiersCalcule(), 0);
    EXPECT_FALSE(state->clientSelectionne());
}

TEST_F(PosTest, LaSessionRelueApresUneFermetureArriveDuTravailleur) {
    pointDeVente({"e1"});
    ouvrirCaisse();
    retenir = true;
    demarrer();
    toutExecuter();
    travaux.clear();
    ASSERT_TRUE(state->sessionCaisse());
    caisse->fermerCaisse("u1", std::nullopt, "u1", "Awa Diallo", std::nullopt, 0);
    int suites = 0;
    state->rechargerSession([&] { ++suites; });
    // The read waits on the worker: the counter shows the session it had.
    ASSERT_EQ(enAttente(), 1u);
    EXPECT_EQ(state->sessionCaisse()->statut, ventes::StatutCaisse::ouverte);
    EXPECT_EQ(suites, 0);
    executer(0);
    EXPECT_TRUE(!state->sessionCaisse() || state->sessionCaisse()->statut != ventes::StatutCaisse::ouverte);
    EXPECT_EQ(suites, 1);
}

TEST_F(PosTest, RechercheEntreeAjouteLaSeuleCorrespondance) {
    pointDeVente({"e1"});
    article("a1", 1000);
    article("a10", 1000);
    stock("a1", "e1", 5);
    stock("a10", "e1", 5);
    ouvrirCaisse();
    auto& s = demarrer();
    s.filterArticles("article a");
    s.onSearchSubmitted("article a");  // two matches: nothing
    EXPECT_TRUE(lignes().empty());
    s.filterArticles("article a10");
    s.onSearchSubmitted("article a10");
    EXPECT_EQ(lignes(), (std::vector<std::string>{"a10x1@1000/e1"}));
    EXPECT_EQ(s.searchText(), "");
    EXPECT_EQ(dialogs.dernierMessage(), "✓ Article a10 ajouté");
}

TEST_F(PosTest, RecherchesEnregistreesAllerRetour) {
    prefs.setStringList("pos_saved_searches_u1",
                        {R"({"id":"1","name":"Cafés","query":"cafe","familleId":null,"categorieId":"cat1"})",
                         R"({"id":"2","query":"sans nom"})", "pas du json", R"({"id":"3","name":"Sans requête"})"});
    auto& s = demarrer();
    ASSERT_EQ(s.savedSearches().size(), 2u);
    EXPECT_EQ(s.savedSearches()[1].query, "");
    s.filterArticles("  cafe ");
    s.filterBySubCategorie("cat1");
    EXPECT_TRUE(s.isSavedSearchActive(s.savedSearches()[0]));
    s.applySavedSearch(s.savedSearches()[0]);  // active: clears
    EXPECT_EQ(s.searchText(), "");
    EXPECT_FALSE(s.selectedCategorieId());
    s.filterArticles("thé");
    EXPECT_TRUE(s.saveCurrentSearch("cafés"));  // same name in another case: replaced, first
    ASSERT_EQ(s.savedSearches().size(), 2u);
    EXPECT_EQ(s.savedSearches()[0].query, "thé");
    s.deleteSavedSearch("3");
    const auto stored = prefs.getStringList("pos_saved_searches_u1");
    ASSERT_TRUE(stored);
    ASSERT_EQ(stored->size(), 1u);
    EXPECT_EQ(ventes::pos::PosSavedSearch::fromJsonText((*stored)[0]), s.savedSearches()[0]);
}

}  // namespace
}  // namespace tavrin::testing

namespace tavrin::testing {
namespace {

TEST_F(PosTest, PlusieursEntrepotsLeStockDistantDemandeLEntrepot) {
    settings(false, true);
    pointDeVente({"e1"});
    pointDeVente({"r1"}, "w2", stocks::TypeEmplacement::entrepot, false);
    pointDeVente({"p9"}, "w3", stocks::TypeEmplacement::pointVente, false);  // another till: never a source
    article("a1", 1000);
    article("a2", 2000);
    stock("a1", "r1", 5);
    stock("a1", "p9", 9);
    stock("a2", "e1", 5);
    ouvrirCaisse();
    retenir = true;
    auto& s = demarrer();
    toutExecuter();
    travaux.clear();
    // The stock of every source is read on the worker; the choice opens once it is back.
    dialogs.entrepots = {"w2"};
    dialogs.emplacements = {"r1"};  // w2 without stock offers all its locations
    s.ajouterArticle(art("a1"));
    ASSERT_EQ(enAttente(), 1u);
    EXPECT_TRUE(dialogs.entrepotsProposes.empty());
    stock("a1", "r1", -5);  // sold elsewhere before the read: no stock anywhere now
    executer(0);
    ASSERT_EQ(dialogs.entrepotsProposes.size(), 1u);
    EXPECT_EQ(dialogs.entrepotsProposes[0], (std::vector<std::string>{"w1", "w2"}));
    ASSERT_EQ(dialogs.emplacementsProposes.size(), 1u);
    stock("a1", "r1", 5);
    dialogs.entrepots = {"w2"};
    s.ajouterArticle(art("a1"));
    toutExecuter();
    ASSERT_EQ(dialogs.entrepotsProposes.size(), 2u);
    EXPECT_EQ(dialogs.entrepotsProposes[1], (std::vector<std::string>{"w2"}));
    // Only in the counter's own warehouse, in one location: no dialog, and the
    // scan says so once the line is in.
    s.scanCaractere("EANa2");
    s.scanEntree();
    EXPECT_EQ(dialogs.dernierMessage(), "");
    toutExecuter();
    EXPECT_EQ(dialogs.entrepotsProposes.size(), 2u);
    EXPECT_EQ(dialogs.emplacementsProposes.size(), 1u);
    EXPECT_EQ(dialogs.dernierMessage(), "✓ Article a2 ajouté");
    EXPECT_EQ(lignes(), (std::vector<std::string>{"a1x2@1000/r1", "a2x1@2000/e1"}));
}

TEST_F(PosTest, UnChoixDEntrepotLuAvantUnRechargementOuEcranCacheEstAbandonne) {
    settings(false, true);
    pointDeVente({"e1"});
    pointDeVente({"r1"}, "w2", stocks::TypeEmplacement::entrepot, false);
    article("a1", 1000);
    stock("a1", "r1", 5);
    ouvrirCaisse();
    retenir = true;
    auto& s = demarrer();
    toutExecuter();
    dialogs.entrepots = {"w2", "w2"};
    s.ajouterArticle(art("a1"));
    s.loadData(true);  // e.g. the working location changed: the read is stale
    toutExecuter();
    EXPECT_EQ(s.loadsApplied(), 2);
    EXPECT_TRUE(dialogs.entrepotsProposes.empty());
    EXPECT_TRUE(lignes().empty());
    // A read that ends while the counter is hidden opens nothing either.
    s.ajouterArticle(art("a1"));
    s.setShown(false);
    toutExecuter();
    EXPECT_TRUE(dialogs.entrepotsProposes.empty());
    s.setShown(true);
    s.ajouterArticle(art("a1"));
    toutExecuter();
    EXPECT_EQ(lignes(), (std::vector<std::string>{"a1x1@1000/r1"}));
}

TEST_F(PosTest, LesParametresSontLusSurLeWorkerEtUnResultatPerimeEstIgnore) {
    pointDeVente({"e1"});
    article("a1", 1000);
    auto modules = parametres::ParametresModules::defaut();
    for (auto& m : modules.modules)
        if (m.id == "catalogue") m.parametresSpecifiques["gestionFamillesActive"] = false;
    service->saveParametresModules(modules);
    parametres->chargerParametres();
    retenir = true;
    auto& s = demarrer();
    // Start-up: settings, then data, both on the worker; nothing applied yet.
    ASSERT_GE(enAttente(), 2u);
    EXPECT_FALSE(s.parametresCharges());
    EXPECT_TRUE(s.gestionFamillesActive());
    // The data first, the settings after: no family and the switch off.
    executer(1);
    EXPECT_TRUE(s.gestionFamillesActive());
    executer(0);
    EXPECT_TRUE(s.parametresCharges());
    EXPECT_FALSE(s.gestionFamillesActive());
    EXPECT_FALSE(s.stocksNegatifs());
    // Two reads in flight: the older one ending last brings nothing.
    s.loadParametres();
    const auto ancien = travaux.size() - 1;
    s.loadParametres();
    const auto recent = travaux.size() - 1;
    settings(true);
    executer(recent);
    EXPECT_TRUE(s.stocksNegatifs());
    settings(false);
    executer(ancien);
    EXPECT_TRUE(s.stocksNegatifs());
    // Families in the data decide, whichever read ended first.
    service->addFamille(catalogue::Famille{.id = "f1", .nom = "Boissons"});
    s.loadData(true);
    toutExecuter();
    EXPECT_TRUE(s.gestionFamillesActive());
}

TEST_F(PosTest, VarianteChoisieSelonSonStock) {
    pointDeVente({"e1"});
    auto a = article("t", 0);
    catalogue::ArticleVariante v1{.id = "v1", .articleId = "t", .varianteId = "S", .varianteNom = "S", .prixVente = 600};
    v1.prixParGroupe.set("g1", 500);
    catalogue::ArticleVariante v2{.id = "v2", .articleId = "t", .varianteId = "M", .varianteNom = "M", .prixVente = 650};
    service->addArticleVariante(v1);
    service->addArticleVariante(v2);
    a.variantes = {v1, v2};
    service->updateArticle(a);
    stock("t", "e1", 1);  // the product-level row that keeps it at the counter
    service->updateStockForEmplacementVariante("v1", "e1", 3);
    ouvrirCaisse();
    auto& s = demarrer();
    ASSERT_NE(s.articleById("t"), nullptr);
    EXPECT_EQ(s.getStock("v1"), 3);
    EXPECT_EQ(s.stockSubtitle(art("t")), "Ct · Variantes dispo");
    // v2 has no stock: shown, not choosable.
    dialogs.variantes = {"v2"};
    s.ajouterArticle(art("t"));
    EXPECT_TRUE(lignes().empty());
    dialogs.variantes = {"v1"};
    s.ajouterArticle(art("t"));
    EXPECT_EQ(lignes(), (std::vector<std::string>{"tx1@600/e1"}));
    user->isAdmin = false;
    s.loadPermissions();
    s.ajouterArticle(art("t"));
    EXPECT_EQ(dialogs.dernierMessage(), "Vous n'avez pas le droit d'ajouter des articles au panier.");
}

}  // namespace
}  // namespace tavrin::testing
