#include "scene/layers/cpu_barpoly.hpp"

#include <mutex>
#include <shared_mutex>

#include "scene/layers/pipeline.hpp"
#include "shaders/bar.hpp"

namespace velmora {

CpuBarPoly CpuBarPoly::build(DeviceCell cell, PipelineTarget target, bool threaded) {
  std::shared_lock lock(cell->mutex);
  const gpu::Device& device = cell->value.value();

  const gpu::ShaderModule module = device.create_shader_module(shaders::bar, "Polygon_Shader");
  gpu::RenderPipeline pipeline = create_layer_pipeline(
      device, module, bar_vertex_layouts(), gpu::PrimitiveTopology::TriangleList, target);
  gpu::Buffer vertex_buffer = device.create_buffer_init(
      "Vertex Buffer", gpu::buffer_usage::Vertex | gpu::buffer_usage::CopyDst, kBarQuad.data(),
      sizeof(kBarQuad));
  std::vector<Bar> bars;
  bars.reserve(60);
  gpu::Buffer instance_buffer =
      device.create_buffer({.label = "Instance Buffer",
                            .usage = gpu::buffer_usage::Vertex | gpu::buffer_usage::CopyDst,
                            .size = kBarInstanceCapacity * sizeof(BarInstance)});
  gpu::Buffer index_buffer = device.create_buffer_init("Index Buffer", gpu::buffer_usage::Index,
                                                       kBarIndices.data(), sizeof(kBarIndices));
  return create(std::move(pipeline), std::move(vertex_buffer), std::move(index_buffer),
                std::move(bars), std::move(instance_buffer), kBarIndices.size(), threaded);
}

CpuBarPoly CpuBarPoly::create(gpu::RenderPipeline pipeline, gpu::Buffer vertex_buffer,
                              gpu::Buffer index_buffer, std::vector<Bar> bars,
                              gpu::Buffer instance_buffer, uint32_t index_count,
                              [[maybe_unused]] bool threaded) {
  CpuBarPoly layer;
  layer.pipeline = std::move(pipeline);
  layer.vertex_buffer = std::move(vertex_buffer);
  layer.index_buffer = std::move(index_buffer);
  layer.bars = std::move(bars);
  layer.instance_buffer = std::move(instance_buffer);
  layer.index_count = index_count;
  return layer;
}

void CpuBarPoly::draw(gpu::RenderPass& pass) const {
  pass.set_pipeline(pipeline);
  pass.set_vertex_buffer(0, vertex_buffer);
  pass.set_vertex_buffer(1, instance_buffer);
  pass.set_index_buffer(index_buffer, gpu::IndexFormat::Uint16);
  pass.draw_indexed(index_count, static_cast<uint32_t>(bars.size()));
}

}  // namespace velmora
