/*
 * Keeps an in-memory list of support tickets and carries out their creation, changes, deletion and
 * statistics. A public operation checks the user's right first, then takes one of two routes: with
 * a local database it runs the matching "Ici" function directly, otherwise it sends the same
 * request as JSON through the repository's LAN operations. Message, assignment, priority and
 * status changes all become a ChangementTicket, pass through appliquer, and are worked out by
 * changerIci from the stored ticket. Edits made in the form go through a patch session instead.
 * Once the store has answered, the cached list is updated from its answer, under mutex_.
 */
#include "features/crm/tickets/services/ticket_service.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/database/record_patch.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operations.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/notifications/services/notification_service.h"
#include "features/users/services/user_service.h"
#include "platform/log.h"
#include "platform/timed_id.h"

namespace tavrin::crm {

namespace {

std::string ticketSvcLabel(PrioriteTicket p) { return std::string(prioriteTicketLabel(p)); }
std::string ticketSvcLabel(StatutTicket s) { return std::string(statutTicketLabel(s)); }

}  // namespace

// The function-local static is built on the first call, and C++ guarantees that concurrent first
// calls build it only once.
TicketService& TicketService::instance() {
    static TicketService service(Options{});
    return service;
}

// A caller that gives no current user gets the one from crmLoggedInUser, so the right checks have
// a source to ask.
TicketService::TicketService(Options options) : options_(std::move(options)) {
    if (!options_.currentUser) options_.currentUser = crmLoggedInUser();
}

// An injected dependency wins over the shared instance. The choice is made at each call, so the
// shared instance is not touched while an injected one is set. The three accessors below follow
// the same pattern.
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
// Nothing is returned, so a refusal can reach the caller only as an exception. Call it before any
// write.
void TicketService::check(const char* feature) const {
    requireCrmRight(options_.currentUser, crmTicketRight(feature));
}

// Reads the whole list before taking the lock, so readers of the cache do not wait for the
// database. If the read fails, the previous list stays in place and only a warning is logged, so
// the caller gets no error.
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

// Hands out a copy made under the lock. The caller can go through it freely while another thread
// changes the cache, but it does not follow later changes.
std::vector<Ticket> TicketService::tickets() const {
    std::lock_guard lock(mutex_);
    return tickets_;
}

// Looks only in the cached list, so a ticket stored since the last load is not found here. The
// result is a copy, or nullopt when the id is unknown.
std::optional<Ticket> TicketService::getTicketById(const std::string& id) const {
    std::lock_guard lock(mutex_);
    for (const auto& t : tickets_)
        if (t.id == id) return t;
    return std::nullopt;
}

// Pads the sequence to at least four digits and never cuts it: year 2025 with 42 gives
// TICK-2025-0042, while 12345 gives TICK-2025-12345.
std::string TicketService::numeroTicket(int year, std::int64_t n) {
    std::string digits = std::to_string(n);
    if (digits.size() < 4) digits.insert(0, 4 - digits.size(), '0');
    return "TICK-" + std::to_string(year) + "-" + digits;
}

std::string TicketService::nouvelIdTicket(const DateTime& at) {
    // The milliseconds alone would let two tickets of one millisecond share an id.
    return timedId("", at).substr(1);
}

namespace {

// These text limits are compared with std::string::size, which counts bytes: in UTF-8 an accented
// letter such as "é" uses two of them.
constexpr std::size_t kTicketIdMax = 100;
constexpr std::size_t kTicketTexteCourtMax = 500;
constexpr std::size_t kTicketTexteLongMax = 20000;
constexpr std::size_t kTicketTagsMax = 50;

// The limit itself is accepted: with a maximum of 100, a value of 100 bytes passes and one of 101
// throws. The text in quoi begins the error message.
void ticketSvcBorne(const std::string& valeur, std::size_t max, const char* quoi) {
    if (valeur.size() > max) throw std::runtime_error(std::string(quoi) + " trop long");
}

// These words are the JSON form of the nature. fromJson recognises a nature by comparing with this
// function's results, so writing and reading share one spelling.
const char* ticketSvcNature(ChangementTicket::Nature n) {
    switch (n) {
        case ChangementTicket::Nature::message: return "message";
        case ChangementTicket::Nature::assignation: return "assignation";
        case ChangementTicket::Nature::desassignation: return "desassignation";
        case ChangementTicket::Nature::priorite: return "priorite";
        case ChangementTicket::Nature::statut: return "statut";
    }
    // Reached only by a value outside the enum, since each listed nature has returned above.
    return "message";
}

// Reads an enum by its name and throws on an unknown one, naming the key, so a misspelt status or
// priority is never replaced by a default.
template <class E>
E ticketSvcEnum(const Json& j, const char* key) {
    const auto v = enumFromName<E>(json::requireString(j, key));
    if (!v) throw std::runtime_error(std::string("Valeur inconnue pour ") + key);
    return *v;
}

}  // namespace

// Writes all fields whatever the nature, even those it does not use, because fromJson requires
// each key to be present.
Json ChangementTicket::toJson() const {
    return Json{{"nature", ticketSvcNature(nature)},
                {"ticketId", ticketId},
                {"auteurId", auteurId},
                {"auteurNom", auteurNom},
                {"contenu", contenu},
                {"estPublic", estPublic},
                {"agentId", agentId},
                {"agentNom", agentNom},
                {"apresCreation", voie == AssignationVoie::apresCreation},
                {"priorite", std::string(enumName(priorite))},
                {"vu", std::string(enumName(vu))},
                {"statut", std::string(enumName(statut))}};
}

// Rebuilds a change from JSON and refuses it unless it is complete: each key must be there, enum
// names must be known, and texts must fit their limits. Rules tied to one nature come last, when
// the nature and its fields have been read.
ChangementTicket ChangementTicket::fromJson(const Json& j) {
    json::requireObject(j);
    ChangementTicket c;
    const std::string nature = json::requireString(j, "nature");
    bool connue = false;
    // A nature missing from this list is refused as unknown even if ticketSvcNature can write it.
    // A new one must be added here, in ticketSvcNature, in droits and in the switch of changerIci.
    for (auto n : {Nature::message, Nature::assignation, Nature::desassignation, Nature::priorite, Nature::statut})
        if (nature == ticketSvcNature(n)) {
            c.nature = n;
            connue = true;
        }
    if (!connue) throw std::runtime_error("Modification de ticket inconnue");
    c.ticketId = json::requireString(j, "ticketId");
    c.auteurId = json::requireString(j, "auteurId");
    c.auteurNom = json::requireString(j, "auteurNom");
    c.contenu = json::requireString(j, "contenu");
    c.estPublic = json::requireBool(j, "estPublic");
    c.agentId = json::requireString(j, "agentId");
    c.agentNom = json::requireString(j, "agentNom");
    // The route travels as a boolean: true stands for apresCreation, false for directe.
    c.voie = json::requireBool(j, "apresCreation") ? AssignationVoie::apresCreation : AssignationVoie::directe;
    c.priorite = ticketSvcEnum<PrioriteTicket>(j, "priorite");
    c.vu = ticketSvcEnum<StatutTicket>(j, "vu");
    c.statut = ticketSvcEnum<StatutTicket>(j, "statut");
    if (c.ticketId.empty()) throw std::runtime_error("Ticket non précisé");
    ticketSvcBorne(c.ticketId, kTicketIdMax, "Identifiant de ticket");
    ticketSvcBorne(c.auteurId, kTicketIdMax, "Identifiant d'auteur");
    ticketSvcBorne(c.agentId, kTicketIdMax, "Identifiant d'agent");
    ticketSvcBorne(c.auteurNom, kTicketTexteCourtMax, "Nom d'auteur");
    ticketSvcBorne(c.agentNom, kTicketTexteCourtMax, "Nom d'agent");
    ticketSvcBorne(c.contenu, kTicketTexteLongMax, "Message");
    // Empty text is an error only for a message. The other natures leave contenu empty, as
    // changerIci writes their thread entry itself.
    if (c.nature == Nature::message && c.contenu.empty()) throw std::runtime_error("Message vide");
    if (c.nature == Nature::assignation && c.agentId.empty()) throw std::runtime_error("Agent non précisé");
    return c;
}

// Gives the rights that must all be held, as appliquer requires them one after the other. Closing
// a ticket needs both changer_statut and cloturer, while moving it to enCours needs only the
// first.
std::vector<CrmRight> ChangementTicket::droits() const {
    switch (nature) {
        case Nature::message: return {crmTicketRight("repondre")};
        case Nature::assignation:
            // An assignment that follows a creation asks for the creation right, a direct one for
            // the assignment right.
            return {crmTicketRight(voie == AssignationVoie::apresCreation ? "creer" : "assigner")};
        case Nature::desassignation: return {crmTicketRight("assigner")};
        case Nature::priorite: return {crmTicketRight("modifier")};
        case Nature::statut:
            if (statut == StatutTicket::ferme) return {crmTicketRight("changer_statut"), crmTicketRight("cloturer")};
            return {crmTicketRight("changer_statut")};
    }
    return {};
}

// Checks the request, then stores a new ticket. The id comes from the requester and identifies the
// request: asking twice with the same id gives back the ticket stored the first time, with its
// number, and adds nothing.
Ticket TicketService::creerIci(IsarDatabaseService& db, const Ticket& demande, const DateTime& at) {
    if (demande.id.empty()) throw std::runtime_error("Identifiant de création invalide");
    ticketSvcBorne(demande.id, kTicketIdMax, "Identifiant de ticket");
    ticketSvcBorne(demande.sujet, kTicketTexteCourtMax, "Sujet");
    ticketSvcBorne(demande.typeId, kTicketIdMax, "Type");
    ticketSvcBorne(demande.description, kTicketTexteLongMax, "Description");
    if (demande.tags.size() > kTicketTagsMax) throw std::runtime_error("Trop d'étiquettes");
    for (const auto& t : demande.tags) ticketSvcBorne(t, kTicketTexteCourtMax, "Étiquette");
    if (demande.sujet.empty()) throw std::runtime_error("Le sujet est obligatoire");
    if (demande.description.empty()) throw std::runtime_error("La description est obligatoire");
    // The search for the id, the drawing of the number and the insertion share one batch. The
    // search must come first, so that a repeated request returns before it uses up a number.
    return db.runBatchedSyncEvents([&] {
        for (auto& t : db.getTickets())
            if (t.id == demande.id) return t;
        // The database's counter, drawn in the creation's write: no two
        // machines, no retry and no restart give one number twice.
        const std::int64_t sequence = db.nextSequenceFacturation("TICK");
        // Each thread opens with this internal entry, signed by the system rather than by the user
        // who asked.
        const TicketMessage premier{.id = nouvelIdTicket(at),
                                    .date = at,
                                    .auteurId = "system",
                                    .auteurNom = "Système",
                                    .contenu = "Ticket créé",
                                    .estPublic = false,
                                    .type = TypeMessage::changementStatut};
        // Only the fields named here are taken from the request. Number, status, dates and first
        // message are set on this side, so a request carrying another status still gives a ticket
        // in nouveau, even when it already names an agent.
        const Ticket t{.id = demande.id,
                       .numero = numeroTicket(at.year(), sequence),
                       .sujet = demande.sujet,
                       .description = demande.description,
                       .typeId = demande.typeId,
                       .priorite = demande.priorite,
                       .statut = StatutTicket::nouveau,
                       .agentId = demande.agentId,
                       .agentNom = demande.agentNom,
                       .dateCreation = at,
                       .dateModification = at,
                       .tags = demande.tags,
                       .messages = {premier}};
        db.addTicket(t);
        return t;
    });
}

// Applies one change inside modifyTicket, starting from the ticket as stored at that moment and
// not from the caller's copy. Fields the change does not concern therefore keep their stored
// values. The answer pairs the stored ticket with whether it had an agent before.
TicketChange TicketService::changerIci(IsarDatabaseService& db, const ChangementTicket& c, const DateTime& at) {
    using N = ChangementTicket::Nature;
    bool avaitAgent = false;
    const Ticket stored = db.modifyTicket(c.ticketId, [&](const std::optional<Ticket>& current) -> Ticket {
        if (!current) throw std::runtime_error("Ce ticket a été supprimé entre-temps");
        // Must be read from the ticket before the change: after an assignment there is always an
        // agent, and notifierAgent could no longer tell a first assignment from a reassignment.
        avaitAgent = current->agentId.has_value();
        // The entry starts as an internal status-change line. Priority and status changes keep
        // that type and fill in only the text; messages and assignments set their own type.
        TicketMessage entree{.id = nouvelIdTicket(at),
                             .date = at,
                             .auteurId = c.auteurId,
                             .auteurNom = c.auteurNom,
                             .estPublic = false,
                             .type = TypeMessage::changementStatut};
        Ticket next = *current;
        switch (c.nature) {
            case N::message:
                entree.contenu = c.contenu;
                entree.estPublic = c.estPublic;
                // A private message is stored as an internal note, so its type and its estPublic
                // flag always agree.
                entree.type = c.estPublic ? TypeMessage::message : TypeMessage::noteInterne;
                break;
            case N::assignation:
                entree.contenu = "Ticket assigné à " + c.agentNom;
                entree.type = TypeMessage::assignation;
                // Assigning starts the work only on a new ticket. One that is already resolu, for
                // example, changes agent and keeps its status.
                if (next.statut == StatutTicket::nouveau) next.statut = StatutTicket::enCours;
                next.agentId = c.agentId;
                next.agentNom = c.agentNom;
                break;
            case N::desassignation:
                // Nobody to remove: as asked already. The thread keeps no
                // entry of it: "Non assigné" only clears the agent.
                if (!current->agentId) return *current;
                next.agentId.reset();
                next.agentNom.reset();
                next.dateModification = at;
                return next;
            case N::priorite:
                // Choosing the priority already in place returns the ticket as it was, with no
                // thread entry and no new modification date.
                if (current->priorite == c.priorite) return *current;
                entree.contenu = "Priorité changée de \"" + ticketSvcLabel(current->priorite) + "\" à \"" +
                                 ticketSvcLabel(c.priorite) + "\"";
                next.priorite = c.priorite;
                break;
            case N::statut:
                // vu is the status the user had on screen. If a user sees nouveau and asks for
                // resolu while the ticket has moved to enCours, the change is refused with the
                // current status in the message. If it has already become resolu, the first
                // message says so instead.
                if (current->statut != c.vu) {
                    if (current->statut == c.statut)
                        throw std::runtime_error("Ce ticket est déjà au statut « " + ticketSvcLabel(c.statut) + " »");
                    throw std::runtime_error("Ce ticket est passé au statut « " + ticketSvcLabel(current->statut) +
                                             " » entre-temps : le passage à « " + ticketSvcLabel(c.statut) +
                                             " » n'est plus possible");
                }
                // Reached only when the status seen, the stored one and the requested one are all
                // equal, so there is nothing to record.
                if (current->statut == c.statut) return *current;
                entree.contenu = "Statut changé de \"" + ticketSvcLabel(current->statut) + "\" à \"" +
                                 ticketSvcLabel(c.statut) + "\"";
                next.statut = c.statut;
                // The first resolution stays: resolving again after a reopening keeps it.
                if (c.statut == StatutTicket::resolu && !next.dateResolution) next.dateResolution = at;
                // Each closing sets a new closing date. A ticket closed without passing through
                // resolu also takes this moment as its resolution, while an earlier resolution
                // date is kept.
                if (c.statut == StatutTicket::ferme) {
                    next.dateFermeture = at;
                    if (!next.dateResolution) next.dateResolution = at;
                }
                break;
        }
        // Only the cases that leave the switch by break arrive here. Unassignment and the requests
        // that change nothing have returned before, so they add no entry.
        next.messages.push_back(std::move(entree));
        next.dateModification = at;
        return next;
    });
    return {stored, avaitAgent};
}

// An id that is not stored is no error: the batch ends without deleting, so a repeated deletion
// succeeds. The loop returns right after the deletion and does not go on through the list.
void TicketService::supprimerIci(IsarDatabaseService& db, const std::string& id) {
    db.runBatchedSyncEvents([&] {
        for (const auto& t : db.getTickets())
            if (t.id == id) {
                db.deleteTicket(id);
                return;
            }
    });
}

// Updates the cached copy in place, which keeps its position in the list. A ticket that is not
// cached is not added. It takes the lock itself.
void TicketService::remplacer(const Ticket& t) {
    std::lock_guard lock(mutex_);
    for (auto& l : tickets_)
        if (l.id == t.id) {
            l = t;
            return;
        }
}

// The caller chooses the id and should repeat it when retrying the same creation, because creerIci
// uses it to recognise the request.
Ticket TicketService::creerTicket(const NouveauTicket& n, const std::string& id) {
    check("creer");
    const Ticket demande{.id = id,
                         .sujet = n.sujet,
                         .description = n.description,
                         .typeId = n.typeId,
                         .priorite = n.priorite,
                         .agentId = n.agentId,
                         .agentNom = n.agentNom,
                         .tags = n.tags};
    Ticket t;
    if (db().hasDatabase()) {
        t = creerIci(db(), demande, now());
    } else {
        try {
            t = Ticket::fromJson(db().repository()
                                     .runOperation(kOpCreerTicket, lanOperationKey(kOpCreerTicket),
                                                   Json{{"ticket", demande.toJson()}})
                                     .at("ticket"));
        } catch (const LanOperationRefused& e) {
            // Turns a refusal from the other side into a plain runtime_error with the same text,
            // the type the local route throws for its own refusals. Other exceptions pass through
            // unchanged.
            throw std::runtime_error(e.what());
        }
    }
    std::lock_guard lock(mutex_);
    // A retried creation returns a ticket that may already be cached, so it is added only when its
    // id is absent. Without this test the list would show it twice.
    const bool liste = std::any_of(tickets_.begin(), tickets_.end(), [&](const Ticket& l) { return l.id == t.id; });
    if (!liste) tickets_.push_back(t);
    return t;
}

// Common path of the message, assignment, priority and status changes. All the rights are checked
// before either route starts, and the cache is touched only after the store has accepted the
// change.
TicketChange TicketService::appliquer(const ChangementTicket& c) {
    for (const auto& right : c.droits()) requireCrmRight(options_.currentUser, right);
    TicketChange fait;
    if (db().hasDatabase()) {
        fait = changerIci(db(), c, now());
    } else {
        try {
            const Json answer =
                db().repository().runOperation(kOpChangerTicket, lanOperationKey(kOpChangerTicket), c.toJson());
            // An answer without avaitAgent counts as false, which makes the notice that of a first
            // assignment.
            fait = {Ticket::fromJson(answer.at("ticket")), answer.value("avaitAgent", false)};
        } catch (const LanOperationRefused& e) {
            throw std::runtime_error(e.what());
        }
    }
    remplacer(fait.ticket);
    return fait;
}

// Takes both the ticket as it was opened and the edited one, and passes the pair to the patch
// session. The returned ticket is read from what the session wrote, so use it rather than edite
// afterwards.
Ticket TicketService::modifierTicket(const Ticket& ouvert, const Ticket& edite, RecordPatchSession& session) {
    check("modifier");
    // The new modification date goes on a copy before the patch is built, so it is part of the
    // edited side.
    Ticket stampe = edite;
    stampe.dateModification = now();
    const auto ecrits = session.appliquer(
        db(), {session.vers(patch_collections::kTickets, ouvert.id, ouvert.toJson(), stampe.toJson())});
    // No written record, or one that is not a JSON object, is reported as a deleted ticket. The
    // test must stay before front(), which is undefined on an empty vector.
    if (ecrits.empty() || !ecrits.front().is_object()) throw RecordPatchRefused(kRecordPatchSupprime);
    const Ticket ecrit = Ticket::fromJson(ecrits.front());
    remplacer(ecrit);
    return ecrit;
}

void TicketService::ajouterMessage(const std::string& id, const std::string& auteurId, const std::string& auteurNom,
                                   const std::string& contenu, bool estPublic) {
    appliquer({.nature = ChangementTicket::Nature::message,
               .ticketId = id,
               .auteurId = auteurId,
               .auteurNom = auteurNom,
               .contenu = contenu,
               .estPublic = estPublic});
}

// The notice follows the stored assignment and uses the ticket that appliquer returned. Errors of
// the assignment itself reach the caller.
void TicketService::assignerTicket(const std::string& id, const std::string& agentId, const std::string& agentNom,
                                   const std::string& auteurId, const std::string& auteurNom, AssignationVoie voie) {
    const TicketChange fait = appliquer({.nature = ChangementTicket::Nature::assignation,
                                         .ticketId = id,
                                         .auteurId = auteurId,
                                         .auteurNom = auteurNom,
                                         .agentId = agentId,
                                         .agentNom = agentNom,
                                         .voie = voie});
    // By now the assignment is stored, so a failed notice is only logged. Letting it through would
    // make a successful assignment look like a failure.
    try {
        notifierAgent(fait.ticket, fait.avaitAgent, auteurNom);
    } catch (const std::exception& e) {
        log::warning(std::string("Avis d'assignation du ticket non envoyé: ") + e.what());
    }
}

void TicketService::desassignerTicket(const std::string& id, const std::string& auteurId, const std::string& auteurNom) {
    appliquer({.nature = ChangementTicket::Nature::desassignation,
               .ticketId = id,
               .auteurId = auteurId,
               .auteurNom = auteurNom});
}

// Builds the plain-text e-mail. The client and lead lines appear only when the ticket has those
// values, and the priority and status use their display labels.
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
    // agentId is optional, and an empty one equals no user id, so a ticket without an agent ends
    // in the "Agent introuvable" error below.
    for (auto& u : db().getUsers())
        if (u.id == t.agentId) agent = std::move(u);
    if (!agent) throw std::runtime_error("Agent introuvable");
    // The answer is not looked at: an empty address simply sends nothing.
    (void)messaging().sendEmailToUser(agent->email, corpsEmailAssignation(t, agent->firstName),
                                      "Nouveau ticket assigné: " + t.numero);
    // Created after the e-mail call, so an exception there also prevents this notice. avaitAgent
    // selects both the type and the title, which must stay in step.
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
    appliquer({.nature = ChangementTicket::Nature::priorite,
               .ticketId = id,
               .auteurId = auteurId,
               .auteurNom = auteurNom,
               .priorite = priorite});
}

// vu must be the status shown when the user made the choice, not one read again just before the
// call, otherwise changerIci cannot detect that someone else changed it in between.
void TicketService::changerStatut(const std::string& id, StatutTicket vu, StatutTicket statut,
                                  const std::string& auteurId, const std::string& auteurNom) {
    appliquer({.nature = ChangementTicket::Nature::statut,
               .ticketId = id,
               .auteurId = auteurId,
               .auteurNom = auteurNom,
               .vu = vu,
               .statut = statut});
}

void TicketService::deleteTicket(const std::string& id) {
    check("supprimer");
    if (db().hasDatabase()) {
        supprimerIci(db(), id);
    } else {
        try {
            db().repository().runOperation(kOpSupprimerTicket, lanOperationKey(kOpSupprimerTicket),
                                           Json{{"ticketId", id}});
        } catch (const LanOperationRefused& e) {
            throw std::runtime_error(e.what());
        }
    }
    // The cache loses the ticket only after the store has accepted the deletion. If that throws,
    // the ticket stays in the list.
    std::lock_guard lock(mutex_);
    std::erase_if(tickets_, [&](const Ticket& t) { return t.id == id; });
}

// Computes the figures from the given list and moment alone, without reading the service's state.
// All keys are set at the start, so an empty list gives zeros and not missing entries.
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
        // critiques and urgents count active tickets only: a ferme ticket of priority critique
        // adds to fermes, not to critiques, if statutTicketEstActif rejects its status.
        const bool actif = statutTicketEstActif(t.statut);
        if (actif) ++s["actifs"];
        if (t.statut == StatutTicket::resolu) ++s["resolus"];
        if (t.statut == StatutTicket::ferme) ++s["fermes"];
        if (t.estEnRetard(now)) ++s["enRetard"];
        if (actif && t.priorite == PrioriteTicket::critique) ++s["critiques"];
        if (actif && t.priorite == PrioriteTicket::urgent) ++s["urgents"];
        // Tickets without a resolution time are left out of both the sum and the count, so they do
        // not pull the average down.
        if (const auto h = t.tempsResolution()) {
            somme += *h;
            ++resolus;
        }
    }
    // Prevents a division by zero; with no resolution time the average stays 0. The mean is
    // rounded to whole hours, halves upwards for positive values: 3 and 4 hours give 3.5, stored
    // as 4.
    if (resolus > 0)
        s["tempsMoyenResolutionHeures"] =
            static_cast<std::int64_t>(std::llround(static_cast<double>(somme) / static_cast<double>(resolus)));
    return s;
}

// Works on the copy from tickets(), so the lock is released before the counting begins.
std::map<std::string, std::int64_t> TicketService::getStatistiques() const { return statistiques(tickets(), now()); }

}  // namespace tavrin::crm
