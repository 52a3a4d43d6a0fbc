#include "core/services/lan_operations.h"

#include <QByteArray>

#include "core/database/audit_log_query.h"
#include "core/database/isar_database_service_native.h"
#include "core/database/operations_tresorerie_query.h"
#include "core/repository/data_repository_administration.h"
#include "core/repository/data_repository_stocks.h"
#include "core/services/embedded_couch_server_native.h"
#include "features/users/services/lan_operation_acteur.h"
#include "platform/clock.h"
#include "platform/ids.h"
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

}  // namespace

namespace {

constexpr const char* kLecturePasPermise = "Vous n'avez pas la permission d'effectuer cette action";

// An account other than a machine's reads through these routes only what its
// own rights open to it on a till: the treasury's module for its operations,
// an administrator's account for the audit journal.
void lectureExigeModule(IsarDatabaseService& db, const LanOperationCaller& caller, const char* module) {
    if (caller.machine) return;
    const auto acteur = users::acteurDeLOperation(db, caller);
    if (!acteur || !acteur->hasAccessToModule(module)) throw LanOperationRefused(kLecturePasPermise);
}

void lectureExigeAdministrateur(IsarDatabaseService& db, const LanOperationCaller& caller) {
    if (caller.machine) return;
    const auto acteur = users::acteurDeLOperation(db, caller);
    if (!acteur || !acteur->isAdmin) throw LanOperationRefused(kLecturePasPermise);
}

// The stock figures move under a machine's credential only: a till or an
// office machine sends them for the operations its own user was allowed; an
// account asking the server directly has no such operation behind it.
void deltaExigeUnPoste(const LanOperationCaller& caller) {
    if (!caller.machine) throw LanOperationRefused(kLecturePasPermise);
}

// The data repository's own single-document deltas (a client machine's
// stock writes), served wherever a LAN server runs: keyed like the modules'
// operations so that a retry after a lost answer moves the stock once.
void registerDataRepositoryLanOperations(LanOperationRegistry& registry) {
    registry.add(kOpStockLigneDelta, [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& a) {
        deltaExigeUnPoste(caller);
        const std::string lieu = json::requireString(a, "emplacementId");
        const double q = json::requireDouble(a, "quantite");
        if (const auto v = json::optString(a, "varianteId"))
            db.updateStockForEmplacementVariante(*v, lieu, q);
        else
            db.updateStockForEmplacement(json::requireString(a, "articleId"), lieu, q);
        return Json{{"ok", true}};
    });
    registry.add(kOpStockArticleDelta, [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& a) {
        deltaExigeUnPoste(caller);
        db.updateStock(json::requireString(a, "articleId"), json::requireDouble(a, "quantite"));
        return Json{{"ok", true}};
    });
    registry.add(kOpStockVarianteDelta, [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& a) {
        deltaExigeUnPoste(caller);
        db.updateArticleVarianteStock(json::requireString(a, "varianteId"), json::requireDouble(a, "quantite"));
        return Json{{"ok", true}};
    });
    // A period of the treasury operations, read through the server's date
    // index instead of the whole list downloaded and filtered on the client.
    registry.addRead(kReadOperationsTresorerieParPeriode,
                     [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& a) {
                         lectureExigeModule(db, caller, "tresorerie");
                         const auto debut = DateTime::tryParse(json::requireString(a, "debut"));
                         const auto fin = DateTime::tryParse(json::requireString(a, "fin"));
                         if (!debut || !fin) throw LanOperationRefused("Période invalide");
                         Json rows = Json::array();
                         for (const auto& o : db.getOperationsTresorerieByDateRange(*debut, *fin))
                             rows.push_back(o.toJson());
                         return Json{{"operations", std::move(rows)}};
                     });
    // A page of the treasury operations list with its totals and day totals,
    // filtered, sorted and summed by the server's own queries: a keystroke on
    // a client machine never downloads the operations.
    registry.addRead(kReadOperationsTresoreriePage, [](IsarDatabaseService& db, const LanOperationCaller& caller,
                                                       const Json& a) {
        lectureExigeModule(db, caller, "tresorerie");
        OperationsTresorerieRequete requete;
        try {
            requete = operationsRequeteFromJson(a);
        } catch (const std::invalid_argument& e) {
            throw LanOperationRefused(e.what());
        }
        return operationsPageToJson(db.getOperationsTresoreriePage(requete));
    });
    // A page of the audit journal, filtered and ordered by the server's own
    // query: a keystroke on a client machine never downloads the journal.
    registry.addRead(kReadJournalAudit, [](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& a) {
        lectureExigeAdministrateur(db, caller);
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
}

}  // namespace

LanOperationRegistry& LanOperationRegistry::instance() {
    static LanOperationRegistry registry;
    static const bool own = (registerDataRepositoryLanOperations(registry), true);
    (void)own;
    return registry;
}

void LanOperationRegistry::add(const std::string& name, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[name] = std::move(handler);
    reads_.erase(name);
}

void LanOperationRegistry::addRead(const std::string& name, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[name] = std::move(handler);
    reads_[name] = true;
}

bool LanOperationRegistry::isRead(const std::string& name) const {
    std::lock_guard lock(mutex_);
    return reads_.contains(name);
}

std::optional<LanOperationRegistry::Handler> LanOperationRegistry::find(const std::string& name) const {
    std::lock_guard lock(mutex_);
    const auto it = handlers_.find(name);
    if (it == handlers_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> LanOperationRegistry::names() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& [name, handler] : handlers_) out.push_back(name);
    return out;
}

AppliedOperations::Outcome AppliedOperations::run(IsarDatabaseService& db, const std::string& name,
                                                  const std::string& key, const Json& args,
                                                  const std::function<Json()>& apply) {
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
            // The same operation with other arguments is the user's retry of
            // the same action after a correction (a note retyped once the
            // answer was lost): it gets the first result, as the action has
            // been applied. Another operation under the key is a fault.
            if (stored->digest != digest && stored->name != name) throw LanOperationKeyReused();
            return Outcome{json::parseText(stored->result), true};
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

LanAnswer lanOperationAnswer(IsarDatabaseService& db, const std::string& name, const LanRequest& request) {
    if (request.bodyTooLarge) return lanJsonAnswer(413, Json{{"error", "too_large"}});
    const auto handler = LanOperationRegistry::instance().find(name);
    if (!handler) return lanOperationError(404, "not_found", "Opération inconnue: " + name);
    Json body;
    try {
        body = json::parseText(request.body);
    } catch (const std::exception&) {
        return lanOperationError(400, "bad_request", "Corps JSON invalide");
    }
    const Json* key = body.is_object() ? json::find(body, "key") : nullptr;
    const Json* args = body.is_object() ? json::find(body, "args") : nullptr;
    if (!key || !key->is_string() || key->get_ref<const std::string&>().empty() ||
        key->get_ref<const std::string&>().size() > 200)
        return lanOperationError(400, "bad_request", "Clé d'opération manquante");
    if (!args || !args->is_object()) return lanOperationError(400, "bad_request", "Arguments manquants");
    LanOperationCaller caller;
    caller.account = lanAuthorizationUser(request.authorization);
    // Set by the pipeline from the credential: the loopback one or an administrator's.
    caller.machine = request.access == LanAccess::machine;
    try {
        if (LanOperationRegistry::instance().isRead(name))
            return lanJsonAnswer(200, Json{{"ok", true}, {"result", (*handler)(db, caller, *args)}, {"replayed", false}});
        IsarDatabaseService::OriginScope origin(db, WriteOrigin::lanPeer);
        auto outcome = AppliedOperations::run(db, name, key->get<std::string>(), *args,
                                              [&] { return (*handler)(db, caller, *args); });
        return lanJsonAnswer(200, Json{{"ok", true}, {"result", std::move(outcome.result)},
                                       {"replayed", outcome.replayed}});
    } catch (const LanOperationKeyReused& e) {
        return lanOperationError(409, "key_reused", e.what());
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
