/*
 * Reads, writes and watches the CRM records (prospects, activities, leads, tickets, campaigns,
 * client messages, notifications) and the internal chat. Reads and writes branch on whether the
 * service has a local database. With one, they go through the shared family templates, steered by
 * a small Kind struct for each collection. Without one, they go to the repository, except for the
 * chat, whose reads come back empty and whose writes throw. Converting a prospect is the one step
 * that spans two collections: it adds a client and deletes the prospect in a single transaction.
 */
#include "core/database/isar_database_service_crm.h"

#include <algorithm>
#include <stdexcept>

#include "core/database/isar_database_service_family.h"
#include "core/database/isar_models/conversation/chat_message_isar.h"
#include "core/database/isar_models/conversation/conversation_chat_isar.h"
#include "core/database/isar_models/crm/activite_isar.h"
#include "core/database/isar_models/crm/lead_isar.h"
#include "core/database/isar_models/crm/prospect_isar.h"
#include "core/database/isar_models/crm/ticket_isar.h"
#include "core/database/isar_models/messagerie/campagne_isar.h"
#include "core/database/isar_models/messagerie/message_isar.h"
#include "core/database/isar_models/notifications/notification_isar.h"
#include "core/repository/data_repository_interface.h"
#include "core/repository/lan_operation_key.h"
#include "platform/text.h"

namespace tavrin {

namespace {

using family::Removal;
using family::WritePath;

// Compile-time description of one collection, passed as the template argument of the family
// functions. Record is the type callers handle and Row the stored one. It has no data members, so
// everything can be used without creating an object.
struct ProspectKind {
    using Record = crm::Prospect;
    using Row = ProspectIsar;
    // A plain string that the compiler does not tie to Row, so a slip in it would still build.
    static constexpr std::string_view collection = "prospects";
    // Every kind below makes the same choice of write path, hard removal and flagged = false. The
    // kinds differ in their types, names, sort order and in whether they declare deletionLog.
    static constexpr WritePath writePath = WritePath::eventInTransaction;
    static constexpr Removal removal = Removal::hard;
    static constexpr bool flagged = false;
    // The default order follows the last activity, not the creation date, so
    // getProspectsByDateRange has to pass its own sort to come out by creation date.
    static std::vector<store::Sort> order() { return {ProspectIsar::sortByDerniereActiviteDesc()}; }
    // Returns a reference into the record, valid only while that record lives.
    static const std::string& idOf(const Record& r) { return r.id; }
};

// This kind also declares deletionLog, with the same text as collection. Leads, tickets, client
// messages and notifications do so too; prospects, campaigns, conversations and chat messages do
// not.
struct ActiviteKind {
    using Record = crm::Activite;
    using Row = ActiviteIsar;
    static constexpr std::string_view collection = "activites";
    static constexpr std::string_view deletionLog = "activites";
    static constexpr WritePath writePath = WritePath::eventInTransaction;
    static constexpr Removal removal = Removal::hard;
    static constexpr bool flagged = false;
    // Sorted by start date, latest first, so an activity planned for next week comes before one
    // held yesterday.
    static std::vector<store::Sort> order() { return {ActiviteIsar::sortByDateDebutDesc()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

struct LeadKind {
    using Record = crm::Lead;
    using Row = LeadIsar;
    static constexpr std::string_view collection = "leads";
    static constexpr std::string_view deletionLog = "leads";
    static constexpr WritePath writePath = WritePath::eventInTransaction;
    static constexpr Removal removal = Removal::hard;
    static constexpr bool flagged = false;
    // The same sort that getLeadsByDateRange passes explicitly; change both together, or the full
    // list and a range of it will be ordered differently.
    static std::vector<store::Sort> order() { return {LeadIsar::sortByDateCreationDesc()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

struct TicketKind {
    using Record = crm::Ticket;
    using Row = TicketIsar;
    static constexpr std::string_view collection = "tickets";
    static constexpr std::string_view deletionLog = "tickets";
    static constexpr WritePath writePath = WritePath::eventInTransaction;
    static constexpr Removal removal = Removal::hard;
    static constexpr bool flagged = false;
    // Also repeated in getTicketsByDateRange, so the two places must stay in step.
    static std::vector<store::Sort> order() { return {TicketIsar::sortByDateCreationDesc()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

struct CampagneKind {
    using Record = messagerie::Campagne;
    using Row = CampagneIsar;
    static constexpr std::string_view collection = "campagnes";
    static constexpr WritePath writePath = WritePath::eventInTransaction;
    static constexpr Removal removal = Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {CampagneIsar::sortByCreatedAtDesc()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// Messages sent to clients, kept apart from the staff chat: ChatMessageKind has its own Record,
// Row and collection name.
struct MessageClientKind {
    using Record = clients::Message;
    using Row = MessageIsar;
    static constexpr std::string_view collection = "messages";
    static constexpr std::string_view deletionLog = "messages";
    static constexpr WritePath writePath = WritePath::eventInTransaction;
    static constexpr Removal removal = Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {MessageIsar::sortByDateEnvoiDesc()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

struct NotificationKind {
    using Record = notifications::AppNotification;
    using Row = NotificationIsar;
    static constexpr std::string_view collection = "notifications";
    static constexpr std::string_view deletionLog = "notifications";
    static constexpr WritePath writePath = WritePath::eventInTransaction;
    static constexpr Removal removal = Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {NotificationIsar::sortByCreatedAtDesc()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// Together with ChatMessageKind this serves the internal chat. Without a local database the chat
// reads and writes return or throw before they reach the family functions, so only the watches use
// these kinds there.
struct ConversationKind {
    using Record = conversation::InternalConversation;
    using Row = ConversationChatIsar;
    static constexpr std::string_view collection = "conversations";
    static constexpr WritePath writePath = WritePath::eventInTransaction;
    static constexpr Removal removal = Removal::hard;
    static constexpr bool flagged = false;
    // Sorted by last update, so a conversation changed a moment ago comes before a newer one that
    // has been quiet.
    static std::vector<store::Sort> order() { return {ConversationChatIsar::sortByUpdatedAtDesc()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

struct ChatMessageKind {
    using Record = conversation::InternalMessage;
    using Row = ChatMessageIsar;
    static constexpr std::string_view collection = "chat_messages";
    static constexpr WritePath writePath = WritePath::eventInTransaction;
    static constexpr Removal removal = Removal::hard;
    static constexpr bool flagged = false;
    // Ascending, where the other kinds sort descending: a thread reads from its first message to
    // its latest.
    static std::vector<store::Sort> order() { return {ChatMessageIsar::sortBySentAt()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// A client machine's chat goes to the server through the LAN document API;
// a write reaching this service there would otherwise be lost in silence.
void refuseChatOnClientMachine() { throw DatabaseStateError(IsarDatabaseService::kClientModeUnavailable); }

// A client machine's range read: the repository's list kept from start to
// end, both included, newest first, equal dates in list order.
template <class T, class DateOf>
std::vector<T> crmWithinNewestFirst(std::vector<T> list, const DateTime& start, const DateTime& end, DateOf dateOf) {
    // A date equal to start or end passes neither test and stays: with start at 1 May 00:00, a
    // record dated exactly then is kept. If start is after end, every date meets at least one of
    // the tests and the result is empty.
    std::erase_if(list, [&](const T& x) { return dateOf(x) < start || dateOf(x) > end; });
    // The comparison must stay a strict >. With >=, two equal dates would each sort before the
    // other, which std::stable_sort does not allow.
    std::stable_sort(list.begin(), list.end(), [&](const T& a, const T& b) { return dateOf(a) > dateOf(b); });
    return list;
}

// Stands in for a lookup by id where there is no local database: the caller passes the
// repository's full list and this scans it.
template <class T>
std::optional<T> crmFirstWithId(const std::vector<T>& list, const std::string& id) {
    // If an id occurred twice, the first in list order would win. The record is copied into the
    // optional, so the result outlives the list.
    for (const auto& r : list)
        if (r.id == id) return r;
    return std::nullopt;
}

}  // namespace

// The cast goes down to the derived class without a run-time check, so this object must really be
// the IsarCrmOperations part of an IsarDatabaseService. Used on a standalone object, it would be
// undefined behaviour.
IsarDatabaseService& IsarCrmOperations::service() { return static_cast<IsarDatabaseService&>(*this); }

// --- prospects ----------------------------------------------------------------

Subscription IsarCrmOperations::watchProspects(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    // Neither this nor the other watch methods test hasDatabase(): the request goes to the family
    // layer in both modes. The callback and dispatcher are moved because they are not needed here
    // afterwards.
    return family::watch<ProspectKind>(service(), std::move(fn), std::move(d));
}

std::vector<crm::Prospect> IsarCrmOperations::getProspects() {
    auto& s = service();
    // The pattern for most reads below: without a local database the repository's answer is
    // returned as it comes, with no sorting here, so ProspectKind::order() has no part in this
    // branch.
    if (!s.hasDatabase()) return s.repository().getProspects();
    return family::list<ProspectKind>(s);
}

// Selects on the creation date alone. A prospect created on 3 May and last active on 9 June is in
// the range 1 to 31 May and not in one covering June.
std::vector<crm::Prospect> IsarCrmOperations::getProspectsByDateRange(const DateTime& start, const DateTime& end) {
    auto& s = service();
    if (!s.hasDatabase())
        return crmWithinNewestFirst(s.repository().getProspects(), start, end, [](const auto& p) { return p.dateCreation; });
    // The local path hands the bounds and the sort to the store instead of filtering a full list.
    // The field is named by a string, here and in the sort, so renaming the stored field would not
    // be caught by the compiler.
    return family::list<ProspectKind>(s, store::Filter::between("dateCreation", start, end),
                                      std::vector<store::Sort>{store::Sort::desc("dateCreation")});
}

std::int64_t IsarCrmOperations::countProspects() {
    auto& s = service();
    // The whole list is fetched just to be measured, so a count on a machine without a database
    // costs as much as a full read. The other count methods do the same.
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getProspects().size());
    return family::count<ProspectKind>(s);
}

std::optional<crm::Prospect> IsarCrmOperations::getProspectById(const std::string& id) {
    auto& s = service();
    // Fetches every prospect to find one; an unknown id gives an empty optional, not an error.
    if (!s.hasDatabase()) return crmFirstWithId(s.repository().getProspects(), id);
    return family::byId<ProspectKind>(s, id);
}

void IsarCrmOperations::addProspect(const crm::Prospect& p) {
    auto& s = service();
    // The return matters even though the method yields nothing: it keeps the local write below
    // from running after the repository call.
    if (!s.hasDatabase()) return s.repository().addProspect(p);
    family::add<ProspectKind>(s, p);
}

// Bulk form of addProspect. An empty list is not treated apart: the local path then opens a
// transaction that stores nothing.
void IsarCrmOperations::addProspects(const std::vector<crm::Prospect>& prospects) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addProspects(prospects);
    // Rows are converted before the transaction opens, so a conversion that throws does so before
    // anything is written, and the transaction is left with the puts alone.
    std::vector<ProspectIsar> rows;
    rows.reserve(prospects.size());
    for (const auto& p : prospects) rows.push_back(ProspectIsar::fromDomain(p));
    // One transaction covers the whole batch, where calling addProspect in a loop would make a
    // separate family::add call for each record.
    s.isar().writeTxn([&] {
        for (auto& row : rows) family::putRow<ProspectKind>(s, row);
    });
}

void IsarCrmOperations::updateProspect(const crm::Prospect& p) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateProspect(p);
    family::update<ProspectKind>(s, p);
}

void IsarCrmOperations::deleteProspect(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteProspect(id);
    family::remove<ProspectKind>(s, id);
}

namespace {
// The client keeps the person's whole name: the first and family names, or
// the family name alone when there is no first name.
std::string crmClientNameOf(const crm::Prospect& p) {
    // Both parts are trimmed before the test, so a first name made of spaces counts as absent: "
    // " and "Sow" give "Sow".
    const std::string prenom = text::trim(p.prenom), nom = text::trim(p.nom);
    if (prenom.empty()) return nom;
    // The outer trim handles a missing family name: "Awa" and "" join to "Awa " and come out as
    // "Awa". With both parts blank the result is empty, through the return above.
    return text::trim(prenom + " " + nom);
}

// The prospect's contact details under the labels of the default client
// fields, so that the client file shows them; empty values are left out.
clients::MapChamps crmClientFieldsOf(const crm::Prospect& p) {
    clients::MapChamps champs;
    // Stores one value as a nested map, for example telephones -> { Téléphone: value }. It tests
    // only for an empty string, so callers must pass text that is already trimmed, or a blank
    // value would get through.
    auto groupe = [&](const char* cle, const char* label, const std::string& valeur) {
        if (valeur.empty()) return;
        champs.set(cle, clients::MapChamps{{label, valeur}});
    };
    groupe("emails", "Email", text::trim(p.email));
    groupe("telephones", "Téléphone", text::trim(p.telephone));
    std::string adresse;
    // Address, town and country are each optional. An absent part becomes an empty string and is
    // skipped in the same way as a blank one.
    for (const auto& part : {p.adresse, p.ville, p.pays}) {
        const std::string t = part ? text::trim(*part) : std::string();
        if (t.empty()) continue;
        // The separator is added only when something is already there, so gaps leave no stray
        // commas: "12 rue A", a blank town and "Mali" give "12 rue A, Mali".
        if (!adresse.empty()) adresse += ", ";
        adresse += t;
    }
    groupe("adresses", "Adresse postale", adresse);
    // The company is set directly as a string under its own label, not as a nested map like the
    // contact details above.
    if (const std::string e = text::trim(p.entreprise); !e.empty()) champs.set("Entreprise", e);
    return champs;
}

// The name the CRM module registers the conversion under on the LAN server.
constexpr const char* kConvertProspectToClientOperation = "convertProspectToClient";
}  // namespace

// Turns a prospect into a client in one step, so that the person is not left in both collections
// or in neither. The caller's copy of the prospect supplies the client's fields; it is not read
// again from the database here.
void IsarCrmOperations::convertProspectToClient(const crm::Prospect& p) {
    auto& s = service();
    // Builds the client for the local path only; the code comes in as a parameter because it may
    // be drawn only once the transaction is open.
    auto build = [&](std::string code) {
        clients::Client c;
        // Reusing the prospect's id is what makes the existing-client check below possible: both
        // records share one key.
        c.id = p.id;
        c.code = std::move(code);
        c.nom = crmClientNameOf(p);
        c.champsPersonnalises = crmClientFieldsOf(p);
        // Contact consent starts from fixed values, whatever details the prospect has: WhatsApp
        // on, SMS and mail off.
        c.accepteSMS = false;
        c.accepteWhatsApp = true;
        c.accepteMail = false;
        c.totalAchats = 0;
        c.nombreCommandes = 0;
        c.pointsFidelite = 0;
        c.actif = true;
        // The client keeps the date the prospect was first recorded, while updatedAt takes the
        // moment of conversion, so the two normally differ from the start.
        c.createdAt = p.dateCreation;
        c.updatedAt = MongoSyncService::now();
        c.estTiersPayant = false;
        c.solde = 0;
        return c;
    };
    // The whole prospect travels as JSON under a named operation, not as a separate add and delete
    // that could be cut off halfway. This branch must return, since the transaction below needs
    // the local database.
    if (!s.hasDatabase()) {
        // The server draws the code and swaps the records in one transaction, once for the key.
        s.repository().runOperation(kConvertProspectToClientOperation,
                                    lanOperationKey(kConvertProspectToClientOperation), Json{{"prospect", p.toJson()}});
        return;
    }
    // The code is drawn inside the transaction that stores the client, so a
    // concurrent conversion waits for this one and sees its code.
    s.isar().writeTxn([&] {
        // A client is kept under the prospect's id: one stored there already
        // (its account, its debt) is never replaced by a blank one.
        if (s.getClientModelById(p.id)) throw std::runtime_error("Un client existe déjà sous cet identifiant");
        // The check above throws before this line, so a refused conversion has neither stored a
        // client nor deleted the prospect. The new code is drawn first, as the argument of build,
        // and then stored.
        s.addClientModel(build(s.generateClientCodeModel()));
        // Goes through this class's own method, which takes its local branch because hasDatabase()
        // was already tested. It belongs inside the transaction: moved after it, a failure in
        // between would leave both client and prospect.
        s.deleteProspect(p.id);
    });
}

// --- activities -------------------------------------------------------------------

Subscription IsarCrmOperations::watchActivites(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<ActiviteKind>(service(), std::move(fn), std::move(d));
}

std::vector<crm::Activite> IsarCrmOperations::getActivites() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getActivites();
    return family::list<ActiviteKind>(s);
}

std::int64_t IsarCrmOperations::countActivites() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getActivites().size());
    return family::count<ActiviteKind>(s);
}

std::optional<crm::Activite> IsarCrmOperations::getActiviteById(const std::string& id) {
    auto& s = service();
    // Same full-list scan as for prospects; the local path asks for the one record by its id
    // instead.
    if (!s.hasDatabase()) return crmFirstWithId(s.repository().getActivites(), id);
    return family::byId<ActiviteKind>(s, id);
}

void IsarCrmOperations::addActivite(const crm::Activite& a) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addActivite(a);
    family::add<ActiviteKind>(s, a);
}

void IsarCrmOperations::updateActivite(const crm::Activite& a) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateActivite(a);
    family::update<ActiviteKind>(s, a);
}

void IsarCrmOperations::deleteActivite(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteActivite(id);
    family::remove<ActiviteKind>(s, id);
}

// --- leads ----------------------------------------------------------------------------

Subscription IsarCrmOperations::watchLeads(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<LeadKind>(service(), std::move(fn), std::move(d));
}

std::vector<crm::Lead> IsarCrmOperations::getLeads() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getLeads();
    return family::list<LeadKind>(s);
}

std::vector<crm::Lead> IsarCrmOperations::getLeadsByDateRange(const DateTime& start, const DateTime& end) {
    auto& s = service();
    // The lambda picks the date to compare, which lets one helper serve prospects, leads and
    // tickets. Both bounds are included.
    if (!s.hasDatabase())
        return crmWithinNewestFirst(s.repository().getLeads(), start, end, [](const auto& l) { return l.dateCreation; });
    // Here the explicit sort equals LeadKind::order(), unlike the prospect range, where the two
    // differ.
    return family::list<LeadKind>(s, store::Filter::between("dateCreation", start, end),
                                  std::vector<store::Sort>{LeadIsar::sortByDateCreationDesc()});
}

std::int64_t IsarCrmOperations::countLeads() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getLeads().size());
    return family::count<LeadKind>(s);
}

void IsarCrmOperations::addLead(const crm::Lead& l) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addLead(l);
    family::add<LeadKind>(s, l);
}

void IsarCrmOperations::updateLead(const crm::Lead& l) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateLead(l);
    family::update<LeadKind>(s, l);
}

void IsarCrmOperations::deleteLead(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteLead(id);
    family::remove<LeadKind>(s, id);
}

// --- tickets ------------------------------------------------------------------------------

Subscription IsarCrmOperations::watchTickets(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<TicketKind>(service(), std::move(fn), std::move(d));
}

std::vector<crm::Ticket> IsarCrmOperations::getTickets() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getTickets();
    return family::list<TicketKind>(s);
}

std::vector<crm::Ticket> IsarCrmOperations::getTicketsByDateRange(const DateTime& start, const DateTime& end) {
    auto& s = service();
    // The repository is asked for all tickets and the range is cut out here, so a narrow range
    // saves no transfer on a machine without a database.
    if (!s.hasDatabase())
        return crmWithinNewestFirst(s.repository().getTickets(), start, end, [](const auto& t) { return t.dateCreation; });
    return family::list<TicketKind>(s, store::Filter::between("dateCreation", start, end),
                                    std::vector<store::Sort>{TicketIsar::sortByDateCreationDesc()});
}

std::int64_t IsarCrmOperations::countTickets() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getTickets().size());
    return family::count<TicketKind>(s);
}

void IsarCrmOperations::addTicket(const crm::Ticket& t) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addTicket(t);
    family::add<TicketKind>(s, t);
}

void IsarCrmOperations::updateTicket(const crm::Ticket& t) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateTicket(t);
    family::update<TicketKind>(s, t);
}

// Takes a change to apply to the ticket with this id, where updateTicket takes a finished record
// that the caller has read earlier. The resulting value comes from whichever side did the work,
// and a missing id is not checked here but left to that side.
crm::Ticket IsarCrmOperations::modifyTicket(const std::string& id, const TicketChange& change) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().modifyTicket(id, change);
    return family::modify<TicketKind>(s, id, change);
}

void IsarCrmOperations::deleteTicket(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteTicket(id);
    family::remove<TicketKind>(s, id);
}

// --- campaigns ------------------------------------------------------------------------------

Subscription IsarCrmOperations::watchCampagnes(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<CampagneKind>(service(), std::move(fn), std::move(d));
}

std::vector<messagerie::Campagne> IsarCrmOperations::getCampagnes() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getCampagnes();
    return family::list<CampagneKind>(s);
}

std::int64_t IsarCrmOperations::countCampagnes() {
    auto& s = service();
    // getCampagnes() takes its own repository branch here, so the size is that of the list a
    // caller would see.
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getCampagnes().size());
    return family::count<CampagneKind>(s);
}

void IsarCrmOperations::addCampagne(const messagerie::Campagne& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addCampagne(c);
    family::add<CampagneKind>(s, c);
}

void IsarCrmOperations::updateCampagne(const messagerie::Campagne& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateCampagne(c);
    family::update<CampagneKind>(s, c);
}

void IsarCrmOperations::deleteCampagne(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteCampagne(id);
    family::remove<CampagneKind>(s, id);
}

// --- messages sent to clients ----------------------------------------------------------------

Subscription IsarCrmOperations::watchMessages(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<MessageClientKind>(service(), std::move(fn), std::move(d));
}

std::vector<clients::Message> IsarCrmOperations::getMessages() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getMessages();
    return family::list<MessageClientKind>(s);
}

std::int64_t IsarCrmOperations::countMessages() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getMessages().size());
    return family::count<MessageClientKind>(s);
}

// The two paths may order their results differently: the repository's order is kept on one side,
// while the other leaves the sort to the family call.
std::vector<clients::Message> IsarCrmOperations::getMessagesByClient(const std::string& clientId) {
    auto& s = service();
    if (!s.hasDatabase()) {
        // The server's order, not sorted again.
        auto all = s.repository().getMessages();
        // erase_if keeps the remaining messages in their relative order, so the client's messages
        // stay as the server arranged them. A client without messages gives an empty list.
        std::erase_if(all, [&](const clients::Message& m) { return m.clientId != clientId; });
        return all;
    }
    // Only a filter is passed, with no sort, unlike the date-range reads.
    return family::list<MessageClientKind>(s, MessageIsar::clientIdEqualTo(clientId));
}

void IsarCrmOperations::addMessage(const clients::Message& m) {
    auto& s = service();
    // The repository has one save call for both cases, so adding and updating a message look the
    // same from a machine without a database; the local path keeps add and update apart.
    if (!s.hasDatabase()) return s.repository().saveMessage(m);
    family::add<MessageClientKind>(s, m);
}

void IsarCrmOperations::updateMessage(const clients::Message& m) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().saveMessage(m);
    family::update<MessageClientKind>(s, m);
}

void IsarCrmOperations::deleteMessage(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteMessage(id);
    family::remove<MessageClientKind>(s, id);
}

// --- in-app notifications ----------------------------------------------------------------------

Subscription IsarCrmOperations::watchNotifications(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<NotificationKind>(service(), std::move(fn), std::move(d));
}

std::vector<notifications::AppNotification> IsarCrmOperations::getNotifications() {
    auto& s = service();
    // Notifications follow the usual pattern and go to the repository, unlike the chat below,
    // which does not use it at all.
    if (!s.hasDatabase()) return s.repository().getNotifications();
    return family::list<NotificationKind>(s);
}

std::int64_t IsarCrmOperations::countNotifications() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getNotifications().size());
    return family::count<NotificationKind>(s);
}

void IsarCrmOperations::addNotification(const notifications::AppNotification& n) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addNotification(n);
    family::add<NotificationKind>(s, n);
}

void IsarCrmOperations::updateNotification(const notifications::AppNotification& n) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateNotification(n);
    family::update<NotificationKind>(s, n);
}

void IsarCrmOperations::deleteNotification(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteNotification(id);
    family::remove<NotificationKind>(s, id);
}

// --- internal chat ---------------------------------------------------------------------------------

Subscription IsarCrmOperations::watchConversations(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<ConversationKind>(service(), std::move(fn), std::move(d));
}

std::vector<conversation::InternalConversation> IsarCrmOperations::getConversations() {
    auto& s = service();
    // Empty here means that the chat is not available through this service, which a caller cannot
    // tell from having no conversations. Writes throw instead, so that nothing seems saved when it
    // is not.
    if (!s.hasDatabase()) return {};
    return family::list<ConversationKind>(s);
}

// Builds on getConversations(), so it inherits both its order and its empty result without a local
// database. The filter runs in memory over every conversation.
std::vector<conversation::InternalConversation> IsarCrmOperations::getConversationsForUser(
    const std::string& userId) {
    auto all = getConversations();
    // A conversation is dropped when the user is not among its participants, so one with no
    // participants is shown to nobody.
    std::erase_if(all, [&](const conversation::InternalConversation& c) {
        return std::find(c.participantIds.begin(), c.participantIds.end(), userId) == c.participantIds.end();
    });
    return all;
}

std::optional<conversation::InternalConversation> IsarCrmOperations::getConversationById(const std::string& id) {
    auto& s = service();
    // The same empty result as for an unknown id; the repository is not asked.
    if (!s.hasDatabase()) return std::nullopt;
    return family::byId<ConversationKind>(s, id);
}

void IsarCrmOperations::addConversation(const conversation::InternalConversation& c) {
    auto& s = service();
    // The helper throws DatabaseStateError, so control never comes back here and the local add is
    // not reached. The other chat writes are guarded in the same way.
    if (!s.hasDatabase()) return refuseChatOnClientMachine();
    family::add<ConversationKind>(s, c);
}

void IsarCrmOperations::updateConversation(const conversation::InternalConversation& c) {
    auto& s = service();
    if (!s.hasDatabase()) return refuseChatOnClientMachine();
    family::update<ConversationKind>(s, c);
}

void IsarCrmOperations::deleteConversation(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return refuseChatOnClientMachine();
    family::remove<ConversationKind>(s, id);
}

Subscription IsarCrmOperations::watchChatMessages(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<ChatMessageKind>(service(), std::move(fn), std::move(d));
}

// Messages of one conversation, selected by the store. No sort is passed, and ChatMessageKind
// declares its order as oldest first.
std::vector<conversation::InternalMessage> IsarCrmOperations::getChatMessagesByConversation(
    const std::string& conversationId) {
    auto& s = service();
    if (!s.hasDatabase()) return {};
    return family::list<ChatMessageKind>(s, ChatMessageIsar::conversationIdEqualTo(conversationId));
}

std::optional<conversation::InternalMessage> IsarCrmOperations::getChatMessageById(const std::string& id) {
    auto& s = service();
    // As with conversations, a lookup without a local database finds nothing and does not throw.
    if (!s.hasDatabase()) return std::nullopt;
    return family::byId<ChatMessageKind>(s, id);
}

void IsarCrmOperations::addChatMessage(const conversation::InternalMessage& m) {
    auto& s = service();
    if (!s.hasDatabase()) return refuseChatOnClientMachine();
    family::add<ChatMessageKind>(s, m);
}

void IsarCrmOperations::deleteChatMessage(const std::string& id) {
    auto& s = service();
    // A deletion is refused like an addition: returning quietly would let the caller believe that
    // the message was gone.
    if (!s.hasDatabase()) return refuseChatOnClientMachine();
    family::remove<ChatMessageKind>(s, id);
}

}  // namespace tavrin
