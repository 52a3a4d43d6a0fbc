/*
 * Checks the client-side CRM operations against the fixture's server and connection, through the
 * ops object they share. The tests cover three behaviours: refused writes send no request, a
 * repeated notification id is stored once, and a lost connection gives empty reads while refused
 * writes still throw.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/repository/data_repository_crm_lan.h"
#include "lan_operations_fixture.h"
#include "platform/plugins/secure_key_store.h"
#include "platform/preferences.h"
#include "temp_dir.h"

namespace tavrin {
namespace {

class CrmLanTest : public testing::LanOperationsTest<LanCrmOperations> {};

// The records the server writes by its operations: a whole-record write of
// a client machine's copy is refused before anything travels.
TEST_F(CrmLanTest, WholeRecordWritesOfTheServersOperationsAreRefused) {
    // Each entry pairs a label for failure messages with a deferred call. The lambdas capture the
    // fixture by reference and run only in the loop below.
    const std::vector<std::pair<const char*, std::function<void()>>> ecritures{
        {"prospect", [&] { ops.addProspect({.id = "p1", .nom = "Durand"}); }},
        {"import", [&] { ops.addProspects({{.id = "p1", .nom = "Durand SA"}, {.id = "p2", .nom = "Martin"}}); }},
        {"prospect edit", [&] { ops.updateProspect({.id = "p1"}); }},
        {"prospect removal", [&] { ops.deleteProspect("p1"); }},
        {"activity", [&] { ops.addActivite({.id = "a1"}); }},
        {"activity edit", [&] { ops.updateActivite({.id = "a1"}); }},
        {"activity removal", [&] { ops.deleteActivite("a1"); }},
        {"lead", [&] { ops.addLead({.id = "l1"}); }},
        {"lead edit", [&] { ops.updateLead({.id = "l1"}); }},
        {"lead removal", [&] { ops.deleteLead("l1"); }},
        {"ticket", [&] { ops.addTicket({.id = "t1"}); }},
        {"ticket edit", [&] { ops.updateTicket({.id = "t1"}); }},
        {"ticket change", [&] { ops.modifyTicket("t1", [](const std::optional<crm::Ticket>& t) { return *t; }); }},
        {"ticket removal", [&] { ops.deleteTicket("t1"); }},
        {"campaign", [&] { ops.addCampagne({.id = "c1"}); }},
        {"campaign edit", [&] { ops.updateCampagne({.id = "c1"}); }},
        {"campaign removal", [&] { ops.deleteCampagne("c1"); }},
    };
    // Drops requests recorded so far, so that the final check counts only what the refused writes
    // would send.
    server.clearRequests();
    for (const auto& [nom, ecrire] : ecritures) {
        // A hand-written try is used because the message is checked as well as the type. An
        // exception of another type is not caught here and fails the whole test.
        try {
            ecrire();
            // Reached only when the call returned without throwing; the loop then goes on to the
            // next entry.
            ADD_FAILURE() << nom << ": written";
        } catch (const LanWriteError& e) {
            // Only the start of the text is compared, since the rest varies with the kind of
            // record.
            EXPECT_TRUE(std::string(e.what()).starts_with("Cette modification passe par le serveur")) << nom;
        }
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(CrmLanTest, ANotificationAddedTwiceIsKeptOnce) {
    ops.addNotification({.id = "n1", .title = "Ticket"});
    // Same id with another title: the title check below shows that the first notification stays,
    // so a repeated add changes nothing.
    ops.addNotification({.id = "n1", .title = "Autre"});
    const auto stored = ops.getNotifications();
    // ASSERT stops the test here on a wrong size, as stored[0] would be out of range on an empty
    // list.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].title, "Ticket");
    ops.saveMessage({.id = "m1"});
    ops.deleteMessage("m1");
    EXPECT_TRUE(ops.getMessages().empty());
}

TEST_F(CrmLanTest, WithoutAConnectionReadsAreEmptyAndAnImportRaises) {
    connection.disconnect();
    // An empty list can therefore mean no connection as well as no prospects, and no exception
    // tells the two apart.
    EXPECT_TRUE(ops.getProspects().empty());
    EXPECT_THROW(ops.addProspects({{.id = "p1"}}), LanWriteError);
    EXPECT_THROW(ops.addTicket({.id = "t1"}), LanWriteError);
}

}  // namespace
}  // namespace tavrin
