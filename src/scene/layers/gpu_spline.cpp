/*
 * Builds and drives the GPU spline layer. One builder makes the compute side: the catmull shader,
 * with a control buffer at binding 0 and an output buffer at binding 1. Another builder makes the
 * point pipeline and its vertex buffer, and assemble moves both sides into the layer. For each new
 * value, on_sample stages the control points, copies them into the control buffer, dispatches one
 * workgroup per segment and copies the result into the vertex buffer, all in one submission. draw
 * then draws point_count points.
 */
#include "scene/layers/gpu_spline.hpp"

#include <array>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "scene/layers/pipeline.hpp"
#include "scene/layers/spline_points.hpp"
#include "shaders/catmull.hpp"
#include "shaders/point.hpp"

namespace velmora {

namespace {

// The final copy takes n - 1 of these byte runs from offset 0, so the segments are laid out back
// to back in the output buffer.
constexpr uint64_t kSegmentBytes = kSplinePointsPerSegment * sizeof(GpuSplineVertex);

}  // namespace

GpuSplineCompute GpuSpline::build_compute(DeviceCell cell) {
  std::shared_lock lock(cell->mutex);
  const gpu::Device& device = cell->value.value();

  const gpu::ShaderModule module = device.create_shader_module(shaders::catmull);
  // CopyDst lets the staged control points be copied in; the output buffer needs only CopySrc for
  // its copy into the vertex buffer. Both buffers carry the same label.
  gpu::Buffer ctrl_buffer =
      device.create_buffer({.label = "Storage Output Buffer",
                            .usage = gpu::buffer_usage::Storage | gpu::buffer_usage::CopyDst |
                                     gpu::buffer_usage::CopySrc,
                            .size = kSplineControlBytes});
  gpu::Buffer out_buffer =
      device.create_buffer({.label = "Storage Output Buffer",
                            .usage = gpu::buffer_usage::Storage | gpu::buffer_usage::CopySrc,
                            .size = kSplineOutputBytes});
  const std::array<gpu::BindGroupLayoutEntry, 2> layout_entries{{
      {.binding = 0,
       .visibility = gpu::shader_stage::Compute,
       .kind = gpu::BindingKind::StorageBuffer},
      {.binding = 1,
       .visibility = gpu::shader_stage::Compute,
       .kind = gpu::BindingKind::StorageBuffer},
  }};
  const gpu::BindGroupLayout layout =
      device.create_bind_group_layout(layout_entries, "bind_group_layout");
  const std::array<gpu::BindGroupEntry, 2> entries{{
      {.binding = 0, .buffer = &ctrl_buffer},
      {.binding = 1, .buffer = &out_buffer},
  }};
  gpu::BindGroup bind_group = device.create_bind_group(layout, entries);
  // The pipeline's only bind group layout is the one above, with entry point "main"; on_sample
  // binds the matching bind group at index 0.
  gpu::ComputePipeline pipeline = device.create_compute_pipeline(
      {.label = {}, .bind_group_layouts = {&layout}, .module = &module, .entry = "main"});
  return {std::move(pipeline), std::move(bind_group), std::move(ctrl_buffer),
          std::move(out_buffer)};
}

GpuSplineRender GpuSpline::build_render(DeviceCell cell, PipelineTarget target) {
  std::shared_lock lock(cell->mutex);
  const gpu::Device& device = cell->value.value();

  const gpu::ShaderModule module = device.create_shader_module(shaders::point, "Point_Shader");
  // One Float32x4 per point at location 0. The vertex buffer is as large as the output buffer, so
  // a full output copy fits.
  std::vector<gpu::VertexBufferLayout> buffers{
      {.array_stride = sizeof(GpuSplineVertex),
       .step_mode = gpu::VertexStepMode::Vertex,
       .attributes = {{gpu::VertexFormat::Float32x4, 0, 0}}}};
  gpu::RenderPipeline pipeline = create_layer_pipeline(device, module, std::move(buffers),
                                                       gpu::PrimitiveTopology::PointList, target);
  gpu::Buffer vertex_buffer = device.create_buffer(
      {.label = "Vertex Buffer",
       .usage = gpu::buffer_usage::Vertex | gpu::buffer_usage::CopyDst | gpu::buffer_usage::CopySrc,
       .size = kSplineOutputBytes});
  return {std::move(pipeline), std::move(vertex_buffer)};
}

GpuSpline GpuSpline::assemble(GpuSplineCompute compute, GpuSplineRender render) {
  // point_count starts at 0, so draw draws nothing until the first on_sample with two or more
  // values.
  return {.compute_pipeline = std::move(compute.pipeline),
          .point_pipeline = std::move(render.pipeline),
          .bind_group = std::move(compute.bind_group),
          .vertex_buffer = std::move(render.vertex_buffer),
          .ctrl_buffer = std::move(compute.ctrl_buffer),
          .out_buffer = std::move(compute.out_buffer),
          .point_count = 0};
}

void GpuSpline::on_sample(const gpu::Device& device, const gpu::Queue& queue,
                          FrameStatsHandle stats) {
  std::shared_lock lock(stats->mutex);
  const FrameStats& window = stats->value;
  // Example: a window of 10 values gives 9 segments, 576 points, 9 workgroups and a copy of 9
  // segments' bytes. A window of 0 or 1 values returns before touching anything, so the previous
  // curve stays drawn.
  const auto n = static_cast<uint32_t>(window.window.size());
  if (n <= 1) return;
  point_count = kSplinePointsPerSegment * (n - 1);

  const std::vector<GpuSplineVertex> points = control_points(window.values(), window.max);
  const uint64_t control_bytes = points.size() * sizeof(GpuSplineVertex);
  const gpu::Buffer staging = device.create_buffer_init(
      "Staging Buffer", gpu::buffer_usage::CopySrc, points.data(), control_bytes);
  // The first copy, the compute pass and the second copy are recorded in one encoder, so the GPU
  // runs them in that order: the pass reads the new control points, and the vertex copy reads the
  // new results.
  gpu::CommandEncoder encoder = device.create_command_encoder();
  encoder.copy_buffer_to_buffer(staging, 0, ctrl_buffer, 0, control_bytes);
  {
    gpu::ComputePass pass = encoder.begin_compute_pass();
    pass.set_pipeline(compute_pipeline);
    pass.set_bind_group(0, bind_group);
    pass.insert_debug_marker("compute catmull");
    pass.dispatch_workgroups(n - 1, 1, 1);
    pass.end();
  }
  encoder.copy_buffer_to_buffer(out_buffer, 0, vertex_buffer, 0, kSegmentBytes * (n - 1));
  queue.submit(encoder.finish());
}

void GpuSpline::draw(gpu::RenderPass& pass) const {
  pass.set_pipeline(point_pipeline);
  pass.set_vertex_buffer(0, vertex_buffer);
  pass.draw(point_count, 1);
}

}  // namespace velmora
