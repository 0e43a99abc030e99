/*
 * Runs the scene's per-sample, per-tick, draw and teardown steps over the layer list in its stored
 * order, and rebuilds the surface and multisample target on resize. A sample first updates the
 * shared statistics and only then reaches the layers, so each layer sees the window that already
 * holds the new value.
 */
#include "scene/scene.hpp"

#include <mutex>
#include <shared_mutex>

#include "scene/framebuffer.hpp"
#include "scene/sample.hpp"

namespace velmora {

void Scene::on_sample(double interval) {
  record_sample(*settings, *stats, interval);
  for (Layer& layer : layers)
    layer.on_sample(device, queue, stats);
}

bool Scene::on_frame(gpu::CommandEncoder& encoder) {
  double max;
  {
    std::shared_lock lock(stats->mutex);
    max = stats->value.max;
  }
  std::shared_lock lock(stats->mutex);
  bool changed = false;
  // The |= keeps calling every layer's on_frame even after one has reported a change, which ||
  // would skip.
  for (Layer& layer : layers)
    changed |= layer.on_frame(device, encoder, queue, stats->value, max);
  return changed;
}

void Scene::draw_layers(gpu::RenderPass& pass) const {
  for (const Layer& layer : layers)
    layer.draw(pass);
}

void Scene::clear_layers() {
  for (Layer& layer : layers) {
    // Moving the layer into a local destroys it at the end of this iteration, so the layers go
    // first to last before clear removes the moved-from entries.
    Layer dropped = std::move(layer);
  }
  layers.clear();
}

gpu::ColorAttachment Scene::color_attachment(const gpu::TextureView& frame,
                                             gpu::Color clear) const {
  if (sample_count == 1) return {.view = &frame, .clear = clear};
  return {.view = &msaa_view, .resolve_target = &frame, .clear = clear};
}

void Scene::resize(uint32_t width, uint32_t height) {
  config = {.usage = gpu::texture_usage::RenderAttachment,
            .format = format,
            .width = width,
            .height = height,
            .present_mode = gpu::PresentMode::Mailbox};
  surface.configure(device, config);
  // The multisample view has the surface's size, so it is remade after every reconfigure with the
  // unchanged sample count.
  msaa_view = create_multisampled_framebuffer(device, config, sample_count);
}

}  // namespace velmora
