// The mesh layer's three threads with their channels, without a GPU, so that they run under
// every sanitizer: windows sent in go through the segment tasks, the ordering and the
// triangulation and come back as the meshes computed here on one thread.
#include "scene/layers/mesh_workers.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "mesh_fixture.hpp"

namespace velmora {
namespace {

MeshJob job_of(const std::vector<double>& values) {
  // The window's largest value is the job's scale, as in curve_of; values needs at least one
  // element.
  return {values, *std::max_element(values.begin(), values.end())};
}

MeshData expected_mesh(const std::vector<double>& values) {
  // Outline, triangles and padding built on the calling thread, in the order the workers' output
  // is expected to match.
  MeshData mesh{{}, testing::outline_of(values)};
  triangulate_outline(mesh.vertices, mesh.indices);
  pad_indices(mesh.indices);
  return mesh;
}

std::vector<std::vector<double>> windows() {
  // Equal values, a rise, all zeros and a near-zero dip between two peaks.
  std::vector<std::vector<double>> all{{60, 60}, {20, 80}, {0, 0, 0}, {90, 0.001, 90}};
  for (int n : {3, 17, 59, 60}) {
    std::vector<double> values;
    for (int i = 0; i < n; ++i)
      values.push_back(i % 11 == 0 ? 0.0 : 90 + 50 * std::sin(i / 4.0 + n));
    all.push_back(values);
  }
  return all;
}

// Console lines less the clipping loop's reports of straight angles.
std::string without_reflex_lines(const std::string& printed) {
  std::string kept;
  size_t start = 0;
  while (start < printed.size()) {
    size_t end = printed.find('\n', start);
    // A last line without a newline still runs to the end of the text and is kept.
    end = end == std::string::npos ? printed.size() : end + 1;
    const std::string line = printed.substr(start, end - start);
    if (!line.starts_with("is_reflex: ")) kept += line;
    start = end;
  }
  return kept;
}

TEST(MeshWorkers, EveryWindowComesBackAsItsMeshInOrder) {
  StartedMeshWorkers started = start_mesh_workers(etw::make_sys_log());
  const auto all = windows();
  // All forty jobs go in before any result is read, so the threads work through a backlog.
  for (int round = 0; round < 5; ++round) {  // jobs queue up behind each other
    for (const auto& values : all)
      ASSERT_TRUE(started.workers->job_sender->send(job_of(values)).ok());
  }
  for (int round = 0; round < 5; ++round) {
    for (const auto& values : all) {
      // Results are expected in the order the jobs were sent.
      std::optional<MeshData> mesh = started.results.recv();
      ASSERT_TRUE(mesh) << "round " << round << ", " << values.size() << " values";
      const MeshData expected = expected_mesh(values);
      ASSERT_EQ(mesh->vertices, expected.vertices) << values.size() << " values";
      ASSERT_EQ(mesh->indices, expected.indices) << values.size() << " values";
    }
  }
  ::testing::internal::CaptureStdout();
  // Dropping the workers ends the threads; their closing reports are printed, so stdout is
  // captured and thrown away.
  started.workers.reset();
  (void)::testing::internal::GetCapturedStdout();
  EXPECT_FALSE(started.results.recv()) << "no mesh beyond the jobs, and the channel closed";
}

TEST(MeshWorkers, TheDropFinishesTheQueuedJobsThenReportsEachThreadInOrder) {
  etw::SysLog log = etw::make_sys_log();
  // A fresh log, so the whole snapshot can be compared, not just its tail.
  StartedMeshWorkers started = start_mesh_workers(log);
  std::vector<double> values(60, 75.0);
  for (int i = 0; i < 40; ++i) {
    // Each job changes one more value, so no two of the 40 jobs are alike.
    values[static_cast<size_t>(i)] = 20.0 + i;
    ASSERT_TRUE(started.workers->job_sender->send(job_of(values)).ok());
  }
  ::testing::internal::CaptureStdout();
  // The drop has to finish every queued job before the threads end.
  started.workers.reset();
  EXPECT_EQ(without_reflex_lines(::testing::internal::GetCapturedStdout()),
            "catmull thread has been successfully closed.\n"
            "integrate thread has been successfully closed.\n"
            "create_mesh thread has been successfully closed.\n"
            "has successfully completed the end processing.\n");
  EXPECT_EQ(etw::log_snapshot(*log),
            "catmull スレッドを正常に終了しました。\n"
            "integrate スレッドを正常に終了しました。\n"
            "create_mesh スレッドを正常に終了しました。\n"
            "終了処理を完了しました。\n");
  int meshes = 0;
  // try_recv drains without blocking; forty meshes show no queued job was lost in the drop.
  while (started.results.try_recv())
    ++meshes;
  EXPECT_EQ(meshes, 40);
}

}  // namespace
}  // namespace velmora
