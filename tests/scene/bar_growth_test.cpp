/*
 * Tests the newest bar's growth animation. advance_growth adds a frame gap to a microsecond clock
 * that wraps at kGrowthMicros and reports how far the bar is shown grown. elapsed_micros turns two
 * time points into a uint32 gap, and grow_newest raises a bar from its foot in the highlight
 * colour.
 */
#include "scene/layers/bar_growth.hpp"

#include <chrono>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Each case is one tick: the clock before, the gap, the wrapped clock expected after, and the
// growth expected on screen.
struct GrowthCase {
  const char* name;
  uint32_t anim_micros;
  uint32_t dt;
  uint32_t next_anim_micros;
  uint64_t shown_micros;
};

class AdvanceGrowthTest : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(AdvanceGrowthTest, WrapsTheClockAndShowsTheGrowth) {
  const GrowthCase& c = GetParam();
  const GrowthStep step = advance_growth(c.anim_micros, c.dt);
  EXPECT_EQ(step.anim_micros, c.next_anim_micros);
  EXPECT_EQ(step.shown_micros, c.shown_micros);
  // Every returned clock is already wrapped below the period.
  EXPECT_LT(step.anim_micros, kGrowthMicros);
}

// The cases put the period at 999'960. A sum below it is kept. A sum up to 33'331 past it is shown
// whole while the clock drops one period, so 990'000 + 16'666 = 1'006'666 leaves 6'706. A larger
// sum shows only its remainder: 500'000 + 3'000'000 - 3 × 999'960 = 500'120. The last case holds
// only if 999'959 + 4'294'967'295 is summed without wrapping at 32 bits.
INSTANTIATE_TEST_SUITE_P(
    Ticks, AdvanceGrowthTest,
    ::testing::Values(
        GrowthCase{"Growing", 0, 500'000, 500'000, 500'000},
        GrowthCase{"JustBelowTheEnd", 983'000, 16'959, 999'959, 999'959},
        GrowthCase{"ReachesTheEnd", 983'000, 16'960, 0, 999'960},
        // The wrapping tick shows the bar a hair above full height, as the sum before the wrap.
        GrowthCase{"WrapsOnANormalTick", 990'000, 16'666, 6'706, 1'006'666},
        GrowthCase{"WrapsOnTheFirstTickOfAList", 0, 1'033'291, 33'331, 1'033'291},
        // A sum further past the end is a stall: the bar goes on from the wrapped clock.
        GrowthCase{"StallsJustPastTheHair", 0, 1'033'292, 33'332, 33'332},
        GrowthCase{"StallOfNineTenths", 900'000, 900'000, 800'040, 800'040},
        GrowthCase{"StallJustUnderAPeriod", 900'000, 999'959, 899'999, 899'999},
        GrowthCase{"StallOfAPeriod", 900'000, 999'960, 900'000, 900'000},
        GrowthCase{"PauseOfThreeSeconds", 500'000, 3'000'000, 500'120, 500'120},
        GrowthCase{"PauseOfExactlyOnePeriod", 0, 999'960, 0, 999'960},
        GrowthCase{"LongestCountableGap", 999'959, std::numeric_limits<uint32_t>::max(), 139'094,
                   139'094}),
    [](const auto& info) { return std::string(info.param.name); });

// Whatever the clock and the gap, the bar is never shown more than the hair above its height.
TEST(GrowthBoundTest, NoGapShowsTheBarBeyondTheHair) {
  // Clocks step by 9'999 and gaps by 7'777 up to three periods, which reaches the growing, hair
  // and stall cases.
  for (uint32_t anim = 0; anim < kGrowthMicros; anim += 9'999) {
    for (uint64_t dt = 0; dt <= 3 * uint64_t{kGrowthMicros}; dt += 7'777) {
      const GrowthStep step = advance_growth(anim, static_cast<uint32_t>(dt));
      ASSERT_LT(step.shown_micros, kGrowthMicros + kGrowthHairMicros) << anim << " + " << dt;
    }
  }
}

TEST(ElapsedMicrosTest, TruncatesClampsAndSaturates) {
  using namespace std::chrono;
  const steady_clock::time_point t0{seconds(10)};
  // 16'666'999 ns is truncated to 16'666 µs, not rounded.
  EXPECT_EQ(elapsed_micros(t0, t0 + nanoseconds(16'666'999)), 16'666u);
  // An end before the start clamps to 0.
  EXPECT_EQ(elapsed_micros(t0 + seconds(1), t0), 0u);
  // 100 hours is 360'000'000'000 µs, past the uint32 range, so the result saturates at the
  // maximum.
  EXPECT_EQ(elapsed_micros(t0, t0 + hours(100)), std::numeric_limits<uint32_t>::max());
}

TEST(GrowNewestTest, SetsHeightFromTheFootAndTheHighlightColour) {
  Bar bar{.position = {0.5f, 0.0f, 0.0f}, .scale = {0.5f, 1.0f, 1.0f}};
  // 500'000 µs counts as half grown, so half the maximum gives height 0.25. The centre then rises
  // from the -0.7 foot by 0.56 × 0.25, to -0.56.
  grow_newest(bar, 50.0, 100.0, 500'000);
  EXPECT_EQ(bar.scale, glm::vec3(0.5f, 0.25f, 1.0f));
  EXPECT_FLOAT_EQ(bar.position.y, -0.56f);
  EXPECT_EQ(bar.position.x, 0.5f);
  EXPECT_FLOAT_EQ(bar.position.y - 0.56f * bar.scale.y, -0.7f);
  EXPECT_EQ(bar.color, glm::vec4(0.1f, 0.2f, 0.1f, 0.5f));
}

}  // namespace
}  // namespace velmora
