/*
 * Turns a list of leads into what the pipeline screen shows: headline figures, short texts, and
 * the filtered, sorted list. The functions share no state and leave their input untouched, so a
 * caller computes them again after the leads or the filter change.
 */
#include "features/crm/leads/screens/lead_presentation.h"

#include <algorithm>
#include <cmath>

#include "platform/text.h"

namespace tavrin::crm {

LeadStats calculateLeadStats(const std::vector<Lead>& leads) {
    LeadStats s;
    s.total = static_cast<std::int64_t>(leads.size());
    std::int64_t gagnes = 0;
    for (const auto& l : leads) {
        if (l.status != LeadStatus::gagne && l.status != LeadStatus::perdu && l.status != LeadStatus::reporte) ++s.enCours;
        if (l.status == LeadStatus::gagne) ++gagnes;
        s.valeurTotale += l.montantEstime;
    }
    // Integer division truncates, so 2 won out of 3 gives 200 / 3 = 66; the test for zero keeps an
    // empty list from dividing by zero.
    s.tauxConversion = s.total == 0 ? 0 : gagnes * 100 / s.total;
    return s;
}

std::string leadStatsValeurText(double valeurTotale) {
    // Adding 0.5 before the floor sends halves upward even below zero: -1500 gives floor(-1.0),
    // hence "-1K", where leadAmountText gives "-2K €".
    return std::to_string(static_cast<long long>(std::floor(valeurTotale / 1000 + 0.5))) + "K";
}

std::string leadAmountText(double montant) {
    return std::to_string(static_cast<long long>(std::round(montant / 1000))) + "K €";
}

std::string leadActivitiesText(std::size_t n) { return std::to_string(n) + " activité" + (n > 1 ? "s" : ""); }

std::vector<Lead> filterLeads(const std::vector<Lead>& leads, const LeadFilter& f) {
    const std::string needle = text::toLower(f.search);
    const auto holds = [&](const std::string& s) { return text::toLower(s).find(needle) != std::string::npos; };
    // Pointers into the caller's list, so the sort swaps addresses instead of whole leads; copies
    // are made once the order is settled.
    std::vector<const Lead*> kept;
    kept.reserve(leads.size());
    for (const auto& l : leads) {
        if (f.status && l.status != *f.status) continue;
        if (f.priorite && l.priorite != *f.priorite) continue;
        if (!needle.empty() && !holds(l.titre) && !(l.description && holds(*l.description)) &&
            !(l.prospectNom && holds(*l.prospectNom)))
            continue;
        kept.push_back(&l);
    }
    switch (f.sort) {
        case LeadSortKey::montant:
            std::sort(kept.begin(), kept.end(), [](const Lead* a, const Lead* b) { return a->montantEstime > b->montantEstime; });
            break;
        case LeadSortKey::priorite:
            // Relies on LeadPriority's values rising with urgency.
            std::sort(kept.begin(), kept.end(), [](const Lead* a, const Lead* b) { return a->priorite > b->priorite; });
            break;
        case LeadSortKey::date:
            std::sort(kept.begin(), kept.end(), [](const Lead* a, const Lead* b) { return a->dateCreation > b->dateCreation; });
            break;
    }
    std::vector<Lead> out;
    out.reserve(kept.size());
    for (const Lead* l : kept) out.push_back(*l);
    return out;
}

std::optional<std::string> leadFilterChipText(const LeadFilter& f) {
    if (f.status) return std::string(leadStatusLabel(*f.status));
    if (f.priorite) return std::string(leadPriorityLabel(*f.priorite));
    return std::nullopt;
}

}  // namespace tavrin::crm
