/*
 * Checks control_points, which gives each value one spline vertex in the bar slots: x from −0.9
 * onward in steps of kSlotStep, height from −0.7 at zero up to 0.42 at the maximum, z 0 and w 1.
 */
#include "scene/layers/spline_points.hpp"

#include <vector>

#include <gtest/gtest.h>

#include "scene/layers/bar_geometry.hpp"

namespace velmora {
namespace {

TEST(ControlPointsTest, OnePointPerValueInTheBarSlotsFromTheZeroLineToTheTop) {
  const std::vector<double> window{0.0, 72.0, 144.0};
  const std::vector<GpuSplineVertex> points = control_points(window, 144.0);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_FLOAT_EQ(points[0].position[0], -0.9f);
  EXPECT_FLOAT_EQ(points[0].position[1], -0.7f);
  EXPECT_EQ(points[1].position[0], kSlotStep - 0.9f);
  // 72 / 144 = 0.5, so 0.5 × 1.12 − 0.7 = −0.14.
  EXPECT_FLOAT_EQ(points[1].position[1], -0.14f);
  EXPECT_FLOAT_EQ(points[2].position[1], 0.42f);
  for (const GpuSplineVertex& p : points) {
    EXPECT_EQ(p.position[2], 0.0f);
    EXPECT_EQ(p.position[3], 1.0f);
  }
}

TEST(ControlPointsTest, LastOfSixtyIsAtTheRightEdge) {
  const std::vector<double> window(60, 90.0);
  const std::vector<GpuSplineVertex> points = control_points(window, 90.0);
  ASSERT_EQ(points.size(), 60u);
  EXPECT_FLOAT_EQ(points[59].position[0], 0.9f);
}

// Unlike line_points, a zero maximum leaves every point on the −0.7 line instead of at infinity.
TEST(ControlPointsTest, ZeroMaximumPutsEveryPointOnTheZeroLine) {
  const std::vector<double> window{0.0, 0.0};
  for (const GpuSplineVertex& p : control_points(window, 0.0))
    EXPECT_FLOAT_EQ(p.position[1], -0.7f);
}

}  // namespace
}  // namespace velmora
