/*
 * Gathers leads, prospects, tickets and activities and reduces them to one set of dashboard
 * figures. getStats does the reading and picks the clock; compute is a pure function of the lists
 * and the time it is given, so it can be tested without a database. Tickets and activities come
 * from the injected services or, failing that, from the shared instances, which are looked up at
 * each call.
 */
#include "features/crm/dashboard/services/dashboard_service.h"

#include <chrono>

#include "features/crm/leads/services/lead_service.h"
#include "features/crm/services/activite_service.h"
#include "features/crm/services/prospect_service.h"
#include "features/crm/tickets/services/ticket_service.h"

namespace tavrin::crm {

// Built on the first call; the language guarantees that concurrent first calls construct it only
// once.
DashboardService& DashboardService::instance() {
    static DashboardService service(Options{});
    return service;
}

// Both services read options_.database, so options_ must stay declared before them in the class:
// members are initialised in declaration order.
DashboardService::DashboardService(Options options)
    : options_(std::move(options)),
      leads_(std::make_unique<LeadService>(LeadService::Options{.database = options_.database})),
      prospects_(std::make_unique<ProspectService>(ProspectService::Options{.database = options_.database})) {}

// Defined here because the header only forward-declares LeadService and ProspectService, and
// unique_ptr needs the complete types to delete them.
DashboardService::~DashboardService() = default;

CrmDashboardStats DashboardService::getStats() {
    TicketService& tickets = options_.tickets ? *options_.tickets : TicketService::instance();
    ActiviteService& activites = options_.activites ? *options_.activites : ActiviteService::instance();
    // Each call reads into lists of its own: a refresh tick may start a call
    // while the previous one is still computing.
    const auto leads = leads_->fetchLeads();
    const auto prospects = prospects_->fetchProspects();
    tickets.loadTickets();
    const auto copie = tickets.tickets();
    const auto liste = activites.getActivites();
    return compute(leads, prospects, copie, liste, options_.clock ? options_.clock() : DateTime::now());
}

CrmDashboardStats DashboardService::compute(const std::vector<Lead>& leads, const std::vector<Prospect>& prospects,
                                            const std::vector<Ticket>& tickets, const std::vector<Activite>& activites,
                                            const DateTime& at) {
    CrmDashboardStats s;
    s.totalLeads = static_cast<std::int64_t>(leads.size());
    for (const auto& l : leads) {
        const bool gagne = l.status == LeadStatus::gagne, perdu = l.status == LeadStatus::perdu,
                   reporte = l.status == LeadStatus::reporte;
        // Any status other than won, lost or postponed counts as in progress.
        if (!gagne && !perdu && !reporte) ++s.leadsEnCours;
        if (gagne) {
            ++s.leadsGagnes;
            s.caGagne += l.montantEstime;
        }
        if (perdu) ++s.leadsPerdus;
        // Won leads stay in the forecast: 1 000 won, 500 open and 300 lost give caPrevu 1 500 and
        // caGagne 1 000.
        if (!perdu && !reporte) s.caPrevu += l.montantEstime;
    }
    s.tauxConversion = leads.empty() ? 0.0
                                     : static_cast<double>(s.leadsGagnes) / static_cast<double>(s.totalLeads) * 100.0;

    const DateTime now = at.toLocal();
    const DateTime debutMois = DateTime::local(now.year(), now.month(), 1);
    s.totalProspects = static_cast<std::int64_t>(prospects.size());
    for (const auto& p : prospects)
        if (p.dateCreation > debutMois) ++s.nouveauxProspectsMois;

    constexpr auto jour = std::chrono::hours(24);
    const DateTime debutJour = DateTime::local(now.year(), now.month(), now.day());
    const DateTime finJour = debutJour + jour;
    // weekday() is 1 on Monday, so a Wednesday goes back two days and a Sunday six.
    const DateTime debutSemaine = debutJour - jour * (now.weekday() - 1);
    const DateTime finSemaine = debutSemaine + jour * 7;
    for (const auto& a : activites) {
        // Both bounds are strict: an activity starting exactly at midnight belongs to neither the
        // day before nor the day after.
        if (a.dateDebut > debutJour && a.dateDebut < finJour) ++s.activitesAujourdhui;
        if (a.dateDebut > debutSemaine && a.dateDebut < finSemaine) ++s.activitesSemaine;
        // Cancelled ones count too, unlike an activity's own overdue mark.
        if (a.statut != StatutActivite::termine && a.dateFin < now) ++s.activitesEnRetard;
    }

    for (const auto& t : tickets) {
        const bool actif = statutTicketEstActif(t.statut);
        if (actif) ++s.ticketsOuverts;
        if (t.statut == StatutTicket::resolu) ++s.ticketsResolus;
        // Urgent and critical tickets are counted among the active ones only, so a resolved urgent
        // ticket adds to ticketsResolus alone.
        if (actif && t.priorite == PrioriteTicket::urgent) ++s.ticketsUrgents;
        if (actif && t.priorite == PrioriteTicket::critique) ++s.ticketsCritiques;
    }
    return s;
}

}  // namespace tavrin::crm
