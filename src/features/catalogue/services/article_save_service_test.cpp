/*
 * Saves articles through the form's save service on a temporary store, then reads back the rows:
 * article, variants, group and warehouse prices, stock, print zone counts and book entries. A test
 * starts from the state of an empty form or of one reopened on a stored article, changes some
 * fields and saves. The fixture's services share one store, and the saver reads its time from a
 * field that tests move between saves. Most tests save directly on that store; the last two put a
 * LAN server over it, one saving from a client machine and the other posting the operation by
 * hand.
 */
#include "features/catalogue/services/article_save_service.h"
#include "features/catalogue/services/catalogue_ecritures.h"
#include "features/comptabilite/services/controle_des_livres.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/database/isar_database_service_native.h"
#include "features/stocks/models/emplacement.h"
#include "features/stocks/models/entrepot.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "database_service_fixture.h"
#include "features/parametres/services/parametres_service.h"
#include "features/stocks/services/article_entrepot_service.h"
#include "features/stocks/services/entrepot_service.h"
#include "platform/password_hash.h"
#include "platform/plugins/secure_key_store.h"
#include "temp_dir.h"
#include "lan_site_machines.h"
#include "stock_entered.h"

namespace tavrin::testing {
namespace {

using namespace catalogue;
using stocks::ArticleEntrepot;
using stocks::StockEmplacement;

// Rows seeded by the tests carry kT0 and later saves run at kT1, so a date still at kT0 after such
// a save was kept and not rewritten.
const DateTime kT0 = DateTime::parse("2026-03-01T10:00:00.000Z");
const DateTime kT1 = DateTime::parse("2026-03-05T10:00:00.000Z");

// Gives three kinds of account: an administrator, an ordinary user granted gerer_articles
// directly, and one with neither, whom the save refuses.
users::User utilisateur(const std::string& id, bool admin, bool droit = false) {
    users::User u;
    u.id = id;
    u.firstName = "Awa";
    u.lastName = id;
    u.isAdmin = admin;
    if (droit) u.directPermissions.set("catalogue", {"gerer_articles"});
    return u;
}

class ArticleSave : public DatabaseServiceTest {
protected:
    void SetUp() override {
        // The base set-up comes first because the services built below take the store it opens.
        DatabaseServiceTest::SetUp();
        parametres = std::make_unique<parametres::ParametresService>(
            parametres::ParametresService::Options{.database = service.get(), .connection = &connection});
        parametres->chargerParametres();
        prixEntrepot = std::make_unique<stocks::ArticleEntrepotService>(*service);
        prixEntrepot->initialize();
    }

    // The locations the stock rows below name, stored.
    void lieux() {
        service->addEntrepot(stocks::Entrepot{.id = "W1", .nom = "Dépôt", .code = "W1", .createdAt = kT0});
        for (const char* id : {"E1", "E2"})
            service->addEmplacement(stocks::Emplacement{.id = id, .entrepotId = "W1", .code = id, .nom = id});
    }
    // A new saver is built at each call. Its clock captures the fixture and not a date, so moving
    // horloge changes the time of the next save, even for a saver already built.
    ArticleSaveService saver() {
        return ArticleSaveService({.db = *service,
                                   .prixEntrepot = *prixEntrepot,
                                   .parametres = parametres.get(),
                                   .now = [this] { return horloge; }});
    }
    // No article is set, which makes the save a creation. Prices and tax are text, as typed, and
    // no working location or warehouse is chosen: a test that needs stock or warehouse prices adds
    // them.
    ArticleFormState nouveau(const std::string& nom = "Pomme") {
        ArticleFormState s;
        s.nom = nom;
        s.categorieId = "cat1";
        s.prixAchat = "100";
        s.prixVente = "150";
        s.tva = "18";
        return s;
    }
    // The drawn identity is dropped on return, so two calls with the same new state are two
    // creations. Tests of a retry call the saver themselves and keep the identity.
    Article enregistrer(const ArticleFormState& s, const users::User& u = utilisateur("u1", true)) {
        std::optional<ArticleIdentite> id;
        return saver().enregistrer(s, u, id);
    }
    // The state of the form reopened on a stored article, as its loading fills it.
    ArticleFormState edition(const std::string& id) {
        // The id must be stored already: the check does not stop the helper, and the next lines
        // dereference the result. Fields not copied here, such as the sales account or the
        // description, stay at their defaults, as a test must remember when it saves this state.
        auto a = service->getArticleById(id);
        EXPECT_TRUE(a);
        ArticleFormState s;
        s.article = a;
        s.nom = a->nom;
        s.categorieId = a->categorieId;
        s.prixAchat = std::to_string(a->prixAchat);
        s.prixVente = std::to_string(a->prixVente);
        s.tva = std::to_string(a->tva);
        s.variantes = service->getArticleVariantesByArticle(id);
        s.hasVariantes = !s.variantes.empty();
        s.typeArticle = a->typeArticle;
        s.estDansZoneImpression = a->estDansZoneImpression;
        s.zoneImpressionId = a->zoneImpressionId;
        s.prix = a->prix;
        s.groupesPrix = service->getArticleGroupesPrixByArticle(id);
        s.prixEntrepots = prixEntrepot->getPrixArticle(id);
        // These copies are the lists as opened. A test then erases from the edited lists, and what
        // is in the copy but no longer in the edited list is what the save has to delete.
        s.variantesOuvertes = s.variantes;
        s.groupesPrixOuverts = s.groupesPrix;
        return s;
    }
    std::map<std::string, double> stocksDe(const std::string& articleId) {
        std::map<std::string, double> out;
        // Rows are keyed by location and assigned, not summed, so two rows at one location would
        // show as the last one read.
        for (const auto& r : service->getStocksEmplacementByArticle(articleId)) out[r.emplacementId] = r.quantite;
        return out;
    }
    // Writes straight to the store, past the save under test, with a creator and dates that an
    // edit has to preserve. Prices are left at their defaults, which the warehouse price test
    // relies on when it expects 0.
    void article(const std::string& id, const std::string& code) {
        Article a{.id = id, .categorieId = "cat1", .code = code, .nom = "Ancien", .createdAt = kT0, .updatedAt = kT0,
                  .createdBy = "u0", .createdByName = "Ancien Créateur"};
        service->addArticle(a);
    }
    // Makes inserts into one table fail from inside SQLite, so a save breaks partway, after its
    // checks have passed. The trigger stays in the store until accepter drops it, and its fixed
    // name allows one refused table at a time.
    void refuser(const std::string& table) {
        db().withWriteConnection([&](SqliteConnection& c) {
            c.execute("CREATE TRIGGER refus BEFORE INSERT ON \"" + table +
                      "\" BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
        });
    }
    void accepter() {
        db().withWriteConnection([&](SqliteConnection& c) { c.execute("DROP TRIGGER refus"); });
    }

    DateTime horloge = kT0;
    InMemorySecureKeyStore secrets;
    // The connection points to the preferences and the key store, and the settings service points
    // to the connection. Members are destroyed in reverse order, so this order keeps what is
    // pointed to alive longest.
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    std::unique_ptr<parametres::ParametresService> parametres;
    std::unique_ptr<stocks::ArticleEntrepotService> prixEntrepot;
};

TEST_F(ArticleSave, ANewGoodTakesAFreeCodeAndItsTypedStockGoesToItsRowsWhichBringItsFigure) {
    lieux();
    article("old-1", "PDT000002");  // count 1 + 1 is taken: the next free code follows
    auto s = nouveau();
    s.emplacementTravailId = "E1";
    s.entrepotTravailId = "W1";
    s.stockActuel = "5";
    // The second row has a quantity but no location, so its 9 is left out: the article's figure is
    // 5 + 3 = 8, not 17.
    s.autresEmplacements = {{"W2", "E2", "3"}, {"W2", std::nullopt, "9"}};
    const auto a = enregistrer(s);
    EXPECT_EQ(a.code, "PDT000003");
    EXPECT_EQ(a.id.rfind("art-", 0), 0u);
    const auto stocke = service->getArticleById(a.id);
    ASSERT_TRUE(stocke);
    EXPECT_EQ(stocke->stockActuel, 8);
    EXPECT_EQ(stocke->createdBy, "u1");
    EXPECT_FALSE(stocke->updatedBy);
    EXPECT_EQ(stocksDe(a.id), (std::map<std::string, double>{{"E1", 5}, {"E2", 3}}));
    // The working warehouse's price row is written whatever the settings.
    const auto p = prixEntrepot->getPrix(a.id, "W1");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->prixVente, 150);
    // The rows typed for other locations name W2 but bring stock alone, so the one price row is
    // that of W1.
    EXPECT_EQ(service->getArticleEntrepots().size(), 1u);
}

TEST_F(ArticleSave, TextFieldsAndNumbersReadAsTheFormHoldsThem) {
    auto s = nouveau("   ");
    // Unreadable text does not stop the save, it falls back: "abc" becomes a cost of 0, an empty
    // tax becomes 20, and "2.5" becomes 0 points because points are read as a whole number. Empty
    // description and barcode are stored as absent, while a name of blanks is kept as typed.
    s.prixAchat = "abc";
    s.tva = "";
    s.pointsFidelite = "2.5";
    s.description = "";
    s.codeBarre = "";
    s.compteVenteId = "707000";
    const auto a = *service->getArticleById(enregistrer(s).id);
    EXPECT_EQ(a.nom, "   ");
    EXPECT_FALSE(a.description);
    EXPECT_FALSE(a.codeBarre);
    EXPECT_EQ(a.prixAchat, 0);
    EXPECT_EQ(a.tva, 20);
    EXPECT_EQ(a.pointsFidelite, 0);
    EXPECT_EQ(a.compteVenteId, "707000");  // accounting on by default

    auto g = *parametres->parametresGeneraux();
    g.comptabilite.comptabiliteActive = false;
    parametres->sauvegarderParametresGeneraux(g);
    auto e = edition(a.id);
    // The reopened state does not carry the account, so it is typed again here. Its absence after
    // the save then comes from accounting being off and not from an empty field.
    e.compteVenteId = "707000";
    enregistrer(e);
    EXPECT_FALSE(service->getArticleById(a.id)->compteVenteId);
}

TEST_F(ArticleSave, EditingKeepsCodeAndCreatorAndWritesNoStockRow) {
    article("a1", "PDT000042");
    horloge = kT1;
    auto s = edition("a1");
    s.nom = "Nouveau nom";
    // Location and quantities are filled in on purpose: an edit must ignore them, since opening
    // stock belongs to the creation. If they were written, E1 and E2 would show 7 and 3 below.
    s.emplacementTravailId = "E1";
    s.stockActuel = "7";
    s.autresEmplacements = {{"W2", "E2", "3"}};
    // This user is no administrator, so the edit goes through on the granted permission alone.
    enregistrer(s, utilisateur("u2", false, true));
    const auto a = *service->getArticleById("a1");
    EXPECT_EQ(a.code, "PDT000042");
    EXPECT_EQ(a.nom, "Nouveau nom");
    EXPECT_EQ(a.createdAt.millisecondsSinceEpoch(), kT0.millisecondsSinceEpoch());
    EXPECT_EQ(a.createdByName, "Ancien Créateur");
    EXPECT_EQ(a.updatedBy, "u2");
    EXPECT_TRUE(stocksDe("a1").empty());
}

TEST_F(ArticleSave, WithPricesPerWarehouseTheFieldsGoToTheWorkingWarehouseOnly) {
    // A new article keeps 0, 0 and 20 of its own.
    auto s = nouveau();
    s.prixParEntrepotActif = true;
    // The typed 100, 150 and 18 go to the price row of this warehouse, which is why the cost of
    // 100 is looked for there and not on the article.
    s.entrepotTravailId = "W1";
    const auto a = *service->getArticleById(enregistrer(s).id);
    EXPECT_EQ(a.prixAchat, 0);
    EXPECT_EQ(a.prixVente, 0);
    EXPECT_EQ(a.tva, 20);
    EXPECT_EQ(prixEntrepot->getPrix(a.id, "W1")->prixAchat, 100);

    // Editing: the article's own prices stay; W1's row changes and keeps its creation.
    article("a1", "PDT000010");
    ArticleEntrepot w2;
    w2.id = ArticleEntrepot::buildId("a1", "W2");
    w2.articleId = "a1";
    w2.entrepotId = "W2";
    w2.prixVente = 80;
    // The row exists before the save and is dated kT0, so the save at kT1 has to update it: the
    // price goes from 80 to 95, the creation date stays and the update date moves.
    w2.createdAt = kT0;
    prixEntrepot->savePrix(w2);
    horloge = kT1;
    auto e = edition("a1");
    e.prixParEntrepotActif = true;
    e.entrepotTravailId = "W2";
    e.prixVente = "95";
    enregistrer(e);
    EXPECT_EQ(service->getArticleById("a1")->prixVente, 0);
    const auto p = prixEntrepot->getPrix("a1", "W2");
    EXPECT_EQ(p->prixVente, 95);
    EXPECT_EQ(p->createdAt, kT0);
    EXPECT_EQ(p->updatedAt, kT1);
}

TEST_F(ArticleSave, RemovedGroupPricesAndWarehouseRowsAreDeleted) {
    article("a1", "PDT000010");
    for (const char* g : {"G1", "G2"}) {
        ArticleGroupePrix p{.id = std::string("agp_") + g, .articleId = "a1", .groupePrixId = g, .groupePrixNom = g,
                            .prixVente = 10, .createdAt = kT0, .updatedAt = kT0};
        service->upsertArticleGroupePrix(p);
    }
    for (const char* w : {"W1", "W2", "W3"}) {
        ArticleEntrepot p;
        p.id = ArticleEntrepot::buildId("a1", w);
        p.articleId = "a1";
        p.entrepotId = w;
        p.createdAt = kT0;
        prixEntrepot->savePrix(p);
    }
    auto e = edition("a1");
    // G1 leaves the edited list but is still in the list as opened, and that difference is what
    // deletes its stored price.
    std::erase_if(e.groupesPrix, [](const ArticleGroupePrix& g) { return g.groupePrixId == "G1"; });
    // W1 survives as the working warehouse although it is not among the other rows, and W3 because
    // it is listed. W2 is in neither place and is deleted, and the row with no warehouse chosen
    // writes nothing.
    e.entrepotTravailId = "W1";
    e.autresPrix = {{"W3", "1", "2", "5"}, {std::nullopt, "0", "0", "20"}};  // W2's row was removed
    enregistrer(e);
    const auto groupes = service->getArticleGroupesPrixByArticle("a1");
    ASSERT_EQ(groupes.size(), 1u);
    EXPECT_EQ(groupes[0].groupePrixId, "G2");
    std::vector<std::string> restants;
    for (const auto& p : prixEntrepot->getPrixArticle("a1")) restants.push_back(p.entrepotId);
    EXPECT_EQ(restants, (std::vector<std::string>{"W1", "W3"}));
    EXPECT_FALSE(service->getArticleEntrepots().empty());
    EXPECT_EQ(prixEntrepot->getPrix("a1", "W3")->tva, 5);
}

TEST_F(ArticleSave, PrintZoneCountsFollowTheArticle) {
    auto g = *parametres->parametresGeneraux();
    g.ventes.zonesImpression = {{"A", "Bar", 0}, {"B", "Cuisine", 0}};
    parametres->sauvegarderParametresGeneraux(g);
    // The counts move only by their operation, never by a settings save.
    parametres->compterZones({{"A", 3}});
    // Reads the settings again at each call, so it sees the counts the last save left. An unknown
    // zone gives -1, which cannot be taken for an empty one.
    auto compte = [&](const std::string& id) {
        const auto g = parametres->parametresGeneraux();
        for (const auto& z : g->ventes.zonesImpression)
            if (z.id == id) return z.nombreArticles;
        return std::int64_t{-1};
    };
    auto s = nouveau();
    s.estDansZoneImpression = true;
    s.zoneImpressionId = "A";
    // Zone A was set to 3 just before, so one new article in it makes 4.
    const auto id = enregistrer(s).id;
    EXPECT_EQ(compte("A"), 4);

    struct Cas {
        bool dans;
        std::optional<std::string> zone;
        std::int64_t a, b;
    };
    // The cases run in order on the same article, each starting from what the previous one stored.
    // From A = 4, moving to B gives A 3 and B 1, leaving gives B 0, saving again while out changes
    // nothing, and coming back gives B 1. Reordering them would change the expected counts.
    for (const Cas& c : {Cas{true, "A", 4, 0},  // unchanged zone: no count moves
                         Cas{true, "B", 3, 1}, Cas{false, "B", 3, 0},
                         Cas{false, "B", 3, 0},  // already out: counts stay
                         Cas{true, "B", 3, 1}}) {
        auto e = edition(id);
        e.estDansZoneImpression = c.dans;
        e.zoneImpressionId = c.zone;
        enregistrer(e);
        EXPECT_EQ(compte("A"), c.a);
        EXPECT_EQ(compte("B"), c.b);
    }
    // A count at 0 never goes below.
    parametres->compterZones({{"B", -static_cast<int>(compte("B"))}});
    // The article is still in B while the count of B has been forced to 0, so taking it out would
    // lead to -1 if the count were not held at zero.
    auto e = edition(id);
    e.estDansZoneImpression = false;
    enregistrer(e);
    EXPECT_EQ(compte("B"), 0);
}

TEST_F(ArticleSave, VariantsOffDeleteTheStoredOnesAndOwnStockRowsFollowTheArticle) {
    lieux();
    // Neither variant names an article, because none exists yet: the save has to give them the id
    // it draws.
    ArticleVariante v1{.id = "av1", .varianteId = "V1", .varianteNom = "S", .createdAt = kT0, .updatedAt = kT0};
    ArticleVariante v2{.id = "av2", .varianteId = "V2", .varianteNom = "M", .createdAt = kT0, .updatedAt = kT0};
    // The variant form stored its own stock before the article existed.
    creerStocksInitiauxVariante(*service, "", "av2", {{"E1", 4}}, {.varianteNom = "M", .prixAchat = 500});

    auto s = nouveau();
    s.hasVariantes = true;
    s.variantes = {v1, v2};
    s.emplacementTravailId = "E1";
    // This 6 is typed but not entered, because both variants hold their own stock and the
    // article's row at E1 is written with 0. The client machine test below shows the opposite
    // case, a variant tied to the product's stock, where the typed quantity does go in.
    s.stockActuel = "6";
    const auto id = enregistrer(s).id;
    EXPECT_EQ(service->getArticleVariantesByArticle(id).size(), 2u);
    // The row was stored with an empty article id. The save finds it through its variant and
    // attaches it to the new article.
    const auto rows = service->getStocksEmplacementByVariante("av2");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].articleId, id);
    // All variants keep their own stock: the article's own row is empty.
    EXPECT_EQ(service->getStockEmplacementByArticleAndEmplacement(id, "E1")->quantite, 0);

    auto e = edition(id);
    // The first variant, S, never received stock, so removing it is accepted, unlike M just after.
    e.variantes.erase(e.variantes.begin());
    enregistrer(e);
    const auto restent = service->getArticleVariantesByArticle(id);
    ASSERT_EQ(restent.size(), 1u);
    EXPECT_EQ(restent[0].id, "av2");

    // M still holds its 4: switching the variants off is refused, said,
    // until they leave the stock (taken out here as a stock exit would).
    e = edition(id);
    e.hasVariantes = false;
    // The exact message is compared because the user reads it: it has to name the variant and say
    // what to do first. The count that follows shows that the refused save deleted nothing.
    try {
        enregistrer(e);
        ADD_FAILURE() << "la variante M retirée avec son stock";
    } catch (const std::exception& refus) {
        EXPECT_EQ(std::string(refus.what()), "La variante M a encore du stock : sortez-la du stock avant de la retirer");
    }
    EXPECT_EQ(service->getArticleVariantesByArticle(id).size(), 1u);
    {
        // The braces end the guard's life right after this movement, so the saves that follow run
        // without it. The exit of 4 brings M to zero, which lifts the refusal.
        comptabilite::LivresRompusAttendus sortieTapee;  // the exit's rows alone, no entry
        service->updateStockForEmplacementVariante("av2", "E1", -4);
    }
    e = edition(id);
    e.hasVariantes = false;
    enregistrer(e);
    EXPECT_TRUE(service->getArticleVariantesByArticle(id).empty());
    // Variants are read both from their own rows and through the article, so a copy left on the
    // article would be noticed.
    EXPECT_TRUE(service->getArticleById(id)->variantes.empty());
}

TEST_F(ArticleSave, ANewGoodWithoutWorkingLocationAndTheSingleWarehouseRule) {
    stocks::Entrepot w{.id = "W1", .nom = "Central", .code = "W1"};
    service->addEntrepot(w);
    // The names and the equal dates are chosen for the ordering: as plain text "Rayon 10" comes
    // before "Rayon 2", and the creation date cannot decide. The expected choice of "Rayon 2"
    // therefore shows that the number in the name is compared as a number.
    for (const char* nom : {"Rayon 10", "Rayon 2"}) {
        stocks::Emplacement e;
        e.id = std::string("E-") + nom;
        e.entrepotId = "W1";
        e.nom = nom;
        e.createdAt = kT0;
        service->addEmplacement(e);
    }
    for (auto e : service->getEmplacements())
        if (e.entrepotId == "W1" && e.nom.rfind("Rayon", 0) != 0) {  // the warehouse's own default location
            // Left active, this location would be a third candidate and could be the one chosen
            // instead of a Rayon.
            e.actif = false;
            service->updateEmplacement(e);
        }
    stocks::EntrepotService entrepots(*service);
    stocks::EmplacementService emplacements(*service);
    entrepots.initialize();
    emplacements.initialize();
    auto s = nouveau();
    // The state is a creation with no working location, the case in which the form has to ask for
    // one.
    EXPECT_TRUE(ArticleSaveService::demandeEmplacement(s));
    const auto choix = ArticleSaveService::emplacementUnique(entrepots, emplacements);
    ASSERT_TRUE(choix);
    EXPECT_EQ(choix->emplacementId, "E-Rayon 2");

    // "Ignorer" in the picker: no main row, the other rows still go.
    s.stockActuel = "5";
    // The 5 typed for the main row has no location to go to and is not stored, so the article ends
    // with the 2 of this row alone.
    s.autresEmplacements = {{"W1", "E-Rayon 10", "2"}};
    const auto id = enregistrer(s).id;
    EXPECT_EQ(stocksDe(id), (std::map<std::string, double>{{"E-Rayon 10", 2}}));

    stocks::Entrepot w2{.id = "W2", .nom = "Annexe", .code = "W2"};
    service->addEntrepot(w2);
    // The service is initialized again so that it takes in the warehouse just added straight to
    // the store.
    entrepots.initialize();
    EXPECT_FALSE(ArticleSaveService::emplacementUnique(entrepots, emplacements));  // two: the picker asks
}

TEST_F(ArticleSave, AFailedSaveWritesNothingAndItsRetryWritesOneArticle) {
    lieux();
    auto s = nouveau();
    s.emplacementTravailId = "E1";
    s.stockActuel = "5";
    // The refusal is placed on the stock rows so that the save fails with other rows of the same
    // article to undo.
    refuser("StockEmplacementIsar");
    std::optional<ArticleIdentite> identite;
    EXPECT_ANY_THROW(saver().enregistrer(s, utilisateur("u1", true), identite));
    // The identity is handed back although the save threw. The caller keeps it and passes it
    // again, which is how the retry writes the same article and not a second one.
    ASSERT_TRUE(identite);
    EXPECT_TRUE(service->getArticles().empty());  // one transaction: the article went too
    EXPECT_FALSE(prixEntrepot->getPrix(identite->id, "W1"));
    accepter();

    // An article of the drawn id already stored with its opening stock (the
    // answer of a first attempt lost) is written again, keeping its creation,
    // its stock entered once.
    const auto premier = identite;
    horloge = kT1;
    article(premier->id, premier->code);
    auto ancien = *service->getArticleById(premier->id);
    // The cost has to match the 100 typed in the form. With another cost the retry would also
    // revalue the stock held, which the next test covers.
    ancien.prixAchat = 100;  // the cost the form gave it
    service->updateArticle(ancien);
    entrerAuStock(*service, premier->id, "E1", 5);
    // The clock is now at kT1 while the stored article is dated kT0, so the creation date checked
    // below can only have come from the stored article. A stock of 5 and not 10 shows that the
    // opening quantity was not entered twice.
    const auto a = saver().enregistrer(s, utilisateur("u1", true), identite);
    EXPECT_EQ(a.id, premier->id);
    EXPECT_EQ(a.code, premier->code);
    const auto tous = service->getArticles();
    ASSERT_EQ(tous.size(), 1u);
    EXPECT_EQ(tous[0].nom, "Pomme");
    EXPECT_EQ(tous[0].createdAt.millisecondsSinceEpoch(), kT0.millisecondsSinceEpoch());
    EXPECT_EQ(stocksDe(a.id).at("E1"), 5);
}

// The creation pressed again with its cost corrected, its first attempt
// stored with its opening stock: the goods it holds are revalued in the books.
TEST_F(ArticleSave, ACreationWrittenAgainAtAnotherCostMovesTheStockAccountWithIt) {
    lieux();
    auto s = nouveau();
    s.emplacementTravailId = "E1";
    s.stockActuel = "5";
    // The same identity serves both saves, which makes the second one a rewrite of the first
    // article.
    std::optional<ArticleIdentite> identite;
    saver().enregistrer(s, utilisateur("u1", true), identite);
    // Balance of the stock accounts, debits less credits, over all the entries in the books. Both
    // prefixes are added together, so the test does not depend on which of the two the goods are
    // booked to.
    const auto compteDeStock = [&] {
        double solde = 0;
        for (const auto& e : service->getEcritures())
            for (const auto& l : e.lignes)
                if (l.compteNumero.starts_with("370") || l.compteNumero.starts_with("311")) solde += l.debit - l.credit;
        return solde;
    };
    // 5 units at a cost of 100. At 120 the same 5 units are worth 600, so the second save has to
    // add 100 to the stock account without moving any quantity.
    EXPECT_DOUBLE_EQ(compteDeStock(), 500);
    s.prixAchat = "120";
    const auto a = saver().enregistrer(s, utilisateur("u1", true), identite);
    EXPECT_EQ(a.prixAchat, 120);
    EXPECT_EQ(stocksDe(a.id).at("E1"), 5) << "its opening stock entered once";
    EXPECT_DOUBLE_EQ(compteDeStock(), 600);
}

TEST_F(ArticleSave, RightsAndPricesAreCheckedBeforeAnythingIsStored) {
    std::optional<ArticleIdentite> id;
    try {
        // Creation and edit are refused with different messages, so each is tried with the same
        // user, who has no right to either.
        saver().enregistrer(nouveau(), utilisateur("u3", false), id);
        FAIL();
    } catch (const ArticleSaveRefused& e) {
        EXPECT_STREQ(e.what(), "Vous n'avez pas le droit de créer des produits");
    }
    article("a1", "PDT000001");
    try {
        saver().enregistrer(edition("a1"), utilisateur("u3", false), id);
        FAIL();
    } catch (const ArticleSaveRefused& e) {
        EXPECT_STREQ(e.what(), "Vous n'avez pas le droit de modifier des produits");
    }
    // The one article is a1, seeded by the test itself: the refused creation left nothing behind.
    EXPECT_EQ(service->getArticles().size(), 1u);
    // With no user at all the save throws too, instead of storing an article without an author.
    EXPECT_THROW(saver().enregistrer(nouveau(), std::nullopt, id), std::runtime_error);

    struct Cas {
        const char* texte;
        std::optional<std::string> message;
    };
    // An absent message means the price is accepted. A comma works as the decimal sign and the
    // narrow no-break space as a thousands separator, so 3 800 passes, but a second comma makes
    // the text invalid. Zero is a price, while an empty field is reported as missing and not as
    // invalid.
    for (const Cas& c : {Cas{"12.5", std::nullopt}, Cas{"0", std::nullopt}, Cas{"12,5", std::nullopt},
                         Cas{"3\u202F800", std::nullopt}, Cas{"12,5,1", "Prix invalide"},
                         Cas{"abc", "Prix invalide"}, Cas{"", "Obligatoire"}})
        EXPECT_EQ(validerPrix(c.texte), c.message) << c.texte;
}

// A client machine: no database of its own, the real data repository over
// the LAN client connection to the server machine's real LAN server.
struct PosteArticles : tavrin::testing::LanClientMachineInTempDir<> {
    using LanClientMachineInTempDir::LanClientMachineInTempDir;
    // Built over the client's own database object, which belongs to the base class and so exists
    // before this member is initialized.
    stocks::ArticleEntrepotService prix{db};
};

TEST_F(ArticleSave, AClientMachineHasTheServerStoreTheWholeArticleOnceForItsKey) {
    lieux();
    // The save travels to the server as a named operation, so its handler is registered before the
    // server starts.
    registerArticleSaveLanOperations(LanOperationRegistry::instance());
    // Port 0 lets the system pick a free port, which is then read back to build the address. Tests
    // running side by side do not collide.
    EmbeddedCouchServer server({.service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
    ASSERT_TRUE(server.start(false));
    PosteArticles poste("http://127.0.0.1:" + std::to_string(server.port()), server.localCredential());
    ASSERT_TRUE(poste.connected);
    ArticleSaveService client({.db = poste.db, .prixEntrepot = poste.prix, .now = [this] { return horloge; }});

    auto s = nouveau();
    s.hasVariantes = true;
    // The variant is tied to the product's stock, so the typed 5 stays on the article's own row.
    // Like the group price below, it carries no article id: the server's rows must end up with the
    // one drawn by the save.
    s.variantes = {ArticleVariante{.id = "av1", .varianteId = "V1", .stockLieAuProduit = true, .createdAt = kT0,
                                   .updatedAt = kT0}};
    s.groupesPrix = {ArticleGroupePrix{.id = "agp1", .groupePrixId = "G1", .groupePrixNom = "VIP", .prixVente = 120,
                                       .createdAt = kT0, .updatedAt = kT0}};
    s.emplacementTravailId = "E1";
    s.entrepotTravailId = "W1";
    s.stockActuel = "5";
    std::optional<ArticleIdentite> identite;
    Article a;
    // The key is drawn outside the loop so that both turns send the same one. A key drawn inside
    // would make the second turn a new operation, and the count of applied operations at the end
    // would no longer be 1.
    const std::string cle = newLanOperationKey();
    for (int essai = 0; essai < 2; ++essai) {
        // The same action pressed again (its answer lost): applied once.
        LanOperationKeyScope action(cle);
        a = client.enregistrer(s, utilisateur("u1", true), identite);
    }
    EXPECT_EQ(service->getArticles().size(), 1u);
    ASSERT_TRUE(service->getArticleById(a.id));
    EXPECT_EQ(service->getArticleVariantesByArticle(a.id).size(), 1u);
    const auto groupes = service->getArticleGroupesPrixByArticle(a.id);
    ASSERT_EQ(groupes.size(), 1u);
    EXPECT_EQ(groupes[0].articleId, a.id);
    // The quantity would be 10 if the second sending had been applied again.
    EXPECT_EQ(stocksDe(a.id).at("E1"), 5);
    EXPECT_EQ(service->getArticleEntrepots().size(), 1u);
    EXPECT_EQ(poste.prix.getPrix(a.id, "W1")->prixVente, 150);  // the client's cache follows
    EXPECT_EQ(AppliedOperations::count(*service), 1);
}


TEST_F(ArticleSave, TheServerRefusesAnArticleToAnAccountWithoutTheRight) {
    registerArticleSaveLanOperations(LanOperationRegistry::instance());
    users::User vendeur{.id = "u-vendeur", .username = "vendeur", .isAdmin = false};
    // The request below signs in with the plain password, so the stored account needs the matching
    // hash. Otherwise the refusal could come from the sign-in and not from the missing right.
    vendeur.passwordHash = hashPassword("secret-1");
    service->addUser(vendeur);
    EmbeddedCouchServer server({.service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
    ASSERT_TRUE(server.start(false));
    // An account that is no administrator's connects no client machine;
    // the operation it asks itself is checked on its own rights.
    PosteArticles poste("http://127.0.0.1:" + std::to_string(server.port()), {"vendeur", "secret-1"});
    EXPECT_FALSE(poste.connected);
    // The request is written by hand, with the operation's key and its arguments, because the
    // client machine did not connect and cannot send it. The article inside is well formed, which
    // leaves the account's rights as the reason for the refusal.
    const Json body{{"key", "k1"}, {"args", Json{{"ecriture", catalogue::ArticleEcriture{.article = catalogue::Article{.id = "art-1", .nom = "Pomme"}}.toJson()}}}};
    const LanResponse refus = lanRequest(LanEndpoint{"http://127.0.0.1:" + std::to_string(server.port()), "vendeur",
                                                     "secret-1"},
                                         "POST", std::string("/tavrin_erp/_operation/") + catalogue::kOpEnregistrerArticle,
                                         body.dump(), std::chrono::milliseconds(5000));
    // Refused by the operation's declared right, before its arguments are read.
    EXPECT_EQ(refus.status, 403) << refus.body;
    // The text is checked as well as the status, so that another cause of a 403 does not pass for
    // the missing permission.
    EXPECT_NE(refus.body.find("Vous n'avez pas la permission d'effectuer cette action"), std::string::npos) << refus.body;
    EXPECT_TRUE(service->getArticles().empty());
}

}  // namespace
}  // namespace tavrin::testing
