// The client directory over 100 000 clients and 50 groups: its load (the
// reads, the counts and the search index, as the load's worker does them)
// beside the reads alone, and one keystroke's visible list for a one-letter
// and a four-letter search beside the same filter lower-casing and sorting
// at every keystroke.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "core/database/isar_database_service_native.h"
#include "core/services/sync_change_log_service.h"
#include "features/clients/screens/client_screen_state.h"
#include "platform/preferences.h"
#include "platform/text.h"

namespace tavrin {
namespace {

// Times the loading and filtering of a generated client directory stored in a real database in the
// temp folder. One lazily built static fixture fills that database, and a static index made from
// it serves both keystroke benchmarks, so the costly setup happens on first use, before the timed
// loops begin. The load benchmark and its baseline read the database afresh at every iteration,
// while the keystroke pair works purely in memory on the shared index. Each measured path has a
// baseline next to it, and the two are meant to be read together.
const int kClientBenchClients = ::tavrin::banc::echelle<int>(100000);
constexpr int kClientBenchGroupes = 50;

// Member order matters: the database receives raw pointers to the preferences and the change log,
// so it is declared after both and is destroyed before them.
struct ClientDirectoryBench {
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrin_client_directory_bench";
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> db;

    ClientDirectoryBench() {
        // Leftovers of an interrupted run are cleared first; otherwise the inserts below would
        // meet records with the same ids.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        db = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        db->initialize(true, false);
        const DateTime t = DateTime::now();
        static const char* prenoms[] = {"Awa", "Kofi", "Émile", "Zoé", "Mamadou", "Fatou", "Yao", "Aïcha", "Jean", "Léa"};
        // All groups and clients are written inside a single transaction, groups first, so the ids
        // the clients refer to are already there.
        db->runInWriteTransaction([&] {
            for (int g = 0; g < kClientBenchGroupes; ++g)
                db->addGroupe(clients::Groupe{.id = "g" + std::to_string(g), .nom = "Grille " + std::to_string(g),
                                              .createdAt = t, .updatedAt = t});
            for (int i = 0; i < kClientBenchClients; ++i) {
                clients::Client c{.id = "c" + std::to_string(i),
                                  .code = "CLI_" + std::to_string(100000 + i),
                                  .nom = std::string(prenoms[i % 10]) + " Client " + std::to_string(i),
                                  .actif = i % 9 != 0,
                                  .createdAt = t,
                                  .updatedAt = t};
                // The modulos mix the cases predictably: client 52 gets group g2 (52 % 50) because
                // 52 % 3 is 1, while client 51 has no group. Client 51 has an email because it is
                // odd, client 52 has none, and every client has a phone.
                if (i % 3) c.groupeId = "g" + std::to_string(i % kClientBenchGroupes);
                c.champsPersonnalises.set("telephones", clients::MapChamps{{"Mobile", "+228 90 " + std::to_string(i)}});
                if (i % 2) c.champsPersonnalises.set("emails", clients::MapChamps{{"Pro", "c" + std::to_string(i) + "@ex.tg"}});
                db->addClientModel(c);
            }
        });
    }
    ~ClientDirectoryBench() {
        // The database is closed before its folder is removed, since some platforms refuse to
        // delete files that are still open.
        db.reset();
        std::filesystem::remove_all(dir);
    }
};

ClientDirectoryBench& clientDirectoryBench() {
    static ClientDirectoryBench b;
    return b;
}

void BM_ClientDirectoryLoad(benchmark::State& state) {
    auto& b = clientDirectoryBench();
    for (auto _ : state) {
        // The statistics are computed before the index is built, because building it moves the
        // client list away and leaves nothing reliable to count.
        auto clients = b.db->getClientsModel();
        auto groupes = b.db->getGroupes();
        auto stats = clients::computeClientStats(clients, groupes);
        clients::ClientDirectoryIndex index(std::move(clients));
        benchmark::DoNotOptimize(stats.size() + index.byNom().size());
    }
}
BENCHMARK(BM_ClientDirectoryLoad)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

// Baseline: the two reads alone.
void BM_ClientDirectoryReadsAlone(benchmark::State& state) {
    auto& b = clientDirectoryBench();
    for (auto _ : state) {
        auto clients = b.db->getClientsModel();
        auto groupes = b.db->getGroupes();
        benchmark::DoNotOptimize(clients.size() + groupes.size());
    }
}
BENCHMARK(BM_ClientDirectoryReadsAlone)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

// Building this static calls the fixture, so the fixture finishes construction first and is
// destroyed last. The index is shared and must stay const, or one benchmark would alter the data
// of the next.
const clients::ClientDirectoryIndex& clientBenchIndex() {
    static const clients::ClientDirectoryIndex index(clientDirectoryBench().db->getClientsModel());
    return index;
}

// Any argument other than 1 gives the four-character query, whose trailing space counts. By name
// alone, "a" matches seven of the ten first names, and "awa " matches one in ten.
const char* clientBenchQuery(int letters) { return letters == 1 ? "a" : "awa "; }

void BM_ClientDirectoryKeystroke(benchmark::State& state) {
    const auto& index = clientBenchIndex();
    const clients::ClientFilterState f{.searchQuery = clientBenchQuery(int(state.range(0)))};
    for (auto _ : state) {
        auto rows = clients::filterClients(index, f);
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_ClientDirectoryKeystroke)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(20));

// Baseline: the same rule, lower-casing every searched text and sorting the
// kept clients at each keystroke.
void BM_ClientDirectoryKeystrokeNaive(benchmark::State& state) {
    const auto& all = clientBenchIndex().clients();
    const std::string q = text::toLower(clientBenchQuery(int(state.range(0))));
    for (auto _ : state) {
        std::vector<const clients::Client*> rows;
        for (const auto& c : all) {
            // The cheap fields come first and the custom ones are looked up only on a miss. For
            // phones just the first entry of the map is tested; for emails the text of the whole
            // value is.
            bool hit = text::toLower(c.nom).find(q) != std::string::npos || text::toLower(c.code).find(q) != std::string::npos;
            if (!hit)
                if (const auto* t = c.champsPersonnalises.find("telephones"); t && t->asMap() && !t->asMap()->empty())
                    hit = text::toLower(clients::valeurTexte(t->asMap()->begin()->second)).find(q) != std::string::npos;
            if (!hit)
                if (const auto* e = c.champsPersonnalises.find("emails"))
                    hit = text::toLower(clients::valeurTexte(*e)).find(q) != std::string::npos;
            if (hit) rows.push_back(&c);
        }
        // The comparator lower-cases both names at each comparison, so the cost grows with the
        // number of comparisons and not just with the number of rows kept.
        std::stable_sort(rows.begin(), rows.end(), [](const clients::Client* a, const clients::Client* b) {
            return text::toLower(a->nom) < text::toLower(b->nom);
        });
        benchmark::DoNotOptimize(rows.size());
    }
}
BENCHMARK(BM_ClientDirectoryKeystrokeNaive)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

}  // namespace
}  // namespace tavrin
