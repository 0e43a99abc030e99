/*
 * Computes the newest bar's per-tick animation: it advances a wrapping microsecond clock, measures
 * tick gaps, and sets the bar's height and colour for the growth time shown.
 */
#include "scene/layers/bar_growth.hpp"

#include <algorithm>
#include <limits>

namespace velmora {

GrowthStep advance_growth(uint32_t anim_micros, uint32_t dt) {
  // The sum is widened to 64 bits so it cannot wrap.
  const uint64_t sum = uint64_t{anim_micros} + dt;
  const auto wrapped = static_cast<uint32_t>(sum % kGrowthMicros);
  // With 990,000 + 16,666 = 1,006,666, the sum is below 1,033,292, so the clock wraps to 6,706 and
  // 1,006,666 is shown. A sum of 1,040,000 stalls and shows 40,040.
  const bool stalled = sum >= uint64_t{kGrowthMicros} + kGrowthHairMicros;
  return {.anim_micros = wrapped, .shown_micros = stalled ? wrapped : sum};
}

uint32_t elapsed_micros(std::chrono::steady_clock::time_point from,
                        std::chrono::steady_clock::time_point to) {
  const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(to - from).count();
  const auto most = std::numeric_limits<uint32_t>::max();
  return static_cast<uint32_t>(std::clamp<decltype(micros)>(micros, 0, most));
}

void grow_newest(Bar& bar, double newest, double max, uint64_t shown_micros) {
  const float ratio = max == 0.0 ? 0.0f : static_cast<float>(newest / max);
  // shown_micros over a million is the fraction of a second grown. For example, ratio 0.8 at
  // 500,000 µs gives u = 0.4.
  const float u = ratio * (static_cast<float>(shown_micros) / 1000.0f) / 1000.0f;
  bar.scale.y = u;
  bar.position.y = (1.0f - u) * -0.56f - 0.14f;
  bar.color = kGrowingBarColour;
}

}  // namespace velmora
