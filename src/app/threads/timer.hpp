#pragma once
// The thread "timer": a Tick every 16,666 µs and an FpsReady for every 999,960 µs of measured
// time.

#include <atomic>
#include <cstdint>
#include <optional>

#include "app/loop/loop_event.hpp"
#include "app/shared_records.hpp"
#include "app/threads/precise_sleep.hpp"

namespace velmora {

inline constexpr uint64_t kTickPeriodUs = 16'666;
inline constexpr uint64_t kFpsReadyPeriodUs = 60 * kTickPeriodUs;  // 999,960

// The FpsReady clock: accumulates the measured time between consecutive marks, so FpsReady
// follows real time however long each sleep really took.
struct TimerClock {
  uint64_t acc = 0;
  std::optional<MonoClock::time_point> mark;

  // Adds the time since the last mark (nothing before the first) and marks `now`.
  void advance(MonoClock::time_point now);
  // Whether a period has accumulated; if so takes it off, leaving the remainder.
  bool take_fps_ready();
};

// Steps 1-6 of one cycle at time `now`: FpsReady when due, then Tick unless the stop flag is
// set. False when the loop is to end.
bool timer_cycle(TimerClock& clock, MonoClock::time_point now, const std::atomic<bool>& stop,
                 const PostEvent& post);

void timer_loop(PostEvent post, StopFlag stop);

}  // namespace velmora
