// Client indicators (ranking, loyalty, segments, mean amount, distinct
// clients), CRM (lead statuses and amounts, leads per agent, prospect
// conversion), support (tickets per agent, resolved, resolution time per
// priority) and quotes (total, conversion, quotes per author).

#include <algorithm>
#include <chrono>
#include <unordered_set>

#include "features/analytiques/services/analytics_kpi_keyed.h"
#include "features/analytiques/services/analytics_kpi_rules.h"
#include "platform/enum_table.h"

namespace tavrin::analytiques::kpi {

namespace {
// Shared by the lead and ticket counts, so that items without an agent gather under one key
// instead of being dropped.
constexpr const char* kKpiNonAssigne = "Non assigné";
}

// Groups paid sales by client id, or by name when there is no id. A sale without a client name is
// skipped even if it has an id, and a client sold to both with and without an id appears twice.
std::vector<TopClient> topClients(const Ventes& v) {
    KpiKeyed<std::string, TopClient> acc;
    for (const auto& s : v) {
        if (!estPayee(s) || !s.clientNom) continue;
        auto& c = acc.at(s.clientId ? *s.clientId : *s.clientNom);
        // The payer organisation's share is the payer's, not the client's.
        c.ca += s.partClient();
        ++c.nbVentes;
        // Overwritten by each sale, so a client whose name changed shows the one on the last sale
        // met in v.
        c.nom = *s.clientNom;
    }
    std::vector<TopClient> out;
    for (auto& [key, c] : acc.take()) out.push_back(std::move(c));
    // Highest turnover first; clients with equal turnover keep the order in which they were first
    // met.
    std::stable_sort(out.begin(), out.end(), [](const TopClient& a, const TopClient& b) { return a.ca > b.ca; });
    return out;
}

// Expects the complete list from topClients, since a shortened one would change the divisor.
// Clients with 1, 2 and 4 sales give 2 of 3, about 66.7.
double tauxFidelite(const std::vector<TopClient>& top) {
    if (top.empty()) return 0;
    const auto fideles = std::count_if(top.begin(), top.end(), [](const TopClient& c) { return c.nbVentes > 1; });
    return static_cast<double>(fideles) / static_cast<double>(top.size()) * 100;
}

// Tests the thresholds from the top down, each lower bound included. Turnovers of 6000, 2000, 1999
// and 100 fall into four different segments, at 25 each. A segment without clients is absent from
// the result, not listed at zero.
KpiMap<std::string, double> clientSegmentation(const std::vector<TopClient>& top) {
    KpiKeyed<std::string, double> counts;
    for (const auto& c : top) {
        const char* segment = c.ca >= 5000   ? "VIP (5000 FCFA+)"
                              : c.ca >= 2000 ? "Réguliers (2-5k FCFA)"
                              : c.ca >= 500  ? "Occasionnels (0.5-2k FCFA)"
                                             : "Nouveaux (<500 FCFA)";
        counts.at(segment) += 1;
    }
    auto out = counts.take();
    // An empty top leaves no entry to loop over, so the division by its size is never reached.
    for (auto& [segment, n] : out) n = n / static_cast<double>(top.size()) * 100;
    return out;
}

// Total and divisor come from the same sales, those paid and carrying a client id; adding
// anonymous sales to the total alone would inflate the mean. Unlike topClients, it needs no client
// name.
double montantMoyenParClient(const Ventes& v) {
    std::unordered_set<std::string> clients;
    double total = 0;
    for (const auto& s : v)
        if (estPayee(s) && s.clientId) {
            clients.insert(*s.clientId);
            total += s.partClient();
        }
    return clients.empty() ? 0.0 : total / static_cast<double>(clients.size());
}

std::int64_t nombreClientsUniques(const Ventes& v) {
    std::unordered_set<std::string> clients;
    for (const auto& s : v)
        if (estPayee(s) && s.clientId) clients.insert(*s.clientId);
    return static_cast<std::int64_t>(clients.size());
}

// Shares are percentages of all leads, so they add up to 100 apart from rounding. Statuses with
// the same label are counted together.
KpiMap<std::string, double> leadStatusDistribution(const std::vector<KpiLead>& leads) {
    KpiKeyed<std::string, double> counts;
    for (const auto& l : leads) counts.at(l.statusLabel) += 1;
    auto out = counts.take();
    for (auto& [label, n] : out) n = n / static_cast<double>(leads.size()) * 100;
    return out;
}

// Adds up the leads whatever their status, closed ones included.
double montantEstimeProspects(const std::vector<KpiLead>& leads) {
    double total = 0;
    for (const auto& l : leads) total += l.montantEstime;
    return total;
}

KpiMap<std::string, std::int64_t> prospectsParAgent(const std::vector<KpiLead>& leads) {
    KpiKeyed<std::string, std::int64_t> out;
    for (const auto& l : leads) ++out.at(l.agentNom ? *l.agentNom : kKpiNonAssigne);
    return out.take();
}

// The divisor is the whole list: 2 prospects at qualifie out of 8 give 25.
double tauxConversionProspect(const std::vector<KpiProspect>& prospects) {
    if (prospects.empty()) return 0;
    const auto qualifies = std::count_if(prospects.begin(), prospects.end(), [](const KpiProspect& p) {
        return p.statut == crm::ProspectStatut::qualifie;
    });
    return static_cast<double>(qualifies) / static_cast<double>(prospects.size()) * 100;
}

KpiMap<std::string, std::int64_t> ticketsParAgent(const std::vector<KpiTicket>& tickets) {
    KpiKeyed<std::string, std::int64_t> out;
    for (const auto& t : tickets) ++out.at(t.agentNom ? *t.agentNom : kKpiNonAssigne);
    return out.take();
}

std::int64_t ticketsResolved(const std::vector<KpiTicket>& tickets) {
    return std::count_if(tickets.begin(), tickets.end(),
                         [](const KpiTicket& t) { return t.statut == crm::StatutTicket::resolu; });
}

// Averages in hours, per priority name, over tickets that are both resolved and dated. A priority
// with no such ticket is missing from the result.
KpiMap<std::string, double> tempsResolutionParPriorite(const std::vector<KpiTicket>& tickets) {
    struct Acc {
        double heures = 0;
        std::size_t n = 0;
    };
    KpiKeyed<std::string, Acc> acc;
    for (const auto& t : tickets) {
        // Checked before acc.at creates an entry, so each entry has n of at least 1 and the mean
        // below cannot divide by zero.
        if (t.statut != crm::StatutTicket::resolu || !t.dateResolution) continue;
        // Whole minutes, the seconds being cut off: 95 min 40 s counts as 95, or about 1.58 hours.
        const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(*t.dateResolution - t.dateCreation).count();
        auto& a = acc.at(std::string(enumName(t.priorite)));
        a.heures += static_cast<double>(minutes) / 60;
        ++a.n;
    }
    KpiMap<std::string, double> out;
    for (const auto& [priorite, a] : acc.take()) out.emplace_back(priorite, a.heures / static_cast<double>(a.n));
    return out;
}

double montantTotalDevis(const std::vector<KpiDevis>& devis) {
    double total = 0;
    for (const auto& d : devis) total += d.totalTTC;
    return total;
}

// Counts only the status converti, against quotes of every status; an empty list gives 0, not a
// division by zero.
double tauxConversionDevis(const std::vector<KpiDevis>& devis) {
    if (devis.empty()) return 0;
    const auto convertis = std::count_if(devis.begin(), devis.end(), [](const KpiDevis& d) {
        return d.statut == devis::StatutDevis::converti;
    });
    return static_cast<double>(convertis) / static_cast<double>(devis.size()) * 100;
}

// Quotes count whatever their status, and authors come out in the order first met, not ranked.
KpiMap<std::string, std::int64_t> devisParAgent(const std::vector<KpiDevis>& devis) {
    KpiKeyed<std::string, std::int64_t> out;
    for (const auto& d : devis) ++out.at(d.createdByName);
    return out.take();
}

}  // namespace tavrin::analytiques::kpi
