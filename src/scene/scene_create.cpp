/*
 * Builds a Scene from a window: first the GPU instance, surface, adapter, device and queue, then
 * the chart style's layers, then the multisample target. Each step that fails ends start-up with a
 * text error, and nothing is kept from a failed attempt. The device, queue and surface config pass
 * through cells while the layers are built and are taken back out afterwards. Timings go to the
 * console for the instance and the build, and into the start-up text for the whole GPU set-up.
 */
#include <chrono>
#include <exception>
#include <mutex>
#include <shared_mutex>

#include <fmt/format.h>

#include "platform/gpu/software_driver.hpp"
#include "scene/chart_layers.hpp"
#include "scene/device_cell.hpp"
#include "scene/duration_text.hpp"
#include "scene/framebuffer.hpp"
#include "scene/sample_count.hpp"
#include "scene/scene.hpp"

namespace velmora {

namespace {

using Clock = std::chrono::steady_clock;

// The GPU abstraction's short name in the console and start-up lines.
constexpr std::string_view kGpuName = "dawn";

// What outlives set_up_gpu; init_log holds the first two start-up lines.
struct GpuSetup {
  gpu::SurfaceTarget surface;
  gpu::Device device;
  gpu::Queue queue;
  gpu::SurfaceConfig config;
  std::string init_log;
};

etw::Result<GpuSetup, std::string> set_up_gpu(gpu::BackendSet backends,
                                              const platform::Window& window) {
  const platform::PhysicalSize size = window.client_size();
  gpu::prepare_software_driver(size.width, size.height);
  const auto t1 = Clock::now();
  auto instance = gpu::Instance::create(backends);
  if (!instance) return etw::err(instance.error());
  // Only instance creation is timed for this console line; the rest of the set-up is timed by
  // create.
  fmt::print("{} {}\n", kGpuName, duration_text(Clock::now() - t1));

  auto surface = gpu::SurfaceTarget::create(instance.value(), window.native());
  if (!surface) return etw::err(surface.error());
  auto adapter = instance.value().request_adapter(
      {.compatible_surface = surface.value().compatible_surface()});
  // A missing adapter carries no error of its own, so the fixed stop text is used.
  if (!adapter) return etw::err(std::string(gpu::kStopRequestAdapter));
  const gpu::AdapterInfo info = adapter->info();
  const auto format = surface.value().preferred_format(*adapter);
  if (!format) return etw::err(std::string(gpu::kStopGetPreferredFormat));
  auto device = adapter->request_device();
  if (!device) return etw::err(gpu::request_device_stop_text(device.error()));

  // The window's current client size and the adapter's preferred format; resize later rebuilds
  // this same config with new sizes.
  const gpu::SurfaceConfig config{.usage = gpu::texture_usage::RenderAttachment,
                                  .format = *format,
                                  .width = size.width,
                                  .height = size.height,
                                  .present_mode = gpu::PresentMode::Mailbox};
  surface.value().configure(device.value(), config);
  gpu::Queue queue = device.value().queue();
  // No trailing line break: create appends the third line after a newline.
  std::string init_log =
      fmt::format("device: {}\nbackend API: {}", gpu::device_type_word(info.type),
                  gpu::backend_word(info.backend));
  return GpuSetup{std::move(surface.value()), std::move(device.value()), std::move(queue), config,
                  std::move(init_log)};
}

}  // namespace

etw::Result<SceneInit, std::string> Scene::create(gpu::BackendSet backends,
                                                  const platform::Window& window,
                                                  SettingsHandle settings, FrameStatsHandle stats,
                                                  etw::SysLog sys_log) {
  const auto t0 = Clock::now();
  auto gpu = set_up_gpu(backends, window);  // the instance and adapter are released here
  if (!gpu) return etw::err(gpu.error());
  GpuSetup& setup = gpu.value();
  // Covers all of set_up_gpu, including the instance creation already printed; 143 ms gives the
  // third line ending in "(143ms)".
  const auto setup_ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0);
  std::string init_log =
      fmt::format("{}\n{}: 初期化しました({}ms)", setup.init_log, kGpuName, setup_ms.count());

  const auto t2 = Clock::now();
  Chart chart;
  {
    std::shared_lock lock(settings->mutex);
    chart = settings->value.chart;
  }
  uint32_t msaa;
  {
    std::shared_lock lock(settings->mutex);
    msaa = settings->value.msaa;
  }
  // A configured msaa of 1 keeps one sample; any other value, such as 8 or 0, gives 4.
  const uint32_t sample_count = usable_sample_count(msaa);
  const gpu::TextureFormat format = setup.config.format;

  // build_layers receives the device cell; the queue and the config go through cells as well, and
  // all three are taken back out once the build has returned.
  DeviceCell device_cell = make_cell(std::move(setup.device));
  QueueCell queue_cell = make_cell(std::move(setup.queue));
  SurfaceConfigCell config_cell = make_cell(setup.config);
  std::vector<Layer> layers;
  // A builder that throws stops start-up with its message as the error; the surface, device and
  // queue are released on that return.
  try {
    layers =
        build_layers(chart, device_cell, {.sample_count = sample_count, .format = format}, sys_log);
  } catch (const std::exception& e) {
    return etw::err(std::string(e.what()));
  }
  // Measured from reading the settings, so it includes the cell set-up as well as the build.
  fmt::print("built pipelines: {}\n", duration_text(Clock::now() - t2));

  gpu::Device device = take_out(device_cell);
  gpu::Queue queue = take_out(queue_cell);
  gpu::SurfaceConfig config = take_out(config_cell);
  // Made after the build with the sample count the pipelines were given, so the attachment and the
  // pipelines agree.
  gpu::TextureView msaa_view = create_multisampled_framebuffer(device, config, sample_count);

  // The settings and stats handles are moved in, so the caller's handles are no longer usable
  // after a successful create.
  return SceneInit{.scene = Scene{.surface = std::move(setup.surface),
                                  .device = std::move(device),
                                  .queue = std::move(queue),
                                  .msaa_view = std::move(msaa_view),
                                  .settings = std::move(settings),
                                  .stats = std::move(stats),
                                  .layers = std::move(layers),
                                  .sys_log = std::move(sys_log),
                                  .config = config,
                                  .format = format,
                                  .sample_count = sample_count},
                   .init_log = std::move(init_log)};
}

}  // namespace velmora
