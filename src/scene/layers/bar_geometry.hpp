#pragma once
// The bar chart's geometry: one bar per finite window value, in the 60 slots from x = -0.9 to
// 0.9, rising from y = -0.7 in proportion to the value over the window maximum.

#include <span>
#include <vector>

#include <glm/vec4.hpp>

#include "scene/layers/bar.hpp"

namespace velmora {

// Slot i lies at x = i * kSlotStep - 0.9, divided in 32-bit arithmetic as the drawing expects.
inline constexpr float kSlotStep = 1.8f / 59.0f;
inline constexpr glm::vec4 kBarColour{0.0f, 0.05f, 0.0f, 0.5f};

// Bars of the finite values of `window` (oldest first, at most 60), each in the slot of its own
// index; non-finite values are skipped and leave their slot empty. The end slots hold half-width
// bars that end flush with x = -0.9 and 0.9. A maximum of 0 gives bars of zero height.
std::vector<Bar> make_bars(std::span<const double> window, double max);

}  // namespace velmora
