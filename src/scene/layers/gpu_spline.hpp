#pragma once
// The GPU spline layer: the window as a Catmull-Rom curve through one control point per value,
// evaluated by a compute pass at 64 points per segment and drawn as grey points. Nothing is read
// back to the CPU.

#include <cstdint>

#include "platform/gpu/gpu.hpp"
#include "scene/device_cell.hpp"
#include "scene/frame_stats.hpp"

namespace velmora {

inline constexpr uint32_t kSplinePointsPerSegment = 64;
inline constexpr uint64_t kSplineControlBytes = 1024;  // 64 control points
inline constexpr uint64_t kSplineOutputBytes = 65536;  // 4096 curve points

struct GpuSplineCompute {
  gpu::ComputePipeline pipeline;
  gpu::BindGroup bind_group;  // binding 0: ctrl_buffer, binding 1: out_buffer
  gpu::Buffer ctrl_buffer;
  gpu::Buffer out_buffer;
};

struct GpuSplineRender {
  gpu::RenderPipeline pipeline;
  gpu::Buffer vertex_buffer;
};

struct GpuSpline {
  gpu::ComputePipeline compute_pipeline;
  gpu::RenderPipeline point_pipeline;
  gpu::BindGroup bind_group;
  gpu::Buffer vertex_buffer;  // the points drawn
  gpu::Buffer ctrl_buffer;    // the control points
  gpu::Buffer out_buffer;     // the computed points
  uint32_t point_count = 0;

  // Builder tasks, run at the same time: the curve evaluation and the point drawing.
  static GpuSplineCompute build_compute(DeviceCell cell);
  static GpuSplineRender build_render(DeviceCell cell, PipelineTarget target);
  static GpuSpline assemble(GpuSplineCompute compute, GpuSplineRender render);

  // Per new value: uploads the control points and submits the curve evaluation and its copy
  // into the vertex buffer. Fewer than two values change nothing.
  void on_sample(const gpu::Device& device, const gpu::Queue& queue, FrameStatsHandle stats);

  void draw(gpu::RenderPass& pass) const;
};

}  // namespace velmora
