// The benchmarks' entry: the library's own, except that a benchmark that
// stops on an error (a refused write, a wrong result) fails the run, so that
// a smoke run (TAVRIN_BENCH_ESSAI=1, see bench_essai.h) catches a benchmark
// that no longer works, never one that is slow.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "bench_essai.h"

namespace {

class BancRapport : public benchmark::ConsoleReporter {
public:
    explicit BancRapport(OutputOptions options) : ConsoleReporter(options) {}

    void ReportRuns(const std::vector<Run>& reports) override {
        for (const auto& run : reports)
            if (run.error_occurred) failed_.push_back(run.benchmark_name() + ": " + run.error_message);
        ConsoleReporter::ReportRuns(reports);
    }
    const std::vector<std::string>& failed() const { return failed_; }

private:
    std::vector<std::string> failed_;
};

// The console's options as the library's own reporter takes them from its
// flags (a reporter of ours is built with the default, colour on): colour
// only when asked, or left to "auto" with a terminal behind the output, so
// that a file or a pipe never holds escape codes. Read before Initialize,
// which takes its flags out of argv.
bool flagTrue(std::string_view v) {
    return v == "true" || v == "yes" || v == "on" || v == "1";
}

benchmark::ConsoleReporter::OutputOptions optionsFromFlags(int argc, char** argv) {
    std::string_view colour = "auto";
    bool tabular = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg.starts_with("--benchmark_color=")) colour = arg.substr(std::strlen("--benchmark_color="));
        else if (arg == "--benchmark_color") colour = "true";
        else if (arg.starts_with("--benchmark_counters_tabular="))
            tabular = flagTrue(arg.substr(std::strlen("--benchmark_counters_tabular=")));
        else if (arg == "--benchmark_counters_tabular") tabular = true;
    }
    bool withColour = flagTrue(colour);
    if (colour == "auto") {
        const char* term = std::getenv("TERM");
        withColour = ::isatty(STDOUT_FILENO) && term && *term && std::string_view(term) != "dumb";
    }
    int options = benchmark::ConsoleReporter::OO_None;
    if (withColour) options |= benchmark::ConsoleReporter::OO_Color;
    if (tabular) options |= benchmark::ConsoleReporter::OO_Tabular;
    return static_cast<benchmark::ConsoleReporter::OutputOptions>(options);
}

}  // namespace

int main(int argc, char** argv) {
    const auto options = optionsFromFlags(argc, argv);
    // Every benchmark keeps its store in a folder of a fixed name under the
    // temporary directory; two runs at once (the smoke run beside another
    // one, or two checkouts' tests on one machine) would wipe each other's
    // files under their feet. Each run gets a temporary directory of its own.
    std::string base = (std::filesystem::temp_directory_path() / "tavrin-bench-XXXXXX").string();
    const char* own = ::mkdtemp(base.data());
    if (!own) {
        std::perror("tavrin_bench: mkdtemp");
        return 1;
    }
    const std::filesystem::path runDir(own);
    ::setenv("TMPDIR", own, 1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // The run's one application lives here, as a test executable's does, and
    // ends when main returns: its font caches go with it, before the exit's
    // handlers end the toolkit's own statics (a font the platform plugin
    // keeps would otherwise release its face after the per-thread font data
    // it needs was gone). The benchmarks take it through applicationBanc().
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    int appArgc = 1;
    char appName[] = "tavrin_bench";
    char* appArgv[] = {appName, nullptr};
    QApplication app(appArgc, appArgv);
    BancRapport rapport(options);
    benchmark::RunSpecifiedBenchmarks(&rapport);
    benchmark::Shutdown();
    for (const auto& f : rapport.failed()) std::fprintf(stderr, "benchmark en échec: %s\n", f.c_str());
    const int rc = rapport.failed().empty() ? 0 : 1;
    std::error_code ignored;
    std::filesystem::remove_all(runDir, ignored);
    return rc;
}
