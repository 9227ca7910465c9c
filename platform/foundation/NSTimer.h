#pragma once
// NSTimer: a one-shot or repeating timer on the main run loop.
//
// The loop keeps a scheduled timer alive until it is invalidated (or, for a
// one-shot timer, has fired); the timer holds its target weakly, and a tick
// that finds the target gone invalidates the timer instead of calling it.
// The firing timer is handed to the action, so a screen can tell a tick of the
// timer it keeps from a tick of one it has since replaced.

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class NSTimer : public std::enable_shared_from_this<NSTimer> {
public:
    // Returns false when the action's receiver is gone (the timer then stops).
    using Action = std::function<bool(const std::shared_ptr<NSTimer>&)>;

    // scheduledTimerWithTimeInterval:target:selector:userInfo:repeats:
    // `selector` is a member function of T (or a callable taking T&) that takes
    // the firing timer as `const std::shared_ptr<NSTimer>&`, `NSTimer*` or
    // `NSTimer&`, or takes nothing.
    template <class T, class Selector>
    static std::shared_ptr<NSTimer>
    scheduledTimerWithTimeInterval_target_selector_userInfo_repeats(double seconds, const std::shared_ptr<T>& target,
                                                                    Selector selector, Value userInfo, bool repeats)
    {
        std::weak_ptr<T> weak = target;
        Action action = [weak, selector](const std::shared_ptr<NSTimer>& timer) {
            auto strong = weak.lock();
            if (!strong)
                return false;
            if constexpr (std::is_invocable_v<Selector&, T&, const std::shared_ptr<NSTimer>&>) {
                std::invoke(selector, *strong, timer);
            } else if constexpr (std::is_invocable_v<Selector&, T&, NSTimer*>) {
                std::invoke(selector, *strong, timer.get());
            } else if constexpr (std::is_invocable_v<Selector&, T&, NSTimer&>) {
                std::invoke(selector, *strong, *timer);
            } else {
                std::invoke(selector, *strong);
            }
            return true;
        };
        return schedule(seconds, std::move(action), std::move(userInfo), repeats);
    }

    // scheduledTimerWithTimeInterval:repeats:block: for timers without a receiver.
    static std::shared_ptr<NSTimer>
    scheduledTimerWithTimeInterval_repeats_block(double seconds, bool repeats,
                                                 std::function<void(const std::shared_ptr<NSTimer>&)> block);

    // Stops the timer for good; the loop lets go of it. Main thread.
    void invalidate();
    bool isValid() const { return m_valid; }
    double timeInterval() const { return m_interval; }
    const Value& userInfo() const { return m_userInfo; }
    // The time (on the main loop's clock) of the next tick.
    double fireDate() const { return m_fireDate; }

    NSTimer(double interval, Action action, Value userInfo, bool repeats);

private:
    static std::shared_ptr<NSTimer> schedule(double seconds, Action action, Value userInfo, bool repeats);
    void arm(double due);
    void tick();

    double m_interval;
    Action m_action;
    Value m_userInfo;
    bool m_repeats;
    bool m_valid = true;
    double m_fireDate = 0;
    std::weak_ptr<RunLoop> m_loop;
    RunLoop::TimerId m_pending = 0;
};
