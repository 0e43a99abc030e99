#pragma once
// The multisample colour target the graph pass renders into and resolves from.

#include <cstdint>

#include "platform/gpu/gpu.hpp"
#include "platform/gpu/surface.hpp"

namespace velmora {

// A texture of the configuration's size and format with `sample_count` samples; only its
// default view is kept (the view keeps the texture alive).
gpu::TextureView create_multisampled_framebuffer(const gpu::Device& device,
                                                 const gpu::SurfaceConfig& config,
                                                 uint32_t sample_count);

}  // namespace velmora
