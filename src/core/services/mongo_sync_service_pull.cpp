// The pull of remote changes, collection by collection, with last-writer-wins.
#include "core/database/isar_database_service_native.h"
#include "core/services/mongo_sync_service.h"
#include "platform/preferences.h"

namespace tavrin {

namespace {

std::string pullIdText(const Json& doc) {
    if (!doc.contains("id")) return "";
    const Json& v = doc["id"];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_number_integer()) return std::to_string(v.get<std::int64_t>());
    return "";
}

}  // namespace

void MongoSyncService::loadPullCursors() {
    Preferences& prefs = preferences();
    for (auto name : IsarDatabaseService::mirroredCollectionNames()) {
        const std::string c(name);
        pullCursors_[c] = prefs.getInt(kPullCursorPrefix + c).value_or(0);
    }
    updateLastSyncNotifier();
}

void MongoSyncService::savePullCursor(const std::string& c, std::int64_t ms) {
    pullCursors_[c] = ms;
    updateLastSyncNotifier();
    unsavedPullCursors_.emplace_back(kPullCursorPrefix + c, ms);
}

void MongoSyncService::flushPullCursors() {
    try {
        preferences().setInts(unsavedPullCursors_);
    } catch (const PreferencesError&) {
        // The cursors in memory hold; a restart reads a little more again.
    }
    unsavedPullCursors_.clear();
}

void MongoSyncService::updateLastSyncNotifier() {
    std::optional<std::int64_t> oldest;
    for (const auto& [c, ms] : pullCursors_)
        if (ms > 0 && (!oldest || ms < *oldest)) oldest = ms;
    if (!oldest) return;
    const DateTime t = DateTime::fromMillisecondsSinceEpoch(*oldest, true);
    onMain([this, t] { lastSyncNotifier.set(t); });
}

void MongoSyncService::pullAll() {
    if (!store_) return;
    pulling_ = true;
    setStatus(MongoSyncStatus::syncing);
    std::int64_t received = 0;
    for (auto name : IsarDatabaseService::mirroredCollectionNames()) {
        const std::string c(name);
        if (!connected_) break;
        if (c == "audit_logs" && !(config_ && config_->pullAuditLogs)) continue;
        try {
            pullCollection(c, received);
        } catch (const CloudStoreError& e) {
            log("Erreur pull " + c + ": " + e.what(), SyncLogType::error);
            if (isConnectionError(e)) {
                handleConnectionLost();
                break;
            }
        } catch (const std::exception& e) {
            log("Erreur pull " + c + ": " + e.what(), SyncLogType::error);
        }
    }
    flushPullCursors();
    if (received > 0) {
        onMain([this, received] { lastPullCountNotifier.set(received); });
        log("↓ pull terminé: " + std::to_string(received) + " docs reçus");
    }
    pulling_ = false;
    if (connected_ && isMongoConnected()) setStatus(MongoSyncStatus::connected);
    std::set<std::string> deferred;
    {
        std::lock_guard lock(sharedMutex_);
        deferred.swap(deferredPushes_);
    }
    for (const auto& c : deferred) schedulePush(c);
    restoreLostDeletions();
}

void MongoSyncService::pullCollection(const std::string& c, std::int64_t& received) {
    const std::int64_t s = pullCursors_.count(c) ? pullCursors_[c] : 0;
    const std::int64_t start = nowMongo().millisecondsSinceEpoch();
    std::unique_ptr<CloudCursor> cursor;
    if (s != 0) {
        log("🔍 _fetchModifiedSince " + c + ": DELTA query _ts >= " + std::to_string(s - kPullOverlapMs) +
            " (depuis ms: " + std::to_string(s) + ")");
        cursor = store_->find(c, s - kPullOverlapMs);
    } else {
        log("🔍 _fetchModifiedSince " + c + ": FULL SCAN (première connexion)");
        cursor = store_->find(c, std::nullopt);
    }
    std::int64_t count = 0;
    auto& db = this->db();
    // The whole collection in one transaction, each document in a savepoint
    // of its own so that one that cannot be stored leaves the others.
    db.isar().writeTxn([&] {
        for (auto batch = cursor->nextBatch(); !batch.empty(); batch = cursor->nextBatch()) {
            count += static_cast<std::int64_t>(batch.size());
            for (const auto& raw : batch) {
                const Json d = cleanDoc(raw);
                if (d.value("_deleted", false)) {
                    applyRemoteDeletion(c, d);
                    continue;
                }
                const std::string id = pullIdText(d);
                if (auto it = pendingDeletes_.find(c); it != pendingDeletes_.end() && it->second.contains(id))
                    continue;  // deleted here: not re-created
                applyDocument(c, d);
            }
        }
    });
    log("📊 _fetchModifiedSince " + c + (s != 0 ? " delta: " : " full scan: ") + std::to_string(count) +
        " docs trouvés");
    if (count > 0) {
        log("↓ pull " + c + ": " + std::to_string(count) + " docs" + (s != 0 ? " [delta]" : " [full]"),
            SyncLogType::pull);
        received += count;
    }
    savePullCursor(c, start);
}

void MongoSyncService::applyDocument(const std::string& c, const Json& d) {
    const std::string id = pullIdText(d);
    try {
        if (id.empty()) {
            log("⚠️ _applyDocument " + c + ": ID vide, doc ignoré");
            return;
        }
        auto& s = db();
        if (s.hasPendingChanges(c, id)) {
            log("↓ " + c + "/" + id + " ignoré (modifications locales en attente)");
            return;
        }
        // The remote version's modification stamp, else its record date.
        std::optional<DateTime> remote;
        if (auto us = stampField(d, "_modifiedAt"))
            remote = DateTime::fromMicrosecondsSinceEpoch(*us, true);
        else if (d.contains("updatedAt"))
            remote = parseDateTime(d["updatedAt"]);
        const auto local = s.getLocalUpdatedAt(c, id);
        if (!remote && local) {
            log("↓ " + c + "/" + id + " ignoré (serveur sans updatedAt, local daté)");
            return;
        }
        if (remote && local && !remote->isAfter(*local)) {
            log("↓ " + c + "/" + id + " ignoré (conflit LWW : local plus récent)");
            return;
        }
        log("➕ _applyDocument " + c + "/" + id + ": APPLIQUANT...");
        std::optional<std::int64_t> stamp;
        if (remote) stamp = remote->microsecondsSinceEpoch();
        s.isar().writeTxn([&] {
            IsarDatabaseService::OriginScope origin(s, WriteOrigin::cloudPull, stamp);
            s.runWithSyncEventSuppressedForDocument(c, id, [&] { storeDocument(c, d); });
        });
    } catch (const std::exception& e) {
        log("Erreur apply " + c + ": " + e.what(), SyncLogType::error);
    }
}

}  // namespace tavrin
