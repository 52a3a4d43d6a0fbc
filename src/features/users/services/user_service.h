#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/repository/lan_operation_key.h"
#include "features/users/models/permission_group.h"
#include "features/users/models/user.h"
#include "features/users/services/user_account_operations.h"
#include "platform/subscription.h"

namespace tavrin {
class AuditService;
class DadudService;
class IsarDatabaseService;
class JournalOperationService;
class MessagingService;
}  // namespace tavrin

namespace tavrin::personnel {
class PersonnelService;
}

namespace tavrin::users {

class UserSessionLockService;

// A refusal of the user service: the French text the screens show after "Erreur: ".
class UserServiceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The one owner of the accounts and permission groups while the
// application runs: it keeps them in memory, signs users in and out, holds
// the signed-in user with the permissions that apply to him, and runs the
// account and group operations of the administration screens, checking the
// signed-in user's rights itself. Main thread only, but for fetchData().
class UserService {
public:
    static constexpr const char* kAdminGroupId = "role_admin";
    static constexpr const char* kAdminUserId = "user_admin";
    static constexpr const char* kModuleCode = "utilisateurs";
    static constexpr std::chrono::seconds kResetTokenValidity{86400};

    struct Options {
        IsarDatabaseService* database = nullptr;     // null: the process-wide one
        UserSessionLockService* lock = nullptr;      // null: the process-wide one
        AuditService* audit = nullptr;               // null: the process-wide one
        JournalOperationService* journal = nullptr;  // null: the process-wide one
        MessagingService* messaging = nullptr;       // null: the process-wide one
        DadudService* connection = nullptr;          // null: the process-wide one
    };

    static UserService& instance();
    explicit UserService(Options options);
    ~UserService();
    UserService(const UserService&) = delete;
    UserService& operator=(const UserService&) = delete;

    // Loads the caches, seeds the built-in group and administrator on a
    // database opened with its first-start seeds, and watches both collections.
    // An unreadable database leaves the caches empty.
    void initialize();

    // The accounts and groups as stored, read apart from the caches.
    struct Data {
        std::vector<User> users;
        std::vector<PermissionGroup> groups;
    };
    // The reads of initialize() alone: they may cross the LAN, so screens
    // run them on a worker. Touches no cache: safe on any thread. Throws
    // when the database cannot be read.
    Data fetchData() const;
    // The rest of initialize(), on the main thread: installs what
    // fetchData() read, seeds as initialize() does, and watches.
    void applyData(Data data);
    // The signed-in user, or none on any failure (the reason stays inside).
    std::optional<User> login(const std::string& username, const std::string& password);
    void logout();
    // The sign-out in two halves, for a screen that must not hold the window:
    // beginLogout returns the round trips (the journal line, the lease's
    // release) to run on a worker; endLogout, on the main thread afterwards,
    // forgets the signed-in user.
    std::function<void()> beginLogout();
    void endLogout();
    // A sign-in done elsewhere (the LAN sign-in): no lock, no storage.
    void setCurrentUser(const User& user);
    const std::optional<User>& currentUser() const { return currentUser_; }
    // A copy of the signed-in user that any thread may take: workers check
    // rights with it while the main thread signs in, out, or reloads.
    std::optional<User> signedInUser() const;

    // The salted self-describing form every account stores.
    static std::string hashPassword(const std::string& password);
    // Group rights first, then the user's own extra ones; an administrator: empty.
    PermissionMap resolvePermissions(const User& user) const;
    static bool isEffectiveAdmin(const std::optional<User>& user);
    static bool isEffectiveAdmin(const User& user) { return user.isAdmin || user.groupId == kAdminGroupId; }
    bool userHasAccessToModule(const User& user, const std::string& moduleCode) const;

    const std::vector<User>& users() const { return users_; }
    const std::vector<PermissionGroup>& groups() const { return groups_; }
    std::vector<User> visibleUsers() const;
    static bool isHiddenSystemUser(const User& user);
    std::set<std::int64_t> linkedPersonnelIds() const;
    std::optional<User> getUserByPersonnelId(std::int64_t personnelId) const;
    std::optional<PermissionGroup> getGroupById(const std::string& id) const;
    std::vector<User> getUsersByGroup(const std::string& groupId) const;

    // The account operations of the screens; each checks the signed-in
    // user's rights on "utilisateurs" and throws UserServiceError.
    //
    // A staff member's account: named from the staff record (e-mail, names,
    // telephone), its password to change at first sign-in. A group member
    // gets its rights from the group only (the direct ones are dropped).
    using NewAccount = AccountCreation;
    User createUser(const NewAccount& account);
    // createUser in three steps, for a screen that must not hold the window
    // on a client machine: prepareCreateUser checks the rights and the
    // accounts held here (main thread); fetchCreateUser reads the staff
    // record and stores the account (a worker: it touches no cache);
    // applyCreatedUser adds it to the accounts held here (main thread).
    struct PendingAccount {
        NewAccount account;
        std::optional<PermissionGroup> group{};
    };
    PendingAccount prepareCreateUser(const NewAccount& account) const;
    User fetchCreateUser(const PendingAccount& pending);
    void applyCreatedUser(const User& account);
    // The fields the user changed in an account, applied to the account as
    // stored (on the server machine for a client machine), which checks the
    // rights of the signed-in user there; answers the account as stored.
    User modifierCompte(const std::string& id, const AccountEdit& edit);
    // "Activer" / "Désactiver": the account ends in that state, whatever
    // the copy shown said.
    User changerStatutCompte(const std::string& id, bool actif);
    void deleteUser(const std::string& id);
    // Called by the staff module when a staff member changes or goes.
    void deactivateUserForPersonnel(std::int64_t personnelId);

    PermissionGroup createGroup(const std::string& name, const std::string& description,
                                const PermissionMap& permissions);
    // The fields the user changed in a group; its members' copy of its name follows.
    PermissionGroup modifierGroupe(const std::string& id, const GroupEdit& edit);
    // Refused while an account as stored belongs to it.
    void deleteGroup(const std::string& id);

    // The group and account changes in two halves, for a screen whose
    // presses run on workers: the fetch half runs the operation where the
    // accounts are stored, for the signed-in user, under the key of the
    // caller's action (a worker: it touches no cache); the apply half
    // installs the answer here (main thread).
    // A new group's draft, its id drawn once for the form's press and its retries.
    static PermissionGroup groupDraft(const std::string& name, const std::string& description,
                                      const PermissionMap& permissions);
    PermissionGroup fetchCreateGroup(const PermissionGroup& draft) const;
    void applyStoredGroup(const PermissionGroup& stored);
    GroupChange fetchModifierGroupe(const std::string& id, const GroupEdit& edit) const;
    PermissionGroup applyGroupChange(const GroupChange& change);
    void fetchDeleteGroup(const std::string& id) const;
    void applyDeletedGroup(const std::string& id);
    User fetchModifierCompte(const std::string& id, const AccountEdit& edit) const;
    User fetchChangerStatutCompte(const std::string& id, bool actif) const;
    // Answers the account as it was stored.
    User fetchDeleteUser(const std::string& id) const;
    void applyDeletedUser(const User& victim);
    User applyStoredAccount(const User& stored) { return installStoredUser(stored); }

    // --- passwords ---------------------------------------------------------------
    // The new reset code (never shown): only its SHA-256 is stored.
    std::string generateResetToken(const std::string& email);
    void resetPassword(const std::string& email, const std::string& code, const std::string& newPassword);
    void setNewPassword(const std::string& userId, const std::string& newPassword);
    // The same three in two halves, for screens that must not hold the
    // window: the fetch half reads the accounts afresh (not the ones held
    // here), stores the change, journals it and sends its notices, on a
    // worker; applyPasswordChange installs the result on the main thread.
    struct PasswordChange {
        User stored;
        std::string code;  // the reset code, for fetchResetToken only
        Data read;         // the accounts as read, for a service that holds none yet
    };
    PasswordChange fetchResetToken(const std::string& email);
    PasswordChange fetchResetPassword(const std::string& email, const std::string& code,
                                      const std::string& newPassword);
    PasswordChange fetchNewPassword(const std::string& userId, const std::string& newPassword);
    void applyPasswordChange(PasswordChange change);
    // The reset code and password-changed notices leave in the background,
    // and so do the round trips of a sign-out forced by another device;
    // this waits for every one started so far (the destructor does too).
    void waitForNotices();
    // 32 secure random bytes, URL-safe Base64 with padding (44 characters).
    static std::string generateRandomToken();

    // --- rights ------------------------------------------------------------------
    // Throws unless the signed-in user holds the feature of "utilisateurs".
    void requireRight(const std::string& feature) const;
    // Throws unless the signed-in user may grant every feature of the map.
    void requireCanGrant(const PermissionMap& granted, const PermissionMap& alreadyThere = {}) const;
    // The checks of an account edit, from the cached record to the new one.
    void checkUserEdit(const User& before, const User& after) const;

    // The root window's reaction to a session taken over elsewhere (the
    // service shows nothing itself).
    void setForcedLogoutHandler(std::function<void()> handler) { forcedLogoutHandler_ = std::move(handler); }
    // Why the latest forced sign-out happened when the server ended the
    // session (its French text); empty when another device took the lease.
    const std::string& forcedLogoutReason() const { return forcedLogoutReason_; }

private:
    void loadData();
    void reloadUsers();
    void reloadGroups();
    void setupWatchers();
    void createDefaultGroups();
    void createDefaultAdmin();
    void onForceLogout(const std::optional<std::string>& userId);
    void onSessionEnded(const std::string& reason);
    void followRenewedSession(const Json& result) const;
    void replaceCachedUser(const User& stored);
    // An account an operation stored, installed here; the secrets a client
    // machine's answer leaves out stay as held.
    User installStoredUser(User stored);
    // Runs the operation where the accounts are stored: here, in one batch,
    // for the signed-in user; else on the server machine, naming him.
    Json runAccountOperation(const char* operation, Json args,
                             const std::function<Json(IsarDatabaseService&, const User& who)>& here) const;
    User withResolved(const User& user) const;
    void refreshCurrentFrom(const User& stored);
    const User& actor() const;
    // Runs the account's notices through the gateway on a worker of their
    // own, so that no screen waits for it; failures are dropped.
    void sendNoticesInBackground(std::function<void(const MessagingService&)> send);

    IsarDatabaseService& database() const;
    UserSessionLockService& lock() const;
    AuditService& audit() const;
    DadudService& connection() const;
    JournalOperationService& journal() const;

    Options options_;
    std::vector<User> users_;
    std::vector<PermissionGroup> groups_;
    std::optional<User> currentUser_;
    // Held by every write of currentUser_ (main thread) and by
    // signedInUser(); the main thread's own reads need no lock.
    mutable std::mutex currentUserMutex_;
    Subscription userWatch_;
    Subscription groupWatch_;
    Subscription forcedLogoutWatch_;
    std::function<void()> forcedLogoutHandler_;
    std::string forcedLogoutReason_;
    // A forced sign-out waits for its round trips: a second notice meanwhile starts none.
    bool forcedLogoutRunning_ = false;
    // Results posted to the main thread land only while the service lives.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Subscription sessionEndedWatch_;
    std::mutex noticesMutex_;
    std::vector<std::thread> notices_;
    // Each staff member's account creation keeps its key until it succeeds.
    LanActionsParDocument creations_;
};

}  // namespace tavrin::users
