#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/date_time.h"
#include "platform/json.h"

namespace tavrin {

// A failure of the cloud database, with the client library's error domain
// and code so that a lost connection can be told from a refused command.
class CloudStoreError : public std::runtime_error {
public:
    CloudStoreError(std::uint32_t domain, std::uint32_t code, const std::string& message)
        : std::runtime_error(message), domain_(domain), code_(code) {}
    std::uint32_t domain() const { return domain_; }
    std::uint32_t code() const { return code_; }

    // The client library's domains that mean the server could not be reached
    // or the connection broke (stream, server selection, protocol).
    static constexpr std::uint32_t kDomainStream = 2;
    static constexpr std::uint32_t kDomainProtocol = 9;
    static constexpr std::uint32_t kDomainServerSelection = 13;
    static constexpr std::uint32_t kDomainClient = 1;
    static constexpr std::uint32_t kDomainServer = 11;
    static constexpr std::uint32_t kDomainWriteConcern = 12;

private:
    std::uint32_t domain_;
    std::uint32_t code_;
};

// One "updateOne" of an unordered bulk write.
struct CloudUpdateOne {
    Json filter;
    Json update;
    bool upsert = true;
};

// The operations of a bulk write that the server refused, by position.
struct CloudBulkResult {
    struct Failure {
        std::size_t index = 0;
        std::string message;
        // The server's error code: 11000 when an upsert whose condition did
        // not match met the existing document on the unique "id" index.
        std::int64_t code = 0;
    };
    static constexpr std::int64_t kDuplicateKey = 11000;
    std::vector<Failure> failures;
};

// Documents read in batches. Values come back in their JSON form: 32- and
// 64-bit integers as integers, object identifiers as their hexadecimal text,
// dates as ISO 8601 text in UTC.
class CloudCursor {
public:
    virtual ~CloudCursor() = default;
    // The next batch; empty once the cursor is exhausted. Throws CloudStoreError.
    virtual std::vector<Json> nextBatch() = 0;
};

// The cloud database as the sync sees it: the few operations it needs, over
// one open connection to one database. Every operation throws CloudStoreError.
// Not thread-safe: one thread owns a store.
class CloudStore {
public:
    virtual ~CloudStore() = default;

    // A round trip that proves the connection works.
    virtual void ping() = 0;
    // Whether the last operation found the server reachable.
    virtual bool isConnected() const = 0;
    // The documents whose "_ts" is at least tsAtLeast (every document when
    // none), at most limit of them when given.
    virtual std::unique_ptr<CloudCursor> find(const std::string& collection, std::optional<std::int64_t> tsAtLeast,
                                              std::optional<std::int64_t> limit = std::nullopt) = 0;
    // The documents whose "id" is one of ids (text values), in any order.
    virtual std::vector<Json> findByIds(const std::string& collection, const std::vector<std::string>& ids) = 0;
    virtual CloudBulkResult bulkUpdate(const std::string& collection, const std::vector<CloudUpdateOne>& operations) = 0;
    // Updates (or inserts) the first document matching query; gives the
    // document after the update.
    virtual std::optional<Json> findAndModify(const std::string& collection, const Json& query, const Json& update,
                                              bool upsert) = 0;
    virtual std::int64_t count(const std::string& collection) = 0;
    virtual void createIndex(const std::string& collection, const Json& keys, bool unique, bool sparse) = 0;
    virtual Json command(const Json& command) = 0;
};

// Opens a store for a connection string and database name, waiting at most
// timeout for the server. Throws CloudStoreError.
using CloudStoreFactory =
    std::function<std::unique_ptr<CloudStore>(const std::string& uri, const std::string& database, Duration timeout)>;

// The libmongoc implementation (defined in mongoc_cloud_store.cpp).
std::unique_ptr<CloudStore> openMongocCloudStore(const std::string& uri, const std::string& database,
                                                 Duration timeout);

}  // namespace tavrin
