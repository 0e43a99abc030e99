// Opens the program's window and draws the graph scene over the transparent background.
//   scene_demo [--frames N] [--backend vulkan|dx11] [--msaa N]
// With --frames it exits after N presented frames; otherwise when the window is closed.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include <fmt/format.h>

#include "etw/syslog.hpp"
#include "platform/window/window.hpp"
#include "scene/scene.hpp"
#include "scene_demo.hpp"

using namespace velmora;

namespace {

struct Options {
  long frames = -1;  // until closed
  gpu::BackendSet backends{gpu::BackendKind::Vulkan, gpu::BackendKind::Dx11};
  uint32_t msaa = 4;
};

Options parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view flag = argv[i];
    const std::string_view value = argv[i + 1];
    if (flag == "--frames") {
      options.frames = std::atol(argv[i + 1]);
    } else if (flag == "--backend") {
      options.backends = {value == "dx11" ? gpu::BackendKind::Dx11 : gpu::BackendKind::Vulkan};
    } else if (flag == "--msaa") {
      options.msaa = static_cast<uint32_t>(std::atol(argv[i + 1]));
    } else {
      fmt::print(stderr, "unknown option {}\n", flag);
      std::exit(2);
    }
  }
  return options;
}

// False once the window was asked to close.
bool handle_events(platform::Window& window, Scene& scene) {
  while (auto event = window.poll_event()) {
    if (event->type == SDL_QUIT) return false;
    if (event->type == SDL_WINDOWEVENT && event->window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
      const platform::PhysicalSize size = window.client_size();
      if (size.width > 0 && size.height > 0) scene.resize(size.width, size.height);
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  auto window = platform::Window::create();
  if (!window) {
    fmt::print(stderr, "window: {}\n", window.error());
    return 1;
  }
  Settings settings;
  settings.msaa = options.msaa;
  settings.chart = Chart::Empty;
  auto init = Scene::create(options.backends, *window.value(), make_settings_handle(settings),
                            make_frame_stats(), etw::make_sys_log());
  if (!init) {
    fmt::print(stderr, "{}\n", init.error());
    return 1;
  }
  Scene& scene = init.value().scene;
  fmt::print("{}\n", init.value().init_log);
  std::fflush(stdout);

  for (long frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
    if (!handle_events(*window.value(), scene)) break;
    if (auto drawn = demo::render_frame(scene); !drawn) fmt::print("{}\n", drawn.error());
    std::this_thread::sleep_for(std::chrono::microseconds(16'666));
  }
  scene.clear_layers();
  return 0;
}
