#include <chrono>
#include <cmath>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "gpu_fixture.hpp"
#include "mesh_fixture.hpp"
#include "scene/device_cell.hpp"
#include "scene/layers/lazy_cpu_mesh.hpp"

namespace velmora::testing {
namespace {

bool inside(std::span<const SplineVertex> outline, double x, double y) {
  bool in = false;
  for (size_t i = 0, j = outline.size() - 1; i < outline.size(); j = i++) {
    const double xi = outline[i].position[0], yi = outline[i].position[1];
    const double xj = outline[j].position[0], yj = outline[j].position[1];
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// The index count the layer draws for a window: three indices a triangle of its outline, then
// as many zeros as that count's remainder by 4.
uint32_t drawn_index_count(const std::vector<double>& values) {
  std::vector<uint16_t> triangles;
  triangulate_outline(outline_of(values), triangles);
  const auto count = static_cast<uint32_t>(triangles.size());
  return count + count % 4;
}

// Nearest distance in pixels from (x, y) in clip space to the outline.
double pixels_from(std::span<const SplineVertex> outline, double x, double y) {
  double nearest = 1e9;
  for (size_t i = 0; i < outline.size(); ++i) {
    const auto& a = outline[i].position;
    const auto& b = outline[(i + 1) % outline.size()].position;
    const double ax = a[0] * 120, ay = a[1] * 60, dx = b[0] * 120 - ax, dy = b[1] * 60 - ay;
    const double px = x * 120, py = y * 60, length = dx * dx + dy * dy;
    const double t =
        length > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / length, 0.0, 1.0) : 0.0;
    nearest = std::min(nearest, std::hypot(px - ax - t * dx, py - ay - t * dy));
  }
  return nearest;
}

class MeshLayerTest : public GpuSceneTest<> {
 protected:
  LazyCpuMesh build(etw::SysLog log = etw::make_sys_log()) {
    ::testing::internal::CaptureStdout();
    MeshPipeline built = LazyCpuMesh::build_pipeline(
        make_cell(gpu_->device.clone()), {.sample_count = 1, .format = backend().unorm});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "test4\n");
    return LazyCpuMesh::create(std::move(built), 0, std::move(log));
  }

  // Ticks until a mesh has been uploaded; the pipeline works on its own threads.
  static void tick_until_uploaded(LazyCpuMesh& mesh) {
    for (int i = 0; i < 500 && mesh.index_count() == 0; ++i) {
      mesh.on_frame(gpu_->queue);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(mesh.index_count(), 0u) << "no mesh arrived";
  }

  // Waits until the pipeline has finished a mesh that no upload has taken yet.
  static void await_mesh(const LazyCpuMesh& mesh) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!mesh.mesh_waiting()) {
      ASSERT_LT(std::chrono::steady_clock::now(), give_up) << "no mesh was finished";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // Drops the layer and gives what its drop printed, less the clipping loop's reports of
  // straight angles.
  static std::string drop(LazyCpuMesh mesh) {
    ::testing::internal::CaptureStdout();
    { LazyCpuMesh dropped = std::move(mesh); }
    std::istringstream printed(::testing::internal::GetCapturedStdout());
    std::string kept;
    for (std::string line; std::getline(printed, line);)
      if (!line.starts_with("is_reflex: ")) kept += line + "\n";
    return kept;
  }
};

TEST_P(MeshLayerTest, FillsTheAreaUnderTheCurveInTheCoreColour) {
  std::vector<double> values;
  for (int i = 0; i < 60; ++i)
    values.push_back(i % 11 == 0 ? 0.0 : 90 + 50 * std::sin(i / 4.0));
  std::vector<uint16_t> triangles;
  triangulate_outline(outline_of(values), triangles);
  // An odd count: the smallest padding to a multiple of 4 would differ from the rule.
  ASSERT_EQ(triangles.size() % 2, 1u);
  LazyCpuMesh mesh = build();
  mesh.on_sample(stats_of(values));
  tick_until_uploaded(mesh);
  EXPECT_EQ(mesh.index_count(), drawn_index_count(values));

  std::vector<Layer> layers;
  layers.push_back({Layer::CpuMesh{std::move(mesh)}});
  const gpu::Pixels pixels = render(
      layers, gpu::OffscreenTarget::create(gpu_->device, kWidth, kHeight, backend().unorm, 1));
  ::testing::internal::CaptureStdout();
  layers.clear();
  (void)::testing::internal::GetCapturedStdout();

  const auto outline = outline_of(values);
  int filled = 0;
  for (uint32_t py = 0; py < kHeight; ++py) {
    for (uint32_t px = 0; px < kWidth; ++px) {
      const double x = (px + 0.5) / 120.0 - 1.0, y = 1.0 - (py + 0.5) / 60.0;
      if (pixels_from(outline, x, y) < 0.1) continue;
      const auto rgba = pixels.rgba(px, py);
      if (inside(outline, x, y)) {
        ++filled;
        for (int c = 0; c < 4; ++c)
          ASSERT_NEAR(rgba[c], (std::array<int, 4>{26, 51, 26, 128})[c], 1) << px << "," << py;
      } else {
        ASSERT_EQ(rgba, (std::array<uint8_t, 4>{0, 0, 0, 64})) << px << "," << py;
      }
    }
  }
  EXPECT_GT(filled, 2000);
}

TEST_P(MeshLayerTest, FewerThanTwoValuesSendNoJobAndKeepTheLastMesh) {
  LazyCpuMesh mesh = build();
  mesh.on_sample(stats_of({}));
  mesh.on_sample_lazy(gpu_->queue, stats_of({60}));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  mesh.on_frame(gpu_->queue);
  EXPECT_EQ(mesh.index_count(), 0u);

  mesh.on_sample(stats_of({60, 60}));
  tick_until_uploaded(mesh);
  EXPECT_EQ(mesh.index_count(), 8u);  // two triangles and two zeros of padding
  mesh.on_sample(stats_of({60}));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  mesh.on_frame(gpu_->queue);
  EXPECT_EQ(mesh.index_count(), 8u);
  drop(std::move(mesh));
}

TEST_P(MeshLayerTest, TheLazyKindUploadsTheMeshOfAnEarlierValue) {
  const std::vector<double> first{60, 60}, second{20, 80, 40, 90}, third{60, 60, 60};
  ASSERT_NE(drawn_index_count(first), drawn_index_count(second));
  LazyCpuMesh mesh = build();
  // The first value only goes down the pipeline, so its mesh is the one waiting. Each lazy
  // call then sends its own value before it takes a mesh, and takes the earlier value's.
  mesh.on_sample(stats_of(first));
  ASSERT_NO_FATAL_FAILURE(await_mesh(mesh));
  mesh.on_sample_lazy(gpu_->queue, stats_of(second));
  EXPECT_EQ(mesh.index_count(), drawn_index_count(first));
  ASSERT_NO_FATAL_FAILURE(await_mesh(mesh));
  mesh.on_sample_lazy(gpu_->queue, stats_of(third));
  EXPECT_EQ(mesh.index_count(), drawn_index_count(second));
  drop(std::move(mesh));
}

TEST_P(MeshLayerTest, DroppingJoinsTheThreadsInOrderAndReportsEach) {
  etw::SysLog log = etw::make_sys_log();
  const std::string before = etw::log_snapshot(*log);
  LazyCpuMesh mesh = build(log);
  // Queued jobs are finished before the threads end.
  std::vector<double> values(60, 75.0);
  for (int i = 0; i < 200; ++i)
    mesh.on_sample(stats_of(values));
  EXPECT_EQ(drop(std::move(mesh)),
            "catmull thread has been successfully closed.\n"
            "integrate thread has been successfully closed.\n"
            "create_mesh thread has been successfully closed.\n"
            "has successfully completed the end processing.\n");
  EXPECT_EQ(etw::log_snapshot(*log).substr(before.size()),
            "catmull スレッドを正常に終了しました。\n"
            "integrate スレッドを正常に終了しました。\n"
            "create_mesh スレッドを正常に終了しました。\n"
            "終了処理を完了しました。\n");
}

TEST_P(MeshLayerTest, AMovedLayerReportsOnlyOnce) {
  LazyCpuMesh mesh = build();
  ::testing::internal::CaptureStdout();
  {
    Layer layer{Layer::LazyCpuMesh{std::move(mesh)}};
    Layer moved = std::move(layer);
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "catmull thread has been successfully closed.\n"
            "integrate thread has been successfully closed.\n"
            "create_mesh thread has been successfully closed.\n"
            "has successfully completed the end processing.\n");
}

INSTANTIATE_TEST_SUITE_P(, MeshLayerTest, on_both_back_ends(), case_name());

}  // namespace
}  // namespace velmora::testing
