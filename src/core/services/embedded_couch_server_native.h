#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/repository/lan_http.h"
#include "core/services/embedded_couch_server_native_auth.h"
#include "core/services/embedded_couch_server_native_limits.h"
#include "features/users/models/user.h"
#include "platform/subscription.h"

namespace tavrin {

class AuditService;
class IsarDatabaseService;
class LanDiscoveryService;
class Preferences;

// One request as the pipeline sees it: the method, the target as received
// (percent escapes kept, query included), the Authorization header, the
// peer's address and the body text.
struct LanRequest {
    std::string method;
    std::string target;
    std::optional<std::string> authorization;
    std::string peerAddress;
    std::string contentType;
    std::string body;
    bool bodyTooLarge = false;
    // The sign-in session a machine's request carries ("X-Tavrin-Session"):
    // the user signed in at that machine.
    std::optional<std::string> session;
    // Made by the machine of its own accord ("X-Tavrin-Background"): not a
    // use of its user's session.
    bool background = false;
    // The version the machine runs ("X-Tavrin-Version"), empty when it
    // gives none (an earlier version).
    std::string version;
    // What the credential may do; the pipeline sets it before routing.
    mutable LanAccess access = LanAccess::refused;
    // The id of the user the session is for, set by the pipeline: empty for
    // no session, or one unknown, expired or another machine's.
    mutable std::string sessionUserId;
};

// One answer: status, Content-Type (empty: none declared), extra headers
// and body. The CORS headers are added by the pipeline.
struct LanAnswer {
    int status = 200;
    std::string contentType;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// A collection write whose "_rev" is not the collection's current one.
class LanConflict : public std::runtime_error {
public:
    LanConflict() : std::runtime_error("Document update conflict.") {}
};

// The user signed in at the joined machine that writes a collection
// document: what the write stores is that user's doing, nobody else's.
struct LanWriter {
    std::string id;
    std::string name;
    // The name the server knows the machine by: its journal entries say
    // where they were made, whatever the till writes.
    std::string machine;
    // Whether the user may record a message sent to a client (the right of
    // the operation that records one).
    bool mayMessageClients = false;
    // The credential's user the machine connects with, and the account
    // signed in at it (its rights decide the notices it may send).
    std::string machineUser;
    users::User account;
};

// A write that changes what the signed-in user may not change: nothing of
// it is stored, and its text tells why.
class LanWriteRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JSON answer: compact, members in their order, "application/json" with
// charset=utf-8 when the text is not ASCII.
LanAnswer lanJsonAnswer(int status, const nlohmann::ordered_json& body);

// The site's server: the local database served over HTTP to the client
// machines of the local network as collection documents, with memory
// documents for short-lived shared state (session locks), numbering and
// the change feed.
//
// The HTTP layer (LanHttpTransport) runs its own workers; every handler
// goes through handle(), which is thread-safe. start() and stop() are called
// from one thread and never overlap.
class EmbeddedCouchServer {
public:
    static constexpr const char* kClientModeLockedKey = "client_mode_locked";
    static constexpr const char* kServerEnabledKey = "embedded_server_enabled";
    static constexpr int kDefaultPort = 8080;

    struct Options {
        IsarDatabaseService* service = nullptr;   // required
        Preferences* preferences = nullptr;       // null: the platform's
        std::string bindAddress = "0.0.0.0";
        int port = kDefaultPort;
        // The discovery whose beacon announces the server while it runs (the
        // application passes LanDiscoveryService::instance()). Null: no beacon.
        LanDiscoveryService* discovery = nullptr;
        // The pictures served by the image routes; empty: "images" in the
        // documents folder.
        std::filesystem::path imagesDirectory;
        // What peers may hold open: connections, held long-polls, deadlines.
        LanConnectionLimits limits;
    };

    explicit EmbeddedCouchServer(Options options);
    ~EmbeddedCouchServer();
    EmbeddedCouchServer(const EmbeddedCouchServer&) = delete;
    EmbeddedCouchServer& operator=(const EmbeddedCouchServer&) = delete;

    // --- life cycle ----------------------------------------------------------
    bool startIfEnabled(bool seedDefaults);
    bool start(bool seedDefaults = true);
    void stop();
    bool enableAndStart();
    void disableAndStop();
    static void lockAsClient(Preferences& preferences);
    static bool isClientModeLocked(Preferences& preferences);

    bool isRunning() const;
    std::optional<std::string> lastError() const;
    // "http://" + host name + ":" + port while running.
    std::optional<std::string> getServerUrl() const;
    // The port actually bound (the given one, or the one chosen for port 0).
    int port() const;
    // The credential of this machine's own requests to its server, valid
    // from a loopback peer until the next start.
    std::pair<std::string, std::string> localCredential() const;
    const std::string& bootId() const { return bootId_; }
    LanCredentialCheck& credentials() { return credentials_; }

    // --- change feed -------------------------------------------------------------
    static constexpr std::size_t kKeptEvents = 1024;
    // Announces a document on the change feed: after 500 ms without another
    // announcement of it, or at once.
    void notifyChange(const std::string& id, bool immediate = false);
    // The seq of the newest event, or of the start when none came since.
    std::int64_t lastSeq() const;
    // The long-poll requests waiting at this moment.
    std::size_t waitingPolls() const;
    // The client machines following the feed: the callers other than this
    // machine's own requests that asked for it within the last 40 s (a held
    // poll lasts 30 s, so a following client asks again well within that).
    std::size_t connectedClients() const;

    // --- pipeline --------------------------------------------------------------
    // The whole answer to one request, CORS headers included.
    LanAnswer handle(const LanRequest& request);
    // The refusal of a request from its method, target, Authorization and
    // peer alone (401 or 403, CORS headers included), none when it may go
    // on: the transport asks it before reading a body.
    std::optional<LanAnswer> refusalBeforeBody(const LanRequest& head);

    // The header a machine's request names its sign-in session in.
    static constexpr const char* kSessionHeader = kLanSessionHeader;

    // Memory documents: only the session locks, each small, a bounded number.
    static constexpr const char* kSessionLockPrefix = "user_session_lock:";
    static constexpr std::size_t kMemoryDocumentMaxBytes = 4096;
    static constexpr std::size_t kMemoryDocumentsMax = 10000;
    // New pictures one signed-in session at a joined machine may add, and
    // the most a picture folder holds from the machines.
    static constexpr std::size_t kImagesPerSessionMax = 20;
    static constexpr std::size_t kImagesPerFolderMax = 20000;
    std::size_t memoryDocumentCount();

    // The first IPv4 address of "en0", else the first non-loopback IPv4 of an
    // interface that is not a container or virtual bridge, else "localhost".
    static std::string localIpAddress();

private:
    Preferences& preferences() const;
    LanAnswer route(const LanRequest& request);
    // Sets the access of a request's credential; the refusal answer, or none.
    std::optional<LanAnswer> refusal(const LanRequest& request);
    // withSecrets: the server machine's own and an administrator's
    // credential; a joined machine never reads a password hash or a code.
    LanAnswer getDoc(const std::string& id, const LanRequest& request);
    LanAnswer joinMachine(const LanRequest& request);
    LanAnswer machinesList();
    LanAnswer openSession(const LanRequest& request);
    // Tells a till still sending an ended session why it ended.
    void tellEndedSession(const LanRequest& request, LanAnswer& answer) const;
    // A user's own password changed at a till: the change ends her sessions
    // and the answer carries the till's next one.
    LanAnswer ownPasswordChange(const std::string& operation, const LanRequest& request);
    // Requests for a reset code are paced per address and per address asked
    // for: the answer of a request that must wait, or none.
    std::optional<LanAnswer> resetRequestRefusal(const LanRequest& request);
    // The journal entries of a machine's sign-in screen, which no session
    // can write: refused sign-ins and sign-outs.
    AuditService signInAudit(const std::string& machine) const;
    void journalSignOut(const std::string& machine, const std::string& userId);
    LanAnswer putDoc(const std::string& id, const LanRequest& request);
    LanAnswer deleteDoc(const std::string& id, const LanRequest& request);
    // The user signed in at a joined machine, active, with the rights of
    // their group; none without a live session.
    std::optional<users::User> sessionActor(const LanRequest& request) const;
    // The name the server gave a joined machine ("" for any other credential).
    std::string machineName(const std::string& account) const;
    // The notices a machine of an earlier version reads: a type it does not
    // know goes to it as a plain message.
    void plainNoticesForEarlierVersions(const LanRequest& request, Json& members) const;
    // A joined machine's read of a collection document: what may be read
    // before anyone signs in, then what the signed-in user's modules cover;
    // the refusal, or none with members trimmed to the user's own.
    std::optional<LanAnswer> machineReadRefusal(const std::string& file, const LanRequest& request,
                                                nlohmann::ordered_json* members);
    // A joined machine's write of a session lock: the signed-in user's own;
    // her lease follows her session.
    std::optional<LanAnswer> machineLockRefusal(const std::string& id, const LanRequest& request,
                                                const nlohmann::ordered_json* body);
    // Whether the picture is the company's logo the settings name, which a
    // till's sign-in screen shows before anyone signs in.
    bool isSignInLogo(const std::string& category, const std::string& file);
    // Whether client machines may still write this collection document
    // whole; every other one is refused.
    static bool machinesWriteWhole(std::string_view file);
    LanAnswer meta();
    void noteRequestVersion(const std::string& machine, const std::string& given);
    LanAnswer sequence(const LanRequest& request);
    std::filesystem::path imagesDirectory() const;
    LanAnswer getImage(const std::string& category, const std::string& name);
    LanAnswer putImage(const std::string& category, const std::string& name, const LanRequest& request);
    // A joined machine's picture: its user's right to edit what the folder
    // holds, and the number of new pictures a session may add.
    std::optional<LanAnswer> machineImageRefusal(const std::string& category, const std::string& name,
                                                 const LanRequest& request);

    // The body members of a collection document and the collection's change
    // counter, read in one snapshot; throws for a file name it does not serve.
    nlohmann::ordered_json readFromIsar(const std::string& file, std::int64_t& revision, bool withSecrets = true);
    // Writes a collection document's body in one transaction and answers the
    // collection's change counter after it; with a revision, a stale one
    // throws LanConflict and writes nothing. For a joined machine's writer,
    // the body is compared with what is stored in the same transaction:
    // LanWriteRefused when it changes what that user may not. Throws when it
    // cannot write.
    std::int64_t writeToIsar(const std::string& file, const nlohmann::ordered_json& body,
                             const std::optional<std::string>& revision, const LanWriter* writer = nullptr);

    struct FeedEvent {
        std::int64_t seq;
        std::string id;
        std::int64_t revMs;
    };
    struct FeedWaiter;
    struct PendingAnnouncement {
        std::uint64_t token = 0;
        Subscription timer;
    };
    LanAnswer changes(const LanRequest& request);
    // Holds a long-poll that has to wait without a thread: done gets its
    // answer once a change comes, its time is up or the server stops. False
    // (nothing held) for a request changes() answers at once.
    bool parkPoll(const LanRequest& request, std::function<void(const LanAnswer&)> done);
    void releaseHeldLocked(const std::string& peer);
    LanAnswer heldAnswerLocked(std::int64_t base) const;
    static void addCorsHeaders(LanAnswer& answer);
    void doNotify(const std::string& id);
    void setupWatchers();
    void resetFeed();
    void wakeWaiters();
    // Answers at once the polls held for those machines (their sessions
    // ended): their next request hears why.
    void wakePollsOf(const std::vector<std::string>& machines);
    LanAnswer endedSessionAnswer(const std::string& token) const;
    // Caller holds feedMutex_.
    std::int64_t takeSeqLocked();
    nlohmann::ordered_json feedAnswerLocked(std::int64_t since) const;

    struct Http;
    Options options_;
    IsarDatabaseService& service_;
    std::string bootId_;
    LanCredentialCheck credentials_;

    mutable std::mutex mutex_;
    std::unique_ptr<Http> http_;
    int boundPort_ = 0;
    std::optional<std::string> lastError_;

    std::mutex documentsMutex_;
    std::map<std::string, nlohmann::ordered_json, std::less<>> memoryDocuments_;
    // The joined machine that wrote each session lock ("" for the server's own).
    std::map<std::string, std::string, std::less<>> memoryWriters_;
    // New pictures stored per signed-in session.
    std::mutex imagesMutex_;
    std::map<std::string, std::size_t, std::less<>> imagesPerSession_;
    // Announcements per document key, in the order the keys first appeared.
    std::vector<std::pair<std::string, std::int64_t>> changeCounters_;

    mutable std::mutex feedMutex_;
    std::deque<FeedEvent> events_;
    std::int64_t lastSeq_ = 0;
    // Below this seq the kept events no longer tell a client everything it
    // missed: the newest evicted event, or the start.
    std::int64_t floorSeq_ = 0;
    std::atomic<std::int64_t> publishedSeq_{0};
    std::atomic<bool> shuttingDown_{false};
    std::set<std::shared_ptr<FeedWaiter>> waiters_;
    // Held long-polls per peer address.
    std::map<std::string, std::size_t, std::less<>> heldPerPeer_;

    // When each caller (peer address and credential) last asked for the
    // feed; this machine's own requests are not kept.
    void noteFeedReader(const LanRequest& request);
    mutable std::mutex readersMutex_;
    std::map<std::string, std::chrono::steady_clock::time_point> feedReaders_;

    std::mutex pendingMutex_;
    std::map<std::string, PendingAnnouncement> pending_;
    std::uint64_t nextToken_ = 1;
    std::vector<Subscription> watches_;
};

}  // namespace tavrin
