#include "platform/foundation/NSTimer.h"

#include <algorithm>
#include <cmath>

namespace {
// As on the phone: a shorter interval is taken as this one, so a repeating
// timer can never fire twice at one moment of the clock.
constexpr double kMinimumInterval = 0.0001;
}  // namespace

NSTimer::NSTimer(double interval, Action action, Value userInfo, bool repeats)
    : m_interval(std::max(interval, kMinimumInterval)),
      m_action(std::move(action)),
      m_userInfo(std::move(userInfo)),
      m_repeats(repeats)
{
}

std::shared_ptr<NSTimer> NSTimer::schedule(double seconds, Action action, Value userInfo, bool repeats)
{
    auto timer = std::make_shared<NSTimer>(seconds, std::move(action), std::move(userInfo), repeats);
    auto loop = RunLoop::mainPtr();
    timer->m_loop = loop;
    timer->arm(loop->now() + timer->m_interval);
    return timer;
}

std::shared_ptr<NSTimer>
NSTimer::scheduledTimerWithTimeInterval_repeats_block(double seconds, bool repeats,
                                                      std::function<void(const std::shared_ptr<NSTimer>&)> block)
{
    return schedule(
        seconds,
        [block = std::move(block)](const std::shared_ptr<NSTimer>& timer) {
            block(timer);
            return true;
        },
        Value(), repeats);
}

void NSTimer::arm(double due)
{
    auto loop = m_loop.lock();
    if (!loop)
        return;
    m_fireDate = due;
    // The loop's task keeps the timer alive while it is scheduled.
    m_pending = loop->schedule(due - loop->now(), [self = shared_from_this()] { self->tick(); });
}

void NSTimer::tick()
{
    m_pending = 0;
    if (!m_valid)
        return;
    auto self = shared_from_this();
    if (m_repeats) {
        // The next tick keeps to the original rhythm; ticks missed while the
        // loop was busy are skipped, not fired in a burst.
        double next = m_fireDate + m_interval;
        if (auto loop = m_loop.lock()) {
            const double now = loop->now();
            if (next <= now)
                next += std::ceil((now - next) / m_interval + 1e-9) * m_interval;
        }
        arm(next);
    }
    // A copy: the action may invalidate this timer, which lets go of m_action.
    Action action = m_action;
    const bool receiverAlive = action && action(self);
    // A one-shot timer is still valid inside its action, as on the phone.
    if (!receiverAlive || !m_repeats)
        invalidate();
}

void NSTimer::invalidate()
{
    m_valid = false;
    if (m_pending != 0) {
        if (auto loop = m_loop.lock())
            loop->cancel(m_pending);
        m_pending = 0;
    }
    // Lets go of the receiver's captures at once, as the phone releases the target.
    m_action = nullptr;
}
