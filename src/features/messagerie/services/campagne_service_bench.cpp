// A campaign's sending to 2 000 clients on a real database file
// (synchronous=FULL, the service's own indexes), against a loopback gateway
// that answers at once: the full loop (placeholders, preconditions, one
// request and one history record per client, the campaign stored once),
// beside the baseline of the same 2 000 requests posted bare, which is the
// gateway's own time. Each reports microseconds per recipient.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/database/isar_database_service_native.h"
#include "core/services/journal_operation_service.h"
#include "core/services/sync_change_log_service.h"
#include "features/messagerie/services/campagne_service.h"
#include "features/messagerie/services/messaging_service.h"
#include "gateway_stand_in.h"
#include "platform/preferences.h"

namespace tavrin {
namespace {

// Shared by the client list, the bare requests and the per-recipient division, so the three always
// agree on the count. It is whatever echelle returns for 2000.
const int kCampagneBenchClients = ::tavrin::banc::echelle<int>(2000);

// prefs and changeLog are declared before service because service holds pointers to both: members
// are destroyed in reverse order, so the two outlive it.
struct CampagneBenchFile {
    std::filesystem::path dir;
    std::unique_ptr<Preferences> prefs;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> service;
    std::vector<clients::Client> clients;

    CampagneBenchFile() : dir(std::filesystem::temp_directory_path() / "tavrin_campagne_bench") {
        // The path is the same on every run, so a directory left by an interrupted run is removed
        // first; its stored clients would otherwise be found again.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        prefs = std::make_unique<Preferences>(dir / "preferences.json");
        service = std::make_unique<IsarDatabaseService>(
            IsarDatabaseService::Options{.directory = dir, .preferences = prefs.get(), .changeLog = &changeLog});
        service->initialize(true, false);
        for (int i = 0; i < kCampagneBenchClients; ++i) {
            clients::Client c;
            c.id = "cli-" + std::to_string(i);
            c.nom = "Client " + std::to_string(i);
            c.accepteSMS = true;
            // The phone and accepteSMS together make a client reachable by SMS. Without either one
            // the client would be skipped and the success count checked after the run would fall
            // short. Client 7 gets "061000007".
            c.champsPersonnalises.set("telephones", clients::MapChamps{{"mobile", "06" + std::to_string(1000000 + i)}});
            // The address is a map inside a map, since only a first value that is itself a map is
            // taken as the client's address; {{ville}} is filled from it.
            c.champsPersonnalises.set(
                "adresses", clients::MapChamps{{"a", clients::MapChamps{{"ville", "Brazzaville"}, {"pays", "Congo"}}}});
            clients.push_back(c);
        }
        service->saveClientsModelsBatch(clients);
    }
    ~CampagneBenchFile() {
        // Members are destroyed only after this body ends, so service still exists here and is
        // switched over before the directory under it is removed.
        service->switchToClientMode();
        std::filesystem::remove_all(dir);
    }
};

void campagneBenchPerRecipient(benchmark::State& state, std::chrono::steady_clock::duration total) {
    const double us = std::chrono::duration<double, std::micro>(total).count();
    // Assigned, not added: with several iterations the last one's figure stands. A run of 3 s over
    // 2000 recipients gives 1500.
    state.counters["us_per_recipient"] = us / kCampagneBenchClients;
}

void BM_CampagneGatewayBaseline2000(benchmark::State& state) {
    testing::GatewayStandIn gateway;
    MessagingService messaging({.baseUrl = gateway.url()});
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCampagneBenchClients; ++i) {
            // The campaign's text is written out by hand, with no template or client lookup:
            // client 7 gets "[Promo] Bonjour Client 7 de Brazzaville".
            Json body = Json::object();
            body["tel"] = "06" + std::to_string(1000000 + i);
            body["sms"] = "[Promo] Bonjour Client " + std::to_string(i) + " de Brazzaville";
            body["cpg"] = "TavrinERP";
            benchmark::DoNotOptimize(messaging.post(MessagingService::kSmsPath, body));
        }
        campagneBenchPerRecipient(state, std::chrono::steady_clock::now() - start);
        // Empties the gateway's record of requests after the counter is taken, so the clearing is
        // not part of us_per_recipient.
        gateway.clear();
    }
}
BENCHMARK(BM_CampagneGatewayBaseline2000)->Iterations(::tavrin::banc::tours(1))->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CampagneEnvoi2000(benchmark::State& state) {
    CampagneBenchFile file;
    testing::GatewayStandIn gateway;
    MessagingService messaging({.baseUrl = gateway.url(), .database = file.service.get()});
    JournalOperationService journal(file.dir / "journal.json");
    messagerie::CampagneService campagnes(
        {.database = file.service.get(), .messaging = &messaging, .journal = &journal});
    users::User admin;
    admin.id = "u-admin";
    admin.isAdmin = true;
    const messagerie::Campagne c{.id = "camp_bench",
                                 .nom = "Soldes",
                                 .objet = "Promo",
                                 .message = "Bonjour {{nom}} de {{ville}}",
                                 .canal = messagerie::CanalDiffusion::sms};
    // The send works on the campaign as stored and refuses one that is gone, so it must be in the
    // database before the loop.
    file.service->addCampagne(c);
    // The campaign has neither a group nor named clients, so this selects every client of the
    // file.
    const auto destinataires = messagerie::destinatairesCampagne(c, file.clients);
    std::atomic<bool> stop{false};
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const auto r = campagnes.envoyer(&admin, c, destinataires, {}, stop);
        campagneBenchPerRecipient(state, std::chrono::steady_clock::now() - start);
        // A skipped or failed recipient costs less or different work, so a run with fewer
        // successes is reported as an error and not as a timing.
        if (r.succes != kCampagneBenchClients) state.SkipWithError("some sends failed");
    }
}
BENCHMARK(BM_CampagneEnvoi2000)->Iterations(::tavrin::banc::tours(1))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace tavrin
