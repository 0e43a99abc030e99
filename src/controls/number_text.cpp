#include "controls/number_text.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>

namespace velmora {

namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

bool equals_ignoring_case(std::string_view text, std::string_view lower_word) {
  if (text.size() != lower_word.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != lower_word[i]) return false;
  }
  return true;
}

size_t skip_digits(std::string_view text, size_t at) {
  while (at < text.size() && is_digit(text[at]))
    ++at;
  return at;
}

// Digits with an optional point and fraction, at least one digit, then an optional exponent
// whose digits are not optional. No sign: the caller has taken it off.
bool is_unsigned_decimal(std::string_view text) {
  size_t at = skip_digits(text, 0);
  size_t digits = at;
  if (at < text.size() && text[at] == '.') {
    size_t fraction_end = skip_digits(text, at + 1);
    digits += fraction_end - (at + 1);
    at = fraction_end;
  }
  if (digits == 0) return false;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    size_t exponent_end = skip_digits(text, at);
    if (exponent_end == at) return false;
    at = exponent_end;
  }
  return at == text.size();
}

// The power of ten of the first significant digit of a valid unsigned decimal with at least
// one non-zero digit, plus one; the exponent saturates far beyond any float's range.
int64_t decimal_magnitude(std::string_view text) {
  constexpr int64_t kSaturated = 1'000'000'000;
  size_t exponent_at = std::min(text.find_first_of("eE"), text.size());
  std::string_view mantissa = text.substr(0, exponent_at);
  int64_t exponent = 0;
  if (exponent_at < text.size()) {
    std::string_view e = text.substr(exponent_at + 1);
    bool negative = e.front() == '-';
    if (e.front() == '+' || e.front() == '-') e.remove_prefix(1);
    for (char c : e)
      exponent = std::min(kSaturated, exponent * 10 + (c - '0'));
    if (negative) exponent = -exponent;
  }
  size_t point = std::min(mantissa.find('.'), mantissa.size());
  size_t first = mantissa.find_first_not_of("0.");
  if (first == std::string_view::npos) return 0;
  if (first < point) return static_cast<int64_t>(point - first) + exponent;
  return exponent - static_cast<int64_t>(first - point - 1);
}

}  // namespace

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

std::string two_decimals(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[400];
  const auto end =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  return std::string(buffer, end.ptr);
}

std::optional<double> parse_decimal(std::string_view text) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  double value = 0.0;
  if (equals_ignoring_case(text, "inf") || equals_ignoring_case(text, "infinity")) {
    value = kInfinity;
  } else if (equals_ignoring_case(text, "nan")) {
    value = std::numeric_limits<double>::quiet_NaN();
  } else if (is_unsigned_decimal(text)) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Out of range is either side of the floats: round to infinity or to zero.
    if (ec == std::errc::result_out_of_range) {
      value = decimal_magnitude(text) > 0 ? kInfinity : 0.0;
    } else if (ec != std::errc{} || end != text.data() + text.size()) {
      return std::nullopt;
    }
  } else {
    return std::nullopt;
  }
  return negative ? -value : value;
}

}  // namespace velmora
