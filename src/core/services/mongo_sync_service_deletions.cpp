// Deletions both ways: the local deletions kept from being re-created by a
// pull, the remote deletion marks applied or lost against a newer local row.
#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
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
        if (events.empty()) return;
        bool added = false;
        std::vector<std::string> done;
        for (const auto& e : events) {
            if (e.operation == SyncEvent::kDelete && deletionsMirrored(e.collection)) {
                // Stays unsynced until the server accepted its mark (the push).
                if (pendingDeletes_[e.collection].insert(e.documentId).second) added = true;
            } else {
                done.push_back(e.eventId);
            }
        }
        if (added)
            for (const auto& [c, ids] : pendingDeletes_) savePendingDeletes(c);
        if (!done.empty()) s.markSyncEventsSynced(done);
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

void MongoSyncService::applyRemoteDeletion(const std::string& c, const Json& d) {
    if (!d.contains("id")) return;
    const Json& v = d["id"];
    const std::string id =
        v.is_string() ? v.get<std::string>() : (v.is_number_integer() ? std::to_string(v.get<std::int64_t>()) : "");
    if (id.empty()) return;
    std::optional<DateTime> local;
    try {
        local = db().getLocalUpdatedAt(c, id);
    } catch (const std::exception&) {
    }
    const std::optional<std::int64_t> remoteMs = stampField(d, "_ts");
    // The mark's stamp has millisecond precision: compare at that grain.
    if (!local || (remoteMs && *remoteMs >= local->millisecondsSinceEpoch())) {
        applyDelete(c, id);
        return;
    }
    log("↓ " + c + "/" + id + " delete ignoré (local " + local->toUtc().toIso8601String() + " > remote " +
        (remoteMs ? DateTime::fromMillisecondsSinceEpoch(*remoteMs, true).toIso8601String() : std::string("null")) +
        ")");
    restoreIds_[c].insert(id);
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
    for (const auto& [c, ids] : copy) {
        if (ids.empty()) continue;
        try {
            const std::int64_t ts = nowMongo().millisecondsSinceEpoch();
            std::vector<CloudUpdateOne> ops;
            for (const auto& id : ids) {
                auto doc = db().getDocumentAsMap(c, id);
                if (!doc || doc->empty()) continue;
                Json cleaned = cleanForMongo(*doc);
                cleaned["id"] = id;
                cleaned["_ts"] = ts;
                ops.push_back({Json{{"id", id}}, mapToObject(Json{{"$set", cleaned}, {"$unset", Json{{"_deleted", ""}}}}),
                               true});
            }
            if (ops.empty()) continue;
            store_->bulkUpdate(c, ops);
            log("↑ lww-restore " + c + ": " + std::to_string(ops.size()) + " docs (protected from deletion)",
                SyncLogType::push);
        } catch (const std::exception& e) {
            log("Erreur lww-restore " + c + ": " + e.what(), SyncLogType::error);
        }
    }
}

}  // namespace tavrin
