#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "features/users/models/permission_group.h"
#include "features/users/models/user.h"
#include "platform/json.h"

namespace tavrin {
class AuditService;
class IsarDatabaseService;
class LanOperationRegistry;
}  // namespace tavrin

namespace tavrin::users {

inline constexpr const char* kOpModifierCompte = "utilisateurs.modifierCompte";
inline constexpr const char* kOpChangerStatutCompte = "utilisateurs.changerStatut";
inline constexpr const char* kOpDefinirMotDePasse = "utilisateurs.definirMotDePasse";
inline constexpr const char* kOpReinitialiserMotDePasse = "utilisateurs.reinitialiserMotDePasse";
// "Mot de passe oublié" at any machine: the server draws the code and sends it.
inline constexpr const char* kOpDemanderCodeReinitialisation = "utilisateurs.demanderCodeReinitialisation";
inline constexpr const char* kOpModifierGroupe = "utilisateurs.modifierGroupe";
// A users file read on a client machine, its rows imported by the server.
inline constexpr const char* kOpImporterComptes = "utilisateurs.importer";
inline constexpr const char* kOpCreerCompte = "utilisateurs.creerCompte";
inline constexpr const char* kOpCreerGroupe = "utilisateurs.creerGroupe";
inline constexpr const char* kOpSupprimerGroupe = "utilisateurs.supprimerGroupe";
inline constexpr const char* kOpSupprimerCompte = "utilisateurs.supprimerCompte";

// A staff member's new account as the creation form gives it: the password
// travels to where the account is stored, which hashes it; the names, e-mail
// and telephone come from the staff record as stored there.
struct AccountCreation {
    std::string password;
    std::int64_t personnelId = 0;
    std::string username;
    std::optional<std::string> groupId{};
    PermissionMap directPermissions{};
    bool isAdmin = false;
    std::vector<std::string> entrepotIds{};

    Json toJson() const;
    static AccountCreation fromJson(const Json& j);
};

// What the user changed in an account's edit form: only these fields are
// applied to the account as stored, the others stay as they are there.
struct AccountEdit {
    std::optional<std::string> username{};
    std::optional<std::vector<std::string>> entrepotIds{};
    // Set: the account joins this group, or leaves its group when empty.
    std::optional<std::optional<std::string>> groupId{};
    std::optional<PermissionMap> directPermissions{};
    std::optional<bool> isAdmin{};
    std::optional<std::string> password{};  // a new password, hashed where it is stored

    bool empty() const {
        return !username && !entrepotIds && !groupId && !directPermissions && !isAdmin && !password;
    }
    Json toJson() const;
    static AccountEdit fromJson(const Json& j);
};

// What the user changed in a group's form.
struct GroupEdit {
    std::optional<std::string> name{};
    std::optional<std::string> description{};
    std::optional<PermissionMap> permissions{};

    Json toJson() const;
    static GroupEdit fromJson(const Json& j);
};

// The account rules, for whoever acts (the signed-in user here, the till's
// user on the server machine); each throws UserServiceError.
void verifierDroitUtilisateurs(const User& who, const std::string& feature);
void verifierPeutAccorder(const User& who, const PermissionMap& granted, const PermissionMap& alreadyThere = {});
void verifierModificationCompte(const User& who, const std::vector<PermissionGroup>& groups, const User& before,
                                const User& after);

// The account and group changes applied to the records read fresh from db,
// by who; each answers what it stored. The caller holds the write
// transaction (the server's operation route, or a batch on the machine that
// holds the database).
User appliquerModificationCompte(IsarDatabaseService& db, const User& who, const std::string& compteId,
                                 const AccountEdit& edit);
User appliquerStatutCompte(IsarDatabaseService& db, const User& who, const std::string& compteId, bool actif);
// Another account's password needs the edit right; one's own does not, and
// clears the "change at next sign-in" mark.
User appliquerMotDePasse(IsarDatabaseService& db, const User& who, const std::string& compteId,
                         const std::string& password);
// The reset by the code sent by e-mail: the code is the proof, no one is signed in.
User appliquerReinitialisation(IsarDatabaseService& db, const std::string& email, const std::string& code,
                               const std::string& password);
// The journal's entry of a password reset with its code, by nobody signed
// in; journaled where the reset is applied. Never fails.
void journalReinitialisation(AuditService& audit, const std::string& email, const User& account);

// The reset code an account waits on: its SHA-256 and its expiry, kept
// aside from the account's row (or, from the previous release, on it).
struct CodeEnAttente {
    std::string digest;
    DateTime expiry;
};
std::optional<CodeEnAttente> codeEnAttenteDe(IsarDatabaseService& db, const User& compte);
// Draws a new code for the account, valid for a day, in place of any
// pending one; only its digest is kept. Answers the code.
std::string tirerCodeReinitialisation(IsarDatabaseService& db, const User& compte);
// The journal's entry of a reset code asked for that account. Never fails.
void journalDemandeReinitialisation(AuditService& journal, const std::string& email, const User& compte);

// Draws the reset code of the account of that address where the account is
// stored (only its digest kept, valid for a day) and journals the request;
// the code leaves only through the sender below. None when no account has
// the address, or when its code drawn less than kCodeEnAttente ago still
// stands.
struct DemandeReinitialisation {
    User compte;
    std::string code;
};
inline constexpr std::chrono::minutes kCodeEnAttente{15};
std::optional<DemandeReinitialisation> appliquerDemandeReinitialisation(IsarDatabaseService& db,
                                                                        AuditService& journal,
                                                                        const std::string& email);
// How the server machine sends a code asked from any machine: by e-mail
// through the messaging service, in the background (the request never
// waits for the mail). Tests put their own; null restores the e-mail.
using EnvoiCodeReinitialisation =
    std::function<void(const std::string& email, const User& compte, const std::string& code)>;
void setEnvoiCodeReinitialisation(EnvoiCodeReinitialisation envoi);
void envoyerCodeReinitialisation(const std::string& email, const User& compte, const std::string& code);
// Creates the account by who, read against the accounts and staff as stored
// (a name or a staff member already taken is refused), its password hashed
// here; a group member gets its rights from the group only.
User appliquerCreationCompte(IsarDatabaseService& db, const User& who, const AccountCreation& creation);
struct GroupChange {
    PermissionGroup group;
    std::vector<User> members;  // those whose copy of the group's name changed
};
GroupChange appliquerModificationGroupe(IsarDatabaseService& db, const User& who, const std::string& groupeId,
                                        const GroupEdit& edit);

// A new group by who, under the id its form drew: a group already stored
// under it (a first try whose answer was lost) is answered as stored.
PermissionGroup appliquerCreationGroupe(IsarDatabaseService& db, const User& who, const PermissionGroup& brouillon);
// Deletes the stored group unless an account as stored still belongs to it.
void appliquerSuppressionGroupe(IsarDatabaseService& db, const User& who, const std::string& groupeId);

// Deletes the stored account by who: never one's own, an administrator's
// only by an administrator. Answers the account as it was stored.
User appliquerSuppressionCompte(IsarDatabaseService& db, const User& who, const std::string& compteId);

void registerUserAccountLanOperations(LanOperationRegistry& registry);

}  // namespace tavrin::users
