#pragma once
// The first two stages of the mesh layer's pipeline: "catmull" turns a window of values into
// the points of a Catmull-Rom curve, one task per segment, and "integrate" puts the segments'
// points back in curve order.

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "runtime/channel.hpp"
#include "scene/layers/spline_vertex.hpp"

namespace velmora {

inline constexpr size_t kSegmentPoints = 8;

// A window's values, oldest first, and their maximum.
struct MeshJob {
  std::vector<double> samples;
  double window_max = 0.0;
};

struct Segment {
  uint64_t index = 0;
  std::array<SplineVertex, kSegmentPoints> points;
};
struct EndOfBatch {};
using SegmentPoints = std::variant<Segment, EndOfBatch>;

// The whole curve in order.
using Curve = std::vector<SplineVertex>;

// The x step between two values: 1.8 / 59 in single precision.
float curve_step();

// The 8 points of segment k (from value k to value k + 1) at t = 1/8 ... 1, clamped at the
// bottom line y = -0.7.
std::array<SplineVertex, kSegmentPoints> segment_curve(std::span<const double> samples,
                                                       double window_max, size_t k, float step);

struct CatmullStage {
  Receiver<MeshJob> jobs;
  Sender<SegmentPoints> segment_sender;
  float step = curve_step();
};
void catmull_loop(CatmullStage stage);

struct IntegrateStage {
  Receiver<SegmentPoints> segments;
  std::optional<Sender<Curve>> curve_sender;
};
void integrate_loop(IntegrateStage stage);

}  // namespace velmora
