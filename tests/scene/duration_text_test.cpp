/*
 * Checks that duration_text picks the largest of s, ms, µs and ns in which the value is at least
 * one, and prints the fraction with trailing zeros trimmed, down to the nanosecond; zero falls
 * through to ns.
 */
#include "scene/duration_text.hpp"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using std::chrono::nanoseconds;

TEST(DurationTextTest, LargestUnitAtLeastOneWithTrimmedFraction) {
  const struct {
    int64_t ns;
    const char* text;
  } cases[] = {
      {1'500'000'000, "1.5s"},
      {12'030'000, "12.03ms"},
      {1'000'005'000, "1.000005s"},
      {250'000, "250µs"},
      {80, "80ns"},
      {0, "0ns"},
      {999, "999ns"},
      {1'000, "1µs"},
      {1'001, "1.001µs"},
      {2'000'000'000, "2s"},
      {1'000'001, "1.000001ms"},
      {153'900'000, "153.9ms"},
      {61'000'000'001, "61.000000001s"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(duration_text(nanoseconds(c.ns)), c.text) << c.ns;
}

}  // namespace
}  // namespace velmora
