#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "features/crm/leads/models/lead.h"

namespace tavrin::crm {

// The pipeline screen's four headline figures, always over every loaded lead.
struct LeadStats {
    std::int64_t total = 0;
    std::int64_t enCours = 0;      // neither won, lost nor postponed
    double valeurTotale = 0;
    std::int64_t tauxConversion = 0;  // won share in percent, truncated
};
LeadStats calculateLeadStats(const std::vector<Lead>& leads);

// The statistics bar's value: thousands, halves rounded up ("3K").
std::string leadStatsValeurText(double valeurTotale);
// A card's or the detail header's amount: thousands, halves away from zero ("2K €").
std::string leadAmountText(double montant);
// Probabilities from 70 light the badge.
constexpr bool leadBadgeHighlighted(std::int64_t probabilite) { return probabilite >= 70; }
// "1 activité", "2 activités".
std::string leadActivitiesText(std::size_t n);

enum class LeadSortKey { date, montant, priorite };

struct LeadFilter {
    std::string search;  // kept as typed: neither trimmed nor split
    std::optional<LeadStatus> status;
    std::optional<LeadPriority> priorite;
    LeadSortKey sort = LeadSortKey::date;
};
// Search in the title, description and prospect name (case aside), both
// filters, then the sort: newest, largest amount or highest priority first.
std::vector<Lead> filterLeads(const std::vector<Lead>& leads, const LeadFilter& filter);
// The chip beside the search field: the status label, else the priority's; none without a filter.
std::optional<std::string> leadFilterChipText(const LeadFilter& filter);

}  // namespace tavrin::crm
