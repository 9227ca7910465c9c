// The main loop with real threads: posting from workers, waking a sleeping
// loop, and performs on the main thread that wait for it.

#include "platform/foundation/PerformRequests.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(RunLoopThreads, PostsFromSeveralWorkersArriveInEachWorkersOrder) {
    RunLoop::ScopedManualMain main;
    constexpr int kWorkers = 4;
    constexpr int kEach = 200;
    std::vector<std::vector<int>> seen(kWorkers);  // touched on the loop thread only
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([w, &seen] {
            for (int i = 0; i < kEach; ++i) RunLoop::main().post([w, i, &seen] { seen[w].push_back(i); });
        });
    }
    auto allArrived = [&] {
        for (const auto& s : seen)
            if (s.size() != kEach) return false;
        return true;
    };
    EXPECT_TRUE(main.loop.runUntil(allArrived, 30));
    for (auto& t : workers) t.join();
    for (const auto& s : seen) {
        for (int i = 0; i < kEach; ++i) ASSERT_EQ(s[i], i);
    }
}

TEST(RunLoopThreads, RunSleepsUntilPostedWorkAndStops) {
    RunLoop loop;
    std::atomic<int> ran{0};
    std::thread runner([&] { loop.run(); });
    std::thread poster([&] {
        loop.post([&] { ++ran; });
        loop.post([&] {
            ++ran;
            loop.stop();
        });
    });
    poster.join();
    runner.join();
    EXPECT_EQ(ran.load(), 2);
}

TEST(RunLoopThreads, SystemClockTimerWakesASleepingLoop) {
    RunLoop loop;
    std::atomic<bool> fired{false};
    std::thread runner([&] { loop.run(); });
    loop.post([&] {
        loop.schedule(0.01, [&] {
            fired = true;
            loop.stop();
        });
    });
    runner.join();
    EXPECT_TRUE(fired.load());
}

TEST(RunLoopThreads, RunUntilGivesUpAfterItsRealTimeBound) {
    RunLoop::ScopedManualMain main;
    EXPECT_FALSE(main.loop.runUntil([] { return false; }, 0.05));
}

struct Receiver {
    std::thread::id ranOn;
    int value = 0;
};

TEST(RunLoopThreads, WaitingPerformFromAWorkerRunsOnTheMainThreadBeforeReturning) {
    RunLoop::ScopedManualMain main;
    auto receiver = std::make_shared<Receiver>();
    std::atomic<bool> returned{false};
    int valueSeenByWorker = -1;
    std::thread worker([&, weak = std::weak_ptr<Receiver>(receiver)] {
        performSelectorOnMainThread(weak, [](Receiver& r) {
            r.ranOn = std::this_thread::get_id();
            r.value = 42;
        }, true);
        // The main thread wrote value before this thread was released.
        valueSeenByWorker = receiver->value;
        returned = true;
    });
    EXPECT_TRUE(main.loop.runUntil([&] { return returned.load(); }, 30));
    worker.join();
    EXPECT_EQ(receiver->ranOn, std::this_thread::get_id());
    EXPECT_EQ(valueSeenByWorker, 42);
}

TEST(RunLoopThreads, WaitingPerformIsReleasedWhenTheMainLoopIsFreedUnrun) {
    auto main = std::make_unique<RunLoop::ScopedManualMain>();
    auto receiver = std::make_shared<Receiver>();
    std::atomic<bool> returned{false};
    std::thread worker([&, weak = std::weak_ptr<Receiver>(receiver)] {
        performSelectorOnMainThread(weak, [](Receiver& r) { r.value = 1; }, true);
        returned = true;
    });
    // Wait until the perform is queued, without running it.
    while (main->loop.postedCount() == 0) std::this_thread::yield();
    main.reset();
    worker.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(receiver->value, 0);
}

}  // namespace

namespace {

// A host that sleeps in a wait of its own hears of work handed over from other threads, and of
// timers they set, and not of what the loop's own thread does (it is awake then).
TEST(RunLoopThreads, WorkFromAnotherThreadCallsTheWakeHandler) {
    RunLoop::ScopedManualMain main;
    std::atomic<int> wakes{0};
    main.loop.setWakeHandler([&] { ++wakes; });
    main.loop.post([] {});
    main.loop.schedule(1, [] {});
    EXPECT_EQ(wakes.load(), 0);
    std::thread([&] {
        main.loop.post([] {});
        main.loop.schedule(2, [] {});
    }).join();
    EXPECT_EQ(wakes.load(), 2);
    main.loop.setWakeHandler({});
    std::thread([&] { main.loop.post([] {}); }).join();
    EXPECT_EQ(wakes.load(), 2);
    main.loop.runUntilIdle();
}

}  // namespace
