#include <string>
#include <string_view>
#include <vector>

#include "gpu_fixture.hpp"
#include "scene/chart_layers.hpp"
#include "scene/device_cell.hpp"

namespace velmora::testing {
namespace {

struct ChartCase {
  Chart chart;
  std::vector<std::string_view> kinds;
};

class ChartLayersTest : public GpuSceneTest, public ::testing::WithParamInterface<ChartCase> {};

// What each style builds today: the bar styles their bar layer, the styles whose layers are
// still to come only what else they have; the outline always last.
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

INSTANTIATE_TEST_SUITE_P(
    Styles, ChartLayersTest,
    ::testing::Values(
        ChartCase{Chart::Empty, {"Frame"}}, ChartCase{Chart::CpuBarPoly, {"CpuBarPoly", "Frame"}},
        ChartCase{Chart::CpuBarPoly2, {"CpuBarPoly2", "Frame"}},
        ChartCase{Chart::GpuSplineWithCpuBarPoly, {"CpuBarPoly", "Frame"}},
        ChartCase{Chart::GpuSpline, {"Frame"}}, ChartCase{Chart::CpuPolyLine, {"Frame"}},
        ChartCase{Chart::Default, {"Frame"}}, ChartCase{Chart::CpuMesh, {"CpuMesh", "Frame"}},
        ChartCase{Chart::LazyCpuMesh, {"LazyCpuMesh", "Frame"}}),
    [](const auto& info) { return std::string(debug_name(info.param.chart)); });

}  // namespace
}  // namespace velmora::testing
