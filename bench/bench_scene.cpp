// Times of the graph scene on the software Vulkan driver, in the program's window (run it on an
// X display, e.g. through scripts/launch.sh --xvfb):
//   gpu_setup_ms  instance, adapter and device, without a window (median of 5)
//   scene_new_ms  Scene::create for the 240 x 120 window, 4 samples, chart "empty" (median of 5)
//   frame_us      one presented frame: acquire, encode, submit, present (median of 300), and
//                 frame_cpu_us, the UI thread's own processor time for it
#include <algorithm>
#include <chrono>
#include <ctime>
#include <optional>
#include <vector>

#include <fmt/format.h>

#include "etw/syslog.hpp"
#include "platform/gpu/gpu.hpp"
#include "platform/window/window.hpp"
#include "scene/scene.hpp"
#include "scene_demo.hpp"

using namespace velmora;
using Clock = std::chrono::steady_clock;

namespace {

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

double thread_cpu_us() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return ts.tv_sec * 1e6 + ts.tv_nsec / 1e3;
}

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main() {
  std::vector<double> setup_ms;
  for (int i = 0; i < 5; ++i) {
    const auto start = Clock::now();
    auto headless = gpu::create_headless(gpu::BackendKind::Vulkan);
    if (!headless) {
      fmt::print(stderr, "{}\n", headless.error());
      return 1;
    }
    setup_ms.push_back(ms_since(start));
  }

  auto window = platform::Window::create();
  if (!window) {
    fmt::print(stderr, "window: {}\n", window.error());
    return 1;
  }
  Settings settings;
  settings.chart = Chart::Empty;
  settings.msaa = 4;
  std::vector<double> scene_ms;
  std::optional<SceneInit> init;
  for (int i = 0; i < 5; ++i) {
    init.reset();
    const auto start = Clock::now();
    auto created =
        Scene::create({gpu::BackendKind::Vulkan}, *window.value(), make_settings_handle(settings),
                      make_frame_stats(), etw::make_sys_log());
    scene_ms.push_back(ms_since(start));
    if (!created) {
      fmt::print(stderr, "{}\n", created.error());
      return 1;
    }
    init.emplace(std::move(created.value()));
  }

  Scene& scene = init->scene;
  for (int i = 0; i < 20; ++i)
    (void)demo::render_frame(scene);  // warm-up
  std::vector<double> frame_us, frame_cpu_us;
  for (int i = 0; i < 300; ++i) {
    const auto start = Clock::now();
    const double cpu_start = thread_cpu_us();
    if (auto drawn = demo::render_frame(scene); !drawn) fmt::print(stderr, "{}\n", drawn.error());
    frame_cpu_us.push_back(thread_cpu_us() - cpu_start);
    frame_us.push_back(ms_since(start) * 1000.0);
  }

  fmt::print("gpu_setup_ms: {:.1f}\n", median(setup_ms));
  fmt::print("scene_new_ms: {:.1f}\n", median(scene_ms));
  fmt::print("frame_us: {:.0f}\n", median(frame_us));
  fmt::print("frame_cpu_us: {:.0f}\n", median(frame_cpu_us));
  return 0;
}
