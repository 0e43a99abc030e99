#include <array>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "gpu_fixture.hpp"
#include "platform/gpu/readback.hpp"
#include "scene/chart_layers.hpp"
#include "scene/device_cell.hpp"

namespace velmora::testing {
namespace {

// Colours of the graphs in a linear 8-bit target.
constexpr Rgba kBar{0, 13, 0, 128};
constexpr Rgba kSplineGrey{128, 128, 128, 128};

struct ChartCase {
  Chart chart;
  std::vector<std::string_view> kinds;
  std::vector<Rgba> inks;  // colours the graph shows inside the outline
};

class ChartLayersTest : public GpuSceneTest<ChartCase> {
 protected:
  // A run of values, ticks and draws as the event loop makes them.
  static void feed(std::vector<Layer>& layers, const FrameStatsHandle& stats,
                   const gpu::OffscreenTarget& target) {
    for (int k = 0; k < 64; ++k) {
      {
        std::unique_lock lock(stats->mutex);
        stats->value.push(60.0 + (k * 29 % 85));
      }
      for (Layer& layer : layers)
        layer.on_sample(gpu_->device, gpu_->queue, stats);
      tick(layers, stats);
      if (k % 16 == 15) render(layers, target);
    }
  }
  static void tick(std::vector<Layer>& layers, const FrameStatsHandle& stats) {
    gpu::CommandEncoder encoder = gpu_->device.create_command_encoder();
    {
      std::shared_lock lock(stats->mutex);
      for (Layer& layer : layers)
        layer.on_frame(gpu_->device, encoder, gpu_->queue, stats->value, stats->value.max);
    }
    gpu_->queue.submit(encoder.finish());
  }
};

// What each style builds: its layers, the outline always last.
TEST_P(ChartLayersTest, BuildsTheStylesLayersWithTheOutlineLast) {
  const DeviceCell cell = make_cell(gpu_->device.clone());
  const std::vector<Layer> layers = build_layers(
      param().chart, cell, {.sample_count = 4, .format = backend().srgb}, etw::make_sys_log());
  std::vector<std::string_view> kinds;
  for (const Layer& layer : layers)
    kinds.push_back(layer.kind_name());
  EXPECT_EQ(kinds, param().kinds);
  EXPECT_EQ(cell.use_count(), 1) << "a builder kept the device cell";
}

// Values, ticks and draws with four samples into an sRGB target, as the program draws; the
// fixture fails the test on any error the GPU reports.
TEST_P(ChartLayersTest, ValuesTicksAndDrawsRaiseNoGpuError) {
  std::vector<Layer> layers =
      build_layers(param().chart, make_cell(gpu_->device.clone()),
                   {.sample_count = 4, .format = backend().srgb}, etw::make_sys_log());
  const FrameStatsHandle stats = make_frame_stats();
  const auto target = gpu::OffscreenTarget::create(gpu_->device, 240, 120, backend().srgb, 4);
  feed(layers, stats, target);
  gpu_->device.wait_idle();
}

bool near(const Rgba& a, const Rgba& b) {
  for (int c = 0; c < 4; ++c) {
    if (std::abs(a[c] - b[c]) > 1) return false;
  }
  return true;
}

// Pixels inside the outline and clear of its lines (x 14-226, y 20-100) of the given colour,
// within one step.
constexpr int kInsidePixels = 213 * 81;
int count_inside(const gpu::Pixels& pixels, const Rgba& ink) {
  int count = 0;
  for (uint32_t y = 20; y <= 100; ++y) {
    for (uint32_t x = 14; x <= 226; ++x)
      count += near(pixels.rgba(x, y), ink);
  }
  return count;
}

// The layers built by the style, as the scene builds them, draw their graph: every colour of
// the style shows inside the outline, and the empty style leaves it clear. Layers that work on
// threads of their own are ticked, and now and then given the window again, until their shapes
// arrive (the lazy mesh takes a finished mesh only with a value).
TEST_P(ChartLayersTest, EachStyleDrawsItsGraph) {
  std::vector<Layer> layers =
      build_layers(param().chart, make_cell(gpu_->device.clone()),
                   {.sample_count = 1, .format = backend().unorm}, etw::make_sys_log());
  const FrameStatsHandle stats = make_frame_stats();
  const auto target = gpu::OffscreenTarget::create(gpu_->device, 240, 120, backend().unorm, 1);
  feed(layers, stats, target);

  constexpr int kEnough = 50;
  auto all_inks_shown = [&](const gpu::Pixels& pixels) {
    for (const Rgba& ink : param().inks) {
      if (count_inside(pixels, ink) < kEnough) return false;
    }
    return true;
  };
  gpu::Pixels pixels = render(layers, target);
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int round = 1; !all_inks_shown(pixels) && std::chrono::steady_clock::now() < give_up;
       ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // Seldom enough that the threaded bars' list is taken and drawn in between.
    if (round % 10 == 0) {
      for (Layer& layer : layers)
        layer.on_sample(gpu_->device, gpu_->queue, stats);
    }
    tick(layers, stats);
    pixels = render(layers, target);
  }
  for (const Rgba& ink : param().inks) {
    EXPECT_GE(count_inside(pixels, ink), kEnough) << "colour " << int(ink[0]) << "," << int(ink[1])
                                                  << "," << int(ink[2]) << "," << int(ink[3]);
  }
  if (param().inks.empty()) {
    EXPECT_EQ(count_inside(pixels, kClearBytes), kInsidePixels);
  }
  ::testing::internal::CaptureStdout();  // the mesh layers' threads report their ends
  layers.clear();
  (void)::testing::internal::GetCapturedStdout();
}

INSTANTIATE_TEST_SUITE_P(Styles, ChartLayersTest,
                         on_both_back_ends(::testing::Values(
                             ChartCase{Chart::Empty, {"Frame"}, {}},
                             ChartCase{Chart::CpuBarPoly, {"CpuBarPoly", "Frame"}, {kBar}},
                             ChartCase{Chart::CpuBarPoly2, {"CpuBarPoly2", "Frame"}, {kBar}},
                             ChartCase{Chart::GpuSplineWithCpuBarPoly,
                                       {"CpuBarPoly", "GpuSpline", "Frame"},
                                       {kBar, kSplineGrey}},
                             ChartCase{Chart::GpuSpline, {"GpuSpline", "Frame"}, {kSplineGrey}},
                             ChartCase{Chart::CpuPolyLine, {"CpuPolyLine", "Frame"}, {kCore}},
                             ChartCase{Chart::Default, {"CpuPolyLine", "Frame"}, {kCore}},
                             ChartCase{Chart::CpuMesh, {"CpuMesh", "Frame"}, {kCore}},
                             ChartCase{Chart::LazyCpuMesh, {"LazyCpuMesh", "Frame"}, {kCore}})),
                         case_name<ChartCase>([](const ChartCase& c) {
                           return std::string(debug_name(c.chart));
                         }));

}  // namespace
}  // namespace velmora::testing
