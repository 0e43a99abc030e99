#pragma once
// Wall-clock time as the capture counts it.

#include <cstdint>
#include <optional>

namespace velmora {

// Microseconds since 1970-01-01 UTC (whole seconds × 1,000,000 + nanoseconds / 1000); no
// value when the count does not fit 64 bits. A clock before 1970 stops the program with
// "Time went backwards".
std::optional<int64_t> unix_time_us();

}  // namespace velmora
