/*
 * Tests how the polyline worker tessellates joins into a core mesh and an edge mesh, both by
 * direct calls and through its thread loop. Each inner point, taken with the smoothed points on
 * either side, forms a join: join_offsets and join_shape decide whether it is straight or a bend,
 * join_blocks builds its blocks, and append_blocks adds them to the meshes, shifting their indices
 * by each mesh's current base. The Tessellation helper empties the meshes before every run so that
 * one worker serves many windows. The loop tests send jobs through a channel and read back one
 * result per job, in order, until the job channel is closed.
 */
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "scene/layers/cpu_polyline_worker.hpp"
#include "scene/layers/polyline_job.hpp"
#include "scene/layers/polyline_joins.hpp"

namespace velmora {
namespace {

using Indices = std::vector<uint16_t>;

// Index patterns of a single straight join: the core draws two quads over its 8 vertices, the edge
// four quads over its 16.
const Indices kStraightCore{0, 1, 3, 3, 1, 2, 4, 5, 7, 7, 5, 6};
const Indices kStraightEdge{0, 1, 2,  2,  3,  0, 4,  5,  6,  6,  7,  4,
                            8, 9, 10, 10, 11, 8, 12, 13, 14, 14, 15, 12};
// Index patterns of a single bend: the core fans 6 triangles around vertex 1 over 8 vertices; the
// edge has two 6-vertex groups fanned around vertices 1 and 7, 24 indices in all.
const Indices kBendCore{1, 6, 7, 7, 0, 1, 1, 2, 3, 3, 4, 1, 1, 4, 6, 4, 5, 6};
const Indices kBendEdge{0, 1, 5, 5, 1, 4, 4, 1, 3, 3, 1, 2, 6, 7, 11, 11, 7, 10, 10, 7, 9, 9, 7, 8};

// Adds a base to every index, the way a block appended after earlier vertices is numbered.
Indices shifted(Indices indices, uint16_t by) {
  for (uint16_t& i : indices)
    i = static_cast<uint16_t>(i + by);
  return indices;
}
Indices joined(Indices a, const Indices& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// smoothed is computed before points is moved out of the parameter; swapping these two lines would
// smooth an emptied vector.
LineJob job_of(std::vector<glm::vec3> points, float edge_ratio = 0.3f) {
  LineJob job;
  job.smoothed = smooth_points(points);
  job.points = std::move(points);
  job.edge_ratio = edge_ratio;
  return job;
}

// Starting from the first value rather than 0 keeps an empty window at a maximum of 0 and gives an
// all-negative window its real maximum.
LineJob job_of_window(const std::vector<double>& values) {
  double max = values.empty() ? 0.0 : values.front();
  for (double v : values)
    max = std::max(max, v);
  return job_of(line_points(values, max));
}

// The meshes of one job as the worker builds them, without its thread.
class Tessellation {
 public:
  // The worker is only driven through tessellate_joins here, so the channel ends it takes are
  // never used.
  Tessellation() {
    auto [job_sender, job_receiver] = make_channel<LineJob>();
    auto [result_sender, result_receiver] = make_channel<LineMeshes>();
    state_.emplace(CpuPolyLineWorker::create(std::move(result_sender), std::move(job_receiver)));
  }
  // Meshes are cleared first because tessellation appends to them. The returned reference is to
  // the same worker on every call, so a later run overwrites what an earlier result showed.
  const CpuPolyLineWorker& run(const LineJob& job) {
    state_->core = {};
    state_->edge = {};
    state_->tessellate_joins(job);
    return *state_;
  }

 private:
  // Held in an optional so the worker can be built in the constructor body, once the channels it
  // takes exist.
  std::optional<CpuPolyLineWorker> state_;
};

// A symmetric peak: A and B lie on the x axis and the line turns clockwise at kPeak.
constexpr glm::vec3 kA{0.0f, 0.0f, 0.0f};
constexpr glm::vec3 kPeak{0.03f, 0.1f, 0.0f};
constexpr glm::vec3 kB{0.06f, 0.0f, 0.0f};

TEST(PolylineTessellation, TwoPointsGiveNothing) {
  Tessellation t;
  const CpuPolyLineWorker& w = t.run(job_of({kA, kB}));
  EXPECT_TRUE(w.core.vertices.empty());
  EXPECT_TRUE(w.core.indices.empty());
  EXPECT_TRUE(w.edge.vertices.empty());
  EXPECT_TRUE(w.edge.indices.empty());
}

TEST(PolylineTessellation, CollinearPointsGiveStraightBlocks) {
  Tessellation t;
  const CpuPolyLineWorker& w = t.run(job_of({{0, 0, 0}, {0.03f, 0.03f, 0}, {0.06f, 0.06f, 0}}));
  ASSERT_EQ(w.core.vertices.size(), 8u);
  EXPECT_EQ(w.core.indices, kStraightCore);
  ASSERT_EQ(w.edge.vertices.size(), 16u);
  EXPECT_EQ(w.edge.indices, kStraightEdge);
  // Running straight counts as turning anticlockwise: N1 points to the right of travel.
  const float n = 0.01f / std::sqrt(2.0f);
  // n is the 0.01 half-width resolved along a 45-degree normal; with the default edge ratio 0.3
  // the core vertex sits at 0.7 of that offset.
  EXPECT_NEAR(w.core.vertices[0].x, -0.7f * n, 1e-8);  // A - q·N1
  EXPECT_NEAR(w.core.vertices[0].y, 0.7f * n, 1e-8);
  EXPECT_NEAR(w.edge.vertices[2].x, 0.03f + n, 1e-8);  // P + N1
  EXPECT_NEAR(w.edge.vertices[2].y, 0.03f - n, 1e-8);
}

TEST(PolylineTessellation, ClockwiseBendMitersAboveThePeak) {
  const JoinOffsets offsets = join_offsets(kA, kPeak, kB, 0.01f);
  EXPECT_FALSE(offsets.turn);
  // A→peak runs along (0.03, 0.1), length about 0.1044; its normal scaled to 0.01 is (−0.1, 0.03)
  // / 0.1044 × 0.01 ≈ (−0.0095783, 0.0028735).
  EXPECT_NEAR(offsets.incoming.x, -0.0095783f, 5e-8);
  EXPECT_NEAR(offsets.incoming.y, 0.0028735f, 5e-8);
  EXPECT_NEAR(offsets.outgoing.x, 0.0095783f, 5e-8);
  EXPECT_NEAR(offsets.outgoing.y, 0.0028735f, 5e-8);

  const JoinShape shape = join_shape(kA, kPeak, kB, 0.01f);
  EXPECT_EQ(shape.kind, JoinCase::Bend);
  // The bend is symmetric, so both intersection parameters agree and the miter lies straight above
  // the peak, 0.0348010 higher.
  EXPECT_NEAR(shape.s, 1.3192755f, 5e-7);
  EXPECT_NEAR(shape.t, 1.3192755f, 5e-7);
  EXPECT_NEAR(shape.miter.x, 0.03f, 5e-8);
  EXPECT_NEAR(shape.miter.y, 0.1348010f, 5e-8);

  Tessellation t;
  const CpuPolyLineWorker& w = t.run(job_of({kA, kPeak, kB}));
  ASSERT_EQ(w.core.vertices.size(), 8u);
  EXPECT_EQ(w.core.indices, kBendCore);
  ASSERT_EQ(w.edge.vertices.size(), 12u);
  EXPECT_EQ(w.edge.indices, kBendEdge);
  EXPECT_EQ(w.edge.vertices[4], shape.miter);  // X
  // P + q·M and P - M: the core's outer tip and the meeting point of the inner offset lines.
  EXPECT_NEAR(w.core.vertices[5].y, 0.1f + 0.7f * 0.0348010f, 1e-7);
  EXPECT_NEAR(w.edge.vertices[7].y, 0.1f - 0.0348010f, 1e-7);
}

TEST(PolylineTessellation, ConsecutiveBlocksFollowTheirMeshesBases) {
  Tessellation t;
  // Zigzag: both inner points bend.
  const CpuPolyLineWorker& bends =
      t.run(job_of({{0, 0, 0}, {0.03f, 0.1f, 0}, {0.06f, 0, 0}, {0.09f, 0.1f, 0}}));
  // The second bend's blocks start after the first one's 8 core and 12 edge vertices, hence the
  // shifts.
  ASSERT_EQ(bends.core.vertices.size(), 16u);
  EXPECT_EQ(bends.core.indices, joined(kBendCore, shifted(kBendCore, 8)));
  ASSERT_EQ(bends.edge.vertices.size(), 24u);
  EXPECT_EQ(bends.edge.indices, joined(kBendEdge, shifted(kBendEdge, 12)));

  // Straight along the diagonal, then a bend down.
  const CpuPolyLineWorker& mixed =
      t.run(job_of({{0, 0, 0}, {0.03f, 0.03f, 0}, {0.06f, 0.06f, 0}, {0.09f, -0.1f, 0}}));
  // A straight join contributes 8 core and 16 edge vertices, so the following bend is shifted by 8
  // and 16.
  EXPECT_EQ(mixed.core.indices, joined(kStraightCore, shifted(kBendCore, 8)));
  EXPECT_EQ(mixed.edge.indices, joined(kStraightEdge, shifted(kBendEdge, 16)));
}

TEST(PolylineTessellation, NoEdgeBlocksWithoutAnEdgeRatio) {
  Tessellation t;
  const CpuPolyLineWorker& w = t.run(job_of({kA, kPeak, kB, {0.09f, 0.1f, 0}}, 0.0f));
  // Two bends still give 16 core vertices, while an edge ratio of 0 leaves the edge mesh
  // untouched.
  EXPECT_EQ(w.core.vertices.size(), 16u);
  EXPECT_TRUE(w.edge.vertices.empty());
  EXPECT_TRUE(w.edge.indices.empty());
}

TEST(PolylineTessellation, WindowWithMaximumZeroGivesNothing) {
  Tessellation t;
  // A zero maximum makes every point infinite, and no join then yields a block.
  const CpuPolyLineWorker& w = t.run(job_of(line_points(std::vector<double>(60, 0.0), 0.0)));
  EXPECT_TRUE(w.core.vertices.empty());
  EXPECT_TRUE(w.edge.vertices.empty());
}

// A nearly straight steep join: its intersection parameters round to 1 and just above, which
// must not leave a gap in the line.
TEST(PolylineTessellation, NearlyStraightSteepJoinIsDrawnStraight) {
  // With a maximum of 144 the values map to the bottom, middle and top; t lands just above 1, yet
  // the join is classed straight and draws exactly the straight patterns.
  const LineJob job = job_of_window({1, 72, 144});
  const JoinShape shape = join_shape(job.smoothed[0], job.points[1], job.smoothed[1], 0.01f);
  EXPECT_NEAR(shape.s, 1.0f, 1e-6);
  EXPECT_NEAR(shape.t, 1.0000157f, 1e-6);
  EXPECT_EQ(shape.kind, JoinCase::Straight);

  Tessellation t;
  const CpuPolyLineWorker& w = t.run(job);
  EXPECT_EQ(w.core.indices, kStraightCore);
  EXPECT_EQ(w.edge.indices, kStraightEdge);
}

TEST(PolylineTessellation, AppendBlocksDropsAnEdgeBlockWithoutItsCore) {
  auto [job_sender, job_receiver] = make_channel<LineJob>();
  auto [result_sender, result_receiver] = make_channel<LineMeshes>();
  CpuPolyLineWorker w =
      CpuPolyLineWorker::create(std::move(result_sender), std::move(job_receiver));
  // Without a core block the edge block is skipped and neither base moves; a full bend then
  // advances them by 8 and 12.
  const JoinBlocks blocks = join_blocks(kA, kPeak, kB, 0.01f, 0.3f);
  w.append_blocks(std::nullopt, blocks.edge);
  EXPECT_TRUE(w.edge.vertices.empty());
  EXPECT_EQ(w.edge.base, 0);
  w.append_blocks(blocks.core, blocks.edge);
  EXPECT_EQ(w.core.base, 8);
  EXPECT_EQ(w.edge.base, 12);
}

// Random windows of 60 frame rates of several shapes: steady with jitter, steps, spikes,
// ramps and values clamped to 0.
std::vector<double> random_window(std::mt19937& rng) {
  // Five shapes: ±1% jitter, occasional spikes of up to four times the base, uniform values, a
  // ramp, and roughly one zero in five; base runs from 1 to 240.
  std::uniform_int_distribution<int> shape(0, 4);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  const double base = 1.0 + unit(rng) * 239.0;
  const int kind = shape(rng);
  std::vector<double> values(60);
  for (size_t i = 0; i < values.size(); ++i) {
    double v = base;
    switch (kind) {
      case 0:
        v = base * (1.0 + 0.02 * (unit(rng) - 0.5));
        break;
      case 1:
        v = unit(rng) < 0.1 ? base * 4.0 * unit(rng) : base;
        break;
      case 2:
        v = 1.0 + unit(rng) * 240.0;
        break;
      case 3:
        v = base + static_cast<double>(i) * unit(rng) * 3.0;
        break;
      case 4:
        v = unit(rng) < 0.2 ? 0.0 : base * unit(rng);
        break;
    }
    values[i] = v;
  }
  return values;
}

TEST(PolylineTessellation, RandomWindowsStayInBoundsAndLeaveNoJoinWithoutABlock) {
  // A fixed seed keeps the windows the same on every run, so a failing window number can be
  // reproduced.
  std::mt19937 rng(20261215);
  Tessellation t;
  constexpr int kWindows = 20000;
  for (int n = 0; n < kWindows; ++n) {
    const LineJob job = job_of_window(random_window(rng));
    const CpuPolyLineWorker& w = t.run(job);
    // 60 values give 58 joins; the bounds are 58 × 8 core and 58 × 16 edge vertices, 58 × 18 core
    // and 58 × 24 edge indices, the largest counts shown per join.
    ASSERT_LE(w.core.vertices.size(), 464u);
    ASSERT_LE(w.edge.vertices.size(), 928u);
    ASSERT_LE(w.core.indices.size(), 1044u);
    ASSERT_LE(w.edge.indices.size(), 1392u);
    for (uint16_t i : w.core.indices)
      ASSERT_LT(i, w.core.vertices.size());
    for (uint16_t i : w.edge.indices)
      ASSERT_LT(i, w.edge.vertices.size());
    // Every point of these windows is finite, so all 58 joins have their two blocks (8 core
    // vertices each, and 24 edge indices whichever the case).
    ASSERT_EQ(w.core.vertices.size(), 58u * 8) << "window " << n;
    ASSERT_EQ(w.edge.indices.size(), 58u * 24) << "window " << n;
  }
}

// Shows results coming back in send order; a two-point job still gets an empty result, and each
// job's meshes begin from empty.
TEST(PolylineWorkerLoop, AnswersEveryJobInOrderAndEndsWithTheChannel) {
  auto [job_sender, job_receiver] = make_channel<LineJob>();
  auto [result_sender, result_receiver] = make_channel<LineMeshes>();
  std::thread worker(polyline_worker_loop,
                     CpuPolyLineWorker::create(std::move(result_sender), std::move(job_receiver)));
  ASSERT_TRUE(job_sender.send(job_of({kA, kPeak, kB, {0.09f, 0.1f, 0}})));
  ASSERT_TRUE(job_sender.send(job_of({kA, kB})));
  ASSERT_TRUE(job_sender.send(job_of({kA, kPeak, kB})));
  job_sender.close();

  std::optional<LineMeshes> first = result_receiver.recv();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->core_indices, joined(kBendCore, shifted(kBendCore, 8)));
  EXPECT_EQ(first->edge_vertices.size(), 24u);
  std::optional<LineMeshes> second = result_receiver.recv();
  ASSERT_TRUE(second);
  EXPECT_TRUE(second->core_vertices.empty() && second->core_indices.empty() &&
              second->edge_vertices.empty() && second->edge_indices.empty());
  std::optional<LineMeshes> third = result_receiver.recv();
  ASSERT_TRUE(third);
  EXPECT_EQ(third->core_indices, kBendCore);  // the bases start again from 0
  EXPECT_FALSE(result_receiver.recv());       // the worker let its sender go
  worker.join();
}

// An empty job and one whose smoothed list is short each get an empty result, and the job after
// them is still tessellated normally.
TEST(PolylineWorkerLoop, MalformedJobsDoNotStopTheWorker) {
  auto [job_sender, job_receiver] = make_channel<LineJob>();
  auto [result_sender, result_receiver] = make_channel<LineMeshes>();
  std::thread worker(polyline_worker_loop,
                     CpuPolyLineWorker::create(std::move(result_sender), std::move(job_receiver)));
  LineJob uneven = job_of({kA, kPeak, kB});
  uneven.smoothed.pop_back();
  ASSERT_TRUE(job_sender.send(LineJob{}));
  ASSERT_TRUE(job_sender.send(std::move(uneven)));
  ASSERT_TRUE(job_sender.send(job_of({kA, kPeak, kB})));
  job_sender.close();
  EXPECT_TRUE(result_receiver.recv()->core_indices.empty());
  EXPECT_TRUE(result_receiver.recv()->core_indices.empty());
  EXPECT_EQ(result_receiver.recv()->core_indices, kBendCore);
  worker.join();
}

}  // namespace
}  // namespace velmora
