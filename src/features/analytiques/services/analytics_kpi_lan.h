#pragma once

// The indicators a client machine asks the server machine for: the server
// computes them from its own summaries and answers them whole, one request
// per load instead of a year of sales, movements and catalogue lists.
#include "features/analytiques/services/analytics_kpi_service.h"
#include "platform/json.h"

namespace tavrin {
class LanOperationRegistry;
}

namespace tavrin::analytiques {

// Arguments: "debut", "fin" ({"us": microseconds since the epoch, "utc"});
// answer {"indicateurs": ...}.
inline constexpr const char* kReadIndicateurs = "analytiques.indicateurs";
inline constexpr const char* kReadIndicateursStock = "analytiques.indicateursStock";

// As they travel; amounts as JSON doubles (an exact round trip).
Json indicateursToJson(const AnalyticsIndicateurs& r);
AnalyticsIndicateurs indicateursFromJson(const Json& j);
Json indicateursStockToJson(const AnalyticsStockIndicateurs& r);
AnalyticsStockIndicateurs indicateursStockFromJson(const Json& j);
Json kpiPeriodeToJson(const DateTime& debut, const DateTime& fin);

// Both reads, on the server machine, for an account with the analytics
// module's right (a machine's credential has every right).
void registerAnalytiquesLanReads(LanOperationRegistry& registry);

}  // namespace tavrin::analytiques
