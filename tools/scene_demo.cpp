// Opens the program's window and draws the graph scene over the transparent background.
//   scene_demo [--frames N] [--backend vulkan|dx11] [--msaa N] [--chart NAME] [--fps R1,R2,...]
// With --frames it exits after N presented frames; otherwise when the window is closed.
// --chart takes the settings file's names ("default", "cpu_polyline", ...; "empty" unless given).
// --fps feeds frame rates like a present emitter's at those rates (20 values each, in turn, with
// a jitter of 1%): a full window at the start, then one value a second.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "etw/syslog.hpp"
#include "platform/window/window.hpp"
#include "scene/sample.hpp"
#include "scene/scene.hpp"
#include "scene_demo.hpp"

using namespace velmora;

namespace {

struct Options {
  long frames = -1;  // until closed
  gpu::BackendSet backends{gpu::BackendKind::Vulkan, gpu::BackendKind::Dx11};
  uint32_t msaa = 4;
  Chart chart = Chart::Empty;
  std::vector<double> rates;
};

Chart parse_chart(std::string_view text) {
  for (uint8_t v = 0; v <= static_cast<uint8_t>(Chart::Default); ++v) {
    if (name(static_cast<Chart>(v)) == text) return static_cast<Chart>(v);
  }
  fmt::print(stderr, "unknown chart {}\n", text);
  std::exit(2);
}

std::vector<double> parse_rates(std::string_view text) {
  std::vector<double> rates;
  while (!text.empty()) {
    const size_t comma = text.find(',');
    rates.push_back(std::atof(std::string(text.substr(0, comma)).c_str()));
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
  }
  return rates;
}

// Mean frame intervals (100-ns units) of an emitter presenting at each rate in turn.
class EmitterValues {
 public:
  explicit EmitterValues(std::vector<double> rates) : rates_(std::move(rates)) {}
  bool empty() const { return rates_.empty(); }
  double next() {
    const double rate = rates_[(count_++ / 20) % rates_.size()];
    return 10'000'000.0 / (rate * (1.0 + jitter_(rng_)));
  }

 private:
  std::vector<double> rates_;
  size_t count_ = 0;
  std::mt19937 rng_{7};
  std::uniform_real_distribution<double> jitter_{-0.01, 0.01};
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
    } else if (flag == "--chart") {
      options.chart = parse_chart(value);
    } else if (flag == "--fps") {
      options.rates = parse_rates(value);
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

  // A window that is full from the start: the layers see only its last value.
  EmitterValues values(options.rates);
  for (size_t i = 1; !values.empty() && i < kFrameStatsWindow; ++i)
    record_sample(*scene.settings, *scene.stats, values.next());
  if (!values.empty()) scene.on_sample(values.next());

  for (long frame = 0; options.frames < 0 || frame < options.frames; ++frame) {
    if (!handle_events(*window.value(), scene)) break;
    if (!values.empty() && frame % 60 == 59) scene.on_sample(values.next());
    gpu::CommandEncoder encoder = scene.device.create_command_encoder();
    scene.on_frame(encoder);
    scene.queue.submit(encoder.finish());
    if (auto drawn = demo::render_frame(scene); !drawn) fmt::print("{}\n", drawn.error());
    std::this_thread::sleep_for(std::chrono::microseconds(16'666));
  }
  scene.clear_layers();
  return 0;
}
