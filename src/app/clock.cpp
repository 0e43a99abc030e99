/*
 * Reads the system clock once and splits its time since the epoch into whole seconds and the
 * nanoseconds past them, so the microsecond count is built from integers alone.
 */
#include "app/clock.hpp"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "etw/console.hpp"

namespace velmora {

std::optional<int64_t> unix_time_us() {
  using namespace std::chrono;
  const auto since_epoch = system_clock::now().time_since_epoch();
  if (since_epoch < system_clock::duration::zero()) {
    etw::write_console(stderr, "Time went backwards\n");
    std::abort();
  }
  const auto seconds = duration_cast<std::chrono::seconds>(since_epoch);
  const auto nanos = duration_cast<nanoseconds>(since_epoch - seconds).count();
  const auto s = static_cast<uint64_t>(seconds.count());
  const uint64_t us = s * 1'000'000 + static_cast<uint64_t>(nanos) / 1000;
  // The seconds test catches a product that wrapped in unsigned arithmetic; the second test
  // catches a sum just above INT64_MAX.
  if (s > static_cast<uint64_t>(INT64_MAX) / 1'000'000 || us > static_cast<uint64_t>(INT64_MAX)) {
    return std::nullopt;
  }
  return static_cast<int64_t>(us);
}

}  // namespace velmora
