/*
 * Stores and serves clients, contact cards, client groups, custom fields, payer organisations,
 * coverage rules, suppliers, account movements and restaurant tables. Each operation that reads or
 * writes checks hasDatabase(): with a local database it goes through the family templates,
 * otherwise to s.repository(). The small Kind structs tell those templates which record, row,
 * order and write path to use. Clients live in two stores, full records and contact cards, which
 * getClients merges and deleteClient clears together. A client's solde is tied to its movements,
 * so addClientModel and enregistrerMouvement must keep applying the same rules during a cloud
 * pull.
 */
#include "core/database/isar_database_service_clients.h"

#include <algorithm>
#include <charconv>
#include <regex>
#include <unordered_map>
#include <unordered_set>

#include "core/database/isar_database_service_family.h"
#include "core/database/isar_models/clients/champ_personnalise_isar.h"
#include "core/database/isar_models/clients/client_isar.h"
#include "core/database/isar_models/clients/contact_isar.h"
#include "core/database/isar_models/clients/groupe_client_isar.h"
#include "core/database/isar_models/clients/mouvement_compte_client_isar.h"
#include "core/database/isar_models/clients/regle_couverture_isar.h"
#include "core/database/isar_models/clients/tiers_payant_isar.h"
#include "core/database/isar_models/fournisseurs/categorie_fournisseur_isar.h"
#include "core/database/isar_models/fournisseurs/fournisseur_isar.h"
#include "core/database/isar_models/parametres/parametres_isar.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/repository/data_repository_interface.h"

namespace tavrin {

namespace {

using family::Removal;
using family::RowMark;
using family::WritePath;

// Compile-time description of one collection for the family templates: Record is what callers see,
// Row is what is stored, and the constants choose how writes and removals run. A new collection
// needs its own struct of this shape.
struct ClientKind {
    using Record = clients::Client;
    using Row = ClientIsar;
    // This is the name given with change events, as enregistrerMouvement does through
    // ClientKind::collection. The local table name comes from Row::schema() instead, so the two
    // may differ.
    static constexpr std::string_view collection = "clients";
    static constexpr WritePath writePath = WritePath::eventInTransaction;
    static constexpr Removal removal = Removal::hard;
    static constexpr bool flagged = true;
    // Default order of a listing. Callers that sort afterwards or only count pass an explicit
    // empty sort list instead, as getClients and getClientsStats do.
    static std::vector<store::Sort> order() { return {ClientIsar::sortByNom()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// Cards are the one kind here with a soft removal, so deleteClient removes the record and its card
// in different ways. The empty order means that a listing asks for no sort.
struct ContactKind {
    using Record = clients::Contact;
    using Row = ContactIsar;
    static constexpr std::string_view collection = "contacts";
    // Declared only here and in FournisseurKind. The other kinds leave it out, so template code
    // that reads it has to cope with its absence.
    static constexpr std::string_view deletionLog = "contacts";
    static constexpr WritePath writePath = WritePath::eventInTransaction;
    static constexpr Removal removal = Removal::soft;
    static constexpr bool flagged = true;
    static std::vector<store::Sort> order() { return {}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

struct GroupeClientKind {
    using Record = clients::Groupe;
    using Row = GroupeClientIsar;
    static constexpr std::string_view collection = "groupes_clients";
    static constexpr WritePath writePath = WritePath::eventInTransaction;
    static constexpr Removal removal = Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {GroupeClientIsar::sortByOrdre()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

struct ChampPersonnaliseKind {
    using Record = clients::ChampPersonnalise;
    using Row = ChampPersonnaliseIsar;
    static constexpr std::string_view collection = "champs_personnalises";
    static constexpr WritePath writePath = WritePath::eventInTransaction;
    static constexpr Removal removal = Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {ChampPersonnaliseIsar::sortByOrdre()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// Payer organisations and coverage rules record the event of an add after
// the row's put; their updates and deletes store it with the row.
struct TiersPayantKind {
    using Record = clients::TiersPayant;
    using Row = TiersPayantIsar;
    static constexpr std::string_view collection = "tiers_payants";
    static constexpr WritePath writePath = WritePath::eventInTransaction;
    static constexpr Removal removal = Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {TiersPayantIsar::sortByNom()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};
// Redeclares writePath so that it hides the inherited constant. The templates read the constant
// from the type they are given, so naming this kind at the call in addTiersPayant is what selects
// the add's path; everything else is inherited.
struct TiersPayantAddKind : TiersPayantKind {
    static constexpr WritePath writePath = WritePath::eventAfterWrite;
};

struct RegleCouvertureKind {
    using Record = clients::RegleCouverture;
    using Row = RegleCouvertureIsar;
    static constexpr std::string_view collection = "regles_couverture";
    static constexpr WritePath writePath = WritePath::eventInTransaction;
    static constexpr Removal removal = Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};
// Same device as TiersPayantAddKind, used by addRegleCouverture alone; updates and deletes name
// the base kind.
struct RegleCouvertureAddKind : RegleCouvertureKind {
    static constexpr WritePath writePath = WritePath::eventAfterWrite;
};

struct FournisseurKind {
    using Record = fournisseurs::Fournisseur;
    using Row = FournisseurIsar;
    static constexpr std::string_view collection = "fournisseurs";
    static constexpr std::string_view deletionLog = "fournisseurs";
    static constexpr WritePath writePath = WritePath::eventInTransaction;
    static constexpr Removal removal = Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

struct CategorieFournisseurKind {
    using Record = fournisseurs::CategorieFournisseurModel;
    using Row = CategorieFournisseurIsar;
    static constexpr std::string_view collection = "categories_fournisseur";
    static constexpr WritePath writePath = WritePath::eventInTransaction;
    static constexpr Removal removal = Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {CategorieFournisseurIsar::sortByOrdre()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// Movements are listed newest first, by creation time.
struct MouvementCompteClientKind {
    using Record = clients::MouvementCompteClient;
    using Row = MouvementCompteClientIsar;
    static constexpr std::string_view collection = "mouvements_compte_client";
    static constexpr WritePath writePath = WritePath::eventInTransaction;
    static constexpr Removal removal = Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {MouvementCompteClientIsar::sortByCreatedAtDesc()}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// The restaurant tables live in one settings row; this kind only routes
// that row through the common put step.
struct TablesSalleRowKind {
    using Record = clients::TableSalle;
    using Row = ParametresIsar;
    static constexpr std::string_view collection = "tables_salle";
    static constexpr WritePath writePath = WritePath::eventAfterWrite;
    static constexpr Removal removal = Removal::hard;
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// Linear search returning a copy of the first match, or nullopt. It serves the lookups by id when
// there is no local database, where the repository call used returns a whole list.
template <class T>
std::optional<T> clientsFirstWithId(const std::vector<T>& list, const std::string& id) {
    for (const auto& r : list)
        if (r.id == id) return r;
    return std::nullopt;
}

void clientsSortByNom(std::vector<clients::Contact>& cards) {
    // Names are compared with a plain operator<, without locale rules. The stable sort keeps cards
    // of equal nom in the order in which the merge placed them, so repeated calls on the same data
    // agree.
    std::stable_sort(cards.begin(), cards.end(),
                     [](const clients::Contact& a, const clients::Contact& b) { return a.nom < b.nom; });
}

// Cards flagged as clients and the records as cards, a record replacing a
// card of its id; the active ones, by nom.
std::vector<clients::Contact> clientsMerge(const std::vector<clients::Contact>& cards,
                                           const std::vector<clients::Client>& records) {
    std::vector<clients::Contact> merged;
    // Maps a card id to its index in merged. The indices hold only while nothing is removed, which
    // is why the erase comes after the last put.
    std::unordered_map<std::string, std::size_t> at;
    auto put = [&](clients::Contact card) {
        // merged.size() is the index the card gets if it is new, since push_back follows at once.
        // With cards A and B and then a record A, the record finds index 0 and overwrites it,
        // leaving the order A, B.
        auto [it, inserted] = at.try_emplace(card.id, merged.size());
        if (inserted)
            merged.push_back(std::move(card));
        else
            merged[it->second] = std::move(card);
    };
    // Cards go first so that the records, put afterwards, win on a shared id. Swapping the two
    // loops would let an older card hide the client record.
    for (const auto& c : cards)
        if (c.estClient) put(c);
    for (const auto& r : records) put(r.toContact());
    // Inactive entries are dropped only after the merge. An inactive record thus replaces its
    // active card and disappears with it; filtering the inputs beforehand would let that card show
    // up as an active client.
    std::erase_if(merged, [](const clients::Contact& c) { return !c.actif; });
    clientsSortByNom(merged);
    return merged;
}

// Counts clients under fixed keys plus one "groupe_" key per known group. A client whose groupeId
// matches no entry of groupes is counted in the total, but neither under "sans_groupe" nor under a
// group key.
std::map<std::string, std::int64_t> clientsStats(const std::vector<clients::Client>& records,
                                                 const std::vector<clients::Groupe>& groupes) {
    // The fixed keys are created up front, so they are present with 0 even when there are no
    // clients at all.
    std::map<std::string, std::int64_t> out{{"total", std::int64_t(records.size())},
                                            {"actifs", 0},
                                            {"abonnes", 0},
                                            {"fideles", 0},
                                            {"sans_groupe", 0}};
    std::unordered_map<std::string, std::int64_t> perGroupe;
    for (const auto& c : records) {
        if (c.actif) ++out["actifs"];
        // Either sign of loyalty is enough, and a client with both counts once: 0 points with a
        // card number counts, as does 1 point without a card.
        if (c.pointsFidelite >= 1 || c.numeroCarteFidelite) ++out["fideles"];
        if (!c.groupeId)
            ++out["sans_groupe"];
        else
            ++perGroupe[*c.groupeId];
    }
    // Driven by the group list and not by the clients, so empty groups appear too. With three
    // clients in G1 and none in G2, the result holds groupe_G1 = 3 and groupe_G2 = 0.
    for (const auto& g : groupes) out["groupe_" + g.id] = perGroupe.count(g.id) ? perGroupe[g.id] : 0;
    return out;
}

// Parses the stored list of tables, keeping its order.
std::vector<clients::TableSalle> clientsTablesFrom(const std::string& text) {
    Json array = json::parseText(text);
    // Anything but an array is refused and not read as an empty list. putTableSalle and
    // deleteTableSalle save back what they read, so an empty answer here would overwrite the
    // stored tables.
    if (!array.is_array()) throw JsonReadError("tables_salle", "un tableau JSON est attendu");
    std::vector<clients::TableSalle> out;
    out.reserve(array.size());
    for (const auto& t : array) out.push_back(clients::TableSalle::fromJson(t));
    return out;
}

// Replaces the table of the same id in place, else appends it.
void clientsPutTable(std::vector<clients::TableSalle>& tables, const clients::TableSalle& t) {
    auto it = std::find_if(tables.begin(), tables.end(), [&](const clients::TableSalle& x) { return x.id == t.id; });
    if (it != tables.end())
        *it = t;
    else
        tables.push_back(t);
}

// The business identifiers of a collection's rows, in storage order, without
// reading the rows themselves.
template <class Row>
std::vector<std::string> clientsBusinessIds(store::Store& db) {
    std::vector<std::string> ids;
    // Only one column is fetched, which keeps the scan cheap on a wide table. The table name
    // cannot be bound as a parameter, hence quoteIdentifier.
    const std::string sql =
        "SELECT \"businessId\" FROM " + quoteIdentifier(Row::schema().name()) + " ORDER BY \"id\"";
    db.withReadConnection([&](SqliteConnection& c) {
        auto& st = c.prepare(sql);
        st.bindAll({});
        while (st.step()) ids.push_back(st.columnText(0));
        // prepare hands out a reference to the statement, so it is put back to its start before
        // the connection is released.
        st.reset();
    });
    return ids;
}

}  // namespace

// Unchecked downcast: an IsarClientsOperations must always be the base part of an
// IsarDatabaseService. Used on an object of any other type, this would be undefined behaviour,
// with no error at run time.
IsarDatabaseService& IsarClientsOperations::service() { return static_cast<IsarDatabaseService&>(*this); }

// --- client records -----------------------------------------------------------------

Subscription IsarClientsOperations::watchClients(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    // The watches have no hasDatabase() branch of their own; they hand the callback and its
    // dispatcher to family::watch in both modes.
    return family::watch<ClientKind>(service(), std::move(fn), std::move(d));
}

// Full client records by nom. Without a local database it throws std::runtime_error when the
// repository is a DataRepository that is not connected; another repository type is simply asked.
std::vector<clients::Client> IsarClientsOperations::getClientsModel() {
    auto& s = service();
    if (!s.hasDatabase()) {
        // An empty answer would read as "no clients" (a coverage rule saved
        // with no per-client rate, an empty directory): without the server
        // the read is refused.
        if (const auto* lan = dynamic_cast<const DataRepository*>(&s.repository()); lan && !lan->isConnected())
            throw std::runtime_error(DataRepositoryCore::kNotConnected);
        auto all = s.repository().getClients();
        // The repository's order is not relied on: sorting here gives callers the same order by
        // nom that ClientKind::order() requests from the local store.
        std::stable_sort(all.begin(), all.end(),
                         [](const clients::Client& a, const clients::Client& b) { return a.nom < b.nom; });
        return all;
    }
    return family::list<ClientKind>(s);
}

std::int64_t IsarClientsOperations::countClients() {
    auto& s = service();
    // Goes through getClientsModel so that a lost connection throws here too, instead of being
    // reported as a count of 0.
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getClientsModel().size());
    return family::count<ClientKind>(s);
}

std::optional<clients::Client> IsarClientsOperations::getClientModelById(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return clientsFirstWithId(s.repository().getClients(), id);
    return family::byId<ClientKind>(s, id);
}

std::vector<clients::Client> IsarClientsOperations::getClientsByGroupeId(const std::string& groupeId) {
    auto& s = service();
    if (!s.hasDatabase()) {
        auto all = s.repository().getClients();
        // groupeId is optional, and an empty optional differs from every string, so clients
        // without a group are dropped as well.
        std::erase_if(all, [&](const clients::Client& c) { return c.groupeId != groupeId; });
        return all;
    }
    // The empty sort list takes the place of the order by nom, so callers must not expect sorted
    // names in either mode.
    return family::list<ClientKind>(s, ClientIsar::groupeIdEqualTo(groupeId), std::vector<store::Sort>{});
}

namespace {

// Turns a movement into its effect on the balance: a credit of 50 gives +50, and any other type
// gives -50. A type added to the enum would therefore be subtracted until it is handled here. Both
// the live update of a balance and its rebuild from movements use this, so they cannot disagree on
// the sign.
double clientsSignedAmount(const clients::MouvementCompteClient& m) {
    return m.type == clients::TypeMouvementCompte::credit ? m.montant : -m.montant;
}

}  // namespace

// Outside a cloud pull the client is stored with the solde it came with. During a pull that value
// is replaced before the add, as explained below.
void IsarClientsOperations::addClientModel(const clients::Client& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addClient(c);
    if (s.isCloudPull()) {
        // The balance moves by the account's movements only, each applied
        // once wherever it was made: another site's copy of the client
        // carries that site's balance, which is not this one's. A client new
        // here starts from the movements already held for it.
        store::Store& db = s.isar();
        // The lookup, the sum and the add share one transaction. Otherwise a movement stored
        // between the sum and the add would find no client to update and would also be missing
        // from the starting balance.
        db.writeTxn([&] {
            clients::Client pulled = c;
            if (auto stored = family::storedRow<ClientKind>(db, c.id)) {
                // With 30 stored here and 80 in the pulled copy, the client keeps 30 while its
                // other fields come from the pull.
                pulled.solde = stored->solde;
            } else {
                // The incoming solde is discarded before summing. A credit of 100 and a debit of
                // 40 already held here give 60, whatever the pulled copy says. Such early
                // movements exist because enregistrerMouvement stores a pulled movement even when
                // its client is not here yet.
                pulled.solde = 0;
                for (const auto& m : family::list<MouvementCompteClientKind>(
                         s, MouvementCompteClientIsar::clientIdEqualTo(c.id)))
                    pulled.solde += clientsSignedAmount(m);
            }
            family::add<ClientKind>(s, pulled);
        });
        return;
    }
    family::add<ClientKind>(s, c);
}

void IsarClientsOperations::updateClientModel(const clients::Client& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateClient(c);
    family::update<ClientKind>(s, c);
}

void IsarClientsOperations::deleteClientModel(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteClient(id);
    family::remove<ClientKind>(s, id);
}

// --- contact cards --------------------------------------------------------------------

Subscription IsarClientsOperations::watchContacts(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<ContactKind>(service(), std::move(fn), std::move(d));
}

std::vector<clients::Contact> IsarClientsOperations::getContacts() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getContacts();
    return family::list<ContactKind>(s);
}

std::int64_t IsarClientsOperations::countContacts() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getContacts().size());
    return family::count<ContactKind>(s);
}

// Cards flagged as clients, from the card store only. Unlike getClients it does not merge in the
// client records, and it applies no filter on actif.
std::vector<clients::Contact> IsarClientsOperations::getClientsContacts() {
    auto& s = service();
    if (!s.hasDatabase()) {
        auto all = s.repository().getContacts();
        std::erase_if(all, [](const clients::Contact& c) { return !c.estClient; });
        return all;
    }
    return family::list<ContactKind>(s, ContactIsar::estClientEqualTo(true));
}

std::optional<clients::Contact> IsarClientsOperations::getContactById(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return clientsFirstWithId(s.repository().getContacts(), id);
    return family::byId<ContactKind>(s, id);
}

void IsarClientsOperations::addContact(const clients::Contact& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addContact(c);
    family::add<ContactKind>(s, c);
}

void IsarClientsOperations::updateContact(const clients::Contact& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateContact(c);
    family::update<ContactKind>(s, c);
}

void IsarClientsOperations::deleteContact(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteContact(id);
    family::remove<ContactKind>(s, id);
}

// --- the two stores together ----------------------------------------------------------------

std::vector<clients::Contact> IsarClientsOperations::getClients() {
    auto& s = service();
    if (!s.hasDatabase()) return clientsMerge(s.repository().getContacts(), s.repository().getClients());
    // One read transaction covers both lists, so a client written or deleted between the two reads
    // cannot appear in one store's list and not in the other's. Neither list needs its own order
    // by nom, since clientsMerge sorts the result.
    return s.isar().readTxn([&] {
        return clientsMerge(family::list<ContactKind>(s, ContactIsar::estClientEqualTo(true)),
                            family::list<ClientKind>(s, std::nullopt, std::vector<store::Sort>{}));
    });
}

// Looks in the records first and then in the cards, the same precedence as clientsMerge. There is
// no test of actif or estClient, so an id can be found here although getClients does not list it.
std::optional<clients::Contact> IsarClientsOperations::getClientById(const std::string& id) {
    if (auto record = getClientModelById(id)) return record->toContact();
    return getContactById(id);
}

// Removes the client from both stores, since getClients would otherwise still show the one left
// behind.
void IsarClientsOperations::deleteClient(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) {
        // These are two separate repository calls: if the second throws, the first has already
        // been made.
        deleteClientModel(id);
        deleteContact(id);
        return;
    }
    // The outer transaction joins the two removals, so a failure in the second also undoes the
    // first.
    s.isar().writeTxn([&] {
        deleteClientModel(id);
        deleteContact(id);
    });
}

// Saves many records at once and writes only those that differ from what is stored. Unchanged
// records are neither rewritten nor marked for sending.
void IsarClientsOperations::saveClientsModelsBatch(const std::vector<clients::Client>& list) {
    auto& s = service();
    if (!s.hasDatabase()) {
        // Without a local database there is no comparison: each record is sent as an update, one
        // call at a time.
        for (const auto& c : list) s.repository().updateClient(c);
        return;
    }
    store::Store& db = s.isar();
    db.writeTxn([&] {
        // Read inside the transaction: a LAN peer's write in between is seen,
        // not overwritten with a stale key map.
        std::unordered_map<std::string, ClientIsar> stored;
        // The whole collection is loaded once and indexed by business id, which spares a query per
        // record of the list.
        for (auto& row : db.collection<ClientIsar>().findAll()) stored[row.businessId] = std::move(row);
        for (const auto& record : list) {
            auto it = stored.find(record.id);
            if (it != stored.end()) {
                try {
                    // The comparison goes through the domain record and its JSON, so row-only
                    // fields such as syncPending do not make a record look changed.
                    if (it->second.toDomain().toJson() == record.toJson()) continue;
                } catch (const JsonReadError&) {
                    // An unreadable stored row is replaced by the given record.
                }
            }
            // fromDomain builds a fresh row that knows nothing of the stored one. Taking over its
            // id makes the put replace that row instead of adding another, and keeping
            // deletePending prevents a save from cancelling a deletion still waiting to be sent.
            auto row = ClientIsar::fromDomain(record);
            if (it != stored.end()) {
                row.id = it->second.id;
                row.deletePending = it->second.deletePending;
            }
            // The record keeps its own updatedAt; the row goes to the cloud.
            row.syncPending = true;
            family::putRow<ClientKind>(s, row, RowMark::asConverted);
            // Keeps the index current for a repeated id in the list: an identical second record is
            // then skipped, and a different one is compared with the row just written, not with
            // the earlier state.
            stored[record.id] = row;
        }
    });
}

// Proposes the next client code: the largest number found in the stored codes plus one. Nothing is
// reserved, so a second call returns the same code until a client carrying it is stored.
std::string IsarClientsOperations::generateClientCodeModel() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().generateClientCode(std::nullopt);
    // not typed: a client code's counter
    static const std::regex pattern("CLI_(\\d+)");
    std::int64_t largest = 0;
    for (const auto& row : s.isar().collection<ClientIsar>().findAll()) {
        std::smatch m;
        // regex_search accepts the pattern anywhere in the code, so "CLI_0042" gives 42 and
        // "A-CLI_7b" gives 7. Codes without the pattern do not take part.
        if (!std::regex_search(row.code, m, pattern)) continue;
        const std::string digits = m[1].str();
        std::int64_t n = 0;
        // not typed: a client code's counter
        auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // from_chars leaves n unchanged and reports an error when the digits do not fit. Such a
        // code then counts as 0, so it cannot influence the maximum.
        if (ec != std::errc() || end != digits.data() + digits.size()) n = 0;  // beyond 64 bits
        largest = std::max(largest, n);
    }
    std::string number = std::to_string(largest + 1);
    // Pads to at least four digits and never cuts: 41 as the largest gives CLI_0042, 12345 gives
    // CLI_12346, and an empty collection gives CLI_0001.
    if (number.size() < 4) number.insert(0, 4 - number.size(), '0');
    return "CLI_" + number;
}

std::map<std::string, std::int64_t> IsarClientsOperations::getClientsStats() {
    auto& s = service();
    if (!s.hasDatabase()) return clientsStats(s.repository().getClients(), s.repository().getGroupes());
    // Order does not matter for counting, so both lists are requested without a sort.
    auto records = family::list<ClientKind>(s, std::nullopt, std::vector<store::Sort>{});
    auto groupes = family::list<GroupeClientKind>(s, std::nullopt, std::vector<store::Sort>{});
    log::info("Clients total: " + std::to_string(records.size()) + ", Groupes total: " +
              std::to_string(groupes.size()));
    return clientsStats(records, groupes);
}

// --- client groups ---------------------------------------------------------------------------

Subscription IsarClientsOperations::watchGroupes(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<GroupeClientKind>(service(), std::move(fn), std::move(d));
}

std::vector<clients::Groupe> IsarClientsOperations::getGroupes() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getGroupes();
    // Sorted by ordre through the kind; the repository branch returns the groups in whatever order
    // it receives them.
    return family::list<GroupeClientKind>(s);
}

std::int64_t IsarClientsOperations::countGroupes() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getGroupes().size());
    return family::count<GroupeClientKind>(s);
}

void IsarClientsOperations::addGroupe(const clients::Groupe& g) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addGroupe(g);
    family::add<GroupeClientKind>(s, g);
}

void IsarClientsOperations::updateGroupe(const clients::Groupe& g) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateGroupe(g);
    family::update<GroupeClientKind>(s, g);
}

// Only the group is addressed here; this method does not go through the clients that carry its id.
void IsarClientsOperations::deleteGroupe(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteGroupe(id);
    family::remove<GroupeClientKind>(s, id);
}

// --- custom client fields ------------------------------------------------------------------------

Subscription IsarClientsOperations::watchChampsPersonnalises(std::function<void()> fn,
                                                             std::shared_ptr<Dispatcher> d) {
    return family::watch<ChampPersonnaliseKind>(service(), std::move(fn), std::move(d));
}

std::vector<clients::ChampPersonnalise> IsarClientsOperations::getChampsPersonnalises() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getChampsPersonnalises();
    return family::list<ChampPersonnaliseKind>(s);
}

std::int64_t IsarClientsOperations::countChampsPersonnalises() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getChampsPersonnalises().size());
    return family::count<ChampPersonnaliseKind>(s);
}

void IsarClientsOperations::addChampPersonnalise(const clients::ChampPersonnalise& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addChampPersonnalise(c);
    family::add<ChampPersonnaliseKind>(s, c);
}

void IsarClientsOperations::deleteChampPersonnalise(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteChampPersonnalise(id);
    family::remove<ChampPersonnaliseKind>(s, id);
}

// --- payer organisations and coverage rules ----------------------------------------------------------

Subscription IsarClientsOperations::watchTiersPayants(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<TiersPayantKind>(service(), std::move(fn), std::move(d));
}

std::vector<clients::TiersPayant> IsarClientsOperations::getTiersPayants() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getTiersPayants();
    return family::list<TiersPayantKind>(s);
}

std::int64_t IsarClientsOperations::countTiersPayants() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getTiersPayants().size());
    return family::count<TiersPayantKind>(s);
}

std::optional<clients::TiersPayant> IsarClientsOperations::getTiersPayantById(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return clientsFirstWithId(s.repository().getTiersPayants(), id);
    return family::byId<TiersPayantKind>(s, id);
}

void IsarClientsOperations::addTiersPayant(const clients::TiersPayant& t) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addTiersPayant(t);
    // The add kind is deliberate: with TiersPayantKind the event would be recorded by the path of
    // updates and deletes.
    family::add<TiersPayantAddKind>(s, t);
}

void IsarClientsOperations::updateTiersPayant(const clients::TiersPayant& t) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateTiersPayant(t);
    family::update<TiersPayantKind>(s, t);
}

void IsarClientsOperations::deleteTiersPayant(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteTiersPayant(id);
    family::remove<TiersPayantKind>(s, id);
}

Subscription IsarClientsOperations::watchReglesCouverture(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<RegleCouvertureKind>(service(), std::move(fn), std::move(d));
}

std::vector<clients::RegleCouverture> IsarClientsOperations::getReglesCouverture(const std::string& tiersPayantId) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getReglesCouverture(tiersPayantId);
    // The filter on the payer is part of the query, so rules of other payers are not loaded.
    return family::list<RegleCouvertureKind>(s, RegleCouvertureIsar::tiersPayantIdEqualTo(tiersPayantId));
}

std::vector<clients::RegleCouverture> IsarClientsOperations::getAllReglesCouverture() {
    auto& s = service();
    // There is no repository route for the rules of all payers, so this throws instead of
    // returning an empty list that would read as "no rules". Callers without a local database have
    // to ask payer by payer through getReglesCouverture.
    if (!s.hasDatabase()) throw DatabaseStateError(IsarDatabaseService::kClientModeMessage);
    return family::list<RegleCouvertureKind>(s);
}

void IsarClientsOperations::addRegleCouverture(const clients::RegleCouverture& r) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addRegleCouverture(r);
    family::add<RegleCouvertureAddKind>(s, r);
}

void IsarClientsOperations::updateRegleCouverture(const clients::RegleCouverture& r) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateRegleCouverture(r);
    family::update<RegleCouvertureKind>(s, r);
}

void IsarClientsOperations::deleteRegleCouverture(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteRegleCouverture(id);
    family::remove<RegleCouvertureKind>(s, id);
}

// --- suppliers and their categories ------------------------------------------------------------------

Subscription IsarClientsOperations::watchFournisseurs(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<FournisseurKind>(service(), std::move(fn), std::move(d));
}

std::vector<fournisseurs::Fournisseur> IsarClientsOperations::getFournisseurs() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getFournisseurs();
    return family::list<FournisseurKind>(s);
}

std::int64_t IsarClientsOperations::countFournisseurs() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getFournisseurs().size());
    return family::count<FournisseurKind>(s);
}

std::optional<fournisseurs::Fournisseur> IsarClientsOperations::getFournisseurById(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return clientsFirstWithId(s.repository().getFournisseurs(), id);
    return family::byId<FournisseurKind>(s, id);
}

void IsarClientsOperations::addFournisseur(const fournisseurs::Fournisseur& f) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addFournisseur(f);
    family::add<FournisseurKind>(s, f);
}

void IsarClientsOperations::updateFournisseur(const fournisseurs::Fournisseur& f) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateFournisseur(f);
    family::update<FournisseurKind>(s, f);
}

void IsarClientsOperations::deleteFournisseur(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteFournisseur(id);
    family::remove<FournisseurKind>(s, id);
}

Subscription IsarClientsOperations::watchCategoriesFournisseurs(std::function<void()> fn,
                                                                std::shared_ptr<Dispatcher> d) {
    return family::watch<CategorieFournisseurKind>(service(), std::move(fn), std::move(d));
}

std::vector<fournisseurs::CategorieFournisseurModel> IsarClientsOperations::getCategoriesFournisseurs() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getCategoriesFournisseurs();
    return family::list<CategorieFournisseurKind>(s);
}

std::int64_t IsarClientsOperations::countCategoriesFournisseurs() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getCategoriesFournisseurs().size());
    return family::count<CategorieFournisseurKind>(s);
}

std::optional<fournisseurs::CategorieFournisseurModel> IsarClientsOperations::getCategorieFournisseurById(
    const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return clientsFirstWithId(s.repository().getCategoriesFournisseurs(), id);
    return family::byId<CategorieFournisseurKind>(s, id);
}

void IsarClientsOperations::addCategorieFournisseur(const fournisseurs::CategorieFournisseurModel& c) {
    auto& s = service();
    // The repository has a single save for categories, so add and update make the same call in
    // this mode; only the local branches tell an insert from an update.
    if (!s.hasDatabase()) return s.repository().saveCategorieFournisseur(c);
    family::add<CategorieFournisseurKind>(s, c);
}

void IsarClientsOperations::updateCategorieFournisseur(const fournisseurs::CategorieFournisseurModel& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().saveCategorieFournisseur(c);
    family::update<CategorieFournisseurKind>(s, c);
}

void IsarClientsOperations::deleteCategorieFournisseur(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteCategorieFournisseur(id);
    family::remove<CategorieFournisseurKind>(s, id);
}

// --- client account movements ---------------------------------------------------------------------------

Subscription IsarClientsOperations::watchMouvementsCompteClient(std::function<void()> fn,
                                                                std::shared_ptr<Dispatcher> d) {
    return family::watch<MouvementCompteClientKind>(service(), std::move(fn), std::move(d));
}

std::vector<clients::MouvementCompteClient> IsarClientsOperations::getMouvementsCompteClient(
    const std::string& clientId) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getMouvementsCompteClient(clientId);
    return family::list<MouvementCompteClientKind>(s, MouvementCompteClientIsar::clientIdEqualTo(clientId));
}

std::vector<clients::MouvementCompteClient> IsarClientsOperations::getAllMouvementsCompteClient() {
    auto& s = service();
    // As with getAllReglesCouverture, the complete list needs the local database;
    // getMouvementsCompteClient works per client in both modes.
    if (!s.hasDatabase()) throw DatabaseStateError(IsarDatabaseService::kClientModeMessage);
    return family::list<MouvementCompteClientKind>(s);
}

// Removes the movement itself; no code here reverses its effect on the client's solde.
void IsarClientsOperations::deleteMouvementCompteClient(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteMouvementCompteClient(id);
    family::remove<MouvementCompteClientKind>(s, id);
}

// Records an account movement and moves the client's balance with it, at most once per movement
// id. The returned movement carries the balance it left, except during a cloud pull, where it
// comes back as received.
clients::MouvementCompteClient IsarClientsOperations::enregistrerMouvement(const clients::MouvementCompteClient& m) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().enregistrerMouvement(m);
    store::Store& db = s.isar();
    // Everything below shares one transaction, so the movement and the new balance are stored
    // together or not at all.
    return db.writeTxn([&]() -> clients::MouvementCompteClient {
        if (s.isCloudPull()) {
            // A movement made on another site moves this site's balance
            // once: when its id is first stored here. The client row keeps
            // its stamps and its pending flag (a local edit not yet sent
            // stays to send); the movement keeps the balance it left there.
            auto stored = family::storedRow<MouvementCompteClientKind>(db, m.id);
            auto row = MouvementCompteClientIsar::fromDomain(m);
            // A movement already held is overwritten in its own row, so pulling it again adds no
            // second one.
            if (stored) row.id = stored->id;
            family::putRow<MouvementCompteClientKind>(s, row);
            // If the client is not stored yet, only the movement is kept. addClientModel later
            // sums the held movements when the client arrives, so the amount is neither lost nor
            // counted twice.
            if (!stored)
                if (auto client = family::storedRow<ClientKind>(db, m.clientId)) {
                    client->solde += clientsSignedAmount(m);
                    // A direct put of the row as it was read, with only solde changed, which is
                    // how its stamps and pending flag stay untouched.
                    db.collection<ClientIsar>().put(*client);
                }
            return m;
        }
        // The same movement sent twice (a retried LAN write) moves the balance once.
        if (auto stored = family::storedRow<MouvementCompteClientKind>(db, m.id)) return stored->toDomain();
        // Read in the transaction, so that concurrent movements on one client all count.
        auto client = family::storedRow<ClientKind>(db, m.clientId);
        const double signedAmount = clientsSignedAmount(m);
        // With a balance of 20 and a debit of 50, signedAmount is -50 and newSolde is -30. Without
        // a stored client the balance starts at 0, and the movement is recorded although no client
        // row is written.
        const double newSolde = (client ? client->solde : 0.0) + signedAmount;
        // The balance after the movement is part of the stored record, so the row, the event and
        // the return value all show the same figure.
        const clients::MouvementCompteClient copy = m.copyWith(newSolde);
        auto movementRow = MouvementCompteClientIsar::fromDomain(copy);
        s.writeWithSyncEvent(MouvementCompteClientKind::collection, copy.id, SyncEvent::kInsert,
                             [&] { family::putRow<MouvementCompteClientKind>(s, movementRow); }, copy.toJson());
        if (client) {
            const DateTime now = MongoSyncService::now();
            // The same instant goes into the row and into the event, so the local copy and the one
            // updated from the delta agree on updatedAt.
            auto clientRow = *client;
            clientRow.solde = newSolde;
            clientRow.updatedAt = now;
            clientRow.syncPending = true;  // the balance must reach the cloud
            Json delta = Json::object();
            // The event carries the change and not the new balance. Increments add up in any
            // order: -50 from one site and +20 from another give -30 in total, whereas two
            // absolute balances would overwrite each other.
            delta["inc"] = Json::object({{"solde", signedAmount}});
            delta["set"] = Json::object({{"updatedAt", now.toIso8601String()}});
            s.writeWithSyncEvent(ClientKind::collection, clientRow.businessId, SyncEvent::kDelta,
                                 [&] { family::putRow<ClientKind>(s, clientRow, RowMark::asConverted); }, delta);
        }
        return copy;
    });
}

// --- restaurant tables ---------------------------------------------------------------------------------------

std::vector<clients::TableSalle> IsarClientsOperations::getTablesSalle() {
    // The tables are read from the settings row whose business id is kTablesSalle, where they are
    // kept as a JSON array.
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getTablesSalle();
    auto row = s.isar()
                   .collection<ParametresIsar>()
                   .query()
                   .where(ParametresIsar::businessIdEqualTo(ParametresIsar::kTablesSalle))
                   .findFirst();
    // No row means that no tables were ever saved here, which is an empty list. A row with
    // unreadable content throws in clientsTablesFrom instead.
    if (!row) return {};
    return clientsTablesFrom(row->parametresJson);
}

// One settings row holds the whole list: its size is the count.
std::int64_t IsarClientsOperations::countTablesSalle() { return static_cast<std::int64_t>(getTablesSalle().size()); }

// Replaces the whole list: a table missing from the argument is gone afterwards. No event is
// recorded in this method itself; putTableSalle and deleteTableSalle record one for the single
// table they change.
void IsarClientsOperations::saveTablesSalle(const std::vector<clients::TableSalle>& tables) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().saveTablesSalle(tables);
    Json array = Json::array();
    for (const auto& t : tables) array.push_back(t.toJson());
    ParametresIsar row;
    row.businessId = std::string(ParametresIsar::kTablesSalle);
    row.parametresJson = json::dumpCompact(array);
    row.updatedAt = MongoSyncService::now();
    store::Store& db = s.isar();
    db.writeTxn([&] {
        auto found = db.collection<ParametresIsar>()
                         .query()
                         .where(ParametresIsar::businessIdEqualTo(ParametresIsar::kTablesSalle))
                         .findFirst();
        // Reusing the id found in this transaction keeps the list in one row. Without it the put
        // would carry a new row under the same business id, while getTablesSalle reads only the
        // first match.
        if (found) row.id = found->id;
        family::putRow<TablesSalleRowKind>(s, row, RowMark::asConverted);
    });
}

// Inserts or replaces by id whatever the operation says; operation only labels the event. Adding
// an existing id therefore replaces that table, and updating an unknown one appends it.
void IsarClientsOperations::putTableSalle(const clients::TableSalle& t, std::string_view operation) {
    auto& s = service();
    if (!s.hasDatabase()) {
        // Without a local database the whole list is fetched, changed and sent back, and operation
        // is not used.
        auto tables = getTablesSalle();
        clientsPutTable(tables, t);
        saveTablesSalle(tables);
        return;
    }
    // Read, change and save the list in one transaction: a LAN peer's table
    // saved in between is not lost.
    s.isar().writeTxn([&] {
        // Reads through the same public methods as outside callers. saveTablesSalle opens a write
        // transaction of its own inside this one, so the store has to accept nested transactions.
        auto tables = getTablesSalle();
        clientsPutTable(tables, t);
        saveTablesSalle(tables);
        // The event holds the one changed table, not the whole settings row, and is recorded in
        // the same transaction as the list.
        s.recordSyncEvent(TablesSalleRowKind::collection, t.id, operation, t.toJson());
    });
}

void IsarClientsOperations::addTableSalle(const clients::TableSalle& t) { putTableSalle(t, SyncEvent::kInsert); }

void IsarClientsOperations::updateTableSalle(const clients::TableSalle& t) { putTableSalle(t, SyncEvent::kUpdate); }

// Removes a table by id. An unknown id leaves the list as it was, but the list is still saved and,
// with a local database, the delete event is still recorded.
void IsarClientsOperations::deleteTableSalle(const std::string& id) {
    auto& s = service();
    // Shared by both branches, so they remove by the same rule.
    auto removeFrom = [&](std::vector<clients::TableSalle>& tables) {
        std::erase_if(tables, [&](const clients::TableSalle& t) { return t.id == id; });
    };
    if (!s.hasDatabase()) {
        auto tables = getTablesSalle();
        removeFrom(tables);
        saveTablesSalle(tables);
        return;
    }
    s.isar().writeTxn([&] {
        auto tables = getTablesSalle();
        removeFrom(tables);
        saveTablesSalle(tables);
        s.recordSyncEvent(TablesSalleRowKind::collection, id, SyncEvent::kDelete);
    });
}

// --- the start-up mirror of clients to contact cards -------------------------------------------------------

// Adds a card for every client record that has none. It reads identifiers
// only, so that a large directory costs nothing at an opening where every
// client already has its card; the cards are made without change events and
// unmarked, as the cards of records the cloud already holds.
void IsarDatabaseService::mirrorClientsToContactsIfNeeded() {
    auto db = database();
    // Without a local database there are no card rows to complete.
    if (!db) return;
    // Client ids that have no card row. The id query has no filter on flags, so a card whose row
    // is still present counts as existing even when it is marked for deletion.
    auto missing = [&] {
        auto cardIds = clientsBusinessIds<ContactIsar>(*db);
        std::unordered_set<std::string> cards(cardIds.begin(), cardIds.end());
        std::vector<std::string> out;
        for (auto& id : clientsBusinessIds<ClientIsar>(*db))
            if (!cards.count(id)) out.push_back(std::move(id));
        return out;
    };
    // A first look outside any write transaction, so an opening with nothing to add never takes
    // one.
    if (missing().empty()) return;
    db->writeTxn([&] {
        // Computed again inside the transaction: a card added since the first look would otherwise
        // get a duplicate.
        const auto ids = missing();
        // Limits how many values one query binds and how many full rows are in memory at once. For
        // 1200 missing cards the loop runs three times, with 500, 500 and 200 ids; the min below
        // keeps the last slice within the vector.
        constexpr std::size_t kChunk = 500;
        for (std::size_t i = 0; i < ids.size(); i += kChunk) {
            std::vector<store::FilterValue> values(ids.begin() + i, ids.begin() + std::min(ids.size(), i + kChunk));
            auto rows = db->collection<ClientIsar>()
                            .query()
                            .where(store::Filter::anyOf("businessId", std::move(values)))
                            .sortBy(store::Sort::asc("id"))
                            .findAll();
            for (const auto& record : family::convertRows<ClientKind>(rows)) {
                clients::Contact card = record.toContact();
                // Set explicitly so that the card passes the estClient filter of
                // getClientsContacts and getClients.
                card.estClient = true;
                auto row = ContactIsar::fromDomain(card);
                row.syncPending = false;
                row.deletePending = false;
                // The card takes the client's own stamp and not the time of the mirroring, so it
                // does not look newer than the record it came from.
                row.updatedAt = record.updatedAt;
                // The flags and the stamp were set just above, hence asConverted, as in
                // saveClientsModelsBatch.
                family::putRow<ContactKind>(*this, row, RowMark::asConverted);
            }
        }
    });
}

}  // namespace tavrin
