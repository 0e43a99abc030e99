/*
 * Describes the instanced bar vertex buffers and fills the render pipeline description every layer
 * uses.
 */
#include "scene/layers/pipeline.hpp"

#include "scene/layers/bar.hpp"

namespace velmora {

std::vector<gpu::VertexBufferLayout> bar_vertex_layouts() {
  using gpu::VertexFormat;
  return {
      {.array_stride = sizeof(BarVertex),
       .step_mode = gpu::VertexStepMode::Vertex,
       .attributes = {{VertexFormat::Float32x3, 0, 0}, {VertexFormat::Float32x3, 12, 1}}},
      {.array_stride = sizeof(BarInstance),
       .step_mode = gpu::VertexStepMode::Instance,
       .attributes = {{VertexFormat::Float32x4, 0, 5},
                      {VertexFormat::Float32x4, 16, 6},
                      {VertexFormat::Float32x4, 32, 7},
                      {VertexFormat::Float32x4, 48, 8},
                      {VertexFormat::Float32x4, 64, 9}}},
  };
}

gpu::RenderPipeline create_layer_pipeline(const gpu::Device& device,
                                          const gpu::ShaderModule& module,
                                          std::vector<gpu::VertexBufferLayout> buffers,
                                          gpu::PrimitiveTopology topology,
                                          const PipelineTarget& target) {
  gpu::RenderPipelineDesc desc;
  desc.module = &module;
  desc.buffers = std::move(buffers);
  desc.topology = topology;
  // Indexed draws of a strip need the strip's index format; every layer's indices are 16-bit.
  const bool strip = topology == gpu::PrimitiveTopology::LineStrip ||
                     topology == gpu::PrimitiveTopology::TriangleStrip;
  desc.strip_index_format = strip ? gpu::IndexFormat::Uint16 : gpu::IndexFormat::Undefined;
  desc.front_face = gpu::FrontFace::Ccw;
  // With culling off, triangles of either winding are drawn, so the front-face setting does not
  // hide any.
  desc.cull_mode = gpu::CullMode::None;
  desc.sample_count = target.sample_count;
  desc.sample_mask = 0xFFFFFFFFu;
  desc.alpha_to_coverage = false;
  // Replace blending writes the fragment's colour and alpha over the target unchanged.
  desc.targets = {{.format = target.format, .blend = gpu::BlendState::replace()}};
  return device.create_render_pipeline(desc);
}

}  // namespace velmora
