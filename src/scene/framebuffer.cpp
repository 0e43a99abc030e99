/*
 * Creates a single-mip render-attachment texture of the surface's size and format with the given
 * sample count, and returns its view. The local texture handle ends at return.
 */
#include "scene/framebuffer.hpp"

namespace velmora {

gpu::TextureView create_multisampled_framebuffer(const gpu::Device& device,
                                                 const gpu::SurfaceConfig& config,
                                                 uint32_t sample_count) {
  gpu::TextureDesc desc;
  desc.width = config.width;
  desc.height = config.height;
  desc.format = config.format;
  desc.usage = gpu::texture_usage::RenderAttachment;
  desc.sample_count = sample_count;
  desc.mip_level_count = 1;
  const gpu::Texture texture = device.create_texture(desc);
  return texture.create_view();
}

}  // namespace velmora
