#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/audit/audit_service.h"
#include "core/services/journal_operation_service.h"
#include "database_service_fixture.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/users/services/user_service.h"
#include "features/users/services/user_session_lock_service.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "platform/password_hash.h"

namespace tavrin::users::testing {

// The user service over a real database file, with its own audit writer,
// deletion journal and session lock (no lease store unless a test gives
// one), on a driven clock. Blocking work runs inline.
class UsersServiceTest : public tavrin::testing::DatabaseServiceTest {
protected:
    bool seedDefaults() const override { return true; }
    void SetUp() override {
        Clock::setInstance(clock);
        DatabaseServiceTest::SetUp();
        audit = std::make_unique<AuditService>(AuditService::Options{
            .database = service.get(), .machineName = [] { return std::string("poste-test"); }});
        lock = std::make_unique<UserSessionLockService>(UserSessionLockService::Options{
            .preferences = &prefs,
            .backend = [this] { return leaseBackend; },
            .audit = audit.get(),
            .worker = [](std::function<void()> work) { work(); },
            .mainDispatcher = immediate.get()});
        users = std::make_unique<UserService>(UserService::Options{.database = service.get(),
                                                                   .lock = lock.get(),
                                                                   .audit = audit.get(),
                                                                   .journal = &journal,
                                                                   .messaging = &noGateway});
        users->initialize();
    }
    void TearDown() override {
        users.reset();
        lock.reset();
        AuditService::clearIdentity();
        DatabaseServiceTest::TearDown();
        Clock::setInstance(nullptr);
    }

    // A stored account, straight into the database and the caches.
    User addAccount(User u) {
        if (u.createdAt.microsecondsSinceEpoch() == 0) u.createdAt = DateTime::now();
        service->addUser(u);
        users->initialize();
        return u;
    }
    void signInAs(const User& u) { users->setCurrentUser(u); }
    std::vector<AuditEntry> auditEntries() { return service->getAuditLogs(1000); }

    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(DateTime::utc(2025, 6, 2, 9, 0));
    std::shared_ptr<Dispatcher> immediate = Dispatcher::immediate();
    JournalOperationService journal{dir.file("journal_operations.json")};
    // Account notices go nowhere (and never wait on the desktop's key store).
    MessagingService noGateway{MessagingService::Options{.baseUrl = "", .entreprise = ""}};
    std::shared_ptr<SessionLeaseBackend> leaseBackend;
    std::unique_ptr<AuditService> audit;
    std::unique_ptr<UserSessionLockService> lock;
    std::unique_ptr<UserService> users;
};

}  // namespace tavrin::users::testing
