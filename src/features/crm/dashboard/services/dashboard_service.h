#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "features/crm/dashboard/models/crm_dashboard_stats.h"
#include "features/crm/leads/models/lead.h"
#include "features/crm/models/activite.h"
#include "features/crm/models/prospect.h"
#include "features/crm/tickets/models/ticket.h"

namespace tavrin {
class IsarDatabaseService;
}

namespace tavrin::crm {

class ActiviteService;
class LeadService;
class ProspectService;
class TicketService;

// The CRM dashboard's figures, computed afresh at each call from the leads
// and prospects of its own services, the shared ticket list (reloaded, so
// the ticket screens see the fresh list too) and the activities. Writes
// nothing. Blocks on its four reads, one after the other: call it from a
// worker. Calls may run at once: each reads into lists of its own.
class DashboardService {
public:
    struct Options {
        IsarDatabaseService* database = nullptr;  // null: the process's one
        TicketService* tickets = nullptr;         // null: the process's one
        ActiviteService* activites = nullptr;     // null: the process's one
        std::function<DateTime()> clock{};        // empty: the machine's local clock
    };

    static DashboardService& instance();
    explicit DashboardService(Options options);
    ~DashboardService();

    CrmDashboardStats getStats();

    // The figures over the lists at `now` (local time). Days are fixed
    // 24-hour steps from today's midnight, the week starts on Monday.
    static CrmDashboardStats compute(const std::vector<Lead>& leads, const std::vector<Prospect>& prospects,
                                     const std::vector<Ticket>& tickets, const std::vector<Activite>& activites,
                                     const DateTime& now);

private:
    Options options_;
    std::unique_ptr<LeadService> leads_;
    std::unique_ptr<ProspectService> prospects_;
};

}  // namespace tavrin::crm
