/*
 * Builds and runs the polyline layer. Two builder tasks each make one band's pipeline and
 * fixed-size buffers, and create() joins them with a worker thread over two channels: the layer
 * keeps the sending end of the job channel and the receiving end of the result channel. For each
 * new value, on_sample turns the window into a LineJob. On each tick, on_frame uploads at most one
 * finished LineMeshes, and draw renders whatever was uploaded last. The destructor must drop the
 * job sender before joining, because the worker leaves its loop only once the job channel has
 * ended.
 */
#include "scene/layers/cpu_polyline2.hpp"

#include <cstdio>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "scene/layers/cpu_polyline_worker.hpp"
#include "scene/layers/pipeline.hpp"
#include "shaders/polyline_core.hpp"
#include "shaders/polyline_edge.hpp"

namespace velmora {

namespace {

// Copied into every job, so a change here reaches only jobs sent after it.
constexpr float kHalfWidth = 0.01f;
constexpr float kEdgeRatio = 0.3f;

// Holds the device cell's shared lock for the whole build, so the core and edge builders can run
// together while anything needing the exclusive lock waits. Each vertex is one Float32x3 at
// location 0 with a 12-byte stride, so the 65536-byte vertex buffer holds 5461 vertices and the
// 262144-byte index buffer holds 131072 uint16 indices.
CpuPolyLine::Band build_band(const DeviceCell& cell, PipelineTarget target, std::string_view wgsl) {
  std::shared_lock lock(cell->mutex);
  // The cell must already hold a device; std::optional::value throws std::bad_optional_access on
  // an empty one.
  const gpu::Device& device = cell->value.value();

  const gpu::ShaderModule module = device.create_shader_module(wgsl, "Polygon_Shader");
  std::vector<gpu::VertexBufferLayout> layout{
      {.array_stride = sizeof(glm::vec3),
       .step_mode = gpu::VertexStepMode::Vertex,
       .attributes = {{gpu::VertexFormat::Float32x3, 0, 0}}}};
  return {
      .pipeline = create_layer_pipeline(device, module, std::move(layout),
                                        gpu::PrimitiveTopology::TriangleList, target),
      .vertex_buffer =
          device.create_buffer({.label = "Vertex Buffer",
                                .usage = gpu::buffer_usage::Vertex | gpu::buffer_usage::CopyDst,
                                .size = kLineVertexBufferSize}),
      .index_buffer =
          device.create_buffer({.label = "Index Buffer",
                                .usage = gpu::buffer_usage::Index | gpu::buffer_usage::CopyDst,
                                .size = kLineIndexBufferSize}),
  };
}

}  // namespace

CpuPolyLine::Band CpuPolyLine::build_core_pipeline(DeviceCell cell, PipelineTarget target) {
  return build_band(cell, target, shaders::polyline_core);
}

CpuPolyLine::Band CpuPolyLine::build_edge_pipeline(DeviceCell cell, PipelineTarget target) {
  return build_band(cell, target, shaders::polyline_edge);
}

CpuPolyLine CpuPolyLine::create(Band core, Band edge) {
  auto [job_sender, job_receiver] = make_channel<LineJob>();
  auto [result_sender, result_receiver] = make_channel<LineMeshes>();
  CpuPolyLineWorker state =
      CpuPolyLineWorker::create(std::move(result_sender), std::move(job_receiver));
  // The state is moved into the thread through a shared cell: std::function needs a copyable
  // body, the state is move-only.
  auto moved = std::make_shared<std::optional<CpuPolyLineWorker>>(std::move(state));
  ThreadHandle worker =
      ThreadHandle::spawn("", [moved] { polyline_worker_loop(std::move(moved->value())); });
  return CpuPolyLine(std::move(core), std::move(edge), std::move(job_sender),
                     std::move(result_receiver), std::move(worker));
}

CpuPolyLine::CpuPolyLine(Band core, Band edge, Sender<LineJob> sender,
                         Receiver<LineMeshes> receiver, ThreadHandle thread)
    : core_pipeline(std::move(core.pipeline)),
      edge_pipeline(std::move(edge.pipeline)),
      core_vertex_buffer(std::move(core.vertex_buffer)),
      core_index_buffer(std::move(core.index_buffer)),
      edge_vertex_buffer(std::move(edge.vertex_buffer)),
      edge_index_buffer(std::move(edge.index_buffer)),
      job_sender(std::move(sender)),
      result_receiver(std::move(receiver)),
      worker(std::move(thread)) {}

// std::exchange leaves the source's sender and worker empty, so the source's destructor returns
// before joining and only the new owner joins the thread.
CpuPolyLine::CpuPolyLine(CpuPolyLine&& other) noexcept
    : core_pipeline(std::move(other.core_pipeline)),
      edge_pipeline(std::move(other.edge_pipeline)),
      core_vertex_buffer(std::move(other.core_vertex_buffer)),
      core_index_buffer(std::move(other.core_index_buffer)),
      core_index_count(other.core_index_count),
      edge_vertex_buffer(std::move(other.edge_vertex_buffer)),
      edge_index_buffer(std::move(other.edge_index_buffer)),
      edge_index_count(other.edge_index_count),
      job_sender(std::exchange(other.job_sender, std::nullopt)),
      result_receiver(std::move(other.result_receiver)),
      worker(std::exchange(other.worker, std::nullopt)) {}

CpuPolyLine::~CpuPolyLine() {
  // Dropping the sender first ends the job channel; the worker drains the queued jobs and leaves
  // its loop, so the join below can return.
  job_sender.reset();
  if (!worker) return;  // moved from
  (void)worker->join();
  worker.reset();
  fmt::print("CpuPolyLineWorker has done\n");
  std::fflush(stdout);
}

// The span points into the shared statistics, so the shared lock stays held until both point lists
// are built. A moved-from layer has no sender and sends nothing.
void CpuPolyLine::on_sample(const gpu::Device&, const gpu::Queue&, FrameStatsHandle stats) {
  std::shared_lock lock(stats->mutex);
  const std::span<const double> values = stats->value.values();
  if (values.size() < 2) return;
  LineJob job;
  job.points = line_points(values, stats->value.max);
  job.smoothed = smooth_points(job.points);
  job.half_width = kHalfWidth;
  job.edge_ratio = kEdgeRatio;
  if (job_sender) (void)job_sender->send(std::move(job));
}

bool CpuPolyLine::on_frame(const gpu::Device&, gpu::CommandEncoder&, const gpu::Queue& queue,
                           const FrameStats&, double) {
  // Only one finished shape is taken per tick; any others stay queued for later ticks. With
  // nothing waiting, the counts and buffers keep the last shape, and before the first result both
  // counts are 0, so draw draws nothing.
  std::optional<LineMeshes> meshes = result_receiver.try_recv();
  if (!meshes) return false;
  core_index_count = pad_line_indices(meshes->core_indices);
  edge_index_count = pad_line_indices(meshes->edge_indices);
  queue.write_buffer(core_vertex_buffer, 0, std::span<const glm::vec3>(meshes->core_vertices));
  queue.write_buffer(core_index_buffer, 0, std::span<const uint16_t>(meshes->core_indices));
  queue.write_buffer(edge_vertex_buffer, 0, std::span<const glm::vec3>(meshes->edge_vertices));
  queue.write_buffer(edge_index_buffer, 0, std::span<const uint16_t>(meshes->edge_indices));
  return true;
}

// The core band is drawn first, so the edge bands, drawn second with their own pipeline, land over
// it. Both use vertex slot 0 and uint16 indices.
void CpuPolyLine::draw(gpu::RenderPass& pass) const {
  pass.set_pipeline(core_pipeline);
  pass.set_vertex_buffer(0, core_vertex_buffer);
  pass.set_index_buffer(core_index_buffer, gpu::IndexFormat::Uint16);
  pass.draw_indexed(core_index_count);
  pass.set_pipeline(edge_pipeline);
  pass.set_vertex_buffer(0, edge_vertex_buffer);
  pass.set_index_buffer(edge_index_buffer, gpu::IndexFormat::Uint16);
  pass.draw_indexed(edge_index_count);
}

}  // namespace velmora
