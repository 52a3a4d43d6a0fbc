#include "core/services/auth_service.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <exception>
#include <type_traits>

#include "core/audit/audit_service.h"
#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/lan_http.h"
#include "core/services/mongo_sync_service.h"
#include "features/users/services/user_service.h"
#include "features/users/services/user_session_lock_service.h"
#include "platform/build_info.h"
#include "platform/log.h"
#include "platform/password_hash.h"

namespace tavrin {

using users::PermissionGroup;
using users::User;

namespace {

std::string authTrimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n\f\v");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n\f\v");
    return text.substr(first, last - first + 1);
}

// The user service belongs to the main thread; the login screen calls this
// service from a worker so that the network waits never freeze the window.
template <class F>
auto onMainThread(F&& fn) -> decltype(fn()) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() == app->thread()) return fn();
    using R = decltype(fn());
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(app, [&] { fn(); }, Qt::BlockingQueuedConnection);
    } else {
        std::optional<R> out;
        std::exception_ptr failure;
        QMetaObject::invokeMethod(
            app,
            [&] {
                try {
                    out = fn();
                } catch (...) {
                    failure = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (failure) std::rethrow_exception(failure);
        return std::move(*out);
    }
}

}  // namespace

LanCredentialsRefusedException::LanCredentialsRefusedException()
    : std::runtime_error(DadudService::kConnectFailed) {}
LanCredentialsRefusedException::LanCredentialsRefusedException(const std::string& reason)
    : std::runtime_error(reason) {}

SignInWaitException::SignInWaitException(std::int64_t seconds)
    : std::runtime_error("Trop de mots de passe refusés sur ce poste ou pour ce compte : réessayez dans " + std::to_string(seconds) +
                         " s"),
      seconds_(seconds) {}

AuthService& AuthService::instance() {
    static AuthService service(Options{});
    return service;
}

AuthService::AuthService(Options options) : options_(options) {}

IsarDatabaseService& AuthService::database() const {
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}
DadudService& AuthService::connection() const {
    return options_.connection ? *options_.connection : DadudService::instance();
}
users::UserService& AuthService::userService() const {
    return options_.users ? *options_.users : users::UserService::instance();
}
users::UserSessionLockService& AuthService::lock() const {
    return options_.lock ? *options_.lock : users::UserSessionLockService::instance();
}
AuditService& AuthService::audit() const { return options_.audit ? *options_.audit : AuditService::instance(); }

bool AuthService::usesLanPath() const {
    // A client machine has no local database; the server machine's own
    // document client is connected to its embedded server, so it reads its
    // accounts through the server like every other machine.
    const bool clientMode = database().isInitialized() && !database().hasDatabase();
    return clientMode || connection().isInitialized();
}

std::optional<User> AuthService::authenticate(const std::string& username, const std::string& password) {
    const std::string name = authTrimmed(username);
    const bool lan = usesLanPath();
    const char* mode = lan ? "lan" : "local";

    std::optional<User> user;
    bool journaled = false;
    if (lan) {
        user = authenticateRemote(name, password, journaled);
    } else {
        user = onMainThread([&] {
            userService().initialize();
            return userService().login(name, password);
        });
    }

    if (!user) {
        if (!journaled) journalRefusedSignIn(name, mode);
        return std::nullopt;
    }
    try {
        audit().log("login", Json{{"utilisateur", user->username}, {"nomComplet", user->fullName()}, {"mode", mode}},
                    user->id);
    } catch (const std::exception&) {
    }
    return user;
}

void AuthService::journalRefusedSignIn(const std::string& username, const char* mode) {
    if (username.empty()) return;
    try {
        audit().logSystem({.actionKey = "login_failed",
                           .after = Json{{"raison", "Identifiants invalides"}, {"mode", mode}},
                           .collection = "users",
                           .module = "auth",
                           .recordId = username,
                           .before = Json::object()});
    } catch (const std::exception&) {
    }
}

std::optional<User> AuthService::authenticateRemote(const std::string& username, const std::string& password,
                                                    bool& journaled) {
    const LanEndpoint endpoint = serverEndpoint();
    LanResponse response;
    try {
        response = lanRequest(endpoint, "POST", "/tavrin_erp/_session",
                              Json{{"username", username}, {"password", password}, {"version", applicationVersion()}}
                                  .dump(),
                              options_.timeout);
    } catch (const std::exception&) {
        throw ServerUnavailableException();
    }
    const Json answer = Json::parse(response.body, nullptr, /*allow_exceptions=*/false);
    const std::string error = answer.is_object() ? json::stringOr(answer, "error", "") : std::string();
    // A server of an earlier version opens no session: the accounts are
    // checked here, as that version's tills do.
    if (response.status == 404) return authenticateFromUsersDocument(username, password);
    // A machine still connected with an administrator's credential (joined
    // the earlier way) signs nobody in: each sale would be refused after the
    // money was taken. It says so before anyone sells, and how to join again.
    if (response.status == 403 && error == "rejoin_required")
        throw LanCredentialsRefusedException(DadudService::kRejoinRequired);
    if (response.status == 403 && error == "machine_removed")
        throw LanCredentialsRefusedException(DadudService::kRemoved);
    if (response.status == 401) throw LanCredentialsRefusedException();
    if (response.status == 429 || response.status == 503) {
        const auto wait = answer.is_object() ? answer.find("retryAfter") : answer.end();
        // The address's own wait (its credential is not checked meanwhile)
        // names no figure in the body: the Retry-After's lower bound.
        throw SignInWaitException(wait != answer.end() && wait->is_number_integer() ? wait->get<std::int64_t>() : 1);
    }
    if (response.status == 403 && error == "wrong_password") {
        journaled = true;
        return std::nullopt;
    }
    if (response.status != 200) {
        const std::string reason = lanAnswerReason(response.body);
        if (reason.empty()) throw ServerUnavailableException();
        throw std::runtime_error(reason);
    }
    const auto account = answer.is_object() ? answer.find("user") : answer.end();
    if (account == answer.end() || !account->is_object()) throw ServerUnavailableException();
    User user = withGroupRights(User::fromJson(*account), fetchGroups());
    // The server machine's own screens get no session: they name their user.
    connection().setSession(json::stringOr(answer, "token", ""));
    if (!lock().tryLock(user.id)) {
        // The password was right: the user hears that the lease was not
        // taken, never that the password is wrong.
        if (auto end = connection().beginEndSession()) end();
        throw LanCredentialsRefusedException(kLeaseRefused);
    }
    startSignedIn(user);
    return user;
}

std::optional<User> AuthService::authenticateFromUsersDocument(const std::string& username,
                                                               const std::string& password) {
    const Json usersDoc = fetchServerDoc("users.json");
    const auto list = usersDoc.find("users");
    if (list == usersDoc.end() || !list->is_array()) throw std::runtime_error(kUsersMissing);
    std::vector<User> accounts;
    for (const auto& element : *list) {
        if (element.is_object()) accounts.push_back(User::fromJson(element));
    }
    auto user = resolveUser(accounts, fetchGroups(), username, password);
    if (!user) return std::nullopt;
    startSignedIn(*user);
    return user;
}

std::vector<PermissionGroup> AuthService::fetchGroups() {
    std::vector<PermissionGroup> groups;
    try {
        const Json groupsDoc = fetchServerDoc("permission_groups.json");
        const auto g = groupsDoc.find("permission_groups");
        if (g != groupsDoc.end() && g->is_array()) {
            for (const auto& element : *g) {
                if (element.is_object()) groups.push_back(PermissionGroup::fromJson(element));
            }
        }
    } catch (const std::exception&) {
        // Without groups the account's own rights apply.
        groups.clear();
    }
    return groups;
}

void AuthService::startSignedIn(const User& user) {
    onMainThread([&] {
        userService().setCurrentUser(user);
        lock().startHeartbeat(user.id);
    });
}

std::optional<User> AuthService::resolveUser(const std::vector<User>& accounts, const std::vector<PermissionGroup>& groups,
                                             const std::string& username, const std::string& password) {
    const auto it = std::find_if(accounts.begin(), accounts.end(),
                                 [&](const User& u) { return u.username == username && u.isActive; });
    if (it == accounts.end()) return std::nullopt;
    // The shared check: the salted form, and the older plain SHA-256 one.
    if (!verifyPassword(password, it->passwordHash)) return std::nullopt;
    if (!lock().tryLock(it->id)) return std::nullopt;
    if (passwordNeedsRehash(it->passwordHash)) writeBackRehash(*it, password);
    return withGroupRights(*it, groups);
}

User AuthService::withGroupRights(User account, const std::vector<PermissionGroup>& groups) {
    std::optional<std::string> groupName = account.groupName;
    users::PermissionMap permissions;
    if (!account.isAdmin && account.groupId && !groups.empty()) {
        const auto group = std::find_if(groups.begin(), groups.end(), [&](const PermissionGroup& g) {
            return g.id == *account.groupId && g.isActive;
        });
        if (group != groups.end()) {
            groupName = group->name;
            permissions = group->permissions;
        }
    }
    // A group that grants something replaces the account's own rights.
    if (permissions.empty()) permissions = account.directPermissions;

    account.directPermissions = permissions;
    account.groupName = groupName;
    account.lastLogin = DateTime::now();
    return account;
}

void AuthService::writeBackRehash(User account, const std::string& password) {
    // The account as read, its own rights: only the hash and the stamp move.
    // A failure leaves the old hash, which still signs in.
    try {
        account.passwordHash = hashPassword(password);
        account.updatedAt = MongoSyncService::now();
        database().updateUser(account);
    } catch (const std::exception& e) {
        log::warning(std::string("mise à jour du mot de passe impossible: ") + e.what());
    }
}

LanEndpoint AuthService::serverEndpoint() {
    if (!connection().isInitialized() && !connection().initialize()) throw ServerUnavailableException();
    // The connection's own credentials: the loopback one on the server
    // machine, the machine's own on a client machine.
    const auto endpoint = connection().endpoint();
    if (!endpoint || endpoint->baseUrl.empty()) throw ServerUnavailableException();
    return *endpoint;
}

Json AuthService::fetchServerDoc(const std::string& fileName) {
    const auto endpoint = std::optional<LanEndpoint>(serverEndpoint());
    LanResponse response;
    try {
        response = lanRequest(*endpoint, "GET", "/tavrin_erp/col:" + fileName, "", options_.timeout);
    } catch (const std::exception&) {
        throw ServerUnavailableException();
    }
    if (response.status == 401) throw LanCredentialsRefusedException();
    if (response.status != 200) throw ServerUnavailableException();
    Json body;
    try {
        body = Json::parse(response.body);
    } catch (const std::exception&) {
        throw ServerUnavailableException();
    }
    if (!body.is_object()) throw ServerUnavailableException();
    return body;
}

}  // namespace tavrin
