#include "app/CalendarClock.h"

#include "platform/foundation/RunLoop.h"

#include <cmath>
#include <memory>

namespace CalendarClock {

namespace {

// The manual loop the anchor belongs to; a new loop (the next test) anchors afresh.
struct Anchor {
    std::weak_ptr<RunLoop> loop;
    double loopTime = 0;
    std::time_t wallTime = 0;
};

Anchor& anchor()
{
    static Anchor a;
    return a;
}

}  // namespace

std::time_t now()
{
    auto loop = RunLoop::mainPtr();
    if (!loop->clock().isManual())
        return std::time(nullptr);
    Anchor& a = anchor();
    if (a.loop.lock() != loop) {
        a.loop = loop;
        a.loopTime = loop->now();
        a.wallTime = std::time(nullptr);
    }
    return a.wallTime + static_cast<std::time_t>(std::floor(loop->now() - a.loopTime));
}

void pinForTesting(std::time_t at)
{
    auto loop = RunLoop::mainPtr();
    Anchor& a = anchor();
    a.loop = loop;
    a.loopTime = loop->now();
    a.wallTime = at;
}

}  // namespace CalendarClock
