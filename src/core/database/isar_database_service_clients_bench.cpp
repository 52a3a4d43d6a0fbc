// The opening of the local database with a large client directory: the
// mirror of clients to contact cards reads identifiers only, so an opening
// where every client already has its card stays within the cold start.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <filesystem>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/clients/client_isar.h"
#include "core/database/isar_models/clients/contact_isar.h"
#include "core/services/sync_change_log_service.h"
#include "platform/preferences.h"

namespace tavrin {
namespace {

struct ClientsBenchFolder {
    std::filesystem::path dir;
    explicit ClientsBenchFolder(const char* name) : dir(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~ClientsBenchFolder() { std::filesystem::remove_all(dir); }
};

// A directory of n clients, each with its card when told.
void clientsBenchFill(IsarDatabaseService& s, std::int64_t n, bool withCards) {
    store::Store& db = s.isar();
    db.writeTxn([&] {
        auto clientsCol = db.collection<ClientIsar>();
        auto contactsCol = db.collection<ContactIsar>();
        for (std::int64_t i = 0; i < n; ++i) {
            clients::Client c;
            c.id = "cli-" + std::to_string(i);
            c.code = "CLI_" + std::to_string(i);
            c.nom = "Client " + std::to_string(i % 997);
            c.createdAt = c.updatedAt = DateTime::utc(2026, 1, 1);
            auto row = ClientIsar::fromDomain(c);
            clientsCol.put(row);
            if (withCards) {
                auto card = ContactIsar::fromDomain(c.toContact());
                contactsCol.put(card);
            }
        }
    });
}

void BM_OpenWithClientDirectory(benchmark::State& state) {
    const bool mirrored = state.range(1) != 0;
    ClientsBenchFolder folder("tavrin-bench-clients");
    Preferences prefs(folder.dir / "preferences.json");
    SyncChangeLogService changeLog;
    IsarDatabaseService::Options options{.directory = folder.dir, .preferences = &prefs, .changeLog = &changeLog};
    {
        IsarDatabaseService s(options);
        s.initialize(true, false);
        clientsBenchFill(s, state.range(0), mirrored);
        s.switchToClientMode();
    }
    for (auto _ : state) {
        IsarDatabaseService s(options);
        s.initialize(true, false);
        state.PauseTiming();
        if (!mirrored) s.isar().collection<ContactIsar>().clear();  // the next opening mirrors them all again
        s.switchToClientMode();
        state.ResumeTiming();
    }
}
// Every client already has its card (every opening but the first), and none has.
BENCHMARK(BM_OpenWithClientDirectory)
    ->Args({::tavrin::banc::echelle<std::int64_t>(100000), ::tavrin::banc::echelle<std::int64_t>(1)})
    ->Args({::tavrin::banc::echelle<std::int64_t>(100000), ::tavrin::banc::echelle<std::int64_t>(0)})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(::tavrin::banc::tours(3));

}  // namespace
}  // namespace tavrin
