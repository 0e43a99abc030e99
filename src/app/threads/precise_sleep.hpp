#pragma once
// Sleeping to within a few microseconds: a coarse system sleep, then a short spin.

#include <chrono>
#include <cstdint>

namespace velmora {

using MonoClock = std::chrono::steady_clock;

// Asks the system for its finest timer resolution while it lives (on Linux for the calling
// thread, on Windows for the process).
class RaisedTimerResolution {
 public:
  RaisedTimerResolution();
  ~RaisedTimerResolution();
  RaisedTimerResolution(const RaisedTimerResolution&) = delete;
  RaisedTimerResolution& operator=(const RaisedTimerResolution&) = delete;
};

void precise_sleep(std::chrono::microseconds duration);

// Whole microseconds from `from` to `to`; 0 for a span that runs backwards.
uint64_t elapsed_us(MonoClock::time_point from, MonoClock::time_point to);

// Sleeps what is left of `period` since `start`; returns at once when the period is over.
void sleep_rest_of_period(MonoClock::time_point start, std::chrono::microseconds period);

}  // namespace velmora
