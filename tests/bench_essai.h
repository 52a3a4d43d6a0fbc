#pragma once

// A smoke run of the benchmarks (TAVRIN_BENCH_ESSAI=1, as CI runs them):
// every benchmark runs once over data a thousandth of its size, so that none
// stops working unseen; the figures of such a run mean nothing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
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

}  // namespace tavrin::banc
