// The main loop with real threads: posting from workers, waking a sleeping
// loop, and performs on the main thread that wait for it.

#include "platform/foundation/PerformRequests.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <span>
#include <memory>
#include <thread>
#include <vector>

namespace {

TEST(RunLoopThreads, PostsFromSeveralWorkersArriveInEachWorkersOrder)
{
    RunLoop::ScopedManualMain main;
    constexpr int kWorkers = 4;
    constexpr int kEach = 200;
    std::vector<std::vector<int>> seen(kWorkers);  // touched on the loop thread only
    std::vector<std::thread> workers;
    for (int w = 0; w < kWorkers; ++w) {
        workers.emplace_back([w, &seen] {
            for (int i = 0; i < kEach; ++i)
                RunLoop::main().post([w, i, &seen] { seen[w].push_back(i); });
        });
    }
    auto allArrived = [&] {
        for (const auto& s : seen)
            if (s.size() != kEach)
                return false;
        return true;
    };
    EXPECT_TRUE(main.loop.runUntil(allArrived, 30));
    for (auto& t : workers)
        t.join();
    for (const auto& s : seen) {
        for (int i = 0; i < kEach; ++i)
            ASSERT_EQ(s[i], i);
    }
}

TEST(RunLoopThreads, RunSleepsUntilPostedWorkAndStops)
{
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

TEST(RunLoopThreads, SystemClockTimerWakesASleepingLoop)
{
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

TEST(RunLoopThreads, RunUntilGivesUpAfterItsRealTimeBound)
{
    RunLoop::ScopedManualMain main;
    EXPECT_FALSE(main.loop.runUntil([] { return false; }, 0.05));
}

struct Receiver {
    std::thread::id ranOn;
    int value = 0;
};

TEST(RunLoopThreads, WaitingPerformFromAWorkerRunsOnTheMainThreadBeforeReturning)
{
    RunLoop::ScopedManualMain main;
    auto receiver = std::make_shared<Receiver>();
    std::atomic<bool> returned{false};
    int valueSeenByWorker = -1;
    std::thread worker([&, weak = std::weak_ptr<Receiver>(receiver)] {
        performSelectorOnMainThread(
            weak,
            [](Receiver& r) {
                r.ranOn = std::this_thread::get_id();
                r.value = 42;
            },
            true);
        // The main thread wrote value before this thread was released.
        valueSeenByWorker = receiver->value;
        returned = true;
    });
    EXPECT_TRUE(main.loop.runUntil([&] { return returned.load(); }, 30));
    worker.join();
    EXPECT_EQ(receiver->ranOn, std::this_thread::get_id());
    EXPECT_EQ(valueSeenByWorker, 42);
}

TEST(RunLoopThreads, WaitingPerformIsReleasedWhenTheMainLoopIsFreedUnrun)
{
    auto main = std::make_unique<RunLoop::ScopedManualMain>();
    auto receiver = std::make_shared<Receiver>();
    std::atomic<bool> returned{false};
    std::thread worker([&, weak = std::weak_ptr<Receiver>(receiver)] {
        performSelectorOnMainThread(
            weak, [](Receiver& r) { r.value = 1; }, true);
        returned = true;
    });
    // Wait until the perform is queued, without running it.
    while (main->loop.postedCount() == 0)
        std::this_thread::yield();
    main.reset();
    worker.join();
    EXPECT_TRUE(returned.load());
    EXPECT_EQ(receiver->value, 0);
}

}  // namespace

namespace {

// A host that sleeps in a wait of its own hears of work handed over from other threads, and of
// timers they set, and not of what the loop's own thread does (it is awake then).
TEST(RunLoopThreads, WorkFromAnotherThreadCallsTheWakeHandler)
{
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

namespace {

// A source that counts what the loop asks of it, and sleeps on a condition as a socket wait would.
class CountingSource : public RunLoop::Source {
public:
    void dispatch() override { ++dispatched; }
    bool wait(double maxSeconds, std::span<const int> alsoReadable) override
    {
        std::unique_lock lock(mutex);
        ++waits;
        lastWait = maxSeconds;
        lastReadable.assign(alsoReadable.begin(), alsoReadable.end());
        woken.notify_all();
        woken.wait_for(lock, std::chrono::duration<double>(maxSeconds), [&] { return pendingWakes > 0; });
        pendingWakes = 0;
        return true;
    }
    void wake() override
    {
        std::lock_guard lock(mutex);
        ++wakes;
        ++pendingWakes;
        woken.notify_all();
    }
    bool isBusy() const override { return false; }

    std::mutex mutex;
    std::condition_variable woken;
    std::atomic<int> dispatched{0};
    int waits = 0;
    int wakes = 0;
    int pendingWakes = 0;
    double lastWait = 0;
    std::vector<int> lastReadable;
};

// With a source, the loop sleeps in the source's wait (also on a host's readable files) and hands
// it each turn; work from other threads wakes it, the loop's own work does not.
TEST(RunLoopThreads, ALoopWithASourceSleepsInItAndIsWokenByOtherThreads)
{
    RunLoop loop;
    auto source = std::make_shared<CountingSource>();
    loop.setSource(source);
    EXPECT_EQ(loop.source(), source);

    loop.post([] {});
    loop.schedule(60, [] {});
    EXPECT_EQ(source->wakes, 0);
    EXPECT_TRUE(loop.runOnce(0));
    EXPECT_EQ(source->dispatched.load(), 1);

    // Nothing to do: the loop sleeps in the source for as long as asked (the timer is far off).
    const int fds[] = {7, 9};
    loop.waitForWork(0.01, fds);
    EXPECT_EQ(source->waits, 1);
    EXPECT_DOUBLE_EQ(source->lastWait, 0.01);
    EXPECT_EQ(source->lastReadable, (std::vector<int>{7, 9}));

    // Work from another thread ends the sleep long before its end.
    std::atomic<bool> ran{false};
    std::thread poster([&] {
        std::unique_lock lock(source->mutex);
        source->woken.wait(lock, [&] { return source->waits == 2; });
        lock.unlock();
        loop.post([&] { ran = true; });
    });
    loop.post([] {});  // run below: the wait begins only with nothing posted
    EXPECT_TRUE(loop.runOnce(0));
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(loop.runOnce(600));
    poster.join();
    EXPECT_TRUE(ran.load());
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(30));
    EXPECT_EQ(source->wakes, 1);

    loop.setSource(nullptr);
    EXPECT_EQ(loop.source(), nullptr);
    EXPECT_EQ(source.use_count(), 1);
}

}  // namespace
