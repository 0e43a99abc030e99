#pragma once
// The GPU back ends the settings ask for, and the clear colour of a frame.

#include "platform/gpu/gpu.hpp"
#include "platform/ui/types.hpp"
#include "settings.hpp"

namespace velmora {

// Vulkan, Direct3D 11 or 12 alone; Default asks for Vulkan and Direct3D 11, never 12.
gpu::BackendSet backend_set(Backend backend);

// The background colour with red, green and blue converted from sRGB to linear light.
gpu::Color clear_color(const ui::Color& background);

}  // namespace velmora
