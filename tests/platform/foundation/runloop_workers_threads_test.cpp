// Work off the main thread with real threads: the shared pool, operation
// queues, background work, locks, once-only creation, notifications from
// workers and the main-thread assertion.

#include "platform/foundation/MainThread.h"
#include "platform/foundation/NSLock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// Lets a test hold a worker inside an operation until it says so.
class Gate {
public:
    // The flag stays set once opened, so a wait() that begins after open() returns at once. Tests
    // can therefore open the gate before or after the worker reaches it.
    void open()
    {
        {
            std::lock_guard lock(m_mutex);
            m_open = true;
        }
        // Notifies after the lock is dropped, so a woken thread does not run straight into a mutex
        // still held here.
        m_cv.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        // The predicate covers both a spurious wake-up and an open() that came before the wait.
        m_cv.wait(lock, [this] { return m_open; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_open = false;
};

TEST(WorkerThreads, ManyQueuesShareOneBoundedPool)
{
    RunLoop::ScopedManualMain main;
    auto pool = std::make_shared<ThreadPool>(2);
    std::mutex seenMutex;
    std::set<std::thread::id> threads;
    // 8 queues with 5 operations each give the 40 that done must reach. If each queue had threads
    // of its own, peak could pass 2.
    std::atomic<int> concurrent{0}, peak{0}, done{0};
    std::vector<std::unique_ptr<NSOperationQueue>> queues;
    for (int q = 0; q < 8; ++q) {
        queues.push_back(std::make_unique<NSOperationQueue>(pool));
        for (int i = 0; i < 5; ++i) {
            queues.back()->addOperationWithBlock([&] {
                const int now = ++concurrent;
                int seen = peak.load();
                // A failed exchange loads the current peak into seen, so the loop ends as soon as
                // another worker has stored a value at least as high as now.
                while (now > seen && !peak.compare_exchange_weak(seen, now)) { }
                {
                    std::lock_guard lock(seenMutex);
                    threads.insert(std::this_thread::get_id());
                }
                --concurrent;
                // Counted last: once the main thread sees 40, each block has already recorded its
                // peak and its thread id.
                ++done;
            });
        }
    }
    EXPECT_TRUE(main.loop.runUntil([&] { return done.load() == 40; }, 30));
    EXPECT_LE(peak.load(), 2);
    std::lock_guard lock(seenMutex);
    EXPECT_LE(threads.size(), 2u);
}

TEST(WorkerThreads, SerialQueueResultsReachTheMainLoopInOrder)
{
    RunLoop::ScopedManualMain main;
    struct Collector {
        std::vector<int> values;
    };
    auto collector = std::make_shared<Collector>();
    NSOperationQueue queue(std::make_shared<ThreadPool>(3));
    // The pool has three threads, so this limit is what keeps the order. Without it two operations
    // could overlap and hand their numbers to the main thread swapped.
    queue.setMaxConcurrentOperationCount(1);
    for (int i = 0; i < 50; ++i) {
        queue.addOperationWithBlock([i, weak = std::weak_ptr<Collector>(collector)] {
            performSelectorOnMainThread(
                weak,
                [i](Collector& c) {
                    EXPECT_TRUE(isMainThread());
                    // No lock is needed: the vector is changed here on the main thread and read by
                    // the runUntil condition on that same thread.
                    c.values.push_back(i);
                },
                false);
        });
    }
    EXPECT_TRUE(main.loop.runUntil([&] { return collector->values.size() == 50; }, 30));
    for (int i = 0; i < 50; ++i)
        ASSERT_EQ(collector->values[i], i);
}

TEST(WorkerThreads, CancelAllWhileRunningFlagsTheRunningOperationAndDropsTheQueued)
{
    RunLoop::ScopedManualMain main;
    Gate started, release;
    std::atomic<bool> sawCancelled{false}, queuedRan{false}, finished{false};
    // Two threads, though the queue runs one operation at a time: the second operation is held
    // back by the queue's limit and not by a lack of workers.
    auto pool = std::make_shared<ThreadPool>(2);
    NSOperationQueue queue(pool);
    queue.setMaxConcurrentOperationCount(1);
    queue.addOperationWithBlock([&] {
        started.open();
        release.wait();
        // The running operation is still listed by its queue, at the front, and this line runs
        // after release was opened, hence after the cancel. Cancelling only sets the flag; the
        // block itself goes on to its end.
        sawCancelled = queue.operations().front()->isCancelled();
        finished = true;
    });
    queue.addOperationWithBlock([&] { queuedRan = true; });
    // The first operation must be running before the cancel. Were it still queued it could be
    // dropped too, and finished would stay false until runUntil gave up.
    started.wait();
    queue.cancelAllOperations();
    release.open();
    EXPECT_TRUE(main.loop.runUntil([&] { return finished.load() && queue.operationCount() == 0; }, 30));
    pool.reset();  // joins: nothing else will run
    EXPECT_TRUE(sawCancelled.load());
    EXPECT_FALSE(queuedRan.load());
}

TEST(WorkerThreads, ShutDownLetsTheRunningJobEndJoinsAndRunsNothingAfter)
{
    RunLoop::ScopedManualMain main;
    Gate started, release;
    std::atomic<bool> finished{false}, lateRan{false};
    auto pool = std::make_shared<ThreadPool>(1);
    NSOperationQueue queue(pool);
    queue.addOperationWithBlock([&] {
        started.open();
        release.wait();
        finished = true;
    });
    started.wait();
    // shutDown() joins the worker, whose job is blocked on release. Called on this thread before
    // release.open() it would wait for ever, so it gets a thread of its own.
    std::thread exiting([&] { pool->shutDown(); });
    release.open();
    exiting.join();
    // Joined: the running job is over, and nothing runs from now on.
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(pool->threadCount(), 0u);
    // Work offered after the shutdown is tried by both ways in, a new queue on the same pool and a
    // direct submit. Neither block may run.
    NSOperationQueue later(pool);
    later.addOperationWithBlock([&] { lateRan = true; });
    pool->submit([&] { lateRan = true; });
    pool.reset();
    EXPECT_FALSE(lateRan.load());
}

TEST(WorkerThreads, BackgroundWorkRunsOffTheMainThreadAndReportsOnIt)
{
    RunLoop::ScopedManualMain main;
    // Plain variables are enough: the second block writes them on the thread that runs the loop,
    // the same one that tests reported.
    std::thread::id workedOn, reportedOn;
    bool reported = false;
    performInBackground<std::thread::id>([] { return std::this_thread::get_id(); },
                                         [&](std::thread::id worker) {
                                             workedOn = worker;
                                             reportedOn = std::this_thread::get_id();
                                             reported = true;
                                         });
    EXPECT_TRUE(main.loop.runUntil([&] { return reported; }, 30));
    EXPECT_NE(workedOn, std::this_thread::get_id());
    EXPECT_EQ(reportedOn, std::this_thread::get_id());
}

TEST(WorkerThreads, LockScopeSerialisesWorkers)
{
    NSLock lock;
    // Deliberately not atomic. Without the lock, increments from the four workers could be lost
    // and the sum fall short of 4 * 10000.
    long counter = 0;
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                NSLock::Scope scope(lock);
                ++counter;
            }
        });
    }
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(counter, 40000);
    // Succeeds because each Scope gave the lock back on leaving its loop pass. The second try
    // fails even though the same thread holds the lock, so it is not recursive.
    EXPECT_TRUE(lock.tryLock());
    EXPECT_FALSE(lock.tryLock());
    lock.unlock();
}

struct Cache {
    int folders = 0;
};

TEST(WorkerThreads, SharedInstanceIsCreatedOnceUnderARace)
{
    // The instance outlives a single test, so it is cleared first; otherwise the maker might not
    // run and made would stay 0.
    SharedInstance<Cache>::reset();
    std::atomic<int> made{0};
    // Sized before the threads start, and each thread writes only its own slot, so the vector
    // needs no lock.
    std::vector<std::shared_ptr<Cache>> got(8);
    std::vector<std::thread> workers;
    for (int w = 0; w < 8; ++w) {
        // w is captured by value because the loop goes on changing it while the threads run.
        workers.emplace_back([&, w] {
            got[w] = SharedInstance<Cache>::get([&] {
                ++made;
                auto c = std::make_shared<Cache>();
                c->folders = 9;  // the second phase of creation
                return c;
            });
        });
    }
    for (auto& t : workers)
        t.join();
    EXPECT_EQ(made.load(), 1);
    for (auto& c : got) {
        ASSERT_EQ(c, got[0]);
        // A thread handed the object between its construction and the second phase could see the
        // default 0 here.
        EXPECT_EQ(c->folders, 9);
    }
    SharedInstance<Cache>::reset();
    // got still owns the first object, so its address cannot be reused and a different pointer
    // proves a new instance.
    EXPECT_NE(SharedInstance<Cache>::get([] { return std::make_shared<Cache>(); }), got[0]);
    SharedInstance<Cache>::reset();
}

TEST(WorkerThreads, NotificationPostedByAWorkerIsDeliveredOnTheMainLoop)
{
    RunLoop::ScopedManualMain main;
    NSNotificationCenter center;
    struct Observer {
        std::thread::id calledOn;
        int calls = 0;
    };
    auto observer = std::make_shared<Observer>();
    center.addObserver_selector_name_object(
        observer,
        [](Observer& o) {
            o.calledOn = std::this_thread::get_id();
            ++o.calls;
        },
        "done");
    std::thread worker([&] { center.postNotificationName_object_userInfo("done"); });
    // The join ends although the main loop is not running, so posting does not wait for delivery.
    // The count is still 0 until runUntil lets the loop run.
    worker.join();
    EXPECT_EQ(observer->calls, 0);
    EXPECT_TRUE(main.loop.runUntil([&] { return observer->calls == 1; }, 30));
    EXPECT_EQ(observer->calledOn, std::this_thread::get_id());
}

// Unused when NDEBUG is defined, hence the attribute. The report is expected to contain this
// function's name, so renaming it means changing the check below.
[[maybe_unused]] void uiEntryPoint() { assertMainThread(); }

TEST(WorkerThreads, MainThreadAssertionCatchesAWorkerInDebugBuilds)
{
#ifdef NDEBUG
    GTEST_SKIP() << "the assertion is compiled out of release builds";
#else
    RunLoop::ScopedManualMain main;
    std::mutex m;
    std::vector<std::string> reports;
    auto previous = setMainThreadViolationHandler([&](const std::string& message) {
        // The handler is called on the offending worker, so the list is guarded.
        std::lock_guard lock(m);
        reports.push_back(message);
    });
    // The first call is on the main thread and adds no report; the second, from the worker, adds
    // the single one expected.
    uiEntryPoint();
    std::thread worker(uiEntryPoint);
    worker.join();
    // The handler captures locals of this test by reference, so the previous one must be back
    // before they go out of scope.
    setMainThreadViolationHandler(previous);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("uiEntryPoint"), std::string::npos) << reports[0];
#endif
}

}  // namespace
