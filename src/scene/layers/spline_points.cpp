/*
 * Turns the statistics window into spline control points, one per value in window order, each
 * scaled against the window maximum.
 */
#include "scene/layers/spline_points.hpp"

#include <cstddef>

#include "scene/layers/bar_geometry.hpp"

namespace velmora {

std::vector<GpuSplineVertex> control_points(std::span<const double> window, double max) {
  const auto top = static_cast<float>(max);
  std::vector<GpuSplineVertex> points;
  points.reserve(window.size());
  for (std::size_t i = 0; i < window.size(); ++i) {
    // A value equal to the maximum gives y = 1.12 - 0.7 = 0.42; a zero maximum makes every ratio
    // 0, so y = -0.7.
    const float ratio = top == 0.0f ? 0.0f : static_cast<float>(window[i]) / top;
    points.push_back(
        {{kSlotStep * static_cast<float>(i) - 0.9f, ratio * 1.12f - 0.7f, 0.0f, 1.0f}});
  }
  return points;
}

}  // namespace velmora
