/*
 * Checks both clocks against the same timer contract. The ManualClock tests move time by hand, so
 * their firing times are exact and nothing sleeps. The SystemClock tests use real Qt timers, which
 * fire only while the main thread handles events, so they wait through clockTestWaitFor. The last
 * two tests work as a pair: one starts this same executable again to run the other in a process of
 * its own.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

namespace tavrin {
namespace {

using namespace std::chrono_literals;

TEST(ManualClock, FiresDueTimersInOrderEachAtItsOwnTime) {
    const DateTime start = DateTime::utc(2024, 1, 15, 10, 0);
    ManualClock clock(start);
    std::vector<std::pair<int, std::int64_t>> fired;  // timer, elapsed ms when it fired
    // Records the clock's time as the callback sees it, which shows that advance sets the time to
    // each due moment before firing, not straight to the end.
    auto record = [&](int id) {
        return [&, id] { fired.emplace_back(id, (clock.nowMicrosecondsUtc() - start.microsecondsSinceEpoch()) / 1000); };
    };
    auto late = clock.startTimer(300ms, false, record(3));
    auto early = clock.startTimer(100ms, false, record(1));
    auto periodic = clock.startTimer(150ms, true, record(2));

    clock.advance(50ms);
    EXPECT_TRUE(fired.empty());
    clock.advance(350ms);
    // At 300 ms two timers are due. Equal due times fire in the order they were queued: timer 3
    // was queued at the start, the periodic one only when it fired at 150 ms. Its next turn, 450
    // ms, lies beyond the 400 ms reached.
    EXPECT_EQ(fired, (std::vector<std::pair<int, std::int64_t>>{{1, 100}, {2, 150}, {3, 300}, {2, 300}}));
    EXPECT_EQ(clock.nowMicrosecondsUtc() - start.microsecondsSinceEpoch(), 400'000);

    periodic.reset();
    fired.clear();
    clock.advance(1s);
    EXPECT_TRUE(fired.empty()) << "an ended subscription stops its timer";
}

TEST(ManualClock, CallbacksMayCancelThemselvesAndStartTimersDueInTheSameAdvance) {
    ManualClock clock;
    int ticks = 0;
    std::vector<std::string> log;
    Subscription periodic;
    Subscription chained;
    periodic = clock.startTimer(10ms, true, [&] {
        // Ends the subscription from inside its own callback, at 30 ms. The turn at 40 ms is
        // already queued by then, and the reset must remove it.
        if (++ticks == 3) periodic.reset();
    });
    auto first = clock.startTimer(20ms, false, [&] {
        log.push_back("first");
        // Started at 20 ms and due at 25 ms, so the advance to 100 ms that is still under way must
        // pick it up.
        chained = clock.startTimer(5ms, false, [&] { log.push_back("chained"); });
    });
    clock.advance(100ms);
    EXPECT_EQ(ticks, 3);
    EXPECT_EQ(log, (std::vector<std::string>{"first", "chained"}));
}

TEST(ManualClock, DrivesDateTimeNowWhenInstalled) {
    auto manual = std::make_shared<ManualClock>(DateTime::utc(2024, 3, 1, 8, 30));
    Clock::setInstance(manual);
    EXPECT_EQ(DateTime::nowUtc(), DateTime::utc(2024, 3, 1, 8, 30));
    manual->advance(90s);
    EXPECT_EQ(DateTime::nowUtc(), DateTime::utc(2024, 3, 1, 8, 31, 30));
    EXPECT_FALSE(DateTime::now().isUtc());
    // Puts the system clock back, both for the check below and so that later tests in this process
    // do not read the manual one.
    Clock::setInstance(nullptr);
    const auto sys = std::chrono::duration_cast<std::chrono::microseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // Five seconds of slack, in microseconds, for the time that passes between the two readings.
    EXPECT_LT(std::llabs(DateTime::nowUtc().microsecondsSinceEpoch() - sys), 5'000'000);
}

// Handles events until done() holds or the time is up. A condition that is always false makes it
// simply run the event loop for timeoutMs, which the tests use to show that nothing more fires.
bool clockTestWaitFor(const std::function<bool()>& done, int timeoutMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

TEST(SystemClock, TimerStartedOnAWorkerFiresOnTheMainThread) {
    SystemClock clock;
    std::atomic<int> fired{0};
    QThread* firedOn = nullptr;
    Subscription sub;
    std::thread worker([&] {
        // On a worker, startTimer only queues the creation of the Qt timer; it is made once the
        // main thread handles events, in the wait below.
        sub = clock.startTimer(20ms, false, [&] {
            firedOn = QThread::currentThread();
            ++fired;
        });
    });
    // Joined before the wait, so that sub is fully assigned and no longer touched by the worker.
    worker.join();
    ASSERT_TRUE(clockTestWaitFor([&] { return fired.load() > 0; }, 5000));
    EXPECT_EQ(firedOn, QCoreApplication::instance()->thread());
    clockTestWaitFor([] { return false; }, 100);
    EXPECT_EQ(fired.load(), 1) << "a one-shot timer fires once";
}

TEST(SystemClock, RepeatsUntilCancelledAndACancelledTimerNeverFires) {
    SystemClock clock;
    int ticks = 0;
    Subscription periodic = clock.startTimer(5ms, true, [&] { ++ticks; });
    ASSERT_TRUE(clockTestWaitFor([&] { return ticks >= 3; }, 5000));
    periodic.reset();
    const int after = ticks;
    bool cancelledFired = false;
    // Ended before any event is handled, so the timer has had no chance to fire.
    clock.startTimer(5ms, false, [&] { cancelledFired = true; }).reset();
    clockTestWaitFor([] { return false; }, 100);
    EXPECT_EQ(ticks, after);
    EXPECT_FALSE(cancelledFired);
}

// Runs only in the child process of the test below: a running timer's
// subscription held by a static, as a process-wide service holds one, ends
// at the process's exit, after main's application has gone.
TEST(SystemClockChild, HoldsARunningTimerUntilTheProcessEnds) {
    if (!qEnvironmentVariableIsSet("TAVRIN_CLOCK_CHILD")) GTEST_SKIP() << "runs in the child process of the exit test";
    // The one-hour period keeps the callback from running during the test; only the destruction of
    // the static at exit matters.
    static Subscription held = SystemClock().startTimer(1h, true, [] {});
    QCoreApplication::processEvents();
}

TEST(SystemClock, ATimerEndedAfterTheApplicationEndsQuietly) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("TAVRIN_CLOCK_CHILD", "1");
    QProcess child;
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {"--gtest_filter=SystemClockChild.*", "--gtest_color=no"});
    ASSERT_TRUE(child.waitForFinished(120000));
    const std::string output = QString::fromLocal8Bit(child.readAll()).toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(child.exitCode(), 0) << output;
    // A skipped test also exits with code 0, so the output must show that the child's test really
    // ran and passed.
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

}  // namespace
}  // namespace tavrin
