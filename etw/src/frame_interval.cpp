// Reduces a process record to the mean interval between its present events in the last second.

#include <cmath>

#include "etw/capture.hpp"

namespace etw {

namespace {
constexpr int64_t kWindow = 10'000'000;  // one second in 100-ns units
}

std::optional<double> frame_interval(ProcessRecord& record) {
  if (record.events.empty()) return std::nullopt;
  const PresentEvent newest = record.events.back();
  if (newest.event_id == record.last_event_id && newest.timestamp == record.last_timestamp) {
    return std::nullopt;
  }

  const int64_t low = newest.timestamp - kWindow;
  std::optional<int64_t> prev;
  for (const PresentEvent& e : record.events) {
    if (e.timestamp < low || e.timestamp > newest.timestamp) continue;
    if (prev) record.intervals.push_back(static_cast<double>(e.timestamp - *prev));
    prev = e.timestamp;
  }

  double sum = 0.0;
  for (double interval : record.intervals)
    sum += interval;
  const double mean = sum / static_cast<double>(record.intervals.size());

  record.last_event_id = newest.event_id;
  record.last_timestamp = newest.timestamp;
  record.intervals.clear();
  if (!std::isfinite(mean)) return std::nullopt;
  return mean;
}

}  // namespace etw
