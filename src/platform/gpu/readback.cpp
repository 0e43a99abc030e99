// Offscreen targets and pixel read-back.
#include "platform/gpu/readback.hpp"

#include <cstring>

namespace velmora::gpu {

bool is_bgra(TextureFormat format) {
  return format == TextureFormat::BGRA8Unorm || format == TextureFormat::BGRA8UnormSrgb;
}
bool is_srgb(TextureFormat format) {
  return format == TextureFormat::BGRA8UnormSrgb || format == TextureFormat::RGBA8UnormSrgb;
}

std::array<uint8_t, 4> Pixels::rgba(uint32_t x, uint32_t y) const {
  // The size_t cast comes before the multiply so large frames don't overflow 32 bits. For example,
  // width 100 at (3, 2) gives byte (2*100+3)*4 = 812. Coordinates are not bounds-checked.
  const uint8_t* p = &bytes[(static_cast<size_t>(y) * width + x) * 4];
  if (is_bgra(format)) return {p[2], p[1], p[0], p[3]};
  return {p[0], p[1], p[2], p[3]};
}

Result<Pixels, std::string> read_pixels(const Device& device, const Queue& queue,
                                        const Texture& texture, uint32_t width, uint32_t height,
                                        TextureFormat format) {
  // The copy needs padded rows. For example, width 100 gives 400 bytes, rounded up to 512.
  const uint32_t row = padded_bytes_per_row(width);
  const uint64_t size = static_cast<uint64_t>(row) * height;
  Buffer staging =
      device.create_buffer({"readback", buffer_usage::CopyDst | buffer_usage::MapRead, size});
  CommandEncoder encoder = device.create_command_encoder();
  encoder.copy_texture_to_buffer({&texture}, {&staging, 0, row, height}, width, height);
  queue.submit(encoder.finish());
  // If mapping fails its error is returned and the staging buffer is dropped without being read.
  if (auto mapped = device.map_buffer(staging, MapMode::Read, 0, size); !mapped)
    return err(mapped.error());

  Pixels pixels{width, height, format,
                std::vector<uint8_t>(static_cast<size_t>(width) * height * 4)};
  const auto* source = static_cast<const uint8_t*>(staging.const_mapped_range(0, size));
  // Each row keeps only its width*4 pixel bytes and skips the padding, so 400 of every 512 in the
  // example above.
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(&pixels.bytes[static_cast<size_t>(y) * width * 4],
                source + static_cast<size_t>(y) * row, static_cast<size_t>(width) * 4);
  // Unmapped only after the copy, since the mapped pointer is not to be used once unmapped.
  staging.unmap();
  return pixels;
}

OffscreenTarget OffscreenTarget::create(const Device& device, uint32_t width, uint32_t height,
                                        TextureFormat format, uint32_t sample_count) {
  OffscreenTarget t;
  t.width = width;
  t.height = height;
  t.format = format;
  t.sample_count = sample_count;
  t.texture = device.create_texture(
      {"offscreen", width, height, format,
       texture_usage::RenderAttachment | texture_usage::CopySrc | texture_usage::TextureBinding});
  t.view = t.texture.create_view();
  if (sample_count > 1) {
    // The multisample texture is only a render attachment; its samples are resolved into
    // `texture`, which is the one read back or bound.
    t.msaa_texture = device.create_texture(
        {"offscreen msaa", width, height, format, texture_usage::RenderAttachment, sample_count});
    t.msaa_view = t.msaa_texture.create_view();
  }
  return t;
}

ColorAttachment OffscreenTarget::attachment(Color clear) const {
  // Multisampled: render into msaa_view and resolve into view. Both are cleared and stored.
  if (sample_count > 1) return {&msaa_view, &view, LoadOp::Clear, StoreOp::Store, clear};
  return {&view, nullptr, LoadOp::Clear, StoreOp::Store, clear};
}

Result<Pixels, std::string> OffscreenTarget::read_pixels(const Device& device,
                                                         const Queue& queue) const {
  return gpu::read_pixels(device, queue, texture, width, height, format);
}

}  // namespace velmora::gpu
