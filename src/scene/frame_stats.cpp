/*
 * Keeps the frame-rate window and its extremes, and converts and clamps frame rates. push rescans
 * the whole window for max and min on every call with a NaN-seeded fold. An empty window therefore
 * gives NaN for both.
 */
#include "scene/frame_stats.hpp"

#include <cmath>
#include <limits>

namespace velmora {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Folds from NaN: the first value replaces NaN, later ones are compared with pick.
template <class Pick>
double fold_from_nan(std::span<const double> values, Pick pick) {
  double result = kNaN;
  for (double v : values)
    result = std::isnan(result) ? v : pick(v, result);
  return result;
}

}  // namespace

void FrameStats::push(double value) {
  if (std::isfinite(value)) window.push_back(value);
  // At most one value is added per call, so a single front erase keeps the size at
  // kFrameStatsWindow.
  if (window.size() > kFrameStatsWindow) window.erase(window.begin());
  max = fold_from_nan(values(), [](double v, double r) { return v > r ? v : r; });
  min = fold_from_nan(values(), [](double v, double r) { return v < r ? v : r; });
}

FrameStatsHandle make_frame_stats() {
  auto stats = std::make_shared<etw::RwLocked<FrameStats>>();
  stats->value.window.reserve(64);
  return stats;
}

double frame_rate_of(double interval) {
  if (interval == 0.0) return std::numeric_limits<double>::infinity();
  // For example, an interval of 166,666 (about 16.67 ms) gives a rate of about 60.
  return 10'000'000.0 / interval;
}

double clamp_frame_rate(double rate, std::optional<double> upper, std::optional<double> lower) {
  if (upper && rate >= *upper) return *upper;
  if (upper && lower && rate <= *lower) return *lower;
  return rate;
}

}  // namespace velmora
