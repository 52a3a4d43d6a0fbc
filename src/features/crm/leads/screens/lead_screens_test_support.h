/*
 * Extends the CRM fixture with the services the lead screens work on, and hands them out in the
 * bundles that screens, pipeline and lead service take. The bundles carry raw pointers to the
 * fixture's members, so a screen built from them has to be gone before those members are. SetUp
 * therefore starts with the base fixture and TearDown ends with it.
 */
#pragma once

// Shared by the lead screens' tests: the CRM screens' fixture with an
// in-app notice service and the messaging gateway's stand-in on loopback,
// and the services the lead screens are given.

#include <chrono>
#include <memory>

#include "core/services/journal_operation_service.h"
#include "features/crm/leads/screens/lead_screen.h"
#include "features/crm/leads/services/lead_service.h"
#include "features/crm/screens/crm_screens_test_support.h"
#include "features/messagerie/services/messaging_service.h"
#include "features/notifications/services/notification_service.h"
#include "gateway_stand_in.h"
#include "temp_dir.h"

namespace tavrin::testing::lead_screens {

using namespace std::chrono_literals;

class LeadScreensTest : public crm_screens::CrmScreenTest {
protected:
    void SetUp() override {
        // The lines below already use service and users, so the base set-up has to come first.
        CrmScreenTest::SetUp();
        notices = std::make_unique<notifications::NotificationService>(
            notifications::NotificationService::Options{.database = service.get()});
        users->setCurrentUser(admin);
        prospects = std::make_unique<crm::ProspectService>(
            crm::ProspectService::Options{.database = service.get(), .currentUser = currentUser()});
    }
    // Pending work is let through both before and after pile goes, while the services it may use
    // still exist. The services then go ahead of the base fixture, since they hold a pointer to
    // its database.
    void TearDown() override {
        crm_screens::crmWait();
        pile.reset();
        crm_screens::crmWait();
        prospects.reset();
        notices.reset();
        CrmScreenTest::TearDown();
    }
    crm::CrmCurrentUser currentUser() {
        // The user is looked up at each call, so a test that signs in someone else changes the
        // answer for services already built.
        return [this] { return users->signedInUser(); };
    }
    // The quote service and the clock are left unset, so LeadPipeline falls back to
    // DevisService::instance() and MongoSyncService::now().
    crm::LeadPipeline::Services pipelineServices() {
        return {.database = service.get(),
                .notifications = notices.get(),
                .messaging = &gatewayClient,
                .currentUser = currentUser()};
    }
    crm::LeadScreenServices screenServices() {
        return {.users = users.get(),
                .refreshCounter = &refresh,
                .pipeline = pipelineServices(),
                .form = {.database = service.get(),
                         .prospects = prospects.get(),
                         .users = users.get(), .notifications = notices.get(), .messaging = &gatewayClient},
                .activites = activites.get(),
                .journal = &journal};
    }
    crm::LeadService::Options leadOptions() {
        return {.database = service.get(), .notifications = notices.get(), .currentUser = currentUser()};
    }
    // The id must be one character followed by a number, which becomes minutes after 9:00: "l5" is
    // created at 9:05. Without digits there, std::stoi throws. Distinct numbers give distinct
    // dates, so date order is known.
    crm::Lead lead(const std::string& id, const std::string& titre, double montant = 1000,
                   crm::LeadStatus status = crm::LeadStatus::nouveau,
                   crm::LeadPriority priorite = crm::LeadPriority::moyenne) {
        const DateTime at = DateTime::local(2026, 3, 1, 9, 0) + std::chrono::minutes(std::stoi(id.substr(1)));
        return crm::Lead{.id = id,
                         .titre = titre,
                         .montantEstime = montant,
                         .status = status,
                         .priorite = priorite,
                         .dateCreation = at,
                         .probabilite = 50,
                         .updatedAt = at};
    }
    std::vector<notifications::AppNotification> noticesOf(const std::string& userId) {
        notices->loadNotifications();
        return notices->getNotificationsForUser(userId);
    }

    users::User admin{.id = "u_admin", .firstName = "Ada", .lastName = "Admin", .isAdmin = true};
    std::unique_ptr<notifications::NotificationService> notices;
    std::unique_ptr<crm::ProspectService> prospects;
    TempDir journalDir;
    // Members are built in the order declared: journalDir has to stand above journal, and gateway
    // above gatewayClient, because each later one is initialised from the earlier.
    JournalOperationService journal{journalDir.file("journal.json")};
    GatewayStandIn gateway;
    MessagingService gatewayClient{MessagingService::Options{gateway.url(), "Pharmacie du Port", 10s}};
};

}  // namespace tavrin::testing::lead_screens
