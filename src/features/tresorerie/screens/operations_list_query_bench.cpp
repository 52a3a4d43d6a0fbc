// The treasury operations list of a client machine over real HTTP on
// 127.0.0.1, against a server holding 100 000 operations over a year: one
// keystroke in the search (the first page of 200 rows, its count, totals
// and day totals) answered by the server's own queries (target: under
// 100 ms), beside the baseline in the same run, the whole list downloaded
// and filtered on the client as the list did before.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench_kit.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/tresorerie/operation_tresorerie_isar.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "features/tresorerie/screens/operations_list_screen.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"

namespace tavrin::tresorerie {
namespace {

const int kOlqOperations = ::tavrin::banc::echelle<int>(100000);

// The server machine's operations: a year of them.
void olqFill(IsarDatabaseService& service) {
    std::vector<OperationTresorerieIsar> rows;
    rows.reserve(kOlqOperations);
    const DateTime start = DateTime::now().subtract(std::chrono::hours(24 * 365));
    for (int i = 0; i < kOlqOperations; ++i) {
        const std::string n = std::to_string(i);
        rows.push_back(OperationTresorerieIsar::fromDomain(OperationTresorerie{
            .id = "op" + n, .numero = "OPT-B-" + n, .type = i % 3 ? TypeOperation::entree : TypeOperation::sortie,
            .categorie = static_cast<CategorieOperation>(i % 7), .compteId = "c" + std::to_string(i % 4),
            .compteNom = "Compte " + std::to_string(i % 4), .dateOperation = start.add(std::chrono::seconds(315LL * i)),
            .montant = 100.0 + i % 900, .libelle = "Opération " + n,
            .tiersNom = i % 2 ? std::optional<std::string>("Client " + std::to_string(i % 50)) : std::nullopt,
            .statut = i % 5 ? StatutOperation::validee : StatutOperation::brouillon,
            .createdAt = start, .updatedAt = start}));
    }
    service.isar().writeTxn([&] { service.isar().collection<OperationTresorerieIsar>().putAll(rows); });
}

// The server machine and its LAN server, built once for both figures.
banc::SiteLanBanc& olqSite() {
    static banc::SiteLanBanc site(std::filesystem::temp_directory_path() / "tavrin-bench-operations-query", olqFill);
    return site;
}

// range(0): 0 the server's query, 1 the baseline.
void BM_OperationsListKeystrokeOnAClientMachine(benchmark::State& state) {
    auto& site = olqSite();
    banc::PosteLanBanc client(site);
    if (!site.server->isRunning() || !client.connected) {
        state.SkipWithError("the server or the client did not start");
        return;
    }
    const bool serverQuery = state.range(0) == 0;
    const QString recherche = QStringLiteral("opération 9876");
    std::size_t shown = 0, matching = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        if (serverQuery) {
            const auto page = client.db.getOperationsTresoreriePage(
                {.recherche = recherche.toStdString(), .tri = OperationsTresorerieRequete::Tri::dateDesc, .limite = 200});
            shown = page.operations.size();
            matching = static_cast<std::size_t>(page.nombre);
        } else {
            // Baseline: the whole list downloaded afresh, filtered and grouped here.
            client.core.clearCache();
            const auto all = client.db.getOperationsTresorerie();
            const auto vue = calculerVueOperations(all, {}, recherche, SortOption::dateDesc);
            shown = matching = vue.nombre;
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    }
    state.counters["rows_shown"] = static_cast<double>(shown);
    state.counters["rows_matching"] = static_cast<double>(matching);
    state.SetLabel(serverQuery ? "server query" : "baseline: whole list downloaded and filtered on the client");
}
BENCHMARK(BM_OperationsListKeystrokeOnAClientMachine)
    ->ArgNames({"baseline"})
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(::tavrin::banc::tours(10));

}  // namespace
}  // namespace tavrin::tresorerie
