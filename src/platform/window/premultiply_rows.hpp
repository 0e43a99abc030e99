#pragma once
// Straight-alpha B,G,R,A pixels to premultiplied ones, as the window presenters hand them to the
// system's compositor: each stored (sRGB-encoded) colour byte times its alpha, rounded to
// nearest, exactly.

#include <cstdint>

namespace velmora::platform {

// c * a / 255 rounded to nearest, for bytes c and a.
uint8_t times_alpha(uint32_t c, uint32_t a);

// `height` rows of `width` pixels, `in_stride` and `out_stride` bytes apart.
void premultiply_rows(const uint8_t* in, uint32_t in_stride, uint8_t* out, uint32_t out_stride,
                      uint32_t width, uint32_t height);

}  // namespace velmora::platform
