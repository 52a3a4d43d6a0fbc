#include "features/users/services/mongo_session_lease_backend.h"

#include <future>
#include <stdexcept>
#include <thread>

#include "core/services/mongo_sync_service.h"
#include "core/sync/cloud_store.h"

namespace tavrin::users {

namespace mongo_lease_detail {

std::optional<Json> findLease(CloudStore& store, const std::string& userId) {
    const Json answer = store.command(Json{{"find", MongoSessionLeaseBackend::kCollection},
                                           {"filter", {{"userId", userId}}},
                                           {"limit", 1},
                                           {"maxTimeMS", MongoSessionLeaseBackend::kTimeout.count()}});
    const Json* batch = nullptr;
    if (answer.is_object() && answer.contains("cursor") && answer["cursor"].is_object() &&
        answer["cursor"].contains("firstBatch"))
        batch = &answer["cursor"]["firstBatch"];
    if (!batch || !batch->is_array() || batch->empty() || !(*batch)[0].is_object()) return std::nullopt;
    return (*batch)[0];
}

std::string textOf(const Json& doc, const char* key) {
    return doc.contains(key) && doc[key].is_string() ? doc[key].get<std::string>() : std::string();
}

// Waits for a step run elsewhere; the thread it runs on is left to finish
// on its own when it outlives the limit.
std::optional<Json> waitFor(std::future<std::optional<Json>> future) {
    if (future.wait_for(MongoSessionLeaseBackend::kTimeout) != std::future_status::ready)
        throw std::runtime_error("MongoDB ne répond pas");
    return future.get();
}

}  // namespace mongo_lease_detail

using namespace mongo_lease_detail;

SessionLeaseBackend::WriteOutcome MongoSessionLeaseBackend::write(const std::string& userId,
                                                                  const std::string& deviceId,
                                                                  const DateTime& lockedAt,
                                                                  const DateTime& expiresAt) {
    try {
        const auto done = run_([&](CloudStore& store) {
            (void)findLease(store, userId);
            store.findAndModify(kCollection, Json{{"userId", userId}},
                                Json{{"$set",
                                      {{"userId", userId},
                                       {"deviceId", deviceId},
                                       {"lockedAt", lockedAt.toUtc().toIso8601String()},
                                       {"expiresAt", expiresAt.toUtc().toIso8601String()}}}},
                                true);
            return Json(true);
        });
        return done ? WriteOutcome::taken : WriteOutcome::unreachable;
    } catch (const std::exception&) {
        // The lock fails open: a store that cannot be reached never blocks a sign-in.
        return WriteOutcome::unreachable;
    }
}

bool MongoSessionLeaseBackend::heldByAnother(const std::string& userId, const std::string& deviceId, const DateTime&) {
    const auto found = run_([&](CloudStore& store) {
        const auto lease = findLease(store, userId);
        return lease ? *lease : Json();
    });
    if (!found || !found->is_object()) return false;
    const std::string holder = textOf(*found, "deviceId");
    return !holder.empty() && holder != deviceId;
}

void MongoSessionLeaseBackend::release(const std::string& userId, const std::string& deviceId) {
    try {
        run_([&](CloudStore& store) {
            return store.command(Json{{"delete", kCollection},
                                      {"deletes", Json::array({Json{{"q", {{"userId", userId}, {"deviceId", deviceId}}},
                                                                    {"limit", 1}}})}});
        });
    } catch (const std::exception&) {
        // Another device's sign-in takes a lease left behind over.
    }
}

bool mongoLeaseAvailable() {
    if (MongoSyncService::instance().isConnected()) return true;
    const MongoSyncConfig config = MongoSyncConfig::load();
    return config.enabled && !config.host.empty();
}

MongoLeaseRunner mongoLeaseRunner() {
    return [](std::function<Json(CloudStore&)> step) -> std::optional<Json> {
        auto& sync = MongoSyncService::instance();
        if (sync.isConnected()) return waitFor(sync.runOnConnection(std::move(step)));
        const MongoSyncConfig config = MongoSyncConfig::load();
        if (!config.enabled || config.host.empty()) return std::nullopt;
        auto promise = std::make_shared<std::promise<std::optional<Json>>>();
        auto future = promise->get_future();
        std::thread([promise, config, step = std::move(step)] {
            try {
                auto store = openMongocCloudStore(config.connectionString(), config.database,
                                                  std::chrono::duration_cast<Duration>(MongoSessionLeaseBackend::kTimeout));
                promise->set_value(step(*store));
            } catch (...) {
                promise->set_exception(std::current_exception());
            }
        }).detach();
        return waitFor(std::move(future));
    };
}

}  // namespace tavrin::users
