#include "core/repository/dadud_service.h"

#include "core/services/administrator_changes.h"

#include "platform/json.h"
#include "platform/log.h"
#include "platform/plugins/plugins.h"

namespace tavrin {

DadudService& DadudService::instance() {
    static DadudService service{Options{}};
    return service;
}

DadudService::DadudService(Options options) : options_(std::move(options)) {}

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

bool DadudService::askServerInfo(const LanEndpoint& endpoint, bool* unauthorized) const {
    *unauthorized = false;
    try {
        const LanResponse response = lanRequest(endpoint, "GET", "/", {}, options_.connectTimeout);
        if (response.status == 401) *unauthorized = true;
        const Json info = Json::parse(response.body);
        if (!info.is_object()) return false;
        const auto uuid = info.find("uuid");
        const auto version = info.find("version");
        return uuid != info.end() && uuid->is_string() && version != info.end() && version->is_string();
    } catch (const std::exception&) {
        return false;
    }
}

// Whether the credential may use the document API: the server answers its
// meta information only to the accounts machines connect with. reason: the
// server's own text of a refusal (403).
bool DadudService::askDocumentAccess(const LanEndpoint& endpoint, std::string* reason) const {
    try {
        const LanResponse response = lanRequest(endpoint, "GET", "/tavrin_erp/_meta", {}, options_.connectTimeout);
        if (response.status == 200) return true;
        if (response.status == 403)
            if (std::string r = lanAnswerReason(response.body); !r.empty()) *reason = std::move(r);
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
    // Without a user name every request of the connection would be refused.
    const bool named = !userName.empty();
    const bool ok = named && askServerInfo(candidate, &unauthorized) && askDocumentAccess(candidate, &reason);
    {
        std::lock_guard lock(mutex_);
        if (ok) {
            endpoint_ = candidate;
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
    if (!ok) log::warning(std::string("Connexion au serveur LAN impossible: ") + url);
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
    // The connection holds the password for the session; the key store,
    // which answers on the main thread only, is left as it is.
    return connect(url, prefs.getString(kUserPreference).value_or(""), password);
}

bool DadudService::saveAndConnect(const std::string& url, const std::string& userName, const std::string& password,
                                  const std::optional<std::string>& serverMachineId) {
    // Finding the same server machine at a new address is no change of
    // server; pointing this machine at another one is an administrator's.
    const bool memeServeur = serverMachineId && !serverMachineId->empty() && serverMachineId == getLastServerMachineId();
    if (!memeServeur) AdministratorChanges::require();
    const bool ok = connect(url, userName, password);
    if (!ok) return false;
    Preferences& prefs = preferences();
    prefs.setString(kUrlPreference, url);
    prefs.setString(kUserPreference, userName);
    secrets().write(kPasswordSecret, password);
    if (serverMachineId && !serverMachineId->empty()) prefs.setString(kLastServerPreference, *serverMachineId);
    // This machine is a LAN client from now on: it no longer starts its own server.
    prefs.setBool(kClientModeLockedPreference, true);
    prefs.setBool(kServerEnabledPreference, false);
    return true;
}

void DadudService::disconnect() {
    AdministratorChanges::require();
    {
        std::lock_guard lock(mutex_);
        endpoint_.reset();
    }
    serverUrl_.set({});
    Preferences& prefs = preferences();
    prefs.remove(kUrlPreference);
    prefs.remove(kUserPreference);
    prefs.remove(kPasswordSecret);
    secrets().remove(kPasswordSecret);
    prefs.remove(kLastServerPreference);
}

bool DadudService::ping() {
    const auto current = endpoint();
    bool answering = false;
    if (current) {
        try {
            answering = lanRequest(*current, "GET", "/", {}, options_.pingTimeout).status < 500;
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
    return endpoint_;
}

}  // namespace tavrin
