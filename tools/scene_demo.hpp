#pragma once
// One presented frame of the graph scene, as the demo and the scene benchmark draw it: acquire
// the surface's texture, clear it, draw every layer in one pass, submit and present.

#include <string>

#include "etw/result.hpp"
#include "platform/gpu/surface.hpp"
#include "scene/scene.hpp"

namespace velmora::demo {

// The window's default background: the desktop shows through at alpha 0.25.
inline constexpr gpu::Color kBackground{0.0, 0.0, 0.0, 0.25};

// The surface error's name if the frame could not be drawn; Lost reconfigures the surface.
inline etw::Result<void, std::string> render_frame(Scene& scene, gpu::Color clear = kBackground) {
  auto frame = scene.surface.acquire();
  if (!frame) {
    if (frame.error() == gpu::SurfaceError::Lost)
      scene.resize(scene.config.width, scene.config.height);
    return etw::err(std::string(gpu::surface_error_name(frame.error())));
  }
  gpu::CommandEncoder encoder = scene.device.create_command_encoder();
  {
    gpu::RenderPass pass =
        encoder.begin_render_pass(scene.color_attachment(frame.value().view, clear));
    scene.draw_layers(pass);
    pass.end();
  }
  scene.queue.submit(encoder.finish());
  auto presented = scene.surface.present();
  if (!presented)
    return etw::err("present " + std::string(gpu::surface_error_name(presented.error())));
  return {};
}

}  // namespace velmora::demo
