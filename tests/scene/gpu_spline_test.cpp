// The spline's curve points, read back from the vertex buffer the layer draws from, against a
// CPU evaluation of the same curve.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "gpu_fixture.hpp"
#include "scene/device_cell.hpp"
#include "scene/layers/gpu_spline.hpp"
#include "scene/layers/spline_points.hpp"

namespace velmora::testing {
namespace {

using Vec4 = std::array<float, 4>;

Vec4 operator+(Vec4 a, Vec4 b) {
  return {a[0] + b[0], a[1] + b[1], a[2] + b[2], a[3] + b[3]};
}
Vec4 operator-(Vec4 a, Vec4 b) {
  return {a[0] - b[0], a[1] - b[1], a[2] - b[2], a[3] - b[3]};
}
Vec4 operator*(float s, Vec4 a) {
  return {s * a[0], s * a[1], s * a[2], s * a[3]};
}

// Catmull-Rom with alpha 0.5 and the chord as the end tangents, 64 points per segment.
std::vector<Vec4> reference_curve(const std::vector<GpuSplineVertex>& control) {
  const size_t n = control.size();
  auto p = [&](size_t m) { return control[m].position; };
  std::vector<Vec4> curve;
  for (size_t k = 0; k + 1 < n; ++k) {
    const Vec4 p0 = p(k), p1 = p(k + 1);
    // Interior tangents are half the difference of the two neighbours; the first segment has no
    // point before it, so the chord p1 - p0 stands in, as it does for the far tangent of the last
    // segment.
    const Vec4 m0 = k >= 1 ? 0.5f * (p1 - p(k - 1)) : p1 - p0;
    const Vec4 m1 = k + 2 < n ? 0.5f * (p(k + 2) - p0) : p1 - p0;
    // Cubic Hermite coefficients for p0 + m0 t + c2 t² + c3 t³: at t = 1 the sum reduces to p1 and
    // the slope to m1, so neighbouring segments meet with matching tangents.
    const Vec4 c2 = 3.0f * (p1 - p0) - m1 - 2.0f * m0;
    const Vec4 c3 = -2.0f * (p1 - p0) + m1 + m0;
    for (int j = 0; j < 64; ++j) {
      // t runs from 0 to 63/64 and never reaches 1, so each segment contributes its start point
      // and the next segment supplies the end; n control points give (n - 1) × 64 points, and the
      // last control point itself is never emitted.
      const float t = j / 64.0f;
      curve.push_back((t * t * t) * c3 + (t * t) * c2 + t * m0 + p0);
    }
  }
  return curve;
}

class GpuSplineTest : public GpuSceneTest<> {
 protected:
  void SetUp() override {
    // The base SetUp runs first because it sets gpu_, which the cell and both halves of the spline
    // are built from; each test gets a fresh spline.
    GpuSceneTest::SetUp();
    const DeviceCell cell = make_cell(gpu_->device.clone());
    spline = GpuSpline::assemble(
        GpuSpline::build_compute(cell),
        GpuSpline::build_render(cell, {.sample_count = 1, .format = backend().unorm}));
  }

  FrameStatsHandle stats_of(const std::vector<double>& values) {
    FrameStatsHandle stats = make_frame_stats();
    for (double v : values)
      stats->value.push(v);
    return stats;
  }

  // The first `count` points of the vertex buffer.
  std::vector<Vec4> drawn_points(uint32_t count) const {
    // At least one point is copied, so the buffer, the copy and the map never have size zero, even
    // when count is 0.
    const uint64_t size = std::max<uint32_t>(count, 1) * sizeof(Vec4);
    const gpu::Buffer readback = gpu_->device.create_buffer(
        {.label = "readback",
         .usage = gpu::buffer_usage::CopyDst | gpu::buffer_usage::MapRead,
         .size = size});
    gpu::CommandEncoder encoder = gpu_->device.create_command_encoder();
    encoder.copy_buffer_to_buffer(spline.vertex_buffer, 0, readback, 0, size);
    gpu_->queue.submit(encoder.finish());
    auto mapped = gpu_->device.map_buffer(readback, gpu::MapMode::Read, 0, size);
    EXPECT_TRUE(mapped) << mapped.error();
    std::vector<Vec4> points(count);
    // Each point is 16 bytes, the size of Vec4; if the map fails, the points stay
    // value-initialised to zero.
    if (mapped) std::memcpy(points.data(), readback.const_mapped_range(0, size), count * 16);
    readback.unmap();
    return points;
  }

  GpuSpline spline;
};

TEST_P(GpuSplineTest, NoOrOneValueSubmitsNothing) {
  // Fewer than two values make no segment, so point_count stays 0, and the test expects the
  // buffer's first 64 points to read back as all zero.
  for (const std::vector<double>& values : {std::vector<double>{}, std::vector<double>{60.0}}) {
    spline.on_sample(gpu_->device, gpu_->queue, stats_of(values));
    EXPECT_EQ(spline.point_count, 0u);
  }
  for (const Vec4& point : drawn_points(64))
    EXPECT_EQ(point, (Vec4{0, 0, 0, 0}));
}

// Both tangents are the chord, so the 64 points of the one segment lie on it at t = j / 64.
TEST_P(GpuSplineTest, TwoValuesGiveSixtyFourPointsOnTheStraightSegment) {
  spline.on_sample(gpu_->device, gpu_->queue, stats_of({30.0, 60.0}));
  ASSERT_EQ(spline.point_count, 64u);
  const std::vector<Vec4> points = drawn_points(64);
  // Values 30 and 60 land at y -0.14 and 0.42, and successive values step 1.8 / 59 in x from -0.9.
  const Vec4 from{-0.9f, -0.14f, 0.0f, 1.0f};
  const Vec4 to{-0.9f + 1.8f / 59.0f, 0.42f, 0.0f, 1.0f};
  for (int j = 0; j < 64; ++j) {
    const Vec4 want = from + (j / 64.0f) * (to - from);
    for (int c = 0; c < 4; ++c)
      EXPECT_NEAR(points[j][c], want[c], 1e-6) << "point " << j << " component " << c;
  }
}

TEST_P(GpuSplineTest, SixtyValuesGiveTheWholeCurveThroughEveryControlPoint) {
  std::vector<double> values;
  for (int i = 0; i < 60; ++i)
    values.push_back(60.0 + (i * 37 % 85));
  const FrameStatsHandle stats = stats_of(values);
  spline.on_sample(gpu_->device, gpu_->queue, stats);
  // on_sample keeps no reference to the statistics handle once it returns.
  EXPECT_EQ(stats.use_count(), 1);
  // 60 values give 59 segments of 64 points: 59 × 64 = 3776.
  ASSERT_EQ(spline.point_count, 3776u);

  const std::vector<GpuSplineVertex> control =
      control_points(stats->value.values(), stats->value.max);
  const std::vector<Vec4> points = drawn_points(3776);
  const std::vector<Vec4> reference = reference_curve(control);
  ASSERT_EQ(reference.size(), points.size());
  for (size_t k = 0; k < 59; ++k)
    EXPECT_EQ(points[64 * k], control[k].position) << "segment " << k;
  for (size_t i = 0; i < points.size(); ++i) {
    ASSERT_EQ(points[i][2], 0.0f) << i;
    ASSERT_EQ(points[i][3], 1.0f) << i;
    for (int c = 0; c < 2; ++c)
      ASSERT_NEAR(points[i][c], reference[i][c], 1e-6) << "point " << i << " component " << c;
  }
  // The last segment ends just short of the last control point; its far end uses the chord.
  EXPECT_NEAR(points.back()[0], reference.back()[0], 1e-6);
}

// Drawn as single grey points (0.5, 0.5, 0.5, 0.5) over the clear colour, nothing else.
TEST_P(GpuSplineTest, PointsAreDrawnInGrey) {
  spline.on_sample(gpu_->device, gpu_->queue, stats_of({30.0, 60.0, 45.0}));
  std::vector<Layer> layers;
  layers.push_back({Layer::GpuSpline{std::move(spline)}});
  const gpu::Pixels pixels =
      render(layers, gpu::OffscreenTarget::create(gpu_->device, 240, 120, backend().unorm));
  size_t grey = 0;
  for (uint32_t y = 0; y < 120; ++y) {
    for (uint32_t x = 0; x < 240; ++x) {
      const auto p = pixels.rgba(x, y);
      // A pixel must be either exactly the point grey or exactly the clear colour; any other value
      // fails the test.
      if (p == std::array<uint8_t, 4>{128, 128, 128, 128}) {
        ++grey;
      } else {
        ASSERT_EQ(p, (std::array<uint8_t, 4>{0, 0, 0, 64})) << x << "," << y;
      }
    }
  }
  // 128 points along about 7 pixels across and 34 rows up and down.
  EXPECT_GT(grey, 30u);
  // Several points landing on the same pixel lower the count, so 128 is only an upper bound.
  EXPECT_LE(grey, 128u);
}

// The empty prefix and the absence of any parameter besides the back end name the cases just
// Vulkan and Gles.
INSTANTIATE_TEST_SUITE_P(, GpuSplineTest, on_both_back_ends(), case_name());

}  // namespace
}  // namespace velmora::testing
