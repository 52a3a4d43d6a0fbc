// One keystroke in the payment page's search over 20 000 transactions: the
// period, the search, the four figures and the daily series, as the page
// recomputes them; beside it a plain copy of the list, the least any
// recomputation of the shown list costs.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include "features/tpe/screens/tpe_screen_state.h"

namespace tavrin::tpe {
namespace {

std::vector<TpeTransaction> tpeBenchList() {
    static const std::vector<TpeTransaction> list = [] {
        std::vector<TpeTransaction> out;
        const char* statuses[] = {"SUCCESSFUL", "pending", "FAILED"};
        const DateTime start = DateTime::utc(2025, 1, 1);
        for (int i = 0; i < ::tavrin::banc::echelle(20000); ++i) {
            TpeTransaction t;
            t.id = "tpe_" + std::to_string(1700000000000 + i);
            t.phoneNumber = "06" + std::to_string(1000000 + i * 7);
            if (i % 2) t.docNumber = "DOC-" + std::to_string(i);
            t.amount = 500 + (i % 97) * 25;
            t.status = statuses[i % 3];
            t.typePayment = i % 4 ? "MOMO" : "CB";
            t.createdAt = start.add(std::chrono::minutes(i * 13));
            out.push_back(std::move(t));
        }
        return out;
    }();
    return list;
}

void BM_TpeKeystroke(benchmark::State& state) {
    const auto list = tpeBenchList();
    const TpePeriode periode{DateTime::utc(2025, 1, 15), DateTime::utc(2025, 5, 1)};
    const char* queries[] = {"d", "do", "doc-1", "doc-12", "06"};
    int k = 0;
    for (auto _ : state) {
        const auto dated = tpeDateFiltered(list, periode);
        const auto shown = tpeApplyFilter(dated, queries[k++ % 5], "");
        const auto figures = tpeChiffres(dated);
        const auto daily = tpeDailyCollected(dated);
        benchmark::DoNotOptimize(shown.size() + daily.size() + static_cast<std::size_t>(figures.countSuccess));
    }
}
BENCHMARK(BM_TpeKeystroke)->Unit(benchmark::kMillisecond);

void BM_TpeKeystrokeBaselineCopy(benchmark::State& state) {
    const auto list = tpeBenchList();
    for (auto _ : state) {
        std::vector<TpeTransaction> copy = list;
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_TpeKeystrokeBaselineCopy)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrin::tpe
