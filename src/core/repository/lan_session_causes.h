#pragma once

#include <string_view>

namespace tavrin {

// Everything that decides the life of a user's sign-in session at the LAN
// server, in one table shared by the server (which decides) and the tills
// (which say why): whatever road tells a till that its session ended (the
// server's answer to any of its requests, or its lease found held by
// another device), the till says the same text for the same cause.
enum class LanSessionCause {
    signedIn,         // a user signs in at a till: the session opens
    takenOver,        // the same user signs in at another till or device
    replaced,         // another sign-in at the same till
    passwordChanged,  // the user's password changed
    hashUpgraded,     // a sign-in stored the same password in a stronger form
    rightsChanged,    // the user's rights, group, group's rights or administrator flag changed
    deactivated,      // the account was deactivated or removed
    idle,             // unused by its user for 12 h
    lifetime,         // opened 7 days ago
    removed,          // the till was removed from the server
    signedOut,        // the user signed out at the till
    restarted,        // the server restarted: the session stands
    renewed,          // the user's own password change, followed by a new session
};

struct LanSessionCauseRow {
    LanSessionCause cause;
    // As the server keeps it in its table of ended sessions.
    const char* key;
    // The session is over.
    bool ends;
    // The till signs its user out at once, and its sign-in page says text
    // until someone signs in.
    bool tillSignsOut;
    const char* text;
};

inline constexpr LanSessionCauseRow kLanSessionCauses[] = {
    {LanSessionCause::signedIn, "signedIn", false, false, ""},
    {LanSessionCause::takenOver, "takenOver", true, true, "Votre session a été reprise sur un autre appareil."},
    {LanSessionCause::replaced, "replaced", true, true,
     "Une autre connexion a été ouverte sur ce poste : votre session a pris fin."},
    {LanSessionCause::passwordChanged, "passwordChanged", true, true,
     "Le mot de passe de votre compte a changé : reconnectez-vous avec le nouveau."},
    {LanSessionCause::hashUpgraded, "hashUpgraded", false, false, ""},
    {LanSessionCause::rightsChanged, "rightsChanged", true, true,
     "Vos droits d'accès ont été modifiés : reconnectez-vous pour travailler avec les nouveaux."},
    {LanSessionCause::deactivated, "deactivated", true, true,
     "Votre compte a été désactivé ou supprimé : votre session a pris fin."},
    {LanSessionCause::idle, "idle", true, true, "Votre session a pris fin après 12 h sans activité : reconnectez-vous."},
    {LanSessionCause::lifetime, "lifetime", true, true,
     "Votre session a atteint sa durée maximale de 7 jours : reconnectez-vous."},
    {LanSessionCause::removed, "removed", true, true, "Ce poste a été retiré du serveur : votre session a pris fin."},
    {LanSessionCause::signedOut, "signedOut", true, true, "Vous avez été déconnecté de ce poste : reconnectez-vous."},
    {LanSessionCause::restarted, "restarted", false, false, ""},
    {LanSessionCause::renewed, "renewed", true, false,
     "Votre session a été renouvelée après le changement de votre mot de passe."},
};

// An ended session the server no longer knows why (its record of ends was
// lost with its database).
inline constexpr const char* kLanSessionEndedGeneric = "Votre session a pris fin : reconnectez-vous.";

inline constexpr const LanSessionCauseRow& lanSessionCause(LanSessionCause cause) {
    for (const auto& row : kLanSessionCauses)
        if (row.cause == cause) return row;
    return kLanSessionCauses[0];
}

inline const LanSessionCauseRow* lanSessionCauseByKey(std::string_view key) {
    for (const auto& row : kLanSessionCauses)
        if (key == row.key) return &row;
    return nullptr;
}

}  // namespace tavrin
