#pragma once

#include <gtest/gtest.h>

#include "core/repository/dadud_service.h"
#include "core/repository/data_repository_core.h"
#include "lan_stand_in_server.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin::testing {

// One family of the data repository's LAN operations, connected to the
// recording stand-in server on loopback, with preferences and secrets of its own.
template <class Operations>
class LanOperationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(connection.connect(server.url(), "poste", ""));
        server.clearRequests();
    }

    LanStandInServer server;
    TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    InMemorySecureKeyStore secrets;
    DadudService connection{{.preferences = &prefs, .secrets = &secrets}};
    DataRepositoryCore core{{.connection = &connection}};
    Operations ops{core};
};

}  // namespace tavrin::testing
