#pragma once
// Elapsed times as the scene's console lines write them: 1.5s, 12.03ms, 250µs, 80ns.

#include <chrono>
#include <string>

namespace velmora {

// The largest unit (s, ms, µs) in which the time is at least 1, else ns; the fraction of that
// unit only when not zero, without trailing zeros.
std::string duration_text(std::chrono::nanoseconds elapsed);

}  // namespace velmora
