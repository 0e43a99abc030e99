#pragma once
// The grey outline around the graph area, drawn last over every chart style.

#include <cstdint>
#include <deque>

#include "platform/gpu/gpu.hpp"
#include "scene/device_cell.hpp"
#include "scene/layers/bar.hpp"

namespace velmora {

struct FrameLayer {
  gpu::RenderPipeline pipeline;
  gpu::Buffer vertex_buffer;    // the four corners
  gpu::Buffer index_buffer;     // 0, 1, 2, 3, 0 as a line strip
  gpu::Buffer instance_buffer;  // one BarInstance
  std::deque<Bar> instances;    // the one outline Bar; its length is the instance count
  uint32_t index_count = 5;

  // Builder task: compiles "frame_Shader" and creates the pipeline and buffers.
  static FrameLayer build(DeviceCell cell, PipelineTarget target);

  void draw(gpu::RenderPass& pass) const;
};

}  // namespace velmora
