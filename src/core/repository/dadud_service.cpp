#include "core/repository/dadud_service.h"

#include <QSysInfo>

#include "core/services/administrator_changes.h"

#include "platform/dispatcher.h"
#include "platform/build_info.h"
#include "platform/json.h"
#include "platform/log.h"
#include "platform/plugins/plugins.h"

namespace tavrin {

DadudService& DadudService::instance() {
    static DadudService service{Options{}};
    return service;
}

namespace {

// The connections of this process, told of the sessions the server ended.
// Recursive: what a connection does when told (its listeners, on the thread
// that met the answer when the main dispatcher runs at once) may meet such
// an answer again.
std::recursive_mutex& dadudConnectionsMutex() {
    static std::recursive_mutex m;
    return m;
}
std::vector<DadudService*>& dadudConnections() {
    static std::vector<DadudService*> all;
    return all;
}

void dadudSessionEnded(const std::string& token, const std::string& reason, bool renewed) {
    std::lock_guard lock(dadudConnectionsMutex());
    for (DadudService* c : dadudConnections()) c->noteSessionEnded(token, reason, renewed);
}

std::string dadudRequestFailure(const std::string& path, const LanResponse& response) {
    return "GET " + path + " : réponse inattendue (statut " + std::to_string(response.status) + ")";
}

// A request that met no answer, with the time it waited: a connection the
// server or the network dropped ends at once, a server that never answered
// at the time-out.
std::string dadudTransportFailure(const std::string& path, const LanConnectionError& e,
                                  std::chrono::steady_clock::time_point since) {
    const auto waited =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count();
    return "GET " + path + " : " + e.what() + " après " + std::to_string(waited) + " ms";
}

}  // namespace

DadudService::DadudService(Options options) : options_(std::move(options)) {
    setLanSessionEndedHook(&dadudSessionEnded);
    std::lock_guard lock(dadudConnectionsMutex());
    dadudConnections().push_back(this);
}

DadudService::~DadudService() {
    std::lock_guard lock(dadudConnectionsMutex());
    std::erase(dadudConnections(), this);
}

void DadudService::noteSessionEnded(const std::string& token, const std::string& reason, bool renewed) {
    {
        std::lock_guard lock(mutex_);
        // Another session by now (the user signed in again, or the one her
        // own password change answered): nothing ended here.
        if (renewed || token.empty() || session_ != token) return;
        session_.clear();
    }
    log::info("Session LAN terminée par le serveur: " + reason);
    sessionEnded_.set(reason.empty() ? std::string("Votre session a pris fin : reconnectez-vous.") : reason);
}

void DadudService::checkSession() {
    const auto current = endpoint();
    if (!current || current->session.empty()) return;
    try {
        // An ended session is told through the answer itself (see above).
        lanRequest(*current, "GET", "/tavrin_erp/_session", {}, options_.pingTimeout);
    } catch (const std::exception&) {
        // A server away ends nothing here.
    }
}

Preferences& DadudService::preferences() const {
    return options_.preferences ? *options_.preferences : plugins::preferences();
}

SecureKeyStore& DadudService::secrets() const {
    return options_.secrets ? *options_.secrets : plugins::secureKeyStore();
}

std::string DadudService::buildInfoUrl(const std::string& url) {
    if (!url.empty() && url.back() == '/') return url;
    return url + "/";
}

bool DadudService::saysRemoved(int status, const std::string& body) {
    if (status != 403) return false;
    const Json answer = Json::parse(body, nullptr, /*allow_exceptions=*/false);
    return answer.is_object() && json::stringOr(answer, "error", "") == "machine_removed";
}

std::string DadudService::waitText(std::int64_t seconds) {
    return "Trop de mots de passe refusés depuis ce poste : réessayez dans " +
           std::to_string(std::max<std::int64_t>(seconds, 1)) + " s";
}

bool DadudService::askServerInfo(const LanEndpoint& endpoint, bool* unauthorized, std::int64_t* waitSeconds,
                                 std::string* failure) const {
    *unauthorized = false;
    const auto since = std::chrono::steady_clock::now();
    try {
        const LanResponse response = lanRequest(endpoint, "GET", "/", {}, options_.connectTimeout);
        if (response.status == 401) *unauthorized = true;
        if (saysRemoved(response.status, response.body)) removed_.store(true);
        if (failure) *failure = dadudRequestFailure("/", response);
        const Json info = Json::parse(response.body);
        if (!info.is_object()) return false;
        if (response.status == 503 && waitSeconds)
            if (const auto wait = info.find("retryAfter"); wait != info.end() && wait->is_number_integer())
                *waitSeconds = wait->get<std::int64_t>();
        const auto uuid = info.find("uuid");
        const auto version = info.find("version");
        return uuid != info.end() && uuid->is_string() && version != info.end() && version->is_string();
    } catch (const LanConnectionError& e) {
        if (failure) *failure = dadudTransportFailure("/", e, since);
        return false;
    } catch (const std::exception&) {
        return false;
    }
}

// Whether the credential may use the document API: the server answers its
// meta information only to the accounts machines connect with. reason: the
// server's own text of a refusal (403).
bool DadudService::askDocumentAccess(const LanEndpoint& endpoint, std::string* reason, std::string* failure) const {
    const auto since = std::chrono::steady_clock::now();
    try {
        const LanResponse response = lanRequest(endpoint, "GET", "/tavrin_erp/_meta", {}, options_.connectTimeout);
        if (response.status == 200) return true;
        *failure = dadudRequestFailure("/tavrin_erp/_meta", response);
        if (saysRemoved(response.status, response.body)) removed_.store(true);
        if (response.status == 403)
            if (std::string r = lanAnswerReason(response.body); !r.empty()) *reason = std::move(r);
    } catch (const LanConnectionError& e) {
        *failure = dadudTransportFailure("/tavrin_erp/_meta", e, since);
    } catch (const std::exception&) {
    }
    return false;
}

bool DadudService::connect(const std::string& url, const std::string& userName, const std::string& password) {
    {
        std::lock_guard lock(mutex_);
        lastError_.reset();
        lastRefusal_.reset();
    }
    const LanEndpoint candidate{url, userName, password};
    bool unauthorized = false;
    std::string reason;
    // What this attempt's last check met short of the expected answer (a
    // status, or the transport's own failure): the refused connection's
    // warning says it, so that a server too slow, gone or refusing is told
    // apart. Kept by this call alone: two threads connecting at once each
    // tell their own.
    std::string failure;
    // Without a user name every request of the connection would be refused.
    const bool named = !userName.empty();
    const bool ok = named && askServerInfo(candidate, &unauthorized, nullptr, &failure) &&
                    askDocumentAccess(candidate, &reason, &failure);
    // A machine removed from the server hears it at its first request,
    // the server information included.
    if (!ok && reason.empty() && removed_.load()) reason = kRemoved;
    {
        std::lock_guard lock(mutex_);
        if (ok) {
            endpoint_ = candidate;
            removed_.store(false);
        } else {
            endpoint_.reset();
            if (!reason.empty()) lastRefusal_ = reason;
            lastError_ = !named          ? std::string(kUserNameRequired)
                         : reason.empty() ? std::string(kConnectFailed)
                                          : std::string(kConnectFailed) + " : " + reason;
        }
    }
    connected_.set(ok);
    serverUrl_.set(ok ? url : std::string{});
    if (!ok)
        log::warning(std::string("Connexion au serveur LAN impossible: ") + url +
                     (failure.empty() ? std::string() : " (" + failure + ")"));
    return ok;
}

bool DadudService::connectLocal(const std::string& userName, const std::string& password) {
    {
        std::lock_guard lock(mutex_);
        lastError_.reset();
    }
    const LanEndpoint candidate{options_.localUrl, userName, password};
    bool unauthorized = false;
    const bool ok = askServerInfo(candidate, &unauthorized);
    {
        std::lock_guard lock(mutex_);
        if (ok) {
            endpoint_ = candidate;
        } else {
            endpoint_.reset();
        }
    }
    serverUrl_.set(ok ? candidate.baseUrl : std::string{});
    return ok;
}

std::string DadudService::savedPassword() const {
    if (auto secret = secrets().read(kPasswordSecret)) return *secret;
    // A password that an older version kept in the plain preferences moves to
    // the secure store on first read.
    Preferences& prefs = preferences();
    if (auto legacy = prefs.getString(kPasswordSecret)) {
        try {
            secrets().write(kPasswordSecret, *legacy);
            prefs.remove(kPasswordSecret);
        } catch (const std::exception& e) {
            log::warning(std::string("Mot de passe LAN non déplacé vers le coffre: ") + e.what());
        }
        return *legacy;
    }
    return {};
}

bool DadudService::initialize() {
    if (isInitialized()) return true;
    Preferences& prefs = preferences();
    const std::string url = prefs.getString(kUrlPreference).value_or("");
    if (url.empty()) return false;
    const std::string user = prefs.getString(kUserPreference).value_or("");
    return connect(url, user, savedPassword());
}

bool DadudService::savedPasswordMissing() const {
    Preferences& prefs = preferences();
    if (prefs.getString(kUrlPreference).value_or("").empty()) return false;
    return !secrets().read(kPasswordSecret) && !prefs.getString(kPasswordSecret);
}

bool DadudService::reconnectWithPassword(const std::string& password) {
    Preferences& prefs = preferences();
    const std::string url = prefs.getString(kUrlPreference).value_or("");
    if (url.empty()) return false;
    const std::string user = prefs.getString(kUserPreference).value_or("");
    // A joined machine whose key store lost its credential joins again with
    // the password of the administrator who joined it; the new credential
    // is held for the session, the key store (main thread only) left as it is.
    if (isMachineCredential(user)) {
        const auto joined = join(url, prefs.getString(kJoinedByPreference).value_or(""), password);
        if (!joined || !connect(url, joined->first, joined->second)) return false;
        // The new secret is the machine's from now on: kept for the next
        // start (the old one opens nothing any more), by the key store's
        // own thread.
        Dispatcher::main().post([this, alive = std::weak_ptr<int>(alive_), joined = *joined] {
            if (alive.expired()) return;
            try {
                secrets().write(kPasswordSecret, joined.second);
                preferences().setString(kUserPreference, joined.first);
            } catch (const std::exception& e) {
                log::warning(std::string("Identifiants du poste non enregistrés: ") + e.what());
            }
        });
        return true;
    }
    // The connection holds the password for the session; the key store,
    // which answers on the main thread only, is left as it is.
    return connect(url, user, password);
}

bool DadudService::isMachineCredential(const std::string& userName) { return userName.starts_with("poste-"); }

std::optional<std::pair<std::string, std::string>> DadudService::join(const std::string& url,
                                                                      const std::string& adminName,
                                                                      const std::string& adminPassword,
                                                                      bool* olderServer) {
    const auto fail = [&](const std::string& error, const std::string& refusal = {}) {
        std::lock_guard lock(mutex_);
        lastError_ = error;
        if (!refusal.empty()) lastRefusal_ = refusal;
        return std::nullopt;
    };
    {
        std::lock_guard lock(mutex_);
        lastError_.reset();
        lastRefusal_.reset();
    }
    if (adminName.empty()) return fail(kUserNameRequired);
    const LanEndpoint admin{url, adminName, adminPassword};
    bool unauthorized = false;
    std::int64_t wait = 0;
    if (!askServerInfo(admin, &unauthorized, &wait)) return fail(wait > 0 ? waitText(wait) : kConnectFailed);
    LanResponse response;
    try {
        std::string name = QSysInfo::machineHostName().toStdString();
        if (name.empty()) name = "poste";
        // The version it runs, listed with the joined machines.
        Json body{{"name", name}, {"version", applicationVersion()}};
        // A machine joined before (its key store lost its secret, or the
        // server removed it) names itself: the server keeps one record per
        // machine and replaces its secret.
        const std::string saved = preferences().getString(kUserPreference).value_or("");
        if (isMachineCredential(saved)) body["machine"] = saved.substr(std::string_view("poste-").size());
        response = lanRequest(admin, "POST", "/tavrin_erp/_machines", body.dump(), options_.connectTimeout);
    } catch (const std::exception&) {
        return fail(kConnectFailed);
    }
    if (response.status == 404) {
        if (olderServer) *olderServer = true;
        return fail(std::string(kConnectFailed) + " : " + kOlderServer);
    }
    if (response.status == 503) {
        const Json answer = Json::parse(response.body, nullptr, /*allow_exceptions=*/false);
        const auto w = answer.is_object() ? answer.find("retryAfter") : answer.end();
        return fail(waitText(w != answer.end() && w->is_number_integer() ? w->get<std::int64_t>() : 1));
    }
    if (response.status != 200) {
        const std::string reason = lanAnswerReason(response.body);
        return fail(reason.empty() ? std::string(kConnectFailed) : std::string(kConnectFailed) + " : " + reason,
                    response.status == 403 ? reason : std::string());
    }
    const Json answer = Json::parse(response.body, nullptr, /*allow_exceptions=*/false);
    const auto user = answer.is_object() ? answer.find("user") : answer.end();
    const auto secret = answer.is_object() ? answer.find("secret") : answer.end();
    if (!answer.is_object() || user == answer.end() || !user->is_string() || secret == answer.end() ||
        !secret->is_string())
        return fail(kConnectFailed);
    return std::pair{user->get<std::string>(), secret->get<std::string>()};
}

bool DadudService::saveAndConnect(const std::string& url, const std::string& userName, const std::string& password,
                                  const std::optional<std::string>& serverMachineId) {
    // Finding the same server machine at a new address is no change of
    // server; pointing this machine at another one is an administrator's.
    const bool memeServeur = serverMachineId && !serverMachineId->empty() && serverMachineId == getLastServerMachineId();
    if (!memeServeur) AdministratorChanges::require();
    // The administrator's password goes to the server once and stays
    // nowhere: the machine keeps the credential the server gave it.
    std::pair<std::string, std::string> credential{userName, password};
    bool joining = !isMachineCredential(userName);
    if (joining) {
        bool olderServer = false;
        auto joined = join(url, userName, password, &olderServer);
        if (joined) {
            credential = std::move(*joined);
        } else if (olderServer) {
            // A server of an earlier version joins no machine: this machine
            // keeps the road that server understands (the administrator's
            // credential) until the server is upgraded, then joins again.
            joining = false;
        } else {
            connected_.set(false);
            return false;
        }
    }
    const bool ok = connect(url, credential.first, credential.second);
    if (!ok) return false;
    Preferences& prefs = preferences();
    prefs.setString(kUrlPreference, url);
    prefs.setString(kUserPreference, credential.first);
    secrets().write(kPasswordSecret, credential.second);
    if (joining) prefs.setString(kJoinedByPreference, userName);
    if (serverMachineId && !serverMachineId->empty()) prefs.setString(kLastServerPreference, *serverMachineId);
    // This machine is a LAN client from now on: it no longer starts its own server.
    prefs.setBool(kClientModeLockedPreference, true);
    prefs.setBool(kServerEnabledPreference, false);
    return true;
}

DadudService::Standing DadudService::standing() {
    const auto current = endpoint();
    if (!current || current->baseUrl == options_.localUrl || current->userName == "tavrin-local") return Standing::ok;
    try {
        if (isMachineCredential(current->userName)) {
            const LanResponse response =
                lanRequest(*current, "GET", "/tavrin_erp/_meta", {}, options_.pingTimeout);
            if (!saysRemoved(response.status, response.body)) return Standing::ok;
            removed_.store(true);
            return Standing::removed;
        }
        // Only a server that joins machines lists them; one of an earlier
        // version does not know the route.
        const LanResponse response = lanRequest(*current, "GET", "/tavrin_erp/_machines", {}, options_.pingTimeout);
        return response.status == 200 ? Standing::rejoinRequired : Standing::ok;
    } catch (const std::exception&) {
        return Standing::ok;
    }
}

void DadudService::setSession(std::string token) {
    std::lock_guard lock(mutex_);
    session_ = std::move(token);
}

bool DadudService::hasSession() const {
    std::lock_guard lock(mutex_);
    return !session_.empty();
}

std::function<void()> DadudService::beginEndSession() {
    std::optional<LanEndpoint> ending;
    {
        std::lock_guard lock(mutex_);
        if (session_.empty() || !endpoint_) {
            session_.clear();
            return {};
        }
        ending = endpoint_;
        ending->session = std::exchange(session_, {});
    }
    const std::chrono::milliseconds timeout = options_.pingTimeout;
    return [ending = std::move(*ending), timeout] {
        try {
            lanRequest(ending, "DELETE", "/tavrin_erp/_session", {}, timeout);
        } catch (const std::exception&) {
            // A server away: the session ends there by its idle time.
        }
    };
}

void DadudService::disconnect() {
    AdministratorChanges::require();
    {
        std::lock_guard lock(mutex_);
        endpoint_.reset();
        session_.clear();
    }
    serverUrl_.set({});
    Preferences& prefs = preferences();
    prefs.remove(kJoinedByPreference);
    prefs.remove(kUrlPreference);
    prefs.remove(kUserPreference);
    prefs.remove(kPasswordSecret);
    secrets().remove(kPasswordSecret);
    prefs.remove(kLastServerPreference);
}

bool DadudService::ping() {
    // Always the machine's own look at its server, and so is what the
    // screens do on hearing whether it answers.
    const LanBackgroundScope own;
    const auto current = endpoint();
    bool answering = false;
    if (current) {
        try {
            const LanResponse response = lanRequest(*current, "GET", "/", {}, options_.pingTimeout);
            answering = response.status < 500;
            if (saysRemoved(response.status, response.body)) removed_.store(true);
        } catch (const std::exception&) {
            answering = false;
        }
    }
    connected_.set(answering);
    return answering;
}

std::optional<std::string> DadudService::getLastServerMachineId() const {
    return preferences().getString(kLastServerPreference);
}

std::string DadudService::savedUrl() const { return preferences().getString(kUrlPreference).value_or(""); }

std::string DadudService::savedUserName() const {
    return preferences().getString(kUserPreference).value_or("");
}

bool DadudService::isInitialized() const {
    std::lock_guard lock(mutex_);
    return endpoint_.has_value();
}

std::optional<std::string> DadudService::baseUrl() const {
    std::lock_guard lock(mutex_);
    if (!endpoint_) return std::nullopt;
    return endpoint_->baseUrl;
}

std::optional<std::string> DadudService::lastError() const {
    std::lock_guard lock(mutex_);
    return lastError_;
}

std::optional<std::string> DadudService::lastRefusal() const {
    std::lock_guard lock(mutex_);
    return lastRefusal_;
}

std::string DadudService::userName() const {
    std::lock_guard lock(mutex_);
    return endpoint_ ? endpoint_->userName : std::string{};
}

std::optional<LanEndpoint> DadudService::endpoint() const {
    std::lock_guard lock(mutex_);
    if (!endpoint_) return std::nullopt;
    LanEndpoint out = *endpoint_;
    out.session = session_;
    return out;
}

}  // namespace tavrin
