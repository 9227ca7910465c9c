#pragma once
// The main run loop: every UI operation, reply handler, timer and animation
// completion of the client runs here, one at a time. Other threads hand work
// over with post(), which wakes the loop.

#include "platform/foundation/Clock.h"

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

// The identity under which an object registers timers, performs and observers.
// A polymorphic object is keyed by its complete object, so `this` inside a
// class and a shared_ptr to one of its other bases name the same receiver.
template <class T> const void* objectIdentity(const T* object)
{
    if constexpr (std::is_polymorphic_v<T>) {
        return object ? dynamic_cast<const void*>(object) : nullptr;
    } else {
        return object;
    }
}

class RunLoop {
public:
    using Task = std::function<void()>;
    using TimerId = std::uint64_t;

    // Work the loop drives itself besides posted tasks and timers: transfers whose sockets it
    // waits on, so that an answer is read on this thread the moment it arrives rather than handed
    // over from another one. The loop owns its source; one at most.
    class Source {
    public:
        virtual ~Source() = default;
        // Loop thread, at the start of every turn: handles what has come in, without waiting.
        // What it hands on is posted to the loop, and runs in the same turn.
        virtual void dispatch() = 0;
        // Loop thread: sleeps until the source has something to dispatch, wake() is called, one
        // of `alsoReadable` can be read, or `maxSeconds` of real time pass. False when none of
        // `alsoReadable` can be read at its end; true when one can, or that is not known.
        virtual bool wait(double maxSeconds, std::span<const int> alsoReadable) = 0;
        // Any thread: ends the current wait at once, or the next one when none is under way.
        virtual void wake() = 0;
        // Loop thread: true while the source has work in flight.
        virtual bool isBusy() const = 0;
    };

    explicit RunLoop(std::shared_ptr<Clock> clock = std::make_shared<SystemClock>());
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The loop the client runs on. Created on first use with the system clock,
    // owned by the thread that first asks; tests install their own.
    static RunLoop& main();
    // The same loop, shared: work that may outlive a test's loop (a worker that
    // posts its result later) keeps the loop alive rather than a dangling reference.
    static std::shared_ptr<RunLoop> mainPtr();
    static void setMain(std::shared_ptr<RunLoop> loop);
    // Installs a fresh main loop on a manual clock for the lifetime of a test.
    struct ScopedManualMain {
        ScopedManualMain();
        ~ScopedManualMain();
        ScopedManualMain(const ScopedManualMain&) = delete;
        ScopedManualMain& operator=(const ScopedManualMain&) = delete;
        RunLoop& loop;
        ManualClock& clock;

    private:
        explicit ScopedManualMain(std::shared_ptr<RunLoop> fresh);
        std::shared_ptr<RunLoop> m_previous;
    };

    Clock& clock() { return *m_clock; }
    double now() const
    {
        const double instant = m_frameInstant.load(std::memory_order_relaxed);
        return std::isnan(instant) ? m_clock->now() : instant;
    }
    // While it lives, now() stands still at the instant it was made: a frame drawn meanwhile shows
    // every animation at one instant, however long the drawing takes.
    class FrameInstant {
    public:
        explicit FrameInstant(RunLoop& loop)
            : m_loop(loop), m_previous(loop.m_frameInstant.load(std::memory_order_relaxed))
        {
            loop.m_frameInstant.store(loop.now(), std::memory_order_relaxed);
        }
        ~FrameInstant() { m_loop.m_frameInstant.store(m_previous, std::memory_order_relaxed); }
        FrameInstant(const FrameInstant&) = delete;
        FrameInstant& operator=(const FrameInstant&) = delete;

    private:
        RunLoop& m_loop;
        double m_previous;
    };

    // Any thread. The task runs on a later turn of the loop, in posting order.
    void post(Task task);
    // Called (on the posting thread) whenever another thread posts work or schedules a timer, for
    // a host that sleeps in a wait of its own (the window's event wait) rather than in run().
    // It must not call back into the loop. Empty: none.
    void setWakeHandler(std::function<void()> handler);
    // Loop thread. Installs (or, with null, removes) the loop's source; the one before goes.
    void setSource(std::shared_ptr<Source> source);
    std::shared_ptr<Source> source() const;

    // Runs `task` once `delay` seconds from now (a delay of 0 or less still runs
    // on a later turn, never inline). Timers due at the same moment fire in
    // scheduling order. Meant for the loop thread; safe from any thread.
    TimerId schedule(double delaySeconds, Task task);
    void cancel(TimerId id);
    bool isScheduled(TimerId id) const;
    // The same, with the timer filed under an owner (see objectIdentity) and a
    // key, so that all of an owner's timers, or those under one key, can be
    // cancelled without keeping their ids (delayed performs rely on this).
    TimerId scheduleFor(const void* owner, std::string key, double delaySeconds, Task task);
    void cancelFor(const void* owner);
    void cancelFor(const void* owner, std::string_view key);
    // Number of timers waiting to fire (a screen test checks that timers do not pile up).
    std::size_t scheduledCount() const;
    std::size_t scheduledCountFor(const void* owner) const;
    // Number of posted tasks waiting for a turn.
    std::size_t postedCount() const;
    // Seconds of the loop's clock until the earliest timer is due (0 when one is overdue); none
    // without timers.
    std::optional<double> secondsUntilNextTimer() const;

    // A count that goes up by one with each posted task and timer run (loop thread only): a host
    // tells by it whether a turn ran only work whose effect it knows. Each loop counts from a
    // start of its own, so that a mark taken of one loop's task never matches a task of a loop
    // made after it (a window host's next test).
    std::uint64_t tasksRun() const { return m_tasksRun; }

    // The thread that runs the loop (the one that created it, until run() is
    // called from another).
    bool isLoopThread() const;

    // Runs until stop(). Sleeps between due work, woken by post().
    void run();
    void stop();
    // Runs posted tasks and due timers once; waits at most maxWaitSeconds of
    // real time for something to do. Returns true when something ran.
    // One call is one turn: work posted or scheduled by the turn's own tasks
    // waits for the next turn.
    bool runOnce(double maxWaitSeconds = 0);
    // Runs posted tasks and timers already due until none is left (time does not move).
    void runUntilIdle();
    // The application's end: drops every posted task and timer without running it. What they
    // hold goes on the calling thread, outside the lock; work posted or scheduled while it goes
    // is dropped too.
    void discardPending();
    // Manual clock only: moves time forward by `seconds`, firing what falls due in
    // time order with the clock set to each fire time first, so work scheduled
    // during the advance fires in order too. Ends with the clock at now+seconds.
    void advanceBy(double seconds);
    // Runs the loop (posted work and due timers) until `done` is true or
    // `realTimeoutSeconds` of wall time pass; for tests that wait on worker
    // threads or a server over loopback. Returns done().
    bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds = 10);
    // Sleeps until posted work, stop(), the next timer (system clock), the source or
    // `maxWaitSeconds` of real time; also until one of `alsoReadable` can be read, when the loop
    // has a source (a host that waits on its display connection through the loop). False when the
    // wait ended with none of `alsoReadable` to be read; true when one can, or that is not known.
    bool waitForWork(double maxWaitSeconds, std::span<const int> alsoReadable = {});

private:
    struct Timer {
        double due;
        std::uint64_t seq;
        Task task;
        const void* owner = nullptr;
        std::string key;
    };
    bool runDue(bool allowWait, double maxWaitSeconds);
    bool runTurn();
    // Wakes the source of a loop waiting on another thread; m_mutex held.
    void wakeSourceLocked();
    void removeTimers(const std::function<bool(const Timer&)>& which);

    std::shared_ptr<Clock> m_clock;
    // The instant now() stands at while a frame is drawn; not a number otherwise. Read from any thread.
    std::atomic<double> m_frameInstant{std::numeric_limits<double>::quiet_NaN()};
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Task> m_posted;
    std::function<void()> m_wakeHandler;
    std::shared_ptr<Source> m_source;
    std::map<std::pair<double, std::uint64_t>, TimerId> m_queue;  // (due, seq) -> id
    std::map<TimerId, Timer> m_timers;
    std::uint64_t m_nextId = 1;
    bool m_stop = false;
    std::uint64_t m_tasksRun = 0;
    std::atomic<std::thread::id> m_thread;
};
