/*
 * Tests make_bars, which turns a window of values and its maximum into chart bars. A value's index
 * in the window sets its x from -0.9 in kSlotStep steps, and the two end slots hold half-width
 * bars flush with the edges. Height is the value over the maximum, on a foot at y -0.7, and
 * non-finite values leave their slot empty.
 */
#include "scene/layers/bar_geometry.hpp"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "scene/frame_stats.hpp"

namespace velmora {
namespace {

TEST(MakeBarsTest, OneValueIsAHalfWidthBarFlushWithTheLeftEdgeAtFullHeight) {
  const std::vector<double> window{100.0};
  const std::vector<Bar> bars = make_bars(window, 100.0);
  ASSERT_EQ(bars.size(), 1u);
  // A half bar centred 0.005625 right of -0.9 has its left edge on -0.9. At full height the
  // 1.12-high quad is centred at -0.7 + 0.56 = -0.14.
  EXPECT_FLOAT_EQ(bars[0].position.x, -0.89437497f);
  EXPECT_FLOAT_EQ(bars[0].position.y, -0.14f);
  EXPECT_EQ(bars[0].position.z, 0.0f);
  EXPECT_EQ(bars[0].scale, glm::vec3(0.5f, 1.0f, 1.0f));
  EXPECT_EQ(bars[0].rotation, glm::vec4(0.0f));
  EXPECT_EQ(bars[0].color, glm::vec4(0.0f, 0.05f, 0.0f, 0.5f));
}

TEST(MakeBarsTest, FullWindowEndsWithAHalfWidthBarFlushWithTheRightEdge) {
  const std::vector<double> window(60, 75.0);
  const std::vector<Bar> bars = make_bars(window, 75.0);
  ASSERT_EQ(bars.size(), 60u);
  // The last slot mirrors the first: slot 59 lies at -0.9 + 59 × kSlotStep = 0.9, and its half
  // bar's centre sits 0.005625 inside that.
  EXPECT_FLOAT_EQ(bars[59].position.x, 0.89437497f);
  EXPECT_EQ(bars[59].scale.x, 0.5f);
  // The inner slots are whole bars one step apart.
  EXPECT_FLOAT_EQ(bars[1].position.x, -0.86949152f);
  EXPECT_EQ(bars[1].scale.x, 1.0f);
  EXPECT_EQ(bars[58].scale.x, 1.0f);
}

TEST(MakeBarsTest, HalfTheMaximumReachesHalfHeight) {
  const std::vector<double> window{144.0, 72.0};
  const std::vector<Bar> bars = make_bars(window, 144.0);
  ASSERT_EQ(bars.size(), 2u);
  EXPECT_EQ(bars[1].scale.y, 0.5f);
  EXPECT_FLOAT_EQ(bars[1].position.y, -0.42f);
  // Spans -0.7 to -0.14 with the 1.12-high quad.
  EXPECT_FLOAT_EQ(bars[1].position.y - 0.56f * bars[1].scale.y, -0.7f);
}

TEST(MakeBarsTest, TheSixtyFirstValueMovesEveryBarOneSlotLeft) {
  FrameStats stats;
  for (int k = 0; k < 60; ++k)
    stats.push(60.0 + k);
  const std::vector<Bar> before = make_bars(stats.values(), stats.max);
  stats.push(120.0);
  const std::vector<Bar> after = make_bars(stats.values(), stats.max);
  ASSERT_EQ(after.size(), 60u);
  for (size_t i = 0; i < 60; ++i) {
    EXPECT_EQ(after[i].position.x, before[i].position.x) << i;
    // When 120 arrives, the full window of 60 to 119 drops its oldest value. Slot i now holds 61 +
    // i over the new maximum 120, while every x stays put.
    EXPECT_EQ(after[i].scale.y, static_cast<float>((61.0 + i) / 120.0)) << i;
  }
}

TEST(MakeBarsTest, NonFiniteValuesAreSkippedAndLeaveTheirSlotsEmpty) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const std::vector<double> window{50.0, nan, inf, 100.0};
  const std::vector<Bar> bars = make_bars(window, 100.0);
  ASSERT_EQ(bars.size(), 2u);
  // Slot 3 keeps its x though only one bar precedes it in the result, so x follows the index in
  // the window, not in the output.
  EXPECT_EQ(bars[1].position.x, kSlotStep * 3.0f - 0.9f);
  EXPECT_EQ(bars[1].scale.y, 1.0f);
}

TEST(MakeBarsTest, EmptyWindowGivesNoBars) {
  EXPECT_TRUE(make_bars({}, std::numeric_limits<double>::quiet_NaN()).empty());
}

TEST(MakeBarsTest, ZeroMaximumGivesFlatBars) {
  const std::vector<double> window{0.0, 0.0};
  for (const Bar& bar : make_bars(window, 0.0)) {
    EXPECT_EQ(bar.scale.y, 0.0f);
    // A zero maximum gives height 0 rather than 0/0, and the flat bar's centre sits on the foot at
    // -0.7.
    EXPECT_FLOAT_EQ(bar.position.y, -0.7f);
  }
}

}  // namespace
}  // namespace velmora
