// Case-insensitive searches on indexed text answer from the folded column:
// they must find what a full scan comparing folded text finds, in the order
// of the folding collation, on new files and on files written before the
// column existed.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/database/store/store.h"
#include "platform/text.h"
#include "temp_dir.h"

namespace tavrin::store {
namespace {

// Fills a store with names chosen for awkward case folding, then runs each kind of
// case-insensitive filter and compares the resulting list with one worked out in memory from
// findAll. Two structs describe the same table: the current one, where nom is indexed, and an
// earlier one, where it is not. The first test writes through the current schema. The second
// writes through the earlier one, closes the store and reopens the same file with the current
// schema. Both then go through the same comparison, which expects the rows of kFoldedTestNames to
// be in the collection already.
struct FoldedTestArticle {
    std::int64_t id = kAutoIncrement;
    std::string businessId;
    std::string nom;
    // Store::open takes the schema by address; the function-local static is built once and stays
    // valid for every store the tests open.
    static const CollectionSchema<FoldedTestArticle>& schema() {
        static const CollectionSchema<FoldedTestArticle> s("FoldedTestArticle", &FoldedTestArticle::id, {
            prop("businessId", &FoldedTestArticle::businessId, Index::uniqueReplace()),
            prop("nom", &FoldedTestArticle::nom, Index::value()),
        });
        return s;
    }
};

// The same table as the program wrote it before names kept a folded form.
struct FoldedTestArticleV1 {
    std::int64_t id = kAutoIncrement;
    std::string businessId;
    std::string nom;
    static const CollectionSchema<FoldedTestArticleV1>& schema() {
        // The table name is the same as in FoldedTestArticle, so the later open finds these rows
        // as its own.
        static const CollectionSchema<FoldedTestArticleV1> s("FoldedTestArticle", &FoldedTestArticleV1::id, {
            prop("businessId", &FoldedTestArticleV1::businessId, Index::uniqueReplace()),
            prop("nom", &FoldedTestArticleV1::nom),
        });
        return s;
    }
};

// A name's position becomes its businessId: "École" is 0, "école" 1, "ÉCOLE" 2. Names that differ
// only by case are there to produce ties in the sort.
const std::vector<std::string> kFoldedTestNames = {
    "École", "école", "ÉCOLE", "Écrou", "eclair", "Éclair", "straße", "STRASSE", "Straßburg", "ß", "ẞ",
    "zèbre", "Zèbre", "ÆON", "æther", "abc", "ABC", "Abc", "", "Ça va", "ça", "CA", "Ωmega", "ωmega",
};

// Keeps row order, so comparing two of these lists checks the order as well as the matches.
std::vector<std::string> foldedTestNoms(const std::vector<FoldedTestArticle>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.nom);
    return out;
}

// What a full scan gives: every row that passes, by folded name then key.
template <class Pred>
std::vector<std::string> foldedTestScan(Collection<FoldedTestArticle> col, Pred keep) {
    auto all = col.findAll();
    // The predicate receives the name already folded, so callers must fold their probe too.
    std::erase_if(all, [&](const FoldedTestArticle& a) { return !keep(text::foldCase(a.nom)); });
    // Must be stable: "abc", "ABC" and "Abc" compare equal, and only the order findAll gave them
    // decides which comes first.
    std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return text::compareFolded(a.nom, b.nom) < 0;
    });
    return foldedTestNoms(all);
}

void expectFoldedSearchesMatchScans(Collection<FoldedTestArticle> col) {
    // Some probes match at one place only: "ole" ends "École", "BR" sits inside "zèbre", and "x"
    // is in no name.
    for (std::string probe : {"", "é", "É", "éc", "ÉCO", "ecl", "str", "straß", "STRASS", "ß", "ẞ", "z", "zè",
                              "ÆO", "a", "ab", "ça", "Ç", "c", "ω", "Ω", "x", "ole", "BR", "ABC"}) {
        const std::string f = text::foldCase(probe);
        EXPECT_EQ(foldedTestNoms(col.query().where(Filter::startsWith("nom", probe, false)).sortBy("nom").findAll()),
                  foldedTestScan(col, [&](const std::string& n) { return n.starts_with(f); }))
            << "startsWith " << probe;
        EXPECT_EQ(foldedTestNoms(col.query().where(Filter::contains("nom", probe, false)).sortBy("nom").findAll()),
                  foldedTestScan(col, [&](const std::string& n) { return probe.empty() || n.find(f) != n.npos; }))
            << "contains " << probe;
        EXPECT_EQ(foldedTestNoms(col.query().where(Filter::endsWith("nom", probe, false)).sortBy("nom").findAll()),
                  foldedTestScan(col, [&](const std::string& n) { return n.ends_with(f); }))
            << "endsWith " << probe;
        EXPECT_EQ(foldedTestNoms(col.query().where(Filter::equalTo("nom", probe, false)).sortBy("nom").findAll()),
                  foldedTestScan(col, [&](const std::string& n) { return n == f; }))
            << "equalTo " << probe;
        // The bound is strict: names that fold to the probe itself stay out, and the empty probe
        // finds nothing.
        EXPECT_EQ(foldedTestNoms(col.query().where(Filter::lessThan("nom", probe, false, false)).sortBy("nom").findAll()),
                  foldedTestScan(col, [&](const std::string& n) { return n < f; }))
            << "lessThan " << probe;
    }
    // A page of a prefix, as a till's search shows it.
    auto page = col.query().where(Filter::startsWith("nom", "É", false)).sortBy("nom").offset(1).limit(3).findAll();
    auto scan = foldedTestScan(col, [](const std::string& n) { return n.starts_with("é"); });
    // Five names match, so the scan has the four entries this slice needs; skipping "Éclair"
    // leaves "École", "école", "ÉCOLE".
    EXPECT_EQ(foldedTestNoms(page), std::vector<std::string>(scan.begin() + 1, scan.begin() + 4));
}

TEST(StoreFoldedTextTest, CaseInsensitiveSearchesFindWhatAFullScanFindsInTheSameOrder) {
    // Declared before the store, so the directory is destroyed after it.
    tavrin::testing::TempDir dir;
    auto st = Store::open(dir.file("f.sqlite"), {&FoldedTestArticle::schema()},
                          {.durability = Store::Durability::relaxedForTests});
    auto col = st->collection<FoldedTestArticle>();
    st->writeTxn([&] {
        int n = 0;
        // Each businessId is distinct, so the unique-replace index drops no row.
        for (const auto& nom : kFoldedTestNames) col.put(FoldedTestArticle{.businessId = std::to_string(n++), .nom = nom});
    });
    expectFoldedSearchesMatchScans(col);

    // Replacing an object refolds its name.
    col.put(FoldedTestArticle{.businessId = "0", .nom = "Zoé"});
    EXPECT_EQ(col.query().where(Filter::startsWith("nom", "ZOÉ", false)).count(), 1);
    // Three names folded to this one; businessId 0 was "École" and is now "Zoé", which leaves two.
    EXPECT_EQ(col.query().where(Filter::equalTo("nom", "ÉCOLE", false)).count(), 2);
    st->close();
}

TEST(StoreFoldedTextTest, AnOlderFileGetsTheFoldedColumnFilledFromItsRows) {
    tavrin::testing::TempDir dir;
    const auto path = dir.file("ancien.sqlite");
    {
        auto old = Store::open(path, {&FoldedTestArticleV1::schema()}, {.durability = Store::Durability::relaxedForTests});
        auto col = old->collection<FoldedTestArticleV1>();
        int n = 0;
        for (const auto& nom : kFoldedTestNames) col.put(FoldedTestArticleV1{.businessId = std::to_string(n++), .nom = nom});
        // The index such files had: the name under the folding collation.
        old->withWriteConnection([](SqliteConnection& c) {
            // SQLite has no such collation built in, so the statement must run on a connection
            // that has it registered.
            c.exec(R"(CREATE INDEX "FoldedTestArticle_nom_ci" ON "FoldedTestArticle" ("nom" COLLATE TAVRIN_FOLD))");
        });
        // The old store lets go of the file before the new schema opens it.
        old->close();
    }
    // No article is put after this open, so whatever the searches find comes from rows written
    // under the old schema.
    auto st = Store::open(path, {&FoldedTestArticle::schema()}, {.durability = Store::Durability::relaxedForTests});
    auto col = st->collection<FoldedTestArticle>();
    // Written out by hand, independent of the scan. "eclair" is absent because folding evens out
    // case, not accents; the three spellings of "école" tie and keep insertion order.
    EXPECT_EQ(foldedTestNoms(col.query().where(Filter::startsWith("nom", "éc", false)).sortBy("nom").findAll()),
              (std::vector<std::string>{"Éclair", "École", "école", "ÉCOLE", "Écrou"}));
    expectFoldedSearchesMatchScans(col);

    std::vector<std::string> indexes;
    st->withReadConnection([&](SqliteConnection& c) {
        auto& q = c.prepare("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ? ORDER BY name");
        q.bind(1, std::string("FoldedTestArticle"));
        while (q.step()) indexes.push_back(q.columnText(0));
        // The statement is held by reference and outlives this lambda; the reset leaves no read
        // open on it.
        q.reset();
    });
    EXPECT_EQ(std::count(indexes.begin(), indexes.end(), "FoldedTestArticle_nom_ci"), 0) << "the old index goes";
    EXPECT_EQ(std::count(indexes.begin(), indexes.end(), "FoldedTestArticle_nom_folded"), 1);
    st->close();
}

}  // namespace
}  // namespace tavrin::store
