#pragma once
// The mesh layer (kinds LazyCpuMesh and CpuMesh): the area under a Catmull-Rom curve through
// the window, filled in one colour. The curve and its triangles come from three threads,
// "catmull", "integrate" and "create_mesh", joined when the layer is dropped.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "etw/syslog.hpp"
#include "platform/gpu/gpu.hpp"
#include "runtime/channel.hpp"
#include "scene/device_cell.hpp"
#include "scene/frame_stats.hpp"
#include "scene/layers/cpu_polyline2.hpp"
#include "scene/layers/mesh_curve.hpp"
#include "scene/layers/mesh_triangulation.hpp"
#include "scene/layers/mesh_workers.hpp"
#include "scene/layers/spline_vertex.hpp"

namespace velmora {

// The mesh draws with the polyline's core pipeline and buffers of the same sizes.
using MeshPipeline = CpuPolyLine::Band;

class LazyCpuMesh {
 public:
  // Builder task: compiles the polyline's core "Polygon_Shader" and creates the pipeline and
  // the buffers; prints "test4".
  static MeshPipeline build_pipeline(DeviceCell cell, PipelineTarget target);

  // The layer with its three threads running.
  static LazyCpuMesh create(MeshPipeline built, uint32_t index_count, etw::SysLog sys_log);

  LazyCpuMesh(LazyCpuMesh&&) noexcept = default;
  LazyCpuMesh& operator=(LazyCpuMesh&&) noexcept = default;
  // Closes the job channel, joins the threads in pipeline order and reports each join.
  ~LazyCpuMesh();

  // Kind CpuMesh: sends the window down the pipeline.
  void on_sample(FrameStatsHandle stats);
  // Kind LazyCpuMesh: sends the window, then uploads a finished mesh if one is waiting.
  void on_sample_lazy(const gpu::Queue& queue, FrameStatsHandle stats);
  // Kind CpuMesh, per tick: uploads a finished mesh if one is waiting; true when it did.
  bool on_frame(const gpu::Queue& queue);

  void draw(gpu::RenderPass& pass) const;

  uint32_t index_count() const { return index_count_; }
  // A finished mesh waits for the next upload.
  bool mesh_waiting() const { return result_receiver_.ready(); }

 private:
  LazyCpuMesh(MeshPipeline built, Receiver<MeshData> results, std::unique_ptr<MeshWorkers> workers,
              uint32_t index_count);
  void send_job(const FrameStats& stats);
  bool take_mesh(const gpu::Queue& queue);

  MeshPipeline gpu_;
  Receiver<MeshData> result_receiver_;
  std::vector<SplineVertex> vertices_;
  std::vector<uint16_t> indices_;
  uint32_t index_count_ = 0;
  // The threads and what stops them; dropped first, and only once when moved.
  std::unique_ptr<MeshWorkers> workers_;
};

}  // namespace velmora
