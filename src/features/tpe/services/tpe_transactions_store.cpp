/*
 * Merges a received payment list into the stored rows and sets single statuses, in this machine's
 * database or by asking the server machine. The public functions choose the place: a repository
 * that is no DataRepository works on its own rows, an open database is written directly, and
 * otherwise the arguments travel as JSON under the operation's name. The handlers registered at
 * the end check those arguments and call the same database functions, so both ways end in the same
 * two templates.
 */
#include "features/tpe/services/tpe_transactions_store.h"

#include <stdexcept>

#include "core/database/isar_database_service_native.h"
#include "core/repository/data_repository.h"
#include "core/repository/lan_operation_key.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "features/tpe/screens/tpe_screen_state.h"

namespace tavrin::tpe {

namespace {

// Far more than a merchant's list holds; longer ones are not the payment service's.
constexpr std::size_t kRecusMax = 20000;
// Counted in bytes, as std::string::size() does: an accented letter in UTF-8 uses two of the 200.
constexpr std::size_t kTexteMax = 200;

// Takes the whole list or refuses it: one bad id in the last entry throws, and nothing has been
// stored by then.
std::vector<TpeTransaction> recusBornes(const Json& args) {
    const Json* liste = json::find(args, "recus");
    if (!liste || !liste->is_array()) throw LanOperationRefused("Liste de transactions manquante");
    // Tested before the reserve, so the sender's length cannot size the allocation. 20000 entries
    // pass, 20001 are refused.
    if (liste->size() > kRecusMax) throw LanOperationRefused("Trop de transactions");
    std::vector<TpeTransaction> out;
    out.reserve(liste->size());
    for (const Json& t : *liste) {
        TpeTransaction r = TpeTransaction::fromJson(t);
        if (r.id.empty() || r.id.size() > kTexteMax) throw LanOperationRefused("Identifiant de transaction invalide");
        out.push_back(std::move(r));
    }
    return out;
}

// The same form serves the request's "recus" and the answer's "liste"; depuisJson reads it back.
Json enJson(const std::vector<TpeTransaction>& liste) {
    Json out = Json::array();
    for (const auto& t : liste) out.push_back(t.toJson());
    return out;
}

// An answer without a "liste" array reads as an empty list, not as an error.
std::vector<TpeTransaction> depuisJson(const Json& answer) {
    std::vector<TpeTransaction> out;
    if (const Json* liste = json::find(answer, "liste"); liste && liste->is_array())
        for (const Json& t : *liste) out.push_back(TpeTransaction::fromJson(t));
    return out;
}

// The repository's own database when it is the server machine's; none on a
// client machine, where the server decides.
IsarDatabaseService* baseLocale(DataRepository& repo) { return repo.core().openDatabase(); }

// A refusal carries the rule's own text.
Json surServeur(DataRepository& repo, const char* operation, const Json& args) {
    return repo.runOperation(operation, lanOperationKey(operation), args);
}

// Store: this machine's database, or a repository of its own.
template <class Store>
bool statutIci(Store& repo, const std::string& id, const std::string& status,
               const std::optional<DateTime>& paidAt) {
    // The rows are read at each call, so the decision rests on the status stored now and not on
    // what a screen showed earlier. The first row with the id settles it.
    for (const auto& t : repo.getTpeTransactions()) {
        if (t.id != id) continue;
        // The same status again writes nothing, even when paidAt is given.
        if (t.status == status) return false;
        // An answer that arrives late must not undo a payment.
        if (tpeStatutFinal(t.status) && !tpeStatutFinal(status)) return false;
        // Only the step from final to waiting is held back above; a final status may still replace
        // another final one.
        repo.updateTpeTransaction(t.copyWith(status, paidAt));
        return true;
    }
    return false;
}

// Store needs getTpeTransactions and updateTpeTransaction only, which lets a database and a plain
// repository share this code. tpeFusionner decides; the rows in its ecrire are written and its
// liste is the answer.
template <class Store>
std::vector<TpeTransaction> fusionIci(Store& repo, const std::vector<TpeTransaction>& recus) {
    TpeFusion fusion = tpeFusionner(recus, repo.getTpeTransactions());
    for (const auto& t : fusion.ecrire) repo.updateTpeTransaction(t);
    // A member of a local is not moved by a plain return: without std::move the list would be
    // copied.
    return std::move(fusion.liste);
}

}  // namespace

std::vector<TpeTransaction> fusionnerTransactionsTpe(IsarDatabaseService& db, const std::vector<TpeTransaction>& recus) {
    if (!db.hasDatabase())
        return depuisJson(db.repository().runOperation(kOpFusionnerTpe, lanOperationKey(kOpFusionnerTpe),
                                                       Json{{"recus", enJson(recus)}}));
    // The lambda holds the read of the stored rows as well as the writes. Read before the batch,
    // the rows could miss a status stored in between.
    return db.runBatchedSyncEvents([&] { return fusionIci(db, recus); });
}

std::vector<TpeTransaction> fusionnerTransactionsTpe(DataRepositoryVentes& repo,
                                                     const std::vector<TpeTransaction>& recus) {
    // The cast on a pointer gives null for another kind of repository, which is an ordinary case
    // here and not an error.
    auto* lan = dynamic_cast<DataRepository*>(&repo);
    if (!lan) return fusionIci(repo, recus);  // a repository of its own, without a server
    if (IsarDatabaseService* db = baseLocale(*lan)) return fusionnerTransactionsTpe(*db, recus);
    return depuisJson(surServeur(*lan, kOpFusionnerTpe, Json{{"recus", enJson(recus)}}));
}

bool enregistrerStatutTpe(IsarDatabaseService& db, const std::string& id, const std::string& status,
                          const std::optional<DateTime>& paidAt) {
    if (!db.hasDatabase()) {
        Json args{{"id", id}, {"status", status}};
        // Sent only when known: the handler takes a missing key as no payment time.
        if (paidAt) args["paidAt"] = paidAt->toIso8601String();
        // An answer without "ecrit" counts as not written.
        return json::boolOr(db.repository().runOperation(kOpStatutTpe, lanOperationKey(kOpStatutTpe), args),
                            "ecrit", false);
    }
    return db.runBatchedSyncEvents([&] { return statutIci(db, id, status, paidAt); });
}

bool enregistrerStatutTpe(DataRepositoryVentes& repo, const std::string& id, const std::string& status,
                          const std::optional<DateTime>& paidAt) {
    auto* lan = dynamic_cast<DataRepository*>(&repo);
    if (!lan) return statutIci(repo, id, status, paidAt);
    // Delegating to the database form keeps the read and the write inside its batch; calling
    // statutIci from here would leave it out.
    if (IsarDatabaseService* db = baseLocale(*lan)) return enregistrerStatutTpe(*db, id, status, paidAt);
    Json args{{"id", id}, {"status", status}};
    if (paidAt) args["paidAt"] = paidAt->toIso8601String();
    return json::boolOr(surServeur(*lan, kOpStatutTpe, args), "ecrit", false);
}

void registerTpeLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpFusionnerTpe, LanOperationRight::module("tpe"),
                 [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
                     // recusBornes runs first, as the argument of the merge, so a refusal leaves
                     // before any row is touched.
                     return Json{{"liste", enJson(fusionnerTransactionsTpe(db, recusBornes(args)))}};
                 });
    registry.add(kOpStatutTpe, LanOperationRight::module("tpe"),
                 [](IsarDatabaseService& db, const LanOperationCaller&, const Json& args) {
                     const std::string id = json::requireString(args, "id");
                     const std::string status = json::requireString(args, "status");
                     if (id.empty() || id.size() > kTexteMax || status.size() > kTexteMax)
                         throw LanOperationRefused("Transaction invalide");
                     // A "paidAt" that is no text or no readable date stays empty, and the status
                     // is still set without it.
                     std::optional<DateTime> paidAt;
                     if (const Json* p = json::find(args, "paidAt"); p && p->is_string())
                         paidAt = DateTime::tryParse(p->get<std::string>());
                     return Json{{"ecrit", enregistrerStatutTpe(db, id, status, paidAt)}};
                 });
    // The payment service's list under its own ids: a transaction not stored
    // yet is added, a stored one takes the list's state (never undoing a
    // payment).
    lanRecordServerFields({.collection = "tpe_transactions", .madeAt = {"createdAt"}, .byOperation = {"status"}});
    lanOperationCreates(registry, kOpFusionnerTpe,
                        {.collection = "tpe_transactions", .idArgument = "recus[].id",
                         .exists = "Une transaction figure deux fois dans la liste", .whenGiven = true,
                         .orStored = LanOperationRecord{}, .askedFields = {"status"}});
    registry.actsOn(kOpStatutTpe,
                    {.collection = "tpe_transactions", .idArgument = "id", .missing = "Transaction introuvable"});
}

}  // namespace tavrin::tpe
