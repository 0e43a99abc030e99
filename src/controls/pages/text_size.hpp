#pragma once
// Scaled text sizes and spacings of the pages: a 32-bit product clamped to 0..65535 and
// truncated toward zero, NaN giving 0.

#include <cmath>
#include <cstdint>

namespace velmora {

inline uint16_t size_units(float value) {
  if (!(value > 0.0F)) return 0;  // negative, zero and NaN
  if (value >= 65535.0F) return 65535;
  return static_cast<uint16_t>(value);
}

}  // namespace velmora
