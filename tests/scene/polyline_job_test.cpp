/*
 * Checks the pure helpers that turn a window of values into line geometry. line_points gives each
 * value a slot across x from -0.9 to 0.9 and a height scaled by the window's maximum;
 * smooth_points derives the end and midpoint sequence the joins use; pad_line_indices pads an
 * index list for upload. Several expectations compare floats exactly, so they also pin the order
 * and precision of the helpers' arithmetic.
 */
#include "scene/layers/polyline_job.hpp"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(LinePoints, SlotsSpanTheGraphAndTheMaximumReachesTheTop) {
  std::vector<double> values(60, 30.0);
  values[17] = 120.0;
  const std::vector<glm::vec3> points = line_points(values, 120.0);
  ASSERT_EQ(points.size(), 60u);
  EXPECT_FLOAT_EQ(points.front().x, -0.9f);
  EXPECT_FLOAT_EQ(points.back().x, 0.9f);
  // Height is value / maximum × 1.12 − 0.7, so 120 / 120 gives 0.42, the top of the graph.
  EXPECT_FLOAT_EQ(points[17].y, 0.42f);
  // 30 / 120 = 0.25, giving 0.25 × 1.12 − 0.7 = −0.42.
  EXPECT_FLOAT_EQ(points[0].y, 0.25f * 1.12f - 0.7f);
  for (const glm::vec3& p : points)
    EXPECT_EQ(p.z, 0.0f);
}

// The step is divided in 32-bit arithmetic: slot 59 then lands on 0.9 exactly; the nearest
// 32-bit value of 1.8 / 59, one unit in the last place higher, would put it beyond.
TEST(LinePoints, SlotStepIsTheSinglePrecisionQuotient) {
  const std::vector<glm::vec3> points = line_points(std::vector<double>(60, 1.0), 1.0);
  EXPECT_EQ(points[59].x, 0.9f);
  const float nearest = static_cast<float>(1.8 / 59.0);
  EXPECT_NE(59.0f * nearest - 0.9f, 0.9f);
}

TEST(LinePoints, ZeroSitsJustAboveTheBottom) {
  const std::vector<double> values{0.0, 50.0};
  const std::vector<glm::vec3> points = line_points(values, 50.0);
  // A zero is lifted by 0.00001 before the division, so it lands just above the −0.7 baseline; the
  // expected value repeats the same float cast so the comparison can be exact.
  EXPECT_EQ(points[0].y, static_cast<float>(0.00001 / 50.0) * 1.12f - 0.7f);
  EXPECT_GT(points[0].y, -0.7f);
}

// With a zero maximum every height divides by zero and comes out infinite.
TEST(LinePoints, MaximumOfZeroPutsEveryPointAtInfinity) {
  const std::vector<double> values{0.0, 0.0, 0.0};
  for (const glm::vec3& p : line_points(values, 0.0))
    EXPECT_TRUE(std::isinf(p.y));
}

glm::vec3 at(float x) {
  return {x, 2.0f * x, 0.0f};
}

// n points give n − 1 smoothed ones: the first point, the midpoints of the inner neighbouring
// pairs and the last point; for five points the midpoints are 1.5 and 2.5.
TEST(SmoothPoints, EndsAreTheEndSamplesAndInnerPointsAreMidpoints) {
  const std::vector<glm::vec3> two{at(0), at(1)};
  EXPECT_EQ(smooth_points(two), (std::vector<glm::vec3>{at(0)}));
  const std::vector<glm::vec3> three{at(0), at(1), at(2)};
  EXPECT_EQ(smooth_points(three), (std::vector<glm::vec3>{at(0), at(2)}));
  const std::vector<glm::vec3> five{at(0), at(1), at(2), at(3), at(4)};
  EXPECT_EQ(smooth_points(five), (std::vector<glm::vec3>{at(0), at(1.5f), at(2.5f), at(4)}));
}

TEST(PadLineIndices, PadsToAnEvenCountAndReturnsTheCountToDraw) {
  struct Case {
    size_t count, uploaded;
  };
  // The return value is always the original count, padding is zeros and the byte size ends on a
  // multiple of 4; for example 9 indices become 10.
  for (const Case c : {Case{0, 0}, Case{24, 24}, Case{18, 20}, Case{9, 10}, Case{15, 18}}) {
    std::vector<uint16_t> indices(c.count, 7);
    EXPECT_EQ(pad_line_indices(indices), c.count);
    ASSERT_EQ(indices.size(), c.uploaded) << c.count;
    EXPECT_EQ(indices.size() * sizeof(uint16_t) % 4, 0u);
    for (size_t i = c.count; i < indices.size(); ++i)
      EXPECT_EQ(indices[i], 0);
  }
}

}  // namespace
}  // namespace velmora
