// Operation queues on a manual executor: nothing runs until the test says so.

#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/PerformRequests.h"
#include "platform/foundation/RunLoop.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Records what ran, in order.
struct Recording : NSOperation {
    Recording(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) { }
    void main() override { log.push_back(name); }
    std::string name;
    std::vector<std::string>& log;
};

// Members are built from top to bottom and destroyed in reverse, so the manual main loop exists
// before the executor and outlasts it. The log is destroyed first, and recordings refer to it, so
// no operation may run during teardown.
class OperationQueueTest : public testing::Test {
protected:
    RunLoop::ScopedManualMain main;
    ScopedManualExecutor manual;
    std::vector<std::string> log;

    // Each call makes a new operation that writes to the fixture's log. A caller that passes the
    // result straight to addOperation keeps no reference of its own.
    std::shared_ptr<Recording> op(const char* name) { return std::make_shared<Recording>(name, log); }
};

TEST_F(OperationQueueTest, CancelAllBeforeStartDropsQueuedWork)
{
    NSOperationQueue queue;
    std::vector<std::shared_ptr<Recording>> ops{op("a"), op("b"), op("c")};
    for (auto& o : ops)
        queue.addOperation(o);
    // Operations that have not started yet count too, so three additions give 3 before the
    // executor has run anything.
    EXPECT_EQ(queue.operationCount(), 3u);
    queue.cancelAllOperations();
    EXPECT_EQ(queue.operationCount(), 0u);
    // Draining the executor after the cancel shows that a job handed to it when the operations
    // were added finds nothing left to run.
    manual.executor().runAll();
    EXPECT_TRUE(log.empty());
    for (auto& o : ops) {
        EXPECT_TRUE(o->isCancelled());
        // A cancelled operation ends up finished even though its main() was never called, so code
        // waiting for isFinished is not left hanging.
        EXPECT_TRUE(o->isFinished());
    }
}

TEST_F(OperationQueueTest, OperationsStartInTheOrderTheyWereAdded)
{
    NSOperationQueue queue;
    for (const char* name : {"a", "b", "c", "d"})
        queue.addOperation(op(name));
    manual.executor().runAll();
    EXPECT_EQ(log, (std::vector<std::string>{"a", "b", "c", "d"}));
    // Operations leave the queue once they have run, so the count falls from 4 back to 0.
    EXPECT_EQ(queue.operationCount(), 0u);
}

TEST_F(OperationQueueTest, CancelAllWhileOneRunsLetsItFinishAndDropsTheRest)
{
    NSOperationQueue queue;
    bool sawCancelled = false;
    // The block refers to the queue and the flag on the stack, so it has to run before this test
    // returns; runAll below sees to that.
    auto running = NSBlockOperation::blockOperationWithBlock([&] {
        log.push_back("running");
        queue.cancelAllOperations();
        // The running operation must still be listed after the cancel, since front() on an empty
        // list would be undefined. The cancel removes the waiting operation and leaves this one in
        // place with its flag set.
        sawCancelled = queue.operations().front()->isCancelled();
        log.push_back("finished");
    });
    queue.addOperation(running);
    queue.addOperation(op("queued"));
    manual.executor().runAll();
    // Cancelling a running operation only sets a flag: the block carries on to its last line,
    // while "queued" never reaches the log.
    EXPECT_EQ(log, (std::vector<std::string>{"running", "finished"}));
    EXPECT_TRUE(sawCancelled);
    EXPECT_TRUE(running->isFinished());
}

TEST_F(OperationQueueTest, QueuesShareTheExecutorAndRespectTheirConcurrencyLimit)
{
    NSOperationQueue pictures;
    NSOperationQueue cells;
    // With a limit of 1, c2 is not handed to the executor until c1 has finished.
    cells.setMaxConcurrentOperationCount(1);
    pictures.addOperation(op("p1"));
    pictures.addOperation(op("p2"));
    cells.addOperation(op("c1"));
    cells.addOperation(op("c2"));
    // Two jobs for the unlimited queue, one for the serial queue.
    EXPECT_EQ(manual.executor().pending(), 3u);
    // Three jobs were pending, but four run: the end of c1 submits c2, and runAll also takes jobs
    // added while it drains.
    EXPECT_EQ(manual.executor().runAll(), 4u);
    EXPECT_EQ(log, (std::vector<std::string>{"p1", "p2", "c1", "c2"}));
}

TEST_F(OperationQueueTest, AQueueFreedBeforeItsOperationsRunDoesNotCancelThem)
{
    {
        // The queue is destroyed at the end of this block with "a" still waiting, so the operation
        // and whatever is needed to run it must not depend on the queue object being alive.
        NSOperationQueue queue;
        queue.addOperation(op("a"));
    }
    manual.executor().runAll();
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
}

// The application's end: every queue there is drops its waiting operations (with what they hold)
// and flags the running one.
TEST_F(OperationQueueTest, CancelEveryQueueDropsWaitingWorkOfAllQueuesAndFlagsTheRunning)
{
    NSOperationQueue first;
    NSOperationQueue serial;
    serial.setMaxConcurrentOperationCount(1);
    // The weak pointer shows when the waiting block is destroyed, which the operation counts alone
    // would not reveal.
    auto witness = std::make_shared<int>(0);
    std::weak_ptr<int> watch = witness;
    bool sawCancelled = false;
    // This block must be added before the others, because runNext below runs a single job and that
    // job has to be this one.
    serial.addOperation(NSBlockOperation::blockOperationWithBlock([&] {
        NSOperationQueue::cancelEveryQueue();
        sawCancelled = serial.operations().front()->isCancelled();
    }));
    // The witness is captured by value, so the waiting operation owns a share of it. The limit of
    // 1 keeps this operation from starting while the first one runs.
    serial.addOperation(NSBlockOperation::blockOperationWithBlock([witness, this] { log.push_back("held"); }));
    first.addOperation(op("a"));
    // Without this reset the test's own reference would keep the witness alive and the expiry
    // check could not pass.
    witness.reset();
    manual.executor().runNext();  // the running one ends the application
    EXPECT_TRUE(sawCancelled);
    EXPECT_TRUE(watch.expired());
    EXPECT_EQ(first.operationCount(), 0u);
    EXPECT_EQ(serial.operationCount(), 0u);
    // Jobs for the dropped operations may still be in the executor; running them must log neither
    // "held" nor "a".
    manual.executor().runAll();
    EXPECT_TRUE(log.empty());
}

TEST_F(OperationQueueTest, AnOperationStartsOnlyOnce)
{
    auto o = op("a");
    // Called directly, without a queue, start() runs main() at once. The second call finds the
    // operation already started and does nothing.
    o->start();
    o->start();
    EXPECT_EQ(log.size(), 1u);
}

// An image load as the picture views do it: the operation hands its result to
// the requester on the main thread; a requester freed meanwhile gets nothing.
struct Requester {
    std::vector<int> tags;
    void imageDidLoad(int tag) { tags.push_back(tag); }
};

TEST_F(OperationQueueTest, ResultsPostedToTheMainLoopArriveInOrder)
{
    auto requester = std::make_shared<Requester>();
    auto gone = std::make_shared<Requester>();
    NSOperationQueue queue;
    for (int tag = 0; tag < 5; ++tag) {
        // The block holds weak references, so a queued load does not keep its requester alive.
        queue.addOperationWithBlock(
            [tag, weak = std::weak_ptr<Requester>(requester), goneWeak = std::weak_ptr<Requester>(gone)] {
                // The false means do not wait: the call is posted to the main loop rather than
                // made from inside the operation.
                performSelectorOnMainThread(
                    weak, [tag](Requester& r) { r.imageDidLoad(tag); }, false);
                performSelectorOnMainThread(
                    goneWeak, [tag](Requester& r) { r.imageDidLoad(tag); }, false);
            });
    }
    manual.executor().runAll();
    EXPECT_TRUE(requester->tags.empty()) << "nothing reaches the requester off the main loop";
    std::weak_ptr<Requester> watch = gone;
    // The second requester is freed after its five calls were posted and before the loop delivers
    // them, so whether the target still exists has to be checked at delivery.
    gone.reset();
    main.loop.runUntilIdle();
    EXPECT_EQ(requester->tags, (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_TRUE(watch.expired());
}

TEST_F(OperationQueueTest, BackgroundWorkHandsItsResultToTheMainLoop)
{
    std::vector<int> results;
    // The first function runs on the executor and the second receives its result on the main loop.
    // That is why results is still empty after both jobs have run and is filled once the loop
    // turns.
    performInBackground<int>([] { return 7; }, [&](int r) { results.push_back(r); });
    performInBackground<int>([] { return 8; }, [&](int r) { results.push_back(r); });
    EXPECT_EQ(manual.executor().runAll(), 2u);
    EXPECT_TRUE(results.empty());
    main.loop.runUntilIdle();
    EXPECT_EQ(results, (std::vector<int>{7, 8}));
}

}  // namespace
