/*
 * Runs the mesh layer around the worker pipeline that start_mesh_workers returns. Samples are
 * copied into MeshJobs, and each finished MeshData is moved into the layer's own lists and written
 * to the polyline core band's buffers. Kind CpuMesh sends on each sample and polls on each tick.
 * Kind LazyCpuMesh does both inside the sample call, so a mesh can appear only on a sample that
 * comes after it is finished.
 */
#include "scene/layers/lazy_cpu_mesh.hpp"

#include <fmt/core.h>

#include <shared_mutex>

namespace velmora {

MeshPipeline LazyCpuMesh::build_pipeline(DeviceCell cell, PipelineTarget target) {
  MeshPipeline built = CpuPolyLine::build_core_pipeline(std::move(cell), target);
  fmt::print("test4\n");
  return built;
}

LazyCpuMesh LazyCpuMesh::create(MeshPipeline built, uint32_t index_count, etw::SysLog sys_log) {
  StartedMeshWorkers started = start_mesh_workers(std::move(sys_log));
  return LazyCpuMesh(std::move(built), std::move(started.results), std::move(started.workers),
                     index_count);
}

LazyCpuMesh::LazyCpuMesh(MeshPipeline built, Receiver<MeshData> results,
                         std::unique_ptr<MeshWorkers> workers, uint32_t index_count)
    : gpu_(std::move(built)),
      result_receiver_(std::move(results)),
      index_count_(index_count),
      workers_(std::move(workers)) {
  vertices_.reserve(1024);
  indices_.reserve(4096);
}

LazyCpuMesh::~LazyCpuMesh() = default;

// The window is copied because the job outlives the statistics lock. A moved-from layer has no
// workers and sends nothing.
void LazyCpuMesh::send_job(const FrameStats& stats) {
  const std::span<const double> window = stats.values();
  if (window.size() < 2 || !workers_ || !workers_->job_sender) return;
  // A failed send means "catmull" has ended; the layer keeps its last mesh.
  (void)workers_->job_sender->send(
      MeshJob{std::vector<double>(window.begin(), window.end()), stats.max});
}

void LazyCpuMesh::on_sample(FrameStatsHandle stats) {
  std::shared_lock lock(stats->mutex);
  send_job(stats->value);
}

void LazyCpuMesh::on_sample_lazy(const gpu::Queue& queue, FrameStatsHandle stats) {
  std::shared_lock lock(stats->mutex);
  // The early return also skips the upload, so while windows stay short a finished mesh keeps
  // waiting.
  if (stats->value.values().size() < 2) return;
  send_job(stats->value);
  (void)take_mesh(queue);
}

bool LazyCpuMesh::on_frame(const gpu::Queue& queue) {
  return take_mesh(queue);
}

// The count comes from the mesh itself and replaces the one given to create; both lists are
// written from offset 0.
bool LazyCpuMesh::take_mesh(const gpu::Queue& queue) {
  std::optional<MeshData> mesh = result_receiver_.try_recv();
  if (!mesh) return false;
  index_count_ = static_cast<uint32_t>(mesh->indices.size());
  indices_ = std::move(mesh->indices);
  vertices_ = std::move(mesh->vertices);
  queue.write_buffer(gpu_.vertex_buffer, 0, std::span<const SplineVertex>(vertices_));
  queue.write_buffer(gpu_.index_buffer, 0, std::span<const uint16_t>(indices_));
  return true;
}

void LazyCpuMesh::draw(gpu::RenderPass& pass) const {
  pass.set_pipeline(gpu_.pipeline);
  pass.set_vertex_buffer(0, gpu_.vertex_buffer);
  pass.set_index_buffer(gpu_.index_buffer, gpu::IndexFormat::Uint16);
  pass.draw_indexed(index_count_, 1);
}

}  // namespace velmora
