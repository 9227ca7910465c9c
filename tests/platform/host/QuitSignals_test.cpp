// SIGINT and SIGTERM end a run the way the window's close button does: each runs the quit action
// on the main loop, which the host then leaves; neither ends the process where it stands.

#include "platform/foundation/MainThread.h"
#include "platform/foundation/RunLoop.h"
#include "platform/host/QuitSignals.h"

#include <gtest/gtest.h>

#include <csignal>
#include <pthread.h>
#include <unistd.h>

namespace {

TEST(QuitSignals, EachSignalRunsTheQuitActionOnTheMainLoop)
{
    RunLoop::ScopedManualMain main;
    {
        host::QuitSignals signals;
        int quits = 0;
        signals.setQuit([&] {
            EXPECT_TRUE(isMainThread());
            ++quits;
        });
        // To the whole process, as a shell or a service manager sends them.
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        ASSERT_TRUE(main.loop.runUntil([&] { return quits == 1; }));
        ASSERT_EQ(::kill(::getpid(), SIGINT), 0);
        ASSERT_TRUE(main.loop.runUntil([&] { return quits == 2; }));
    }
    // Gone, it leaves the signals as it found them: a process started later (which inherits the
    // mask) still ends when asked to.
    sigset_t blocked;
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, nullptr, &blocked), 0);
    EXPECT_FALSE(sigismember(&blocked, SIGTERM));
    EXPECT_FALSE(sigismember(&blocked, SIGINT));
}

}  // namespace
