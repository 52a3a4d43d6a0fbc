#include "core/widgets/lan_gui_thread_guard.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/repository/lan_http.h"
#include "lan_stand_in_server.h"

namespace tavrin {
namespace {

std::vector<std::string>& lanGuardHeard() {
    static std::vector<std::string> calls;
    return calls;
}

void lanGuardRecord(const std::string& call) { lanGuardHeard().push_back(call); }

// The guard with a reporter that records instead of failing the test; the
// suite's own reporter comes back at the end.
class LanGuiThreadGuardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!LanGuiThreadGuard::compiledIn()) GTEST_SKIP() << "the guard is compiled out of release builds";
        previous_ = LanGuiThreadGuard::reporter();
        lanGuardHeard().clear();
        installLanGuiThreadGuard(&lanGuardRecord);
    }
    void TearDown() override {
        if (LanGuiThreadGuard::compiledIn()) installLanGuiThreadGuard(previous_);
    }
    LanResponse get() {
        return lanRequest({.baseUrl = server.url(), .userName = "", .password = ""}, "GET",
                          "/tavrin_erp/col:clients.json?x=1", {}, std::chrono::seconds(5));
    }
    testing::LanStandInServer server;
    LanGuiThreadGuard::Reporter previous_ = nullptr;
};

TEST_F(LanGuiThreadGuardTest, ACallOnTheGuiThreadWithAScreenOpenFailsNamingItsRouteAndAWorkersCallGoesThrough) {
    // No screen yet (a machine's own setup): the call goes through.
    EXPECT_NO_THROW(get());

    auto screen = std::make_unique<QWidget>();
    EXPECT_NO_THROW(get()) << "a screen not shown yet is still being put together";
    screen->show();
    try {
        get();
        ADD_FAILURE() << "the call went through on the GUI thread";
    } catch (const LanCallOnGuiThread& e) {
        EXPECT_STREQ(e.what(), "LAN call on the GUI thread: GET /tavrin_erp/col:clients.json");
    }
    EXPECT_EQ(lanGuardHeard(), std::vector<std::string>{"GET /tavrin_erp/col:clients.json"});
    const auto requests = server.requests().size();

    bool workerThrew = true;
    std::thread worker([&] {
        try {
            get();
            workerThrew = false;
        } catch (const std::exception&) {
        }
    });
    worker.join();
    EXPECT_FALSE(workerThrew) << "a worker's call is what screens are meant to make";
    EXPECT_EQ(server.requests().size(), requests + 1) << "the refused call never reached the server";

    // A widget left over by an earlier test does not count once the next test starts.
    resetLanGuiThreadGuardBaseline();
    EXPECT_NO_THROW(get());
}

}  // namespace
}  // namespace tavrin
