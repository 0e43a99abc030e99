#pragma once
// The polyline layer (kind CpuPolyLine): the statistics window drawn as a thick line of a bright
// core band with darker edge bands along both sides. A worker thread tessellates the line once
// per new value; the UI thread uploads the newest finished shape on a tick.

#include <cstdint>
#include <optional>

#include "platform/gpu/gpu.hpp"
#include "runtime/channel.hpp"
#include "runtime/thread_handle.hpp"
#include "scene/device_cell.hpp"
#include "scene/frame_stats.hpp"
#include "scene/layers/polyline_job.hpp"

namespace velmora {

inline constexpr uint64_t kLineVertexBufferSize = 65536;
inline constexpr uint64_t kLineIndexBufferSize = 262144;

struct CpuPolyLine {
  // What one band's builder task makes.
  struct Band {
    gpu::RenderPipeline pipeline;
    gpu::Buffer vertex_buffer;
    gpu::Buffer index_buffer;
  };

  gpu::RenderPipeline core_pipeline;
  gpu::RenderPipeline edge_pipeline;
  gpu::Buffer core_vertex_buffer;
  gpu::Buffer core_index_buffer;
  uint32_t core_index_count = 0;
  gpu::Buffer edge_vertex_buffer;
  gpu::Buffer edge_index_buffer;
  uint32_t edge_index_count = 0;
  std::optional<Sender<LineJob>> job_sender;
  Receiver<LineMeshes> result_receiver;
  std::optional<ThreadHandle> worker;

  // Builder tasks: the band's "Polygon_Shader", its triangle-list pipeline and its empty
  // "Vertex Buffer" and "Index Buffer".
  static Band build_core_pipeline(DeviceCell cell, PipelineTarget target);
  static Band build_edge_pipeline(DeviceCell cell, PipelineTarget target);

  // The layer around both bands' objects, with nothing to draw yet and its worker running.
  static CpuPolyLine create(Band core, Band edge);

  CpuPolyLine(CpuPolyLine&& other) noexcept;
  CpuPolyLine& operator=(CpuPolyLine&&) = delete;
  // Lets the worker finish the queued jobs, joins it and says so on the console.
  ~CpuPolyLine();

  // Sends the window's line to the worker; windows of fewer than two values send nothing.
  void on_sample(const gpu::Device& device, const gpu::Queue& queue, FrameStatsHandle stats);
  // Uploads at most one finished shape; true when it did.
  bool on_frame(const gpu::Device& device, gpu::CommandEncoder& encoder, const gpu::Queue& queue,
                const FrameStats& stats, double max);
  // The core band, then the edge bands over it.
  void draw(gpu::RenderPass& pass) const;

 private:
  CpuPolyLine(Band core, Band edge, Sender<LineJob> job_sender,
              Receiver<LineMeshes> result_receiver, ThreadHandle worker);
};

}  // namespace velmora
