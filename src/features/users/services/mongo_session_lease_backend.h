#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "features/users/services/user_session_lock_service.h"
#include "platform/json.h"

namespace tavrin {
class CloudStore;
}

namespace tavrin::users {

// Runs one step on the site's MongoDB database and gives its result; none
// when MongoDB is not available. A step that fails, or that does not answer
// within the lease limit, throws.
using MongoLeaseRunner = std::function<std::optional<Json>(std::function<Json(CloudStore&)>)>;

// The lease record in the MongoDB collection "user_session_locks", one
// document per user, written by an upsert on "userId". Shared by every
// machine of the site and by every site on the same database.
class MongoSessionLeaseBackend : public SessionLeaseBackend {
public:
    static constexpr const char* kCollection = "user_session_locks";
    static constexpr std::chrono::milliseconds kTimeout{5000};

    explicit MongoSessionLeaseBackend(MongoLeaseRunner run) : run_(std::move(run)) {}
    const char* mode() const override { return "mongodb"; }
    WriteOutcome write(const std::string& userId, const std::string& deviceId, const DateTime& lockedAt,
                       const DateTime& expiresAt) override;
    // By the MongoDB rule: another non-empty device id holds it, whatever
    // its "expiresAt" says.
    bool heldByAnother(const std::string& userId, const std::string& deviceId, const DateTime& nowUtc) override;
    void release(const std::string& userId, const std::string& deviceId) override;

private:
    MongoLeaseRunner run_;
};

// MongoDB is available when the cloud sync holds an open connection, or
// when its settings are enabled with a host (a connection is then opened for
// each step, within 5 s, and closed after it). Every step is waited for at
// most 5 s, so a stalled server never holds a sign-in or a sign-out.
bool mongoLeaseAvailable();
MongoLeaseRunner mongoLeaseRunner();

}  // namespace tavrin::users
