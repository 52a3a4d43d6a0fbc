#include <gtest/gtest.h>

#include "core/repository/data_repository_crm_lan.h"
#include "lan_operations_fixture.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

class CrmLanTest : public testing::LanOperationsTest<LanCrmOperations> {};

TEST_F(CrmLanTest, ProspectsWrittenOnAClientAreOnTheServerAndAnImportIsOneSave) {
    ops.addProspect({.id = "p1", .nom = "Durand"});
    server.clearRequests();
    ops.addProspects({{.id = "p1", .nom = "Durand SA"}, {.id = "p2", .nom = "Martin"}});
    EXPECT_EQ(server.requests("PUT").size(), 1u);
    const auto prospects = ops.getProspects();
    ASSERT_EQ(prospects.size(), 2u);
    EXPECT_EQ(prospects[0].nom, "Durand SA");
    server.clearRequests();
    ops.addProspects({});
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CrmLanTest, ANotificationAddedTwiceIsKeptOnce) {
    ops.addNotification({.id = "n1", .title = "Ticket"});
    ops.addNotification({.id = "n1", .title = "Autre"});
    const auto stored = ops.getNotifications();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].title, "Ticket");
    ops.saveMessage({.id = "m1"});
    ops.deleteMessage("m1");
    EXPECT_TRUE(ops.getMessages().empty());
}

TEST_F(CrmLanTest, WithoutAConnectionReadsAreEmptyAndAnImportRaises) {
    connection.disconnect();
    EXPECT_TRUE(ops.getProspects().empty());
    EXPECT_THROW(ops.addProspects({{.id = "p1"}}), LanWriteError);
    EXPECT_THROW(ops.addTicket({.id = "t1"}), LanWriteError);
}

}  // namespace
}  // namespace tavrin
