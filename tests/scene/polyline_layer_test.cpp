#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "gpu_fixture.hpp"
#include "scene/device_cell.hpp"
#include "scene/layers/cpu_polyline2.hpp"
#include "scene/layers/polyline_joins.hpp"

namespace velmora::testing {
namespace {

// Square, so clip space is isotropic in pixels; large enough that the 0.003 wide edge band is
// 3 pixels wide, wider than any pixel's samples spread across it.
constexpr uint32_t kSize = 2000;
constexpr Rgba kEdge{0, 13, 0, 128};

template <class P>
class PolylineTest : public GpuSceneTest<P> {
 protected:
  using GpuSceneTest<P>::gpu_;

  static CpuPolyLine make_layer(PipelineTarget target = {}) {
    const DeviceCell cell = make_cell(gpu_->device.clone());
    CpuPolyLine::Band core = CpuPolyLine::build_core_pipeline(cell, target);
    CpuPolyLine::Band edge = CpuPolyLine::build_edge_pipeline(cell, target);
    return CpuPolyLine::create(std::move(core), std::move(edge));
  }
  static void sample(Layer& layer, const std::vector<double>& values) {
    layer.on_sample(gpu_->device, gpu_->queue, stats_of(values));
  }
  static void tick(Layer& layer) {
    gpu::CommandEncoder encoder = gpu_->device.create_command_encoder();
    const FrameStats stats;
    layer.on_frame(gpu_->device, encoder, gpu_->queue, stats, stats.max);
    gpu_->queue.submit(encoder.finish());
  }
  // Lets the worker finish every job sent so far; its results stay queued for the ticks.
  static void finish_worker(Layer& layer) {
    CpuPolyLine& line = std::get<Layer::CpuPolyLine>(layer.kind).layer;
    line.job_sender.reset();
    ASSERT_TRUE(line.worker->join());
  }
  static const CpuPolyLine& line_of(const Layer& layer) {
    return std::get<Layer::CpuPolyLine>(layer.kind).layer;
  }
};
class PolylineLayerTest : public PolylineTest<NoParam> {};

// Windows of 0 and 1 values send nothing, so the first shape to arrive is the bend's; then the
// 2-value window's empty one. One shape per tick, in the order sent.
TEST_P(PolylineLayerTest, TakesOneShapePerTickInOrderAndSkipsShortWindows) {
  Layer layer{Layer::CpuPolyLine{make_layer({.format = backend().srgb})}};
  EXPECT_EQ(line_of(layer).core_index_count, 0u);
  sample(layer, {});
  sample(layer, {30});
  sample(layer, {10, 50, 10});
  sample(layer, {10, 50});
  finish_worker(layer);

  tick(layer);
  EXPECT_EQ(line_of(layer).core_index_count, 18u);
  EXPECT_EQ(line_of(layer).edge_index_count, 24u);
  tick(layer);
  EXPECT_EQ(line_of(layer).core_index_count, 0u);
  EXPECT_EQ(line_of(layer).edge_index_count, 0u);
  sample(layer, {10, 50, 10});  // the worker has gone: dropped without a word
  tick(layer);
  EXPECT_EQ(line_of(layer).core_index_count, 0u);
}

// A window with flat stretches, a near-zero value, sharp spikes and a steep nearly straight run
// (22, 82, 144) whose join rounds its intersection parameters to about 1.
const std::vector<double> kWindow{60, 62, 58, 61, 1, 22, 82, 144, 100, 30, 0, 45, 90, 135};

// The line's centre: from the first point through every inner sample point and the smoothed
// points between them to the last point.
std::vector<glm::vec3> centre_line(const std::vector<glm::vec3>& points) {
  const std::vector<glm::vec3> smoothed = smooth_points(points);
  std::vector<glm::vec3> path{smoothed.front()};
  for (size_t k = 0; k + 2 < points.size(); ++k) {
    path.push_back(points[k + 1]);
    path.push_back(smoothed[k + 1]);
  }
  return path;
}

// The angle between the pieces meeting at path[i], in degrees; 0 at both ends.
float turn_at(const std::vector<glm::vec3>& path, size_t i) {
  if (i == 0 || i + 1 >= path.size()) return 0.0f;
  const glm::vec3 a = path[i] - path[i - 1];
  const glm::vec3 b = path[i + 1] - path[i];
  return std::fabs(std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y)) * 57.29578f;
}

struct PixelPoint {
  uint32_t x, y;
};
PixelPoint pixel_at(glm::vec3 clip) {
  return {static_cast<uint32_t>((clip.x + 1.0f) / 2.0f * kSize),
          static_cast<uint32_t>((1.0f - clip.y) / 2.0f * kSize)};
}

class PolylineRenderTest : public PolylineTest<uint32_t> {};

TEST_P(PolylineRenderTest, CoreOnThePathEdgesBesideItAndNoGap) {
  const std::vector<glm::vec3> points = line_points(kWindow, 144.0);
  const std::vector<glm::vec3> smoothed = smooth_points(points);
  bool has_rounded_join = false;
  for (size_t k = 0; k + 2 < points.size(); ++k) {
    const JoinShape shape = join_shape(smoothed[k], points[k + 1], smoothed[k + 1], 0.01f);
    has_rounded_join |= std::fabs(shape.g) >= 0.00001f && (shape.s <= 1.0f || shape.t <= 1.0f);
  }
  ASSERT_TRUE(has_rounded_join) << "the window no longer holds the nearly straight steep join";

  const gpu::TextureFormat format = backend().unorm;
  std::vector<Layer> layers;
  layers.push_back({Layer::CpuPolyLine{make_layer({.sample_count = param(), .format = format})}});
  sample(layers[0], kWindow);
  finish_worker(layers[0]);
  tick(layers[0]);
  ASSERT_GT(line_of(layers[0]).core_index_count, 0u);
  const gpu::Pixels pixels =
      render(layers, gpu::OffscreenTarget::create(gpu_->device, kSize, kSize, format, param()));

  // Every pixel the centre line passes through is covered.
  const std::vector<glm::vec3> path = centre_line(points);
  int uncovered = 0;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    const glm::vec3 d = path[i + 1] - path[i];
    const int steps = static_cast<int>(std::ceil(std::hypot(d.x, d.y) * kSize * 2));
    for (int j = 0; j <= steps; ++j) {
      const PixelPoint p = pixel_at(path[i] + d * (static_cast<float>(j) / steps));
      if (pixels.rgba(p.x, p.y) == kClearBytes) ++uncovered;
    }
  }
  EXPECT_EQ(uncovered, 0);

  // Across the middle of every piece: core colour up to 0.007 from the centre, edge colour from
  // there to 0.01, background beyond. Next to a sharp turn the neighbouring piece's bands
  // reach that far, so pieces there are left out.
  int pieces_checked = 0;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    if (turn_at(path, i) > 60.0f || turn_at(path, i + 1) > 60.0f) continue;
    ++pieces_checked;
    const glm::vec3 mid = (path[i] + path[i + 1]) * 0.5f;
    const glm::vec3 d = path[i + 1] - path[i];
    const glm::vec3 normal = glm::vec3(-d.y, d.x, 0.0f) / std::hypot(d.x, d.y);
    for (float side : {-1.0f, 1.0f}) {
      const PixelPoint core = pixel_at(mid + normal * (side * 0.003f));
      const PixelPoint edge = pixel_at(mid + normal * (side * 0.0085f));
      const PixelPoint outside = pixel_at(mid + normal * (side * 0.014f));
      EXPECT_EQ(pixels.rgba(core.x, core.y), kCore) << "piece " << i << " side " << side;
      EXPECT_EQ(pixels.rgba(edge.x, edge.y), kEdge) << "piece " << i << " side " << side;
      EXPECT_EQ(pixels.rgba(outside.x, outside.y), kClearBytes)
          << "piece " << i << " side " << side;
    }
  }
  EXPECT_GE(pieces_checked, 10);
  EXPECT_EQ(pixels.rgba(0, 0), kClearBytes);
  EXPECT_EQ(pixels.rgba(kSize - 1, kSize - 1), kClearBytes);
}

INSTANTIATE_TEST_SUITE_P(, PolylineLayerTest, on_both_back_ends(), case_name());
INSTANTIATE_TEST_SUITE_P(SampleCounts, PolylineRenderTest,
                         on_both_back_ends(::testing::Values(1u, 4u)),
                         case_name<uint32_t>([](uint32_t samples) {
                           return "Samples" + std::to_string(samples);
                         }));

}  // namespace
}  // namespace velmora::testing
