// The audit journal of a client machine over real HTTP on 127.0.0.1, against
// a server holding 100 000 entries over a year: one keystroke's query (the
// search text, a period, the screen's 1 000-entry page) answered by the
// server's own query (target: under 100 ms), beside the baseline in the same
// run, the whole journal fetched through the same route and filtered on the
// client as a list without a server query would be.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "bench_kit.h"
#include "core/database/audit_log_query.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/audit/audit_log_isar.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "platform/clock.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "platform/text.h"

namespace tavrin {
namespace {

const int kAuditBenchEntries = ::tavrin::banc::echelle<int>(100000);

DateTime auditBenchNow() { return DateTime::local(2026, 6, 30, 18); }

// The server machine's journal: a year of entries.
void auditBenchFill(IsarDatabaseService& service) {
    static const char* const modules[] = {"ventes", "stocks", "achats", "facturation",
                                          "tresorerie", "clients", "auth", "personnel"};
    static const char* const labels[] = {"Vente validée", "Entrée en stock", "Commande envoyée",
                                         "Facture créée", "Encaissement", "Client modifié",
                                         "Connexion", "Employé ajouté"};
    std::vector<AuditLogIsar> rows;
    rows.reserve(kAuditBenchEntries);
    const DateTime start = auditBenchNow().subtract(std::chrono::hours(24 * 365));
    for (int i = 0; i < kAuditBenchEntries; ++i) {
        const int k = i % 8;
        const AuditEntry e{.id = "audit-" + std::to_string(i), .module = modules[k], .actionKey = "action",
                           .actionLabel = labels[k], .collection = modules[k],
                           .recordId = "rec-" + std::to_string(i), .userId = "u" + std::to_string(i % 20),
                           .userName = "Agent " + std::to_string(i % 20),
                           .timestamp = start.add(std::chrono::seconds(315LL * i))};
        rows.push_back(AuditLogIsar::fromAudit(e, std::nullopt, auditBenchNow()));
    }
    service.isar().writeTxn([&] { service.isar().collection<AuditLogIsar>().putAll(rows); });
}

// The server machine and its LAN server, built once for both figures.
banc::SiteLanBanc& auditBenchSite() {
    static banc::SiteLanBanc site(std::filesystem::temp_directory_path() / "tavrin-bench-audit-query", auditBenchFill);
    return site;
}

// The screen's query for a keystroke: the last 30 days, or the whole year
// (range 1), with a record reference typed in the search field.
AuditLogFilters auditBenchFilters(const benchmark::State& state) {
    const DateTime now = auditBenchNow();
    const int days = state.range(0) ? 366 : 30;
    return AuditLogFilters{.dateDebut = now.subtract(std::chrono::hours(24 * days)), .dateFin = now,
                           .search = "rec-9876"};
}

// What the client keeps of the whole journal, filtered as the server would.
std::vector<AuditEntry> auditBenchFilterHere(std::vector<AuditEntry> all, const AuditLogFilters& f, std::size_t limit) {
    const DateTime day = f.dateFin->toLocal();
    const DateTime endExcluded = DateTime::local(day.year(), day.month(), day.day() + 1);
    const std::string search = text::foldCase(*f.search);
    const auto has = [&](const std::string& field) { return text::foldCase(field).find(search) != std::string::npos; };
    std::vector<AuditEntry> kept;
    for (auto& e : all) {
        if (kept.size() >= limit) break;
        if (e.timestamp < *f.dateDebut || e.timestamp >= endExcluded) continue;
        if (!has(e.actionLabel) && !has(e.userName) && !has(e.recordId) && !has(e.module)) continue;
        kept.push_back(std::move(e));
    }
    return kept;
}

void BM_AuditJournalKeystrokeOnAClientMachine(benchmark::State& state) {
    auto& site = auditBenchSite();
    banc::PosteLanBanc client(site);
    if (!site.server->isRunning() || !client.connected) {
        state.SkipWithError("the server or the client did not start");
        return;
    }
    const bool serverQuery = state.range(1) == 0;
    const AuditLogFilters filters = auditBenchFilters(state);
    std::size_t shown = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        std::vector<AuditEntry> page;
        if (serverQuery) {
            page = client.db.getAuditLogs(1000, filters);
        } else {
            // Baseline: the whole journal over the same route, filtered here.
            const Json answer = client.repository.runOperation(kReadJournalAudit, newLanOperationKey(),
                                                               auditLogQueryToJson(-1, {}));
            std::vector<AuditEntry> all;
            for (const Json& row : answer.at("entries")) all.push_back(AuditEntry::fromJson(row));
            page = auditBenchFilterHere(std::move(all), filters, 1000);
        }
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        state.SetIterationTime(s);
        shown = page.size();
    }
    state.counters["rows_shown"] = static_cast<double>(shown);
    state.SetLabel(serverQuery ? "server query" : "baseline: whole journal filtered on the client");
}
BENCHMARK(BM_AuditJournalKeystrokeOnAClientMachine)
    ->ArgNames({"whole_year", "baseline"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(::tavrin::banc::tours(20));

}  // namespace
}  // namespace tavrin
