#pragma once
// The render-pipeline settings every graph layer shares, and the instanced bar vertex layout
// that the bars and the frame outline draw with.

#include <vector>

#include "platform/gpu/gpu.hpp"
#include "scene/device_cell.hpp"

namespace velmora {

// Slot 0: the 24-byte bar vertex (position, colour); slot 1: the 80-byte BarInstance (four
// matrix columns at locations 5-8, colour at 9).
std::vector<gpu::VertexBufferLayout> bar_vertex_layouts();

// A pipeline with its own empty layout, the module's vs_main / fs_main, 16-bit strip indices for
// strip topologies, no culling, counter-clockwise front faces, no depth, all sample bits, no
// alpha-to-coverage, and one colour target in `target.format` that replaces colour and alpha.
gpu::RenderPipeline create_layer_pipeline(const gpu::Device& device,
                                          const gpu::ShaderModule& module,
                                          std::vector<gpu::VertexBufferLayout> buffers,
                                          gpu::PrimitiveTopology topology,
                                          const PipelineTarget& target);

}  // namespace velmora
