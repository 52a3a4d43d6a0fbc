// The dashboard's figure load of a busy shop: a hundred thousand paid sales
// over the year, the six months and the year's rankings read from the sales
// summaries and the day's sales read whole; beside it the same load from the
// sales themselves (one window read bucketed in memory), the full read of
// the same sales, the window read, and the raw column read under it.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <filesystem>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/services/sync_change_log_service.h"
#include "features/home/screens/home_figures.h"
#include "platform/preferences.h"
#include "platform/sqlite.h"

namespace tavrin::home {
namespace {

struct HomeBenchFolder {
    std::filesystem::path dir;
    explicit HomeBenchFolder(const char* name) : dir(std::filesystem::temp_directory_path() / name) {
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
    }
    ~HomeBenchFolder() { std::filesystem::remove_all(dir); }
};

void homeBenchFill(IsarDatabaseService& s, std::int64_t n, const DateTime& now) {
    store::Store& db = s.isar();
    const DateTime yearStart = DateTime::local(now.year(), 1, 1);
    const std::int64_t span = now.microsecondsSinceEpoch() - yearStart.microsecondsSinceEpoch();
    db.writeTxn([&] {
        auto col = db.collection<VenteIsar>();
        for (std::int64_t i = 0; i < n; ++i) {
            ventes::Vente v;
            v.id = "v" + std::to_string(i);
            v.reference = "T-" + std::to_string(i);
            v.date = DateTime::fromMicrosecondsSinceEpoch(yearStart.microsecondsSinceEpoch() + span / n * i);
            v.createdAt = v.date;
            v.statut = i % 20 == 0 ? ventes::StatutVente::annulee : ventes::StatutVente::payee;
            v.clientId = "cli-" + std::to_string(i % 500);
            v.clientNom = "Client " + std::to_string(i % 500);
            for (int l = 0; l < 3; ++l)
                v.lignes.push_back({.id = v.id + "-" + std::to_string(l), .articleId = "a" + std::to_string((i + l) % 300),
                                    .articleNom = "Article " + std::to_string((i + l) % 300), .quantite = 1.0 + l,
                                    .prixUnitaireHT = 500.0 + l * 100});
            if (i % 10 == 3) {
                v.paiements.push_back({.id = v.id + "-t", .type = ventes::TypePaiement::avoir, .nomMode = "Tiers payant",
                                       .montant = 1120});
                v.paiements.push_back({.id = v.id + "-p", .type = ventes::TypePaiement::especes, .montant = 280});
            } else {
                v.paiements.push_back({.id = v.id + "-p", .type = ventes::TypePaiement::especes, .montant = 1400});
            }
            auto row = VenteIsar::fromDomain(v);
            col.put(row);
        }
    });
}

// A database of a busy year's sales, as every bench here starts from; its
// file is closed before its folder goes.
struct HomeBenchShop {
    HomeBenchFolder folder;
    Preferences prefs;
    SyncChangeLogService changeLog;
    IsarDatabaseService service;
    const DateTime now = DateTime::local(2026, 12, 15, 12);
    HomeBenchShop(const char* name, std::int64_t sales)
        : folder(name),
          prefs(folder.dir / "preferences.json"),
          service({.directory = folder.dir, .preferences = &prefs, .changeLog = &changeLog}) {
        service.initialize(true, false);
        homeBenchFill(service, sales, now);
    }
    ~HomeBenchShop() { service.switchToClientMode(); }
};

void BM_DashboardFiguresOfAYear(benchmark::State& state) {
    HomeBenchShop shop("tavrin-bench-home", state.range(0));
    IsarDatabaseService& s = shop.service;
    const DateTime& now = shop.now;
    FigureSources sources;
    for (auto _ : state) {
        Figures f = loadFigures(s, sources, {.admin = true, .dashboard = true, .now = now});
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_DashboardFiguresOfAYear)->Arg(::tavrin::banc::echelle<std::int64_t>(100000))->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

// The same figures from the sales themselves, as a machine without ready
// summaries computes them.
void BM_DashboardFiguresOfAYearFromTheSales(benchmark::State& state) {
    HomeBenchShop shop("tavrin-bench-home-docs", state.range(0));
    IsarDatabaseService& s = shop.service;
    const DateTime& now = shop.now;
    FigureSources sources;
    for (auto _ : state) {
        Figures f = loadFigures(s, sources, {.admin = true, .dashboard = true, .now = now, .fromDocuments = true});
        benchmark::DoNotOptimize(f);
    }
}
BENCHMARK(BM_DashboardFiguresOfAYearFromTheSales)->Arg(::tavrin::banc::echelle<std::int64_t>(100000))->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

// The one read the load makes, alone: what the bucketing adds is the difference.
void BM_ReadAYearOfSales(benchmark::State& state) {
    HomeBenchShop shop("tavrin-bench-home-read", state.range(0));
    IsarDatabaseService& s = shop.service;
    const DateTime& now = shop.now;
    for (auto _ : state) {
        auto sales = s.getVentesByDateRange(yearPeriod(now).start, yearPeriod(now).end);
        benchmark::DoNotOptimize(sales);
    }
}
BENCHMARK(BM_ReadAYearOfSales)->Arg(::tavrin::banc::echelle<std::int64_t>(100000))->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

// The window read the figures make: the figures' columns through the date
// index, the lines and payments scanned once.
void BM_ReadAYearOfSalesWindow(benchmark::State& state) {
    HomeBenchShop shop("tavrin-bench-home-window", state.range(0));
    IsarDatabaseService& s = shop.service;
    const DateTime& now = shop.now;
    for (auto _ : state) {
        auto sales = s.readVentesWindow(yearPeriod(now).start, yearPeriod(now).end);
        benchmark::DoNotOptimize(sales);
    }
}
BENCHMARK(BM_ReadAYearOfSalesWindow)->Arg(::tavrin::banc::echelle<std::int64_t>(100000))->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

// The floor under the window read: the same columns of the same rows through
// the same index, stepped in raw SQLite and copied out, nothing decoded.
void BM_ReadAYearOfSalesRawColumns(benchmark::State& state) {
    HomeBenchShop shop("tavrin-bench-home-raw", state.range(0));
    IsarDatabaseService& s = shop.service;
    const DateTime& now = shop.now;
    SqliteConnection c(s.isar().path().string(), SqliteConnection::Mode::readWrite);
    const Period year = yearPeriod(now);
    for (auto _ : state) {
        std::size_t bytes = 0;
        std::int64_t rows = 0;
        auto& st = c.prepare("SELECT \"businessId\", \"date\", \"statut\", \"clientId\", \"clientNom\", "
                             "\"validatedBy\", \"remiseGlobale\", \"lignes\", \"paiements\" FROM \"VenteIsar\" "
                             "WHERE \"date\" BETWEEN ? AND ? ORDER BY \"date\" DESC, \"id\" ASC");
        st.bindAll({year.start.microsecondsSinceEpoch(), year.end.microsecondsSinceEpoch()});
        while (st.step()) {
            ++rows;
            for (int i = 0; i < 9; ++i) {
                const SqlValue v = st.column(i);
                if (const auto* t = std::get_if<std::string>(&v)) bytes += t->size();
            }
        }
        st.reset();
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_ReadAYearOfSalesRawColumns)->Arg(::tavrin::banc::echelle<std::int64_t>(100000))->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(3));

}  // namespace
}  // namespace tavrin::home
