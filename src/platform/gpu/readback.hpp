#pragma once
// Offscreen colour targets and reading their pixels back, for tests, tools and the window-copy
// presenter.

#include <array>
#include <cstdint>
#include <vector>

#include "platform/gpu/gpu.hpp"

namespace velmora::gpu {

// Rows of a texture-to-buffer copy are padded to a multiple of 256 bytes.
constexpr uint32_t padded_bytes_per_row(uint32_t width, uint32_t bytes_per_pixel = 4) {
  return (width * bytes_per_pixel + 255u) / 256u * 256u;
}
bool is_bgra(TextureFormat format);
bool is_srgb(TextureFormat format);

// Read-back pixels, 4 bytes each, rows tightly packed, in the texture format's byte order
// (B,G,R,A for the BGRA formats, R,G,B,A for the RGBA ones).
struct Pixels {
  uint32_t width = 0;
  uint32_t height = 0;
  TextureFormat format = TextureFormat::Undefined;
  std::vector<uint8_t> bytes;

  // The pixel at (x, y) as R, G, B, A whatever the byte order.
  std::array<uint8_t, 4> rgba(uint32_t x, uint32_t y) const;
};

// Copies a 4-byte-per-pixel 2-D texture (needs CopySrc usage) into a mappable buffer, submits,
// waits and returns its pixels.
Result<Pixels, std::string> read_pixels(const Device& device, const Queue& queue,
                                        const Texture& texture, uint32_t width, uint32_t height,
                                        TextureFormat format);

// A single-sample colour texture to render into and read back; with sample_count > 1 also a
// multisample texture that resolves into it.
struct OffscreenTarget {
  uint32_t width = 0;
  uint32_t height = 0;
  TextureFormat format = TextureFormat::Undefined;
  uint32_t sample_count = 1;
  Texture texture;  // RenderAttachment | CopySrc | TextureBinding
  TextureView view;
  Texture msaa_texture;  // only with sample_count > 1
  TextureView msaa_view;

  static OffscreenTarget create(const Device& device, uint32_t width, uint32_t height,
                                TextureFormat format, uint32_t sample_count = 1);
  // The attachment that renders into this target: the multisample view resolving into `view`,
  // or `view` itself.
  ColorAttachment attachment(Color clear) const;
  Result<Pixels, std::string> read_pixels(const Device& device, const Queue& queue) const;
};

}  // namespace velmora::gpu
