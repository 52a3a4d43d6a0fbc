// The benchmarks' entry: the library's own, except that a benchmark that
// stops on an error (a refused write, a wrong result) fails the run, so that
// a smoke run (TAVRIN_BENCH_ESSAI=1, see bench_essai.h) catches a benchmark
// that no longer works, never one that is slow.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench_essai.h"

namespace {

class BancRapport : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& reports) override {
        for (const auto& run : reports)
            if (run.error_occurred) failed_.push_back(run.benchmark_name() + ": " + run.error_message);
        ConsoleReporter::ReportRuns(reports);
    }
    const std::vector<std::string>& failed() const { return failed_; }

private:
    std::vector<std::string> failed_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    BancRapport rapport;
    benchmark::RunSpecifiedBenchmarks(&rapport);
    benchmark::Shutdown();
    for (const auto& f : rapport.failed()) std::fprintf(stderr, "benchmark en échec: %s\n", f.c_str());
    const int rc = rapport.failed().empty() ? 0 : 1;
    // A smoke run of every benchmark in one process ends here, without
    // ending the statics the benchmarks leave (files, screens, the leaked
    // application): torn down in the exit's order, Qt's per-thread data went
    // before the widgets and fonts that still needed it. A measuring run
    // still ends them.
    if (tavrin::banc::essai()) {
        std::fflush(nullptr);
        std::_Exit(rc);
    }
    return rc;
}
