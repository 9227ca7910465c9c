#pragma once
// The main run loop: every UI operation, reply handler, timer and animation
// completion of the client runs here, one at a time. Other threads hand work
// over with post(), which wakes the loop.

#include "platform/foundation/Clock.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class RunLoop {
public:
    using Task = std::function<void()>;
    using TimerId = std::uint64_t;

    explicit RunLoop(std::shared_ptr<Clock> clock = std::make_shared<SystemClock>());
    ~RunLoop();
    RunLoop(const RunLoop&) = delete;
    RunLoop& operator=(const RunLoop&) = delete;

    // The loop the client runs on. Created on first use with the system clock,
    // owned by the thread that first asks; tests install their own.
    static RunLoop& main();
    static void setMain(std::shared_ptr<RunLoop> loop);
    // Installs a fresh main loop on a manual clock for the lifetime of a test.
    struct ScopedManualMain {
        ScopedManualMain();
        ~ScopedManualMain();
        RunLoop& loop;
        ManualClock& clock;
    private:
        std::shared_ptr<RunLoop> m_previous;
    };

    Clock& clock() { return *m_clock; }
    double now() const { return m_clock->now(); }

    // Any thread. The task runs on a later turn of the loop, in posting order.
    void post(Task task);

    // Loop thread only. Runs `task` once `delay` seconds from now (a delay of 0 or
    // less still runs on a later turn, never inline). Timers due at the same
    // moment fire in scheduling order.
    TimerId schedule(double delaySeconds, Task task);
    void cancel(TimerId id);
    bool isScheduled(TimerId id) const;

    // The thread that runs the loop (the one that created it, until run() is
    // called from another).
    bool isLoopThread() const;

    // Runs until stop(). Sleeps between due work, woken by post().
    void run();
    void stop();
    // Runs posted tasks and due timers once; waits at most maxWaitSeconds of
    // real time for something to do. Returns true when something ran.
    bool runOnce(double maxWaitSeconds = 0);
    // Runs posted tasks and timers already due until none is left (time does not move).
    void runUntilIdle();
    // Manual clock only: moves time forward by `seconds`, firing what falls due in
    // time order with the clock set to each fire time first, so work scheduled
    // during the advance fires in order too. Ends with the clock at now+seconds.
    void advanceBy(double seconds);
    // Runs the loop (posted work and due timers) until `done` is true or
    // `realTimeoutSeconds` of wall time pass; for tests that wait on worker
    // threads or a server over loopback. Returns done().
    bool runUntil(const std::function<bool()>& done, double realTimeoutSeconds = 10);

private:
    struct Timer { double due; std::uint64_t seq; Task task; };
    bool runDue(bool allowWait, double maxWaitSeconds);

    std::shared_ptr<Clock> m_clock;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Task> m_posted;
    std::map<std::pair<double, std::uint64_t>, TimerId> m_queue;  // (due, seq) -> id
    std::map<TimerId, Timer> m_timers;
    std::uint64_t m_nextId = 1;
    bool m_stop = false;
    std::thread::id m_thread;
};
