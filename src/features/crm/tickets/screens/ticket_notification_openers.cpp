/*
 * Reloads the tickets to look one up, and opens a ticket's page on the closest page stack or,
 * without one, in its own window.
 */
#include "features/crm/tickets/screens/ticket_notification_openers.h"

#include <QWidget>

#include "core/widgets/page_stack.h"
#include "features/crm/tickets/screens/ticket_detail_screen.h"
#include "features/crm/tickets/services/ticket_service.h"

namespace tavrin::crm {

bool findTicketForNotification(const std::string& ticketId) {
    auto& service = TicketService::instance();
    service.loadTickets();
    return service.getTicketById(ticketId).has_value();
}

void openTicketFromNotification(QWidget* context, const std::string& ticketId) {
    auto* page = new TicketDetailScreen(ticketId);
    // The search starts at context itself; a null context skips the loop.
    for (QWidget* p = context; p; p = p->parentWidget())
        if (auto* stack = qobject_cast<PageStack*>(p)) {
            stack->push(page);
            return;
        }
    // Qt::Window keeps the page a separate window even when it has a parent.
    page->setParent(context ? context->window() : nullptr, Qt::Window);
    page->setAttribute(Qt::WA_DeleteOnClose);
    page->resize(1100, 760);
    page->show();
}

}  // namespace tavrin::crm
