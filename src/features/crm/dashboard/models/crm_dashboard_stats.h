#pragma once

#include <cstdint>

namespace tavrin::crm {

// The sixteen figures of the CRM dashboard, built once and never changed.
struct CrmDashboardStats {
    std::int64_t totalLeads = 0;
    std::int64_t leadsEnCours = 0;
    std::int64_t leadsGagnes = 0;
    std::int64_t leadsPerdus = 0;
    double caPrevu = 0;
    double caGagne = 0;
    double tauxConversion = 0;  // percent, not rounded
    std::int64_t totalProspects = 0;
    std::int64_t nouveauxProspectsMois = 0;
    std::int64_t activitesAujourdhui = 0;
    std::int64_t activitesSemaine = 0;
    std::int64_t activitesEnRetard = 0;
    std::int64_t ticketsOuverts = 0;
    std::int64_t ticketsResolus = 0;
    std::int64_t ticketsUrgents = 0;
    std::int64_t ticketsCritiques = 0;

    friend bool operator==(const CrmDashboardStats&, const CrmDashboardStats&) = default;
};

}  // namespace tavrin::crm
