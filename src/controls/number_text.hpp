#pragma once
// Texts of 64-bit floats: the shortest decimal that reads back as the same value, never with
// an exponent.

#include <optional>
#include <string>

namespace velmora {

// 60 -> "60", 59.5 -> "59.5", 1e21 -> "1000000000000000000000", +infinity -> "inf".
std::string plain_number(double value);
// Always with a decimal point: 60 -> "60.0", 59.94 -> "59.94", NaN -> "NaN".
std::string debug_number(double value);
// "None", or "Some(" + debug_number + ")".
std::string debug_optional(std::optional<double> value);

}  // namespace velmora
