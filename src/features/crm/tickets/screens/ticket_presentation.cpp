/*
 * Turns tickets into the texts, colours and ordered lists that screens show. buildTicketSearchRows
 * prepares a load once; filterAndSortTicketRows can then run over those rows for each new search
 * and answers with positions, so no ticket is copied. filterAndSortTickets does both steps in one
 * call and returns copies. Nothing here keeps state between calls.
 */
#include "features/crm/tickets/screens/ticket_presentation.h"

#include <algorithm>

#include <QDateTime>
#include <QStringList>

#include "features/users/services/user_service.h"

namespace tavrin::crm {

TypeTicket ticketTypeOf(const std::string& typeId) {
    for (TypeTicket t : {TypeTicket::question, TypeTicket::incident, TypeTicket::probleme,
                         TypeTicket::demandeFonctionnalite, TypeTicket::sav})
        if (enumName(t) == typeId) return t;
    // The comparison is exact, so an id in another letter case ends here too.
    return TypeTicket::question;
}

QColor ticketColor(std::uint32_t argb) { return QColor::fromRgba(argb); }
QString ticketText(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

namespace {
QDateTime ticketPresQt(const DateTime& d) {
    // Copies the fields as they stand, down to the second, with no time zone conversion.
    return QDateTime(QDate(d.year(), d.month(), d.day()), QTime(d.hour(), d.minute(), d.second()));
}
}  // namespace

QString ticketDateTimeText(const DateTime& d) {
    return ticketPresQt(d).toString(QStringLiteral("dd/MM/yyyy 'à' HH:mm"));
}
QString ticketShortDateText(const DateTime& d) { return ticketPresQt(d).toString(QStringLiteral("dd/MM/yy")); }

std::pair<std::string, std::string> ticketAuteur(const users::UserService& users) {
    const auto& u = users.currentUser();
    if (!u) return {"system", "Système"};
    return {u->id, u->fullName()};
}

TicketSearchRows buildTicketSearchRows(std::vector<Ticket> tickets) {
    // The parameter is empty after this move, so sizes and texts are read from rows. haystacks[i]
    // belongs to tickets[i], and the filter relies on that.
    TicketSearchRows rows{.tickets = std::move(tickets)};
    rows.haystacks.reserve(rows.tickets.size());
    // The separator keeps a search from matching across two fields.
    for (const auto& t : rows.tickets)
        rows.haystacks.push_back(QString::fromStdString(t.sujet + "\x1f" + t.numero + "\x1f" + t.clientNom.value_or("") +
                                                        "\x1f" + t.description)
                                     .toLower());
    return rows;
}

std::vector<std::size_t> filterAndSortTicketRows(const TicketSearchRows& rows, const QString& search,
                                                 const std::optional<StatutTicket>& statut) {
    const QString lower = search.toLower();
    std::vector<std::size_t> out;
    for (std::size_t i = 0; i < rows.tickets.size(); ++i) {
        if (statut && rows.tickets[i].statut != *statut) continue;
        // An empty search lets all tickets through. The search is not trimmed, so a trailing space
        // must be found in the text too.
        if (!lower.isEmpty() && !rows.haystacks[i].contains(lower)) continue;
        out.push_back(i);
    }
    // Tickets equal in priority and date keep the order of the load, as the sort is stable. Levels
    // 1, 3, 1 at positions 0, 1, 2, with the last ticket the newest, give 1, 2, 0.
    std::stable_sort(out.begin(), out.end(), [&](std::size_t x, std::size_t y) {
        const Ticket& a = rows.tickets[x];
        const Ticket& b = rows.tickets[y];
        const int na = prioriteTicketNiveau(a.priorite), nb = prioriteTicketNiveau(b.priorite);
        if (na != nb) return na > nb;
        return a.dateCreation > b.dateCreation;
    });
    return out;
}

std::vector<Ticket> filterAndSortTickets(const std::vector<Ticket>& all, const QString& search,
                                         const std::optional<StatutTicket>& statut) {
    const auto rows = buildTicketSearchRows(all);
    std::vector<Ticket> out;
    for (std::size_t i : filterAndSortTicketRows(rows, search, statut)) out.push_back(rows.tickets[i]);
    return out;
}

std::vector<std::string> parseTicketTags(const QString& text) {
    std::vector<std::string> out;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        const QString t = piece.trimmed();
        if (!t.isEmpty()) out.push_back(t.toStdString());
    }
    return out;
}

}  // namespace tavrin::crm
