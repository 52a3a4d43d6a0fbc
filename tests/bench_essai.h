#pragma once

// A smoke run of the benchmarks (TAVRIN_BENCH_ESSAI=1, as CI runs them):
// every benchmark runs once over data a thousandth of its size, so that none
// stops working unseen; the figures of such a run mean nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string_view>

namespace tavrin::banc {

inline bool essai() {
    static const bool on = [] {
        const char* v = std::getenv("TAVRIN_BENCH_ESSAI");
        return v && *v && std::string_view(v) != "0";
    }();
    return on;
}

// The iterations a benchmark asks for, or one in a smoke run.
inline benchmark::IterationCount tours(benchmark::IterationCount n) { return essai() ? 1 : n; }

// A data size: itself, or a thousandth of it (at least one) in a smoke run.
// Sizes under a thousand, often counts that choose a case, stay as they are.
template <class N>
inline N echelle(N n) {
    return essai() && n >= 1000 ? std::max<N>(1, n / 1000) : n;
}

// One factor of a size made as a product (days × staff, aisles × bins ×
// rows): itself, or one in a smoke run, where the other factors alone make
// the size.
template <class N>
inline N facteur(N n) {
    return essai() ? std::min<N>(n, 1) : n;
}

// A wait or a length of run the benchmark sets itself (a link's delay, a
// baseline's seconds): itself, or a thousandth of it in a smoke run.
inline std::chrono::milliseconds attente(std::chrono::milliseconds d) { return essai() ? d / 1000 : d; }

// The sizes a benchmark is registered with, each as an Arg, or the smallest
// alone in a smoke run: every size of such a run would measure nothing more.
inline benchmark::internal::Benchmark* tailles(benchmark::internal::Benchmark* b,
                                               std::initializer_list<std::int64_t> ns) {
    if (essai()) return b->Arg(echelle(std::min(ns)));
    for (const auto n : ns) b->Arg(n);
    return b;
}

}  // namespace tavrin::banc
