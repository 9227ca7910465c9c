/*
 * Runs jobs on pool threads, on detached threads or on demand, and counts those of the first two
 * kinds that have not ended. Two global slots guarded by g_executorsMutex hold the shared and the
 * background executor; each is filled on first use and can be swapped. The pool and its workers
 * share a Core: submit queues a job and wakes a worker, and shutDown sets `stop`, empties the
 * queue and lets the threads go. A job is counted before it can start, and one that runs is
 * counted until its captures are gone.
 */
#include "platform/foundation/Threads.h"

#include <algorithm>
#include <atomic>

namespace {

std::mutex g_executorsMutex;
std::shared_ptr<Executor> g_shared;
std::shared_ptr<Executor> g_background;
// Jobs of the pools and detached threads, and OffLoopJobs, not yet ended (Executor::unfinishedJobs).
std::atomic<long> g_unfinishedJobs{0};

// Picture loads spend most of their time waiting for the one download allowed
// at a time, so a few threads are enough for every queue of the application.
std::size_t poolSize()
{
    // hardware_concurrency may answer 0 when the number is unknown. The clamp then gives 2
    // threads, and 8 cores give 4.
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    return std::clamp<std::size_t>(cores, 2, 4);
}

// Hands the old executor back instead of freeing it here. Freeing a pool joins its threads, and a
// job still running there that called Executor::shared() would wait for this mutex for ever.
std::shared_ptr<Executor> swapExecutor(std::shared_ptr<Executor>& slot, std::shared_ptr<Executor> next)
{
    std::lock_guard lock(g_executorsMutex);
    return std::exchange(slot, std::move(next));
}

}  // namespace

std::shared_ptr<Executor> Executor::shared()
{
    std::lock_guard lock(g_executorsMutex);
    if (!g_shared)
        g_shared = std::make_shared<ThreadPool>(poolSize());
    return g_shared;
}

void Executor::setShared(std::shared_ptr<Executor> executor)
{
    // The previous executor (a pool joins its threads) goes outside the lock.
    swapExecutor(g_shared, std::move(executor));
}

std::shared_ptr<Executor> Executor::background()
{
    std::lock_guard lock(g_executorsMutex);
    if (!g_background)
        g_background = std::make_shared<DetachedThreadExecutor>();
    return g_background;
}

void Executor::setBackground(std::shared_ptr<Executor> executor) { swapExecutor(g_background, std::move(executor)); }

long Executor::unfinishedJobs() { return g_unfinishedJobs.load(); }

OffLoopJob::OffLoopJob() { ++g_unfinishedJobs; }

OffLoopJob::~OffLoopJob()
{
    if (m_counted)
        --g_unfinishedJobs;
}

ThreadPool::ThreadPool(std::size_t threads) : m_core(std::make_shared<Core>())
{
    threads = std::max<std::size_t>(threads, 1);
    m_threads.reserve(threads);
    // The thread captures the Core and not the pool, so a detached worker can still read `stop`
    // after the pool has gone.
    for (std::size_t i = 0; i < threads; ++i)
        m_threads.emplace_back([core = m_core] { work(core); });
}

void Executor::shutDownShared()
{
    std::shared_ptr<Executor> pool;
    {
        std::lock_guard lock(g_executorsMutex);
        // Reads the slot directly, since shared() would start a pool only to stop it. The slot
        // keeps the stopped pool, so a later shared() does not make a fresh one.
        pool = g_shared;
    }
    if (pool)
        pool->shutDown();
}

ThreadPool::~ThreadPool() { shutDown(); }

void ThreadPool::shutDown()
{
    // Declared outside the locked block so that the dropped jobs are destroyed without the lock: a
    // captured object whose destructor submits another job would otherwise deadlock.
    std::deque<Job> dropped;
    {
        std::lock_guard lock(m_core->mutex);
        m_core->stop = true;
        dropped.swap(m_core->jobs);
        g_unfinishedJobs -= static_cast<long>(dropped.size());
    }
    m_core->wake.notify_all();
    for (auto& t : m_threads) {
        if (t.get_id() == std::this_thread::get_id()) {
            t.detach();  // returns from its job, sees stop, and ends on its own
        } else {
            t.join();
        }
    }
    // Leaves a second call nothing to join, so the destructor can follow an earlier shutDown.
    m_threads.clear();
}

void ThreadPool::submit(Job job)
{
    {
        std::lock_guard lock(m_core->mutex);
        if (m_core->stop)
            return;
        m_core->jobs.push_back(std::move(job));
        // Counted under the lock, before a worker can take the job or shutDown can subtract it, so
        // the count never falls below the jobs really left.
        ++g_unfinishedJobs;
    }
    m_core->wake.notify_one();
}

void ThreadPool::work(const std::shared_ptr<Core>& core)
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(core->mutex);
            core->wake.wait(lock, [&] { return core->stop || !core->jobs.empty(); });
            if (core->stop)
                return;
            job = std::move(core->jobs.front());
            core->jobs.pop_front();
        }
        job();
        // Ends after the job's own posts, and after what the job held has gone.
        job = nullptr;
        --g_unfinishedJobs;
    }
}

void DetachedThreadExecutor::submit(Job job)
{
    // The OffLoopJob is made on the submitting thread, so there is no moment when the job is
    // handed over but not counted.
    std::thread([job = std::move(job), counted = OffLoopJob()]() mutable {
        job();
        job = nullptr;
    }).detach();
}

void ManualExecutor::submit(Job job)
{
    std::lock_guard lock(m_mutex);
    m_jobs.push_back(std::move(job));
}

bool ManualExecutor::runNext()
{
    Job job;
    {
        std::lock_guard lock(m_mutex);
        if (m_jobs.empty())
            return false;
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
    }
    // Runs without the lock, so the job may submit further jobs to this same executor.
    job();
    return true;
}

std::size_t ManualExecutor::runAll()
{
    std::size_t ran = 0;
    while (runNext())
        ++ran;
    return ran;
}

std::size_t ManualExecutor::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_jobs.size();
}

ScopedManualExecutor::ScopedManualExecutor()
    : m_executor(std::make_shared<ManualExecutor>()),
      m_previousShared(swapExecutor(g_shared, m_executor)),
      m_previousBackground(swapExecutor(g_background, m_executor))
{
}

ScopedManualExecutor::~ScopedManualExecutor()
{
    // An empty slot was saved as null; putting null back lets the next shared() or background()
    // build its default again.
    swapExecutor(g_background, std::move(m_previousBackground));
    swapExecutor(g_shared, std::move(m_previousShared));
}

void performInBackground(std::function<void()> work, std::function<void()> done)
{
    auto loop = RunLoop::mainPtr();
    Executor::background()->submit([work = std::move(work), done = std::move(done), loop]() mutable {
        work();
        if (done)
            loop->post(std::move(done));
    });
}
