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
  auto [job_sender, job_receiver] = make_channel<MeshJob>();
  auto [segment_sender, segment_receiver] = make_channel<SegmentPoints>();
  auto [curve_sender, curve_receiver] = make_channel<Curve>();
  auto [result_sender, result_receiver] = make_channel<MeshData>();

  auto workers = std::make_unique<Workers>();
  workers->job_sender.emplace(std::move(job_sender));
  workers->sys_log = std::move(sys_log);
  auto stage = [](auto body, auto state) {
    return [body, state = std::make_shared<decltype(state)>(std::move(state))]() mutable {
      body(std::move(*state));
    };
  };
  workers->threads.push_back(ThreadHandle::spawn(
      "catmull", stage(catmull_loop, CatmullStage{std::move(job_receiver),
                                                  std::move(segment_sender), curve_step()})));
  workers->threads.push_back(ThreadHandle::spawn(
      "integrate",
      stage(integrate_loop, IntegrateStage{std::move(segment_receiver), std::move(curve_sender)})));
  workers->threads.push_back(ThreadHandle::spawn(
      "create_mesh", stage(create_mesh_loop,
                           CreateMeshStage{std::move(curve_receiver), std::move(result_sender)})));
  return LazyCpuMesh(std::move(built), std::move(result_receiver), std::move(workers), index_count);
}

LazyCpuMesh::LazyCpuMesh(MeshPipeline built, Receiver<MeshData> results,
                         std::unique_ptr<Workers> workers, uint32_t index_count)
    : gpu_(std::move(built)),
      result_receiver_(std::move(results)),
      index_count_(index_count),
      workers_(std::move(workers)) {
  vertices_.reserve(1024);
  indices_.reserve(4096);
}

LazyCpuMesh::~LazyCpuMesh() = default;

LazyCpuMesh::Workers::~Workers() {
  // Closing the job channel ends "catmull" once its queued jobs are done, and each stage ends
  // the next by dropping its sender.
  job_sender.reset();
  for (ThreadHandle& thread : threads) {
    const std::string name = thread.name();
    if (auto joined = thread.join()) {
      fmt::print("{} thread has been successfully closed.\n", name);
      etw::log_line(*sys_log, name + " スレッドを正常に終了しました。");
    } else {
      etw::log_line(*sys_log, name + " スレッドの終了に失敗しました。(" + joined.error() + ")");
    }
  }
  fmt::print("has successfully completed the end processing.\n");
  etw::log_line(*sys_log, "終了処理を完了しました。");
}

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
  if (stats->value.values().size() < 2) return;
  send_job(stats->value);
  (void)take_mesh(queue);
}

bool LazyCpuMesh::on_frame(const gpu::Queue& queue) {
  return take_mesh(queue);
}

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
