#include <sys/prctl.h>

#include <thread>

#include "app/threads/precise_sleep_os.hpp"

namespace velmora::os {

// With a timer slack of 1 ns the sleep itself wakes some 40-60 us late, so a longer margin is only
// spun away: at 60 sleeps a second each microsecond of margin costs 0.006 % of a core.
std::chrono::microseconds coarse_sleep_margin() {
  return std::chrono::microseconds(50);
}

void coarse_sleep(std::chrono::microseconds duration) {
  std::this_thread::sleep_for(duration);
}

void raise_timer_resolution() {
  // Timer slack of 1 ns: the thread's sleeps end as close to their deadline as the kernel can.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void restore_timer_resolution() {}  // the slack belongs to the thread and ends with it

}  // namespace velmora::os
