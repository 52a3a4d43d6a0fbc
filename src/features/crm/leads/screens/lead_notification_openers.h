#pragma once

namespace tavrin::crm {

// Gives the notification centre its road to leads: a lead notice is looked
// up in a lead service of the centre's own and opens the lead's detail
// page, whose changes that service stores. The ticket road is left unset.
void installCrmLeadNotificationOpeners();

}  // namespace tavrin::crm
