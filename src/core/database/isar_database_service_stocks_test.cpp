/*
 * Checks the stock operations against a real local store and, in client mode, against a repository
 * that records the calls it receives. Most tests write through the service, then compare three
 * things: what its reads return, the raw rows with their pending marks, and the change events
 * recorded. Together they pin down which writes announce themselves to other machines, which stay
 * silent, and how stock figures follow their rows. Tests about pulled or peer data wrap the write
 * in an OriginScope, and the last one reopens the store to exercise the work done at opening.
 */
#include "core/database/isar_database_service_stocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/catalogue/article_variante_isar.h"
#include "core/database/isar_models/stocks/emplacement_isar.h"
#include "core/database/isar_models/stocks/entrepot_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "core/database/isar_models/sync/sync_change_log_isar.h"
#include "core/database/isar_models/users/user_isar.h"
#include "operation_cases.h"
#include "platform/sqlite.h"
#include "database_service_fixture.h"

namespace tavrin::stocks_ops_test {
namespace {

using namespace stocks;
using testing::DatabaseServiceTest;
using testing::operation_cases::eventNames;
using testing::operation_cases::expectFamilyCases;
using testing::operation_cases::expectForwardCases;
using testing::operation_cases::FamilyCase;
using testing::operation_cases::ForwardCase;

// A fixed creation date for the helpers, so that records compare the same on each run. Tests about
// ordering set their own business dates.
const DateTime kStocksT0 = DateTime::utc(2026, 3, 4, 10, 0);

Entrepot stocksTestEntrepot(const std::string& id) {
    return Entrepot{.id = id, .nom = "Dépôt " + id, .code = id, .createdAt = kStocksT0};
}

// Not a default location unless asked, since a warehouse added through the service already has
// one.
Emplacement stocksTestEmplacement(const std::string& id, const std::string& entrepotId, bool isDefault = false) {
    return Emplacement{.id = id, .entrepotId = entrepotId, .code = id, .nom = "Empl " + id, .isDefault = isDefault,
                       .createdAt = kStocksT0};
}

// The id is built from the article and the location, as the service does for a delta: a1 at E
// gives se_a1_E. A row seeded here is thus the one that a later delta on the same pair changes.
StockEmplacement stocksTestRow(const std::string& articleId, const std::string& emplacementId, double quantite) {
    return StockEmplacement{.id = StockEmplacement::buildId(articleId, emplacementId), .articleId = articleId,
                            .emplacementId = emplacementId, .quantite = quantite, .createdAt = kStocksT0,
                            .updatedAt = kStocksT0};
}

using StocksOps = DatabaseServiceTest;


TEST_F(StocksOps, EveryKindAddsOnUpdateOfAMissingIdAndDeletesWithItsLogName) {
    // Each entry gives the collection name, the operation expected for a write of a missing id,
    // the log name for the deletion (empty for the kinds without one), then the write and the
    // delete. Article prices are the exception that expects "update", because they have a single
    // save operation and no separate add.
    const std::vector<FamilyCase> cases = {
        {"entrepots", "insert", "entrepots", [](auto& s, auto& id) { s.updateEntrepot(stocksTestEntrepot(id)); },
         [](auto& s, auto& id) { s.deleteEntrepot(id); }},
        {"emplacements", "insert", "emplacements",
         [](auto& s, auto& id) { s.updateEmplacement(stocksTestEmplacement(id, "W")); },
         [](auto& s, auto& id) { s.deleteEmplacement(id); }},
        {"stock_emplacements", "insert", "",
         [](auto& s, auto& id) {
             // The helper derives the id from article and location, so it is replaced by the one
             // the case runner passes in.
             auto r = stocksTestRow("a", "e", 1);
             r.id = id;
             s.updateStockEmplacement(r);
         },
         [](auto& s, auto& id) { s.deleteStockEmplacementById(id); }},
        {"article_entrepots", "update", "articleEntrepots",
         [](auto& s, auto& id) { s.saveArticleEntrepot(ArticleEntrepot{.id = id, .articleId = "a", .entrepotId = "W"}); },
         [](auto& s, auto& id) { s.deleteArticleEntrepot(id); }},
        {"mouvements_stock", "insert", "",
         [](auto& s, auto& id) { s.updateMouvementStock(MouvementStock{.id = id, .date = kStocksT0, .createdAt = kStocksT0}); },
         [](auto& s, auto& id) { s.deleteMouvementStock(id); }},
        {"bons_stock", "insert", "",
         [](auto& s, auto& id) { s.updateBonStock(BonStock{.id = id, .date = kStocksT0, .createdAt = kStocksT0}); },
         [](auto& s, auto& id) { s.deleteBonStock(id); }},
        {"expressions_besoin", "insert", "",
         [](auto& s, auto& id) {
             s.updateExpressionBesoin(expression_besoin::ExpressionBesoin{.id = id, .numero = "EB-" + id,
                                                                          .dateCreation = kStocksT0});
         },
         [](auto& s, auto& id) { s.deleteExpressionBesoin(id); }},
    };
    expectFamilyCases(*service, cases);
}

TEST_F(StocksOps, ClientModeForwardsTheSameArgumentsOrSearchesTheList) {
    // Comes before the calls below, which would otherwise write to the local store and leave
    // nothing in the repository's record.
    becomeClient();
    const auto w = stocksTestEntrepot("W");
    const auto row = stocksTestRow("a1", "E", 2);
    const MouvementStock entree{.id = "m1", .type = TypeMouvement::entree, .date = kStocksT0, .createdAt = kStocksT0};
    const MouvementStock sortie{.id = "m2", .type = TypeMouvement::sortie, .date = kStocksT0, .createdAt = kStocksT0};
    const BonStock bon{.id = "b1", .date = kStocksT0, .createdAt = kStocksT0};
    const expression_besoin::ExpressionBesoin eb{.id = "eb1", .numero = "EB-1", .dateCreation = kStocksT0};
    // Lists the repository will serve. Each holds what the filtered reads further down need: one
    // entry and one exit, and rows of two different articles, so that a filter returning the whole
    // list would give 2 and not 1.
    repo.mouvementsStock = {entree, sortie};
    repo.stocksEmplacement = {row, stocksTestRow("a2", "E", 1)};
    repo.expressionsBesoins = {eb};

    // Each entry gives the repository operation expected, its arguments as JSON, and the service
    // call that should cause it. Adding and updating a stock row both arrive as
    // saveStockEmplacement, and requisitions likewise share one save, while warehouses and
    // vouchers keep separate operations.
    const std::vector<ForwardCase> cases = {
        {"addEntrepot", Json::array({w.toJson()}), [&] { service->addEntrepot(w); }},
        {"updateEntrepot", Json::array({w.toJson()}), [&] { service->updateEntrepot(w); }},
        {"deleteEmplacement", Json::array({"E"}), [&] { service->deleteEmplacement("E"); }},
        {"saveStockEmplacement", Json::array({row.toJson()}), [&] { service->addStockEmplacement(row); }},
        {"saveStockEmplacement", Json::array({row.toJson()}), [&] { service->updateStockEmplacement(row); }},
        {"deleteStockEmplacement", Json::array({row.id}), [&] { service->deleteStockEmplacementById(row.id); }},
        {"getStocksEmplacement", Json::array(), [&] { service->getAllStocksEmplacement(); }},
        {"updateStockForEmplacement", Json::array({"a1", "E", -2.5}),
         [&] { service->updateStockForEmplacement("a1", "E", -2.5); }},
        {"updateStockForEmplacementVariante", Json::array({"v1", "E", 1.0}),
         [&] { service->updateStockForEmplacementVariante("v1", "E", 1); }},
        {"updateStock", Json::array({"a1", 3.0}), [&] { service->updateStock("a1", 3); }},
        {"updateArticleVarianteStock", Json::array({"v1", -1.0}), [&] { service->updateArticleVarianteStock("v1", -1); }},
        {"addMouvementStock", Json::array({entree.toJson()}), [&] { service->addMouvementStock(entree); }},
        {"deleteMouvementStock", Json::array({"m1"}), [&] { service->deleteMouvementStock("m1"); }},
        {"addBonStock", Json::array({bon.toJson()}), [&] { service->addBonStock(bon); }},
        {"updateBonStock", Json::array({bon.toJson()}), [&] { service->updateBonStock(bon); }},
        {"saveExpressionBesoin", Json::array({eb.toJson()}), [&] { service->addExpressionBesoin(eb); }},
        {"saveExpressionBesoin", Json::array({eb.toJson()}), [&] { service->updateExpressionBesoin(eb); }},
        // Reads without a repository operation of their own filter the list.
        {"getStocksEmplacement", Json::array(),
         [&] { EXPECT_EQ(service->getStocksEmplacementByArticle("a1").size(), 1u); }},
        {"getMouvementsStock", Json::array(),
         [&] { EXPECT_EQ(service->getMouvementsStockByType(TypeMouvement::entree).size(), 1u); }},
        {"getMouvementsStock", Json::array(), [&] { EXPECT_EQ(service->getMouvementStockById("m2")->id, "m2"); }},
        {"getExpressionsBesoins", Json::array(), [&] { EXPECT_TRUE(service->getExpressionBesoinById("eb1")); }},
    };
    expectForwardCases(repo, cases);

    // The working location is a preference of the client machine, so the number of forwarded calls
    // must not change. The key is the prefix followed by the user id.
    const auto n = repo.calls.size();
    service->setEmplacementDeTravail("u1", "E");
    EXPECT_EQ(repo.calls.size(), n);
    EXPECT_EQ(prefs.getString("emplacement_travail_u1"), "E");
    // A client has no local rows to observe, so the subscription comes back inactive.
    EXPECT_FALSE(service->watchStocksEmplacement([] {}).active());
}

TEST_F(StocksOps, ADeltaOnAMissingRowCreatesItAndConcurrentDeltasAllCount) {
    // The first delta below takes a row that does not exist yet to -3, so negative stock has to be
    // allowed beforehand.
    permettreStocksNegatifs();
    // Stored first because the variant call names no article: the new row gets its articleId, a9,
    // from this record.
    service->addArticleVariante(catalogue::ArticleVariante{.id = "v1", .articleId = "a9"});
    service->updateStockForEmplacement("a1", "E", -3);
    service->updateStockForEmplacementVariante("v1", "E", 2);

    auto a = service->getStockEmplacementByArticleAndEmplacement("a1", "E");
    ASSERT_TRUE(a);
    EXPECT_EQ(a->articleId, "a1");
    EXPECT_EQ(a->emplacementId, "E");
    EXPECT_EQ(a->quantite, -3);
    auto v = service->getStockEmplacementByVarianteAndEmplacement("v1", "E");
    ASSERT_TRUE(v);
    EXPECT_EQ(v->articleId, "a9");
    EXPECT_EQ(v->varianteId, "v1");
    EXPECT_EQ(v->quantite, 2);

    // The variant's row carries the variant's figure (its update and its
    // increment); the article a1 is not stored, so there is no figure to move.
    auto evs = events();
    // One event for adding the variant, one delta for a1's row, and three for the variant's stock:
    // the delta of its row plus the update and increment of its figure. Index 1 is therefore a1's
    // delta.
    ASSERT_EQ(evs.size(), 5u);
    EXPECT_EQ(service->getArticleVarianteById("v1")->stockActuel, 2);
    EXPECT_EQ(evs[1].collection + ":" + evs[1].documentId + ":" + evs[1].operation, "stock_emplacements:se_a1_E:delta");
    const Json payload = Json::parse(evs[1].payload);
    // The event holds the signed change and not the new quantity; a receiver adds it to what it
    // has, which lets changes made on two machines both count.
    EXPECT_EQ(payload["inc"], Json({{"quantite", -3.0}}));
    EXPECT_TRUE(DateTime::parse(payload["set"]["updatedAt"].get<std::string>()).isAtSameMomentAs(*a->updatedAt));
    // The text form of a UUID has 36 characters.
    EXPECT_EQ(payload["eventId"].get<std::string>().size(), 36u);

    constexpr int kPerThread = 20;
    // Both threads change the same row. If the read and the write were not in one transaction, two
    // threads could read the same quantity and one increment would be lost.
    auto work = [&] {
        for (int i = 0; i < kPerThread; ++i) service->updateStockForEmplacement("a1", "E", 1);
    };
    std::thread t1(work), t2(work);
    t1.join();
    t2.join();
    // From -3, two threads adding 20 each must end at exactly 37.
    EXPECT_EQ(service->getStockEmplacementByArticleAndEmplacement("a1", "E")->quantite, -3 + 2 * kPerThread);
    auto rows = db().collection<StockEmplacementIsar>().findAll();
    for (const auto& r : rows) EXPECT_TRUE(r.syncPending) << r.businessId;
}

TEST_F(StocksOps, ConcurrentStockChangesOfOneArticleAllCount) {
    catalogue::Article article{.id = "a1", .categorieId = "c", .code = "A1", .nom = "A", .stockActuel = 10,
                               .createdAt = kStocksT0, .updatedAt = kStocksT0};
    // The variant travels inside the article record and is also readable by its own id. That gives
    // an article write the chance to put back an old copy of it, which the check on av1 guards
    // against.
    article.variantes = {catalogue::ArticleVariante{.id = "av1", .articleId = "a1", .stockActuel = 5}};
    service->addArticle(article);
    // The variant's own stock moves separately; the article's stock changes must not undo it.
    service->updateArticleVarianteStock("av1", -2);

    constexpr int kPerThread = 10;
    auto work = [&] {
        for (int i = 0; i < kPerThread; ++i) service->updateStock("a1", -1);
    };
    std::thread t1(work), t2(work);
    t1.join();
    t2.join();
    // Twenty withdrawals of 1 take the figure from 10 to -10; updateStock applies them past zero.
    EXPECT_EQ(service->getArticleById("a1")->stockActuel, 10 - 2 * kPerThread);
    // 5 - 2 = 3. A value of 5 would mean that an article write had restored the variant as it was
    // when the article was added.
    EXPECT_EQ(service->getArticleVarianteById("av1")->stockActuel, 3);
    service->updateStock("absent", 1);  // nothing to change, nothing recorded
    EXPECT_EQ(events().back().documentId, "a1");
}

TEST_F(StocksOps, AWarehouseGetsOneDefaultLocationUnlessPulled) {
    // Added twice with the same id, to show that the second write does not create another default
    // location.
    service->addEntrepot(stocksTestEntrepot("W"));
    service->addEntrepot(stocksTestEntrepot("W"));
    auto locs = service->getEmplacementsByEntrepot("W");
    ASSERT_EQ(locs.size(), 1u);
    EXPECT_EQ(locs[0].id, "DEFAULT_EMP_W");
    EXPECT_EQ(locs[0].code, "DEFAULT_EMP_W");
    EXPECT_EQ(locs[0].nom, "EMP 1");
    EXPECT_TRUE(locs[0].isDefault);
    auto locRow = db().collection<EmplacementIsar>().findAll().at(0);
    // The default location is made silently: it has no pending mark and, as the event list below
    // shows, no event, while its warehouse has both.
    EXPECT_FALSE(locRow.syncPending);
    EXPECT_TRUE(db().collection<EntrepotIsar>().findAll().at(0).syncPending);
    // The second add of W is recorded as an insert as well.
    EXPECT_EQ(eventNames(events()), (std::vector<std::string>{"entrepots:W:insert", "entrepots:W:insert"}));

    // From the sync, or under a cloud pull: the pulled copy as it came.
    auto pulled = stocksTestEntrepot("P");
    // A date well in the past, so that a service stamping its own time on the record would be
    // noticed.
    pulled.updatedAt = DateTime::utc(2025, 1, 2);
    service->addEntrepot(pulled, true);
    {
        // Writes inside this block count as coming from the cloud, so a plain update must behave
        // like the fromSync add above. The block ends before the reads.
        IsarDatabaseService::OriginScope pull(*service, WriteOrigin::cloudPull);
        service->updateEntrepot(stocksTestEntrepot("Q").copyWith({.updatedAt = DateTime::utc(2025, 1, 3)}));
    }
    for (const std::string id : {"P", "Q"}) {
        SCOPED_TRACE(id);
        auto row = db().collection<EntrepotIsar>().query().where(EntrepotIsar::businessIdEqualTo(id)).findFirst();
        ASSERT_TRUE(row);
        EXPECT_FALSE(row->syncPending);
        EXPECT_TRUE(service->getEmplacementsByEntrepot(id).empty());
    }
    // The pulled date is kept; a fresh one would make the copy look newer than its source.
    EXPECT_TRUE(db().collection<EntrepotIsar>().query().where(EntrepotIsar::businessIdEqualTo("Q")).findFirst()
                    ->updatedAt->isAtSameMomentAs(DateTime::utc(2025, 1, 3)));
    // Still the two events of W: neither P nor Q added one, which keeps pulled data from being
    // sent back as a local change.
    EXPECT_EQ(events().size(), 2u);
}

TEST_F(StocksOps, ASecondDefaultLocationIsRefusedHereAndSkippedFromElsewhere) {
    // This already creates DEFAULT_EMP_W, the default that the attempts below collide with.
    service->addEntrepot(stocksTestEntrepot("W"));
    // Caught by hand so that the text can be compared too. It is spelled out instead of using the
    // constant, so a change to the message shows up here.
    try {
        service->addEmplacement(stocksTestEmplacement("E2", "W", true));
        FAIL() << "a second default location was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Cet entrepôt a déjà un emplacement par défaut");
    }
    // Making an existing location the default is the same second default.
    service->addEmplacement(stocksTestEmplacement("E3", "W"));
    EXPECT_THROW(service->updateEmplacement(stocksTestEmplacement("E3", "W", true)), std::runtime_error);
    {
        // The same write from a peer is dropped without an exception, since nobody is there to
        // correct it and one bad record should not stop the rest.
        IsarDatabaseService::OriginScope peer(*service, WriteOrigin::lanPeer);
        EXPECT_NO_THROW(service->addEmplacement(stocksTestEmplacement("E4", "W", true)));
    }
    // The same default location written again is no second one.
    EXPECT_NO_THROW(service->updateEmplacement(stocksTestEmplacement("DEFAULT_EMP_W", "W", true)));
    std::vector<std::string> ids;
    // A star marks a default location, which lets one comparison cover both which locations exist
    // and which is the default.
    for (const auto& e : service->getEmplacementsByEntrepot("W")) ids.push_back(e.id + (e.isDefault ? "*" : ""));
    // E2 and E4 are absent, and E3 has no star: the refused update left its stored row as it was.
    EXPECT_EQ(ids, (std::vector<std::string>{"DEFAULT_EMP_W*", "E3"}));
}

TEST_F(StocksOps, SoftDeletedRowsAreLeftOutOfReadsUntilUpdated) {
    // Creates DEFAULT_EMP_W, used by the first stock row. E1 then holds the other two, which makes
    // 3 for the warehouse.
    service->addEntrepot(stocksTestEntrepot("W"));
    service->addEmplacement(stocksTestEmplacement("E1", "W"));
    service->addStockEmplacement(stocksTestRow("a1", "DEFAULT_EMP_W", 4));
    service->addStockEmplacement(stocksTestRow("a1", "E1", 6));
    service->addStockEmplacement(stocksTestRow("a2", "E1", 1));
    // Stock written here is a change the cloud must receive.
    for (const auto& r : db().collection<StockEmplacementIsar>().findAll()) EXPECT_TRUE(r.syncPending) << r.businessId;
    EXPECT_TRUE(service->getStocksEmplacementByEntrepot("none").empty());
    EXPECT_EQ(service->getStocksEmplacementByEntrepot("W").size(), 3u);

    // Takes the two rows of E1 out of the warehouse's list, although they are not deleted
    // themselves. The next call deletes the remaining row, so the list becomes empty for two
    // different reasons.
    service->deleteEmplacement("E1");
    service->deleteStockEmplacementById(StockEmplacement::buildId("a1", "DEFAULT_EMP_W"));
    // Rows of a deleted location are out of the warehouse's list; nothing cascades.
    EXPECT_TRUE(service->getStocksEmplacementByEntrepot("W").empty());
    // Reading by location does not look at whether the location is deleted, so a1 and a2 are still
    // found there.
    EXPECT_EQ(service->getStocksEmplacementByEmplacement("E1").size(), 2u);
    EXPECT_EQ(service->getStocksEmplacementByArticle("a1").size(), 1u);
    EXPECT_FALSE(service->getStockEmplacementByArticleAndEmplacement("a1", "DEFAULT_EMP_W"));

    service->deleteEntrepot("W");
    EXPECT_TRUE(service->getEntrepots().empty());
    EXPECT_TRUE(service->getEntrepotsActifs().empty());
    // Just the default location is left: E1 was deleted above, and deleting the warehouse does not
    // reach its locations.
    EXPECT_EQ(service->getEmplacements().size(), 1u);
    // The row stays in the store with a mark, so that the deletion can still be passed on.
    EXPECT_EQ(db().collection<EntrepotIsar>().count(), 1);

    // Writing the warehouse again under the same id brings it back: the deletion mark is cleared
    // on the same row, and the change is pending for the cloud.
    service->updateEntrepot(stocksTestEntrepot("W"));
    auto row = db().collection<EntrepotIsar>().findAll().at(0);
    EXPECT_FALSE(row.deletePending);
    EXPECT_TRUE(row.syncPending);
    EXPECT_EQ(service->getEntrepots().size(), 1u);
}

TEST_F(StocksOps, ListsComeNewestFirst) {
    // Each pair is added oldest first, the reverse of what is expected, so that plain insertion
    // order would fail. The creation dates are equal and cannot decide the order.
    service->addMouvementStock(MouvementStock{.id = "m-old", .date = DateTime::utc(2026, 1, 1), .createdAt = kStocksT0});
    service->addMouvementStock(MouvementStock{.id = "m-new", .date = DateTime::utc(2026, 2, 1), .createdAt = kStocksT0});
    service->addMouvementStock(MouvementStock{.id = "m-out", .type = TypeMouvement::sortie, .date = DateTime::utc(2026, 3, 1), .createdAt = kStocksT0});
    service->addBonStock(BonStock{.id = "b-old", .date = DateTime::utc(2026, 1, 1), .createdAt = kStocksT0});
    service->addBonStock(BonStock{.id = "b-new", .date = DateTime::utc(2026, 2, 1), .createdAt = kStocksT0});
    service->addExpressionBesoin({.id = "e-old", .numero = "1", .dateCreation = DateTime::utc(2026, 1, 1)});
    service->addExpressionBesoin({.id = "e-new", .numero = "2", .dateCreation = DateTime::utc(2026, 2, 1)});

    // Generic because it serves movements, vouchers and requisitions, which have an id in common.
    auto ids = [](const auto& list) {
        std::vector<std::string> out;
        for (const auto& x : list) out.push_back(x.id);
        return out;
    };
    EXPECT_EQ(ids(service->getMouvementsStock()), (std::vector<std::string>{"m-out", "m-new", "m-old"}));
    // m-old and m-new were added without a type, so this also relies on entree being the default
    // of the record.
    EXPECT_EQ(ids(service->getMouvementsStockByType(TypeMouvement::entree)), (std::vector<std::string>{"m-new", "m-old"}));
    EXPECT_EQ(ids(service->getBonsStock()), (std::vector<std::string>{"b-new", "b-old"}));
    EXPECT_EQ(ids(service->getExpressionsBesoins()), (std::vector<std::string>{"e-new", "e-old"}));
}

TEST_F(StocksOps, WorkingLocationIsStoredOnTheUserRowWithoutEvent) {
    auto user = UserIsar::fromDomain(users::User{.id = "u1", .username = "alice"});
    // Put straight into the store and not through the service, so that the event list is still
    // empty when the location is set.
    db().writeTxn([&] { db().collection<UserIsar>().put(user); });
    service->setEmplacementDeTravail("u1", "E");
    // An unknown user is ignored: nothing is thrown, and the check below confirms that no user row
    // was created.
    service->setEmplacementDeTravail("nobody", "E");
    auto row = db().collection<UserIsar>().query().where(UserIsar::businessIdEqualTo("u1")).findFirst();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->emplacementDeTravailId, "E");
    EXPECT_FALSE(db().collection<UserIsar>().query().where(UserIsar::businessIdEqualTo("nobody")).findFirst());
    EXPECT_TRUE(events().empty());
}

TEST_F(StocksOps, RowsOfSeveralArticlesInOneReadLeaveTheDeletedOut) {
    service->addStockEmplacement(stocksTestRow("a1", "e1", 2));
    service->addStockEmplacement(stocksTestRow("a1", "e2", 3));
    service->addStockEmplacement(stocksTestRow("a2", "e1", 5));
    service->addStockEmplacement(stocksTestRow("a3", "e1", 7));
    service->deleteStockEmplacementById(StockEmplacement::buildId("a1", "e2"));
    std::vector<std::string> ids;
    // Each exclusion has its own case: a1's row at e2 is deleted, a3 has a row but is not asked
    // for, and "none" has no rows.
    for (const auto& row : service->getStocksEmplacementByArticles({"a1", "a2", "none"})) ids.push_back(row.id);
    // Sorted because this read promises no order.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<std::string>{StockEmplacement::buildId("a1", "e1"), StockEmplacement::buildId("a2", "e1")}));
    // No ids means no rows, not an absent filter that would return the whole table.
    EXPECT_TRUE(service->getStocksEmplacementByArticles({}).empty());
}

// Stores written before the figures followed their rows hold figures of their
// own: the opening sets each to the sum of its rows, once, and says so to the
// cloud under an id of the record alone, so that a second site correcting the
// same figure (or this one again) is taken in once.
TEST_F(StocksOps, OpeningSetsFiguresToTheSumOfTheirRowsOnceUnderAnIdOfTheRecord) {
    service->addArticle(catalogue::Article{.id = "a1", .nom = "A1", .createdAt = kStocksT0, .updatedAt = kStocksT0});
    // Has a figure but no stock row, the case that the correction must leave untouched.
    service->addArticle(catalogue::Article{.id = "a2", .nom = "A2", .stockActuel = 4, .createdAt = kStocksT0,
                                           .updatedAt = kStocksT0});
    service->addArticleVariante(catalogue::ArticleVariante{.id = "v1", .articleId = "a1"});
    service->addStockEmplacement(stocksTestRow("a1", "e1", 5));
    service->addStockEmplacement(stocksTestRow("a1", "e2", 7));
    // Names article a1 but belongs to variant v1. Its 3 counts for the variant alone, so a1 stays
    // at 5 + 7 = 12.
    service->addStockEmplacement(StockEmplacement{.id = StockEmplacement::buildVarianteId("v1", "e1"),
                                                  .articleId = "a1", .varianteId = "v1", .emplacementId = "e1",
                                                  .quantite = 3});
    EXPECT_EQ(service->getArticleById("a1")->stockActuel, 12) << "the rows written bring their figure";
    EXPECT_EQ(service->getArticleVarianteById("v1")->stockActuel, 3);
    {
        // The figures an older version left apart from its rows.
        SqliteConnection c((dir.path() / "tavrin_erp.sqlite").string(), SqliteConnection::Mode::readWrite);
        c.exec("UPDATE \"" + ArticleIsar::schema().name() + "\" SET \"stockActuel\" = -3 WHERE \"businessId\" = 'a1'");
        c.exec("UPDATE \"" + ArticleVarianteIsar::schema().name() +
               "\" SET \"stockActuel\" = 9 WHERE \"businessId\" = 'v1'");
        // The store was opened before, so the one-time correction is already noted as done.
        // Emptying this table makes it due again at the next opening.
        c.exec("DELETE FROM \"_migrations\"");
    }
    reopen();
    EXPECT_EQ(service->getArticleById("a1")->stockActuel, 12);
    EXPECT_EQ(service->getArticleVarianteById("v1")->stockActuel, 3);
    EXPECT_EQ(service->getArticleById("a2")->stockActuel, 4) << "stock held without any row stays";
    // Keyed by event id, and filtered by the prefix of the correction's ids, since the earlier
    // writes left events of their own.
    std::map<std::string, Json> corrections;
    for (const auto& e : events())
        if (e.eventId.rfind("stock_figures_from_rows:", 0) == 0) corrections[e.eventId] = Json::parse(e.payload);
    // Each increment is the sum of the rows minus the stored figure: 12 - (-3) = 15 for a1 and 3 -
    // 9 = -6 for v1. There is no entry for a2, whose figure was left alone.
    EXPECT_EQ(corrections, (std::map<std::string, Json>{
                               {"stock_figures_from_rows:articles:a1", Json{{"inc", {{"stockActuel", 15.0}}}}},
                               {"stock_figures_from_rows:article_variantes:v1", Json{{"inc", {{"stockActuel", -6.0}}}}}}));

    // Once: a figure moved alone afterwards (goods sold without a location) stays so.
    service->updateStock("a1", -2);
    reopen();
    // 12 - 2 = 10, although the rows still add up to 12. A correction that ran at each opening
    // would put 12 back and undo the sale.
    EXPECT_EQ(service->getArticleById("a1")->stockActuel, 10);
}

}  // namespace
}  // namespace tavrin::stocks_ops_test
