#pragma once

// The LAN section over a real database file, the real LAN server on a free
// loopback port (not started: the section starts it) and the connection
// service pointed at it.
#include <QWidget>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "core/repository/dadud_service.h"
#include "core/services/embedded_couch_server_native.h"
#include "database_service_fixture.h"
#include "features/parametres/widgets/couchdb_section.h"
#include "loopback_port.h"
#include "platform/plugins/secure_key_store.h"

namespace tavrin::parametres {

class CouchdbSectionFixture : public tavrin::testing::DatabaseServiceTest {
protected:
    void TearDown() override {
        section.reset();
        ParametresSection::waitForBackgroundForTests();
        server.reset();
        DatabaseServiceTest::TearDown();
    }
    void prepareServer() {
        port = tavrin::testing::freeTcpPort();
        server = std::make_unique<EmbeddedCouchServer>(EmbeddedCouchServer::Options{
            .service = service.get(), .preferences = &prefs, .bindAddress = "127.0.0.1", .port = port,
            .imagesDirectory = dir.path() / "images"});
        connection = std::make_unique<DadudService>(DadudService::Options{
            .preferences = &prefs, .secrets = &secrets, .localUrl = "http://127.0.0.1:" + std::to_string(port)});
    }
    // The section's services on this machine; no instance is ever ended.
    CouchdbSection::Services sectionServices() {
        return {.server = server.get(),
                .connection = connection.get(),
                .database = service.get(),
                .preferences = &prefs,
                .port = port,
                .confirmEndInstance = [](const QString&) { return false; }};
    }
    // The section shown at this size, its background work ended.
    CouchdbSection& showSection(CouchdbSection::Services services, int width, int height) {
        section = std::make_unique<CouchdbSection>(std::move(services));
        section->resize(width, height);
        section->show();
        ParametresSection::waitForBackgroundForTests();
        return *section;
    }

    InMemorySecureKeyStore secrets;
    int port = 0;
    std::unique_ptr<EmbeddedCouchServer> server;
    std::unique_ptr<DadudService> connection;
    std::unique_ptr<CouchdbSection> section;
};

}  // namespace tavrin::parametres
