/*
 * Keeps the accounts and groups in memory, signs the user in and out, and carries account, group
 * and password changes to wherever the database is. Many changes come in two halves: a fetch
 * method does the storage or network work and answers the stored record, then an apply method
 * updates users_, groups_ and currentUser_. A fetch half asks hasDatabase() whether to write in a
 * local batch or to send the operation to the server. users_ holds accounts as stored, while
 * currentUser_ carries the rights merged with its group's. Writes to currentUser_ take
 * currentUserMutex_, because workers read it through signedInUser().
 */
#include "features/users/services/user_service.h"

#include "core/services/administrator_changes.h"

#include <sodium.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <array>

#include "core/audit/audit_service.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/lan_operation_key.h"
#include "core/repository/lan_session_causes.h"
#include "core/services/lan_operations.h"
#include "core/database/isar_database_service_native.h"
#include "core/deployment_settings.h"
#include "core/services/journal_operation_service.h"
#include "core/services/mongo_sync_service.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/personnel/services/personnel_service.h"
#include "features/users/models/app_module.h"
#include "features/users/services/user_account_operations.h"
#include "features/users/services/user_session_lock_service.h"
#include "platform/background_threads.h"
#include "platform/dispatcher.h"
#include "platform/ids.h"
#include "platform/log.h"
#include "platform/password_hash.h"
#include "platform/timed_id.h"

namespace tavrin::users {

namespace {

constexpr const char* kNotSignedIn = "Aucun utilisateur connecté";
constexpr const char* kAdminOnlyAccount = "Seul un administrateur peut modifier un compte administrateur";
constexpr const char* kAdminOnlyFlag = "Seul un administrateur peut attribuer les droits d'administrateur";
constexpr const char* kAdminOnlyGroup = "Seul un administrateur peut modifier le groupe Administrateur ou ses membres";

// Sign-in times, creation stamps and the ids of new groups take their time from MongoSyncService,
// so a change of that clock reaches them together.
DateTime now() { return MongoSyncService::now(); }

bool contains(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Who may change the settings that send data off this machine follows the
// signed-in user (the settings' own services check it).
void usersAnnounceCurrentUser(const std::optional<User>& user) {
    // An absent user counts as signed out, so endLogout() and the destructor withdraw the
    // administrator state through this same call.
    if (user)
        AdministratorChanges::signedIn(UserService::isEffectiveAdmin(*user));
    else
        AdministratorChanges::signedOut();
}

}  // namespace

// Built on the first call, which C++ makes thread-safe for a local static. Empty options make the
// accessors below fall back on the process-wide services.
UserService& UserService::instance() {
    static UserService service(Options{});
    return service;
}

// options_ has to be set before the body runs, since lock() and connection() already read it. Both
// listeners capture this, and their handlers sign nobody out while currentUser_ is empty.
UserService::UserService(Options options) : options_(std::move(options)) {
    forcedLogoutWatch_ = lock().forcedLogout().addListener(
        [this](const std::optional<std::string>& userId) { onForceLogout(userId); });
    sessionEndedWatch_ =
        connection().sessionEndedNotifier().listen([this](const std::string& reason) { onSessionEnded(reason); });
}

UserService::~UserService() {
    // A forced sign-out's background work uses this object through its captures, so it is joined
    // before the members go away.
    waitForNotices();
    // With a user still signed in, this only withdraws the administrator announcement. Ending the
    // session and releasing the lease belong to logout().
    if (currentUser_) usersAnnounceCurrentUser(std::nullopt);
}

// The account notices' threads (and a forced sign-out's round trips), each joined once it has finished (at the
// next start), so that a long day does not pile up ended threads. Never
// destroyed: the process-wide service joins them in its own destructor.
static BackgroundThreads& userNoticeThreads() {
    static auto* threads = new BackgroundThreads;
    return *threads;
}

void UserService::sendNoticesInBackground(std::function<void(const MessagingService&)> send) {
    // The messaging service is chosen on the caller's thread and captured by reference, so one
    // given in the options must outlive the notices it sends.
    MessagingService& messaging = options_.messaging ? *options_.messaging : MessagingService::instance();
    userNoticeThreads().start([&messaging, send = std::move(send)] {
        try {
            send(messaging);
        } catch (const std::exception&) {
            // A failed notice never undoes the password operation.
        }
    });
}

// The threads are shared by the whole process: this also waits for notices started by another
// instance or by envoyerCodeReinitialisation().
void UserService::waitForNotices() { userNoticeThreads().waitAll(); }

namespace {
// A local static exists from its first use, whatever the order in which other globals are built.
// It stays empty until a sender is set.
EnvoiCodeReinitialisation& envoiCodeReinitialisation() {
    static EnvoiCodeReinitialisation envoi;
    return envoi;
}
}  // namespace

void setEnvoiCodeReinitialisation(EnvoiCodeReinitialisation envoi) { envoiCodeReinitialisation() = std::move(envoi); }

void envoyerCodeReinitialisation(const std::string& email, const User& compte, const std::string& code) {
    // A sender that was set replaces the e-mail entirely and runs on the caller's thread, so its
    // exceptions reach the caller, unlike those of the mail below.
    if (const auto& envoi = envoiCodeReinitialisation()) return envoi(email, compte, code);
    // The address, the names and the code are copied into the thread, because the referenced
    // arguments may be gone by the time it runs.
    userNoticeThreads().start([email, first = compte.firstName, last = compte.lastName, code] {
        try {
            UserEmailExtension(MessagingService::instance()).sendPasswordResetEmail(email, first, last, code);
        } catch (const std::exception&) {
            // A mail that does not leave: the user asks for another code.
        }
    });
}

// This accessor and the four after it take the service given in the options, or else the
// process-wide one. Going through them rather than calling instance() directly keeps a service
// built with its own options apart from the shared ones.
IsarDatabaseService& UserService::database() const {
    return options_.database ? *options_.database : IsarDatabaseService::instance();
}
UserSessionLockService& UserService::lock() const {
    return options_.lock ? *options_.lock : UserSessionLockService::instance();
}
AuditService& UserService::audit() const { return options_.audit ? *options_.audit : AuditService::instance(); }
DadudService& UserService::connection() const {
    return options_.connection ? *options_.connection : DadudService::instance();
}
JournalOperationService& UserService::journal() const {
    return options_.journal ? *options_.journal : JournalOperationService::instance();
}

std::string UserService::hashPassword(const std::string& password) { return tavrin::hashPassword(password); }

// --- loading -----------------------------------------------------------------------

UserService::Data UserService::fetchData() const {
    // Both lists are read into a local result and no member is touched, so a throw halfway leaves
    // the cache as it was.
    Data data;
    data.groups = database().getPermissionGroups();
    data.users = database().getUsers();
    return data;
}

// Refreshes the cache alone: no built-in records are created and no watch is set. A failed read
// empties both lists, whereas the watch callbacks keep the previous ones.
void UserService::loadData() {
    try {
        Data data = fetchData();
        groups_ = std::move(data.groups);
        users_ = std::move(data.users);
    } catch (const std::exception& e) {
        log::warning(std::string("comptes utilisateurs illisibles: ") + e.what());
        groups_.clear();
        users_.clear();
    }
}

// A failed read is logged and the start goes on with empty lists, so the watches are set all the
// same and a later change in the database can fill the cache.
void UserService::initialize() {
    Data data;
    try {
        data = fetchData();
    } catch (const std::exception& e) {
        log::warning(std::string("comptes utilisateurs illisibles: ") + e.what());
    }
    applyData(std::move(data));
}

void UserService::applyData(Data data) {
    // Separate from the read so that a caller can fetch the data first and install it afterwards;
    // from here on the members are changed.
    groups_ = std::move(data.groups);
    users_ = std::move(data.users);
    // The built-in records belong to a fresh installation only: never on a
    // client machine, and never on a database opened without its first-start
    // seeds (the site's accounts may still be on their way from the cloud).
    if (database().openedWithSeedDefaults()) {
        // The group goes first because the administrator's record refers to it by id. Each list is
        // tested by itself: with groups present and no account, only the administrator is added.
        if (groups_.empty()) createDefaultGroups();
        if (users_.empty()) createDefaultAdmin();
    }
    // Set after the built-in records are written, so that on a first start those writes do not
    // call back into the reloads.
    setupWatchers();
}

void UserService::createDefaultGroups() {
    std::optional<parametres::ParametresModules> settings;
    try {
        // Unreadable settings leave the optional empty, and the modules are then listed without
        // them rather than the group's creation failing.
        settings = database().getParametresModules();
    } catch (const std::exception&) {
    }
    PermissionMap permissions;
    for (const AppModule& module : AppModule::getAvailableModules(settings)) {
        // A module that declares no feature of its own contributes its default ones, so the group
        // does not end up with an empty key list for it, which userHasAccessToModule() would read
        // as no access.
        const auto features = module.features.empty() ? module.defaultCrudFeatures() : module.features;
        std::vector<std::string> keys;
        for (const auto& f : features) keys.push_back(f.key);
        permissions.set(module.code, std::move(keys));
    }
    PermissionGroup group{.id = kAdminGroupId,
                          .name = "Administrateur",
                          .description = "Acces complet a tous les modules",
                          .permissions = std::move(permissions),
                          .isActive = true,
                          .createdAt = now()};
    // Stored first, cached second: if the write throws, the cache does not show a group that the
    // database lacks.
    database().addPermissionGroup(group);
    groups_ = {group};
}

void UserService::createDefaultAdmin() {
    // The initial password goes through hashPassword() like others, so login() verifies this
    // account in the same way as the rest. The group's name is copied beside its id and has to
    // match the name given in createDefaultGroups().
    User admin{.id = kAdminUserId,
               .username = "admin",
               .email = DeploymentSettings::adminEmail(),
               .passwordHash = hashPassword(DeploymentSettings::adminInitialPassword()),
               .firstName = "Admin",
               .lastName = "Administrateur",
               .groupId = std::string(kAdminGroupId),
               .groupName = std::string("Administrateur"),
               .isActive = true,
               .isAdmin = true,
               .createdAt = now(),
               .mustChangePassword = false};
    database().addUser(admin);
    users_.push_back(admin);
}

void UserService::setupWatchers() {
    // The old watches are dropped before new ones are made, so a second applyData() leaves one
    // watch per list and a change does not reload it twice.
    userWatch_.reset();
    groupWatch_.reset();
    groupWatch_ = database().watchPermissionGroups([this] { reloadGroups(); });
    userWatch_ = database().watchUsers([this] { reloadUsers(); });
}

void UserService::reloadUsers() {
    try {
        // Read into a local first: if the database throws, users_ keeps its previous content and
        // the signed-in user is untouched.
        auto fresh = database().getUsers();
        users_ = std::move(fresh);
        if (!currentUser_) return;
        // The signed-in user is found again by id, so a changed username does not lose it. If the
        // account is no longer in the list, currentUser_ stays as it was and nobody is signed out
        // here.
        const auto it = std::find_if(users_.begin(), users_.end(), [&](const User& u) { return u.id == currentUser_->id; });
        if (it != users_.end()) {
            {
                const std::lock_guard currentLock(currentUserMutex_);
                // The cached record holds the account's own rights only. withResolved() adds the
                // group's, so assigning *it directly would take the group's rights away from the
                // session.
                currentUser_ = withResolved(*it);
            }
            usersAnnounceCurrentUser(currentUser_);
        }
    } catch (const std::exception&) {
    }
}

void UserService::reloadGroups() {
    try {
        auto fresh = database().getPermissionGroups();
        groups_ = std::move(fresh);
        // Only a non-administrator with a group has rights that depend on groups_; for others the
        // new list changes nothing in the session.
        if (currentUser_ && !currentUser_->isAdmin && currentUser_->groupId) {
            // Merged before the mutex is taken, so that a worker in signedInUser() waits for one
            // assignment and not for the whole merge.
            PermissionMap merged = resolvePermissions(*currentUser_);
            if (!merged.empty()) {
                const std::lock_guard currentLock(currentUserMutex_);
                currentUser_->directPermissions = std::move(merged);
            }
        }
    } catch (const std::exception&) {
    }
}

// --- signing in and out ---------------------------------------------------------------

std::optional<User> UserService::login(const std::string& username, const std::string& password) {
    // Works on the cached accounts, so they have to be loaded before: with an empty cache every
    // sign-in is refused. Unknown name, inactive account, wrong password, lease held elsewhere and
    // an exception all answer nullopt, so the caller cannot tell them apart by the result.
    try {
        const auto it = std::find_if(users_.begin(), users_.end(),
                                     [&](const User& u) { return u.username == username && u.isActive; });
        if (it == users_.end()) return std::nullopt;  // "Utilisateur non trouve"
        if (!verifyPassword(password, it->passwordHash)) return std::nullopt;  // "Mot de passe incorrect"
        User stored = *it;
        // An older hash (plain SHA-256, or another cost) is replaced now that
        // the password is known.
        if (passwordNeedsRehash(stored.passwordHash)) stored.passwordHash = hashPassword(password);
        stored.lastLogin = now();
        // The lease is asked for after the password is verified and before currentUser_ is set: a
        // wrong password takes no lease, and a refused lease leaves nobody signed in.
        if (!lock().tryLock(stored.id)) return std::nullopt;  // "Utilisateur déjà connecté sur une autre machine"
        // Two copies part here. If the group grants keys a and b on a module and the account
        // itself c, current carries a, b and c for the session, while stored keeps c alone and is
        // what gets written back.
        User current = stored;
        if (current.groupId && !current.isAdmin) current.directPermissions = resolvePermissions(current);
        {
            const std::lock_guard currentLock(currentUserMutex_);
            currentUser_ = current;
        }
        usersAnnounceCurrentUser(currentUser_);
        AuditService::setIdentity(current.id, current.fullName());
        // Searched again by id instead of reusing the first iterator, which a reload of users_
        // would have invalidated. An account gone from the cache meanwhile is not written back.
        const auto again = std::find_if(users_.begin(), users_.end(), [&](const User& u) { return u.id == stored.id; });
        if (again != users_.end()) {
            database().updateUser(stored);  // its own direct permissions, not the merged ones
            *std::find_if(users_.begin(), users_.end(), [&](const User& u) { return u.id == stored.id; }) = stored;
        }
        // Comes after tryLock() succeeded: the heartbeat is for the lease of this same account id.
        lock().startHeartbeat(stored.id);
        return currentUser_;
    } catch (const std::exception& e) {
        log::warning(std::string("connexion refusée: ") + e.what());
        return std::nullopt;
    }
}

std::optional<User> UserService::signedInUser() const {
    // Answers a copy made under the mutex, so a worker can go on using it after the user has
    // signed out or been refreshed on another thread.
    const std::lock_guard guard(currentUserMutex_);
    return currentUser_;
}

void UserService::setCurrentUser(const User& user) {
    User u = user;
    // Rights already present are taken as merged and left alone; the group's are looked up only
    // when the given user has none. No lease is taken and no heartbeat is started here, unlike in
    // login().
    if (!u.isAdmin && u.groupId && u.directPermissions.empty()) u.directPermissions = resolvePermissions(u);
    {
        const std::lock_guard currentLock(currentUserMutex_);
        currentUser_ = u;
    }
    usersAnnounceCurrentUser(currentUser_);
    AuditService::setIdentity(u.id, u.fullName());
}

void UserService::logout() {
    // Runs both halves one after the other on the calling thread. With nobody signed in, the
    // remote half is empty, and endLogout() still clears the identity and the watches.
    if (auto remote = beginLogout()) remote();
    endLogout();
}

std::function<void()> UserService::beginLogout() {
    // The returned function holds the round trips and can run on a worker; this part has to run
    // where currentUser_ is managed. An empty function means there is nobody to sign out.
    if (!currentUser_) return {};
    // Copied by value into the returned function, which may still be running when currentUser_ has
    // been cleared or belongs to somebody else.
    const User user = *currentUser_;
    auto release = lock().beginUnlock(user.id);
    return [this, user, release] {
        // The server journals the end of a session it opened; without one,
        // this machine journals the sign-out itself.
        if (!connection().hasSession()) {
            // A journal entry that fails must not hold up the sign-out: the lease and the session
            // below are still to be released.
            try {
                audit().log("logout", Json{{"utilisateur", user.username}, {"nomComplet", user.fullName()}}, user.id);
            } catch (const std::exception&) {
            }
        }
        // The lease's release is journaled while the user is still signed in
        // at the server: once the session ends, this machine writes nothing
        // in anyone's name. The shell shows the sign-out as busy meanwhile.
        if (release) release();
        // The session this machine signed the user in with ends with the
        // sign-out: from now on its requests act for nobody.
        if (auto session = connection().beginEndSession()) session();
    };
}

// The local half of the sign-out: memory only, with no round trip. Run before the function from
// beginLogout(), it would clear the audit identity while that sign-out is still being journaled.
void UserService::endLogout() {
    {
        const std::lock_guard currentLock(currentUserMutex_);
        currentUser_.reset();
    }
    usersAnnounceCurrentUser(currentUser_);
    AuditService::clearIdentity();
    // Without these watches the cache no longer follows the database. login() does not set them
    // again; applyData() does.
    userWatch_.reset();
    groupWatch_.reset();
}

void UserService::onSessionEnded(const std::string& reason) {
    // The empty string is the notifier's resting value. The next line puts it back so that the
    // same reason can be announced again, and a call caused by that reset ends here.
    if (reason.empty()) return;
    connection().sessionEndedNotifier().set(std::string());
    if (!currentUser_) return;
    // The server ended it: this machine no longer writes anything in the
    // user's name (no journal line, no lease release; the lease lapses).
    lock().beginUnlock(currentUser_->id);
    endLogout();
    // Set before the handler is called, so that the handler can already read why the user was
    // signed out.
    forcedLogoutReason_ = reason;
    if (forcedLogoutHandler_) forcedLogoutHandler_();
}

void UserService::onForceLogout(const std::optional<std::string>& userId) {
    // Ignores a notice for another account, the cleared value, and a repeat that arrives while the
    // round trips of the first are still running. Without the flag, a second notice would start
    // the same sign-out twice.
    if (!userId || !currentUser_ || *userId != currentUser_->id || forcedLogoutRunning_) return;
    forcedLogoutRunning_ = true;
    // finish() compares this id with the user signed in at that later moment, so somebody who
    // signed in meanwhile is not signed out in her place.
    const std::string signedOutId = *userId;
    // Her lease is held by another device: she signed in there. The
    // sign-out's round trips (the lease's release, the session's end) run
    // off the main thread; the screens close and the sign-in shows after.
    auto finish = [this, signedOutId] {
        forcedLogoutRunning_ = false;
        // Signed out meanwhile (the server ended the session first): that
        // sign-out already showed the sign-in.
        if (currentUser_ && currentUser_->id == signedOutId) {
            forcedLogoutReason_ = lanSessionCause(LanSessionCause::takenOver).text;
            endLogout();
            if (forcedLogoutHandler_) forcedLogoutHandler_();
        }
        // Cleared even when there was nobody left to sign out, so the same id can be announced
        // again. The cleared value comes back as nullopt, which the first test of this method
        // ignores.
        lock().forcedLogout().set(std::nullopt);
    };
    // Called on this thread, since it reads currentUser_; only the function it returns goes to the
    // worker.
    auto remote = beginLogout();
    if (!remote) return finish();
    // The destructor joins the worker but not a call already queued for the main thread. That call
    // captures this, so it checks alive first and does nothing once the service is gone.
    std::weak_ptr<bool> alive = alive_;
    userNoticeThreads().start([remote = std::move(remote), finish = std::move(finish), alive] {
        try {
            // A server that cannot be reached does not keep the user signed in here: the failure
            // is logged and finish() is queued all the same.
            remote();
        } catch (const std::exception& e) {
            log::warning(std::string("Déconnexion forcée: ") + e.what());
        }
        // The screens' thread, whatever dispatcher the services were given:
        // what follows closes screens and shows the sign-in.
        auto back = [finish, alive] {
            if (alive.lock()) finish();
        };
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, std::move(back), Qt::QueuedConnection);
        else
            Dispatcher::main().post(std::move(back));
    });
}

// --- permissions ----------------------------------------------------------------------

PermissionMap UserService::resolvePermissions(const User& user) const {
    // An empty map for an administrator means that the rights are not listed, not that there are
    // none, so callers have to test isAdmin first.
    if (user.isAdmin) return {};
    PermissionMap merged;
    if (user.groupId)
        if (const auto group = getGroupById(*user.groupId))
            for (const auto& [code, keys] : group->permissions) merged.set(code, keys);
    // A union in which direct rights add to the group's and take nothing away. With a and b from
    // the group and b and c direct on one module, the list starts as a, b; b is skipped, c is
    // appended, giving a, b, c. An unknown group id contributes nothing.
    for (const auto& [code, keys] : user.directPermissions) {
        const auto* existing = merged.find(code);
        if (!existing) {
            merged.set(code, keys);
            continue;
        }
        std::vector<std::string> list = *existing;
        for (const auto& k : keys)
            if (!contains(list, k)) list.push_back(k);
        merged.set(code, std::move(list));
    }
    return merged;
}

bool UserService::isEffectiveAdmin(const std::optional<User>& user) { return user && isEffectiveAdmin(*user); }

bool UserService::userHasAccessToModule(const User& user, const std::string& moduleCode) const {
    if (user.isAdmin) return true;
    const PermissionMap resolved = resolvePermissions(user);
    const auto* keys = resolved.find(moduleCode);
    // A module present in the map with an empty list counts as no access, the same as a module
    // that is absent.
    return keys && !keys->empty();
}

User UserService::withResolved(const User& user) const {
    // An administrator or an account without a group comes back unchanged, since there is no group
    // whose rights could be added.
    if (user.isAdmin || !user.groupId) return user;
    User u = user;
    u.directPermissions = resolvePermissions(user);
    return u;
}

const User& UserService::actor() const {
    // The result refers to currentUser_ itself and is read without the mutex, so it suits short
    // checks on the thread that manages the session. Work on other threads takes a copy from
    // signedInUser().
    if (!currentUser_) throw UserServiceError(kNotSignedIn);
    return *currentUser_;
}

// This check and the two below only supply the signed-in user to the shared rule functions. With
// nobody signed in, actor() throws before any rule is evaluated.
void UserService::requireRight(const std::string& feature) const { verifierDroitUtilisateurs(actor(), feature); }

void UserService::requireCanGrant(const PermissionMap& granted, const PermissionMap& alreadyThere) const {
    verifierPeutAccorder(actor(), granted, alreadyThere);
}

// The groups come from the cache, so this answer is as recent as the last reload.
void UserService::checkUserEdit(const User& before, const User& after) const {
    verifierModificationCompte(actor(), groups_, before, after);
}

// --- lookups ------------------------------------------------------------------------

bool UserService::isHiddenSystemUser(const User& user) {
    // Id, username and e-mail must all match. The built-in account therefore shows up in the lists
    // as soon as its username or address is changed.
    std::string email = user.email;
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which
    // accented UTF-8 bytes would give where char is signed.
    std::transform(email.begin(), email.end(), email.begin(), [](unsigned char c) { return std::tolower(c); });
    return user.id == kAdminUserId && user.username == "admin" && email == DeploymentSettings::adminEmail();
}

std::vector<User> UserService::visibleUsers() const {
    std::vector<User> out;
    for (const auto& u : users_)
        if (!isHiddenSystemUser(u)) out.push_back(u);
    return out;
}

std::set<std::int64_t> UserService::linkedPersonnelIds() const {
    std::set<std::int64_t> ids;
    for (const auto& u : users_)
        if (u.personnelId) ids.insert(*u.personnelId);
    return ids;
}

std::optional<User> UserService::getUserByPersonnelId(std::int64_t personnelId) const {
    // An empty optional does not equal any number, so accounts without a staff record are passed
    // over. The first match is answered.
    for (const auto& u : users_)
        if (u.personnelId == personnelId) return u;
    return std::nullopt;
}

std::optional<PermissionGroup> UserService::getGroupById(const std::string& id) const {
    // Answers a copy, which stays valid when a reload replaces groups_.
    for (const auto& g : groups_)
        if (g.id == id) return g;
    return std::nullopt;
}

std::vector<User> UserService::getUsersByGroup(const std::string& groupId) const {
    std::vector<User> out;
    for (const auto& u : users_)
        if (u.groupId == groupId) out.push_back(u);
    return out;
}

// --- accounts -----------------------------------------------------------------------

void UserService::replaceCachedUser(const User& stored) {
    // Replaces a known account and ignores an unknown id without adding it; applyCreatedUser() is
    // where an account is added.
    for (auto& u : users_)
        if (u.id == stored.id) {
            u = stored;
            return;
        }
}

void UserService::refreshCurrentFrom(const User& stored) {
    // Does nothing for other accounts. For the signed-in one it renews the merged rights, the
    // administrator announcement and the audit name, so a change of one's own account takes effect
    // without signing in again.
    if (currentUser_ && currentUser_->id == stored.id) {
        {
            const std::lock_guard currentLock(currentUserMutex_);
            currentUser_ = withResolved(stored);
        }
        usersAnnounceCurrentUser(currentUser_);
        AuditService::setIdentity(stored.id, stored.fullName());
    }
}

User UserService::installStoredUser(User stored) {
    // A record that arrives without a password hash keeps the cached one, along with its reset
    // fields where they are missing. login() verifies against this cache, so storing the empty
    // hash would break the next sign-in. This has to happen before replaceCachedUser() overwrites
    // the old values.
    for (const auto& u : users_)
        if (u.id == stored.id && stored.passwordHash.empty()) {
            stored.passwordHash = u.passwordHash;
            if (!stored.resetToken) stored.resetToken = u.resetToken;
            if (!stored.resetTokenExpiry) stored.resetTokenExpiry = u.resetTokenExpiry;
        }
    replaceCachedUser(stored);
    refreshCurrentFrom(stored);
    return stored;
}

// One's own password change ends one's sessions; the server answers the
// session this machine goes on with, so that the journal entry and the next
// requests are still the user's.
void UserService::followRenewedSession(const Json& result) const {
    // Only an object is searched; other answers count as carrying no session. A missing, non-text
    // or empty session leaves the connection with the one it has.
    const auto session = result.is_object() ? result.find("session") : result.end();
    if (session != result.end() && session->is_string() && !session->get_ref<const std::string&>().empty())
        connection().setSession(session->get<std::string>());
}

Json UserService::runAccountOperation(const char* operation, Json args,
                                      const std::function<Json(IsarDatabaseService&, const User& who)>& here) const {
    // A copy: the fetch halves run this on workers.
    const auto signedIn = signedInUser();
    if (!signedIn) throw UserServiceError(kNotSignedIn);
    const User& who = *signedIn;
    IsarDatabaseService& db = database();
    // With the database on this machine, the change runs here in one batch, which gives the
    // appliquer functions the write transaction they need. Both paths must answer the same JSON
    // shape, because the callers read the result without knowing which one ran.
    if (db.hasDatabase()) return db.runBatchedSyncEvents([&] { return here(db, who); });
    // args was taken by value, so adding the acting user's id does not alter the caller's object.
    args["userId"] = who.id;
    try {
        Json r = db.repository().runOperation(operation, lanOperationKey(operation), args);
        followRenewedSession(r);
        return r;
    } catch (const LanOperationAppliedOtherwise&) {
        throw;  // the action is over: its caller drops the key and says so
    } catch (const LanOperationRefused& e) {
        // A refusal by the server becomes the same UserServiceError that a local rule throws, with
        // the server's text, so callers handle both paths alike. Exceptions not caught here, such
        // as a failed connection, pass through unchanged.
        throw UserServiceError(e.what());
    } catch (const LanOperationForbidden& e) {
        throw UserServiceError(e.what());
    }
}

User UserService::modifierCompte(const std::string& id, const AccountEdit& edit) {
    // The whole action in one call. The inner fetch changes no cached data, so a caller can also
    // run it on a worker and pass its result to installStoredUser() afterwards.
    return installStoredUser(fetchModifierCompte(id, edit));
}

User UserService::fetchModifierCompte(const std::string& id, const AccountEdit& edit) const {
    // The local result is wrapped under "compte" just as the server's answer is, so one fromJson()
    // at the end serves both. An answer without that key throws from at().
    const Json r = runAccountOperation(kOpModifierCompte, Json{{"compteId", id}, {"modifications", edit.toJson()}},
                                       [&](IsarDatabaseService& db, const User& who) {
                                           return Json{{"compte", appliquerModificationCompte(db, who, id, edit).toJson()}};
                                       });
    return User::fromJson(r.at("compte"));
}

User UserService::changerStatutCompte(const std::string& id, bool actif) {
    return installStoredUser(fetchChangerStatutCompte(id, actif));
}

User UserService::fetchChangerStatutCompte(const std::string& id, bool actif) const {
    const Json r = runAccountOperation(kOpChangerStatutCompte, Json{{"compteId", id}, {"actif", actif}},
                                       [&](IsarDatabaseService& db, const User& who) {
                                           return Json{{"compte", appliquerStatutCompte(db, who, id, actif).toJson()}};
                                       });
    return User::fromJson(r.at("compte"));
}

void UserService::deleteUser(const std::string& id) {
    // Refused before any round trip or write. fetchDeleteUser() called directly does not go
    // through this test and relies on the rules applied where the account is stored.
    if (currentUser_ && currentUser_->id == id) throw UserServiceError("Impossible de supprimer votre propre compte");
    applyDeletedUser(fetchDeleteUser(id));
}

User UserService::fetchDeleteUser(const std::string& id) const {
    // The account as stored decides, not the copy a screen shows.
    const Json r = runAccountOperation(kOpSupprimerCompte, Json{{"compteId", id}},
                                       [&](IsarDatabaseService& db, const User& who) {
                                           return Json{{"compte", appliquerSuppressionCompte(db, who, id).toJson()}};
                                       });
    // The deleted account as it was stored, which applyDeletedUser() needs for its id and for the
    // full name in the journal.
    return User::fromJson(r.at("compte"));
}

void UserService::applyDeletedUser(const User& victim) {
    // The entry is made under the current audit identity, so this half has to run while the user
    // who deleted the account is still signed in.
    journal().logDelete("users", victim.id, AuditService::currentUserId(), AuditService::currentUserName(),
                        victim.fullName());
    std::erase_if(users_, [&](const User& u) { return u.id == victim.id; });
}

User UserService::createUser(const NewAccount& a) {
    // Quick refusals from the cache come first, then the stored data decides. The name can still
    // be refused in the fetch half if another machine took it after the last reload.
    User account = fetchCreateUser(prepareCreateUser(a));
    applyCreatedUser(account);
    return account;
}

UserService::PendingAccount UserService::prepareCreateUser(const NewAccount& a) const {
    // The order of the checks decides which message the user sees when several apply: the right to
    // create, the name, the staff record, the group, then the rights granted.
    requireRight("creer");
    if (std::any_of(users_.begin(), users_.end(), [&](const User& u) { return u.username == a.username; }))
        throw UserServiceError("Un utilisateur avec ce nom existe deja");
    if (std::any_of(users_.begin(), users_.end(), [&](const User& u) { return u.personnelId == a.personnelId; }))
        throw UserServiceError("Ce personnel a deja un compte utilisateur");
    // An unknown group is refused after the staff record's read (the fetch
    // half): the refusals keep their order.
    std::optional<PermissionGroup> group;
    if (a.groupId) {
        group = getGroupById(*a.groupId);
        if (!group) return PendingAccount{.account = a};
    }
    // The creator grants nothing he could not grant by editing an account.
    if (!isEffectiveAdmin(actor())) {
        if (a.isAdmin) throw UserServiceError(kAdminOnlyFlag);
        if (a.groupId == kAdminGroupId) throw UserServiceError(kAdminOnlyGroup);
        // For a group member the group's rights are what is weighed, because the account gets its
        // rights from the group only. The direct ones count when no group is given.
        if (group)
            requireCanGrant(group->permissions);
        else
            requireCanGrant(a.directPermissions);
    }
    return PendingAccount{.account = a, .group = std::move(group)};
}

User UserService::fetchCreateUser(const PendingAccount& pending) {
    const AccountCreation& creation = pending.account;
    const AccountCreation& a = creation;
    // A copy taken under the mutex, since this half may run on a worker while the session changes.
    const auto who = signedInUser();
    if (!who) throw UserServiceError(kNotSignedIn);
    // Made where the accounts are stored, read there afresh: the staff
    // record, the names taken, the rights of the one who creates it.
    IsarDatabaseService& db = database();
    if (db.hasDatabase())
        return db.runBatchedSyncEvents([&] { return appliquerCreationCompte(db, *who, creation); });
    // Filled inside the lambda and read after executer() returns. The staff record's id makes the
    // action's key: id 42 gives "personnel:42", with the username passed beside it.
    Json answer;
    // The same staff member's creation pressed again after a lost answer is
    // the same action: the server answers the account it made then.
    creations_.executer("personnel:" + std::to_string(a.personnelId), a.username, [&] {
        try {
            answer = db.repository().runOperation(kOpCreerCompte, lanOperationKey(kOpCreerCompte),
                                                  Json{{"compte", creation.toJson()}, {"userId", who->id}});
        } catch (const LanOperationAppliedOtherwise&) {
            throw;
        } catch (const LanOperationRefused& e) {
            // Translated inside the lambda, so executer() and the caller both see the
            // UserServiceError and not the LAN exception.
            throw UserServiceError(e.what());
        } catch (const LanOperationForbidden& e) {
            throw UserServiceError(e.what());
        }
    });
    return User::fromJson(answer.at("compte"));
}

void UserService::applyCreatedUser(const User& account) {
    // The users watch may have reloaded the cache with it already.
    if (std::none_of(users_.begin(), users_.end(), [&](const User& u) { return u.id == account.id; }))
        users_.push_back(account);
}

void UserService::deactivateUserForPersonnel(std::int64_t personnelId) {
    const auto account = getUserByPersonnelId(personnelId);
    // Without an account, or with one already inactive, nothing is written and no operation is
    // sent, so a repeated call is harmless.
    if (!account || !account->isActive) return;
    // The staff change the user was allowed to make takes its account along:
    // the machine acts itself, no account right is asked of the user.
    IsarDatabaseService& db = database();
    // An actor with no id and the administrator flag, used on the local path only.
    const User machine{.id = "", .username = "", .isAdmin = true};
    User stored;
    if (db.hasDatabase()) {
        stored = db.runBatchedSyncEvents([&] { return appliquerStatutCompte(db, machine, account->id, false); });
    } else {
        // No userId is sent, in contrast to runAccountOperation(), because no user is acting. The
        // LAN exceptions are not translated here either, so a caller has to expect them as they
        // are.
        const Json r = db.repository().runOperation(kOpChangerStatutCompte, lanOperationKey(kOpChangerStatutCompte),
                                                    Json{{"compteId", account->id}, {"actif", false}});
        stored = User::fromJson(r.at("compte"));
    }
    installStoredUser(std::move(stored));
}

// --- groups -------------------------------------------------------------------------

PermissionGroup UserService::groupDraft(const std::string& name, const std::string& description,
                                        const PermissionMap& permissions) {
    // The id is drawn here and not at storage. Sending the same draft again after a lost answer
    // therefore finds the group already stored instead of making a second one.
    return PermissionGroup{.id = timedId("group", now()), .name = name, .description = description,
                           .permissions = permissions};
}

PermissionGroup UserService::createGroup(const std::string& name, const std::string& description,
                                         const PermissionMap& permissions) {
    // Each call draws a new draft and so a new id. A form that wants to repeat a failed creation
    // has to keep its draft and call fetchCreateGroup() with it.
    const PermissionGroup stored = fetchCreateGroup(groupDraft(name, description, permissions));
    applyStoredGroup(stored);
    return stored;
}

PermissionGroup UserService::fetchCreateGroup(const PermissionGroup& draft) const {
    const Json r = runAccountOperation(kOpCreerGroupe, Json{{"groupe", draft.toJson()}},
                                       [&](IsarDatabaseService& db, const User& who) {
                                           return Json{{"groupe", appliquerCreationGroupe(db, who, draft).toJson()}};
                                       });
    return PermissionGroup::fromJson(r.at("groupe"));
}

void UserService::applyStoredGroup(const PermissionGroup& stored) {
    // Replaces the group or adds it when unknown, so it serves creation and modification alike,
    // and a creation that a watch has already loaded is not listed twice.
    for (auto& g : groups_)
        if (g.id == stored.id) {
            g = stored;
            return;
        }
    groups_.push_back(stored);
}

PermissionGroup UserService::modifierGroupe(const std::string& id, const GroupEdit& edit) {
    return applyGroupChange(fetchModifierGroupe(id, edit));
}

GroupChange UserService::fetchModifierGroupe(const std::string& id, const GroupEdit& edit) const {
    const Json r = runAccountOperation(kOpModifierGroupe, Json{{"groupeId", id}, {"modifications", edit.toJson()}},
                                       [&](IsarDatabaseService& db, const User& who) {
                                           // The rule function answers a struct, while
                                           // runAccountOperation() needs JSON, so the group and
                                           // its changed members are packed here and unpacked
                                           // again below, as for a server's answer.
                                           const GroupChange c = appliquerModificationGroupe(db, who, id, edit);
                                           Json members = Json::array();
                                           for (const auto& u : c.members) members.push_back(u.toJson());
                                           return Json{{"groupe", c.group.toJson()}, {"membres", std::move(members)}};
                                       });
    GroupChange change{.group = PermissionGroup::fromJson(r.at("groupe"))};
    // A missing member list is read as no members changed and is not an error, whereas a missing
    // group throws.
    if (const Json* members = json::detail::listAt(r, "membres"))
        for (const auto& m : *members) change.members.push_back(User::fromJson(m));
    return change;
}

PermissionGroup UserService::applyGroupChange(const GroupChange& change) {
    const PermissionGroup& stored = change.group;
    // The group goes in before the members: installStoredUser() may merge the signed-in user's
    // rights again, and that lookup reads groups_.
    applyStoredGroup(stored);
    for (const auto& m : change.members) installStoredUser(m);
    // The member list holds only accounts whose copy of the group's name changed. After a change
    // of rights alone the signed-in member is not in it, so the session is updated here.
    if (currentUser_ && !currentUser_->isAdmin && currentUser_->groupId == stored.id) {
        PermissionMap resolved = resolvePermissions(*currentUser_);
        const std::lock_guard currentLock(currentUserMutex_);
        currentUser_->directPermissions = std::move(resolved);
    }
    return stored;
}

void UserService::deleteGroup(const std::string& id) {
    // If the server or a rule refuses, this throws, and the group stays in the cache without a
    // journal entry for its deletion.
    fetchDeleteGroup(id);
    applyDeletedGroup(id);
}

void UserService::fetchDeleteGroup(const std::string& id) const {
    runAccountOperation(kOpSupprimerGroupe, Json{{"groupeId", id}}, [&](IsarDatabaseService& db, const User& who) {
        appliquerSuppressionGroupe(db, who, id);
        // A fixed answer to satisfy the JSON signature. The result is not read: success is the
        // absence of an exception.
        return Json{{"supprime", true}};
    });
}

void UserService::applyDeletedGroup(const std::string& id) {
    journal().logDelete("permission_groups", id, AuditService::currentUserId(), AuditService::currentUserName());
    std::erase_if(groups_, [&](const PermissionGroup& g) { return g.id == id; });
}

// --- passwords ------------------------------------------------------------------------

std::string UserService::generateRandomToken() {
    // sodium_init() answers 1 when the library is already initialised, so only a negative value is
    // a failure.
    if (sodium_init() < 0) throw UserServiceError("Générateur aléatoire indisponible");
    // 32 bytes give 256 bits of randomness; the base64 step below changes their form, not their
    // strength.
    std::array<unsigned char, 32> bytes{};
    randombytes_buf(bytes.data(), bytes.size());
    std::string code = base64Encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    // The raw bytes are wiped through libsodium because an ordinary memset on a buffer that is no
    // longer read may be optimised away.
    sodium_memzero(bytes.data(), bytes.size());
    for (char& c : code) {
        // '+' and '/' have a meaning of their own in URLs. Their replacements '-' and '_' do not
        // occur in standard base64, so two different codes cannot become the same.
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    return code;
}

namespace {

const User* usersFindBy(const std::vector<User>& users, const std::function<bool(const User&)>& match) {
    // The result points into the given vector and lasts only as long as that vector is unchanged.
    // The callers take a copy of the record or test it at once.
    for (const auto& u : users)
        if (match(u)) return &u;
    return nullptr;
}

}  // namespace

std::string UserService::generateResetToken(const std::string& email) {
    PasswordChange change = fetchResetToken(email);
    // Copied before the change is moved away. On a client machine it is empty: the server draws
    // the code there and does not hand it back.
    std::string code = change.code;
    applyPasswordChange(std::move(change));
    return code;
}

void UserService::resetPassword(const std::string& email, const std::string& code, const std::string& newPassword) {
    applyPasswordChange(fetchResetPassword(email, code, newPassword));
}

void UserService::setNewPassword(const std::string& userId, const std::string& newPassword) {
    applyPasswordChange(fetchNewPassword(userId, newPassword));
}

UserService::PasswordChange UserService::fetchResetToken(const std::string& email) {
    // Read afresh and not from users_, which may still be empty when the request comes from the
    // sign-in page. The list is carried along for applyPasswordChange().
    PasswordChange change{.read = fetchData()};
    const User* found = usersFindBy(change.read.users, [&](const User& u) { return u.email == email; });
    if (!found) throw UserServiceError("Aucun utilisateur avec cet email");
    const User account = *found;
    // A client machine writes no account: the server draws the code where
    // the account is stored, journals the request and mails the code.
    if (!database().hasDatabase()) {
        try {
            // The server answers alike whatever the address: the account is
            // the one read here.
            database().repository().runOperation(kOpDemanderCodeReinitialisation,
                                                 lanOperationKey(kOpDemanderCodeReinitialisation),
                                                 Json{{"email", email}});
            // The request does not change the account's visible data, so the record just read
            // stands as the stored one, which applyPasswordChange() needs for its id.
            change.stored = account;
        } catch (const LanOperationRefused& e) {
            throw UserServiceError(e.what());
        }
        return change;
    }
    IsarDatabaseService& db = database();
    change.stored = account;
    // The code is stored before the journal entry and the mail: if the batch throws, no mail goes
    // out with a code that would not be accepted.
    change.code = db.runBatchedSyncEvents([&] { return tirerCodeReinitialisation(db, account); });
    journalDemandeReinitialisation(audit(), email, account);
    // The code travels only in this e-mail; it is never logged.
    sendNoticesInBackground([email, first = account.firstName, last = account.lastName,
                             code = change.code](const MessagingService& m) {
        UserEmailExtension(m).sendPasswordResetEmail(email, first, last, code);
    });
    return change;
}

UserService::PasswordChange UserService::fetchResetPassword(const std::string& email, const std::string& code,
                                                            const std::string& newPassword) {
    PasswordChange change{.read = fetchData()};
    const User* found = usersFindBy(change.read.users, [&](const User& u) { return u.email == email; });
    if (!found) throw UserServiceError("Aucun utilisateur avec cet email");
    const User account = *found;
    // The code is checked where the account is stored, with the change.
    IsarDatabaseService& db = database();
    if (db.hasDatabase()) {
        change.stored =
            db.runBatchedSyncEvents([&] { return appliquerReinitialisation(db, email, code, newPassword); });
        // Written on this path only. For a reset sent to the server, the entry is made where the
        // reset is applied.
        journalReinitialisation(audit(), email, account);
    } else {
        try {
            const Json r = db.repository().runOperation(
                kOpReinitialiserMotDePasse, lanOperationKey(kOpReinitialiserMotDePasse),
                Json{{"email", email}, {"code", code}, {"password", newPassword}});
            change.stored = User::fromJson(r.at("compte"));
        } catch (const LanOperationRefused& e) {
            throw UserServiceError(e.what());
        }
    }
    return change;
}

UserService::PasswordChange UserService::fetchNewPassword(const std::string& userId, const std::string& newPassword) {
    PasswordChange change{.read = fetchData()};
    const User* found = usersFindBy(change.read.users, [&](const User& u) { return u.id == userId; });
    if (!found) throw UserServiceError("Utilisateur non trouve");
    // Nobody signed in yet: the account's own change, at its first sign-in.
    const User who = signedInUser().value_or(*found);
    IsarDatabaseService& db = database();
    if (db.hasDatabase()) {
        change.stored = db.runBatchedSyncEvents([&] { return appliquerMotDePasse(db, who, userId, newPassword); });
    } else {
        try {
            const Json r = db.repository().runOperation(
                kOpDefinirMotDePasse, lanOperationKey(kOpDefinirMotDePasse),
                Json{{"compteId", userId}, {"password", newPassword}, {"userId", who.id}});
            change.stored = User::fromJson(r.at("compte"));
            // Has to come before the audit entry below: after a change of one's own password, the
            // old session no longer stands for the user.
            followRenewedSession(r);
        } catch (const LanOperationRefused& e) {
            throw UserServiceError(e.what());
        } catch (const LanOperationForbidden& e) {
            throw UserServiceError(e.what());
        }
    }
    // The notice thread keeps this copy, since change itself is returned and moved on while the
    // messages are still being sent.
    const User stored = change.stored;
    // The password is already stored at this point, so a journal failure is swallowed and not
    // reported as a failed change.
    try {
        audit().log("password_change",
                    Json{{"utilisateur", stored.username}, {"nomComplet", stored.fullName()}, {"type", "reset_par_admin"}},
                    stored.id);
    } catch (const std::exception&) {
    }
    // Tells the owner, without the password; the first failure ends the notices.
    sendNoticesInBackground([stored](const MessagingService& m) {
        const UserEmailExtension notices(m);
        if (!notices.sendPasswordChangedEmail(stored.email, stored.firstName, stored.lastName).success) return;
        // WhatsApp and SMS both need the number, so an account without one gets the e-mail alone.
        if (!stored.phone || stored.phone->empty()) return;
        if (!notices.sendPasswordChangedWhatsApp(stored.firstName, *stored.phone).success) return;
        notices.sendPasswordChangedSMS(*stored.phone);
    });
    return change;
}

void UserService::applyPasswordChange(PasswordChange change) {
    // A service that holds no accounts yet (a reset asked from the sign-in
    // page) takes the ones just read, the change included.
    if (std::none_of(users_.begin(), users_.end(), [&](const User& u) { return u.id == change.stored.id; })) {
        // The lists were read before the change was made, so the old record in them is replaced
        // before they become the cache. Otherwise the next sign-in would still be checked against
        // the former password.
        for (auto& u : change.read.users)
            if (u.id == change.stored.id) u = change.stored;
        groups_ = std::move(change.read.groups);
        users_ = std::move(change.read.users);
    } else {
        replaceCachedUser(change.stored);
    }
    // Comes last, because merging the rights reads groups_, which may just have been filled. It
    // has no effect when the changed account is not the signed-in one.
    refreshCurrentFrom(change.stored);
}

}  // namespace tavrin::users
