/*
 * Formats a nanosecond count in the largest of s, ms or µs it reaches, trims trailing zeros from
 * the fraction, and falls back to whole ns.
 */
#include "scene/duration_text.hpp"

#include <array>
#include <cstdint>

#include <fmt/format.h>

namespace velmora {

namespace {

struct Unit {
  int64_t ns;  // nanoseconds in one unit
  int digits;  // digits of the fraction
  const char* name;
};

constexpr std::array<Unit, 3> kUnits{
    {{1'000'000'000, 9, "s"}, {1'000'000, 6, "ms"}, {1'000, 3, "µs"}}};

}  // namespace

std::string duration_text(std::chrono::nanoseconds elapsed) {
  const int64_t ns = elapsed.count();
  for (const Unit& unit : kUnits) {
    if (ns < unit.ns) continue;
    const int64_t whole = ns / unit.ns;
    const int64_t rest = ns % unit.ns;
    if (rest == 0) return fmt::format("{}{}", whole, unit.name);
    // The fraction is zero-padded to the unit's digit count so its leading zeros survive. For
    // example, 12,030,000 ns gives rest 30,000, then "030000", then "03", so the text is
    // "12.03ms".
    std::string fraction = fmt::format("{:0{}}", rest, unit.digits);
    fraction.erase(fraction.find_last_not_of('0') + 1);
    return fmt::format("{}.{}{}", whole, fraction, unit.name);
  }
  // Negative durations also end here.
  return fmt::format("{}ns", ns);
}

}  // namespace velmora
