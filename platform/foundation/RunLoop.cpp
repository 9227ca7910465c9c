#include "platform/foundation/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

namespace {

std::mutex g_mainMutex;
std::shared_ptr<RunLoop> g_main;

// Timers whose due time lies within this much of the present count as due, so
// that 0.1 + 0.2 seconds of advancing fires a timer scheduled 0.3 seconds ahead.
constexpr double kDueTolerance = 1e-9;

}  // namespace

RunLoop::RunLoop(std::shared_ptr<Clock> clock) : m_clock(std::move(clock)), m_thread(std::this_thread::get_id())
{
    if (!m_clock)
        throw std::invalid_argument("RunLoop needs a clock");
    // 2^40 tasks a loop before two counts could meet.
    static std::atomic<std::uint64_t> loopsMade{0};
    m_tasksRun = ++loopsMade << 40;
}

RunLoop::~RunLoop()
{
    // The source goes first: what it drops (a transfer's completion) may still post or cancel
    // timers here, which is dropped in turn below.
    std::shared_ptr<Source> source;
    {
        std::lock_guard lock(m_mutex);
        source.swap(m_source);
    }
    source.reset();
    discardPending();
}

void RunLoop::discardPending()
{
    // Destroyed outside the lock because a task's captures may cancel timers of this very loop,
    // or post, as they go; what they post is dropped in the next round.
    for (;;) {
        std::vector<Task> posted;
        std::map<TimerId, Timer> timers;
        {
            std::lock_guard lock(m_mutex);
            if (m_posted.empty() && m_timers.empty())
                return;
            posted.swap(m_posted);
            timers.swap(m_timers);
            m_queue.clear();
        }
    }
}

RunLoop& RunLoop::main() { return *mainPtr(); }

std::shared_ptr<RunLoop> RunLoop::mainPtr()
{
    std::lock_guard lock(g_mainMutex);
    if (!g_main)
        g_main = std::make_shared<RunLoop>();
    return g_main;
}

void RunLoop::setMain(std::shared_ptr<RunLoop> loop)
{
    std::shared_ptr<RunLoop> previous;
    {
        std::lock_guard lock(g_mainMutex);
        previous = std::exchange(g_main, std::move(loop));
    }
    // `previous` may be the last owner; it goes after the lock is released.
}

RunLoop::ScopedManualMain::ScopedManualMain()
    : ScopedManualMain(std::make_shared<RunLoop>(std::make_shared<ManualClock>()))
{
}

RunLoop::ScopedManualMain::ScopedManualMain(std::shared_ptr<RunLoop> fresh)
    : loop(*fresh), clock(static_cast<ManualClock&>(fresh->clock()))
{
    {
        std::lock_guard lock(g_mainMutex);
        m_previous = std::exchange(g_main, fresh);
    }
}

RunLoop::ScopedManualMain::~ScopedManualMain() { setMain(std::move(m_previous)); }

void RunLoop::post(Task task)
{
    // Notified under the lock: once it is released the loop may run the task,
    // and a test may then free the loop, so the poster must be done with it.
    std::lock_guard lock(m_mutex);
    m_posted.push_back(std::move(task));
    m_wake.notify_all();
    if (!isLoopThread()) {
        wakeSourceLocked();
        if (m_wakeHandler)
            m_wakeHandler();
    }
}

void RunLoop::wakeSourceLocked()
{
    if (m_source)
        m_source->wake();
}

void RunLoop::setWakeHandler(std::function<void()> handler)
{
    std::lock_guard lock(m_mutex);
    m_wakeHandler = std::move(handler);
}

void RunLoop::setSource(std::shared_ptr<Source> source)
{
    {
        std::lock_guard lock(m_mutex);
        m_source.swap(source);
    }
    // The one before goes outside the lock (see ~RunLoop).
}

std::shared_ptr<RunLoop::Source> RunLoop::source() const
{
    std::lock_guard lock(m_mutex);
    return m_source;
}

RunLoop::TimerId RunLoop::schedule(double delaySeconds, Task task)
{
    return scheduleFor(nullptr, {}, delaySeconds, std::move(task));
}

RunLoop::TimerId RunLoop::scheduleFor(const void* owner, std::string key, double delaySeconds, Task task)
{
    const double due = m_clock->now() + std::max(delaySeconds, 0.0);
    TimerId id;
    std::lock_guard lock(m_mutex);
    id = m_nextId++;
    m_timers.emplace(id, Timer{due, id, std::move(task), owner, std::move(key)});
    m_queue.emplace(std::make_pair(due, id), id);
    // A loop sleeping on another thread recomputes how long to sleep.
    m_wake.notify_all();
    if (!isLoopThread()) {
        wakeSourceLocked();
        if (m_wakeHandler)
            m_wakeHandler();
    }
    return id;
}

void RunLoop::removeTimers(const std::function<bool(const Timer&)>& which)
{
    std::vector<Task> dropped;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_timers.begin(); it != m_timers.end();) {
            if (which(it->second)) {
                m_queue.erase({it->second.due, it->second.seq});
                dropped.push_back(std::move(it->second.task));
                it = m_timers.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void RunLoop::cancel(TimerId id)
{
    Task dropped;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_timers.find(id);
        if (it == m_timers.end())
            return;
        m_queue.erase({it->second.due, it->second.seq});
        dropped = std::move(it->second.task);
        m_timers.erase(it);
    }
}

void RunLoop::cancelFor(const void* owner)
{
    if (!owner)
        return;
    removeTimers([owner](const Timer& t) { return t.owner == owner; });
}

void RunLoop::cancelFor(const void* owner, std::string_view key)
{
    if (!owner)
        return;
    removeTimers([owner, key](const Timer& t) { return t.owner == owner && t.key == key; });
}

bool RunLoop::isScheduled(TimerId id) const
{
    std::lock_guard lock(m_mutex);
    return m_timers.count(id) != 0;
}

std::size_t RunLoop::scheduledCount() const
{
    std::lock_guard lock(m_mutex);
    return m_timers.size();
}

std::size_t RunLoop::scheduledCountFor(const void* owner) const
{
    std::lock_guard lock(m_mutex);
    return static_cast<std::size_t>(
        std::count_if(m_timers.begin(), m_timers.end(), [owner](const auto& e) { return e.second.owner == owner; }));
}

std::size_t RunLoop::postedCount() const
{
    std::lock_guard lock(m_mutex);
    return m_posted.size();
}

std::optional<double> RunLoop::secondsUntilNextTimer() const
{
    std::lock_guard lock(m_mutex);
    if (m_queue.empty())
        return std::nullopt;
    return std::max(0.0, m_queue.begin()->first.first - m_clock->now());
}

bool RunLoop::isLoopThread() const { return m_thread.load() == std::this_thread::get_id(); }

bool RunLoop::runTurn()
{
    bool ran = false;
    std::vector<Task> batch;
    std::uint64_t seqLimit;
    if (auto source = this->source())
        source->dispatch();
    {
        std::lock_guard lock(m_mutex);
        batch.swap(m_posted);
        seqLimit = m_nextId;
    }
    for (std::size_t i = 0; i < batch.size(); ++i) {
        try {
            Task task = std::move(batch[i]);
            ran = true;
            ++m_tasksRun;
            task();
        } catch (...) {
            // Keep the rest of the turn's posted work in order for the next turn.
            std::lock_guard lock(m_mutex);
            m_posted.insert(m_posted.begin(), std::make_move_iterator(batch.begin() + i + 1),
                            std::make_move_iterator(batch.end()));
            throw;
        }
    }
    // Timers due now, scheduled before this turn began; one scheduled by a
    // task of this turn (even with delay 0) waits for the next turn.
    const double turnNow = m_clock->now() + kDueTolerance;
    for (;;) {
        Task task;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty())
                break;
            auto first = m_queue.begin();
            if (first->first.first > turnNow || first->first.second >= seqLimit)
                break;
            auto it = m_timers.find(first->second);
            task = std::move(it->second.task);
            m_timers.erase(it);
            m_queue.erase(first);
        }
        ran = true;
        ++m_tasksRun;
        task();
    }
    return ran;
}

bool RunLoop::waitForWork(double maxWaitSeconds, std::span<const int> alsoReadable)
{
    std::unique_lock lock(m_mutex);
    double wait = maxWaitSeconds;
    // A manual clock never moves by itself: only posted work or stop() can wake us.
    if (!m_clock->isManual() && !m_queue.empty()) {
        wait = std::min(wait, m_queue.begin()->first.first - m_clock->now());
    }
    if (wait <= 0)
        return true;
    auto ready = [this] { return !m_posted.empty() || m_stop; };
    if (ready())
        return true;
    if (auto source = m_source) {
        // Posts and stop() from other threads wake the source (see post); one that came since the
        // check above makes its wait return at once.
        lock.unlock();
        return source->wait(wait, alsoReadable);
    }
    if (wait >= 1e9) {
        m_wake.wait(lock, ready);
    } else {
        m_wake.wait_for(lock, std::chrono::duration<double>(wait), ready);
    }
    return true;
}

bool RunLoop::runDue(bool allowWait, double maxWaitSeconds)
{
    if (runTurn())
        return true;
    if (!allowWait || maxWaitSeconds <= 0)
        return false;
    waitForWork(maxWaitSeconds);
    return runTurn();
}

void RunLoop::run()
{
    m_thread.store(std::this_thread::get_id());
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stop)
                break;
        }
        if (!runTurn())
            waitForWork(1e18);
    }
    std::lock_guard lock(m_mutex);
    m_stop = false;
}

void RunLoop::stop()
{
    std::lock_guard lock(m_mutex);
    m_stop = true;
    m_wake.notify_all();
    if (!isLoopThread())
        wakeSourceLocked();
}

bool RunLoop::runOnce(double maxWaitSeconds) { return runDue(true, maxWaitSeconds); }

void RunLoop::runUntilIdle()
{
    while (runTurn()) { }
}

void RunLoop::advanceBy(double seconds)
{
    if (!m_clock->isManual())
        throw std::logic_error("RunLoop::advanceBy needs a manual clock");
    auto& manual = static_cast<ManualClock&>(*m_clock);
    const double target = manual.now() + std::max(seconds, 0.0);
    runUntilIdle();
    for (;;) {
        double due;
        {
            std::lock_guard lock(m_mutex);
            if (m_queue.empty())
                break;
            due = m_queue.begin()->first.first;
        }
        if (due > target + kDueTolerance)
            break;
        if (due > manual.now())
            manual.set(due);
        runUntilIdle();
    }
    if (target > manual.now())
        manual.set(target);
    runUntilIdle();
}

bool RunLoop::runUntil(const std::function<bool()>& done, double realTimeoutSeconds)
{
    using namespace std::chrono;
    const auto deadline =
        steady_clock::now() + duration_cast<steady_clock::duration>(duration<double>(realTimeoutSeconds));
    while (!done()) {
        const double left = duration<double>(deadline - steady_clock::now()).count();
        if (left <= 0)
            return done();
        // Short slices, so that a condition changed by a worker without posting
        // anything is still noticed.
        runDue(true, std::min(left, 0.01));
    }
    return true;
}
