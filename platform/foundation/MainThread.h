#pragma once
// The main thread: the one that runs the main loop. Views, controllers and
// screens are used there only; workers hand their results over with post() or
// performSelectorOnMainThread. UI entry points call assertMainThread() so that
// a debug build stops at the first worker that touches them.

#include <functional>
#include <source_location>
#include <string>

bool isMainThread();

// Called with a description of the offending call when a debug build finds
// UI code off the main thread. The default writes it to standard error and
// aborts; tests install their own. Returns the previous handler.
using MainThreadViolationHandler = std::function<void(const std::string& message)>;
MainThreadViolationHandler setMainThreadViolationHandler(MainThreadViolationHandler handler);

void reportMainThreadViolation(const std::source_location& where);

#ifdef NDEBUG
inline void assertMainThread(const std::source_location& = std::source_location::current()) { }
#else
inline void assertMainThread(const std::source_location& where = std::source_location::current())
{
    if (!isMainThread())
        reportMainThreadViolation(where);
}
#endif
