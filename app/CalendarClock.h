#pragma once
// The calendar time the shell writes into requests and stores as expiry dates. In the running
// client it is the system's time. Under a manual main loop (tests) it follows the loop's clock:
// the wall time at the loop's first question plus the time the test has moved the loop on since,
// so a five-day expiry is reached by advancing the loop, never by waiting.
#include <ctime>

namespace CalendarClock {

std::time_t now();
// Manual loops only: from here on, now() counts from `at` at the loop's present time.
void pinForTesting(std::time_t at);

}  // namespace CalendarClock
