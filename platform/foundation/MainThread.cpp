/*
 * Tells whether the caller is on the main loop's thread, and turns a reported violation into a
 * message for the installed handler, or into an error record and an abort when no handler is set.
 */
#include "platform/foundation/MainThread.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>
#include <utility>

namespace {

std::mutex g_handlerMutex;
MainThreadViolationHandler g_handler;

}  // namespace

bool isMainThread() { return RunLoop::main().isLoopThread(); }

MainThreadViolationHandler setMainThreadViolationHandler(MainThreadViolationHandler handler)
{
    std::lock_guard lock(g_handlerMutex);
    return std::exchange(g_handler, std::move(handler));
}

void reportMainThreadViolation(const std::source_location& where)
{
    std::ostringstream message;
    message << "UI code called off the main thread: " << where.function_name() << " (" << where.file_name() << ":"
            << where.line() << ") on thread " << std::this_thread::get_id();
    // The handler is copied under the lock but called after its release, so it may install another
    // handler without deadlocking on the mutex.
    MainThreadViolationHandler handler;
    {
        std::lock_guard lock(g_handlerMutex);
        handler = g_handler;
    }
    if (handler) {
        handler(message.str());
        return;
    }
    logging::error("%@", message.str());
    std::abort();
}
