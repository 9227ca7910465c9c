#pragma once
// Delayed performs and performs on the main thread: the run-loop side of
// NSObject's performSelector family.
//
// A perform holds its target weakly: when the target is freed before the
// perform comes due, the perform is dropped, so a reply or a delayed hide never
// reaches a screen that is gone. `fn` is called with the target, and is either
// a callable taking `T&` or a member function pointer of T taking nothing.

#include "platform/foundation/RunLoop.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace perform_detail {

template <class T, class F> RunLoop::Task weakCall(std::weak_ptr<T> target, F&& fn)
{
    return [target = std::move(target), fn = std::forward<F>(fn)]() mutable {
        if (auto strong = target.lock())
            std::invoke(fn, *strong);
    };
}

// Wakes a thread waiting for a perform on the main thread when the perform has
// run, and also when the loop dropped it without running (the loop was freed),
// so that the waiter never hangs on work that will not happen.
class Completion {
public:
    void signal()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
    }
    void wait()
    {
        std::unique_lock lock(m_mutex);
        m_cv.wait(lock, [this] { return m_done; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
};

void postAndWait(RunLoop::Task task);

}  // namespace perform_detail

// performSelector:withObject:afterDelay: on the main loop. `selector` is the
// key that cancelPreviousPerformRequests(target, selector) matches. A delay of 0
// runs on a later turn, never inline; pending performs are never merged.
template <class T, class F>
void performAfterDelay(const std::weak_ptr<T>& target, std::string selector, double seconds, F&& fn)
{
    const T* raw = target.lock().get();
    if (!raw)
        return;
    RunLoop::mainPtr()->scheduleFor(objectIdentity(raw), std::move(selector), seconds,
                                    perform_detail::weakCall(target, std::forward<F>(fn)));
}

template <class T, class F>
void performAfterDelay(const std::shared_ptr<T>& target, std::string selector, double seconds, F&& fn)
{
    performAfterDelay(std::weak_ptr<T>(target), std::move(selector), seconds, std::forward<F>(fn));
}

// cancelPreviousPerformRequestsWithTarget: every pending perform of the target.
// Takes a plain pointer so that an object can cancel its own performs, even
// while it is being freed.
template <class T> void cancelPreviousPerformRequests(const T* target)
{
    RunLoop::mainPtr()->cancelFor(objectIdentity(target));
}
template <class T> void cancelPreviousPerformRequests(const std::shared_ptr<T>& target)
{
    cancelPreviousPerformRequests(target.get());
}

// cancelPreviousPerformRequestsWithTarget:selector:object: the target's pending
// performs filed under `selector` only.
template <class T> void cancelPreviousPerformRequests(const T* target, std::string_view selector)
{
    RunLoop::mainPtr()->cancelFor(objectIdentity(target), selector);
}
template <class T> void cancelPreviousPerformRequests(const std::shared_ptr<T>& target, std::string_view selector)
{
    cancelPreviousPerformRequests(target.get(), selector);
}

// performSelectorOnMainThread:withObject:waitUntilDone:. Without waiting the
// call is posted to the main loop (a later turn, even from the main thread).
// Waiting on the main thread runs it at once; waiting on another thread blocks
// until the main loop has run it (or dropped it, the loop being freed).
template <class T, class F> void performSelectorOnMainThread(const std::weak_ptr<T>& target, F&& fn, bool waitUntilDone)
{
    auto call = perform_detail::weakCall(target, std::forward<F>(fn));
    // The loop is looked up shared for each use (a test may replace it
    // meanwhile) and never held across the wait, so that freeing it releases us.
    if (!waitUntilDone) {
        RunLoop::mainPtr()->post(std::move(call));
    } else if (RunLoop::mainPtr()->isLoopThread()) {
        call();
    } else {
        perform_detail::postAndWait(std::move(call));
    }
}

template <class T, class F>
void performSelectorOnMainThread(const std::shared_ptr<T>& target, F&& fn, bool waitUntilDone)
{
    performSelectorOnMainThread(std::weak_ptr<T>(target), std::forward<F>(fn), waitUntilDone);
}
