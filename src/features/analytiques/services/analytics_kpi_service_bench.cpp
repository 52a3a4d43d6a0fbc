// The analytics load of a busy year: 200 000 three-line sales by 50 sellers
// for 5 000 clients, 1 000 cash sessions, and leads, prospects, tickets and
// quotes in proportion; every indicator of the period through the one-read
// load. Beside it each window's read alone, and the floor under the sales
// window: the same columns of the same rows stepped in raw SQLite.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include <tuple>

#include <filesystem>
#include <memory>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/crm/lead_isar.h"
#include "core/database/isar_models/crm/prospect_isar.h"
#include "core/database/isar_models/crm/ticket_isar.h"
#include "core/database/isar_models/facturation/devis_facturation_isar.h"
#include "core/database/isar_models/ventes/session_caisse_isar.h"
#include "core/database/isar_models/ventes/vente_isar.h"
#include "core/services/sync_change_log_service.h"
#include "features/analytiques/services/analytics_kpi_bench_shop.h"
#include "core/database/isar_database_summaries.h"
#include "features/analytiques/services/analytics_kpi_service.h"
#include "platform/preferences.h"
#include "platform/sqlite.h"

namespace tavrin::analytiques {
namespace {

// Every indicator of the middle year through one of the service's reads; the
// argument: the years the file holds.
template <AnalyticsIndicateurs (AnalyticsKpiService::*Lire)(const DateTime&, const DateTime&) const>
void analyticsIndicatorsOfAYear(benchmark::State& state) {
    auto& shop = state.range(0) == 1 ? kpiBenchShop() : kpiBenchShopThreeYears();
    AnalyticsKpiService kpis(*shop.service);
    for (auto _ : state) {
        auto all = (kpis.*Lire)(shop.debut, shop.fin);
        benchmark::DoNotOptimize(all);
    }
    state.SetLabel(std::to_string(state.range(0)) + " an(s) dans le fichier");
}

void BM_AnalyticsSalesIndicatorsOfAYear(benchmark::State& state) {
    analyticsIndicatorsOfAYear<&AnalyticsKpiService::getIndicateursForPeriod>(state);
}
BENCHMARK(BM_AnalyticsSalesIndicatorsOfAYear)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5))->UseRealTime();

// The same figures with the sales read from their documents (the summaries' baseline).
void BM_AnalyticsSalesIndicatorsOfAYearFromDocuments(benchmark::State& state) {
    analyticsIndicatorsOfAYear<&AnalyticsKpiService::getIndicateursFromDocuments>(state);
}
BENCHMARK(BM_AnalyticsSalesIndicatorsOfAYearFromDocuments)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5))->UseRealTime();

// The summaries' own floor: their rows of the year stepped in raw SQLite.
void BM_AnalyticsRawSalesSummariesOfAYear(benchmark::State& state) {
    auto& shop = kpiBenchShop();
    SqliteConnection c(shop.service->isar().path().string(), SqliteConnection::Mode::readWrite);
    const std::int64_t d0 = summaries::localDay(shop.debut), d1 = summaries::localDay(shop.fin);
    for (auto _ : state) {
        std::int64_t rows = 0, sum = 0;
        for (const auto& [table, from, to] :
             {std::tuple{summaries::kSalesByHour, std::string("day"), d0}, {summaries::kSalesBySeller, "month", d0 / 100},
              {summaries::kSalesByClient, "month", d0 / 100}, {summaries::kSalesByArticle, "month", d0 / 100}}) {
            const bool byDay = from == "day";
            auto& st = c.prepare(std::string("SELECT * FROM ") + quoteIdentifier(table) + " WHERE " +
                                 quoteIdentifier(from) + " BETWEEN ? AND ?");
            st.bindAll({to, byDay ? d1 : d1 / 100});
            while (st.step()) {
                ++rows;
                sum += st.columnInt(st.columnCount() - 1);
            }
            st.reset();
        }
        benchmark::DoNotOptimize(rows);
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_AnalyticsRawSalesSummariesOfAYear)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5))->UseRealTime();

// Each window of the load, read alone.
void BM_AnalyticsWindowReadOfAYear(benchmark::State& state) {
    auto& shop = kpiBenchShop();
    AnalyticsKpiService kpis(*shop.service);
    static const char* const names[] = {"ventes (8 lecteurs)", "ventes (1 lecteur)", "sessions", "leads",
                                        "prospects", "tickets", "devis", "catalogue"};
    state.SetLabel(names[state.range(0)]);
    for (auto _ : state) {
        switch (state.range(0)) {
            case 0: benchmark::DoNotOptimize(kpis.ventesPeriod(shop.debut, shop.fin)); break;
            case 1: benchmark::DoNotOptimize(shop.service->readVentesWindow(shop.debut, shop.fin)); break;
            case 2: benchmark::DoNotOptimize(kpis.sessionsPeriod(shop.debut, shop.fin)); break;
            case 3: benchmark::DoNotOptimize(kpis.leadsPeriod(shop.debut, shop.fin)); break;
            case 4: benchmark::DoNotOptimize(kpis.prospectsPeriod(shop.debut, shop.fin)); break;
            case 5: benchmark::DoNotOptimize(kpis.ticketsPeriod(shop.debut, shop.fin)); break;
            case 6: benchmark::DoNotOptimize(kpis.devisPeriod(shop.debut, shop.fin)); break;
            default: benchmark::DoNotOptimize(kpis.catalogue()); break;
        }
    }
}
BENCHMARK(BM_AnalyticsWindowReadOfAYear)->DenseRange(0, 7)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5))->UseRealTime();

// The floor: the sales window's columns of the same rows through the same
// index, stepped in raw SQLite on one connection and copied out, nothing decoded.
void BM_AnalyticsRawSalesColumnsOfAYear(benchmark::State& state) {
    auto& shop = kpiBenchShop();
    SqliteConnection c(shop.service->isar().path().string(), SqliteConnection::Mode::readWrite);
    for (auto _ : state) {
        std::size_t bytes = 0;
        std::int64_t rows = 0;
        auto& st = c.prepare("SELECT \"businessId\", \"date\", \"statut\", \"clientId\", \"clientNom\", "
                             "\"validatedBy\", \"remiseGlobale\", \"lignes\", \"paiements\", \"createdByName\" "
                             "FROM \"VenteIsar\" WHERE \"date\" BETWEEN ? AND ? ORDER BY \"date\" DESC, \"id\" ASC");
        st.bindAll({shop.debut.microsecondsSinceEpoch(), shop.fin.microsecondsSinceEpoch()});
        while (st.step()) {
            ++rows;
            for (int i = 0; i < 10; ++i) {
                const SqlValue v = st.column(i);
                if (const auto* t = std::get_if<std::string>(&v)) bytes += t->size();
            }
        }
        st.reset();
        benchmark::DoNotOptimize(bytes);
        benchmark::DoNotOptimize(rows);
    }
}
BENCHMARK(BM_AnalyticsRawSalesColumnsOfAYear)->Unit(benchmark::kMillisecond)->Iterations(::tavrin::banc::tours(5))->UseRealTime();

}  // namespace
}  // namespace tavrin::analytiques
