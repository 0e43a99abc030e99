#pragma once
// The window of the last 60 frame rates, shared by the scene (its only writer), the graph
// layers and the control panel.

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "etw/locked.hpp"

namespace velmora {

inline constexpr std::size_t kFrameStatsWindow = 60;

struct FrameStats {
  // Oldest first, at most kFrameStatsWindow finite values; a vector, so it is always one
  // contiguous run that readers take as a slice.
  std::vector<double> window;
  double max = 0.0;  // 0.0 before the first value, NaN while the window is empty
  double min = 0.0;

  std::span<const double> values() const { return window; }

  // Appends a finite value, drops the oldest beyond the window size and recomputes max and
  // min. Non-finite values only trigger the recomputation.
  void push(double value);
};

// A blocking read-write lock around the window.
using FrameStatsHandle = std::shared_ptr<etw::RwLocked<FrameStats>>;

// Empty window with room reserved, max and min 0.0.
FrameStatsHandle make_frame_stats();

// 10,000,000 / interval (interval in 100-ns units); an interval of 0 gives +infinity.
double frame_rate_of(double interval);

// The upper threshold caps the rate; the lower one applies only while an upper one is set.
// A NaN rate passes unchanged.
double clamp_frame_rate(double rate, std::optional<double> upper, std::optional<double> lower);

}  // namespace velmora
