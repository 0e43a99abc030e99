#pragma once
// The thread count of Mesa's software rasteriser (llvmpipe), which draws for the CPU adapter on
// both back ends (lavapipe on Vulkan, Mesa's EGL on OpenGL ES).
//
// By default it starts a rasteriser thread per core, and for a frame of a few tens of thousands
// of pixels waking them costs more than the drawing they share: without them the driver's own
// queue thread draws. It reads LP_NUM_THREADS once, when an adapter enumeration creates it, so the
// count has to be in the environment before the first adapter is requested; once the chosen
// adapter is known it is too late. No hardware driver reads the variable, so setting it changes
// the CPU adapter alone.

#include <cstdint>
#include <optional>

namespace velmora::gpu {

// The rasteriser threads for frames of this size, or nullopt for the driver's own default (a
// thread per core) where frames are large enough to be worth sharing out.
std::optional<uint32_t> software_rasterizer_threads(uint32_t width, uint32_t height);

// Sets LP_NUM_THREADS to software_rasterizer_threads() unless the user has set it or the frame
// keeps the default. Call before the first adapter is requested, while no other thread reads the
// environment.
void prepare_software_driver(uint32_t width, uint32_t height);

}  // namespace velmora::gpu
