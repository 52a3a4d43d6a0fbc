/*
 * Checks that each count method of the database service agrees with the matching list read. One
 * test seeds a few records through the service, then runs a table of cases, each pairing a count
 * call with a list call and an expected number. Seeding must come first, because the cases query
 * the same service when the loop calls them. A last check goes beneath the service, to the stored
 * rows.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/catalogue/famille_isar.h"
#include "database_service_fixture.h"

namespace tavrin::counts_test {
namespace {

using testing::DatabaseServiceTest;

using CollectionCountsTest = DatabaseServiceTest;

// Each count equals the size of the list read it stands for, a family whose
// deleted rows stay stored (unseen) until the cloud has the deletion included.
TEST_F(CollectionCountsTest, EachCountIsTheSizeOfItsListRead) {
    // Three families go in and f2 is then deleted, so the service must report 2 while the
    // collection holds 3 rows.
    for (const char* id : {"f1", "f2", "f3"}) service->addFamille(catalogue::Famille{.id = id, .code = id, .nom = id});
    service->deleteFamille("f2");  // still stored, marked for the cloud
    for (const char* id : {"a1", "a2"})
        service->addArticle(catalogue::Article{.id = id, .categorieId = "c1", .code = std::string("ART-") + id, .nom = id});
    // Read before u1 is added, so the expected value is relative: with one account already
    // present, the case expects 1 + 1 = 2.
    const auto seededUsers = static_cast<std::int64_t>(service->getUsers().size());  // the first start's account
    service->addUser(users::User{.id = "u1", .username = "awa", .email = "awa@example.com"});
    service->saveTablesSalle({clients::TableSalle{.id = "t1", .nom = "T1"}, clients::TableSalle{.id = "t2", .nom = "T2"}});

    struct Case {
        const char* name;
        std::function<std::int64_t()> count;
        std::function<std::size_t()> listSize;
        std::int64_t expected;
    };
    const std::vector<Case> cases = {
        {"familles", [&] { return service->countFamilles(); }, [&] { return service->getFamilles().size(); }, 2},
        {"articles", [&] { return service->countArticles(); }, [&] { return service->getArticles().size(); }, 2},
        {"users", [&] { return service->countUsers(); }, [&] { return service->getUsers().size(); }, seededUsers + 1},
        {"tables", [&] { return service->countTablesSalle(); }, [&] { return service->getTablesSalle().size(); }, 2},
        {"ventes", [&] { return service->countVentes(); }, [&] { return service->getVentes().size(); }, 0},
    };
    // EXPECT_EQ does not stop the test on failure, so the remaining cases still run, and the
    // streamed name tells which one failed.
    for (const auto& c : cases) {
        EXPECT_EQ(c.count(), c.expected) << c.name;
        EXPECT_EQ(c.count(), static_cast<std::int64_t>(c.listSize())) << c.name;
    }
    EXPECT_EQ(db().collection<FamilleIsar>().count(), 3) << "the deleted family is still stored";
}

}  // namespace
}  // namespace tavrin::counts_test
