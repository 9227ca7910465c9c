#include "platform/host/QuitSignals.h"

#include "platform/foundation/RunLoop.h"

#include <atomic>
#include <pthread.h>

namespace host {

namespace {

sigset_t quitSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

}  // namespace

// Shared with the tasks the waiting thread posts, which may run after this object has gone.
struct QuitSignals::Shared {
    std::function<void()> quit;  // main thread only
    std::atomic<bool> ending{false};
};

QuitSignals::QuitSignals() : m_shared(std::make_shared<Shared>())
{
    const sigset_t set = quitSignals();
    pthread_sigmask(SIG_BLOCK, &set, &m_previousMask);
    m_thread = std::thread([shared = m_shared, loop = RunLoop::mainPtr()] {
        const sigset_t waited = quitSignals();
        for (;;) {
            int signal = 0;
            if (sigwait(&waited, &signal) != 0)
                continue;
            if (shared->ending.load())
                return;
            loop->post([shared] {
                if (shared->quit)
                    shared->quit();
            });
        }
    });
}

QuitSignals::~QuitSignals()
{
    m_shared->ending.store(true);
    // Aimed at the waiting thread alone, which has it blocked: its sigwait returns with it.
    pthread_kill(m_thread.native_handle(), SIGTERM);
    m_thread.join();
    pthread_sigmask(SIG_SETMASK, &m_previousMask, nullptr);
}

void QuitSignals::setQuit(std::function<void()> quit) { m_shared->quit = std::move(quit); }

}  // namespace host
