#pragma once
// The pages of the staff family built so far: "Support" (tickets per agent,
// resolution times against their targets) and "RH" (the sales agents'
// turnover, volume and ticket), with their detail openers.

#include <QString>

#include <optional>
#include <string>

#include "features/analytiques/screens/parts/analytiques_tabs_ventes_mixin.h"

namespace tavrin::analytiques {

TabScaffold* buildSupportTab(const AnalytiquesScreen& screen);
TabScaffold* buildRHTab(const AnalytiquesScreen& screen);

// Puts the Support page at position 8 and the RH page at 9 of the screen.
void installAnalyticsRhTabs();

// The figures of the Support page, from a data map and the agent filter.
struct SupportFigures {
    std::int64_t total = 0;     // the whole ticket map
    std::int64_t resolved = 0;
    double rate = 0;            // 0 below one ticket
    KpiMap<std::string, std::int64_t> agents;  // narrowed to the agent filter
};
SupportFigures supportFigures(const AnalyticsData& d, const std::optional<std::string>& agent);
std::vector<KpiData> supportTiles(const SupportFigures& f, std::size_t agentCount);
// An agent's resolved estimate: count × rate / 100, halves away from zero.
std::int64_t estimatedResolved(std::int64_t count, double rate);
// The resolution target of a priority value name ("critique" 4 h, "urgent"
// and "eleve" 8 h, "normal" 24 h, "faible" 72 h, anything else 24 h).
double resolutionTargetHours(const std::string& priority);
// The priority rows: label, mean "x.x", target "n", [difference "+x.x",] state;
// unknown keys first in map order, then critique, urgent, eleve, normal, faible.
AnalytiquesRows priorityRows(const KpiMap<std::string, double>& hours, bool withDifference);

// The detail pages the Support page opens.
void openTicketsByAgent(const AnalytiquesScreen& screen, const std::string& agent, double rate);
void openResolutionByPriority(const AnalytiquesScreen& screen, const KpiMap<std::string, double>& hours, double rate);

// The figures of one agent over the screen's period, as its page shows them.
struct AgentFigures {
    double ca = 0;
    std::int64_t ventes = 0;  // paid sales
    double ticket = 0;
    std::int64_t annulations = 0;
    std::int64_t sessions = 0;
    double tauxAnnulation = 0;  // over the paid sales only, so it may pass 100
    int rank = 0;               // in the turnover ranking from 1; 0 when absent
};
AgentFigures agentFigures(const AnalyticsData& d, const std::string& agent);
// The turnover ranking: highest first, equal turnovers in map order.
KpiMap<std::string, double> caRanking(const AnalyticsData& d);
std::vector<KpiData> rhTiles(const AnalyticsData& d);

// Opens the page of an agent with the figures of the data map as it stands.
void openAgentDetail(const AnalytiquesScreen& screen, const std::string& agent);

}  // namespace tavrin::analytiques
