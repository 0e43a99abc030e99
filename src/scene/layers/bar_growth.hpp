#pragma once
// The growth of the newest bar: over one second after each new bar list it rises from its foot
// to its full height in a highlight colour, then starts again until the next list arrives.

#include <chrono>
#include <cstdint>

#include <glm/vec4.hpp>

#include "scene/layers/bar.hpp"

namespace velmora {

inline constexpr uint32_t kGrowthMicros = 999'960;
// How far past its end a growth may still be shown unwrapped: two ticks of the 16,666 µs timer,
// the longest gap between two animation ticks of a running program.
inline constexpr uint32_t kGrowthHairMicros = 33'332;
inline constexpr glm::vec4 kGrowingBarColour{0.1f, 0.2f, 0.1f, 0.5f};

struct GrowthStep {
  uint32_t anim_micros;   // the animation clock after the tick, always below kGrowthMicros
  uint64_t shown_micros;  // how far the bar has grown on this tick
};

// Advances the animation clock by `dt` microseconds. A tick that completes the growth shows the
// bar at the unwrapped time, a hair above full height, while that time is less than
// kGrowthHairMicros past the end; further past (the clock stalled) the bar goes on from where
// the wrapped clock stands, so it never rises more than that hair above its full height.
GrowthStep advance_growth(uint32_t anim_micros, uint32_t dt);

// Whole microseconds from `from` to `to`; 0 if the clock went back, the largest count if it does
// not fit.
uint32_t elapsed_micros(std::chrono::steady_clock::time_point from,
                        std::chrono::steady_clock::time_point to);

// Sets the newest value's bar to the height it has grown to after `shown_micros`, in the
// highlight colour; its slot, width and depth stay.
void grow_newest(Bar& bar, double newest, double max, uint64_t shown_micros);

}  // namespace velmora
