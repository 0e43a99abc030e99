// The statistics of a recording: the percentile indexes in single precision, the summary lines
// and the rating of one game.

#include "controls/summary.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Pin the bit patterns of the single-precision percentile constants, so that the indexes below
// rest on exactly these floats.
static_assert(std::bit_cast<uint32_t>(kP5) == 0x3D4CCCCD);
static_assert(std::bit_cast<uint32_t>(kP95) == 0x3F733333);

// The index is the count times the fraction, rounded down: for 20 values 20 × 0.05 = 1, 20 × 0.5 =
// 10 and 20 × 0.95 = 19; for 3 values P95 gives 2.85, so 2.
TEST(PercentileIndex, SinglePrecisionIndexes) {
  const struct {
    size_t n, p5, p50, p95;
  } cases[] = {
      {1, 0, 0, 0},
      {2, 0, 1, 1},
      {3, 0, 1, 2},
      {20, 1, 10, 19},
      {40, 2, 20, 38},
      {2'207'540, 110'377, 1'103'770, 2'097'163},
      {2'207'541, 110'377, 1'103'770, 2'097'164},  // one above 19 n / 20 rounded down
  };
  // For 2'207'541 the exact 19n/20 is 2'097'163.95, yet the expected index is 2'097'164: the
  // product, taken in single precision, rounds up before it is cut down.
  for (const auto& c : cases) {
    EXPECT_EQ(percentile_index(c.n, kP5), c.p5) << c.n;
    EXPECT_EQ(percentile_index(c.n, kP50), c.p50) << c.n;
    EXPECT_EQ(percentile_index(c.n, kP95), c.p95) << c.n;
  }
  // With no values the index is 0.
  EXPECT_EQ(percentile_index(0, kP95), 0u);
}

std::vector<double> one_to(int n) {
  std::vector<double> values;
  for (int i = 1; i <= n; ++i)
    values.push_back(i);
  return values;
}

// Values print with two decimals; 42.125 is exact in binary and prints as 42.12, the tie going to
// the even digit. For {70, 30} the sorted values are 30 and 70, and P50 takes index 1, so 70.
TEST(SummarizeSamples, SummaryLines) {
  const struct {
    std::vector<double> samples;
    const char* text;
  } cases[] = {
      {{60.0, 59.5, 61.25},
       "Avg: 60.25, Min: 59.50, Max: 61.25\nP5: 59.50, P50: 60.00, P95: 61.25\n"},
      {{42.125}, "Avg: 42.12, Min: 42.12, Max: 42.12\nP5: 42.12, P50: 42.12, P95: 42.12\n"},
      {{70.0, 30.0}, "Avg: 50.00, Min: 30.00, Max: 70.00\nP5: 30.00, P50: 70.00, P95: 70.00\n"},
      {one_to(20), "Avg: 10.50, Min: 1.00, Max: 20.00\nP5: 2.00, P50: 11.00, P95: 20.00\n"},
  };
  for (auto c : cases) {
    RatingText rating = make_rating_text();
    EXPECT_EQ(summarize_samples(rating, "game.exe", c.samples), c.text);
    // Only the rated target gets a rating, so for game.exe the rating text stays empty.
    EXPECT_EQ(rating->value, "");
  }
}

TEST(SummarizeSamples, TheGameIsRatedByItsFifthPercentile) {
  const struct {
    double p5;
    const char* name;
  } cases[] = {
      {55.0, "Awesome"}, {54.99, "Excellent"}, {50.0, "Excellent"}, {45.0, "Good"},
      {40.0, "Fair"},    {35.0, "Poor"},       {30.0, "Very Poor"}, {29.99, "Unacceptable"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rate_p5(c.p5), c.name) << c.p5;
    RatingText rating = make_rating_text();
    // With a single sample, P5 is that sample itself.
    std::vector<double> samples{c.p5};
    const std::string text = summarize_samples(rating, kRatedTarget, samples);
    EXPECT_TRUE(text.ends_with("\n評価: " + std::string(c.name))) << text;
    EXPECT_EQ(rating->value, c.name);

    std::vector<double> again{c.p5};
    RatingText untouched = make_rating_text();
    // The target is matched case-sensitively: "GundamOnline.EXE" gets no rating line and leaves
    // its rating text empty.
    EXPECT_EQ(summarize_samples(untouched, "GundamOnline.EXE", again).find("評価"),
              std::string::npos);
    EXPECT_EQ(untouched->value, "");
  }
}

TEST(SortSamples, AscendingAndStable) {
  std::vector<double> samples{3.0, 0.0, -1.0, -0.0, 2.0};
  sort_samples(samples);
  // -0.0 and 0.0 compare equal, so only a stable sort keeps 0 ahead of -0 in their arrival order;
  // signbit tells the two apart.
  ASSERT_EQ(samples, (std::vector<double>{-1.0, 0.0, -0.0, 2.0, 3.0}));
  EXPECT_FALSE(std::signbit(samples[1]));  // 0 arrived before -0 and stays before it
  EXPECT_TRUE(std::signbit(samples[2]));
}

}  // namespace
}  // namespace velmora
