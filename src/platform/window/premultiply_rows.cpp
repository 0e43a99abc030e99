// Premultiplying finished frames on their way into the window.
#include "platform/window/premultiply_rows.hpp"

#include <cstddef>

namespace velmora::platform {

uint8_t times_alpha(uint32_t c, uint32_t a) {
  // Adding 128 rounds, and adding t >> 8 before the shift makes it divide by 255: c 255 and a 255
  // give t 65153, then 65407 >> 8 = 255.
  const uint32_t t = c * a + 128;
  return static_cast<uint8_t>((t + (t >> 8)) >> 8);
}

void premultiply_rows(const uint8_t* in, uint32_t in_stride, uint8_t* out, uint32_t out_stride,
                      uint32_t width, uint32_t height) {
  for (uint32_t y = 0; y < height; ++y) {
    // Widened to size_t so that the row offsets of large frames do not wrap at 32 bits.
    const uint8_t* from = in + static_cast<size_t>(y) * in_stride;
    uint8_t* to = out + static_cast<size_t>(y) * out_stride;
    for (uint32_t x = 0; x < width; ++x, from += 4, to += 4) {
      const uint32_t a = from[3];
      to[0] = times_alpha(from[0], a);
      to[1] = times_alpha(from[1], a);
      to[2] = times_alpha(from[2], a);
      to[3] = static_cast<uint8_t>(a);
    }
  }
}

}  // namespace velmora::platform
