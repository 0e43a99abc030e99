#include "controls/number_text.hpp"

#include <charconv>
#include <cmath>

namespace velmora {

std::string plain_number(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[400];  // the longest fixed form of a double is 309 digits plus a sign
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  return std::string(buffer, end.ptr);
}

std::string debug_number(double value) {
  std::string text = plain_number(value);
  if (std::isfinite(value) && text.find('.') == std::string::npos) text += ".0";
  return text;
}

std::string debug_optional(std::optional<double> value) {
  return value ? "Some(" + debug_number(*value) + ")" : "None";
}

}  // namespace velmora
