// Start-up benchmark: the real TavrinERP executable, offscreen, over a data
// folder holding 100 000 articles. It reports the median time from process
// start to the first showing of the login screen over five starts, and the
// peak resident memory at that moment; beside it the median time to the end
// of the start-up work (the rest is the loading page's hand-over to the
// login screen). Not a test: run it by hand.
//
//   tavrin_startup_bench [data-folder [executable]]
//     data-folder: default ./startup_bench_data
//     executable: default the TavrinERP of this build tree; give another
//     build's (build/release/TavrinERP) to measure it on the same folder.
//
// The first line names the build the executable reports.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "features/catalogue/models/article.h"
#include "platform/app_folders.h"
#include "platform/preferences.h"

namespace {

// The count takes effect when a folder is built: one already marked ready is reused with the
// articles it holds, so after changing this, delete the folder or name another.
constexpr int kArticles = 100000;
constexpr int kRuns = 5;
constexpr const char* kReadyMarker = "articles_ready";

void buildDataFolder(const std::filesystem::path& folder) {
    if (std::filesystem::exists(folder / kReadyMarker)) return;
    // A folder without the marker is taken for an unfinished build and wiped, whatever it holds.
    // The path given must therefore be one set aside for this benchmark.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    ::setenv("TAVRIN_DATA_DIR", folder.c_str(), 1);
    std::cout << "Création de " << kArticles << " articles dans " << folder << "..." << std::endl;
    {
        // The inner scope ends the database before the marker is written, and before the
        // preferences it points to, since locals go in reverse order of declaration.
        tavrin::Preferences prefs;
        tavrin::IsarDatabaseService db({.directory = tavrin::documentsDirectory(), .preferences = &prefs});
        db.initialize(true, true);
        db.runBatchedSyncEvents([&] {
            for (int i = 0; i < kArticles; ++i) {
                tavrin::catalogue::Article a;
                a.id = "art_" + std::to_string(i);
                // Adding to 100000 keeps the codes at one width: A100000 for the first article,
                // A199999 for the last.
                a.code = "A" + std::to_string(100000 + i);
                a.nom = "Article " + std::to_string(i);
                // The two price cycles differ in length, so the margins vary and some are
                // negative: i = 700 buys at 300 and sells at 150.
                a.prixAchat = 100 + i % 500;
                a.prixVente = 150 + i % 700;
                a.stockActuel = i % 40;
                db.addArticle(a);
            }
            return 0;
        });
        db.switchToClientMode();
    }
    // Written last, so that a build cut short leaves no marker and starts over next time. The
    // number inside is for a reader; the check looks only at whether the file exists.
    std::ofstream(folder / kReadyMarker) << kArticles << '\n';
}

// Linux keeps the highest resident size of a process in the VmHWM line, in kB. The process must
// still be running, since an ended one no longer has that line; the result is then -1.
long peakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

// A value of -1 means not seen. workMs can stay so in a run that succeeds, when the login marker
// is read without the other one before it.
struct Run {
    double ms = -1;
    double workMs = -1;  // the start-up sequence over
    long peakKiB = -1;
};

Run startOnce(const std::filesystem::path& folder, const std::string& executable, std::string* build) {
    int out[2];
    if (::pipe(out) != 0) return {};
    // Taken before the fork, so the times include creating the process and loading the executable.
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        const int devnull = ::open("/dev/null", O_WRONLY);
        if (devnull >= 0) ::dup2(devnull, STDERR_FILENO);
        ::setenv("TAVRIN_DATA_DIR", folder.c_str(), 1);
        ::setenv("TAVRIN_STARTUP_PROBE", "1", 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(executable.c_str(), executable.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(out[1]);
    Run run;
    std::string seen;
    const auto limit = start + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit) {
        pollfd p{out[0], POLLIN, 0};
        // A time-out or an interrupted wait goes round again, so the limit is checked about every
        // 100 ms even when the child prints nothing.
        if (::poll(&p, 1, 100) <= 0) continue;
        char buffer[512];
        const ssize_t n = ::read(out[0], buffer, sizeof buffer);
        // End of file comes once the child has gone, which can be noticed only because the parent
        // closed its own write end above. A failed exec thus ends the wait at once, with ms still
        // -1.
        if (n <= 0) break;
        // The whole output is kept and searched again, since a marker may be split between two
        // reads.
        seen.append(buffer, static_cast<std::size_t>(n));
        if (run.workMs < 0 && seen.find("TAVRIN_STARTUP_DONE") != std::string::npos)
            run.workMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (build && build->empty()) {
            // The name is taken only once its line feed has arrived, so it is never cut short. The
            // prefix is 13 characters: in "TAVRIN_BUILD x\n" the line feed is at 14, which leaves
            // one character, "x".
            const auto at = seen.find("TAVRIN_BUILD ");
            const auto end = at == std::string::npos ? at : seen.find('\n', at);
            if (end != std::string::npos) *build = seen.substr(at + 13, end - at - 13);
        }
        if (seen.find("TAVRIN_LOGIN_SHOWN") != std::string::npos) {
            run.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            // Must come before the kill below, while the child's memory figures can still be read.
            run.peakKiB = peakResidentKiB(pid);
            break;
        }
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    ::close(out[0]);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    const std::filesystem::path folder =
        std::filesystem::absolute(argc > 1 ? argv[1] : "startup_bench_data");
    const std::string executable = argc > 2 ? std::filesystem::absolute(argv[2]).string() : TAVRIN_ERP_BIN;
    buildDataFolder(folder);
    std::vector<Run> runs;
    std::string build;
    for (int i = 0; i < kRuns; ++i) {
        const Run r = startOnce(folder, executable, &build);
        if (i == 0) std::cout << executable << " (" << (build.empty() ? "build inconnu" : build) << ")" << std::endl;
        // One failed start ends the benchmark, so a median is never drawn from fewer than kRuns
        // starts.
        if (r.ms < 0) {
            std::cerr << "démarrage " << i + 1 << ": l'écran de connexion n'est pas apparu en 60 s" << std::endl;
            return 1;
        }
        std::cout << "démarrage " << i + 1 << ": " << r.ms << " ms (séquence finie à " << r.workMs
                  << " ms), pic mémoire " << r.peakKiB / 1024.0 << " Mo" << std::endl;
        runs.push_back(r);
    }
    std::vector<double> times, work;
    long peak = 0;
    for (const Run& r : runs) {
        times.push_back(r.ms);
        work.push_back(r.workMs);
        peak = std::max(peak, r.peakKiB);
    }
    // Each list is sorted by itself, so the two medians may come from different starts. With five
    // values the middle is index 5 / 2 = 2; an even kRuns would give the upper of the two middle
    // values.
    std::sort(times.begin(), times.end());
    std::sort(work.begin(), work.end());
    std::cout << "médiane jusqu'à l'écran de connexion: " << times[times.size() / 2] << " ms (cible < 500 ms)\n"
              << "médiane jusqu'à la fin de la séquence de démarrage: " << work[work.size() / 2] << " ms\n"
              << "pic de mémoire résidente: " << peak / 1024.0 << " Mo (cible < 200 Mo)" << std::endl;
    return 0;
}
