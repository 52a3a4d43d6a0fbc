#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/catalogue/article_isar.h"
#include "core/database/isar_models/stocks/emplacement_isar.h"
#include "core/database/isar_models/stocks/stock_emplacement_isar.h"
#include "database_service_fixture.h"

namespace tavrin::plans_test {
namespace {

using testing::DatabaseServiceTest;

// The planner's plan for the statement a query of the store runs (its
// WHERE, its ORDER BY, its LIMIT), one step a line.
template <class Row>
std::string planOfRead(store::Store& db, const store::Filter& where, std::vector<store::Sort> sorts = {},
                       std::optional<std::int64_t> limit = std::nullopt) {
    const auto& s = Row::schema();
    std::vector<SqlValue> params;
    std::string sql = "EXPLAIN QUERY PLAN SELECT " + s.sql().selectColumns + " FROM " + s.sql().table + " WHERE " +
                      where.toSql(s, params) + store::detail::sortSql(s, sorts);
    if (limit) {
        sql += " LIMIT ? OFFSET 0";
        params.push_back(*limit);
    }
    std::string plan;
    db.withReadConnection([&](SqliteConnection& c) {
        auto& st = c.prepare(sql);
        st.bindAll(params);
        while (st.step()) plan += st.columnText(3) + "\n";
        st.reset();
    });
    return plan;
}

// The hot reads of served rows ("not deleted" as the screens and the LAN
// ask it: an equality on the mark) walk the index they were written for.
class QueryPlansTest : public DatabaseServiceTest {
protected:
    struct Case {
        const char* name;
        std::function<std::string()> plan;
        const char* index;
    };
    std::vector<Case> hotReads() {
        const auto live = store::Filter::equalTo("deletePending", false);
        return {
            {"stock lines of some articles",
             [&, live] {
                 return planOfRead<StockEmplacementIsar>(db(),
                                                         store::Filter::anyOf("articleId", {"a1", "a2", "a3"}) && live);
             },
             "StockEmplacementIsar_articleId"},
            {"stock lines of one article",
             [&, live] { return planOfRead<StockEmplacementIsar>(db(), StockEmplacementIsar::articleIdEqualTo("a1") && live); },
             "StockEmplacementIsar_articleId"},
            {"locations of a warehouse",
             [&, live] { return planOfRead<EmplacementIsar>(db(), EmplacementIsar::entrepotIdEqualTo("w1") && live); },
             "EmplacementIsar_entrepotId"},
            {"first articles by name",
             [&, live] { return planOfRead<ArticleIsar>(db(), live, {store::Sort::asc("nom")}, 50); },
             "ArticleIsar_nom"},
        };
    }
    void expectIntendedIndexes() {
        for (const auto& c : hotReads()) {
            const std::string plan = c.plan();
            EXPECT_NE(plan.find(c.index), std::string::npos) << c.name << ":\n" << plan;
            EXPECT_EQ(plan.find("deletePending"), std::string::npos) << c.name << ":\n" << plan;
        }
    }
};

TEST_F(QueryPlansTest, NotDeletedEqualityKeepsTheIndexTheReadMeant) { expectIntendedIndexes(); }

// A file made when the mark had a value index of its own loses it on opening
// (an index that only carries the mark behind other columns may stay).
TEST_F(QueryPlansTest, AnOlderFileLosesTheMarkIndexOnOpening) {
    for (const char* table : {"StockEmplacementIsar", "EmplacementIsar", "ArticleIsar"})
        db().withWriteConnection([&](SqliteConnection& c) {
            c.exec(std::string("CREATE INDEX \"") + table + "_deletePending\" ON \"" + table + "\" (\"deletePending\")");
        });
    reopen();
    std::string left;
    db().withReadConnection([&](SqliteConnection& c) {
        auto& st = c.prepare(
            "SELECT m.name FROM sqlite_master AS m WHERE m.type = 'index' AND "
            "(SELECT i.name FROM pragma_index_info(m.name) AS i WHERE i.seqno = 0) = 'deletePending'");
        while (st.step()) left += st.columnText(0) + " ";
        st.reset();
    });
    EXPECT_EQ(left, "");
    expectIntendedIndexes();
}

}  // namespace
}  // namespace tavrin::plans_test
