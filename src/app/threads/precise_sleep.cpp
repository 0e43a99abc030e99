/*
 * Sleeps to a deadline by handing most of the wait to the system's coarse sleep and spinning, with
 * yields, through the last margin; sleep_rest_of_period builds fixed-period loops on it by
 * sleeping only what a cycle left of its period.
 */
#include "app/threads/precise_sleep.hpp"

#include <thread>

#include "app/threads/precise_sleep_os.hpp"

namespace velmora {

RaisedTimerResolution::RaisedTimerResolution() {
  os::raise_timer_resolution();
}
RaisedTimerResolution::~RaisedTimerResolution() {
  os::restore_timer_resolution();
}

void precise_sleep(std::chrono::microseconds duration) {
  const auto deadline = MonoClock::now() + duration;
  // The coarse sleep wakes up to its margin early; the rest is spun.
  const auto margin = os::coarse_sleep_margin();
  // A wait no longer than the margin is spun whole: 30 us against a 50 us margin skips the coarse
  // sleep.
  if (duration > margin) os::coarse_sleep(duration - margin);
  while (MonoClock::now() < deadline)
    std::this_thread::yield();
}

uint64_t elapsed_us(MonoClock::time_point from, MonoClock::time_point to) {
  auto span = std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
  return span > 0 ? static_cast<uint64_t>(span) : 0;
}

void sleep_rest_of_period(MonoClock::time_point start, std::chrono::microseconds period) {
  const uint64_t elapsed = elapsed_us(start, MonoClock::now());
  const auto wanted = static_cast<uint64_t>(period.count());
  if (elapsed < wanted) precise_sleep(std::chrono::microseconds(wanted - elapsed));
}

}  // namespace velmora
