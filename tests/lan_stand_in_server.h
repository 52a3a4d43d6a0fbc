#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/json.h"

namespace httplib {
class Server;
struct Request;
}

namespace tavrin::testing {

// A stand-in for the LAN server (which lives in another module) on
// 127.0.0.1 at a free port: the document API's wire as the client relies on
// it. Collection documents "col:<file>" carry a revision that each PUT must
// name ("_rev"), else 409; "_sequence" hands out numbers per counter and key.
// Every request is recorded. Knobs let a test make one document answer with
// a status, a raw body or a delay.
class LanStandInServer {
public:
    struct Request {
        std::string method;
        std::string path;
        std::string authorization;
        std::string body;
        // Marked as the machine's own doing (X-Tavrin-Background).
        bool background = false;
    };

    LanStandInServer();
    ~LanStandInServer();
    LanStandInServer(const LanStandInServer&) = delete;
    LanStandInServer& operator=(const LanStandInServer&) = delete;

    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }

    // Sets a document's members (no "_id"/"_rev"); bumps its revision.
    void setDocument(const std::string& file, const Json& members);
    std::optional<Json> document(const std::string& file) const;
    std::string revision(const std::string& file) const;

    // Only requests with this Basic credential pass; others get 401.
    void requireCredentials(const std::string& user, const std::string& password);
    // GET of the document answers status with body (raw text) instead; 0 ends it.
    void failGet(const std::string& file, int status, std::string body = {});
    void delayGet(const std::string& file, std::chrono::milliseconds delay);
    // The next n PUTs of file are refused with 409 (the stored revision moves on).
    void conflictNextPuts(const std::string& file, int n);
    // Every PUT answers this status.
    void failPuts(int status);
    void setRoot(std::string body, int status = 200);
    // The meta information's answer (the connection's check of the account).
    void setMeta(std::string body, int status = 200);
    // A server of an earlier version: it knows no joining (404).
    void withoutJoining() {
        std::lock_guard lock(mutex_);
        withoutJoining_ = true;
    }
    // Documents whose names start with filePrefix behave as the server's
    // partial lists: a PUT merges its records under key by "id" into the
    // stored ones (deleting none), and one without "_rev" is accepted.
    void mergeRecords(const std::string& filePrefix, const std::string& key);
    // The change feed: the n-th GET of "_changes" gets the n-th queued
    // answer (status and raw body), waiting while it is not queued yet;
    // status 0 never answers (until the stand-in stops). Recorded with its
    // query, "/tavrin_erp/_changes?feed=longpoll&since=42".
    void queueChanges(int status, std::string body = {});

    std::vector<Request> requests() const;
    std::vector<Request> requests(const std::string& method) const;
    void clearRequests();

private:
    struct Doc {
        Json members = Json::object();
        int rev = 0;
    };
    // Called with mutex_ held.
    void record(const httplib::Request& req);
    std::string revText(int rev) const { return std::to_string(rev) + "-stand-in"; }

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    std::map<std::string, Doc> docs_;
    std::map<std::string, std::pair<int, std::string>> failedGets_;
    std::map<std::string, std::chrono::milliseconds> delayedGets_;
    std::map<std::string, int> conflicts_;
    std::map<std::string, std::int64_t> sequences_;
    int failedPutStatus_ = 0;
    std::map<std::string, std::string> mergedPrefixes_;  // prefix -> key
    std::string requiredAuth_;
    std::string joinedAuth_;
    std::string rootBody_;
    int rootStatus_ = 200;
    std::string metaBody_ = R"({"_bootId":"stand-in"})";
    int metaStatus_ = 200;
    std::vector<Request> requests_;
    std::vector<std::pair<int, std::string>> changes_;
    std::size_t changesAsked_ = 0;
    std::condition_variable changesQueued_;
    bool stopping_ = false;
    bool withoutJoining_ = false;
};

}  // namespace tavrin::testing
