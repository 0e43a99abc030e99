// The floor of the idle cost: a window like the program's that only clears and presents, 60
// times a second, on the same GPU layer, back end, sample count and driver settings. bench/idle.sh
// runs it beside the program and compares the two.
//
//   bare_present [vulkan|gles] [SAMPLES]      (defaults: vulkan 4; ends when its window closes)
// Prints "presenting" once its first frame is shown.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "platform/gpu/gpu.hpp"
#include "platform/gpu/software_driver.hpp"
#include "platform/gpu/surface.hpp"
#include "platform/window/window.hpp"

namespace velmora {
namespace {

using Clock = std::chrono::steady_clock;
// 16,666 µs is one sixtieth of a second. The loop adds it to an absolute deadline rather than
// sleeping a fixed time, so time spent drawing is absorbed: after three ticks the deadline is
// start + 49,998 µs however long the frames took. A frame that ends past its deadline makes the
// next sleep return at once.
constexpr auto kTick = std::chrono::microseconds(16'666);

// Exits with status 1. Because it never returns, the callers below use a result right after their
// `if (!x) fail(...)` check.
[[noreturn]] void fail(const std::string& why) {
  std::fprintf(stderr, "bare_present: %s\n", why.c_str());
  std::exit(1);
}

// Holds everything that must outlive set_up. msaa and msaa_view stay default-constructed when one
// sample is asked for, and draw then never touches them.
struct Gpu {
  gpu::SurfaceTarget surface;
  gpu::Device device;
  gpu::Queue queue;
  gpu::SurfaceConfig config;
  gpu::Texture msaa;
  gpu::TextureView msaa_view;
};

// The chain runs in order: instance, then a surface on the window, then an adapter compatible with
// that surface, then the surface's format for that adapter, then a device. The first failure ends
// the process.
Gpu set_up(gpu::BackendKind backend, uint32_t samples, const platform::Window& window) {
  const platform::PhysicalSize size = window.client_size();
  // Runs before any instance exists and is given the window's client size.
  gpu::prepare_software_driver(size.width, size.height);
  auto instance = gpu::Instance::create(gpu::BackendSet{backend});
  if (!instance) fail(instance.error());
  auto surface = gpu::SurfaceTarget::create(instance.value(), window.native());
  if (!surface) fail(surface.error());
  auto adapter = instance.value().request_adapter(
      {.compatible_surface = surface.value().compatible_surface()});
  if (!adapter) fail("no adapter");
  const auto format = surface.value().preferred_format(*adapter);
  if (!format) fail("no surface format");
  auto device = adapter->request_device();
  if (!device) fail(device.error());

  // Surface and device are moved in; the remaining members start empty and are filled from the
  // device below.
  Gpu g{std::move(surface.value()), std::move(device.value()), {}, {}, {}, {}};
  g.queue = g.device.queue();
  g.config = {.format = *format, .width = size.width, .height = size.height};
  g.surface.configure(g.device, g.config);
  // The multisample texture takes the surface's size and format so it can be resolved into the
  // acquired frame.
  if (samples > 1) {
    g.msaa = g.device.create_texture({.label = "bare multisample",
                                      .width = size.width,
                                      .height = size.height,
                                      .format = *format,
                                      .usage = gpu::texture_usage::RenderAttachment,
                                      .sample_count = samples});
    g.msaa_view = g.msaa.create_view();
  }
  return g;
}

// True once the frame is shown.
bool draw(Gpu& g, uint32_t samples) {
  auto frame = g.surface.acquire();
  // A frame that cannot be acquired is skipped without presenting; the caller just waits for the
  // next tick.
  if (!frame) return false;
  gpu::CommandEncoder encoder = g.device.create_command_encoder();
  const gpu::Color clear{0.0, 0.0, 0.0, 0.25};
  // With multisampling the pass clears the multisample texture and resolves it into the frame;
  // with one sample it clears the frame's view directly.
  const gpu::ColorAttachment attachment =
      samples > 1 ? gpu::ColorAttachment{.view = &g.msaa_view,
                                         .resolve_target = &frame.value().view,
                                         .clear = clear}
                  : gpu::ColorAttachment{.view = &frame.value().view, .clear = clear};
  encoder.begin_render_pass(attachment).end();
  g.surface.record_present(encoder);
  g.queue.submit(encoder.finish());
  // True only when the present itself succeeds.
  return g.surface.present().ok();
}

int run(int argc, char** argv) {
  const std::string_view backend_name = argc > 1 ? argv[1] : "vulkan";
  const gpu::BackendKind backend =
      backend_name == "gles" ? gpu::BackendKind::Dx11 : gpu::BackendKind::Vulkan;
  // Only a literal "1" gives one sample; anything else, "2" included, gives 4.
  const uint32_t samples = argc > 2 && std::string_view(argv[2]) == "1" ? 1 : 4;

  auto window = platform::Window::create({.title = "bare present"});
  if (!window) fail(window.error());
  Gpu g = set_up(backend, samples, *window.value());

  Clock::time_point next = Clock::now();
  bool shown = false;
  for (;;) {
    // Drains every pending event before drawing, so a quit or close request ends the loop within
    // one tick.
    while (auto event = window.value()->poll_event()) {
      if (event->type == SDL_QUIT ||
          (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_CLOSE))
        return 0;
    }
    // Printed once, after the first successful present. The flush makes it visible at once when
    // stdout is a pipe.
    if (draw(g, samples) && !shown) {
      shown = true;
      std::puts("presenting");
      std::fflush(stdout);
    }
    next += kTick;
    std::this_thread::sleep_until(next);
  }
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
  return velmora::run(argc, argv);
}
