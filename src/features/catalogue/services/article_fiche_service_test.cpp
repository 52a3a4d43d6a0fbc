/*
 * Tests the article sheet's copy and deletion against a real database, and through an embedded
 * server with a client machine. The fixture stores one article with variants, stock rows and
 * prices, and each test acts on it through a service with a fixed clock. Failures are provoked
 * with SQL triggers, and the tests then look at the stored records, the price cache and the
 * journal file to see what was kept. The last test repeats both actions from a client, where the
 * action key decides whether a press counts as new.
 */
#include "features/catalogue/services/article_fiche_service.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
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
#include "platform/plugins/secure_key_store.h"
#include "temp_dir.h"
#include "core/services/journal_operation_service.h"
#include "database_service_fixture.h"
#include "stock_entered.h"
#include "features/stocks/services/article_entrepot_service.h"
#include "platform/json.h"
#include "lan_site_machines.h"

namespace tavrin::testing {
namespace {

using namespace catalogue;
using stocks::ArticleEntrepot;
using stocks::StockEmplacement;

// The source is dated T0 and the service's clock is set to T1, so a copy that kept its source's
// dates would show.
const DateTime kFicheT0 = DateTime::parse("2026-03-01T10:00:00.000Z");
const DateTime kFicheT1 = DateTime::parse("2026-03-05T10:00:00.000Z");

// Called with false alone, it gives a connected user with neither the administrator flag nor the
// right, which is the case that must be refused. The name matters too: a copy records it as "Awa
// Diallo".
users::User ficheUtilisateur(bool admin, bool droit = false) {
    users::User u;
    u.id = "u1";
    u.firstName = "Awa";
    u.lastName = "Diallo";
    u.isAdmin = admin;
    if (droit) u.directPermissions.set("catalogue", {"gerer_articles"});
    return u;
}

class ArticleFiche : public DatabaseServiceTest {
protected:
    // Rows go in from the outside in: warehouse, locations, article, variants, stock, prices. The
    // price service is initialised after the warehouse price is stored, and the source is read
    // back last, so the tests start from the stored article.
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        prix = std::make_unique<stocks::ArticleEntrepotService>(*service);
        service->addEntrepot(stocks::Entrepot{.id = "W1", .nom = "Dépôt", .code = "W1", .createdAt = kFicheT0});
        for (const char* id : {"E1", "E2"})
            service->addEmplacement(stocks::Emplacement{.id = id, .entrepotId = "W1", .code = id, .nom = id});
        // A source "Savon" with a barcode, stock at two locations, two
        // own-stock variants with a row each, one variant sharing the
        // article's stock, a group price and a per-warehouse price.
        Article a{.id = "art-src", .categorieId = "cat1", .code = "PDT000001", .codeBarre = "123", .nom = "Savon",
                  .prixAchat = 100, .prixVente = 150, .createdAt = kFicheT0, .updatedAt = kFicheT0,
                  .createdBy = "u0", .createdByName = "Ancien"};
        // varianteId becomes "Vav1", "Vav2" and "Vav3". A copy keeps it while the record id
        // changes, which lets a test match a copied variant with its source.
        for (const char* v : {"av1", "av2", "av3"})
            a.variantes.push_back(ArticleVariante{.id = v, .articleId = "art-src", .varianteId = std::string("V") + v,
                                                  .code = std::string("C-") + v, .codeBarre = std::string("B-") + v,
                                                  .stockLieAuProduit = std::string(v) == "av3",
                                                  .pourcentageStock = 0.5, .createdAt = kFicheT0,
                                                  .updatedAt = kFicheT0});
        service->addArticle(a);
        for (const auto& v : a.variantes) service->addArticleVariante(v);
        // The four quantities differ (7, 3, 4 and 2), so a row copied to the wrong location or the
        // wrong variant shows in its number. av3 gets no row because it shares the article's
        // stock.
        ligne(StockEmplacement::buildId("art-src", "E1"), "art-src", std::nullopt, "E1", 7);
        ligne(StockEmplacement::buildId("art-src", "E2"), "art-src", std::nullopt, "E2", 3);
        ligne(StockEmplacement::buildVarianteId("av1", "E1"), "art-src", "av1", "E1", 4);
        ligne(StockEmplacement::buildVarianteId("av2", "E2"), "art-src", "av2", "E2", 2);
        service->upsertArticleGroupePrix(ArticleGroupePrix{.id = "agp-1", .articleId = "art-src", .groupePrixId = "G1",
                                                           .groupePrixNom = "VIP", .prixVente = 120,
                                                           .createdAt = kFicheT0, .updatedAt = kFicheT0});
        // The sale price of 140 differs from the article's 150 and the group's 120, so a test can
        // tell which of the three prices it has read.
        service->saveArticleEntrepot(ArticleEntrepot{.id = ArticleEntrepot::buildId("art-src", "W1"),
                                                     .articleId = "art-src", .entrepotId = "W1", .prixAchat = 90,
                                                     .prixVente = 140, .tva = 18, .unite = "pièce",
                                                     .createdAt = kFicheT0});
        prix->initialize();
        source = *service->getArticleById("art-src");
    }
    // Goods at a location, entered with their entry (the row's id is the one every look-up builds).
    void ligne(const std::string& id, const std::string& art, std::optional<std::string> var, const std::string& emp,
               double q) {
        // The goods go in through a stock entry rather than as a bare row. The id given by the
        // caller serves only in the failure message; the check is that the look-up by article or
        // variant and location finds the row.
        entrerAuStock(*service, art, emp, q, var);
        ASSERT_TRUE(var ? service->getStockEmplacementByVarianteAndEmplacement(*var, emp)
                        : service->getStockEmplacementByArticleAndEmplacement(art, emp))
            << id;
    }
    // Makes a new service at each call, over the same database, price service and journal. Nothing
    // is remembered in the service between two calls, so a retry depends on the copy the test
    // itself holds.
    ArticleFicheService fiche() {
        return ArticleFicheService({.db = *service, .prixEntrepot = *prix, .journal = &journal,
                                    .now = [] { return kFicheT1; }});
    }
    // Makes SQLite abort each insert or update on one table, so a write fails at a chosen record.
    // The trigger has a fixed name: a second call would clash with the first until the trigger is
    // dropped.
    void refuser(const std::string& table, const char* quand = "INSERT") {
        db().withWriteConnection([&](SqliteConnection& c) {
            c.execute("CREATE TRIGGER refus BEFORE " + std::string(quand) + " ON \"" + table +
                      "\" BEGIN SELECT RAISE(ABORT, 'disque plein'); END");
        });
    }
    // The source's goods gone by their exits: its rows stay, empty.
    void viderStock() {
        for (const auto& r : service->getStocksEmplacementByArticle("art-src")) {
            // Enters the opposite of what each row holds, so the 7 at E1 receives -7. The row
            // stays at zero, which is why the tests still count four rows after the goods are
            // gone.
            entrerAuStock(*service, r.articleId, r.emplacementId, -r.quantite, r.varianteId);
        }
    }
    // Leaves the variants' rows out, since av1 also has a row at E1 and its 4 would overwrite the
    // article's 7 in the map.
    std::map<std::string, double> stocksHorsVariantes(const std::string& id) {
        std::map<std::string, double> out;
        for (const auto& r : service->getStocksEmplacementByArticle(id))
            if (!r.varianteId) out[r.emplacementId] = r.quantite;
        return out;
    }
    Json journalLu() {
        // A journal that was never written has no file and reads as an empty array, so a test can
        // ask for "no entry" without caring which of the two it is.
        std::ifstream in(dir.file("journal.json"));
        return in ? Json::parse(in) : Json::array();
    }

    std::unique_ptr<stocks::ArticleEntrepotService> prix;
    JournalOperationService journal{dir.file("journal.json")};
    Article source;
};

TEST_F(ArticleFiche, ACopyCarriesEverythingButItsIdentityAndItsOwnStockGoesToTheSameLocations) {
    // Takes the code that the count of articles would give next, to force the search for a free
    // one.
    service->addArticle(Article{.id = "x", .categorieId = "cat1", .code = "PDT000003", .nom = "Pris"});
    std::optional<ArticleEcriture> identite;
    const Article copie = fiche().dupliquer(source, ficheUtilisateur(true), identite);
    // Two records: the count gives 3, in use, so the next free code.
    EXPECT_EQ(copie.code, "PDT000004");
    const auto stocke = service->getArticleById(copie.id);
    ASSERT_TRUE(stocke);
    EXPECT_EQ(stocke->nom, "Savon (copie)");
    EXPECT_FALSE(stocke->codeBarre);
    EXPECT_EQ(stocke->createdByName, "Awa Diallo");
    EXPECT_EQ(stocke->createdAt.microsecondsSinceEpoch(), kFicheT1.microsecondsSinceEpoch());
    // Location and quantity are compared together: the copy holds 7 at E1 and 3 at E2, as the
    // source does.
    EXPECT_EQ(stocksHorsVariantes(copie.id), (std::map<std::string, double>{{"E1", 7}, {"E2", 3}}));

    const auto variantes = service->getArticleVariantesByArticle(copie.id);
    ASSERT_EQ(variantes.size(), 3u);
    // The copies' record ids are generated and unknown here, so they are found again by
    // varianteId, which copying does not touch.
    std::map<std::string, ArticleVariante> parSource;
    for (const auto& v : variantes) {
        EXPECT_EQ(v.id.rfind("artvar-", 0), 0u);
        parSource[v.varianteId] = v;
    }
    EXPECT_EQ(parSource["Vav1"].codeBarre, std::optional<std::string>("B-av1"));  // variants keep their codes
    const auto rows1 = service->getStocksEmplacementByVariante(parSource["Vav1"].id);
    ASSERT_EQ(rows1.size(), 1u);
    // The row's id must be built from the new variant's id; kept from the source, it would point
    // at av1's own row.
    EXPECT_EQ(rows1[0].id, StockEmplacement::buildVarianteId(parSource["Vav1"].id, "E1"));
    EXPECT_EQ(rows1[0].articleId, copie.id);
    EXPECT_EQ(rows1[0].quantite, 4);
    EXPECT_EQ(service->getStocksEmplacementByVariante(parSource["Vav2"].id).size(), 1u);
    EXPECT_TRUE(service->getStocksEmplacementByVariante(parSource["Vav3"].id).empty());  // shares the stock
    EXPECT_EQ(parSource["Vav3"].pourcentageStock, 0.5);

    const auto groupes = service->getArticleGroupesPrixByArticle(copie.id);
    ASSERT_EQ(groupes.size(), 1u);
    // A group price stored under the old id would replace the source's price instead of adding
    // one.
    EXPECT_NE(groupes[0].id, "agp-1");
    EXPECT_EQ(groupes[0].prixVente, 120);
    ASSERT_TRUE(prix->getPrix(copie.id, "W1"));
    EXPECT_EQ(prix->getPrix(copie.id, "W1")->prixVente, 140);
    // The source is as it was; a copy of the copy appends once more.
    EXPECT_EQ(service->getStocksEmplacementByArticle("art-src").size(), 4u);
    // A fresh optional makes this a new action. With identite passed again, the first copy would
    // be written and returned instead.
    std::optional<ArticleEcriture> autre;
    EXPECT_EQ(fiche().dupliquer(*stocke, ficheUtilisateur(true), autre).nom, "Savon (copie) (copie)");
}

TEST_F(ArticleFiche, ACopyFailingMidwayStoresNothingAndItsRetryMakesOneCopy) {
    // The refusal falls on the warehouse price, one part of the write among several. The article,
    // variants, stock rows and group prices checked below must therefore be absent as well.
    refuser("ArticleEntrepotIsar");
    std::optional<ArticleEcriture> identite;
    EXPECT_ANY_THROW(fiche().dupliquer(source, ficheUtilisateur(true), identite));
    // The copy is prepared before the write begins, so the caller still holds it after the
    // exception. Its id is what the next checks search for.
    ASSERT_TRUE(identite);
    EXPECT_FALSE(service->getArticleById(identite->article.id));
    EXPECT_TRUE(service->getArticleVariantesByArticle(identite->article.id).empty());
    EXPECT_TRUE(service->getStocksEmplacementByArticle(identite->article.id).empty());
    EXPECT_TRUE(service->getArticleGroupesPrixByArticle(identite->article.id).empty());
    EXPECT_FALSE(prix->getPrix(identite->article.id, "W1"));  // the cache too
    db().withWriteConnection([&](SqliteConnection& c) { c.execute("DROP TRIGGER refus"); });
    // The same optional is passed again, so the retry writes the article under the id already
    // chosen instead of generating another.
    const auto copie = fiche().dupliquer(source, ficheUtilisateur(true), identite);
    EXPECT_EQ(copie.id, identite->article.id);
    // The source and one copy. A retry that left a trace of the first attempt would give three.
    EXPECT_EQ(service->getArticles().size(), 2u);
}

TEST_F(ArticleFiche, OnlyAHolderOfTheRightCopiesOrDeletes) {
    struct Cas {
        std::optional<users::User> user;
        bool permis;
        const char* refus;
    };
    // The refused users come before the permitted one, whose copy adds an article. The count of 1
    // checked for the refused cases holds only in this order.
    for (const auto& c : {Cas{std::nullopt, false, "Utilisateur non connecté"},
                          Cas{ficheUtilisateur(false), false, "Vous n'avez pas le droit de créer des produits"},
                          Cas{ficheUtilisateur(false, true), true, ""}}) {
        // Each case starts without a prepared copy, so none can pass on what an earlier user
        // obtained.
        std::optional<ArticleEcriture> identite;
        try {
            fiche().dupliquer(source, c.user, identite);
            // Reached when nothing was thrown, so it fails the test if a refused user got through;
            // the catch checks the opposite case and the message.
            EXPECT_TRUE(c.permis);
        } catch (const ArticleSaveRefused& e) {
            EXPECT_FALSE(c.permis);
            EXPECT_STREQ(e.what(), c.refus);
        }
        if (!c.permis) {
            EXPECT_EQ(service->getArticles().size(), 1u);
            EXPECT_THROW(fiche().supprimer(source, {}, c.user), ArticleSaveRefused);
            EXPECT_TRUE(service->getArticleById("art-src"));
        }
    }
}

// Refused while it holds goods, journaling nothing; once they are gone, its
// empty rows stay behind it.
TEST_F(ArticleFiche, ADeletionJournalsThenRemovesTheArticleAndItsVariantsAndKeepsItsRows) {
    const auto variantes = service->getArticleVariantesByArticle("art-src");
    // The goods from SetUp are still there, so the refusal comes before the journal and the
    // deletions: the article, its three variants and the empty journal are checked right after.
    EXPECT_THROW(fiche().supprimer(source, variantes, ficheUtilisateur(true)), ArticleSaveRefused);
    EXPECT_TRUE(service->getArticleById("art-src"));
    EXPECT_EQ(service->getArticleVariantesByArticle("art-src").size(), 3u);
    EXPECT_TRUE(journalLu().empty());
    viderStock();
    fiche().supprimer(source, variantes, ficheUtilisateur(true));
    EXPECT_FALSE(service->getArticleById("art-src"));
    EXPECT_TRUE(service->getArticleVariantesByArticle("art-src").empty());
    // Two article rows and two variant rows remain, now empty, and so does the group price: the
    // deletion removes the article and the listed variants alone.
    EXPECT_EQ(service->getStocksEmplacementByArticle("art-src").size(), 4u);
    EXPECT_EQ(service->getArticleGroupesPrixByArticle("art-src").size(), 1u);
    const Json j = journalLu();
    ASSERT_EQ(j.size(), 1u);
    EXPECT_EQ(j[0].value("collection", ""), "articles");
    EXPECT_EQ(j[0].value("recordId", ""), "art-src");
    // The name is looked for anywhere in the entry, since an id alone would not tell a reader of
    // the journal which article was deleted.
    EXPECT_EQ(j[0].dump().find("Savon") != std::string::npos, true);
}

TEST_F(ArticleFiche, AFailingArticleDeletionKeepsItsVariants) {
    refuser("ArticleIsar", "UPDATE");
    const auto variantes = service->getArticleVariantesByArticle("art-src");
    EXPECT_ANY_THROW(fiche().supprimer(source, variantes, ficheUtilisateur(true)));
    EXPECT_TRUE(service->getArticleById("art-src"));
    EXPECT_EQ(service->getArticleVariantesByArticle("art-src").size(), 3u);
}

// A client machine of the test's server, with its own price cache.
struct FichePoste : tavrin::testing::LanClientMachineInTempDir<> {
    using LanClientMachineInTempDir::LanClientMachineInTempDir;
    stocks::ArticleEntrepotService prix{db};
};

TEST_F(ArticleFiche, AClientMachineCopiesAndDeletesThroughTheServerOnceForEachKey) {
    // Both registrations are needed: a client's copy travels as the article save operation, its
    // deletion as the article sheet's own.
    registerArticleSaveLanOperations(LanOperationRegistry::instance());
    registerArticleFicheLanOperations(LanOperationRegistry::instance());
    // Port 0 lets the system pick a free one, which is read back from the server for the client's
    // address.
    EmbeddedCouchServer server({.service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
    ASSERT_TRUE(server.start(false));
    FichePoste poste("http://127.0.0.1:" + std::to_string(server.port()), server.localCredential());
    ASSERT_TRUE(poste.connected);
    poste.prix.initialize();
    JournalOperationService journalPoste{poste.dir.file("journal.json")};
    ArticleFicheService client({.db = poste.db, .prixEntrepot = poste.prix, .journal = &journalPoste,
                                .now = [] { return kFicheT1; }});

    std::optional<ArticleEcriture> identite;
    Article copie;
    // One key for both passes of the loop, as a user pressing again after a lost answer would
    // send. A new key at each pass would make them two separate actions.
    const std::string cle = newLanOperationKey();
    for (int essai = 0; essai < 2; ++essai) {
        // Pressed again after a lost answer: the same copy, stored once.
        LanOperationKeyScope action(cle);
        // The first pass fills identite and the second sends it unchanged, so the key meets the
        // same arguments both times.
        copie = client.dupliquer(source, ficheUtilisateur(true), identite);
    }
    // Counted in the server's database: the source and a single copy after two presses, with three
    // variants and four stock rows.
    EXPECT_EQ(service->getArticles().size(), 2u);
    EXPECT_EQ(service->getArticleVariantesByArticle(copie.id).size(), 3u);
    EXPECT_EQ(service->getStocksEmplacementByArticle(copie.id).size(), 4u);
    // Read from the client's own cache, which dupliquer fills after the server has answered.
    EXPECT_EQ(poste.prix.getPrix(copie.id, "W1")->prixVente, 140);

    try {
        // The deletion is another action than the copy and takes its own key.
        LanOperationKeyScope action(newLanOperationKey());
        client.supprimer(source, service->getArticleVariantesByArticle("art-src"), ficheUtilisateur(true));
        ADD_FAILURE() << "an article holding goods was deleted";
    } catch (const std::exception& e) {
        // The server's refusal crosses the network, so the test looks for its text within the
        // message and does not rely on the exception's type.
        EXPECT_NE(std::string(e.what()).find(kArticleAvecStock), std::string::npos) << e.what();
    }
    EXPECT_TRUE(service->getArticleById("art-src"));
    // The goods leave on the server's side, where the stock check is made, not in the client's
    // data.
    viderStock();
    {
        // A press made after the stock has changed is a new action, so it gets a new key and is
        // judged afresh.
        LanOperationKeyScope action(newLanOperationKey());
        client.supprimer(source, service->getArticleVariantesByArticle("art-src"), ficheUtilisateur(true));
    }
    EXPECT_FALSE(service->getArticleById("art-src"));
    EXPECT_TRUE(service->getArticleVariantesByArticle("art-src").empty());
    // As with a deletion on the server machine, the emptied stock rows stay behind.
    EXPECT_EQ(service->getStocksEmplacementByArticle("art-src").size(), 4u);
}

}  // namespace
}  // namespace tavrin::testing
