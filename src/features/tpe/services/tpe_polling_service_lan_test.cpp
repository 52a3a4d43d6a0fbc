#include <gtest/gtest.h>

#include <thread>

#include "features/stocks/services/stock_lan_test_fixture.h"
#include "features/tpe/services/tpe_polling_service.h"
#include "platform/clock.h"
#include "platform/dispatcher.h"
#include "tpe_api_stand_in.h"

namespace tavrin::testing {
namespace {

// The poller on the server machine stores no change event of its own, yet a
// client machine reads the new status over the LAN and the cloud push finds
// the row among the changed ones.
TEST(TpePollingLan, AStatusStoredOnTheServerReachesAClientAndTheCloudPush) {
    stock_lan::DepotServeur serveur;
    {
        // Written as a pull would: no change stamp, so only the poller's write can carry one.
        IsarDatabaseService::OriginScope pull(serveur.db, WriteOrigin::cloudPull, 1);
        serveur.db.updateTpeTransaction({.id = "L", .phoneNumber = "066", .amount = 2000});
    }
    ASSERT_TRUE(serveur.db.getDocumentsChangedSince("tpe_transactions", DateTime::fromMicrosecondsSinceEpoch(1, true))
                    .empty());

    TpeApiStandIn api;
    api.answerJson("/check_transac_tpe", R"({"status":"SUCCESSFUL","paid_at":"2026-02-10T09:15:00Z"})");
    InMemorySecureKeyStore keys;
    tpe::TpeService service({.baseUrl = api.url(), .keys = &keys, .preferences = &serveur.prefs});
    DataRepositoryCore core{{.database = &serveur.db}};
    DataRepositoryChannels channels;
    DataRepository repository{core, channels};
    {
        auto clock = std::make_shared<ManualClock>();
        auto main = std::make_shared<ManualDispatcher>();
        Clock::setInstance(clock);
        Dispatcher::setMain(main);
        tpe::TpePollingService poller;
        poller.setRepository(&repository);
        poller.start("L", 15, service, std::nullopt, "066", [] {});
        clock->advance(std::chrono::seconds(3));
        for (int i = 0; i < 2000 && (poller.checkEnCours() || main->pending()); ++i) {
            main->drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        main->drain();
        EXPECT_FALSE(poller.transactionSuivie());
        Dispatcher::setMain(nullptr);
        Clock::setInstance(nullptr);
    }

    const auto changed =
        serveur.db.getDocumentsChangedSince("tpe_transactions", DateTime::fromMicrosecondsSinceEpoch(1, true));
    ASSERT_EQ(changed.size(), 1u);
    EXPECT_EQ(changed[0].value("status", ""), "SUCCESSFUL");

    stock_lan::PosteClient poste(serveur.proxy->url(), serveur.server->localCredential());
    ASSERT_TRUE(poste.connected);
    const auto seen = poste.repository.getTpeTransactions();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].status, "SUCCESSFUL");
    EXPECT_TRUE(seen[0].paidAt);
}

}  // namespace
}  // namespace tavrin::testing
