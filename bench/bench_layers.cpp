// The chart styles' layer work on the UI thread, on the software Vulkan driver (run with
// scripts/env.sh sourced). "CPU" is the calling thread's processor time; the GPU's own work and
// the bar worker run on other threads and are not in it.
//   BM_ValueAndTick  one new value (Layer::on_sample of every layer) and one tick
//                    (Layer::on_frame, submit), with the window full
//   BM_Tick          one tick without a new value (the growth animation of "cpu_barpoly2")
// The queue is drained outside the timing after every iteration.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <thread>
#include <vector>

#include "platform/gpu/gpu.hpp"
#include "scene/chart_layers.hpp"
#include "scene/device_cell.hpp"
#include "scene/frame_stats.hpp"
#include "settings/settings.hpp"

namespace velmora {
namespace {

constexpr Chart kStyles[] = {Chart::Empty, Chart::CpuBarPoly, Chart::CpuBarPoly2, Chart::GpuSpline,
                             Chart::GpuSplineWithCpuBarPoly};

gpu::Headless& shared_gpu() {
  static std::unique_ptr<gpu::Headless> gpu;
  if (!gpu) {
    auto h = gpu::create_headless(gpu::BackendKind::Vulkan);
    if (!h) {
      std::fprintf(stderr, "%s\n", h.error().c_str());
      std::exit(1);
    }
    gpu = std::make_unique<gpu::Headless>(std::move(h.value()));
  }
  return *gpu;
}

// Values between 60 and 144 in a fixed order.
double next_rate(uint32_t& state) {
  state = state * 1664525u + 1013904223u;
  return 60.0 + 84.0 * (state >> 8) / double(1u << 24);
}

struct Chart60 {
  gpu::Headless& gpu = shared_gpu();
  FrameStatsHandle stats = make_frame_stats();
  std::vector<Layer> layers;
  uint32_t rng = 7;

  explicit Chart60(Chart chart)
      : layers(build_layers(chart, make_cell(gpu.device.clone()), {.sample_count = 4},
                            etw::make_sys_log())) {
    for (int k = 0; k < 60; ++k)
      value();
    settle();
  }
  void value() {
    {
      std::unique_lock lock(stats->mutex);
      stats->value.push(next_rate(rng));
    }
    for (Layer& layer : layers)
      layer.on_sample(gpu.device, gpu.queue, stats);
  }
  void tick() {
    gpu::CommandEncoder encoder = gpu.device.create_command_encoder();
    {
      std::shared_lock lock(stats->mutex);
      for (Layer& layer : layers)
        layer.on_frame(gpu.device, encoder, gpu.queue, stats->value, stats->value.max);
    }
    gpu.queue.submit(encoder.finish());
  }
  // The GPU finished and the bar worker answered every value.
  void settle() {
    gpu.device.wait_idle();
    while (stats.use_count() > 1)
      std::this_thread::yield();
  }
};

void BM_ValueAndTick(benchmark::State& state) {
  const Chart chart = kStyles[state.range(0)];
  state.SetLabel(std::string(name(chart)));
  Chart60 scene(chart);
  for (auto _ : state) {
    scene.value();
    scene.tick();
    state.PauseTiming();
    scene.settle();
    scene.tick();  // takes the worker's list, so the next iteration starts like the first
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ValueAndTick)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

void BM_Tick(benchmark::State& state) {
  const Chart chart = kStyles[state.range(0)];
  state.SetLabel(std::string(name(chart)));
  Chart60 scene(chart);
  scene.tick();
  for (auto _ : state) {
    scene.tick();
    state.PauseTiming();
    scene.settle();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_Tick)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
