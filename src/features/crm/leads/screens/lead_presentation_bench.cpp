// The pipeline screen's work at each keystroke over 10 000 leads: the four
// figures, then the search, both filters and the priority sort. The
// baseline copies the same leads once, what any shown list must at least do.
#include <benchmark/benchmark.h>

#include "bench_essai.h"

#include "features/crm/leads/screens/lead_presentation.h"

namespace tavrin {
namespace {

// Builds n varied leads from the index alone, so runs see the same data. Since 4 divides 8, the
// status value fixes the priority value: i = 11 gives 3 for both. Odd indexes carry a description,
// and days stay within 1 to 28, which January has.
std::vector<crm::Lead> leadBenchList(int n) {
    std::vector<crm::Lead> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        out.push_back(crm::Lead{.id = std::to_string(i),
                                .titre = "Équipement du dépôt " + std::to_string(i),
                                .description = i % 2 ? std::optional<std::string>("Postes et caisses du magasin") : std::nullopt,
                                .montantEstime = 1000.0 + i,
                                .status = static_cast<crm::LeadStatus>(i % 8),
                                .priorite = static_cast<crm::LeadPriority>(i % 4),
                                .prospectNom = "Prospect " + std::to_string(i % 97),
                                .dateCreation = DateTime::local(2026, 1, 1 + i % 28, 9, 0),
                                .tags = {"pme"},
                                .activites = {crm::LeadActivity{.id = "a", .titre = "Appel"}}});
    return out;
}

void BM_LeadPipelineStatsSearchFilter(benchmark::State& state) {
    // Built before the timed loop, so the cost of making the leads stays out of the measure.
    const auto leads = leadBenchList(static_cast<int>(state.range(0)));
    const bool baseline = state.range(1) != 0;
    // Prospect numbers run from 0 to 96, so this text matches 4 and 40 to 49, eleven of them,
    // before the status and priority tests cut further.
    const crm::LeadFilter filter{.search = "prospect 4", .status = crm::LeadStatus::negociation,
                                 .priorite = crm::LeadPriority::urgente, .sort = crm::LeadSortKey::priorite};
    for (auto _ : state) {
        if (baseline) {
            std::vector<crm::Lead> copie = leads;
            // Keeps the optimiser from dropping a copy that nothing reads.
            benchmark::DoNotOptimize(copie);
        } else {
            auto stats = crm::calculateLeadStats(leads);
            benchmark::DoNotOptimize(stats);
            auto shown = crm::filterLeads(leads, filter);
            benchmark::DoNotOptimize(shown);
            // No status or priority here, so a lead that misses in its title is searched in its
            // description and prospect name too.
            auto searched = crm::filterLeads(leads, {.search = "dépôt 12"});
            benchmark::DoNotOptimize(searched);
        }
    }
}

// The names follow the order of the arguments: range(0) is the number of leads, range(1) the flag
// that picks the plain copy.
BENCHMARK(BM_LeadPipelineStatsSearchFilter)
    ->ArgNames({"leads", "baseline"})
    ->Args({::tavrin::banc::echelle<std::int64_t>(10000), ::tavrin::banc::echelle<std::int64_t>(0)})
    ->Args({::tavrin::banc::echelle<std::int64_t>(10000), ::tavrin::banc::echelle<std::int64_t>(1)})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tavrin
