#pragma once

// A server machine with its LAN server on loopback and a client machine
// over the real data repository, for the CRM's LAN tests.

#include <chrono>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "core/database/isar_database_service_native.h"
#include "core/repository/dadud_service.h"
#include "core/repository/data_repository.h"
#include "core/repository/data_repository_core.h"
#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "core/services/sync_change_log_service.h"
#include "features/crm/services/crm_lan_operations.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "recording_data_repository.h"
#include "lan_site_machines.h"
#include "temp_dir.h"

namespace tavrin::testing::crm_lan {

struct CrmServeur : LanSiteServer {
    CrmServeur() { crm::registerCrmLanOperations(LanOperationRegistry::instance()); }
};

struct CrmPosteClient : LanClientMachineInTempDir<> {
    // Signs in with the server machine's own credential, or with the given
    // account's login and password.
    explicit CrmPosteClient(CrmServeur& s, std::optional<std::pair<std::string, std::string>> login = std::nullopt)
        : LanClientMachineInTempDir(s.url(), login ? *login : s.server->localCredential(), lanClientShortTimeouts()) {}
};

}  // namespace tavrin::testing::crm_lan
