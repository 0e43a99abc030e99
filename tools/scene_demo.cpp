// Opens the program's window and draws the graph scene over the transparent background.
//   scene_demo [--frames N] [--backend vulkan|dx11] [--msaa N] [--chart NAME]
//              [--rates LO-HI] [--value-ms MS] [--prefill N]
// With --frames it exits after N presented frames; otherwise when the window is closed. --chart
// takes the names of "config.toml" ("cpu_barpoly", "gpu_spline", ...; default "empty"). With
// --rates the scene is fed frame rates between LO and HI, one every MS milliseconds (default:
// one per frame) after N at once before the first frame, and every frame runs the scene's tick.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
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
  Chart chart = Chart::Empty;
  double lowest_rate = 0;  // no rates fed while both are 0
  double highest_rate = 0;
  long value_ms = 0;
  long prefill = 0;
};

std::optional<Chart> chart_named(std::string_view text) {
  for (uint8_t c = 0; c <= static_cast<uint8_t>(Chart::Default); ++c) {
    if (name(static_cast<Chart>(c)) == text) return static_cast<Chart>(c);
  }
  return std::nullopt;
}

// Frame rates spread over [lo, hi] in a fixed pseudo-random order, as an uneven game would give.
class RateFeed {
 public:
  RateFeed(double lo, double hi) : lo_(lo), hi_(hi) {}
  double next_interval() {
    state_ = state_ * 1664525u + 1013904223u;
    const double rate = lo_ + (hi_ - lo_) * (state_ >> 8) / double(1u << 24);
    return 10'000'000.0 / rate;  // 100-ns units
  }

 private:
  double lo_, hi_;
  uint32_t state_ = 12345;
};

void tick(Scene& scene) {
  gpu::CommandEncoder encoder = scene.device.create_command_encoder();
  scene.on_frame(encoder);
  scene.queue.submit(encoder.finish());
}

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
    } else if (flag == "--chart" && chart_named(value)) {
      options.chart = *chart_named(value);
    } else if (flag == "--rates" && std::sscanf(argv[i + 1], "%lf-%lf", &options.lowest_rate,
                                                &options.highest_rate) == 2) {
      continue;
    } else if (flag == "--value-ms") {
      options.value_ms = std::atol(argv[i + 1]);
    } else if (flag == "--prefill") {
      options.prefill = std::atol(argv[i + 1]);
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
  settings.chart = options.chart;
  auto init = Scene::create(options.backends, *window.value(), make_settings_handle(settings),
                            make_frame_stats(), etw::make_sys_log());
  if (!init) {
    fmt::print(stderr, "{}\n", init.error());
    return 1;
  }
  Scene& scene = init.value().scene;
  fmt::print("{}\n", init.value().init_log);
  std::fflush(stdout);

  RateFeed feed(options.lowest_rate, options.highest_rate);
  const bool feeding = options.highest_rate > 0;
  for (long k = 0; feeding && k < options.prefill; ++k)
    scene.on_sample(feed.next_interval());
  auto last_value = std::chrono::steady_clock::now();
  for (long frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
    if (!handle_events(*window.value(), scene)) break;
    const auto now = std::chrono::steady_clock::now();
    if (feeding && now - last_value >= std::chrono::milliseconds(options.value_ms)) {
      scene.on_sample(feed.next_interval());
      last_value = now;
    }
    if (feeding) tick(scene);
    if (auto drawn = demo::render_frame(scene); !drawn) fmt::print("{}\n", drawn.error());
    std::this_thread::sleep_for(std::chrono::microseconds(16'666));
  }
  scene.clear_layers();
  return 0;
}
