// Throughput of the collection store on a real file: puts in one
// transaction, puts each in its own, indexed look-ups and sorted pages.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "core/database/store/store.h"

namespace tavrin::store {
namespace {

struct BenchItem {
    std::int64_t id = kAutoIncrement;
    std::string businessId;
    std::string nom;
    double montant = 0;
    DateTime date;
    static const CollectionSchema<BenchItem>& schema() {
        static const CollectionSchema<BenchItem> s("BenchItem", &BenchItem::id, {
            prop("businessId", &BenchItem::businessId, Index::uniqueReplace()),
            prop("nom", &BenchItem::nom, Index::value()),
            prop("montant", &BenchItem::montant),
            prop("date", &BenchItem::date, Index::value()),
        });
        return s;
    }
};

std::shared_ptr<Store> benchStore(const char* name) {
    auto path = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove(path);
    std::filesystem::remove(path.string() + "-wal");
    std::filesystem::remove(path.string() + "-shm");
    return Store::open(path, {&BenchItem::schema()});
}

BenchItem benchItem(std::int64_t i) {
    return BenchItem{.businessId = "item-" + std::to_string(i), .nom = "Article " + std::to_string(i % 997),
                     .montant = double(i), .date = DateTime::fromMicrosecondsSinceEpoch(i * 1000000)};
}

void BM_PutBatch(benchmark::State& state) {
    auto st = benchStore("tavrin-bench-batch.sqlite");
    auto col = st->collection<BenchItem>();
    std::int64_t n = 0;
    for (auto _ : state) {
        st->writeTxn([&] {
            for (int i = 0; i < state.range(0); ++i) {
                auto it = benchItem(n++);
                col.put(it);
            }
        });
    }
    state.SetItemsProcessed(n);
    st->close();
}
BENCHMARK(BM_PutBatch)->Arg(1000);

void BM_PutEachInItsTransaction(benchmark::State& state) {
    auto st = benchStore("tavrin-bench-single.sqlite");
    auto col = st->collection<BenchItem>();
    std::int64_t n = 0;
    for (auto _ : state) {
        auto it = benchItem(n++);
        col.put(it);
    }
    state.SetItemsProcessed(n);
    st->close();
}
BENCHMARK(BM_PutEachInItsTransaction);

void BM_LookupAndSortedPage(benchmark::State& state) {
    auto st = benchStore("tavrin-bench-read.sqlite");
    auto col = st->collection<BenchItem>();
    st->writeTxn([&] {
        for (int i = 0; i < 20000; ++i) {
            auto it = benchItem(i);
            col.put(it);
        }
    });
    std::int64_t i = 0;
    for (auto _ : state) {
        auto one = col.getBy("businessId", "item-" + std::to_string(i++ % 20000));
        auto page = col.query().sortBy("nom").limit(50).findAll();
        benchmark::DoNotOptimize(one);
        benchmark::DoNotOptimize(page);
    }
    st->close();
}
BENCHMARK(BM_LookupAndSortedPage);

}  // namespace
}  // namespace tavrin::store
