#pragma once
// Texts of 64-bit floats: the shortest decimal that reads back as the same value, never with
// an exponent; the two-decimal form of recorded values; and the reading of a typed number.

#include <optional>
#include <string>
#include <string_view>

namespace velmora {

// 60 -> "60", 59.5 -> "59.5", 1e21 -> "1000000000000000000000", +infinity -> "inf".
std::string plain_number(double value);
// Always with a decimal point: 60 -> "60.0", 59.94 -> "59.94", NaN -> "NaN".
std::string debug_number(double value);
// "None", or "Some(" + debug_number + ")".
std::string debug_optional(std::optional<double> value);

// Fixed notation with exactly two digits after the point, rounded to nearest: 60 -> "60.00",
// 59.996 -> "60.00", 7.5 -> "7.50".
std::string two_decimals(double value);

// The whole text as a decimal number: an optional sign, then digits with an optional point and
// fraction (at least one digit) and an optional exponent, or one of the words inf, infinity and
// nan in any case. Anything else, spaces included, gives no value. A magnitude beyond the
// largest float reads as infinity, one below the smallest as zero.
std::optional<double> parse_decimal(std::string_view text);

}  // namespace velmora
