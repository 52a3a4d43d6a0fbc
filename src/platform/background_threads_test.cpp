#include "platform/background_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace tavrin {
namespace {

// A day of notices: finished threads are joined as new ones start, so only
// those still running stay; waitAll joins every one.
TEST(BackgroundThreads, FinishedThreadsAreJoinedAtTheNextStart) {
    BackgroundThreads threads;
    std::atomic<int> ran{0};
    for (int i = 0; i < 50; ++i) {
        threads.start([&] { ++ran; });
        while (ran.load() <= i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        // The thread has done its work; give it the instant to end.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_LE(threads.size(), 10u) << "ended threads do not pile up";
    std::atomic<bool> release{false};
    threads.start([&] {
        while (!release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ++ran;
    });
    threads.start([&] { ++ran; });
    EXPECT_GE(threads.size(), 1u) << "a running thread is kept";
    release = true;
    threads.waitAll();
    EXPECT_EQ(ran.load(), 52);
    EXPECT_EQ(threads.size(), 0u);
}

}  // namespace
}  // namespace tavrin
