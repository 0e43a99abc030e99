/*
 * Tests record_sample, which turns a frame interval into a rate, clamps it by optional upper and
 * lower thresholds and pushes it into FrameStats, and FrameStats itself: a window of at most 60
 * values whose max and min are recomputed from the window, with non-finite values left out of it.
 * A last test checks which multisample counts usable_sample_count keeps.
 */
#include "scene/sample.hpp"
#include "scene/sample_count.hpp"

#include <cmath>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace velmora {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The interval that gives a frame rate of exactly `fps`.
double interval_of(double fps) {
  // The rate is 10,000,000 / interval, so an interval of 200,000 gives 50.
  return 10'000'000.0 / fps;
}

struct SampleCase {
  const char* name;
  std::optional<double> upper;
  std::optional<double> lower;
  double interval;
  std::vector<double> expected_window;
};

// Names the case in test listings instead of dumping its bytes.
void PrintTo(const SampleCase& c, std::ostream* os) {
  *os << c.name;
}

class RecordSampleTest : public ::testing::TestWithParam<SampleCase> {};

TEST_P(RecordSampleTest, StoresTheClampedFiniteRate) {
  const SampleCase& c = GetParam();
  Settings values;
  values.upper = c.upper;
  values.lower = c.lower;
  auto settings = make_settings_handle(values);
  auto stats = make_frame_stats();

  record_sample(*settings, *stats, c.interval);

  EXPECT_EQ(stats->value.window, c.expected_window);
}

// A rate at or above upper becomes upper; otherwise one at or below lower becomes lower. With
// upper 30 and lower 60, 40 gives 30 and 20 gives 60. A zero interval gives an infinite rate,
// capped if upper is set and dropped if not; NaN passes every comparison and is dropped.
INSTANTIATE_TEST_SUITE_P(
    Thresholds, RecordSampleTest,
    ::testing::Values(
        SampleCase{"ZeroIntervalNoUpperIsInfiniteAndDropped", std::nullopt, std::nullopt, 0.0, {}},
        SampleCase{"ZeroIntervalWithUpperStoresUpper", 144.0, std::nullopt, 0.0, {144.0}},
        SampleCase{"OnlyLowerLetsLowRatesPass", std::nullopt, 30.0, interval_of(10.0), {10.0}},
        SampleCase{"EqualToUpperStoresUpper", 50.0, std::nullopt, interval_of(50.0), {50.0}},
        SampleCase{"EqualToLowerStoresLower", 100.0, 40.0, interval_of(40.0), {40.0}},
        SampleCase{"BetweenThresholdsPasses", 100.0, 20.0, interval_of(50.0), {50.0}},
        SampleCase{"LowerAboveUpperCapsAtUpper", 30.0, 60.0, interval_of(40.0), {30.0}},
        SampleCase{"LowerAboveUpperRaisesToLower", 30.0, 60.0, interval_of(20.0), {60.0}},
        SampleCase{"NaNIntervalIsDropped", 100.0, 20.0, kNaN, {}},
        SampleCase{"NegativeIntervalIsStored", std::nullopt, std::nullopt, -500'000.0, {-20.0}},
        SampleCase{"NegativeRateRaisedToLower", 100.0, 20.0, -500'000.0, {20.0}}),
    [](const auto& info) { return info.param.name; });

TEST(FrameStatsTest, StartsAtZeroBeforeTheFirstValue) {
  auto stats = make_frame_stats();
  EXPECT_TRUE(stats->value.window.empty());
  // Room for the whole 60-value window is reserved from the start.
  EXPECT_GE(stats->value.window.capacity(), 64u);
  EXPECT_EQ(stats->value.max, 0.0);
  EXPECT_EQ(stats->value.min, 0.0);
}

TEST(FrameStatsTest, FirstValueNotFiniteLeavesEmptyWindowWithNaNExtremes) {
  for (double value : {kInf, -kInf, kNaN}) {
    FrameStats stats;
    // Extremes come from the window, so an empty window leaves both as NaN.
    stats.push(value);
    EXPECT_TRUE(stats.window.empty());
    EXPECT_TRUE(std::isnan(stats.max));
    EXPECT_TRUE(std::isnan(stats.min));
  }
}

TEST(FrameStatsTest, NonFiniteValueRecomputesFromUnchangedWindow) {
  FrameStats stats;
  stats.push(30.0);
  stats.push(kInf);
  EXPECT_EQ(stats.window, std::vector<double>{30.0});
  EXPECT_EQ(stats.max, 30.0);
  EXPECT_EQ(stats.min, 30.0);
}

TEST(FrameStatsTest, SixtyFirstValueDropsTheOldest) {
  FrameStats stats;
  // After 61 pushes the 1 has been dropped, leaving 2 to 61.
  for (int i = 1; i <= 61; ++i)
    stats.push(i);
  ASSERT_EQ(stats.window.size(), 60u);
  EXPECT_EQ(stats.window.front(), 2.0);
  EXPECT_EQ(stats.window.back(), 61.0);
  EXPECT_EQ(stats.max, 61.0);
  EXPECT_EQ(stats.min, 2.0);
}

TEST(FrameStatsTest, ExtremesFollowTheWindowNotTheHistory) {
  FrameStats stats;
  stats.push(1000.0);  // leaves the window after 60 more values
  for (int i = 0; i < 60; ++i)
    stats.push(i % 2 ? 10.0 : -5.0);
  EXPECT_EQ(stats.max, 10.0);
  EXPECT_EQ(stats.min, -5.0);
}

}  // namespace
}  // namespace velmora

namespace velmora {
namespace {

// Only 1 and 4 are kept; every other count, 0 included, falls back to 4.
TEST(SampleCountTest, OneAndFourAsConfiguredOthersFallBackToFour) {
  const std::pair<uint32_t, uint32_t> cases[] = {{1, 1}, {4, 4}, {0, 4}, {2, 4}, {8, 4}};
  for (auto [msaa, used] : cases)
    EXPECT_EQ(usable_sample_count(msaa), used) << msaa;
}

}  // namespace
}  // namespace velmora
