#include "app/precise_sleep.hpp"

#include <sys/prctl.h>

#include <thread>

namespace velmora {

namespace {
// The coarse sleep ends this much before the deadline; the rest is spun. With a timer slack of
// 1 ns the sleep itself wakes some 40-60 us late, so a longer margin is only spun away: at 60
// sleeps a second each microsecond of margin costs 0.006 % of a core.
constexpr auto kSpinMargin = std::chrono::microseconds(50);
}  // namespace

void raise_timer_resolution() {
  // Timer slack of 1 ns: the thread's sleeps end as close to their deadline as the kernel can.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
}

void precise_sleep(std::chrono::microseconds duration) {
  const auto deadline = MonoClock::now() + duration;
  if (duration > kSpinMargin) std::this_thread::sleep_until(deadline - kSpinMargin);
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
