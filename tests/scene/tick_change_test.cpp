// What a tick tells the event loop: whether what some layer draws may have changed. A frame is
// drawn again only after such a tick or a new value, so a tick that reports no change must leave
// the picture byte for byte as it was, and the work the workers hand in on ticks must be
// reported.
#include <chrono>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "gpu_fixture.hpp"
#include "scene/chart_layers.hpp"
#include "scene/device_cell.hpp"

namespace velmora::testing {
namespace {

struct TickCase {
  Chart chart;
  bool ticks_take_work;  // a layer takes its worker's results on ticks
};

class TickChangeTest : public GpuSceneTest<TickCase> {
 protected:
  // One tick as the event loop makes it.
  static bool tick(std::vector<Layer>& layers, const FrameStatsHandle& stats) {
    gpu::CommandEncoder encoder = gpu_->device.create_command_encoder();
    bool changed = false;
    {
      std::shared_lock lock(stats->mutex);
      for (Layer& layer : layers)
        changed |=
            layer.on_frame(gpu_->device, encoder, gpu_->queue, stats->value, stats->value.max);
    }
    gpu_->queue.submit(encoder.finish());
    return changed;
  }
};

TEST_P(TickChangeTest, ATickReportingNoChangeLeavesThePictureAsItWas) {
  std::vector<Layer> layers =
      build_layers(param().chart, make_cell(gpu_->device.clone()),
                   {.sample_count = 4, .format = backend().srgb}, etw::make_sys_log());
  const FrameStatsHandle stats = make_frame_stats();
  const auto target = gpu::OffscreenTarget::create(gpu_->device, 240, 120, backend().srgb, 4);
  for (int i = 0; i < 5; ++i)
    EXPECT_FALSE(tick(layers, stats)) << "tick " << i << " before any value";

  for (const double value : {60.0, 144.0, 90.0}) {
    {
      std::unique_lock lock(stats->mutex);
      stats->value.push(value);
    }
    for (Layer& layer : layers)
      layer.on_sample(gpu_->device, gpu_->queue, stats);
  }
  // The workers' results come in over the ticks that follow.
  int changes = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int i = 0; i < 40 || (param().ticks_take_work && changes == 0 &&
                             std::chrono::steady_clock::now() < deadline);
       ++i) {
    const gpu::Pixels before = render(layers, target);
    if (tick(layers, stats)) {
      ++changes;
      continue;
    }
    ASSERT_EQ(render(layers, target).bytes, before.bytes) << "tick " << i;
  }
  EXPECT_EQ(changes > 0, param().ticks_take_work) << changes << " ticks reported a change";
}

INSTANTIATE_TEST_SUITE_P(
    Styles, TickChangeTest,
    on_both_back_ends(::testing::Values(
        TickCase{Chart::Empty, false}, TickCase{Chart::CpuBarPoly, false},
        TickCase{Chart::CpuBarPoly2, true}, TickCase{Chart::GpuSplineWithCpuBarPoly, false},
        TickCase{Chart::GpuSpline, false}, TickCase{Chart::CpuPolyLine, true},
        TickCase{Chart::Default, true}, TickCase{Chart::CpuMesh, true},
        TickCase{Chart::LazyCpuMesh, false})),
    case_name<TickCase>([](const TickCase& c) { return debug_name(c.chart); }));

}  // namespace
}  // namespace velmora::testing
