/*
 * Places one bar per finite window value by slot index, with its height as the value's fraction of
 * the window maximum.
 */
#include "scene/layers/bar_geometry.hpp"

#include <cmath>
#include <cstddef>

namespace velmora {

namespace {

constexpr std::size_t kLastSlot = 59;
constexpr float kEndSlotShift = 0.005625f;  // half the width of an end slot's half-width bar

double height_ratio(double value, double max) {
  return max == 0.0 ? 0.0 : value / max;
}

}  // namespace

std::vector<Bar> make_bars(std::span<const double> window, double max) {
  std::vector<Bar> bars;
  bars.reserve(window.size());
  for (std::size_t i = 0; i < window.size(); ++i) {
    if (!std::isfinite(window[i])) continue;
    const double ratio = height_ratio(window[i], max);
    const bool first = i == 0;
    const bool last = i == kLastSlot;
    float x = kSlotStep * static_cast<float>(i) - 0.9f;
    // In slot 0, x is -0.9 + 0.005625, so the half-width bar spans -0.9 to -0.88875.
    if (first) x += kEndSlotShift;
    if (last) x -= kEndSlotShift;
    bars.push_back({
        .position = {x, static_cast<float>((1.0 - ratio) * -0.56 - 0.14), 0.0f},
        .rotation = {0.0f, 0.0f, 0.0f, 0.0f},
        .scale = {first || last ? 0.5f : 1.0f, static_cast<float>(ratio), 1.0f},
        .color = kBarColour,
    });
  }
  return bars;
}

}  // namespace velmora
