#pragma once

// The test's database file served to client machines by the site's real LAN
// server on loopback, as the server machine does, with the lossy proxy in
// front of it for the tests whose answers get lost on the way back. Saves
// made of patches are served as the application registers them.

#include <memory>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "core/services/embedded_couch_server_native.h"
#include "core/services/lan_operations.h"
#include "database_service_fixture.h"
#include "features/users/services/record_patch_lan_operation.h"
#include "lan_lossy_proxy.h"

namespace tavrin::testing {

// Starts the LAN server on db at a free port of 127.0.0.1 and the proxy in
// front of it (throws when the server does not start), with the patch
// operation registered. The proxy goes before the server.
inline void serveOnLoopback(IsarDatabaseService& db, Preferences& prefs, std::unique_ptr<EmbeddedCouchServer>& server,
                            std::unique_ptr<LanLossyProxy>& proxy) {
    users::registerRecordPatchLanOperation(LanOperationRegistry::instance());
    server = std::make_unique<EmbeddedCouchServer>(
        EmbeddedCouchServer::Options{.service = &db, .preferences = &prefs, .bindAddress = "127.0.0.1", .port = 0});
    if (!server->start(false)) throw std::runtime_error("serveur LAN non démarré");
    proxy = std::make_unique<LanLossyProxy>(server->port());
}

class LanServedDatabaseTest : public DatabaseServiceTest {
protected:
    void SetUp() override {
        DatabaseServiceTest::SetUp();
        serveOnLoopback(*service, prefs, server, proxy);
    }
    // A client machine made by the test goes before this runs.
    void TearDown() override {
        proxy.reset();
        server.reset();
        DatabaseServiceTest::TearDown();
    }
    std::string serverUrl() const { return "http://127.0.0.1:" + std::to_string(server->port()); }

    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<LanLossyProxy> proxy;
};

}  // namespace tavrin::testing
