// GPU layer benchmarks on the software drivers. Run with scripts/env.sh sourced; for the
// presentation benchmarks under a display: scripts/launch.sh --xvfb build/bench/bench_gpu
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/gpu/gpu.hpp"
#include "platform/gpu/readback.hpp"
#include "platform/gpu/staging.hpp"
#include "platform/gpu/surface.hpp"
#include "platform/window/window.hpp"

namespace velmora::gpu {
namespace {

// range(0) is 0 for Vulkan and 1 for the other backend. These three helpers decide the backend,
// the label and the format from that same argument, so they stay in step.
BackendKind backend_of(const benchmark::State& state) {
  return state.range(0) == 0 ? BackendKind::Vulkan : BackendKind::Dx11;
}
const char* name_of(const benchmark::State& state) {
  return state.range(0) == 0 ? "Vulkan" : "OpenGL ES";
}
TextureFormat format_of(const benchmark::State& state) {
  return state.range(0) == 0 ? TextureFormat::BGRA8UnormSrgb : TextureFormat::RGBA8UnormSrgb;
}

// One Headless per backend, created on first use and kept until exit, so only BM_DeviceSetup pays
// for setup. range(0) indexes the array and must be 0 or 1. A setup failure ends the process,
// because no benchmark on that backend could run.
Headless& shared_gpu(const benchmark::State& state) {
  static std::unique_ptr<Headless> gpus[2];
  auto& slot = gpus[state.range(0)];
  if (!slot) {
    auto h = create_headless(backend_of(state));
    if (!h) {
      std::fprintf(stderr, "%s\n", h.error().c_str());
      std::exit(1);
    }
    slot = std::make_unique<Headless>(std::move(h.value()));
  }
  return *slot;
}

// Instance, adapter, device and queue from nothing.
void BM_DeviceSetup(benchmark::State& state) {
  state.SetLabel(name_of(state));
  for (auto _ : state) {
    // Each iteration builds and tears down a complete headless device, which is why only five
    // iterations are run, measured in milliseconds.
    auto h = create_headless(backend_of(state));
    if (!h) state.SkipWithError(h.error().c_str());
    benchmark::DoNotOptimize(h);
  }
}
BENCHMARK(BM_DeviceSetup)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(5);

// One 240 x 120 frame at 4x multisampling: clear, resolve, submit, wait.
void BM_OffscreenFrame(benchmark::State& state) {
  state.SetLabel(name_of(state));
  Headless& gpu = shared_gpu(state);
  // Four samples, while the read-back target below uses the default sample count.
  auto target = OffscreenTarget::create(gpu.device, 240, 120, format_of(state), 4);
  for (auto _ : state) {
    CommandEncoder encoder = gpu.device.create_command_encoder();
    encoder.begin_render_pass(target.attachment({0, 0, 0, 0.25})).end();
    gpu.queue.submit(encoder.finish());
    // Waiting inside the loop makes each iteration include the GPU finishing the frame, not only
    // its submission.
    gpu.device.wait_idle();
  }
}
BENCHMARK(BM_OffscreenFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Copying a 240 x 120 frame to a mappable buffer and reading it.
void BM_ReadPixels(benchmark::State& state) {
  state.SetLabel(name_of(state));
  Headless& gpu = shared_gpu(state);
  auto target = OffscreenTarget::create(gpu.device, 240, 120, format_of(state));
  for (auto _ : state) {
    auto pixels = target.read_pixels(gpu.device, gpu.queue);
    benchmark::DoNotOptimize(pixels);
  }
}
BENCHMARK(BM_ReadPixels)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A frame's uploads through the belt (four 1 KiB writes), submit and recall.
void BM_StagingBeltFrame(benchmark::State& state) {
  state.SetLabel(name_of(state));
  Headless& gpu = shared_gpu(state);
  Buffer target = gpu.device.create_buffer({"target", buffer_usage::CopyDst, 4096});
  StagingBelt belt;
  for (auto _ : state) {
    CommandEncoder encoder = gpu.device.create_command_encoder();
    // Offsets 0, 1024, 2048 and 3072 fill the 4096-byte target exactly, each with the byte 7.
    for (uint64_t offset = 0; offset < 4096; offset += 1024)
      std::memset(belt.write_buffer(encoder, target, offset, 1024, gpu.device).data(), 7, 1024);
    // finish before submit and recall after it, every frame. The chunk count reported afterwards
    // shows how many chunks the belt needed over all iterations.
    belt.finish();
    gpu.queue.submit(encoder.finish());
    belt.recall();
  }
  state.counters["chunks"] = static_cast<double>(belt.chunk_count());
}
BENCHMARK(BM_StagingBeltFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Acquire, clear, submit and present into the 240 x 120 window (the copy path on Vulkan,
// the library's surface on OpenGL ES).
void BM_PresentFrame(benchmark::State& state) {
  state.SetLabel(name_of(state));
  // Without an X display no window can be made, so the benchmark is skipped instead of failing.
  if (!std::getenv("DISPLAY")) {
    state.SkipWithError("no display");
    return;
  }
  auto window = platform::Window::create();
  auto instance = Instance::create({backend_of(state)});
  if (!window || !instance) {
    state.SkipWithError("no window or instance");
    return;
  }
  auto target = SurfaceTarget::create(instance.value(), window.value()->native());
  auto adapter =
      instance.value().request_adapter({.compatible_surface = target.value().compatible_surface()});
  auto format = target.value().preferred_format(*adapter);
  auto device = adapter->request_device();
  Queue queue = device.value().queue();
  const auto size = window.value()->client_size();
  target.value().configure(device.value(),
                           {.format = *format, .width = size.width, .height = size.height});
  for (auto _ : state) {
    // Pending window events are drained each iteration so the window keeps being serviced while
    // frames are presented.
    while (window.value()->poll_event()) {
    }
    auto frame = target.value().acquire();
    // An acquire error is reported by name and ends the measurement.
    if (!frame) {
      state.SkipWithError(std::string(surface_error_name(frame.error())).c_str());
      break;
    }
    CommandEncoder encoder = device.value().create_command_encoder();
    encoder.begin_render_pass(
        {&frame.value().view, nullptr, LoadOp::Clear, StoreOp::Store, {0, 0, 0, 0.25}});
    queue.submit(encoder.finish());
    (void)target.value().present();
    device.value().wait_idle();
  }
}
// At least one second of frames per backend.
BENCHMARK(BM_PresentFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
}  // namespace velmora::gpu

BENCHMARK_MAIN();
