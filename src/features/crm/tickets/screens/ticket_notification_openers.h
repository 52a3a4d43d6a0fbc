#pragma once

#include <string>

class QWidget;

namespace tavrin::crm {

// The notification centre's ticket openers. find reloads the process's
// ticket list (on a worker) and says whether the ticket is there; open
// shows its detail page above the window of context (on the main thread).
bool findTicketForNotification(const std::string& ticketId);
void openTicketFromNotification(QWidget* context, const std::string& ticketId);

}  // namespace tavrin::crm
