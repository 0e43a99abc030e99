#include "app/threads/timer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace velmora {
namespace {

using std::chrono::microseconds;

struct AccCase {
  uint64_t acc;
  bool posts;
  uint64_t left;
};

TEST(TimerClock, FpsReadyOnceAPeriodHasAccumulated) {
  const AccCase cases[] = {
      {999'959, false, 999'959},
      {999'960, true, 0},
      {999'961, true, 1},
      {2 * 999'960, true, 999'960},  // at most one per cycle
  };
  for (const auto& c : cases) {
    TimerClock clock{.acc = c.acc, .mark = std::nullopt};
    EXPECT_EQ(clock.take_fps_ready(), c.posts) << c.acc;
    EXPECT_EQ(clock.acc, c.left) << c.acc;
  }
}

TEST(TimerClock, AccumulatesTheTimeBetweenMarks) {
  TimerClock clock;
  const MonoClock::time_point t0{};
  clock.advance(t0);
  EXPECT_EQ(clock.acc, 0u);  // the first mark adds nothing
  clock.advance(t0 + microseconds(16'700));
  clock.advance(t0 + microseconds(40'000));
  EXPECT_EQ(clock.acc, 40'000u);
}

struct Recorder {
  std::vector<LoopEvent> events;
  PostEvent post() {
    return [this](LoopEvent e) {
      events.push_back(e);
      return true;
    };
  }
  size_t count(LoopEvent e) const { return std::count(events.begin(), events.end(), e); }
};

TEST(TimerCycle, OneSimulatedMinuteGives3600TicksAnd60FpsReady) {
  Recorder rec;
  auto post = rec.post();
  std::atomic<bool> stop{false};
  TimerClock clock;
  const MonoClock::time_point t0{};
  for (int i = 0; i < 3600; ++i) {
    ASSERT_TRUE(timer_cycle(clock, t0 + microseconds(i * kTickPeriodUs), stop, post));
  }
  EXPECT_EQ(rec.count(LoopEvent::Tick), 3600u);
  EXPECT_EQ(rec.count(LoopEvent::FpsReady), 59u);  // the 60th minute's worth is due next cycle
  auto first = std::find(rec.events.begin(), rec.events.end(), LoopEvent::FpsReady);
  EXPECT_EQ(first - rec.events.begin(), 60);  // after 60 ticks
}

TEST(TimerCycle, SlowCyclesStillFollowElapsedTime) {
  Recorder rec;
  auto post = rec.post();
  std::atomic<bool> stop{false};
  TimerClock clock;
  const MonoClock::time_point t0{};
  // Cycles 40 ms apart: no catching up of ticks, but FpsReady per 999,960 µs of real time.
  for (int i = 0; i <= 75; ++i)
    timer_cycle(clock, t0 + microseconds(i * 40'000), stop, post);
  EXPECT_EQ(rec.count(LoopEvent::Tick), 76u);
  EXPECT_EQ(rec.count(LoopEvent::FpsReady), 3u);  // 3,000,000 µs measured
}

TEST(TimerCycle, StopFlagEndsTheLoopWithoutATick) {
  Recorder rec;
  auto post = rec.post();
  std::atomic<bool> stop{true};
  TimerClock clock{.acc = 999'960, .mark = MonoClock::time_point{}};
  EXPECT_FALSE(timer_cycle(clock, MonoClock::time_point{}, stop, post));
  EXPECT_EQ(rec.events, std::vector<LoopEvent>{LoopEvent::FpsReady});
}

TEST(TimerLoop, RunsUntilTheStopFlagThenPrintsItsLine) {
  std::mutex m;
  std::condition_variable posted;
  std::vector<LoopEvent> events;
  auto stop = make_stop_flag();
  const auto ticks = [&] { return std::count(events.begin(), events.end(), LoopEvent::Tick); };
  testing::internal::CaptureStdout();
  std::thread timer(
      timer_loop,
      [&](LoopEvent e) {
        {
          std::lock_guard lock(m);
          events.push_back(e);
        }
        posted.notify_all();
        return false;  // a failed post is ignored
      },
      stop);
  bool ticked;
  {
    // Two ticks are 17 ms apart; the limit is only there so that a loop that stops ticking fails.
    std::unique_lock lock(m);
    ticked = posted.wait_for(lock, std::chrono::seconds(10), [&] { return ticks() >= 2; });
  }
  stop->store(true);
  timer.join();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "timer_1per60s thread is done\n");
  EXPECT_TRUE(ticked) << ticks() << " ticks in 10 s";
  const size_t after = events.size();
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(events.size(), after);
}

// Around the spin margin too: the coarse sleep must never take the place of the spin.
TEST(PreciseSleep, NeverEndsBeforeItsDeadline) {
  const RaisedTimerResolution resolution;
  for (const int us : {0, 1, 20, 49, 50, 51, 120, 149, 150, 151, 200, 2'000, 16'666}) {
    for (int round = 0; round < 5; ++round) {
      const auto start = MonoClock::now();
      precise_sleep(microseconds(us));
      EXPECT_GE(MonoClock::now() - start, microseconds(us)) << us << " us, round " << round;
    }
  }
}

}  // namespace
}  // namespace velmora
