#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>

namespace httplib {
class Client;
}

namespace tavrin {

// No answer at all from the server (refused connection, time-out, bad URL).
class LanConnectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The header a machine names the sign-in session of its user in, beside its
// own credential.
inline constexpr const char* kLanSessionHeader = "X-Tavrin-Session";
// Marks a request the machine makes of its own accord (its refreshes of the
// documents it shows), not at its user's doing: it does not keep the
// user's session from ending idle.
inline constexpr const char* kLanBackgroundHeader = "X-Tavrin-Background";
// The version the machine runs, given with each request: the server lists
// each machine with the version it last used.
inline constexpr const char* kLanVersionHeader = "X-Tavrin-Version";

// Who is calling and where: the base URL as the user typed it and the
// credentials of the connection (empty user name: no Authorization header).
struct LanEndpoint {
    std::string baseUrl;
    std::string userName;
    std::string password;
    // The session of the user signed in at this machine (held in memory
    // only); empty: none, the request acts for nobody.
    std::string session{};
    // The request is the machine's own doing (kLanBackgroundHeader).
    bool background = false;
    // Non-empty: "Authorization: Bearer <token>" in place of the Basic one
    // (the HTTP gateways of other services).
    std::string bearerToken{};
    // Media type of PUT and POST bodies.
    std::string contentType = "application/json";
};

struct LanResponse {
    int status = 0;
    std::string body;
};

// The "reason" text of a server's JSON answer; empty when it has none.
std::string lanAnswerReason(const std::string& body);

// "Basic " + Base64 of "user:password" in UTF-8; empty for an empty user name.
std::string lanAuthorizationHeader(const std::string& userName, const std::string& password);

// The path part of a request: the base URL's own path (a trailing "/" dropped,
// so that "http://h:8080/" gives "/tavrin_erp/...", not "//tavrin_erp/...")
// followed by path, which starts with "/".
std::string lanRequestPath(const std::string& baseUrl, const std::string& path);

// Lets another thread end a request in flight, for waits whose time-out runs
// on the application clock rather than on the socket's. Once aborted it
// stays aborted: a request started with it fails at once.
class LanRequestAbort {
public:
    void abort();
    bool aborted() const;

private:
    friend class LanRequestAbortScope;
    mutable std::mutex mutex_;
    httplib::Client* client_ = nullptr;
    bool aborted_ = false;
};

// While one lives on a thread, the requests sent from that thread are the
// machine's own doing (kLanBackgroundHeader), whatever their endpoint says:
// what a screen reloads by itself (after a change announced by the server's
// feed, on a timer, once the server answers again) is started under one, and
// the mark travels with the work to the worker that sends it (ScreenLoad,
// the channels and notifiers the screens listen to). What a user's key or
// click starts carries none: it is the user's use of the session.
class LanBackgroundScope {
public:
    LanBackgroundScope() : LanBackgroundScope(true) {}
    // own false changes nothing: a worker takes on the mark its starter had.
    explicit LanBackgroundScope(bool own);
    ~LanBackgroundScope();
    LanBackgroundScope(const LanBackgroundScope&) = delete;
    LanBackgroundScope& operator=(const LanBackgroundScope&) = delete;
    // Whether what this thread does now is the machine's own doing.
    static bool active();
    // work, to run on another thread with the mark this thread has now.
    static std::function<void()> carried(std::function<void()> work);

private:
    bool previous_;
};

// Whether a server's answer says that the session the request carried has
// ended (its 403 "session_required" with "sessionEnded").
bool lanSaysSessionEnded(int status, const std::string& body);

// Told of every answer saying that the session a request carried has ended
// (the server's 403 "session_required" with "sessionEnded"): the token sent,
// the server's reason, and whether a newer session follows it (renewed). Any
// thread; set once, by the connection.
using LanSessionEndedHook = void (*)(const std::string& token, const std::string& reason, bool renewed);
void setLanSessionEndedHook(LanSessionEndedHook hook);

// One blocking request (method "GET", "PUT", "POST" or "DELETE"). Throws
// LanConnectionError when no status came back (or abort ended it); any
// status is returned. Credentials travel only in the Authorization header,
// never in the URL.
LanResponse lanRequest(const LanEndpoint& endpoint, const std::string& method, const std::string& path,
                       const std::string& body, std::chrono::milliseconds timeout,
                       LanRequestAbort* abort = nullptr);

}  // namespace tavrin
