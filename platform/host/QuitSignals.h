#pragma once
// SIGINT and SIGTERM end a run the way the window's close button does: the quit action runs on
// the main loop, the host's loop returns, and the application goes through its one orderly end
// (UIApplicationMain) instead of dying wherever it stands.
//
// Make it first thing in main, before any other thread starts: it blocks both signals for the
// calling thread, and so for every thread started after it, and waits for them on a thread of
// its own. Each signal posts the action once more; the action is the caller's to make idempotent.

#include <csignal>
#include <functional>
#include <memory>
#include <thread>

namespace host {

class QuitSignals {
public:
    QuitSignals();
    // Stops waiting, joins its thread and gives the calling thread its earlier signal mask back
    // (a process it starts afterwards must hear signals again).
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    // Main thread: what a signal does, run on the main loop.
    void setQuit(std::function<void()> quit);

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    std::thread m_thread;
    sigset_t m_previousMask;
};

}  // namespace host
