// The polyline layer's traffic with its worker thread, without a GPU: the layer's GPU objects
// stay empty, and only the per-value call, the result channel and the drop are used.
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "scene/layer.hpp"
#include "scene/layers/cpu_polyline2.hpp"

namespace velmora {
namespace {

FrameStatsHandle stats_of(const std::vector<double>& values) {
  FrameStatsHandle stats = make_frame_stats();
  for (double v : values)
    stats->value.push(v);
  return stats;
}

void sample(CpuPolyLine& layer, const std::vector<double>& values) {
  layer.on_sample(gpu::Device{}, gpu::Queue{}, stats_of(values));
}

TEST(PolylineChannels, WindowsOfTwoOrMoreValuesReachTheWorkerInOrder) {
  CpuPolyLine layer = CpuPolyLine::create({}, {});
  sample(layer, {});
  sample(layer, {30});
  sample(layer, {10, 50, 10});
  sample(layer, {10, 50});
  std::optional<LineMeshes> bend = layer.result_receiver.recv();
  ASSERT_TRUE(bend);
  EXPECT_EQ(bend->core_vertices.size(), 8u);
  EXPECT_EQ(bend->edge_indices.size(), 24u);
  std::optional<LineMeshes> two = layer.result_receiver.recv();
  ASSERT_TRUE(two);
  EXPECT_TRUE(two->core_vertices.empty() && two->edge_vertices.empty());
}

TEST(PolylineChannels, DropFinishesTheQueuedJobsAndSaysSoOnce) {
  ::testing::internal::CaptureStdout();
  {
    std::vector<Layer> layers;
    layers.push_back({Layer::CpuPolyLine{CpuPolyLine::create({}, {})}});
    CpuPolyLine& layer = std::get<Layer::CpuPolyLine>(layers[0].kind).layer;
    std::vector<double> values;
    for (int i = 0; i < 60; ++i) {
      values.push_back(30.0 + (i % 7) * 10.0);
      sample(layer, values);
    }
    layers.reserve(layers.capacity() + 8);  // moves the layer; the moved-from one says nothing
    Layer moved = std::move(layers[0]);
    layers.clear();
  }
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "CpuPolyLineWorker has done\n");
}

}  // namespace
}  // namespace velmora
