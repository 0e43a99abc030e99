// Reading a typed number and writing recorded values with two decimals.

#include "controls/number_text.hpp"
#include "infinity.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace velmora {
namespace {

// The text must be one decimal number and nothing else: an optional sign, digits with an optional
// point, and an optional exponent with at least one digit. Spaces, hex, commas, partial words and
// full-width digits are refused; overflow gives infinity and underflow gives zero.
TEST(ParseDecimal, TheWholeTextIsOneNumber) {
  // An empty optional marks a case where parsing must fail.
  const std::optional<double> refused;
  const struct {
    const char* text;
    std::optional<double> value;
  } cases[] = {
      {"60", 60.0},
      {"+60", 60.0},
      {"-60", -60.0},
      {"59.94", 59.94},
      {".5", 0.5},
      {"5.", 5.0},
      {"1.e2", 100.0},
      {"-.5e-1", -0.05},
      {"1E3", 1000.0},
      {"1e+3", 1000.0},
      {"INF", kInf},
      {"-Infinity", -kInf},
      {"1e400", kInf},
      {"-1e400", -kInf},
      {"0.001e312", kInf},
      {"1e99999999999999999999", kInf},
      {"5e-324", 5e-324},
      {"1e-400", 0.0},
      {"1000e-330", 0.0},
      {"0e99999999999", 0.0},
      {"", refused},
      {"+", refused},
      {"-", refused},
      {".", refused},
      {"e5", refused},
      {"1e", refused},
      {"1e+", refused},
      {" 60", refused},
      {"60 ", refused},
      {"++60", refused},
      {"nan(1)", refused},
      {"infinit", refused},
      {"0x10", refused},
      {"1,5", refused},
      {"6\xEF\xBC\x90", refused},  // a full-width zero
  };
  for (const auto& c : cases) {
    const auto value = parse_decimal(c.text);
    // ASSERT ends the test on a mismatch, before an empty optional could be dereferenced.
    ASSERT_EQ(value.has_value(), c.value.has_value()) << '"' << c.text << '"';
    if (value) {
      EXPECT_EQ(*value, *c.value) << '"' << c.text << '"';
    }
  }
  // NaN never equals itself, so every NaN spelling, signed or not, is checked with isnan instead.
  for (const char* nan : {"nan", "NaN", "-nan", "+NAN"}) {
    const auto value = parse_decimal(nan);
    ASSERT_TRUE(value.has_value()) << nan;
    EXPECT_TRUE(std::isnan(*value)) << nan;
  }
  // The sign is kept on zero, both for "-0" and for the underflowing "-1e-400"; EXPECT_EQ cannot
  // tell -0.0 from 0.0, so signbit is checked.
  EXPECT_TRUE(std::signbit(*parse_decimal("-0")));
  EXPECT_TRUE(std::signbit(*parse_decimal("-1e-400")));
}

// The value is rounded to two fixed digits: 59.996 gives 60.00 and 0.004 gives 0.00. Large values
// such as 1e21 get no exponent.
TEST(TwoDecimals, FixedWithTwoDigits) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {60.0, "60.00"},     {59.996, "60.00"}, {7.5, "7.50"},
      {-3.14159, "-3.14"}, {0.004, "0.00"},   {1e21, "1000000000000000000000.00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(two_decimals(c.value), c.text);
}

}  // namespace
}  // namespace velmora
