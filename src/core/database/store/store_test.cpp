/*
 * Runs the store against real SQLite files in temporary directories: round trips of objects, index
 * rules, queries, watchers, nested transactions, threads, upgrades of older files and composite
 * indexes. Small record types carry a static schema that ties property names to members and may
 * give them an index; the fixture opens a new database with one of them and closes it after the
 * test. Tests mostly write and read through a collection handle, but some go down to the SQLite
 * connection to count log pages, trace statements or read the catalogue. Watcher callbacks queue
 * in a manual dispatcher, so their counters mean nothing until it is drained.
 */
#include "core/database/store/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <functional>
#include <string_view>
#include <thread>

#include "platform/dispatcher.h"
#include "temp_dir.h"

namespace tavrin::store {
namespace {

enum class StoreTestStatut { brouillon, validee, annulee };
// Names are paired with enumerators by position alone, so the two lists must be reordered
// together. The unnamed parameter carries no value; its type selects the overload.
constexpr auto enumTable(StoreTestStatut) {
    return EnumTable<StoreTestStatut, 3>{"StoreTestStatut", {"brouillon", "validee", "annulee"}};
}

// Element of a list held inside an item: it has no id and no collection of its own, hence an
// embedded schema instead of a collection schema.
struct StoreTestLine {
    std::string article;
    double quantite = 0;
    std::optional<std::string> note;
    static const EmbeddedSchema<StoreTestLine>& schema() {
        // A function-local static is built on the first call and shared after that, so callers may
        // keep the reference.
        static const EmbeddedSchema<StoreTestLine> s("StoreTestLine", {
            prop("article", &StoreTestLine::article),
            prop("quantite", &StoreTestLine::quantite),
            prop("note", &StoreTestLine::note),
        });
        return s;
    }
};

// Covers the kinds of member the store must carry: text, real, integer, boolean, enum, date,
// optional forms of some of these, embedded objects and a list of texts.
struct StoreTestItem {
    // Stays at the marker until a put assigns a key and writes it back here, which is why later
    // code can read id from the object it stored.
    std::int64_t id = kAutoIncrement;
    std::string businessId;
    std::string reference;
    std::string nom;
    double montant = 0;
    std::optional<double> remise;
    std::int64_t quantite = 0;
    std::optional<std::int64_t> rang;
    bool actif = false;
    StoreTestStatut statut = StoreTestStatut::brouillon;
    DateTime date;
    std::optional<DateTime> validatedAt;
    std::vector<StoreTestLine> lignes;
    std::vector<std::string> tags;

    static const CollectionSchema<StoreTestItem>& schema() {
        // The two unique indexes act differently on a clash: businessId replaces the object that
        // holds the value, reference refuses the put. The extra argument of statut is the fallback
        // for a stored name that matches no enumerator. The listing order here does not set the
        // property ids.
        static const CollectionSchema<StoreTestItem> s("StoreTestItem", &StoreTestItem::id, {
            prop("businessId", &StoreTestItem::businessId, Index::uniqueReplace()),
            prop("reference", &StoreTestItem::reference, Index::uniqueHash()),
            prop("nom", &StoreTestItem::nom, Index::value()),
            prop("montant", &StoreTestItem::montant),
            prop("remise", &StoreTestItem::remise),
            prop("quantite", &StoreTestItem::quantite),
            prop("rang", &StoreTestItem::rang),
            prop("actif", &StoreTestItem::actif, Index::value()),
            prop("statut", &StoreTestItem::statut, Index::hash(), StoreTestStatut::brouillon),
            prop("date", &StoreTestItem::date, Index::value()),
            prop("validatedAt", &StoreTestItem::validatedAt),
            prop("lignes", &StoreTestItem::lignes),
            prop("tags", &StoreTestItem::tags),
        });
        return s;
    }
};

// The same table as an older version of the program wrote it: fewer properties.
struct StoreTestItemV1 {
    // The members must be a subset of the full item's, with the same names, for the upgrade test
    // to find the old values again.
    std::int64_t id = kAutoIncrement;
    std::string businessId;
    std::string reference;
    static const CollectionSchema<StoreTestItemV1>& schema() {
        // The table name is that of the full item on purpose: opening the same file with the
        // larger schema then meets an existing table that lacks columns.
        static const CollectionSchema<StoreTestItemV1> s("StoreTestItem", &StoreTestItemV1::id, {
            prop("businessId", &StoreTestItemV1::businessId, Index::uniqueReplace()),
            prop("reference", &StoreTestItemV1::reference, Index::uniqueHash()),
        });
        return s;
    }
};

// Leaves id at the auto-increment marker, so a put treats the result as a new object unless its
// business identifier is already taken.
StoreTestItem makeStoreItem(std::string bid, std::string ref, std::string nom = "x") {
    StoreTestItem it;
    it.businessId = std::move(bid);
    it.reference = std::move(ref);
    it.nom = std::move(nom);
    return it;
}

class StoreTest : public ::testing::Test {
protected:
    // The dispatcher is not given to the store; tests hand it to each watch they start, which lets
    // them decide when callbacks run.
    void SetUp() override {
        dispatcher = std::make_shared<ManualDispatcher>();
        store = Store::open(dir.file("db.sqlite"), {&StoreTestItem::schema()});
    }
    void TearDown() override { store->close(); }
    Collection<StoreTestItem> items() { return store->collection<StoreTestItem>(); }

    // Members are destroyed in reverse order, so the directory object declared first outlives the
    // store whose file lies in it.
    tavrin::testing::TempDir dir;
    std::shared_ptr<ManualDispatcher> dispatcher;
    std::shared_ptr<Store> store;
};

TEST_F(StoreTest, PropertiesAreNumberedInNameOrderAndUnknownIdsFail) {
    // Sorted by name the thirteen properties run from actif (0), businessId (1) and date (2) to
    // tags (11) and validatedAt (12). The id member is the key and takes no number, so 13 is the
    // first invalid id.
    const auto& s = StoreTestItem::schema();
    EXPECT_EQ(s.propertyId("actif"), 0);
    EXPECT_EQ(s.propertyId("businessId"), 1);
    EXPECT_EQ(s.propertyId("validatedAt"), 12);
    StoreTestItem it = makeStoreItem("a", "R1");
    EXPECT_EQ(std::get<std::string>(s.readProperty(it, 1)), "a");
    try {
        // A try block is used instead of EXPECT_THROW because the message text is checked too;
        // FAIL marks the case where nothing was thrown.
        s.readProperty(it, 13);
        FAIL();
    } catch (const StoreError& e) {
        EXPECT_STREQ(e.what(), "Unknown property with id 13");
    }
    // The lower bound is checked as well, and on an embedded schema, which numbers its properties
    // separately.
    EXPECT_THROW(StoreTestLine::schema().readProperty(StoreTestLine{}, -1), StoreError);
}

TEST_F(StoreTest, RoundTripKeepsEveryKindOfValue) {
    StoreTestItem it = makeStoreItem("item-1", "R1", "Café");
    it.montant = std::nan("");
    it.remise = 2.5;
    it.quantite = -7;
    it.rang = 3;
    it.actif = true;
    it.statut = StoreTestStatut::annulee;
    // Milliseconds and microseconds are both non-zero, so a loss of precision in storage would
    // show in the epoch comparison below.
    it.date = DateTime::utc(2024, 3, 1, 12, 30, 15, 123, 456);
    it.lignes = {{"A", 1.5, std::nullopt}, {"B", 2, "urgent"}};
    it.tags = {"x", "y"};
    // The key comes back twice, as the return value and in the object's own id.
    std::int64_t key = items().put(it);
    EXPECT_EQ(it.id, key);

    auto back = items().get(key);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->businessId, "item-1");
    // A NaN amount is never read back: the property's default instead.
    EXPECT_EQ(back->montant, 0);
    EXPECT_EQ(back->remise, 2.5);
    EXPECT_EQ(back->quantite, -7);
    EXPECT_EQ(back->rang, 3);
    EXPECT_TRUE(back->actif);
    EXPECT_EQ(back->statut, StoreTestStatut::annulee);
    // Same instant, read back as a local value.
    EXPECT_TRUE(back->date.isAtSameMomentAs(it.date));
    EXPECT_FALSE(back->date.isUtc());
    EXPECT_EQ(back->date.microsecondsSinceEpoch(), it.date.microsecondsSinceEpoch());
    EXPECT_FALSE(back->validatedAt);
    ASSERT_EQ(back->lignes.size(), 2u);
    EXPECT_EQ(back->lignes[1].article, "B");
    EXPECT_EQ(back->lignes[1].note, "urgent");
    EXPECT_EQ(back->tags, (std::vector<std::string>{"x", "y"}));
}

// In an optional member, NaN for a real and kNullInt for an integer stand for no value. Writing
// them explicitly must read back as an empty optional, not as a number.
TEST_F(StoreTest, NullMarkersReadAsNone) {
    StoreTestItem it = makeStoreItem("a", "R1");
    it.remise = std::nan("");
    it.rang = kNullInt;
    items().put(it);
    auto back = items().get(it.id);
    EXPECT_FALSE(back->remise);
    EXPECT_FALSE(back->rang);
}

TEST_F(StoreTest, PutWithUsedBusinessIdReplacesThatObject) {
    StoreTestItem first = makeStoreItem("same", "R1", "premier");
    items().put(first);
    StoreTestItem second = makeStoreItem("same", "R2", "second");  // new object, no key
    items().put(second);
    // The second object had no key, so the put found the stored one through businessId and took
    // over its key; the reference moved from R1 to R2 with it.
    EXPECT_EQ(second.id, first.id);
    EXPECT_EQ(items().count(), 1);
    EXPECT_EQ(items().get(first.id)->nom, "second");

    // A writer that gives another key: the object holding the identifier goes.
    StoreTestItem third = makeStoreItem("same", "R3", "troisième");
    // An explicit key differs from the one that holds "same". Keeping both rows would break the
    // unique index, so the old row is removed and the count stays at 1 under key 500.
    third.id = 500;
    items().put(third);
    EXPECT_EQ(items().count(), 1);
    EXPECT_FALSE(items().get(first.id));
    EXPECT_EQ(items().getBy("businessId", "same")->id, 500);
}

// A put of a stored object writes its row and the index entries of the
// columns that changed, not those of every index: each is a page of the log
// synced at the commit. The log's growth counts the pages each put wrote.
TEST_F(StoreTest, AStoredObjectsPutWritesOnlyTheIndexesOfWhatChanged) {
    std::int64_t pageSize = 0;
    store->withWriteConnection([&](SqliteConnection& c) {
        auto& st = c.prepare("PRAGMA page_size");
        if (st.step()) pageSize = st.columnInt(0);
        st.reset();
    });
    // SQLite keeps the write-ahead log beside the database under the same name with "-wal" added.
    const auto log = std::filesystem::path(dir.file("db.sqlite").string() + "-wal");
    const auto pagesWrittenBy = [&](const std::function<void()>& put) {
        const auto before = std::filesystem::exists(log) ? std::filesystem::file_size(log) : 0;
        put();
        // A log frame is one page plus a 24-byte frame header. With 4096-byte pages, growth of
        // 8240 bytes divided by 4120 gives 2 pages. The log's own file header does not count, as
        // earlier writes have already put it there.
        return static_cast<std::int64_t>(std::filesystem::file_size(log) - before) / (pageSize + 24);
    };
    StoreTestItem it = makeStoreItem("a", "R1", "Abricot");
    it.date = DateTime::utc(2024, 1, 1);
    // The first put writes the row and its index entries, so it is kept out of the measurements
    // that follow.
    items().put(it);
    const std::int64_t key = it.id;

    // By its key, then by its identity alone (a new object of a used businessId).
    it.montant = 12.5;
    EXPECT_EQ(pagesWrittenBy([&] { items().put(it); }), 1) << "an unindexed column: the row alone";
    // The copy drops its key, so the stored row can be found through businessId alone. Changing
    // montant and nom touches the row and one index, hence 2 pages.
    StoreTestItem same = it;
    same.id = kAutoIncrement;
    same.montant = 13;
    same.nom = "Banane";
    EXPECT_EQ(pagesWrittenBy([&] { items().put(same); }), 2) << "the row and the name's index";
    EXPECT_EQ(same.id, key);

    const auto back = items().get(key);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->montant, 13);
    EXPECT_EQ(back->reference, "R1");
    // Looks the item up under its new and its old name: a put that skipped the index would still
    // find "abricot" or miss "banane".
    EXPECT_EQ(items().query().where(Filter::equalTo("nom", "banane", false)).count(), 1);
    EXPECT_EQ(items().query().where(Filter::equalTo("nom", "abricot", false)).count(), 0);
    // Unchanged, the put still writes it whole, as every put did.
    EXPECT_GT(pagesWrittenBy([&] { items().put(same); }), 2);
    EXPECT_EQ(items().count(), 1);
}

TEST_F(StoreTest, ClashOnAnotherUniqueIndexIsRefusedAndChangesNothing) {
    StoreTestItem a = makeStoreItem("a", "REF-1", "A");
    StoreTestItem b = makeStoreItem("b", "REF-2", "B");
    items().put(a);
    items().put(b);
    StoreTestItem clash = makeStoreItem("b", "REF-1", "B modifié");  // replaces b, but takes a's reference
    // The clash shares businessId with b and reference with a. Replacing b is allowed, taking
    // REF-1 is not, so the put must fail as a whole and leave b with its old name.
    EXPECT_THROW(items().put(clash), UniqueViolationError);
    EXPECT_EQ(items().count(), 2);
    EXPECT_EQ(items().getBy("businessId", "b")->nom, "B");
    EXPECT_EQ(items().getBy("businessId", "a")->reference, "REF-1");

    // Inside a larger transaction the refusal rolls back everything of it.
    EXPECT_THROW(store->writeTxn([&] {
        StoreTestItem c = makeStoreItem("c", "REF-3");
        items().put(c);
        items().put(clash);
    }), UniqueViolationError);
    EXPECT_EQ(items().count(), 2);

    // A caller that catches the refusal keeps its other writes.
    store->writeTxn([&] {
        StoreTestItem c = makeStoreItem("c", "REF-3");
        items().put(c);
        try {
            // The refused put undoes its own work only, including any replacement of b, so c
            // survives and the count goes from 2 to 3.
            items().put(clash);
        } catch (const UniqueViolationError&) {
        }
    });
    EXPECT_EQ(items().count(), 3);
    EXPECT_EQ(items().getBy("businessId", "b")->nom, "B");
}

TEST_F(StoreTest, TextValueIndexIgnoresCaseTheUnicodeWay) {
    for (auto [bid, nom] : std::vector<std::pair<std::string, std::string>>{
             {"1", "zèbre"}, {"2", "Éclair"}, {"3", "abricot"}, {"4", "École"}, {"5", "Banane"}}) {
        StoreTestItem it = makeStoreItem(bid, "R" + bid, nom);
        items().put(it);
    }
    // Names compare in folded form: "éclair" and "école" both start with é, which has a higher
    // code point than z, and l comes before o, which puts Éclair before École.
    auto sorted = items().query().sortBy("nom").findAll();
    std::vector<std::string> noms;
    for (auto& i : sorted) noms.push_back(i.nom);
    EXPECT_EQ(noms, (std::vector<std::string>{"abricot", "Banane", "zèbre", "Éclair", "École"}))
        << "accented capitals fold with their small letters and sort after z by code point";

    // The last argument turns case sensitivity off; left out, the match is exact, so "éclair" no
    // longer finds "Éclair".
    EXPECT_EQ(items().query().where(Filter::equalTo("nom", "éclair", false)).count(), 1);
    EXPECT_EQ(items().query().where(Filter::equalTo("nom", "éclair")).count(), 0);
    EXPECT_EQ(items().query().where(Filter::startsWith("nom", "éc", false)).count(), 2);
    EXPECT_EQ(items().query().where(Filter::contains("nom", "BR", false)).count(), 2);
    EXPECT_EQ(items().query().where(Filter::contains("nom", "br")).count(), 2);
    EXPECT_EQ(items().query().where(Filter::contains("nom", "BR")).count(), 0);
    // A percent sign is searched for as a plain character. Were it passed on as a LIKE wildcard,
    // it would match all five names.
    EXPECT_EQ(items().query().where(Filter::contains("nom", "%", false)).count(), 0);
    EXPECT_EQ(items().query().where(Filter::endsWith("nom", "ole")).count(), 1);
}

TEST_F(StoreTest, FiltersSortOffsetLimitCountAndDelete) {
    // Item i has its date i hours after midnight, quantity i, and status validee when i is odd, so
    // expected results can be worked out from i.
    for (int i = 0; i < 10; ++i) {
        StoreTestItem it = makeStoreItem("b" + std::to_string(i), "R" + std::to_string(i));
        it.date = DateTime::utc(2024, 1, 1).add(std::chrono::hours(i));
        it.statut = i % 2 ? StoreTestStatut::validee : StoreTestStatut::brouillon;
        it.quantite = i;
        items().put(it);
    }
    auto lo = DateTime::utc(2024, 1, 1, 2);
    auto q = items().query().where(Filter::between("date", lo, DateTime::utc(2024, 1, 1, 5)));
    EXPECT_EQ(q.count(), 4) << "both bounds included";
    // Moving the lower bound just past 02:00 drops item 2 and leaves 3, 4 and 5.
    EXPECT_EQ(items().query().where(Filter::between("date", lo.add(Duration(1)), DateTime::utc(2024, 1, 1, 5))).count(), 3);

    // The odd items by descending date are 9, 7, 5, 3, 1. Offset skips 9 and limit keeps 7 and 5,
    // so both must apply after the filter and the sort.
    auto page = items().query().where(Filter::equalTo("statut", StoreTestStatut::validee))
                    .sortBy("date", true).offset(1).limit(2).findAll();
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].quantite, 7);
    EXPECT_EQ(page[1].quantite, 5);

    // The true argument includes the bound: 0 and 1 on one side, 8 and 9 on the other, 4 in all.
    // Without it 8 would be missed.
    auto either = items().query().where(Filter::lessThan("quantite", 2) || Filter::greaterThan("quantite", 8, true));
    EXPECT_EQ(either.count(), 4);
    EXPECT_EQ(items().query().where(Filter::anyOf("businessId", {"b1", "b3", "zz"})).count(), 2);
    EXPECT_EQ(items().query().where(Filter::isNull("validatedAt")).count(), 10);

    // Returns the number of objects removed, here the five even items.
    EXPECT_EQ(items().query().where(Filter::equalTo("statut", StoreTestStatut::brouillon)).deleteAll(), 5);
    EXPECT_EQ(items().count(), 5);
    EXPECT_TRUE(items().deleteByKey(items().findAll().front().id));
    // Deleting a key that is not there reports false and does not throw.
    EXPECT_FALSE(items().deleteByKey(99999));
    items().clear();
    EXPECT_EQ(items().count(), 0);
}

TEST_F(StoreTest, UnknownEnumNameReadsTheFallback) {
    StoreTestItem it = makeStoreItem("a", "R1");
    it.statut = StoreTestStatut::validee;
    items().put(it);
    store->withWriteConnection([&](SqliteConnection& c) {
        // Written in SQL because the typed interface can't store a name outside the enum.
        c.execute("UPDATE \"StoreTestItem\" SET \"statut\" = ? WHERE id = ?", {std::string("inconnu"), it.id});
    });
    EXPECT_EQ(items().get(it.id)->statut, StoreTestStatut::brouillon);
}

TEST_F(StoreTest, WatchersAreToldAfterCommitOnlyAndOncePerTransaction) {
    int collectionCalls = 0, objectCalls = 0, otherObjectCalls = 0;
    StoreTestItem a = makeStoreItem("a", "R1");
    items().put(a);
    auto s1 = items().watch([&] { ++collectionCalls; }, dispatcher);
    auto s2 = items().watchObject(a.id, [&] { ++objectCalls; }, dispatcher);
    // Watches a key that no object has, to show that object watchers are filtered by key and not
    // called for each change of the collection.
    auto s3 = items().watchObject(a.id + 100, [&] { ++otherObjectCalls; }, dispatcher);

    store->writeTxn([&] {
        StoreTestItem b = makeStoreItem("b", "R2");
        items().put(b);
        a.nom = "changé";
        items().put(a);
        EXPECT_EQ(dispatcher->pending(), 0u) << "nothing is told before the commit";
    });
    // Callbacks run here, on the test's own thread. Two puts in one transaction give the
    // collection watcher a single call.
    dispatcher->drain();
    EXPECT_EQ(collectionCalls, 1);
    EXPECT_EQ(objectCalls, 1);
    EXPECT_EQ(otherObjectCalls, 0);

    EXPECT_THROW(store->writeTxn([&] {
        StoreTestItem c = makeStoreItem("c", "R3");
        items().put(c);
        throw std::runtime_error("abandon");
    }), std::runtime_error);
    dispatcher->drain();
    EXPECT_EQ(collectionCalls, 1) << "a rollback tells nobody";
    EXPECT_EQ(items().count(), 2);

    // Letting go of the subscription ends it. The other watch on object a goes on, which the clear
    // below proves.
    s1.reset();
    items().clear();
    dispatcher->drain();
    EXPECT_EQ(collectionCalls, 1) << "an ended subscription hears nothing";
    EXPECT_EQ(objectCalls, 2) << "clearing the collection changes every object";
}

// A batch of nested writes as one savepoint: kept whole when all pass;
// undone whole, and said so, when one of them fails, even one whose
// exception the batch caught; the transaction around it goes on.
TEST_F(StoreTest, OneSavepointBatchIsKeptOrUndoneWhole) {
    int calls = 0;
    auto sub = items().watch([&] { ++calls; }, dispatcher);
    EXPECT_TRUE(store->tryAsOneSavepoint([&] {
        // Each put runs in its own nested transaction inside the batch, yet the watcher hears of
        // the batch once.
        for (const char* id : {"a", "b"}) store->writeTxn([&] { items().put(makeStoreItem(id, id)); });
    }));
    dispatcher->drain();
    EXPECT_EQ(items().count(), 2);
    EXPECT_EQ(calls, 1);
    store->writeTxn([&] {
        StoreTestItem kept = makeStoreItem("before", "R9");
        items().put(kept);
        // c and e succeed and d fails, with its exception caught inside the batch. The result is
        // still false, and e is undone too although it was written after the failure.
        EXPECT_FALSE(store->tryAsOneSavepoint([&] {
            store->writeTxn([&] { items().put(makeStoreItem("c", "R3")); });
            try {
                store->writeTxn([&] {
                    items().put(makeStoreItem("d", "R4"));
                    throw std::runtime_error("refus");
                });
            } catch (const std::runtime_error&) {
            }
            store->writeTxn([&] { items().put(makeStoreItem("e", "R5")); });
        }));
        // An exception that leaves the batch is turned into false, so the surrounding transaction
        // is not unwound by it.
        EXPECT_FALSE(store->tryAsOneSavepoint([&] {
            items().put(makeStoreItem("f", "R6"));
            throw std::runtime_error("abandon");
        }));
        // Nested writes after a failed batch have their savepoints again.
        EXPECT_THROW(store->writeTxn([&] {
            items().put(makeStoreItem("g", "R7"));
            throw std::runtime_error("refus");
        }), std::runtime_error);
        StoreTestItem after = makeStoreItem("after", "R8");
        items().put(after);
    });
    dispatcher->drain();
    EXPECT_EQ(items().count(), 4) << "a, b, before and after";
    // One call for the first batch and one for the whole outer transaction; the undone batches add
    // none.
    EXPECT_EQ(calls, 2);
}

// Nested scopes opened one inside another with nothing written between them
// share one savepoint, opened with their first write; a scope that only
// reads opens none.
TEST_F(StoreTest, NestedScopesOpenOneSavepointWithTheirFirstWrite) {
    int savepoints = 0;
    // SQLite takes a plain C function pointer, so the lambda captures nothing and gets the counter
    // through the context argument. For statement events the last argument is the SQL text.
    const auto count = [](unsigned, void* out, void*, void* sql) {
        // The prefix test counts openings only; RELEASE and ROLLBACK TO statements start with
        // other words.
        if (std::string_view(static_cast<const char*>(sql)).starts_with("SAVEPOINT")) ++*static_cast<int*>(out);
        return 0;
    };
    store->withWriteConnection([&](SqliteConnection& c) { sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, count, &savepoints); });
    store->writeTxn([&] {
        store->writeTxn([&] {
            // A read in the second scope, before anything is written, must not open a savepoint.
            EXPECT_EQ(items().count(), 0);
            store->writeTxn([&] {
                store->writeTxn([&] {
                    items().put(makeStoreItem("a", "R1"));
                    items().put(makeStoreItem("b", "R2"));
                });
            });
        });
        store->writeTxn([&] { EXPECT_EQ(items().count(), 2); });
    });
    // The trace is removed while the counter still exists: it is a local, and closing the store
    // later may run more statements on this connection.
    store->withWriteConnection([](SqliteConnection& c) { sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr); });
    EXPECT_EQ(savepoints, 1);
    EXPECT_EQ(items().count(), 2);
}

// Whatever savepoint a failed nested scope stands on (its own, one it shares
// with the scopes around it, none when it only read), it undoes its own
// writes and nothing else, and the scopes around it go on.
TEST_F(StoreTest, AFailedNestedScopeUndoesItsOwnWritesOnly) {
    // Runs a body in a nested transaction, then throws, so the scope fails after its writes were
    // made. The exception is swallowed here, which lets the surrounding scope continue.
    const auto fails = [&](const std::function<void()>& body) {
        try {
            store->writeTxn([&] {
                body();
                throw std::runtime_error("refus");
            });
        } catch (const std::runtime_error&) {
        }
    };
    const auto has = [&](const std::string& id) {
        return items().query().where(Filter::equalTo("businessId", id)).count() == 1;
    };
    store->writeTxn([&] {
        store->writeTxn([&] {      // opens the savepoint the next two share
            fails([&] {            // shares it
                fails([&] { items().put(makeStoreItem("x1", "X1")); });  // shares it
                // Checked from inside the scope that shares the savepoint: x1 must already be
                // gone, without waiting for the outer rollback.
                EXPECT_FALSE(has("x1"));
                items().put(makeStoreItem("x2", "X2"));
            });
            EXPECT_EQ(items().count(), 0);
            items().put(makeStoreItem("kept1", "K1"));
            // The failing scope wrote nothing, so its rollback must not reach kept1, written just
            // before by the scope around it.
            fails([&] { EXPECT_TRUE(has("kept1")); });                 // read only
            fails([&] { items().put(makeStoreItem("x3", "X3")); });    // a savepoint of its own
            items().put(makeStoreItem("kept2", "K2"));
        });
        fails([&] {
            store->writeTxn([&] {
                // A batch in scopes that wrote nothing yet undoes only itself.
                EXPECT_FALSE(store->tryAsOneSavepoint([&] {
                    items().put(makeStoreItem("x5", "X5"));
                    throw std::runtime_error("abandon");
                }));
                items().put(makeStoreItem("x4", "X4"));
                // x4 is visible here and its own scope ends well, but the enclosing scope then
                // fails, so it must be missing from the final list.
                EXPECT_TRUE(has("x4"));
                EXPECT_FALSE(has("x5"));
            });
        });
        items().put(makeStoreItem("kept3", "K3"));
    });
    std::vector<std::string> stored;
    for (const auto& it : items().query().findAll()) stored.push_back(it.businessId);
    // No sort is asked for; the expected list follows the order in which the kept items were
    // written.
    EXPECT_EQ(stored, (std::vector<std::string>{"kept1", "kept2", "kept3"}));
}

TEST_F(StoreTest, TwoThreadsWritingAtOnceLoseNothing) {
    constexpr int kPerThread = 200;
    auto writer = [&](int t) {
        for (int i = 0; i < kPerThread; ++i) {
            StoreTestItem it = makeStoreItem("t" + std::to_string(t) + "-" + std::to_string(i),
                                             "R" + std::to_string(t) + "-" + std::to_string(i));
            store->writeTxn([&] {
                // The put and the count share one transaction. After round i the thread must find
                // i + 1 of its own items; the dash in the prefix keeps the two threads' names
                // apart.
                items().put(it);
                // Read-modify-write inside the transaction must see its own thread's state.
                auto mine = items().query().where(Filter::startsWith("businessId", "t" + std::to_string(t) + "-")).count();
                EXPECT_EQ(mine, i + 1);
            });
        }
    };
    std::thread t1(writer, 1), t2(writer, 2);
    // Reads run alongside the writers to stir up contention. Their counts are ignored, as the
    // value at any moment depends on timing.
    std::thread reader([&] {
        for (int i = 0; i < 50; ++i) items().count();
    });
    // The threads capture locals by reference, so they must be joined before the test returns, and
    // before the total of 400 is checked.
    t1.join();
    t2.join();
    reader.join();
    EXPECT_EQ(items().count(), 2 * kPerThread);
}

TEST_F(StoreTest, ReadTransactionSeesOneSnapshot) {
    StoreTestItem a = makeStoreItem("a", "R1");
    items().put(a);
    store->readTxn([&] {
        EXPECT_EQ(items().count(), 1);
        // The write comes from another thread so that it is not part of this thread's read
        // transaction.
        std::thread other([&] {
            StoreTestItem b = makeStoreItem("b", "R2");
            items().put(b);
        });
        // Joining inside the read transaction makes sure b is committed before the second count,
        // which must still be 1.
        other.join();
        EXPECT_EQ(items().count(), 1);
    });
    EXPECT_EQ(items().count(), 2);
}

// A read that steps a statement to its first row and stops there lets its
// snapshot go when it ends, on a pooled reader (alone or in a read
// transaction) as on the writer: a checkpoint afterwards copies the whole log.
TEST_F(StoreTest, AStatementLeftSteppingLetsItsSnapshotGoWhenTheReadEnds) {
    for (const char* bid : {"a", "b", "c"}) {
        StoreTestItem it = makeStoreItem(bid, std::string("R") + bid);
        items().put(it);
    }
    const std::string firstRow = "SELECT \"businessId\" FROM \"StoreTestItem\"";
    // The statement is left on its first of several rows with no reset, since an open statement is
    // what keeps a read snapshot alive in SQLite.
    auto leaveStepping = [&](SqliteConnection& c) {
        auto& st = c.prepare(firstRow);
        ASSERT_TRUE(st.step());
    };
    struct Case {
        const char* label;
        std::function<void()> read;
    };
    int n = 0;
    // The three ways to reach a connection: a pooled reader alone, a reader held by a read
    // transaction, and the writer, which serves reads made inside a write transaction.
    for (const Case& c : std::vector<Case>{
             {"a reader", [&] { store->withReadConnection(leaveStepping); }},
             {"a read transaction", [&] { store->readTxn([&] { store->withReadConnection(leaveStepping); }); }},
             {"the writer", [&] { store->writeTxn([&] { store->withReadConnection(leaveStepping); }); }},
         }) {
        c.read();
        // Written after the read: the frames a held snapshot would keep from the file.
        ++n;
        // A new commit after the read is needed: frames added later are those a leftover snapshot
        // would stop the checkpoint from copying.
        StoreTestItem later = makeStoreItem("later" + std::to_string(n), "L" + std::to_string(n));
        items().put(later);
        // A separate connection runs the checkpoint, so the result depends on the locks the store
        // still holds on the file.
        SqliteConnection probe(dir.file("db.sqlite").string(), SqliteConnection::Mode::readWrite);
        auto& st = probe.prepare("PRAGMA wal_checkpoint(PASSIVE)");
        ASSERT_TRUE(st.step()) << c.label;
        EXPECT_EQ(st.columnInt(0), 0) << c.label;
        EXPECT_GT(st.columnInt(1), 0) << c.label;
        EXPECT_EQ(st.columnInt(2), st.columnInt(1)) << c.label << ": frames copied of the log";
        st.reset();
    }
}

TEST(StoreMigrationTest, OpeningAnOlderFileAddsColumnsAndRowsReadDefaults) {
    tavrin::testing::TempDir dir;
    auto path = dir.file("old.sqlite");
    {
        auto old = Store::open(path, {&StoreTestItemV1::schema()});
        StoreTestItemV1 v1;
        v1.businessId = "ancien";
        v1.reference = "R-OLD";
        old->collection<StoreTestItemV1>().put(v1);
        // Closed before the file is opened again, since a second open of a path in use gives back
        // the same store, here one that knows only the small schema.
        old->close();
    }
    auto store = Store::open(path, {&StoreTestItem::schema()});
    auto it = store->collection<StoreTestItem>().getBy("businessId", "ancien");
    ASSERT_TRUE(it);
    EXPECT_EQ(it->reference, "R-OLD");
    EXPECT_EQ(it->nom, "");
    EXPECT_EQ(it->montant, 0) << "a number the older row lacks reads its default, never NaN";
    // Unlike the real above, a plain integer the old row lacks reads as the null marker and not as
    // 0.
    EXPECT_EQ(it->quantite, kNullInt);
    EXPECT_FALSE(it->rang);
    EXPECT_FALSE(it->actif);
    EXPECT_EQ(it->statut, StoreTestStatut::brouillon);
    // A missing date becomes the epoch, as a local value.
    EXPECT_EQ(it->date.microsecondsSinceEpoch(), 0);
    EXPECT_FALSE(it->date.isUtc());
    EXPECT_TRUE(it->lignes.empty());
    store->close();
}

TEST(StoreOpenTest, SamePathGivesTheSameStoreAndUnopenedCollectionsAreRefused) {
    tavrin::testing::TempDir dir;
    auto a = Store::open(dir.file("x.sqlite"), {&StoreTestItem::schema()});
    // The schema list is empty, yet the open store is returned as it is.
    auto b = Store::open(dir.file("x.sqlite"), {});
    EXPECT_EQ(a.get(), b.get());
    auto c = Store::open(dir.file("y.sqlite"), {});
    // A separate file opened with no schemas: asking for a collection fails at once, before a
    // query is made.
    EXPECT_THROW(c->collection<StoreTestItem>(), StoreError);
    a->close();
    // Once closed, the handle still exists but using it throws.
    EXPECT_THROW(a->collection<StoreTestItem>().count(), StoreError);
}

}  // namespace
}  // namespace tavrin::store

namespace tavrin::store {
namespace {

struct StoreTestEvent {
    std::int64_t id = kAutoIncrement;
    std::string eventId;
    bool synced = false;
    DateTime createdAt;
    static const CollectionSchema<StoreTestEvent>& schema() {
        // The composite index names its properties as text, in the order a lookup needs: equality
        // on synced first, then createdAt for the sort.
        static const CollectionSchema<StoreTestEvent> s("StoreTestEvent", &StoreTestEvent::id, {
            prop("eventId", &StoreTestEvent::eventId, Index::uniqueReplace()),
            prop("synced", &StoreTestEvent::synced),
            prop("createdAt", &StoreTestEvent::createdAt),
        }, {CompositeIndex{.name = "synced_createdAt", .properties = {"synced", "createdAt"}}});
        return s;
    }
};

TEST(StoreCompositeIndexTest, IndexIsCreatedAndServesTheQuery) {
    tavrin::testing::TempDir dir;
    auto st = Store::open(dir.file("c.sqlite"), {&StoreTestEvent::schema()});
    auto col = st->collection<StoreTestEvent>();
    for (int i = 0; i < 5; ++i) {
        // Dates run backwards: e0 is 5 January and e4 is 1 January. Unsynced are e1 (4 January)
        // and e3 (2 January), so an ascending sort must put e3 first, against insertion order.
        StoreTestEvent e{.eventId = "e" + std::to_string(i), .synced = i % 2 == 0,
                         .createdAt = DateTime::utc(2024, 1, 5 - i)};
        col.put(e);
    }
    auto pending = col.query().where(Filter::equalTo("synced", false)).sortBy("createdAt").findAll();
    ASSERT_EQ(pending.size(), 2u);
    EXPECT_EQ(pending[0].eventId, "e3");
    int found = 0;
    st->withReadConnection([&](SqliteConnection& c) {
        auto& s = c.prepare("SELECT COUNT(*) FROM sqlite_master WHERE type = 'index' AND name = ?");
        // The index name in the catalogue is the collection name, an underscore and the name given
        // in the schema.
        s.bind(1, std::string("StoreTestEvent_synced_createdAt"));
        if (s.step()) found = static_cast<int>(s.columnInt(0));
        s.reset();
    });
    EXPECT_EQ(found, 1);
    // An index over an unknown property is refused when the schema is built, with no store
    // involved. The extra parentheses keep the preprocessor from splitting the expression at its
    // commas.
    EXPECT_THROW((CollectionSchema<StoreTestEvent>("Bad", &StoreTestEvent::id, {prop("synced", &StoreTestEvent::synced)},
                                                   {CompositeIndex{.name = "x", .properties = {"synced", "nope"}}})),
                 StoreError);
    st->close();
}

}  // namespace
}  // namespace tavrin::store
