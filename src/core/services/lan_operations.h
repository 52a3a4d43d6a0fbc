#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin {

class IsarDatabaseService;
struct LanRequest;
struct LanAnswer;

namespace users {
struct User;
}

// Who asked for an operation through the LAN server: the account it runs
// for (the request's own account, or the user signed in at the client
// machine that sends it), and whether it is the server machine's own
// loopback credential, which acts with every right and may name the
// signed-in user of its screens as the one an operation is recorded for.
struct LanOperationCaller {
    std::string account;
    bool machine = false;
};

// A rule of the operation refused it: nothing was stored, and the client
// machine hears the rule's own text.
// detail, when given, travels with the refusal for the caller to read (the
// fields of a save that met a change made meanwhile).
class LanOperationRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    LanOperationRefused(const std::string& reason, Json detail)
        : std::runtime_error(reason), detail_(std::move(detail)) {}
    const Json& detail() const { return detail_; }

private:
    Json detail_;
};

// The arguments name a user other than the asking account: nothing was
// stored (answered 403).
class LanOperationForbidden : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A key already applied for another operation.
class LanOperationKeyReused : public std::runtime_error {
public:
    LanOperationKeyReused()
        : std::runtime_error("Clé d'opération déjà utilisée pour une autre opération") {}
};

// A key already applied for this operation with other arguments: the user's
// action went through with its first values, and the correction sent since
// under its key was not applied (answered 422 with the first result). A
// client machine hears it as a refusal, so that the screen says so rather
// than showing the first result as if it were the correction; the action is
// over, and a press after it is a new action.
class LanOperationAppliedOtherwise : public LanOperationRefused {
public:
    static constexpr const char* kError = "key_reused_other_args";
    static constexpr const char* kReason =
        "Cette action avait déjà été enregistrée avec ses premières valeurs : la correction n'a pas été appliquée";
    explicit LanOperationAppliedOtherwise(Json firstResult)
        : LanOperationRefused(kReason), firstResult_(std::move(firstResult)) {}
    const Json& firstResult() const { return firstResult_; }

private:
    Json firstResult_;
};

// An argument the operation reads is missing or of another kind (a text for
// a number, a list for a record, a number that is not finite): nothing was
// stored, and the client machine hears which argument (answered 400, which
// it never retries). Every argument reader's error (JsonReadError) is
// answered as this one.
class LanOperationBadArgument : public std::runtime_error {
public:
    explicit LanOperationBadArgument(const std::string& argument, const std::string& problem = {});
    const std::string& argument() const { return argument_; }

private:
    std::string argument_;
};

// The right an operation or a read needs of the account asking for it,
// declared where it is registered: the route checks it before anything of
// the request is read. The server machine's own credential holds every
// right; a client machine's operation is checked on the user signed in at
// it.
class LanOperationRight {
public:
    // The feature of the module ("stocks", "sortie_stock").
    static LanOperationRight feature(std::string module, std::string feature);
    // Any feature of the module.
    static LanOperationRight module(std::string module);
    // Any one of the rights given.
    static LanOperationRight anyOf(std::vector<LanOperationRight> rights);
    // An administrator's account.
    static LanOperationRight administrator();
    // Any active signed-in account: the handler checks finer rights itself
    // (a patch, by the collection it changes).
    static LanOperationRight anySignedInAccount();
    // A machine's credential only, for its signed-in user: no user ever asks
    // for it directly.
    static LanOperationRight machinesOnly();
    // A machine's credential, before anyone signs in at it (a request that
    // proves itself, as a password reset by its code).
    static LanOperationRight machinesBeforeSignIn();

    bool heldBy(const users::User& user) const;
    bool forMachinesOnly() const { return kind_ == Kind::machines || kind_ == Kind::beforeSignIn; }
    bool beforeSignIn() const { return kind_ == Kind::beforeSignIn; }
    // "stocks/sortie_stock", "module comptabilite", "any of (...)"...
    std::string describe() const;

private:
    enum class Kind { feature, module, anyOf, administrator, signedIn, machines, beforeSignIn };
    LanOperationRight(Kind kind, std::string module = {}, std::string feature = {})
        : kind_(kind), module_(std::move(module)), feature_(std::move(feature)) {}
    Kind kind_;
    std::string module_;
    std::string feature_;
    std::vector<LanOperationRight> anyOf_;
};

// The stored record an operation acts on, declared where the operation is
// registered (LanOperationRegistry::actsOn): the route reads it in the
// operation's own write transaction, before the handler runs, and refuses
// (LanOperationRefused, nothing moves) a record that is not stored, not in a
// state the operation takes, or another user's. The owner is read from the
// stored record, never from the arguments (whose actor fields the route
// rewrites to the caller).
struct LanOperationRecord {
    // The collection as the document route names it ("ventes", "sessions_caisse").
    std::string collection;
    // The argument holding the record's id; a dotted path reaches into a
    // nested argument ("vente.id").
    std::string idArgument;
    // The refusal of a record not stored ("Vente introuvable").
    std::string missing;
    // The stored field the argument names the record by, when it is not its
    // id (an account by its e-mail address). The route then reads the
    // collection whole: for the small ones only (accounts).
    std::string keyField;
    // Checked only when the argument is given: the operation may still name
    // its record another way (a session by its cashier, who is the caller).
    bool whenGiven = false;
    // The field whose value must be one of states ("statut"); none: any state.
    std::string stateField;
    std::vector<std::string> states;
    std::string wrongState;  // the refusal's text
    // The field naming the user the record belongs to ("caissierId"), or
    // listing the users it belongs to ("participantIds"); none: anyone's.
    // Another user's record needs othersRight (none: refused).
    std::string ownerField;
    std::optional<LanOperationRight> othersRight;
    std::string notYours;  // the refusal's text

    // Refuses what the declaration does not take. acting: the user the
    // operation is run for (none for the server machine's own requests,
    // which act for nobody in particular).
    void check(IsarDatabaseService& db, const Json& args, const users::User* acting) const;
};

// An argument naming the user whose record the operation acts on, not the
// one who acts: the cashier whose session a closing closes ("caissierId"),
// the user a read is filtered on ("userId"). The route never rewrites it to
// the caller (nor the names beside it): it refuses (LanOperationRefused,
// nothing moves) another user than the caller without othersRight, and
// leaves it as given otherwise.
struct LanOperationUserArgument {
    std::string argument;
    std::vector<std::string> names;
    std::optional<LanOperationRight> othersRight;
    std::string notYours;  // the refusal's text
};

// The multi-document operations a client machine asks the server machine to
// run, by name. Each module adds its own (as screens go into the screen
// registry), so that the server's core names none of them. A handler runs
// the module's service code on the server's database, inside the write
// transaction the route opens, and answers the result as JSON; a rule's
// refusal is thrown as LanOperationRefused (or any exception: a failure).
class LanOperationRegistry {
public:
    using Handler = std::function<Json(IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args)>;

    static LanOperationRegistry& instance();

    // One registered operation or read.
    struct Entry {
        Handler handler;
        LanOperationRight right;
        bool read = false;
        std::vector<LanOperationRecord> records;
        std::vector<LanOperationUserArgument> users;
    };

    // Adds the operation, or replaces the one of that name. The right is
    // required: an operation nobody declared a right for does not exist.
    void add(const std::string& name, LanOperationRight right, Handler handler);
    // Adds a read: answered on the route like an operation, but it stores
    // nothing, so its key is not kept (a retry simply reads again).
    void addRead(const std::string& name, LanOperationRight right, Handler handler);
    // Declares a record the operation registered under name acts on (part
    // of its registration: called right after add, once per record it names).
    void actsOn(const std::string& name, LanOperationRecord record);
    // Declares an argument of the operation that names whose record it acts
    // on (called right after add).
    void namesUser(const std::string& name, LanOperationUserArgument user);
    bool isRead(const std::string& name) const;
    // A copy of the handler, none for an unknown name.
    std::optional<Handler> find(const std::string& name) const;
    // A copy of the registration, none for an unknown name.
    std::optional<Entry> entry(const std::string& name) const;
    std::vector<std::string> names() const;

private:
    mutable std::mutex mutex_;
    std::map<std::string, Entry> entries_;
};

// The keys of the operations applied on this database, each with its
// arguments' digest and its result, stored in the operation's own write
// transaction: a retry with the key gets the first result and changes
// nothing. Kept for kKeptFor after they were applied, far longer than any
// retry of a user action; older ones go at the next operation.
class AppliedOperations {
public:
    static constexpr std::chrono::hours kKeptFor{24 * 7};

    struct Outcome {
        Json result;
        bool replayed = false;  // the key had been applied: nothing ran
    };

    // Runs apply once for the key in one write transaction that also stores
    // the key with its result. The key met again for the same operation with
    // the same arguments answers the first result (the retry of a lost
    // answer); with other arguments (a field corrected before pressing again)
    // it throws LanOperationAppliedOtherwise with the first result, nothing
    // run. The key met for another operation throws LanOperationKeyReused; a
    // failure of apply stores nothing.
    static Outcome run(IsarDatabaseService& db, const std::string& name, const std::string& key, const Json& args,
                       const std::function<Json()>& apply);
    // Removes the keys applied before olderThan; how many went.
    static std::int64_t prune(IsarDatabaseService& db, const DateTime& olderThan);
    static std::int64_t count(IsarDatabaseService& db);
};

// The answer of the route POST "tavrin_erp/_operation/<name>" with body
// {"key": text, "args": object}: 200 {"ok", "result", "replayed"}; 400 for a
// malformed body or a missing or mistyped argument ({"error": "bad_request",
// "reason"} naming it), 403 {"reason"} for a caller without the operation's
// right (checked before the body is read), 404 for an unknown operation, 409
// for a key used for another operation, 422 {"reason", "detail"?} for a
// refusal, 422 {"error": "key_reused_other_args", "reason", "result"} for a
// key applied with other arguments (the first result), 500 for a failure. A read runs outside the key store and answers
// "replayed": false. Keys are kept per account: another account's key is a
// new key. The arguments naming who acts (lanOperationActorFields) name the
// caller, overwritten with its id and name (but for those the operation
// declared as naming whose record it acts on, namesUser): an account's own, or the user
// of the session a joined client machine sends (without one it runs
// nothing: 403). An administrator's credential (a client machine of an
// earlier version) acts for that administrator only: naming another user is
// a 403 `rejoin_required` telling to upgrade that machine and join it again,
// except for a key it had applied, answered with its first result as every
// retry is. The server machine's own
// credential names who acts.
LanAnswer lanOperationAnswer(IsarDatabaseService& db, const std::string& name, const LanRequest& request);

// The refusal an older client machine hears when it asks for new work for
// another user with an administrator's credential: what to do on that
// machine. A till of this version holding such a credential says so itself.
inline constexpr const char* kLanRejoindreLePoste =
    "Ce poste fonctionne encore avec une version précédente de l'application et les identifiants d'un "
    "administrateur : installez cette version sur ce poste, puis faites-le rejoindre à nouveau le serveur "
    "depuis sa section « Synchronisation » (Paramètres) ; ses ventes reprendront alors au nom de "
    "l'utilisateur connecté";

// What a machine removed from the server hears at its next request.
inline constexpr const char* kLanPosteRetireError = "machine_removed";
inline constexpr const char* kLanPosteRetire =
    "Ce poste a été retiré du serveur : un administrateur doit le faire rejoindre à nouveau depuis sa section "
    "« Synchronisation » (Paramètres, « Rejoindre à nouveau »)";

// What a joined machine hears when it acts with nobody signed in at it, and
// when the user of its session is gone or made inactive.
inline constexpr const char* kLanSessionRequise =
    "Aucun utilisateur n'est connecté sur ce poste, ou sa session a pris fin : reconnectez-vous";
inline constexpr const char* kLanUtilisateurDuPosteInconnu = "Utilisateur du poste inconnu ou inactif";

// An argument that names who acted, with the arguments carrying that user's
// name ("userId" with "userName" and "userNom", "caissierId" with
// "caissierNom", "fermeParId", "approbateurId", "validatedBy", "createdBy"),
// in the order that tells who acts when several are given (the one who
// closes a session, not the cashier whose session it is).
struct LanOperationActorField {
    std::string id;
    std::vector<std::string> names;
};
const std::vector<LanOperationActorField>& lanOperationActorFields();

// The account named by a Basic Authorization header ("" when there is none).
std::string lanAuthorizationUser(const std::optional<std::string>& header);

}  // namespace tavrin
