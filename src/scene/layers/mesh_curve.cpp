/*
 * Runs the first two mesh stages. catmull_loop splits each job into one TBB task per segment; each
 * task evaluates its segment's Catmull-Rom points and sends them as a Segment, and once all tasks
 * finish, the stage sends EndOfBatch. Segments arrive in any order, so integrate_loop gathers them
 * into a map keyed by position and, on EndOfBatch, sends them as one ordered Curve.
 */
#include "scene/layers/mesh_curve.hpp"

#include <map>

#include <tbb/parallel_for.h>
#include <tbb/task_group.h>

#include "runtime/task_handoff.hpp"

namespace velmora {

namespace {

constexpr float kBottom = -0.7f;

struct Vec3 {
  float x, y, z;
};

Vec3 operator+(Vec3 a, Vec3 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vec3 operator-(Vec3 a, Vec3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vec3 operator*(float s, Vec3 a) {
  return {s * a.x, s * a.y, s * a.z};
}

// x spaces the points by step, starting from -0.9. y maps the value's share of the maximum, so 0
// lands at -0.7 and the maximum at 0.42.
Vec3 control_point(std::span<const double> samples, double window_max, size_t i, float step) {
  const float x = static_cast<float>(i) * step - 0.9f;
  // A NaN maximum counts as not equal to 0.
  const double g = window_max != 0.0 ? samples[i] / window_max : samples[i];
  const float y = static_cast<float>(g) * 1.12f - 0.7f;
  return {x, y, 0.0f};
}

}  // namespace

// With 60 control points, the last x is 59 * step - 0.9 = 0.9.
float curve_step() {
  return 1.8f / 59.0f;
}

std::array<SplineVertex, kSegmentPoints> segment_curve(std::span<const double> samples,
                                                       double window_max, size_t k, float step) {
  const size_t n = samples.size();
  auto p = [&](size_t i) { return control_point(samples, window_max, i, step); };
  const Vec3 d = p(k);
  const Vec3 span = p(k + 1) - d;
  // End segments use the chord itself as the missing tangent. With d, c, b and a as below, d + c +
  // b + a equals p(k + 1), so t = 1 ends exactly on the next control point.
  const Vec3 m1 = k > 0 ? 0.5f * (p(k + 1) - p(k - 1)) : span;
  const Vec3 m2 = k + 2 < n ? 0.5f * (p(k + 2) - d) : span;
  const Vec3 a = m1 + (m2 - 2.0f * span);
  const Vec3 b = 3.0f * span - m2 - 2.0f * m1;
  const Vec3 c = m1;

  // Ordered data-parallel map: point i always lands in slot i, whichever worker computes it.
  std::array<SplineVertex, kSegmentPoints> points;
  auto evaluate = [&](size_t i) {
    // t runs from 1/8 upward in steps of 1/8, so t = 0, the segment's starting point, is not
    // emitted here.
    const float t = static_cast<float>(i + 1) / 8.0f;
    const float t2 = t * t;
    const float t3 = t * t2;
    auto at = [&](float di, float ci, float bi, float ai) {
      return di + (ci * t + (bi * t2 + ai * t3));
    };
    float y = at(d.y, c.y, b.y, a.y);
    // Clamped so the curve never dips below the bottom edge at -0.7.
    if (y < kBottom) y = kBottom;
    points[i].position = {at(d.x, c.x, b.x, a.x), y, at(d.z, c.z, b.z, a.z)};
  };
  const TaskBatch evaluation;
  tbb::parallel_for(size_t{0}, kSegmentPoints, handed_over(evaluate, evaluation));
  evaluation.waited();
  return points;
}

void catmull_loop(CatmullStage stage) {
  // The segment tasks run on oneTBB's worker threads; waiting on the group lets this thread
  // help, so a job never depends on a free worker.
  tbb::task_group segment_tasks;
  const TaskBatch batch;
  while (std::optional<MeshJob> job = stage.jobs.recv()) {
    // Shared so that every task of the job reads one copy of the samples.
    auto samples = std::make_shared<const std::vector<double>>(std::move(job->samples));
    const double window_max = job->window_max;
    const float step = stage.step;
    for (size_t k = 0; k + 1 < samples->size(); ++k) {
      segment_tasks.run(handed_over(
          [k, samples, window_max, step, sender = stage.segment_sender] {
            Segment segment{k, segment_curve(*samples, window_max, k, step)};
            (void)sender.send(std::move(segment));
          },
          batch));
    }
    segment_tasks.wait();
    batch.waited();
    (void)stage.segment_sender.send(EndOfBatch{});
  }
}

void integrate_loop(IntegrateStage stage) {
  std::map<uint64_t, SplineVertex> ordered_points;
  while (std::optional<SegmentPoints> message = stage.segments.recv()) {
    if (const auto* segment = std::get_if<Segment>(&*message)) {
      for (size_t i = 0; i < kSegmentPoints; ++i)
        ordered_points.insert_or_assign(segment->index * 60 + i, segment->points[i]);
      continue;
    }
    Curve curve;
    curve.reserve(ordered_points.size());
    for (const auto& [key, point] : ordered_points)
      curve.push_back(point);
    ordered_points.clear();
    if (stage.curve_sender) (void)stage.curve_sender->send(std::move(curve));
  }
  // Dropping the sender ends the curve channel once the segment channel has ended.
  stage.curve_sender.reset();
}

}  // namespace velmora
