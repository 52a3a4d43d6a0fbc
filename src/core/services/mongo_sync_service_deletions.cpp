// Deletions both ways: the local deletions kept from being re-created by a
// pull, the remote deletion marks applied or lost against a newer local row.
#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "core/services/mongo_sync_stock_figures.h"
#include "platform/preferences.h"

namespace tavrin {

namespace {

bool deletionsMirrored(std::string_view c) {
    const auto& names = IsarDatabaseService::mirroredCollectionNames();
    return std::find(names.begin(), names.end(), c) != names.end();
}

}  // namespace

void MongoSyncService::scanSyncEventsForDeletions() {
    try {
        auto& s = db();
        const auto events = s.getPendingSyncEvents();
        bool added = false;
        std::vector<std::string> done;
        std::map<std::string, std::set<std::string>> unsent;
        const std::int64_t offsetUs = offsetUs_.load();
        for (const auto& e : events) {
            if (e.operation == SyncEvent::kDelete && deletionsMirrored(e.collection)) {
                // Stays unsynced until the server accepted its mark (the push).
                if (pendingDeletes_[e.collection].insert(e.documentId).second) added = true;
                unsent[e.collection].insert(e.documentId);
                // The event is dated by the machine's clock: calibrated here,
                // it stamps the deletion on the application clock.
                auto& stamp = pendingDeleteStamps_[e.collection][e.documentId];
                stamp = std::max(stamp, e.createdAt.microsecondsSinceEpoch() + offsetUs);
            } else if (!(e.operation == SyncEvent::kDelta && cloudStockFigureOf(e.collection))) {
                // A stock increment stays unsynced until the cloud took it in (the push).
                done.push_back(e.eventId);
            }
        }
        // A deletion whose event is synced has its mark on the server (or lost
        // to a later edit): it no longer shields pulls. The corrupted audit
        // entries are kept out by their own entry, without an event.
        std::vector<std::string> touched;
        for (auto& [c, ids] : pendingDeletes_) {
            if (c == "audit_logs") continue;
            const auto& keep = unsent[c];
            if (std::erase_if(ids, [&](const std::string& id) { return !keep.contains(id); }) > 0)
                touched.push_back(c);
        }
        for (const auto& c : touched) savePendingDeletes(c);
        std::erase_if(pendingDeletes_, [](const auto& kv) { return kv.second.empty(); });
        if (added)
            for (const auto& [c, ids] : pendingDeletes_) savePendingDeletes(c);
        // In short transactions: a busy day's events must not hold the till's
        // writes up while they are marked.
        constexpr std::size_t kMarkedPerTransaction = 200;
        for (std::size_t from = 0; from < done.size(); from += kMarkedPerTransaction)
            s.markSyncEventsSynced(std::vector<std::string>(
                done.begin() + static_cast<std::ptrdiff_t>(from),
                done.begin() + static_cast<std::ptrdiff_t>(std::min(done.size(), from + kMarkedPerTransaction))));
    } catch (const std::exception&) {
        // The lists stay as they were; the next scan tries again.
    }
}

void MongoSyncService::savePendingDeletes(const std::string& c) {
    try {
        auto it = pendingDeletes_.find(c);
        if (it != pendingDeletes_.end() && !it->second.empty()) {
            Json ids = Json::array();
            for (const auto& id : it->second) ids.push_back(id);
            preferences().setString(kPendingDeletePrefix + c, ids.dump());
        } else {
            preferences().remove(kPendingDeletePrefix + c);
        }
    } catch (const PreferencesError&) {
    }
}

void MongoSyncService::loadPendingDeletes() {
    for (auto name : IsarDatabaseService::mirroredCollectionNames()) {
        const std::string c(name);
        auto text = preferences().getString(kPendingDeletePrefix + c);
        if (!text) continue;
        try {
            const Json ids = Json::parse(*text);
            std::set<std::string> set;
            for (const auto& id : ids) set.insert(id.get<std::string>());
            if (!set.empty()) pendingDeletes_[c] = std::move(set);
        } catch (const std::exception&) {
            // A value that does not read is ignored.
        }
    }
}

void MongoSyncService::sanitizePendingDeletes() {
    std::vector<std::string> names;
    for (const auto& [c, ids] : pendingDeletes_)
        if (!ids.empty()) names.push_back(c);
    for (const auto& c : names) {
        try {
            std::set<std::string> present;
            for (const auto& d : db().getAllDocumentsAsJsonList(c)) {
                if (!d.contains("id")) continue;
                const Json& v = d["id"];
                std::string id = v.is_string() ? v.get<std::string>()
                                               : (v.is_number_integer() ? std::to_string(v.get<std::int64_t>()) : "");
                if (!id.empty()) present.insert(std::move(id));
            }
            auto& set = pendingDeletes_[c];
            std::vector<std::string> stale;
            for (const auto& id : set)
                if (present.contains(id)) stale.push_back(id);
            if (stale.empty()) continue;
            log("⚠ Sanitize " + c + ": " + std::to_string(stale.size()) + " faux delete(s) retiré(s) de pendingDeletes");
            for (const auto& id : stale) set.erase(id);
            if (set.empty()) pendingDeletes_.erase(c);
            savePendingDeletes(c);
        } catch (const std::exception&) {
        }
    }
}

bool MongoSyncService::applyRemoteDeletion(const std::string& c, const Json& d) {
    if (!d.contains("id")) return false;
    const Json& v = d["id"];
    const std::string id =
        v.is_string() ? v.get<std::string>() : (v.is_number_integer() ? std::to_string(v.get<std::int64_t>()) : "");
    if (id.empty()) return false;
    // Deleted here as well: nothing to do but let the own mark settle.
    if (auto it = pendingDeletes_.find(c); it != pendingDeletes_.end() && it->second.contains(id)) return false;
    std::optional<DateTime> local;
    bool present = false;
    try {
        local = db().getLocalUpdatedAt(c, id);
        present = local.has_value() || db().getDocumentAsMap(c, id).has_value();
    } catch (const std::exception&) {
        present = true;  // a row that does not read is still there
    }
    if (!present) return false;  // already gone: the mark changes nothing
    // The deletion's own stamp (microseconds), else the mark's "_ts" at the
    // millisecond grain it has.
    const std::optional<std::int64_t> remoteUs = stampField(d, "_modifiedAt");
    const std::optional<std::int64_t> remoteMs = stampField(d, "_ts");
    bool applies = !local;
    if (local && remoteUs) applies = *remoteUs >= local->microsecondsSinceEpoch();
    else if (local && remoteMs) applies = *remoteMs >= local->millisecondsSinceEpoch();
    if (applies) {
        // Past the pull slice's time after those reads: done in the next slice.
        if (pullSliceSpent()) return false;
        applyDelete(c, id);
        return true;
    }
    log("↓ " + c + "/" + id + " delete ignoré (local " + local->toUtc().toIso8601String() + " > remote " +
        (remoteUs ? DateTime::fromMicrosecondsSinceEpoch(*remoteUs, true).toIso8601String()
                  : remoteMs ? DateTime::fromMillisecondsSinceEpoch(*remoteMs, true).toIso8601String()
                             : std::string("null")) +
        ")");
    // A row edited here after the deletion: unless it waits to be pushed
    // anyway, its copy goes back over the mark.
    if (!db().hasPendingChanges(c, id)) restoreIds_[c].insert(id);
    return false;
}

std::optional<std::int64_t> MongoSyncService::pendingDeleteStamp(const std::string& c, const std::string& id) const {
    if (auto it = pendingDeleteStamps_.find(c); it != pendingDeleteStamps_.end())
        if (auto s = it->second.find(id); s != it->second.end()) return s->second;
    return std::nullopt;
}

void MongoSyncService::forgetPendingDeletes(const std::string& c, const std::set<std::string>& ids) {
    if (ids.empty()) return;
    auto it = pendingDeletes_.find(c);
    bool changed = false;
    for (const auto& id : ids) {
        if (it != pendingDeletes_.end()) changed = it->second.erase(id) > 0 || changed;
        if (auto st = pendingDeleteStamps_.find(c); st != pendingDeleteStamps_.end()) st->second.erase(id);
    }
    if (it != pendingDeletes_.end() && it->second.empty()) pendingDeletes_.erase(it);
    if (changed) savePendingDeletes(c);
}

void MongoSyncService::dropLostDeletion(const std::string& c, const std::string& id) {
    forgetPendingDeletes(c, {id});
    // The deletion lost to a later edit: its mark never goes.
    try {
        std::vector<std::string> events;
        for (const auto& e : db().getPendingSyncEvents())
            if (e.collection == c && e.documentId == id && e.operation == SyncEvent::kDelete)
                events.push_back(e.eventId);
        if (!events.empty()) db().markSyncEventsSynced(events);
    } catch (const std::exception&) {
    }
}

void MongoSyncService::applyDelete(const std::string& c, const std::string& id) {
    log("↓ delete " + c + "/" + id, SyncLogType::deleteOp);
    try {
        // As a cloud pull: no change event, no pending flag, no side effect.
        db().deleteDocumentFromSync(c, id);
    } catch (const std::exception& e) {
        log("Erreur delete " + c + "/" + id + ": " + e.what(), SyncLogType::error);
    }
}

void MongoSyncService::restoreLostDeletions() {
    if (restoreIds_.empty()) return;
    auto copy = std::move(restoreIds_);
    restoreIds_.clear();
    const std::string site = deviceId().value_or("");
    for (const auto& [c, ids] : copy) {
        if (ids.empty()) continue;
        try {
            const std::int64_t ts = nowMongo().millisecondsSinceEpoch();
            std::vector<CloudUpdateOne> ops;
            std::size_t restored = 0;
            const CloudStockFigure* figure = cloudStockFigureOf(c);
            std::map<std::string, double> unsent;
            if (figure) unsent = unsentStockDeltaSums(db(), *figure);
            for (const auto& id : ids) {
                auto doc = db().getDocumentAsMap(c, id);
                if (!doc || doc->empty()) continue;
                ops.push_back(documentUpdate(*doc, id, stampField(*doc, "_modifiedAt"), ts, site));
                ++restored;
                if (!figure) continue;
                // The mark kept the cloud's figure, which other sites' increments
                // may have moved since: it stays, and this site's own unsent
                // increments go as increments. Only a mark without a figure
                // takes this site's, less those increments.
                const auto it = unsent.find(id);
                const double own = it == unsent.end() ? 0.0 : it->second;
                Json base = ops.back().update["$set"].value(figure->field, Json());
                pushStockFigureOnInsertOnly(ops.back(), *figure, own);
                if (!base.is_number()) continue;
                ops.push_back({Json{{"id", id}, {figure->field, Json{{"$exists", false}}}},
                               Json{{"$set", Json{{figure->field, base.get<double>() - own}}}}, false});
            }
            if (ops.empty()) continue;
            store_->bulkUpdate(c, ops);
            log("↑ lww-restore " + c + ": " + std::to_string(restored) + " docs (protected from deletion)",
                SyncLogType::push);
        } catch (const std::exception& e) {
            log("Erreur lww-restore " + c + ": " + e.what(), SyncLogType::error);
        }
    }
}

}  // namespace tavrin
