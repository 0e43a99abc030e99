// Worker time per line job of a full 60-value window:
//   BM_TessellateJoins  the worker's own work: 58 joins, blocks appended, the result copied
//   BM_WorkerRoundTrip  one job through the worker thread and back (send, tessellate, receive)
//   BM_LineJob          the UI thread's share: sample points and smoothed points of the window
// Windows are random frame rates (seed fixed), steady with jitter or spiky.

#include <algorithm>
#include <optional>
#include <random>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "scene/layers/cpu_polyline_worker.hpp"
#include "scene/layers/polyline_job.hpp"

using namespace velmora;

namespace {

std::vector<double> window_of(bool spiky) {
  std::mt19937 rng(42);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::vector<double> values(60);
  for (double& v : values)
    v = spiky ? 1.0 + unit(rng) * 239.0 : 60.0 + unit(rng) * 2.0 - 1.0;
  return values;
}

double max_of(const std::vector<double>& values) {
  double max = values.front();
  for (double v : values)
    max = std::max(max, v);
  return max;
}

LineJob job_of(const std::vector<double>& values) {
  LineJob job;
  job.points = line_points(values, max_of(values));
  job.smoothed = smooth_points(job.points);
  return job;
}

void BM_TessellateJoins(benchmark::State& s) {
  const LineJob job = job_of(window_of(s.range(0) != 0));
  auto [job_sender, job_receiver] = make_channel<LineJob>();
  auto [result_sender, result_receiver] = make_channel<LineMeshes>();
  CpuPolyLineWorker w =
      CpuPolyLineWorker::create(std::move(result_sender), std::move(job_receiver));
  for (auto _ : s) {
    w.core.base = 0;
    w.edge.base = 0;
    w.tessellate_joins(job);
    LineMeshes result{.core_vertices = w.core.vertices,
                      .core_indices = w.core.indices,
                      .edge_vertices = w.edge.vertices,
                      .edge_indices = w.edge.indices};
    benchmark::DoNotOptimize(result);
    w.core.vertices.clear();
    w.core.indices.clear();
    w.edge.vertices.clear();
    w.edge.indices.clear();
  }
}
BENCHMARK(BM_TessellateJoins)->ArgName("spiky")->Arg(0)->Arg(1);

void BM_WorkerRoundTrip(benchmark::State& s) {
  const LineJob job = job_of(window_of(s.range(0) != 0));
  auto [job_sender, job_receiver] = make_channel<LineJob>();
  auto [result_sender, result_receiver] = make_channel<LineMeshes>();
  std::thread worker(polyline_worker_loop,
                     CpuPolyLineWorker::create(std::move(result_sender), std::move(job_receiver)));
  for (auto _ : s) {
    (void)job_sender.send(LineJob(job));
    std::optional<LineMeshes> result = result_receiver.recv();
    benchmark::DoNotOptimize(result);
  }
  job_sender.close();
  worker.join();
}
BENCHMARK(BM_WorkerRoundTrip)->ArgName("spiky")->Arg(0)->Arg(1)->UseRealTime();

void BM_LineJob(benchmark::State& s) {
  const std::vector<double> values = window_of(true);
  const double max = max_of(values);
  for (auto _ : s) {
    LineJob job;
    job.points = line_points(values, max);
    job.smoothed = smooth_points(job.points);
    benchmark::DoNotOptimize(job);
  }
}
BENCHMARK(BM_LineJob);

}  // namespace

BENCHMARK_MAIN();
