#pragma once
// The growth of the newest bar: over one second after each new bar list it rises from its foot
// to its full height in a highlight colour, then starts again until the next list arrives.

#include <chrono>
#include <cstdint>

#include <glm/vec4.hpp>

#include "scene/layers/bar.hpp"

namespace velmora {

inline constexpr uint32_t kGrowthMicros = 999'960;
inline constexpr glm::vec4 kGrowingBarColour{0.1f, 0.2f, 0.1f, 0.5f};

struct GrowthStep {
  uint32_t anim_micros;   // the animation clock after the tick, always below kGrowthMicros
  uint64_t shown_micros;  // how far the bar has grown on this tick
};

// Advances the animation clock by `dt` microseconds. A tick that completes the growth shows the
// bar at the unwrapped time, a hair above full height; after a pause of a whole growth period or
// more the bar goes on from where the wrapped clock stands instead of a multiple of its height.
GrowthStep advance_growth(uint32_t anim_micros, uint32_t dt);

// Whole microseconds from `from` to `to`; 0 if the clock went back, the largest count if it does
// not fit.
uint32_t elapsed_micros(std::chrono::steady_clock::time_point from,
                        std::chrono::steady_clock::time_point to);

// Sets the newest value's bar to the height it has grown to after `shown_micros`, in the
// highlight colour; its slot, width and depth stay.
void grow_newest(Bar& bar, double newest, double max, uint64_t shown_micros);

}  // namespace velmora
