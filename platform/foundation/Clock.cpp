#include "platform/foundation/Clock.h"

#include <chrono>

double SystemClock::now() const
{
    // Monotonic, so a change of the wall clock never fires or delays a timer.
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}
