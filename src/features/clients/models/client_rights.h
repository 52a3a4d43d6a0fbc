#pragma once

#include <string_view>

#include "features/users/models/user.h"

namespace tavrin::clients {

// The client list's actions: the CRM's client module and the Clients module
// offer the same keys ("creer", "modifier", "supprimer", "importer",
// "exporter"), and a group given either reaches the same list, so either
// grants the action.
inline bool mayOnClients(const users::User& u, std::string_view key) {
    return u.isAdmin || u.hasFeaturePermission("crm_clients", key) || u.hasFeaturePermission("clients", key);
}

}  // namespace tavrin::clients
