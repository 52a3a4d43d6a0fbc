/*
 * Keeps the invoicing documents (invoices, quotes, taxes, payment terms, due dates, settlements,
 * credit notes) and draws the numbers given to records. Apart from the watch methods, which go
 * straight to the family templates, an operation first asks the service whether it has a local
 * database. Without one, the document calls go to the repository; with one, a small kind type
 * tells the family templates which record, row and collection to use and how writes are logged.
 * Two operations leave those templates to work on the store directly: removing an invoice's due
 * dates and picking the settlements no treasury operation names. The counters share one
 * collection, and a draw first lifts its counter past the numbers already stored, then increments
 * it in the same write transaction.
 */
#include "core/database/isar_database_service_facturation.h"

#include <algorithm>
#include <set>

#include "core/database/isar_database_service_family.h"
#include "core/database/isar_models/clients/client_isar.h"
#include "core/database/isar_models/crm/ticket_isar.h"
#include "core/database/isar_database_service_personnel.h"
#include "core/database/isar_models/expression_besoin/expression_besoin_isar.h"
#include "core/database/isar_models/facturation/avoir_isar.h"
#include "core/database/isar_models/facturation/condition_paiement_isar.h"
#include "core/database/isar_models/facturation/devis_facturation_isar.h"
#include "core/database/isar_models/facturation/echeance_isar.h"
#include "core/database/isar_models/facturation/facture_isar.h"
#include "core/database/isar_models/facturation/reglement_isar.h"
#include "core/database/isar_models/facturation/sequence_facturation_isar.h"
#include "core/database/isar_models/facturation/taxe_isar.h"
#include "core/database/isar_models/tresorerie/operation_tresorerie_isar.h"
#include "core/database/isar_models/ventes/commande_isar.h"
#include "core/database/isar_models/ventes/session_caisse_isar.h"
#include "core/repository/data_repository_interface.h"

namespace tavrin {

namespace {

// The one shape of the invoicing kinds: storage order, hard delete, no
// deletion log, updates and deletes with their event in the transaction.
template <class R, class RowT, const std::string_view& Name>
struct FacturationKind {
    using Record = R;
    using Row = RowT;
    // The collection name also labels the sync events, as deleteEcheancesByFactureId does by hand,
    // so changing it changes what the events refer to as well as what the templates read.
    static constexpr std::string_view collection = Name;
    static constexpr family::WritePath writePath = family::WritePath::eventInTransaction;
    static constexpr family::Removal removal = family::Removal::hard;
    // Goes with hard removal: a deleted row leaves the collection, so there is no deleted mark for
    // the reads to filter out.
    static constexpr bool flagged = false;
    static std::vector<store::Sort> order() { return {}; }
    static const std::string& idOf(const Record& r) { return r.id; }
};

// Adds store the row and then its event (in the same transaction): a failure
// to record the event never loses the document.
template <class K>
struct FacturationAddKind : K {
    // Hides the member of the same name inherited from K, so a template reading K::writePath
    // through this type gets this value; everything else, the collection name included, still
    // comes from K.
    static constexpr family::WritePath writePath = family::WritePath::eventAfterWrite;
};

// The names are variables and not literals in the aliases below because FacturationKind takes its
// name by reference, and such a template argument must be an object with static storage. A
// string_view cannot be passed as a template value itself. Being inline constexpr, they meet both
// needs.
inline constexpr std::string_view kFacturesName = "factures";
inline constexpr std::string_view kDevisFacturationName = "devis_facturation";
inline constexpr std::string_view kTaxesName = "taxes";
inline constexpr std::string_view kConditionsPaiementName = "conditions_paiement";
inline constexpr std::string_view kEcheancesName = "echeances";
inline constexpr std::string_view kReglementsName = "reglements";
inline constexpr std::string_view kAvoirsName = "avoirs";

using FactureKind = FacturationKind<facturation::Facture, FactureIsar, kFacturesName>;
using DevisFacturationKind = FacturationKind<facturation::Devis, DevisFacturationIsar, kDevisFacturationName>;
using TaxeKind = FacturationKind<facturation::Taxe, TaxeIsar, kTaxesName>;
using ConditionPaiementKind =
    FacturationKind<facturation::ConditionPaiement, ConditionPaiementIsar, kConditionsPaiementName>;
using EcheanceKind = FacturationKind<facturation::Echeance, EcheanceIsar, kEcheancesName>;
using ReglementKind = FacturationKind<facturation::Reglement, ReglementIsar, kReglementsName>;
using AvoirKind = FacturationKind<facturation::Avoir, AvoirIsar, kAvoirsName>;

// The adds of this class pass through here, which is the one place where the add kind replaces the
// plain one. Calling family::add with K directly would compile too, but would put the event under
// the stricter path meant for updates and deletes.
template <class K>
void facturationAdd(IsarDatabaseService& s, const typename K::Record& r) {
    family::add<FacturationAddKind<K>>(s, r);
}

// An update of a missing identifier stores it, and still says "update".
template <class K>
void facturationUpdate(IsarDatabaseService& s, const typename K::Record& r) {
    family::update<K>(s, r, SyncEvent::kUpdate);
}

bool facturationAllDigits(std::string_view s) {
    // Empty text is refused on its own, since all_of is true for an empty range and the number
    // parser would then throw on it. Signs, spaces and letters fail too, so "-5" and "12A" are not
    // numbers here.
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The number at the end of a reference, when it is one (and fits).
std::int64_t facturationTrailingNumber(std::string_view tail) {
    // Eighteen digits fit in a signed 64-bit integer whatever they are, while some numbers of
    // nineteen do not, so the parser below cannot overflow. The 0 returned for the rest is neutral
    // to the callers, which keep a maximum: "0042" gives 42, "12A" gives 0 and changes nothing.
    if (!facturationAllDigits(tail) || tail.size() > 18) return 0;
    // not typed: a stored document number's counter
    return std::stoll(std::string(tail));
}

// The highest number already given under a counter key that numbers
// references: "CMD_<yy>" numbers the year's orders ("CMD-<yy><number>"),
// "POS_<ddMMyyyy>" the day's cash sessions ("POS-<ddMMyyyy>-<initials>-<number>"),
// "BR" the receipts of every requisition ("BR-<yyyyMMdd>-<number>"), "EB"
// and "EC" the article and charge requisitions, "BC" their purchase orders,
// "CLI" the client codes ("CLI<number>" anywhere in the code), "TICK" the
// support tickets ("TICK-<year>-<number>", whatever the year).
// 0 for any other key. Run inside the draw's write transaction.
std::int64_t facturationHighestUsedNumber(store::Store& db, const std::string& key) {
    // A view of the caller's string, so that the tests and cuts below copy nothing; the copies
    // made for the prefixes are explicit.
    const std::string_view k = key;
    std::int64_t highest = 0;
    // The exact length and the digit test leave room for two year digits and nothing else. A key
    // such as "CMD_2025" matches no branch and ends at 0.
    if (k.size() == 6 && k.starts_with("CMD_") && facturationAllDigits(k.substr(4))) {
        // The key has an underscore where the reference has a dash, and no dash stands between the
        // year and the number. For "CMD_25" the prefix is "CMD-25", and "CMD-250017" leaves
        // "0017", so 17.
        const std::string prefix = "CMD-" + std::string(k.substr(4));
        auto rows = db.collection<CommandeIsar>().query().where(store::Filter::startsWith("reference", prefix)).findAll();
        // The filter has kept only references that begin with the prefix, so cutting at its length
        // stays within the string.
        for (const auto& row : rows)
            highest = std::max(highest, facturationTrailingNumber(std::string_view(row.reference).substr(prefix.size())));
    } else if (k.size() == 12 && k.starts_with("POS_") && facturationAllDigits(k.substr(4))) {
        // The closing dash is part of the prefix, as the initials follow it. For "POS_05032025"
        // the prefix is "POS-05032025-" with 13 characters, and "POS-05032025-AB-3" has its last
        // dash at position 15, which leaves "3".
        const std::string prefix = "POS-" + std::string(k.substr(4)) + "-";
        auto rows =
            db.collection<SessionCaisseIsar>().query().where(store::Filter::startsWith("reference", prefix)).findAll();
        for (const auto& row : rows) {
            const std::string_view ref = row.reference;
            const auto dash = ref.rfind('-');
            // A last dash inside the prefix means that no initials part comes before the number:
            // in "POS-05032025-3" it stands at position 12, below 13, and the reference is passed
            // over.
            if (dash == std::string_view::npos || dash < prefix.size()) continue;
            highest = std::max(highest, facturationTrailingNumber(ref.substr(dash + 1)));
        }
    } else if (k == "CLI") {
        // No prefix filter can help here because the number may stand anywhere in the code, so
        // each client is read and numeroCode finds the number.
        for (const auto& row : db.collection<ClientIsar>().query().findAll())
            highest = std::max(highest, clients::Client::numeroCode(row.code));
    } else if (k == "EB" || k == "EC") {
        // The requisition numbers of the kind: "<prefix>-<date>-<number>";
        // the supply requests' "APP-<ms>" have two parts and do not count,
        // nor does a last part that is not a number.
        const auto kind = k == "EC" ? expression_besoin::TypeExpressionBesoin::charges
                                    : expression_besoin::TypeExpressionBesoin::articles;
        // One collection holds both kinds of requisition. The kind is told by the record's type
        // and not by the letters at the start of its number, so the test comes after the
        // conversion to the domain record.
        for (const auto& row : db.collection<ExpressionBesoinIsar>().query().findAll()) {
            const auto e = row.toDomain();
            if (e.type != kind) continue;
            const std::string_view numero = e.numero;
            const auto first = numero.find('-');
            const auto last = numero.rfind('-');
            // The first and last dash must differ, which asks for at least three parts.
            // "EB-20250305-7" has dashes at 2 and 11 and gives 7, while a number with a single
            // dash is skipped, or its long time part would become the highest number.
            if (first == std::string_view::npos || first == last) continue;
            highest = std::max(highest, facturationTrailingNumber(numero.substr(last + 1)));
        }
    } else if (k == "BC") {
        // Orders were numbered from their count before: past both the
        // highest order number and the count, so no number comes again.
        std::int64_t count = 0;
        for (const auto& row : db.collection<ExpressionBesoinIsar>().query().findAll()) {
            for (const auto& bc : row.toDomain().bonCommandes) {
                // Counted before its number is looked at, so an order whose number has no dash or
                // no digits at the end still takes a place in the count.
                ++count;
                const std::string_view ref = bc.numero;
                const auto dash = ref.rfind('-');
                if (dash != std::string_view::npos) highest = std::max(highest, facturationTrailingNumber(ref.substr(dash + 1)));
            }
        }
        // Whichever is larger wins. Three orders whose highest number is 2 give 3, and two orders
        // with a highest number of 9 give 9.
        highest = std::max(highest, count);
    } else if (k == "TICK") {
        // A last part that is not a number counts 0.
        for (const auto& row : db.collection<TicketIsar>().query().findAll()) {
            const std::string_view numero = row.numero;
            const auto dash = numero.rfind('-');
            // Without a dash the whole text is tried as a number, so "42" counts as 42.
            // "TICK-2024-0031" counts as 31, and since the year is ignored the numbering goes on
            // across years.
            highest = std::max(highest, facturationTrailingNumber(
                                            dash == std::string_view::npos ? numero : numero.substr(dash + 1)));
        }
    } else if (k == "BR") {
        for (const auto& row : db.collection<ExpressionBesoinIsar>().query().findAll()) {
            // Tested on the raw row, so that requisitions without receipts are not converted to
            // domain records for nothing.
            if (!row.receptionsJson) continue;
            for (const auto& r : row.toDomain().receptions) {
                const std::string_view ref = r.numeroBonReception;
                const auto dash = ref.rfind('-');
                // Receipts numbered in some other style are left out, even when they end in
                // digits. "BR-20250305-12" counts as 12, and the date plays no part, so one
                // counter serves all days.
                if (ref.starts_with("BR-") && dash != std::string_view::npos)
                    highest = std::max(highest, facturationTrailingNumber(ref.substr(dash + 1)));
            }
        }
    }
    // 0 also means that nothing was found, and nextSequenceFacturation then puts no starting row
    // for the key.
    return highest;
}

}  // namespace

// The cast goes down to the derived class and is not checked at run time. It holds only while this
// class is used as a base of IsarDatabaseService; an object of this class on its own must not call
// it.
IsarDatabaseService& IsarFacturationOperations::service() { return static_cast<IsarDatabaseService&>(*this); }

// --- invoices ------------------------------------------------------------------------

Subscription IsarFacturationOperations::watchFactures(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    // There is no test for a local database here, nor in the other watch methods: the family
    // template gets the callback in both modes.
    return family::watch<FactureKind>(service(), std::move(fn), std::move(d));
}

std::vector<facturation::Facture> IsarFacturationOperations::getAllFactures() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getAllFactures();
    return family::list<FactureKind>(s);
}

std::int64_t IsarFacturationOperations::countFactures() {
    auto& s = service();
    // Without a database the count is the length of the list, so it costs a full fetch from the
    // repository. The other counts of this class do the same.
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getAllFactures().size());
    return family::count<FactureKind>(s);
}

std::optional<facturation::Facture> IsarFacturationOperations::getFactureById(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getFactureById(id);
    return family::byId<FactureKind>(s, id);
}

void IsarFacturationOperations::addFacture(const facturation::Facture& f) {
    auto& s = service();
    // Returning a void call is valid because both functions return void. It forwards the record
    // and leaves at once, so the local path below is not run as well.
    if (!s.hasDatabase()) return s.repository().addFacture(f);
    facturationAdd<FactureKind>(s, f);
}

void IsarFacturationOperations::updateFacture(const facturation::Facture& f) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateFacture(f);
    facturationUpdate<FactureKind>(s, f);
}

void IsarFacturationOperations::deleteFacture(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteFacture(id);
    // Names only the invoice. Its due dates are removed by a call of their own,
    // deleteEcheancesByFactureId.
    family::remove<FactureKind>(s, id);
}

// --- quotes (invoicing copy) --------------------------------------------------------------

Subscription IsarFacturationOperations::watchDevisFacturation(std::function<void()> fn,
                                                              std::shared_ptr<Dispatcher> d) {
    return family::watch<DevisFacturationKind>(service(), std::move(fn), std::move(d));
}

std::vector<facturation::Devis> IsarFacturationOperations::getAllDevisFacturation() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getAllDevisFacturation();
    return family::list<DevisFacturationKind>(s);
}

std::vector<facturation::Facture> IsarFacturationOperations::getFacturesByDateRange(const DateTime& start,
                                                                                   const DateTime& end) {
    auto& s = service();
    if (!s.hasDatabase()) {
        auto list = s.repository().getAllFactures();
        // Both bounds belong to the range, as only dates strictly outside are dropped. The time of
        // day counts: with an end of 31 March at 00:00, an invoice of 31 March at 09:00 is left
        // out. A start after the end gives an empty list.
        std::erase_if(list, [&](const auto& f) { return f.dateFacture < start || f.dateFacture > end; });
        return list;
    }
    // No sort is passed, so invoices come in the kind's own storage order, unlike the quotes of a
    // date range, which come newest first.
    return family::list<FactureKind>(s, store::Filter::between("dateFacture", start, end));
}

std::vector<facturation::Devis> IsarFacturationOperations::getDevisFacturationByDateRange(const DateTime& start,
                                                                                        const DateTime& end) {
    auto& s = service();
    if (!s.hasDatabase()) {
        auto list = s.repository().getAllDevisFacturation();
        std::erase_if(list, [&](const auto& d) { return d.dateDevis < start || d.dateDevis > end; });
        // Gives the newest first, to match the descending sort asked of the store below. Being
        // stable, it keeps quotes of the same date in the order the repository gave them.
        std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) { return a.dateDevis > b.dateDevis; });
        return list;
    }
    // The explicit sort stands in for the kind's empty order, for this query alone.
    return family::list<DevisFacturationKind>(s, store::Filter::between("dateDevis", start, end),
                                              std::vector<store::Sort>{store::Sort::desc("dateDevis")});
}

std::int64_t IsarFacturationOperations::countDevisFacturation() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getAllDevisFacturation().size());
    return family::count<DevisFacturationKind>(s);
}

void IsarFacturationOperations::addDevisFacturation(const facturation::Devis& d) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addDevisFacturation(d);
    facturationAdd<DevisFacturationKind>(s, d);
}

void IsarFacturationOperations::updateDevisFacturation(const facturation::Devis& d) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateDevisFacturation(d);
    facturationUpdate<DevisFacturationKind>(s, d);
}

void IsarFacturationOperations::deleteDevisFacturation(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteDevisFacturation(id);
    family::remove<DevisFacturationKind>(s, id);
}

// --- taxes ----------------------------------------------------------------------------------

Subscription IsarFacturationOperations::watchTaxes(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<TaxeKind>(service(), std::move(fn), std::move(d));
}

std::vector<facturation::Taxe> IsarFacturationOperations::getAllTaxes() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getAllTaxes();
    return family::list<TaxeKind>(s);
}

std::int64_t IsarFacturationOperations::countTaxes() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getAllTaxes().size());
    return family::count<TaxeKind>(s);
}

void IsarFacturationOperations::addTaxe(const facturation::Taxe& t) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addTaxe(t);
    facturationAdd<TaxeKind>(s, t);
}

void IsarFacturationOperations::updateTaxe(const facturation::Taxe& t) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateTaxe(t);
    facturationUpdate<TaxeKind>(s, t);
}

void IsarFacturationOperations::deleteTaxe(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteTaxe(id);
    // The removal is a hard one, so the recorded event is what is left to tell of the deleted tax.
    family::remove<TaxeKind>(s, id);
}

// --- payment terms ------------------------------------------------------------------------------

Subscription IsarFacturationOperations::watchConditionsPaiement(std::function<void()> fn,
                                                                std::shared_ptr<Dispatcher> d) {
    return family::watch<ConditionPaiementKind>(service(), std::move(fn), std::move(d));
}

std::vector<facturation::ConditionPaiement> IsarFacturationOperations::getAllConditionsPaiement() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getAllConditionsPaiement();
    return family::list<ConditionPaiementKind>(s);
}

std::int64_t IsarFacturationOperations::countConditionsPaiement() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getAllConditionsPaiement().size());
    return family::count<ConditionPaiementKind>(s);
}

std::optional<facturation::ConditionPaiement> IsarFacturationOperations::getConditionPaiementById(
    const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getConditionPaiementById(id);
    return family::byId<ConditionPaiementKind>(s, id);
}

void IsarFacturationOperations::addConditionPaiement(const facturation::ConditionPaiement& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addConditionPaiement(c);
    facturationAdd<ConditionPaiementKind>(s, c);
}

void IsarFacturationOperations::updateConditionPaiement(const facturation::ConditionPaiement& c) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateConditionPaiement(c);
    facturationUpdate<ConditionPaiementKind>(s, c);
}

void IsarFacturationOperations::deleteConditionPaiement(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteConditionPaiement(id);
    family::remove<ConditionPaiementKind>(s, id);
}

// --- due dates --------------------------------------------------------------------------------------

Subscription IsarFacturationOperations::watchEcheances(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<EcheanceKind>(service(), std::move(fn), std::move(d));
}

std::vector<facturation::Echeance> IsarFacturationOperations::getAllEcheances() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getAllEcheances();
    return family::list<EcheanceKind>(s);
}

std::int64_t IsarFacturationOperations::countEcheances() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getAllEcheances().size());
    return family::count<EcheanceKind>(s);
}

void IsarFacturationOperations::addEcheance(const facturation::Echeance& e) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addEcheance(e);
    facturationAdd<EcheanceKind>(s, e);
}

void IsarFacturationOperations::updateEcheance(const facturation::Echeance& e) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateEcheance(e);
    facturationUpdate<EcheanceKind>(s, e);
}

void IsarFacturationOperations::deleteEcheance(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteEcheance(id);
    family::remove<EcheanceKind>(s, id);
}

// Does by hand, for a set of rows, what the kind prescribes for one: a hard delete with its events
// in the same transaction. An invoice without due dates is no error and changes nothing.
void IsarFacturationOperations::deleteEcheancesByFactureId(const std::string& factureId) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteEcheancesByFactureId(factureId);
    store::Store& db = s.isar();
    // The search is inside the transaction too, so the rows deleted are the very rows found, and
    // each deletion is written along with its event.
    db.writeTxn([&] {
        auto rows = db.collection<EcheanceIsar>().query().where(EcheanceIsar::factureIdEqualTo(factureId)).findAll();
        // Leaves the lambda only; the transaction then ends with no deletion and no event.
        if (rows.empty()) return;
        std::vector<std::int64_t> keys;
        keys.reserve(rows.size());
        // A row has two identifiers. The integer id is its key in the store and serves for the
        // delete, while businessId is the document's own identifier and is what the event carries.
        for (const auto& row : rows) keys.push_back(row.id);
        db.collection<EcheanceIsar>().deleteAllByKey(keys);
        // The rows read earlier are still in memory after the delete, which is why the business
        // identifiers can be taken from them here.
        for (const auto& row : rows) s.recordSyncEvent(EcheanceKind::collection, row.businessId, SyncEvent::kDelete);
    });
}

// --- settlements ------------------------------------------------------------------------------------

Subscription IsarFacturationOperations::watchReglements(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<ReglementKind>(service(), std::move(fn), std::move(d));
}

std::vector<facturation::Reglement> IsarFacturationOperations::getAllReglements() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getAllReglements();
    return family::list<ReglementKind>(s);
}

std::optional<facturation::Reglement> IsarFacturationOperations::getReglementById(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) {
        // In this mode a settlement is found by scanning the full list, and the first match wins.
        // It is moved out since the list is not used again in this call.
        for (auto& r : s.repository().getAllReglements())
            if (r.id == id) return std::move(r);
        return std::nullopt;
    }
    return family::byId<ReglementKind>(s, id);
}

// Gives the validated settlements that no treasury operation refers to. Both modes apply the same
// rule: if A and B are validated, C is not, and one operation names A, only B comes back.
std::vector<facturation::Reglement> IsarFacturationOperations::getReglementsValidesNonNommes() {
    auto& s = service();
    if (!s.hasDatabase()) {
        std::set<std::string> nommes;
        // An operation may have no settlement, and such an operation excludes nothing.
        for (const auto& o : s.repository().getOperationsTresorerie())
            if (o.reglementId) nommes.insert(*o.reglementId);
        auto all = s.repository().getAllReglements();
        std::erase_if(all, [&](const facturation::Reglement& r) {
            return r.statut != facturation::StatutReglement::valide || nommes.contains(r.id);
        });
        return all;
    }
    // A busy file holds far more settlements than the list keeps: the kept
    // identifiers are picked in one statement, and only their rows are read.
    const auto& sr = ReglementIsar::schema();
    // Column and table names are taken from the schemas, so the statement written by hand below
    // follows the names the store itself uses.
    const auto& so = OperationTresorerieIsar::schema();
    const std::string nomme = quoteIdentifier(so.column("reglementId").name);
    std::vector<SqlValue> params;
    // The IS NOT NULL test in the subquery is essential. In SQL, a NOT IN over a set holding a
    // NULL is never true, so a single operation without a settlement would empty the whole result.
    // The status filter writes its own SQL and adds its value to params, which must therefore be
    // bound to this same statement.
    const std::string sql = "SELECT " + quoteIdentifier(sr.column("businessId").name) + " FROM " + sr.sql().table +
                            " WHERE " + store::Filter::equalTo("statut", facturation::StatutReglement::valide).toSql(sr, params) +
                            " AND " + quoteIdentifier(sr.column("businessId").name) + " NOT IN (SELECT " + nomme +
                            " FROM " + so.sql().table + " WHERE " + nomme + " IS NOT NULL) ORDER BY \"id\"";
    std::vector<store::FilterValue> ids;
    s.isar().withReadConnection([&](SqliteConnection& c) {
        auto& st = c.prepare(sql);
        st.bindAllStatic(params);  // params outlive the steps
        while (st.step()) ids.emplace_back(st.columnText(0));
        // Ends this run of the statement, so that a later use can bind and step it from the start.
        st.reset();
    });
    // In batches of marks well under SQLite's limit, each in storage order.
    constexpr std::size_t kParLot = 500;
    std::vector<facturation::Reglement> out;
    out.reserve(ids.size());
    // With 1200 identifiers the batches start at 0, 500 and 1000, and the last holds 200. With
    // none the loop does not run, so no query with an empty set is made.
    for (std::size_t i = 0; i < ids.size(); i += kParLot) {
        // The end is capped at the size of the list, since the last batch is rarely full and an
        // iterator past the end would be invalid.
        std::vector<store::FilterValue> lot(ids.begin() + static_cast<std::ptrdiff_t>(i),
                                            ids.begin() + static_cast<std::ptrdiff_t>(std::min(ids.size(), i + kParLot)));
        // The identifiers were picked in ascending id order, so each batch covers rows that come
        // after those of the batch before. Sorting inside a batch by the same column is then
        // enough for the joined list to be in storage order.
        auto part = family::list<ReglementKind>(s, store::Filter::anyOf("businessId", std::move(lot)),
                                                std::vector<store::Sort>{store::Sort::asc("id")});
        for (auto& r : part) out.push_back(std::move(r));
    }
    return out;
}

std::int64_t IsarFacturationOperations::countReglements() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getAllReglements().size());
    return family::count<ReglementKind>(s);
}

void IsarFacturationOperations::addReglement(const facturation::Reglement& r) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addReglement(r);
    facturationAdd<ReglementKind>(s, r);
}

void IsarFacturationOperations::updateReglement(const facturation::Reglement& r) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateReglement(r);
    facturationUpdate<ReglementKind>(s, r);
}

void IsarFacturationOperations::deleteReglement(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteReglement(id);
    family::remove<ReglementKind>(s, id);
}

// --- credit notes -------------------------------------------------------------------------------------

Subscription IsarFacturationOperations::watchAvoirs(std::function<void()> fn, std::shared_ptr<Dispatcher> d) {
    return family::watch<AvoirKind>(service(), std::move(fn), std::move(d));
}

std::vector<facturation::Avoir> IsarFacturationOperations::getAllAvoirs() {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().getAllAvoirs();
    return family::list<AvoirKind>(s);
}

std::int64_t IsarFacturationOperations::countAvoirs() {
    auto& s = service();
    if (!s.hasDatabase()) return static_cast<std::int64_t>(getAllAvoirs().size());
    return family::count<AvoirKind>(s);
}

void IsarFacturationOperations::addAvoir(const facturation::Avoir& a) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().addAvoir(a);
    facturationAdd<AvoirKind>(s, a);
}

void IsarFacturationOperations::updateAvoir(const facturation::Avoir& a) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().updateAvoir(a);
    facturationUpdate<AvoirKind>(s, a);
}

void IsarFacturationOperations::deleteAvoir(const std::string& id) {
    auto& s = service();
    if (!s.hasDatabase()) return s.repository().deleteAvoir(id);
    family::remove<AvoirKind>(s, id);
}

// --- number counters --------------------------------------------------------------------------------------

std::int64_t IsarFacturationOperations::nextSequenceFacturation(const std::string& key, std::int64_t count) {
    // Checked before the mode is known, so a draw of zero or fewer numbers reaches neither the
    // server nor the counter, which such a count would leave in place or move backwards.
    if (count < 1) throw std::invalid_argument("Nombre de numéros à tirer invalide pour " + key);
    auto& s = service();
    if (!s.hasDatabase()) {
        // A single number and a block have separate calls on the repository; the test that follows
        // applies to the answer of either.
        const std::int64_t n = count == 1 ? s.repository().nextSequence("facturation", key)
                                          : s.repository().nextSequenceBlock("facturation", key, count);
        // A number the server did not draw would collide with one it did.
        if (n <= 0) throw std::runtime_error("Numéro de séquence invalide reçu du serveur pour " + key);
        return n;
    }
    store::Store& db = s.isar();
    // Looking for the stored numbers, raising the counter and drawing from it share one write
    // transaction, so no other write can take a number between these steps. The value returned by
    // the lambda is the result of the draw.
    return db.writeTxn([&] {
        auto counters = db.collection<SequenceFacturationIsar>();
        // An integer-id key never hands out an identifier already stored: a
        // restored file, a record pulled from the cloud or one added by
        // hand may lie above the counter.
        // Identifiers come from this site's range, so that two sites mirrored
        // through the cloud never give one to two records: the counter
        // starts at the range (it may still count in the range of site 0)
        // and passes what is stored in it; other sites' records, pulled
        // here, lie in ranges of their own.
        if (key.starts_with("ID_")) {
            const std::int64_t site = s.siteNumber();
            const std::int64_t lower = siteIdRangeStart(site);
            // The first value beyond the site's range: a counter equal to it is already outside,
            // as the test on counted shows.
            const std::int64_t upper = lower + IsarPersonnelOperations::kSiteIdSpan;
            // The three characters of "ID_" are cut off, and the rest of the key says what to
            // search. When no value comes back, the counter is left alone and the draw goes on
            // from it.
            if (const auto stored = staffHighestStoredId(db, std::string_view(key).substr(3), lower, upper)) {
                auto row = counters.query().where(SequenceFacturationIsar::businessIdEqualTo(key)).findFirst();
                // A missing row and a row whose value is the null integer both read as 0, so the
                // null marker is not compared as if it were a real number.
                std::int64_t counted = row && row->valeur != store::kNullInt ? row->valeur : 0;
                // A counter outside the range restarts at its lower end. Say the range runs from
                // 1000 to 2000: a counter at 57 becomes 1000, and with 1012 already stored the
                // floor is 1012. A counter at 1040 is kept, since 1040 is above 1012.
                if (counted < lower || counted >= upper) counted = lower;
                const std::int64_t floor = std::max(*stored, counted);
                // The row is written only when its value changes or when there is none yet, which
                // spares a write on the usual draw.
                if (!row || row->valeur != floor) {
                    // An existing row is copied so that its other fields, its storage key among
                    // them, go back unchanged with the new value.
                    auto raised = row ? *row : SequenceFacturationIsar::fromValues(key, 0);
                    raised.valeur = floor;
                    counters.put(raised);
                }
            }
        } else if (!counters.query().where(SequenceFacturationIsar::businessIdEqualTo(key)).findFirst()) {
            // For "CMD_25" with 17 as the highest order number, the counter is put at 17 and the
            // draw below counts on from there. When nothing is used, no row is put.
            if (const std::int64_t used = facturationHighestUsedNumber(db, key); used > 0)
                counters.put(SequenceFacturationIsar::fromValues(key, used));
        }
        // Must come last: it counts on from the value put by the steps above, and would give out
        // numbers already stored if it ran before them.
        return SequenceFacturationIsar::incrementAndGet(db, key, count);
    });
}

std::int64_t IsarFacturationOperations::getSequenceFacturation(const std::string& key) {
    auto& s = service();
    // The repository is not asked in this mode, so 0 here does not tell whether numbers have been
    // given.
    if (!s.hasDatabase()) return 0;
    auto row = s.isar()
                   .collection<SequenceFacturationIsar>()
                   .query()
                   .where(SequenceFacturationIsar::businessIdEqualTo(key))
                   .findFirst();
    // A counter whose value was lost reads the null integer: nothing given yet.
    return row && row->valeur != store::kNullInt ? row->valeur : 0;
}

void IsarFacturationOperations::setSequenceFacturation(const std::string& key, std::int64_t value) {
    auto& s = service();
    // Unlike the read above, which answers 0, a write without a local database is an error, so the
    // caller cannot believe the value was kept.
    if (!s.hasDatabase()) throw DatabaseStateError(IsarDatabaseService::kClientModeUnavailable);
    store::Store& db = s.isar();
    // The value is stored as given, even when lower than the present one. For an "ID_" key the
    // next draw compares it again with the stored identifiers; for other keys the row now exists,
    // so the documents are not looked at and the next draw counts on from this value.
    db.writeTxn([&] { db.collection<SequenceFacturationIsar>().put(SequenceFacturationIsar::fromValues(key, value)); });
}

}  // namespace tavrin
