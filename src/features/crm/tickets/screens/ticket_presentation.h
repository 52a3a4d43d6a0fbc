#pragma once

#include <QColor>
#include <QString>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "features/crm/tickets/models/ticket.h"

namespace tavrin::users {
class UserService;
}

namespace tavrin::crm {

// The kind a ticket shows: the one whose value name is its typeId, else question.
TypeTicket ticketTypeOf(const std::string& typeId);

QColor ticketColor(std::uint32_t argb);
QString ticketText(std::string_view s);
// "dd/MM/yyyy à HH:mm" and "dd/MM/yy", in the value's own calendar.
QString ticketDateTimeText(const DateTime& d);
QString ticketShortDateText(const DateTime& d);

// The author of a change: the logged-in user's id and full name, or
// "system" and "Système" when nobody is logged in.
std::pair<std::string, std::string> ticketAuteur(const users::UserService& users);

// The list's tickets with their searched fields lower-cased once per load,
// so that a keystroke only compares.
struct TicketSearchRows {
    std::vector<Ticket> tickets;
    std::vector<QString> haystacks;  // subject, number, client, description, "\x1f"-separated
};
TicketSearchRows buildTicketSearchRows(std::vector<Ticket> tickets);
// The positions of the tickets that pass the status filter and the search
// (as typed, lower-cased, inside the number, subject, client or
// description), highest priority first, then newest first.
std::vector<std::size_t> filterAndSortTicketRows(const TicketSearchRows& rows, const QString& search,
                                                 const std::optional<StatutTicket>& statut);
std::vector<Ticket> filterAndSortTickets(const std::vector<Ticket>& all, const QString& search,
                                         const std::optional<StatutTicket>& statut);

// "urgent, , facturation," → urgent, facturation: trimmed, blanks dropped.
std::vector<std::string> parseTicketTags(const QString& text);

}  // namespace tavrin::crm
