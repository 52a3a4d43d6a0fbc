#include "core/services/lan_operations.h"
#include "core/services/lan_operation_declarations.h"

#include <QByteArray>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include "core/database/audit_log_query.h"
#include "core/database/store/commit_check.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/operation_writes.h"
#include "core/database/operations_tresorerie_query.h"
#include "core/database/sync_document_kinds.h"
#include "core/repository/data_repository_administration.h"
#include "core/repository/data_repository_stocks.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/embedded_couch_server_native_auth.h"
#include "core/services/mongo_sync_service.h"
#include "features/users/services/lan_operation_acteur.h"
#include "platform/clock.h"
#include "platform/ids.h"
#include "platform/phase_trace.h"
#include "platform/sqlite.h"

namespace tavrin {

namespace {

// Hidden beside the collections, like the row stamps: never mirrored, never served.
constexpr const char* kAppliedTable = "_applied_operations";

void ensureAppliedTable(SqliteConnection& c) {
    c.executeCached("CREATE TABLE IF NOT EXISTS \"_applied_operations\" (\"key\" TEXT PRIMARY KEY, "
                    "\"name\" TEXT NOT NULL, \"argsDigest\" TEXT NOT NULL, \"result\" TEXT NOT NULL, "
                    "\"appliedAt\" INTEGER NOT NULL) WITHOUT ROWID");
    c.executeCached("CREATE INDEX IF NOT EXISTS \"_applied_operations_appliedAt\" ON \"_applied_operations\" "
                    "(\"appliedAt\")");
}

LanAnswer lanOperationError(int status, const std::string& error, const std::string& reason) {
    return lanJsonAnswer(status, Json{{"error", error}, {"reason", reason}});
}

std::string lanBadArgumentText(const std::string& argument, const std::string& problem) {
    std::string text = "Argument invalide";
    if (!argument.empty()) text += " : " + argument;
    if (!problem.empty()) text += " (" + problem + ")";
    return text;
}

// The problem of a reader's error without the key's own wording: " : entier
// attendu" gives "entier attendu", " manquante" (of a key) "manquant".
std::string lanBadArgumentProblem(const JsonReadError& e) {
    std::string p = e.problem();
    if (p.starts_with(" : ")) return p.substr(3);
    if (p == " manquante") return "manquant";
    while (!p.empty() && p.front() == ' ') p.erase(p.begin());
    return p;
}

// The key a lookup of a missing one names ("... key 'vente' not found").
std::string lanMissingKeyOf(std::string_view what) {
    const auto open = what.find('\'');
    const auto close = open == std::string_view::npos ? open : what.find('\'', open + 1);
    if (close == std::string_view::npos) return {};
    return std::string(what.substr(open + 1, close - open - 1));
}

// Runs the handler; what it throws while reading its arguments (a reader's
// error, a lookup or a conversion of the JSON library, a parser's refusal of
// a text) is the request's fault, told as such: a client machine retries a
// failure, never a bad request.
Json lanOperationHandled(const LanOperationRegistry::Handler& handler, IsarDatabaseService& db,
                         const LanOperationCaller& caller, const Json& args) {
    try {
        return handler(db, caller, args);
    } catch (const RecordAlreadyStored& e) {
        // A handler that would store a new record over a stored one.
        throw LanOperationRefused(e.what());
    } catch (const JsonReadError& e) {
        throw LanOperationBadArgument(e.key(), lanBadArgumentProblem(e));
    } catch (const Json::out_of_range& e) {
        const std::string key = e.id == 403 ? lanMissingKeyOf(e.what()) : std::string();
        throw LanOperationBadArgument(key, key.empty() ? "hors limites" : "manquant");
    } catch (const Json::type_error&) {
        throw LanOperationBadArgument({}, "valeur d'un autre type que celui attendu");
    } catch (const std::invalid_argument& e) {
        throw LanOperationBadArgument({}, e.what());
    }
}

}  // namespace

LanOperationBadArgument::LanOperationBadArgument(const std::string& argument, const std::string& problem)
    : std::runtime_error(lanBadArgumentText(argument, problem)), argument_(argument) {}

namespace {

// The data repository's own single-document deltas (a client machine's
// stock writes), served wherever a LAN server runs: keyed like the modules'
// operations so that a retry after a lost answer moves the stock once.
void registerDataRepositoryLanOperations(LanOperationRegistry& registry) {
    // A stock figure moves only by a movement, with that movement's right
    // and entry: a bare delta would move goods no movement ever records, so
    // these routes stay (a machine of an older version hears why) and refuse.
    const auto poste = LanOperationRight::machinesOnly();
    for (const char* op : {kOpStockLigneDelta, kOpStockArticleDelta, kOpStockVarianteDelta})
        registry.add(op, poste, [](IsarDatabaseService&, const LanOperationCaller&, const Json&) -> Json {
            throw LanOperationRefused("Le stock ne change que par un mouvement de stock");
        });
    // They name no record by its id: the row is the one of an article (or
    // variant) and place.
    for (const char* op : {kOpStockLigneDelta, kOpStockArticleDelta, kOpStockVarianteDelta})
        lanOperationActsOnNoRecord(registry, op, "une ligne de stock nommée par son article et son lieu");
    // A period of the treasury operations, read through the server's date
    // index instead of the whole list downloaded and filtered on the client.
    registry.addRead(kReadOperationsTresorerieParPeriode, LanOperationRight::module("tresorerie"),
                     [](IsarDatabaseService& db, const LanOperationCaller&, const Json& a) {
                         const auto debut = DateTime::tryParse(json::requireString(a, "debut"));
                         const auto fin = DateTime::tryParse(json::requireString(a, "fin"));
                         if (!debut || !fin) throw LanOperationRefused("Période invalide");
                         Json rows = Json::array();
                         for (const auto& o : db.getOperationsTresorerieByDateRange(*debut, *fin))
                             rows.push_back(o.toJson());
                         return Json{{"operations", std::move(rows)}};
                     });
    lanOperationActsOnNoRecord(registry, kReadOperationsTresorerieParPeriode, "lecture d'une période");
    // A page of the treasury operations list with its totals and day totals,
    // filtered, sorted and summed by the server's own queries: a keystroke on
    // a client machine never downloads the operations.
    registry.addRead(kReadOperationsTresoreriePage, LanOperationRight::module("tresorerie"),
                     [](IsarDatabaseService& db, const LanOperationCaller&, const Json& a) {
        OperationsTresorerieRequete requete;
        try {
            requete = operationsRequeteFromJson(a);
        } catch (const std::invalid_argument& e) {
            throw LanOperationRefused(e.what());
        }
        return operationsPageToJson(db.getOperationsTresoreriePage(requete));
    });
    lanOperationActsOnNoRecord(registry, kReadOperationsTresoreriePage, "lecture d'une page et de ses totaux");
    // A page of the audit journal, filtered and ordered by the server's own
    // query: a keystroke on a client machine never downloads the journal.
    registry.addRead(kReadJournalAudit, LanOperationRight::administrator(),
                     [](IsarDatabaseService& db, const LanOperationCaller&, const Json& a) {
        std::pair<std::int64_t, AuditLogFilters> query;
        try {
            query = auditLogQueryFromJson(a);
        } catch (const std::invalid_argument& e) {
            throw LanOperationRefused(e.what());
        }
        Json rows = Json::array();
        for (auto& e : db.getAuditLogs(query.first, query.second)) {
            // In UTC with its zone: a local text would be read back as UTC.
            e.timestamp = e.timestamp.toUtc();
            rows.push_back(e.toJson());
        }
        return Json{{"entries", std::move(rows)}};
    });
    lanOperationActsOnNoRecord(registry, kReadJournalAudit, "lecture du journal");
    // Its filter on a user names whose entries are read, not who reads.
    registry.namesUser(kReadJournalAudit, {.argument = "userId", .names = {"userName", "userNom"},
                                           .othersRight = LanOperationRight::administrator(),
                                           .notYours = "Ce journal n'est pas le vôtre"});
}

}  // namespace

LanOperationRegistry& LanOperationRegistry::instance() {
    static LanOperationRegistry registry;
    static const bool own = (registerDataRepositoryLanOperations(registry), true);
    (void)own;
    return registry;
}

namespace {
void lanForgetDeclarations(const LanOperationRegistry& registry, const std::string& name);
}  // namespace

void LanOperationRegistry::add(const std::string& name, LanOperationRight right, Handler handler) {
    lanForgetDeclarations(*this, name);
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign(name, Entry{std::move(handler), std::move(right), false, {}, {}});
}

void LanOperationRegistry::addRead(const std::string& name, LanOperationRight right, Handler handler) {
    lanForgetDeclarations(*this, name);
    std::lock_guard lock(mutex_);
    entries_.insert_or_assign(name, Entry{std::move(handler), std::move(right), true, {}, {}});
}

// --- what an operation acts on ---------------------------------------------------------

namespace {

// The creations and "no record" declarations, beside the registry's entries
// (which hold the records named), by registry and name.
struct LanDeclarationsStore {
    std::mutex mutex;
    std::map<std::pair<const LanOperationRegistry*, std::string>, LanOperationDeclaration> byName;
};

LanDeclarationsStore& lanDeclarations() {
    static LanDeclarationsStore store;
    return store;
}

void lanForgetDeclarations(const LanOperationRegistry& registry, const std::string& name) {
    auto& d = lanDeclarations();
    std::lock_guard lock(d.mutex);
    d.byName.erase({&registry, name});
}

// The declarations of a registered operation, for one more: the collection
// must be readable document by document (the route reads it so). Call with
// the store's lock held.
LanOperationDeclaration& lanDeclarationFor(const LanOperationRegistry& registry, const std::string& name,
                                           const std::string& collection) {
    if (!registry.entry(name)) throw std::logic_error("Opération non enregistrée: " + name);
    if (!collection.empty() && !syncReadsSingleDocument(collection))
        throw std::logic_error("Collection illisible document par document pour " + name + ": " + collection);
    auto& declaration = lanDeclarations().byName[{&registry, name}];
    if (!declaration.noRecord.empty()) throw std::logic_error("Opération déclarée sans enregistrement: " + name);
    return declaration;
}

}  // namespace

void LanOperationRegistry::actsOn(const std::string& name, LanOperationRecord record) {
    if (record.idArgument.empty()) throw std::logic_error("Argument d'identifiant manquant: " + name);
    {
        std::lock_guard lock(lanDeclarations().mutex);
        lanDeclarationFor(*this, name, record.collection);
    }
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(name);
    if (it == entries_.end()) throw std::logic_error("Opération non enregistrée: " + name);
    it->second.records.push_back(std::move(record));
}

void LanOperationRegistry::namesUser(const std::string& name, LanOperationUserArgument user) {
    if (user.argument.empty()) throw std::logic_error("Argument d'utilisateur manquant: " + name);
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(name);
    if (it == entries_.end()) throw std::logic_error("Opération non enregistrée: " + name);
    it->second.users.push_back(std::move(user));
}

void lanOperationCreates(LanOperationRegistry& registry, const std::string& name, LanOperationCreation creation) {
    if (creation.idArgument.empty()) throw std::logic_error("Argument d'identifiant manquant: " + name);
    if (creation.serverDrawsId && syncNumbersDocuments(creation.collection))
        throw std::logic_error("Identifiant numéroté tiré par le serveur: " + name);
    std::lock_guard lock(lanDeclarations().mutex);
    lanDeclarationFor(registry, name, creation.collection).creations.push_back(std::move(creation));
}

void lanOperationActsOnNoRecord(LanOperationRegistry& registry, const std::string& name, std::string why) {
    if (why.empty()) throw std::logic_error("Raison manquante: " + name);
    const auto entry = registry.entry(name);
    std::lock_guard lock(lanDeclarations().mutex);
    auto& declaration = lanDeclarationFor(registry, name, {});
    if ((entry && !entry->records.empty()) || !declaration.creations.empty())
        throw std::logic_error("Opération déclarée avec ses enregistrements: " + name);
    declaration.noRecord = std::move(why);
}

LanOperationDeclaration lanOperationDeclaration(const LanOperationRegistry& registry, const std::string& name) {
    const auto entry = registry.entry(name);
    if (!entry) return {};
    LanOperationDeclaration out;
    {
        auto& d = lanDeclarations();
        std::lock_guard lock(d.mutex);
        if (const auto it = d.byName.find({&registry, name}); it != d.byName.end()) out = it->second;
    }
    out.records = entry->records;
    return out;
}

bool LanOperationRegistry::isRead(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(name);
    return it != entries_.end() && it->second.read;
}

std::optional<LanOperationRegistry::Handler> LanOperationRegistry::find(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(name);
    if (it == entries_.end()) return std::nullopt;
    return it->second.handler;
}

std::optional<LanOperationRegistry::Entry> LanOperationRegistry::entry(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto it = entries_.find(name);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> LanOperationRegistry::names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [name, entry] : entries_) out.push_back(name);
    return out;
}

// --- the record an operation names ---------------------------------------------------

namespace {

// The values at an argument path: "vente.id", or with a part ending in "[]"
// each element of a list ("clients[].id", "ids[]"). A missing part gives
// nullptr.
template <class J>
void lanOperationArgumentsAt(J& node, std::string_view path, std::vector<J*>& out) {
    const auto dot = path.find('.');
    std::string_view part = path.substr(0, dot);
    const std::string_view rest = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
    const bool each = part.ends_with("[]");
    if (each) part.remove_suffix(2);
    const auto it = node.is_object() ? node.find(std::string(part)) : node.end();
    if (!node.is_object() || it == node.end()) {
        out.push_back(nullptr);
        return;
    }
    const auto descend = [&](J& v) {
        if (rest.empty())
            out.push_back(&v);
        else
            lanOperationArgumentsAt(v, rest, out);
    };
    if (!each) return descend(*it);
    if (!it->is_array()) throw LanOperationBadArgument(std::string(part), "liste attendue");
    for (auto& element : *it) descend(element);
}

// A record's id as its collection stores it: a text, or a whole number for
// the few kinds numbered so.
std::string lanOperationIdText(const Json& id, const std::string& collection, const std::string& argument) {
    if (syncNumbersDocuments(collection)) {
        if (id.is_number_integer()) return std::to_string(id.get<std::int64_t>());
        throw LanOperationBadArgument(argument, "entier attendu");
    }
    if (id.is_string() && !id.get_ref<const std::string&>().empty()) return id.get<std::string>();
    throw LanOperationBadArgument(argument, "texte attendu");
}

// The record as stored that the declaration's id names: by its id, or by
// the stored field it is known by. A row marked deleted stays stored until
// the cloud has the deletion: to an operation it is gone.
std::optional<Json> lanOperationStoredRecord(const LanOperationRecord& r, IsarDatabaseService& db,
                                             const std::string& id) {
    if (r.keyField.empty()) return db.getLiveDocumentAsMap(r.collection, id);
    for (Json& doc : db.getAllDocumentsAsJsonList(r.collection))
        if (const Json* key = json::find(doc, r.keyField); key && key->is_string() && key->get<std::string>() == id)
            return std::move(doc);
    return std::nullopt;
}

// A stored record against what the declaration takes: its state, its owner.
void lanOperationCheckTaken(const LanOperationRecord& r, const Json& stored, const users::User* acting) {
    if (!r.stateField.empty()) {
        const Json* state = json::find(stored, r.stateField);
        const bool taken = state && state->is_string() &&
                           std::find(r.states.begin(), r.states.end(), state->get<std::string>()) != r.states.end();
        if (!taken) throw LanOperationRefused(r.wrongState);
    }
    if (!r.ownerField.empty() && acting) {
        const Json* owner = json::find(stored, r.ownerField);
        const auto isActing = [&](const Json& o) { return o.is_string() && o.get<std::string>() == acting->id; };
        const bool own = owner && (owner->is_array() ? std::any_of(owner->begin(), owner->end(), isActing)
                                                     : isActing(*owner));
        if (!own && !(r.othersRight && r.othersRight->heldBy(*acting))) throw LanOperationRefused(r.notYours);
    }
}

// One id the declaration names, against its record as stored.
void lanOperationCheckStored(const LanOperationRecord& r, IsarDatabaseService& db, const std::string& id,
                             const users::User* acting) {
    const auto stored = lanOperationStoredRecord(r, db, id);
    if (!stored || !stored->is_object()) throw LanOperationRefused(r.missing);
    lanOperationCheckTaken(r, *stored, acting);
}

}  // namespace

void LanOperationRecord::check(IsarDatabaseService& db, const Json& args, const users::User* acting) const {
    std::vector<const Json*> ids;
    lanOperationArgumentsAt(args, idArgument, ids);
    for (const Json* id : ids) {
        // An empty text or null names nothing, as an absent argument.
        const bool vide = !id || id->is_null() || (id->is_string() && id->get_ref<const std::string&>().empty());
        if (vide && whenGiven) continue;
        if (!id) throw LanOperationBadArgument(idArgument, "manquant");
        lanOperationCheckStored(*this, db, lanOperationIdText(*id, collection, idArgument), acting);
    }
}

// --- the records an operation creates -------------------------------------------------

void LanOperationCreation::check(IsarDatabaseService& db, Json& args, const users::User* acting) const {
    // The objects holding the id: the path without its last key.
    const auto dot = idArgument.rfind('.');
    const std::string key = dot == std::string::npos ? idArgument : idArgument.substr(dot + 1);
    std::vector<Json*> holders;
    if (dot == std::string::npos)
        holders.push_back(&args);
    else
        lanOperationArgumentsAt(args, std::string_view(idArgument).substr(0, dot), holders);
    std::set<std::string> seen;
    // A record the till sends whole (its id is a key of it, not an argument
    // of its own) gets its type's server fields; an operation naming only an
    // id builds the record itself.
    const auto serverFieldsOfType = dot == std::string::npos || !acting ? std::nullopt
                                                                        : lanRecordServerFieldsOf(collection);
    const DateTime now = serverFieldsOfType ? MongoSyncService::now() : DateTime();
    for (Json* holder : holders) {
        if (!holder && whenGiven) continue;
        if (!holder || !holder->is_object()) throw LanOperationBadArgument(idArgument, "manquant");
        const auto it = holder->find(key);
        const bool given = it != holder->end() && !it->is_null() &&
                           !(it->is_string() && it->get_ref<const std::string&>().empty());
        std::optional<Json> stored;
        if (serverDrawsId) {
            (*holder)[key] = generateId(idPrefix);
        } else if (given) {
            const std::string id = lanOperationIdText(*it, collection, idArgument);
            const std::string refus = exists.empty() ? "Un enregistrement existe déjà sous cet identifiant" : exists;
            if (!seen.insert(id).second) throw LanOperationRefused(refus);
            if (!pressAgainAnswered || orStored)
                if ((stored = db.getDocumentAsMap(collection, id))) {
                    if (!orStored) throw LanOperationRefused(refus);
                    lanOperationCheckTaken(*orStored, *stored, acting);
                }
        } else if (!whenGiven) {
            throw LanOperationBadArgument(idArgument, "manquant");
        }
        if (serverFieldsOfType) {
            // A stored record the handler carries on, or the creation pressed
            // again: what the till sent over the operation's fields is not read.
            if (!stored && given && pressAgainAnswered && !orStored)
                stored = db.getDocumentAsMap(collection, lanOperationIdText(holder->at(key), collection, idArgument));
            serverFieldsOfType->dropOperationFields(*holder, stored ? &*stored : nullptr, askedFields);
        }
        for (const auto& [field, value] : serverFields) (*holder)[field] = value;
        if (acting && !actorField.empty()) (*holder)[actorField] = acting->id;
        if (acting && !actorNameField.empty()) (*holder)[actorNameField] = acting->fullName();
        if (serverFieldsOfType)
            serverFieldsOfType->stamp(*holder, stored ? &*stored : nullptr, acting->id, acting->fullName(), now);
    }
}

// --- rights -------------------------------------------------------------------------

LanOperationRight LanOperationRight::feature(std::string module, std::string feature) {
    return LanOperationRight(Kind::feature, std::move(module), std::move(feature));
}

LanOperationRight LanOperationRight::module(std::string module) {
    return LanOperationRight(Kind::module, std::move(module));
}

LanOperationRight LanOperationRight::anyOf(std::vector<LanOperationRight> rights) {
    LanOperationRight r(Kind::anyOf);
    r.anyOf_ = std::move(rights);
    return r;
}

LanOperationRight LanOperationRight::administrator() { return LanOperationRight(Kind::administrator); }
LanOperationRight LanOperationRight::anySignedInAccount() { return LanOperationRight(Kind::signedIn); }
LanOperationRight LanOperationRight::machinesOnly() { return LanOperationRight(Kind::machines); }
LanOperationRight LanOperationRight::machinesBeforeSignIn() { return LanOperationRight(Kind::beforeSignIn); }

bool LanOperationRight::heldBy(const users::User& user) const {
    if (!user.isActive) return false;
    switch (kind_) {
        case Kind::feature: return user.hasFeaturePermission(module_, feature_);
        case Kind::module: return user.hasAccessToModule(module_);
        case Kind::anyOf:
            return std::any_of(anyOf_.begin(), anyOf_.end(), [&](const auto& r) { return r.heldBy(user); });
        case Kind::administrator: return user.isAdmin || user.groupId == std::optional<std::string>("role_admin");
        case Kind::signedIn: return true;
        case Kind::machines:
        case Kind::beforeSignIn: return false;
    }
    return false;
}

std::string LanOperationRight::describe() const {
    switch (kind_) {
        case Kind::feature: return module_ + "/" + feature_;
        case Kind::module: return module_ + "/*";
        case Kind::anyOf: {
            std::string out;
            for (const auto& r : anyOf_) out += (out.empty() ? "" : " | ") + r.describe();
            return out;
        }
        case Kind::administrator: return "administrateur";
        case Kind::signedIn: return "tout compte actif";
        case Kind::machines: return "postes seulement";
        case Kind::beforeSignIn: return "postes, avant la connexion";
    }
    return {};
}

const std::vector<LanOperationActorField>& lanOperationActorFields() {
    static const std::vector<LanOperationActorField> fields{
        {"fermeParId", {"fermeParNom"}},       {"approbateurId", {"approbateurNom"}},
        {"validatedBy", {"validatedByName"}},  {"userId", {"userName", "userNom"}},
        {"createdBy", {"createdByName"}},      {"caissierId", {"caissierNom"}},
    };
    return fields;
}

AppliedOperations::Outcome AppliedOperations::run(IsarDatabaseService& db, const std::string& name,
                                                  const std::string& key, const Json& args,
                                                  const std::function<Json()>& apply) {
    // Every dump and copy of the arguments recurses once per level: a value
    // nested beyond the bound is refused before any of them.
    if (!lanJsonDepthWithin(args)) throw LanOperationBadArgument("args", "trop imbriqués");
    // The name is part of what the key stands for: one key, one operation.
    const std::string digest = sha256Hex(name + "\n" + json::dumpCompact(args));
    const std::int64_t nowUs = Clock::instance().nowMicrosecondsUtc();
    const std::int64_t keptUs = std::chrono::duration_cast<std::chrono::microseconds>(kKeptFor).count();
    return db.runBatchedSyncEvents([&]() -> Outcome {
        struct Stored {
            std::string digest, result, name;
        };
        std::optional<Stored> stored;
        db.isar().withWriteConnection([&](SqliteConnection& c) {
            ensureAppliedTable(c);
            c.execute("DELETE FROM \"_applied_operations\" WHERE \"appliedAt\" < ?", {nowUs - keptUs});
            auto& st = c.prepare(
                "SELECT \"argsDigest\", \"result\", \"name\" FROM \"_applied_operations\" WHERE \"key\" = ?");
            st.bindAll({key});
            if (st.step()) stored = Stored{st.columnText(0), st.columnText(1), st.columnText(2)};
            st.reset();
        });
        if (stored) {
            // Another operation under the key is a fault. The same operation
            // with other arguments is a press again after a correction (a
            // note retyped once the answer was lost): the action went through
            // with its first values, and the correction is not applied over
            // it unheard.
            if (stored->name != name) throw LanOperationKeyReused();
            Json first = json::parseText(stored->result);
            if (stored->digest != digest) throw LanOperationAppliedOtherwise(std::move(first));
            return Outcome{std::move(first), true};
        }
        Json result = apply();
        db.isar().withWriteConnection([&](SqliteConnection& c) {
            c.execute("INSERT INTO \"_applied_operations\" (\"key\", \"name\", \"argsDigest\", \"result\", "
                      "\"appliedAt\") VALUES (?, ?, ?, ?, ?)",
                      {key, name, digest, json::dumpCompact(result), nowUs});
        });
        return Outcome{std::move(result), false};
    });
}

std::int64_t AppliedOperations::prune(IsarDatabaseService& db, const DateTime& olderThan) {
    std::int64_t removed = 0;
    db.isar().writeTxn([&] {
        db.isar().withWriteConnection([&](SqliteConnection& c) {
            ensureAppliedTable(c);
            c.execute("DELETE FROM \"_applied_operations\" WHERE \"appliedAt\" < ?",
                      {olderThan.microsecondsSinceEpoch()});
            removed = c.changes();
        });
    });
    return removed;
}

std::int64_t AppliedOperations::count(IsarDatabaseService& db) {
    std::int64_t n = 0;
    db.isar().writeTxn([&] {
        db.isar().withWriteConnection([&](SqliteConnection& c) {
            ensureAppliedTable(c);
            auto& st = c.prepare(std::string("SELECT COUNT(*) FROM \"") + kAppliedTable + "\"");
            if (st.step()) n = st.columnInt(0);
            st.reset();
        });
    });
    return n;
}

std::string lanAuthorizationUser(const std::optional<std::string>& header) {
    if (!header || !header->starts_with("Basic ")) return {};
    const QByteArray decoded = QByteArray::fromBase64(QByteArray::fromStdString(header->substr(6)));
    const auto colon = decoded.indexOf(':');
    return (colon < 0 ? decoded : decoded.left(colon)).toStdString();
}

namespace {

constexpr const char* kDroitRefuse = "Vous n'avez pas la permission d'effectuer cette action";
constexpr const char* kPostesSeulement =
    "Vous n'avez pas la permission d'effectuer cette action : opération réservée aux postes de la boutique";

// Whether the operation declared the argument as naming whose record it is.
bool lanOperationArgumentDUtilisateur(const std::vector<LanOperationUserArgument>& users, const std::string& field) {
    for (const auto& u : users) {
        if (u.argument == field) return true;
        for (const auto& n : u.names)
            if (n == field) return true;
    }
    return false;
}

// Whether the arguments name, as one who acts, a user other than the
// administrator whose credential an older client machine sends.
bool lanOperationNommeUnAutre(const users::User& administrateur, const Json& args,
                              const std::vector<LanOperationUserArgument>& users) {
    for (const auto& field : lanOperationActorFields()) {
        if (lanOperationArgumentDUtilisateur(users, field.id)) continue;
        const auto it = args.find(field.id);
        if (it == args.end() || it->is_null()) continue;
        if (!it->is_string()) return true;
        const auto& id = it->get_ref<const std::string&>();
        if (!id.empty() && id != administrateur.id) return true;
    }
    return false;
}

// An account acts as itself: every actor argument it gives, an id or a
// name, names it; an argument the operation declared as naming whose record
// it acts on is not an actor's, and stays as given.
void lanOperationActeurEstLAppelant(const users::User& acteur, Json& args,
                                    const std::vector<LanOperationUserArgument>& users) {
    for (const auto& field : lanOperationActorFields()) {
        if (lanOperationArgumentDUtilisateur(users, field.id)) continue;
        bool donne = args.contains(field.id);
        for (const auto& n : field.names) donne = donne || args.contains(n);
        if (!donne) continue;
        args[field.id] = acteur.id;
        for (const auto& n : field.names)
            if (args.contains(n) || &n == &field.names.front()) args[n] = acteur.fullName();
    }
}

// Refuses a user argument naming another than the one who acts, without the
// right to act on others' records.
void lanOperationCheckUsers(const std::vector<LanOperationUserArgument>& users, const Json& args,
                            const users::User& acteur) {
    for (const auto& u : users) {
        const auto it = args.find(u.argument);
        if (it == args.end() || it->is_null()) continue;
        if (!it->is_string()) throw LanOperationBadArgument(u.argument, "doit être un texte");
        const auto& id = it->get_ref<const std::string&>();
        if (id.empty() || id == acteur.id) continue;
        if (!(u.othersRight && u.othersRight->heldBy(acteur))) throw LanOperationRefused(u.notYours);
    }
}

}  // namespace

LanAnswer lanOperationAnswer(IsarDatabaseService& db, const std::string& name, const LanRequest& request) {
    if (request.bodyTooLarge) return lanJsonAnswer(413, Json{{"error", "too_large"}});
    const auto entry = LanOperationRegistry::instance().entry(name);
    if (!entry) return lanOperationError(404, "not_found", "Opération inconnue: " + name);
    LanOperationCaller caller;
    caller.account = lanAuthorizationUser(request.authorization);
    const bool local = request.access == LanAccess::machine && caller.account == LanCredentialCheck::kLocalUser;
    // An administrator's credential, as an older client machine still sends it.
    const bool ancienPoste = request.access == LanAccess::machine && !local;
    const bool joint = request.access == LanAccess::joinedMachine;
    // The server machine's own credential names who acts; every other
    // caller acts for an account it proved (a joined machine, by the
    // session of the user signed in at it).
    const bool parSession = joint;
    caller.machine = local;
    // The right first: a caller without it learns nothing of the keys and
    // costs no parsing.
    std::optional<users::User> acteur;
    if (!caller.machine) {
        const bool poste = parSession || ancienPoste;
        if (entry->right.forMachinesOnly() && !poste) return lanOperationError(403, "forbidden", kPostesSeulement);
        const bool avantConnexion = entry->right.beforeSignIn();
        if (parSession && !avantConnexion) {
            if (request.sessionUserId.empty()) return lanOperationError(403, "session_required", kLanSessionRequise);
            try {
                std::string compte;
                for (const auto& u : db.getUsers())
                    if (u.id == request.sessionUserId) compte = u.username;
                if (compte.empty()) return lanOperationError(403, "forbidden", kLanUtilisateurDuPosteInconnu);
                caller.account = compte;
                acteur = users::acteurDeLOperation(db, caller);
            } catch (const std::exception& e) {
                return lanOperationError(500, "operation_failed", e.what());
            }
            if (!acteur) return lanOperationError(403, "forbidden", kLanUtilisateurDuPosteInconnu);
        } else if (!avantConnexion) {
            try {
                acteur = users::acteurDeLOperation(db, caller);
            } catch (const std::exception& e) {
                return lanOperationError(500, "operation_failed", e.what());
            }
        }
        if (!avantConnexion && !acteur) return lanOperationError(403, "forbidden", kDroitRefuse);
        if (!entry->right.forMachinesOnly() && !entry->right.heldBy(*acteur))
            return lanOperationError(403, "forbidden", kDroitRefuse);
    }
    Json body;
    try {
        body = json::parseText(request.body);
    } catch (const std::exception&) {
        return lanOperationError(400, "bad_request", "Corps JSON invalide");
    }
    phase_trace::mark(phase_trace::Phase::parse);
    const Json* key = body.is_object() ? json::find(body, "key") : nullptr;
    Json* args = body.is_object() && body.contains("args") ? &body["args"] : nullptr;
    if (!key || !key->is_string() || key->get_ref<const std::string&>().empty() ||
        key->get_ref<const std::string&>().size() > 200)
        return lanOperationError(400, "bad_request", "Clé d'opération manquante");
    if (!args || !args->is_object()) return lanOperationError(400, "bad_request", "Arguments manquants");
    try {
        // The server machine's own loopback credential never leaves it: what
        // it names stands. Everyone else acts as the account it proved.
        if (acteur) {
            if (ancienPoste && lanOperationNommeUnAutre(*acteur, *args, entry->users)) {
                // A press again of what such a machine had done before the
                // upgrade (its answer lost while the server restarted) is
                // answered as every retry is; only new work is refused, and
                // nothing of it is stored.
                if (entry->read) return lanOperationError(403, "rejoin_required", kLanRejoindreLePoste);
                struct NouveauTravail {};
                try {
                    IsarDatabaseService::OriginScope origin(db, WriteOrigin::lanPeer);
                    auto outcome = AppliedOperations::run(db, name, caller.account + "\n" + key->get<std::string>(),
                                                          *args, []() -> Json { throw NouveauTravail{}; });
                    return lanJsonAnswer(200, Json{{"ok", true}, {"result", std::move(outcome.result)},
                                                   {"replayed", outcome.replayed}});
                } catch (const NouveauTravail&) {
                    return lanOperationError(403, "rejoin_required", kLanRejoindreLePoste);
                }
            }
            lanOperationActeurEstLAppelant(*acteur, *args, entry->users);
            lanOperationCheckUsers(entry->users, *args, *acteur);
        }
        const users::User* agit = acteur ? &*acteur : nullptr;
        if (entry->read) {
            for (const auto& record : entry->records) record.check(db, *args, agit);
            return lanJsonAnswer(200, Json{{"ok", true},
                                           {"result", lanOperationHandled(entry->handler, db, caller, *args)},
                                           {"replayed", false}});
        }
        IsarDatabaseService::OriginScope origin(db, WriteOrigin::lanPeer);
        // Kept per account: another account sending this key asks anew and
        // never hears the first one's result.
        const std::string cle = caller.account + "\n" + key->get<std::string>();
        const auto creations = lanOperationDeclaration(LanOperationRegistry::instance(), name).creations;
        // Its writes are named by the operation, for the books' check to say who broke them.
        const store::TransactionName named("opération " + name);
        auto outcome =
            AppliedOperations::run(db, name, cle, *args, [&] {
                // The record as stored in this very transaction: nothing
                // between this read and the handler's writes can change it.
                // An add of the handler never replaces a stored record.
                const OperationWrites::Scope writes;
                for (const auto& record : entry->records) record.check(db, *args, agit);
                for (const auto& creation : creations) creation.check(db, *args, agit);
                phase_trace::mark(phase_trace::Phase::checks);
                Json result = lanOperationHandled(entry->handler, db, caller, *args);
                phase_trace::mark(phase_trace::Phase::apply);
                return result;
            });
        return lanJsonAnswer(200, Json{{"ok", true}, {"result", std::move(outcome.result)},
                                       {"replayed", outcome.replayed}});
    } catch (const LanOperationKeyReused& e) {
        return lanOperationError(409, "key_reused", e.what());
    } catch (const LanOperationAppliedOtherwise& e) {
        return lanJsonAnswer(422, Json{{"error", LanOperationAppliedOtherwise::kError},
                                       {"reason", e.what()},
                                       {"result", e.firstResult()}});
    } catch (const LanOperationBadArgument& e) {
        return lanOperationError(400, "bad_request", e.what());
    } catch (const LanOperationRefused& e) {
        Json answer{{"error", "refused"}, {"reason", e.what()}};
        if (!e.detail().is_null()) answer["detail"] = e.detail();
        return lanJsonAnswer(422, answer);
    } catch (const LanOperationForbidden& e) {
        return lanOperationError(403, "forbidden", e.what());
    } catch (const std::exception& e) {
        return lanOperationError(500, "operation_failed", e.what());
    }
}

}  // namespace tavrin
