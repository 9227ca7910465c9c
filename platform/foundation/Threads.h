#pragma once
// Where work off the main thread runs.
//
// Operation queues hand their operations to an Executor: in the application
// one bounded thread pool shared by every queue (a screen full of pictures must
// not start a thread per picture view); in tests a ManualExecutor that runs
// nothing until the test says so. Background work (the area tree's build) runs
// on a detached thread of its own and hands its result to the main loop.

#include "platform/foundation/RunLoop.h"

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

class Executor {
public:
    using Job = std::function<void()>;
    virtual ~Executor() = default;
    // Any thread. Never runs the job inline.
    virtual void submit(Job job) = 0;

    // The executor operation queues take when they are created: the shared
    // thread pool, unless a test installed another.
    static std::shared_ptr<Executor> shared();
    static void setShared(std::shared_ptr<Executor> executor);
    // The executor of background work: a new detached thread per job, unless
    // a test installed another.
    static std::shared_ptr<Executor> background();
    static void setBackground(std::shared_ptr<Executor> executor);
    // The application's exit: the shared pool stops taking jobs, drops those
    // still waiting and joins its threads, so no picture worker runs (or
    // writes) while the application object and the statics go. Queues made
    // later hand their operations to the stopped pool, which drops them.
    static void shutDownShared();

    // Stops the executor as above; the base does nothing.
    virtual void shutDown() { }

    // Jobs handed to a pool or to a thread of their own (and work counted by an OffLoopJob) that
    // have not ended yet. A job may post to the main loop before it ends, so when this is 0 and no
    // task is posted, nothing off the loop can still bring it work: a scripted run waiting for the
    // loop to settle knows then that it has. ManualExecutor's jobs do not count: they run only
    // when the test runs them.
    static long unfinishedJobs();
};

// Counts a piece of work done off the main loop, on a thread made outside the executors, in
// Executor::unfinishedJobs() from its making until it goes: made before the thread starts and
// moved into the thread's function, it goes after the function's last post to the loop.
class OffLoopJob {
public:
    OffLoopJob();
    ~OffLoopJob();
    OffLoopJob(OffLoopJob&& other) noexcept : m_counted(std::exchange(other.m_counted, false)) { }
    OffLoopJob& operator=(OffLoopJob&&) = delete;
    OffLoopJob(const OffLoopJob&) = delete;
    OffLoopJob& operator=(const OffLoopJob&) = delete;

private:
    bool m_counted = true;
};

// A fixed number of worker threads taking jobs in FIFO order. Freeing the pool
// lets running jobs finish, drops the jobs still waiting and joins the threads.
// A job may hold the last reference to the pool (through the queue it runs
// for): its own thread is then let go instead of joined.
class ThreadPool final : public Executor {
public:
    explicit ThreadPool(std::size_t threads);
    ~ThreadPool() override;
    void submit(Job job) override;
    // Lets running jobs finish, drops the waiting ones and joins the threads
    // (a job calling it lets its own thread go instead). Later jobs are dropped.
    void shutDown() override;
    std::size_t threadCount() const { return m_threads.size(); }

private:
    struct Core {
        std::mutex mutex;
        std::condition_variable wake;
        std::deque<Job> jobs;
        bool stop = false;
    };
    static void work(const std::shared_ptr<Core>& core);

    std::shared_ptr<Core> m_core;
    std::vector<std::thread> m_threads;
};

// Each job on a new detached thread.
class DetachedThreadExecutor final : public Executor {
public:
    void submit(Job job) override;
};

// Holds jobs until the test runs them, on the test's thread, in FIFO order.
class ManualExecutor final : public Executor {
public:
    void submit(Job job) override;
    // Runs the oldest job; false when none waits.
    bool runNext();
    // Runs jobs, including those submitted meanwhile, until none waits. Returns how many ran.
    std::size_t runAll();
    std::size_t pending() const;

private:
    mutable std::mutex m_mutex;
    std::deque<Job> m_jobs;
};

// Installs one ManualExecutor as both the shared and the background executor
// for the lifetime of a test, so that queues created meanwhile run nothing on
// their own.
class ScopedManualExecutor {
public:
    ScopedManualExecutor();
    ~ScopedManualExecutor();
    ScopedManualExecutor(const ScopedManualExecutor&) = delete;
    ScopedManualExecutor& operator=(const ScopedManualExecutor&) = delete;
    ManualExecutor& executor() { return *m_executor; }

private:
    std::shared_ptr<ManualExecutor> m_executor;
    std::shared_ptr<Executor> m_previousShared;
    std::shared_ptr<Executor> m_previousBackground;
};

// performSelectorInBackground: runs `work` off the main thread, then `done`
// with its result on the main loop (the one that was main when the work was
// started). `done` runs on a later turn, in the order the results arrive.
void performInBackground(std::function<void()> work, std::function<void()> done = {});

template <class R> void performInBackground(std::function<R()> work, std::function<void(R)> done)
{
    auto result = std::make_shared<R>();
    performInBackground([work = std::move(work), result] { *result = work(); },
                        [done = std::move(done), result] {
                            if (done)
                                done(std::move(*result));
                        });
}
