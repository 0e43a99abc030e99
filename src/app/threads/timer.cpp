/*
 * Posts a Tick each kTickPeriodUs and an FpsReady whenever TimerClock has accumulated
 * kFpsReadyPeriodUs of measured time, holding a raised timer resolution for the loop's life.
 */
#include "app/threads/timer.hpp"

#include "app/console.hpp"

namespace velmora {

void TimerClock::advance(MonoClock::time_point now) {
  if (mark) acc += elapsed_us(*mark, now);
  mark = now;
}

bool TimerClock::take_fps_ready() {
  if (acc < kFpsReadyPeriodUs) return false;
  // Subtracting keeps the overshoot: 1,000,100 us accumulated leaves 140 us toward the next
  // FpsReady.
  acc -= kFpsReadyPeriodUs;
  return true;
}

bool timer_cycle(TimerClock& clock, MonoClock::time_point now, const std::atomic<bool>& stop,
                 const PostEvent& post) {
  clock.advance(now);
  if (clock.take_fps_ready()) post(LoopEvent::FpsReady);  // a failed post is ignored
  // FpsReady can still be posted on the stopping cycle, since it comes before the flag is read.
  if (stop.load()) return false;
  post(LoopEvent::Tick);
  return true;
}

void timer_loop(PostEvent post, StopFlag stop) {
  const RaisedTimerResolution resolution;
  TimerClock clock;
  for (;;) {
    const auto start = MonoClock::now();
    if (!timer_cycle(clock, start, *stop, post)) break;
    sleep_rest_of_period(start, std::chrono::microseconds(kTickPeriodUs));
  }
  print_line("timer_1per60s thread is done");
}

}  // namespace velmora
