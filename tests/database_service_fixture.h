#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "core/database/isar_database_service_native.h"
#include "core/database/isar_models/parametres/parametres_isar.h"
#include "core/services/sync_change_log_service.h"
#include "platform/preferences.h"
#include "recording_data_repository.h"
#include "temp_dir.h"

namespace tavrin::testing {

// A local database service of its own over a real SQLite file in a fresh
// folder, with its own preferences, deletion log and a recording repository
// for client mode. Server mode unless the test calls becomeClient().
class DatabaseServiceTest : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    void TearDown() override {
        if (service) service->switchToClientMode();
    }
    // Tests that need an empty file without the default point of sale override this.
    virtual bool seedDefaults() const { return false; }

    void becomeClient() { service->switchToClientMode(); }
    // Closes and reopens the same file, as a restart would.
    void reopen() {
        service->switchToClientMode();
        open();
    }
    void open() {
        service = std::make_unique<IsarDatabaseService>(IsarDatabaseService::Options{
            .directory = dir.path(),
            .preferences = &prefs,
            .repository = &repo,
            .changeLog = &changeLog,
            .relaxedDurabilityForTests = true,
        });
        service->initialize(true, seedDefaults());
    }
    store::Store& db() { return service->isar(); }
    std::vector<SyncEvent> events() { return service->getPendingSyncEvents(); }
    // The shop's settings allowing negative stocks, stored alone (no sync
    // event): for tests of raw stock rows taken below zero on purpose.
    void permettreStocksNegatifs() {
        auto p = parametres::ParametresGeneraux::defaut();
        p.stocks.stocksNegatifs = true;
        db().writeTxn([&] { db().collection<ParametresIsar>().put(ParametresIsar::fromDomain(p)); });
    }

    TempDir dir;
    Preferences prefs{dir.file("preferences.json")};
    RecordingDataRepository repo;
    SyncChangeLogService changeLog;
    std::unique_ptr<IsarDatabaseService> service;
};

}  // namespace tavrin::testing
