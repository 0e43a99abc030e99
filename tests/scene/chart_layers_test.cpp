#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "gpu_fixture.hpp"
#include "platform/gpu/readback.hpp"
#include "scene/chart_layers.hpp"
#include "scene/device_cell.hpp"

namespace velmora::testing {
namespace {

struct ChartCase {
  Chart chart;
  std::vector<std::string_view> kinds;
};

class ChartLayersTest : public GpuSceneTest, public ::testing::WithParamInterface<ChartCase> {};

// What each style builds today: the bar and spline styles their layers, the styles whose layers
// are still to come only the outline; the outline always last.
TEST_P(ChartLayersTest, BuildsTheStylesLayersWithTheOutlineLast) {
  const DeviceCell cell = make_cell(gpu_->device.clone());
  const std::vector<Layer> layers =
      build_layers(GetParam().chart, cell, {.sample_count = 4}, etw::make_sys_log());
  std::vector<std::string_view> kinds;
  for (const Layer& layer : layers)
    kinds.push_back(layer.kind_name());
  EXPECT_EQ(kinds, GetParam().kinds);
  EXPECT_EQ(cell.use_count(), 1) << "a builder kept the device cell";
}

// A run of values, ticks and draws as the event loop makes them, for every style; the fixture
// fails the test on any error the GPU reports.
TEST_P(ChartLayersTest, ValuesTicksAndDrawsRaiseNoGpuError) {
  std::vector<Layer> layers = build_layers(GetParam().chart, make_cell(gpu_->device.clone()),
                                           {.sample_count = 4}, etw::make_sys_log());
  const FrameStatsHandle stats = make_frame_stats();
  const auto target =
      gpu::OffscreenTarget::create(gpu_->device, 240, 120, gpu::TextureFormat::BGRA8UnormSrgb, 4);
  for (int k = 0; k < 64; ++k) {
    {
      std::unique_lock lock(stats->mutex);
      stats->value.push(60.0 + (k * 29 % 85));
    }
    for (Layer& layer : layers)
      layer.on_sample(gpu_->device, gpu_->queue, stats);
    gpu::CommandEncoder encoder = gpu_->device.create_command_encoder();
    {
      std::shared_lock lock(stats->mutex);
      for (Layer& layer : layers)
        layer.on_frame(gpu_->device, encoder, gpu_->queue, stats->value, stats->value.max);
    }
    gpu_->queue.submit(encoder.finish());
    if (k % 16 == 15) render(layers, target);
  }
  gpu_->device.wait_idle();
}

INSTANTIATE_TEST_SUITE_P(Styles, ChartLayersTest,
                         ::testing::Values(ChartCase{Chart::Empty, {"Frame"}},
                                           ChartCase{Chart::CpuBarPoly, {"CpuBarPoly", "Frame"}},
                                           ChartCase{Chart::CpuBarPoly2, {"CpuBarPoly2", "Frame"}},
                                           ChartCase{Chart::GpuSplineWithCpuBarPoly,
                                                     {"CpuBarPoly", "GpuSpline", "Frame"}},
                                           ChartCase{Chart::GpuSpline, {"GpuSpline", "Frame"}},
                                           ChartCase{Chart::CpuPolyLine, {"CpuPolyLine", "Frame"}},
                                           ChartCase{Chart::Default, {"CpuPolyLine", "Frame"}},
                                           ChartCase{Chart::CpuMesh, {"CpuMesh", "Frame"}},
                                           ChartCase{Chart::LazyCpuMesh, {"LazyCpuMesh", "Frame"}}),
                         [](const auto& info) {
                           return std::string(debug_name(info.param.chart));
                         });

}  // namespace
}  // namespace velmora::testing
