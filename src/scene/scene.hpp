#pragma once
// The graph scene: the window's GPU surface, device and queue, the multisample target, the
// shared statistics window and the ordered list of graph layers chosen by the chart style.
//
// All of it runs on the UI thread; only Scene::create hands work to builder tasks.

#include <cstdint>
#include <string>
#include <vector>

#include "etw/result.hpp"
#include "etw/syslog.hpp"
#include "platform/gpu/gpu.hpp"
#include "platform/gpu/surface.hpp"
#include "platform/window/window.hpp"
#include "scene/frame_stats.hpp"
#include "scene/layer.hpp"
#include "settings/settings.hpp"

namespace velmora {

struct SceneInit;

struct Scene {
  gpu::SurfaceTarget surface;
  gpu::Device device;
  gpu::Queue queue;
  gpu::TextureView msaa_view;  // rendered into and resolved from unless sample_count is 1
  SettingsHandle settings;     // thresholds, read per value
  FrameStatsHandle stats;      // written per value
  std::vector<Layer> layers;   // in drawing order; the frame outline last
  etw::SysLog sys_log;
  gpu::SurfaceConfig config;
  gpu::TextureFormat format;  // the surface's preferred format; the layers draw in it
  uint32_t sample_count;

  // Sets up the GPU for the window, builds the chart style's layers on the async run time and
  // returns the scene with its start-up text (three lines: device type, back end and the set-up
  // time, no final line break). Prints the instance creation and the layer building times on
  // the console. The error is the text the start-up stops with: "Request adapter", "Get
  // preferred format", "Request device: ..." or a failed builder's.
  static etw::Result<SceneInit, std::string> create(gpu::BackendSet backends,
                                                    const platform::Window& window,
                                                    SettingsHandle settings, FrameStatsHandle stats,
                                                    etw::SysLog sys_log);

  // A new mean frame interval (100-ns units): frame rate, threshold clamp, statistics window,
  // then every layer in order.
  void on_sample(double interval);
  // The tick's per-layer work, recorded into `encoder`; the caller submits it. True when what
  // some layer draws may have changed.
  bool on_frame(gpu::CommandEncoder& encoder);
  // Every layer's draw commands, in list order, into the frame's pass.
  void draw_layers(gpu::RenderPass& pass) const;
  // Drops the layers first to last, stopping their workers.
  void clear_layers();

  // The graph pass's attachment: the multisample view resolving into `frame`, or `frame` itself
  // with one sample. Both views must outlive the pass.
  gpu::ColorAttachment color_attachment(const gpu::TextureView& frame, gpu::Color clear) const;
  // Reconfigures the surface for a new client size and remakes the multisample view.
  void resize(uint32_t width, uint32_t height);
};

struct SceneInit {
  Scene scene;
  std::string init_log;
};

}  // namespace velmora
