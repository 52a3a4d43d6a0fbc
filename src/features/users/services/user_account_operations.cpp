/*
 * Applies changes to user accounts, permission groups and password resets, and offers them to
 * client machines as LAN operations. Where someone is acting, the change is checked against that
 * user's rights and against the records as stored now, then written through IsarDatabaseService.
 * Resets have no acting user: they rest on a code whose digest is kept in a side table until it is
 * used or replaced. The change functions refuse by throwing UserServiceError, which the LAN
 * handlers turn into LanOperationRefused. The handlers strip secrets from the accounts they answer
 * with.
 */
#include "features/users/services/user_account_operations.h"
#include "features/users/services/users_import_service.h"

#include <sodium.h>

#include <algorithm>

#include "core/audit/audit_service.h"
#include "core/database/isar_database_service_native.h"
#include "core/services/lan_operation_declarations.h"
#include "core/services/lan_operations.h"
#include "core/services/mongo_sync_service.h"
#include "features/personnel/models/personnel.h"
#include "features/users/services/lan_operation_acteur.h"
#include "features/users/services/user_service.h"
#include "platform/ids.h"
#include "platform/timed_id.h"
#include "platform/password_hash.h"
#include "platform/sqlite.h"
#include "platform/text.h"

namespace tavrin::users {

namespace {

// These texts become the what() of a UserServiceError, and ops_operationCompte passes them on
// unchanged in the LAN refusal. Rewording one therefore changes what a client machine receives.
constexpr const char* ops_kNoRightCreate = "Vous n'avez pas le droit de créer des utilisateurs ou des groupes";
constexpr const char* ops_kNoRightEdit = "Vous n'avez pas le droit de modifier les utilisateurs ou les groupes";
constexpr const char* ops_kNoRightDelete = "Vous n'avez pas le droit de supprimer des utilisateurs ou des groupes";
constexpr const char* ops_kAdminOnlyAccount = "Seul un administrateur peut modifier un compte administrateur";
constexpr const char* ops_kAdminOnlyFlag = "Seul un administrateur peut attribuer les droits d'administrateur";
constexpr const char* ops_kAdminOnlyGroup = "Seul un administrateur peut modifier le groupe Administrateur ou ses membres";
// This text and the next one also serve as the missing-record message in the LAN declarations at
// the end, so the registry and the functions here answer an unknown id with the same words.
constexpr const char* ops_kUnknownAccount = "Utilisateur non trouvé";
constexpr const char* ops_kUnknownGroup = "Groupe non trouvé";
// An identifier is short; a group's name is a line.
constexpr std::size_t ops_kIdMax = 100;
// Compared with std::string::size(), so the limit is in bytes: an accented letter in UTF-8 takes
// two. A group's description is allowed four times this, 800 bytes.
constexpr std::size_t ops_kTexteMax = 200;

bool ops_contient(const std::vector<std::string>& list, const std::string& value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

// Searches a list the caller has already read, so that one check can work on a single reading of
// the groups. The result is a copy, and an unknown id gives nullopt, which each caller turns into
// its own refusal or ignores.
std::optional<PermissionGroup> ops_groupeDe(const std::vector<PermissionGroup>& groups, const std::string& id) {
    for (const auto& g : groups)
        if (g.id == id) return g;
    return std::nullopt;
}

// Reads the account afresh instead of taking one from the caller, so rights are judged on the
// stored flags and group. An unknown id throws, so callers never have to handle an absent account.
User ops_compteStocke(IsarDatabaseService& db, const std::string& id) {
    for (auto& u : db.getUsers())
        if (u.id == id) return u;
    throw UserServiceError(ops_kUnknownAccount);
}

// An account's own write, its secrets left out of what the answer (and the
// kept result of its key) carries.
Json ops_sansSecrets(const User& u) { return stripUserSecrets(u.toJson()); }

// Lenient on purpose of shape: ["a", 3, "b"] gives a and b, and anything other than an array gives
// an empty list. It does not throw on a wrong type, so a caller cannot tell a malformed value from
// an empty list.
std::vector<std::string> ops_textes(const Json& j) {
    std::vector<std::string> out;
    if (j.is_array())
        for (const auto& t : j)
            if (t.is_string()) out.push_back(t.get<std::string>());
    return out;
}

}  // namespace

// Writes only the fields that are set, because an absent key means "leave as stored" to fromJson.
// Adding a default value here would turn an untouched field into a change.
Json AccountEdit::toJson() const {
    Json j = Json::object();
    if (username) j["username"] = *username;
    if (entrepotIds) j["entrepotIds"] = *entrepotIds;
    // Three states travel here. No key leaves the group alone, null takes the account out of its
    // group, and a string moves it to that group. The outer optional says whether to change, the
    // inner one says to what.
    if (groupId) j["groupId"] = *groupId ? Json(**groupId) : Json(nullptr);
    if (directPermissions) j["directPermissions"] = directPermissions->toJson();
    if (isAdmin) j["isAdmin"] = *isAdmin;
    if (password) j["password"] = *password;
    return j;
}

// A value that is not an object gives an edit with nothing set, which changes nothing when
// applied. No rule is checked here: an empty username or password is kept and refused later by
// appliquerModificationCompte.
AccountEdit AccountEdit::fromJson(const Json& j) {
    AccountEdit e;
    if (!j.is_object()) return e;
    e.username = json::optString(j, "username");
    // The key's presence alone counts as a change, so "entrepotIds": [] empties the list, and so
    // does a value that is not an array.
    if (const auto it = j.find("entrepotIds"); it != j.end()) e.entrepotIds = ops_textes(*it);
    // The conditional yields an optional<string>, which is stored as the inner value, so the outer
    // optional is set whenever the key exists. "g1" means join g1, while null, "" or a number all
    // mean leave the group.
    if (const auto it = j.find("groupId"); it != j.end())
        e.groupId = it->is_string() && !it->get_ref<const std::string&>().empty()
                        ? std::optional<std::string>(it->get<std::string>())
                        : std::nullopt;
    if (j.contains("directPermissions")) e.directPermissions = PermissionMap::fromJsonMember(j, "directPermissions");
    e.isAdmin = json::optBool(j, "isAdmin");
    e.password = json::optString(j, "password");
    return e;
}

// Unlike an edit, a creation writes every field, since there is no stored account for a missing
// one to fall back on. An absent group is written as null.
Json AccountCreation::toJson() const {
    Json j{{"password", password}, {"personnelId", personnelId},        {"username", username},
           {"isAdmin", isAdmin},   {"entrepotIds", entrepotIds}, {"directPermissions", directPermissions.toJson()}};
    j["groupId"] = groupId ? Json(*groupId) : Json(nullptr);
    return j;
}

// Missing or mistyped fields fall back to defaults instead of throwing. An empty username or
// password is thus left for appliquerCreationCompte to refuse, and an empty groupId counts as no
// group.
AccountCreation AccountCreation::fromJson(const Json& j) {
    AccountCreation c;
    if (!j.is_object()) return c;
    c.password = json::optString(j, "password").value_or("");
    if (const auto it = j.find("personnelId"); it != j.end() && it->is_number_integer())
        c.personnelId = it->get<std::int64_t>();
    c.username = json::optString(j, "username").value_or("");
    if (const auto g = json::optString(j, "groupId"); g && !g->empty()) c.groupId = *g;
    if (j.contains("directPermissions")) c.directPermissions = PermissionMap::fromJsonMember(j, "directPermissions");
    c.isAdmin = json::optBool(j, "isAdmin").value_or(false);
    if (const auto it = j.find("entrepotIds"); it != j.end()) c.entrepotIds = ops_textes(*it);
    return c;
}

// Follows the same convention as AccountEdit: an unset field is left out and stays as stored.
// Permissions go as a whole map that replaces the stored one, not as a difference.
Json GroupEdit::toJson() const {
    Json j = Json::object();
    if (name) j["name"] = *name;
    if (description) j["description"] = *description;
    if (permissions) j["permissions"] = permissions->toJson();
    return j;
}

// An empty name or description still counts as set, because only the key's absence means no
// change.
GroupEdit GroupEdit::fromJson(const Json& j) {
    GroupEdit e;
    if (!j.is_object()) return e;
    e.name = json::optString(j, "name");
    e.description = json::optString(j, "description");
    if (j.contains("permissions")) e.permissions = PermissionMap::fromJsonMember(j, "permissions");
    return e;
}

// --- the rules --------------------------------------------------------------------

void verifierDroitUtilisateurs(const User& who, const std::string& feature) {
    // An effective administrator passes without holding the feature itself. For the others, the
    // feature only selects the wording of the refusal: whatever is neither "creer" nor "supprimer"
    // gets the edit message.
    if (UserService::isEffectiveAdmin(who) || who.hasFeaturePermission(UserService::kModuleCode, feature)) return;
    if (feature == "creer") throw UserServiceError(ops_kNoRightCreate);
    if (feature == "supprimer") throw UserServiceError(ops_kNoRightDelete);
    throw UserServiceError(ops_kNoRightEdit);
}

// Stops a user from handing out rights he lacks, while letting him save a map that already
// contains some. Say the stored map has A and B and the editor holds only A: saving A and B
// passes, since B was there before, adding C is refused, and dropping B passes because removals
// are not examined.
void verifierPeutAccorder(const User& who, const PermissionMap& granted, const PermissionMap& alreadyThere) {
    if (UserService::isEffectiveAdmin(who)) return;
    for (const auto& [code, keys] : granted) {
        // Null when the module code is new to the map; then none of its keys count as already
        // there and the editor must hold each one.
        const auto* before = alreadyThere.find(code);
        for (const auto& key : keys) {
            if (before && ops_contient(*before, key)) continue;
            if (!who.hasFeaturePermission(code, key))
                throw UserServiceError("Vous ne pouvez pas accorder une permission que vous ne détenez pas (" + code +
                                       " : " + key + ")");
        }
    }
}

// Judges a change by comparing the whole account before and after, so callers must build the
// complete result first and call this before writing. A new password does not show in this
// comparison, but the checks on the account itself still protect it.
void verifierModificationCompte(const User& who, const std::vector<PermissionGroup>& groups, const User& before,
                                const User& after) {
    verifierDroitUtilisateurs(who, "modifier");
    if (UserService::isEffectiveAdmin(who)) return;
    // Both sides are tested: the stored flag so that an administrator's account stays out of
    // reach, the new flag so that nobody else can raise an account to it.
    if (before.isAdmin) throw UserServiceError(ops_kAdminOnlyAccount);
    if (after.isAdmin) throw UserServiceError(ops_kAdminOnlyFlag);
    const std::string adminGroup = UserService::kAdminGroupId;
    // Covers leaving the administrator group as well as joining it, and also any other edit of an
    // account that stays in it.
    if (before.groupId == adminGroup || after.groupId == adminGroup) throw UserServiceError(ops_kAdminOnlyGroup);
    // Only direct permissions that were not on the account before have to be held by the editor.
    verifierPeutAccorder(who, after.directPermissions, before.directPermissions);
    // Joining a group grants its rights as well.
    if (after.groupId && after.groupId != before.groupId)
        if (const auto group = ops_groupeDe(groups, *after.groupId)) verifierPeutAccorder(who, group->permissions);
}

// --- the changes ------------------------------------------------------------------

User appliquerModificationCompte(IsarDatabaseService& db, const User& who, const std::string& compteId,
                                 const AccountEdit& edit) {
    // The stored account stays untouched in before while the edit is laid over a copy. The two are
    // needed side by side for the rights check and for finding out whether anything changed.
    const User before = ops_compteStocke(db, compteId);
    const auto groups = db.getPermissionGroups();
    User after = before;
    if (edit.username) {
        if (edit.username->empty()) throw UserServiceError("Le nom d'utilisateur est requis");
        // The account itself is skipped, so sending back its present name is accepted. The
        // comparison is exact, so names that differ only in case count as different.
        for (const auto& u : db.getUsers())
            if (u.id != compteId && u.username == *edit.username)
                throw UserServiceError("Un utilisateur avec ce nom existe deja");
        after.username = *edit.username;
    }
    if (edit.entrepotIds) after.entrepotIds = *edit.entrepotIds;
    if (edit.isAdmin) after.isAdmin = *edit.isAdmin;
    if (edit.groupId) {
        after.groupId = *edit.groupId;
        // The group's name is copied onto the account, so it has to follow groupId. Clearing it
        // first means an account that leaves its group keeps no stale name; one that joins gets
        // the name from the stored group, and an unknown group is refused.
        after.groupName.reset();
        if (after.groupId) {
            const auto group = ops_groupeDe(groups, *after.groupId);
            if (!group) throw UserServiceError(ops_kUnknownGroup);
            after.groupName = group->name;
        }
    }
    if (edit.directPermissions) after.directPermissions = *edit.directPermissions;
    // Runs once all the compared fields are in place and before the password is hashed or anything
    // is written, so a refusal leaves the database as it was.
    verifierModificationCompte(who, groups, before, after);
    if (edit.password) {
        if (edit.password->empty()) throw UserServiceError("Le mot de passe est requis");
        after.passwordHash = hashPassword(*edit.password);
    }
    // An edit that leaves the account equal to the stored one writes nothing and keeps the old
    // updatedAt. The new stamp is set after the comparison so that it plays no part in it.
    if (after == before) return before;
    after.updatedAt = MongoSyncService::now();
    db.updateUser(after);
    return after;
}

// Activates or deactivates an account under the same rules as an edit. The rights are checked
// before the "already so" test, so a user without the right is refused even when nothing would
// change.
User appliquerStatutCompte(IsarDatabaseService& db, const User& who, const std::string& compteId, bool actif) {
    const User before = ops_compteStocke(db, compteId);
    User after = before;
    after.isActive = actif;
    verifierModificationCompte(who, db.getPermissionGroups(), before, after);
    // Already so (the same press retried, or another machine did it): nothing to write.
    if (before.isActive == actif) return before;
    after.updatedAt = MongoSyncService::now();
    db.updateUser(after);
    return after;
}

// Sets a password for one's own account or for another's. The password is required before the
// account is even looked up, and only its hash is stored.
User appliquerMotDePasse(IsarDatabaseService& db, const User& who, const std::string& compteId,
                         const std::string& password) {
    if (password.empty()) throw UserServiceError("Le mot de passe est requis");
    User stored = ops_compteStocke(db, compteId);
    // Changing one's own password skips the edit check altogether. For another account the same
    // state is passed as before and after: nothing counts as newly granted, so what remains is the
    // edit right and the protection of administrator accounts and of the administrator group's
    // members.
    if (who.id != compteId) {
        User after = stored;
        verifierModificationCompte(who, db.getPermissionGroups(), stored, after);
    }
    stored.passwordHash = hashPassword(password);
    // appliquerCreationCompte raises this flag on a new account, and a password set through here
    // lowers it.
    stored.mustChangePassword = false;
    stored.updatedAt = MongoSyncService::now();
    db.updateUser(stored);
    return stored;
}

// Called once the new password is already stored, so a failing journal is swallowed: throwing
// would report a reset as failed although it took effect. The entry names the account and the
// address, not the password or the code.
void journalReinitialisation(AuditService& audit, const std::string& email, const User& account) {
    try {
        audit.logSystem({.actionKey = "password_reset_completed",
                         .after = Json{{"email", email}, {"utilisateur", account.username}, {"nomComplet", account.fullName()}},
                         .collection = "users",
                         .module = "auth",
                         .recordId = account.id});
    } catch (const std::exception&) {
    }
}

namespace {

// The account a reset names by its e-mail, as stored: the first of that
// address, so that a code is drawn on the account it is checked against.
std::optional<User> compteParEmail(IsarDatabaseService& db, const std::string& email) {
    for (auto& u : db.getUsers())
        if (u.email == email) return std::move(u);
    return std::nullopt;
}

// For callers that cannot go on without an account; the request for a code uses compteParEmail
// instead, because there an unknown address must not be reported.
User compteDeLEmail(IsarDatabaseService& db, const std::string& email) {
    if (auto u = compteParEmail(db, email)) return std::move(*u);
    throw UserServiceError("Aucun utilisateur avec cet email");
}

}  // namespace

namespace {

// The pending reset codes are kept beside the collections, like the row
// stamps: never served, never announced by the change feed. Asking a code
// then changes nothing a machine can see, whether the address names an
// account or not.
void ensureResetCodes(SqliteConnection& c) {
    // Each access to the table calls this first, and IF NOT EXISTS makes repeats harmless. With
    // userId as primary key an account has at most one pending code here.
    c.executeCached("CREATE TABLE IF NOT EXISTS \"_reset_codes\" (\"userId\" TEXT PRIMARY KEY, "
                    "\"digest\" TEXT NOT NULL, \"expiresAt\" INTEGER NOT NULL) WITHOUT ROWID");
}

// The sizes are compared first because sodium_memcmp reads the same number of bytes from both
// sides; a shorter stored value would be read past its end. sodium_memcmp then takes the same time
// wherever the digests differ.
bool sameDigest(const std::string& stored, const std::string& digest) {
    return stored.size() == digest.size() && sodium_memcmp(stored.data(), digest.data(), digest.size()) == 0;
}

}  // namespace

// Returns the pending digest and its expiry without judging them: an expired code is returned too,
// and callers compare the time themselves. The side table wins over the account's row, so a newly
// drawn code hides an older one still on the row. The write connection is used even for this read,
// since the table may have to be created.
std::optional<CodeEnAttente> codeEnAttenteDe(IsarDatabaseService& db, const User& compte) {
    std::optional<CodeEnAttente> out;
    db.isar().withWriteConnection([&](SqliteConnection& c) {
        ensureResetCodes(c);
        auto& st = c.prepare("SELECT \"digest\", \"expiresAt\" FROM \"_reset_codes\" WHERE \"userId\" = ?");
        st.bindAll({compte.id});
        if (st.step())
            out = CodeEnAttente{st.columnText(0), DateTime::fromMicrosecondsSinceEpoch(st.columnInt(1), true)};
        // The statement is held by reference, and a SELECT that has stepped to a row keeps its
        // read open until reset. The columns are copied into out before this, as their memory does
        // not outlast the reset.
        st.reset();
    });
    if (out) return out;
    // A code the previous release wrote on the account's row stands until a
    // new one is drawn here.
    if (compte.resetToken && !compte.resetToken->empty() && compte.resetTokenExpiry)
        return CodeEnAttente{*compte.resetToken, *compte.resetTokenExpiry};
    return std::nullopt;
}

// Draws a code and returns it in clear, the one moment it can be had, since only its SHA-256
// digest is stored. The caller must send it on or it is lost.
std::string tirerCodeReinitialisation(IsarDatabaseService& db, const User& compte) {
    std::string code = UserService::generateRandomToken();
    const DateTime expiry = MongoSyncService::now().add(UserService::kResetTokenValidity);
    db.isar().withWriteConnection([&](SqliteConnection& c) {
        ensureResetCodes(c);
        // REPLACE on the primary key makes a new code cancel the account's previous one. The
        // expiry is stored in microseconds since the epoch, the unit codeEnAttenteDe reads back.
        c.execute("INSERT OR REPLACE INTO \"_reset_codes\" (\"userId\", \"digest\", \"expiresAt\") "
                  "VALUES (?, ?, ?)",
                  {compte.id, sha256Hex(code), expiry.microsecondsSinceEpoch()});
    });
    return code;
}

// Sets a new password on the strength of a code alone, with no acting user. The order matters:
// find the account, check digest and expiry, remove the code, then store the new hash.
User appliquerReinitialisation(IsarDatabaseService& db, const std::string& email, const std::string& code,
                               const std::string& password) {
    if (password.empty()) throw UserServiceError("Le mot de passe est requis");
    User stored = compteDeLEmail(db, email);
    const auto pending = codeEnAttenteDe(db, stored);
    // The typed code is hashed and compared with the stored digest; this holds for a code kept on
    // the account's row as well, which must therefore be a digest too.
    const bool matches = pending && sameDigest(pending->digest, sha256Hex(code));
    // The expiry instant itself is already too late: a code expiring at 12:00:00 works just before
    // it, not at it. A wrong, expired or absent code gets one and the same message.
    const bool valid = pending && MongoSyncService::now().isBefore(pending->expiry);
    if (!matches || !valid) throw UserServiceError("Token invalide ou expire");
    // The code works once, whether kept aside or on the row.
    db.isar().withWriteConnection([&](SqliteConnection& c) {
        ensureResetCodes(c);
        c.execute("DELETE FROM \"_reset_codes\" WHERE \"userId\" = ?", {stored.id});
    });
    stored.passwordHash = hashPassword(password);
    // Needed as well as the DELETE: once the side table holds nothing for this account,
    // codeEnAttenteDe falls back to these two fields and would accept an older code left there.
    stored.resetToken.reset();
    stored.resetTokenExpiry.reset();
    stored.updatedAt = MongoSyncService::now();
    db.updateUser(stored);
    return stored;
}

std::optional<DemandeReinitialisation> appliquerDemandeReinitialisation(IsarDatabaseService& db,
                                                                        AuditService& journal,
                                                                        const std::string& email) {
    // Gives the account and the clear code when a message has to be sent. It gives nullopt both
    // for an unknown address and for a code drawn too recently, so the caller cannot tell the two
    // apart and simply sends nothing.
    std::optional<User> compte = compteParEmail(db, email);
    if (!compte) return std::nullopt;
    // A code drawn a moment ago stays the one to type: a request again (or a
    // machine asking in a loop) neither replaces it nor mails another.
    if (const auto pending = codeEnAttenteDe(db, *compte)) {
        // The time of drawing is not stored, so it is worked back from the expiry. If the validity
        // were 60 minutes and the expiry 12:00, the code was drawn at 11:00, and at 11:01 depuis
        // is one minute. A negative value, from a clock set back, does not block a new code.
        // Changing kResetTokenValidity shifts this result for codes already pending.
        const Duration depuis = MongoSyncService::now() - (pending->expiry - UserService::kResetTokenValidity);
        if (depuis >= Duration::zero() && depuis < kCodeEnAttente) return std::nullopt;
    }
    // The account is moved into the result here, so the lines below must use out.compte; compte no
    // longer holds it.
    DemandeReinitialisation out{.compte = std::move(*compte), .code = {}};
    out.code = tirerCodeReinitialisation(db, out.compte);
    journalDemandeReinitialisation(journal, email, out.compte);
    return out;
}

// Runs after the code is stored, and swallows a failing journal so that the code can still be
// sent. The code itself is not written to the journal.
void journalDemandeReinitialisation(AuditService& journal, const std::string& email, const User& compte) {
    try {
        journal.logSystem({.actionKey = "password_reset_requested",
                           .after = Json{{"email", email}, {"utilisateur", compte.username},
                                         {"nomComplet", compte.fullName()}},
                           .collection = "users",
                           .module = "auth",
                           .recordId = compte.id});
    } catch (const std::exception&) {
    }
}

// Creates the account of a stored staff member. The whole request is checked before the single
// write at the end, so a refusal leaves nothing behind.
User appliquerCreationCompte(IsarDatabaseService& db, const User& who, const AccountCreation& a) {
    verifierDroitUtilisateurs(who, "creer");
    if (a.username.empty()) throw UserServiceError("Le nom d'utilisateur est requis");
    if (a.password.empty()) throw UserServiceError("Le mot de passe est requis");
    for (const auto& u : db.getUsers()) {
        if (u.username == a.username) throw UserServiceError("Un utilisateur avec ce nom existe deja");
        // A staff member has at most one account, whether that account is active or not.
        if (u.personnelId == a.personnelId) throw UserServiceError("Ce personnel a deja un compte utilisateur");
    }
    std::optional<personnel::Personnel> member;
    for (auto& p : db.getPersonnels())
        if (p.id == a.personnelId) member = std::move(p);
    if (!member) throw UserServiceError("Personnel non trouve");
    const auto groups = db.getPermissionGroups();
    std::optional<PermissionGroup> group;
    if (a.groupId) {
        group = ops_groupeDe(groups, *a.groupId);
        if (!group) throw UserServiceError("Groupe non trouve");
    }
    // The creator grants nothing he could not grant by editing an account.
    if (!UserService::isEffectiveAdmin(who)) {
        if (a.isAdmin) throw UserServiceError(ops_kAdminOnlyFlag);
        if (a.groupId == std::optional<std::string>(UserService::kAdminGroupId))
            throw UserServiceError(ops_kAdminOnlyGroup);
        // With a group, the account's rights come from the group and the direct permissions sent
        // are dropped below, so the check falls on whichever of the two will really be granted.
        verifierPeutAccorder(who, group ? group->permissions : a.directPermissions);
    }
    const DateTime at = MongoSyncService::now();
    // E-mail, names and phone are taken from the staff record, not from the request. The id and
    // createdAt share one instant. As the creator chose this password, mustChangePassword starts
    // true.
    User account{.id = timedId("user", at),
                 .username = a.username,
                 .email = member->email,
                 .passwordHash = hashPassword(a.password),
                 .firstName = member->prenom,
                 .lastName = member->nom,
                 .phone = member->telephone.empty() ? std::nullopt : std::optional<std::string>(member->telephone),
                 .groupId = a.groupId,
                 .groupName = group ? std::optional<std::string>(group->name) : std::nullopt,
                 .directPermissions = group ? PermissionMap{} : a.directPermissions,
                 .isActive = true,
                 .isAdmin = a.isAdmin,
                 .createdAt = at,
                 .mustChangePassword = true,
                 .personnelId = a.personnelId,
                 .entrepotIds = a.entrepotIds};
    db.addUser(account);
    return account;
}

GroupChange appliquerModificationGroupe(IsarDatabaseService& db, const User& who, const std::string& groupeId,
                                        const GroupEdit& edit) {
    // Returns the group together with the members whose rows were rewritten, so a caller can
    // report both. The members list stays empty unless the name changed.
    const auto groups = db.getPermissionGroups();
    const auto before = ops_groupeDe(groups, groupeId);
    if (!before) throw UserServiceError(ops_kUnknownGroup);
    verifierDroitUtilisateurs(who, "modifier");
    // after is a reference into the result, so later edits and the updatedAt stamp land in what is
    // returned. before is a separate copy and stays fit for comparison.
    GroupChange change{.group = *before};
    PermissionGroup& after = change.group;
    if (edit.name) after.name = *edit.name;
    if (edit.description) after.description = *edit.description;
    if (edit.permissions) after.permissions = *edit.permissions;
    if (!UserService::isEffectiveAdmin(who)) {
        if (groupeId == UserService::kAdminGroupId) throw UserServiceError(ops_kAdminOnlyGroup);
        // Only rights added to the group must be held by the editor. The ones it already had may
        // stay, even if he lacks them.
        verifierPeutAccorder(who, after.permissions, before->permissions);
    }
    // Nothing changed means no write and no new updatedAt, so sending the same edit twice is
    // harmless.
    if (after == *before) return change;
    after.updatedAt = MongoSyncService::now();
    db.updatePermissionGroup(after);
    if (after.name == before->name) return change;
    // Only the members' copy of the name changes, on each one as stored.
    for (User u : db.getUsers()) {
        // Skips members already carrying the new name, so repeating the renaming writes only the
        // rows still out of step.
        if (u.groupId != groupeId || u.groupName == after.name) continue;
        u.groupName = after.name;  // its updatedAt stays: only the display copy changed
        db.updateUser(u);
        change.members.push_back(std::move(u));
    }
    return change;
}

// The id is chosen by the requester, not drawn here, which lets a repeated request be recognised
// by it. Only id, name, description and permissions are taken from the draft; the active flag and
// createdAt are set here.
PermissionGroup appliquerCreationGroupe(IsarDatabaseService& db, const User& who, const PermissionGroup& brouillon) {
    verifierDroitUtilisateurs(who, "creer");
    if (brouillon.id.empty() || brouillon.id.size() > ops_kIdMax) throw UserServiceError("Identifiant de groupe invalide");
    // An id already stored returns that group as it stands, with no write and without looking at
    // the rest of the draft. The creation right has been checked by then.
    if (auto deja = ops_groupeDe(db.getPermissionGroups(), brouillon.id)) return *deja;
    const std::string nom = text::trim(brouillon.name);
    if (nom.empty()) throw UserServiceError("Le nom du groupe est obligatoire");
    // The name is measured after trimming, the description as sent. Both limits are in bytes: 200
    // for the name, 800 for the description.
    if (nom.size() > ops_kTexteMax || brouillon.description.size() > 4 * ops_kTexteMax)
        throw UserServiceError("Le nom ou la description du groupe est trop long");
    verifierPeutAccorder(who, brouillon.permissions);
    const PermissionGroup group{.id = brouillon.id,
                                .name = nom,
                                .description = brouillon.description,
                                .permissions = brouillon.permissions,
                                .isActive = true,
                                .createdAt = MongoSyncService::now()};
    db.addPermissionGroup(group);
    return group;
}

// Deletes a group only when no account belongs to it, which keeps accounts from pointing at a
// group that is gone. Inactive members count as well.
void appliquerSuppressionGroupe(IsarDatabaseService& db, const User& who, const std::string& groupeId) {
    verifierDroitUtilisateurs(who, "supprimer");
    if (groupeId == UserService::kAdminGroupId && !UserService::isEffectiveAdmin(who))
        throw UserServiceError(ops_kAdminOnlyGroup);
    if (!ops_groupeDe(db.getPermissionGroups(), groupeId)) throw UserServiceError("Ce groupe a déjà été supprimé");
    // Its members as stored now, not as a screen last read them.
    const auto users = db.getUsers();
    if (std::any_of(users.begin(), users.end(), [&](const User& u) { return u.groupId == groupeId; }))
        throw UserServiceError("Ce groupe est utilise par des utilisateurs");
    db.deletePermissionGroup(groupeId);
}

// Returns the account as it was before deletion, because it can no longer be read afterwards and
// the answer still has to describe it.
User appliquerSuppressionCompte(IsarDatabaseService& db, const User& who, const std::string& compteId) {
    const User victim = ops_compteStocke(db, compteId);
    // Tested before any right, so it binds administrators too.
    if (victim.id == who.id) throw UserServiceError("Impossible de supprimer votre propre compte");
    verifierDroitUtilisateurs(who, "supprimer");
    // An account is protected by either the flag or membership of the administrator group. When
    // both hold, the message about the flag is the one given.
    if (!UserService::isEffectiveAdmin(who) && (victim.isAdmin || victim.groupId == UserService::kAdminGroupId))
        throw UserServiceError(victim.isAdmin ? ops_kAdminOnlyAccount : ops_kAdminOnlyGroup);
    db.deleteUser(victim.id);
    return victim;
}

// --- the operations of the client machines ------------------------------------------

namespace {

// Who acts: the till's user a machine names (the route checked that he is
// an active account holding the operation's right), else the caller's own
// account, each with its group's rights merged in.
User ops_acteurDe(IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) {
    // A missing or empty userId, or one that matches no account or resolves to no actor, falls
    // through to the caller's own account. Only when that fails too is the operation forbidden.
    if (const auto named = json::optString(args, "userId"); named && !named->empty())
        for (const auto& u : db.getUsers())
            if (u.id == *named) {
                // The id is turned into a username because acteurDeLOperation looks accounts up
                // from a caller. Going through it, instead of using u directly, is what merges in
                // the group's rights.
                if (auto a = acteurDeLOperation(db, LanOperationCaller{.account = u.username}); a) return *a;
                break;
            }
    if (auto a = acteurDeLOperation(db, caller)) return *a;
    throw LanOperationForbidden("Opération refusée : compte inconnu ou inactif");
}

// Wraps an operation so that its business refusals reach the client as LanOperationRefused with
// the same text. Only UserServiceError is caught; other exceptions, such as LanOperationForbidden,
// pass through as they are.
template <typename F>
LanOperationRegistry::Handler ops_operationCompte(F apply) {
    // apply is captured by value because the registry keeps the handler after this function has
    // returned; a reference to the parameter would dangle.
    return [apply](IsarDatabaseService& db, const LanOperationCaller& caller, const Json& args) -> Json {
        try {
            return apply(db, caller, args);
        } catch (const UserServiceError& e) {
            throw LanOperationRefused(e.what());
        }
    };
}

}  // namespace

// Registers the handlers first, then tells the registry which stored record each operation acts
// on. The right given to add applies to the operation as a whole, while the functions above check
// the acting user against the particular account or group. A new operation needs both parts.
void registerUserAccountLanOperations(LanOperationRegistry& registry) {
    const auto modifier = LanOperationRight::feature(UserService::kModuleCode, "modifier");
    // The rows as the client machine read them from its file, bounded; each
    // row's rights (modify, administrator) are checked by the import for the
    // account that asked, against the accounts as stored here.
    registry.add(kOpImporterComptes, LanOperationRight::feature(UserService::kModuleCode, "creer"),
                 ops_operationCompte([](IsarDatabaseService& db, const LanOperationCaller& c, const Json& a) {
                     const User who = ops_acteurDe(db, c, a);
                     // At most 20000 rows of 16 cells, each cell up to 1000 bytes. One row or cell
                     // beyond these limits, or a cell that is not a string, refuses the whole file
                     // before the import has touched anything.
                     constexpr std::size_t kLignesMax = 20000, kCellulesMax = 16, kCelluleMax = 1000;
                     const Json* lignes = json::find(a, "rows");
                     if (!lignes || !lignes->is_array() || lignes->size() > kLignesMax)
                         throw LanOperationRefused("Fichier d'utilisateurs illisible ou trop long");
                     std::vector<std::vector<std::string>> rows;
                     rows.reserve(lignes->size());
                     for (const auto& l : *lignes) {
                         if (!l.is_array() || l.size() > kCellulesMax)
                             throw LanOperationRefused("Fichier d'utilisateurs illisible ou trop long");
                         auto& row = rows.emplace_back();
                         for (const auto& cellule : l) {
                             if (!cellule.is_string() || cellule.get_ref<const std::string&>().size() > kCelluleMax)
                                 throw LanOperationRefused("Fichier d'utilisateurs illisible ou trop long");
                             row.push_back(cellule.get<std::string>());
                         }
                     }
                     // The import runs as the resolved actor, not as the calling machine, so its
                     // own checks apply to the person who asked.
                     return UsersImportService(db, who).importRows(rows, a.value("trimmed", false));
                 }));
    registry.add(kOpModifierCompte, modifier, ops_operationCompte([](IsarDatabaseService& db, const LanOperationCaller& c,
                                                                 const Json& a) {
                     const User who = ops_acteurDe(db, c, a);
                     // A request without "modifications" becomes an empty edit: it still passes
                     // through the rights checks, then returns the stored account unchanged.
                     return Json{{"compte", ops_sansSecrets(appliquerModificationCompte(
                                                db, who, json::requireString(a, "compteId"),
                                                AccountEdit::fromJson(a.value("modifications", Json::object()))))}};
                 }));
    registry.add(kOpChangerStatutCompte, modifier,
                 ops_operationCompte([](IsarDatabaseService& db, const LanOperationCaller& c, const Json& a) {
                     const User who = ops_acteurDe(db, c, a);
                     return Json{{"compte", ops_sansSecrets(appliquerStatutCompte(db, who, json::requireString(a, "compteId"),
                                                                              json::requireBool(a, "actif")))}};
                 }));
    // One's own password needs no right; another's, the edit right (checked inside).
    registry.add(kOpDefinirMotDePasse, LanOperationRight::anySignedInAccount(),
                 ops_operationCompte([](IsarDatabaseService& db, const LanOperationCaller& c, const Json& a) {
                     const User who = ops_acteurDe(db, c, a);
                     return Json{{"compte", ops_sansSecrets(appliquerMotDePasse(db, who, json::requireString(a, "compteId"),
                                                                            json::requireString(a, "password")))}};
                 }));
    // Asked from the sign-in page of a client machine, before anyone signs
    // in: journaled here, since nobody at the machine may write the journal.
    registry.add(kOpReinitialiserMotDePasse, LanOperationRight::machinesBeforeSignIn(),
                 ops_operationCompte([](IsarDatabaseService& db, const LanOperationCaller&, const Json& a) {
                     const std::string email = json::requireString(a, "email");
                     const User compte = appliquerReinitialisation(db, email, json::requireString(a, "code"),
                                                                   json::requireString(a, "password"));
                     // The journal borrows db by pointer, which is fine because it lives no longer
                     // than this call. It is built after the reset succeeded, so refused attempts
                     // are not recorded by it.
                     AuditService journal({.database = &db});
                     journalReinitialisation(journal, email, compte);
                     return Json{{"compte", ops_sansSecrets(compte)}};
                 }));
    // Asked from the sign-in page of any machine: the code is drawn and
    // mailed here, where the account is stored; the answer (and the result
    // kept for a retry of the key) carries neither the code nor its digest.
    registry.add(kOpDemanderCodeReinitialisation, LanOperationRight::machinesBeforeSignIn(),
                 ops_operationCompte([](IsarDatabaseService& db, const LanOperationCaller&, const Json& a) {
                     const std::string email = json::requireString(a, "email");
                     AuditService journal({.database = &db});
                     // The same answer whether the address has an account, a
                     // code was drawn, or one is still pending: it tells no one
                     // who has an account.
                     if (const auto demande = appliquerDemandeReinitialisation(db, journal, email))
                         envoyerCodeReinitialisation(email, demande->compte, demande->code);
                     // Reached on each path that does not throw, with a constant value, so the
                     // answer cannot depend on what was found.
                     return Json{{"demande", true}};
                 }));
    // The password is hashed here: the answer, and the result kept for a
    // retry of the key, carry no secret.
    registry.add(kOpCreerCompte, LanOperationRight::feature(UserService::kModuleCode, "creer"),
                 ops_operationCompte([](IsarDatabaseService& db, const LanOperationCaller& c, const Json& a) {
                     const User who = ops_acteurDe(db, c, a);
                     // A missing "compte" yields a creation with empty fields, which is refused
                     // for its empty username.
                     return Json{{"compte", ops_sansSecrets(appliquerCreationCompte(
                                                db, who, AccountCreation::fromJson(a.value("compte", Json::object()))))}};
                 }));
    registry.add(kOpCreerGroupe, LanOperationRight::feature(UserService::kModuleCode, "creer"),
                 ops_operationCompte([](IsarDatabaseService& db, const LanOperationCaller& c, const Json& a) {
                     const User who = ops_acteurDe(db, c, a);
                     return Json{{"groupe", appliquerCreationGroupe(
                                                db, who, PermissionGroup::fromJson(a.value("groupe", Json::object())))
                                                .toJson()}};
                 }));
    registry.add(kOpSupprimerGroupe, LanOperationRight::feature(UserService::kModuleCode, "supprimer"),
                 ops_operationCompte([](IsarDatabaseService& db, const LanOperationCaller& c, const Json& a) {
                     const User who = ops_acteurDe(db, c, a);
                     appliquerSuppressionGroupe(db, who, json::requireString(a, "groupeId"));
                     return Json{{"supprime", true}};
                 }));
    registry.add(kOpSupprimerCompte, LanOperationRight::feature(UserService::kModuleCode, "supprimer"),
                 ops_operationCompte([](IsarDatabaseService& db, const LanOperationCaller& c, const Json& a) {
                     const User who = ops_acteurDe(db, c, a);
                     return Json{{"compte", ops_sansSecrets(
                                                appliquerSuppressionCompte(db, who, json::requireString(a, "compteId")))}};
                 }));
    registry.add(kOpModifierGroupe, modifier,
                 ops_operationCompte([](IsarDatabaseService& db, const LanOperationCaller& c, const Json& a) {
                     const User who = ops_acteurDe(db, c, a);
                     const GroupChange change = appliquerModificationGroupe(
                         db, who, json::requireString(a, "groupeId"),
                         GroupEdit::fromJson(a.value("modifications", Json::object())));
                     Json members = Json::array();
                     // Each member goes through ops_sansSecrets, since whole account rows are sent
                     // back here and not just names.
                     for (const auto& u : change.members) members.push_back(ops_sansSecrets(u));
                     return Json{{"groupe", change.group.toJson()}, {"membres", std::move(members)}};
                 }));
    // Each change names a stored account or group; a new group never lands on a stored one.
    const LanOperationRecord compte{.collection = "users", .idArgument = "compteId", .missing = ops_kUnknownAccount};
    for (const char* op : {kOpModifierCompte, kOpChangerStatutCompte, kOpDefinirMotDePasse, kOpSupprimerCompte})
        registry.actsOn(op, compte);
    // Deletion and modification both take the target from "groupeId". Creation is declared
    // separately, because its id arrives inside the draft as "groupe.id".
    const LanOperationRecord groupe{.collection = "permission_groups", .idArgument = "groupeId",
                                    .missing = ops_kUnknownGroup};
    for (const char* op : {kOpSupprimerGroupe, kOpModifierGroupe}) registry.actsOn(op, groupe);
    // An account is made for a stored staff member, under an id drawn here.
    registry.actsOn(kOpCreerCompte, {.collection = "personnels", .idArgument = "compte.personnelId",
                                     .missing = "Personnel non trouve"});
    // Before sign-in, the account is named by its address; its reset code
    // is checked against the stored one.
    registry.actsOn(kOpReinitialiserMotDePasse,
                    {.collection = "users", .idArgument = "email", .missing = "Aucun utilisateur avec cet email",
                     .keyField = "email"});
    // Answered alike whether the address names an account or not.
    lanOperationActsOnNoRecord(registry, kOpDemanderCodeReinitialisation,
                               "une adresse qui peut ne nommer aucun compte, lue telle que stockée");
    // The file's rows name their accounts by address, not by id: each is
    // read as stored by the import, created under an id drawn here or
    // changed with the edit right.
    lanOperationActsOnNoRecord(registry, kOpImporterComptes,
                               "des comptes nommés par leur adresse dans les lignes du fichier, lus tels que stockés");
    // These are the stamps set here and not by the client: appliquerCreationGroupe fills createdAt
    // and appliquerModificationGroupe fills updatedAt, whatever dates a request carries.
    lanRecordServerFields({.collection = "permission_groups", .madeAt = {"createdAt"}, .changedAt = {"updatedAt"}});
    lanOperationCreates(registry, kOpCreerGroupe, {.collection = "permission_groups", .idArgument = "groupe.id",
                                                   .exists = "Ce groupe existe déjà", .whenGiven = true});
}

}  // namespace tavrin::users
