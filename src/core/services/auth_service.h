#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/repository/lan_http.h"
#include "features/users/models/permission_group.h"
#include "features/users/models/user.h"
#include "platform/json.h"

namespace tavrin {

class AuditService;
class DadudService;
class IsarDatabaseService;

namespace users {
class UserService;
class UserSessionLockService;
}  // namespace users

// The LAN server could not be reached or did not answer properly. Carries no
// message: the login screen has its own text for it.
class ServerUnavailableException : public std::exception {
public:
    const char* what() const noexcept override { return ""; }
};

// The LAN server answered 401: the credentials this machine connects with
// are refused. Not a wrong password of the person signing in.
class LanCredentialsRefusedException : public std::runtime_error {
public:
    LanCredentialsRefusedException();
    // The server's own word for this machine: it must join again, or it was
    // removed from the server.
    explicit LanCredentialsRefusedException(const std::string& reason);
};

// Too many wrong passwords were typed at this machine (or from its address):
// the server checks none until the wait is over.
class SignInWaitException : public std::runtime_error {
public:
    explicit SignInWaitException(std::int64_t seconds);
    std::int64_t seconds() const { return seconds_; }

private:
    std::int64_t seconds_;
};

// Turns a user name and a password into the signed-in user, through the
// site's LAN server when this machine works with one (the server machine
// included, which reads its own server), else through the local accounts
// of the user service. Holds no state; main thread, but every call may
// block on the network: the login screen calls it from a worker.
class AuthService {
public:
    static constexpr const char* kUsersMissing = "Collection users.json introuvable sur le serveur";
    // The server refused this machine the user's lease though her password
    // was right.
    static constexpr const char* kLeaseRefused =
        "La session de ce compte n'a pas pu être ouverte sur ce poste : réessayez dans un instant.";
    static constexpr std::chrono::milliseconds kRequestTimeout{8000};

    struct Options {
        // Null: the process-wide ones.
        IsarDatabaseService* database = nullptr;
        DadudService* connection = nullptr;
        users::UserService* users = nullptr;
        users::UserSessionLockService* lock = nullptr;
        AuditService* audit = nullptr;
        std::chrono::milliseconds timeout = kRequestTimeout;
    };

    static AuthService& instance();
    explicit AuthService(Options options);

    // The signed-in user, or none when the name or the password is refused
    // (a refused session lock too). Throws ServerUnavailableException,
    // LanCredentialsRefusedException, SignInWaitException, or a runtime_error
    // with kUsersMissing. Through the LAN server, the server checks the
    // password and opens the user's session at this machine, which the
    // connection then sends with every request.
    std::optional<users::User> authenticate(const std::string& username, const std::string& password);

    // Which path a sign-in takes now.
    bool usesLanPath() const;

private:
    // journaled: the refusal is in the journal already (the server journals
    // the wrong passwords it is sent).
    std::optional<users::User> authenticateRemote(const std::string& username, const std::string& password,
                                                  bool& journaled);
    void journalRefusedSignIn(const std::string& username, const char* mode);
    // A server of an earlier version, which opens no session: the accounts
    // read and checked here.
    std::optional<users::User> authenticateFromUsersDocument(const std::string& username,
                                                             const std::string& password);
    std::vector<users::PermissionGroup> fetchGroups();
    std::optional<users::User> resolveUser(const std::vector<users::User>& accounts,
                                           const std::vector<users::PermissionGroup>& groups,
                                           const std::string& username, const std::string& password);
    // The account as signed in: its group's rights, its group's name, the time.
    static users::User withGroupRights(users::User account, const std::vector<users::PermissionGroup>& groups);
    void startSignedIn(const users::User& user);
    LanEndpoint serverEndpoint();
    Json fetchServerDoc(const std::string& fileName);
    void writeBackRehash(users::User account, const std::string& password);

    IsarDatabaseService& database() const;
    DadudService& connection() const;
    users::UserService& userService() const;
    users::UserSessionLockService& lock() const;
    AuditService& audit() const;

    Options options_;
};

}  // namespace tavrin
