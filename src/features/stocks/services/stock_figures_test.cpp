// Stock moves only by a movement: asked over HTTP by accounts holding only
// each operation's right, an article save, a variant's initial stock, a
// reception and the bare stock deltas leave every row as a movement puts it.
#include <gtest/gtest.h>

#include "core/repository/data_repository_stocks.h"
#include "stock_entered.h"
#include "core/services/lan_operations.h"
#include "features/catalogue/services/article_save_service.h"
#include "features/catalogue/services/catalogue_ecritures.h"
#include "features/catalogue/services/catalogue_import_rules.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "core/database/record_patch.h"
#include "features/expression_besoin/services/expression_besoin_service.h"
#include "features/stocks/services/stock_lan_operations.h"
#include "lan_figures_site.h"

namespace tavrin::testing {
namespace {

using stocks::MouvementStock;

// Two stored locations; an article holding 88 at E1 and a variant of it
// holding 10 at E1.
struct SiteDuStock : FiguresSite {
    // Handlers go into the process-wide LanOperationRegistry, so an operation asked by a test must
    // be registered here first, and the calls run again for each site built. Each of the two
    // accounts holds one right, so a 200 answered to one of them shows that this right is enough.
    SiteDuStock() {
        catalogue::registerArticleSaveLanOperations(LanOperationRegistry::instance());
        catalogue::registerCatalogueEcrituresLanOperations(LanOperationRegistry::instance());
        stocks::registerStocksLanOperations(LanOperationRegistry::instance());
        catalogue::registerCatalogueImportLanOperations(LanOperationRegistry::instance());
        users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
        account("u-cat", "catalogue", users::PermissionMap{{"catalogue", {"gerer_articles"}}});
        account("u-mag", "magasinier", users::PermissionMap{{"stocks", {"reception_livraison"}}});
        for (const char* id : {"E1", "E2"}) tavrin::testing::stockerLieu(db, id, "W1");
        db.addArticle(article("a1"));
        // Written straight to the database, with no movement: the movement list starts empty, and
        // tests can ask for exactly one movement after one accepted operation.
        db.updateStockForEmplacement("a1", "E1", 88);
        catalogue::ArticleVariante v;
        v.id = "v-1";
        v.articleId = "a1";
        db.addArticleVariante(v);
        // The variant's 10 stay apart from the article's own figure: a1 still reads 88, not 98, as
        // the import cases below expect.
        db.updateStockForEmplacementVariante("v-1", "E1", 10);
    }

    // Code and name derive from the id: "a1" gives "Ca1" and "Article a1", the name the tests look
    // for after a write that must change nothing. No purchase price is set, so a test that checks
    // a valued entry sets its own.
    static catalogue::Article article(const std::string& id) {
        catalogue::Article a;
        a.id = id;
        a.code = "C" + id;
        a.nom = "Article " + id;
        a.prixVente = 1000;
        return a;
    }
    // The row id is built from the article and the location, so a line sent for a1 at E1 bears the
    // id of that very pair.
    static stocks::StockEmplacement ligne(const std::string& articleId, const std::string& lieu, double quantite) {
        return {.id = stocks::StockEmplacement::buildId(articleId, lieu), .articleId = articleId, .emplacementId = lieu,
                .quantite = quantite};
    }
    // variantes: the stored variants listed, as a form whose variants are on sends them.
    FiguresAnswer enregistrer(catalogue::Article a, bool creation, std::vector<stocks::StockEmplacement> lignes,
                              bool variantes = false) {
        catalogue::ArticleEcriture e{.article = std::move(a), .creation = creation, .lignesStock = std::move(lignes)};
        if (variantes) {
            e.variantesActives = true;
            // The id is read from e.article because a was moved from above. The variants come back
            // from the database with a false stock of a million, which would show at once if the
            // save believed the form.
            e.variantes = db.getArticleVariantesByArticle(e.article.id);
            for (auto& v : e.variantes) v.stockActuel = 1'000'000;
        }
        return ask("catalogue", catalogue::kOpEnregistrerArticle, Json{{"ecriture", e.toJson()}});
    }
    // Sends a single line. articleId can be changed so that a test can ask for a variant under an
    // absent article or under one that does not own it.
    FiguresAnswer initial(const std::string& variante, const std::string& lieu, double quantite,
                          const std::string& articleId = "a1") {
        return ask("catalogue", catalogue::kOpStocksInitiauxVariante,
                   Json{{"articleId", articleId}, {"varianteId", variante},
                        {"lignes", Json::array({Json{{"emplacementId", lieu}, {"quantite", quantite}}})}});
    }
    // Every stock row as "owner@location=quantity", sorted, with the owners' figures.
    std::vector<std::string> lignes() {
        std::vector<std::string> out;
        // A variant's row carries its article's id too, so value_or puts the variant first. A
        // fresh site gives "a1@E1=88.000000" and "v-1@E1=10.000000", followed by a1's own figure.
        for (const auto& r : db.getAllStocksEmplacement())
            out.push_back(r.varianteId.value_or(r.articleId) + "@" + r.emplacementId + "=" + std::to_string(r.quantite));
        // Only the rows are sorted. The articles' figures are appended afterwards in the order
        // getArticles() returns them, and a variant's stockActuel is not in the list, so tests
        // check it separately.
        std::sort(out.begin(), out.end());
        for (const auto& a : db.getArticles()) out.push_back(a.id + "=" + std::to_string(a.stockActuel));
        return out;
    }
};

TEST(StockFigures, AnArticleSaveSetsNoStockAndAnOpeningStockEntersByAMovement) {
    SiteDuStock site;
    // Taken before any write, so the later comparisons also catch a row that was added, such as
    // one at E2 where a1 has none.
    const auto avant = site.lignes();
    catalogue::Article a1 = site.article("a1");
    a1.stockActuel = 1'000'000;
    a1.nom = "Article renommé";
    // The request carries false figures in three places: the article's own stock, two location
    // rows and, through the last argument, each listed variant.
    ASSERT_EQ(
        site.enregistrer(a1, false, {site.ligne("a1", "E1", 1'000'000), site.ligne("a1", "E2", 500'000)}, true).status,
        200);
    // The new name proves that the save was applied; without this check, unchanged stock could
    // just mean that the request did nothing.
    EXPECT_EQ(site.db.getArticleById("a1")->nom, "Article renommé");
    EXPECT_EQ(site.lignes(), avant);
    EXPECT_EQ(site.db.getArticleVarianteById("v-1")->stockActuel, 10);
    // Its variants turned off while one holds goods: refused, the variant kept.
    expectRefused(site.enregistrer(a1, false, {}), "La variante v-1 a encore du stock");
    // The refusal text alone would not show that the variant survived, so it is read back along
    // with the rows.
    EXPECT_TRUE(site.db.getArticleVarianteById("v-1"));
    EXPECT_EQ(site.lignes(), avant);

    // One refused creation: the stock line sent with the article and the exact reason expected in
    // the answer.
    struct Cas {
        const char* nom;
        stocks::StockEmplacement ligne;
        const char* raison;
    };
    for (const auto& c : {Cas{"négatif", site.ligne("a2", "E1", -5), "Le stock initial doit être un nombre positif"},
                          Cas{"emplacement inconnu", site.ligne("a2", "E-x", 5), "Emplacement introuvable"}}) {
        SCOPED_TRACE(c.nom);
        expectRefused(site.enregistrer(site.article("a2"), true, {c.ligne}), c.raison);
        // The article and its opening stock stand or fall together: a refused line leaves no a2
        // behind, which also lets the next case and the accepted creation below start from an
        // unstored id.
        EXPECT_FALSE(site.db.getArticleById("a2"));
    }
    EXPECT_EQ(site.lignes(), avant);

    // 999 is a decoy for the article's figure, while the purchase price of 600 is what the
    // movement's accounting entry is valued at.
    catalogue::Article a2 = site.article("a2");
    a2.stockActuel = 999;
    a2.prixAchat = 600;
    ASSERT_EQ(site.enregistrer(a2, true, {site.ligne("a2", "E2", 5)}).status, 200);
    EXPECT_DOUBLE_EQ(site.db.getStockEmplacementByArticleAndEmplacement("a2", "E2")->quantite, 5);
    EXPECT_DOUBLE_EQ(site.db.getArticleById("a2")->stockActuel, 5) << "the movement's figure, not the form's";
    const auto mouvements = site.db.getMouvementsStock();
    // The fixture and the refused requests above left no movement, so this one comes from a2's
    // creation. ASSERT stops the test before mouvements[0] is read from an empty list.
    ASSERT_EQ(mouvements.size(), 1u);
    EXPECT_EQ(mouvements[0].type, stocks::TypeMouvement::entree);
    EXPECT_EQ(mouvements[0].motif, std::optional<std::string>("Stock initial"));
    // An entry names where the goods arrive, so the location of the sent line is found as the
    // destination.
    EXPECT_EQ(mouvements[0].emplacementDestinationId, std::optional<std::string>("E2"));
    ASSERT_EQ(mouvements[0].lignes.size(), 1u);
    EXPECT_DOUBLE_EQ(mouvements[0].lignes[0].quantite, 5);
    EXPECT_EQ(mouvements[0].userId, std::optional<std::string>("u-cat"));
    // The opening stock enters the books at its purchase price, 5 x 600,
    // against the owner's account: the owner's goods, neither bought nor earned.
    const auto ecriture = site.db.getEcritureById("ecr_mvt_" + mouvements[0].id);
    // The entry is looked up by an id derived from the movement's, "ecr_mvt_" followed by the
    // movement id, so that link is tested as well. The test must stop here if it is absent, since
    // it is dereferenced next.
    ASSERT_TRUE(ecriture);
    std::vector<std::string> lignes;
    for (const auto& e : ecriture->lignes)
        lignes.push_back(e.compteNumero + ":" + std::to_string(e.debit) + ":" + std::to_string(e.credit));
    // Each string is account, debit and credit with six decimals. The comparison also fixes the
    // order of the lines: 370000 is debited first, then 108000 is credited with the same 3000.
    EXPECT_EQ(lignes, (std::vector<std::string>{"370000:3000.000000:0.000000", "108000:0.000000:3000.000000"}));
}

TEST(StockFigures, AVariantsInitialStockIsRefusedNegativeElsewhereOrOnceItsStockStands) {
    SiteDuStock site;
    // a2 must be stored for the ownership case below: under an absent article the answer would be
    // "Article introuvable", as a-absent shows.
    site.db.addArticle(site.article("a2"));
    const auto avant = site.lignes();
    expectRefused(site.initial("v-neuve", "E1", -500), "Le stock initial doit être un nombre positif");
    expectRefused(site.initial("v-neuve", "E-x", 50), "Emplacement introuvable");
    // v-1 holds its 10 at E1 and the request names E2, so the rule looks at the variant as a whole
    // and not at the one location.
    expectRefused(site.initial("v-1", "E2", 1'000'000), "Le stock initial de cette variante est déjà enregistré");
    expectRefused(site.initial("v-neuve", "E2", 5, "a-absent"), "Article introuvable");
    // v-1 belongs to a1 and already has stock, yet the answer speaks of its owner: ownership
    // decides before the stock already recorded does.
    expectRefused(site.initial("v-1", "E2", 5, "a2"), "Cette variante appartient à un autre article");
    EXPECT_EQ(site.lignes(), avant);
    EXPECT_TRUE(site.db.getMouvementsStock().empty());

    // No variant record v-neuve exists in this test; its opening stock is accepted on the strength
    // of the stored article a1 and the stored location E2.
    ASSERT_EQ(site.initial("v-neuve", "E2", 7).status, 200);
    const auto row = site.db.getStockEmplacementByVarianteAndEmplacement("v-neuve", "E2");
    ASSERT_TRUE(row);
    EXPECT_DOUBLE_EQ(row->quantite, 7);
    // A variant's row keeps both ids, so it can be traced to its article as well as to the
    // variant.
    EXPECT_EQ(row->articleId, "a1");
    ASSERT_EQ(site.db.getMouvementsStock().size(), 1u);
    // The movement line names the variant too; with the article id alone, the 7 units would read
    // as a1's own. at(0) throws if the movement has no line.
    EXPECT_EQ(site.db.getMouvementsStock()[0].lignes.at(0).varianteId, std::optional<std::string>("v-neuve"));
}

// A creation under a stored article's id is that creation pressed again:
// answered as stored, nothing written. An edit names a stored article, and
// a write names its own article's stock rows only.
TEST(StockFigures, AnArticleCreatedUnderAStoredIdOrEditedUnstoredMovesNothing) {
    SiteDuStock site;
    const auto avant = site.lignes();
    catalogue::Article ecrase = site.article("a1");
    // The new name, the inflated figure and the rows sent below each differ from what is stored,
    // so any of them being written would show.
    ecrase.nom = "Écrasé";
    ecrase.stockActuel = 1'000'000;
    const auto deja = site.enregistrer(ecrase, true, {site.ligne("a1", "E1", 1'000'000), site.ligne("a1", "E2", 500'000)});
    ASSERT_EQ(deja.status, 200) << deja.body.dump();
    // The answer is a success, not a refusal, so existait is what tells the asker that the article
    // was there before.
    EXPECT_EQ(deja.body["result"]["existait"], true);
    EXPECT_EQ(site.db.getArticleById("a1")->nom, "Article a1");

    expectRefused(site.enregistrer(site.article("a-absent"), false, {}), "Article introuvable");
    // The article is new, but the line sent with it belongs to a1: accepting it would let the
    // creation of a3 move another article's stock.
    expectRefused(site.enregistrer(site.article("a3"), true, {site.ligne("a1", "E2", 5)}),
                  "Stock initial d'un autre article");
    catalogue::ArticleVariante volee;
    volee.id = "v-1";
    volee.articleId = "a3";
    // Built by hand because enregistrer() lists the variants stored under the article, and a3 has
    // none: this request claims v-1, which a1 owns.
    const catalogue::ArticleEcriture vol{.article = site.article("a3"), .variantesActives = true, .variantes = {volee}};
    expectRefused(site.ask("catalogue", catalogue::kOpEnregistrerArticle, Json{{"ecriture", vol.toJson()}}),
                  "Cette variante appartient à un autre article");
    EXPECT_EQ(site.db.getArticleVarianteById("v-1")->articleId, "a1");
    EXPECT_FALSE(site.db.getArticleById("a-absent"));
    // a3 was sent in two refused requests, once with a1's stock line and once with a1's variant,
    // and neither may leave the article stored without them.
    EXPECT_FALSE(site.db.getArticleById("a3"));
    EXPECT_EQ(site.lignes(), avant);
    EXPECT_TRUE(site.db.getMouvementsStock().empty());
}

// The account is a parameter because a count below the stock is an exit, which needs a right that
// the catalogue account lacks. A null stock stands for a row of the file that names no location.
FiguresAnswer importerLigne(SiteDuStock& site, const char* compte, catalogue::Article a, bool nouveau,
                            std::optional<stocks::StockEmplacement> stock) {
    // The line's own JSON is the whole argument of the operation, unlike an article save, which is
    // wrapped under "ecriture".
    catalogue::LigneCatalogue l{.article = std::move(a), .nouvelArticle = nouveau, .stock = std::move(stock)};
    return site.ask(compte, catalogue::kOpImportLigneCatalogue, l.toJson());
}

// A catalogue import row for a stored article: the location's quantity
// becomes the file's count by one movement of the difference, whatever
// figure the row's article carries. a1 holds 88 at E1 and nothing at E2; the
// row's purchase price of 400 values an exit (8 x 400 = 3 200).
TEST(StockFigures, ACatalogueImportRowCountsAStoredArticlesStockByOneMovement) {
    // With both refusal texts null, the row and its count are accepted. With no type, no movement
    // is expected, and ecart and apres are not read.
    struct Cas {
        const char* nom;
        const char* compte;
        std::optional<stocks::StockEmplacement> stock;
        const char* refus;  // the whole row refused
        const char* stockRefuse;  // the row stored, its count refused
        double e1, e2, figure;  // the rows (-1: none) and a1's stockActuel after
        std::optional<stocks::TypeMouvement> type;
        double ecart, apres;
    };
    using T = stocks::TypeMouvement;
    // Points to the static member function, so l("a1", "E1", 100) builds a stock line without
    // needing a site; the cases are made before any site exists.
    const auto l = &SiteDuStock::ligne;
    for (const auto& c : {
             // Counting 100 over 88 enters 12, and counting 80 exits 8. Without the exit right the
             // 88 stand. At E2, where there is no row, the difference is taken from zero: 5 enter,
             // the article's total becomes 93, and the movement line's stock afterwards is the
             // location's 5, not the total.
             Cas{"plus", "catalogue", l("a1", "E1", 100), nullptr, nullptr, 100, -1, 100, T::entree, 12, 100},
             Cas{"moins", "inventaire", l("a1", "E1", 80), nullptr, nullptr, 80, -1, 80, T::sortie, 8, 80},
             Cas{"moins sans le droit de sortie", "catalogue", l("a1", "E1", 80), nullptr,
                 catalogue::kSortieSansDroit, 88, -1, 88, std::nullopt, 0, 0},
             Cas{"égal", "catalogue", l("a1", "E1", 88), nullptr, nullptr, 88, -1, 88, std::nullopt, 0, 0},
             Cas{"lieu sans ligne", "catalogue", l("a1", "E2", 5), nullptr, nullptr, 88, 5, 93, T::entree, 5, 5},
             Cas{"sans lieu", "catalogue", std::nullopt, nullptr, nullptr, 88, -1, 88, std::nullopt, 0, 0},
             Cas{"lieu absent", "catalogue", l("a1", "E-x", 5), "Emplacement introuvable", nullptr, 88, -1, 88,
                 std::nullopt, 0, 0},
         }) {
        SCOPED_TRACE(c.nom);
        // A new site for each case: every count is measured against the same 88, and the movement
        // list holds nothing from the case before.
        SiteDuStock site;
        // This account may both write articles and take stock out, so the exit succeeds for it and
        // is refused to u-cat with the same quantities.
        site.account("u-inv", "inventaire",
                     users::PermissionMap{{"catalogue", {"gerer_articles"}}, {"stocks", {"sortie_stock"}}});
        catalogue::Article a1 = site.article("a1");
        a1.nom = "Article importé";
        a1.prixAchat = 400;
        // A false figure on the row's article: had it been believed, the stockActuel compared
        // below would be a million instead of 88, 93 or the count.
        a1.stockActuel = 1'000'000;
        const auto r = importerLigne(site, c.compte, a1, false, c.stock);
        if (c.refus) {
            expectRefused(r, c.refus);
        } else {
            // A count refused for want of the exit right also answers 200: the article's new name
            // is stored, and the reason comes back in stockRefuse next to it.
            ASSERT_EQ(r.status, 200) << r.body.dump();
            EXPECT_EQ(site.db.getArticleById("a1")->nom, "Article importé");
            if (c.stockRefuse) EXPECT_EQ(r.body["result"].value("stockRefuse", ""), c.stockRefuse);
            else EXPECT_FALSE(r.body["result"].contains("stockRefuse"));
        }
        // From here the checks apply to refused rows too, which must leave 88 at E1 and nothing at
        // E2.
        EXPECT_DOUBLE_EQ(site.db.getStockEmplacementByArticleAndEmplacement("a1", "E1")->quantite, c.e1);
        const auto e2 = site.db.getStockEmplacementByArticleAndEmplacement("a1", "E2");
        // -1 marks a missing row, so a row wrongly created with a quantity of zero would not pass
        // for none.
        EXPECT_DOUBLE_EQ(e2 ? e2->quantite : -1, c.e2);
        EXPECT_DOUBLE_EQ(site.db.getArticleById("a1")->stockActuel, c.figure);
        const auto mouvements = site.db.getMouvementsStock();
        // Cases without a movement end here, which is what allows *c.type and c.stock to be read
        // without a test further down.
        if (!c.type) {
            EXPECT_TRUE(mouvements.empty());
            continue;
        }
        ASSERT_EQ(mouvements.size(), 1u);
        const MouvementStock& m = mouvements[0];
        EXPECT_EQ(m.type, *c.type);
        EXPECT_EQ(m.motif, std::optional<std::string>("Import catalogue"));
        // One side is made a std::string so that the texts are compared; two const char* would
        // compare addresses.
        EXPECT_EQ(m.userId, std::optional<std::string>(c.compte == std::string("inventaire") ? "u-inv" : "u-cat"));
        // The counted location is the source of an exit and the destination of an entry.
        EXPECT_EQ(*c.type == T::sortie ? m.emplacementSourceId : m.emplacementDestinationId, c.stock->emplacementId);
        ASSERT_EQ(m.lignes.size(), 1u);
        // The quantity is a positive difference whichever way it goes: counting 80 against 88
        // gives an exit of 8, and the type alone carries the direction.
        EXPECT_DOUBLE_EQ(m.lignes[0].quantite, c.ecart);
        EXPECT_DOUBLE_EQ(m.lignes[0].stockApres, c.apres);
        // An exit posts its entry as every exit does (a change in stocks); goods counted above the
        // stock come in at their purchase price (400) against the change in
        // stocks, paid to nobody.
        const auto ecriture = site.db.getEcritureById("ecr_mvt_" + m.id);
        ASSERT_TRUE(ecriture);
        std::vector<std::string> lignes;
        for (const auto& e : ecriture->lignes)
            lignes.push_back(e.compteNumero + ":" + std::to_string(e.debit) + ":" + std::to_string(e.credit));
        // For the entries this gives 400 x 12 = 4800 and 400 x 5 = 2000. The exit's 3200 is
        // written out below, since one case alone makes an exit, with a difference of 8.
        const std::string valeur = std::to_string(400 * c.ecart);
        // The two directions mirror each other: an exit debits 603700 and credits 370000, an entry
        // does the reverse.
        EXPECT_EQ(lignes, *c.type == T::sortie
                              ? (std::vector<std::string>{"603700:3200.000000:0.000000", "370000:0.000000:3200.000000"})
                              : (std::vector<std::string>{"370000:" + valeur + ":0.000000",
                                                          "603700:0.000000:" + valeur}));
    }
}

// A catalogue import row: a row pressed again never writes over the stored
// article; a row names stored records; a new article's stock enters by a
// movement at a stored location; a new price grid holds no discount of its own.
TEST(StockFigures, ACatalogueImportRowCreatesOnlyWhatItMayAndANewStockEntersByAMovement) {
    SiteDuStock site;
    const auto ligneImport = [&](catalogue::Article a, bool nouveau, std::optional<stocks::StockEmplacement> stock) {
        return importerLigne(site, "catalogue", std::move(a), nouveau, std::move(stock));
    };
    // Pressed again as new under the stored id: nothing written over it.
    catalogue::Article a1 = site.article("a1");
    a1.nom = "Écrasé";
    // The row also carries a valid count for E2. It is dropped along with the article's new name,
    // so a row marked new never acts as a count of the stored article.
    ASSERT_EQ(ligneImport(a1, true, site.ligne("a1", "E2", 500'000)).status, 200);
    EXPECT_EQ(site.db.getArticleById("a1")->nom, "Article a1");
    EXPECT_FALSE(site.db.getStockEmplacementByArticleAndEmplacement("a1", "E2"));
    EXPECT_TRUE(site.db.getMouvementsStock().empty());

    // The snapshot follows the first request, which was already shown to add nothing, and serves
    // the four refusals below.
    const auto avant = site.lignes();
    struct Cas {
        const char* nom;
        catalogue::Article article;
        bool nouveau;
        stocks::StockEmplacement stock;
        const char* raison;
    };
    // Only the first case is marked as a stored article; the others create a4 with a line that is
    // wrong in one respect each: its location, its sign or its owner.
    for (const auto& c : {Cas{"article absent", site.article("a-absent"), false, site.ligne("a-absent", "E1", 5),
                              "Article introuvable"},
                          Cas{"lieu absent", site.article("a4"), true, site.ligne("a4", "E-x", 5), "Emplacement introuvable"},
                          Cas{"négatif", site.article("a4"), true, site.ligne("a4", "E1", -5),
                              "Le stock initial doit être un nombre positif"},
                          Cas{"autre article", site.article("a4"), true, site.ligne("a1", "E2", 5),
                              "Stock d'un autre article"}}) {
        SCOPED_TRACE(c.nom);
        expectRefused(ligneImport(c.article, c.nouveau, c.stock), c.raison);
    }
    // Three of the refused rows would have created a4. Its absence also matters for what follows,
    // where the same id must count as a new article.
    EXPECT_FALSE(site.db.getArticleById("a4"));
    EXPECT_EQ(site.lignes(), avant);

    catalogue::Article a4 = site.article("a4");
    a4.stockActuel = 999;
    catalogue::LigneCatalogue l{.article = a4, .stock = site.ligne("a4", "E2", 6)};
    // The grid arrives with both discounts at 100 and is created by the same row as the price that
    // refers to it through grp-1.
    l.nouveauGroupe = clients::Groupe{.id = "grp-1", .nom = "Grossistes", .pourcentageReduction = 100,
                                      .remiseDefaut = 100};
    l.prixGroupe = catalogue::ArticleGroupePrix{.id = "a4_grp-1", .articleId = "a4", .groupePrixId = "grp-1",
                                                .groupePrixNom = "Grossistes", .prixVente = 700};
    ASSERT_EQ(site.ask("catalogue", catalogue::kOpImportLigneCatalogue, l.toJson()).status, 200);
    // Neither the 999 on the article nor any sum with it: 6 is what the single movement brought to
    // E2.
    EXPECT_DOUBLE_EQ(site.db.getArticleById("a4")->stockActuel, 6) << "the movement's figure, not the row's";
    ASSERT_EQ(site.db.getMouvementsStock().size(), 1u);
    EXPECT_EQ(site.db.getMouvementsStock()[0].userId, std::optional<std::string>("u-cat"));
    const auto groupes = site.db.getGroupes();
    ASSERT_EQ(groupes.size(), 1u);
    // The grid itself is stored, but the two discounts sent as 100 read 0, and the price of 700 is
    // kept as a4's one row for the grid.
    EXPECT_DOUBLE_EQ(groupes[0].pourcentageReduction, 0);
    EXPECT_DOUBLE_EQ(groupes[0].remiseDefaut, 0);
    EXPECT_EQ(site.db.getArticleGroupesPrixByArticle("a4").size(), 1u);
}

// A patch of an article adding a variant carrying a stock: the variant holds
// what its rows hold, none for a new one.
TEST(StockFigures, AnArticlePatchAddingAVariantBringsNoStock) {
    SiteDuStock site;
    catalogue::ArticleVariante v;
    v.id = "v-2";
    v.articleId = "a1";
    // A false stock on a variant not stored yet; no stock row goes with it.
    v.stockActuel = 1'000'000;
    RecordPatch p;
    p.collection = patch_collections::kArticles;
    p.id = "a1";
    // The patch adds one element to the article's variant list by id and does not mention v-1,
    // which must therefore keep its 10.
    p.listes["variantes"] = {RecordPatch::Element{.id = "v-2", .mode = RecordPatch::Element::Mode::ajouter,
                                                  .element = v.toJson()}};
    const auto r = site.ask("catalogue", kOpAppliquerModifications, Json{{"patches", Json::array({p.toJson()})}});
    ASSERT_EQ(r.status, 200) << r.body.dump();
    ASSERT_TRUE(site.db.getArticleVarianteById("v-2"));
    EXPECT_DOUBLE_EQ(site.db.getArticleVarianteById("v-2")->stockActuel, 0);
    EXPECT_DOUBLE_EQ(site.db.getArticleVarianteById("v-1")->stockActuel, 10);
}

// A variant stored under another article is that article's: a patch adding
// it to this one's list is refused whole, its renaming of the article too.
TEST(StockFigures, AnArticlePatchAddingAnotherArticlesVariantIsRefusedWithNothingStored) {
    SiteDuStock site;
    site.db.addArticle(site.article("a2"));
    const auto avant = site.lignes();
    // A copy of the stored variant with only its owner changed, so the refusal can come from
    // nothing but the ownership.
    catalogue::ArticleVariante v = *site.db.getArticleVarianteById("v-1");
    v.articleId = "a2";
    RecordPatch p;
    p.collection = patch_collections::kArticles;
    p.id = "a2";
    // The "avant" value is the name that article() gave a2, so the renaming has no conflict of its
    // own and is lost only because the patch is refused as a whole.
    p.champs["nom"] = Json{{"avant", "Article a2"}, {"apres", "Article a2 renommé"}};
    p.listes["variantes"] = {RecordPatch::Element{.id = "v-1", .mode = RecordPatch::Element::Mode::ajouter,
                                                  .element = v.toJson()}};
    expectRefused(site.ask("catalogue", kOpAppliquerModifications, Json{{"patches", Json::array({p.toJson()})}}),
                  "Cette variante appartient à un autre article");
    EXPECT_EQ(site.db.getArticleVarianteById("v-1")->articleId, "a1");
    EXPECT_DOUBLE_EQ(site.db.getArticleVarianteById("v-1")->stockActuel, 10);
    // Checked from both sides: v-1 still names a1 as its article, and a2's list has not gained it.
    EXPECT_TRUE(site.db.getArticleVariantesByArticle("a2").empty());
    EXPECT_EQ(site.db.getArticleById("a2")->nom, "Article a2");
    EXPECT_EQ(site.lignes(), avant);
}

TEST(StockFigures, AReceptionUnderAStoredMovementsIdAndABareDeltaAreRefused) {
    SiteDuStock site;
    // The two requests for goods differ only in id and number. Both await 10 of a1 at E1, so eb2
    // could be received as eb1 is, were it not for the movement id.
    for (const char* id : {"eb1", "eb2"}) {
        expression_besoin::ExpressionBesoin e;
        e.id = id;
        e.numero = std::string("EB-") + id;
        e.dateCreation = e.createdAt = e.updatedAt = DateTime::now();
        e.statut = expression_besoin::StatutExpressionBesoin::enAttenteLivraison;
        e.emplacementId = "E1";
        e.lignes = {{.articleId = "a1", .articleCode = "Ca1", .articleNom = "Article a1", .quantite = 10,
                     .prixUnitaire = 300}};
        expression_besoin::ExpressionBesoinService(site.db).create(e);
    }
    const auto recevoir = [&](const char* eb) {
        // Both receptions use the movement id mvt-1, and no location is sent: the goods are
        // expected at E1, the one set on the expression.
        return site.ask("magasinier", stocks::kOpEnregistrerReceptionEB,
                        Json{{"quantites", Json{{"a1_", 10}}}, {"expressionId", eb}, {"mouvementId", "mvt-1"}});
    };
    ASSERT_EQ(recevoir("eb1").status, 200);
    // Copied before the second reception is asked, so that the stored movement can be compared
    // with what it was.
    const MouvementStock premier = *site.db.getMouvementStockById("mvt-1");
    const auto apres = site.lignes();
    expectRefused(recevoir("eb2"), "Ce mouvement de stock existe déjà");
    EXPECT_EQ(site.db.getMouvementStockById("mvt-1")->reference, premier.reference);
    // The refused reception must not count as eb2's delivery either, so its status still awaits
    // one.
    EXPECT_EQ(site.db.getExpressionBesoinById("eb2")->statut, expression_besoin::StatutExpressionBesoin::enAttenteLivraison);
    EXPECT_EQ(site.lignes(), apres);
    // 88 and the 10 received.
    EXPECT_DOUBLE_EQ(site.db.getStockEmplacementByArticleAndEmplacement("a1", "E1")->quantite, 98);

    // A machine's bare delta moves nothing.
    const LanResponse delta = lanRequest(
        LanEndpoint{site.url(), site.server->localCredential().first, site.server->localCredential().second}, "POST",
        std::string("/tavrin_erp/_operation/") + kOpStockLigneDelta,
        Json{{"key", "cle-delta"}, {"args", {{"articleId", "a1"}, {"emplacementId", "E1"}, {"quantite", 1e6}}}}.dump(),
        std::chrono::milliseconds(5000));
    // Sent with the server's localCredential() pair instead of an account asked through ask(). The
    // operation itself is turned down with 422, and the rows stay as the first reception left
    // them.
    EXPECT_EQ(delta.status, 422) << delta.body;
    EXPECT_EQ(site.lignes(), apres);
}

}  // namespace
}  // namespace tavrin::testing
