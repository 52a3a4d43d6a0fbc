#pragma once

#include "features/crm/leads/services/lead_service.h"

namespace tavrin::crm {

// Gives the notification centre its road to leads: a lead notice is looked
// up in a lead service of the centre's own and opens the lead's detail
// page, whose changes that service stores; ticket notices open the ticket
// pages.
// The options name the lead services' database and user (none: the
// process's database, the logged-in user when the page opens).
void installCrmLeadNotificationOpeners(LeadService::Options options = {});

}  // namespace tavrin::crm
