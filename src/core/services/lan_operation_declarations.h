#pragma once

// What an operation acts on, declared where it is registered, beside its
// right: the stored records it names (LanOperationRegistry::actsOn, with
// LanOperationRecord), the records it creates (lanOperationCreates), or, for
// an operation that names and creates no stored record of its own (a read, a
// recomputation), that it acts on none and why (lanOperationActsOnNoRecord).
// Every registered operation and read declares one of them, as it declares
// its right. The operation route checks the declarations in the operation's
// own write transaction, before the handler runs.
//
// An id argument is a path into the arguments: "venteId", "vente.id" (a
// nested argument), and a part ending in "[]" takes each element of a list
// ("clients[].id": one record per element; "ids[]": a list of ids). A
// collection numbered by integers takes integer ids, the others texts. A
// declaration checked only when its argument is given (whenGiven) takes an
// empty text or null as not given.

#include <optional>
#include <string_view>
#include <string>
#include <utility>
#include <vector>

#include "core/services/lan_operations.h"
#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin {

// A record an operation creates. The route either draws the record's id
// itself and writes it into the argument (whatever the till sent there), or
// keeps the id the till chose (so that its offline copy and its retry name
// the same record) and refuses it (LanOperationRefused, nothing moves) when
// a record of the collection is stored under it or the request gives it
// twice. A creation thus never lands on a stored record: a change of one is
// an operation that names it (actsOn).
struct LanOperationCreation {
    // The collection as the document route names it ("ventes", "clients").
    std::string collection;
    // The argument holding the new record's id ("vente.id", "clients[].id").
    std::string idArgument;
    // The refusal of an id already stored ("Cette vente existe déjà"); none:
    // a text of its own.
    std::string exists;
    // The server draws the id, generateId(idPrefix): the till's is dropped.
    bool serverDrawsId = false;
    std::string idPrefix;
    // Checked only when the argument is given (an empty text or null counts
    // as not given): without it the handler draws the id itself.
    bool whenGiven = false;
    // A stored id is the same creation pressed again after its answer was
    // lost: the handler answers the record as stored and writes nothing (an
    // operation's add never replaces a stored record), so the route lets it
    // through. A repeated id within the request is still refused.
    bool pressAgainAnswered = false;
    // A stored id names the record the operation carries on rather than a
    // new one (a parked sale validated, a validated sale paid further, a
    // terminal's transaction whose state moved): it is checked as this
    // record says (its states, its owner; its collection and argument are
    // the creation's) instead of being refused.
    std::optional<LanOperationRecord> orStored;
    // Fields of the new record that are the server's, written into the
    // record argument (the object holding the id) over whatever the till
    // sent: its workflow state ({"statut", "brouillon"}), figures kept by
    // operations.
    std::vector<std::pair<std::string, Json>> serverFields;
    // The fields naming who created it ("createdBy", "createdByName"):
    // written with the user the operation runs for (the server machine's
    // own requests keep theirs).
    std::string actorField;
    std::string actorNameField;
    // The fields its type declares set by the operation (byOperation) that
    // the operation reads before it writes its own: what its user asked (an
    // entry sent "validee" to validate it at once, the state a payment
    // terminal reported, the codes an import's rows carry), or a date its
    // record cannot be read without. Left to the handler. Every other such
    // field a till sends is dropped from a new record (kept as stored for a
    // stored one) before the handler runs, so that only the operation sets it.
    std::vector<std::string> askedFields;

    // Refuses a stored or repeated id, or writes the drawn ones into args;
    // then writes the server's fields. acting: the user the operation runs
    // for, none for the server machine's own requests.
    void check(IsarDatabaseService& db, Json& args, const users::User* acting) const;
};

// The fields of one stored record type that are the server's to say, whatever a
// till sends in them, declared once per record type beside the operations
// that write it. Every road that stores a record a till sent (an operation's
// record argument, a document a till writes, a patch) stamps them here from
// the user the request runs for, the server's clock and the record as
// stored, or refuses the request; a record type a till may write without its
// declaration fails the declaration test, as an operation does.
//
// A field is a key of the record ("createdAt") or of each item of one of its
// lists ("paiements[].date"), items told apart by their "id".
struct LanRecordServerFields {
    // The collection as the document route names it ("ventes").
    std::string collection;
    // When it was made: the server's clock for a new record or item, as
    // stored for one already stored.
    std::vector<std::string> madeAt;
    // Who made it, an id field and its name field (either may be empty: a
    // record naming its maker by name only): the user the request runs for
    // when new, as stored afterwards.
    std::vector<std::pair<std::string, std::string>> madeBy;
    // What later steps of its life record (a validator, a confirmation or
    // delivery date, a read date): none on a new record, as stored afterwards.
    std::vector<std::string> laterSteps;
    // When it last changed: the server's clock on every write.
    std::vector<std::string> changedAt;
    // What the operations that write it set themselves over what a till
    // sent (its state, its number, its figures, its actors named above),
    // told here so that the type's every server field is written down in
    // one place; each operation's own tests hold it.
    std::vector<std::string> byOperation;
    // A type whose every field is its user's to say (a staff member's
    // file) declares none, and why.
    std::string noneBecause;
    // The fields naming a person, a date, a state, a number or an amount
    // that its user sets from the screen (an appointment's start, a lead's
    // estimate, the agent chosen): the others of those kinds are the
    // server's, named above. The field test reads the type's model and
    // finds any such field named nowhere.
    std::vector<std::string> userFields;
    // Names the server derives from the stored records on every write that
    // changes their source (an agent's name from the agent's account): a
    // form may still send them, its value is replaced.
    std::vector<std::string> derived;

    // Writes the stamps into a record a till sent. stored: the record as
    // stored under its id, none for a new one.
    void stamp(Json& record, const Json* stored, const std::string& actorId, const std::string& actorName,
               const DateTime& now) const;
    // Drops the fields set by the operation (byOperation) from a record a
    // till sent, but those in kept: left out of a new record or item, as
    // stored for one already stored.
    void dropOperationFields(Json& record, const Json* stored, const std::vector<std::string>& kept) const;
    // Every field named above, each once (lists as "paiements[].date").
    std::vector<std::string> fields() const;
};

// Declares a record type's server fields; a second, other declaration of
// the collection throws std::logic_error, as does one naming no field and
// no reason.
void lanRecordServerFields(LanRecordServerFields fields);
// The declaration of the collection, none when it has none.
std::optional<LanRecordServerFields> lanRecordServerFieldsOf(std::string_view collection);
// The collections declared so far.
std::vector<std::string> lanRecordServerFieldsCollections();

// Everything an operation declared it acts on.
struct LanOperationDeclaration {
    std::vector<LanOperationRecord> records;
    std::vector<LanOperationCreation> creations;
    // Why it names and creates no stored record; empty when it declares some.
    std::string noRecord;

    bool declared() const { return !records.empty() || !creations.empty() || !noRecord.empty(); }
};

// Declares a record the operation registered under name creates (once per
// kind it creates). Part of its registration: called right after add.
void lanOperationCreates(LanOperationRegistry& registry, const std::string& name, LanOperationCreation creation);
// Declares that the operation names and creates no stored record of its
// own, with why ("lecture", "recalcule les indicateurs"); or that the
// route cannot check its records for it, and why: its arguments name them
// by no id nor key (a file's rows), or its rules leave out those not
// stored rather than refuse them, reading each as stored.
// Each declaration (actsOn included) throws std::logic_error for an operation
// not registered, a collection whose documents cannot be read one by one,
// an empty id argument or reason, or "no record" beside records.
void lanOperationActsOnNoRecord(LanOperationRegistry& registry, const std::string& name, std::string why);
// What the operation declared (nothing for an unknown name). A new add of
// the name starts its declarations anew.
LanOperationDeclaration lanOperationDeclaration(const LanOperationRegistry& registry, const std::string& name);

}  // namespace tavrin
