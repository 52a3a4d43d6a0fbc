/*
 * Runs tasks in three ways: at once on the posting thread, when the test drains a queue by hand,
 * and on the Qt loop. The dispatcher behind Dispatcher::main is shared by the whole process, so
 * the test that replaces it puts null back at its end. The Qt test needs a QCoreApplication to
 * exist already.
 */
#include "platform/dispatcher.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <thread>
#include <vector>

namespace tavrin {
namespace {

TEST(ManualDispatcher, DrainsInOrderIncludingTasksPostedWhileDraining) {
    ManualDispatcher d;
    std::vector<int> ran;
    d.post([&] {
        ran.push_back(1);
        // Queued behind the task that pushes 2, yet still run and counted by the same drain call.
        d.post([&] { ran.push_back(3); });
    });
    d.post([&] { ran.push_back(2); });
    EXPECT_EQ(d.pending(), 2u);
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(d.drain(), 3);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(d.pending(), 0u);
    EXPECT_EQ(d.drain(), 0);
}

TEST(ManualDispatcher, AcceptsPostsFromOtherThreads) {
    ManualDispatcher d;
    int count = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            // A plain int is enough for count: posting only queues the increments, and drain runs
            // them on the test thread.
            for (int i = 0; i < 100; ++i) d.post([&] { ++count; });
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(d.drain(), 400);
    EXPECT_EQ(count, 400);
}

TEST(DispatcherMain, IsImmediateUntilSetAndCanBeReplaced) {
    Dispatcher::setMain(nullptr);
    bool ran = false;
    Dispatcher::main().post([&] { ran = true; });
    EXPECT_TRUE(ran);

    auto manual = std::make_shared<ManualDispatcher>();
    Dispatcher::setMain(manual);
    ran = false;
    Dispatcher::main().post([&] { ran = true; });
    EXPECT_FALSE(ran);
    manual->drain();
    EXPECT_TRUE(ran);
    Dispatcher::setMain(nullptr);
}

TEST(QtMainDispatcher, RunsWorkerTasksOnTheMainThreadLater) {
    QtMainDispatcher d;
    QThread* ranOn = nullptr;
    bool ran = false;
    QEventLoop loop;
    std::thread worker([&] {
        d.post([&] {
            ranOn = QThread::currentThread();
            ran = true;
            loop.quit();
        });
    });
    worker.join();
    EXPECT_FALSE(ran) << "a posted task waits for the loop";
    // Ends the loop after five seconds if the task never arrives, so the test fails instead of
    // hanging.
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    ASSERT_TRUE(ran);
    EXPECT_EQ(ranOn, QCoreApplication::instance()->thread());
}

}  // namespace
}  // namespace tavrin
