/*
 * Exercises the catalogue operations through the database service and checks three traces of each
 * write: the rows in the local collections, the recorded change events and, in client mode, the
 * calls that reach the repository. The tests share the fixture's service, db(), events() and repo,
 * and build their data with the small factories below. Most of them write through the service and
 * then read the collections directly, because the service's reads hide rows marked deleted and the
 * marks themselves are part of what is checked. Two tables drive the broad checks, one over the
 * kinds of record and one over forwarded calls; the remaining tests each pin a single rule, such
 * as atomic saves, revival after a delete or the stock arithmetic of set menus.
 */
#include "core/database/isar_database_service_catalogue.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/catalogue/article_variante_isar.h"
#include "core/database/isar_models/catalogue/categorie_isar.h"
#include "core/database/isar_models/catalogue/formule_isar.h"
#include "core/database/isar_models/catalogue/promotion_isar.h"
#include "core/database/isar_models/sync/sync_change_log_isar.h"
#include "operation_cases.h"
#include "database_service_fixture.h"
#include "platform/clock.h"

namespace tavrin::catalogue_ops_test {
namespace {

using namespace catalogue;
using testing::DatabaseServiceTest;
using testing::operation_cases::eventNames;
using testing::operation_cases::expectFamilyCases;
using testing::operation_cases::expectForwardCases;
using testing::operation_cases::FamilyCase;
using testing::operation_cases::ForwardCase;

// Fixed creation and update time of the test records, so that a test can tell a date kept as given
// from one stamped at the time of the write.
const DateTime kCatalogueT0 = DateTime::utc(2026, 3, 4, 10, 0);

// The articleId is a parameter of its own so that a test can hand an article a variant that names
// a different one.
ArticleVariante catalogueTestVariante(const std::string& id, const std::string& articleId) {
    return ArticleVariante{.id = id, .articleId = articleId, .varianteId = "v-" + id, .stockActuel = 4,
                           .createdAt = kCatalogueT0, .updatedAt = kCatalogueT0};
}

// The code and name derive from the id: "a1" gets the code "ART-a1", which the lookup tests rely
// on. Leaving the variants out is meaningful too, since saving an article with an empty list
// leaves its stored variant rows alone.
Article catalogueTestArticle(const std::string& id, std::vector<ArticleVariante> variantes = {}) {
    Article a{.id = id, .categorieId = "c1", .code = "ART-" + id, .nom = "Article " + id, .prixAchat = 1,
              .prixVente = 2, .createdAt = kCatalogueT0, .updatedAt = kCatalogueT0};
    a.variantes = std::move(variantes);
    return a;
}

using CatalogueOps = DatabaseServiceTest;

// Formule families and categories are "created"; the flagged kinds log their deletions.
std::vector<FamilyCase> catalogueKindCases() {
    // Each entry stores its record through an update, save or upsert rather than an add, so the
    // first write of an id has to create the row. The expected operation name is therefore
    // "insert" or "create", not "update".
    return {
        {"articles", "insert", "articles",
         [](auto& s, auto& id) { s.updateArticle(catalogueTestArticle(id)); },
         [](auto& s, auto& id) { s.deleteArticle(id); }},
        {"variantes", "insert", "", [](auto& s, auto& id) { s.updateVariante(Variante{.id = id, .nom = "V"}); },
         [](auto& s, auto& id) { s.deleteVariante(id); }},
        {"article_variantes", "insert", "",
         [](auto& s, auto& id) { s.updateArticleVariante(catalogueTestVariante(id, "a1")); },
         [](auto& s, auto& id) { s.deleteArticleVariante(id); }},
        {"categories", "insert", "categories",
         [](auto& s, auto& id) { s.updateCategorie(Categorie{.id = id, .code = "C", .nom = "Cat"}); },
         [](auto& s, auto& id) { s.deleteCategorie(id); }},
        {"familles", "insert", "familles",
         [](auto& s, auto& id) { s.updateFamille(Famille{.id = id, .code = "F", .nom = "Fam"}); },
         [](auto& s, auto& id) { s.deleteFamille(id); }},
        {"formules", "insert", "", [](auto& s, auto& id) { s.updateFormule(Formule{.id = id, .nom = "Menu"}); },
         [](auto& s, auto& id) { s.deleteFormule(id); }},
        {"formule_familles", "create", "",
         [](auto& s, auto& id) { s.updateFormuleFamille(FormuleFamille{.id = id, .nom = "FF"}); },
         [](auto& s, auto& id) { s.deleteFormuleFamille(id); }},
        {"formule_categories", "create", "",
         [](auto& s, auto& id) { s.updateFormuleCategorie(FormuleCategorie{.id = id, .nom = "FC"}); },
         [](auto& s, auto& id) { s.deleteFormuleCategorie(id); }},
        {"promotions", "insert", "",
         [](auto& s, auto& id) { s.savePromotion(Promotion{.id = id, .nom = "P"}); },
         [](auto& s, auto& id) { s.deletePromotion(id); }},
        {"groupes_prix", "insert", "", [](auto& s, auto& id) { s.updateGroupePrix(GroupePrix{.id = id, .nom = "G"}); },
         [](auto& s, auto& id) { s.deleteGroupePrix(id); }},
        {"article_groupes_prix", "insert", "",
         [](auto& s, auto& id) { s.upsertArticleGroupePrix(ArticleGroupePrix{.id = id, .articleId = "a1"}); },
         [](auto& s, auto& id) { s.deleteArticleGroupePrix(id); }},
    };
}

TEST_F(CatalogueOps, EveryKindAddsOnUpdateOfAMissingIdAndDeletesWithItsLogName) {
    expectFamilyCases(*service, catalogueKindCases());
}

TEST_F(CatalogueOps, ClientModeForwardsTheSameArgumentsOrSearchesTheList) {
    // From here the service answers from the repository instead of the local database, so the
    // lists filled below are what the lookups find.
    becomeClient();
    auto a = catalogueTestArticle("a1");
    repo.articles = {catalogueTestArticle("a0"), a};
    // The first article is inactive and has another id and code, so the lookups by id, by code and
    // by active state must each pick out the second one.
    repo.articles[0].actif = false;
    repo.categories = {Categorie{.id = "c1", .nom = "Cat"}};
    repo.formules = {Formule{.id = "f1", .nom = "Menu"}};
    const ArticleGroupePrix agp{.id = "agp1", .articleId = "a1", .prixVente = 3};

    // Each case gives the repository operation expected, its arguments as a JSON array and the
    // call that should cause it. An object travels as its toJson form, an id as a plain string.
    const std::vector<ForwardCase> cases = {
        {"addArticle", Json::array({a.toJson()}), [&] { service->addArticle(a); }},
        {"updateArticle", Json::array({a.toJson()}), [&] { service->updateArticle(a); }},
        {"deleteArticle", Json::array({"a1"}), [&] { service->deleteArticle("a1"); }},
        {"updateArticleGroupePrix", Json::array({agp.toJson()}), [&] { service->updateArticleGroupePrix(agp); }},
        {"upsertArticleGroupePrix", Json::array({agp.toJson()}), [&] { service->upsertArticleGroupePrix(agp); }},
        {"getArticleVariantesByArticle", Json::array({"a1"}), [&] { service->getArticleVariantesByArticle("a1"); }},
        {"getPromotionsActives", Json::array(), [&] { service->getPromotionsActives(); }},
        {"savePromotion", Json::array({Promotion{.id = "p1"}.toJson()}),
         [&] { service->savePromotion(Promotion{.id = "p1"}); }},
        {"addFormuleFamille", Json::array({FormuleFamille{.id = "ff"}.toJson()}),
         [&] { service->addFormuleFamille(FormuleFamille{.id = "ff"}); }},
        {"getVarianteById", Json::array({"v1"}), [&] { service->getVarianteById("v1"); }},
        // Lookups without a repository operation of their own read the list.
        {"getArticles", Json::array(), [&] { EXPECT_EQ(service->getArticleById("a1"), a); }},
        {"getArticles", Json::array(), [&] { EXPECT_EQ(service->getArticleByCode("ART-a1"), a); }},
        {"getArticles", Json::array(), [&] { EXPECT_EQ(service->getArticlesActifs(), std::vector<Article>{a}); }},
        {"getCategories", Json::array(), [&] { EXPECT_TRUE(service->getCategorieById("c1").has_value()); }},
        {"getFormules", Json::array(), [&] { EXPECT_FALSE(service->getFormuleById("f2").has_value()); }},
    };
    expectForwardCases(repo, cases);
    // In client mode a watch hands back an inactive subscription instead of failing.
    EXPECT_FALSE(service->watchArticles([] {}).active());
    EXPECT_FALSE(service->watchFormules([] {}).active());
}

TEST_F(CatalogueOps, AddArticleWritesItsVariantRowsUnderItsOwnIdentifier) {
    // The second variant names another article: it is stored under this one.
    service->addArticle(catalogueTestArticle("a1", {catalogueTestVariante("av1", "a1"), catalogueTestVariante("av2", "other")}));

    auto article = db().collection<ArticleIsar>().findAll();
    ASSERT_EQ(article.size(), 1u);
    EXPECT_TRUE(article[0].syncPending);
    auto rows = db().collection<ArticleVarianteIsar>().findAll();
    // Stops the test here if a row is missing, since the loop below would pass without checking
    // anything on an empty list.
    ASSERT_EQ(rows.size(), 2u);
    for (const auto& r : rows) {
        EXPECT_EQ(r.articleId, "a1");
        EXPECT_TRUE(r.syncPending);
        EXPECT_FALSE(r.deletePending);
    }
    // One save gives one event, the article's. Variant rows written along with it record none of
    // their own.
    EXPECT_EQ(eventNames(events()), std::vector<std::string>{"articles:a1:insert"});
}

TEST_F(CatalogueOps, UpdateArticleMarksDroppedVariantsAndKeepsTheOthersKeys) {
    service->addArticle(catalogueTestArticle(
        "a1", {catalogueTestVariante("av1", "a1"), catalogueTestVariante("av2", "a1"), catalogueTestVariante("av3", "a1")}));
    // Storage keys by business id, taken before the second save. Rows that were deleted and
    // inserted again instead of updated in place would show up with other keys.
    std::map<std::string, std::int64_t> keys;
    for (const auto& r : db().collection<ArticleVarianteIsar>().findAll()) keys[r.businessId] = r.id;

    service->updateArticle(catalogueTestArticle("a1", {catalogueTestVariante("av1", "a1"), catalogueTestVariante("av3", "a1")}));
    auto rows = db().collection<ArticleVarianteIsar>().findAll();
    // Still three rows after a save that lists two: the dropped av2 is marked, not removed.
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& r : rows) {
        EXPECT_EQ(r.id, keys[r.businessId]) << r.businessId;
        EXPECT_EQ(r.deletePending, r.businessId == "av2") << r.businessId;
    }
    // The lookup by article returns the marked row as well, so callers have to look at
    // deletePending themselves.
    EXPECT_EQ(service->getArticleVariantesByArticle("a1").size(), 3u);

    // Saved without variants: the rows stay exactly as they were.
    const auto before = db().collection<ArticleVarianteIsar>().findAll();
    // An empty list means that the variants are not part of this save, not that they should all be
    // dropped. So av2 stays marked while av1 and av3 stay unmarked.
    service->updateArticle(catalogueTestArticle("a1"));
    const auto after = db().collection<ArticleVarianteIsar>().findAll();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < after.size(); ++i) {
        EXPECT_EQ(after[i].deletePending, before[i].deletePending);
        EXPECT_EQ(after[i].updatedAt, before[i].updatedAt);
    }
    EXPECT_EQ(eventNames(events()),
              (std::vector<std::string>{"articles:a1:insert", "articles:a1:update", "articles:a1:update"}));
}

TEST_F(CatalogueOps, AFailingVariantRowLeavesNoArticleVariantOrEvent) {
    // The trigger makes the database itself refuse one variant row, so the failure comes in the
    // middle of a save. RAISE(ABORT) undoes only the statement that failed; rows written earlier
    // in the save disappear only if the whole save runs in one transaction that is rolled back.
    db().withWriteConnection([](SqliteConnection& c) {
        c.execute("CREATE TRIGGER refuse_bad_variant BEFORE INSERT ON \"ArticleVarianteIsar\" "
                  "WHEN NEW.businessId = 'bad' BEGIN SELECT RAISE(ABORT, 'refused'); END");
    });
    // The good variant comes before the refused one, so the counts below also cover a row that was
    // acceptable by itself.
    EXPECT_ANY_THROW(service->addArticle(catalogueTestArticle("a1", {catalogueTestVariante("av1", "a1"), catalogueTestVariante("bad", "a1")})));
    EXPECT_EQ(db().collection<ArticleIsar>().count(), 0);
    EXPECT_EQ(db().collection<ArticleVarianteIsar>().count(), 0);
    EXPECT_TRUE(events().empty());
}

TEST_F(CatalogueOps, ASoftDeletedArticleIsHiddenFromReadsAndRevivedByAnUpdate) {
    service->addArticle(catalogueTestArticle("a1", {catalogueTestVariante("av1", "a1")}));
    service->deleteArticle("a1");

    auto row = db().collection<ArticleIsar>().findAll();
    // The delete keeps the row and marks it; the reads below must filter it out.
    ASSERT_EQ(row.size(), 1u);
    EXPECT_TRUE(row[0].deletePending);
    EXPECT_TRUE(service->getArticles().empty());
    EXPECT_TRUE(service->getArticlesActifs().empty());
    EXPECT_FALSE(service->getArticleById("a1"));
    EXPECT_FALSE(service->getArticleByCode("ART-a1"));
    // Its variant rows are not touched by the delete.
    ASSERT_EQ(service->getArticleVariantesByArticle("a1").size(), 1u);
    EXPECT_FALSE(db().collection<ArticleVarianteIsar>().findAll()[0].deletePending);

    // The update has to find the marked row by its id and clear the mark. Inserting a second row
    // would break the count of one below.
    service->updateArticle(catalogueTestArticle("a1"));
    row = db().collection<ArticleIsar>().findAll();
    ASSERT_EQ(row.size(), 1u);
    EXPECT_FALSE(row[0].deletePending);
    EXPECT_TRUE(row[0].syncPending);
    EXPECT_TRUE(service->getArticleById("a1"));
}

TEST_F(CatalogueOps, UpdatingASoftDeletedCategoryClearsItsDeleteMark) {
    service->addCategorie(Categorie{.id = "c1", .nom = "Cat"});
    service->deleteCategorie("c1");
    EXPECT_FALSE(service->getCategorieById("c1"));
    service->updateCategorie(Categorie{.id = "c1", .nom = "Cat 2"});
    auto rows = db().collection<CategorieIsar>().findAll();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_FALSE(rows[0].deletePending);
    EXPECT_TRUE(rows[0].syncPending);
    // Logged as an update although the category was hidden from reads, because its row was still
    // there.
    EXPECT_EQ(eventNames(events()).back(), "categories:c1:update");
}

TEST_F(CatalogueOps, APulledArticleRecordsNothingAndKeepsItsDates) {
    {
        // The inner block limits the pull origin to this one save; the scope object is gone before
        // the rows are checked.
        IsarDatabaseService::OriginScope pull(*service, WriteOrigin::cloudPull);
        service->updateArticle(catalogueTestArticle("a1", {catalogueTestVariante("av1", "a1")}));
    }
    auto row = db().collection<ArticleIsar>().findAll().at(0);
    EXPECT_FALSE(row.syncPending);
    // The date must be the one the article came with. A save that stamped the current time would
    // lose it.
    EXPECT_TRUE(row.updatedAt.isAtSameMomentAs(kCatalogueT0));
    auto variant = db().collection<ArticleVarianteIsar>().findAll().at(0);
    EXPECT_FALSE(variant.syncPending);
    EXPECT_TRUE(variant.updatedAt.isAtSameMomentAs(kCatalogueT0));
    // A pulled change is not recorded as an event, unlike the same save made locally.
    EXPECT_TRUE(events().empty());
}

TEST_F(CatalogueOps, LookupsAndOrders) {
    service->addArticle(catalogueTestArticle("a1"));
    auto upper = catalogueTestArticle("a2");
    upper.code = "ABC";
    service->addArticle(upper);
    EXPECT_FALSE(service->getArticleByCode("abc"));
    EXPECT_EQ(service->getArticleByCode("ABC")->id, "a2");

    // Stored in the reverse of their ordre, so that plain storage order would fail the check.
    service->addGroupePrix(GroupePrix{.id = "g2", .ordre = 2});
    service->addGroupePrix(GroupePrix{.id = "g1", .ordre = 1});
    auto groupes = service->getGroupesPrix();
    ASSERT_EQ(groupes.size(), 2u);
    EXPECT_EQ(groupes[0].id, "g1");

    service->savePromotion(Promotion{.id = "old", .dateDebut = DateTime::utc(2026, 1, 1), .dateFin = DateTime::utc(2026, 2, 1)});
    service->savePromotion(Promotion{.id = "new", .dateDebut = DateTime::utc(2026, 3, 1), .dateFin = DateTime::utc(2026, 4, 1)});
    // The storage key before the second save, compared at the end to show that savePromotion
    // replaces the row in place.
    const auto key = db().collection<PromotionIsar>().query().where(PromotionIsar::businessIdEqualTo("old")).findFirst()->id;
    service->savePromotion(Promotion{.id = "old", .nom = "renamed", .dateDebut = DateTime::utc(2026, 1, 1)});
    auto promos = service->getPromotions();
    ASSERT_EQ(promos.size(), 2u);
    // "new" starts on 1 March and "old" on 1 January, so the later start comes first although it
    // was stored second.
    EXPECT_EQ(promos[0].id, "new");
    EXPECT_EQ(promos[1].nom, "renamed");
    EXPECT_EQ(db().collection<PromotionIsar>().query().where(PromotionIsar::businessIdEqualTo("old")).findFirst()->id, key);
}

TEST_F(CatalogueOps, FirstArticlesByNameIgnoreLetterCaseAndLeaveTheDeletedOut) {
    for (const auto& [id, nom] : std::vector<std::pair<std::string, std::string>>{
             {"a1", "banane"}, {"a2", "Abricot"}, {"a3", "cerise"}, {"a4", "AAA supprimé"}, {"a5", "Banane"}}) {
        Article a = catalogueTestArticle(id);
        a.nom = nom;
        service->addArticle(a);
    }
    // "AAA supprimé" would sort first. If the limit were applied before deleted articles are left
    // out, asking for three would give only a2 and a1.
    service->deleteArticle("a4");
    std::vector<std::string> ids;
    for (const Article& a : service->getArticlesParNom(3)) ids.push_back(a.id);
    // "banane" and "Banane" tie: storage order.
    EXPECT_EQ(ids, (std::vector<std::string>{"a2", "a1", "a5"}));
    // A limit above the number of articles returns what there is: five added, one deleted, four
    // left.
    EXPECT_EQ(service->getArticlesParNom(10).size(), 4u);
}

TEST_F(CatalogueOps, PromotionsInForceIncludeBothBounds) {
    // A manual clock holds the time still, so that a bound can equal the very instant at which the
    // service judges the promotions.
    auto clock = std::make_shared<ManualClock>(DateTime::utc(2026, 5, 1, 12));
    Clock::setInstance(clock);
    const DateTime now = DateTime::now();
    service->savePromotion(Promotion{.id = "starts", .dateDebut = now, .dateFin = DateTime::utc(2026, 6, 1)});
    service->savePromotion(Promotion{.id = "ends", .dateDebut = DateTime::utc(2026, 4, 1), .dateFin = now});
    // "off" is within its dates but inactive, and "later" is active but starts the next day, so
    // each fails exactly one condition.
    service->savePromotion(Promotion{.id = "off", .dateDebut = DateTime::utc(2026, 4, 1), .dateFin = DateTime::utc(2026, 6, 1), .actif = false});
    service->savePromotion(Promotion{.id = "later", .dateDebut = DateTime::utc(2026, 5, 2), .dateFin = DateTime::utc(2026, 6, 1)});
    std::vector<std::string> ids;
    for (const auto& p : service->getPromotionsActives()) ids.push_back(p.id);
    // The clock instance is shared by the whole program, so it is reset before the result is
    // checked.
    Clock::setInstance(nullptr);
    EXPECT_EQ(ids, (std::vector<std::string>{"starts", "ends"}));
}

TEST_F(CatalogueOps, AnUnreadableSetMenuIsSkippedByTheListAndFailsItsLookup) {
    service->addFormule(Formule{.id = "good", .nom = "Menu"});
    // Stored straight into the collection, past the service, because the broken line has to be put
    // in after the conversion from a set menu.
    auto bad = FormuleIsar::fromDomain(Formule{.id = "bad", .nom = "Menu"});
    bad.lignesJson = {"{ not json"};
    db().writeTxn([&] { db().collection<FormuleIsar>().put(bad); });

    auto formules = service->getFormules();
    ASSERT_EQ(formules.size(), 1u);
    EXPECT_EQ(formules[0].id, "good");
    // A lookup by id reports the damage, whereas the list drops the row so that one bad set menu
    // does not hide the others.
    EXPECT_THROW(service->getFormuleById("bad"), JsonReadError);
    // Skipping is not deleting: the unreadable row stays stored.
    EXPECT_EQ(db().collection<FormuleIsar>().count(), 2);
}

TEST_F(CatalogueOps, VirtualStockOfASetMenu) {
    // Comes before the rows are added, since one of them holds a quantity of -3.
    permettreStocksNegatifs();
    service->addStockEmplacement(stocks::StockEmplacement{.id = stocks::StockEmplacement::buildId("a7", "E"),
                                                          .articleId = "a7", .emplacementId = "E", .quantite = 7});
    service->addStockEmplacement(stocks::StockEmplacement{.id = stocks::StockEmplacement::buildId("neg", "E"),
                                                          .articleId = "neg", .emplacementId = "E", .quantite = -3});
    // Builds a line for goods without an allotment unless told otherwise. With an allotment, the
    // line counts what is allotted less what is sold in place of the stock row.
    auto ligne = [](std::string article, double quantite, std::optional<std::int64_t> alloue = std::nullopt,
                    std::int64_t vendu = 0, TypeArticle type = TypeArticle::bien) {
        return FormuleLigne{.articleId = std::move(article), .typeArticle = type, .quantite = quantite,
                            .stockAlloue = alloue, .stockVendu = vendu};
    };
    struct Case {
        std::string name;
        std::vector<FormuleLigne> lignes;
        // No value means that no line holds stock, which differs from 0, where a line does limit
        // the set menu and nothing is left.
        std::optional<std::int64_t> expected;
    };
    // The scarcest line decides. In the first case 7 in stock by 2 gives 3, the allotment 5 - 3
    // gives 2, and the result is 2. An allotment never goes below 0, so 5 - 8 gives 0, but stock
    // may: -3 by 2 is -1.5, rounded down to -2 where plain integer division would give -1. A
    // quantity of 0 yields 0 instead of a division by zero.
    const std::vector<Case> cases = {
        {"stock 7 by 2 and allotment 5 minus 3", {ligne("a7", 2), ligne("x", 1, 5, 3)}, 2},
        {"allotment oversold", {ligne("x", 1, 5, 8)}, 0},
        {"quantity 0", {ligne("a7", 0)}, 0},
        {"no stock row", {ligne("missing", 1)}, 0},
        {"negative stock rounds down", {ligne("neg", 2)}, -2},
        {"negative allotment", {ligne("x", 1, -4, 0)}, 0},
        {"services only", {ligne("s", 1, std::nullopt, 0, TypeArticle::service)}, std::nullopt},
        {"no line", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        // The set menu is passed in without being stored; only the stock rows come from the
        // database.
        Formule f{.id = "f"};
        f.lignes = c.lignes;
        EXPECT_EQ(service->calculerStockVirtuelFormule(f, "E"), c.expected) << c.name;
    }
}

}  // namespace
}  // namespace tavrin::catalogue_ops_test
