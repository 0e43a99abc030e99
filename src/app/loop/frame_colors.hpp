#pragma once
// The GPU back ends the settings ask for, and what a frame's graph pass draws.

#include <cstdint>

#include "app/loop/held_frame.hpp"
#include "platform/gpu/gpu.hpp"
#include "platform/ui/types.hpp"
#include "settings/settings.hpp"

namespace velmora {

// Vulkan, Direct3D 11 or 12 alone; Default asks for Vulkan and Direct3D 11, never 12.
gpu::BackendSet backend_set(Backend backend);

// The background colour with red, green and blue converted from sRGB to linear light.
gpu::Color clear_color(const ui::Color& background);

// The graph pass under the page on show: cleared to the background, with the layers drawn only
// under the Main page (the others show the background and their widgets alone).
FrameLook frame_look(const ui::Color& background, uint32_t current_page, bool has_layers);

}  // namespace velmora
