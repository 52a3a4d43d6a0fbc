/*
 * Sends one blocking HTTP request to the LAN server and turns a missing answer into
 * LanConnectionError, whatever the HTTP library reported. lanRequest refuses the GUI thread first,
 * then splits the base URL, builds the headers, registers its client with the caller's abort
 * object and sends. An answer saying that the session ended is passed to the hook before it is
 * returned. The hook and the thread guard are shared by the whole process and held in atomics,
 * while the background mark belongs to each thread.
 */
#include "core/repository/lan_http.h"

#include "core/repository/http_failure_text.h"
#include "core/repository/lan_call_guard.h"

#include <httplib.h>

#include <QByteArray>

#include <atomic>

#include "platform/build_info.h"
#include "platform/json.h"
#include "platform/log.h"

namespace tavrin {

// With exceptions off, a body that is not JSON parses to a discarded value, which is not an
// object: it gives an empty reason, as does a "reason" that is not a string.
std::string lanAnswerReason(const std::string& body) {
    const Json answer = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    if (!answer.is_object()) return {};
    const auto r = answer.find("reason");
    return r != answer.end() && r->is_string() ? r->get<std::string>() : std::string();
}

namespace {

struct LanHttpSplitUrl {
    std::string schemeHostPort;
    std::string pathPrefix;
};

LanHttpSplitUrl lanHttpSplit(const std::string& baseUrl) {
    const auto schemeEnd = baseUrl.find("://");
    if (schemeEnd == std::string::npos) throw LanConnectionError("URL du serveur invalide");
    const std::string scheme = baseUrl.substr(0, schemeEnd);
    if (scheme != "http" && scheme != "https") throw LanConnectionError("URL du serveur invalide");
    const auto pathStart = baseUrl.find('/', schemeEnd + 3);
    LanHttpSplitUrl split;
    split.schemeHostPort = baseUrl.substr(0, pathStart);
    if (split.schemeHostPort.size() <= schemeEnd + 3) throw LanConnectionError("URL du serveur invalide");
    // User information in the URL would put a secret where it can be logged.
    if (split.schemeHostPort.find('@') != std::string::npos) throw LanConnectionError("URL du serveur invalide");
    if (pathStart != std::string::npos) split.pathPrefix = baseUrl.substr(pathStart);
    while (!split.pathPrefix.empty() && split.pathPrefix.back() == '/') split.pathPrefix.pop_back();
    return split;
}

std::atomic<LanGuiThreadGuard::Probe> lanGuiThreadProbe{nullptr};
std::atomic<LanSessionEndedHook> lanSessionEndedHook{nullptr};

// Whatever the road (a read, a write, an operation, the heartbeat), an
// answer that the session ended reaches the connection that holds it.
void lanHttpTellEndedSession(const LanEndpoint& endpoint, int status, const std::string& body) {
    // A request sent without a session has none to lose, so its answer is not looked at.
    if (endpoint.session.empty() || !lanSaysSessionEnded(status, body)) return;
    const LanSessionEndedHook hook = lanSessionEndedHook.load();
    if (!hook) return;
    // lanSaysSessionEnded has already established that this body is a JSON object, which value()
    // requires.
    const Json answer = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    hook(endpoint.session, answer.value("reason", ""), answer.value("renewed", false));
}

std::atomic<LanGuiThreadGuard::Reporter> lanGuiThreadReporter{nullptr};

// The path without its query: the route a message names.
std::string lanHttpRoute(const std::string& method, const std::string& path) {
    // Without a "?" find gives npos and substr keeps the whole path; "/docs?x=1" gives "/docs".
    return method + " " + path.substr(0, path.find('?'));
}

void lanHttpCheckThread([[maybe_unused]] const std::string& method, [[maybe_unused]] const std::string& path) {
#ifndef NDEBUG
    // Loaded once into a local, so that the pointer tested for null is the one called even if
    // install runs meanwhile.
    const LanGuiThreadGuard::Probe probe = lanGuiThreadProbe.load();
    if (!probe || !probe()) return;
    const std::string call = lanHttpRoute(method, path);
    log::error("Appel LAN sur le fil de l'interface: " + call);
    if (const LanGuiThreadGuard::Reporter report = lanGuiThreadReporter.load()) report(call);
    throw LanCallOnGuiThread("LAN call on the GUI thread: " + call);
#endif
}

}  // namespace

void setLanSessionEndedHook(LanSessionEndedHook hook) { lanSessionEndedHook.store(hook); }

bool lanSaysSessionEnded(int status, const std::string& body) {
    // The text search spares parsing the other 403 answers; the parse below then decides, since
    // the word could stand anywhere in the body.
    if (status != 403 || body.find("\"sessionEnded\"") == std::string::npos) return false;
    const Json answer = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    return answer.is_object() && answer.value("error", "") == "session_required" &&
           answer.value("sessionEnded", false);
}

void LanGuiThreadGuard::install(Probe isGuiThread, Reporter report) {
    // The reporter goes in before the probe: a thread that already sees the new probe also finds
    // the reporter that goes with it.
    lanGuiThreadReporter.store(report);
    lanGuiThreadProbe.store(isGuiThread);
}

LanGuiThreadGuard::Reporter LanGuiThreadGuard::reporter() { return lanGuiThreadReporter.load(); }

bool LanGuiThreadGuard::compiledIn() {
#ifndef NDEBUG
    return true;
#else
    return false;
#endif
}

void LanRequestAbort::abort() {
    // Held across stop() as well: the scope's destructor needs the same mutex to unregister, so
    // the client cannot be destroyed while it is being stopped.
    std::lock_guard lock(mutex_);
    aborted_ = true;
    // Shutting the socket down is the one thread-safe way into a request in flight.
    if (client_) client_->stop();
}

bool LanRequestAbort::aborted() const {
    std::lock_guard lock(mutex_);
    return aborted_;
}

// Makes the client reachable from LanRequestAbort::abort for the request's duration.
class LanRequestAbortScope {
public:
    // The test of aborted_ and the registration share one lock, so an abort from another thread is
    // never lost: it comes either before, and the constructor throws, or after, and finds the
    // client to stop.
    LanRequestAbortScope(LanRequestAbort* abort, httplib::Client& client) : abort_(abort) {
        if (!abort_) return;
        std::lock_guard lock(abort_->mutex_);
        if (abort_->aborted_) throw LanConnectionError("Requête interrompue");
        abort_->client_ = &client;
    }
    ~LanRequestAbortScope() {
        if (!abort_) return;
        std::lock_guard lock(abort_->mutex_);
        abort_->client_ = nullptr;
    }
    LanRequestAbortScope(const LanRequestAbortScope&) = delete;
    LanRequestAbortScope& operator=(const LanRequestAbortScope&) = delete;

private:
    LanRequestAbort* abort_;
};

std::string lanAuthorizationHeader(const std::string& userName, const std::string& password) {
    if (userName.empty()) return {};
    const QByteArray raw = QByteArray::fromStdString(userName + ":" + password);
    return "Basic " + raw.toBase64().toStdString();
}

std::string lanRequestPath(const std::string& baseUrl, const std::string& path) {
    return lanHttpSplit(baseUrl).pathPrefix + path;
}

namespace {
// Per thread, so a mark does not follow work handed to another thread by itself; carried() takes
// it there.
thread_local bool lanBackgroundThread = false;
}  // namespace

// A scope can add the mark but not remove it: own false under a marked scope leaves it on. The
// destructor puts back the value found here, so nested scopes must end in reverse order, as locals
// do.
LanBackgroundScope::LanBackgroundScope(bool own) : previous_(lanBackgroundThread) {
    lanBackgroundThread = previous_ || own;
}

bool LanBackgroundScope::active() { return lanBackgroundThread; }

std::function<void()> LanBackgroundScope::carried(std::function<void()> work) {
    // active() is evaluated here, on the thread that hands the work over; the inner scope sets the
    // mark on the worker and restores that thread's own when work returns or throws.
    return [own = active(), work = std::move(work)] {
        const LanBackgroundScope mark(own);
        work();
    };
}

LanBackgroundScope::~LanBackgroundScope() { lanBackgroundThread = previous_; }

LanResponse lanRequest(const LanEndpoint& endpoint, const std::string& method, const std::string& path,
                       const std::string& body, std::chrono::milliseconds timeout, LanRequestAbort* abort) {
    // Comes before any URL check or socket, so a call from the wrong thread is refused even when
    // the server could not have been reached.
    lanHttpCheckThread(method, path);
    const LanHttpSplitUrl split = lanHttpSplit(endpoint.baseUrl);
    httplib::Client client(split.schemeHostPort);
    if (!client.is_valid()) throw LanConnectionError("URL du serveur invalide");
    // Headers and body leave in two writes: without it the body waits for
    // the server's delayed acknowledgement.
    client.set_tcp_nodelay(true);
    // Each limit covers its own phase, so the whole call can last longer than timeout.
    client.set_connection_timeout(timeout);
    client.set_read_timeout(timeout);
    client.set_write_timeout(timeout);
    httplib::Headers headers;
    // A bearer token takes precedence over the user name and password. With neither a token nor a
    // user name, auth is empty and no header is added.
    const std::string auth = endpoint.bearerToken.empty()
                                 ? lanAuthorizationHeader(endpoint.userName, endpoint.password)
                                 : "Bearer " + endpoint.bearerToken;
    if (!auth.empty()) headers.emplace("Authorization", auth);
    if (!endpoint.session.empty()) headers.emplace(kLanSessionHeader, endpoint.session);
    if (endpoint.background || lanBackgroundThread)
        headers.emplace(kLanBackgroundHeader, "1");
    headers.emplace(kLanVersionHeader, applicationVersion());
    const std::string fullPath = split.pathPrefix + path;
    // Method names are matched exactly, in capitals. Another one throws std::invalid_argument
    // rather than LanConnectionError, as it is a mistake of the caller and not a network failure.
    // body is not used for GET and DELETE.
    auto send = [&]() -> httplib::Result {
        if (method == "GET") return client.Get(fullPath, headers);
        if (method == "PUT") return client.Put(fullPath, headers, body, endpoint.contentType);
        if (method == "POST") return client.Post(fullPath, headers, body, endpoint.contentType);
        if (method == "DELETE") return client.Delete(fullPath, headers);
        throw std::invalid_argument("méthode HTTP non prise en charge: " + method);
    };
    // Declared after client, so it unregisters before the client is destroyed, on the throwing
    // paths too.
    const LanRequestAbortScope scope(abort, client);
    const httplib::Result result = send();
    // Tested before the result, since a stopped socket would otherwise read as an unreachable
    // server. An answer that arrived just before the abort is dropped too.
    if (abort && abort->aborted()) throw LanConnectionError("Requête interrompue");
    if (!result) throw LanConnectionError("Serveur LAN injoignable: " + httpFailureText(result.error()));
    lanHttpTellEndedSession(endpoint, result->status, result->body);
    return LanResponse{result->status, result->body};
}

std::string httpFailureText(httplib::Error error) {
    switch (error) {
        case httplib::Error::Connection: return "connexion impossible";
        case httplib::Error::Read: return "réponse interrompue";
        case httplib::Error::Write: return "envoi interrompu";
        case httplib::Error::ConnectionTimeout: return "délai de connexion dépassé";
        case httplib::Error::Canceled: return "requête annulée";
        case httplib::Error::BindIPAddress: return "adresse locale indisponible";
        case httplib::Error::SSLConnection:
        case httplib::Error::SSLLoadingCerts: return "connexion sécurisée impossible";
        case httplib::Error::SSLServerVerification: return "certificat du serveur refusé";
        default: return "erreur réseau";
    }
}

}  // namespace tavrin
