#pragma once
// NSOperation and NSOperationQueue: work that runs off the main thread.
//
// Each owner (a picture view, a cell, a grid) keeps a queue of its own; the
// queues share one bounded Executor, so a queue costs no thread. Cancelling a
// queue drops its waiting operations (they never start) and flags the running
// one, which finishes but may look at isCancelled() to stop early.

#include "platform/foundation/Threads.h"

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class NSOperation : public std::enable_shared_from_this<NSOperation> {
public:
    virtual ~NSOperation() = default;

    // The operation's work; runs on a worker thread. Subclasses override it.
    virtual void main() { }

    // Runs main() on the calling thread unless the operation was cancelled
    // first; an operation starts at most once.
    void start();
    // Any thread.
    void cancel() { m_cancelled.store(true); }
    bool isCancelled() const { return m_cancelled.load(); }
    bool isExecuting() const { return m_state.load() == State::Executing; }
    bool isFinished() const { return m_state.load() == State::Finished; }

private:
    friend class NSOperationQueue;
    enum class State { Ready, Executing, Finished };
    std::atomic<State> m_state{State::Ready};
    std::atomic<bool> m_cancelled{false};
};

// An operation made of one function.
class NSBlockOperation final : public NSOperation {
public:
    static std::shared_ptr<NSBlockOperation> blockOperationWithBlock(std::function<void()> block);
    void main() override;

private:
    std::function<void()> m_block;
};

class NSOperationQueue {
public:
    static constexpr int NSOperationQueueDefaultMaxConcurrentOperationCount = -1;

    // Runs its operations on Executor::shared() as it is at creation.
    NSOperationQueue();
    explicit NSOperationQueue(std::shared_ptr<Executor> executor);
    // Freeing the queue does not cancel its operations; owners that want them
    // gone call cancelAllOperations() first.
    ~NSOperationQueue();
    NSOperationQueue(const NSOperationQueue&) = delete;
    NSOperationQueue& operator=(const NSOperationQueue&) = delete;

    // Operations start in the order they were added (at most
    // maxConcurrentOperationCount at once; any number by default).
    void addOperation(std::shared_ptr<NSOperation> operation);
    void addOperationWithBlock(std::function<void()> block);
    void cancelAllOperations();
    // The application's end: cancelAllOperations() on every queue there is, so no waiting
    // operation starts and each is let go (with what it holds) here, on the calling thread.
    static void cancelEveryQueue();
    // Operations added and not yet finished (waiting or running).
    std::size_t operationCount() const;
    std::vector<std::shared_ptr<NSOperation>> operations() const;
    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;

private:
    struct State;
    static void pump(const std::shared_ptr<State>& state);
    static void runOne(const std::shared_ptr<State>& state);
    static void cancelAll(const std::shared_ptr<State>& state);
    // Every queue's state, for cancelEveryQueue(): a queue whose owner waits for an operation that
    // holds the owner itself (a picture view and its load) is reachable from nowhere else.
    static std::vector<std::weak_ptr<State>>& everyQueue();

    std::shared_ptr<State> m_state;
};
