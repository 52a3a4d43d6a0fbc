#include "features/crm/tickets/services/ticket_service.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/notifications/services/notification_service.h"
#include "features/users/services/user_service.h"
#include "platform/log.h"
#include "platform/timed_id.h"

namespace tavrin::crm {

namespace {

std::string ticketSvcMs(const DateTime& at) { return std::to_string(at.millisecondsSinceEpoch()); }

std::string ticketSvcLabel(PrioriteTicket p) { return std::string(prioriteTicketLabel(p)); }
std::string ticketSvcLabel(StatutTicket s) { return std::string(statutTicketLabel(s)); }

}  // namespace

TicketService& TicketService::instance() {
    static TicketService service(Options{});
    return service;
}

TicketService::TicketService(Options options) : options_(std::move(options)) {
    if (!options_.currentUser) options_.currentUser = crmLoggedInUser();
}

IsarDatabaseService& TicketService::db() const {
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}
notifications::NotificationService& TicketService::notices() const {
    return options_.notifications ? *options_.notifications : notifications::NotificationService::instance();
}
const MessagingService& TicketService::messaging() const {
    return options_.messaging ? *options_.messaging : MessagingService::instance();
}
users::UserService& TicketService::userService() const {
    return options_.users ? *options_.users : users::UserService::instance();
}
DateTime TicketService::now() const { return options_.clock ? options_.clock() : DateTime::now(); }
void TicketService::check(const char* feature) const {
    requireCrmRight(options_.currentUser, crmTicketRight(feature));
}

void TicketService::loadTickets() {
    std::vector<Ticket> lus;
    try {
        lus = db().getTickets();
    } catch (const std::exception& e) {
        log::warning(std::string("Tickets non chargés: ") + e.what());
        return;
    }
    std::lock_guard lock(mutex_);
    tickets_ = std::move(lus);
}

std::vector<Ticket> TicketService::tickets() const {
    std::lock_guard lock(mutex_);
    return tickets_;
}

std::optional<Ticket> TicketService::getTicketById(const std::string& id) const {
    std::lock_guard lock(mutex_);
    for (const auto& t : tickets_)
        if (t.id == id) return t;
    return std::nullopt;
}

std::string TicketService::numeroTicket(int year, std::int64_t n) {
    std::string digits = std::to_string(n);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return "TICK-" + std::to_string(year) + "-" + digits;
}

Ticket TicketService::creerTicket(const NouveauTicket& n) {
    check("creer");
    const DateTime at = now();
    // The database's counter, drawn in one step (by the server on a client
    // machine): no two machines, and no restart, give one number twice.
    const std::int64_t sequence = db().nextSequenceFacturation("TICK");
    const TicketMessage premier{.id = ticketSvcMs(at) + "-1",
                                .date = at,
                                .auteurId = "system",
                                .auteurNom = "Système",
                                .contenu = "Ticket créé",
                                .estPublic = false,
                                .type = TypeMessage::changementStatut};
    // The milliseconds alone would let two tickets of one millisecond share an id.
    const Ticket t{.id = timedId("", at).substr(1),
                   .numero = numeroTicket(at.year(), sequence),
                   .sujet = n.sujet,
                   .description = n.description,
                   .typeId = n.typeId,
                   .priorite = n.priorite,
                   .statut = StatutTicket::nouveau,
                   .agentId = n.agentId,
                   .agentNom = n.agentNom,
                   .dateCreation = at,
                   .dateModification = at,
                   .tags = n.tags,
                   .messages = {premier}};
    db().addTicket(t);
    std::lock_guard lock(mutex_);
    tickets_.push_back(t);
    return t;
}

std::optional<Ticket> TicketService::modifier(const std::string& id, const std::function<Ticket(const Ticket&)>& change) {
    const auto loaded = getTicketById(id);
    if (!loaded) return std::nullopt;
    const Ticket stored = db().modifyTicket(id, [&](const std::optional<Ticket>& current) {
        return change(current ? *current : *loaded);
    });
    std::lock_guard lock(mutex_);
    for (auto& t : tickets_)
        if (t.id == id) {
            t = stored;
            break;
        }
    return stored;
}

void TicketService::updateTicket(const Ticket& ticket) {
    const auto loaded = getTicketById(ticket.id);
    if (!loaded) return;
    // Only what the caller changed is carried over, so that a message or a
    // status stored meanwhile stays.
    const Json before = loaded->toJson();
    const Json after = ticket.toJson();
    std::set<std::string> keys;
    for (auto it = before.begin(); it != before.end(); ++it) keys.insert(it.key());
    for (auto it = after.begin(); it != after.end(); ++it) keys.insert(it.key());
    std::set<std::string> changed;
    for (const auto& k : keys) {
        if (k == "dateModification") continue;
        const Json a = before.contains(k) ? before.at(k) : Json();
        const Json b = after.contains(k) ? after.at(k) : Json();
        if (a != b) changed.insert(k);
    }
    const bool clearsAgentOnly =
        !changed.empty() && !ticket.agentId &&
        std::all_of(changed.begin(), changed.end(), [](const std::string& k) { return k == "agentId" || k == "agentNom"; });
    check(clearsAgentOnly ? "assigner" : "modifier");
    const DateTime at = now();
    modifier(ticket.id, [&](const Ticket& current) {
        Json merged = current.toJson();
        for (const auto& k : changed) {
            if (after.contains(k) && !after.at(k).is_null()) merged[k] = after.at(k);
            else merged.erase(k);
        }
        Ticket next = Ticket::fromJson(merged);
        next.dateModification = at;
        return next;
    });
}

void TicketService::ajouterMessage(const std::string& id, const std::string& auteurId, const std::string& auteurNom,
                                   const std::string& contenu, bool estPublic) {
    check("repondre");
    const DateTime at = now();
    const TicketMessage m{.id = ticketSvcMs(at),
                          .date = at,
                          .auteurId = auteurId,
                          .auteurNom = auteurNom,
                          .contenu = contenu,
                          .estPublic = estPublic,
                          .type = estPublic ? TypeMessage::message : TypeMessage::noteInterne};
    modifier(id, [&](const Ticket& current) {
        auto messages = current.messages;
        messages.push_back(m);
        return current.copyWith({.dateModification = at, .messages = std::move(messages)});
    });
}

void TicketService::assignerTicket(const std::string& id, const std::string& agentId, const std::string& agentNom,
                                   const std::string& auteurId, const std::string& auteurNom, AssignationVoie voie) {
    check(voie == AssignationVoie::apresCreation ? "creer" : "assigner");
    const DateTime at = now();
    bool avaitAgent = false;
    const auto stored = modifier(id, [&](const Ticket& current) {
        avaitAgent = current.agentId.has_value();
        auto messages = current.messages;
        messages.push_back({.id = ticketSvcMs(at),
                            .date = at,
                            .auteurId = auteurId,
                            .auteurNom = auteurNom,
                            .contenu = "Ticket assigné à " + agentNom,
                            .estPublic = false,
                            .type = TypeMessage::assignation});
        const StatutTicket statut = current.statut == StatutTicket::nouveau ? StatutTicket::enCours : current.statut;
        return current.copyWith({.statut = statut,
                                 .agentId = agentId,
                                 .agentNom = agentNom,
                                 .dateModification = at,
                                 .messages = std::move(messages)});
    });
    if (!stored) return;
    try {
        notifierAgent(*stored, avaitAgent, auteurNom);
    } catch (const std::exception& e) {
        log::warning(std::string("Avis d'assignation du ticket non envoyé: ") + e.what());
    }
}

std::string TicketService::corpsEmailAssignation(const Ticket& t, const std::string& firstName) {
    std::string body = "Bonjour " + firstName;
    body += ",\n\nUn nouveau ticket vous a été assigné :\n\nTicket: " + t.numero;
    body += "\nSujet: " + t.sujet;
    body += "\nPriorité: " + ticketSvcLabel(t.priorite);
    body += "\nStatut: " + ticketSvcLabel(t.statut);
    body += "\n\nDescription:\n" + t.description + "\n\n";
    if (t.clientNom) body += "Client: " + *t.clientNom + "\n";
    if (t.leadTitre) body += "Lead: " + *t.leadTitre + "\n";
    body += "\nVeuillez traiter ce ticket dès que possible.\n\n---\nTavrinERP - Système de gestion de tickets\n";
    return body;
}

void TicketService::notifierAgent(const Ticket& t, bool avaitAgent, const std::string& auteurNom) {
    // Read fresh: this runs on the assigning worker, and the user service's
    // cache belongs to the main thread.
    std::optional<users::User> agent;
    for (auto& u : db().getUsers())
        if (u.id == t.agentId) agent = std::move(u);
    if (!agent) throw std::runtime_error("Agent introuvable");
    // The answer is not looked at: an empty address simply sends nothing.
    (void)messaging().sendEmailToUser(agent->email, corpsEmailAssignation(t, agent->firstName),
                                      "Nouveau ticket assigné: " + t.numero);
    notices().createNotification(
        {.userId = agent->id,
         .type = avaitAgent ? notifications::NotificationType::ticketReassigned
                            : notifications::NotificationType::ticketAssigned,
         .title = avaitAgent ? "Ticket réassigné" : "Nouveau ticket assigné",
         .message = "Ticket " + t.numero + ": " + t.sujet,
         .targetId = t.id,
         .metadata = Json{{"ticketNumero", t.numero},
                          {"ticketSujet", t.sujet},
                          {"ticketPriorite", ticketSvcLabel(t.priorite)},
                          {"auteurNom", auteurNom}}});
}

void TicketService::changerPriorite(const std::string& id, PrioriteTicket priorite, const std::string& auteurId,
                                    const std::string& auteurNom) {
    check("modifier");
    const DateTime at = now();
    modifier(id, [&](const Ticket& current) {
        auto messages = current.messages;
        messages.push_back({.id = ticketSvcMs(at),
                            .date = at,
                            .auteurId = auteurId,
                            .auteurNom = auteurNom,
                            .contenu = "Priorité changée de \"" + ticketSvcLabel(current.priorite) + "\" à \"" +
                                       ticketSvcLabel(priorite) + "\"",
                            .estPublic = false,
                            .type = TypeMessage::changementStatut});
        return current.copyWith({.priorite = priorite, .dateModification = at, .messages = std::move(messages)});
    });
}

void TicketService::changerStatut(const std::string& id, StatutTicket statut, const std::string& auteurId,
                                  const std::string& auteurNom) {
    check("changer_statut");
    if (statut == StatutTicket::ferme) check("cloturer");
    const DateTime at = now();
    modifier(id, [&](const Ticket& current) {
        auto messages = current.messages;
        messages.push_back({.id = ticketSvcMs(at),
                            .date = at,
                            .auteurId = auteurId,
                            .auteurNom = auteurNom,
                            .contenu = "Statut changé de \"" + ticketSvcLabel(current.statut) + "\" à \"" +
                                       ticketSvcLabel(statut) + "\"",
                            .estPublic = false,
                            .type = TypeMessage::changementStatut});
        Ticket next = current.copyWith({.statut = statut, .dateModification = at, .messages = std::move(messages)});
        // The first resolution stays: resolving again after a reopening keeps it.
        if (statut == StatutTicket::resolu && current.statut != StatutTicket::resolu && !next.dateResolution)
            next.dateResolution = at;
        if (statut == StatutTicket::ferme && current.statut != StatutTicket::ferme) {
            next.dateFermeture = at;
            if (!next.dateResolution) next.dateResolution = at;
        }
        return next;
    });
}

void TicketService::deleteTicket(const std::string& id) {
    check("supprimer");
    db().deleteTicket(id);
    std::lock_guard lock(mutex_);
    std::erase_if(tickets_, [&](const Ticket& t) { return t.id == id; });
}

std::map<std::string, std::int64_t> TicketService::statistiques(const std::vector<Ticket>& list, const DateTime& now) {
    std::map<std::string, std::int64_t> s{{"total", static_cast<std::int64_t>(list.size())},
                                          {"actifs", 0},
                                          {"resolus", 0},
                                          {"fermes", 0},
                                          {"enRetard", 0},
                                          {"critiques", 0},
                                          {"urgents", 0},
                                          {"tempsMoyenResolutionHeures", 0}};
    std::int64_t somme = 0, resolus = 0;
    for (const auto& t : list) {
        const bool actif = statutTicketEstActif(t.statut);
        if (actif) ++s["actifs"];
        if (t.statut == StatutTicket::resolu) ++s["resolus"];
        if (t.statut == StatutTicket::ferme) ++s["fermes"];
        if (t.estEnRetard(now)) ++s["enRetard"];
        if (actif && t.priorite == PrioriteTicket::critique) ++s["critiques"];
        if (actif && t.priorite == PrioriteTicket::urgent) ++s["urgents"];
        if (const auto h = t.tempsResolution()) {
            somme += *h;
            ++resolus;
        }
    }
    if (resolus > 0)
        s["tempsMoyenResolutionHeures"] =
            static_cast<std::int64_t>(std::llround(static_cast<double>(somme) / static_cast<double>(resolus)));
    return s;
}

std::map<std::string, std::int64_t> TicketService::getStatistiques() const { return statistiques(tickets(), now()); }

}  // namespace tavrin::crm
