#pragma once
// The bar graph layer (kinds CpuBarPoly and CpuBarPoly2): one instanced quad per window value.
//
// CpuBarPoly rebuilds its bars on the UI thread for every new value. CpuBarPoly2 hands the
// statistics to a worker thread, takes the finished bars on a later tick and animates the newest
// bar between lists; dropping it closes the job channel and joins the worker.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/gpu/gpu.hpp"
#include "runtime/thread_handle.hpp"
#include "scene/device_cell.hpp"
#include "scene/frame_stats.hpp"
#include "scene/layers/bar.hpp"
#include "scene/layers/bar_worker.hpp"

namespace velmora {

inline constexpr uint64_t kBarInstanceCapacity = 192;

struct CpuBarPoly {
  using Clock = std::chrono::steady_clock;

  gpu::RenderPipeline pipeline;
  gpu::Buffer vertex_buffer;    // the bar quad
  gpu::Buffer index_buffer;     // two triangles
  gpu::Buffer instance_buffer;  // room for kBarInstanceCapacity instances, written from offset 0
  std::vector<Bar> bars;        // the bars drawn; its length is the instance count
  std::optional<Clock::time_point> last_frame;  // the previous animation tick
  std::optional<double> newest;                 // the window's newest value and maximum, as
  std::optional<double> window_max;             // seen at the last new value
  std::optional<ThreadHandle> worker;           // CpuBarPoly2 only, like the two channel ends
  std::optional<BarJobSender> job_sender;
  std::optional<BarResultReceiver> result_receiver;
  uint32_t index_count = 6;
  uint32_t anim_micros = 0;  // growth of the newest bar; 0 whenever a new list arrives

  CpuBarPoly() = default;
  // The moved-from layer keeps no worker, so only the new owner stops it.
  CpuBarPoly(CpuBarPoly&& other) noexcept;
  CpuBarPoly& operator=(CpuBarPoly&&) = delete;
  // Closes the job channel (the worker finishes the jobs already sent), joins the worker, then
  // releases the rest. A worker that failed stops the program.
  ~CpuBarPoly();

  // Builder task: compiles the bar "Polygon_Shader", creates the pipeline and buffers and hands
  // them to create().
  static CpuBarPoly build(DeviceCell cell, PipelineTarget target, bool threaded);

  // The layer around its GPU objects; `threaded` starts the worker thread and its two channels.
  static CpuBarPoly create(gpu::RenderPipeline pipeline, gpu::Buffer vertex_buffer,
                           gpu::Buffer index_buffer, std::vector<Bar> bars,
                           gpu::Buffer instance_buffer, uint32_t index_count, bool threaded);

  // CpuBarPoly, per new value: rebuilds every bar and uploads them.
  void on_sample(const gpu::Queue& queue, FrameStatsHandle stats);
  // CpuBarPoly2, per new value: notes the newest value and maximum and sends the statistics to
  // the worker.
  void on_sample_threaded(FrameStatsHandle stats);
  // CpuBarPoly2, per tick: takes a finished list if one waits (and uploads nothing), otherwise
  // grows the newest bar and uploads all bars. `now` is the tick's time on the monotonic clock.
  // True when what the layer draws may have changed.
  bool on_frame(const gpu::Queue& queue, Clock::time_point now);
  bool on_frame(const gpu::Queue& queue) { return on_frame(queue, Clock::now()); }

  void draw(gpu::RenderPass& pass) const;

 private:
  void note_newest(const FrameStats& stats);
  void upload(const gpu::Queue& queue) const;
};

}  // namespace velmora
