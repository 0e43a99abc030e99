/*
 * Builds the fixed grey outline once and never updates it. Its parts are four corners, a
 * five-index line strip that returns to corner 0, and one instance made from the outline Bar, all
 * written at build time. draw binds the corners to slot 0 and the instances to slot 1, then draws
 * five indices per instance.
 */
#include "scene/layers/frame.hpp"

#include <array>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "scene/layers/pipeline.hpp"
#include "shaders/frame.hpp"

namespace velmora {

namespace {

constexpr std::array<float, 3> kGrey{0.25f, 0.25f, 0.25f};
// x runs from -0.9 to 0.9 and y from -0.7 to 0.7, matching the x range and the bottom edge that
// the mesh curve's points use.
constexpr std::array<BarVertex, 4> kCorners{{
    {{-0.9f, 0.7f, 0.0f}, kGrey},
    {{-0.9f, -0.7f, 0.0f}, kGrey},
    {{0.9f, -0.7f, 0.0f}, kGrey},
    {{0.9f, 0.7f, 0.0f}, kGrey},
}};
// Back to the first corner closes the rectangle.
constexpr std::array<uint16_t, 5> kOutlineIndices{0, 1, 2, 3, 0};

// Identity model matrix; the shader takes the colour from the vertices.
constexpr Bar kOutlineBar{.color = {0.25f, 0.25f, 0.25f, 0.0f}};

}  // namespace

FrameLayer FrameLayer::build(DeviceCell cell, PipelineTarget target) {
  std::shared_lock lock(cell->mutex);
  const gpu::Device& device = cell->value.value();

  const gpu::ShaderModule module = device.create_shader_module(shaders::frame, "frame_Shader");
  FrameLayer layer;
  layer.pipeline = create_layer_pipeline(device, module, bar_vertex_layouts(),
                                         gpu::PrimitiveTopology::LineStrip, target);
  layer.vertex_buffer = device.create_buffer_init(
      "Vertex Buffer", gpu::buffer_usage::Vertex | gpu::buffer_usage::CopyDst, kCorners.data(),
      sizeof(kCorners));
  layer.instances = {kOutlineBar};
  // Each Bar becomes one BarInstance, so the instance buffer is exactly one BarInstance long.
  std::vector<BarInstance> instances;
  for (const Bar& bar : layer.instances)
    instances.push_back(bar.to_instance());
  layer.instance_buffer = device.create_buffer_init(
      "Instance Buffer", gpu::buffer_usage::Vertex | gpu::buffer_usage::CopyDst, instances.data(),
      instances.size() * sizeof(BarInstance));
  layer.index_buffer = device.create_buffer_init("Index Buffer", gpu::buffer_usage::Index,
                                                 kOutlineIndices.data(), sizeof(kOutlineIndices));
  layer.index_count = kOutlineIndices.size();
  return layer;
}

void FrameLayer::draw(gpu::RenderPass& pass) const {
  pass.set_pipeline(pipeline);
  pass.set_vertex_buffer(0, vertex_buffer);
  pass.set_vertex_buffer(1, instance_buffer);
  pass.set_index_buffer(index_buffer, gpu::IndexFormat::Uint16);
  // The instance count follows the deque's length, which is 1 here.
  pass.draw_indexed(index_count, static_cast<uint32_t>(instances.size()));
}

}  // namespace velmora
