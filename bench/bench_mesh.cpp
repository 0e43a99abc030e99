// One job of the mesh layer's pipeline for a full window of 60 values, stage by stage and
// whole: the curve (59 segments of 8 points), the outline and its ear clipping.
//
//   BM_Curve        the 59 segments, one after another on this thread
//   BM_Triangulate  closing the outline and clipping it
//   BM_CurveToMesh  both, as one job
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "scene/layers/mesh_curve.hpp"
#include "scene/layers/mesh_triangulation.hpp"

namespace velmora {
namespace {

// A window like a game's: around 120 fps with dips.
std::vector<double> window() {
  std::vector<double> values;
  for (int i = 0; i < 60; ++i)
    values.push_back(120 + 25 * std::sin(i / 3.0) - (i % 13 == 0 ? 60 : 0));
  return values;
}

Curve curve_of(const std::vector<double>& values, double max) {
  Curve curve;
  for (size_t k = 0; k + 1 < values.size(); ++k) {
    const auto points = segment_curve(values, max, k, curve_step());
    curve.insert(curve.end(), points.begin(), points.end());
  }
  return curve;
}

void BM_Curve(benchmark::State& state) {
  const auto values = window();
  for (auto _ : state)
    benchmark::DoNotOptimize(curve_of(values, 145));
}
BENCHMARK(BM_Curve)->Unit(benchmark::kMicrosecond);

void BM_Triangulate(benchmark::State& state) {
  const Curve curve = curve_of(window(), 145);
  std::vector<uint16_t> indices;
  for (auto _ : state) {
    std::vector<SplineVertex> outline = curve;
    close_outline(outline);
    indices.clear();
    triangulate_outline(outline, indices);
    benchmark::DoNotOptimize(indices.data());
  }
  state.counters["triangles"] = static_cast<double>(indices.size() / 3);
}
BENCHMARK(BM_Triangulate)->Unit(benchmark::kMicrosecond);

void BM_CurveToMesh(benchmark::State& state) {
  const auto values = window();
  std::vector<uint16_t> indices;
  for (auto _ : state) {
    std::vector<SplineVertex> outline = curve_of(values, 145);
    close_outline(outline);
    indices.clear();
    triangulate_outline(outline, indices);
    pad_indices(indices);
    benchmark::DoNotOptimize(indices.data());
  }
}
BENCHMARK(BM_CurveToMesh)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace velmora

BENCHMARK_MAIN();
