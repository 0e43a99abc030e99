#pragma once
// The bar graph layer (kinds CpuBarPoly and CpuBarPoly2): one instanced quad per window value.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gpu/gpu.hpp"
#include "scene/device_cell.hpp"
#include "scene/layers/bar.hpp"

namespace velmora {

inline constexpr uint64_t kBarInstanceCapacity = 192;

struct CpuBarPoly {
  gpu::RenderPipeline pipeline;
  gpu::Buffer vertex_buffer;    // the bar quad
  gpu::Buffer index_buffer;     // two triangles
  gpu::Buffer instance_buffer;  // room for kBarInstanceCapacity instances, written from offset 0
  std::vector<Bar> bars;        // the bars drawn; its length is the instance count
  std::optional<std::chrono::steady_clock::time_point> last_frame;
  std::optional<double> newest;
  std::optional<double> window_max;
  uint32_t index_count = 6;
  uint32_t anim_micros = 0;

  // Builder task: compiles the bar "Polygon_Shader", creates the pipeline and buffers and hands
  // them to create().
  static CpuBarPoly build(DeviceCell cell, PipelineTarget target, bool threaded);

  // The layer around its GPU objects; `threaded` selects the kind that builds its bars on a
  // worker thread.
  static CpuBarPoly create(gpu::RenderPipeline pipeline, gpu::Buffer vertex_buffer,
                           gpu::Buffer index_buffer, std::vector<Bar> bars,
                           gpu::Buffer instance_buffer, uint32_t index_count, bool threaded);

  void draw(gpu::RenderPass& pass) const;
};

}  // namespace velmora
